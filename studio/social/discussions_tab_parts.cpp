/*
 * Supplies the building blocks of the discussion page: relative times, bylines, long text shown in
 * pages, votes, tags, loading and error states and a button that shows work in progress. Its text
 * labels come from discussionText, which keeps markup in a post from being rendered. Functions
 * that take a Theme write its colours into the widget once, while the plain avatar and _VoteRow
 * keep a ref and read the theme again at each paint or restyle. Clicks on votes and tags just call
 * the functions passed in, so a vote changes on screen when the owner calls setVote and setCounts.
 */
#include "studio/social/discussions_tab_parts.h"

#include "platform/async/user_action.h"
#include "studio/components/busy_ring.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace qv {

namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// The round tinted disc that stands in for the community section's avatar.
class PlainAvatar : public QWidget {
 public:
  PlainAvatar(std::shared_ptr<state::Ref> ref, QWidget* parent) : QWidget(parent), m_ref(std::move(ref)) {
    setFixedSize(32, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Read at each paint, so a changed theme shows with the next repaint without rebuilding the
    // avatar.
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.accent;
    fill.setAlphaF(0.10);
    QColor edge = theme.accent;
    edge.setAlphaF(0.20);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    // The one pixel pen is centred on the outline, so the half pixel inset keeps the whole edge
    // inside the 32 by 32 widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
};

// Bare declarations without a selector: the badge uses them as they are and the chip wraps them in
// a QPushButton rule beside its focus rule.
QString tagCss(const Theme& theme) {
  return QStringLiteral("color: %1; background: %2; border: none; border-radius: 10px; padding: 2px 8px;"
                        " font-size: %3px; font-weight: 600;")
      .arg(cssColor(accentInk(theme.accent)), cssColor(theme.accent, 0.10))
      .arg(theme.scaled(12));
}

}  // namespace

// Whole units, rounded down: 3599 seconds give "59m ago", 29 days "4w ago", 30 days "1mo ago", 364
// days "12mo ago" and 365 days "1y ago". A time ahead of now makes the difference negative and
// reads "just now"; no time gives an empty text.
QString _timeAgo(const std::optional<Timestamp>& time, Timestamp now) {
  if (!time) return {};
  const std::int64_t seconds = (now.micros() - time->micros()) / 1'000'000;
  if (seconds < kMinute) return QStringLiteral("just now");
  if (seconds < kHour) return QStringLiteral("%1m ago").arg(seconds / kMinute);
  if (seconds < kDay) return QStringLiteral("%1h ago").arg(seconds / kHour);
  const std::int64_t days = seconds / kDay;
  if (days < 7) return QStringLiteral("%1d ago").arg(days);
  if (days < 30) return QStringLiteral("%1w ago").arg(days / 7);
  if (days < 365) return QStringLiteral("%1mo ago").arg(days / 30);
  return QStringLiteral("%1y ago").arg(days / 365);
}

QString discussionAuthorName(const AuthorProfile* author) {
  if (author && author->penName) return *author->penName;
  return QStringLiteral("Anonymous");
}

DiscussionAvatarMaker plainDiscussionAvatar(std::shared_ptr<state::Ref> ref) {
  // The name and picture address are ignored, so every author gets the same disc. The returned
  // function holds its own share of the ref and passes one to each avatar.
  return [ref = std::move(ref)](const std::optional<QString>&, const std::optional<QString>&, QWidget* parent) -> QWidget* {
    return new PlainAvatar(ref, parent);
  };
}

QLabel* discussionText(const QString& text, QWidget* parent, const QString& css) {
  auto* label = new QLabel(text, parent);
  // By default QLabel guesses the format and would render text that looks like HTML; user text
  // must appear as typed.
  label->setTextFormat(Qt::PlainText);
  if (!css.isEmpty()) label->setStyleSheet(css);
  return label;
}

QFont discussionHeadingFont(const Theme& theme, int pixels) {
  QFont heading(headingFontFamily());
  heading.setPixelSize(theme.scaled(pixels));
  heading.setBold(true);
  return heading;
}

QWidget* discussionHeaderBand(const Theme& theme, const QString& objectName, const QString& icon, const QString& title,
                              QWidget* parent) {
  auto* band = new QWidget(parent);
  band->setObjectName(objectName);
  // Without this attribute a plain QWidget does not draw the border from its style sheet. The "#"
  // selector limits the rule to the band, so the icon and title inside get no border of their own.
  band->setAttribute(Qt::WA_StyledBackground, true);
  band->setStyleSheet(QStringLiteral("#%1 { background: %2; border-bottom: 1px solid %3; }")
                          .arg(objectName, cssColor(theme.accent, 0.04), cssColor(theme.ink, 0.10)));
  auto* column = new QVBoxLayout(band);
  column->setContentsMargins(20, 14, 20, 14);
  column->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  auto* picture = new QLabel(band);
  picture->setPixmap(materialIconPixmap(icon, theme.accent, 24, IconStyle::outlined, band->devicePixelRatioF()));
  row->addWidget(picture);
  auto* heading = discussionText(title, band);
  heading->setFont(discussionHeadingFont(theme, 22));
  row->addWidget(heading);
  row->addStretch(1);
  column->addLayout(row);
  return band;
}

QString discussionMutedCss(const Theme& theme, int size) {
  return QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(size));
}

