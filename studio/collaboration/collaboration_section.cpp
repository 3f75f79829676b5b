/*
 * Builds the collaboration page: a header over a scroll area with four lists, for teams, team
 * tasks, books shared out and books shared in. A list derives from LiveList, watches providers
 * while it renders, and rebuilds its rows on a later turn of the event loop when one changes.
 * Buttons on the rows start coroutines for the team and collaborator actions; those for shared
 * books then invalidate their provider, so the change returns through the watcher. Pulling the
 * page down invalidates the same providers by hand.
 */
#include "studio/collaboration/collaboration_section.h"

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/task.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/record_codec.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/collaboration/collaboration_live.h"
#include "studio/collaboration/collaboration_sheets.h"
#include "studio/collaboration/collaboration_texts.h"
#include "studio/collaboration_panels/book_collaborator_role_color.h"
#include "studio/collaboration_panels/collaboration_colors.h"
#include "studio/collaboration_panels/shown_text.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/book_cover_image.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/dialogs/task_details_dialog.h"
#include "studio/components/flow_layout.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/collaboration_hub_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/collaborator_provider.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/task_providers.h"
#include "studio/providers/team_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <map>
#include <set>

namespace qv {

namespace collaboration {

namespace {
// The page's own background, which buttons and captions are read against.
const QColor kPageSurface = QColor::fromRgba(0xFFEDEEF8u);
}  // namespace

// Team names, book titles and pen names end up here, so the format is fixed to plain text: QLabel
// would otherwise guess, and a name holding HTML tags would be rendered instead of shown as typed.
// An empty `css` leaves the label without a sheet of its own.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& css) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (!css.isEmpty()) label->setStyleSheet(css);
  return label;
}

QLabel* elidedLabel(const QString& text, QWidget* parent, const QString& css) {
  // Gives way to its neighbours when the row is short; the text stays in the tooltip, both bounded.
  auto* label = plainLabel(shownLine(text), parent, css);
  label->setToolTip(shownText(text));
  // An explicit minimum overrides the label's minimum size hint, which for an unwrapped text is
  // its full width. Without it a long name would push the badge or button beside it out of the
  // row.
  label->setMinimumWidth(20);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  return label;
}

QLabel* iconLabel(const QString& icon, const QColor& color, int size, QWidget* parent, IconStyle style) {
  auto* label = new QLabel(parent);
  // The label is not on a screen yet, so the pixel ratio comes from the parent; with no parent the
  // icon is drawn at 1.0. The fixed size below is in logical pixels and may be changed by the
  // caller, as teamCard() does for its tile.
  label->setPixmap(materialIconPixmap(icon, color, size, style, parent ? parent->devicePixelRatioF() : 1.0));
  label->setFixedSize(size, size);
  return label;
}

namespace {

// A small rounded tag tinted with `color` on a white card; its text is `color` made readable on the tint.
QLabel* pill(const Theme& theme, const QString& text, const QColor& color, double tint, QWidget* parent) {
  // Works out the opaque colour that the translucent tint makes over white, channel by channel.
  // For the red of the Owner tag, 217/255 = 0.85 at tint 0.08 gives 0.08 * 0.85 + 0.92 = 0.99. The
  // text is chosen against that near-white, not against the full colour, so the result holds for a
  // pill on a white card.
  const auto over = [tint](double ink) { return float(tint * ink + (1.0 - tint)); };
  const QColor ground = QColor::fromRgbF(over(color.redF()), over(color.greenF()), over(color.blueF()));
  auto* label = plainLabel(text, parent,
                           QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 9px;"
                                          " padding: 1px 8px; font-size: %4px; font-weight: 600;")
                               .arg(cssColor(readableOn(color, ground)), cssColor(color, tint), cssColor(color, 0.20))
                               .arg(theme.scaled(11)));
  // Fixed both ways, the tag keeps its own size; in a narrow row the elided label next to it gives
  // up the width.
  label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return label;
}

QLabel* ownerBadge(const Theme& theme, QWidget* parent) {
  auto* badge = pill(theme, QStringLiteral("Owner"), QColor::fromRgba(0xFFD97706u), 0.08, parent);
  badge->setObjectName(QStringLiteral("ownerBadge"));
  return badge;
}

}  // namespace

QLabel* roleBadge(const Theme& theme, TeamMemberRole role, QWidget* parent) {
  // A role other than admin reads Member. The owner of a team is not told by role at all:
  // teamCard() picks ownerBadge() for the teams in the owned list.
  const bool admin = role == TeamMemberRole::admin;
  auto* badge = pill(theme, admin ? QStringLiteral("Admin") : QStringLiteral("Member"),
                     admin ? QColor::fromRgba(0xFF7C3AEDu) : theme.softInk, 0.08, parent);
  badge->setObjectName(QStringLiteral("roleBadge"));
  return badge;
}

QWidget* sectionCaptionRow(const Theme& theme, const QString& icon, const QString& title, QWidget* parent, QWidget* trailing) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  const QColor soft = theme.softInk;
  layout->addWidget(iconLabel(icon, soft, 18, row, IconStyle::outlined));
  auto* caption = plainLabel(title.toUpper(), row,
                             QStringLiteral("color: %1; font-size: %2px; font-weight: 700; letter-spacing: 1.2px;")
                                 .arg(cssColor(soft))
                                 .arg(theme.scaled(12)));
  caption->setObjectName(QStringLiteral("sectionCaption"));
  layout->addWidget(caption);
  auto* rule = new QFrame(row);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(soft, 0.2)));
  layout->addWidget(rule, 1, Qt::AlignVCenter);
  // Adding the widget to the layout also makes `row` its parent, whatever parent it was created
  // with. The button is therefore deleted together with the row when a list clears its body.
  if (trailing) layout->addWidget(trailing);
  return row;
}

namespace {

QLabel* smallCaption(const Theme& theme, const QString& text, QWidget* parent) {
  auto* label = plainLabel(text, parent,
                           QStringLiteral("color: %1; font-size: %2px; font-weight: 700; letter-spacing: 1px;")
                               .arg(cssColor(theme.softInk))
                               .arg(theme.scaled(11)));
  label->setObjectName(QStringLiteral("listCaption"));
  return label;
}

QString cardSheet(const QString& name, const QColor& border) {
  // The sheet selects by object name because a bare rule would reach the labels and buttons inside
  // the card too and give each a border. The frame's object name has to equal `name`, or the card
  // is drawn without ground and border.
  return QStringLiteral("#%1 { background: white; border-radius: 10px; border: 1px solid %2; }").arg(name, cssColor(border));
}

void styleCard(const Theme& theme, QFrame* frame, const QString& name, QColor border) {
  frame->setObjectName(name);
  // An invalid colour, which callers pass as {}, stands for the default: the soft ink at alpha 40
  // of 255, about 16 percent.
  if (!border.isValid()) border = QColor(theme.softInk.red(), theme.softInk.green(),
                                         theme.softInk.blue(), 40);
  frame->setStyleSheet(cardSheet(name, border));
}

QFrame* card(const Theme& theme, const QString& name, QWidget* parent, QColor border) {
  auto* frame = new QFrame(parent);
  styleCard(theme, frame, name, border);
  return frame;
}

}  // namespace

namespace {

QWidget* emptyState(const Theme& theme, const QString& icon, const QString& text, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("emptyState"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 24, 0, 24);
  const QColor soft = theme.softInk;
  // The picture uses the soft ink at alpha 90 of 255, about 35 percent, so that it stays behind
  // the sentence below it, which is drawn at full strength.
  auto* picture = iconLabel(icon, QColor(soft.red(), soft.green(), soft.blue(), 90), 48, box, IconStyle::outlined);
  column->addWidget(picture, 0, Qt::AlignHCenter);
  auto* label = plainLabel(text, box, QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(soft)).arg(theme.scaled(13)));
  label->setObjectName(QStringLiteral("emptyText"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  column->addWidget(label);
  return box;
}

}  // namespace

QLabel* errorState(const Theme& theme, const QString& prefix, const std::exception_ptr& error, QWidget* parent) {
  // The exception is put into words first and filtered second; the caller's prefix is joined on
  // unfiltered. Word wrap, set below, lets a long message grow downwards, since the page has no
  // horizontal scroll bar to reach a wide one.
  auto* label = plainLabel(prefix + withoutCodeNames(describeException(error)), parent,
                           QStringLiteral("color: #C62828; font-size: %1px;").arg(theme.scaled(13)));
  label->setObjectName(QStringLiteral("errorState"));
  label->setWordWrap(true);
  return label;
}

QWidget* loadingState(const Theme& theme, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("loadingState"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 12, 0, 12);
  row->addWidget(new BusyRing(theme.accent, 22, 2.5, box), 0, Qt::AlignCenter);
  return box;
}

QPushButton* outlinedButton(const Theme& theme, const QString& text, const QString& icon, QWidget* parent, QColor color) {
  auto* button = new QPushButton(text, parent);
  // An invalid colour means the theme's accent. The default is filled in before the contrast step,
  // so the accent is adjusted like a colour given by the caller, and the icon made afterwards
  // matches the text.
  if (!color.isValid()) color = theme.accent;
  // Dark enough to read on the page and on a card.
  color = readableOn(color, kPageSurface);
  if (!icon.isEmpty()) button->setIcon(materialIcon(icon, color, 16));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 8px; padding: 5px 12px;"
                                       " background: transparent; font-weight: 600; }"
                                       "QPushButton:hover { background: %3; } QPushButton:focus { border: 2px solid %1; }")
                            .arg(cssColor(color), cssColor(color, 0.5), cssColor(color, 0.08)));
  return button;
}

