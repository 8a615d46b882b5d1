#pragma once
// The characters of some text rows, kept while a pixel copy of the same rows is kept, so that a
// picture put back also gives back its text (the headless dumps and waits read the text grid).
#include <cstdint>
#include <vector>

#include "platform/screen/screen.h"

namespace tavi {

struct TextRows {
  int first_line = 1;
  int columns = 0;
  std::vector<uint8_t> characters;
};

TextRows captureTextRows(const Screen& s, int first_line, int last_line);
// Puts the characters back into the grid only (the pixels come back with the picture).
void restoreTextRows(Screen& s, const TextRows& rows);

}  // namespace tavi
