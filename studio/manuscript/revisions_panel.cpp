/*
 * Shows the snapshots of one scene as a list of cards and lets the user take, restore, delete or
 * compare them. A ProviderWatcher calls rebuild, which throws away the body of the list and makes
 * it anew from the provider's current state. Cards only emit signals; the panel answers them by
 * starting coroutines that ask for confirmation, then act through SceneRevisionActions or the
 * editor. These coroutines hold their widget in a QPointer and test it after each wait, because
 * the widget can be destroyed while a dialog is open. The comparison dialog has its own restore
 * path, which shares the question and the scene check with the panel.
 */
#include "studio/manuscript/revisions_panel.h"
#include "platform/text/font_size.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include "platform/async/user_action.h"
#include "platform/core/timestamp.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/components/snack_bar_host.h"
#include "studio/manuscript/revision_diff.h"
#include "studio/providers/scene_revision_actions.h"
#include "studio/theme/material_icons.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace qv {

namespace revisions_panel {
namespace {

// QLabel guesses the format by default, so a title containing tags would be drawn as rich text
// instead of as typed.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);  // titles are the author's own text
  return label;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// restoreInto dereferences the content, so both restore coroutines test this before they ask
// anything.
bool hasContent(const SceneRevision& revision) { return revision.content && !revision.content->isEmpty(); }

// A question in the dialog frame with Cancel and one confirming button; true only on that button.
QCoro::Task<bool> ask(Theme theme, QWidget* anchor, QString title, QString message, QString confirmLabel) {
  // The buttons get empty callbacks because the dialog they must close does not exist yet; the
  // real connections follow once it does.
  auto* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false);
  auto* confirm = QuorvantaDialog::actionButton(confirmLabel, [] {}, true);
  auto* text = plainLabel(message);
  text->setWordWrap(true);
  auto* dialog = new QuorvantaDialog(theme, title, text, std::vector<QWidget*>{cancel, confirm}, 450);
  QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::closeWithoutResult);
  const std::optional<QVariant> answer = co_await showOverlayDialog(anchor, dialog);
  // Cancel closes without a result, so a missing answer counts as no.
  co_return answer.has_value() && answer->toBool();
}

// Asks for a snapshot name and gives nullopt unless Save or Enter confirmed it. The text comes
// back as typed, possibly empty or only spaces, and the caller trims and checks it.
QCoro::Task<std::optional<QString>> askName(Theme theme, QWidget* anchor) {
  auto* field = new QLineEdit;
  QuorvantaDialog::inputDecoration(theme, field, QStringLiteral("Snapshot name"), QStringLiteral("e.g., Before the rewrite"));
  field->setObjectName(QStringLiteral("snapshotName"));
  auto* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false);
  auto* save = QuorvantaDialog::actionButton(QStringLiteral("Save"), [] {}, true);
  auto* dialog = new QuorvantaDialog(theme, QStringLiteral("Take Snapshot"), field, std::vector<QWidget*>{cancel, save}, 450);
  // Showing the dialog hands control to other code, so the field is tested through this guard
  // before it gets the focus.
  QPointer<QLineEdit> guard(field);
  QObject::connect(save, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
  QObject::connect(field, &QLineEdit::returnPressed, dialog, [dialog] { dialog->closeWith(true); });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::closeWithoutResult);
  // The text is read when the dialog closes, before the dialog goes.
  auto name = std::make_shared<QString>();
  // The string is shared between this handler and the coroutine, so it stays valid whichever of
  // them ends first. With field as the context object, the handler cannot run after the field is
  // destroyed.
  QObject::connect(dialog, &OverlayDialog::finished, field, [field, name](const auto&) { *name = field->text(); });
  // The dialog is shown first and awaited later. Awaiting it in the same statement would hold back
  // the focus call until the dialog had been answered.
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, dialog);
  if (guard) guard->setFocus();
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *name;
}

void showSnack(QWidget* anchor, const QString& text) { SnackBarHost::showMessage(anchor, text); }

