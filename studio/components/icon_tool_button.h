#pragma once

class QString;
class QToolButton;
class QWidget;

namespace qv {

struct Theme;

// A flat tool button showing one rounded icon in the muted ink, iconSize pixels square; the tooltip
// doubles as its accessible name.
QToolButton* iconToolButton(const Theme& theme, const QString& icon, const QString& tooltip, int iconSize, QWidget* parent);

}  // namespace qv
