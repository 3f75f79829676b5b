/*
 * Runs the forms that create and edit screenplay documents, seasons and episodes. A form checks
 * its trimmed texts in validateForm, and onSubmit, which does not check again, turns them into a
 * write that startWrite hands to the base dialog. The base flow carries only a QVariant, so keep
 * puts the stored record into a slot shared with the dialog, and showFor reads that slot once the
 * dialog has answered true. Validation messages and write failures both end in setMessage, which
 * shows them on a message line or under a field.
 */
#include "studio/components/dialogs/entity/screenplay_dialogs.h"

#include "platform/state/ref.h"
#include "studio/components/dialogs/entity/entity_seams.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace screenplay_dialogs {
namespace {

// Looks the writer up at the time of the write. The callers below do this inside their coroutines,
// so a missing writer becomes an exception of the task and takes the same road as a failed write,
// instead of being thrown out of onSubmit.
std::shared_ptr<ScreenplayWrites> writesOf(state::Ref& ref) {
  std::shared_ptr<ScreenplayWrites> writes = ref.read(screenplayWritesProvider);
  if (!writes) throwNotAvailable(QStringLiteral("Screenplay writing"));
  return writes;
}

// Adapts a typed write to the QVariant task that runWrite takes. The record is stored before true
// is returned, so a true answer means a filled slot; when the write throws, the slot stays as it
// was. The slot is held by value, which keeps it alive for as long as the write runs.
template <class T>
QCoro::Task<QVariant> keep(QCoro::Task<T> write, std::shared_ptr<std::optional<T>> slot) {
  *slot = co_await std::move(write);
  co_return QVariant(true);
}

// The ref and the title are taken by value because the coroutine's frame then owns them across the
// suspension; references could dangle. The other writes here follow the same pattern.
QCoro::Task<ScreenplayDocument> createDocument(std::shared_ptr<state::Ref> ref, Uuid projectId, QString title) {
  // The local pointer keeps the writer alive until the await is over, whatever happens to the
  // provider meanwhile.
  const auto writes = writesOf(*ref);
  co_return co_await writes->createDocument(*ref, projectId, std::move(title));
}

QCoro::Task<ScreenplaySeason> createSeason(std::shared_ptr<state::Ref> ref, QString name, Uuid projectId,
                                           std::int64_t sortOrder) {
  const auto writes = writesOf(*ref);
  co_return co_await writes->createSeason(*ref, std::move(name), projectId, sortOrder);
}

QCoro::Task<ScreenplaySeason> updateSeason(std::shared_ptr<state::Ref> ref, QString name, Uuid projectId, Uuid seasonId) {
  const auto writes = writesOf(*ref);
  co_return co_await writes->updateSeason(*ref, std::move(name), projectId, seasonId);
}

// An episode is created by way of its document, so the result is a ScreenplayDocument, while
// updateEpisode below yields a ScreenplayEpisode.
QCoro::Task<ScreenplayDocument> createEpisode(std::shared_ptr<state::Ref> ref, QString code, Uuid projectId, Uuid seasonId,
                                              std::int64_t sortOrder, QString title) {
  const auto writes = writesOf(*ref);
  co_return co_await writes->createEpisodeDocument(*ref, std::move(code), projectId, seasonId, sortOrder, std::move(title));
}

// The texts share one type and are filled by position in EditEpisodeDialog::onSubmit. Reordering
// them here alone would still compile and would silently swap values.
struct EpisodeEdit {
  QString code, logline, production, status, story, title;
};

QCoro::Task<ScreenplayEpisode> updateEpisode(std::shared_ptr<state::Ref> ref, Uuid episodeId, Uuid projectId,
                                             EpisodeEdit edit) {
  const auto writes = writesOf(*ref);
  co_return co_await writes->updateEpisode(*ref, edit.code, episodeId, edit.logline, edit.production, projectId,
                                           edit.status, edit.story, edit.title);
}

// Adds a caption and a plain text box to the end of the form and returns the box, whose text the
// dialog reads on submit.
QPlainTextEdit* notesField(const QString& label, const QString& text, QWidget* parent, QVBoxLayout* form) {
  auto* caption = new QLabel(label, parent);
  caption->setTextFormat(Qt::PlainText);
  form->addWidget(caption);
  auto* field = new QPlainTextEdit(text, parent);
  // The caption is a separate label, so the box needs the name itself for screen readers.
  field->setAccessibleName(label);
  // Without this, Tab would insert a tab character instead of moving on to the next input.
  field->setTabChangesFocus(true);
  // Room for about two lines: with a line spacing of 16 pixels the height is 16 * 2 + 14 = 46.
  field->setFixedHeight(field->fontMetrics().lineSpacing() * 2 + 14);
  form->addWidget(field);
  return field;
}

// Shows the dialog and turns its yes or no into the stored record. The slot comes as its own
// shared pointer, so the record can be read after the dialog has finished without touching the
// dialog again.
template <class T>
QCoro::Task<std::optional<T>> showFor(QWidget* anchor, EntityDialog* dialog, std::shared_ptr<std::optional<T>> slot) {
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  // An empty answer means the dialog was dismissed or cancelled without a value. That and false
  // both give the caller an empty result, so the slot is read only after a completed write.
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *slot;
}

}  // namespace
}  // namespace screenplay_dialogs