// A restore writes into the focused scene: only the snapshot's own scene takes it.
bool restoreInto(QWidget* anchor, DocumentEditorState* editor, const SceneRevision& revision) {
  // Without an editor this fails with no message; a mismatch of scenes tells the user why. The
  // result says whether the content was handed to the editor.
  if (!editor) return false;
  if (editor->focusedSceneId() != revision.sceneId) {
    showSnack(anchor, QStringLiteral("This snapshot belongs to another scene. Open that scene to restore it."));
    return false;
  }
  editor->restoreSceneContent(*revision.content);
  return true;
}

}  // namespace
}  // namespace revisions_panel

QString snapshotTimeText(const Timestamp& time) {
  // The locale is fixed, so month names and AM/PM stay English on every system, while the time
  // itself is converted to the user's time zone. 14:07 local time reads 2:07 PM.
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(time.toDateTime().toLocalTime(), QStringLiteral("MMM d, yyyy \u00B7 h:mm AP"));
}

// ---- panel ----

RevisionsPanel::RevisionsPanel(state::Ref& ref, std::optional<Uuid> sceneId,
                               std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_sceneId(sceneId), m_editorRef(std::move(editorRef)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("revisionsPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 12, 12, 12);
  // With no scene there is only the hint: no list, no watcher and no buttons. The null m_body is
  // what rebuild and bodyTexts test to recognise this state.
  if (!m_sceneId) {
    auto* none = revisions_panel::plainLabel(QStringLiteral("Select a scene to manage snapshots."));
    none->setAlignment(Qt::AlignCenter);
    outer->addWidget(none);
    m_body = nullptr;
    return;
  }
  auto* header = new QHBoxLayout;
  m_count = revisions_panel::plainLabel(QString());
  m_count->setObjectName(QStringLiteral("snapshotCount"));
  header->addWidget(m_count);
  header->addStretch(1);
  m_busy = new BusyRing(theme.accent, 18, 2.0);
  m_busy->hide();
  header->addWidget(m_busy);
  m_takeButton = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, 18), QStringLiteral("Take Snapshot"));
  m_takeButton->setObjectName(QStringLiteral("takeSnapshot"));
  connect(m_takeButton, &QPushButton::clicked, this, &RevisionsPanel::takeSnapshot);
  header->addWidget(m_takeButton);
  outer->addLayout(header);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  m_body = new QVBoxLayout(list);
  m_body->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(list);
  outer->addWidget(scroll, 1);

  // Created after the widgets, since its callback runs rebuild, which uses the count label, the
  // ring, the button and the body layout.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { rebuild(); });
  // The first call is made by hand, because it is rebuild itself that asks the watcher to watch
  // the scene's provider.
  rebuild();
}

// Defaulted here because the type held by m_watcher is complete in this place, which deletion
// through a unique_ptr requires.
RevisionsPanel::~RevisionsPanel() = default;

// Looks the editor up afresh on each call and may give null. The pointer should not be kept across
// a co_await, as the current editor can change meanwhile.
DocumentEditorState* RevisionsPanel::editor() const { return m_editorRef ? m_editorRef->currentState() : nullptr; }

