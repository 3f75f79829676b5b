/*
 * Lays a plot out as one flat run of rows and shows them through a LazyItemArea. showPlot stores
 * the plot, the structure template and the selection; layoutRows then walks books, parts, acts,
 * chapters and scenes and rebuilds rows_, frames_ and parentOf_ from nothing. The area receives
 * one item per row in the same order and calls back with an index into rows_, so rows and items
 * have to be replaced together. A tap on a block header changes closed_ and runs the layout again.
 * Edits to the plot go out through the handlers; the view itself changes no plot data.
 */
#include "studio/planning/plotting/plot_outline_view.h"

#include "studio/events/app_event.h"
#include "studio/planning/plotting/plot_status_widgets.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace qv::plotting {

namespace outline_detail {

// These values serve as the kinds of the area's items, so each has its own widget pool, and three
// of them also name frames. The widget that make builds for a kind must be of the type that bind
// casts to for it.
enum Kind { kColumnHeader, kBook, kPart, kAct, kChapter, kScene, kNote, kUngrouped };

// Measures in logical pixels before scaling.
constexpr int kMarginX = 24;
constexpr int kTop = 16;
constexpr int kIndent = 16;
// Added per depth on the right, as kIndent is on the left, so a nested block stays inside its
// parent on both sides. At depth 2, before scaling, a block starts at 24 + 32 = 56 and ends 24 +
// 16 = 40 before the edge.
constexpr int kRightIndent = 8;
constexpr int kBlockGap = 10;     // between the outline's top-level rows
constexpr int kInnerGap = 6;      // between rows inside a block
constexpr int kBodyPadding = 8;   // below a block's last row
constexpr int kSceneRowPadding = 6;
constexpr int kSceneIndent = 24;  // a chapter's scene rows sit further in
constexpr int kCellSpacing = 8;
// Shared by the column header and the scene rows, and summed again in minimumRowWidth.
constexpr int kBeatWidth = 100, kPovWidth = 100, kStatusWidth = 90, kTargetWidth = 100;
constexpr int kMinTitleWidth = 140;  // below it the outline scrolls sideways instead of hiding titles

QColor muted(const Theme& theme) { return withAlpha(theme.ink, 0.72); }  // the faintest that still reads on the page
QFont sceneTitleFont(const Theme& theme) { return plotFont(theme, 13, QFont::DemiBold); }
QFont sceneSummaryFont(const Theme& theme) { return plotFont(theme, 12); }

// Compares the fields a scene row displays. A field added to the row has to be added here too, or
// setScene will leave its old value on screen. The id is left out because setScene stores the new
// scene in either case.
bool sameRowFace(const PlotScene& a, const PlotScene& b) {
  return a.title == b.title && a.summary == b.summary && a.beatTag == b.beatTag && a.povCharacter == b.povCharacter &&
         a.status == b.status && a.targetWordCount == b.targetWordCount;
}

QLabel* fixedCell(const Theme& theme, QLabel* label, int width,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  label->setFixedWidth(theme.scaled(width));
  label->setAlignment(alignment);
  return label;
}

QWidget* menuIcon(const Theme& theme, MenuButton* button, const QColor& color) {
  button->setIcon(materialIcon(QStringLiteral("more_vert"), color, theme.scaled(18)));
  button->setIconSize(QSize(theme.scaled(18), theme.scaled(18)));
  return button;
}

void setIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

// Calls a handler through its member pointer when both the struct and that handler are set, so a
// menu entry without a handler does nothing.
template <typename Fn, typename... Args>
void call(const PlotViewHandlers* handlers, Fn PlotViewHandlers::*member, const Args&... args) {
  if (handlers && handlers->*member) (handlers->*member)(args...);
}

// Heights have to be known before any widget exists, so they are fixed by kind. Scene rows are
// measured by OutlineSceneRow::heightFor instead; the default serves the notes.
int headerHeight(const Theme& theme, int kind) {
  switch (kind) {
    case kBook: return theme.scaled(40);
    case kPart: return theme.scaled(38);
    case kAct: return theme.scaled(36);
    case kChapter: return theme.scaled(34);
    case kColumnHeader: return theme.scaled(24);
    case kUngrouped: return theme.scaled(40);
    default: return theme.scaled(28);
  }
}

std::vector<PlotScene> scenesBySortOrder(const PlotChapter& chapter) {
  std::vector<PlotScene> scenes = chapter.scenes.value_or(std::vector<PlotScene>{});
  // The sort is stable, so scenes with the same sortOrder keep their stored order. A chapter
  // without a scene list gives an empty result.
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const PlotScene& a, const PlotScene& b) { return a.sortOrder < b.sortOrder; });
  return scenes;
}

// A widget that a recycled row binds to a key: its tap acts on the key it shows at that moment.
template <typename W, typename Make>
W* withKeyedTap(OutlineView* view, Make make) {
  // The tap callback is needed to construct the widget whose key it reads. It therefore gets a
  // shared holder, which is filled as soon as the widget exists; calling it earlier would
  // dereference null. The rowKey property is set anew at each bind, which lets one widget serve
  // many rows.
  auto holder = std::make_shared<W*>(nullptr);
  W* widget = make([holder] { return (*holder)->property("rowKey").toString(); });
  *holder = widget;
  return widget;
}

}  // namespace outline_detail

using namespace outline_detail;

