#pragma once

// The "New Post" dialog of the discussion board: title, body and tags, submitted for review.

#include "platform/core/uuid.h"
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class BusyPushButton;

// The tags typed in the dialog: split at runs of commas and white space, "#" removed, lower-cased,
// empty pieces dropped; order and repeats kept.
std::vector<QString> parseDiscussionTags(const QString& text);

class _NewPostDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 580;
  static constexpr int kBodyHeightLimit = 460;

  _NewPostDialog(state::SharedRef ref, Uuid authorId, QWidget* parent = nullptr);

  QLineEdit* titleField() const { return m_title; }
  QPlainTextEdit* bodyField() const { return m_body; }
  QLineEdit* tagsField() const { return m_tags; }
  QPushButton* cancelButton() const { return m_cancel; }
  BusyPushButton* submitButton() const { return m_submit; }
  // The text of the red box; none while it is hidden.
  std::optional<QString> errorText() const;

  void _submit();
  void fitTo(const QSize& window) override;

 private:
  struct Actions {
    QPushButton* cancel;
    BusyPushButton* submit;
  };
  static Actions makeActions();
  _NewPostDialog(state::SharedRef ref, Uuid authorId, Actions actions, QWidget* parent);
  void setError(const std::optional<QString>& text);
  void setBusy(bool busy);
  static QCoro::Task<void> _send(QPointer<_NewPostDialog> self, state::SharedRef ref, Uuid authorId, QString title,
                                 QString body, std::vector<QString> tags);

  state::SharedRef m_ref;
  Uuid m_authorId;
  QPushButton* m_cancel;
  BusyPushButton* m_submit;
  QLabel* m_error;
  QLineEdit* m_title;
  QPlainTextEdit* m_body;
  QLineEdit* m_tags;
};

}  // namespace qv
