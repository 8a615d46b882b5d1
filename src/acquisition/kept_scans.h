#pragma once
// Every scan kept. When the platform names a directory for them (FileSystem::
// kept_scans_directory), each completed scan of a slow or fast run is appended to a file there as
// soon as it has been added to the run's sums, before the next scan starts, and is on the disk
// when the call returns: a crash loses at most the scan in progress, and an operator can average
// the scans again afterwards without a spoiled one. The scan's own timing is never touched (the
// call comes between scans, never inside the fast scan's real-time section). A file that cannot
// be written never stops or changes the run: the first failure is told once on standard error
// and the run goes on without keeping its further scans.
//
// One file for each run of an array: a fresh run starts a new one (a sequential run one for each
// of its arrays), a resumed run appends to the file of the run it resumes, as long as it measures
// the same array, number of points and scan mode (otherwise it starts a file of its own).
//
// The file's layout (version 1)
//
// Name: YYYYMMDD-HHMMSS-Ann.scans.csv in the directory: the local time at which the run's first
// kept scan started, and the destination array with at least two digits (A05, A123). When that
// name is taken, -2, -3, ... go before ".scans.csv" (YYYYMMDD-HHMMSS-A05-2.scans.csv).
//
// Text: UTF-8 (the program's PC text turned into it), each line ending in CR LF, fields separated
// by commas; a text field holding a comma, a double quote or a line end is put in double quotes
// with each of its double quotes doubled (RFC 4180). Parameters are written in the shortest form
// that reads back as the same single-precision number.
//
// 1. Eighteen description lines, each "# " and then a key and its value as two fields, in this
//    order, with what the run and its array held when the first scan was kept:
//      # TAVI kept scans,1                      the layout's version
//      # run start,2026-12-23 10:00:00.000     the first scan's start, local time
//      # array,5                               the destination array
//      # scan mode,Varian external scan        or IBM/Bruker scan, Varian internal scan, fast scan
//      # values,...                            "referred to the scan's first point" (slow scans),
//                                              "converter code minus 2048" (fast scan)
//      # points,1000                           values in each scan
//      # scans,32                              the scans the run was asked for
//      # user,...                              then the array's parameters:
//      # field center (G),...
//      # field sweep (G),...
//      # receiver gain,...
//      # scan time,...                         seconds (IBM/Bruker) or minutes (Varian)
//      # modulation amplitude,...
//      # receiver phase,...
//      # frequency (GHz),...
//      # power (mW),...
//      # cavity,...
//      # comment,...
// 2. The column names: scan,start,0,1,...,points - 1
// 3. One row for each completed scan, in the order they completed: the scan's index from 0 (the
//    acquisition's ScanIndex), its start "YYYY-MM-DD HH:MM:SS.mmm" in local time, and its values
//    as whole numbers: in a slow scan each point's sample minus the scan's first sample (a 16-bit
//    difference, as the sums add it; the first value is 0), in a fast scan each point's
//    converter code minus 2048 (-2048 to 2047). Times are counted on the program's clock from the
//    run start above, so rows are spaced to the millisecond even where the clock's time of day is
//    only read to the second. A scan with late points (points that spanned more than 1.5
//    periods of the point clock, so that their average merged two periods: README, Late points)
//    has them after its start, in the same field: " late" and each such point's index from 0,
//    each after a blank ("2026-12-23 10:00:02.000 late 17 18"); a reader that takes the start's
//    first 23 characters reads such a row as any other. In the IBM/Bruker and Varian internal
//    scans and the fast scan only a scan that was late at each of its four tries is kept with
//    late points (the late tries before it are measured again and not kept); in Varian external
//    scan, where a late point only lengthens its own average, any scan may carry them.
//
// Reading it back: skip the lines that start with "#", take the column names, then the rows. A
// run that was never paused stored in its array, for each point, the mean of its rows rounded to
// the nearest whole number, halves to even (clamped to -32767..32767; exactly so while a point's
// sum stays within the 2^24 that its single-precision sum holds exactly). A resumed run goes on in
// the same file: a slow scan resumes with the scan after the last kept one; a fast scan paused
// after scan k measures scan k again, so that index appears twice (both rows are real scans; the
// resumed sums start from the stored average, rounded, so the array can differ from the mean of
// the rows by that rounding). Appends are whole: the file never ends in part of a row, except
// after a power failure in the middle of the write itself, when a reader drops a last line that
// has no CR LF.
#include <cstdint>
#include <vector>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// The array's numeric parameters in a file's description lines, by key, in their order; the
// writer and every reader take them from here.
struct KeptScansParameter {
  const char* key;
  float ArrayHeader::*field;
};
inline constexpr KeptScansParameter kKeptScansParameters[] = {
    {"field center (G)", &ArrayHeader::fieldCenter},
    {"field sweep (G)", &ArrayHeader::fieldSweep},
    {"receiver gain", &ArrayHeader::recGain},
    {"scan time", &ArrayHeader::scanTime},
    {"modulation amplitude", &ArrayHeader::modAmp},
    {"receiver phase", &ArrayHeader::recPhase},
    {"frequency (GHz)", &ArrayHeader::frequency},
    {"power (mW)", &ArrayHeader::power},
};

// The slow scan of ScanIndex just completed on CurrentArray: ScanSamples[0..lastPoint], each
// referred to the first. `startNs` is the clock's elapsedNs when the scan's first point began;
// `late` the scan's late points, in rising order.
void keepSlowScan(Workspace& ws, Platform& p, int64_t startNs, const std::vector<int>& late = {});

// The fast scan of ScanIndex just completed: the `points` codes of the board's last fast scan.
// It ended now, `points` periods of the point clock after it began.
void keepFastScan(Workspace& ws, Platform& p, int points);

}  // namespace tavi
