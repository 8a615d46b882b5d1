#include "core/title_screen.h"

#include <string>

#include "core/version.h"

namespace tavi {
namespace {

void centred(Screen& s, int line, const std::string& text) {
  const int columns = s.geometry.text_columns;
  const int column = text.size() >= static_cast<size_t>(columns) ? 1 : 1 + (columns - static_cast<int>(text.size())) / 2;
  ignoreError(locate(s, line, column));
  printText(s, text);
}

}  // namespace

void showTitleScreen(Screen& s) {
  centred(s, 12, "T A V I");
  centred(s, 13, "Workstation for continuous-wave EPR spectroscopy");
  centred(s, 14, std::string("Version ") + programVersion());
  centred(s, 15, "Acquisition, display, analysis, storage and plotting of cw-EPR spectra");
  centred(s, 16, "for Bruker and Varian spectrometers");
  centred(s, 17, "Made by the TAVI workstation project");
  centred(s, 19, "Reference:");
  centred(s, 20, "J. A. Weil and J. R. Bolton,");
  centred(s, 21, "Electron Paramagnetic Resonance: Elementary Theory and Practical Applications,");
  centred(s, 22, "2nd edition, Wiley-Interscience, Hoboken (2007).");
  ignoreError(locate(s, 24, 1));  // the pause that follows goes below the title
}

}  // namespace tavi
