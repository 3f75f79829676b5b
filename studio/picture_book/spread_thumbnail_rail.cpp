/*
 * Draws the column of spread tiles and reports clicks through callbacks. The rail's setContent
 * sorts the spreads, stores them with the assets and matches the number of tiles to them. A tile
 * sets its texts and passes pointers to the stored data on to its preview, which reads them later,
 * when Qt asks it to paint. The stored spreads and assets must therefore stay in place until the
 * next setContent hands out new pointers.
 */
#include "studio/picture_book/spread_thumbnail_rail.h"

#include "export/fixed_layout/normalized_rect.h"
#include "export/fixed_layout/picture_book_element_data.h"
#include "platform/core/errors.h"
#include "studio/components/activatable_tile.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace spread_thumbnail_rail {
namespace {

constexpr double kPreviewWidth = 82;
constexpr double kPreviewHeight = 58;
constexpr double kPageGap = 3;

const QColor kLowest = QColor::fromRgb(0xF4, 0xF4, 0xFA);     // lowest surface container
const QColor kLow = QColor::fromRgb(0xEC, 0xED, 0xF5);        // low surface container
const QColor kHighest = QColor::fromRgb(0xDE, 0xDF, 0xEA);    // highest surface container
const QColor kErrorContainer = QColor::fromRgb(0xF9, 0xDE, 0xDC);
const QColor kOnSurface = QColor::fromRgb(0x1B, 0x1B, 0x21);

QColor faded(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

// Returns the elements bottom first, since they are painted in this order and later ones cover
// earlier ones. Elements with equal sortOrder keep their list order. The pointers refer into the
// page, so the result must not outlive it.
std::vector<const PictureBookPageElement*> layered(const PictureBookPage& page) {
  std::vector<const PictureBookPageElement*> out;
  if (page.elements)
    for (const PictureBookPageElement& e : *page.elements) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

// The miniature of a spread: its first three pages, or empty placeholders.
class Preview : public QWidget {
 public:
  Preview(std::shared_ptr<state::Ref> ref, IllustrationImages* images, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)), m_images(images) {
    setFixedSize(int(kPreviewWidth), int(kPreviewHeight));
  }
  void setSpread(const PictureBookSpread* spread, int count, bool selected,
                 const QHash<QString, IllustrationAsset>* assets) {
    m_spread = spread;
    m_count = count;
    m_selected = selected;
    m_assets = assets;
    setAccessibleName(SpreadThumbnailRail::pagesText(shown()) + QStringLiteral(" preview"));
    update();
  }
  // Limits the miniature to one to three boxes. Five pages give 3; without a page list the given
  // count decides, so 2 stays 2; an empty list comes with a count of 0, which the clamp raises to
  // one placeholder.
  int shown() const {
    const int pages = m_spread && m_spread->pages ? int(m_spread->pages->size()) : 0;
    return pages > 0 ? std::min(pages, 3) : std::clamp(m_count, 1, 3);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& served = themeOf(m_ref);
    const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(served);
    const int k = shown();
    // The gaps are taken off before the division: two boxes are (82 - 3) / 2 = 39.5 wide, three
    // are (82 - 6) / 3, about 25.3.
    const double width = (kPreviewWidth - kPageGap * (k - 1)) / k;
    const bool real = m_spread && m_spread->pages && !m_spread->pages->empty();
    for (int i = 0; i < k; ++i) {
      // The box runs from y 1 to 56, so the shadow, drawn one unit lower, ends at 57 and still
      // fits the height of 58.
      const QRectF box(i * (width + kPageGap), 1, width, kPreviewHeight - 3);
      const PictureBookPage* page = real ? &(*m_spread->pages)[std::size_t(i)] : nullptr;
      painter.setPen(Qt::NoPen);
      painter.setBrush(faded(Qt::black, 0.16));
      painter.drawRoundedRect(box.translated(0, 1), 3, 3);
      QPainterPath clip;
      clip.addRoundedRect(box, 3, 3);
      // Cuts the fill and the elements to the rounded page. The clip is lifted again before the
      // outline, whose outer half would otherwise be lost.
      painter.save();
      painter.setClipPath(clip);
      const std::optional<QColor> fill = page ? SpreadThumbnailRail::_thumbnailColor(page->backgroundColor) : std::nullopt;
      painter.fillRect(box, fill.value_or(kHighest));
      const auto elements = page ? layered(*page) : std::vector<const PictureBookPageElement*>{};
      for (const PictureBookPageElement* e : elements) drawElement(painter, served, *e, box);
      painter.restore();
      if (elements.empty()) {
        const QPixmap icon = materialIconPixmap(QStringLiteral("description"), faded(kOnSurface, 0.35), 12,
                                                IconStyle::filled, devicePixelRatioF());
        painter.drawPixmap(QRectF(box.center() - QPointF(6, 6), QSizeF(12, 12)), icon, icon.rect());
      }
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(m_selected ? theme.primary : faded(kOnSurface, 0.42), 1.25));
      painter.drawRoundedRect(box, 3, 3);
    }
  }

 private:
  // Paints one element into the page's box. Its frame is held in fractions of the page: on a page
  // 39.5 wide, an x of 0.5 starts 19.75 from the left edge.
  void drawElement(QPainter& painter, const Theme& theme, const PictureBookPageElement& record, const QRectF& page) const {
    PictureBookElementData data;
    // A record that cannot be read is skipped, and the rest of the page is still painted.
    try {
      data = PictureBookElementData::fromRecord(record);
    } catch (const FormatError&) {
      return;  // not drawn
    }
    const NormalizedRect f = data.frame.clamp();
    const QRectF box(page.x() + f.x * page.width(), page.y() + f.y * page.height(), f.width * page.width(),
                     f.height * page.height());
    if (data.isText()) {
      painter.fillRect(box, SpreadThumbnailRail::_thumbnailColor(data.color).value_or(faded(Qt::black, 0.87)));
      return;
    }
    const IllustrationAsset* asset = nullptr;
    if (m_assets) {
      const auto found = m_assets->constFind(data.assetId.value_or(QString()));
      if (found != m_assets->constEnd()) asset = &*found;
    }
    // An asset missing from the table shows as an error-coloured box, unlike a known asset without
    // an image, which gets a pale tint below.
    if (!asset) {
      painter.fillRect(box, kErrorContainer);
      return;
    }
    const NormalizedCrop crop = data.crop.value_or(NormalizedCrop{}).clamp();
    // The size the whole picture would have if its crop filled the box: half the width shown in a
    // box 20 wide asks for 40, times the device pixel ratio, so the visible part stays sharp.
    const QSizeF stretched(box.width() / crop.width, box.height() / crop.height);
    const QImage image =
        m_images ? m_images->image(asset->storagePath, (stretched * devicePixelRatioF()).toSize()) : QImage();
    if (image.isNull()) {
      painter.fillRect(box, faded(theme.mist, 0.35));
      return;
    }
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawImage(placeFramedPicture(image.size(), crop, box, FramedPictureFit::stretch), image);
    painter.restore();
  }

  std::shared_ptr<state::Ref> m_ref;
  IllustrationImages* m_images;
  const PictureBookSpread* m_spread = nullptr;
  int m_count = 1;
  bool m_selected = false;
  const QHash<QString, IllustrationAsset>* m_assets = nullptr;
};

}  // namespace
}  // namespace spread_thumbnail_rail

