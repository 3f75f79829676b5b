#include "studio/planning/plotting/plot_outline_view.h"

#include "studio/planning/plotting/plot_status_widgets.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace qv::plotting {

namespace outline_detail {

template <typename Fn, typename... Args>
void call(const OutlineContext& context, Fn PlotViewHandlers::*member, const Args&... args) {
  if (context.handlers && context.handlers->*member) (context.handlers->*member)(args...);
}

QColor muted() { return withAlpha(QuorvantaColors::ink, 0.55); }

bool sameRowFace(const PlotScene& a, const PlotScene& b) {
  return a.title == b.title && a.summary == b.summary && a.beatTag == b.beatTag && a.povCharacter == b.povCharacter &&
         a.status == b.status && a.targetWordCount == b.targetWordCount;
}

QLabel* fixedCell(QLabel* label, int width, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  label->setFixedWidth(scaled(width));
  label->setAlignment(alignment);
  return label;
}

QWidget* menuIcon(MenuButton* button, const QColor& color) {
  button->setIcon(materialIcon(QStringLiteral("more_vert"), color, scaled(18)));
  button->setIconSize(QSize(scaled(18), scaled(18)));
  return button;
}

// Widgets are dropped after the current event: a handler that reloads the view may run inside one of them.
template <typename W>
void dropLater(W*& widget) {
  if (!widget) return;
  widget->hide();
  widget->deleteLater();
  widget = nullptr;
}

void setIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

}  // namespace outline_detail

using namespace outline_detail;

std::vector<OutlineScopeSection> outlineScopeSections(const std::vector<PlotChapter>& chapters,
                                                      const std::vector<PlotPart>& parts,
                                                      StructureTemplate structure) {
  std::vector<OutlineScopeSection> sections;
  for (const PlotPart& part : parts) {
    const std::vector<PlotChapter> inPart = chaptersInPart(chapters, part.id);
    OutlineScopeSection section;
    section.part = part;
    section.chapterCount = static_cast<int>(inPart.size());
    section.acts = groupIntoActs(inPart, structure);
    sections.push_back(std::move(section));
  }
  for (ActGroup& group : groupIntoActs(chaptersWithoutPart(chapters, parts), structure)) {
    OutlineScopeSection section;
    section.act = std::move(group);
    sections.push_back(std::move(section));
  }
  return sections;
}

// ---- CollapsibleBlock

CollapsibleBlock::CollapsibleBlock(QWidget* parent) : PaintedBox(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new TapBox([this] { toggle(); }, this);
  headerRow_ = new QHBoxLayout(header_);
  headerRow_->setContentsMargins(scaled(10), scaled(8), scaled(10), scaled(8));
  headerRow_->setSpacing(scaled(8));
  chevron_ = new QLabel(header_);
  headerRow_->addWidget(chevron_);
  column->addWidget(header_);
  body_ = new QWidget(this);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(scaled(16), 0, scaled(8), scaled(8));
  bodyLayout_->setSpacing(scaled(6));
  column->addWidget(body_);
}

