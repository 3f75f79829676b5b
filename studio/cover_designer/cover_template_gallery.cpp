/*
 * Builds the template picker: a column of cards with painted sketches, an artwork drop-down and
 * the buttons that hand the choice to the callbacks. Taps and keys on a card emit tapped(), which
 * leads to select(); that and chooseArtwork() change the selection and call refresh(), which
 * brings check marks, fade, drop-down and Apply button in line with it. One HighlightFade, created
 * before the cards, is shared: the gallery sets its row, and each card paints from its strength.
 * The choice is handed over only when Apply calls onApply with the template and, for full-bleed
 * artwork, an asset id.
 */
#include "studio/cover_designer/cover_template_gallery.h"

#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/highlight_fade.h"
#include "studio/components/icon_tool_button.h"
#include "studio/cover_designer/cover_number_fields.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace qv {

namespace cover_template_gallery {
namespace {

constexpr std::chrono::milliseconds kMarkDuration{150};
constexpr int kPreviewWidth = 48;
constexpr int kPreviewHeight = 68;

// Blends linearly per channel, alpha included: t = 0 gives a, 1 gives b, and 0.10 moves each
// channel a tenth of the way to b.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}


// The small portrait sketch of a template: its front colour, an image icon when it needs artwork, and
// "Empty" or two title bars and a secondary bar, centred or at the start.
class SchematicPreview : public QWidget {
 public:
  SchematicPreview(const CoverTemplate& t, QWidget* parent) : QWidget(parent), m_template(t) {
    setObjectName(QStringLiteral("cover-template-schematic"));
    setFixedSize(kPreviewWidth, kPreviewHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(box, CoverTemplateGallery::_parseColor(m_template.frontColor));
    painter.setPen(QPen(QuorvantaTheme().outlineBorder, 1));
    painter.drawPath(box);

    const QColor title = CoverTemplateGallery::_parseColor(m_template.titleColor);
    const QColor secondary = CoverTemplateGallery::_parseColor(m_template.secondaryColor);
    const bool centred = m_template.alignment == CoverTextAlignment::center;
    struct Item {
      int width, height;
      QColor color;
      enum { icon, word, bar } kind;
    };
    std::vector<Item> items;
    if (m_template.requiresArtwork) items.push_back({14, 14, title, Item::icon});
    if (m_template.isBlank) {
      items.push_back({kPreviewWidth - 12, 10, title, Item::word});
    } else {
      items.push_back({centred ? 28 : 34, 5, title, Item::bar});
      items.push_back({centred ? 20 : 24, 3, title, Item::bar});
      items.push_back({centred ? 18 : 22, 3, secondary, Item::bar});
    }
    // Spread from top to bottom inside a small margin.
    const int margin = 8;
    int used = 0;
    for (const Item& item : items) used += item.height;
    // The free height is shared equally between neighbours. Three bars use 5 + 3 + 3 = 11 of the
    // 52 pixels inside the margins, leaving two gaps of 20.5, so they start at 8, 33.5 and 57 and
    // the last ends at 60. With an icon on top, 25 are used and three gaps of 9 remain. Testing
    // for a lone item avoids dividing by zero.
    const double gap = items.size() > 1 ? double(kPreviewHeight - 2 * margin - used) / double(items.size() - 1) : 0;
    // A single item is centred instead: the word alone, 10 high, starts at (68 - 10) / 2 = 29.
    double y = items.size() > 1 ? margin : (kPreviewHeight - used) / 2.0;
    for (const Item& item : items) {
      // A 28-wide bar starts at 10 when centred. The word's box is 36 wide and starts at 6 either
      // way, so its alignment comes from the flag passed to drawText.
      const double x = centred ? (kPreviewWidth - item.width) / 2.0 : 6.0;
      const QRectF place(x, y, item.width, item.height);
      switch (item.kind) {
        case Item::icon:
          painter.drawPixmap(place.toRect(), materialIconPixmap(QStringLiteral("image"), item.color, item.height,
                                                                IconStyle::outlined, devicePixelRatioF()));
          break;
        case Item::word: {
          QFont font = painter.font();
          font.setPixelSize(9);
          painter.setFont(font);
          painter.setPen(item.color);
          painter.drawText(place, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                           QStringLiteral("Empty"));
          break;
        }
        case Item::bar: painter.fillRect(place, item.color); break;
      }
      y += item.height + gap;
    }
  }

 private:
  CoverTemplate m_template;
};

}  // namespace
}  // namespace cover_template_gallery

CoverTemplateCard::CoverTemplateCard(const CoverTemplate& coverTemplate, bool hasAssets, HighlightFade* fade, int row,
                                     QColor accent, QWidget* parent)
    : QWidget(parent), m_template(coverTemplate), m_accent(accent), m_fade(fade), m_row(row) {
  using namespace cover_template_gallery;
  setObjectName(QStringLiteral("cover-template-card-") +
                QString::fromUtf8(enumName(coverTemplate.key).data(), qsizetype(enumName(coverTemplate.key).size())));
  setAccessibleName(coverTemplate.name);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* row0 = new QHBoxLayout(this);
  row0->setContentsMargins(12, 12, 12, 12);
  row0->setSpacing(12);
  m_schematic = new SchematicPreview(coverTemplate, this);
  row0->addWidget(m_schematic, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  auto* name = new QLabel(coverTemplate.name, this);
  QFont bold = name->font();
  bold.setWeight(QFont::Bold);
  name->setFont(bold);
  nameRow->addWidget(name);
  m_check = new QLabel(this);
  m_check->setObjectName(QStringLiteral("cover-template-check"));
  m_check->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), m_accent, 16, IconStyle::filled, devicePixelRatioF()));
  m_check->hide();
  nameRow->addWidget(m_check);
  nameRow->addStretch(1);
  column->addLayout(nameRow);
  auto* description = new QLabel(coverTemplate.description, this);
  description->setWordWrap(true);
  description->setProperty("textRole", QStringLiteral("bodyMedium"));
  column->addWidget(description);
  // An artwork template gets either the warning or an empty slot, never both. The slot's layout is
  // made here because the gallery later adds its caption and drop-down through it.
  if (coverTemplate.requiresArtwork) {
    if (!hasAssets) {
      m_warning = new QLabel(QStringLiteral("Upload or add illustration assets to use this template"), this);
      m_warning->setObjectName(QStringLiteral("cover-template-artwork-warning"));
      m_warning->setWordWrap(true);
      m_warning->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px; padding: 4px 6px;")
                                   .arg(cssColor(QuorvantaTheme().error, 0.12), QuorvantaTheme().error.name()));
      column->addWidget(m_warning);
    } else {
      m_artworkSlot = new QWidget(this);
      auto* slot = new QVBoxLayout(m_artworkSlot);
      slot->setContentsMargins(0, 4, 0, 0);
      column->addWidget(m_artworkSlot);
    }
  }
  row0->addLayout(column, 1);
  if (coverTemplate.requiresArtwork && !hasAssets) {
    setEnabled(false);  // takes no taps
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(0.45);
    setGraphicsEffect(dim);
  }
  // The shared fade reports its steps through this signal; without the connection the card would
  // keep the border and tint of its last paint.
  connect(m_fade, &HighlightFade::changed, this, qOverload<>(&QWidget::update));
}