// A null author is allowed: the avatar maker then gets no name and no picture, and the label reads
// "Anonymous". The maker is called without a check, so it must hold a function.
void addDiscussionByline(const Theme& theme, QBoxLayout* row, const AuthorProfile* author,
                         const std::optional<Timestamp>& createdAt, Timestamp now, const DiscussionAvatarMaker& avatar, QWidget* parent) {
  row->addWidget(avatar(author ? author->penName : std::nullopt, author ? author->avatarUrl : std::nullopt, parent));
  auto* name = discussionText(discussionAuthorName(author), parent, QStringLiteral("font-weight: 600;"));
  name->setObjectName(QStringLiteral("authorName"));
  row->addWidget(name);
  auto* when = discussionText(_timeAgo(createdAt, now), parent, discussionMutedCss(theme));
  when->setObjectName(QStringLiteral("timeAgo"));
  row->addWidget(when);
}

QLabel* discussionParagraph(const QString& text, QWidget* parent, const QString& css) {
  auto* label = discussionText(text, parent, css);
  label->setWordWrap(true);
  // The label's own width hint is ignored, so a long word without a break cannot force the column
  // wider than its place.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

// Finds where the page starting at from ends and where the next begins; the blanks between belong
// to neither. For "aaaa bbbb cccc" with 6 characters a page, the space at 4 gives end 4 and next
// 5, then the space at 9 gives 9 and 10, and the last four letters fit, giving 14 and 14. When
// next equals the text size, nothing is left.
DiscussionPageCut discussionPageCut(const QString& text, qsizetype from, qsizetype pageChars) {
  const qsizetype size = text.size();
  from = std::clamp<qsizetype>(from, 0, size);
  // At least two characters, because the hard cut below may step back by one. With a page of one
  // it could end at from and the paging would stand still.
  pageChars = std::max<qsizetype>(pageChars, 2);
  if (size - from <= pageChars) return {size, size};
  const qsizetype limit = from + pageChars;
  const qsizetype half = from + pageChars / 2;
  const auto skipBlanks = [&](qsizetype at) {
    while (at < size && text.at(at).isSpace()) ++at;
    return at;
  };
  // At a blank: the page ends before the blanks in front of it and the next starts after those behind.
  const auto cutAt = [&](qsizetype blank) -> std::optional<DiscussionPageCut> {
    qsizetype end = blank;
    while (end > from && text.at(end - 1).isSpace()) --end;
    // Only blanks lie between from and the mark, so cutting here would give an empty page.
    if (end <= from) return std::nullopt;
    return DiscussionPageCut{end, skipBlanks(blank)};
  };
  // A line break is preferred even if a space lies nearer the limit. A mark in the first half of
  // the page is refused, as it would leave the page too short.
  for (const QChar mark : {QChar(u'\n'), QChar(u' ')}) {
    const qsizetype at = text.lastIndexOf(mark, limit);
    if (at >= half)
      if (const auto cut = cutAt(at)) return *cut;
  }
  qsizetype end = limit;
  // Moves the cut in front of a surrogate pair, so one character is not split over two pages.
  // Reading at end is within the text, since more than pageChars characters remain.
  if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate()) --end;
  return {end, end};
}