void CollapsibleBlock::setChevron(const QColor& color, bool triangle) {
  if (color == chevronColor_ && triangle == triangle_ && !chevron_->pixmap().isNull()) return;
  chevronColor_ = color;
  triangle_ = triangle;
  const QString name = triangle ? (expanded_ ? QStringLiteral("arrow_drop_down") : QStringLiteral("arrow_right"))
                                : (expanded_ ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"));
  chevron_->setPixmap(materialIconPixmap(name, color, scaled(18), IconStyle::filled, devicePixelRatioF()));
  chevron_->setFixedSize(scaled(18), scaled(18));
}

void CollapsibleBlock::toggle() {
  expanded_ = !expanded_;
  chevron_->setPixmap(QPixmap());
  setChevron(chevronColor_, triangle_);
  if (expanded_) {
    body_->show();
    fillBody();
  } else {
    clearBody();
    body_->hide();
  }
}

void CollapsibleBlock::refreshBody() {
  if (expanded_) fillBody();
}

// ---- OutlineSceneRow

OutlineSceneRow::OutlineSceneRow(const PlotViewHandlers* handlers, QWidget* parent)
    : TapBox(
          [this, handlers] {
            if (handlers && handlers->selectScene) handlers->selectScene(scene_.id);
          },
          parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaled(12), scaled(6), scaled(8), scaled(6));
  row->setSpacing(scaled(8));
  dot_ = new Dot(6, Qt::gray, this);
  row->addWidget(dot_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(scaled(2));
  title_ = elidedLabel(1, plotFont(13, QFont::DemiBold), QuorvantaColors::ink, this);
  texts->addWidget(title_);
  summary_ = elidedLabel(1, plotFont(12), muted(), this);
  summary_->hide();
  texts->addWidget(summary_);
  row->addLayout(texts, 1);
  auto* beatCell = new QWidget(this);
  beatCell->setFixedWidth(scaled(100));
  auto* beatRow = new QHBoxLayout(beatCell);
  beatRow->setContentsMargins(0, 0, 0, 0);
  beat_ = new BeatTag(QString(), Qt::black, beatCell);
  beatRow->addWidget(beat_);
  beatRow->addStretch(1);
  row->addWidget(beatCell);
  pov_ = fixedCell(plainLabel(QString(), plotFont(12), QuorvantaColors::ink, this), 100);
  row->addWidget(pov_);
  auto* statusCell = new QWidget(this);
  statusCell->setFixedWidth(scaled(90));
  auto* statusRow = new QHBoxLayout(statusCell);
  statusRow->setContentsMargins(0, 0, 0, 0);
  status_ = new StatusChip(QString(), statusCell);
  statusRow->addWidget(status_);
  statusRow->addStretch(1);
  row->addWidget(statusCell);
  target_ = fixedCell(plainLabel(QString(), plotFont(12, QFont::DemiBold), QuorvantaColors::ink, this), 100,
                      Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(target_);
}

void OutlineSceneRow::setScene(const PlotScene& scene, bool selected, const QColor& accent) {
  const bool faceChanged = !hasScene_ || !sameRowFace(scene, scene_) || accent != accent_;
  const bool lookChanged = faceChanged || selected != selected_;
  scene_ = scene;
  selected_ = selected;
  accent_ = accent;
  hasScene_ = true;
  if (faceChanged) {
    dot_->setColor(statusColor(scene.status));
    title_->setText(scene.title);
    summary_->setVisible(scene.summary.has_value());
    summary_->setText(scene.summary.value_or(QString()));
    beat_->setVisible(scene.beatTag.has_value());
    if (scene.beatTag) beat_->setTag(*scene.beatTag, accent);
    setIfChanged(pov_, scene.povCharacter.value_or(QStringLiteral("—")));
    status_->setStatus(scene.status);
    setIfChanged(target_, scene.targetWordCount ? fmt(*scene.targetWordCount) : QStringLiteral("—"));
    setAccessibleName(scene.title);
  }
  if (lookChanged) restyle();
}

void OutlineSceneRow::restyle() {
  const double tint = selected_ ? 0.08 : (isHovered() ? 0.05 : 0.0);
  setLook(withAlpha(accent_, tint), Qt::transparent, 0, scaled(6));
}

QString OutlineSceneRow::titleText() const { return title_->text(); }
std::optional<QString> OutlineSceneRow::summaryText() const {
  if (!summary_->isVisibleTo(this)) return std::nullopt;
  return summary_->text();
}
QString OutlineSceneRow::beatText() const { return beat_->isVisibleTo(this) ? beat_->text() : QString(); }
QString OutlineSceneRow::povText() const { return pov_->text(); }
QString OutlineSceneRow::statusText() const { return status_->text(); }
QString OutlineSceneRow::targetText() const { return target_->text(); }

// ---- OutlineChapterRow

OutlineChapterRow::OutlineChapterRow(QWidget* parent) : CollapsibleBlock(parent) {
  number_ = plainLabel(QString(), plotFont(13, QFont::Bold), QuorvantaColors::ink, header());
  headerRow_->addWidget(number_);
  title_ = plainLabel(QString(), plotFont(13, QFont::Bold), QuorvantaColors::ink, header());
  headerRow_->addWidget(title_);
  summary_ = elidedLabel(1, plotFont(12, QFont::Normal, true), muted(), header());
  summary_->hide();
  headerRow_->addWidget(summary_, 1, Qt::AlignVCenter);
  headerRow_->addStretch(1);
  bodyLayout_->setContentsMargins(scaled(24), 0, 0, scaled(4));
  bodyLayout_->setSpacing(scaled(2));
}

void OutlineChapterRow::setChapter(const PlotChapter& chapter, const OutlineContext& context) {
  chapter_ = chapter;
  context_ = context;
  setChevron(muted(), true);
  setIfChanged(number_, QStringLiteral("%1.").arg(chapter.chapterNumber));
  setIfChanged(title_, chapter.title);
  summary_->setVisible(chapter.summary.has_value());
  summary_->setText(chapter.summary.value_or(QString()));
  refreshBody();
}

void OutlineChapterRow::paintEvent(QPaintEvent*) {
  // A thin rule over each chapter row.
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), 1), withAlpha(QuorvantaColors::ink, 0.08));
}

