/*
 * Draws a plot as a grid with a row per chapter, a column per POV name, and a chip where a scene's
 * chapter and POV meet. showPlot works out the columns, updates the header and computes keyed,
 * positioned items, with entries_ filled in the same order. The lazy area then creates widgets
 * through make and fills them through bind, which finds its data in entries_ by index. Rows and
 * bands take their columns and colour from povs_ and accent_, so these are set before the items
 * are handed over. chipRows_ links a scene to its row's key, so a scene can be scrolled to before
 * its chip exists.
 */
#include "studio/planning/plotting/plot_beat_grid_view.h"

#include "platform/core/fnv1a.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qv::plotting {

namespace beat_grid_detail {

// Base sizes, passed through theme.scaled before use. Rows, bands and card compute the same width,
// the chapter cell plus one POV cell per column: unscaled, three columns take 220 + 3 * 160 = 700
// pixels. A change to that sum must be made in each of them.
constexpr int kChapterCellWidth = 220;
constexpr int kPovCellWidth = 160;
constexpr int kGridMargin = 24;
constexpr int kHeaderHeight = 36;

// Tells the lazy area's make function which widget to build; bind later casts on the strength of
// the same choice.
enum Kind { kBookBand, kPartBand, kRow };

QFont numberFont(const Theme& theme) { return plotFont(theme, 10, QFont::ExtraBold, false, 1.2); }
QFont titleFont(const Theme& theme) { return plotFont(theme, 13, QFont::Bold); }
QFont chipFont(const Theme& theme) { return plotFont(theme, 11, QFont::Bold); }
// Padding above and below plus the taller of dot and text: unscaled, a text height of 14 gives 2 *
// 5 + 14 = 24. It must match the chip's own margins, because heightFor uses it without building a
// chip.
int chipHeight(const Theme& theme) {
  return 2 * theme.scaled(5) + std::max(theme.scaled(5), QFontMetrics(chipFont(theme)).height());
}

QColor lineColor(const Theme& theme) { return withAlpha(theme.ink, 0.08); }
QColor mutedInk(const Theme& theme) { return withAlpha(theme.ink, 0.72); }  // the faintest that still reads on the page

void drawCellLines(const Theme& theme, QPainter& painter, const QWidget* widget, int columns, const QColor& top) {
  // One-pixel rectangles rather than stroked lines: the same pixels, without the stroker's work on every
  // row that scrolls into view.
  painter.fillRect(QRect(0, 0, widget->width(), 1), top);
  const QColor line = lineColor(theme);
  for (int i = 0; i < columns; ++i) {
    // Scales each width before multiplying, as the cells do, so rounding cannot move a line off
    // its cell's edge. Unscaled, the lines stand at 220, 380 and 540, the left edge of each
    // column.
    const int x = theme.scaled(kChapterCellWidth) + i * theme.scaled(kPovCellWidth);
    painter.fillRect(QRect(x, 0, 1, widget->height()), line);
  }
}

}  // namespace beat_grid_detail

using namespace beat_grid_detail;

// Columns follow the first appearance of each name, so scenes by Ana, Ben and Ana give Ana, Ben.
// Names are compared exactly, so a difference in case makes another column, and a scene without a
// POV adds none.
std::vector<QString> povColumns(const std::vector<PlotChapter>& chapters) {
  std::vector<QString> povs;
  for (const PlotChapter& chapter : chapters) {
    if (!chapter.scenes) continue;
    for (const PlotScene& scene : *chapter.scenes) {
      if (scene.povCharacter && std::find(povs.begin(), povs.end(), *scene.povCharacter) == povs.end()) {
        povs.push_back(*scene.povCharacter);
      }
    }
  }
  return povs;
}

// FNV-1a over the text's UTF-16 code units, low byte first.
std::uint32_t povHash(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (const QChar unit : text) {
    // Both bytes go in even for plain ASCII: "A" adds 0x41 and then 0x00, so the hash differs from
    // one over UTF-8 text. Changing this would reassign the POV colours.
    bytes.append(char(unit.unicode() & 0xFF));
    bytes.append(char(unit.unicode() >> 8));
  }
  return fnv1a32(bytes);
}

