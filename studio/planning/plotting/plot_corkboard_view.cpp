#include "studio/planning/plotting/plot_corkboard_view.h"

#include "studio/planning/plotting/plot_status_widgets.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"
#include "studio/theme/quorvanta_theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace qv::plotting {

namespace corkboard_detail {

const QColor kWhite(255, 255, 255);

template <typename Fn, typename... Args>
void run(const Fn& fn, const Args&... args) {
  if (fn) fn(args...);
}

bool sameFace(const PlotScene& a, const PlotScene& b) {
  return a.id == b.id && a.sceneNumber == b.sceneNumber && a.title == b.title && a.summary == b.summary &&
         a.povCharacter == b.povCharacter && a.beatTag == b.beatTag && a.status == b.status &&
         a.targetWordCount == b.targetWordCount;
}

std::vector<PlotScene> scenesBySortOrder(const PlotChapter& chapter) {
  std::vector<PlotScene> scenes = chapter.scenes.value_or(std::vector<PlotScene>{});
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const PlotScene& a, const PlotScene& b) { return a.sortOrder < b.sortOrder; });
  return scenes;
}

QString key(char kind, const Uuid& id) { return QLatin1Char(kind) + id.toString(); }

// The divider's label: its text turned a quarter counter-clockwise, read from bottom to top.
class RotatedLabelButton : public MenuButton {
 public:
  RotatedLabelButton(bool boxed, std::function<std::vector<MenuEntry>()> entries, QWidget* parent)
      : MenuButton(QString(), std::move(entries), parent), boxed_(boxed) {
    setFont(plotFont(boxed ? 10 : 11, QFont::ExtraBold, false, 1.0));
  }
  void setLabel(const QString& text, const QColor& color) {
    text_ = text;
    color_ = color;
    const QFontMetrics metrics(font());
    setFixedSize(metrics.lineSpacing() + scaled(10),
                 std::min(metrics.horizontalAdvance(text) + scaled(20), scaled(300)));
    setAccessibleName(text);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(boxed_ ? QPen(withAlpha(color_, 0.35), 1) : QPen(Qt::NoPen));
    painter.setBrush(withAlpha(color_, boxed_ ? 0.08 : 0.14));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), scaled(6), scaled(6));
    painter.translate(0, height());
    painter.rotate(-90);
    const QRect turned(scaled(10), 0, height() - scaled(20), width());
    painter.setPen(color_);
    painter.setFont(font());
    painter.drawText(turned, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(text_, Qt::ElideRight, turned.width()));
  }

 private:
  bool boxed_;
  QString text_;
  QColor color_;
};

class AddTile : public TapBox {
 public:
  AddTile(const QString& icon, const QString& text, bool large, std::function<void()> onTap, QWidget* parent)
      : TapBox(std::move(onTap), parent), iconName_(icon), large_(large) {
    auto* box = large ? static_cast<QBoxLayout*>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    box->setAlignment(Qt::AlignCenter);
    box->setSpacing(scaled(6));
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    label_ = plainLabel(text, plotFont(13, QFont::DemiBold), Qt::white, this);
    label_->setAlignment(Qt::AlignCenter);
    box->addWidget(icon_);
    box->addWidget(label_);
    setAccessibleName(text);
  }
  void setAccent(const QColor& accent) {
    if (accent == accent_) return;
    accent_ = accent;
    icon_->setPixmap(materialIconPixmap(iconName_, accent, scaled(large_ ? 28 : 18), IconStyle::filled,
                                        devicePixelRatioF()));
    setTextColor(label_, accent);
    hoverChanged();
  }
  QString text() const { return label_->text(); }

 protected:
  void hoverChanged() override {
    setLook(large_ ? withAlpha(kWhite, isHovered() ? 0.08 : 0.04) : withAlpha(accent_, isHovered() ? 0.08 : 0.0),
            withAlpha(accent_, large_ ? 0.35 : 0.30), 1, scaled(10));
  }

