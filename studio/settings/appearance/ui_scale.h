#pragma once

#include <QString>

namespace qv {

// The display scale: a text and size factor for the whole studio. The member name is its stored id.
enum class UiScale { smaller, normal, larger };

QString uiScaleId(UiScale scale);
QString uiScaleLabel(UiScale scale);
// The factor sizes and text are multiplied by: 0.9, 1.0 or 1.15.
double uiScaleMultiplier(UiScale scale);
// The member whose name equals the text exactly; anything else is normal.
UiScale uiScaleById(const QString& id);

}  // namespace qv
