#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/bug_report.h"
#include "client/protocol/definitions/bug_report_attachment.h"
#include "client/protocol/definitions/bug_report_comment.h"
#include "studio/feedback/bug_reports_state.h"
#endif

#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/theme/breakpoints.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace qv {

class FeedbackChoiceButton;
class ReportTileDelegate;
class RichTextEditor;
class UrlOpener;
namespace state {
class Ref;
}

struct FeedbackDialogPlatform {
  // Several files of any type, awaited; an empty list when the author cancels.
  std::function<QCoro::Task<QStringList>(QWidget* parent)> pickFiles;
  UrlOpener* urlOpener = nullptr;
};

// One comment of a report: a 24 px circle with the author's initial, the name and date, and the body
// indented under them.
class BugCommentTile : public QWidget {
  Q_OBJECT
 public:
  BugCommentTile(const BugReportComment& comment, QWidget* parent = nullptr);
  QString initialText() const;
  QLabel* initialCircle() const { return m_initial; }

 private:
  QLabel* m_initial;
  QLabel* m_body;
};

// "Feedback": the author's problem reports and feature requests, a form for a new one with file
// attachments, and one report's description, attachments and comments.
class BugReportsDialog : public OverlayDialog {
  Q_OBJECT
 public:
  BugReportsDialog(state::Ref& ref, FeedbackDialogPlatform platform = {}, QWidget* parent = nullptr);
  ~BugReportsDialog() override;

  // The smaller of the window less 16 px and 920 wide, of the window less 48 px and 640 high.
  void fitTo(const QSize& window) override;
  bool isTwoPane() const { return !isMobileWidth(width()); }
  QToolButton* backButton() const { return m_back; }
  QToolButton* closeButton() const { return m_close; }
  FeedbackChoiceButton* newReportButton() const { return m_newButton; }
  ReportTileDelegate* reportTiles() const { return m_tiles; }
  QListWidget* reportList() const { return m_list; }
  FeedbackChoiceButton* bugChip() const { return m_bugChip; }
  FeedbackChoiceButton* featureChip() const { return m_featureChip; }

  // The list, the report on show and the form's state, apart from the widgets.
  BugReportsState& state() const { return *m_state; }
  const std::vector<BugReport>& reports() const { return m_state->reports(); }
  const std::optional<BugReport>& selected() const { return m_state->selected(); }
  const std::vector<PendingAttachment>& pendingFiles() const { return m_state->pendingFiles(); }
  const std::vector<BugReportAttachment>& attachments() const { return m_state->attachments(); }
  const std::vector<BugReportComment>& comments() const { return m_state->comments(); }
  bool isSubmitting() const { return m_state->isSubmitting(); }
  bool isLoadingReports() const { return m_state->isLoadingReports(); }
  QString type() const { return m_state->type(); }

  QLineEdit* titleField() const { return m_title; }
  RichTextEditor* descriptionEditor() const { return m_description; }
  QPushButton* submitButton() const { return m_submit; }
  QPushButton* cancelButton() const { return m_cancel; }
  QListWidget* commentsList() const { return m_commentsList; }
  // The spinners shown while the list, a report's comments or its attachments load.
  QWidget* reportsSpinner() const { return m_listSpinner; }
  QWidget* commentsSpinner() const { return m_commentsSpinner; }
  QPushButton* addAttachmentButton() const { return m_addAttachment; }
  QLineEdit* commentField() const { return m_commentField; }
  QPushButton* postButton() const { return m_post; }
  // The remove cross of the pending chip at `index`.
  QToolButton* pendingRemoveButton(int index) const;
  QToolButton* attachmentChip(int index) const;

  void _selectNew();
  void _selectReport(const BugReport& report);
  void _setType(const QString& type);
  void _pickAttachments();
  void _submit();
  void _postComment();

 signals:
  // `failure` asks for the red error look.
  void messageRequested(const QString& text, bool failure = false);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void renderArea(BugReportsState::Area area);
  // Whether the form or the comment field holds something the author typed or picked.
  bool holdsTypedText() const;
  void updateDismissible();
  static QCoro::Task<void> _runPick(QPointer<BugReportsDialog> self);
  void renderForm();
  void renderView();

  std::shared_ptr<state::Ref> m_ref;
  FeedbackDialogPlatform m_platform;
  BugReportsState* m_state;

  QToolButton* m_back;
  QToolButton* m_close;
  QWidget* m_left;
  QWidget* m_right;
  FeedbackChoiceButton* m_newButton;
  QListWidget* m_list;
  ReportTileDelegate* m_tiles;
  QLabel* m_listState;
  QWidget* m_listSpinner;
  QStackedWidget* m_pages;
  // The form.
  FeedbackChoiceButton* m_bugChip;
  FeedbackChoiceButton* m_featureChip;
  QLineEdit* m_title;
  RichTextEditor* m_description;
  QWidget* m_pendingBox;
  QHBoxLayout* m_pendingRow;
  QPushButton* m_addAttachment;
  QPushButton* m_submit;
  QPushButton* m_cancel;
  // The report view.
  QLabel* m_viewTitle;
  QHBoxLayout* m_viewBadges;
  QHBoxLayout* m_viewMeta;
  RichTextEditor* m_viewDescription;
  QLabel* m_attachmentsHeader;
  QWidget* m_attachmentsBox;
  QHBoxLayout* m_attachmentsRow;
  QListWidget* m_commentsList;
  QWidget* m_commentsSpinner;
  QLineEdit* m_commentField;
  QPushButton* m_post;
};

// Shows the dialog over `anchor`'s window without waiting for it; its messages go to the window's
// snack bar.
void showBugReportsDialog(QWidget* anchor, state::Ref& ref, UrlOpener* urlOpener);

}  // namespace qv