QPushButton* filledButton(const Theme& theme, const QString& text, QWidget* parent, const QString& icon) {
  // Here the text is fixed to white and the ground has to adapt. Contrast between two colours is
  // the same in both directions, so asking for an accent readable on white also gives a ground
  // that white can be read on.
  const QColor face = readableOn(theme.accent, Qt::white);
  auto* button = new QPushButton(text, parent);
  button->setCursor(Qt::PointingHandCursor);
  if (!icon.isEmpty()) button->setIcon(materialIcon(icon, Qt::white, 16));
  button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                       " padding: 6px 14px; font-weight: 600; }"
                                       "QPushButton:disabled { background: %2; } QPushButton:focus { border: 2px solid %3; }")
                            .arg(cssColor(face), cssColor(face, 0.5), cssColor(theme.ink)));
  return button;
}

namespace {

QPushButton* textButton(const Theme& theme, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setCursor(Qt::PointingHandCursor);
  button->setFlat(true);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 10px; font-weight: 600; }"
                                       "QPushButton:focus { border: 1px solid %1; border-radius: 6px; }")
                            .arg(cssColor(readableOn(theme.accent, kPageSurface))));
  return button;
}

}  // namespace

// Takes the items out one by one until the layout reports none, and leaves the layout itself
// usable for the next build. Widgets are hidden at once but deleted from the event loop, since one
// of them may be the sender of the signal being handled.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    } else if (QLayout* inner = item->layout()) {
      clearLayout(inner);
    }
    // For a widget the item is just a wrapper and the widget goes through deleteLater(). A nested
    // layout is its own item, so this line deletes the layout, which is why its contents had to be
    // emptied first.
    delete item;
  }
}

namespace {

// --- a list that follows its providers ---

// A list's outer layout, which remembers its height for each width asked since it last changed: the
// page asks for several widths whenever any list changes (its scroll area tries each width a scroll bar
// may leave), and the lists that did not change answer from memory instead of measuring every row.
class HeightMemoLayout : public QVBoxLayout {
 public:
  using QVBoxLayout::QVBoxLayout;
  int heightForWidth(int width) const override {
    // The measure names QVBoxLayout explicitly; a plain heightForWidth() would come back into this
    // override and never end.
    return remembered(m_heights, width, [&] { return QVBoxLayout::heightForWidth(width); });
  }
  int minimumHeightForWidth(int width) const override {
    return remembered(m_minimumHeights, width, [&] {
      // The box layout reads the minimum from its own measure for this width, which a remembered
      // height would skip: measure first.
      QVBoxLayout::heightForWidth(width);
      return QVBoxLayout::minimumHeightForWidth(width);
    });
  }
  // Qt calls this when a child's size or the set of items changes, which makes every remembered
  // height doubtful. Both memos are dropped before the base class marks its own data as outdated,
  // so the next question measures again.
  void invalidate() override {
    m_heights.clear();
    m_minimumHeights.clear();
    QVBoxLayout::invalidate();
  }

 private:
  template <class Measure>
  static int remembered(std::map<int, int>& memo, int width, Measure&& measure) {
    if (auto it = memo.find(width); it != memo.end()) return it->second;
    // Dragging the window edge asks for a new width at nearly every pixel. The memo starts over at
    // 32 entries, which bounds it at the price of measuring a few widths again.
    if (memo.size() >= 32) memo.clear();
    return memo[width] = measure();
  }
  // Filled from const methods that Qt calls while it lays out, hence mutable. The two are kept
  // apart because one width can have a preferred height and a smaller minimum.
  mutable std::map<int, int> m_heights;
  mutable std::map<int, int> m_minimumHeights;
};

// Rebuilds its rows whenever one of the providers it read changes; the rebuild waits for the event loop,
// so a button whose press changed the data is never deleted under its own handler.
//
// A build fills the list's body while the body is hidden and shows it once, whole: a widget shown
// inside a visible page lays out every layout above it at once, so rows shown one by one would lay
// the whole page out again for each of them. Rows a build makes through kept() outlive it: the next
// build that asks for the same key takes the same widget back instead of making and styling a new one.
class LiveList : public QWidget {
 public:
  // Sets up the frame and the watcher but builds nothing: render() is pure virtual and the
  // subclass does not exist yet at this point. A subclass calls rebuild() at the end of its
  // constructor, after the members its render() reads are set.
  LiveList(state::SharedRef ref, const QString& name, QWidget* parent) : QWidget(parent), m_ref(std::move(ref)) {
    setObjectName(name);
    m_frame = new HeightMemoLayout(this);
    m_frame->setContentsMargins(0, 0, 0, 0);
    m_frame->setSpacing(0);
    m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { schedule(); });
  }

  int builds() const { return m_builds; }

  void rebuild() {
    // Cleared before render() runs, so a provider that changes during the build can schedule
    // another one. It also cancels a timer still under way, because the timer's handler checks
    // this flag.
    m_scheduled = false;
    const bool first = !m_body;
    if (first) {
      // Shows with the list, after this build has filled it.
      m_body = new QWidget(this);
      m_column = new QVBoxLayout(m_body);
      m_column->setContentsMargins(0, 0, 0, 0);
      m_column->setSpacing(10);
      m_frame->addWidget(m_body);
    } else {
      // Hidden even while the list is, since a build may show the list.
      m_body->hide();
      // The body is emptied while m_kept still holds the rows of the last keyed build; clear()
      // needs that map to know which widgets to spare. Doing it after render() would remove the
      // new rows.
      clear();
    }
    ++m_builds;
    m_keyedBuild = false;
    render(m_column, m_body);
    // By now kept() has moved the reused rows from m_kept to m_next, so what is left in m_kept was
    // not asked for. With cards A and B kept and a build that asks for B and C, A is deleted and B
    // and C become the new m_kept.
    if (m_keyedBuild) {
      // Rows this build no longer shows go; a build without any (loading, an error) keeps them for the next.
      for (auto& [key, widget] : m_kept)
        if (widget) widget->deleteLater();
      m_kept = std::move(m_next);
      // A map that was moved from is valid but its content is not specified, so it is emptied
      // explicitly before the next build adds to it.
      m_next.clear();
    }
    // On the first build the body was created as a child that nobody hid, so it appears with the
    // list. Later builds hid it explicitly, and an explicitly hidden child stays hidden until it
    // is shown by name.
    if (!first) m_body->show();
  }

 protected:
  // Fills `column`, the layout of `body`; rows are made with `body` as their parent.
  virtual void render(QVBoxLayout* column, QWidget* body) = 0;

  // The row kept under `key` by an earlier build, or a new one from `make`. `key` names everything
  // the row shows, so a kept row never shows stale data.
  template <class Make>
  QWidget* kept(const QString& key, Make&& make) {
    // Tells rebuild() that this build did ask for keyed rows, so the ones it leaves over are
    // really gone from the data and not just missing because the list is loading.
    m_keyedBuild = true;
    QWidget* widget = nullptr;
    if (auto it = m_kept.find(key); it != m_kept.end()) {
      widget = it->second;
      // Taking the entry out is what marks the row as used; rebuild() deletes whatever stays
      // behind in m_kept.
      m_kept.erase(it);
    }
    // The map holds guarded pointers, so a row destroyed in the meantime reads as null and is made
    // anew. A row that is still there was hidden by clear() and has to be shown itself, as showing
    // the body would not bring it back.
    if (widget) {
      widget->show();
    } else {
      widget = make();
    }
    m_next[key] = widget;
    // The row is handed back without a place in the layout. The caller adds it to its column,
    // which also settles the order when the same rows return in a different sequence.
    return widget;
  }

  void schedule() {
    // Several providers often change together, for example when the lists are reloaded. The first
    // change starts the timer and the others find the flag set, so five changes in one turn lead
    // to one build.
    if (m_scheduled) return;
    m_scheduled = true;
    // Giving `this` as the context drops the call if the list is destroyed before the timer fires.
    QTimer::singleShot(0, this, [this] {
      if (m_scheduled) rebuild();
    });
  }

  state::SharedRef m_ref;
  state::ProviderWatcher* m_watcher;

 private:
  // Empties the body: kept rows are hidden for a later build, every other row goes.
  void clear() {
    // A set of the live kept widgets makes the test below cheap. Entries whose widget has already
    // been destroyed are skipped.
    std::set<QWidget*> keep;
    for (const auto& [key, widget] : m_kept)
      if (widget) keep.insert(widget);
    while (QLayoutItem* item = m_column->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        // Both sorts of row are hidden, but a kept one stays a child of the body with no layout
        // item. Its size therefore no longer counts towards the list while a loading or error
        // state is shown.
        w->hide();
        if (!keep.count(w)) w->deleteLater();
      } else if (QLayout* inner = item->layout()) {
        clearLayout(inner);
      }
      delete item;
    }
  }

  HeightMemoLayout* m_frame;
  QWidget* m_body = nullptr;
  QVBoxLayout* m_column = nullptr;
  // Rows of the last build that used kept(), by key. The widgets belong to the body; these
  // pointers only follow them and turn null when one is deleted.
  std::map<QString, QPointer<QWidget>> m_kept;
  // Rows asked for by the build in progress. Empty between builds.
  std::map<QString, QPointer<QWidget>> m_next;
  bool m_keyedBuild = false;
  bool m_scheduled = false;
  int m_builds = 0;
};

const QColor kAssignedAccent = QColor::fromRgba(0xFF6366F1u);

// --- teams ---

