/*
 * Runs the forms that create a comic book or a picture book from a title and a page size.
 * VisualBookDialog builds the common inputs, a subclass adds its own and then calls finishForm,
 * which puts the error line and the buttons below them. On submit newBook fills the shared fields
 * of the document, the actions class writes it, and keep stores the returned record in a slot that
 * showFor hands to the caller. The page size is read again on submit, so validateForm must have
 * accepted it first.
 */
#include "studio/components/dialogs/entity/visual_book_dialogs.h"

#include "platform/async/clock.h"
#include "platform/state/ref.h"
#include "platform/text/number_text.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/comic_book_actions.h"
#include "studio/providers/picture_book_actions.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace qv {

namespace visual_book_dialogs {
namespace {

// Stores the record before answering true, so a true answer implies a filled slot. If the write
// throws, the slot is left alone and the exception travels on to whoever awaits this task.
template <class T>
QCoro::Task<QVariant> keep(QCoro::Task<T> write, std::shared_ptr<std::optional<T>> slot) {
  *slot = co_await std::move(write);
  co_return QVariant(true);
}

// Waits for the dialog and returns the record from the slot. The shared pointer is a parameter of
// its own, so nothing is read from the dialog after it has closed.
template <class T>
QCoro::Task<std::optional<T>> showFor(QWidget* anchor, EntityDialog* dialog, std::shared_ptr<std::optional<T>> slot) {
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *slot;
}

// The time comes from the clock provider instead of the system clock, so replacing that provider
// also decides the creation time of new books.
Timestamp nowOf(state::Ref& ref) { return ref.read(clockProvider)->now(); }

// The fields both kinds of book take from the dialog.
template <class Document>
Document newBook(state::Ref& ref, Uuid projectId, QString title, const PageSizePoints& size) {
  // Empty braces give the members not set below their default values instead of leaving plain
  // numbers undefined.
  Document document{};
  document.projectId = projectId;
  document.title = std::move(title);
  document.trimWidthPt = size.trimWidthPt;
  document.trimHeightPt = size.trimHeightPt;
  document.bleedPt = size.bleedPt;
  document.safeMarginPt = size.safeMarginPt;
  document.createdAt = nowOf(ref);
  return document;
}

}  // namespace
}  // namespace visual_book_dialogs

using namespace visual_book_dialogs;

// The shared frame -----------------------------------------------------------------------------------

VisualBookDialog::VisualBookDialog(state::Ref& ref, const QString& title, int width, std::vector<PageSizePreset> presets,
                                   PageSizeTexts first, PageSizeFields::Format format)
    : EntityDialog(ref, title, width) {
  m_title = addField(QStringLiteral("Title"), QString(), QIcon());
  m_title->edit()->setObjectName(QStringLiteral("book-title"));
  // The caption above names the field; a grey copy of it inside would only be hard to read.
  m_title->edit()->setPlaceholderText(QString());
  // Created after the title field, so that its inputs follow the title in the form. The format
  // function turns a size in inches into text, and each kind of book brings its own.
  m_pageSize = std::make_unique<PageSizeFields>(theme(), content(), form(), std::move(presets), std::move(first),
                                                std::move(format));
  focusOnOpen(m_title->edit());
}

// A subclass calls this once, after adding its last input, because the error line is appended to
// the form as it stands.
void VisualBookDialog::finishForm() {
  m_errorLine = dialogErrorLine(content());
  form()->addWidget(m_errorLine);
  addActions(QStringLiteral("Create"), false);
  primaryButton()->setObjectName(QStringLiteral("create-book"));
}

// Keeps the error and updates the line if finishForm has already made it; an empty optional clears
// it.
void VisualBookDialog::setError(std::optional<QString> error) {
  m_error = std::move(error);
  if (m_errorLine) showDialogError(m_errorLine, m_error);
}

void VisualBookDialog::reportFailure(const QString& message) { setError(message); }

void VisualBookDialog::renderBusy() {
  EntityDialog::renderBusy();
  // The size inputs are tested first because the base class may render before they are made.
  if (m_pageSize) m_pageSize->setBusy(isBusy());
}

// New Comic Book -------------------------------------------------------------------------------------

