/*
 * Writes a small icon set to a temporary folder, points the icon lookup at it and checks single
 * pixels of the painted pixmaps. The sample points lie well inside the black left half or the
 * empty right half, away from the edge between them.
 */
#include "studio/theme/material_icons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace qvtest {
namespace {
using namespace qv;

// A set with one icon: black over the left half, nothing on the right.
struct IconSet {
  QTemporaryDir dir;
  IconSet() {
    for (const char* style : {"outlined", "two-tone"}) {
      QDir(dir.path()).mkpath(style);
      QFile f(dir.path() + "/" + style + "/half.svg");
      f.open(QIODevice::WriteOnly);
      f.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
              R"(<path d="M0 0h12v24H0z"/></svg>)");
    }
    // Lies where ../secret leads from a style's folder, so that case shows a refused name and not
    // merely a missing file.
    QFile outside(dir.path() + "/secret.svg");
    outside.open(QIODevice::WriteOnly);
    outside.write("<svg/>");
    scope.emplace(dir.path());
  }
  // Declared after dir and so destroyed before it: the scope ends while its folder still exists.
  std::optional<MaterialIconDirectoryScope> scope;
};

TEST(MaterialIcons, PaintsTheIconsShapeInTheAskedColourAtTheAskedRatio) {
  IconSet set;
  const QPixmap pixmap = materialIconPixmap("half", QColor("#4F46E5"), 24, IconStyle::outlined, 2.0);
  EXPECT_EQ(pixmap.size(), QSize(48, 48));
  EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
  const QImage image = pixmap.toImage();
  // 24 units at ratio 2 give 48 pixels, and the path's 12 units cover x 0 to 23: 6 is inside, 40
  // is not.
  EXPECT_EQ(QColor(image.pixel(6, 24)), QColor("#4F46E5"));
  EXPECT_EQ(qAlpha(image.pixel(6, 24)), 255);
  EXPECT_EQ(qAlpha(image.pixel(40, 24)), 0);

  // The same icon in another colour is painted anew, not taken from the cache.
  const QImage white = materialIconPixmap("half", Qt::white, 24, IconStyle::outlined, 2.0).toImage();
  EXPECT_EQ(QColor(white.pixel(6, 24)), QColor(Qt::white));
}

TEST(MaterialIcons, MissingIconsAndNamesThatAreNotPlainLeaveAGap) {
  IconSet set;
  struct Case {
    const char* name;
    IconStyle style;
    bool held;
  };
  const Case cases[] = {{"half", IconStyle::outlined, true},
                        {"half", IconStyle::twoTone, true},
                        {"half", IconStyle::filled, false},
                        {"missing", IconStyle::outlined, false},
                        {"../secret", IconStyle::outlined, false},
                        {"", IconStyle::outlined, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasMaterialIcon(c.name, c.style), c.held);
    // An icon that is not held still gives a pixmap of the full size, transparent where half would
    // be black.
    const QImage image = materialIconPixmap(c.name, Qt::black, 16, c.style).toImage();
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(image.pixel(4, 8)), c.held ? 255 : 0);
  }
}

}  // namespace
}  // namespace qvtest
