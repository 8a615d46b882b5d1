#include "acquisition/acquire_data.h"

#include "acquisition/slow_scan_engine.h"

namespace tavi {

void acquireData(Workspace& ws, Platform& p) {
  if (ws.Acquisition.ScanMode == 0) slowScanEngine(ws, p);
}

}  // namespace tavi
