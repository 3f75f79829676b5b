/*
 * Builds and paints the small widgets the illustration dialogs share. A thumbnail asks the image
 * store for its picture each time it paints, and the store's changed signal repaints it, so it
 * keeps no loading state of its own. The chip row does not own the selection: a click goes to the
 * callback, and the next setChips() sets the checked states from the caller's data. The remaining
 * functions are free helpers for id lists, the cost text, a button's busy look and colours taken
 * from the theme.
 */
#include "studio/illustrations/illustration_picker_parts.h"

#include "studio/components/flow_layout.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace qv {

IllustrationThumbnail::IllustrationThumbnail(std::shared_ptr<state::Ref> ref, IllustrationImages* images, QString url,
                                             int radius, QString fallbackIcon, QColor fallbackColor, QWidget* parent)
    : QWidget(parent),
      m_ref(std::move(ref)),
      m_images(images),
      m_url(std::move(url)),
      m_radius(radius),
      m_fallbackIcon(std::move(fallbackIcon)),
      m_fallbackColor(std::move(fallbackColor)) {
  setObjectName(QStringLiteral("illustrationThumbnail"));
  // The signal names no address, so news of another picture repaints this one too.
  if (m_images) connect(m_images, &IllustrationImages::changed, this, qOverload<>(&QWidget::update));
}

void IllustrationThumbnail::setUrl(const QString& url) {
  if (url == m_url) return;
  m_url = url;
  update();
}

// Asks for the same device pixel size as paintEvent, so both get the same answer from the store.
// The ask is not passive: it can start the download or the decode. A picture decoded for another
// size counts as shown.
bool IllustrationThumbnail::showsPicture() const {
  if (!m_images || m_url.isEmpty() || m_images->failed(m_url)) return false;
  const qreal ratio = devicePixelRatioF();
  return !m_images->image(m_url, (QSizeF(size()) * ratio).toSize()).isNull();
}

void IllustrationThumbnail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
  painter.setClipPath(clip);
  const qreal ratio = devicePixelRatioF();
  const QImage picture = m_images && !m_url.isEmpty() && !m_images->failed(m_url)
                             ? m_images->image(m_url, (QSizeF(size()) * ratio).toSize())
                             : QImage();
  if (picture.isNull()) {
    painter.fillRect(rect(), m_fallbackColor);
    // A third of the shorter side, but at least 12: a 20 x 20 box would give 6, so the icon is 12
    // wide and starts at 4.
    const int side = std::max(12, std::min(width(), height()) / 3);
    const QPixmap icon = materialIconPixmap(m_fallbackIcon, themeOf(m_ref).mist, side, IconStyle::round, ratio);
    painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side), icon);
    return;
  }
  // Cropped to fill: the picture's middle at the box's proportions.
  const QSizeF box = size();
  // The larger ratio makes the picture cover the box on both sides. For a 100 x 100 box and a 200
  // x 100 picture the ratios are 0.5 and 1, so the scale is 1 and the source is the middle 100 x
  // 100, starting at x 50.
  const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
  const QSizeF shown(box.width() / scale, box.height() / scale);
  const QRectF source((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2, shown.width(),
                      shown.height());
  painter.drawImage(QRectF(rect()), picture, source);
}

