/*
 * Shows one mind map as a tab and links its toolbar and canvas to the session that saves it. The
 * constructor creates the session first, then the toolbar, then the canvas, because the later
 * parts read from the earlier ones. Canvas edits reach the session through onChanged, the session
 * calls back to refresh the toolbar, and a changed reload version lets buildCanvas replace the
 * canvas. Rename, export, delete and note creation wait in coroutines, which check a QPointer to
 * the editor before touching it again, since the tab can close meanwhile.
 */
#include "studio/planning/mind_map/mind_map_editor.h"

#include "platform/async/user_action.h"
#include "studio/components/canvas_editor/canvas_body.h"
#include "studio/components/canvas_editor/canvas_session_deps.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/planning/mind_map/mind_map_actions.h"
#include "studio/planning/mind_map/mind_map_auto_save_provider.h"
#include "studio/planning/mind_map/mind_map_export.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/breakpoints.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace qv {

namespace {

// The file dialog blocks in its own event loop, so this coroutine finishes without suspending; the
// task type is there to match the chooseExportPath hook.
QCoro::Task<std::optional<QString>> nativeSavePath(QWidget* anchor, QString title, QString fileName, QString extension) {
  // The extension also makes the filter: "png" gives "PNG (*.png)".
  const QString path = QFileDialog::getSaveFileName(anchor, title, fileName,
                                                    QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension));
  // Qt returns an empty path when the user cancels, which becomes "nothing" for writeExport.
  co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

}  // namespace

QStringList mindMapTips(bool narrowWindow) {
  if (narrowWindow) return {QStringLiteral("Double tap to add or edit a node"), QString::fromUtf8("Drag to move • tap to select")};
  return {QStringLiteral("Double tap canvas to add node"), QString::fromUtf8("Double-click a node to edit • Enter to save"),
          QStringLiteral("Right-click a node to select its branch"),
          QString::fromUtf8("Arrow keys nudge the selected node • Shift for larger steps"),
          QString::fromUtf8("Ctrl/Cmd+Z to undo • Ctrl/Cmd+F to find a node"),
          QStringLiteral("Link a node to a character, scene or note, or convert a branch to a Note")};
}

