/*
 * Builds the five small forms that add records to a manuscript and turns each validated form into
 * one create call. The constructors lay out fields with the EntityDialog helpers, and the base
 * calls onSubmit() once validation has passed. onSubmit() copies the trimmed texts into a request
 * and gives runWrite() a coroutine that awaits the matching ProjectActions call and then yields
 * true, the value the dialog closes with. Those coroutines work on their own copies and a shared
 * Ref, so they do not need the dialog to stay open.
 */
#include "studio/components/dialogs/entity/manuscript_dialogs.h"

#include "platform/state/provider_watcher.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

namespace manuscript_dialogs {
namespace {

// The parameters are taken by value because a coroutine keeps its own copies across a suspension,
// whereas a reference into the dialog could dangle once it is closed. The shared pointer keeps
// *ref alive until the write ends. The four helpers below follow the same pattern.
QCoro::Task<QVariant> createBook(std::shared_ptr<state::Ref> ref, NewBookRequest request, Uuid projectId) {
  co_await ProjectActions::createBook(*ref, std::move(request), projectId);
  co_return QVariant(true);
}

QCoro::Task<QVariant> createDraft(std::shared_ptr<state::Ref> ref, NewDraftRequest request) {
  co_await ProjectActions::createDraft(*ref, std::move(request));
  co_return QVariant(true);
}

QCoro::Task<QVariant> createPart(std::shared_ptr<state::Ref> ref, Uuid draftId, QString title) {
  co_await ProjectActions::createPart(*ref, draftId, std::move(title));
  co_return QVariant(true);
}

QCoro::Task<QVariant> createChapter(std::shared_ptr<state::Ref> ref, NewChapterRequest request) {
  co_await ProjectActions::createChapter(*ref, std::move(request));
  co_return QVariant(true);
}

QCoro::Task<QVariant> createScene(std::shared_ptr<state::Ref> ref, NewSceneRequest request) {
  co_await ProjectActions::createScene(*ref, std::move(request));
  co_return QVariant(true);
}

}  // namespace
}  // namespace manuscript_dialogs

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. NewBookDialog puts the chosen entry's text itself into the request, so rewording an entry
// also changes what new books record.
const QStringList& bookGenres() {
  static const QStringList genres{
      QStringLiteral("Action & Adventure"), QStringLiteral("Biography & Memoir"),
      QStringLiteral("Children's Fiction"), QStringLiteral("Classic Literature"),
      QStringLiteral("Crime & Mystery"),    QStringLiteral("Dystopian"),
      QStringLiteral("Fantasy"),            QStringLiteral("Graphic Novel"),
      QStringLiteral("Historical Fiction"), QStringLiteral("Horror"),
      QStringLiteral("Humor & Satire"),     QStringLiteral("Literary Fiction"),
      QStringLiteral("Magical Realism"),    QStringLiteral("Paranormal & Supernatural"),
      QStringLiteral("Romance"),            QStringLiteral("Science Fiction"),
      QStringLiteral("Short Stories"),      QStringLiteral("Suspense & Thriller"),
      QStringLiteral("True Crime"),         QStringLiteral("Western"),
      QStringLiteral("Young Adult")};
  return genres;
}

QIcon entityFieldIcon(const Theme& theme, const QString& name) {
  return materialIcon(name, theme.softInk, 20, IconStyle::outlined);
}

// New Book ------------------------------------------------------------------------------------------

NewBookDialog::NewBookDialog(state::Ref& ref, Project project, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Book"), 450, parent), m_project(std::move(project)) {
  setObjectName(QStringLiteral("newBookDialog"));
  // No key submits this form: Enter only moves on, and the author presses "Create".
  m_title = addField(QStringLiteral("Title"), QStringLiteral("e.g., The Chronicles of Arvia"),
                     entityFieldIcon(theme(), QStringLiteral("menu_book")), {}, false);
  // Title is the one field here with a rule, so a blank subtitle or an unchosen genre does not
  // stop the submit.
  m_title->setRule(requiredText());
  m_subtitle = addField(QStringLiteral("Subtitle (optional)"), QStringLiteral("e.g., Book One: The Awakening"),
                        entityFieldIcon(theme(), QStringLiteral("subtitles")), {}, false);
  m_genre = new QComboBox;
  m_genre->setObjectName(QStringLiteral("genreChoice"));
  m_genre->addItems(bookGenres());
  m_genre->setPlaceholderText(QStringLiteral("Select a genre"));
  // QComboBox selects its first row when an empty box is filled, which would silently file the
  // book under "Action & Adventure". Index -1 shows the placeholder and leaves the genre unset.
  m_genre->setCurrentIndex(-1);
  form()->addWidget(labelledChoice(QStringLiteral("Genre (optional)"), m_genre, content()));
  disableWhileBusy(m_genre);
  connect(m_subtitle->edit(), &QLineEdit::returnPressed, m_genre, [g = m_genre] { g->setFocus(); });
  addActions(QStringLiteral("Create"), true);
  focusOnOpen(m_title->edit());
}

