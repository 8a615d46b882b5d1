#pragma once
// The field axis of an array: magnetic field and g-value of a point, in single precision, from
// the array's fieldCenter, fieldSweep and frequency. 0 means "no field axis" / "no g-value".
#include "core/workspace.h"
#include "physics/constants.h"

namespace tavi {

// Gauss per GHz of the g-value relation g = frequency * 714.4773 / B, h / muB in single
// precision as the field axis computes.
inline constexpr float kGFactor = static_cast<float>(kGaussPerGigahertz);

// Point 0 is the low-field end of the sweep, lastPoint the high-field end.
float fieldAt(const Workspace& ws, int array, int point);
// 0 where the array has no field axis or no frequency, and where the field is 0 (the division
// is never performed).
float gValueAt(const Workspace& ws, int array, int point);

// The same formulas for a header outside the workspace, with the index of its last point given
// apart, since a spectrum converted from another program's file may be longer than an array.
float fieldAt(const ArrayHeader& h, int lastPoint, int point);
float gValueAt(const ArrayHeader& h, int lastPoint, int point);

}  // namespace tavi