MindMapEditor::MindMapEditor(state::Ref& ref, MindMap record, QString tabId, WorkspaceEditorRegistry* registry,
                             std::function<void()> closeSelf, MindMapEditorHooks hooks, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_tabId(std::move(tabId)),
      m_registry(registry),
      m_closeSelf(std::move(closeSelf)),
      m_hooks(std::move(hooks)) {
  setObjectName(QStringLiteral("mindMapEditor"));
  // writeExport calls this hook without checking it, so it needs a default; the other hooks may
  // stay empty and are tested where they are used.
  if (!m_hooks.chooseExportPath) m_hooks.chooseExportPath = nativeSavePath;

  MindMapEditorSession::Deps deps;
  // Callbacks held by the session may run after the tab is destroyed, so they capture this guarded
  // pointer and not `this`.
  QPointer<MindMapEditor> self(this);
  // Snack bars belong to the window, which outlives the tab: a flush after close still reports.
  fillCanvasSessionDeps(
      deps, ref, QStringLiteral("mindMap:") + record.id.toString(), mindMapAutoSaveProvider,
      [](state::Ref& ref, MindMap map) { return MindMapActions::updateMindMap(ref, std::move(map)); }, this, parent,
      [self] {
        if (self) self->refreshToolbar();
      });
  // Does nothing until buildCanvas has made a canvas. The answer may come late, so it holds the
  // session weakly: a thumbnail that arrives after the session has gone is dropped and does not
  // keep the session alive.
  deps.captureThumbnail = [self](bool force) {
    if (!self || !self->m_canvas || !self->m_hooks.captureThumbnail) return;
    std::weak_ptr<MindMapEditorSession> session = self->m_session;
    self->m_hooks.captureThumbnail(self->m_session->record().id, self->m_canvas, force, [session](QString path) {
      if (auto s = session.lock()) s->thumbnailStored(path);
    });
  };
  // `record` and `deps` are moved from here, so the id had to be read above; code below takes the
  // record from m_session.
  m_session = MindMapEditorSession::create(std::move(record), std::move(deps));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* toolbar = new QWidget(this);
  toolbar->setObjectName(QStringLiteral("mindMapToolbar"));
  auto* row = new QHBoxLayout(toolbar);
  row->setContentsMargins(16, 8, 12, 8);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  m_name = new QLabel(toolbar);
  m_name->setObjectName(QStringLiteral("mindMapName"));
  QFont nameFont = m_name->font();
  nameFont.setPixelSize(18);
  nameFont.setBold(true);
  m_name->setFont(nameFont);
  // Needs m_session, so it must come after the session is created. The last-saved label is placed
  // under the name, while the other controls join the row later through addTo.
  m_saveControls = createCanvasSaveControls(
      toolbar,
      {QStringLiteral("mindMapLastSaved"), QStringLiteral("mindMapSaving"), QStringLiteral("mindMapAutoSave"),
       QStringLiteral("save_mind_map")},
      ref, mindMapAutoSaveProvider, m_session, [this] { refreshToolbar(); });
  names->addWidget(m_name);
  names->addWidget(m_saveControls.lastSaved);
  row->addLayout(names, 1);
  QToolButton* rename = canvasToolButton(toolbar, QStringLiteral("rename"), QStringLiteral("✎"), QStringLiteral("Rename"));
  connect(rename, &QToolButton::clicked, this, [this] {
    if (!m_hooks.rename) return;
    // The lambda captures nothing and takes the editor as a parameter, because parameters are
    // copied into the coroutine frame while captures would die with the temporary lambda at the
    // first suspension.
    startUserAction(this, QStringLiteral("renaming mind map"), [](QPointer<MindMapEditor> self) -> QCoro::Task<void> {
      // The hook gets the session's own record by reference, so a new name written there is what
      // refreshToolbar shows afterwards.
      auto ask = self->m_hooks.rename(self, self->m_session->record());
      const bool renamed = co_await std::move(ask);
      if (self && renamed) self->refreshToolbar();
    }(this));
  });
  row->addWidget(rename);
  row->addStretch();
  QToolButton* png = canvasToolButton(toolbar, QStringLiteral("export_png"), QStringLiteral("🖼"), QStringLiteral("Export as image (.png)"));
  connect(png, &QToolButton::clicked, this, [this] { startUserAction(this, QStringLiteral("exporting mind map"), exportAsPng()); });
  row->addWidget(png);
  QToolButton* mermaid =
      canvasToolButton(toolbar, QStringLiteral("export_mermaid"), QStringLiteral("⌘"), QStringLiteral("Export as Mermaid (.mmd)"));
  connect(mermaid, &QToolButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("exporting mind map"), exportAsMermaid()); });
  row->addWidget(mermaid);
  QToolButton* remove = canvasToolButton(toolbar, QStringLiteral("delete_mind_map"), QStringLiteral("🗑"), QStringLiteral("Delete mind map"));
  remove->setStyleSheet(QStringLiteral("QToolButton { color: #8A4A4A; }"));
  connect(remove, &QToolButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("deleting mind map"), deleteMindMap()); });
  row->addWidget(remove);
  auto* divider = new QFrame(toolbar);
  divider->setFrameShape(QFrame::VLine);
  row->addWidget(divider);
  m_saveControls.addTo(row);
  QToolButton* help = canvasToolButton(toolbar, QStringLiteral("mind_map_help"), QStringLiteral("?"), QStringLiteral("Mind map help"));
  connect(help, &QToolButton::clicked, this, [this, help] {
    auto* menu = new QMenu(this);
    // A new menu is made for every click; without this attribute closed menus would pile up as
    // children of the editor.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* tips = new QLabel(menu);
    tips->setWordWrap(true);
    tips->setMaximumWidth(280);
    tips->setContentsMargins(12, 8, 12, 8);
    tips->setObjectName(QStringLiteral("mindMapTips"));
    QStringList lines = {QStringLiteral("<b>Mind map tips</b>")};
    // The label shows rich text because of the bold heading and the <br> joins, so the tips are
    // escaped to keep their characters literal. The window width is tested at each click, so a
    // resized window gets the matching tips.
    for (const QString& tip : mindMapTips(isMobileScreen(this))) lines << tip.toHtmlEscaped();
    tips->setText(lines.join(QStringLiteral("<br>")));
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(tips);
    // Disabled so that the tips are only read and cannot be triggered like a menu entry.
    action->setEnabled(false);
    menu->addAction(action);
    menu->popup(help->mapToGlobal(QPoint(0, help->height())));
  });
  row->addWidget(help);
  layout->addWidget(toolbar);

  m_body = new QWidget(this);
  m_stack = new QStackedLayout(m_body);
  layout->addWidget(m_body, 1);

  // Both calls need m_stack, m_name and m_saveControls in place. Registration comes last, so the
  // registry only learns of an editor that can already answer hasUnsavedChanges and
  // flushPendingSaves.
  buildCanvas();
  refreshToolbar();
  if (m_registry) m_registry->registerDirtyAware(m_tabId, this);
}