void NewBookDialog::onSubmit() {
  NewBookRequest request{};
  request.project = m_project;
  request.title = m_title->trimmed();
  request.subtitle = m_subtitle->trimmed();  // an empty text when left blank, never absent
  // With nothing chosen the index is -1 and the genre keeps its value-initialized state.
  if (m_genre->currentIndex() >= 0) request.genre = m_genre->currentText();
  // The request holds a copy of the project, so m_project is still intact after the move, both for
  // its id here and for another submit after a failure.
  runWrite(QStringLiteral("Error creating book: "),
           manuscript_dialogs::createBook(sharedRef(), std::move(request), m_project.id));
}

// Not a coroutine itself: the dialog is built at once and the returned task waits for its answer.
// After this returns, the dialog relies on the Ref it holds itself, not on this parameter.
QCoro::Task<std::optional<bool>> NewBookDialog::show(QWidget* anchor, state::SharedRef ref, Project project) {
  return showEntityDialogForBool(anchor, new NewBookDialog(*ref, std::move(project)));
}

// New Draft -----------------------------------------------------------------------------------------

NewDraftDialog::NewDraftDialog(state::Ref& ref, Uuid bookId, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Draft"), 450, parent), m_bookId(bookId) {
  setObjectName(QStringLiteral("newDraftDialog"));
  // The default for `submits` applies, so Enter in this field submits the form, unlike in New
  // Book.
  m_name = addField(QStringLiteral("Draft Name"), QStringLiteral("e.g. Second Draft"),
                    entityFieldIcon(theme(), QStringLiteral("history_edu")));
  m_name->setRule(requiredText());
  m_source = new QComboBox;
  m_source->setObjectName(QStringLiteral("sourceChoice"));
  m_sourceBox = labelledChoice(QStringLiteral("Copy from existing draft"), m_source, content());
  // The box stays hidden until renderSources() finds drafts to offer.
  m_sourceBox->hide();
  form()->addWidget(m_sourceBox);
  disableWhileBusy(m_source);
  // The activated signal comes from the author's choice and not from setCurrentIndex(), so
  // refilling the list in renderSources() does not run this handler.
  connect(m_source, &QComboBox::activated, this, [this](int index) {
    const QVariant id = m_source->itemData(index);
    // The "Start empty" row is added without item data, so its QVariant is invalid and clears the
    // source; the other rows carry the draft's id as text.
    m_sourceId = id.isValid() ? std::optional<Uuid>(Uuid::parse(id.toString())) : std::nullopt;
  });
  addActions(QStringLiteral("Create"), true);
  // renderSources() reads through m_watcher and fills the widgets above, so both must exist before
  // its first call. That call draws the initial state, and the watcher's callback runs the same
  // function for later changes.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { renderSources(); });
  renderSources();
  focusOnOpen(m_name->edit());
}

// Rebuilds the source list from the current state of the book's drafts, keeping the author's
// choice as long as that draft is still listed.
void NewDraftDialog::renderSources() {
  const auto& drafts = m_watcher->watch(bookDraftsProvider(OptionalId(m_bookId)));
  const bool offered = drafts.hasData() && drafts.value && !drafts.value->empty();
  m_sourceBox->setVisible(offered);
  if (!offered) {
    // Without a list to choose from the draft starts empty.
    m_sourceId.reset();
    return;
  }
  // The rows are rebuilt from scratch, so the selection has to be found again by id and not by
  // position, which may have shifted.
  m_source->clear();
  m_source->addItem(QStringLiteral("Start empty"));
  int current = 0;
  for (const Draft& draft : *drafts.value) {
    m_source->addItem(draft.name, draft.id.toString());
    // The row just added is the last one. With drafts A, B and C and B chosen, B is added when the
    // count becomes 3, so the current row is 2, after "Start empty" and A.
    if (m_sourceId && *m_sourceId == draft.id) current = m_source->count() - 1;
  }
  // Row 0 means that nothing was chosen or that the chosen draft has gone. Clearing the id keeps
  // what is submitted equal to the row on show.
  if (current == 0) m_sourceId.reset();
  m_source->setCurrentIndex(current);
}