QCoro::Task<void> acceptTeamInvite(QPointer<QWidget> card, state::SharedRef ref, Uuid memberId, QString teamName) {
  // The coroutine's parameters are copies, so they outlive the card and the invitation they were
  // taken from. The failure is caught here and shown on the page, rather than being passed on to
  // the caller.
  try {
    co_await TeamActions::acceptInvite(ref, memberId, teamName);
  } catch (...) {
    const QString text = withoutCodeNames(describeException(std::current_exception()));
    // While the action was awaited a rebuild may have deleted the card, which makes the guarded
    // pointer null, or the author may have gone to another page. In both cases there is no place
    // left to show the message.
    if (card && card->isVisible()) SnackBarHost::showMessage(card, text);
  }
}

QCoro::Task<void> declineTeamInvite(state::SharedRef ref, Uuid memberId, QString teamName) {
  // Runs in the background without a card to report on. Catching everything keeps a failed request
  // from escaping the coroutine.
  try {
    co_await TeamActions::declineInvite(ref, memberId, teamName);
  } catch (...) {
    // Declining again later is enough; the invitation stays until the next reload.
  }
}

QWidget* teamInviteCard(const state::SharedRef& ref, const TeamMember& invite, QWidget* parent) {
  const Theme& theme = themeOf(ref);
  QColor border = theme.accent;
  border.setAlphaF(0.25f);
  QFrame* frame = card(theme, QStringLiteral("teamInviteCard"), parent, border);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(iconLabel(QStringLiteral("mail"), theme.accent, 22, frame, IconStyle::outlined));
  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  // The server may send an invitation without its team. The card then shows a placeholder, while
  // the name handed to the actions further down stays empty, so the placeholder is not passed off
  // as a real name.
  const QString teamName = invite.team ? invite.team->name : QStringLiteral("Unknown Team");
  text->addWidget(elidedLabel(teamName, frame, QStringLiteral("font-weight: 700; color: %1;").arg(cssColor(theme.ink))));
  QString inviter = QStringLiteral("Unknown");
  // The inviter is taken to be the team's owner. Team, owner and pen name can each be absent, so
  // the chain is tested from the left before the last link is read.
  if (invite.team && invite.team->owner && invite.team->owner->penName) inviter = *invite.team->owner->penName;
  const QString role = invite.role == TeamMemberRole::admin ? QStringLiteral("Admin") : QStringLiteral("Member");
  auto* by = elidedLabel(QStringLiteral("Invited by %1 · %2").arg(shownLine(inviter), role), frame,
                         QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(12)));
  by->setObjectName(QStringLiteral("invitedBy"));
  text->addWidget(by);
  row->addLayout(text, 1);
  auto* decline = textButton(theme, QStringLiteral("Decline"), frame);
  auto* accept = filledButton(theme, QStringLiteral("Accept"), frame, {});
  row->addWidget(decline);
  row->addWidget(accept);
  // The id and name are copied because `invite` refers into the provider's list, which the next
  // reload replaces while the card and its handlers may still be alive.
  const Uuid id = invite.id;
  const QString name = invite.team ? invite.team->name : QString();
  // With the frame as context the handler ends with the card. Declining needs just the copied
  // values, so it goes on even if the card disappears right after the press.
  QObject::connect(decline, &QPushButton::clicked, frame, [ref, id, name] {
    startBackground(QStringLiteral("declining a team invitation"), declineTeamInvite(ref, id, name));
  });
  QObject::connect(accept, &QPushButton::clicked, frame, [frame, ref, id, name] {
    startUserAction(frame, QStringLiteral("accepting the invitation"), acceptTeamInvite(frame, ref, id, name));
  });
  return frame;
}

// A team's card; it keeps the team it opens, which a later build with the same looks may replace.
class TeamCard : public QFrame {
 public:
  TeamCard(Team team, QWidget* parent) : QFrame(parent), m_team(std::move(team)) {}
  const Team& team() const { return m_team; }
  // Called on every build, for kept and new cards alike. Fields that are not part of the card's
  // looks can change without changing its key, and the sheet opened from the card should get the
  // newest of them.
  void setTeam(Team team) { m_team = std::move(team); }

 private:
  Team m_team;
};

// What a team's card shows, as a key: a card made for one key looks the same for any team with it.
QString teamCardKey(const Theme& theme, const Team& team, bool owned, std::optional<TeamMemberRole> role) {
  // Colours and font sizes are written into the card's style sheets when it is made, so the key
  // holds them as well: a theme or text size change yields a new key and with it a new card. The
  // separator keeps neighbouring fields apart; without it the name "ab" with description "c" would
  // equal "a" with "bc".
  return QStringList{team.id.toString(), team.name, team.description.value_or(QString()), teamMemberLine(team),
                     owned ? QStringLiteral("owned") : role == TeamMemberRole::admin ? QStringLiteral("admin") : QStringLiteral("member"),
                     QString::number(theme.accent.rgba()), QString::number(theme.ink.rgba()), QString::number(theme.softInk.rgba()),
                     QString::number(theme.scaled(100))}
      .join(QChar(0x1F));
}

QWidget* teamCard(const state::SharedRef& ref, const Team& team, bool owned, std::optional<TeamMemberRole> role,
                  QWidget* parent) {
  const Theme& theme = themeOf(ref);
  auto* frame = new TeamCard(team, parent);
  // The empty colour selects the default border. The object name given here is also the one the
  // style sheet selects.
  styleCard(theme, frame, QStringLiteral("teamCard"), {});
  frame->setProperty("teamName", team.name);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  auto* tile = iconLabel(QStringLiteral("groups"), theme.accent, 22, frame, IconStyle::filled);
  // Widens the label that iconLabel() fixed at 22 to a 40 by 40 tile; the icon keeps its 22 and is
  // centred on the tinted ground.
  tile->setFixedSize(40, 40);
  tile->setAlignment(Qt::AlignCenter);
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(cssColor(theme.accent, 0.12)));
  row->addWidget(tile);
  auto* text = new QVBoxLayout;
  text->setSpacing(3);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(8);
  auto* name = elidedLabel(team.name, frame, QStringLiteral("font-weight: 700; color: %1;").arg(cssColor(theme.ink)));
  name->setObjectName(QStringLiteral("teamName"));
  nameRow->addWidget(name);
  // Ownership wins over a role. In an owned team the role is passed as nullopt, and with neither
  // of the two the name stands without a badge.
  if (owned) {
    nameRow->addWidget(ownerBadge(theme, frame));
  } else if (role) {
    nameRow->addWidget(roleBadge(theme, *role, frame));
  }
  nameRow->addStretch(1);
  text->addLayout(nameRow);
  const QString soft = QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(12));
  if (team.description && !team.description->isEmpty()) text->addWidget(elidedLabel(*team.description, frame, soft));
  auto* membersRow = new QHBoxLayout;
  membersRow->setSpacing(4);
  membersRow->addWidget(iconLabel(QStringLiteral("person"), theme.softInk, 14, frame, IconStyle::outlined));
  auto* line = plainLabel(teamMemberLine(team), frame, soft);
  line->setObjectName(QStringLiteral("memberLine"));
  membersRow->addWidget(line, 1);
  text->addLayout(membersRow);
  row->addLayout(text, 1);
  auto* open = outlinedButton(theme, owned ? QStringLiteral("Manage") : QStringLiteral("View"), QString(), frame, {});
  open->setObjectName(owned ? QStringLiteral("manageButton") : QStringLiteral("viewButton"));
  row->addWidget(open);
  // The team is read from the card at the moment of the click instead of being captured. A
  // captured copy would go stale, since a kept card lives through many reloads and gets its
  // current team through setTeam().
  QObject::connect(open, &QPushButton::clicked, frame, [frame, ref, owned] {
    if (owned) {
      showTeamManageSheet(frame, ref, frame->team());
    } else {
      showTeamViewSheet(frame, ref, frame->team());
    }
  });
  return frame;
}

class TeamsList : public LiveList {
 public:
  TeamsList(state::SharedRef ref, QWidget* parent) : LiveList(std::move(ref), QStringLiteral("teamsList"), parent) {
    rebuild();
  }

 private:
  QWidget* keptTeamCard(const Team& team, bool owned, std::optional<TeamMemberRole> role, QWidget* body) {
    const Theme& theme = themeOf(m_ref);
    // The cast holds because cards in this list are made by teamCard(), which returns a TeamCard.
    // The factory runs only if no row with this key was kept; otherwise the old widget is returned
    // and its layout and style sheets are reused.
    auto* card = static_cast<TeamCard*>(kept(teamCardKey(theme, team, owned, role), [&] { return teamCard(m_ref, team, owned, role, body); }));
    card->setTeam(team);
    return card;
  }

 protected:
  void render(QVBoxLayout* column, QWidget* body) override {
    const Theme& theme = themeOf(m_ref);
    // Both providers are watched before anything is drawn, so a change in either one schedules a
    // rebuild, whichever state this build ends up showing.
    const auto& owned = m_watcher->watch(teamsIOwnProvider);
    const auto& memberships = m_watcher->watch(myTeamMembershipsProvider);
    auto* create = outlinedButton(theme, QStringLiteral("Create Team"), QStringLiteral("add"), body, {});
    create->setObjectName(QStringLiteral("createTeamButton"));
    const state::SharedRef ref = m_ref;
    connect(create, &QPushButton::clicked, this, [this, ref] { showCreateTeamDialog(this, ref); });
    // The button was created with `body` as its parent and moves into the caption row here. Its
    // click handler is tied to the list instead, so the dialog's anchor is a widget that outlives
    // the rebuild.
    column->addWidget(sectionCaptionRow(theme, QStringLiteral("groups"), QStringLiteral("Teams"), body, create));
    auto* intro = plainLabel(QStringLiteral("Collaborate with a group of authors across projects."), body,
                             QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(13)));
    intro->setWordWrap(true);
    column->addWidget(intro);

