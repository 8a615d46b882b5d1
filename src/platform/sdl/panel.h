#pragma once
// The side panel beside the old screen: its text from the status record, and its picture in the
// console font. No SDL here, so the panel is drawn and checked off screen as well.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status/status.h"

namespace tavi {

// The panel's lines, each at most `columns` characters: the screen, its keys, a scan's or a
// plot's progress, and `message` (the window's own, or the record's) when there is one.
std::vector<std::string> panelLines(const StatusRecord& status, const std::string& message,
                                    int columns);

// The lines as 0xRRGGBB pixels, `columns` x 8 wide and `rows` x 16 high, light on dark blue;
// the first line (the screen's name) in yellow.
void drawPanel(const std::vector<std::string>& lines, int columns, int rows,
               std::vector<uint32_t>& rgb);

// "1:02:03" or "2:05" for a time left in seconds.
std::string durationText(double seconds);

}  // namespace tavi
