#pragma once

// Review comments and snapshots of a screenplay. Comments are threads on the active block, or on the
// whole screenplay when no block is active; snapshots store the screenplay's blocks as JSON. Reads and
// writes go through the creative-review store (creativeThreadsProvider, creativeRevisionsProvider,
// CreativeReviewActions).

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/creative_review_thread.h"
#include "client/protocol/definitions/creative_revision.h"
#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/definitions/screenplay_block.h"
#endif
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class ReviewThreadRow;
struct Theme;

class ScreenplayReviewPanel : public QWidget {
  Q_OBJECT
 public:
  // `blockId` is the active block (none for an empty screenplay); `blocks` the screenplay's blocks as
  // last saved, which a snapshot stores.
  ScreenplayReviewPanel(state::Ref& ref, Uuid projectId, Uuid documentId, std::optional<Uuid> blockId,
                        std::vector<ScreenplayBlock> blocks, QWidget* parent = nullptr);
  ~ScreenplayReviewPanel() override;

  // New inputs; the target (and the lists it reads) changes only when the ids do.
  void setInputs(Uuid projectId, Uuid documentId, std::optional<Uuid> blockId, std::vector<ScreenplayBlock> blocks);

  // The block when one is given, else the whole document.
  static CreativeTarget targetFor(Uuid projectId, Uuid documentId, std::optional<Uuid> blockId);
  // "Document", or "Active block · <elementType>" when a block of `blocks` has the id.
  static QString scopeText(const std::optional<Uuid>& blockId, const std::vector<ScreenplayBlock>& blocks);
  // Local time as "2026-03-04 05:06:07.089", with three more digits when the microseconds are not 0.
  static QString localTimeText(const Timestamp& time);
  // "Manual", "Automatic", "Restore".
  static QString kindLabel(CreativeRevisionKind kind);
  // The payload re-indented by two blanks per level; text that is not JSON as it is.
  static QString prettyPayload(const QString& payload);
  // "<pen name> · <time> · Open|Resolved"; without a pen name the line starts at the time.
  static QString threadLine(const CreativeReviewThread& thread);

  const CreativeTarget& target() const { return m_target; }

  // The four operations; failures are reported as "Error adding comment: …" and the like.
  void addComment();
  void createSnapshot();
  void replyTo(const CreativeReviewThread& thread);
  void toggleResolved(const CreativeReviewThread& thread);
  // Shows a stored snapshot.
  void openRevision(const CreativeRevision& revision);

  QLabel* scopeLabel() const { return m_scope; }
  QPlainTextEdit* commentField() const { return m_comment; }
  QToolButton* sendButton() const { return m_send; }
  QLineEdit* snapshotNameField() const { return m_snapshotName; }
  QToolButton* snapshotButton() const { return m_snapshot; }
  // The text standing in for a list ("No snapshots yet.", "Unable to load history: …"), or empty.
  QString commentsMessage() const;
  QString historyMessage() const;
  QList<ReviewThreadRow*> threadRows() const;
  QListWidget* revisionList() const { return m_revisions; }

 private:
  void watchTarget();
  void render();
  void renderComments();
  void renderHistory();
  static QCoro::Task<void> _addComment(QPointer<ScreenplayReviewPanel> self, std::shared_ptr<state::Ref> ref,
                                       QString body, CreativeTarget target);
  static QCoro::Task<void> _replyTo(QPointer<ScreenplayReviewPanel> self, std::shared_ptr<state::Ref> ref,
                                    Uuid parentId, CreativeTarget target);

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  Uuid m_documentId;
  std::optional<Uuid> m_blockId;
  std::vector<ScreenplayBlock> m_blocks;
  CreativeTarget m_target;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QLabel* m_scope = nullptr;
  QPlainTextEdit* m_comment = nullptr;
  QToolButton* m_send = nullptr;
  QLineEdit* m_snapshotName = nullptr;
  QToolButton* m_snapshot = nullptr;
  QVBoxLayout* m_threads = nullptr;
  QLabel* m_commentsMessage = nullptr;
  QWidget* m_commentsBusy = nullptr;
  QListWidget* m_revisions = nullptr;
  QLabel* m_historyMessage = nullptr;
  QWidget* m_historyBusy = nullptr;
  std::vector<CreativeRevision> m_shownRevisions;
};

// One comment: the body, the line under it and, for a top-level comment, its buttons.
class ReviewThreadRow : public QWidget {
  Q_OBJECT
 public:
  ReviewThreadRow(const Theme& theme, const CreativeReviewThread& thread, ScreenplayReviewPanel* panel,
                  QWidget* parent = nullptr);

  const CreativeReviewThread& thread() const { return m_thread; }
  QString body() const;
  QString line() const;
  // "Reply" and "Resolve"/"Reopen" on a top-level comment; none on a reply.
  QList<QToolButton*> buttons() const;
  int indent() const;

 private:
  CreativeReviewThread m_thread;
  QLabel* m_body = nullptr;
  QLabel* m_line = nullptr;
  QList<QToolButton*> m_buttons;
  int m_indent = 0;
};

// "Reply to comment": closes with the typed text, untrimmed, or without a result.
class ReviewReplyDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  explicit ReviewReplyDialog(const Theme& theme, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<QString>> show(Theme theme, QWidget* anchor);
  QPlainTextEdit* replyField() const { return m_reply; }

 private:
  QPlainTextEdit* m_reply;
};

// A stored snapshot, read-only, with "Copy payload" and "Close".
class ReviewRevisionDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  ReviewRevisionDialog(std::shared_ptr<state::Ref> ref, const CreativeRevision& revision, QWidget* parent = nullptr);
  // The shown text: kind label, " snapshot", the time, an empty line and the pretty payload.
  QString shownText() const;
  const QString& prettyPayload() const { return m_pretty; }
  void copyPayload();

 private:
  static QCoro::Task<void> _copy(QPointer<ReviewRevisionDialog> self, std::shared_ptr<state::Ref> ref, QString text);
  std::shared_ptr<state::Ref> m_ref;
  QString m_pretty;
  QLabel* m_text;
};

}  // namespace qv