void OutlineChapterRow::fillBody() {
  std::vector<PlotScene> scenes = chapter_.scenes.value_or(std::vector<PlotScene>{});
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const PlotScene& a, const PlotScene& b) { return a.sortOrder < b.sortOrder; });
  std::vector<Uuid> keys;
  keys.reserve(scenes.size());
  for (const PlotScene& scene : scenes) keys.push_back(scene.id);
  const auto rows = rows_.sync(bodyLayout_, 0, keys,
                               [this](const Uuid&) { return new OutlineSceneRow(context_.handlers, body()); });
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    rows[i]->setScene(scenes[i], context_.selectedSceneId && *context_.selectedSceneId == scenes[i].id,
                      context_.accent);
  }
}

QString OutlineChapterRow::headerText() const { return number_->text() + QLatin1Char(' ') + title_->text(); }
std::optional<QString> OutlineChapterRow::summaryText() const {
  if (!summary_->isVisibleTo(this)) return std::nullopt;
  return summary_->text();
}

// ---- ActSection

ActSection::ActSection(QWidget* parent) : CollapsibleBlock(parent) {
  label_ = plainLabel(QString(), plotFont(12, QFont::ExtraBold, false, 1.2), Qt::black, header());
  headerRow_->addWidget(label_);
  description_ = elidedLabel(1, plotFont(12, QFont::Normal, true), muted(), header());
  headerRow_->addWidget(description_, 1, Qt::AlignVCenter);
  headerRow_->addStretch(1);
  count_ = plainLabel(QString(), plotFont(12), muted(), header());
  headerRow_->addWidget(count_);
}

void ActSection::setGroup(const ActGroup& group, const OutlineContext& context) {
  group_ = group;
  const bool accentChanged = context.accent != context_.accent;
  context_ = context;
  if (accentChanged) setTextColor(label_, context.accent);
  setChevron(muted());
  setLook(Qt::white, withAlpha(QuorvantaColors::ink, 0.08), 1, scaled(10));
  setIfChanged(label_, group.label.toUpper());
  description_->setText(group.description);
  setIfChanged(count_, QStringLiteral("%1 chapters").arg(group.chapters.size()));
  refreshBody();
}

void ActSection::fillBody() {
  std::vector<Uuid> keys;
  keys.reserve(group_.chapters.size());
  for (const PlotChapter& chapter : group_.chapters) keys.push_back(chapter.id);
  const auto rows = rows_.sync(bodyLayout_, 0, keys, [this](const Uuid&) { return new OutlineChapterRow(body()); });
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->setChapter(group_.chapters[i], context_);
}

QString ActSection::labelText() const { return label_->text(); }
QString ActSection::descriptionText() const { return description_->text(); }
QString ActSection::countText() const { return count_->text(); }

// ---- PartSection