using namespace spread_thumbnail_rail;

// A clickable tile with a preview and two lines of text. It paints just its own background; the
// preview paints itself as a child widget. A tile is reused for whichever spread comes to its
// position, so setSpread rewrites what depends on the spread.
class SpreadThumbnailRail::Tile : public ActivatableTile {
 public:
  Tile(std::shared_ptr<state::Ref> ref, IllustrationImages* images, std::function<void()> clicked, QWidget* parent)
      : ActivatableTile(std::move(clicked), parent), m_ref(ref) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    m_preview = new Preview(std::move(ref), images, this);
    column->addWidget(m_preview);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setStyleSheet(QStringLiteral("color: #1B1B21;"));
    column->addWidget(m_title);
    m_count = new QLabel(this);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setStyleSheet(QStringLiteral("color: #5C5F6E; font-size: 11px;"));
    column->addWidget(m_count);
  }
  // The spread must not be null, as its page count is read at once. Object names count from 0 and
  // the visible title from 1: index 0 is "spread-0" and reads "Spread 1".
  void setSpread(int index, const PictureBookSpread* spread, bool selected,
                 const QHash<QString, IllustrationAsset>* assets) {
    setObjectName(QStringLiteral("spread-") + QString::number(index));
    m_preview->setObjectName(QStringLiteral("spread-preview-") + QString::number(index));
    m_selected = selected;
    const int count = pageCount(*spread);
    m_title->setText(QStringLiteral("Spread ") + QString::number(index + 1));
    m_count->setText(pagesText(count));
    setAccessibleName(m_title->text() + QStringLiteral(", ") + m_count->text());
    m_preview->setSpread(spread, count, selected, assets);
    update();
  }
  QString titleText() const { return m_title->text(); }
  QString countText() const { return m_count->text(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(themeOf(m_ref));
    QColor fill = m_selected ? theme.primary.lighter(185) : kLow;
    painter.setPen(hasFocus() ? QPen(theme.primary, 2) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    // Drawn one unit inside the widget, so that the focus outline, 2 wide and centred on the edge,
    // is not cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  }
 private:
  std::shared_ptr<state::Ref> m_ref;
  Preview* m_preview = nullptr;
  QLabel* m_title = nullptr;
  QLabel* m_count = nullptr;
  bool m_selected = false;
};

SpreadThumbnailRail::SpreadThumbnailRail(std::shared_ptr<state::Ref> ref, IllustrationImages* images, Callbacks callbacks,
                                         QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_images(images), m_callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("spreadThumbnailRail"));
  // Without this attribute a QWidget subclass does not paint a style-sheet background. The
  // selector by object name keeps the colour from the child widgets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#spreadThumbnailRail { background: %1; }").arg(kLowest.name()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 14, 12, 12);
  column->setSpacing(10);
  auto* heading = new QLabel(QStringLiteral("PAGES"), this);
  QFont font = heading->font();
  font.setBold(true);
  font.setPixelSize(11);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
  heading->setFont(font);
  heading->setStyleSheet(QStringLiteral("color: #46464F;"));
  column->addWidget(heading);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* list = new QWidget(scroll);
  m_list = new QVBoxLayout(list);
  m_list->setContentsMargins(0, 0, 0, 0);
  m_list->setSpacing(10);
  // The stretch stays last and takes up the spare height, so tiles inserted before it sit at the
  // top.
  m_list->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  auto* add = QuorvantaDialog::actionButton(QStringLiteral("Add spread"), [this] {
    if (m_callbacks.onAddSpread) m_callbacks.onAddSpread();
  }, false);
  add->setParent(this);
  add->setObjectName(QStringLiteral("railAddSpread"));
  add->setIcon(materialIcon(QStringLiteral("add"), themeOf(m_ref).ink, 16));
  column->addWidget(add);
}

SpreadThumbnailRail::~SpreadThumbnailRail() = default;

// An empty page list counts as 0 even for "facing"; the layout decides only when there is no list
// at all.
int SpreadThumbnailRail::pageCount(const PictureBookSpread& spread) {
  if (spread.pages) return int(spread.pages->size());
  return spread.layout == QLatin1String("facing") ? 2 : 1;
}

QString SpreadThumbnailRail::pagesText(int count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" page") : QStringLiteral(" pages"));
}

