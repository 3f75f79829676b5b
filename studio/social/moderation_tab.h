#pragma once

// The moderators' review page of the Social section: the posts and the comments that wait for
// review, each with an approve and a reject button. For an author who is not a moderator both
// queues are empty.

#include "platform/state/shared_ref.h"
#include "studio/social/discussions_tab_parts.h"

#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace qv {

class ModerationTab : public QWidget {
  Q_OBJECT
 public:
  ModerationTab(state::SharedRef ref, DiscussionAvatarMaker avatar = {}, QWidget* parent = nullptr);

  QTabBar* tabBar() const { return m_tabs; }
  // The two queues' lists: posts, then comments.
  QWidget* postsList() const { return m_posts; }
  QWidget* commentsList() const { return m_comments; }

 private:
  QTabBar* m_tabs;
  QStackedWidget* m_pages;
  QWidget* m_posts;
  QWidget* m_comments;
};

// What the Social section places as its Moderation sub-page.
QWidget* makeModerationTab(state::SharedRef ref, DiscussionAvatarMaker avatar, QWidget* parent);

// A queued post's body as its card shows it: whole up to 300 UTF-16 units, else the first 300 and
// "…" (299 when the 300th would split a character made of two units).
QString moderationBodyPreview(const QString& body);

}  // namespace qv