PartSection::PartSection(QWidget* parent) : CollapsibleBlock(parent) {
  auto* icon = new QLabel(header());
  icon->setObjectName(QStringLiteral("partIcon"));
  headerRow_->addWidget(icon);
  auto* word = plainLabel(QStringLiteral("PART"), plotFont(10, QFont::ExtraBold, false, 1.4), Qt::black, header());
  word->setObjectName(QStringLiteral("partWord"));
  headerRow_->addWidget(word);
  title_ = plainLabel(QString(), plotFont(14, QFont::Bold), QuorvantaColors::ink, header());
  headerRow_->addWidget(title_);
  subtitle_ = elidedLabel(1, plotFont(12, QFont::Normal, true), muted(), header());
  headerRow_->addWidget(subtitle_, 1, Qt::AlignVCenter);
  headerRow_->addStretch(1);
  count_ = plainLabel(QString(), plotFont(12), muted(), header());
  headerRow_->addWidget(count_);
  menu_ = new MenuButton(
      QStringLiteral("Part options"),
      [this] {
        const OutlineContext context = context_;
        const PlotPart part = part_;
        return partMenuEntries([context, part] { call(context, &PlotViewHandlers::addChapterToPart, part); },
                               [context, part] { call(context, &PlotViewHandlers::renamePart, part); },
                               [context, part] { call(context, &PlotViewHandlers::deletePart, part); }, true);
      },
      header());
  headerRow_->addWidget(menuIcon(menu_, muted()));
}

void PartSection::setSection(const OutlineScopeSection& section, const OutlineContext& context) {
  part_ = *section.part;
  groups_ = section.acts;
  const bool accentChanged = context.accent != context_.accent;
  context_ = context;
  if (accentChanged) {
    header()->findChild<QLabel*>(QStringLiteral("partIcon"))
        ->setPixmap(materialIconPixmap(QStringLiteral("segment"), context.accent, scaled(16), IconStyle::filled,
                                       devicePixelRatioF()));
    setTextColor(header()->findChild<QLabel*>(QStringLiteral("partWord")), context.accent);
  }
  setChevron(muted());
  setLook(withAlpha(Qt::white, 0.96), withAlpha(context.accent, 0.25), 1, scaled(10));
  setIfChanged(title_, part_.title);
  const bool subtitle = part_.subtitle && !part_.subtitle->isEmpty();
  subtitle_->setVisible(subtitle);
  subtitle_->setText(subtitle ? *part_.subtitle : QString());
  setIfChanged(count_, QStringLiteral("%1 ch").arg(section.chapterCount));
  refreshBody();
}

void PartSection::fillBody() {
  if (groups_.empty()) {
    acts_.clear();
    if (!empty_) {
      empty_ = plainLabel(QStringLiteral("No chapters in this part yet."), plotFont(12, QFont::Normal, true), muted(),
                          body());
      bodyLayout_->addWidget(empty_);
    }
    return;
  }
  dropLater(empty_);
  std::vector<QString> keys;
  for (const ActGroup& group : groups_) keys.push_back(group.label);
  const auto acts = acts_.sync(bodyLayout_, 0, keys, [this](const QString&) { return new ActSection(body()); });
  for (std::size_t i = 0; i < acts.size(); ++i) acts[i]->setGroup(groups_[i], context_);
}

void PartSection::clearBody() {
  acts_.clear();
  dropLater(empty_);
}

QString PartSection::titleText() const { return title_->text(); }
std::optional<QString> PartSection::subtitleText() const {
  if (!subtitle_->isVisibleTo(this)) return std::nullopt;
  return subtitle_->text();
}
QString PartSection::countText() const { return count_->text(); }
QString PartSection::emptyText() const { return empty_ ? empty_->text() : QString(); }

// ---- ScopeSections

ScopeSections::ScopeSections(QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(scaled(8));
}

void ScopeSections::setSections(const std::vector<OutlineScopeSection>& sections, const OutlineContext& context) {
  std::vector<QString> keys;
  keys.reserve(sections.size());
  for (const OutlineScopeSection& section : sections) {
    keys.push_back(section.part ? QStringLiteral("p") + section.part->id.toString()
                                : QStringLiteral("a") + section.act.label);
  }
  const auto blocks = blocks_.sync(layout_, 0, keys, [this](const QString& key) -> QWidget* {
    if (key.startsWith(QLatin1Char('p'))) return new PartSection(this);
    return new ActSection(this);
  });
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].part) {
      static_cast<PartSection*>(blocks[i])->setSection(sections[i], context);
    } else {
      static_cast<ActSection*>(blocks[i])->setGroup(sections[i].act, context);
    }
  }
}

// ---- OutlineBookSection

