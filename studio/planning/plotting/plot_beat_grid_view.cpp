#include "studio/planning/plotting/plot_beat_grid_view.h"

#include "platform/core/fnv1a.h"

#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qv::plotting {

namespace beat_grid_detail {

constexpr int kChapterCellWidth = 220;
constexpr int kPovCellWidth = 160;
constexpr int kGridMargin = 24;
constexpr int kHeaderHeight = 36;

enum Kind { kBookBand, kPartBand, kRow };

QFont numberFont() { return plotFont(10, QFont::ExtraBold, false, 1.2); }
QFont titleFont() { return plotFont(13, QFont::Bold); }
QFont chipFont() { return plotFont(11, QFont::Bold); }
int chipHeight() { return 2 * scaled(5) + std::max(scaled(5), QFontMetrics(chipFont()).height()); }

QColor lineColor() { return withAlpha(QuorvantaColors::ink, 0.08); }
QColor mutedInk() { return withAlpha(QuorvantaColors::ink, 0.72); }  // the faintest that still reads on the page

void drawCellLines(QPainter& painter, const QWidget* widget, int columns, const QColor& top) {
  // One-pixel rectangles rather than stroked lines: the same pixels, without the stroker's work on every
  // row that scrolls into view.
  painter.fillRect(QRect(0, 0, widget->width(), 1), top);
  const QColor line = lineColor();
  for (int i = 0; i < columns; ++i) {
    const int x = scaled(kChapterCellWidth) + i * scaled(kPovCellWidth);
    painter.fillRect(QRect(x, 0, 1, widget->height()), line);
  }
}

}  // namespace beat_grid_detail

using namespace beat_grid_detail;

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
    bytes.append(char(unit.unicode() & 0xFF));
    bytes.append(char(unit.unicode() >> 8));
  }
  return fnv1a32(bytes);
}

QColor povColor(const QString& pov, const QColor& accent) {
  static const QRgb palette[] = {0xFF6D8EAD, 0xFFAD6D6D, 0xFF6DAD8E, 0xFFADA06D, 0xFF8E6DAD};
  const std::uint32_t index = povHash(pov) % 6;
  return index == 5 ? accent : QColor::fromRgba(palette[index]);
}

// ---- GridSceneChip

GridSceneChip::GridSceneChip(const PlotViewHandlers* handlers, QWidget* parent)
    : TapBox(
          [this, handlers] {
            if (handlers && handlers->selectScene) handlers->selectScene(scene_.id);
          },
          parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaled(8), scaled(5), scaled(8), scaled(5));
  row->setSpacing(scaled(6));
  dot_ = new Dot(5, Qt::gray, this);
  row->addWidget(dot_);
  title_ = elidedLabel(1, chipFont(), QuorvantaColors::ink, this);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title_, 1);
  setFixedHeight(chipHeight());
}

void GridSceneChip::setScene(const PlotScene& scene, const QColor& color, bool selected) {
  const bool changed = !hasScene_ || scene.title != scene_.title || scene.status != scene_.status;
  const bool lookChanged = !hasScene_ || color != color_ || selected != selected_;
  scene_ = scene;
  hasScene_ = true;
  if (changed) {
    dot_->setColor(statusColor(QuorvantaColors::current(), scene.status));
    title_->setText(scene.title);
    setToolTip(scene.title);
    setAccessibleName(scene.title);
  }
  if (lookChanged) {
    color_ = color;
    selected_ = selected;
    setLook(withAlpha(color, selected ? 0.25 : 0.12), selected ? color : withAlpha(color, 0.30), selected ? 1.5 : 1,
            scaled(6));
  }
}

QString GridSceneChip::titleText() const { return title_->text(); }
QColor GridSceneChip::dotColor() const { return dot_->color(); }

// ---- BeatGridBand

BeatGridBand::BeatGridBand(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
  setFixedHeight(scaled(kind == Kind::book ? 36 : 30));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaled(kind == Kind::book ? 12 : 24), 0, 0, 0);
  row->setSpacing(scaled(6));
  icon_ = new QLabel(this);
  row->addWidget(icon_);
  label_ = plainLabel(QString(),
                      kind == Kind::book ? plotFont(13, QFont::Bold) : plotFont(10, QFont::ExtraBold, false, 1.2),
                      Qt::black, this);
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(label_, 1);
  row->addSpacing(0);
}