namespace {

// The pages shown so far and the button that adds the next.
class PagedText : public QWidget {
 public:
  PagedText(const Theme& theme, const QString& text, const QString& objectName, qsizetype pageChars, QWidget* parent)
      : QWidget(parent), m_text(text), m_objectName(objectName), m_pageChars(pageChars) {
    setObjectName(QStringLiteral("pagedText"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    m_more = new QPushButton(QStringLiteral("Show more"), this);
    m_more->setObjectName(QStringLiteral("showMore"));
    m_more->setFlat(true);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 4px 0; }"
                                         "QPushButton:focus { text-decoration: underline; }")
                              .arg(cssColor(accentInk(theme.accent))));
    connect(m_more, &QPushButton::clicked, this, [this] { addPage(); });
    // The button goes in first and stays last: addPage inserts each page just before it. The first
    // page is added only after both the layout and the button exist.
    m_column->addWidget(m_more, 0, Qt::AlignLeft);
    addPage();
  }

 private:
  void addPage() {
    // A count of one means the layout holds just the button, so an empty text still gets one empty
    // page.
    if (m_shown < m_text.size() || m_column->count() == 1) {
      const DiscussionPageCut cut = discussionPageCut(m_text, m_shown, m_pageChars);
      auto* page = discussionParagraph(m_text.mid(m_shown, cut.end - m_shown), this);
      page->setObjectName(m_objectName);
      page->setTextInteractionFlags(Qt::TextSelectableByMouse);
      m_column->insertWidget(m_column->count() - 1, page);
      m_shown = cut.next;
    }
    m_more->setVisible(m_shown < m_text.size());
  }

  QString m_text;
  QString m_objectName;
  qsizetype m_pageChars;
  // Start of the next page, with the blanks skipped at a cut already counted. It equals the text
  // size once all is shown, which hides the button.
  qsizetype m_shown = 0;
  QVBoxLayout* m_column;
  QPushButton* m_more;
};

}  // namespace

QWidget* discussionPagedText(const Theme& theme, const QString& text, const QString& objectName, QWidget* parent,
                             qsizetype pageChars) {
  return new PagedText(theme, text, objectName, pageChars, parent);
}

