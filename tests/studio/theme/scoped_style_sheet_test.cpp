#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "tests/support/studio_look_scope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace qv {
namespace {

QColor textOf(QLabel* label) {
  label->ensurePolished();
  return label->palette().color(QPalette::WindowText);
}

QColor withAlpha(QColor color, double opacity) {
  color.setAlphaF(float(color.alphaF() * opacity));
  return color;
}

// A window holding a container (named as the studio names it) with a label inside, and a label outside it.
struct Frame {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QWidget* container = nullptr;
  QLabel* inside = nullptr;
  QLabel* outside = nullptr;

  explicit Frame(const QString& containerName) {
    auto* column = new QVBoxLayout(window.get());
    container = new QWidget(window.get());
    container->setObjectName(containerName);
    followScopedStyleSheet(container);
    auto* inner = new QVBoxLayout(container);
    inside = new QLabel(QStringLiteral("Inside"), container);
    inner->addWidget(inside);
    outside = new QLabel(QStringLiteral("Outside"), window.get());
    column->addWidget(container);
    column->addWidget(outside);
  }
};

Theme inkedTheme(QColor ink) {
  Theme theme = Theme::classic();
  theme.ink = ink;
  return theme;
}

// The rules for what a dialog's body or the password card holds reach the widgets inside that container,
// in the colours of the theme the application runs with, and no widget outside it.
TEST(ScopedStyleSheet, ContainerRulesReachOnlyTheWidgetsInside) {
  const QColor ink = QColor::fromRgb(0x21, 0x4E, 0x8A);
  const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(inkedTheme(ink));
  struct Case {
    const char* container;
    QColor text;
  };
  for (const Case& c : {Case{"quorvantaDialogBody", withAlpha(theme.onSurface, 0.75)}, Case{"forcePasswordChangeCard", theme.mist}}) {
    SCOPED_TRACE(c.container);
    qvtest::StudioLookScope look(inkedTheme(ink));
    Frame frame{QString::fromLatin1(c.container)};
    EXPECT_EQ(textOf(frame.inside).rgba(), c.text.rgba());
    EXPECT_NE(textOf(frame.outside).rgba(), c.text.rgba());
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
  }
}

// A new application sheet (another theme) restyles the container's widgets in place, and an application
// without the studio's sheet leaves the container without rules of its own.
TEST(ScopedStyleSheet, ContainerFollowsTheApplicationsSheet) {
  const QColor first = QColor::fromRgb(0x21, 0x4E, 0x8A);
  const QColor second = QColor::fromRgb(0x8A, 0x21, 0x3C);
  auto bodyText = [](QColor ink) {
    return withAlpha(QuorvantaTheme::lightEditorial(inkedTheme(ink)).onSurface, 0.75).rgba();
  };
  const QString before = qApp->styleSheet();  // another test's studio may have left its sheet
  qApp->setStyleSheet(QString());
  std::unique_ptr<Frame> frame;
  {
    qvtest::StudioLookScope look(inkedTheme(first));
    frame = std::make_unique<Frame>(QStringLiteral("quorvantaDialogBody"));
    EXPECT_EQ(textOf(frame->inside).rgba(), bodyText(first));
    {
      qvtest::StudioLookScope again(inkedTheme(second));
      EXPECT_EQ(textOf(frame->inside).rgba(), bodyText(second));
    }
    EXPECT_EQ(textOf(frame->inside).rgba(), bodyText(first));
  }
  EXPECT_TRUE(frame->container->styleSheet().isEmpty()) << "no studio sheet, no container rules";
  EXPECT_NE(textOf(frame->inside).rgba(), bodyText(first));
  frame.reset();
  qApp->setStyleSheet(before);
}

// A label that changes the property a container rule selects on takes that rule's look once re-polished,
// as the password card's requirement lines do.
TEST(ScopedStyleSheet, PropertyChangesInsideTheContainerStillRestyle) {
  qvtest::StudioLookScope look;
  Frame frame{QStringLiteral("forcePasswordChangeCard")};
  frame.inside->setProperty("requirement", QStringLiteral("unmet"));
  frame.inside->style()->unpolish(frame.inside);
  frame.inside->style()->polish(frame.inside);
  EXPECT_EQ(textOf(frame.inside).rgba(), QColor(0x9E, 0x9E, 0x9E).rgba());
  frame.inside->setProperty("requirement", QStringLiteral("met"));
  frame.inside->style()->unpolish(frame.inside);
  frame.inside->style()->polish(frame.inside);
  EXPECT_EQ(textOf(frame.inside).rgba(), QColor(0x4C, 0xAF, 0x50).rgba());
}

}  // namespace
}  // namespace qv
