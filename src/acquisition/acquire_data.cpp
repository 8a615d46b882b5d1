#include "acquisition/acquire_data.h"

#include "acquisition/fast_scan_engine.h"
#include "acquisition/slow_scan_engine.h"

namespace tavi {

void acquireData(Workspace& ws, Platform& p) {
  if (ws.Acquisition.ScanMode == 1)
    fastScanEngine(ws, p);
  else
    slowScanEngine(ws, p);
}

}  // namespace tavi