MindMapEditor::~MindMapEditor() {
  // Leaves the registry first, so it no longer holds a pointer to an editor that is going away,
  // and then detaches the session, which is shared and may outlive the widget.
  if (m_registry) m_registry->unregisterDirtyAware(m_tabId, this);
  m_session->detach();
}

// Rebuilds the canvas only when the session's reload version differs from the one last built. An
// unchanged version returns early if a canvas or any other page is in the stack, so a map that
// failed to open is not processed again either.
void MindMapEditor::buildCanvas() {
  if (m_builtVersion == m_session->reloadVersion() && (m_canvas || m_stack->count() > 0)) return;
  m_builtVersion = m_session->reloadVersion();
  // Cleared before the body is, so exports and thumbnails see "no canvas" and not a stale pointer
  // if the function stops at the next line.
  m_canvas = nullptr;
  if (!clearCanvasBody(m_stack, m_body, m_session->openError(), QStringLiteral("mindMapOpenError"))) return;
  MindMapWidget::Callbacks callbacks;
  QPointer<MindMapEditor> self(this);
  callbacks.onChanged = [self](const MindMapContent& content) {
    if (self) self->m_session->contentChanged(content);
  };
  // Left unset without a hook, so the callback exists only when there is a picker to call.
  if (m_hooks.pickEntity) {
    // A plain function that returns a task, not a coroutine: its captures are read before anything
    // suspends, so replacing the canvas and its callbacks during the wait cannot leave them
    // dangling. With the editor gone it returns a task that yields nothing at once.
    callbacks.onPickEntity = [self]() -> QCoro::Task<std::optional<MindMapEntityTarget>> {
      if (!self) return []() -> QCoro::Task<std::optional<MindMapEntityTarget>> { co_return std::nullopt; }();
      return self->m_hooks.pickEntity(self);
    };
  }
  callbacks.onOpenEntity = [self](const MindMapNode& node) {
    if (self) self->openLinkedEntity(node);
  };
  callbacks.onCreateOutlineNote = [self](QString title, QString content) -> QCoro::Task<void> {
    if (!self) return []() -> QCoro::Task<void> { co_return; }();
    return self->createOutlineNote(std::move(title), std::move(content));
  };
  // The canvas edits the session's content in place through its own copy and reports it back.
  m_canvas = new MindMapWidget(*m_ref, m_session->content(), std::move(callbacks), m_body);
  m_stack->addWidget(m_canvas);
  m_stack->setCurrentWidget(m_canvas);
}

// Copies the session's state into the name label and save controls. It stores nothing itself, so
// it can be called after any change; the third value passed to render is true only when the
// content opened without an error.
void MindMapEditor::refreshToolbar() {
  const MindMap& record = m_session->record();
  m_name->setText(record.name);
  m_saveControls.render({m_session->lastSaved(), m_session->saving(), !m_session->openError(), m_session->unsaved(),
                         m_ref->read(mindMapAutoSaveProvider)});
}

void MindMapEditor::recordHandedOver(const MindMap& record) {
  // The session decides whether the canvas must be replaced. The toolbar is refreshed in either
  // case, as the name can change while the content stays the same.
  if (m_session->recordHandedOver(record)) buildCanvas();
  refreshToolbar();
}

// A save still under way counts as unsaved, because it can yet fail.
bool MindMapEditor::hasUnsavedChanges() const { return m_session->unsaved() || m_session->saving(); }

void MindMapEditor::flushPendingSaves() { m_session->flushPendingSaves(); }

void MindMapEditor::notify(const QString& text) { SnackBarHost::showMessage(this, text); }

