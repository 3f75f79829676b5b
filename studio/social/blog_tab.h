#pragma once

// The author's own blog in the Social section: a small form that creates it, or its settings and the
// list of its posts, from which posts are written in workspace tabs, published, unpublished and
// deleted.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#endif
#include "platform/state/shared_ref.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// "Published " and the UTC date of the publish time (2025-03-07), else "Draft".
QString blogPostSubtitle(const BlogPost& post);
// Opens the post in its workspace tab (or focuses the open one) and switches to the Workspace.
void openBlogPostTab(state::Ref& ref, const BlogPost& post);

class _CreateBlogView : public QWidget {
  Q_OBJECT
 public:
  explicit _CreateBlogView(state::Ref& ref, QWidget* parent = nullptr);
  QLineEdit* titleField() const { return m_title; }
  QPlainTextEdit* descriptionField() const { return m_description; }
  QPushButton* createButton() const { return m_create; }
  void create();

 private:
  static QCoro::Task<void> _create(QPointer<_CreateBlogView> self, state::SharedRef ref, QString title,
                                   std::optional<QString> description);
  void _setCreating(bool creating);

  std::shared_ptr<state::Ref> m_ref;
  QLineEdit* m_title;
  QPlainTextEdit* m_description;
  QPushButton* m_create;
  QWidget* m_ring;
  bool m_creating = false;
};

class _BlogManagementView : public QWidget {
  Q_OBJECT
 public:
  _BlogManagementView(state::Ref& ref, Blog blog, QWidget* parent = nullptr);

  const Blog& blog() const { return m_blog; }
  QLineEdit* titleField() const { return m_title; }
  QLineEdit* slugField() const { return m_slug; }
  QPlainTextEdit* descriptionField() const { return m_description; }
  QCheckBox* publicSwitch() const { return m_public; }
  QLabel* publicSubtitle() const { return m_subtitle; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* newPostButton() const { return m_newPost; }
  QWidget* postsArea() const { return m_posts; }
  bool changed() const { return m_changed; }

  void saveSettings();

 private:
  static QCoro::Task<void> _save(QPointer<_BlogManagementView> self, state::SharedRef ref, Blog blog, QString title,
                                 std::optional<QString> description, QString slug, bool isPublic);
  static QCoro::Task<void> _newPost(QPointer<_BlogManagementView> self, state::SharedRef ref, Uuid blogId);
  static QCoro::Task<void> _delete(QPointer<QWidget> anchor, state::SharedRef ref, BlogPost post);
  void _markChanged();
  void _refreshButtons();
  void _refreshSubtitle();
  void _renderPosts();

  std::shared_ptr<state::Ref> m_ref;
  Blog m_blog;
  state::ProviderWatcher* m_watcher;
  QLineEdit* m_title;
  QLineEdit* m_slug;
  QPlainTextEdit* m_description;
  QCheckBox* m_public;
  QLabel* m_subtitle;
  QPushButton* m_save;
  QWidget* m_saveRing;
  QPushButton* m_newPost;
  QWidget* m_posts;
  QVBoxLayout* m_postsLayout;
  QWidget* m_postsContent = nullptr;
  bool m_changed = false;
  bool m_saving = false;
};

class BlogTab : public QWidget {
  Q_OBJECT
 public:
  explicit BlogTab(state::Ref& ref, QWidget* parent = nullptr);
  // The form, the management view, or the spinner or error shown instead.
  QWidget* content() const { return m_content; }

 private:
  void render();

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  QVBoxLayout* m_layout;
  QWidget* m_content = nullptr;
};

}  // namespace qv
