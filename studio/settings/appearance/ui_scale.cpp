/*
 * Maps each display scale to its stored id, its label and its factor, and an id back to a scale.
 * Values outside the known ones end up as normal.
 */
#include "studio/settings/appearance/ui_scale.h"

namespace qv {

QString uiScaleId(UiScale scale) {
  switch (scale) {
    case UiScale::smaller: return QStringLiteral("smaller");
    case UiScale::larger: return QStringLiteral("larger");
    case UiScale::normal: break;
  }
  return QStringLiteral("normal");
}

QString uiScaleLabel(UiScale scale) {
  switch (scale) {
    case UiScale::smaller: return QStringLiteral("Smaller");
    case UiScale::larger: return QStringLiteral("Larger");
    case UiScale::normal: break;
  }
  return QStringLiteral("Normal");
}

double uiScaleMultiplier(UiScale scale) {
  switch (scale) {
    case UiScale::smaller: return 0.9;
    case UiScale::larger: return 1.15;
    case UiScale::normal: break;
  }
  return 1.0;
}

// Compares against uiScaleId() itself, so both directions stay in step. Labels do not match:
// "larger" is found, "Larger" gives normal.
UiScale uiScaleById(const QString& id) {
  for (UiScale s : {UiScale::smaller, UiScale::normal, UiScale::larger}) {
    if (uiScaleId(s) == id) return s;
  }
  return UiScale::normal;
}

}  // namespace qv