OutlineBookSection::OutlineBookSection(QWidget* parent) : CollapsibleBlock(parent) {
  auto* icon = new QLabel(header());
  icon->setObjectName(QStringLiteral("bookIcon"));
  headerRow_->addWidget(icon);
  title_ = plainLabel(QString(), plotFont(15, QFont::Bold), Qt::black, header());
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  headerRow_->addWidget(title_, 1);
  count_ = plainLabel(QString(), plotFont(12), muted(), header());
  headerRow_->addWidget(count_);
  menu_ = new MenuButton(
      QStringLiteral("Book options"),
      [this] {
        const OutlineContext context = context_;
        const PlotBook book = book_;
        const std::optional<Uuid> id = book.id;
        return bookMenuEntries([context, id] { call(context, &PlotViewHandlers::createChapter, id); },
                               [context, id] { call(context, &PlotViewHandlers::createPart, id); },
                               [context, book] { call(context, &PlotViewHandlers::renameBook, book); },
                               [context, book] { call(context, &PlotViewHandlers::deleteBook, book); });
      },
      header());
  headerRow_->addWidget(menuIcon(menu_, muted()));
}

void OutlineBookSection::setBook(const PlotBook& book, const std::vector<PlotChapter>& chapters,
                                 const std::vector<PlotPart>& parts, StructureTemplate structure,
                                 const OutlineContext& context) {
  book_ = book;
  content_ = outlineScopeSections(chapters, parts, structure);
  const bool accentChanged = context.accent != context_.accent;
  context_ = context;
  if (accentChanged) {
    header()->findChild<QLabel*>(QStringLiteral("bookIcon"))
        ->setPixmap(materialIconPixmap(QStringLiteral("menu_book"), context.accent, scaled(18), IconStyle::filled,
                                       devicePixelRatioF()));
    setTextColor(title_, context.accent);
  }
  setChevron(muted());
  setLook(Qt::white, withAlpha(context.accent, 0.35), 1, scaled(12));
  setIfChanged(title_, QStringLiteral("Book %1: %2").arg(book.bookNumber).arg(book.title));
  setIfChanged(count_, QStringLiteral("%1 ch").arg(chapters.size()));
  refreshBody();
}

void OutlineBookSection::fillBody() {
  if (content_.empty()) {
    dropLater(sections_);
    if (!empty_) {
      empty_ = plainLabel(QStringLiteral("No chapters yet. Use the menu above to add one."),
                          plotFont(12, QFont::Normal, true), muted(), body());
      bodyLayout_->addWidget(empty_);
    }
    return;
  }
  dropLater(empty_);
  if (!sections_) {
    sections_ = new ScopeSections(body());
    bodyLayout_->addWidget(sections_);
  }
  sections_->setSections(content_, context_);
}

void OutlineBookSection::clearBody() {
  dropLater(sections_);
  dropLater(empty_);
}

QString OutlineBookSection::titleText() const { return title_->text(); }
QString OutlineBookSection::countText() const { return count_->text(); }
QString OutlineBookSection::emptyText() const { return empty_ ? empty_->text() : QString(); }

// ---- OutlineView