std::vector<OutlineScopeSection> outlineScopeSections(const std::vector<PlotChapter>& chapters,
                                                      const std::vector<PlotPart>& parts,
                                                      StructureTemplate structure) {
  std::vector<OutlineScopeSection> sections;
  // Parts come first, in the order given, and a part without chapters still gets a section. The
  // acts of the chapters outside parts follow, each as a section with no part set: two parts and
  // loose chapters in two acts make four sections.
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

// ---- OutlineBlockHeader

OutlineBlockHeader::OutlineBlockHeader(std::shared_ptr<state::Ref> ref, std::function<void()> onToggle, bool triangle,
                                       QWidget* parent)
    : TapBox(std::move(onToggle), parent), ref_(std::move(ref)), triangle_(triangle) {
  const Theme& theme = themeOf(ref_);
  // Derived headers append their own labels to this layout after the chevron. The vertical margins
  // are zero because the row's height is imposed by the area.
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(theme.scaled(10), 0, theme.scaled(10), 0);
  row_->setSpacing(theme.scaled(8));
  chevron_ = new QLabel(this);
  chevron_->setFixedSize(theme.scaled(18), theme.scaled(18));
  row_->addWidget(chevron_);
  setChevron();
}

void OutlineBlockHeader::setExpanded(bool expanded) {
  // Each bind calls this, so an unchanged state returns before the icon is rendered again.
  if (expanded == expanded_ && chevronSet_) return;
  expanded_ = expanded;
  setChevron();
}

void OutlineBlockHeader::setChevron() {
  const Theme& theme = themeOf(ref_);
  chevronSet_ = true;
  // Chapter rows pass triangle as true and get the arrow icons; books, parts and acts get the
  // chevron pair.
  const QString name = triangle_ ? (expanded_ ? QStringLiteral("arrow_drop_down") : QStringLiteral("arrow_right"))
                                 : (expanded_ ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"));
  chevron_->setPixmap(materialIconPixmap(name, muted(theme), theme.scaled(18), IconStyle::filled, devicePixelRatioF()));
}

// ---- OutlineSceneRow

OutlineSceneRow::OutlineSceneRow(std::shared_ptr<state::Ref> ref, const PlotViewHandlers* handlers, QWidget* parent)
    : TapBox(
          [this, handlers] {
            // scene_ is read at the moment of the tap, so a recycled row selects the scene it
            // shows then and needs no rowKey.
            if (handlers && handlers->selectScene) handlers->selectScene(scene_.id);
          },
          parent),
      ref_(std::move(ref)) {
  const Theme& theme = themeOf(ref_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(theme.scaled(12), theme.scaled(kSceneRowPadding), theme.scaled(8),
                          theme.scaled(kSceneRowPadding));
  row->setSpacing(theme.scaled(kCellSpacing));
  dot_ = new Dot(theme, 6, Qt::gray, this);
  row->addWidget(dot_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(theme.scaled(2));
  title_ = elidedLabel(1, sceneTitleFont(theme), theme.ink, this);
  texts->addWidget(title_);
  summary_ = elidedLabel(1, sceneSummaryFont(theme), muted(theme), this);
  summary_->hide();
  texts->addWidget(summary_);
  row->addLayout(texts, 1);
  // The tag sits in a cell of fixed width, so hiding it for a scene without a beat does not shift
  // the columns after it.
  auto* beatCell = new QWidget(this);
  beatCell->setFixedWidth(theme.scaled(kBeatWidth));
  auto* beatRow = new QHBoxLayout(beatCell);
  beatRow->setContentsMargins(0, 0, 0, 0);
  beat_ = new BeatTag(ref_, QString(), Qt::black, beatCell);
  beatRow->addWidget(beat_);
  beatRow->addStretch(1);
  row->addWidget(beatCell);
  pov_ = fixedCell(theme, plainLabel(QString(), plotFont(theme, 12), theme.ink, this), kPovWidth);
  row->addWidget(pov_);
  auto* statusCell = new QWidget(this);
  statusCell->setFixedWidth(theme.scaled(kStatusWidth));
  auto* statusRow = new QHBoxLayout(statusCell);
  statusRow->setContentsMargins(0, 0, 0, 0);
  status_ = new StatusChip(ref_, QString(), statusCell);
  statusRow->addWidget(status_);
  // The stretch takes the rest of the cell, which leaves the chip at the left in its own width.
  statusRow->addStretch(1);
  row->addWidget(statusCell);
  target_ = fixedCell(theme, plainLabel(QString(), plotFont(theme, 12, QFont::DemiBold), theme.ink, this), kTargetWidth,
                      Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(target_);
}

void OutlineSceneRow::setScene(const PlotScene& scene, bool selected, const QColor& accent) {
  // The comparisons have to run before the members are overwritten below. A change of selection
  // alone skips the labels and just restyles the row, while a new accent counts as a change of
  // face because the beat tag is drawn with it. hasScene_ forces the first fill.
  const bool faceChanged = !hasScene_ || !sameRowFace(scene, scene_) || accent != accent_;
  const bool lookChanged = faceChanged || selected != selected_;
  scene_ = scene;
  selected_ = selected;
  accent_ = accent;
  hasScene_ = true;
  if (faceChanged) {
    dot_->setColor(statusColor(themeOf(ref_), scene.status));
    title_->setText(scene.title);
    // A summary that is present but empty still shows its line, in agreement with heightFor, which
    // reserves the space for any summary that is present.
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
  const Theme& theme = themeOf(ref_);
  // Selection wins over hover: a selected row keeps its 0.08 tint under the pointer, and a row
  // that is neither gets a fully transparent fill.
  const double tint = selected_ ? 0.08 : (isHovered() ? 0.05 : 0.0);
  setLook(withAlpha(accent_, tint), Qt::transparent, 0, theme.scaled(6));
}

QString OutlineSceneRow::titleText() const { return title_->text(); }
std::optional<QString> OutlineSceneRow::summaryText() const {
  // Asking relative to the row gives the right answer even while the row itself is hidden or off
  // screen.
  if (!summary_->isVisibleTo(this)) return std::nullopt;
  return summary_->text();
}
QString OutlineSceneRow::beatText() const { return beat_->isVisibleTo(this) ? beat_->text() : QString(); }
QString OutlineSceneRow::povText() const { return pov_->text(); }
QString OutlineSceneRow::statusText() const { return status_->text(); }
QString OutlineSceneRow::targetText() const { return target_->text(); }

int OutlineSceneRow::minimumRowWidth(const Theme& theme) {
  // The margins (12 and 8), the dot, and a spacing before each cell after the dot.
  return theme.scaled(12 + 6 + kMinTitleWidth + kBeatWidth + kPovWidth + kStatusWidth + kTargetWidth + 8) +
         5 * theme.scaled(kCellSpacing);
}

int OutlineSceneRow::heightFor(const Theme& theme, const PlotScene& scene) {
  // Repeats the constructor's margins, fonts and gap of 2, because the row is placed before its
  // widget exists; a change in one has to be made in the other. Just the presence of a summary
  // counts, not its text, which is why layoutRows can measure two sample scenes and reuse the
  // results.
  int height = 2 * theme.scaled(kSceneRowPadding) + QFontMetrics(sceneTitleFont(theme)).height();
  if (scene.summary) height += theme.scaled(2) + QFontMetrics(sceneSummaryFont(theme)).height();
  return height;
}

// ---- OutlineChapterRow

OutlineChapterRow::OutlineChapterRow(std::shared_ptr<state::Ref> ref, std::function<void()> onToggle, QWidget* parent)
    : OutlineBlockHeader(std::move(ref), std::move(onToggle), true, parent) {
  const Theme& theme = themeOf(ref_);
  number_ = plainLabel(QString(), plotFont(theme, 13, QFont::Bold), theme.ink, this);
  row_->addWidget(number_);
  title_ = plainLabel(QString(), plotFont(theme, 13, QFont::Bold), theme.ink, this);
  row_->addWidget(title_);
  summary_ = elidedLabel(1, plotFont(theme, 12, QFont::Normal, true), muted(theme), this);
  summary_->hide();
  row_->addWidget(summary_, 1, Qt::AlignVCenter);
  // With the summary hidden, this stretch keeps the number and the title at the left.
  row_->addStretch(1);
}

void OutlineChapterRow::setChapter(const PlotChapter& chapter) {
  // The chapter comes from a row whose scene list layoutRows has dropped, so chapter_ cannot be
  // used to look up scenes.
  chapter_ = chapter;
  setIfChanged(number_, QStringLiteral("%1.").arg(chapter.chapterNumber));
  setIfChanged(title_, chapter.title);
  summary_->setVisible(chapter.summary.has_value());
  summary_->setText(chapter.summary.value_or(QString()));
  setAccessibleName(QStringLiteral("%1. %2").arg(chapter.chapterNumber).arg(chapter.title));
}

void OutlineChapterRow::paintEvent(QPaintEvent* event) {
  // The base class paints first, so that the rule lies on top of the row's background. The rule
  // stays one pixel high at every scale.
  TapBox::paintEvent(event);
  // A thin rule over each chapter row.
  const Theme& theme = themeOf(ref_);
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), 1), withAlpha(theme.ink, 0.08));
}

QString OutlineChapterRow::headerText() const { return number_->text() + QLatin1Char(' ') + title_->text(); }
std::optional<QString> OutlineChapterRow::summaryText() const {
  if (!summary_->isVisibleTo(this)) return std::nullopt;
  return summary_->text();
}

// ---- ActSection

ActSection::ActSection(std::shared_ptr<state::Ref> ref, std::function<void()> onToggle, QWidget* parent)
    : OutlineBlockHeader(std::move(ref), std::move(onToggle), false, parent) {
  const Theme& theme = themeOf(ref_);
  label_ = plainLabel(QString(), plotFont(theme, 12, QFont::ExtraBold, false, 1.2), Qt::black, this);
  row_->addWidget(label_);
  description_ = elidedLabel(1, plotFont(theme, 12, QFont::Normal, true), muted(theme), this);
  row_->addWidget(description_, 1, Qt::AlignVCenter);
  row_->addStretch(1);
  count_ = plainLabel(QString(), plotFont(theme, 12), muted(theme), this);
  row_->addWidget(count_);
}

void ActSection::setGroup(const ActGroup& group, const QColor& accent) {
  // The label is recoloured when the accent differs from the last one, not at each bind.
  if (accent != accent_) {
    accent_ = accent;
    setTextColor(label_, accent);
  }
  setIfChanged(label_, group.label.toUpper());
  description_->setText(group.description);
  // Only the number of chapters is read from the group. bind depends on that, since it passes a
  // list of blank chapters of the right length.
  setIfChanged(count_, QStringLiteral("%1 chapter%2").arg(group.chapters.size()).arg(pluralS(qint64(group.chapters.size()))));
  // The accessible name keeps the label's own spelling; the upper case is for display.
  setAccessibleName(group.label);
}

QString ActSection::labelText() const { return label_->text(); }
QString ActSection::descriptionText() const { return description_->text(); }
QString ActSection::countText() const { return count_->text(); }

// ---- PartSection

PartSection::PartSection(std::shared_ptr<state::Ref> ref, std::function<void()> onToggle,
                         const PlotViewHandlers* handlers, QWidget* parent)
    : OutlineBlockHeader(std::move(ref), std::move(onToggle), false, parent), handlers_(handlers) {
  const Theme& theme = themeOf(ref_);
  icon_ = new QLabel(this);
  row_->addWidget(icon_);
  word_ = plainLabel(QStringLiteral("PART"), plotFont(theme, 10, QFont::ExtraBold, false, 1.4), Qt::black, this);
  row_->addWidget(word_);
  title_ = plainLabel(QString(), plotFont(theme, 14, QFont::Bold), theme.ink, this);
  row_->addWidget(title_);
  subtitle_ = elidedLabel(1, plotFont(theme, 12, QFont::Normal, true), muted(theme), this);
  row_->addWidget(subtitle_, 1, Qt::AlignVCenter);
  row_->addStretch(1);
  count_ = plainLabel(QString(), plotFont(theme, 12), muted(theme), this);
  row_->addWidget(count_);
  menu_ = new MenuButton(
      ref_, QStringLiteral("Part options"),
      [this] {
        // The entries capture the handlers and a copy of the part instead of this. If the row is
        // bound to another part while its menu is open, the entries still act on the part the menu
        // was built for.
        const PlotViewHandlers* handlers = handlers_;
        const PlotPart part = part_;
        return partMenuEntries([handlers, part] { call(handlers, &PlotViewHandlers::addChapterToPart, part); },
                               [handlers, part] { call(handlers, &PlotViewHandlers::renamePart, part); },
                               [handlers, part] { call(handlers, &PlotViewHandlers::deletePart, part); }, true);
      },
      this);
  row_->addWidget(menuIcon(theme, menu_, muted(theme)));
}

void PartSection::setPart(const PlotPart& part, int chapterCount, const QColor& accent) {
  part_ = part;
  // The icon is rendered in the accent colour, so it is drawn again when the accent changes and
  // left alone on other binds.
  if (accent != accent_) {
    const Theme& theme = themeOf(ref_);
    accent_ = accent;
    icon_->setPixmap(materialIconPixmap(QStringLiteral("segment"), accent, theme.scaled(16), IconStyle::filled,
                                        devicePixelRatioF()));
    setTextColor(word_, accent);
  }
  setIfChanged(title_, part.title);
  // An empty subtitle is treated like a missing one, as outlineLines does too.
  const bool subtitle = part.subtitle && !part.subtitle->isEmpty();
  subtitle_->setVisible(subtitle);
  subtitle_->setText(subtitle ? *part.subtitle : QString());
  setIfChanged(count_, QStringLiteral("%1 ch").arg(chapterCount));
  setAccessibleName(QStringLiteral("Part ") + part.title);
}

QString PartSection::titleText() const { return title_->text(); }
std::optional<QString> PartSection::subtitleText() const {
  if (!subtitle_->isVisibleTo(this)) return std::nullopt;
  return subtitle_->text();
}
QString PartSection::countText() const { return count_->text(); }

// ---- OutlineBookSection

OutlineBookSection::OutlineBookSection(std::shared_ptr<state::Ref> ref, std::function<void()> onToggle,
                                       const PlotViewHandlers* handlers, QWidget* parent)
    : OutlineBlockHeader(std::move(ref), std::move(onToggle), false, parent), handlers_(handlers) {
  const Theme& theme = themeOf(ref_);
  icon_ = new QLabel(this);
  row_->addWidget(icon_);
  title_ = plainLabel(QString(), plotFont(theme, 15, QFont::Bold), Qt::black, this);
  // Ignoring the title's width hint lets a long title be cut short instead of pushing the count
  // and the menu button out of the row.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row_->addWidget(title_, 1);
  count_ = plainLabel(QString(), plotFont(theme, 12), muted(theme), this);
  row_->addWidget(count_);
  menu_ = new MenuButton(
      ref_, QStringLiteral("Book options"),
      [this] {
        const PlotViewHandlers* handlers = handlers_;
        // The book is copied for the same reason as the part in PartSection: an open menu must not
        // follow a recycled row. The copy carries no chapter list, because layoutRows clears it in
        // the row.
        const PlotBook book = book_;
        // Held as an optional because createPart also takes none, which the New Part button passes
        // for a part outside any book.
        const std::optional<Uuid> id = book.id;
        return bookMenuEntries([handlers, id] { call(handlers, &PlotViewHandlers::createChapter, id); },
                               [handlers, id] { call(handlers, &PlotViewHandlers::createPart, id); },
                               [handlers, book] { call(handlers, &PlotViewHandlers::renameBook, book); },
                               [handlers, book] { call(handlers, &PlotViewHandlers::deleteBook, book); });
      },
      this);
  row_->addWidget(menuIcon(theme, menu_, muted(theme)));
}

void OutlineBookSection::setBook(const PlotBook& book, int chapterCount, const QColor& accent) {
  book_ = book;
  if (accent != accent_) {
    const Theme& theme = themeOf(ref_);
    accent_ = accent;
    icon_->setPixmap(materialIconPixmap(QStringLiteral("menu_book"), accent, theme.scaled(18), IconStyle::filled,
                                        devicePixelRatioF()));
    setTextColor(title_, accent);
  }
  setIfChanged(title_, QStringLiteral("Book %1: %2").arg(book.bookNumber).arg(book.title));
  setIfChanged(count_, QStringLiteral("%1 ch").arg(chapterCount));
  setAccessibleName(title_->text());
}

QString OutlineBookSection::titleText() const { return title_->text(); }
QString OutlineBookSection::countText() const { return count_->text(); }

// ---- OutlineView

struct OutlineView::Row {
  // One placed line of the outline. The kind decides which of the optionals is filled, and bind
  // and outlineLines dereference that one without a check, so layoutRows must set it before it
  // adds the row. The key starts with a letter for the kind, which keeps a chapter and a scene
  // apart whatever their ids are.
  Row(int kind, QString key, int depth) : kind(kind), key(std::move(key)), depth(depth) {}
  int kind = kNote;
  QString key;
  int depth = 0;
  // The place in content coordinates, already scaled. addRow sets both values.
  int y = 0;
  int height = 0;
  std::optional<PlotBook> book;
  std::optional<PlotPart> part;
  std::optional<ActGroup> act;  // label, description and chapters (scenes left out)
  std::optional<PlotChapter> chapter;
  std::optional<PlotScene> scene;
  // Acts use it as well: actBlock leaves the chapters of act empty and puts their number here.
  int count = 0;  // chapters of a book or part
  QString note;
};

struct OutlineView::Frame {
  // A frame spans from the top of a block's header to the end of its body padding, or to the
  // bottom of the header when the block is closed. Chapters have none.
  int kind = kBook;
  int depth = 0;
  int top = 0;
  int bottom = 0;
};

OutlineView::OutlineView(PlotViewHandlers handlers, state::Ref& ref, QWidget* parent)
    : PlotView(parent), handlers_(std::move(handlers)), ref_(ref.shared_from_this()) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  LazyItemArea::Delegate delegate;
  // Builds an empty widget for a kind; the text arrives later through bind, since the same widget
  // will show many rows. Nothing about a particular row may be captured here.
  delegate.make = [this](int kind, QWidget* content) -> QWidget* {
    const Theme& theme = themeOf(ref_);
    // Joins a key reader from withKeyedTap to toggle. The key is read when the tap happens, not
    // when the widget is made.
    auto toggler = [this](auto keyOf) { return [this, keyOf] { toggle(keyOf()); }; };
    switch (kind) {
      case kColumnHeader: {
        const QColor ink = withAlpha(theme.ink, 0.75);  // on the light page
        const QFont font = plotFont(theme, 10, QFont::ExtraBold, false, 1.2);
        auto* header = new QWidget(content);
        header->setObjectName(QStringLiteral("outlineColumnHeader"));
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(theme.scaled(28), 0, theme.scaled(8), 0);
        row->setSpacing(theme.scaled(8));
        row->addWidget(plainLabel(QStringLiteral("SCENE"), font, ink, header), 1);
        row->addWidget(fixedCell(theme, plainLabel(QStringLiteral("BEAT"), font, ink, header), kBeatWidth));
        row->addWidget(fixedCell(theme, plainLabel(QStringLiteral("POV"), font, ink, header), kPovWidth));
        row->addWidget(fixedCell(theme, plainLabel(QStringLiteral("STATUS"), font, ink, header), kStatusWidth));
        row->addWidget(fixedCell(theme, plainLabel(QStringLiteral("TARGET"), font, ink, header), kTargetWidth,
                                 Qt::AlignRight | Qt::AlignVCenter));
        return header;
      }
      case kUngrouped: {
        auto* ungrouped = new QWidget(content);
        auto* row = new QHBoxLayout(ungrouped);
        row->setContentsMargins(theme.scaled(4), theme.scaled(12), 0, 0);
        row->addWidget(plainLabel(QStringLiteral("UNGROUPED"), plotFont(theme, 10, QFont::ExtraBold, false, 1.2),
                                  withAlpha(theme.ink, 0.75), ungrouped));
        row->addStretch(1);
        auto* newPart = new QPushButton(QStringLiteral("New Part"), ungrouped);
        newPart->setObjectName(QStringLiteral("outlineNewPart"));
        newPart->setFlat(true);
        newPart->setCursor(Qt::PointingHandCursor);
        connect(newPart, &QPushButton::clicked, this, [this] {
          // No book id is passed, which asks for a part that stands outside the books.
          if (handlers_.createPart) handlers_.createPart(std::nullopt);
        });
        row->addWidget(newPart);
        return ungrouped;
      }
      case kBook:
        // withKeyedTap runs this lambda before it returns, so the references to content and
        // toggler are still valid. The tap callback outlives the call and holds copies instead.
        return withKeyedTap<OutlineBookSection>(
            this, [&](auto keyOf) { return new OutlineBookSection(ref_, toggler(keyOf), &handlers_, content); });
      case kPart:
        return withKeyedTap<PartSection>(
            this, [&](auto keyOf) { return new PartSection(ref_, toggler(keyOf), &handlers_, content); });
      case kAct:
        return withKeyedTap<ActSection>(this,
                                        [&](auto keyOf) { return new ActSection(ref_, toggler(keyOf), content); });
      case kChapter:
        return withKeyedTap<OutlineChapterRow>(
            this, [&](auto keyOf) { return new OutlineChapterRow(ref_, toggler(keyOf), content); });
      // Scene rows do not open or close, so they need no keyed tap and get the handlers directly.
      case kScene: return new OutlineSceneRow(ref_, &handlers_, content);
      default: {
        auto* note = plainLabel(QString(), plotFont(theme, 12, QFont::Normal, true), muted(theme), content);
        note->setContentsMargins(theme.scaled(10), 0, 0, 0);
        return note;
      }
    }
  };
  delegate.bind = [this](std::size_t index, QWidget* widget) { bind(index, widget); };
  delegate.paintBackground = [this](QPainter& painter, const QRect& exposed) { paintFrames(painter, exposed); };
  area_ = new LazyItemArea(std::move(delegate), this);
  // A table: narrower than its columns need, it scrolls sideways.
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  outer->addWidget(area_);
}

// Defined after Row and Frame are complete, because destroying rows_ and frames_ needs their full
// types.
OutlineView::~OutlineView() = default;

void OutlineView::showPlot(const Plot& plot, StructureTemplate structure, const std::optional<Uuid>& selectedSceneId) {
  // Compared before the member is overwritten. A reload with the same selection leaves the scroll
  // position alone, and clearing the selection reveals nothing.
  const bool newSelection = selectedSceneId && selectedSceneId != selectedSceneId_;
  plot_ = plot;
  structure_ = structure;
  selectedSceneId_ = selectedSceneId;
  accent_ = themeOf(ref_).accent;
  layoutRows();
  // Comes after layoutRows, as the area can find a scene only once its item has been set. A scene
  // inside a closed block has no row, and the call then does nothing.
  if (newSelection) revealScene(*selectedSceneId);
}

// Runs for each new plot and each toggle. y moves down the content as rows are added, and the
// nested lambdas follow the nesting of the plot. What lies inside a closed block is not laid out
// at all, so it is missing from rows_ and from parentOf_.
void OutlineView::layoutRows() {
  const Theme& theme = themeOf(ref_);
  rows_.clear();
  frames_.clear();
  parentOf_.clear();
  const PlotLists lists(plot_);
  int y = theme.scaled(kTop);
  // Scene rows come in two heights, so the fonts are measured twice per layout instead of once per
  // scene. The empty summary below is enough, because heightFor checks for its presence.
  const int plainScene = OutlineSceneRow::heightFor(theme, PlotScene{});
  PlotScene withSummary{};
  withSummary.summary = QString();
  const int summaryScene = OutlineSceneRow::heightFor(theme, withSummary);
  std::vector<QString> parents;  // the open blocks around the row being placed
  auto addRow = [&](Row row, int gapAfter) {
    row.y = y;
    row.height = row.kind != kScene ? headerHeight(theme, row.kind) : row.scene->summary ? summaryScene : plainScene;
    // Links the row to the innermost open block around it. Rows at the top level get no entry,
    // which ends the climb in toggle.
    if (!parents.empty() && !row.key.isEmpty()) parentOf_[row.key] = parents.back();
    y += row.height + gapAfter;
    rows_.push_back(std::move(row));
  };
  // closed_ lists the exceptions, so a block seen for the first time starts open.
  auto isOpen = [&](const QString& key) { return !closed_.count(key); };
  // A block: its header, then (open) its body and a padding, with its card behind both.
  auto block = [&](int frameKind, Row header, auto&& body) {
    const int top = y;
    // Key and depth are copied here because the header is moved away in the next call.
    const QString key = header.key;
    const int depth = header.depth;
    addRow(std::move(header), 0);
    if (isOpen(key)) {
      parents.push_back(key);
      y += theme.scaled(kInnerGap);
      body();
      parents.pop_back();
      // The padding takes in a gap already left above it. Before scaling, a body that ends with a
      // gap of 6 gets 2 more and so 8 in all, and a body without rows also comes to 6 + 2 = 8.
      y += theme.scaled(kBodyPadding) - theme.scaled(kInnerGap);
    }
    // The frame is recorded after the body, when the block's bottom is known. A negative kind,
    // which chapters pass, means no frame.
    if (frameKind >= 0) frames_.push_back({frameKind, depth, top, y});
  };
  auto chapterBlock = [&](const PlotChapter& chapter, int depth) {
    Row header(kChapter, QStringLiteral("c") + chapter.id.toString(), depth);
    header.chapter = chapter;
    // Each scene gets a row of its own, so the header does not carry the list along into every
    // bind.
    header.chapter->scenes.reset();
    block(-1, std::move(header), [&] {
      for (const PlotScene& scene : scenesBySortOrder(chapter)) {
        // revealScene, sceneRowFor and revealSceneRow build the same key from a scene id and have
        // to change together with this line.
        Row row(kScene, QStringLiteral("s") + scene.id.toString(), depth + 1);
        row.scene = scene;
        addRow(std::move(row), theme.scaled(2));
      }
    });
  };
  auto actBlock = [&](const ActGroup& group, const QString& scope, int depth) {
    // An act is keyed by its scope and label, the scope being the book and part ids around it. The
    // same act label under two parts therefore gives two keys, and closing one leaves the other
    // open. Labels have to differ within one scope.
    Row header(kAct, QStringLiteral("a") + scope + QLatin1Char(':') + group.label, depth);
    header.act = ActGroup{group.label, group.description, {}};
    header.count = static_cast<int>(group.chapters.size());
    block(kAct, std::move(header), [&] {
      for (const PlotChapter& chapter : group.chapters) chapterBlock(chapter, depth + 1);
    });
  };
  auto scopeBlocks = [&](const std::vector<OutlineScopeSection>& sections, const QString& scope, int depth,
                         int gap) {
    for (const OutlineScopeSection& section : sections) {
      if (section.part) {
        Row header(kPart, QStringLiteral("p") + scope + QLatin1Char(':') + section.part->id.toString(), depth);
        header.part = section.part;
        header.count = section.chapterCount;
        const QString partScope = scope + QLatin1Char(':') + section.part->id.toString();
        block(kPart, std::move(header), [&] {
          // A part without acts still opens to a note, so its body is not blank.
          if (section.acts.empty()) {
            Row note(kNote, QStringLiteral("e") + partScope, depth + 1);
            note.note = QStringLiteral("No chapters in this part yet.");
            addRow(std::move(note), theme.scaled(kInnerGap));
          }
          for (const ActGroup& group : section.acts) {
            actBlock(group, partScope, depth + 1);
            y += theme.scaled(kInnerGap);
          }
        });
      } else {
        actBlock(section.act, scope, depth);
      }
      // The caller chooses the gap: the small one between blocks inside a book, the larger one
      // between blocks at the top level.
      y += gap;
    }
  };

  addRow(Row(kColumnHeader, QStringLiteral("h"), 0), theme.scaled(kBlockGap));
  const std::vector<PlotBook> books = lists.books();
  for (const PlotBook& book : books) {
    const std::vector<PlotChapter> chapters = lists.chaptersForBook(book.id);
    Row header(kBook, QStringLiteral("b") + book.id.toString(), 0);
    header.book = book;
    header.book->chapters.reset();
    // The count is stored in the header because a closed book lays out no chapters that could be
    // counted.
    header.count = static_cast<int>(chapters.size());
    const QString scope = book.id.toString();
    block(kBook, std::move(header), [&] {
      // This runs inside the body, so a closed book skips the grouping of its chapters.
      const auto sections = outlineScopeSections(chapters, lists.partsForBook(book.id), structure_);
      // The sections include parts, so a book that holds nothing but empty parts shows those parts
      // with their own notes and not this one.
      if (sections.empty()) {
        Row note(kNote, QStringLiteral("e") + scope, 1);
        note.note = QStringLiteral("No chapters yet. Use the menu above to add one.");
        addRow(std::move(note), theme.scaled(kInnerGap));
      }
      scopeBlocks(sections, scope, 1, theme.scaled(kInnerGap));
    });
    y += theme.scaled(kBlockGap);
  }
  const std::vector<PlotChapter> chapters = lists.chapters();
  if (!chapters.empty()) {
    // The UNGROUPED row separates these chapters from the books above; in a plot without books it
    // is left out. The scope below is empty, so the keys here carry no book id.
    if (!books.empty()) addRow(Row(kUngrouped, QStringLiteral("u"), 0), theme.scaled(kBlockGap));
    scopeBlocks(outlineScopeSections(chapters, lists.ungroupedParts(), structure_), QString(), 0,
                theme.scaled(kBlockGap));
  }

  // A closed block whose record went away starts open when it comes back.
  std::set<QString> present;
  for (const Row& row : rows_) present.insert(row.key);
  // The header of a closed block is still a row as long as its parent is open, so its key
  // survives. Keys without a row are dropped, which also keeps closed_ from growing with deleted
  // records.
  std::erase_if(closed_, [&](const QString& key) { return !present.count(key); });

  std::vector<LazyItem> items;
  items.reserve(rows_.size());
  int widest = 0;
  for (const Row& row : rows_) {
    // A scene at depth 3, before scaling, starts at 24 + 48 + 24 = 96 and ends 24 + 24 = 48 before
    // the content's edge. The negative width below tells the area to stretch the item that far.
    int left = theme.scaled(kMarginX) + row.depth * theme.scaled(kIndent);
    if (row.kind == kScene) left += theme.scaled(kSceneIndent);
    const int right = theme.scaled(kMarginX) + row.depth * theme.scaled(kRightIndent);
    // The UNGROUPED row counts as focusable for the sake of its button: the area hands the focus
    // to a child when the row takes none.
    const bool focusable = row.kind != kColumnHeader && row.kind != kNote;
    items.push_back({row.kind, row.key, QRect(left, row.y, -right, row.height), focusable});
    // The widest scene row sets the content's least width. The scene above needs 96 + 596 + 48 =
    // 740, and a narrower viewport scrolls sideways. Without scenes this stays 0 and the content
    // takes the viewport's width.
    if (row.kind == kScene) widest = std::max(widest, left + OutlineSceneRow::minimumRowWidth(theme) + right);
  }
  area_->setItems(std::move(items), QSize(widest, y + theme.scaled(kMarginX)));
}

void OutlineView::toggle(const QString& key) {
  if (closed_.count(key)) {
    closed_.erase(key);
  } else {
    closed_.insert(key);
    // The blocks inside start open when this one opens again.
    std::erase_if(closed_, [&](const QString& inner) {
      // Climbs from a closed block through its parents. When a book is closed, an act closed
      // earlier inside one of its parts is reached by way of the part and forgotten. This has to
      // happen before layoutRows, which clears parentOf_ and leaves the inner rows out.
      for (auto it = parentOf_.find(inner); it != parentOf_.end(); it = parentOf_.find(it->second)) {
        if (it->second == key) return true;
      }
      return false;
    });
  }
  layoutRows();
}

void OutlineView::bind(std::size_t index, QWidget* widget) {
  const Row& row = rows_[index];
  // Set at every bind, because the tap callbacks from withKeyedTap read it to learn which block to
  // toggle.
  widget->setProperty("rowKey", row.key);
  // The cast succeeds for books, parts, acts and chapters, the rows with a chevron, and gives null
  // for the others.
  if (auto* header = dynamic_cast<OutlineBlockHeader*>(widget)) header->setExpanded(!closed_.count(row.key));
  switch (row.kind) {
    case kBook: static_cast<OutlineBookSection*>(widget)->setBook(*row.book, row.count, accent_); break;
    case kPart: static_cast<PartSection*>(widget)->setPart(*row.part, row.count, accent_); break;
    case kAct: {
      ActGroup group = *row.act;
      // setGroup reads the length of this list and nothing in it, so blank chapters restore the
      // count that the row kept as a number.
      group.chapters.resize(static_cast<std::size_t>(row.count));
      static_cast<ActSection*>(widget)->setGroup(group, accent_);
      break;
    }
    case kChapter: static_cast<OutlineChapterRow*>(widget)->setChapter(*row.chapter); break;
    case kScene:
      static_cast<OutlineSceneRow*>(widget)->setScene(*row.scene, selectedSceneId_ && *selectedSceneId_ == row.scene->id,
                                                      accent_);
      break;
    case kUngrouped: {
      auto* newPart = widget->findChild<QPushButton*>(QStringLiteral("outlineNewPart"));
      // This row has no class of its own to remember the accent, so the button keeps it as a
      // property. A new button has none and reads back an invalid colour, which differs from the
      // accent and so gets styled the first time.
      if (newPart->property("accent").value<QColor>() != accent_) {
        newPart->setProperty("accent", accent_);
        newPart->setIcon(materialIcon(QStringLiteral("segment"), accent_, themeOf(ref_).scaled(16)));
        setTextColor(newPart, accent_);
      }
      break;
    }
    case kNote: setIfChanged(static_cast<QLabel*>(widget), row.note); break;
    // The column header has fixed text and needs nothing here.
    default: break;
  }
}

void OutlineView::paintFrames(QPainter& painter, const QRect& exposed) {
  const Theme& theme = themeOf(ref_);
  painter.setRenderHint(QPainter::Antialiasing);
  const int width = area_->content()->width();
  for (const Frame& frame : frames_) {
    // Frames wholly above or below the exposed strip are skipped, so a scroll step draws few of
    // them.
    if (frame.bottom < exposed.top() || frame.top > exposed.bottom()) continue;
    // The same sums as in layoutRows, so a card's sides line up with its header row. A change to
    // the indents there has to be repeated here.
    const int left = theme.scaled(kMarginX) + frame.depth * theme.scaled(kIndent);
    const int right = width - theme.scaled(kMarginX) - frame.depth * theme.scaled(kRightIndent);
    // Half a pixel inwards puts the centre of the one-pixel outline in the middle of a pixel; on
    // the boundary, antialiasing would spread it over two.
    const QRectF box = QRectF(left, frame.top, right - left, frame.bottom - frame.top).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (frame.kind) {
      case kBook:
        painter.setPen(QPen(withAlpha(accent_, 0.35), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, theme.scaled(12), theme.scaled(12));
        break;
      case kPart:
        painter.setPen(QPen(withAlpha(accent_, 0.25), 1));
        painter.setBrush(withAlpha(Qt::white, 0.96));
        painter.drawRoundedRect(box, theme.scaled(10), theme.scaled(10));
        break;
      // Acts arrive here, the one remaining kind for which layoutRows records a frame.
      default:
        painter.setPen(QPen(withAlpha(theme.ink, 0.08), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, theme.scaled(10), theme.scaled(10));
        break;
    }
  }
}

void OutlineView::revealScene(const Uuid& sceneId) { area_->reveal(QStringLiteral("s") + sceneId.toString()); }

OutlineSceneRow* OutlineView::sceneRowFor(const Uuid& sceneId) const {
  // The cast holds because keys starting with this letter belong to scene rows alone. A scene
  // without a widget gives null, be it scrolled away, inside a closed block or unknown.
  return static_cast<OutlineSceneRow*>(area_->shownWidget(QStringLiteral("s") + sceneId.toString()));
}

OutlineSceneRow* OutlineView::revealSceneRow(const Uuid& sceneId) {
  return static_cast<OutlineSceneRow*>(area_->reveal(QStringLiteral("s") + sceneId.toString()));
}

QWidget* OutlineView::revealLine(int line) {
  if (line < 0 || line >= int(rows_.size())) return nullptr;
  // Line numbers are positions in rows_, the same ones outlineLines and lineOf use. They change
  // when a block opens or closes, so a stored number does not survive a toggle.
  return area_->reveal(rows_[std::size_t(line)].key);
}

QStringList OutlineView::columnTitles() const { return {"SCENE", "BEAT", "POV", "STATUS", "TARGET"}; }

// Writes the outline as text from rows_ and not from widgets, so rows that are scrolled out of
// view are included, while the insides of closed blocks are not. Each row gives one line, indented
// by two spaces per depth.
QStringList OutlineView::outlineLines() const {
  QStringList lines;
  for (const Row& row : rows_) {
    // Worked out for every row, but used by the block headers alone.
    const QString mark = closed_.count(row.key) ? QStringLiteral("▸ ") : QStringLiteral("▾ ");
    QString text;
    switch (row.kind) {
      case kColumnHeader: text = columnTitles().join(QStringLiteral(" | ")); break;
      case kUngrouped: text = QStringLiteral("UNGROUPED · New Part"); break;
      case kBook:
        text = mark + QStringLiteral("Book %1: %2 · %3 ch").arg(row.book->bookNumber).arg(row.book->title).arg(row.count);
        break;
      case kPart: {
        text = mark + QStringLiteral("PART ") + row.part->title;
        if (row.part->subtitle && !row.part->subtitle->isEmpty()) text += QStringLiteral(" · ") + *row.part->subtitle;
        text += QStringLiteral(" · %1 ch").arg(row.count);
        break;
      }
      case kAct:
        text = mark + row.act->label.toUpper();
        if (!row.act->description.isEmpty()) text += QStringLiteral(" · ") + row.act->description;
        text += QStringLiteral(" · %1 chapter%2").arg(row.count).arg(pluralS(qint64(row.count)));
        break;
      case kChapter:
        text = mark + QStringLiteral("%1. %2").arg(row.chapter->chapterNumber).arg(row.chapter->title);
        if (row.chapter->summary) text += QStringLiteral(" · ") + *row.chapter->summary;
        break;
      case kScene: {
        const PlotScene& scene = *row.scene;
        text = scene.title;
        if (scene.summary) text += QStringLiteral(" / ") + *scene.summary;
        text += QStringLiteral(" | ") + scene.beatTag.value_or(QString()) + QStringLiteral(" | ") +
                scene.povCharacter.value_or(QStringLiteral("—")) + QStringLiteral(" | ") + statusLabel(scene.status) +
                QStringLiteral(" | ") + (scene.targetWordCount ? fmt(*scene.targetWordCount) : QStringLiteral("—"));
        break;
      }
      default: text = row.note; break;
    }
    lines << QString(row.depth * 2, QLatin1Char(' ')) + text;
  }
  return lines;
}

int OutlineView::lineOf(const QString& prefix) const {
  const QStringList lines = outlineLines();
  for (int i = 0; i < lines.size(); ++i) {
    QString text = lines[i].trimmed();
    // The mark and its space are two characters, so a caller can search for the plain text without
    // knowing whether the block is open.
    if (text.startsWith(QStringLiteral("▾ ")) || text.startsWith(QStringLiteral("▸ "))) text = text.mid(2);
    // The first match wins. With no match the answer is -1, which revealLine turns into null.
    if (text.startsWith(prefix)) return i;
  }
  return -1;
}

}  // namespace qv::plotting
