/*
 * Turns the update notifier's state into a coloured strip with text and buttons. A state change, a
 * new accent or a new style runs render, which asks updateBannerContent what to show, empties the
 * row, builds new widgets and animates the strip to the height they need. Download, Later and
 * Dismiss call the notifier, and the strip changes only when a new state comes back; What's New
 * opens a dialog instead. The first show also starts the update checks. Row widgets are not reused
 * between renders, so no pointer to one should be kept.
 */
#include "studio/frame/banners/update_banner.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "studio/components/busy_ring.h"
#include "studio/frame/banners/release_notes_dialog.h"
#include "studio/frame/banners/strip_size_animation.h"
#include "studio/frame/banners/update_banner_content.h"
#include "studio/services/update_notifier.h"
#include "studio/theme/material_icons.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

namespace qv {

namespace {

// Style sheet colour with the alpha as a byte: an opacity of 0.20 becomes 51.
QString rgba(const QColor& color, double opacity = 1.0) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(qRound(opacity * 255));
}

// A one-line label that cuts its text with an ellipsis instead of widening the strip.
class ElidingLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // A zero minimum width lets the layout squeeze the label below its text's width, which a plain
  // QLabel would refuse.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // The cut is made while painting, so text() keeps the full string and a resize cuts it afresh.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  }
};

}  // namespace

UpdateBanner::UpdateBanner(UpdateNotifier& updates, Clock& clock, UrlOpener& opener,
                           QWidget* parent)
    : QWidget(parent),
      m_updates(updates),
      m_clock(clock),
      m_opener(opener),
      m_row(new QHBoxLayout(this)),
      m_size(new StripSizeAnimation(this, std::chrono::milliseconds(m_style.animationMs))) {
  setAutoFillBackground(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_row->setContentsMargins(12, 4, 12, 4);
  m_row->setSpacing(0);
  m_size->jumpTo(0);
  // The signal reports only later changes, so the state already present is rendered once by hand.
  connect(&m_updates, &UpdateNotifier::stateChanged, this, &UpdateBanner::render);
  render(m_updates.state());
}

// Defined here because the header only forward declares TimerHandle, and destroying the unique_ptr
// needs the complete type.
UpdateBanner::~UpdateBanner() = default;

// Colours are baked into pixmaps, the palette and style sheets when the row is built, so a new
// accent needs a full render.
void UpdateBanner::setAccentColor(const QColor& accent) {
  m_style.accent = accent;
  render(m_updates.state());
}

void UpdateBanner::setBannerStyle(const UpdateBannerStyle& style) {
  m_style = style;
  render(m_updates.state());
}

void UpdateBanner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the strip is shown again; without this flag every one would
  // start another check and replace the timer.
  if (m_shownOnce) return;
  m_shownOnce = true;
  // A zero delay runs the first check from the event loop, after the show event has been handled.
  QTimer::singleShot(0, this, &UpdateBanner::check);
  m_checkTimer = m_clock.repeating(kCheckInterval, [this] { check(); });
}

void UpdateBanner::check() {
  // The check reports nothing and never throws.
  startBackground(QStringLiteral("checking for an update"), m_updates.checkForUpdate());
}

void UpdateBanner::render(const UpdateState& state) {
  using Kind = UpdateBannerContent::Kind;
  const UpdateBannerContent content = updateBannerContent(state);
  clearRow();
  // Only the height is animated here; the row is already empty and the palette keeps its last tint
  // while the strip shrinks.
  if (content.kind == Kind::none) {
    animateTo(0);
    return;
  }

  const QColor tint = content.kind == Kind::error ? m_style.errorColor : m_style.accent;
  QPalette colors = palette();
  colors.setColor(QPalette::Window, blendOver(tint, m_style.tintOpacity, m_style.surface1));
  colors.setColor(QPalette::WindowText, m_style.lightText);
  setPalette(colors);

  switch (content.kind) {
    case Kind::available:
      addIcon(QStringLiteral("system_update"), tint);
      addText(content.text, false);
      m_row->addStretch(1);
      if (content.showWhatsNew) {
        addButton(QStringLiteral("What's New"), false, tint, &UpdateBanner::openReleaseNotes);
        m_row->addSpacing(m_style.gap);
      }
      addButton(QStringLiteral("Download"), true, tint, &UpdateBanner::download);
      m_row->addSpacing(m_style.gap);
      if (content.showLater) {
        addButton(QStringLiteral("Later"), false, tint, &UpdateBanner::dismiss);
      }
      break;
    case Kind::downloading: {
      // An arc of the progress, or a turning quarter while the progress is not known.
      auto* ring = new BusyRing(tint, m_style.spinnerSize, m_style.spinnerStroke, this);
      ring->setTurningSpan(90);
      // At zero the ring gets no progress and stays in its turning form.
      if (content.progress > 0) ring->setProgress(content.progress);
      m_row->addWidget(ring);
      m_row->addSpacing(m_style.gap);
      addText(content.text, false);
      m_row->addStretch(1);
      if (content.showProgressBar) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("downloadProgress"));
        // A thousand steps show tenths of a percent: progress 0.4567 gives 457. The clamp keeps a
        // value outside 0 to 1 within the bar's range.
        bar->setRange(0, 1000);
        bar->setValue(qRound(qBound(0.0, content.progress, 1.0) * 1000));
        bar->setTextVisible(false);
        bar->setFixedSize(m_style.barWidth, m_style.barHeight);
        bar->setStyleSheet(
            QStringLiteral("QProgressBar { border: none; border-radius: %1px; background: %2; }"
                           "QProgressBar::chunk { border-radius: %1px; background: %3; }")
                .arg(m_style.barRadius)
                .arg(rgba(tint, m_style.progressTrackOpacity), rgba(tint)));
        m_row->addWidget(bar);
      }
      break;
    }
    case Kind::error:
      addIcon(QStringLiteral("error_outline"), tint);
      // No stretch follows, unlike in the other rows: the eliding label takes the spare width
      // itself and pushes Dismiss to the right edge.
      addText(content.text, true);
      addButton(QStringLiteral("Dismiss"), false, tint, &UpdateBanner::dismiss);
      break;
    case Kind::none:
      break;
  }
  // clearRow has taken the old widgets out of the layout, so they do not count towards this height
  // even while they await deletion.
  animateTo(sizeHint().height());
}

