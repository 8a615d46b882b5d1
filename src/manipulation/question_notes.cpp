#include "manipulation/question_notes.h"

#include <cstdio>

#include "manipulation/arithmetic.h"
#include "parameters/field_axis.h"

namespace tavi {
namespace {

std::string gauss(float field) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(field));
  return text;
}

bool hasFieldAxis(const Workspace& ws, int array) {
  const ArrayHeader& h = ws.ArrayHeaders[array];
  return h.fieldCenter != 0 && h.fieldSweep != 0 && h.lastPoint > 0;
}

}  // namespace

std::string cursorWindowNote(const Workspace& ws, int array) {
  const PointRange r = cursorRange(ws);
  std::string note = "Uses the cursor window: points " + std::to_string(r.left) + " to " +
                     std::to_string(r.right);
  if (!hasFieldAxis(ws, array))
    return note + " (array " + std::to_string(array) + " has no field axis)";
  return note + " (" + gauss(fieldAt(ws, array, r.left)) + " to " +
         gauss(fieldAt(ws, array, r.right)) + " G in array " + std::to_string(array) + ")";
}

std::string pointNote(const Workspace& ws, int array, int point) {
  std::string note = "point " + std::to_string(point);
  if (hasFieldAxis(ws, array)) note += " (" + gauss(fieldAt(ws, array, point)) + " G)";
  return note;
}

}  // namespace tavi