    // Pointers into the provider's value, good for this build only. Cards copy what they need from
    // them.
    std::vector<const TeamMember*> pending;
    std::vector<const TeamMember*> joined;
    if (memberships.hasData()) {
      // An acceptance date separates members from open invitations: a row without one goes to
      // `pending` and gets an invite card, a row with one goes to `joined`.
      for (const TeamMember& m : *memberships.value) (m.acceptedAt ? joined : pending).push_back(&m);
    }
    if (!pending.empty()) {
      column->addWidget(smallCaption(theme, QStringLiteral("PENDING INVITES"), body));
      for (const TeamMember* m : pending) column->addWidget(teamInviteCard(ref, *m, body));
    }
    // The ring appears for a first load alone. During a reload the old value is still there, so
    // the cards stay in place instead of blinking away. Invitations were added above and joined
    // teams follow below, so neither waits for the owned teams.
    if (owned.isLoading() && !owned.hasValue()) {
      column->addWidget(loadingState(theme, body));
    } else if (owned.hasError()) {
      column->addWidget(errorState(theme, QStringLiteral("Error: "), owned.error, body));
    } else if (owned.value && !owned.value->empty()) {
      column->addWidget(smallCaption(theme, QStringLiteral("MY TEAMS"), body));
      for (const Team& team : *owned.value) column->addWidget(keptTeamCard(team, true, std::nullopt, body));
    }
    if (!joined.empty()) {
      column->addWidget(smallCaption(theme, QStringLiteral("TEAMS I'VE JOINED"), body));
      for (const TeamMember* m : joined) {
        // A membership the server sent without its team has nothing to open; it is left out.
        if (!m->team) continue;
        column->addWidget(keptTeamCard(*m->team, false, m->role, body));
      }
    }
    // Needs both lists loaded and both empty. With just one of them known, the hint would flash up
    // for an author whose memberships arrive a moment later. A pending invitation counts as a
    // membership here, so it keeps the hint away too.
    if (owned.hasData() && memberships.hasData() && owned.value->empty() && memberships.value->empty()) {
      column->addWidget(emptyState(theme, QStringLiteral("groups"),
                                   QStringLiteral("You haven't created or joined any teams yet.\n"
                                                  "Create a team to collaborate with other authors."),
                                   body));
    }
  }
};

// --- team tasks ---

// A colour as a style sheet reads it back from cssColor(): the opacity printed to three places, the
// alpha cut to a whole step. Painted parts use it so they match the parts drawn from style sheets.
QColor sheetColor(const QColor& color, double opacity = 1.0) {
  // An opaque colour at opacity 0.12 prints as "0.120", and 0.12 * 255 = 30.6 is cut to 30.
  // Rounding to 31 would leave the painted chip one step away from a tag drawn by a style sheet.
  const double alpha = QString::number(color.alphaF() * opacity, 'f', 3).toDouble();
  return QColor(color.red(), color.green(), color.blue(), int(alpha * 255.));
}

// A rounded rectangle filled the way a style sheet's background with a border radius is.
void fillRounded(QPainter& p, const QRect& r, int radius, const QColor& color) {
  // A radius that does not fit twice into the width and the height is dropped altogether and the
  // rectangle is filled square. The 8 by 8 dot with radius 4 just fits and becomes a circle; a
  // chip with radius 6 needs a height of at least 12.
  const int rx = r.width() >= 2 * radius && r.height() >= 2 * radius ? radius : 0;
  const QRectF rect(r);
  QPainterPath path;
  if (rx == 0) {
    p.fillRect(r, color);
    return;
  }
  // Runs clockwise from the end of the top left corner. An arc is given by the square around its
  // circle, a start angle and a sweep, and in Qt a negative sweep turns clockwise: 90 with -90
  // goes from the top to the right side.
  path.moveTo(rect.x() + rx, rect.y());
  path.lineTo(rect.right() - rx, rect.y());
  path.arcTo(rect.right() - 2 * rx, rect.y(), rx * 2, rx * 2, 90, -90);
  path.lineTo(rect.right(), rect.bottom() - rx);
  path.arcTo(rect.right() - 2 * rx, rect.bottom() - 2 * rx, rx * 2, rx * 2, 0, -90);
  path.lineTo(rect.x() + rx, rect.bottom());
  path.arcTo(rect.x(), rect.bottom() - 2 * rx, rx * 2, rx * 2, 270, -90);
  path.lineTo(rect.x(), rect.top() + rx);
  path.arcTo(rect.x(), rect.top(), rx * 2, rx * 2, 180, -90);
  path.closeSubpath();
  // Saved and restored so that antialiasing applies to this shape and not to the text the caller
  // paints next.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path, color);
  p.restore();
}

// One task of the board: the priority dot, the title (struck through when done), and under it the
// status chip, the assignee and the due date. The row paints them itself: a board holds hundreds of
// rows, and a widget per part made building the page slow.
class TeamTaskRow : public QFrame {
 public:
  TeamTaskRow(state::SharedRef ref, Task task, QColor priority, QWidget* parent)
      : QFrame(parent), m_ref(std::move(ref)), m_task(std::move(task)), m_dot(priority) {
    setObjectName(QStringLiteral("teamTaskRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The row has no child labels a screen reader could find, so the title is given as the
    // accessible name and the rest as the description.
    setAccessibleName(shownLine(m_task.title));
    m_status = teamTaskStatusLabel(m_task.status);
    m_statusColor = teamTaskStatusColor(m_task.status);
    m_struck = m_task.status == QLatin1String("completed");
    // Assignee and due date stay empty strings when the task lacks them. Measuring, painting, the
    // description and the properties below all test for empty, so a missing part takes neither
    // width nor a gap.
    if (m_task.assignedToProfile && m_task.assignedToProfile->penName) m_assignee = shownLine(*m_task.assignedToProfile->penName);
    m_shownTitle = shownLine(m_task.title);
    // The English locale is named explicitly so the month matches the page's English texts on a
    // system set to another language. A date in early March reads like "Mar 5".
    if (m_task.dueDate) m_due = QLocale(QLocale::English).toString(m_task.dueDate->toDateTime().date(), QStringLiteral("MMM d"));
    // What the row shows, for whoever reads it without looking.
    QStringList about{m_status};
    if (!m_assignee.isEmpty()) about << m_assignee;
    if (!m_due.isEmpty()) about << m_due;
    setAccessibleDescription(about.join(QStringLiteral(" · ")));
    // Dynamic properties publish the values that are otherwise just painted, so code outside the
    // class can read them from the widget.
    setProperty("taskTitle", m_task.title);
    setProperty("statusLabel", m_status);
    setProperty("dotColor", priority);
    setProperty("titleStruck", m_struck);
    if (!m_assignee.isEmpty()) setProperty("taskAssignee", m_assignee);
    if (!m_due.isEmpty()) setProperty("taskDue", m_due);
    m_hover = new QVariantAnimation(this);
    m_hover->setDuration(120);
    // Start and end are both 0, so the current value is a valid 0.0 before the first hover.
    // paintEvent() reads it on the first paint.
    m_hover->setStartValue(0.0);
    m_hover->setEndValue(0.0);
    connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant&) { update(); });
  }

  QVariantAnimation* hoverAnimation() const { return m_hover; }
  double hover() const { return m_hover->currentValue().toDouble(); }

  QSize sizeHint() const override {
    const Metrics& m = metrics();
    // Wide enough for the longer of the two lines. With a title of 200 and a second line of 150
    // this is 24 + 200 + 28 = 252.
    return {kLeft + std::max(std::max(m.title.width(), kTitleMinWidth), m.metaWidth) + kRight, m.height};
  }
  QSize minimumSizeHint() const override {
    const Metrics& m = metrics();
    // The title may shrink to 20 and is then cut off, but the second line keeps its full width.
    // With the numbers above the row can be squeezed to 24 + 150 + 28 = 202.
    return {kLeft + std::max(kTitleMinWidth, m.metaWidth) + kRight, m.height};
  }