OutlineView::OutlineView(PlotViewHandlers handlers, QWidget* parent)
    : PlotView(parent), handlers_(std::move(handlers)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(scaled(24), scaled(16), scaled(24), scaled(24));
  column_->setSpacing(scaled(10));

  const QColor headerInk = withAlpha(Qt::white, 0.55);
  const QFont headerFont = plotFont(10, QFont::ExtraBold, false, 1.2);
  header_ = new QWidget(content);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(scaled(28), 0, scaled(8), 0);
  headerRow->setSpacing(scaled(8));
  headerRow->addWidget(plainLabel(QStringLiteral("SCENE"), headerFont, headerInk, header_), 1);
  headerRow->addWidget(fixedCell(plainLabel(QStringLiteral("BEAT"), headerFont, headerInk, header_), 100));
  headerRow->addWidget(fixedCell(plainLabel(QStringLiteral("POV"), headerFont, headerInk, header_), 100));
  headerRow->addWidget(fixedCell(plainLabel(QStringLiteral("STATUS"), headerFont, headerInk, header_), 90));
  headerRow->addWidget(fixedCell(plainLabel(QStringLiteral("TARGET"), headerFont, headerInk, header_), 100,
                                 Qt::AlignRight | Qt::AlignVCenter));
  column_->addWidget(header_);

  ungrouped_ = new QWidget(content);
  auto* ungroupedRow = new QHBoxLayout(ungrouped_);
  ungroupedRow->setContentsMargins(scaled(4), scaled(12), 0, 0);
  ungroupedRow->addWidget(plainLabel(QStringLiteral("UNGROUPED"), headerFont, headerInk, ungrouped_));
  ungroupedRow->addStretch(1);
  auto* newPart = new QPushButton(QStringLiteral("New Part"), ungrouped_);
  newPart->setFlat(true);
  newPart->setCursor(Qt::PointingHandCursor);
  connect(newPart, &QPushButton::clicked, this, [this] {
    if (handlers_.createPart) handlers_.createPart(std::nullopt);
  });
  newPart_ = newPart;
  ungroupedRow->addWidget(newPart);
  column_->addWidget(ungrouped_);
  plotSections_ = new ScopeSections(content);
  column_->addWidget(plotSections_);
  column_->addStretch(1);
  scroll_->setWidget(content);
  outer->addWidget(scroll_);
}

void OutlineView::showPlot(const Plot& plot, StructureTemplate structure, const std::optional<Uuid>& selectedSceneId) {
  const PlotLists lists(plot);
  const OutlineContext context{&handlers_, activeAccentColor, selectedSceneId};
  const std::vector<PlotBook> books = lists.books();
  std::vector<Uuid> keys;
  for (const PlotBook& book : books) keys.push_back(book.id);
  const auto sections =
      books_.sync(column_, 1, keys, [this](const Uuid&) { return new OutlineBookSection(scroll_->widget()); });
  for (std::size_t i = 0; i < books.size(); ++i) {
    sections[i]->setBook(books[i], lists.chaptersForBook(books[i].id), lists.partsForBook(books[i].id), structure,
                         context);
  }

  const std::vector<PlotChapter> chapters = lists.chapters();
  if (newPart_->property("accent").value<QColor>() != context.accent) {
    newPart_->setProperty("accent", context.accent);
    newPart_->setIcon(materialIcon(QStringLiteral("segment"), context.accent, scaled(16)));
    setTextColor(newPart_, context.accent);
  }
  ungrouped_->setVisible(!chapters.empty() && !books.empty());
  if (chapters.empty()) {
    plotSections_->clear();
    plotSections_->hide();
  } else {
    plotSections_->show();
    plotSections_->setSections(outlineScopeSections(chapters, lists.ungroupedParts(), structure), context);
  }
}

QStringList OutlineView::columnTitles() const {
  QStringList titles;
  for (QLabel* label : header_->findChildren<QLabel*>()) titles << label->text();
  return titles;
}

namespace outline_detail {

OutlineSceneRow* findRow(const std::vector<ActSection*>& acts, const Uuid& sceneId) {
  for (ActSection* act : acts) {
    for (OutlineChapterRow* chapter : act->chapterRows()) {
      for (OutlineSceneRow* row : chapter->sceneRows()) {
        if (row->scene().id == sceneId) return row;
      }
    }
  }
  return nullptr;
}

OutlineSceneRow* findRow(const ScopeSections* sections, const Uuid& sceneId) {
  if (!sections) return nullptr;
  for (QWidget* block : sections->blocks()) {
    OutlineSceneRow* row = nullptr;
    if (auto* part = dynamic_cast<PartSection*>(block)) {
      row = findRow(part->actSections(), sceneId);
    } else if (auto* act = dynamic_cast<ActSection*>(block)) {
      row = findRow(std::vector<ActSection*>{act}, sceneId);
    }
    if (row) return row;
  }
  return nullptr;
}

}  // namespace outline_detail

OutlineSceneRow* OutlineView::sceneRowFor(const Uuid& sceneId) const {
  for (OutlineBookSection* book : books_.ordered()) {
    if (OutlineSceneRow* row = findRow(book->sections(), sceneId)) return row;
  }
  return findRow(plotSections_, sceneId);
}

}  // namespace qv::plotting
