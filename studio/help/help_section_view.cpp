/*
 * Builds the help views out of plain-text labels and paints the help pictures. A section stacks
 * heading, body, numbered steps and perhaps a screenshot in one column; the shortcuts table stacks
 * key chips with their descriptions. Font sizes and accent colours come from helpStyle, and small
 * helpers turn them into style-sheet colours and whole pixel sizes. The content is taken in by the
 * constructors, so new content needs a new view.
 */
#include "studio/help/help_section_view.h"
#include "studio/theme/quorvanta_theme.h"

#include "studio/help/help_style.h"
#include "studio/theme/material_icons.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv {

namespace {

QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(opacity);
  return color;
}

QString css(const QColor& color) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

// Help texts are the studio's own, but they are shown as written: no markup is interpreted.
QLabel* textLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  // Wrapping makes the label's height depend on its width, so long help texts grow downwards
  // instead of widening the view.
  label->setWordWrap(true);
  label->setText(text);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QFont headingFont(double pixelSize, QFont::Weight weight) {
  QFont font(helpStyle().headingFamily);
  font.setPixelSize(qRound(pixelSize));
  font.setWeight(weight);
  return font;
}

// The number disc of a step.
class StepNumber : public QLabel {
 public:
  StepNumber(int number, QWidget* parent) : QLabel(QString::number(number), parent) {
    const HelpStyle& style = helpStyle();
    setObjectName(QStringLiteral("stepNumber"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFixedSize(style.stepDiscSize, style.stepDiscSize);
    QFont font = this->font();
    font.setPixelSize(style.stepNumberSize);
    font.setWeight(QFont::ExtraBold);
    setFont(font);
    // The first arg call fills %1 and %2 together and the second fills %3. A radius of half the
    // fixed size, 22 / 2 = 11, turns the square label into a disc.
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; }")
                      .arg(css(withOpacity(style.accent, style.stepDiscOpacity)),
                           css(accentInk(style.accentText)))
                      .arg(style.stepDiscSize / 2));
  }
};

// One key combination in a bordered box, wide enough that the descriptions line up.
class KeyChip : public QLabel {
 public:
  KeyChip(const QString& keys, QWidget* parent) : QLabel(parent) {
    const HelpStyle& style = helpStyle();
    setObjectName(QStringLiteral("keyChip"));
    setTextFormat(Qt::PlainText);
    setText(keys);
    // A minimum only: a combination wider than 150 pixels grows its chip and moves its own
    // description to the right.
    setMinimumWidth(style.keyChipMinWidth);
    QFont font(style.monospaceFamily);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(qRound(style.keyChipTextSize));
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: %2px; background: %3;"
                                 " padding: 4px 8px; }")
                      .arg(css(style.beige))
                      .arg(style.keyChipRadius)
                      .arg(css(withOpacity(Qt::white, style.keyChipBackgroundOpacity))));
  }
};

}  // namespace

HelpSectionView::HelpSectionView(const HelpSection& section, QWidget* parent) : QWidget(parent) {
  const HelpStyle& style = helpStyle();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* heading = textLabel(section.heading, this);
  heading->setObjectName(QStringLiteral("sectionHeading"));
  heading->setFont(headingFont(style.sectionHeadingSize, QFont::Bold));
  column->addWidget(heading);

  auto* body = textLabel(section.body, this);
  body->setObjectName(QStringLiteral("sectionBody"));
  QFont bodyFont = body->font();
  bodyFont.setPixelSize(style.bodySize);
  body->setFont(bodyFont);
  column->addWidget(body);

  for (int i = 0; i < section.steps.size(); ++i) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Steps are indexed from 0 and shown from 1; top alignment keeps the disc beside the first
    // line of a wrapped text.
    row->addWidget(new StepNumber(i + 1, this), 0, Qt::AlignTop);
    auto* text = textLabel(section.steps[i], this);
    text->setObjectName(QStringLiteral("stepText"));
    QFont stepFont = text->font();
    // setPixelSize takes a whole number, so 14.5 becomes 15.
    stepFont.setPixelSize(qRound(style.stepTextSize));
    text->setFont(stepFont);
    row->addWidget(text, 1);
    column->addLayout(row);
  }

  if (section.screenshot) column->addWidget(new HelpScreenshot(*section.screenshot, this));
}