void BeatGridBand::setBand(const QString& text, const QColor& accent, int columnCount) {
  if (label_->text() != text) label_->setText(text);
  const int width = scaled(kChapterCellWidth) + columnCount * scaled(kPovCellWidth);
  if (columnCount != columns_) {
    columns_ = columnCount;
    setFixedWidth(width);
    // The label stays inside the first cell.
    static_cast<QBoxLayout*>(layout())->setStretch(1, 0);
    label_->setFixedWidth(scaled(kChapterCellWidth) - scaled(kind_ == Kind::book ? 42 : 52));
    static_cast<QBoxLayout*>(layout())->addStretch(1);
    update();
  }
  if (accent != accent_) {
    accent_ = accent;
    icon_->setPixmap(materialIconPixmap(kind_ == Kind::book ? QStringLiteral("menu_book") : QStringLiteral("segment"),
                                        accent, scaled(kind_ == Kind::book ? 16 : 14), IconStyle::filled,
                                        devicePixelRatioF()));
    setTextColor(label_, accent);
    update();
  }
}

QString BeatGridBand::text() const { return label_->text(); }

void BeatGridBand::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool book = kind_ == Kind::book;
  painter.fillRect(rect(), withAlpha(accent_, book ? 0.07 : 0.035));
  drawCellLines(painter, this, columns_, withAlpha(accent_, book ? 0.5 : 0.25));
}

// ---- BeatGridRow

BeatGridRow::BeatGridRow(const PlotViewHandlers* handlers, QWidget* parent) : QWidget(parent), handlers_(handlers) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  auto* chapterCell = new QWidget(this);
  chapterCell->setFixedWidth(scaled(kChapterCellWidth));
  auto* column = new QVBoxLayout(chapterCell);
  column->setContentsMargins(scaled(12), scaled(10), scaled(12), scaled(10));
  column->setSpacing(scaled(2));
  number_ = plainLabel(QString(), numberFont(), Qt::black, chapterCell);
  column->addWidget(number_);
  title_ = elidedLabel(2, titleFont(), QuorvantaColors::ink, chapterCell);
  column->addWidget(title_);
  column->addStretch(1);
  row_->addWidget(chapterCell);
  row_->addStretch(1);
}

int BeatGridRow::heightFor(const PlotChapter& chapter, const std::vector<QString>& povs, MeasureCache& cache) {
  const int chapterCell = cache.height(chapter.title, [&] {
    return 2 * scaled(10) + QFontMetrics(numberFont()).height() + scaled(2) +
           ElidedLabel::linesFor(chapter.title, titleFont(), scaled(kChapterCellWidth) - 2 * scaled(12), 2) *
               QFontMetrics(titleFont()).lineSpacing();
  });
  const int chip = cache.height(QStringLiteral("\x1fchip"), [] { return chipHeight(); });
  int most = 0;
  if (chapter.scenes) {
    for (const QString& pov : povs) {
      const auto count = std::count_if(chapter.scenes->begin(), chapter.scenes->end(), [&](const PlotScene& scene) {
        return scene.povCharacter && *scene.povCharacter == pov;
      });
      most = std::max(most, static_cast<int>(count));
    }
  }
  const int cells = most == 0 ? 0 : scaled(8) + most * chip + (most - 1) * scaled(4) + scaled(4);
  return std::max(chapterCell, cells);
}