 private:
  QString iconName_;
  bool large_;
  QColor accent_;
  QLabel* icon_;
  QLabel* label_;
};

}  // namespace corkboard_detail

using namespace corkboard_detail;

// ---- SceneIndexCard

SceneIndexCard::SceneIndexCard(std::function<void(const Uuid&)> onTap, QWidget* parent)
    : TapBox([this, onTap = std::move(onTap)] { run(onTap, scene_.id); }, parent) {
  setObjectName(QStringLiteral("sceneIndexCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaled(12), scaled(10), scaled(12), scaled(10));
  column->setSpacing(scaled(6));

  auto* header = new QHBoxLayout;
  header->setSpacing(scaled(6));
  dot_ = new Dot(8, Qt::gray, this);
  header->addWidget(dot_);
  number_ = plainLabel(QString(), plotFont(11, QFont::Bold, false, 0.5), withAlpha(kWhite, 0.6), this);
  header->addWidget(number_);
  header->addStretch(1);
  beat_ = new BeatTag(QString(), Qt::white, this);
  beat_->hide();
  header->addWidget(beat_);
  column->addLayout(header);

  title_ = elidedLabel(2, plotFont(14, QFont::Bold), Qt::white, this);
  column->addWidget(title_);
  summary_ = elidedLabel(3, plotFont(12), withAlpha(kWhite, 0.7), this);
  summary_->hide();
  column->addWidget(summary_);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(scaled(4));
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(QStringLiteral("person"), withAlpha(kWhite, 0.55), scaled(13), IconStyle::filled,
                                     devicePixelRatioF()));
  povIcon_ = icon;
  footer->addWidget(povIcon_);
  pov_ = plainLabel(QString(), plotFont(11), withAlpha(kWhite, 0.65), this);
  footer->addWidget(pov_, 1);
  target_ = plainLabel(QString(), plotFont(11, QFont::DemiBold), withAlpha(kWhite, 0.65), this);
  target_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  footer->addWidget(target_);
  column->addLayout(footer);
}

void SceneIndexCard::setScene(const PlotScene& scene, bool selected, const QColor& accent) {
  const bool faceChanged = !hasScene_ || !sameFace(scene, scene_) || accent != accent_;
  const bool lookChanged = faceChanged || selected != selected_;
  scene_ = scene;
  selected_ = selected;
  accent_ = accent;
  hasScene_ = true;
  if (faceChanged) {
    dot_->setColor(statusColor(scene.status));
    number_->setText(QStringLiteral("Scene %1").arg(scene.sceneNumber));
    beat_->setVisible(scene.beatTag.has_value());
    if (scene.beatTag) beat_->setTag(*scene.beatTag, accent);
    title_->setText(scene.title);
    const bool summary = scene.summary && !scene.summary->isEmpty();
    summary_->setText(summary ? *scene.summary : QString());
    summary_->setVisible(summary);
    povIcon_->setVisible(scene.povCharacter.has_value());
    pov_->setText(scene.povCharacter.value_or(QString()));
    target_->setText(scene.targetWordCount ? fmt(*scene.targetWordCount) + QLatin1Char('w') : QString());
    setAccessibleName(QStringLiteral("Scene %1: %2").arg(scene.sceneNumber).arg(scene.title));
  }
  if (lookChanged) restyle();
}

void SceneIndexCard::restyle() {
  if (selected_) {
    setLook(withAlpha(accent_, 0.15), withAlpha(accent_, 0.6), 2, scaled(10));
  } else {
    setLook(withAlpha(kWhite, isHovered() ? 0.14 : 0.10), withAlpha(kWhite, isHovered() ? 0.25 : 0.12), 1,
            scaled(10));
  }
}

QString SceneIndexCard::numberText() const { return number_->text(); }
QString SceneIndexCard::titleText() const { return title_->text(); }
QString SceneIndexCard::summaryText() const { return summary_->isVisibleTo(this) ? summary_->text() : QString(); }
QString SceneIndexCard::povText() const { return pov_->text(); }
QString SceneIndexCard::targetText() const { return target_->text(); }
const BeatTag* SceneIndexCard::beatTag() const { return beat_->isVisibleTo(this) ? beat_ : nullptr; }
QColor SceneIndexCard::dotColor() const { return dot_->color(); }

// ---- ChapterColumn

ChapterColumn::ChapterColumn(const PlotViewHandlers& handlers, QWidget* parent) : QWidget(parent), handlers_(handlers) {
  setFixedWidth(scaled(260));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(scaled(8));

  auto* header = new QHBoxLayout;
  header->setSpacing(scaled(6));
  number_ = plainLabel(QString(), plotFont(11, QFont::ExtraBold, false, 1.2), Qt::white, this);
  header->addWidget(number_);
  actPill_ = new BeatTag(QString(), Qt::white, this);
  actPill_->hide();
  header->addWidget(actPill_);
  header->addStretch(1);
  menu_ = new MenuButton(QStringLiteral("Chapter options"), [this] { return menuEntries(); }, this);
  menu_->setIcon(materialIcon(QStringLiteral("more_horiz"), withAlpha(kWhite, 0.55), scaled(18)));
  header->addWidget(menu_);
  column->addLayout(header);

  QFont titleFont = plotFont(18, QFont::Bold);
  titleFont.setFamily(headingFontFamily());
  title_ = elidedLabel(2, titleFont, Qt::white, this);
  column->addWidget(title_);
  count_ = plainLabel(QString(), plotFont(12), withAlpha(kWhite, 0.55), this);
  column->addWidget(count_);

  cardsLayout_ = new QVBoxLayout;
  cardsLayout_->setContentsMargins(0, scaled(4), 0, 0);
  cardsLayout_->setSpacing(scaled(10));
  column->addLayout(cardsLayout_);
  auto* tile = new AddTile(QStringLiteral("add"), QStringLiteral("Add scene"), false,
                           [this] { run(handlers_.createScene, std::optional<PlotChapter>(chapter_)); }, this);
  tile->setFixedHeight(scaled(56));
  addScene_ = tile;
  cardsLayout_->addWidget(tile);
  column->addSpacing(scaled(12));
  column->addStretch(1);
}

std::vector<MenuEntry> ChapterColumn::menuEntries() {
  const bool labelled = chapter_.actLabel && !chapter_.actLabel->isEmpty();
  return {
      {QStringLiteral("edit"), QStringLiteral("Rename"), false, [this] { run(handlers_.renameChapter, chapter_); }},
      {QStringLiteral("label"), labelled ? QStringLiteral("Change act label") : QStringLiteral("Set act label"), false,
       [this] { run(handlers_.setChapterActLabel, chapter_); }},
      {QStringLiteral("drive_file_move"), QStringLiteral("Move to part…"), false,
       [this] { run(handlers_.moveChapterToPart, chapter_); }},
      {QStringLiteral("delete"), QStringLiteral("Delete"), true, [this] { run(handlers_.deleteChapter, chapter_); },
       true},
  };
}

void ChapterColumn::setChapter(const PlotChapter& chapter, const std::optional<Uuid>& selectedSceneId,
                               const QColor& accent) {
  chapter_ = chapter;
  const QString number = QStringLiteral("CHAPTER %1").arg(chapter.chapterNumber);
  if (number_->text() != number) number_->setText(number);
  if (accent != accent_) {
    accent_ = accent;
    setTextColor(number_, accent);
    static_cast<AddTile*>(addScene_)->setAccent(accent);
  }
  const bool pill = chapter.actLabel && !chapter.actLabel->isEmpty();
  actPill_->setVisible(pill);
  if (pill) actPill_->setTag(chapter.actLabel->toUpper(), accent);
  title_->setText(chapter.title);

  const std::vector<PlotScene> scenes = scenesBySortOrder(chapter);
  std::int64_t target = 0;
  for (const PlotScene& scene : scenes) target += scene.targetWordCount.value_or(0);
  QString count = QStringLiteral("%1 scenes").arg(scenes.size());
  if (target >= 1) count += QStringLiteral(" · ") + fmt(target) + QStringLiteral(" target");
  if (count_->text() != count) count_->setText(count);

  std::vector<Uuid> keys;
  keys.reserve(scenes.size());
  for (const PlotScene& scene : scenes) keys.push_back(scene.id);
  const std::vector<SceneIndexCard*> cards = cards_.sync(cardsLayout_, 0, keys, [this](const Uuid&) {
    return new SceneIndexCard([this](const Uuid& id) { run(handlers_.selectScene, id); }, this);
  });
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    cards[i]->setScene(scenes[i], selectedSceneId && *selectedSceneId == scenes[i].id, accent);
  }
}