// Widgets are deleted later because a render may be caused by a click on one of the row's own
// buttons, which must survive until its signal returns. The layout items belong to the caller
// after takeAt and are deleted at once; spacings and stretches have no widget.
void UpdateBanner::clearRow() {
  while (QLayoutItem* item = m_row->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
}

void UpdateBanner::addIcon(const QString& name, const QColor& color) {
  auto* label = new QLabel(this);
  label->setObjectName(QStringLiteral("bannerIcon"));
  label->setPixmap(materialIconPixmap(name, color, m_style.iconSize, IconStyle::filled, devicePixelRatioF()));
  m_row->addWidget(label);
  m_row->addSpacing(m_style.gap);
}

void UpdateBanner::addText(const QString& text, bool elide) {
  QLabel* label = elide ? new ElidingLabel(this) : new QLabel(this);
  label->setObjectName(QStringLiteral("bannerText"));
  // The version and the error text come from outside.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  QFont font = label->font();
  font.setPixelSize(m_style.fontPixelSize);
  font.setWeight(QFont::Medium);
  label->setFont(font);
  m_row->addWidget(label, elide ? 1 : 0);
}

void UpdateBanner::addButton(const QString& label, bool primary, const QColor& color,
                             void (UpdateBanner::*onPressed)()) {
  auto* button = new QPushButton(label, this);
  button->setFixedHeight(m_style.buttonHeight);
  button->setCursor(Qt::PointingHandCursor);
  QFont font = button->font();
  font.setPixelSize(m_style.fontPixelSize);
  font.setWeight(primary ? QFont::DemiBold : QFont::Normal);
  button->setFont(font);
  if (primary) {
    // The accent can be any colour, so the text on it is picked by luminance: light on the default
    // indigo, black ink on a pale accent.
    const QColor text = isDarkColor(color) ? m_style.lightText : m_style.inkBlack;
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                       " padding: 0 12px; }")
            .arg(rgba(color), rgba(text)));
  } else {
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                       " padding: 0 8px; }")
            .arg(rgba(m_style.lightText, m_style.secondaryTextOpacity)));
  }
  connect(button, &QPushButton::clicked, this, onPressed);
  m_row->addWidget(button);
}

void UpdateBanner::openReleaseNotes() {
  // The version and notes are copied into the coroutine's parameters, so an open dialog does not
  // depend on later states.
  const auto& release = m_updates.state().release;
  if (!release) return;
  startUserAction(this, QStringLiteral("showing the release notes"),
                  showReleaseNotes(this, m_style.theme, release->version, release->releaseNotes, m_opener,
                                   m_style.releaseNotesMaxWidth));
}

void UpdateBanner::download() { m_updates.openDownload(); }

void UpdateBanner::dismiss() {
  // This runs as a click slot, and an exception must not escape into Qt's signal delivery, so it
  // is logged instead.
  try {
    m_updates.dismiss();
  } catch (const std::exception& e) {
    qWarning().noquote() << QStringLiteral("Error dismissing the update: ") + QString::fromUtf8(e.what());
  }
}

void UpdateBanner::animateTo(int height) {
  // The duration is read again each time, so a style set later also governs the next animation.
  m_size->setDuration(std::chrono::milliseconds(m_style.animationMs));
  m_size->animateTo(height);
}

}  // namespace qv
