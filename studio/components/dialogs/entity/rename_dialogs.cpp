/*
 * Builds the dialogs that rename a book, draft, chapter, scene or part, and the one that moves a
 * chapter to another part. The four one-field renames share OneFieldRenameDialog and differ in a
 * set of texts and a write function. RenamePartDialog sends a title and a subtitle together.
 * MoveToPartDialog redraws its radio rows from the loaded project whenever its watcher reports a
 * change, and keeps the selection in m_chosen, which onSubmit sends. Writes go through runWrite as
 * coroutines that yield true after the action has finished.
 */
#include "studio/components/dialogs/entity/rename_dialogs.h"

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/draft.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace rename_dialogs {
namespace {

// The arguments are taken by value and so live in the coroutine's frame: the write keeps its own
// texts and its hold on the ref while it is suspended.
QCoro::Task<QVariant> renamePart(std::shared_ptr<state::Ref> ref, Uuid partId, QString title, QString subtitle) {
  co_await ProjectActions::renamePart(*ref, partId, std::move(title), std::move(subtitle));
  co_return QVariant(true);
}

// An empty partId stands for no part at all; it comes from the "None (ungrouped)" row of
// MoveToPartDialog.
QCoro::Task<QVariant> moveChapter(std::shared_ptr<state::Ref> ref, Uuid chapterId, std::optional<Uuid> partId) {
  co_await ProjectActions::moveChapterToPart(*ref, chapterId, partId);
  co_return QVariant(true);
}

// Filled by position: title, label, hint, icon name, validation message, error prefix. All are
// strings, so two entries in the wrong order would still compile. The same holds for the three
// sets below.
const OneFieldRenameDialog::Texts kBookTexts{QStringLiteral("Rename Book"),      QStringLiteral("Book Title"),
                                             QStringLiteral("e.g. The Chronicles of Arvia"),
                                             QStringLiteral("menu_book"),        QStringLiteral("Please enter a title"),
                                             QStringLiteral("Error renaming book: ")};
const OneFieldRenameDialog::Texts kDraftTexts{QStringLiteral("Rename Draft"), QStringLiteral("Draft Name"),
                                              QStringLiteral("e.g., Second Draft"), QStringLiteral("auto_stories"),
                                              QStringLiteral("Please enter a name"),
                                              QStringLiteral("Error renaming draft: ")};
const OneFieldRenameDialog::Texts kChapterTexts{QStringLiteral("Rename Chapter"), QStringLiteral("Chapter Name"),
                                                QStringLiteral("e.g., Chapter 1: The Beginning"),
                                                QStringLiteral("auto_stories"), QStringLiteral("Please enter a name"),
                                                QStringLiteral("Error renaming chapter: ")};
const OneFieldRenameDialog::Texts kSceneTexts{QStringLiteral("Rename Scene"), QStringLiteral("Scene Name"),
                                              QStringLiteral("e.g., The Turning Point"), QStringLiteral("description"),
                                              QStringLiteral("Please enter a name"),
                                              QStringLiteral("Error renaming scene: ")};

// These four give the actions one common signature, so that OneFieldRenameDialog can hold any of
// them as its Write. They are not coroutines themselves; they pass on the action's task, which
// _write awaits.
QCoro::Task<void> writeBook(state::SharedRef ref, Uuid id, QString text) { return ProjectActions::renameBook(ref, id, std::move(text)); }
QCoro::Task<void> writeDraft(state::SharedRef ref, Uuid id, QString text) { return ProjectActions::renameDraft(ref, id, std::move(text)); }
QCoro::Task<void> writeChapter(state::SharedRef ref, Uuid id, QString text) {
  return ProjectActions::renameChapter(ref, id, std::move(text));
}
QCoro::Task<void> writeScene(state::SharedRef ref, Uuid id, QString text) { return ProjectActions::renameScene(ref, id, std::move(text)); }

}  // namespace
}  // namespace rename_dialogs

// One-field renames ---------------------------------------------------------------------------------

