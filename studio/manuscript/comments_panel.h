#pragma once

// The Comments writing panel: the comment threads of one scene, a composer that anchors a new comment
// to the editor's selection, replies, resolving and reopening, confirmed deletion and a jump from a
// thread's quote to its anchored text. The comments live on the server; the panel only reads the
// scene's list and writes through CommentActions.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/scene_comment.h"
#endif
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class DocumentEditorRef;
class DocumentEditorState;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// "just now" under a minute (and for times ahead of now), then "5m ago", "3h ago" up to 23 hours,
// then "2d ago"; whole units cut toward zero.
QString _formatAge(const Timestamp& now, const Timestamp& time);

// One thread as the panel lists it.
struct CommentThreadData {
  SceneComment comment;
  std::vector<SceneComment> replies;  // oldest first
  bool canJump = false;               // both anchor values present
};

// The threads of a scene's comments: first comments only (open ones unless `showResolved`), ordered by
// anchor (an unanchored thread counting as -1, so it comes first), each with its replies by creation
// time. Replies whose first comment is not listed are left out.
std::vector<CommentThreadData> commentThreads(const std::vector<SceneComment>& comments, bool showResolved);

// A small icon button under a tooltip, its icon drawn in `color` (the theme's mist for a muted one).
class ActionButton : public QToolButton {
  Q_OBJECT

 public:
  ActionButton(const QString& icon, const QString& tooltip, std::function<void()> onTap, const QColor& color,
               QWidget* parent = nullptr);
};

class CommentThreadView;

class CommentsPanel : public QWidget {
  Q_OBJECT

 public:
  CommentsPanel(state::Ref& ref, std::optional<Uuid> sceneId, std::shared_ptr<const DocumentEditorRef> editorRef,
                QWidget* parent = nullptr);
  ~CommentsPanel() override;

  QPlainTextEdit* composer() const { return m_composer; }
  QPushButton* addButton() const { return m_add; }
  QPushButton* resolvedToggle() const { return m_toggle; }
  bool isAdding() const { return m_adding; }
  bool showsResolved() const { return m_showResolved; }
  // The thread views in list order; empty while a message stands in their place.
  std::vector<CommentThreadView*> threadViews() const;
  // The message in place of the list ("No open comments.", "Error: ..."), or empty.
  QString listMessage() const;

  void addComment();
  void toggleResolved();

 private:
  friend class CommentThreadView;
  void rebuild();
  DocumentEditorState* editor() const;
  Timestamp now() const;
  void jumpTo(std::int64_t start, std::int64_t length);
  void confirmDelete(const SceneComment& comment);
  void toggleResolve(const SceneComment& comment);
  static QCoro::Task<void> _addComment(QPointer<CommentsPanel> self);
  static QCoro::Task<void> _delete(QPointer<CommentsPanel> self, SceneComment comment);
  static QCoro::Task<void> _toggleResolve(QPointer<CommentsPanel> self, SceneComment comment);

  std::shared_ptr<state::Ref> m_ref;
  std::optional<Uuid> m_sceneId;
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  bool m_adding = false;
  bool m_showResolved = false;
  QPlainTextEdit* m_composer = nullptr;
  QPushButton* m_add = nullptr;
  QWidget* m_addBusy = nullptr;
  QPushButton* m_toggle = nullptr;
  QVBoxLayout* m_list = nullptr;
  QLabel* m_message = nullptr;
  QWidget* m_loading = nullptr;
  // Kept across refreshes by the thread's id, so an open reply box survives a reload of the list.
  std::map<Uuid, QPointer<CommentThreadView>> m_threads;
};

// One thread: the quote, the body, the author line with its buttons, the replies and the reply box.
class CommentThreadView : public QFrame {
  Q_OBJECT

 public:
  CommentThreadView(CommentsPanel* panel, QWidget* parent = nullptr);
  void setThread(const CommentThreadData& data);

  const SceneComment& comment() const { return m_data.comment; }
  bool isReplying() const { return m_replying; }
  bool isSending() const { return m_sending; }
  // The texts shown, top to bottom: quote (when any), body, author line, then each reply's body and
  // author line.
  QStringList texts() const;
  // The buttons by tooltip ("Reply", "Resolve", "Unresolve", "Delete", "Delete reply").
  QList<QToolButton*> buttons(const QString& tooltip) const;
  QWidget* quoteBlock() const { return m_quote; }
  QPlainTextEdit* replyField() const { return m_replyField; }
  QPushButton* sendButton() const { return m_send; }

  void toggleReplying();
  void submitReply();
  void jump();

 private:
  static QCoro::Task<void> _submitReply(QPointer<CommentThreadView> self);
  void rebuildContent();
  void updateReplyBox();

  CommentsPanel* m_panel;
  CommentThreadData m_data;
  bool m_replying = false;
  bool m_sending = false;
  QVBoxLayout* m_content = nullptr;
  QWidget* m_quote = nullptr;
  QWidget* m_replyBox = nullptr;
  QPlainTextEdit* m_replyField = nullptr;
  QPushButton* m_send = nullptr;
  QWidget* m_sendBusy = nullptr;
};

}  // namespace qv