// Six slots, the sixth being the theme accent: a hash of 14 gives slot 2 of the palette, a hash of
// 17 gives slot 5, the accent. The colour depends on the name and not on the column's place, so it
// survives reordering, and two names can share one.
QColor povColor(const QString& pov, const QColor& accent) {
  static const QRgb palette[] = {0xFF6D8EAD, 0xFFAD6D6D, 0xFF6DAD8E, 0xFFADA06D, 0xFF8E6DAD};
  const std::uint32_t index = povHash(pov) % 6;
  return index == 5 ? accent : QColor::fromRgba(palette[index]);
}

// ---- GridSceneChip

GridSceneChip::GridSceneChip(std::shared_ptr<state::Ref> ref, const PlotViewHandlers* handlers, QWidget* parent)
    : TapBox(
          [this, handlers] {
            // Reads scene_ at the time of the tap, so a chip given another scene selects the one
            // it now shows. `handlers` is borrowed and must outlive the chip.
            if (handlers && handlers->selectScene) handlers->selectScene(scene_.id);
          },
          parent),
      ref_(std::move(ref)) {
  const Theme& theme = themeOf(ref_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(theme.scaled(8), theme.scaled(5), theme.scaled(8), theme.scaled(5));
  row->setSpacing(theme.scaled(6));
  dot_ = new Dot(theme, 5, Qt::gray, this);
  row->addWidget(dot_);
  title_ = elidedLabel(1, chipFont(theme), theme.ink, this);
  // Ignoring the text's own width keeps a long title from widening the chip; it is elided to the
  // space the column leaves.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title_, 1);
  setFixedHeight(chipHeight(theme));
}

// Runs on each bind, so labels and look are touched when they differ from what is shown. hasScene_
// forces the first pass, when the new values could happen to equal the defaults.
void GridSceneChip::setScene(const PlotScene& scene, const QColor& color, bool selected) {
  // Both comparisons must precede the assignment to scene_, or the new title and status would be
  // compared with themselves.
  const bool changed = !hasScene_ || scene.title != scene_.title || scene.status != scene_.status;
  const bool lookChanged = !hasScene_ || color != color_ || selected != selected_;
  // Stored even when nothing visible changed, because the tap and chipFor rely on its id.
  scene_ = scene;
  hasScene_ = true;
  if (changed) {
    dot_->setColor(statusColor(themeOf(ref_), scene.status));
    title_->setText(scene.title);
    setToolTip(scene.title);
    setAccessibleName(scene.title);
  }
  if (lookChanged) {
    const Theme& theme = themeOf(ref_);
    color_ = color;
    selected_ = selected;
    setLook(withAlpha(color, selected ? 0.25 : 0.12), selected ? color : withAlpha(color, 0.30), selected ? 1.5 : 1,
            theme.scaled(6));
  }
}

QString GridSceneChip::titleText() const { return title_->text(); }
QColor GridSceneChip::dotColor() const { return dot_->color(); }

// ---- BeatGridBand

BeatGridBand::BeatGridBand(std::shared_ptr<state::Ref> ref, Kind kind, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), kind_(kind) {
  const Theme& theme = themeOf(ref_);
  // These heights must equal the ones showPlot reserves for the band items, otherwise bands would
  // overlap the next item or leave a gap.
  setFixedHeight(theme.scaled(kind == Kind::book ? 36 : 30));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(theme.scaled(kind == Kind::book ? 12 : 24), 0, 0, 0);
  row->setSpacing(theme.scaled(6));
  icon_ = new QLabel(this);
  row->addWidget(icon_);
  label_ = plainLabel(
      QString(),
      kind == Kind::book ? plotFont(theme, 13, QFont::Bold) : plotFont(theme, 10, QFont::ExtraBold, false, 1.2),
      Qt::black, this);
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(label_, 1);
  row->addSpacing(0);
}

// Text, width and colour are each updated when they change, so rebinding a band to the same data
// costs little.
void BeatGridBand::setBand(const QString& text, const QColor& accent, int columnCount) {
  const Theme& theme = themeOf(ref_);
  if (label_->text() != text) label_->setText(text);
  const int width = theme.scaled(kChapterCellWidth) + columnCount * theme.scaled(kPovCellWidth);
  if (columnCount != columns_) {
    columns_ = columnCount;
    setFixedWidth(width);
    // The label stays inside the first cell.
    static_cast<QBoxLayout*>(layout())->setStretch(1, 0);
    // The amounts taken off equal left margin, icon, spacing and 8 spare pixels: 12 + 16 + 6 + 8 =
    // 42 for a book and 24 + 14 + 6 + 8 = 52 for a part. Unscaled, a book's label is 220 - 42 =
    // 178 wide.
    label_->setFixedWidth(theme.scaled(kChapterCellWidth) - theme.scaled(kind_ == Kind::book ? 42 : 52));
    static_cast<QBoxLayout*>(layout())->addStretch(1);
    update();
  }
  if (accent != accent_) {
    accent_ = accent;
    icon_->setPixmap(materialIconPixmap(kind_ == Kind::book ? QStringLiteral("menu_book") : QStringLiteral("segment"),
                                        accent, theme.scaled(kind_ == Kind::book ? 16 : 14), IconStyle::filled,
                                        devicePixelRatioF()));
    setTextColor(label_, accent);
    update();
  }
}

QString BeatGridBand::text() const { return label_->text(); }

void BeatGridBand::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(ref_);
  QPainter painter(this);
  const bool book = kind_ == Kind::book;
  painter.fillRect(rect(), withAlpha(accent_, book ? 0.07 : 0.035));
  // The band draws the column lines itself, so they run on unbroken between the rows above and
  // below it.
  drawCellLines(theme, painter, this, columns_, withAlpha(accent_, book ? 0.5 : 0.25));
}