HelpShortcutsTable::HelpShortcutsTable(const QList<HelpShortcut>& shortcuts, QWidget* parent)
    : QWidget(parent) {
  const HelpStyle& style = helpStyle();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* titleRow = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("shortcutsIcon"));
  // The device pixel ratio is passed along so that the icon can be drawn sharply on a high-density
  // screen.
  icon->setPixmap(materialIconPixmap(QStringLiteral("keyboard"), style.ink, style.smallIconSize, IconStyle::outlined,
                                     devicePixelRatioF()));
  titleRow->addWidget(icon);
  auto* title = textLabel(QStringLiteral("Keyboard Shortcuts"), this);
  title->setObjectName(QStringLiteral("shortcutsTitle"));
  title->setFont(headingFont(style.sectionHeadingSize, QFont::Bold));
  titleRow->addWidget(title, 1);
  column->addLayout(titleRow);

  // An empty list leaves the title row standing alone, so a caller that wants nothing shown must
  // not build the table.
  for (const HelpShortcut& shortcut : shortcuts) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new KeyChip(shortcut.keys, this), 0, Qt::AlignTop);
    auto* description = textLabel(shortcut.description, this);
    QFont font = description->font();
    font.setPixelSize(qRound(style.stepTextSize));
    description->setFont(font);
    row->addWidget(description, 1);
    column->addLayout(row);
  }
}

// The picture is read once here. A rejected name or a failed load leaves m_picture null, and the
// size and paint code take that as the sign to show the placeholder.
HelpScreenshot::HelpScreenshot(const QString& fileName, QWidget* parent)
    : QWidget(parent), m_fileName(fileName) {
  setObjectName(QStringLiteral("helpScreenshot"));
  // A file name containing a path would reach outside the help pictures.
  if (!fileName.contains(u'/') && !fileName.contains(u'\\') && fileName != QLatin1String("..")) {
    m_picture.load(QDir(assetDirectory()).filePath(fileName));
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString HelpScreenshot::assetDirectory() { return QStringLiteral("assets/images/help"); }

QString HelpScreenshot::placeholderText() const {
  return QStringLiteral("Screenshot: ") + m_fileName;
}

int HelpScreenshot::heightForWidth(int width) const {
  if (m_picture.isNull() || m_picture.width() == 0) return helpStyle().placeholderHeight;
  // Keeps the picture's proportions: an 800 by 600 picture at width 400 is 300 high. The double
  // keeps the fraction until the final rounding.
  return qRound(double(width) * m_picture.height() / m_picture.width());
}

QSize HelpScreenshot::sizeHint() const {
  // Without a picture the hint is 400 by 150.
  const int width = m_picture.isNull() ? 400 : m_picture.width();
  return {width, heightForWidth(width)};
}

void HelpScreenshot::paintEvent(QPaintEvent*) {
  const HelpStyle& style = helpStyle();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), style.screenshotRadius, style.screenshotRadius);
  if (!m_picture.isNull()) {
    painter.setClipPath(clip);
    // Stretches the picture to the whole widget; the proportions hold as long as the layout grants
    // the height that heightForWidth asks for.
    painter.drawPixmap(rect(), m_picture);
    return;
  }
  painter.fillPath(clip, withOpacity(style.beige, style.placeholderOpacity));
  const int side = style.placeholderIconSize;
  const QPixmap icon =
      materialIconPixmap(QStringLiteral("image"), Qt::gray, side, IconStyle::outlined, devicePixelRatioF());
  // Icon and file name sit around the middle: at height 150 and side 32 the icon covers 43 to 75
  // and the text starts at 79.
  const QPoint iconAt((width() - side) / 2, height() / 2 - side);
  painter.drawPixmap(iconAt, icon);
  QFont font = painter.font();
  font.setPixelSize(12);
  painter.setFont(font);
  painter.setPen(Qt::gray);
  painter.drawText(QRect(0, height() / 2 + 4, width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                   placeholderText());
}

}  // namespace qv
