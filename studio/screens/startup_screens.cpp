/*
 * Builds the two screens shown around start-up: a splash with a logo and a busy ring, and an error
 * screen with a Retry button. Both lay out a single column between equal stretches, which keeps it
 * vertically centred. Neither tracks start-up itself: the error text and the retry action come in
 * through the constructor. A long error is cut to a few lines before it reaches its label, while
 * the full text stays in the tooltip.
 */
#include "studio/screens/startup_screens.h"

#include "studio/components/busy_ring.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

namespace qv {

namespace {
// The text broken into at most `maxLines` lines of `width`, the last one ending in an ellipsis
// when the text goes on.
QString elideToLines(const QString& text, const QFont& font, int width, int maxLines) {
  // maxLines must be at least 1, since at 0 the test for the last line never matches and the text
  // is not cut.
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList lines;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width decides where the line breaks, so it has to be set before textLength() is read
    // below.
    line.setLineWidth(width);
    // With maxLines 4, three lines wrap normally and the fourth takes all the remaining text.
    // simplified() turns line breaks in it into spaces, so it stays one line; the ellipsis appears
    // only if it is wider than the width.
    if (int(lines.size()) == maxLines - 1) {
      const QString rest = text.mid(line.textStart()).simplified();
      lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines.join(u'\n');
}
}  // namespace

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("splashScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  // The splash shows before any theme is applied: it paints the sign-in screen's dark ground itself,
  // so the window does not flash light on its way to the sign-in.
  QPalette dark = palette();
  dark.setColor(QPalette::Window, QColor::fromRgba(0xFF06060C));
  setPalette(dark);
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->addStretch(1);
  auto* logo = new QLabel(this);
  logo->setPixmap(logoPixmap(120));
  column->addWidget(logo, 0, Qt::AlignHCenter);
  column->addSpacing(28);
  column->addWidget(new BusyRing(QColor::fromRgba(0xFF6366F1), 28, 2.5, this), 0, Qt::AlignHCenter);
  column->addStretch(1);
}

StartupErrorScreen::StartupErrorScreen(std::function<void()> onRetry, QString error, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("startupErrorScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  setLayoutDirection(Qt::LeftToRight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(32, 32, 32, 32);
  outer->addStretch(1);

  auto* logo = new QLabel(this);
  logo->setPixmap(logoPixmap(140));
  outer->addWidget(logo, 0, Qt::AlignHCenter);
  outer->addSpacing(32);

  auto* title = new QLabel(QStringLiteral("Quorvanta couldn't start"), this);
  title->setObjectName(QStringLiteral("startupErrorTitle"));
  title->setAlignment(Qt::AlignCenter);
  outer->addWidget(title);
  outer->addSpacing(8);

  auto* message = new QLabel(
      QStringLiteral("Something went wrong while starting up. Check your connection and try again."), this);
  message->setObjectName(QStringLiteral("startupErrorMessage"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  outer->addWidget(message);

  // An empty error adds neither the label nor its spacing.
  if (!error.isEmpty()) {
    outer->addSpacing(12);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("startupErrorDetail"));
    // Plain text keeps an error containing tags from being rendered as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setMaximumWidth(420);
    // Applies the style sheet's font now; otherwise the lines could be measured in a different
    // font from the one drawn.
    m_error->ensurePolished();
    // The width matches the label's maximum, so the lines broken here are not wrapped again.
    const QString shown = elideToLines(error, m_error->font(), 420, 4);
    m_error->setText(shown);
    m_error->setToolTip(error);
    m_error->setAccessibleDescription(error);
    outer->addWidget(m_error, 0, Qt::AlignHCenter);
  }

  outer->addSpacing(24);
  m_retry = new QPushButton(QStringLiteral("Retry"), this);
  m_retry->setObjectName(QStringLiteral("startupErrorRetry"));
  m_retry->setCursor(Qt::PointingHandCursor);
  // Each click calls the callback again, and an empty one is ignored. The screen does not change
  // itself on a click.
  connect(m_retry, &QPushButton::clicked, this, [fn = std::move(onRetry)] {
    if (fn) fn();
  });
  outer->addWidget(m_retry, 0, Qt::AlignHCenter);
  outer->addStretch(1);
}

}  // namespace qv