// ---- BeatGridRow

BeatGridRow::BeatGridRow(std::shared_ptr<state::Ref> ref, const PlotViewHandlers* handlers, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), handlers_(handlers) {
  const Theme& theme = themeOf(ref_);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  auto* chapterCell = new QWidget(this);
  chapterCell->setFixedWidth(theme.scaled(kChapterCellWidth));
  auto* column = new QVBoxLayout(chapterCell);
  column->setContentsMargins(theme.scaled(12), theme.scaled(10), theme.scaled(12), theme.scaled(10));
  column->setSpacing(theme.scaled(2));
  number_ = plainLabel(QString(), numberFont(theme), Qt::black, chapterCell);
  column->addWidget(number_);
  title_ = elidedLabel(2, titleFont(theme), theme.ink, chapterCell);
  column->addWidget(title_);
  column->addStretch(1);
  row_->addWidget(chapterCell);
  // This stretch stays last: setChapter inserts the POV cells between the chapter cell at index 0
  // and here.
  row_->addStretch(1);
}

// Predicts a row's height without building the row, because showPlot must place every item before
// its widget exists. The margins, spacings and fonts used here have to mirror those in the
// constructor and in setChapter. The result is the taller of the chapter cell and the fullest POV
// cell.
int BeatGridRow::heightFor(const Theme& theme, const PlotChapter& chapter, const std::vector<QString>& povs,
                           MeasureCache& cache) {
  // Cached under the title, since the title is what varies here: the number line plus one or two
  // title lines.
  const int chapterCell = cache.height(theme, chapter.title, [&] {
    return 2 * theme.scaled(10) + QFontMetrics(numberFont(theme)).height() + theme.scaled(2) +
           ElidedLabel::linesFor(chapter.title, titleFont(theme),
                                 theme.scaled(kChapterCellWidth) - 2 * theme.scaled(12), 2) *
               QFontMetrics(titleFont(theme)).lineSpacing();
  });
  // Shares the cache with the titles; the leading control character keeps this key apart from a
  // chapter titled "chip".
  const int chip = cache.height(theme, QStringLiteral("\x1fchip"), [&] { return chipHeight(theme); });
  int most = 0;
  if (chapter.scenes) {
    for (const QString& pov : povs) {
      const auto count = std::count_if(chapter.scenes->begin(), chapter.scenes->end(), [&](const PlotScene& scene) {
        return scene.povCharacter && *scene.povCharacter == pov;
      });
      most = std::max(most, static_cast<int>(count));
    }
  }
  // Follows the cell's layout: 8 above, 4 between chips, 4 below. Unscaled, three chips of 24 need
  // 8 + 72 + 8 + 4 = 92 pixels; with no chips the chapter cell alone decides.
  const int cells = most == 0 ? 0 : theme.scaled(8) + most * chip + (most - 1) * theme.scaled(4) + theme.scaled(4);
  return std::max(chapterCell, cells);
}