// The vote is 1 for up, -1 for down or empty for none. Either function may be empty, which makes
// its arrow do nothing.
_VoteRow::_VoteRow(std::shared_ptr<state::Ref> ref, std::int64_t up, std::int64_t down, std::optional<std::int64_t> vote,
                   std::function<void()> onUp, std::function<void()> onDown, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_vote(vote) {
  setObjectName(QStringLiteral("voteRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  const auto arrow = [this](const QString& name, const QString& tip) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    return button;
  };
  m_upButton = arrow(QStringLiteral("voteUp"), QStringLiteral("Vote up"));
  m_upCount = discussionText(QString(), this);
  m_downButton = arrow(QStringLiteral("voteDown"), QStringLiteral("Vote down"));
  m_downCount = discussionText(QString(), this);
  row->addWidget(m_upButton);
  row->addWidget(m_upCount);
  row->addSpacing(6);
  row->addWidget(m_downButton);
  row->addWidget(m_downCount);
  connect(m_upButton, &QToolButton::clicked, this, [fn = std::move(onUp)] {
    if (fn) fn();
  });
  connect(m_downButton, &QToolButton::clicked, this, [fn = std::move(onDown)] {
    if (fn) fn();
  });
  setCounts(up, down);
  restyle();
}

void _VoteRow::setCounts(std::int64_t up, std::int64_t down) {
  m_upCount->setText(QString::number(up));
  m_downCount->setText(QString::number(down));
}

void _VoteRow::setVote(std::optional<std::int64_t> vote) {
  m_vote = vote;
  restyle();
}

// Colours the icon and count of the chosen side and mutes the other. An empty vote equals neither
// 1 nor -1, so both sides stay muted and outlined. The properties repeat the state that the icons
// and style sheets show.
void _VoteRow::restyle() {
  const Theme& theme = themeOf(m_ref);
  const QColor muted = theme.softInk;
  const bool up = m_vote == 1;
  const bool down = m_vote == -1;
  const QColor upColor = up ? QColor::fromRgba(kUpColor) : muted;
  const QColor downColor = down ? QColor::fromRgba(kDownColor) : muted;
  m_upButton->setIcon(materialIcon(QStringLiteral("arrow_circle_up"), upColor, 18, up ? IconStyle::filled : IconStyle::outlined));
  m_downButton->setIcon(
      materialIcon(QStringLiteral("arrow_circle_down"), downColor, 18, down ? IconStyle::filled : IconStyle::outlined));
  m_upButton->setProperty("filled", up);
  m_downButton->setProperty("filled", down);
  const QString count = QStringLiteral("color: %1; font-size: %2px; font-weight: 600;");
  m_upCount->setStyleSheet(count.arg(cssColor(upColor)).arg(theme.scaled(12)));
  m_downCount->setStyleSheet(count.arg(cssColor(downColor)).arg(theme.scaled(12)));
  m_upCount->setProperty("ink", upColor.rgba());
  m_downCount->setProperty("ink", downColor.rgba());
}

QPushButton* _TagChip(const Theme& theme, const QString& tag, std::function<void()> onTap, QWidget* parent) {
  auto* chip = new QPushButton(parent);
  chip->setObjectName(QStringLiteral("tagChip"));
  // A push button would read "&" as a shortcut mark; the tag is shown exactly as written.
  QString shown = QStringLiteral("#") + tag;
  // "r&d" is stored as "#r&&d" and drawn as "#r&d"; the "tag" property keeps the tag unchanged.
  chip->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
  chip->setProperty("tag", tag);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setStyleSheet(QStringLiteral("QPushButton { %1 } QPushButton:focus { outline: 2px solid %2; }")
                          .arg(tagCss(theme), cssColor(theme.accent)));
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QObject::connect(chip, &QPushButton::clicked, chip, [fn = std::move(onTap)] {
    if (fn) fn();
  });
  return chip;
}

QLabel* _TagBadge(const Theme& theme, const QString& tag, QWidget* parent) {
  // A label with no buddy draws "&" as it is, so the doubling done for the chip would show here as
  // two signs.
  auto* badge = discussionText(QStringLiteral("#") + tag, parent, tagCss(theme));
  badge->setObjectName(QStringLiteral("tagBadge"));
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return badge;
}

QWidget* discussionLoading(const Theme& theme, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("loadingState"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 24, 0, 24);
  column->addWidget(new BusyRing(theme.accent, 28, 3, box), 0, Qt::AlignCenter);
  return box;
}

QLabel* discussionError(const QString& prefix, const std::exception_ptr& error, QWidget* parent) {
  auto* label = discussionText(userFailureText(prefix, error), parent,
                               QStringLiteral("color: %1; padding: 16px;").arg(cssColor(QColor::fromRgba(_VoteRow::kDownColor))));
  label->setObjectName(QStringLiteral("errorState"));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QWidget* discussionEmptyState(const Theme& theme, const QString& icon, const QColor& iconColor, const QString& text,
                              QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("emptyState"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 32, 16, 32);
  column->setSpacing(8);
  auto* picture = new QLabel(box);
  picture->setPixmap(materialIconPixmap(icon, iconColor, 48, IconStyle::outlined, box->devicePixelRatioF()));
  column->addWidget(picture, 0, Qt::AlignCenter);
  auto* line = discussionText(text, box, QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
  line->setAlignment(Qt::AlignCenter);
  line->setWordWrap(true);
  column->addWidget(line);
  return box;
}

BusyPushButton::BusyPushButton(const QString& label, QWidget* parent) : QPushButton(label, parent), m_label(label) {
  setProperty("actionKind", "primary");
  setCursor(Qt::PointingHandCursor);
  // Measured while the label is still set, so the button keeps its size when setBusy empties the
  // text.
  setMinimumSize(sizeHint());
  m_ring = new BusyRing(QColor(Qt::white), 16, 2, this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_ring, 0, Qt::AlignCenter);
  m_ring->hide();
}

// Swaps the label for the ring and disables the button, which blocks further clicks. The text
// comes back from m_label, so one set through setText would be lost after a busy spell.
void BusyPushButton::setBusy(bool busy) {
  m_busy = busy;
  setText(busy ? QString() : m_label);
  m_ring->setVisible(busy);
  setEnabled(!busy);
}

}  // namespace qv