 protected:
  void enterEvent(QEnterEvent* event) override {
    QFrame::enterEvent(event);
    fadeTo(1.0);
  }
  void leaveEvent(QEvent* event) override {
    QFrame::leaveEvent(event);
    fadeTo(0.0);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The base class ignores the event, so it travels on to the scroll area's viewport, where the
    // page's event filter ends its pull gesture. Leaving that call out would be felt there, not
    // here.
    QFrame::mouseReleaseEvent(event);
    // Opens on release and only inside the row, so a press can still be called off by moving away
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Handled keys return without reaching the base class, which would pass them on to the
    // parents. Other keys, such as those for scrolling, do go there.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      open();
      return;
    }
    QFrame::keyPressEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    QFrame::focusInEvent(event);
    update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QFrame::focusOutEvent(event);
    update();
  }
  void changeEvent(QEvent* event) override {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
      // The measured sizes depend on the font. They are dropped first and the layout is told
      // second, because updateGeometry() makes it ask for size hints that must be measured again.
      m_metrics.reset();
      updateGeometry();
    }
  }
  // The hover shade and chevron fade in together; a focused row gets the accent outline.
  void paintEvent(QPaintEvent* event) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = hover();
    if (t > 0) {
      p.setPen(Qt::NoPen);
      // At full hover the alpha is int(255 * 0.04) = 10, a faint grey; halfway through the fade it
      // is 5. The chevron uses the same `t` as its opacity.
      p.setBrush(QColor(0, 0, 0, int(255 * 0.04 * t)));
      p.drawRoundedRect(QRectF(rect()), 6, 6);
      p.setOpacity(t);
      const QPixmap chevron =
          materialIconPixmap(QStringLiteral("chevron_right"), theme.softInk, 16, IconStyle::filled, devicePixelRatioF());
      // The 16 wide chevron ends 8 before the right edge and begins 4 after the text area, which
      // stops kRight = 28 before that edge. Title and chevron therefore cannot overlap.
      p.drawPixmap(width() - 24, (height() - 16) / 2, chevron);
      p.setOpacity(1);
    }
    if (hasFocus()) {
      p.setPen(QPen(theme.accent, 2));
      p.setBrush(Qt::NoBrush);
      // A pen 2 wide is drawn half on either side of its path. Moving the path in by 1 keeps the
      // whole outline inside the widget, where it is not clipped.
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    // Qt allows one active painter per widget. This one has to end before the base class and
    // paintTask() open theirs, and painting the task last puts the text above the shade.
    p.end();
    QFrame::paintEvent(event);
    paintTask();
  }

 private:
  // The row's parts: 8 wide margins, the dot, 8 apart, then the text, and 20 kept for the chevron.
  static constexpr int kMargin = 8;
  static constexpr int kMarginY = 6;
  static constexpr int kDot = 8;
  // Comes to 8 + 8 + 8 = 24 on the left and 20 + 8 = 28 on the right; the size hints and
  // paintTask() share both values.
  static constexpr int kLeft = kMargin + kDot + 8;
  static constexpr int kRight = 20 + kMargin;
  static constexpr int kTitleMinWidth = 20;
  static constexpr int kChipPadding = 6;
  static constexpr int kMetaGap = 8;

  struct Metrics {
    QFont titleFont;
    QFont smallFont;
    QSize title;
    QSize chip;
    int chipIndent = 0;
    int assigneeWidth = 0;
    int dueWidth = 0;
    int metaHeight = 0;
    int metaWidth = 0;
    int height = 0;
  };

  static QSize textSize(const QFontMetrics& fm, const QString& text, int extra) {
    // Measures in a box 2000 wide from which the extra is taken off first and added to the result
    // after. The box has to be large, as it limits nothing but the measuring.
    const QRect br = fm.boundingRect(0, 0, 2000 - extra, 2000, Qt::AlignLeft, text);
    return {br.width() + extra, br.height()};
  }

  const Metrics& metrics() const {
    const Theme& theme = themeOf(m_ref);
    // Measured on first use and then kept, since size hints are asked for far more often than they
    // change. The reference stays good until changeEvent() resets the optional.
    if (m_metrics) return *m_metrics;
    Metrics m;
    m.titleFont = font();
    m.titleFont.setStrikeOut(m_struck);
    m.smallFont = font();
    m.smallFont.setPixelSize(theme.scaled(11));
    const QFontMetrics title(m.titleFont);
    const QFontMetrics small(m.smallFont);
    m.title = textSize(title, m_shownTitle, 0);
    // The chip's text sits in its padding, indented by half an "x" as a framed label's is.
    const int x = small.horizontalAdvance(QLatin1Char('x'));
    m.chipIndent = x / 2;
    // With an "x" 6 wide the chip is 6 + 12 = 18 wider than its text: 6 of padding on either side
    // and 6 for the indent, of which 3 are used before the text.
    m.chip = textSize(small, m_status, x + 2 * kChipPadding);
    m.metaHeight = m.chip.height();
    m.metaWidth = m.chip.width();
    if (!m_assignee.isEmpty()) {
      const QSize s = textSize(small, m_assignee, 0);
      m.assigneeWidth = s.width();
      m.metaHeight = std::max(m.metaHeight, s.height());
      m.metaWidth += kMetaGap + s.width();
    }
    if (!m_due.isEmpty()) {
      const QSize s = textSize(small, m_due, 0);
      m.dueWidth = s.width();
      m.metaHeight = std::max(m.metaHeight, s.height());
      m.metaWidth += kMetaGap + s.width();
    }
    // The dot sets a lower bound but text normally decides. A title 16 high and a second line of
    // 14 give 6 + (16 + 3 + 14) + 6 = 45.
    m.height = kMarginY + std::max(kDot, m.title.height() + 3 + m.metaHeight) + kMarginY;
    m_metrics = std::move(m);
    return *m_metrics;
  }

  // A text set as a label sets it: a right-to-left text starts at the right, its indent on that side.
  static void drawText(QPainter& p, QRect r, const QString& text, int indent = 0) {
    // The direction comes from the text itself and not from the application's layout, so a Hebrew
    // or Arabic title starts at the right even in an English window. One of the two tests below
    // then shifts the matching edge by the indent.
    const bool rtl = text.isRightToLeft();
    const Qt::Alignment align = QStyle::visualAlignment(rtl ? Qt::RightToLeft : Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter);
    if (align & Qt::AlignLeft) r.setLeft(r.left() + indent);
    if (align & Qt::AlignRight) r.setRight(r.right() - indent);
    p.drawText(r, int(align) | (rtl ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight), text);
  }

  void paintTask() {
    const Theme& theme = themeOf(m_ref);
    const Metrics& m = metrics();
    QPainter p(this);
    fillRounded(p, QRect(kMargin, kMarginY, kDot, kDot), kDot / 2, sheetColor(m_dot));
    // What remains between the dot and the chevron's space: a row 400 wide leaves 400 - 24 - 28 =
    // 348. QPainter clips text to its rectangle, so a longer title is cut there.
    const int textWidth = width() - kLeft - kRight;
    p.setFont(m.titleFont);
    p.setPen(sheetColor(theme.ink));
    drawText(p, QRect(kLeft, kMarginY, textWidth, m.title.height()), m_shownTitle);
    const int metaY = kMarginY + m.title.height() + 3;
    // As high as the tallest part of the line, not as its own text, so the centred texts of chip,
    // assignee and date share one middle.
    const QRect chip(kLeft, metaY, m.chip.width(), m.metaHeight);
    fillRounded(p, chip, 6, sheetColor(m_statusColor, 0.12));
    p.setFont(m.smallFont);
    p.setPen(sheetColor(m_statusColor));
    drawText(p, chip.adjusted(kChipPadding, 0, -kChipPadding, 0), m_status, m.chipIndent);
    p.setPen(sheetColor(theme.softInk));
    // QRect::right() is the last pixel inside, hence the + 1. A chip 60 wide from x = 24 has
    // right() = 83, and the assignee starts at 83 + 1 + 8 = 92.
    int x = chip.right() + 1 + kMetaGap;
    if (!m_assignee.isEmpty()) {
      drawText(p, QRect(x, metaY, m.assigneeWidth, m.metaHeight), m_assignee);
      x += m.assigneeWidth + kMetaGap;
    }
    if (!m_due.isEmpty()) drawText(p, QRect(x, metaY, m.dueWidth, m.metaHeight), m_due);
  }

  void open() {
    startUserAction(this, QStringLiteral("opening the task"), TaskDetailsDialog::show(this, m_ref, m_task));
  }
  void fadeTo(double target) {
    // The fade begins at the value now shown. If the pointer leaves at 0.4, it runs from 0.4 to 0;
    // starting from 1 would make the shade jump darker first. The value is read before the end
    // points change, as they affect it.
    const double from = hover();
    m_hover->stop();
    m_hover->setStartValue(from);
    m_hover->setEndValue(target);
    m_hover->start();
  }
  state::SharedRef m_ref;
  Task m_task;
  QColor m_dot;
  QString m_status;
  QColor m_statusColor;
  bool m_struck = false;
  QString m_assignee;
  QString m_shownTitle;  // the title as the row lays it out
  QString m_due;
  // Mutable, because Qt asks for size hints through const methods and the first of them fills it.
  mutable std::optional<Metrics> m_metrics;
  QVariantAnimation* m_hover;
};

QWidget* taskColumn(const state::SharedRef& ref, const QString& name, const QString& title, const QString& icon,
                    const std::vector<const Task*>& tasks, const QString& emptyText, QColor accent, QWidget* parent) {
  const Theme& theme = themeOf(ref);
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  if (!accent.isValid()) accent = theme.softInk;
  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  // Alpha 178 of 255 is 0.70, the same strength the title next to the icon gets from its style
  // sheet.
  header->addWidget(iconLabel(icon, QColor(accent.red(), accent.green(), accent.blue(), 178), 16, box, IconStyle::outlined));
  header->addWidget(plainLabel(title.toUpper(), box,
                               QStringLiteral("color: %1; font-size: %2px; font-weight: 700; letter-spacing: 1px;")
                                   .arg(cssColor(accent, 0.7))
                                   .arg(theme.scaled(11))));
  auto* count = pill(theme, QString::number(tasks.size()), accent, 0.12, box);
  count->setObjectName(QStringLiteral("taskCount"));
  header->addWidget(count);
  header->addStretch(1);
  column->addLayout(header);
  if (tasks.empty()) {
    auto* empty = plainLabel(emptyText, box, QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(12)));
    empty->setObjectName(QStringLiteral("emptyColumn"));
    column->addWidget(empty);
  }
  // The row takes a copy of the task, so `tasks` may point into provider data that is replaced
  // later.
  for (const Task* task : tasks) column->addWidget(new TeamTaskRow(ref, *task, teamTaskPriorityColor(task->priority), box));
  // Takes up the spare height when the neighbouring column is longer; without it the rows of the
  // shorter one would be spread apart.
  column->addStretch(1);
  return box;
}