// Rebinds the row to a chapter. The cells are rebuilt when the column list differs, while the
// chips inside them are matched to scenes by id, so a reload with the same columns can keep them.
void BeatGridRow::setChapter(const PlotChapter& chapter, const std::vector<QString>& povs, const QColor& accent,
                             const std::optional<Uuid>& selectedSceneId) {
  const Theme& theme = themeOf(ref_);
  chapter_ = chapter;
  const QString number = QStringLiteral("CH %1").arg(chapter.chapterNumber);
  if (number_->text() != number) number_->setText(number);
  if (number_->palette().color(QPalette::WindowText) != accent) setTextColor(number_, accent);
  title_->setText(chapter.title);

  if (povs != povs_) {
    povs_ = povs;
    // Dropped after the current event: the tap that led to this reload may come from one of their chips.
    for (auto& cell : cells_) {
      // Taken out of the layout and hidden at once, so the old cells do not show beside the new
      // ones while they wait to be deleted.
      row_->removeWidget(cell->widget);
      cell->widget->hide();
      cell->widget->deleteLater();
    }
    cells_.clear();
    for (std::size_t i = 0; i < povs.size(); ++i) {
      auto cell = std::make_unique<Cell>();
      cell->widget = new QWidget(this);
      cell->widget->setFixedWidth(theme.scaled(kPovCellWidth));
      cell->layout = new QVBoxLayout(cell->widget);
      cell->layout->setContentsMargins(theme.scaled(8), theme.scaled(8), theme.scaled(8), theme.scaled(4));
      cell->layout->setSpacing(theme.scaled(4));
      // Chips are inserted from index 0, ahead of this stretch, which keeps them at the top of a
      // tall cell.
      cell->layout->addStretch(1);
      // Shifted by one because the chapter cell holds index 0.
      row_->insertWidget(static_cast<int>(i) + 1, cell->widget);
      cells_.push_back(std::move(cell));
    }
    setFixedWidth(theme.scaled(kChapterCellWidth) + static_cast<int>(povs.size()) * theme.scaled(kPovCellWidth));
    update();
  }

  // A local copy, empty if the chapter has no scenes. `matching` points into it, so it must live
  // until the loop ends.
  const std::vector<PlotScene> scenes = chapter.scenes.value_or(std::vector<PlotScene>{});
  for (std::size_t i = 0; i < povs_.size(); ++i) {
    const QColor color = povColor(povs_[i], accent);
    std::vector<const PlotScene*> matching;
    std::vector<Uuid> keys;
    for (const PlotScene& scene : scenes) {
      if (scene.povCharacter && *scene.povCharacter == povs_[i]) {
        // The two lists grow in step, and the loop below relies on sync returning the chips in key
        // order, so that chip j shows scene j.
        matching.push_back(&scene);
        keys.push_back(scene.id);
      }
    }
    Cell& cell = *cells_[i];
    const auto chips = cell.chips.sync(
        cell.layout, 0, keys, [this, &cell](const Uuid&) { return new GridSceneChip(ref_, handlers_, cell.widget); });
    for (std::size_t j = 0; j < chips.size(); ++j) {
      chips[j]->setScene(*matching[j], color, selectedSceneId && *selectedSceneId == matching[j]->id);
    }
  }
}

QString BeatGridRow::numberText() const { return number_->text(); }
QString BeatGridRow::titleText() const { return title_->text(); }

// An index beyond the built cells gives an empty list, so chipFor can count by the view's columns
// without checking the row's.
std::vector<GridSceneChip*> BeatGridRow::chips(std::size_t index) const {
  return index < cells_.size() ? cells_[index]->chips.ordered() : std::vector<GridSceneChip*>{};
}

void BeatGridRow::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(ref_);
  QPainter painter(this);
  drawCellLines(theme, painter, this, static_cast<int>(povs_.size()), lineColor(theme));
}