// Strips the "#" and reads the rest in base 16: "#5C5F6E" becomes 0x5C5F6E, and with the top byte
// filled 0xFF5C5F6E. Callers put their own fallback in place of an empty result.
std::optional<QColor> SpreadThumbnailRail::_thumbnailColor(const std::optional<QString>& text) {
  if (!text || !isHexColor(*text)) return std::nullopt;
  return QColor::fromRgb(text->mid(1).toUInt(nullptr, 16) | 0xff000000u);
}

QWidget* SpreadThumbnailRail::tile(int index) const {
  return index >= 0 && index < int(m_tiles.size()) ? m_tiles[std::size_t(index)] : nullptr;
}

// Reuses tiles by position rather than by spread. Replacing m_spreads makes the pointers in the
// existing tiles stale, so the last loop has to refresh each tile before control returns to the
// event loop, where painting happens.
void SpreadThumbnailRail::setContent(std::vector<PictureBookSpread> spreads, std::optional<Uuid> selectedSpread,
                                     QHash<QString, IllustrationAsset> assets) {
  std::stable_sort(spreads.begin(), spreads.end(),
                   [](const PictureBookSpread& a, const PictureBookSpread& b) { return a.sortOrder < b.sortOrder; });
  m_spreads = std::move(spreads);
  m_assets = std::move(assets);
  while (m_tiles.size() > m_spreads.size()) {
    delete m_tiles.back();
    m_tiles.pop_back();
  }
  while (m_tiles.size() < m_spreads.size()) {
    const std::size_t index = m_tiles.size();
    // The handler holds the position, not the spread, so it reports the spread that stands there
    // at the time of the click; the range check covers a list that has become shorter.
    auto* tile = new Tile(m_ref, m_images, [this, index] {
      if (index < m_spreads.size() && m_callbacks.onSelectSpread) m_callbacks.onSelectSpread(m_spreads[index]);
    }, m_list->parentWidget());
    m_list->insertWidget(int(index), tile);
    tile->show();
    m_tiles.push_back(tile);
  }
  for (std::size_t i = 0; i < m_spreads.size(); ++i)
    m_tiles[i]->setSpread(int(i), &m_spreads[i], selectedSpread == m_spreads[i].id, &m_assets);
}

}  // namespace qv