QString ChapterColumn::numberText() const { return number_->text(); }
QString ChapterColumn::actPillText() const { return actPill_->isVisibleTo(this) ? actPill_->text() : QString(); }
QString ChapterColumn::titleText() const { return title_->text(); }
QString ChapterColumn::countText() const { return count_->text(); }

// ---- CorkboardDivider

CorkboardDivider::CorkboardDivider(Kind kind, std::function<std::vector<MenuEntry>()> entries, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  setFixedWidth(scaled(kind == Kind::book ? 32 : 28));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  button_ = new RotatedLabelButton(kind == Kind::part, std::move(entries), this);
  column->addWidget(button_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

void CorkboardDivider::setLabel(const QString& text, const QString& toolTip, const QColor& accent) {
  if (text == text_ && accent == accent_ && button_->toolTip() == toolTip) return;
  text_ = text;
  accent_ = accent;
  button_->setToolTip(toolTip);
  static_cast<RotatedLabelButton*>(button_)->setLabel(text, accent);
  update();
}

void CorkboardDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool book = kind_ == Kind::book;
  const double lineWidth = book ? scaled(2) : 1;
  const double x = width() / 2.0;
  const int top = button_->geometry().bottom() + scaled(8);
  painter.setPen(QPen(withAlpha(accent_, book ? 0.25 : 0.18), lineWidth));
  painter.drawLine(QPointF(x, top), QPointF(x, height()));
}

// ---- CorkboardView

CorkboardView::CorkboardView(PlotViewHandlers handlers, QWidget* parent)
    : PlotView(parent), handlers_(std::move(handlers)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  strip_ = new QHBoxLayout(content);
  strip_->setContentsMargins(scaled(24), scaled(24), scaled(24), scaled(24));
  strip_->setSpacing(scaled(12));
  auto* holder = new QWidget(content);
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(0, scaled(60), 0, 0);
  auto* tile = new AddTile(QStringLiteral("add_circle"), QStringLiteral("New chapter"), true,
                           [this] { run(handlers_.createChapter, std::optional<Uuid>()); }, holder);
  tile->setFixedSize(scaled(220), scaled(120));
  holderColumn->addWidget(tile);
  holderColumn->addStretch(1);
  addChapter_ = tile;
  addChapterHolder_ = holder;
  strip_->addWidget(holder);
  strip_->addStretch(1);
  scroll_->setWidget(content);
  outer->addWidget(scroll_);
}

void CorkboardView::showPlot(const Plot& plot, StructureTemplate, const std::optional<Uuid>& selectedSceneId) {
  const QColor accent = activeAccentColor;
  const PlotLists lists(plot);

  struct Item {
    QString key;
    const PlotBook* book = nullptr;
    const PlotPart* part = nullptr;
    PlotChapter chapter;
  };
  const std::vector<PlotBook> books = lists.books();
  std::vector<std::vector<PlotPart>> partsOfBooks;
  partsOfBooks.reserve(books.size() + 1);
  std::vector<Item> items;
  auto addScope = [&](const std::vector<PlotChapter>& chapters, const std::vector<PlotPart>& parts) {
    for (const PlotPart& part : parts) {
      items.push_back({key('p', part.id), nullptr, &part, {}});
      for (const PlotChapter& chapter : chaptersInPart(chapters, part.id)) {
        items.push_back({key('c', chapter.id), nullptr, nullptr, chapter});
      }
    }
    for (const PlotChapter& chapter : chaptersWithoutPart(chapters, parts)) {
      items.push_back({key('c', chapter.id), nullptr, nullptr, chapter});
    }
  };
  for (const PlotBook& book : books) {
    items.push_back({key('b', book.id), &book, nullptr, {}});
    partsOfBooks.push_back(lists.partsForBook(book.id));
    addScope(lists.chaptersForBook(book.id), partsOfBooks.back());
  }
  partsOfBooks.push_back(lists.ungroupedParts());
  addScope(lists.chapters(), partsOfBooks.back());

  books_.clear();
  parts_.clear();
  for (const PlotBook& book : books) books_[book.id] = book;
  for (const auto& parts : partsOfBooks) {
    for (const PlotPart& part : parts) parts_[part.id] = part;
  }

  std::vector<QString> keys;
  keys.reserve(items.size());
  for (const Item& item : items) keys.push_back(item.key);
  const std::vector<QWidget*> widgets = items_.sync(strip_, 0, keys, [this](const QString& k) -> QWidget* {
    const Uuid id = Uuid::parse(k.mid(1));
    if (k.startsWith(QLatin1Char('c'))) return new ChapterColumn(handlers_, scroll_->widget());
    if (k.startsWith(QLatin1Char('b'))) {
      return new CorkboardDivider(
          CorkboardDivider::Kind::book,
          [this, id] {
            const PlotBook book = books_.at(id);
            return bookMenuEntries([this, id] { run(handlers_.createChapter, std::optional<Uuid>(id)); },
                                   [this, id] { run(handlers_.createPart, std::optional<Uuid>(id)); },
                                   [this, book] { run(handlers_.renameBook, book); },
                                   [this, book] { run(handlers_.deleteBook, book); });
          },
          scroll_->widget());
    }
    return new CorkboardDivider(
        CorkboardDivider::Kind::part,
        [this, id] {
          const PlotPart part = parts_.at(id);
          return partMenuEntries([this, part] { run(handlers_.addChapterToPart, part); },
                                 [this, part] { run(handlers_.renamePart, part); },
                                 [this, part] { run(handlers_.deletePart, part); }, false);
        },
        scroll_->widget());
  });
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (item.book) {
      static_cast<CorkboardDivider*>(widgets[i])
          ->setLabel(QStringLiteral("BOOK %1: %2").arg(item.book->bookNumber).arg(item.book->title),
                     item.book->title, accent);
    } else if (item.part) {
      static_cast<CorkboardDivider*>(widgets[i])
          ->setLabel(QStringLiteral("PART · ") + item.part->title, item.part->title, accent);
    } else {
      static_cast<ChapterColumn*>(widgets[i])->setChapter(item.chapter, selectedSceneId, accent);
    }
  }
  static_cast<AddTile*>(addChapter_)->setAccent(accent);
}

std::vector<QWidget*> CorkboardView::stripItems() const {
  std::vector<QWidget*> result = items_.ordered();
  result.push_back(addChapter_);
  return result;
}

ChapterColumn* CorkboardView::columnFor(const Uuid& chapterId) const {
  return static_cast<ChapterColumn*>(items_.find(key('c', chapterId)));
}

SceneIndexCard* CorkboardView::cardFor(const Uuid& sceneId) const {
  for (QWidget* widget : items_.ordered()) {
    auto* column = dynamic_cast<ChapterColumn*>(widget);
    if (!column) continue;
    for (SceneIndexCard* card : column->cards()) {
      if (card->scene().id == sceneId) return card;
    }
  }
  return nullptr;
}

CorkboardDivider* CorkboardView::bookDivider(const Uuid& bookId) const {
  return static_cast<CorkboardDivider*>(items_.find(key('b', bookId)));
}

CorkboardDivider* CorkboardView::partDivider(const Uuid& partId) const {
  return static_cast<CorkboardDivider*>(items_.find(key('p', partId)));
}

}  // namespace qv::plotting
