#pragma once
// Bruker's ESP and WinEPR pair: NAME.PAR, the parameters (text lines "KEY value", ended by CR,
// LF or both), and NAME.SPC, the values as bare 32-bit numbers. Two variants share the names:
//   ESP     (ESP 300/380 consoles): big-endian 32-bit integers;
//   WinEPR  (the PC software; its parameter file starts with "DOS  Format" or "ASCII  Format"):
//           little-endian 32-bit floats.
// The variant is the parameter file's, checked against the values: their count against ANZ, RES
// and SSY, and where the parameter file gives MIN and MAX, the values' own least and largest.
// A pair whose values fit the other variant's reading, or neither, is refused with the reason.
//
// One spectrum of RES (or ANZ) points, or a stack of SSY spectra of RES points each (ANZ, where
// given, RES x SSY). A parameter file leaves out keys at their defaults: with neither ANZ nor RES
// the values are counted. The field axis from HCF and HSW (centre and sweep), else GST and GSI (start
// and sweep), else XXMI and XXWI, in the unit XXUN or JUN (G or mT); an X axis in any other unit
// is kept with its name XXLB. The second axis of a stack: XYLB, XYUN, XYMI and XYWI.
// The header: MF (GHz), MP (mW), RRG (the receiver gain as stored, linear), RMA (G), RPH
// (degrees), RCT (ms a point, times the points for the scan time), JON (the user), JDA (the
// date), JTM (the time), JCO (the title). What no header field keeps and the file gives (RMF,
// RTC, RCT, JNS, TE and the other keys) is named as not carried.
#include <string>
#include <string_view>

#include "interchange/blocks.h"

namespace tavi::interchange {

// False with a message naming the file and the key when the pair is not one this reader takes.
bool readBrukerEsp(const std::string& parName, std::string_view par, const std::string& spcName,
                   std::string_view spc, Spectra& out, std::string& error);

}  // namespace tavi::interchange
