#pragma once

// The dialogs that create and edit screenplay records. Unlike the other entity dialogs they show
// their messages inside the dialog, and close with the record the server stored.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/screenplay_episode.h"
#include "client/protocol/definitions/screenplay_season.h"
#endif

#include "studio/components/dialogs/entity/entity_dialog.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace qv {

// The statuses an episode can have, shown and stored exactly so.
const QStringList& episodeStatuses();

// The common flow: required texts checked by the dialog, the busy label on the primary button,
// failures as the dialog's own message.
class ScreenplayDialog : public EntityDialog {
  Q_OBJECT
 public:
  // The message shown now, if any.
  std::optional<QString> message() const { return m_message; }
  QLabel* messageLabel() const { return m_messageLabel; }

 protected:
  ScreenplayDialog(state::Ref& ref, const QString& title, int width, QString primaryLabel, QString busyLabel,
                   QWidget* parent);
  // Where the message shows: a red line below the inputs, or a field's own error line.
  void showMessageIn(EntityTextField* field) { m_messageField = field; }
  void setMessage(std::optional<QString> message);
  // The text that replaces the message when the write fails: the prefix and the error.
  void setFailurePrefix(QString prefix) { m_failurePrefix = std::move(prefix); }
  // Whether busy clears the previous message.
  void setClearsMessageWhenBusy(bool on) { m_clearsWhenBusy = on; }
  void addMessageLine(int gap);

  void reportFailure(const QString& message) override;
  void renderBusy() override;
  void startWrite(QCoro::Task<QVariant> write);

 private:
  QString m_primaryLabel;
  QString m_busyLabel;
  QString m_failurePrefix;
  bool m_clearsWhenBusy = true;
  std::optional<QString> m_message;
  EntityTextField* m_messageField = nullptr;
  QLabel* m_messageLabel = nullptr;
};

class NewScreenplayDialog : public ScreenplayDialog {
  Q_OBJECT
 public:
  NewScreenplayDialog(state::Ref& ref, Uuid projectId, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<ScreenplayDocument>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId);
  EntityTextField* titleField() const { return m_title; }
  std::shared_ptr<std::optional<ScreenplayDocument>> result() const { return m_result; }

 protected:
  bool validateForm() override;
  void onSubmit() override;

 private:
  Uuid m_projectId;
  EntityTextField* m_title;
  std::shared_ptr<std::optional<ScreenplayDocument>> m_result;
};

class NewSeasonDialog : public ScreenplayDialog {
  Q_OBJECT
 public:
  NewSeasonDialog(state::Ref& ref, Uuid projectId, std::int64_t existingSeasonCount, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<ScreenplaySeason>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                           std::int64_t existingSeasonCount);
  EntityTextField* nameField() const { return m_name; }

 protected:
  bool validateForm() override;
  void onSubmit() override;

 private:
  Uuid m_projectId;
  std::int64_t m_count;
  EntityTextField* m_name;
  std::shared_ptr<std::optional<ScreenplaySeason>> m_result;
};

// Renames a season; the season given is never changed here.
class EditSeasonDialog : public ScreenplayDialog {
  Q_OBJECT
 public:
  EditSeasonDialog(state::Ref& ref, Uuid projectId, ScreenplaySeason season, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<ScreenplaySeason>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                           ScreenplaySeason season);
  EntityTextField* nameField() const { return m_name; }

 protected:
  bool validateForm() override;
  void onSubmit() override;

 private:
  Uuid m_projectId;
  Uuid m_seasonId;
  EntityTextField* m_name;
  std::shared_ptr<std::optional<ScreenplaySeason>> m_result;
};

class NewEpisodeDialog : public ScreenplayDialog {
  Q_OBJECT
 public:
  NewEpisodeDialog(state::Ref& ref, Uuid projectId, Uuid seasonId, std::int64_t existingEpisodeCount,
                   QWidget* parent = nullptr);
  static QCoro::Task<std::optional<ScreenplayDocument>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                             Uuid seasonId, std::int64_t existingEpisodeCount);
  EntityTextField* codeField() const { return m_code; }
  EntityTextField* titleField() const { return m_title; }

 protected:
  bool validateForm() override;
  void onSubmit() override;

 private:
  Uuid m_projectId;
  Uuid m_seasonId;
  std::int64_t m_count;
  EntityTextField* m_code;
  EntityTextField* m_title;
  std::shared_ptr<std::optional<ScreenplayDocument>> m_result;
};

class EditEpisodeDialog : public ScreenplayDialog {
  Q_OBJECT
 public:
  EditEpisodeDialog(state::Ref& ref, Uuid projectId, ScreenplayEpisode episode, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<ScreenplayEpisode>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                            ScreenplayEpisode episode);
  EntityTextField* codeField() const { return m_code; }
  EntityTextField* titleField() const { return m_title; }
  QComboBox* statusChoice() const { return m_statusChoice; }
  EntityTextField* loglineField() const { return m_logline; }
  QPlainTextEdit* storyField() const { return m_story; }
  QPlainTextEdit* productionField() const { return m_production; }

 protected:
  bool validateForm() override;
  void onSubmit() override;

 private:
  Uuid m_projectId;
  Uuid m_episodeId;
  QString m_status;
  EntityTextField* m_code;
  EntityTextField* m_title;
  QComboBox* m_statusChoice;
  EntityTextField* m_logline;
  QPlainTextEdit* m_story;
  QPlainTextEdit* m_production;
  std::shared_ptr<std::optional<ScreenplayEpisode>> m_result;
};

}  // namespace qv
