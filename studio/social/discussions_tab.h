#pragma once

// The Discussions page of the Social section: the feed with a search field and a tag filter, one post
// at a time in a reading panel with its votes and comments, and the dialog that submits a new post
// for review. The page starts from the filter the feed keeps, so what it shows matches the feed.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/discussion_post.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/social/discussions_tab_parts.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace qv {

namespace state {
class ProviderWatcher;
}

class DiscussionsTab : public QWidget {
  Q_OBJECT
 public:
  DiscussionsTab(state::SharedRef ref, DiscussionAvatarMaker avatar = {}, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return m_search; }
  QPushButton* postButton() const { return m_postButton; }
  const std::optional<QString>& selectedTag() const { return m_tag; }
  const std::optional<DiscussionPost>& selectedPost() const { return m_selected; }
  // The feed's entries, in list order, and the reading panel (none with no post selected).
  std::vector<QWidget*> postTiles() const;
  QWidget* readingPanel() const { return m_panel; }
  QWidget* readingPlaceholder() const { return m_placeholder; }

  // A list entry's chip: the tag is chosen and the search emptied; the selected post stays.
  void chooseTagFromList(const QString& tag);
  // A tag in the reading panel: as from the list, and the post is closed.
  void chooseTagFromPost(const QString& tag);
  // The tag line's close button: the tag goes, the search stays.
  void clearTag();
  void selectPost(std::optional<DiscussionPost> post);
  // The search bar's "Post": the new-post dialog for the signed-in author; nothing without a profile.
  void openNewPostDialog();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _applyFilter();
  void renderList();
  void renderTagLine();
  void applyLayout();
  static QCoro::Task<void> _showNewPostDialog(QPointer<DiscussionsTab> self, state::SharedRef ref, Uuid authorId);

  state::SharedRef m_ref;
  DiscussionAvatarMaker m_avatar;
  state::ProviderWatcher* m_watcher = nullptr;
  QWidget* m_header;
  QWidget* m_narrowBar;
  QLabel* m_narrowTitle;
  QWidget* m_listColumn;
  QWidget* m_divider;
  QWidget* m_readingArea;
  QWidget* m_placeholder;
  QWidget* m_panel = nullptr;
  QLineEdit* m_search;
  QPushButton* m_postButton;
  QWidget* m_tagLine;
  QLabel* m_tagText;
  QScrollArea* m_listScroll;
  QWidget* m_listContent;
  std::optional<QString> m_tag;
  std::optional<DiscussionPost> m_selected;
};

// What the Social section places as its Discussions sub-page.
QWidget* makeDiscussionsTab(state::SharedRef ref, DiscussionAvatarMaker avatar, QWidget* parent);

}  // namespace qv
