// The operations still to come: each says so and changes nothing.
#include "analysis/analysis_dialogue.h"
#include "analysis/analysis_menu.h"

namespace tavi {

void fitHyperfineOperation(Workspace&, Platform& p) { analysis_dialogue::reportLine(p, "Not yet available."); }


}  // namespace tavi