// Shared end of both exports: asks for a path, then writes the finished bytes. The bytes are made
// before the question, so edits made while the dialog is open are not part of the export.
QCoro::Task<void> MindMapEditor::writeExport(QString title, QString extension, QByteArray bytes) {
  const QString base = mindMapExportBaseName(m_session->record().name);
  const QString fileName = base + QLatin1Char('.') + extension;
  QPointer<MindMapEditor> self(this);
  auto choose = m_hooks.chooseExportPath(this, title, fileName, extension);
  const std::optional<QString> path = co_await std::move(choose);
  if (!path) co_return;
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
  // short write leaves an existing file as it was.
  QSaveFile file(*path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    // The file is written even if the tab has closed during the choice; only the message needs the
    // editor.
    if (self) self->notify(QStringLiteral("Error exporting mind map: ") + file.errorString());
    co_return;
  }
  if (self) self->notify(QStringLiteral("Exported \"%1\" successfully.").arg(fileName));
}

QCoro::Task<void> MindMapEditor::exportAsPng() {
  // A map that did not open has no canvas, and it ends in the same message as a failed capture.
  const QImage image = m_canvas ? m_canvas->capture(2) : QImage();
  if (image.isNull()) {
    notify(QStringLiteral("Could not capture the canvas."));
    co_return;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  auto write = writeExport(QStringLiteral("Export as PNG"), QStringLiteral("png"), std::move(bytes));
  co_await std::move(write);
}

QCoro::Task<void> MindMapEditor::exportAsMermaid() {
  const QByteArray text = buildMindMapMermaid(m_session->content(), m_session->record().name).toUtf8();
  auto write = writeExport(QStringLiteral("Export as Mermaid"), QStringLiteral("mmd"), text);
  co_await std::move(write);
}

QCoro::Task<void> MindMapEditor::deleteMindMap() {
  // A copy, so the question and the deletion concern the same record even if the session is handed
  // another one while the dialog is open.
  const MindMap record = m_session->record();
  QPointer<MindMapEditor> self(this);
  auto ask = ConfirmDeleteDialog::run(themeOf(m_ref), this, QStringLiteral("Delete Mind Map"),
                                      QStringLiteral("Are you sure you want to delete \"%1\"? This cannot be undone.")
                                          .arg(record.name));
  const bool confirmed = co_await std::move(ask);
  if (!self || !confirmed) co_return;
  std::exception_ptr failure;
  try {
    auto remove = MindMapActions::deleteMindMap(*m_ref, record);
    co_await std::move(remove);
  } catch (...) {
    // Kept for after the handler, so the check for a closed tab comes before both the error
    // message and the closing.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    notify(userFailureText(QStringLiteral("Error deleting mind map: "), failure));
    co_return;
  }
  // Last on purpose: closing the tab may destroy this editor, so no member may be used after it.
  if (m_closeSelf) m_closeSelf();
}

QCoro::Task<void> MindMapEditor::createOutlineNote(QString title, QString content) {
  if (!m_hooks.createNote) co_return;
  QPointer<MindMapEditor> self(this);
  std::exception_ptr failure;
  std::optional<std::pair<Uuid, QString>> note;
  try {
    // Title and content are passed as copies, since the title is needed again for the message
    // below.
    auto create = m_hooks.createNote(m_session->record().projectId, title, content);
    note = co_await std::move(create);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    notify(userFailureText(QStringLiteral("Error creating note: "), failure));
    co_return;
  }
  // Past the failure check the note has a value, because the await either assigned it or threw.
  if (m_hooks.openTab) m_hooks.openTab(WorkspaceTabKind::note, note->first, note->second, std::nullopt);
  notify(QStringLiteral("Created note \"%1\"").arg(title));
}

// Opens the tab of the item a node is linked to. It quietly does nothing when the kind is unknown
// or missing, when there is no id, or when no hook is set.
void MindMapEditor::openLinkedEntity(const MindMapNode& node) {
  const std::optional<WorkspaceTabKind> kind = workspaceTabKindFromName(node.entityKind.value_or(QString()));
  if (!kind || !node.entityId || !m_hooks.openTab) return;
  // A stored id that is not a UUID opens nothing.
  std::optional<Uuid> id;
  try {
    // Put in lower case first, so "AB12..." and "ab12..." name the same target.
    id = Uuid::parse(QStringView(node.entityId->toLower()));
  } catch (const std::exception&) {
    return;
  }
  m_hooks.openTab(*kind, *id, node.entityTitle.value_or(QStringLiteral("Untitled")), node.worldNodeType);
}

}  // namespace qv
