#include "parameters/sweep_output.h"

namespace tavi {

// The board interface (setAnalogOutput of card 1, channel 1) drives the output; until it is
// linked in, the calibration only asks for the fields.
void setFieldSweepOutput(Workspace&, Platform&, float) {}

}  // namespace tavi