// The check appears at once, while the border and tint follow the shared fade in paintEvent();
// m_marked does not affect the painting.
void CoverTemplateCard::setMarked(bool marked) {
  m_marked = marked;
  m_check->setVisible(marked);
}

// Selects on press, not on release. Other buttons go to the base class, which ignores the event so
// that it can reach the parent.
void CoverTemplateCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isEnabled()) {
    emit tapped();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CoverTemplateCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit tapped();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CoverTemplateCard::paintEvent(QPaintEvent*) {
  using namespace cover_template_gallery;
  const double mark = m_fade->strength(m_row);
  const QuorvantaTheme theme;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The inset leaves room for the widest pen: a 2-pixel line reaches 1 pixel outside the path and
  // would otherwise be clipped.
  const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath path;
  path.addRoundedRect(frame, 8, 8);
  // The inner blend sets the full tint, a tenth of the accent; the outer one scales it by the
  // fade, so a mark of 0.5 gives about 5 percent accent.
  painter.fillPath(path, mix(theme.surface, mix(theme.surface, m_accent, 0.10), mark));
  // Focus overrides the faded border with a darker accent at full width, so a focused card stands
  // out even when it is not selected.
  painter.setPen(QPen(hasFocus() ? m_accent.darker(120) : mix(theme.outlineBorder, m_accent, mark), hasFocus() || mark > 0.5 ? 2 : 1));
  painter.drawPath(path);
}

CoverTemplateGallery::CoverTemplateGallery(const Theme& theme, std::vector<IllustrationAsset> assets, ApplyAction onApply,
                                           CloseAction onClose, QWidget* parent)
    : QWidget(parent), m_assets(std::move(assets)), m_onApply(std::move(onApply)), m_onClose(std::move(onClose)) {
  using namespace cover_template_gallery;
  setObjectName(QStringLiteral("cover-template-gallery"));
  // The constructor argument has been moved from, so the code reads m_assets from here on.
  // Preselecting the first asset lets the full-bleed template be applied without touching the
  // drop-down.
  if (!m_assets.empty()) m_artworkAssetId = m_assets.front().id.toString();
  m_fade = new HighlightFade(kMarkDuration, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(QStringLiteral("dashboard_customize"), theme.inkBlack, 18,
                                     IconStyle::outlined, devicePixelRatioF()));
  header->addWidget(icon);
  auto* heading = new QLabel(QStringLiteral("TEMPLATES & PRESETS"), this);
  QFont font = heading->font();
  font.setWeight(QFont::ExtraBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
  heading->setFont(font);
  header->addWidget(heading, 1);
  m_close = iconToolButton(theme, QStringLiteral("close"), QStringLiteral("Close gallery"), 18, this);
  m_close->setObjectName(QStringLiteral("cover-template-gallery-close"));
  connect(m_close, &QToolButton::clicked, this, [this] {
    if (m_onClose) m_onClose();
  });
  header->addWidget(m_close);
  column->addLayout(header);
  auto* hint = new QLabel(
      QStringLiteral("Choose a starter layout. You can customize all colors, fonts, and elements after applying."), this);
  hint->setWordWrap(true);
  hint->setProperty("textRole", QStringLiteral("bodyMedium"));
  column->addWidget(hint);

  const std::vector<CoverTemplate>& templates = CoverTemplates::all();
  for (std::size_t i = 0; i < templates.size(); ++i) {
    auto* card = new CoverTemplateCard(templates[i], !m_assets.empty(), m_fade, int(i), theme.accent, this);
    connect(card, &CoverTemplateCard::tapped, this, [this, key = templates[i].key] { select(key); });
    column->addWidget(card);
    m_cards.push_back(card);
  }

  if (!m_assets.empty()) {
    m_artwork = new QComboBox(this);
    keepWheelForScrolling(m_artwork);
    m_artwork->setObjectName(QStringLiteral("cover-template-artwork-selector"));
    m_artwork->setAccessibleName(QStringLiteral("Front cover artwork"));
    for (const IllustrationAsset& asset : m_assets) m_artwork->addItem(asset.originalFileName, asset.id.toString());
    // The activated signal fires only for a user's choice, so the setCurrentIndex() call in
    // refresh() does not come back into chooseArtwork().
    connect(m_artwork, &QComboBox::activated, this, [this](int index) { chooseArtwork(index); });
    // The slot exists only if that template asks for artwork. Adding the drop-down to its layout
    // makes the slot its parent, so hiding the slot in refresh() hides both caption and drop-down.
    if (CoverTemplateCard* owner = card(CoverTemplateKey::fullBleedArtwork); owner && owner->artworkSlot()) {
      auto* caption = new QLabel(QStringLiteral("Front cover artwork"), owner->artworkSlot());
      owner->artworkSlot()->layout()->addWidget(caption);
      owner->artworkSlot()->layout()->addWidget(m_artwork);
    }
  }

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  m_cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [this] {
    if (m_onClose) m_onClose();
  }, false);
  m_apply = QuorvantaDialog::actionButton(QStringLiteral("Apply template"), [this] {
    if (!canApply() || !m_onApply) return;
    const CoverTemplate& chosen = CoverTemplates::byKey(m_selected);
    CoverTemplateSelection selection{chosen, std::nullopt};
    // An asset id is held from the start whenever there are assets, so it is handed over only with
    // this template; the others report none.
    if (chosen.key == CoverTemplateKey::fullBleedArtwork) selection.artworkAssetId = m_artworkAssetId;
    m_onApply(selection);
  });
  m_apply->setObjectName(QStringLiteral("cover-apply-template-button"));
  actions->addWidget(m_cancel, 1);
  actions->addWidget(m_apply, 1);
  column->addLayout(actions);
  column->addStretch(1);

  // Here the key's enum value serves as the row, whereas refresh() looks the row up by key; the
  // two agree only while the template list follows the enum's order.
  m_fade->setHighlightedRow(int(m_selected), int(m_cards.size()));  // at rest from the start
  refresh();
}

CoverTemplateCard* CoverTemplateGallery::card(CoverTemplateKey key) const {
  for (CoverTemplateCard* c : m_cards) {
    if (c->coverTemplate().key == key) return c;
  }
  return nullptr;
}

// The enabled test keeps a template that lacks its artwork from being selected, also when the call
// does not come from a tap. A refused key leaves the earlier selection in place.
void CoverTemplateGallery::select(CoverTemplateKey key) {
  CoverTemplateCard* chosen = card(key);
  if (!chosen || !chosen->isEnabled()) return;
  m_selected = key;
  if (chosen->coverTemplate().requiresArtwork && !m_artworkAssetId && !m_assets.empty()) {
    m_artworkAssetId = m_assets.front().id.toString();
  }
  refresh();
}

void CoverTemplateGallery::chooseArtwork(int index) {
  // A negative index, Qt's sign for no item, yields an empty id and so keeps the earlier artwork.
  const QString id = index >= 0 ? m_artwork->itemData(index).toString() : QString();
  if (id.isEmpty()) return;  // an empty choice changes nothing
  m_artworkAssetId = id;
  refresh();
}

bool CoverTemplateGallery::canApply() const {
  if (m_selected != CoverTemplateKey::fullBleedArtwork) return true;
  return !m_assets.empty() && m_artworkAssetId && !m_artworkAssetId->isEmpty();
}

// Derives the widgets' state from m_selected and m_artworkAssetId, so both must be set before the
// call. If no card matches, the fade falls to row 0.
void CoverTemplateGallery::refresh() {
  int row = 0;
  for (std::size_t i = 0; i < m_cards.size(); ++i) {
    const bool marked = m_cards[i]->coverTemplate().key == m_selected;
    if (marked) row = int(i);
    m_cards[i]->setMarked(marked);
  }
  m_fade->setHighlightedRow(row, int(m_cards.size()));
  if (m_artwork) {
    const CoverTemplateCard* owner = card(CoverTemplateKey::fullBleedArtwork);
    if (owner && owner->artworkSlot()) owner->artworkSlot()->setVisible(m_selected == CoverTemplateKey::fullBleedArtwork);
    // findData() returns -1 for an id that is not in the list, which leaves the drop-down without
    // a current item.
    m_artwork->setCurrentIndex(m_artworkAssetId ? m_artwork->findData(*m_artworkAssetId) : -1);
  }
  m_apply->setEnabled(canApply());
}

// Prepends a full alpha to six hex digits: "#1A2B3C" becomes FF1A2B3C, an opaque colour. Text that
// is not hexadecimal, or eight digits that with the prefix exceed 32 bits, gives white.
QColor CoverTemplateGallery::_parseColor(const QString& text) {
  QString digits = text;
  digits.remove(QLatin1Char('#'));
  bool ok = false;
  const uint argb = (QStringLiteral("FF") + digits).toUInt(&ok, 16);
  if (!ok) return QColor(Qt::white);
  return QColor::fromRgba(argb);
}

}  // namespace qv
