#include "parameters/field_axis.h"

namespace tavi {

float fieldAt(const ArrayHeader& h, int lastPoint, int point) {
  if (h.fieldCenter == 0.0f) return 0.0f;
  // A one-point array sits at the low end of its sweep (its step is undefined).
  const float fraction =
      lastPoint > 0 ? static_cast<float>(point) / static_cast<float>(lastPoint) : 0.0f;
  return (h.fieldCenter - h.fieldSweep * 0.5f) + h.fieldSweep * fraction;
}

float gValueAt(const ArrayHeader& h, int lastPoint, int point) {
  if (h.fieldCenter == 0.0f || h.frequency == 0.0f) return 0.0f;
  const float field = fieldAt(h, lastPoint, point);
  if (field == 0.0f) return 0.0f;
  return h.frequency * kGFactor / field;
}

float fieldAt(const Workspace& ws, int array, int point) {
  const ArrayHeader& h = ws.ArrayHeaders[array];
  return fieldAt(h, h.lastPoint, point);
}

float gValueAt(const Workspace& ws, int array, int point) {
  const ArrayHeader& h = ws.ArrayHeaders[array];
  return gValueAt(h, h.lastPoint, point);
}

}  // namespace tavi
