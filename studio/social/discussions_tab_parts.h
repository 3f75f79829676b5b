#pragma once

// Pieces the discussion board and the moderation queue share: the relative time, the author's name
// and avatar, the vote control, the tag chip and badge, and the loading, error and empty states.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/author_profile.h"
#endif
#include "platform/core/timestamp.h"

#include <QFont>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QToolButton;

namespace qv {

struct Theme;
namespace state {
class Ref;
}

// "just now", "5m ago", "3h ago", "2d ago", "4w ago", "11mo ago", "2y ago"; "" without a time. A
// time in the future reads "just now". Whole units, cut toward zero.
QString _timeAgo(const std::optional<Timestamp>& time, Timestamp now);

// The pen name of a post's or comment's author, or "Anonymous".
QString discussionAuthorName(const AuthorProfile* author);

// The round avatar of an author (pen name and picture address, either may be absent), 32 logical
// pixels. The community section hands in its own; without one the circle is a plain disc tinted
// with the accent of the theme `ref` serves.
using DiscussionAvatarMaker =
    std::function<QWidget*(const std::optional<QString>& penName, const std::optional<QString>& avatarUrl, QWidget* parent)>;
DiscussionAvatarMaker plainDiscussionAvatar(std::shared_ptr<state::Ref> ref);

// The heading typeface, bold, at `pixels` (scaled): page titles and the open post's title.
QFont discussionHeadingFont(const Theme& theme, int pixels);
// A page's header: a light band with a bottom border holding the icon and the title in the heading
// font. Its layout is a column, so a page can add rows under the title.
QWidget* discussionHeaderBand(const Theme& theme, const QString& objectName, const QString& icon, const QString& title,
                              QWidget* parent);

// The style of the small muted lines: pen names under titles, times, counts.
QString discussionMutedCss(const Theme& theme, int size = 12);

// The line that names who wrote a post or comment: avatar, pen name (or "Anonymous") and the time
// since `createdAt`, added to `row`.
void addDiscussionByline(const Theme& theme, QBoxLayout* row, const AuthorProfile* author,
                         const std::optional<Timestamp>& createdAt, Timestamp now, const DiscussionAvatarMaker& avatar, QWidget* parent);

// A label that shows its text as it stands: titles, bodies, tags and names come from other authors.
QLabel* discussionText(const QString& text, QWidget* parent, const QString& css = {});
// The same, wrapped at word boundaries; a word longer than the line is cut at the edge instead of
// widening the card.
QLabel* discussionParagraph(const QString& text, QWidget* parent, const QString& css = {});

// Where the page of `text` that starts at `from` ends (`end`) and where the next page starts (`next`;
// the text's size after the last page). A page holds at most `pageChars` characters: it ends at the
// last line break of its second half, else at the last space there, else at the limit, never between
// the two halves of a character; the blanks and breaks at the cut belong to neither page.
struct DiscussionPageCut {
  qsizetype end = 0;
  qsizetype next = 0;
};
DiscussionPageCut discussionPageCut(const QString& text, qsizetype from, qsizetype pageChars);

// How much of a post's or comment's body one page lays out: several screens of reading.
inline constexpr qsizetype kDiscussionPageChars = 10000;

// A body of any length as wrapped, selectable paragraphs, one page at a time: the first page, and while
// text is left a "Show more" button under it, in the accent's ink, that adds the next. Every page's
// label takes `objectName`.
QWidget* discussionPagedText(const Theme& theme, const QString& text, const QString& objectName, QWidget* parent,
                             qsizetype pageChars = kDiscussionPageChars);

// The vote control: up arrow, up count, down arrow, down count. The author's +1 fills the up arrow
// and greens it and its count; -1 fills the down arrow and reddens it; otherwise both are outlined
// and muted. Both arrows are always enabled.
class _VoteRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kUpColor = 0xFF2E7D32;
  static constexpr QRgb kDownColor = 0xFFC62828;

  _VoteRow(std::shared_ptr<state::Ref> ref, std::int64_t up, std::int64_t down, std::optional<std::int64_t> vote,
           std::function<void()> onUp, std::function<void()> onDown, QWidget* parent = nullptr);
  void setCounts(std::int64_t up, std::int64_t down);
  void setVote(std::optional<std::int64_t> vote);
  std::optional<std::int64_t> vote() const { return m_vote; }
  QToolButton* upButton() const { return m_upButton; }
  QToolButton* downButton() const { return m_downButton; }
  QLabel* upCount() const { return m_upCount; }
  QLabel* downCount() const { return m_downCount; }

 private:
  void restyle();

  std::shared_ptr<state::Ref> m_ref;
  QToolButton* m_upButton;
  QToolButton* m_downButton;
  QLabel* m_upCount;
  QLabel* m_downCount;
  std::optional<std::int64_t> m_vote;
};

// "#" and the tag in the accent colour on a light tint; tappable when given an action.
QPushButton* _TagChip(const Theme& theme, const QString& tag, std::function<void()> onTap, QWidget* parent);
// The same look, not tappable.
QLabel* _TagBadge(const Theme& theme, const QString& tag, QWidget* parent);

// A centred progress indicator; "Error: " (or `prefix`) and the error in red; an icon over a line.
QWidget* discussionLoading(const Theme& theme, QWidget* parent);
QLabel* discussionError(const QString& prefix, const std::exception_ptr& error, QWidget* parent);
QWidget* discussionEmptyState(const Theme& theme, const QString& icon, const QColor& iconColor, const QString& text,
                              QWidget* parent);

// A filled button whose label gives way to a small white progress ring while it is busy (and which
// is disabled meanwhile).
class BusyPushButton : public QPushButton {
  Q_OBJECT
 public:
  explicit BusyPushButton(const QString& label, QWidget* parent = nullptr);
  void setBusy(bool busy);
  bool isBusy() const { return m_busy; }

 private:
  QString m_label;
  QWidget* m_ring;
  bool m_busy = false;
};

}  // namespace qv