OneFieldRenameDialog::OneFieldRenameDialog(state::Ref& ref, const Texts& texts, Write write, Uuid id, QString current,
                                           QWidget* parent)
    : EntityDialog(ref, texts.title, 450, parent),
      m_write(write),
      m_id(id),
      m_current(std::move(current)),
      m_errorPrefix(texts.errorPrefix) {
  // Uses m_current because the current argument has already been moved from. The same member is
  // the text onSubmit compares with.
  m_name = addField(texts.label, texts.hint, entityFieldIcon(theme(), texts.icon), m_current);
  m_name->setRule(requiredText(texts.validation));
  addActions(QStringLiteral("Rename"), true);
  focusOnOpen(m_name->edit());
}

// Writes only when the trimmed text differs from the opening one. With "Draft 1" as the current
// name, typing " Draft 1 " trims to the same text and closes without a write.
void OneFieldRenameDialog::onSubmit() {
  const QString text = m_name->trimmed();
  // Compared with the text as the opener gave it: a current name with spaces at an end never counts
  // as unchanged.
  if (text == m_current) {
    // False tells the opener that nothing was written, as against true after a rename.
    closeWith(false);
    return;
  }
  runWrite(m_errorPrefix, _write(sharedRef(), m_write, m_id, text));
}

// Turns the Task<void> of the chosen action into the QVariant task that runWrite takes. It gets
// all it needs as parameters and reads no member of the dialog; an exception from the action
// passes through and true is not returned.
QCoro::Task<QVariant> OneFieldRenameDialog::_write(std::shared_ptr<state::Ref> ref, Write write, Uuid id, QString text) {
  co_await write(*ref, id, std::move(text));
  co_return QVariant(true);
}

// The base class does all the work; the book, draft, chapter and scene dialogs add only their
// texts, write function and object name.
RenameBookDialog::RenameBookDialog(state::Ref& ref, Uuid bookId, QString title, QWidget* parent)
    : OneFieldRenameDialog(ref, rename_dialogs::kBookTexts, rename_dialogs::writeBook, bookId, std::move(title), parent) {
  setObjectName(QStringLiteral("renameBookDialog"));
}

QCoro::Task<std::optional<bool>> RenameBookDialog::show(QWidget* anchor, state::SharedRef ref, Uuid bookId, QString title) {
  return showEntityDialogForBool(anchor, new RenameBookDialog(*ref, bookId, std::move(title)));
}

RenameDraftDialog::RenameDraftDialog(state::Ref& ref, Uuid draftId, QString name, QWidget* parent)
    : OneFieldRenameDialog(ref, rename_dialogs::kDraftTexts, rename_dialogs::writeDraft, draftId, std::move(name),
                           parent) {
  setObjectName(QStringLiteral("renameDraftDialog"));
}

QCoro::Task<std::optional<bool>> RenameDraftDialog::show(QWidget* anchor, state::SharedRef ref, Uuid draftId, QString name) {
  return showEntityDialogForBool(anchor, new RenameDraftDialog(*ref, draftId, std::move(name)));
}

RenameChapterDialog::RenameChapterDialog(state::Ref& ref, Uuid chapterId, QString title, QWidget* parent)
    : OneFieldRenameDialog(ref, rename_dialogs::kChapterTexts, rename_dialogs::writeChapter, chapterId,
                           std::move(title), parent) {
  setObjectName(QStringLiteral("renameChapterDialog"));
}

QCoro::Task<std::optional<bool>> RenameChapterDialog::show(QWidget* anchor, state::SharedRef ref, Uuid chapterId,
                                                           QString title) {
  return showEntityDialogForBool(anchor, new RenameChapterDialog(*ref, chapterId, std::move(title)));
}

RenameSceneDialog::RenameSceneDialog(state::Ref& ref, Uuid sceneId, QString title, QWidget* parent)
    : OneFieldRenameDialog(ref, rename_dialogs::kSceneTexts, rename_dialogs::writeScene, sceneId, std::move(title),
                           parent) {
  setObjectName(QStringLiteral("renameSceneDialog"));
}

QCoro::Task<std::optional<bool>> RenameSceneDialog::show(QWidget* anchor, state::SharedRef ref, Uuid sceneId, QString title) {
  return showEntityDialogForBool(anchor, new RenameSceneDialog(*ref, sceneId, std::move(title)));
}