// The two columns stand side by side from 500 wide, one under the other below.
class TaskColumns : public QWidget {
 public:
  explicit TaskColumns(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("taskColumns"));
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
  }
  // The same stretch for both columns gives them equal widths side by side.
  void add(QWidget* column) { m_layout->addWidget(column, 1); }
  bool sideBySide() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // A width of 500 already counts as wide and 499 does not. The direction is set only when it
    // differs, as setting it invalidates the layout and resize events come in quick succession.
    const auto direction = width() >= 500 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction) m_layout->setDirection(direction);
  }

 private:
  QBoxLayout* m_layout;
};

class TeamTasksCard : public LiveList {
 public:
  TeamTasksCard(state::SharedRef ref, Team team, QWidget* parent)
      : LiveList(std::move(ref), QStringLiteral("teamTasksCard"), parent), m_team(std::move(team)) {
    // A plain QWidget subclass does not paint the background and border of its style sheet by
    // itself; this attribute makes Qt draw them, and the card would be see-through without it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(cardSheet(QStringLiteral("teamTasksCard"), QColor(0, 0, 0, 30)));
    setProperty("teamName", m_team.name);
    // These are the margins of the outer frame layout. The body inside has none, so the inset is
    // there in the loading and error states as well.
    layout()->setContentsMargins(14, 12, 14, 14);
    rebuild();
  }

 protected:
  void render(QVBoxLayout* column, QWidget* body) override {
    const Theme& theme = themeOf(m_ref);
    auto* header = new QWidget(body);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(iconLabel(QStringLiteral("groups"), theme.accent, 18, header, IconStyle::filled));
    headerRow->addWidget(elidedLabel(m_team.name, header, QStringLiteral("font-weight: 700; color: %1;").arg(cssColor(theme.ink))), 1);
    column->addWidget(header);
    auto* divider = new QFrame(body);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,20);"));
    column->addWidget(divider);
    // The header is already in place, so the team's name stands above the ring or the error too.
    // The provider is asked per team id, which lets a card rebuild for its own team's tasks
    // without disturbing the others.
    const auto& tasks = m_watcher->watch(teamTasksProvider(m_team.id));
    if (tasks.isLoading() && !tasks.hasValue()) {
      column->addWidget(loadingState(theme, body));
      return;
    }
    if (tasks.hasError()) {
      column->addWidget(errorState(theme, QStringLiteral("Error loading tasks: "), tasks.error, body));
      return;
    }
    // The provider yields a function, called here for the current author. Without an author the
    // second column is simply empty.
    const std::optional<AuthorProfile> me = m_ref->read(appContextAuthorReaderProvider)();
    std::vector<const Task*> all;
    std::vector<const Task*> mine;
    for (const Task& task : *tasks.value) {
      all.push_back(&task);
      // A task assigned to this author goes into both columns: the first shows the whole team's
      // tasks, the second a selection from them.
      if (me && task.assignedToProfileId && *task.assignedToProfileId == me->id) mine.push_back(&task);
    }
    auto* columns = new TaskColumns(body);
    columns->add(taskColumn(m_ref, QStringLiteral("allTeamTasks"), QStringLiteral("All Team Tasks"), QStringLiteral("list"), all,
                            QStringLiteral("No tasks for this team yet."), {}, columns));
    columns->add(taskColumn(m_ref, QStringLiteral("assignedToMe"), QStringLiteral("Assigned to Me"), QStringLiteral("person"), mine,
                            QStringLiteral("No tasks assigned to you."), kAssignedAccent, columns));
    column->addWidget(columns);
  }

 private:
  Team m_team;
};

class TeamTasksList : public LiveList {
 public:
  TeamTasksList(state::SharedRef ref, QWidget* parent) : LiveList(std::move(ref), QStringLiteral("teamTasksList"), parent) {
    rebuild();
  }

 protected:
  void render(QVBoxLayout* column, QWidget* body) override {
    const Theme& theme = themeOf(m_ref);
    // The cards depend only on which teams there are and their names: a reload that brings the same
    // teams (a new member, a new description) leaves the board as it is.
    if (!m_selecting) {
      // The subscriptions live in the watcher and last as long as the list, so they are made in
      // the first build and not once more in each later one.
      m_selecting = true;
      // Reduces a list to the pairs whose change matters. The watcher compares the result of this
      // function, not the full records.
      const auto key = [](const auto& value) {
        std::vector<std::pair<QString, QString>> out;
        if (value.value)
          for (const auto& item : *value.value) out.push_back(teamKey(item));
        return out;
      };
      m_watcher->select(teamsIOwnProvider, key);
      m_watcher->select(myTeamMembershipsProvider, key);
    }
    const auto& owned = m_ref->read(teamsIOwnProvider);
    const auto& memberships = m_ref->read(myTeamMembershipsProvider);
    std::vector<const Team*> teams;
    // An author may own a team and also hold a membership in it. The ids seen so far make it
    // appear once, and since owned teams are entered first, their record is the one used.
    std::set<Uuid> seen;
    if (owned.value) {
      for (const Team& team : *owned.value)
        if (seen.insert(team.id).second) teams.push_back(&team);
    }
    if (memberships.value) {
      for (const TeamMember& m : *memberships.value)
        if (m.acceptedAt && m.team && seen.insert(m.team->id).second) teams.push_back(m.team.get());
    }
    // Without teams the whole section disappears, caption included, and the page layout leaves no
    // gap for a hidden widget. The list keeps watching while hidden, so a first team brings it
    // back.
    setVisible(!teams.empty());
    if (teams.empty()) return;
    column->addWidget(sectionCaptionRow(theme, QStringLiteral("task_alt"), QStringLiteral("Team Tasks"), body, nullptr));
    auto* intro = plainLabel(QStringLiteral("Tasks assigned to your teams and to you personally."), body,
                             QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(13)));
    intro->setWordWrap(true);
    column->addWidget(intro);
    for (const Team* team : teams) column->addWidget(new TeamTasksCard(m_ref, *team, body));
  }

 private:
  static std::pair<QString, QString> teamKey(const Team& team) { return {team.id.toString(), team.name}; }
  static std::pair<QString, QString> teamKey(const TeamMember& m) {
    // An open invitation, or a membership without its team, yields a pair of empty strings.
    // Accepting the invitation turns that pair into a real one, which counts as a change and adds
    // the team's card.
    if (!m.acceptedAt || !m.team) return {};
    return {m.team->id.toString(), m.team->name};
  }

  bool m_selecting = false;
};

// --- books ---

const QColor kPendingInk = QColor::fromRgba(0xFF9698B4u);

QString roleIcon(BookCollaboratorRole role) {
  // No default case, so that the compiler can point here when a role is added. The empty string
  // after the switch covers a value outside the enumeration.
  switch (role) {
    case BookCollaboratorRole::owner: return QStringLiteral("stars");
    case BookCollaboratorRole::coAuthor: return QStringLiteral("edit_note");
    case BookCollaboratorRole::editor: return QStringLiteral("rate_review");
    case BookCollaboratorRole::viewer: return QStringLiteral("visibility");
  }
  return {};
}

QWidget* subSectionHeader(const Theme& theme, const QString& title, const QString& description, const QString& icon, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(sectionCaptionRow(theme, icon, title, box, nullptr));
  auto* text = plainLabel(description, box, QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(13)));
  text->setWordWrap(true);
  column->addWidget(text);
  return box;
}

QWidget* coverThumbnail(const state::SharedRef& ref, const std::optional<QString>& path, QWidget* parent) {
  auto* cover = new BookCoverImage(ref->read(avatarImageLoaderProvider), path, parent);
  cover->setObjectName(QStringLiteral("coverThumbnail"));
  cover->setFixedSize(44, 62);
  return cover;
}

QCoro::Task<void> removeCollaborator(QPointer<QWidget> anchor, state::SharedRef ref, BookCollaborator collaborator,
                                     QString bookTitle) {
  // Falls back from the pen name to the invited address and then to a general phrase, so the
  // question in the dialog has a subject even for someone who has no profile yet.
  QString name = QStringLiteral("This collaborator");
  if (collaborator.profile && collaborator.profile->penName) {
    name = *collaborator.profile->penName;
  } else if (collaborator.inviteEmail) {
    name = *collaborator.inviteEmail;
  }
  // The coroutine may start after the chip has gone, and the dialog needs a widget to stand over.
  // The anchor is not touched again after the dialog closes, when a reload may have removed it.
  if (!anchor) co_return;
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref), anchor, QStringLiteral("Remove collaborator?"),
                                                     shownLine(name) + QStringLiteral(" will lose access to \"%1\".").arg(shownLine(bookTitle)),
                                                     QStringLiteral("Remove"));
  if (!yes) co_return;
  try {
    co_await CollaboratorActions::remove(ref, collaborator, bookTitle);
  } catch (...) {
    // The chip stays until the list reloads.
  }
  // Reached after success and after a failed removal, but not after a refusal. Reloading in both
  // cases makes the card show what is really stored, whatever became of the request.
  ref->invalidate(mySharedBooksProvider);
}