// ---- BeatGridView

struct BeatGridView::Entry {
  QString text;  // of a band
  // Set for a chapter row and empty for a band; bind and gridLines tell the two apart by it.
  std::optional<PlotChapter> chapter;
};

BeatGridView::BeatGridView(PlotViewHandlers handlers, state::Ref& ref, QWidget* parent)
    : PlotView(parent), handlers_(std::move(handlers)), ref_(ref.shared_from_this()) {
  const Theme& theme = themeOf(ref_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  empty_ = plainLabel(QStringLiteral("Assign POV characters to scenes to see them grouped here."), plotFont(theme, 14),
                      withAlpha(theme.ink, 0.75), this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  outer->addWidget(empty_);
  LazyItemArea::Delegate delegate;
  delegate.make = [this](int kind, QWidget* content) -> QWidget* {
    // Rows and their chips keep this pointer, so handlers_ must stay in place as long as they
    // exist.
    if (kind == kRow) return new BeatGridRow(ref_, &handlers_, content);
    return new BeatGridBand(ref_, kind == kBookBand ? BeatGridBand::Kind::book : BeatGridBand::Kind::part, content);
  };
  delegate.bind = [this](std::size_t index, QWidget* widget) { bind(index, widget); };
  delegate.paintBackground = [this](QPainter& painter, const QRect& exposed) { paintCard(painter, exposed); };
  area_ = new LazyItemArea(std::move(delegate), this);
  outer->addWidget(area_);
  area_->hide();

  // The column titles stay one widget at the card's top; the rows below come and go.
  header_ = new QWidget(area_->content());
  headerRow_ = new QHBoxLayout(header_);
  headerRow_->setContentsMargins(0, 0, 0, 0);
  headerRow_->setSpacing(0);
  auto* chapterTitle = plainLabel(QStringLiteral("CHAPTER"), plotFont(theme, 10, QFont::ExtraBold, false, 1.2),
                                  mutedInk(theme), header_);
  chapterTitle->setFixedWidth(theme.scaled(kChapterCellWidth));
  chapterTitle->setContentsMargins(theme.scaled(12), theme.scaled(10), 0, theme.scaled(10));
  headerRow_->addWidget(chapterTitle);
  // The header's layout keeps the chapter title first and this stretch last, with the POV cells
  // between; showPlot and columnTitles count on that.
  headerRow_->addStretch(1);
}

// Defaulted here because destroying entries_ needs Entry to be a complete type.
BeatGridView::~BeatGridView() = default;

// Rebuilds the description of the grid from top to bottom: columns, header, then an item for each
// band and chapter. Without a single POV the grid is emptied and the message takes its place.
void BeatGridView::showPlot(const Plot& plot, StructureTemplate, const std::optional<Uuid>& selectedSceneId) {
  const Theme& theme = themeOf(ref_);
  const PlotLists lists(plot);
  accent_ = theme.accent;
  // Compared before the old selection is overwritten, so a reload with the same selection does not
  // scroll the reader back to it.
  const bool newSelection = selectedSceneId && selectedSceneId != selectedSceneId_;
  selectedSceneId_ = selectedSceneId;
  const std::vector<QString> povs = povColumns(lists.allChapters());
  empty_->setVisible(povs.empty());
  area_->setVisible(!povs.empty());
  if (povs.empty()) {
    // Clearing the columns also makes paintCard draw nothing, and makes the next plot with POVs
    // rebuild the header.
    povs_.clear();
    entries_.clear();
    chipRows_.clear();
    area_->setItems({}, QSize());
    return;
  }

  const int gridWidth = theme.scaled(kChapterCellWidth) + static_cast<int>(povs.size()) * theme.scaled(kPovCellWidth);
  if (povs != povs_ || accent_ != headerAccent_) {
    povs_ = povs;
    headerAccent_ = accent_;
    // Two items always remain, the chapter title and the stretch: with three columns the count
    // starts at 5 and the loop runs three times. takeAt releases the layout item but not its
    // widget, so both are deleted.
    while (headerRow_->count() > 2) {
      QLayoutItem* item = headerRow_->takeAt(1);
      delete item->widget();
      delete item;
    }
    int index = 1;
    for (const QString& pov : povs) {
      auto* cell = new QWidget(header_);
      cell->setFixedWidth(theme.scaled(kPovCellWidth));
      // Keeps the name on the cell itself, where columnTitles reads it.
      cell->setProperty("pov", pov);
      auto* row = new QHBoxLayout(cell);
      row->setContentsMargins(theme.scaled(10), theme.scaled(8), theme.scaled(8), theme.scaled(8));
      row->setSpacing(theme.scaled(6));
      row->addWidget(new Dot(theme, 10, povColor(pov, accent_), cell));
      auto* label = elidedLabel(1, plotFont(theme, 13, QFont::Bold), theme.ink, cell);
      label->setText(pov);
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      cell->setToolTip(pov);
      row->addWidget(label, 1);
      headerRow_->insertWidget(index++, cell);
    }
  }
  // The header belongs to no layout, so it is placed by hand over the gap the items leave at the
  // top of the card.
  header_->setGeometry(theme.scaled(kGridMargin), theme.scaled(kGridMargin) + theme.scaled(4), gridWidth,
                       theme.scaled(kHeaderHeight));
  header_->show();

  entries_.clear();
  chipRows_.clear();
  std::vector<LazyItem> items;
  // Unscaled, the first item starts at 24 + 4 + 36 + 1 = 65; the extra pixel is the divider
  // paintCard draws at 64.
  int y = theme.scaled(kGridMargin) + theme.scaled(4) + theme.scaled(kHeaderHeight) + 1;
  // Adds to items and entries_ together, which keeps the index passed to bind valid for both, and
  // moves y down by the item's height.
  auto add = [&](int kind, QString key, int height, Entry entry) {
    items.push_back({kind, std::move(key), QRect(theme.scaled(kGridMargin), y, gridWidth, height), kind == kRow});
    entries_.push_back(std::move(entry));
    y += height;
  };
  auto addRow = [&](const PlotChapter& chapter) {
    // The letters c, p and b keep chapter, part and book keys apart. rowFor builds the same key,
    // so both must change together.
    const QString rowKey = QStringLiteral("c") + chapter.id.toString();
    if (chapter.scenes) {
      for (const PlotScene& scene : *chapter.scenes) {
        if (scene.povCharacter) chipRows_[scene.id.toString()] = rowKey;
      }
    }
    add(kRow, rowKey, BeatGridRow::heightFor(theme, chapter, povs, heights_), {QString(), chapter});
  };
  // Lists each part's band followed by its chapters, then the chapters that belong to none of the
  // parts. The scope goes into the part's key, which keeps keys from different books apart.
  auto addScope = [&](const QString& scope, const std::vector<PlotChapter>& chapters,
                      const std::vector<PlotPart>& parts) {
    for (const PlotPart& part : parts) {
      add(kPartBand, QStringLiteral("p") + scope + part.id.toString(), theme.scaled(30),
          {QStringLiteral("PART · ") + part.title, std::nullopt});
      for (const PlotChapter& chapter : chaptersInPart(chapters, part.id)) addRow(chapter);
    }
    for (const PlotChapter& chapter : chaptersWithoutPart(chapters, parts)) addRow(chapter);
  };
  for (const PlotBook& book : lists.books()) {
    add(kBookBand, QStringLiteral("b") + book.id.toString(), theme.scaled(36),
        {QStringLiteral("Book %1: %2").arg(book.bookNumber).arg(book.title), std::nullopt});
    addScope(book.id.toString(), lists.chaptersForBook(book.id), lists.partsForBook(book.id));
  }
  // Comes after the books, with an empty scope and no book band.
  addScope(QString(), lists.chapters(), lists.ungroupedParts());
  // Leaves 8 pixels below the last item. Unscaled, items totalling 200 end at 265, the card at
  // 273, and the content at 297 with its margin. paintCard reads this value, so it is set before
  // the items.
  cardBottom_ = y + theme.scaled(8);
  area_->setItems(std::move(items),
                  QSize(theme.scaled(kGridMargin) * 2 + gridWidth, cardBottom_ + theme.scaled(kGridMargin)));
  // Has to follow setItems, since the reveal looks up a row by its key in the new items.
  if (newSelection) revealScene(*selectedSceneId);
}

// The casts hold because entries with a chapter are added as kRow and the others as bands, which
// is how make chose the widget.
void BeatGridView::bind(std::size_t index, QWidget* widget) {
  const Entry& entry = entries_[index];
  if (entry.chapter) {
    static_cast<BeatGridRow*>(widget)->setChapter(*entry.chapter, povs_, accent_, selectedSceneId_);
  } else {
    static_cast<BeatGridBand*>(widget)->setBand(entry.text, accent_, static_cast<int>(povs_.size()));
  }
}

void BeatGridView::paintCard(QPainter& painter, const QRect&) {
  if (povs_.empty()) return;
  const Theme& theme = themeOf(ref_);
  painter.setRenderHint(QPainter::Antialiasing);
  const int width = theme.scaled(kChapterCellWidth) + static_cast<int>(povs_.size()) * theme.scaled(kPovCellWidth);
  // Pushed out by half a pixel so that the one-pixel pen, centred on the edge, fills the pixel
  // just outside the rows instead of straddling two.
  const QRectF card =
      QRectF(theme.scaled(kGridMargin), theme.scaled(kGridMargin), width, cardBottom_ - theme.scaled(kGridMargin))
          .adjusted(-0.5, -0.5, 0.5, 0.5);
  painter.setPen(QPen(lineColor(theme), 1));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(card, theme.scaled(12), theme.scaled(12));
  const int dividerY = theme.scaled(kGridMargin) + theme.scaled(4) + theme.scaled(kHeaderHeight);
  painter.fillRect(QRect(theme.scaled(kGridMargin), dividerY, width, 1), lineColor(theme));
}

void BeatGridView::revealScene(const Uuid& sceneId) { revealChip(sceneId); }

// Scrolls first, because a row outside the view may have no widget to search. A scene unknown to
// the grid or without a POV gives null and moves nothing.
GridSceneChip* BeatGridView::revealChip(const Uuid& sceneId) {
  auto it = chipRows_.find(sceneId.toString());
  if (it == chipRows_.end()) return nullptr;
  area_->reveal(it->second);
  return chipFor(sceneId);
}

// isVisibleTo asks whether the label would show if the view did, so the answer holds before the
// window is on screen.
QString BeatGridView::emptyMessage() const { return empty_->isVisibleTo(this) ? empty_->text() : QString(); }

QStringList BeatGridView::columnTitles() const {
  QStringList titles{QStringLiteral("CHAPTER")};
  // Skips the chapter title at the front and the stretch at the end.
  for (int i = 1; i + 1 < headerRow_->count(); ++i)
    titles << headerRow_->itemAt(i)->widget()->property("pov").toString();
  return titles;
}

// Reads entries_ and not the widgets, so rows scrolled out of view are listed too.
QStringList BeatGridView::gridLines() const {
  QStringList lines;
  for (const Entry& entry : entries_) {
    lines << (entry.chapter ? QStringLiteral("CH %1").arg(entry.chapter->chapterNumber) : entry.text);
  }
  return lines;
}

std::vector<QWidget*> BeatGridView::gridItems() const { return area_->shownWidgets(); }

BeatGridRow* BeatGridView::rowFor(const Uuid& chapterId) const {
  return static_cast<BeatGridRow*>(area_->shownWidget(QStringLiteral("c") + chapterId.toString()));
}

// Finds the row by key and then searches its cells for the id. The result is null while that row
// has no widget, even if the scene is in the grid; revealChip scrolls there first.
GridSceneChip* BeatGridView::chipFor(const Uuid& sceneId) const {
  auto it = chipRows_.find(sceneId.toString());
  if (it == chipRows_.end()) return nullptr;
  auto* row = static_cast<BeatGridRow*>(area_->shownWidget(it->second));
  if (!row) return nullptr;
  for (std::size_t i = 0; i < povs_.size(); ++i) {
    for (GridSceneChip* chip : row->chips(i)) {
      if (chip->scene().id == sceneId) return chip;
    }
  }
  return nullptr;
}

}  // namespace qv::plotting
