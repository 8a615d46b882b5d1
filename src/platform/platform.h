#pragma once
// The bundle of platform services the system runs on. Built once by the launcher (window or
// headless) or by a test, and passed by reference to every system procedure.
namespace tavi {

struct Screen;
struct KeySource;
struct Clock;
struct PortBus;
struct FileSystem;
struct SerialPort;
struct StatusRecord;
struct Snapshots;

struct Platform {
  Screen& screen;
  KeySource& keys;
  Clock& clock;
  PortBus& ports;
  FileSystem& files;
  SerialPort& serial;
  // What the window shows beside the old screen; none in most tests.
  StatusRecord* status = nullptr;
  // Where the system publishes copies of what it holds for other threads (the web view); none
  // unless the view is on.
  Snapshots* snapshots = nullptr;
  // Open ways out of the questions (platform/input/line_input.h): while above 0, Esc on an
  // empty answer leaves the question.
  int waysOut = 0;
};

}  // namespace tavi
