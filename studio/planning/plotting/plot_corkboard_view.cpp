/*
 * Lays a plot out from left to right as dividers, chapter heads, scene cards and tiles, and lets a
 * lazy scroll area ask for the widgets. showPlot turns the plot into two parallel lists: items
 * with a key and a rectangle, and entries with the records behind them. The area's make callback
 * creates a blank widget for a kind, and bind fills it from the entry at the same index.
 * Rectangles are computed before any widget exists, so each heightFor has to measure text exactly
 * as its widget later shows it. Taps and menu choices leave through the handlers.
 */
#include "studio/planning/plotting/plot_corkboard_view.h"

#include "platform/async/clock.h"
#include "platform/state/clock_provider.h"
#include "studio/events/app_event.h"
#include "studio/planning/plotting/plot_status_widgets.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <variant>

namespace qv::plotting {

namespace corkboard_detail {

const QColor kWhite(255, 255, 255);
// The board sits on the studio's light page: its text takes the palette's ink, its secondary text the
// ink faded no further than still reads on the page and on a card.
QColor ink(const Theme& theme, double alpha = 1.0) { return withAlpha(theme.ink, alpha); }
// The accent as text on the page, darkened where the bare accent would not read.
QColor boardAccentInk(const QColor& accent, const QWidget* on) { return readableOn(accent, on->palette().color(QPalette::Window), 5.0); }

// Calls a handler only if one is set, since calling an empty std::function throws. Callers can
// thus leave out handlers they do not support.
template <typename Fn, typename... Args>
void run(const Fn& fn, const Args&... args) {
  if (fn) fn(args...);
}

// Compares the fields a card displays, plus the id. Scenes that differ in sortOrder alone count as
// the same, because the order moves the card without changing what is on it. A field newly shown
// on the card has to be added here, or setScene will leave the old text standing.
bool sameFace(const PlotScene& a, const PlotScene& b) {
  return a.id == b.id && a.sceneNumber == b.sceneNumber && a.title == b.title && a.summary == b.summary &&
         a.povCharacter == b.povCharacter && a.beatTag == b.beatTag && a.status == b.status &&
         a.targetWordCount == b.targetWordCount;
}

// Builds an item's key from a letter and a record's id: b for a book, p for a part, c for a
// chapter head, s for a scene and a for an "Add scene" tile. The letter is needed because a head
// and its tile share the chapter's id and would otherwise collide.
QString key(char kind, const Uuid& id) { return QLatin1Char(kind) + id.toString(); }

// The board's measures, in logical pixels before scaling.
constexpr int kBoardMargin = 24;
// At a scale of 1, a card's text is 260 - 2 * 12 = 236 pixels wide, and neighbouring columns start
// 260 + 20 = 280 pixels apart.
constexpr int kColumnWidth = 260;
constexpr int kColumnGap = 20;
constexpr int kDividerGap = 12;
constexpr int kCardGap = 10;
constexpr int kAddSceneHeight = 56;
constexpr int kCardPaddingX = 12;
constexpr int kCardPaddingY = 10;
constexpr int kCardSpacing = 6;
constexpr int kHeadRow = 28;
constexpr int kHeadSpacing = 8;

QFont cardNumberFont(const Theme& theme) { return plotFont(theme, 11, QFont::Bold, false, 0.5); }
QFont cardTitleFont(const Theme& theme) { return plotFont(theme, 14, QFont::Bold); }
QFont cardSummaryFont(const Theme& theme) { return plotFont(theme, 12); }
QFont cardFooterFont(const Theme& theme) { return plotFont(theme, 11); }
QFont headNumberFont(const Theme& theme) { return plotFont(theme, 11, QFont::ExtraBold, false, 1.2); }
QFont headTitleFont(const Theme& theme) {
  QFont font = plotFont(theme, 18, QFont::Bold);
  font.setFamily(headingFontFamily());
  return font;
}
QFont headCountFont(const Theme& theme) { return plotFont(theme, 12); }
int lineHeight(const QFont& font) { return QFontMetrics(font).lineSpacing(); }
int cardTextWidth(const Theme& theme) { return theme.scaled(kColumnWidth) - 2 * theme.scaled(kCardPaddingX); }
// Takes the tallest of the status dot, the number and a beat tag, even for a scene that has no
// tag. Such a card may be given slightly more height than it needs, which the stretch at its foot
// absorbs.
int cardHeaderHeight(const Theme& theme) {
  return std::max({theme.scaled(8), lineHeight(cardNumberFont(theme)), BeatTag::tagHeight(theme)});
}
int cardFooterHeight(const Theme& theme) { return std::max(theme.scaled(13), lineHeight(cardFooterFont(theme))); }

// The divider's label: its text turned a quarter counter-clockwise, read from bottom to top.
class RotatedLabelButton : public MenuButton {
 public:
  RotatedLabelButton(std::shared_ptr<state::Ref> ref, bool boxed, std::function<std::vector<MenuEntry>()> entries,
                     QWidget* parent)
      : MenuButton(std::move(ref), QString(), std::move(entries), parent), boxed_(boxed) {
    const Theme& theme = themeOf(ref_);
    setFont(plotFont(theme, boxed ? 10 : 11, QFont::ExtraBold, false, 1.0));
  }
  void setLabel(const QString& text, const QColor& color) {
    const Theme& theme = themeOf(ref_);
    text_ = text;
    color_ = color;
    const QFontMetrics metrics(font());
    // The sides are swapped because the text is drawn turned: the line height gives the width and
    // the text's length gives the height. The length is capped, so at a scale of 1 a text 400
    // pixels long gives min(420, 300) = 300, and paintEvent elides it to the 280 pixels left
    // between the paddings.
    setFixedSize(metrics.lineSpacing() + theme.scaled(10),
                 std::min(metrics.horizontalAdvance(text) + theme.scaled(20), theme.scaled(300)));
    setAccessibleName(text);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(ref_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(boxed_ ? QPen(withAlpha(color_, 0.35), 1) : QPen(Qt::NoPen));
    painter.setBrush(withAlpha(color_, boxed_ ? 0.08 : 0.14));
    // The half-pixel inset puts the centre of the one-pixel outline inside the widget, so its
    // outer half is not clipped at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.scaled(6), theme.scaled(6));
    // Moving the origin to the bottom-left corner before turning makes x run up the widget and y
    // run across it from left to right. The text rectangle below therefore uses height() for its
    // length and width() for its thickness.
    painter.translate(0, height());
    painter.rotate(-90);
    const QRect turned(theme.scaled(10), 0, height() - theme.scaled(20), width());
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

// A tappable tile in two forms: the large one stacks its icon above the text and is lightly
// filled, the small one sets them side by side and has no fill until hovered. The icon and the
// accent colours are missing until setAccent is called, so bind has to do that for each tile.
class AddTile : public TapBox {
 public:
  AddTile(std::shared_ptr<state::Ref> ref, const QString& icon, const QString& text, bool large,
          std::function<void()> onTap, QWidget* parent)
      : TapBox(std::move(onTap), parent), ref_(std::move(ref)), iconName_(icon), large_(large) {
    const Theme& theme = themeOf(ref_);
    // The cast gives the conditional a common type, as pointers to the two layout classes do not
    // convert to each other.
    auto* box = large ? static_cast<QBoxLayout*>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    box->setAlignment(Qt::AlignCenter);
    box->setSpacing(theme.scaled(6));
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    label_ = plainLabel(text, plotFont(theme, 13, QFont::DemiBold), ink(theme), this);
    label_->setAlignment(Qt::AlignCenter);
    box->addWidget(icon_);
    box->addWidget(label_);
    setAccessibleName(text);
  }
  void setAccent(const QColor& accent) {
    // accent_ starts as an invalid colour, so the first real accent gets past this test and draws
    // the icon. Later binds with the same accent stop here.
    if (accent == accent_) return;
    const Theme& theme = themeOf(ref_);
    accent_ = accent;
    icon_->setPixmap(
        materialIconPixmap(iconName_, accent, theme.scaled(large_ ? 28 : 18), IconStyle::filled, devicePixelRatioF()));
    setTextColor(label_, boardAccentInk(accent, this));
    // Fill and outline also depend on the accent, so they are reapplied here without waiting for
    // the pointer to move.
    hoverChanged();
  }
  QString text() const { return label_->text(); }
  // The chapter an "Add scene" tile adds to, set each time the tile is handed a column.
  PlotChapter chapter;

 protected:
  void hoverChanged() override {
    const Theme& theme = themeOf(ref_);
    setLook(large_ ? ink(theme, isHovered() ? 0.06 : 0.03) : withAlpha(accent_, isHovered() ? 0.08 : 0.0),
            withAlpha(accent_, large_ ? 0.35 : 0.30), 1, theme.scaled(10));
  }

 private:
  std::shared_ptr<state::Ref> ref_;
  QString iconName_;
  bool large_;
  QColor accent_;
  QLabel* icon_;
  QLabel* label_;
};

}  // namespace corkboard_detail

using namespace corkboard_detail;

// ---- SceneIndexCard

SceneIndexCard::SceneIndexCard(std::shared_ptr<state::Ref> ref, std::function<void(const Uuid&)> onTap, Clock& clock,
                               QWidget* parent)
    : TapBox([this, onTap = std::move(onTap)] { run(onTap, scene_.id); }, parent),
      ref_(std::move(ref)),
      fade_(std::make_unique<HoverFade>(clock, std::chrono::milliseconds(150), [this] { restyle(); })) {
  // Creates the labels empty, leaving the scene's content to setScene. The tap callback above
  // reads scene_ when the tap happens, so a card that has been handed another scene reports the
  // one it now shows.
  const Theme& theme = themeOf(ref_);
  setObjectName(QStringLiteral("sceneIndexCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(theme.scaled(kCardPaddingX), theme.scaled(kCardPaddingY), theme.scaled(kCardPaddingX),
                             theme.scaled(kCardPaddingY));
  column->setSpacing(theme.scaled(kCardSpacing));

  auto* header = new QHBoxLayout;
  header->setSpacing(theme.scaled(6));
  dot_ = new Dot(theme, 8, Qt::gray, this);
  header->addWidget(dot_);
  number_ = plainLabel(QString(), cardNumberFont(theme), ink(theme, 0.75), this);
  header->addWidget(number_);
  header->addStretch(1);
  beat_ = new BeatTag(ref_, QString(), Qt::white, this);
  beat_->hide();
  header->addWidget(beat_);
  column->addLayout(header);

  title_ = elidedLabel(2, cardTitleFont(theme), ink(theme), this);
  column->addWidget(title_);
  summary_ = elidedLabel(3, cardSummaryFont(theme), ink(theme, 0.8), this);
  summary_->hide();
  column->addWidget(summary_);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(theme.scaled(4));
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(QStringLiteral("person"), ink(theme, 0.6), theme.scaled(13), IconStyle::filled,
                                     devicePixelRatioF()));
  povIcon_ = icon;
  footer->addWidget(povIcon_);
  pov_ = plainLabel(QString(), cardFooterFont(theme), ink(theme, 0.75), this);
  footer->addWidget(pov_, 1);
  target_ = plainLabel(QString(), plotFont(theme, 11, QFont::DemiBold), ink(theme, 0.75), this);
  target_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  footer->addWidget(target_);
  column->addLayout(footer);
  column->addStretch(1);
}

SceneIndexCard::~SceneIndexCard() = default;

// Adds up the height the card's layout will take: the padding, the header, the title, the footer
// and the gaps between them. At a scale of 1 the padding and gaps come to 2 * 10 + 6 + 6 = 32, and
// a summary adds another gap of 6 plus its lines, counted up to three. A change to the
// constructor's margins, spacing or fonts has to be repeated here, or cards will be cut off or
// leave holes.
int SceneIndexCard::heightFor(const Theme& theme, const PlotScene& scene) {
  const int width = cardTextWidth(theme);
  int height = 2 * theme.scaled(kCardPaddingY) + cardHeaderHeight(theme) + theme.scaled(kCardSpacing) +
               ElidedLabel::linesFor(scene.title, cardTitleFont(theme), width, 2) * lineHeight(cardTitleFont(theme)) +
               theme.scaled(kCardSpacing) + cardFooterHeight(theme);
  if (scene.summary && !scene.summary->isEmpty()) {
    height += theme.scaled(kCardSpacing) + ElidedLabel::linesFor(*scene.summary, cardSummaryFont(theme), width, 3) *
                                               lineHeight(cardSummaryFont(theme));
  }
  return height;
}

void SceneIndexCard::setScene(const PlotScene& scene, bool selected, const QColor& accent) {
  // A card handed over from another scene starts without the fade of the one before.
  if (hasScene_ && scene.id != scene_.id) fade_->settle(isHovered());
  // The differences are worked out before the stored copies are overwritten, as afterwards nothing
  // would differ. The accent belongs to the face because the beat tag is coloured with it, while a
  // change of selection alone needs only new card colours and leaves the labels untouched.
  const bool faceChanged = !hasScene_ || !sameFace(scene, scene_) || accent != accent_;
  const bool lookChanged = faceChanged || selected != selected_;
  scene_ = scene;
  selected_ = selected;
  accent_ = accent;
  hasScene_ = true;
  if (faceChanged) {
    dot_->setColor(statusColor(themeOf(ref_), scene.status));
    number_->setText(QStringLiteral("Scene %1").arg(scene.sceneNumber));
    beat_->setVisible(scene.beatTag.has_value());
    if (scene.beatTag) beat_->setTag(*scene.beatTag, accent);
    title_->setText(scene.title);
    // The same line counts the board placed the card with.
    const Theme& theme = themeOf(ref_);
    title_->setFixedHeight(ElidedLabel::linesFor(scene.title, cardTitleFont(theme), cardTextWidth(theme), 2) *
                           lineHeight(cardTitleFont(theme)));
    const bool summary = scene.summary && !scene.summary->isEmpty();
    summary_->setText(summary ? *scene.summary : QString());
    summary_->setVisible(summary);
    if (summary) {
      summary_->setFixedHeight(ElidedLabel::linesFor(*scene.summary, cardSummaryFont(theme), cardTextWidth(theme), 3) *
                               lineHeight(cardSummaryFont(theme)));
    }
    povIcon_->setVisible(scene.povCharacter.has_value());
    pov_->setText(scene.povCharacter.value_or(QString()));
    // The test is for a target being present, so a target of zero is still shown here, whereas a
    // chapter's head leaves out a total of zero.
    target_->setText(scene.targetWordCount ? fmt(*scene.targetWordCount) + QLatin1Char('w') : QString());
    setAccessibleName(QStringLiteral("Scene %1: %2").arg(scene.sceneNumber).arg(scene.title));
  }
  if (lookChanged) restyle();
}

// The card's colours are not set here: the pointer only steers the fade, which calls restyle
// through the callback given in the constructor.
void SceneIndexCard::hoverChanged() { fade_->setHovered(isHovered()); }

// Mixes the resting and hovered colours by the fade's value, with separate pairs for a selected
// and an unselected card. The outline's width of 2 or 1 follows the selection and does not fade.
void SceneIndexCard::restyle() {
  const Theme& theme = themeOf(ref_);
  const double t = fade_->value();
  if (selected_) {
    setLook(blend(withAlpha(accent_, 0.15), withAlpha(accent_, 0.22), t),
            blend(withAlpha(accent_, 0.6), withAlpha(accent_, 0.8), t), 2, theme.scaled(10));
  } else {
    setLook(blend(withAlpha(kWhite, 0.75), kWhite, t), blend(ink(theme, 0.12), ink(theme, 0.25), t), 1,
            theme.scaled(10));
  }
}

QString SceneIndexCard::numberText() const { return number_->text(); }
QString SceneIndexCard::titleText() const { return title_->text(); }
// isVisibleTo asks whether the label is shown within the card, so the answer holds even while the
// card itself is not on screen. The beat tag and the act pill are read in the same way.
QString SceneIndexCard::summaryText() const { return summary_->isVisibleTo(this) ? summary_->text() : QString(); }
QString SceneIndexCard::povText() const { return pov_->text(); }
QString SceneIndexCard::targetText() const { return target_->text(); }
const BeatTag* SceneIndexCard::beatTag() const { return beat_->isVisibleTo(this) ? beat_ : nullptr; }
QColor SceneIndexCard::dotColor() const { return dot_->color(); }

// ---- ChapterColumn

ChapterColumn::ChapterColumn(std::shared_ptr<state::Ref> ref, const PlotViewHandlers& handlers, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), handlers_(handlers) {
  // Holds only the head of a column: the number row, the title and the scene count. The scene
  // cards and the "Add scene" tile below it are separate items that the board places itself.
  const Theme& theme = themeOf(ref_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(theme.scaled(kHeadSpacing));

  auto* headerRow = new QWidget(this);
  headerRow->setFixedHeight(theme.scaled(kHeadRow));
  auto* header = new QHBoxLayout(headerRow);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(theme.scaled(6));
  number_ = plainLabel(QString(), headNumberFont(theme), ink(theme), headerRow);
  header->addWidget(number_);
  actPill_ = new BeatTag(ref_, QString(), Qt::white, headerRow);
  actPill_->hide();
  header->addWidget(actPill_);
  header->addStretch(1);
  menu_ = new MenuButton(
      ref_, QStringLiteral("Chapter options"), [this] { return menuEntries(); }, headerRow);
  menu_->setIcon(materialIcon(QStringLiteral("more_horiz"), ink(theme, 0.6), theme.scaled(18)));
  header->addWidget(menu_);
  column->addWidget(headerRow);

  title_ = elidedLabel(2, headTitleFont(theme), ink(theme), this);
  column->addWidget(title_);
  count_ = plainLabel(QString(), headCountFont(theme), ink(theme, 0.75), this);
  column->addWidget(count_);
  column->addStretch(1);
}

// Mirrors the layout built in the constructor: at a scale of 1 that is 28 + 8, the title's lines,
// another 8 and the count's line. The title is measured over the full column width because the
// head has no side padding, unlike a card.
int ChapterColumn::heightFor(const Theme& theme, const PlotChapter& chapter) {
  return theme.scaled(kHeadRow) + theme.scaled(kHeadSpacing) +
         ElidedLabel::linesFor(chapter.title, headTitleFont(theme), theme.scaled(kColumnWidth), 2) *
             lineHeight(headTitleFont(theme)) +
         theme.scaled(kHeadSpacing) + lineHeight(headCountFont(theme));
}

// The menu button asks for these entries through its callback, so the act label's wording follows
// the chapter held at that moment. An empty act label counts as none. The actions read chapter_
// when they are chosen.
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

// Called for each bind, so it compares before it sets and leaves unchanged texts alone. The
// title's height is recomputed only along with its text, since the column's width does not vary.
void ChapterColumn::setChapter(const PlotChapter& chapter, const QColor& accent) {
  chapter_ = chapter;
  const QString number = QStringLiteral("CHAPTER %1").arg(chapter.chapterNumber);
  if (number_->text() != number) number_->setText(number);
  if (accent != accent_) {
    accent_ = accent;
    setTextColor(number_, boardAccentInk(accent, this));
  }
  const bool pill = chapter.actLabel && !chapter.actLabel->isEmpty();
  actPill_->setVisible(pill);
  if (pill) actPill_->setTag(chapter.actLabel->toUpper(), accent);
  if (title_->text() != chapter.title) {
    const Theme& theme = themeOf(ref_);
    title_->setText(chapter.title);
    title_->setFixedHeight(ElidedLabel::linesFor(chapter.title, headTitleFont(theme), theme.scaled(kColumnWidth), 2) *
                           lineHeight(headTitleFont(theme)));
  }

  // Sums the scenes' word targets in 64 bits, counting a scene without one as zero: targets of
  // 800, none and 1200 give three scenes and a total of 2000. A chapter with no scene list is
  // shown as having 0 scenes, and a total below 1 is left out of the text.
  std::int64_t target = 0;
  const std::size_t scenes = chapter.scenes ? chapter.scenes->size() : 0;
  if (chapter.scenes) {
    for (const PlotScene& scene : *chapter.scenes) target += scene.targetWordCount.value_or(0);
  }
  QString count = QStringLiteral("%1 scene%2").arg(scenes).arg(pluralS(qint64(scenes)));
  if (target >= 1) count += QStringLiteral(" · ") + fmt(target) + QStringLiteral(" target");
  if (count_->text() != count) count_->setText(count);
}

QString ChapterColumn::numberText() const { return number_->text(); }
QString ChapterColumn::actPillText() const { return actPill_->isVisibleTo(this) ? actPill_->text() : QString(); }
QString ChapterColumn::titleText() const { return title_->text(); }
QString ChapterColumn::countText() const { return count_->text(); }

// ---- CorkboardDivider

CorkboardDivider::CorkboardDivider(std::shared_ptr<state::Ref> ref, Kind kind,
                                   std::function<std::vector<MenuEntry>()> entries, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), kind_(kind) {
  const Theme& theme = themeOf(ref_);
  // These widths are repeated as literals in showPlot, which reserves the divider's place on the
  // board, so both have to change together.
  setFixedWidth(theme.scaled(kind == Kind::book ? 32 : 28));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  button_ = new RotatedLabelButton(ref_, kind == Kind::part, std::move(entries), this);
  column->addWidget(button_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

// Binding repeats this call with mostly unchanged values, and the early return spares measuring
// and repainting the label. The cast below holds because the constructor creates button_ as a
// RotatedLabelButton.
void CorkboardDivider::setLabel(const QString& text, const QString& toolTip, const QColor& accent) {
  if (text == text_ && accent == accent_ && button_->toolTip() == toolTip) return;
  text_ = text;
  accent_ = accent;
  button_->setToolTip(toolTip);
  static_cast<RotatedLabelButton*>(button_)->setLabel(text, accent);
  update();
}

void CorkboardDivider::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(ref_);
  QPainter painter(this);
  const bool book = kind_ == Kind::book;
  const double lineWidth = book ? theme.scaled(2) : 1;
  const double x = width() / 2.0;
  // The line starts a little below the label and runs to the widget's lower edge, so its length
  // follows the height that placeItems gives the divider.
  const int top = button_->geometry().bottom() + theme.scaled(8);
  painter.setPen(QPen(withAlpha(accent_, book ? 0.25 : 0.18), lineWidth));
  painter.drawLine(QPointF(x, top), QPointF(x, height()));
}

// ---- CorkboardView

namespace corkboard_detail {

// The kinds an item can have, which the area passes to make and which bind reads back from items_.
// kNewChapter has no case of its own in those two switches and falls to their default, so a kind
// added without a case would be treated as a "New chapter" tile.
enum Kind { kBookDivider, kPartDivider, kHead, kCard, kAddScene, kNewChapter };

}  // namespace corkboard_detail

// What an item shows. Records are shared: a chapter's head, cards and tile point into one copy of it.
struct CorkboardView::Entry {
  std::shared_ptr<const PlotBook> book;
  std::shared_ptr<const PlotPart> part;
  std::shared_ptr<const PlotChapter> chapter;  // of a head, a card or an "Add scene" tile
  // Points into the list owned by the chapter above, which the same entry keeps alive.
  const PlotScene* scene = nullptr;            // of a card, in its chapter's own list
};

CorkboardView::CorkboardView(PlotViewHandlers handlers, state::Ref& ref, QWidget* parent)
    : PlotView(parent), handlers_(std::move(handlers)), ref_(ref.shared_from_this()), clock_(*ref.read(clockProvider)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  LazyItemArea::Delegate delegate;
  // Creates a widget for a kind without knowing which record it will show. Callbacks set up here
  // must therefore look their record up when they run, because bind can give the widget another
  // one later.
  delegate.make = [this](int kind, QWidget* content) -> QWidget* {
    switch (kind) {
      case kBookDivider:
      case kPartDivider: {
        // The menu callback needs the divider, but it has to be passed to the constructor before
        // the divider exists. It captures this shared slot instead, which is filled straight after
        // construction.
        auto holder = std::make_shared<QWidget*>(nullptr);
        auto* divider = new CorkboardDivider(
            ref_, kind == kBookDivider ? CorkboardDivider::Kind::book : CorkboardDivider::Kind::part,
            [this, holder] {
              // The index comes from the property that bind writes, so the menu matches what the
              // divider currently shows. An index beyond the list makes at() throw.
              const Entry& entry = entries_.at((*holder)->property("entry").toULongLong());
              if (entry.book) {
                // The actions keep their own copies of the record, because a reload through
                // showPlot clears entries_ and may happen while the menu is still open.
                const PlotBook book = *entry.book;
                const std::optional<Uuid> id = book.id;
                return bookMenuEntries([this, id] { run(handlers_.createChapter, id); },
                                       [this, id] { run(handlers_.createPart, id); },
                                       [this, book] { run(handlers_.renameBook, book); },
                                       [this, book] { run(handlers_.deleteBook, book); });
              }
              const PlotPart part = *entry.part;
              return partMenuEntries([this, part] { run(handlers_.addChapterToPart, part); },
                                     [this, part] { run(handlers_.renamePart, part); },
                                     [this, part] { run(handlers_.deletePart, part); }, false);
            },
            content);
        *holder = divider;
        return divider;
      }
      case kHead: return new ChapterColumn(ref_, handlers_, content);
      case kCard:
        return new SceneIndexCard(
            ref_, [this](const Uuid& id) { run(handlers_.selectScene, id); }, clock_, content);
      case kAddScene: {
        // Uses the same kind of slot as the dividers. The tap reads the tile's chapter, which bind
        // replaces whenever the tile moves to another column.
        auto holder = std::make_shared<AddTile*>(nullptr);
        auto* tile = new AddTile(
            ref_, QStringLiteral("add"), QStringLiteral("Add scene"), false,
            [this, holder] { run(handlers_.createScene, std::optional<PlotChapter>((*holder)->chapter)); }, content);
        *holder = tile;
        return tile;
      }
      default:
        // This tile belongs to no book, so it passes an empty id where a book's own menu passes
        // that book's.
        return new AddTile(
            ref_, QStringLiteral("add_circle"), QStringLiteral("New chapter"), true,
            [this] { run(handlers_.createChapter, std::optional<Uuid>()); }, content);
    }
  };
  delegate.bind = [this](std::size_t index, QWidget* widget) { bind(index, widget); };
  area_ = new LazyItemArea(std::move(delegate), this);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  outer->addWidget(area_);
}

CorkboardView::~CorkboardView() = default;

// Rebuilds both lists from scratch, with x as the running left edge that each divider and column
// pushes to the right. The accent and the selection are stored first because bind reads them once
// the items are handed over.
void CorkboardView::showPlot(const Plot& plot, StructureTemplate, const std::optional<Uuid>& selectedSceneId) {
  const Theme& theme = themeOf(ref_);
  accent_ = theme.accent;
  // True only when a scene is selected that was not selected before. A reload that keeps the
  // selection, or one that clears it, thus leaves the board scrolled where it was.
  const bool newSelection = selectedSceneId && selectedSceneId != selectedSceneId_;
  selectedSceneId_ = selectedSceneId;
  const PlotLists lists(plot);

  entries_.clear();
  items_.clear();
  const int top = theme.scaled(kBoardMargin);
  int x = theme.scaled(kBoardMargin);
  // Starts from the lower edge of the "New chapter" tile, which at a scale of 1 is 24 + 60 + 120 =
  // 204, so that a board without chapters is still tall enough for it.
  int bottom = top + theme.scaled(60) + theme.scaled(120);
  // Appends to both lists at once. bind and the lookups further down rely on items_[i] and
  // entries_[i] describing the same thing, so neither list should be extended on its own.
  auto add = [&](int kind, QString itemKey, QRect rect, bool focusable, Entry entry) {
    items_.push_back({kind, std::move(itemKey), rect, focusable});
    entries_.push_back(std::move(entry));
  };
  // Places one chapter from top to bottom: its head, its cards, then the "Add scene" tile. At a
  // scale of 1, a head 90 high puts the first card at 24 + 90 + 8 + 4 = 126, and if that card is
  // 100 high the next one starts at 126 + 100 + 10 = 236.
  auto addColumn = [&](PlotChapter record) {
    const auto chapter = std::make_shared<const PlotChapter>(std::move(record));
    int y = top;
    // The height is looked up under the text that determines it, with the measuring passed along
    // as a callback. The leading h keeps heads apart from cards, whose keys start with s.
    const int head = heights_.height(theme, QStringLiteral("h") + chapter->title,
                                     [&] { return ChapterColumn::heightFor(theme, *chapter); });
    add(kHead, key('c', chapter->id), QRect(x, y, theme.scaled(kColumnWidth), head), true,
        {nullptr, nullptr, chapter, nullptr});
    y += head + theme.scaled(kHeadSpacing) + theme.scaled(4);
    // Shown by sortOrder; the record's own list keeps its order.
    std::vector<const PlotScene*> scenes;
    if (chapter->scenes) {
      for (const PlotScene& scene : *chapter->scenes) scenes.push_back(&scene);
    }
    // Only the pointers are sorted, and scenes with equal sortOrder keep the order of the
    // chapter's list, so their cards do not swap places between reloads.
    std::stable_sort(scenes.begin(), scenes.end(),
                     [](const PlotScene* a, const PlotScene* b) { return a->sortOrder < b->sortOrder; });
    for (const PlotScene* scene : scenes) {
      // The separator keeps title and summary apart: without it, "ab" with "c" and "a" with "bc"
      // would share one key and one height. A missing and an empty summary give the same key,
      // which is right because heightFor treats them alike.
      const QString measureKey = QStringLiteral("s") + scene->title + QChar(0x1f) +
                                 (scene->summary && !scene->summary->isEmpty() ? *scene->summary : QString());
      const int height = heights_.height(theme, measureKey, [&] { return SceneIndexCard::heightFor(theme, *scene); });
      add(kCard, key('s', scene->id), QRect(x, y, theme.scaled(kColumnWidth), height), true,
          {nullptr, nullptr, chapter, scene});
      y += height + theme.scaled(kCardGap);
    }
    add(kAddScene, key('a', chapter->id), QRect(x, y, theme.scaled(kColumnWidth), theme.scaled(kAddSceneHeight)), true,
        {nullptr, nullptr, chapter, nullptr});
    y += theme.scaled(kAddSceneHeight) + theme.scaled(12);
    // The board has to be as tall as its tallest column, so the largest y reached so far is kept.
    bottom = std::max(bottom, y);
    x += theme.scaled(kColumnWidth) + theme.scaled(kColumnGap);
  };
  // Serves both a single book and whatever stands outside the books. Each part's divider is
  // followed by that part's chapters, and the chapters without a part come last.
  auto addScope = [&](const std::vector<PlotChapter>& chapters, const std::vector<PlotPart>& parts) {
    for (const PlotPart& part : parts) {
      // The height of 0 is a placeholder, as the tallest column is not known yet. placeItems sets
      // the real one, for book dividers too.
      add(kPartDivider, key('p', part.id), QRect(x, top, theme.scaled(28), 0), true,
          {nullptr, std::make_shared<const PlotPart>(part), nullptr, nullptr});
      x += theme.scaled(28) + theme.scaled(kDividerGap);
      for (PlotChapter& chapter : chaptersInPart(chapters, part.id)) addColumn(std::move(chapter));
    }
    for (PlotChapter& chapter : chaptersWithoutPart(chapters, parts)) addColumn(std::move(chapter));
  };
  for (const PlotBook& book : lists.books()) {
    add(kBookDivider, key('b', book.id), QRect(x, top, theme.scaled(32), 0), true,
        {std::make_shared<const PlotBook>(book), nullptr, nullptr, nullptr});
    x += theme.scaled(32) + theme.scaled(kDividerGap);
    addScope(lists.chaptersForBook(book.id), lists.partsForBook(book.id));
  }
  addScope(lists.chapters(), lists.ungroupedParts());
  add(kNewChapter, QStringLiteral("n"), QRect(x, top + theme.scaled(60), theme.scaled(220), theme.scaled(120)), true,
      {});
  // x already includes the gap after the last column, so the tile's width and the right margin
  // complete the board's width.
  contentWidth_ = x + theme.scaled(220) + theme.scaled(kBoardMargin);
  columnsBottom_ = bottom;
  placeItems();
  // Revealing has to wait for placeItems, which is what gives the area the new items to find the
  // key among.
  if (newSelection) revealScene(*selectedSceneId);
}

// Completes the dividers' heights and hands the items to the area; it runs after each rebuild and
// whenever the view's height changes. With columns ending at 500 and a viewport 700 high, at a
// scale of 1 the dividers reach max(500, 700 - 24) = 676 and are 676 - 24 = 652 high. The
// content's height still comes from the columns alone, here 524, so stretched dividers add no
// scrolling.
void CorkboardView::placeItems() {
  const Theme& theme = themeOf(ref_);
  // The dividers' lines run to the bottom of the view, or of the tallest column when that is lower.
  const int height = std::max(columnsBottom_, area_->viewport()->height() - theme.scaled(kBoardMargin));
  for (LazyItem& item : items_) {
    if (item.kind == kBookDivider || item.kind == kPartDivider) item.rect.setHeight(height - item.rect.top());
  }
  area_->setItems(items_, QSize(contentWidth_, columnsBottom_ + theme.scaled(kBoardMargin)));
}

void CorkboardView::resizeEvent(QResizeEvent* event) {
  PlotView::resizeEvent(event);
  // Of all the rectangles only the dividers' depend on the view, and only on its height, so a
  // change of width needs no work. Before the first showPlot there is nothing to place.
  if (!items_.empty() && event->size().height() != event->oldSize().height()) placeItems();
}

// Fills a widget from the entry at the index. The casts are unchecked, so each case must name the
// class that make creates for the same kind.
void CorkboardView::bind(std::size_t index, QWidget* widget) {
  const Entry& entry = entries_[index];
  switch (items_[index].kind) {
    case kBookDivider:
      // Leaves the index on the widget for the divider's menu callback, which finds its book or
      // part by it.
      widget->setProperty("entry", qulonglong(index));
      static_cast<CorkboardDivider*>(widget)->setLabel(
          QStringLiteral("BOOK %1: %2").arg(entry.book->bookNumber).arg(entry.book->title), entry.book->title, accent_);
      break;
    case kPartDivider:
      widget->setProperty("entry", qulonglong(index));
      static_cast<CorkboardDivider*>(widget)->setLabel(QStringLiteral("PART · ") + entry.part->title,
                                                       entry.part->title, accent_);
      break;
    case kHead: static_cast<ChapterColumn*>(widget)->setChapter(*entry.chapter, accent_); break;
    case kCard:
      static_cast<SceneIndexCard*>(widget)->setScene(*entry.scene,
                                                     selectedSceneId_ && *selectedSceneId_ == entry.scene->id, accent_);
      break;
    case kAddScene: {
      auto* tile = static_cast<AddTile*>(widget);
      tile->chapter = *entry.chapter;
      tile->setAccent(accent_);
      break;
    }
    default: static_cast<AddTile*>(widget)->setAccent(accent_); break;
  }
}

void CorkboardView::revealScene(const Uuid& sceneId) { area_->reveal(key('s', sceneId)); }

SceneIndexCard* CorkboardView::revealCard(const Uuid& sceneId) {
  return static_cast<SceneIndexCard*>(area_->reveal(key('s', sceneId)));
}

// Reads the lists and not the widgets, so it also covers items scrolled out of view, in order from
// left to right. Cards and "Add scene" tiles are skipped. The wording repeats that of bind and
// setChapter and has to be kept in step with them.
QStringList CorkboardView::stripLabels() const {
  QStringList labels;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Entry& entry = entries_[i];
    switch (items_[i].kind) {
      case kBookDivider:
        labels << QStringLiteral("BOOK %1: %2").arg(entry.book->bookNumber).arg(entry.book->title);
        break;
      case kPartDivider: labels << QStringLiteral("PART · ") + entry.part->title; break;
      case kHead: labels << QStringLiteral("CHAPTER %1").arg(entry.chapter->chapterNumber); break;
      case kNewChapter: labels << QStringLiteral("New chapter"); break;
      default: break;
    }
  }
  return labels;
}

// Only chapter heads get keys with the letter c, which is what makes the cast valid; the lookups
// below rest on their own letters in the same way. A null result passes through the cast as null.
ChapterColumn* CorkboardView::columnFor(const Uuid& chapterId) const {
  return static_cast<ChapterColumn*>(area_->shownWidget(key('c', chapterId)));
}

SceneIndexCard* CorkboardView::cardFor(const Uuid& sceneId) const {
  return static_cast<SceneIndexCard*>(area_->shownWidget(key('s', sceneId)));
}

QWidget* CorkboardView::addSceneTileFor(const Uuid& chapterId) const { return area_->shownWidget(key('a', chapterId)); }

CorkboardDivider* CorkboardView::bookDivider(const Uuid& bookId) const {
  return static_cast<CorkboardDivider*>(area_->shownWidget(key('b', bookId)));
}

CorkboardDivider* CorkboardView::partDivider(const Uuid& partId) const {
  return static_cast<CorkboardDivider*>(area_->shownWidget(key('p', partId)));
}

QWidget* CorkboardView::addChapterTile() const { return area_->shownWidget(QStringLiteral("n")); }

// Goes through the items in board order, so the cards come back from top to bottom by sortOrder.
// Scenes whose card has no widget at the moment are left out, so the result can be shorter than
// the chapter's list.
std::vector<SceneIndexCard*> CorkboardView::cardsOf(const Uuid& chapterId) const {
  std::vector<SceneIndexCard*> cards;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].kind != kCard || entries_[i].chapter->id != chapterId) continue;
    if (auto* card = cardFor(entries_[i].scene->id)) cards.push_back(card);
  }
  return cards;
}

}  // namespace qv::plotting