// The list is built on first use and the same object is returned afterwards, so the reference
// stays valid. EditEpisodeDialog fills its combo box from it in this order, which makes an index
// in the list an index in the box as well.
const QStringList& episodeStatuses() {
  static const QStringList statuses{QStringLiteral("draft"), QStringLiteral("rewriting"), QStringLiteral("locked")};
  return statuses;
}

// The shared flow -----------------------------------------------------------------------------------

ScreenplayDialog::ScreenplayDialog(state::Ref& ref, const QString& title, int width, QString primaryLabel,
                                   QString busyLabel, QWidget* parent)
    : EntityDialog(ref, title, width, parent), m_primaryLabel(std::move(primaryLabel)), m_busyLabel(std::move(busyLabel)) {}

// The line goes to the end of the form as it stands, so this must be called after the inputs it
// should appear below. It stays hidden until setMessage has something to show.
void ScreenplayDialog::addMessageLine(int gap) {
  (void)gap;  // the form's own spacing stands for the gap
  m_messageLabel = new QLabel(content());
  m_messageLabel->setObjectName(QStringLiteral("screenplayMessage"));
  m_messageLabel->setTextFormat(Qt::PlainText);  // server errors are shown as text
  m_messageLabel->setWordWrap(true);
  m_messageLabel->setStyleSheet(QStringLiteral("color: #B3261E;"));
  m_messageLabel->hide();
  form()->addWidget(m_messageLabel);
}

// Remembers the message and shows it wherever the dialog has set up a place for it; an empty
// optional clears it. A dialog normally sets up one of the two places, and the one left null is
// skipped.
void ScreenplayDialog::setMessage(std::optional<QString> message) {
  m_message = std::move(message);
  if (m_messageField) m_messageField->setError(m_message);
  if (m_messageLabel) {
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
  }
}

// A failed write lands in the same place as a validation message and replaces it.
void ScreenplayDialog::reportFailure(const QString& message) { setMessage(message); }

void ScreenplayDialog::renderBusy() {
  EntityDialog::renderBusy();
  // This works in both directions: "Create" becomes "Creating…" while the write runs and comes
  // back when busy ends, for instance after a failure. The button is tested because it may not
  // exist before addActions.
  if (primaryButton()) primaryButton()->setText(isBusy() ? m_busyLabel : m_primaryLabel);
}

void ScreenplayDialog::startWrite(QCoro::Task<QVariant> write) {
  // Clearing has to come before runWrite; done afterwards, it could wipe out a failure that was
  // already reported. With clearing switched off, the old message stays until another one replaces
  // it.
  if (m_clearsWhenBusy) setMessage(std::nullopt);
  runWrite(m_failurePrefix, std::move(write));
}

// New Screenplay ------------------------------------------------------------------------------------

