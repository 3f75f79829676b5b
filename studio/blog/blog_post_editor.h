#pragma once

// The editor of one post of the author's blog in a workspace tab: title, excerpt, tags and the
// rich-text body. It saves when the author presses Save, publishes and unpublishes the post, and
// never refreshes its fields from the server once loaded. Closing or reloading its tab with unsaved
// edits saves them first.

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

class BlogPostEditor : public QWidget, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  // `editors` (may be null) is where the editor registers for its tab.
  BlogPostEditor(state::Ref& ref, Uuid postId, QString tabId, WorkspaceEditorRegistry* editors,
                 QWidget* parent = nullptr);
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

 signals:
  void loaded();

 private:
  static QCoro::Task<void> _load(QPointer<BlogPostEditor> self, state::SharedRef ref, Uuid postId);
  // True when the post was written; a failure reaches the caller.
  static QCoro::Task<void> _save(QPointer<BlogPostEditor> self, state::SharedRef ref, Uuid postId, QString title,
                                 QString body, std::vector<QString> tags, std::optional<QString> excerpt);
  static QCoro::Task<void> _publish(QPointer<BlogPostEditor> self, state::SharedRef ref);
  QCoro::Task<void> _startSave();
  void _showMessage(const QString& text);
  void _build(const BlogPost& post);
  void _markChanged();
  void _refresh();

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_postId;
  QString m_tabId;
  WorkspaceEditorRegistry* m_editors;
  std::optional<BlogPost> m_post;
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
};

// Adds the editor of blog-post tabs to `builders`.
void addBlogPostTabContent(WorkspaceTabContentBuilders& builders);

}  // namespace qv
