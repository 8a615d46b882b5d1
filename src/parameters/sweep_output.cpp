#include "parameters/sweep_output.h"

#include "acquisition/board.h"

namespace tavi {

void setFieldSweepOutput(Workspace&, Platform& p, float volts) {
  // setAnalogOutput takes only the card bases from the board's state, which stay at their
  // start-up values for the whole run.
  BoardState board;
  setAnalogOutput(p, board, 1, 1, volts);
}

}  // namespace tavi