QWidget* collaboratorChip(const state::SharedRef& ref, const BookCollaborator& c, const QString& bookTitle, QWidget* parent) {
  const Theme& theme = themeOf(ref);
  const QColor color = BookCollaboratorRoleExt::color(c.role, CollaborationColors::of(theme));
  auto* chip = new QFrame(parent);
  chip->setObjectName(QStringLiteral("collaboratorChip"));
  chip->setStyleSheet(QStringLiteral("#collaboratorChip { background: %1; border: 1px solid %2; border-radius: 14px; }")
                          .arg(cssColor(color, 0.08), cssColor(color, 0.25)));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(8, 3, 4, 3);
  row->setSpacing(5);
  row->addWidget(iconLabel(roleIcon(c.role), color, 14, chip, IconStyle::outlined));
  QString name = QStringLiteral("Unknown");
  if (c.profile && c.profile->penName) {
    name = *c.profile->penName;
  } else if (c.inviteEmail) {
    name = *c.inviteEmail;
  }
  auto* label = plainLabel(shownLine(name), chip, QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.ink)).arg(theme.scaled(12)));
  label->setObjectName(QStringLiteral("chipName"));
  row->addWidget(label);
  // Until the invitation is accepted the tag says Pending in a neutral colour in place of the
  // role's name. The icon and the border keep the role's colour, so the intended role can still be
  // told.
  const bool pending = !c.acceptedAt;
  auto* tag = plainLabel(pending ? QStringLiteral("Pending") : BookCollaboratorRoleExt::name(c.role), chip,
                         QStringLiteral("color: %1; font-size: %2px; font-weight: 600;")
                             .arg(cssColor(pending ? kPendingInk : color))
                             .arg(theme.scaled(10)));
  tag->setObjectName(QStringLiteral("chipTag"));
  row->addWidget(tag);
  auto* close = new QToolButton(chip);
  close->setObjectName(QStringLiteral("removeCollaborator"));
  close->setIcon(materialIcon(QStringLiteral("close"), theme.softInk, 12));
  close->setToolTip(QStringLiteral("Remove"));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  row->addWidget(close);
  // The collaborator and the title are copied into the handler: the chip can outlive the book
  // record they came from, and the removal runs on after the chip is deleted.
  QObject::connect(close, &QToolButton::clicked, chip, [chip, ref, c, bookTitle] {
    startUserAction(chip, QStringLiteral("removing the collaborator"), removeCollaborator(chip, ref, c, bookTitle));
  });
  return chip;
}

QWidget* sharedByMeCard(const state::SharedRef& ref, const Book& book, QWidget* parent) {
  const Theme& theme = themeOf(ref);
  QFrame* frame = card(theme, QStringLiteral("sharedByMeCard"), parent, {});
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(coverThumbnail(ref, book.frontCoverPath, frame), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* title = elidedLabel(book.title, frame, QStringLiteral("font-weight: 700; color: %1;").arg(cssColor(theme.ink)));
  title->setObjectName(QStringLiteral("bookTitle"));
  column->addWidget(title);
  if (book.project) {
    column->addWidget(plainLabel(shownLine(book.project->name), frame,
                                 QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(12))));
  }
  auto* chips = new QWidget(frame);
  auto* flow = new FlowLayout(chips, 8, 8);
  // The list of collaborators is optional. When it is absent the chip area stays empty and the
  // card is still shown.
  if (book.collaborators) {
    for (const BookCollaborator& c : *book.collaborators) flow->addWidget(collaboratorChip(ref, c, book.title, chips));
  }
  column->addWidget(chips);
  row->addLayout(column, 1);
  return frame;
}

class MySharingList : public LiveList {
 public:
  MySharingList(state::SharedRef ref, QWidget* parent) : LiveList(std::move(ref), QStringLiteral("mySharingList"), parent) {
    rebuild();
  }

 protected:
  void render(QVBoxLayout* column, QWidget* body) override {
    const Theme& theme = themeOf(m_ref);
    column->addWidget(subSectionHeader(theme, QStringLiteral("Books I'm Sharing"), QStringLiteral("Books you own that other people have access to."),
                                       QStringLiteral("share"), body));
    const auto& books = m_watcher->watch(mySharedBooksProvider);
    // The order of the tests matters: the list is read only after a first load and an error have
    // been ruled out. A reload with an old value passes on to the cards and keeps them visible.
    if (books.isLoading() && !books.hasValue()) {
      column->addWidget(loadingState(theme, body));
    } else if (books.hasError()) {
      column->addWidget(errorState(theme, QStringLiteral("Error: "), books.error, body));
    } else if (books.value->empty()) {
      column->addWidget(emptyState(theme, QStringLiteral("person_add"),
                                   QStringLiteral("You haven't shared any books yet.\nInvite collaborators from a book's details page."),
                                   body));
    } else {
      for (const Book& book : *books.value) column->addWidget(sharedByMeCard(m_ref, book, body));
    }
  }
};

QCoro::Task<void> acceptSharedBook(state::SharedRef ref, BookCollaborator collaboration) {
  try {
    co_await CollaboratorActions::acceptInvite(ref, collaboration);
  } catch (...) {
    // The card stays as it was until the next reload.
  }
  // Runs whether or not accepting worked. On success the reload replaces the Accept button with
  // Open and Leave; on failure it brings the card back in its stored state.
  ref->invalidate(sharedWithMeProvider);
}

QCoro::Task<void> leaveSharedBook(QPointer<QWidget> anchor, state::SharedRef ref, BookCollaborator collaboration) {
  const QString title = collaboration.book ? collaboration.book->title : QString();
  if (!anchor) co_return;
  // A book deleted since it was shared has no title: the question names it as its card does.
  const QString named = collaboration.book ? shownLine(title) : QStringLiteral("Unknown Book");
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref), anchor, QStringLiteral("Leave Book"),
                                                     QStringLiteral("Remove yourself from \"%1\"?").arg(named), QStringLiteral("Leave"));
  if (!yes) co_return;
  try {
    // Leaving is the same action as being removed by the owner, called with the author's own
    // collaboration record.
    co_await CollaboratorActions::remove(ref, collaboration, title);
  } catch (...) {
    // The card stays as it was until the next reload.
  }
  ref->invalidate(sharedWithMeProvider);
}

QLabel* rolePill(const Theme& theme, BookCollaboratorRole role, QWidget* parent) {
  const QColor color = BookCollaboratorRoleExt::color(role, CollaborationColors::of(theme));
  QLabel* label = pill(theme, BookCollaboratorRoleExt::name(role), color, 0.10, parent);
  label->setObjectName(QStringLiteral("rolePill"));
  return label;
}

QWidget* sharedWithMeCard(const state::SharedRef& ref, const BookCollaborator& c, QWidget* parent) {
  const Theme& theme = themeOf(ref);
  QFrame* frame = card(theme, QStringLiteral("sharedWithMeCard"), parent, {});
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  // A record without its book passes no cover path, and the title below falls back in the same
  // way, so the card remains and can still be left.
  row->addWidget(coverThumbnail(ref, c.book ? c.book->frontCoverPath : std::nullopt, frame), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* title = elidedLabel(c.book ? c.book->title : QStringLiteral("Unknown Book"), frame,
                            QStringLiteral("font-weight: 700; color: %1;").arg(cssColor(theme.ink)));
  title->setObjectName(QStringLiteral("bookTitle"));
  column->addWidget(title);
  if (c.book && c.book->project && c.book->project->author && c.book->project->author->penName) {
    auto* by = plainLabel(QStringLiteral("by ") + shownLine(*c.book->project->author->penName), frame,
                          QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(12)));
    by->setObjectName(QStringLiteral("bookAuthor"));
    column->addWidget(by);
  }
  auto* pills = new QHBoxLayout;
  pills->setSpacing(6);
  pills->addWidget(rolePill(theme, c.role, frame));
  if (!c.acceptedAt) {
    QLabel* pending = pill(theme, QStringLiteral("Invite Pending"), kPendingInk, 0.10, frame);
    pending->setObjectName(QStringLiteral("pendingPill"));
    pills->addWidget(pending);
  }
  pills->addStretch(1);
  column->addLayout(pills);
  row->addLayout(column, 1);
  auto* actions = new QVBoxLayout;
  actions->setSpacing(6);
  // The acceptance date decides which buttons there are: Accept alone for an open invitation, Open
  // and Leave afterwards. The pending pill above follows the same test, so pill and buttons agree.
  if (!c.acceptedAt) {
    auto* accept = filledButton(theme, QStringLiteral("Accept"), frame, {});
    actions->addWidget(accept);
    QObject::connect(accept, &QPushButton::clicked, frame, [frame, ref, c] {
      startUserAction(frame, QStringLiteral("accepting the invitation"), acceptSharedBook(ref, c));
    });
  } else {
    auto* open = filledButton(theme, QStringLiteral("Open"), frame, QStringLiteral("edit"));
    auto* leave = outlinedButton(theme, QStringLiteral("Leave"), QString(), frame, {});
    actions->addWidget(open);
    actions->addWidget(leave);
    QObject::connect(open, &QPushButton::clicked, frame, [ref, c] {
      // The collaboration is set before the section is switched. In the reverse order the
      // workspace could open with the previous collaboration, or none, still active.
      ref->notifier(activeSharedCollaborationProvider).set(c);
      ref->notifier(requestedSectionProvider).set(QuorvantaSection::workspace);
    });
    QObject::connect(leave, &QPushButton::clicked, frame, [frame, ref, c] {
      startUserAction(frame, QStringLiteral("leaving the book"), leaveSharedBook(frame, ref, c));
    });
  }
  actions->addStretch(1);
  row->addLayout(actions);
  return frame;
}

class SharedWithMeList : public LiveList {
 public:
  SharedWithMeList(state::SharedRef ref, QWidget* parent)
      : LiveList(std::move(ref), QStringLiteral("sharedWithMeList"), parent) {
    rebuild();
  }

