#include "parameters/sweep_output.h"

#include "board/board.h"

namespace tavi {

void setFieldSweepOutput(Workspace& ws, Platform& p, float volts) { setAnalogOutput(p, ws.Board, 1, 1, volts); }

}  // namespace tavi