void NewDraftDialog::onSubmit() {
  NewDraftRequest request{};
  request.name = m_name->trimmed();
  request.bookId = m_bookId;
  // An empty optional here stands for "Start empty".
  request.sourceDraftId = m_sourceId;
  runWrite(QStringLiteral("Error creating draft: "), manuscript_dialogs::createDraft(sharedRef(), std::move(request)));
}

QCoro::Task<std::optional<bool>> NewDraftDialog::show(QWidget* anchor, state::SharedRef ref, Uuid bookId) {
  return showEntityDialogForBool(anchor, new NewDraftDialog(*ref, bookId));
}

// New Part ------------------------------------------------------------------------------------------

NewPartDialog::NewPartDialog(state::Ref& ref, Uuid draftId, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Part"), 450, parent), m_draftId(draftId) {
  setObjectName(QStringLiteral("newPartDialog"));
  addIntro(QStringLiteral("Group chapters under a Part or Volume. Chapters can be moved in and out of it later."));
  m_name = addField(QStringLiteral("Part Name"), QStringLiteral("e.g., Part One: The Gathering"),
                    entityFieldIcon(theme(), QStringLiteral("bookmarks")));
  m_name->setRule(requiredText());
  addActions(QStringLiteral("Create Part"), false);
  focusOnOpen(m_name->edit());
}

void NewPartDialog::onSubmit() {
  // The name is read now, before the write starts, so the coroutine owns its text and does not
  // look at the field again.
  runWrite(QStringLiteral("Error creating part: "), manuscript_dialogs::createPart(sharedRef(), m_draftId, m_name->trimmed()));
}

QCoro::Task<std::optional<bool>> NewPartDialog::show(QWidget* anchor, state::SharedRef ref, Uuid draftId) {
  return showEntityDialogForBool(anchor, new NewPartDialog(*ref, draftId));
}

// New Chapter ---------------------------------------------------------------------------------------

NewChapterDialog::NewChapterDialog(state::Ref& ref, Uuid draftId, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Chapter"), 450, parent), m_draftId(draftId) {
  setObjectName(QStringLiteral("newChapterDialog"));
  addIntro(QStringLiteral("Give your new chapter a name. It will start with one empty scene."));
  m_name = addField(QStringLiteral("Chapter Name"), QStringLiteral("e.g., The Chronicles of Arvia"),
                    entityFieldIcon(theme(), QStringLiteral("auto_stories")));
  m_name->setRule(requiredText());
  addActions(QStringLiteral("Create Chapter"), false);
  focusOnOpen(m_name->edit());
}

void NewChapterDialog::onSubmit() {
  // Value-initialized, so the fields not assigned below hold their defaults.
  NewChapterRequest request{};
  request.draftId = m_draftId;
  request.title = m_name->trimmed();
  runWrite(QStringLiteral("Error creating chapter: "),
           manuscript_dialogs::createChapter(sharedRef(), std::move(request)));
}

QCoro::Task<std::optional<bool>> NewChapterDialog::show(QWidget* anchor, state::SharedRef ref, Uuid draftId) {
  return showEntityDialogForBool(anchor, new NewChapterDialog(*ref, draftId));
}

// New Scene -----------------------------------------------------------------------------------------

NewSceneDialog::NewSceneDialog(state::Ref& ref, Uuid chapterId, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Scene"), 450, parent), m_chapterId(chapterId) {
  setObjectName(QStringLiteral("newSceneDialog"));
  m_title = addField(QStringLiteral("Title"), QStringLiteral("e.g. The Turning Point"),
                     entityFieldIcon(theme(), QStringLiteral("description")));
  m_title->setRule(requiredText());
  addActions(QStringLiteral("Create"), true);
  focusOnOpen(m_title->edit());
}

void NewSceneDialog::onSubmit() {
  NewSceneRequest request{};
  request.chapterId = m_chapterId;
  // The text labelled "Title" in the form travels as the request's name.
  request.name = m_title->trimmed();
  runWrite(QStringLiteral("Error creating scene: "), manuscript_dialogs::createScene(sharedRef(), std::move(request)));
}

QCoro::Task<std::optional<bool>> NewSceneDialog::show(QWidget* anchor, state::SharedRef ref, Uuid chapterId) {
  return showEntityDialogForBool(anchor, new NewSceneDialog(*ref, chapterId));
}

}  // namespace qv