 protected:
  void render(QVBoxLayout* column, QWidget* body) override {
    const Theme& theme = themeOf(m_ref);
    column->addWidget(subSectionHeader(theme, QStringLiteral("Shared with Me"), QStringLiteral("Books other authors have invited you to collaborate on."),
                                       QStringLiteral("inbox"), body));
    const auto& shared = m_watcher->watch(sharedWithMeProvider);
    if (shared.isLoading() && !shared.hasValue()) {
      column->addWidget(loadingState(theme, body));
    } else if (shared.hasError()) {
      column->addWidget(errorState(theme, QStringLiteral("Error: "), shared.error, body));
    } else if (shared.value->empty()) {
      column->addWidget(emptyState(theme, QStringLiteral("mail"), QStringLiteral("No books have been shared with you yet."), body));
    } else {
      for (const BookCollaborator& c : *shared.value) column->addWidget(sharedWithMeCard(m_ref, c, body));
    }
  }
};

}  // namespace
}  // namespace collaboration

// --- the page ---

CollaborationSection::CollaborationSection(state::SharedRef ref, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)) {
  const Theme& theme = themeOf(m_ref);
  using namespace collaboration;
  setObjectName(QStringLiteral("collaborationSection"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  m_header = new QWidget(this);
  m_header->setObjectName(QStringLiteral("collaborationHeader"));
  auto* header = new QHBoxLayout(m_header);
  header->setSpacing(10);
  header->addWidget(iconLabel(QStringLiteral("groups"), theme.ink, 26, m_header, IconStyle::filled));
  auto* title = new QLabel(QStringLiteral("Collaboration"), m_header);
  title->setObjectName(QStringLiteral("collaborationTitle"));
  header->addWidget(title, 1);
  if (helpButton) {
    // The button is made by the caller and may be null. Here it becomes a child of the header and
    // is deleted with the page.
    helpButton->setParent(m_header);
    header->addWidget(helpButton, 0, Qt::AlignVCenter);
  }
  outer->addWidget(m_header);

  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("collaborationScroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  // The page watches the viewport, not the scroll area, because mouse and wheel events are
  // delivered there. The filter looks at them for pull-to-refresh before the scroll area uses
  // them.
  m_scroll->viewport()->installEventFilter(this);
  outer->addWidget(m_scroll, 1);
  // Created without a parent since setWidget() takes ownership. The lists are made as children of
  // this widget, so deleting the scroll area deletes them as well.
  m_page = new QWidget;
  m_scroll->setWidget(m_page);
  auto* column = new QVBoxLayout(m_page);
  column->setSpacing(40);
  // A list that grows makes the page taller before the page is laid out again, so the lists below it
  // are moved, never squeezed for a moment and then laid out again at full size.
  column->setSizeConstraint(QLayout::SetMinimumSize);
  // Each constructor runs its first build, so the providers are already being read here. The order
  // is the order on the page, and also the order of buildCounts().
  m_lists = {new TeamsList(m_ref, m_page), new TeamTasksList(m_ref, m_page), new MySharingList(m_ref, m_page),
             new SharedWithMeList(m_ref, m_page)};
  for (QWidget* list : m_lists) column->addWidget(list);
  m_live = new CollaborationLiveLists(m_ref, this);
  column->addStretch(1);
  // Comes last because it needs both the header's and the page's layout, and it sets the margins
  // and the title font that were left out above.
  applyWidth();
}

std::vector<int> CollaborationSection::buildCounts() const {
  std::vector<int> out;
  // The cast relies on m_lists holding LiveList subclasses and nothing else; another kind of
  // widget in it would break this without a compile error.
  for (QWidget* list : m_lists) out.push_back(static_cast<collaboration::LiveList*>(list)->builds());
  return out;
}

void CollaborationSection::refresh() {
  // Covers the providers the four lists of this page draw from, a smaller set than
  // CollaborationLiveLists::reloadLists(). Invalidating teamTasksProvider without an id is meant
  // for the tasks of all teams. The lists notice through their watchers, so nothing is rebuilt
  // here.
  m_ref->invalidate(teamsIOwnProvider);
  m_ref->invalidate(myTeamMembershipsProvider);
  m_ref->invalidate(mySharedBooksProvider);
  m_ref->invalidate(sharedWithMeProvider);
  m_ref->invalidate(teamTasksProvider);
}

void CollaborationSection::applyWidth() {
  const Theme& theme = themeOf(m_ref);
  const bool narrow = isMobileScreen(this);
  const int side = narrow ? 16 : 32;
  m_header->layout()->setContentsMargins(side, 16, side, 12);
  m_page->layout()->setContentsMargins(side, 8, side, 32);
  auto* title = m_header->findChild<QLabel*>(QStringLiteral("collaborationTitle"));
  const QString sheet = QStringLiteral("font-family: '%1'; font-weight: 700; font-size: %2px; color: %3;")
                            .arg(headingFontFamily())
                            .arg(theme.scaled(narrow ? 22 : 26))
                            .arg(cssColor(theme.ink));
  // Setting a style sheet makes Qt polish and lay out the label again even if the text is
  // unchanged. This method runs on each resize, so the sheet is compared first and changes mainly
  // when the narrow limit is crossed.
  if (title->styleSheet() != sheet) title->setStyleSheet(sheet);
}

void CollaborationSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidth();
}

namespace {
// How far the list is pulled down past its top before it reloads: a drag of this many pixels, the
// same distance scrolled on a touchpad, or one notch of a wheel.
constexpr double kPullDistance = 80;
// Wheel events without phases closer together than this belong to one turn of the wheel.
constexpr quint64 kWheelTurnGapMs = 400;
}  // namespace

// Pull-to-refresh. The list reloads once per gesture, when the pull reaches kPullDistance with the list
// at its top: a press-drag downwards (touch screens arrive as the same mouse events), a touchpad
// scroll from its first contact to its last (the coasting that follows is never a pull), or a wheel
// turned upwards. The gesture ends at once; the lists show their own loading states.
void CollaborationSection::pullByWheel(const QWheelEvent& wheel, bool atTop) {
  switch (wheel.phase()) {
    // Both ends of a touchpad gesture clear the distance and the mark of a reload already done, so
    // two pulls in a row can each reload once.
    case Qt::ScrollBegin:
    case Qt::ScrollEnd:
      m_pulled = 0;
      m_pullRefreshed = false;
      return;
    case Qt::ScrollMomentum:
      return;
    case Qt::NoScrollPhase:
      // A wheel mouse reports no beginning or end, so a pause stands in for them. Events at 0, 300
      // and 600 ms are one turn, as each gap is measured from the event before; the next at 1100
      // ms, 500 later, starts a new one.
      if (wheel.timestamp() - m_lastWheelAt > kWheelTurnGapMs) {
        m_pulled = 0;
        m_pullRefreshed = false;
      }
      m_lastWheelAt = wheel.timestamp();
      break;
    case Qt::ScrollUpdate:
      break;
  }
  // Touchpads give pixels, which count as they are. A wheel gives eighths of a degree with 120 to
  // a notch, so one notch upwards is 120 / 120 * 80 = 80 and reloads by itself, while a finer
  // wheel sending 60 needs two steps.
  const double delta = wheel.pixelDelta().isNull() ? wheel.angleDelta().y() / 120.0 * kPullDistance : wheel.pixelDelta().y();
  // Scrolling within the list must not count towards a pull, so the distance starts again at 0. A
  // movement downwards also ends the current pull and permits another reload in the same gesture.
  if (!atTop || delta <= 0) {
    m_pulled = 0;
    if (delta < 0) m_pullRefreshed = false;
    return;
  }
  // Steps of 30 add up to 30, 60 and 90, and the third one reloads. Further steps still add to the
  // sum, but the mark set below holds them back until the gesture is over.
  m_pulled += delta;
  if (!m_pullRefreshed && m_pulled >= kPullDistance) {
    m_pullRefreshed = true;
    refresh();
  }
}

bool CollaborationSection::eventFilter(QObject* watched, QEvent* event) {
  // Presses, drags and wheel turns on the rows that the rows leave alone arrive here as well.
  if (watched == m_scroll->viewport()) {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Read before the scroll area has handled the event. A wheel step that only just brings the
    // list to its top is therefore not counted as a pull; the next one is.
    const bool atTop = bar->value() == bar->minimum();
    switch (event->type()) {
      case QEvent::Wheel:
        pullByWheel(*static_cast<QWheelEvent*>(event), atTop);
        break;
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A start of -1 means that no pull is possible: the list was not at its top or another
        // button was pressed. Global coordinates keep the distance right even if the content moves
        // under the pointer.
        m_dragStartY = atTop && mouse->button() == Qt::LeftButton ? mouse->globalPosition().y() : -1;
        m_dragRefreshed = false;
        break;
      }
      case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press at y = 200 reloads once the pointer reaches 280. The button is tested too, so a
        // move that arrives after a release seen elsewhere does not count, and the mark stops a
        // second reload in the same drag.
        if (m_dragStartY >= 0 && !m_dragRefreshed && (mouse->buttons() & Qt::LeftButton) &&
            mouse->globalPosition().y() - m_dragStartY >= kPullDistance) {
          m_dragRefreshed = true;
          refresh();
        }
        break;
      }
      case QEvent::MouseButtonRelease:
        m_dragStartY = -1;
        break;
      default:
        break;
    }
  }
  // The filter only looks on: the cases leave the switch without claiming the event, so scrolling
  // and clicks work as they would without it.
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