void BeatGridRow::setChapter(const PlotChapter& chapter, const std::vector<QString>& povs, const QColor& accent,
                             const std::optional<Uuid>& selectedSceneId) {
  chapter_ = chapter;
  const QString number = QStringLiteral("CH %1").arg(chapter.chapterNumber);
  if (number_->text() != number) number_->setText(number);
  if (number_->palette().color(QPalette::WindowText) != accent) setTextColor(number_, accent);
  title_->setText(chapter.title);

  if (povs != povs_) {
    povs_ = povs;
    // Dropped after the current event: the tap that led to this reload may come from one of their chips.
    for (auto& cell : cells_) {
      row_->removeWidget(cell->widget);
      cell->widget->hide();
      cell->widget->deleteLater();
    }
    cells_.clear();
    for (std::size_t i = 0; i < povs.size(); ++i) {
      auto cell = std::make_unique<Cell>();
      cell->widget = new QWidget(this);
      cell->widget->setFixedWidth(scaled(kPovCellWidth));
      cell->layout = new QVBoxLayout(cell->widget);
      cell->layout->setContentsMargins(scaled(8), scaled(8), scaled(8), scaled(4));
      cell->layout->setSpacing(scaled(4));
      cell->layout->addStretch(1);
      row_->insertWidget(static_cast<int>(i) + 1, cell->widget);
      cells_.push_back(std::move(cell));
    }
    setFixedWidth(scaled(kChapterCellWidth) + static_cast<int>(povs.size()) * scaled(kPovCellWidth));
    update();
  }

  const std::vector<PlotScene> scenes = chapter.scenes.value_or(std::vector<PlotScene>{});
  for (std::size_t i = 0; i < povs_.size(); ++i) {
    const QColor color = povColor(povs_[i], accent);
    std::vector<const PlotScene*> matching;
    std::vector<Uuid> keys;
    for (const PlotScene& scene : scenes) {
      if (scene.povCharacter && *scene.povCharacter == povs_[i]) {
        matching.push_back(&scene);
        keys.push_back(scene.id);
      }
    }
    Cell& cell = *cells_[i];
    const auto chips = cell.chips.sync(
        cell.layout, 0, keys, [this, &cell](const Uuid&) { return new GridSceneChip(handlers_, cell.widget); });
    for (std::size_t j = 0; j < chips.size(); ++j) {
      chips[j]->setScene(*matching[j], color, selectedSceneId && *selectedSceneId == matching[j]->id);
    }
  }
}

QString BeatGridRow::numberText() const { return number_->text(); }
QString BeatGridRow::titleText() const { return title_->text(); }

std::vector<GridSceneChip*> BeatGridRow::chips(std::size_t index) const {
  return index < cells_.size() ? cells_[index]->chips.ordered() : std::vector<GridSceneChip*>{};
}

void BeatGridRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawCellLines(painter, this, static_cast<int>(povs_.size()), lineColor());
}

// ---- BeatGridView

struct BeatGridView::Entry {
  QString text;  // of a band
  std::optional<PlotChapter> chapter;
};

