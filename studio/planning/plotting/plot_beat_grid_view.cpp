#include "studio/planning/plotting/plot_beat_grid_view.h"

#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace qv::plotting {

namespace beat_grid_detail {

constexpr int kChapterCellWidth = 220;
constexpr int kPovCellWidth = 160;

QColor lineColor() { return withAlpha(QuorvantaColors::ink, 0.08); }
QColor mutedInk() { return withAlpha(QuorvantaColors::ink, 0.5); }

void drawCellLines(QPainter& painter, const QWidget* widget, int columns, const QColor& top) {
  painter.setPen(QPen(top, 1));
  painter.drawLine(0, 0, widget->width(), 0);
  painter.setPen(QPen(lineColor(), 1));
  for (int i = 0; i < columns; ++i) {
    const int x = scaled(kChapterCellWidth) + i * scaled(kPovCellWidth);
    painter.drawLine(x, 0, x, widget->height());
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

std::uint32_t povHash(const QString& text) {
  std::uint32_t hash = 2166136261u;
  for (const QChar unit : text) {
    const char16_t code = unit.unicode();
    for (const std::uint8_t byte : {static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)}) {
      hash ^= byte;
      hash *= 16777619u;
    }
  }
  return hash;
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
  title_ = elidedLabel(1, plotFont(11, QFont::Bold), QuorvantaColors::ink, this);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title_, 1);
}

void GridSceneChip::setScene(const PlotScene& scene, const QColor& color, bool selected) {
  const bool changed = !hasScene_ || scene.title != scene_.title || scene.status != scene_.status;
  const bool lookChanged = !hasScene_ || color != color_ || selected != selected_;
  scene_ = scene;
  hasScene_ = true;
  if (changed) {
    dot_->setColor(statusColor(scene.status));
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
  number_ = plainLabel(QString(), plotFont(10, QFont::ExtraBold, false, 1.2), Qt::black, chapterCell);
  column->addWidget(number_);
  title_ = elidedLabel(2, plotFont(13, QFont::Bold), QuorvantaColors::ink, chapterCell);
  column->addWidget(title_);
  column->addStretch(1);
  row_->addWidget(chapterCell);
  row_->addStretch(1);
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

BeatGridView::BeatGridView(PlotViewHandlers handlers, QWidget* parent)
    : PlotView(parent), handlers_(std::move(handlers)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  empty_ = plainLabel(QStringLiteral("Assign POV characters to scenes to see them grouped here."), plotFont(14),
                      withAlpha(Qt::white, 0.55), this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  outer->addWidget(empty_);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(scaled(24), scaled(24), scaled(24), scaled(24));
  card_ = new PaintedBox(content);
  card_->setLook(Qt::white, withAlpha(QuorvantaColors::ink, 0.08), 1, scaled(12));
  auto* cardRow = new QHBoxLayout;
  cardRow->addWidget(card_, 0, Qt::AlignTop);
  cardRow->addStretch(1);
  contentLayout->addLayout(cardRow);
  contentLayout->addStretch(1);
  rows_ = new QVBoxLayout(card_);
  rows_->setContentsMargins(0, scaled(4), 0, scaled(8));
  rows_->setSpacing(0);
  rows_->setSizeConstraint(QLayout::SetMinimumSize);
  header_ = new QWidget(card_);
  headerRow_ = new QHBoxLayout(header_);
  headerRow_->setContentsMargins(0, 0, 0, 0);
  headerRow_->setSpacing(0);
  auto* chapterTitle = plainLabel(QStringLiteral("CHAPTER"), plotFont(10, QFont::ExtraBold, false, 1.2), mutedInk(),
                                  header_);
  chapterTitle->setFixedWidth(scaled(kChapterCellWidth));
  chapterTitle->setContentsMargins(scaled(12), scaled(10), 0, scaled(10));
  headerRow_->addWidget(chapterTitle);
  headerRow_->addStretch(1);
  rows_->addWidget(header_);
  auto* divider = new QWidget(card_);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette dividerPalette = divider->palette();
  dividerPalette.setColor(QPalette::Window, lineColor());
  divider->setPalette(dividerPalette);
  rows_->addWidget(divider);
  scroll_->setWidget(content);
  outer->addWidget(scroll_);
  scroll_->hide();
}

void BeatGridView::showPlot(const Plot& plot, StructureTemplate, const std::optional<Uuid>& selectedSceneId) {
  const PlotLists lists(plot);
  const QColor accent = activeAccentColor;
  const std::vector<QString> povs = povColumns(lists.allChapters());
  empty_->setVisible(povs.empty());
  scroll_->setVisible(!povs.empty());
  if (povs.empty()) {
    items_.clear();
    povs_.clear();
    return;
  }

  if (povs != povs_ || accent != headerAccent_) {
    povs_ = povs;
    headerAccent_ = accent;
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
      row->addWidget(new Dot(10, povColor(pov, accent), cell));
      auto* label = elidedLabel(1, plotFont(13, QFont::Bold), QuorvantaColors::ink, cell);
      label->setText(pov);
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      cell->setToolTip(pov);
      row->addWidget(label, 1);
      headerRow_->insertWidget(index++, cell);
    }
    header_->setFixedWidth(scaled(kChapterCellWidth) + static_cast<int>(povs.size()) * scaled(kPovCellWidth));
  }

  struct Item {
    QString key;
    QString bandText;
    PlotChapter chapter;
  };
  std::vector<Item> items;
  auto addScope = [&](const QString& scope, const std::vector<PlotChapter>& chapters,
                      const std::vector<PlotPart>& parts) {
    for (const PlotPart& part : parts) {
      items.push_back({QStringLiteral("p") + scope + part.id.toString(), QStringLiteral("PART · ") + part.title, {}});
      for (const PlotChapter& chapter : chaptersInPart(chapters, part.id)) {
        items.push_back({QStringLiteral("c") + chapter.id.toString(), QString(), chapter});
      }
    }
    for (const PlotChapter& chapter : chaptersWithoutPart(chapters, parts)) {
      items.push_back({QStringLiteral("c") + chapter.id.toString(), QString(), chapter});
    }
  };
  for (const PlotBook& book : lists.books()) {
    items.push_back({QStringLiteral("b") + book.id.toString(),
                     QStringLiteral("Book %1: %2").arg(book.bookNumber).arg(book.title),
                     {}});
    addScope(book.id.toString(), lists.chaptersForBook(book.id), lists.partsForBook(book.id));
  }
  addScope(QString(), lists.chapters(), lists.ungroupedParts());

  std::vector<QString> keys;
  keys.reserve(items.size());
  for (const Item& item : items) keys.push_back(item.key);
  const auto widgets = items_.sync(rows_, 2, keys, [this](const QString& key) -> QWidget* {
    if (key.startsWith(QLatin1Char('c'))) return new BeatGridRow(&handlers_, card_);
    return new BeatGridBand(key.startsWith(QLatin1Char('b')) ? BeatGridBand::Kind::book : BeatGridBand::Kind::part,
                            card_);
  });
  const int columnCount = static_cast<int>(povs.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].key.startsWith(QLatin1Char('c'))) {
      static_cast<BeatGridRow*>(widgets[i])->setChapter(items[i].chapter, povs, accent, selectedSceneId);
    } else {
      static_cast<BeatGridBand*>(widgets[i])->setBand(items[i].bandText, accent, columnCount);
    }
  }
}

QString BeatGridView::emptyMessage() const { return empty_->isVisibleTo(this) ? empty_->text() : QString(); }

QStringList BeatGridView::columnTitles() const {
  QStringList titles{QStringLiteral("CHAPTER")};
  for (int i = 1; i + 1 < headerRow_->count(); ++i)
    titles << headerRow_->itemAt(i)->widget()->property("pov").toString();
  return titles;
}

BeatGridRow* BeatGridView::rowFor(const Uuid& chapterId) const {
  return static_cast<BeatGridRow*>(items_.find(QStringLiteral("c") + chapterId.toString()));
}

GridSceneChip* BeatGridView::chipFor(const Uuid& sceneId) const {
  for (QWidget* item : items_.ordered()) {
    auto* row = dynamic_cast<BeatGridRow*>(item);
    if (!row) continue;
    for (std::size_t i = 0; i < povs_.size(); ++i) {
      for (GridSceneChip* chip : row->chips(i)) {
        if (chip->scene().id == sceneId) return chip;
      }
    }
  }
  return nullptr;
}

}  // namespace qv::plotting