void RevisionsPanel::rebuild() {
  const Theme& theme = themeOf(m_ref);
  if (!m_body || !m_sceneId) return;
  const auto& list = m_watcher->watch(sceneRevisionsProvider(*m_sceneId));
  // While a snapshot is being saved the ring takes the button's place, so a second save cannot be
  // started from it.
  m_takeButton->setVisible(!m_saving);
  m_busy->setVisible(m_saving);
  // takeAt hands over the layout item but leaves its widget alive, so both need disposal.
  // deleteLater waits for the event loop, which lets code still running in an old card finish. The
  // closing stretch has no widget and is only deleted as an item.
  while (QLayoutItem* item = m_body->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  auto centred = [this](const QString& text) {
    auto* label = revisions_panel::plainLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    m_body->addWidget(label);
    return label;
  };
  // The ring appears only when there is nothing to show yet. A reload that still holds the earlier
  // value passes this test and keeps its cards on screen, unless there is an error, which replaces
  // them.
  if (list.isLoading() && !list.hasValue()) {
    m_count->clear();
    m_body->addWidget(new BusyRing(theme.accent, 24, 2.5), 0, Qt::AlignCenter);
  } else if (list.hasError()) {
    m_count->clear();
    centred(userFailureText(QStringLiteral("Error loading snapshots: "), list.error));
  } else {
    const auto& revisions = *list.value;
    const auto n = qsizetype(revisions.size());
    // Only exactly one is singular: "0 snapshots", "1 snapshot", "2 snapshots".
    m_count->setText(QString::number(n) + QStringLiteral(" snapshot") + (n == 1 ? QString() : QStringLiteral("s")));
    if (revisions.empty()) {
      centred(QStringLiteral("No snapshots yet."));
      centred(QStringLiteral("Take a snapshot to save the current state of this scene."));
    }
    for (const SceneRevision& revision : revisions) {
      auto* card = new RevisionCard(revision);
      // Each handler captures its own copy of the revision. A reference into the provider's list
      // could dangle once the list is replaced, while the card is still there to be clicked.
      connect(card, &RevisionCard::restoreRequested, this, [this, revision] { confirmRestore(revision); });
      connect(card, &RevisionCard::deleteRequested, this, [this, revision] { confirmDelete(revision); });
      connect(card, &RevisionCard::openRequested, this, [this, revision] { openDiff(revision); });
      m_body->addWidget(card);
    }
  }
  // Takes up the spare height so that the cards stay at the top.
  m_body->addStretch(1);
}

// The visible texts of the list from top to bottom, one string for each label or card. A card's
// labels are joined, as in "Draft / time / 120 words", with the title as shortened on the card.
// The busy ring and the stretch add nothing.
QStringList RevisionsPanel::bodyTexts() const {
  QStringList out;
  if (!m_body) return out;
  for (int i = 0; i < m_body->count(); ++i) {
    QWidget* w = m_body->itemAt(i)->widget();
    if (!w) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      out << label->text();
    } else if (qobject_cast<RevisionCard*>(w)) {
      QStringList lines;
      for (QLabel* label : w->findChildren<QLabel*>()) lines << label->text();
      out << lines.join(QStringLiteral(" / "));
    }
  }
  return out;
}

void RevisionsPanel::takeSnapshot() { startUserAction(this, QStringLiteral("taking a snapshot"), _takeSnapshot(this)); }

// Names, reads and saves a snapshot. It works through self alone, since the panel may be gone
// after either wait. It does nothing without a scene or an editor, or while another save is
// running.
QCoro::Task<void> RevisionsPanel::_takeSnapshot(QPointer<RevisionsPanel> self) {
  if (!self || !self->m_sceneId || !self->editor() || self->m_saving) co_return;
  const std::optional<QString> name = co_await revisions_panel::askName(themeOf(self->m_ref), self);
  if (!self || !name) co_return;
  const QString title = name->trimmed();
  if (title.isEmpty()) co_return;  // no default name: nothing is saved
  // Set before rebuild, which reads it to swap the button for the ring.
  self->m_saving = true;
  self->rebuild();
  // The editor is fetched and read only after the name is confirmed, so the snapshot holds the
  // scene as it stands then, not as it was when the button was pressed.
  DocumentEditorState* state = self->editor();
  const std::optional<QString> content = state ? state->getSceneContentJson() : std::nullopt;
  const std::int64_t words = revision_diff::countSnapshotWords(state ? state->getPlainText() : std::nullopt);
  // Copied out of the panel so that the save does not depend on a member of a widget that may go
  // away.
  const Uuid sceneId = *self->m_sceneId;
  try {
    co_await SceneRevisionActions::createRevision(*self->m_ref, content, sceneId, title, words);
  } catch (...) {
    // The exception ends here so that the code below runs after a failure too; otherwise m_saving
    // would stay set and the button would stay hidden.
    if (self) revisions_panel::showSnack(self, userFailureText(QStringLiteral("Error saving snapshot: "), std::current_exception()));
  }
  if (!self) co_return;
  self->m_saving = false;
  self->rebuild();
}

