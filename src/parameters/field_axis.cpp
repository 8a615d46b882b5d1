#include "parameters/field_axis.h"

namespace tavi {

float fieldAt(const Workspace& ws, int array, int point) {
  const ArrayHeader& h = ws.ArrayHeaders[array];
  if (h.fieldCenter == 0.0f) return 0.0f;
  // A one-point array sits at the low end of its sweep (its step is undefined).
  const float fraction = h.lastPoint > 0 ? static_cast<float>(point) / static_cast<float>(h.lastPoint) : 0.0f;
  return (h.fieldCenter - h.fieldSweep * 0.5f) + h.fieldSweep * fraction;
}

float gValueAt(const Workspace& ws, int array, int point) {
  const ArrayHeader& h = ws.ArrayHeaders[array];
  if (h.fieldCenter == 0.0f || h.frequency == 0.0f) return 0.0f;
  const float field = fieldAt(ws, array, point);
  if (field == 0.0f) return 0.0f;
  return h.frequency * kGFactor / field;
}

}  // namespace tavi
