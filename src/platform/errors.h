#pragma once
// Run-time error numbers. A failing platform call returns one of these (0 is success); the caller
// hands it to the error reporter and goes on with its next step.
namespace tavi {

enum ErrorNumber : int {
  kNoError = 0,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,    // also a file too large for its reader, refused before it is read
  kTypeMismatch = 13,  // a file item read as a number is not a number
  kDeviceTimeout = 24,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,  // reading a file open for writing, or the reverse
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kInputPastEnd = 62,
  kDeviceUnavailable = 68,
  kDiskNotReady = 71,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// Marks a platform call whose error is of no consequence where it stands (a position known to
// be on the screen, a clean-up after a failure already reported); the call site says why.
inline void ignoreError(ErrorNumber) {}

}  // namespace tavi