void RevisionsPanel::confirmRestore(const SceneRevision& revision) {
  startUserAction(this, QStringLiteral("restoring a snapshot"), _confirmRestore(this, revision));
}

// The revision is taken by value: the coroutine keeps its own copy while the question is open,
// though the card that asked may have been replaced by then.
QCoro::Task<void> RevisionsPanel::_confirmRestore(QPointer<RevisionsPanel> self, SceneRevision revision) {
  if (!self || !revisions_panel::hasContent(revision)) co_return;
  const bool yes = co_await revisions_panel::ask(
      themeOf(self->m_ref), self, QStringLiteral("Restore Snapshot"),
      QStringLiteral("Replace the current scene content with ") + revisions_panel::quoted(revision.title) +
          QStringLiteral("? This cannot be undone."),
      QStringLiteral("Restore"));
  if (!yes || !self) co_return;
  // The editor is looked up after the answer, and restoreInto checks the focused scene at that
  // moment, because both may have changed while the question was open.
  revisions_panel::restoreInto(self, self->editor(), revision);
}

void RevisionsPanel::confirmDelete(const SceneRevision& revision) {
  startUserAction(this, QStringLiteral("deleting a snapshot"), _confirmDelete(this, revision));
}

QCoro::Task<void> RevisionsPanel::_confirmDelete(QPointer<RevisionsPanel> self, SceneRevision revision) {
  if (!self) co_return;
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(self->m_ref),
      self, QStringLiteral("Delete snapshot?"),
      revisions_panel::quoted(revision.title) + QStringLiteral(" will be permanently removed."));
  if (!yes || !self) co_return;
  try {
    // There is no rebuild after this call; the cards change when the watcher next reports. A
    // failure leaves the list as it is and shows a message.
    co_await SceneRevisionActions::deleteRevision(*self->m_ref, revision.id, revision.sceneId, revision.title);
  } catch (...) {
    if (self) revisions_panel::showSnack(self, userFailureText(QStringLiteral("Error deleting snapshot: "), std::current_exception()));
  }
}

void RevisionsPanel::openDiff(const SceneRevision& revision) {
  // The current content is read once and passed on as a value, so later typing does not alter an
  // open comparison. Without an editor it is nullopt, which compares as empty text: every token of
  // the snapshot shows as removed and the right side holds a single line break.
  DocumentEditorState* state = editor();
  auto* dialog = new RevisionDiffDialog(themeOf(m_ref), revision, state ? state->getSceneContentJson() : std::nullopt,
                                        m_editorRef);
  // The dialog runs in the background, so this returns at once and the mouse handler that led here
  // can finish.
  startBackground(QStringLiteral("showing a snapshot comparison"), showOverlayDialog(this, dialog));
}

// ---- card ----

