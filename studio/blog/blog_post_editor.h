#pragma once

// The editor of one post of the author's blog in a workspace tab: title, excerpt, tags and the
// rich-text body. It saves when the author presses Save, publishes and unpublishes the post, and
// never refreshes its fields from the server once loaded. Closing or reloading its tab with unsaved
// edits saves them first.
//
// When the connection to the server comes back after a loss, the editor asks for the post again:
// a post stored since by someone else (another studio of the author) pauses saving until the author
// reloads it or keeps their own text, so newer text is never overwritten unasked.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/blog_post.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class RichTextEditor;
class RichTextToolbar;
class WorldNodeTagEditor;

// Renames the editor's tab (tab id, title); the workspace's host hands it in.
using BlogTabTitleUpdate = std::function<void(state::Ref& ref, const QString& tabId, const QString& title)>;

class BlogPostEditor : public QWidget, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  // `editors` (may be null) is where the editor registers for its tab; `updateTabTitle` (may be empty)
  // names the tab after the title each save stored.
  BlogPostEditor(state::Ref& ref, Uuid postId, QString tabId, WorkspaceEditorRegistry* editors,
                 QWidget* parent = nullptr, BlogTabTitleUpdate updateTabTitle = {});
  ~BlogPostEditor() override;

  bool hasUnsavedChanges() const override { return m_changed || m_saving; }
  void flushPendingSaves() override;

  void save();
  void togglePublished();

  bool isLoaded() const { return m_post.has_value(); }
  const std::optional<BlogPost>& post() const { return m_post; }
  bool changed() const { return m_changed; }
  bool saving() const { return m_saving; }
  bool publishing() const { return m_publishing; }
  // A newer version of the post is on the server; saving waits for the author's choice.
  bool inConflict() const { return m_newer.has_value(); }
  // The author's choices in a conflict: the server's version in the fields, or their own text saved
  // over it.
  void reloadLatest();
  void keepMyChanges();
  // The centred text shown instead of the editor (a missing post, a failed load); empty otherwise.
  QString message() const;

  QLineEdit* titleField() const { return m_title; }
  QPlainTextEdit* excerptField() const { return m_excerpt; }
  WorldNodeTagEditor* tagEditor() const { return m_tags; }
  RichTextEditor* body() const { return m_body; }
  RichTextToolbar* toolbar() const { return m_toolbar; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* publishButton() const { return m_publish; }
  QLabel* statusChip() const { return m_chip; }
  QWidget* conflictBar() const { return m_conflictBar; }

 signals:
  void loaded();

 private:
  static QCoro::Task<void> _load(QPointer<BlogPostEditor> self, state::SharedRef ref, Uuid postId);
  // True when the post was written; a failure reaches the caller.
  static QCoro::Task<void> _save(QPointer<BlogPostEditor> self, state::SharedRef ref, Uuid postId, QString title,
                                 QString body, std::vector<QString> tags, std::optional<QString> excerpt);
  static QCoro::Task<void> _publish(QPointer<BlogPostEditor> self, state::SharedRef ref);
  static QCoro::Task<void> _checkRevision(QPointer<BlogPostEditor> self, state::SharedRef ref);
  void _fill(const BlogPost& post);
  QCoro::Task<void> _startSave();
  void _showMessage(const QString& text);
  void _build(const BlogPost& post);
  void _markChanged();
  void _refresh();

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_postId;
  QString m_tabId;
  BlogTabTitleUpdate m_updateTabTitle;
  WorkspaceEditorRegistry* m_editors;
  std::optional<BlogPost> m_post;
  // The version of the post the fields stand on: loaded, saved or published here.
  std::optional<Timestamp> m_revision;
  // The server's newer version while a conflict waits for the author.
  std::optional<BlogPost> m_newer;
  QStringList m_tagList;
  bool m_loading = true;
  bool m_changed = false;
  bool m_saving = false;
  bool m_editedWhileSaving = false;
  bool m_publishing = false;
  QVBoxLayout* m_layout;
  QWidget* m_placeholder = nullptr;
  QLabel* m_messageLabel = nullptr;
  QLineEdit* m_title = nullptr;
  QPlainTextEdit* m_excerpt = nullptr;
  WorldNodeTagEditor* m_tags = nullptr;
  RichTextEditor* m_body = nullptr;
  RichTextToolbar* m_toolbar = nullptr;
  QPushButton* m_save = nullptr;
  QWidget* m_saveRing = nullptr;
  QPushButton* m_publish = nullptr;
  QWidget* m_publishRing = nullptr;
  QLabel* m_chip = nullptr;
  QWidget* m_conflictBar = nullptr;
};

// Adds the editor of blog-post tabs to `builders`.
void addBlogPostTabContent(WorkspaceTabContentBuilders& builders, BlogTabTitleUpdate updateTabTitle = {});

}  // namespace qv
