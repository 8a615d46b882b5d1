#pragma once
// What the web view sends, made from snapshots alone: the state and array documents (JSON), an
// array as CSV or as a data file through the interchange writers, the screen as PNG, and the
// event stream's messages.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/snapshots/snapshots.h"

namespace tavi::web {

// The acquisition, the screen's version and every array's header (no values).
std::string stateJson(const SnapshotView& view);
// One array: values, the field axis in G (and g-values where the header has a frequency),
// header.
std::string arrayJson(const ArraySnapshot& a);
// The array's file name for downloads: its data file's name (letters, digits, "-" and "_"
// only), or ARRAYnn.
std::string downloadName(const ArraySnapshot& a);
std::string arrayCsv(const ArraySnapshot& a);
// False with the writer's reason when the data file cannot be written.
bool arrayDataFile(const ArraySnapshot& a, std::string& text, std::string& error);
// The screen as a PNG picture; empty when it cannot be encoded.
std::string screenPng(const Screen& screen);
// One message of the event stream ("event: ...", "id: ...", "data: ...", a blank line).
std::string eventMessage(const SnapshotEvent& e);

}  // namespace tavi::web