// Rename Part ---------------------------------------------------------------------------------------

RenamePartDialog::RenamePartDialog(state::Ref& ref, Uuid partId, QString title, std::optional<QString> subtitle,
                                   QWidget* parent)
    : EntityDialog(ref, QStringLiteral("Rename Part"), 420, parent), m_partId(partId) {
  setObjectName(QStringLiteral("renamePartDialog"));
  m_title = addField(QStringLiteral("Part title"), QString(), QIcon(), title);
  // Only the title has a rule. The subtitle may be left empty, and is then saved as an empty text.
  m_title->setRule(requiredText(QStringLiteral("Enter a title")));
  // Starts from the stored subtitle, which every save sends: an empty field would wipe it.
  m_subtitle = addField(QStringLiteral("Subtitle (optional)"), QString(), QIcon(), subtitle.value_or(QString()));
  // Typing on during the write does no harm to it: onSubmit has already taken trimmed copies of
  // both texts.
  keepEnabledWhileBusy(m_title);
  keepEnabledWhileBusy(m_subtitle);
  addActions(QStringLiteral("Save"), false, CancelResult::falseValue, false);
  focusOnOpen(m_title->edit());
}

// Unlike the one-field renames this does not compare with the opening texts, so saving without a
// change still writes.
void RenamePartDialog::onSubmit() {
  runWrite(QStringLiteral("Error renaming part: "),
           rename_dialogs::renamePart(sharedRef(), m_partId, m_title->trimmed(), m_subtitle->trimmed()));
}

QCoro::Task<std::optional<bool>> RenamePartDialog::show(QWidget* anchor, state::SharedRef ref, Uuid partId, QString title,
                                                        std::optional<QString> subtitle) {
  return showEntityDialogForBool(anchor, new RenamePartDialog(*ref, partId, std::move(title), std::move(subtitle)));
}

// Move to Part --------------------------------------------------------------------------------------

MoveToPartDialog::MoveToPartDialog(state::Ref& ref, Uuid chapterId, Uuid draftId, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("Move to Part"), 420, parent), m_chapterId(chapterId), m_draftId(draftId) {
  setObjectName(QStringLiteral("moveToPartDialog"));
  m_scroll = new QScrollArea(content());
  m_scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list grow with the rows that renderParts adds later; otherwise the scroll area would
  // leave it at its own size.
  m_scroll->setWidgetResizable(true);
  m_scroll->setMaximumHeight(360);
  // Needs no parent here, since setWidget below takes ownership. Its layout is installed before
  // that call, as QScrollArea requires for the contents to show.
  m_list = new QWidget;
  new QVBoxLayout(m_list);
  m_list->layout()->setContentsMargins(0, 0, 0, 0);
  m_list->layout()->setSpacing(2);
  m_scroll->setWidget(m_list);
  // Makes the rows exclusive and serves as the list of current rows for choices, choose and
  // renderParts. It does not own the buttons.
  m_group = new QButtonGroup(this);
  form()->addWidget(m_scroll);
  m_empty = new QLabel(
      QStringLiteral("This draft has no Parts yet. Create one from the draft's menu (\"New Part\") first."), content());
  m_empty->setObjectName(QStringLiteral("noPartsNote"));
  m_empty->setTextFormat(Qt::PlainText);
  m_empty->setWordWrap(true);
  m_empty->setStyleSheet(QStringLiteral("font-size: 13px; color: rgba(0, 0, 0, 140);"));
  form()->addWidget(m_empty);
  addActions(QStringLiteral("Move"), false, CancelResult::falseValue, false);
  // The watcher must exist before the first renderParts, which reads the project through it. The
  // action buttons come earlier too, because renderParts ends by setting the state of the primary
  // one.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { renderParts(); });
  renderParts();
}

