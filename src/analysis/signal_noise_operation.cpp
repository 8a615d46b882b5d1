// " Signal to noise": the peak-to-peak signal between the cursors over the RMS noise about a
// straight line in a region the operator chooses.
#include <algorithm>
#include <string>

#include "analysis/analysis_dialogue.h"
#include "analysis/analysis_menu.h"
#include "analysis/signal_noise.h"
#include "manipulation/arithmetic.h"

namespace tavi {

using namespace analysis_dialogue;

void signalToNoiseOperation(Workspace& ws, Platform& p) {
  const int16_t a = askSource(ws, p);
  const std::span<const int16_t> samples = samplesOf(ws, a);
  const int last = static_cast<int>(samples.size()) - 1;
  if (last < 2) {
    // A noise region needs three points; no question could be answered.
    startReport(p);
    reportLine(p, "Signal to noise of array " + std::to_string(a));
    reportLine(p, "Array " + std::to_string(a) + " holds " + std::to_string(last + 1) +
                      (last == 0 ? " point" : " points") + ": too few to measure.");
    return;
  }
  SignalNoiseRequest request;
  request.noiseFirst =
      askInteger(p, "First point of the noise region (negative for the first tenth) ", -32768,
                 last - 2);
  if (request.noiseFirst < 0) {
    request.noiseFirst = -1;
  } else {
    // A straight line through fewer than three points leaves no noise to measure.
    request.noiseLast = askInteger(p, "Last point of the noise region ", request.noiseFirst + 2, last);
  }
  const PointRange r = cursorRange(ws);
  request.first = std::min({r.left, r.right, last});
  request.last = std::min(std::max(r.left, r.right), last);
  const SignalNoise sn = signalToNoise(samples, request);

  startReport(p);
  reportLine(p, "Signal to noise of array " + std::to_string(a));
  if (!sn.measured) {
    reportLine(p, "The noise region holds fewer than 3 points: nothing is measured.");
    return;
  }
  const int noiseFirst = request.noiseFirst < 0 ? 0 : request.noiseFirst;
  const int noiseLast = request.noiseFirst < 0 ? static_cast<int>(samples.size()) / 10 - 1
                                               : request.noiseLast;
  reportLine(p, "Signal from point " + std::to_string(request.first) + " to " +
                    std::to_string(request.last) + ", noise from point " +
                    std::to_string(noiseFirst) + " to " + std::to_string(noiseLast));
  reportLine(p, "Signal (peak to peak) = " + fixed(sn.signal, 0) + " counts");
  reportLine(p, "Noise RMS =             " + fixed(sn.noise, 2) + " counts");
  reportLine(p, "Signal to noise =       " + fixed(sn.ratio, 1));
}

}  // namespace tavi
