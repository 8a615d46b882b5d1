#pragma once
// Run-time error numbers. A failing platform call returns one of these (0 is success); the caller
// hands it to the error reporter and goes on with its next step.
namespace tavi {

enum ErrorNumber : int {
  kNoError = 0,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kDeviceTimeout = 24,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDeviceUnavailable = 68,
  kDiskNotReady = 71,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

}  // namespace tavi