ReferenceChipRow::ReferenceChipRow(std::shared_ptr<state::Ref> ref, IllustrationImages* images,
                                   std::function<void(const Uuid&)> onToggle, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_images(images), m_onToggle(std::move(onToggle)), m_flow(new FlowLayout(this, 8, 8)) {
  m_flow->setContentsMargins(0, 0, 0, 0);
}

void ReferenceChipRow::setChips(const std::vector<ReferenceChip>& chips) {
  std::vector<std::pair<Uuid, QString>> shown;
  // The selected flag is left out of this key, so a change of selection alone skips the rebuild
  // and only reaches the loop at the end.
  for (const ReferenceChip& chip : chips) shown.emplace_back(chip.id, chip.label + chip.thumbnailUrl);
  if (shown != m_shown) {
    const Theme& theme = themeOf(m_ref);
    for (QToolButton* button : m_buttons) delete button;
    m_buttons.clear();
    for (const ReferenceChip& chip : chips) {
      auto* button = new QToolButton(this);
      button->setObjectName(QStringLiteral("referenceChip"));
      button->setCheckable(true);
      button->setAccessibleName(chip.label);
      button->setToolTip(chip.label);
      // Only the visible text is shortened; the tooltip and the accessible name keep the full
      // label.
      button->setText(button->fontMetrics().elidedText(chip.label, Qt::ElideRight, kMaxLabelWidth));
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      button->setStyleSheet(QStringLiteral(
          "QToolButton { border: 1px solid #C9CBD9; border-radius: 8px; padding: 4px 10px; background: transparent; }"
          "QToolButton:checked { background: %1; border-color: %2; }"
          "QToolButton:focus { border: 2px solid %2; }")
                                .arg(primaryContainerColor(theme).name(), QuorvantaTheme::lightEditorial(theme).primary.name()));
      if (!chip.thumbnailUrl.isEmpty()) {
        auto* picture = new IllustrationThumbnail(m_ref, m_images, chip.thumbnailUrl, 4, QStringLiteral("image"),
                                                  theme.surface3, button);
        picture->setFixedSize(20, 20);
        // The picture is placed by hand, outside any layout. It ends at x 26, and the left padding
        // of 30 added below keeps the label clear of it.
        picture->move(6, 4);
        // Lets a press on the picture reach the button, so the whole chip toggles.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setStyleSheet(button->styleSheet() + QStringLiteral("QToolButton { padding-left: 30px; }"));
      }
      // A copy for the closure, since `chips` belongs to the caller and need not outlive this
      // call.
      const Uuid id = chip.id;
      connect(button, &QToolButton::clicked, this, [this, id] {
        if (m_onToggle) m_onToggle(id);
      });
      m_flow->addWidget(button);
      m_buttons.push_back(button);
    }
    m_shown = std::move(shown);
  }
  // The button has already flipped itself on a click, so this brings it back in line with the
  // caller's data. setChecked() does not emit clicked(), so the callback is not run again.
  for (std::size_t i = 0; i < chips.size() && i < m_buttons.size(); ++i) m_buttons[i]->setChecked(chips[i].selected);
}

// With a, b, c chosen, toggling b leaves a, c, and toggling it again gives a, c, b.
void toggleInOrder(std::vector<Uuid>& ids, const Uuid& id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it != ids.end())
    ids.erase(it);
  else
    ids.push_back(id);
}

bool containsId(const std::vector<Uuid>& ids, const Uuid& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

QString estimatedCostText(const std::optional<double>& usd) {
  // The negated test also turns away NaN, which a plain `<= 0` would let through. A cost of 0.08
  // reads $0.0800.
  if (!usd || !(*usd > 0)) return {};
  return QStringLiteral("Estimated cost: $") + QString::number(*usd, 'f', 4);
}

}  // namespace qv

#include "studio/components/busy_ring.h"

#include <QPushButton>

namespace qv {

void setBusyLook(QPushButton* button, bool busy, const QString& idleLabel, const QString& busyLabel, bool enabled) {
  // The ring is found by its name, so the first call adds it with its layout and later calls reuse
  // it. The button must not have a layout of its own before that.
  auto* ring = button->findChild<BusyRing*>(QStringLiteral("generatingRing"));
  if (!ring) {
    ring = new BusyRing(QColor(Qt::white), 14, 2, button);
    ring->setObjectName(QStringLiteral("generatingRing"));
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(10, 0, 0, 0);
    layout->addWidget(ring, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(busyLabel) + 56);
  }
  ring->setVisible(busy);
  button->setText(busy ? busyLabel : idleLabel);
  // Busy wins over `enabled`, which counts only while the button is idle.
  button->setEnabled(!busy && enabled);
}

}  // namespace qv

#include "studio/theme/quorvanta_theme.h"

#include <QPlainTextEdit>

namespace qv {

QColor primaryContainerColor(const Theme& theme) {
  const QColor p = QuorvantaTheme::lightEditorial(theme).primary;
  // Keeps a fifth of each channel's distance from full: 0 becomes 0.8, 0.5 becomes 0.9 and 1 stays
  // 1.
  auto wash = [](double c) { return 1.0 - 0.2 * (1.0 - c); };
  return QColor::fromRgbF(float(wash(p.redF())), float(wash(p.greenF())), float(wash(p.blueF())));
}

void styleTextArea(const Theme& served, QPlainTextEdit* field, int lines) {
  const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(served);
  // On focus the border grows from 1 to 2 pixels while the padding shrinks by 1, so the text does
  // not move.
  field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                      " padding: 4px 8px; }"
                                      "QPlainTextEdit:focus { border: 2px solid %4; padding: 3px 7px; }"
                                      "QPlainTextEdit:disabled { color: %5; }")
                           .arg(cssColor(theme.surface), cssColor(theme.ink), cssColor(theme.ink, 0.12),
                                cssColor(theme.primary), cssColor(theme.ink, 0.45)));
  // Three lines at a spacing of 16 give 68 pixels. Of the extra 20, the border and the vertical
  // padding take 10.
  field->setFixedHeight(lines * field->fontMetrics().lineSpacing() + 20);
}

}  // namespace qv
