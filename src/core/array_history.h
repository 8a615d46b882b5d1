#pragma once
// The steps that made an array's samples, so that a BES3T or CSV file written from it records
// how it was made: a load ("read B:NAME.DSC", after the steps the file itself recorded), then
// the menu operations that wrote it, each after the steps of the array it was made from. A
// history holds only while the array's samples are the ones its last step left: an array that
// anything else changed (a scan, a resize of the workspace) has none, rather than a wrong one.
#include <string>
#include <vector>

#include "core/workspace.h"

namespace tavi {

// The array's steps, oldest first; empty when none were recorded or the samples changed since.
std::vector<std::string> historyOf(const Workspace& ws, int array);

// The array's samples are now `before` followed by `step`.
void recordStep(Workspace& ws, int array, std::vector<std::string> before, const std::string& step);

// The array holds the values of the file `name` as loaded, which recorded `fileSteps`.
void recordLoad(Workspace& ws, int array, std::vector<std::string> fileSteps, const std::string& name);

// What a file written from the array records: its history, less a load that nothing followed
// (the samples are then that file's, whose own steps are all there is to say, as the converter
// carries them).
std::vector<std::string> historyToWrite(const Workspace& ws, int array);

// The operation under way took this array as a source (the source questions call it).
void noteSource(Workspace& ws, int array);
// What the operation under way was asked to do, in the step after its sources: "7 points".
void noteDetail(Workspace& ws, const std::string& detail);
// A figure as a detail: the seven digits the program prints, without the print's blanks.
std::string detailNumber(float value);

// Around one menu operation: take every array's history as it stands, then record `label` for
// every array the operation wrote, after the history its first source (or, with none, the array
// itself) had when the operation started.
// `range` ("points 0 to 999") follows the sources in the step; empty for none.
void startOperation(Workspace& ws);
void recordOperation(Workspace& ws, const std::vector<int>& written, const std::string& label,
                     const std::string& range);

}  // namespace tavi