NewScreenplayDialog::NewScreenplayDialog(state::Ref& ref, Uuid projectId, QWidget* parent)
    : ScreenplayDialog(ref, QStringLiteral("New Screenplay"), 420, QStringLiteral("Create"), QStringLiteral("Creating…"),
                       parent),
      m_projectId(projectId),
      m_result(std::make_shared<std::optional<ScreenplayDocument>>()) {
  setObjectName(QStringLiteral("newScreenplayDialog"));
  m_title = addField(QStringLiteral("Title"), QString(), QIcon());
  m_title->edit()->setObjectName(QStringLiteral("screenplay-title"));
  addMessageLine(10);
  // With CancelResult::none, Cancel gives the caller of show the same empty result as dismissing
  // the dialog.
  addActions(QStringLiteral("Create"), false, CancelResult::none, false);
  primaryButton()->setObjectName(QStringLiteral("create-screenplay"));
  setFailurePrefix(QStringLiteral("Could not create screenplay: "));
  focusOnOpen(m_title->edit());
}

// Spaces alone count as no title, since the test uses the trimmed text that onSubmit sends.
bool NewScreenplayDialog::validateForm() {
  if (!m_title->trimmed().isEmpty()) return true;
  setMessage(QStringLiteral("Enter a screenplay title."));
  return false;
}

void NewScreenplayDialog::onSubmit() {
  startWrite(screenplay_dialogs::keep(screenplay_dialogs::createDocument(sharedRef(), m_projectId, m_title->trimmed()),
                                      m_result));
}

QCoro::Task<std::optional<ScreenplayDocument>> NewScreenplayDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId) {
  auto* dialog = new NewScreenplayDialog(*ref, projectId);
  // The slot pointer is copied out of the dialog here, before the dialog can close.
  return screenplay_dialogs::showFor(anchor, dialog, dialog->m_result);
}

// Seasons -------------------------------------------------------------------------------------------

NewSeasonDialog::NewSeasonDialog(state::Ref& ref, Uuid projectId, std::int64_t existingSeasonCount, QWidget* parent)
    : ScreenplayDialog(ref, QStringLiteral("New Season"), 420, QStringLiteral("Create"), QStringLiteral("Creating…"),
                       parent),
      m_projectId(projectId),
      m_count(existingSeasonCount),
      m_result(std::make_shared<std::optional<ScreenplaySeason>>()) {
  setObjectName(QStringLiteral("newSeasonDialog"));
  m_name = addField(QStringLiteral("Name"), QString(), QIcon());
  m_name->edit()->setObjectName(QStringLiteral("season-name"));
  // There is no message line in this dialog, so both the missing name and a failed write show on
  // the name field's own error line.
  showMessageIn(m_name);
  setClearsMessageWhenBusy(false);
  addActions(QStringLiteral("Create"), false, CancelResult::none, false);
  primaryButton()->setObjectName(QStringLiteral("create-season"));
  setFailurePrefix(QStringLiteral("Could not create season: "));
  focusOnOpen(m_name->edit());
}

bool NewSeasonDialog::validateForm() {
  if (!m_name->trimmed().isEmpty()) return true;
  setMessage(QStringLiteral("Enter a season name."));
  return false;
}

void NewSeasonDialog::onSubmit() {
  // The number of existing seasons becomes the sort order: with 3 seasons the new one gets 3,
  // which places it after orders 0, 1 and 2. The count is the one given when the dialog was
  // opened.
  startWrite(screenplay_dialogs::keep(screenplay_dialogs::createSeason(sharedRef(), m_name->trimmed(), m_projectId, m_count),
                                      m_result));
}

QCoro::Task<std::optional<ScreenplaySeason>> NewSeasonDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                                   std::int64_t existingSeasonCount) {
  auto* dialog = new NewSeasonDialog(*ref, projectId, existingSeasonCount);
  return screenplay_dialogs::showFor(anchor, dialog, dialog->m_result);
}