RevisionCard::RevisionCard(const SceneRevision& revision, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("revisionCard"));
  setFrameShape(QFrame::StyledPanel);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  auto* text = new QVBoxLayout;
  auto* title = revisions_panel::plainLabel(revision.title);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  // The bold font must be set before this line, because the width is measured with the label's own
  // font. Titles wider than 240 pixels end in an ellipsis, and the tooltip keeps the full text.
  title->setText(title->fontMetrics().elidedText(revision.title, Qt::ElideRight, 240));
  title->setToolTip(revision.title);
  text->addWidget(title);
  text->addWidget(revisions_panel::plainLabel(snapshotTimeText(revision.createdAt)));
  // A count of zero leaves the line out instead of showing "0 words".
  if (revision.wordCount > 0)
    text->addWidget(revisions_panel::plainLabel(QString::number(revision.wordCount) + QStringLiteral(" words")));
  row->addLayout(text, 1);
  // White on the buttons' filled accent, where the set's dark ink would hardly show.
  m_restore = new QPushButton(materialIcon(QStringLiteral("restore"), Qt::white, 18), QString());
  m_restore->setToolTip(QStringLiteral("Restore this snapshot"));
  m_restore->setAccessibleName(QStringLiteral("Restore this snapshot"));
  m_delete = new QPushButton(materialIcon(QStringLiteral("delete"), Qt::white, 18), QString());
  m_delete->setToolTip(QStringLiteral("Delete snapshot"));
  m_delete->setAccessibleName(QStringLiteral("Delete snapshot"));
  row->addWidget(m_restore);
  row->addWidget(m_delete);
  // The card passes clicks on as signals and keeps no revision; the panel's handlers know which
  // one is meant.
  connect(m_restore, &QPushButton::clicked, this, &RevisionCard::restoreRequested);
  connect(m_delete, &QPushButton::clicked, this, &RevisionCard::deleteRequested);
}

void RevisionCard::mouseReleaseEvent(QMouseEvent* event) {
  // The widget that was pressed also gets the release, even when the pointer has moved off it. The
  // rect test lets the user drag away to cancel. A left click on one of the two buttons is
  // consumed by that button and does not open the comparison as well.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit openRequested();
  QFrame::mouseReleaseEvent(event);
}

// ---- diff dialog ----

namespace revisions_panel {
namespace {

// One legend entry: a small square in the given colour and its label. The square is more opaque
// than the text background it stands for, 0.35 against 0x33 (0.2), which keeps it visible at 12
// pixels.
QWidget* legendChip(const QColor& color, const QString& label) {
  auto* chip = new QWidget;
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(0, 0, 0, 0);
  auto* square = new QFrame;
  square->setFixedSize(12, 12);
  QColor fill = color;
  fill.setAlphaF(0.35f);
  QColor border = color;
  border.setAlphaF(0.7f);
  // HexArgb is needed to carry the alpha into the style sheet; the default name() would drop it.
  // #EF5350 at 0.35 becomes #59ef5350.
  square->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2;")
                            .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
  row->addWidget(square);
  row->addWidget(plainLabel(label));
  return chip;
}

// Adds a labelled read-only editor to the layout and returns it. The pane has no parent when it is
// made; it gets one through the layout it joins.
RichTextEditor* diffPane(QLayout* into, const QString& label, const Delta& document) {
  auto* pane = new QWidget;
  auto* column = new QVBoxLayout(pane);
  column->addWidget(plainLabel(label));
  auto* editor = new RichTextEditor;
  editor->load(document);
  editor->setReadOnly(true);
  column->addWidget(editor, 1);
  into->addWidget(pane);
  return editor;
}

}  // namespace
}  // namespace revisions_panel

