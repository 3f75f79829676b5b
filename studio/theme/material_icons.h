#pragma once

// The studio's icon set: the Material Design icons that scripts/setup installs under "assets/icons",
// one folder per style, one SVG per icon name (for example "menu_book" in "outlined").

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace qv {

enum class IconStyle { filled, outlined, round, sharp, twoTone };

// The folder of a style under "assets/icons" ("filled", "outlined", "round", "sharp", "two-tone").
QString iconStyleFolder(IconStyle style);

// Whether the set holds the icon; callers that must show something use this to pick a stand-in.
bool hasMaterialIcon(const QString& name, IconStyle style = IconStyle::filled);

// The icon painted in one colour, logicalSize pixels square at the given device pixel ratio. A
// transparent pixmap when the set does not hold it (the set is missing on a machine that was never set
// up), so a missing icon leaves a gap instead of stopping the view.
QPixmap materialIconPixmap(const QString& name, const QColor& color, int logicalSize,
                           IconStyle style = IconStyle::filled, qreal devicePixelRatio = 1.0);

// The same as an icon for buttons and actions; `activeColor`, when valid, paints the hovered state.
QIcon materialIcon(const QString& name, const QColor& color, int logicalSize,
                   IconStyle style = IconStyle::filled, const QColor& activeColor = QColor());

// An icon of the set in the studio's ink for plain buttons (a dark grey), the set's stand-in for the
// desktop's themed icons, which many systems do not have.
QIcon studioIcon(const QString& name, int logicalSize = 18);

// Where the set is looked up: "icons" under the assets directory, or the folder a test names while
// the scope lives. The previous folder comes back when the scope ends, so a test cannot leave its
// icons to the next.
class MaterialIconDirectoryScope {
 public:
  explicit MaterialIconDirectoryScope(QString directory);
  ~MaterialIconDirectoryScope();
  MaterialIconDirectoryScope(const MaterialIconDirectoryScope&) = delete;
  MaterialIconDirectoryScope& operator=(const MaterialIconDirectoryScope&) = delete;

 private:
  QString m_previous;
};

}  // namespace qv