// Takes only the id and the name from the season. No failure prefix is set, so it stays empty and
// a failed write shows the error text alone.
EditSeasonDialog::EditSeasonDialog(state::Ref& ref, Uuid projectId, ScreenplaySeason season, QWidget* parent)
    : ScreenplayDialog(ref, QStringLiteral("Rename Season"), 450, QStringLiteral("Save"), QStringLiteral("Saving…"), parent),
      m_projectId(projectId),
      m_seasonId(season.id),
      m_result(std::make_shared<std::optional<ScreenplaySeason>>()) {
  setObjectName(QStringLiteral("editSeasonDialog"));
  m_name = addField(QStringLiteral("Name"), QString(), QIcon(), season.name);
  m_name->edit()->setObjectName(QStringLiteral("season-name"));
  // Typing during the write does not change what is saved, because onSubmit has already copied the
  // text.
  keepEnabledWhileBusy(m_name);
  showMessageIn(m_name);
  setClearsMessageWhenBusy(false);
  addActions(QStringLiteral("Save"), false, CancelResult::none, false);
  focusOnOpen(m_name->edit());
}

bool EditSeasonDialog::validateForm() {
  if (!m_name->trimmed().isEmpty()) return true;
  setMessage(QStringLiteral("Enter a season name."));
  return false;
}

// The name is not compared with the old one, so saving an unchanged name still writes.
void EditSeasonDialog::onSubmit() {
  startWrite(screenplay_dialogs::keep(
      screenplay_dialogs::updateSeason(sharedRef(), m_name->trimmed(), m_projectId, m_seasonId), m_result));
}

QCoro::Task<std::optional<ScreenplaySeason>> EditSeasonDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                                    ScreenplaySeason season) {
  auto* dialog = new EditSeasonDialog(*ref, projectId, std::move(season));
  return screenplay_dialogs::showFor(anchor, dialog, dialog->m_result);
}

// Episodes ------------------------------------------------------------------------------------------

NewEpisodeDialog::NewEpisodeDialog(state::Ref& ref, Uuid projectId, Uuid seasonId, std::int64_t existingEpisodeCount,
                                   QWidget* parent)
    : ScreenplayDialog(ref, QStringLiteral("New Episode"), 420, QStringLiteral("Create"), QStringLiteral("Creating…"),
                       parent),
      m_projectId(projectId),
      m_seasonId(seasonId),
      m_count(existingEpisodeCount),
      m_result(std::make_shared<std::optional<ScreenplayDocument>>()) {
  setObjectName(QStringLiteral("newEpisodeDialog"));
  form()->setSpacing(12);
  // The last argument keeps Enter in the code field from submitting, as the title is still to be
  // filled in below it.
  m_code = addField(QStringLiteral("Episode code"), QString(), QIcon(), QString(), false);
  m_code->edit()->setObjectName(QStringLiteral("episode-code"));
  m_title = addField(QStringLiteral("Title"), QString(), QIcon());
  m_title->edit()->setObjectName(QStringLiteral("episode-title"));
  addMessageLine(10);
  addActions(QStringLiteral("Create"), false, CancelResult::none, false);
  primaryButton()->setObjectName(QStringLiteral("create-episode"));
  setFailurePrefix(QStringLiteral("Could not create episode: "));
  focusOnOpen(m_code->edit());
}

// One message covers both fields, so it appears whether the code, the title or both are blank.
bool NewEpisodeDialog::validateForm() {
  if (!m_code->trimmed().isEmpty() && !m_title->trimmed().isEmpty()) return true;
  setMessage(QStringLiteral("Enter an episode code and title."));
  return false;
}

void NewEpisodeDialog::onSubmit() {
  // The episode count given at opening serves as the sort order, in the same way as for a new
  // season.
  startWrite(screenplay_dialogs::keep(screenplay_dialogs::createEpisode(sharedRef(), m_code->trimmed(), m_projectId,
                                                                        m_seasonId, m_count, m_title->trimmed()),
                                      m_result));
}

QCoro::Task<std::optional<ScreenplayDocument>> NewEpisodeDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                                      Uuid seasonId, std::int64_t existingEpisodeCount) {
  auto* dialog = new NewEpisodeDialog(*ref, projectId, seasonId, existingEpisodeCount);
  return screenplay_dialogs::showFor(anchor, dialog, dialog->m_result);
}