RevisionDiffDialog::RevisionDiffDialog(const Theme& theme, SceneRevision revision,
                                       std::optional<QString> currentContent,
                                       std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent)
    : OverlayDialog(parent), m_theme(theme), m_revision(std::move(revision)), m_editorRef(std::move(editorRef)) {
  using namespace revision_diff;
  setObjectName(QStringLiteral("revisionDiffDialog"));
  setDismissible(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_card = new QFrame;
  m_card->setObjectName(QStringLiteral("diffCard"));
  // The id selector limits the style to the card itself. A bare declaration would also reach the
  // labels and frames inside it.
  m_card->setStyleSheet(QStringLiteral("#diffCard { background: #FAF7F2; border-radius: 12px; }"));
  outer->addWidget(m_card);
  auto* column = new QVBoxLayout(m_card);

  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  auto* heading = revisions_panel::plainLabel(QStringLiteral("Snapshot Comparison"));
  QFont big = heading->font();
  big = scaledFont(big, 1.4);
  big.setBold(true);
  heading->setFont(big);
  titles->addWidget(heading);
  titles->addWidget(revisions_panel::plainLabel(revisions_panel::quoted(m_revision.title) + QStringLiteral(" \u00B7 ") +
                                                snapshotTimeText(m_revision.createdAt)));
  header->addLayout(titles, 1);
  auto* close = new QToolButton;
  close->setIcon(studioIcon(QStringLiteral("close")));
  close->setToolTip(QStringLiteral("Close"));
  connect(close, &QToolButton::clicked, this, &OverlayDialog::closeWithoutResult);
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);

  auto* legend = new QHBoxLayout;
  legend->addWidget(revisions_panel::legendChip(QColor(kRemovedColor), QStringLiteral("Removed")));
  legend->addWidget(revisions_panel::legendChip(QColor(kAddedColor), QStringLiteral("Added")));
  legend->addStretch(1);
  column->addLayout(legend);

  // The documents are computed once, now.
  const auto ops = computeDiff(extractText(m_revision.content), extractText(currentContent));
  auto* panes = new QHBoxLayout;
  // The snapshot is the old text and the current scene the new one, so red marks what has gone
  // since the snapshot and green what has come. From "a red fox" to "a grey fox", the left side
  // marks "red" and the right side "grey".
  m_left = revisions_panel::diffPane(panes, QStringLiteral("Snapshot"), buildDocument(buildLeftDelta(ops)));
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::VLine);
  panes->addWidget(divider);
  m_right = revisions_panel::diffPane(panes, QStringLiteral("Current"), buildDocument(buildRightDelta(ops)));
  // The layout joins the card only here, and at this point Qt gives the two panes and the divider
  // their parent widget.
  column->addLayout(panes, 1);

  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  auto* closeButton = QuorvantaDialog::actionButton(QStringLiteral("Close"), [] {}, false);
  connect(closeButton, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  footer->addWidget(closeButton);
  m_restore = QuorvantaDialog::actionButton(QStringLiteral("Restore this Snapshot"), [] {}, true);
  m_restore->setEnabled(m_revision.content.has_value());
  // The coroutine gets this as a QPointer, so it can tell whether the dialog was closed while its
  // question was open.
  connect(m_restore, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("restoring a snapshot"), _confirmRestore(this));
  });
  footer->addWidget(m_restore);
  column->addLayout(footer);
}

void RevisionDiffDialog::fitTo(const QSize& window) {
  // Leaves 48 pixels of the window's width free up to a cap of 1200, and takes 85% of its height.
  // A 1000 by 800 window gives 952 by 680, and 1920 by 1080 gives 1200 by 918. The lower bound of
  // 0 matters for windows narrower than 48 pixels.
  const int width = qMax(0, qMin(1200, window.width() - 48));
  const int height = qMax(0, int(window.height() * 0.85));
  setFixedSize(width, height);
}

QCoro::Task<void> RevisionDiffDialog::_confirmRestore(QPointer<RevisionDiffDialog> self) {
  if (!self || !revisions_panel::hasContent(self->m_revision)) co_return;
  // A local copy, so the title and content used below do not depend on the dialog surviving the
  // wait.
  const SceneRevision revision = self->m_revision;
  // The question is anchored to this dialog, and answering no leaves the comparison open behind
  // it.
  const bool yes = co_await revisions_panel::ask(
      self->m_theme, self, QStringLiteral("Restore Snapshot"),
      QStringLiteral("Replace the current scene content with ") + revisions_panel::quoted(revision.title) +
          QStringLiteral("? This cannot be undone."),
      QStringLiteral("Restore"));
  if (!yes || !self) co_return;
  // Fetched through the shared reference after the answer, so it is the editor in use now and not
  // the one from when the dialog was opened.
  DocumentEditorState* editor = self->m_editorRef ? self->m_editorRef->currentState() : nullptr;
  // A snapshot of another scene stays open with its message; otherwise the comparison is done.
  if (!editor || revisions_panel::restoreInto(self, editor, revision)) self->closeWithoutResult();
}

}  // namespace qv