NewComicBookDialog::NewComicBookDialog(state::Ref& ref, Uuid projectId)
    : VisualBookDialog(ref, QStringLiteral("New Comic Book"), 480,
                       {{QStringLiteral("US Comic · 6.625 × 10.25 in"), 6.625, 10.25},
                        {QStringLiteral("Manga · 5 × 7.5 in"), 5, 7.5},
                        {QStringLiteral("European album · 8.27 × 11.69 in"), 8.27, 11.69},
                        {QStringLiteral("Custom size"), std::nullopt, std::nullopt}},
                       {QStringLiteral("6.625"), QStringLiteral("10.25"), QStringLiteral("0.125"), QStringLiteral("0.25")},
                       [](double inches) { return formatDouble(inches); }),
      m_projectId(projectId),
      m_result(std::make_shared<std::optional<ComicBookDocument>>()) {
  setObjectName(QStringLiteral("newComicBookDialog"));
  m_direction = new QComboBox(content());
  m_direction->setObjectName(QStringLiteral("reading-direction"));
  // The first text is what the list shows and the second is the item's data, which onSubmit stores
  // in the document. The shown wording can change without changing stored values.
  m_direction->addItem(QStringLiteral("Left to right"), QStringLiteral("leftToRight"));
  m_direction->addItem(QStringLiteral("Right to left"), QStringLiteral("rightToLeft"));
  form()->addWidget(labelledChoice(QStringLiteral("Reading direction"), m_direction, content()));
  finishForm();
  // Called here because a virtual call from a base constructor would not reach this class's
  // override.
  renderBusy();
}

bool NewComicBookDialog::validateForm() {
  // The page size counts as valid when points() holds a value, which is what allows onSubmit to
  // dereference it.
  if (!titleField()->trimmed().isEmpty() && pageSize().points()) return true;
  setError(QStringLiteral("Enter a title and valid page dimensions."));
  return false;
}

void NewComicBookDialog::onSubmit() {
  // Removes the message of an earlier attempt before the new write starts.
  setError(std::nullopt);
  auto document = newBook<ComicBookDocument>(ref(), m_projectId, titleField()->trimmed(), *pageSize().points());
  document.readingDirection = m_direction->currentData().toString();
  runWrite(QStringLiteral("Could not create comic: "),
           keep(ComicBookActions::createDocument(sharedRef(), std::move(document)), m_result));
}

void NewComicBookDialog::renderBusy() {
  VisualBookDialog::renderBusy();
  if (m_direction) m_direction->setEnabled(!isBusy());
}

QCoro::Task<std::optional<ComicBookDocument>> NewComicBookDialog::show(QWidget* anchor, state::SharedRef ref,
                                                                       Uuid projectId) {
  auto* dialog = new NewComicBookDialog(*ref, projectId);
  return showFor(anchor, dialog, dialog->m_result);
}

// New Picture Book -----------------------------------------------------------------------------------

QString NewPictureBookDialog::_formatInches(double value) {
  // Whole numbers lose their fraction, so 8.0 gives "8". The finite test and the limit of 1e15
  // keep the cast within the range of long long; infinity would otherwise pass the comparison with
  // its own truncation.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return QString::number(static_cast<long long>(value));
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // 8.5 gives "8.5". That is far shorter than 64 characters.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  // The buffer has no terminating zero, so the length is passed explicitly.
  return QString::fromLatin1(buffer, int(written.ptr - buffer));
}

NewPictureBookDialog::NewPictureBookDialog(state::Ref& ref, Uuid projectId)
    : VisualBookDialog(ref, QStringLiteral("New Picture Book"), 460,
                       {{QStringLiteral("Square · 8 × 8 in"), 8, 8},
                        {QStringLiteral("Portrait · 8 × 10 in"), 8, 10},
                        {QStringLiteral("Landscape · 10 × 8 in"), 10, 8},
                        {QStringLiteral("US Letter · 8.5 × 11 in"), 8.5, 11},
                        {QStringLiteral("Custom size"), std::nullopt, std::nullopt}},
                       {QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("0.125"), QStringLiteral("0.5")},
                       [](double inches) { return _formatInches(inches); }),
      m_projectId(projectId),
      m_result(std::make_shared<std::optional<PictureBookDocument>>()) {
  setObjectName(QStringLiteral("newPictureBookDialog"));
  finishForm();
  renderBusy();
}

bool NewPictureBookDialog::validateForm() {
  // An empty title does nothing and says nothing.
  if (titleField()->trimmed().isEmpty()) return false;
  // The title was tested first, so a bad page size is reported only once there is a title.
  if (pageSize().points()) return true;
  setError(QStringLiteral("Enter valid positive page dimensions."));
  return false;
}

void NewPictureBookDialog::onSubmit() {
  // A previous error stays shown while the book is created.
  auto document = newBook<PictureBookDocument>(ref(), m_projectId, titleField()->trimmed(), *pageSize().points());
  // The slot given to keep is the one show passes to showFor, which is how the created book
  // reaches the caller.
  runWrite(QStringLiteral("Could not create picture book: "),
           keep(PictureBookActions::createDocument(sharedRef(), std::move(document)), m_result));
}

QCoro::Task<std::optional<PictureBookDocument>> NewPictureBookDialog::show(QWidget* anchor, state::SharedRef ref,
                                                                           Uuid projectId) {
  auto* dialog = new NewPictureBookDialog(*ref, projectId);
  return showFor(anchor, dialog, dialog->m_result);
}

}  // namespace qv