// Copies the episode's texts into the inputs and keeps its id and status. The status lives in
// m_status rather than being read from the combo box on submit, because the box may have nothing
// selected.
EditEpisodeDialog::EditEpisodeDialog(state::Ref& ref, Uuid projectId, ScreenplayEpisode episode, QWidget* parent)
    : ScreenplayDialog(ref, QStringLiteral("Edit Episode"), 520, QStringLiteral("Save"), QStringLiteral("Saving…"), parent),
      m_projectId(projectId),
      m_episodeId(episode.id),
      m_status(episode.status),
      m_result(std::make_shared<std::optional<ScreenplayEpisode>>()) {
  setObjectName(QStringLiteral("editEpisodeDialog"));
  // No field submits: the author presses Save.
  m_code = addField(QStringLiteral("Episode code"), QString(), QIcon(), episode.code, false);
  m_title = addField(QStringLiteral("Title"), QString(), QIcon(), episode.title, false);
  m_statusChoice = new QComboBox;
  m_statusChoice->setObjectName(QStringLiteral("episodeStatus"));
  m_statusChoice->addItems(episodeStatuses());
  // A stored status outside the list shows as it is and goes back unchanged unless another is picked.
  m_statusChoice->setCurrentIndex(int(episodeStatuses().indexOf(m_status)));
  // An unknown status gives index -1, which leaves the box without a selection, so the placeholder
  // is what makes the stored value visible.
  if (m_statusChoice->currentIndex() < 0) m_statusChoice->setPlaceholderText(m_status);
  // The activated signal comes only from the user's own choice, so selecting an index in code
  // cannot overwrite m_status.
  connect(m_statusChoice, &QComboBox::activated, this, [this](int i) { m_status = m_statusChoice->itemText(i); });
  form()->addWidget(labelledChoice(QStringLiteral("Status"), m_statusChoice, content()));
  disableWhileBusy(m_statusChoice);
  // A missing logline opens as empty text, and so do missing notes; on Save they are handed over
  // as empty strings, not as absent values.
  m_logline = addField(QStringLiteral("Logline"), QString(), QIcon(), episode.logline.value_or(QString()), false);
  m_story = screenplay_dialogs::notesField(QStringLiteral("Story notes"), episode.storyNotes.value_or(QString()), content(), form());
  m_production = screenplay_dialogs::notesField(QStringLiteral("Production notes"),
                                                episode.productionNotes.value_or(QString()), content(), form());
  for (EntityTextField* field : {m_code, m_title, m_logline}) keepEnabledWhileBusy(field);
  addMessageLine(0);
  addActions(QStringLiteral("Save"), false, CancelResult::none, false);
  setFailurePrefix(QString());
}

bool EditEpisodeDialog::validateForm() {
  if (!m_code->trimmed().isEmpty() && !m_title->trimmed().isEmpty()) return true;
  setMessage(QStringLiteral("Episode code and title are required."));
  return false;
}

void EditEpisodeDialog::onSubmit() {
  // The values follow the member order of EpisodeEdit. Texts are trimmed at both ends, line breaks
  // inside the notes survive, and the status goes as it is.
  screenplay_dialogs::EpisodeEdit edit{m_code->trimmed(),
                                       m_logline->trimmed(),
                                       m_production->toPlainText().trimmed(),
                                       m_status,
                                       m_story->toPlainText().trimmed(),
                                       m_title->trimmed()};
  startWrite(screenplay_dialogs::keep(
      screenplay_dialogs::updateEpisode(sharedRef(), m_episodeId, m_projectId, std::move(edit)), m_result));
}

QCoro::Task<std::optional<ScreenplayEpisode>> EditEpisodeDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                                      ScreenplayEpisode episode) {
  auto* dialog = new EditEpisodeDialog(*ref, projectId, std::move(episode));
  return screenplay_dialogs::showFor(anchor, dialog, dialog->m_result);
}

}  // namespace qv
