#pragma once
// The common error reporter. Every module's handler hands a run-time error to ReportError and
// the interrupted operation goes on with its next step. Operations that must be abandoned when
// a step fails set LastError to a sentinel (0 or 32767) before the step and test it afterwards.
#include <cstdint>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Shows the message of the error (or "Repeated error " for the same error again) and waits for
// Enter, as the error table says.
void ReportError(Workspace& ws, Platform& p, int errorNumber);

// The handler of a platform call: reports a non-zero error number. True when it failed.
bool reportIfFailed(Workspace& ws, Platform& p, int errorNumber);

// Stores a value rounded to a 16-bit integer (halves to even). A value that does not fit raises
// the overflow error (6) through ReportError and leaves `out` as it was; returns false then.
bool storeRounded(Workspace& ws, Platform& p, double value, int16_t& out);

}  // namespace tavi