// Rebuilds all rows from the draft's parts: finds the draft by id, sorts a copy of its parts,
// drops the old rows, checks that the selection still exists and adds new rows. With no project
// loaded, an unknown draft or a draft without parts, the list stays empty and the note shows
// instead.
void MoveToPartDialog::renderParts() {
  std::vector<BookPart> parts;
  // The project as last loaded, without waiting for a reload.
  const auto& loaded = m_watcher->watch(initialLoadProvider);
  // The first test asks whether there is a loaded value, the second whether that value holds a
  // project.
  if (loaded.value && *loaded.value) {
    bool found = false;
    for (const Book& book : (*loaded.value)->books.value_or(std::vector<Book>{})) {
      for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{})) {
        if (draft.id == m_draftId) {
          parts = draft.parts.value_or(std::vector<BookPart>{});
          found = true;
          break;
        }
      }
      // The inner break leaves only the loop over drafts; this one ends the loop over books.
      if (found) break;
    }
  }
  // Parts with the same sortOrder keep their stored order: A(2), B(1), C(1) becomes B, C, A.
  std::stable_sort(parts.begin(), parts.end(), [](const BookPart& a, const BookPart& b) { return a.sortOrder < b.sortOrder; });

  for (QAbstractButton* b : m_group->buttons()) {
    // deleteLater frees the row only when control is back in the event loop. Taking it out of the
    // group now keeps it out of choices and choose until then.
    m_group->removeButton(b);
    b->deleteLater();
  }
  m_hasParts = !parts.empty();
  // A selected part that is gone from the project falls back to none. This has to come before the
  // rows are added, because each row is checked by comparing its id with m_chosen.
  if (m_chosen && std::none_of(parts.begin(), parts.end(), [&](const BookPart& p) { return p.id == *m_chosen; }))
    m_chosen.reset();
  auto addRow = [this](const QString& label, std::optional<Uuid> id) {
    auto* row = new QRadioButton(label, m_list);
    row->setProperty("partId", id ? id->toString() : QString());
    // Two empty ids compare equal, so the "None (ungrouped)" row is checked while m_chosen is
    // empty. The signal is connected only afterwards, so this call does not write to m_chosen.
    row->setChecked(id == m_chosen);
    m_group->addButton(row);
    m_list->layout()->addWidget(row);
    // The id is captured by value because it is a parameter of addRow. A change of selection also
    // fires toggled(false) on the old row; ignoring that keeps it from overwriting the new choice.
    connect(row, &QRadioButton::toggled, this, [this, id](bool on) {
      if (on) m_chosen = id;
    });
  };
  if (m_hasParts) {
    addRow(QStringLiteral("None (ungrouped)"), std::nullopt);
    for (const BookPart& part : parts) addRow(part.title, part.id);
  }
  m_scroll->setVisible(m_hasParts);
  m_empty->setVisible(!m_hasParts);
  // m_hasParts may have changed, so the Move button has to be set again.
  renderBusy();
}

QStringList MoveToPartDialog::choices() const {
  QStringList labels;
  for (QAbstractButton* b : m_group->buttons()) labels << b->text();
  return labels;
}

// Checking a row fires its toggled handler, which updates m_chosen as a click would. An unknown
// label changes nothing; if several parts share the title, the last of them ends up selected.
void MoveToPartDialog::choose(const QString& label) {
  for (QAbstractButton* b : m_group->buttons())
    if (b->text() == label) b->setChecked(true);
}

void MoveToPartDialog::renderBusy() {
  EntityDialog::renderBusy();
  // Runs after the base class so that this condition has the last word: Move needs both an idle
  // dialog and at least one part.
  if (primaryButton()) primaryButton()->setEnabled(!isBusy() && m_hasParts);
}

void MoveToPartDialog::onSubmit() {
  // Without parts m_chosen is empty, so going on would send a move to no part, even though no row
  // was there to choose.
  if (!m_hasParts) return;
  runWrite(QStringLiteral("Error moving chapter: "), rename_dialogs::moveChapter(sharedRef(), m_chapterId, m_chosen));
}

QCoro::Task<std::optional<bool>> MoveToPartDialog::show(QWidget* anchor, state::SharedRef ref, Uuid chapterId, Uuid draftId) {
  return showEntityDialogForBool(anchor, new MoveToPartDialog(*ref, chapterId, draftId));
}

}  // namespace qv