BeatGridView::BeatGridView(PlotViewHandlers handlers, QWidget* parent)
    : PlotView(parent), handlers_(std::move(handlers)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  empty_ = plainLabel(QStringLiteral("Assign POV characters to scenes to see them grouped here."), plotFont(14),
                      withAlpha(QuorvantaColors::ink, 0.75), this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  outer->addWidget(empty_);
  LazyItemArea::Delegate delegate;
  delegate.make = [this](int kind, QWidget* content) -> QWidget* {
    if (kind == kRow) return new BeatGridRow(&handlers_, content);
    return new BeatGridBand(kind == kBookBand ? BeatGridBand::Kind::book : BeatGridBand::Kind::part, content);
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
  auto* chapterTitle = plainLabel(QStringLiteral("CHAPTER"), plotFont(10, QFont::ExtraBold, false, 1.2), mutedInk(),
                                  header_);
  chapterTitle->setFixedWidth(scaled(kChapterCellWidth));
  chapterTitle->setContentsMargins(scaled(12), scaled(10), 0, scaled(10));
  headerRow_->addWidget(chapterTitle);
  headerRow_->addStretch(1);
}

BeatGridView::~BeatGridView() = default;

void BeatGridView::showPlot(const Plot& plot, StructureTemplate, const std::optional<Uuid>& selectedSceneId) {
  const PlotLists lists(plot);
  accent_ = activeAccentColor;
  const bool newSelection = selectedSceneId && selectedSceneId != selectedSceneId_;
  selectedSceneId_ = selectedSceneId;
  const std::vector<QString> povs = povColumns(lists.allChapters());
  empty_->setVisible(povs.empty());
  area_->setVisible(!povs.empty());
  if (povs.empty()) {
    povs_.clear();
    entries_.clear();
    chipRows_.clear();
    area_->setItems({}, QSize());
    return;
  }

  const int gridWidth = scaled(kChapterCellWidth) + static_cast<int>(povs.size()) * scaled(kPovCellWidth);
  if (povs != povs_ || accent_ != headerAccent_) {
    povs_ = povs;
    headerAccent_ = accent_;
    while (headerRow_->count() > 2) {
      QLayoutItem* item = headerRow_->takeAt(1);
      delete item->widget();
      delete item;
    }
    int index = 1;
    for (const QString& pov : povs) {
      auto* cell = new QWidget(header_);
      cell->setFixedWidth(scaled(kPovCellWidth));
      cell->setProperty("pov", pov);
      auto* row = new QHBoxLayout(cell);
      row->setContentsMargins(scaled(10), scaled(8), scaled(8), scaled(8));
      row->setSpacing(scaled(6));
      row->addWidget(new Dot(10, povColor(pov, accent_), cell));
      auto* label = elidedLabel(1, plotFont(13, QFont::Bold), QuorvantaColors::ink, cell);
      label->setText(pov);
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      cell->setToolTip(pov);
      row->addWidget(label, 1);
      headerRow_->insertWidget(index++, cell);
    }
  }
  header_->setGeometry(scaled(kGridMargin), scaled(kGridMargin) + scaled(4), gridWidth, scaled(kHeaderHeight));
  header_->show();

  entries_.clear();
  chipRows_.clear();
  std::vector<LazyItem> items;
  int y = scaled(kGridMargin) + scaled(4) + scaled(kHeaderHeight) + 1;
  auto add = [&](int kind, QString key, int height, Entry entry) {
    items.push_back({kind, std::move(key), QRect(scaled(kGridMargin), y, gridWidth, height), kind == kRow});
    entries_.push_back(std::move(entry));
    y += height;
  };
  auto addRow = [&](const PlotChapter& chapter) {
    const QString rowKey = QStringLiteral("c") + chapter.id.toString();
    if (chapter.scenes) {
      for (const PlotScene& scene : *chapter.scenes) {
        if (scene.povCharacter) chipRows_[scene.id.toString()] = rowKey;
      }
    }
    add(kRow, rowKey, BeatGridRow::heightFor(chapter, povs, heights_), {QString(), chapter});
  };
  auto addScope = [&](const QString& scope, const std::vector<PlotChapter>& chapters,
                      const std::vector<PlotPart>& parts) {
    for (const PlotPart& part : parts) {
      add(kPartBand, QStringLiteral("p") + scope + part.id.toString(), scaled(30),
          {QStringLiteral("PART · ") + part.title, std::nullopt});
      for (const PlotChapter& chapter : chaptersInPart(chapters, part.id)) addRow(chapter);
    }
    for (const PlotChapter& chapter : chaptersWithoutPart(chapters, parts)) addRow(chapter);
  };
  for (const PlotBook& book : lists.books()) {
    add(kBookBand, QStringLiteral("b") + book.id.toString(), scaled(36),
        {QStringLiteral("Book %1: %2").arg(book.bookNumber).arg(book.title), std::nullopt});
    addScope(book.id.toString(), lists.chaptersForBook(book.id), lists.partsForBook(book.id));
  }
  addScope(QString(), lists.chapters(), lists.ungroupedParts());
  cardBottom_ = y + scaled(8);
  area_->setItems(std::move(items), QSize(scaled(kGridMargin) * 2 + gridWidth, cardBottom_ + scaled(kGridMargin)));
  if (newSelection) revealScene(*selectedSceneId);
}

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
  painter.setRenderHint(QPainter::Antialiasing);
  const int width = scaled(kChapterCellWidth) + static_cast<int>(povs_.size()) * scaled(kPovCellWidth);
  const QRectF card = QRectF(scaled(kGridMargin), scaled(kGridMargin), width, cardBottom_ - scaled(kGridMargin))
                          .adjusted(-0.5, -0.5, 0.5, 0.5);
  painter.setPen(QPen(lineColor(), 1));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(card, scaled(12), scaled(12));
  const int dividerY = scaled(kGridMargin) + scaled(4) + scaled(kHeaderHeight);
  painter.fillRect(QRect(scaled(kGridMargin), dividerY, width, 1), lineColor());
}

void BeatGridView::revealScene(const Uuid& sceneId) { revealChip(sceneId); }

GridSceneChip* BeatGridView::revealChip(const Uuid& sceneId) {
  auto it = chipRows_.find(sceneId.toString());
  if (it == chipRows_.end()) return nullptr;
  area_->reveal(it->second);
  return chipFor(sceneId);
}

QString BeatGridView::emptyMessage() const { return empty_->isVisibleTo(this) ? empty_->text() : QString(); }

QStringList BeatGridView::columnTitles() const {
  QStringList titles{QStringLiteral("CHAPTER")};
  for (int i = 1; i + 1 < headerRow_->count(); ++i)
    titles << headerRow_->itemAt(i)->widget()->property("pov").toString();
  return titles;
}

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
