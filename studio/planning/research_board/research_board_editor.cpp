/*
 * Wires one board's session, toolbar and canvas together in a single widget. Canvas edits go to
 * the session through onChanged, and the session reaches back through its Deps to redraw the
 * toolbar, refresh link titles and capture thumbnails. Replaced content comes the other way
 * through buildCanvas, which makes a new canvas once the session's reload version has moved on.
 * Adding, linking, pasting, dropping, renaming and deleting are coroutines that hold a QPointer to
 * the editor and test it after waiting, since the tab can close meanwhile. m_canvas is null while
 * there is no canvas to show, so its users test it too.
 */
#include "studio/planning/research_board/research_board_editor.h"

#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "studio/components/resize_watcher.h"
#include "studio/components/elided_label.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/canvas_editor/canvas_body.h"
#include "studio/components/canvas_editor/canvas_session_deps.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/planning/research_board/entity_link_picker.h"
#include "studio/planning/research_board/research_board_actions.h"
#include "studio/planning/research_board/research_board_auto_save_notifier.h"
#include "studio/planning/research_board/research_board_dialogs.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/thumbnail_service.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Turns a plain callback into the task that the thumbnail service's OnUploaded has to return. Both
// parameters are taken by value, so they live in the coroutine's own frame and not in the
// caller's.
QCoro::Task<void> handOverPath(std::function<void(QString)> onStored, QString path) {
  onStored(std::move(path));
  co_return;
}

// Goes by the ending alone, in any letter case: "Photo.JPG" passes, "photo.png.txt" does not. The
// content is not looked at here.
bool isPictureName(const QString& name) {
  const QString lower = name.toLower();
  for (const char* extension : {".png", ".jpg", ".jpeg", ".gif", ".webp"}) {
    if (lower.endsWith(QLatin1String(extension))) return true;
  }
  return false;
}

// Two of the seven colours follow the theme, the first being the accent or, when none is set, the
// interface blue. The others are fixed and opaque. buildCanvas reads them once for each canvas it
// makes.
std::vector<QRgb> boardGroupColors(const Theme& theme) {
  const QColor primary = theme.accent.isValid() ? theme.accent : theme.interfaceBlue;
  return {primary.rgba(), 0xFF6F8A7Au, theme.info.rgba(), 0xFFB88A3Bu, 0xFF8A4A4Au, 0xFF9C27B0u, 0xFF009688u};
}

}  // namespace

// The order of the steps matters: the session must exist before the save controls and the canvas
// that are handed it, and the toolbar, search field and stack before buildCanvas and
// refreshToolbar use them. `ref` must already be owned by a shared_ptr, or shared_from_this fails.
ResearchBoardEditor::ResearchBoardEditor(state::Ref& ref, ResearchBoard record, QString tabId,
                                         WorkspaceEditorRegistry* registry, std::function<void()> closeSelf,
                                         ResearchBoardEditorHooks hooks, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_tabId(std::move(tabId)),
      m_registry(registry),
      m_closeSelf(std::move(closeSelf)),
      m_hooks(std::move(hooks)) {
  setObjectName(QStringLiteral("researchBoardEditor"));
  setAcceptDrops(true);

  ResearchBoardEditorSession::Deps deps;
  // The session keeps these callbacks and is itself shared, so they hold a QPointer that turns
  // null with the widget instead of a bare `this`.
  QPointer<ResearchBoardEditor> self(this);
  // Snack bars belong to the window, which outlives the tab: a flush after close still reports.
  fillCanvasSessionDeps(
      deps, ref, QStringLiteral("researchBoard:") + record.id.toString(), researchBoardAutoSaveProvider,
      [](state::Ref& ref, ResearchBoard board) { return ResearchBoardActions::updateResearchBoard(ref, std::move(board)); },
      this, parent, [self] {
        if (self) self->refreshToolbar();
      });
  // Held weakly so that the session's callbacks do not keep the Ref alive. Once it is gone,
  // refreshTitles leaves the content alone and answers false.
  const std::weak_ptr<state::Ref> weakRef = m_ref;
  deps.refreshTitles = [weakRef](ResearchBoardContent& content) {
    auto ref = weakRef.lock();
    return ref && refreshEntityLinkTitles(*ref, content);
  };
  deps.captureThumbnail = [self](bool force) {
    // The canvas test also covers construction: m_canvas is first set by buildCanvas, which runs
    // after m_session is assigned, so m_session can be used below.
    if (!self || !self->m_canvas) return;
    std::weak_ptr<ResearchBoardEditorSession> session = self->m_session;
    // The path may arrive after the tab has closed, so it goes to the session and not to the
    // widget. The weak pointer drops it if the session has gone as well.
    const auto stored = [session](QString path) {
      if (auto s = session.lock()) s->thumbnailStored(path);
    };
    const Uuid id = self->m_session->record().id;
    if (self->m_hooks.captureThumbnail) {
      self->m_hooks.captureThumbnail(id, self->m_canvas, force, stored);
      return;
    }
    const std::shared_ptr<ThumbnailService> service = self->m_ref->read(thumbnailServiceProvider);
    if (!service) return;
    ThumbnailService::OnUploaded uploaded = [stored](QString path) { return handOverPath(stored, std::move(path)); };
    startBackground(QStringLiteral("capturing research board thumbnail"),
                    service->capture(id, QPointer<QWidget>(self->m_canvas), std::move(uploaded), force));
  };
  // `record` is moved away only here because its id is still needed above for the session's key.
  // From now on the session's record is the one to read.
  m_session = ResearchBoardEditorSession::create(std::move(record), std::move(deps));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* toolbar = new QWidget(this);
  toolbar->setObjectName(QStringLiteral("researchBoardToolbar"));
  auto* lines = new QVBoxLayout(toolbar);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(16, 8, 12, 8);
  lines->addLayout(row);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  m_name = new ElidedLabel(QString(), 1, toolbar);  // a long name ends in an ellipsis in a narrow window
  m_name->setObjectName(QStringLiteral("boardName"));
  QFont nameFont = m_name->font();
  nameFont.setBold(true);
  m_name->setFont(nameFont);
  m_name->setMinimumWidth(80);
  m_name->setMaximumWidth(260);
  m_saveControls = createCanvasSaveControls(
      toolbar,
      {QStringLiteral("boardLastSaved"), QStringLiteral("boardSaving"), QStringLiteral("boardAutoSave"),
       QStringLiteral("saveBoard")},
      ref, researchBoardAutoSaveProvider, m_session, [this] { refreshToolbar(); });
  names->addWidget(m_name);
  names->addWidget(m_saveControls.lastSaved);
  row->addLayout(names);
  // The rename button sits beside the name, outside the `add` helper below, because the stretch
  // that pushes the other tools to the right comes after it.
  QToolButton* renameButton = canvasToolButton(toolbar, QStringLiteral("rename"), QStringLiteral("✎"), QStringLiteral("Rename"));
  connect(renameButton, &QToolButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("renaming research board"), rename()); });
  row->addWidget(renameButton);
  row->addStretch();

  // Makes a tool button and puts it next in the row, so the order of the calls is the order on
  // screen. The name becomes the key for button(). Glyphs go through fromUtf8 because they lie
  // outside Latin-1.
  const auto add = [&](const char* name, const char* glyph, const char* tip, std::function<void()> action) {
    QToolButton* button =
        canvasToolButton(toolbar, QString::fromLatin1(name), QString::fromUtf8(glyph), QString::fromLatin1(tip));
    connect(button, &QToolButton::clicked, this, std::move(action));
    row->addWidget(button);
    return button;
  };
  add("addNote", "🗒", "Add Note", [this] {
    if (!m_canvas) return;
    m_canvas->state().addElement(ElementType::text, QPointF(0, 0));
    // Scrolls to the first selected element, so this relies on addElement leaving the new one
    // selected. value(0) yields a default id instead of failing when the selection is empty.
    m_canvas->state().revealElement(m_canvas->state().selectedIds().value(0));
  });
  add("addGroup", "▣", "Add Group", [this] {
    if (!m_canvas) return;
    m_canvas->state().addElement(ElementType::group, QPointF(0, 0));
    m_canvas->state().revealElement(m_canvas->state().selectedIds().value(0));
  });
  add("addImage", "🖼", "Add Image", [this] { startUserAction(this, QStringLiteral("adding a board image"), addImage()); });
  // Added with an empty action because the real one needs the button itself to place its menu, and
  // the button exists only once `add` has returned.
  QToolButton* shapes = add("addShape", "◇", "Add Shape", [] {});
  connect(shapes, &QToolButton::clicked, this, [this, shapes] {
    // The editor and the point are passed as parameters, not captured: the closure is a temporary
    // that dies at the end of this statement, while parameters are kept in the coroutine's frame
    // across the wait.
    startUserAction(this, QStringLiteral("adding a shape"), [](QPointer<ResearchBoardEditor> self,
                                                               QPoint at) -> QCoro::Task<void> {
      if (!self || !self->m_canvas) co_return;
      // `at` is in the editor's coordinates: the button's corner within the toolbar plus the
      // toolbar's position. A button at y 8 and 28 high gives 8 + 28 - 1 = 35; with the canvas
      // starting at y 50, mapFrom makes that -15, just above its top edge.
      auto pick = self->m_canvas->showShapeMenu(self->m_canvas->mapFrom(self, at));
      const std::optional<QString> kind = co_await std::move(pick);
      // The canvas is looked up again after the menu closes, since a reload may have replaced it
      // while the menu was open.
      if (self && self->m_canvas && kind) self->m_canvas->state().addShapeElement(*kind, std::nullopt);
    }(this, shapes->geometry().bottomLeft() + shapes->parentWidget()->pos()));
  });
  add("linkEntity", "🔗", "Link Entity", [this] { startUserAction(this, QStringLiteral("linking an entity"), linkEntity()); });
  add("snapToGrid", "#", "Snap to grid", [this] {
    m_snapToGrid = !m_snapToGrid;
    if (m_canvas) m_canvas->setSnapToGrid(m_snapToGrid);
    refreshToolbar();
  });
  add("autoArrange", "⊞", "Auto arrange", [this] {
    if (m_canvas) m_canvas->state().autoArrange();
  });
  QToolButton* remove = add("deleteBoard", "🗑", "Delete research board",
                            [this] { startUserAction(this, QStringLiteral("deleting research board"), deleteBoard()); });
  remove->setStyleSheet(QStringLiteral("QToolButton { color: #8A4A4A; }"));

  // The search and the save controls ride at the end of the toolbar's line, or on a line of their own
  // below it where the window is too narrow for both.
  auto* tail = new QWidget(toolbar);
  tail->setObjectName(QStringLiteral("researchBoardToolbarTail"));
  auto* tailRow = new QHBoxLayout(tail);
  tailRow->setContentsMargins(0, 0, 0, 0);
  m_search = new QLineEdit(tail);
  m_search->setObjectName(QStringLiteral("boardSearch"));
  m_search->setPlaceholderText(QStringLiteral("Search board"));
  m_search->setFixedWidth(200);
  m_search->setClearButtonEnabled(true);
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (m_canvas) m_canvas->setSearchQuery(text);
  });
  connect(m_search, &QLineEdit::returnPressed, this, [this] {
    if (m_canvas) m_canvas->state().centerNextMatch(m_search->text());
  });
  tailRow->addWidget(m_search);

  auto* divider = new QFrame(tail);
  divider->setFrameShape(QFrame::VLine);
  tailRow->addWidget(divider);
  m_saveControls.addTo(tailRow);
  row->addWidget(tail);
  auto* secondLine = new QHBoxLayout;
  secondLine->setContentsMargins(16, 0, 12, 8);
  secondLine->addStretch(1);
  lines->addLayout(secondLine);
  layout->addWidget(toolbar);
  // The test must give the same answer whichever line the tail is on, or the toolbar would flip
  // back and forth. With a row hint of 900 including a tail of 400 and spacing 6, the rest is 494,
  // and 494 + 6 + 400 = 900 is needed. With the tail below, the row hint is already 494 and the
  // sum is again 900.
  wrapWhenNarrow(toolbar, row, secondLine, tail, [toolbar, row, tail](bool onFirstLine) {
    const int firstLineWidth = row->sizeHint().width() - (onFirstLine ? tail->sizeHint().width() + row->spacing() : 0);
    return firstLineWidth + row->spacing() + tail->sizeHint().width() <= toolbar->width();
  });
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);

  m_body = new QWidget(this);
  m_stack = new QStackedLayout(m_body);
  layout->addWidget(m_body, 1);

  buildCanvas();
  refreshToolbar();
  // Comes last because the registry's questions, hasUnsavedChanges and flushPendingSaves, are
  // answered through m_session.
  if (m_registry) m_registry->registerDirtyAware(m_tabId, this);
}

// Leaves the registry first, so that it holds no pointer to a dying widget. The session is shared
// and may live on, which is why it is told to let go of this editor.
ResearchBoardEditor::~ResearchBoardEditor() {
  if (m_registry) m_registry->unregisterDirtyAware(m_tabId, this);
  m_session->detach();
}

QToolButton* ResearchBoardEditor::button(const QString& name) const { return findChild<QToolButton*>(name); }

void ResearchBoardEditor::buildCanvas() {
  // Repeated calls for a version already built keep the canvas, and with it the user's view and
  // selection. The count test makes the first call build whatever the version number is.
  if (m_builtVersion == m_session->reloadVersion() && m_stack->count() > 0) return;
  m_builtVersion = m_session->reloadVersion();
  // Cleared before the old body is emptied, so nothing can reach the former canvas. When
  // clearCanvasBody returns false, the pointer stays null and the toolbar's actions do nothing to
  // the board.
  m_canvas = nullptr;
  if (!clearCanvasBody(m_stack, m_body, m_session->openError(), QStringLiteral("boardOpenError"))) return;
  QPointer<ResearchBoardEditor> self(this);
  ResearchBoardCanvas::Callbacks callbacks;
  callbacks.onChanged = [self](const ResearchBoardContent& content) {
    if (self) self->m_session->contentChanged(content);
  };
  callbacks.onOpenTab = [self](const WorkspaceTab& tab) {
    if (self && self->m_hooks.openTab) self->m_hooks.openTab(tab);
  };
  // This is no coroutine: it passes on the task of the hook or of the standard picker, so its
  // capture is needed only during the call.
  callbacks.pickAndUploadImage = [self](QWidget* anchor) -> QCoro::Task<std::optional<UploadedBoardImage>> {
    if (self && self->m_hooks.pickAndUploadImage) return self->m_hooks.pickAndUploadImage(anchor);
    Client* client = self ? self->m_ref->read(serverClientProvider) : nullptr;
    const QString boardId = self ? self->m_session->record().id.toString() : QString();
    return pickAndUploadBoardImage(anchor, client, boardId);
  };
  callbacks.pickEntity = [self](QWidget* anchor) -> QCoro::Task<std::optional<EntityLinkTarget>> {
    if (self && self->m_hooks.pickEntity) return self->m_hooks.pickEntity(anchor);
    return showEntityLinkPicker(anchor, *self->m_ref);
  };
  callbacks.confirmDelete = m_hooks.confirmDelete;
  callbacks.chooseFromMenu = m_hooks.chooseFromMenu;
  callbacks.notify = [self](const QString& text) {
    if (self) self->notify(text);
  };
  callbacks.images = m_hooks.images ? m_hooks.images : m_ref->read(avatarImageLoaderProvider);
  // The canvas is given the session's content as it stands now. Later edits flow back through
  // onChanged, while content replaced in the session needs another buildCanvas.
  m_canvas = new ResearchBoardCanvas(*m_ref, m_session->content(), m_session->record().id.toString(),
                                     std::move(callbacks), boardGroupColors(themeOf(m_ref)), m_body);
  // Grid snapping and the search text are kept by the editor and its toolbar, so a rebuilt canvas
  // has to be given them again.
  m_canvas->setSnapToGrid(m_snapToGrid);
  m_canvas->setSearchQuery(m_search ? m_search->text() : QString());
  m_stack->addWidget(m_canvas);
  m_stack->setCurrentWidget(m_canvas);
}

// Redraws from the session's current state and keeps nothing of its own, so it can be called after
// any change, as often as needed.
void ResearchBoardEditor::refreshToolbar() {
  const Theme& theme = themeOf(m_ref);
  const ResearchBoard& record = m_session->record();
  // 260 is also the label's maximum width set in the constructor; change the two together, or the
  // text is cut at a different place than the label ends.
  m_name->setText(QFontMetrics(m_name->font()).elidedText(record.name, Qt::ElideRight, 260));
  m_saveControls.render({m_session->lastSaved(), m_session->saving(), !m_session->openError(), m_session->unsaved(),
                         m_ref->read(researchBoardAutoSaveProvider)});
  const QColor primary = theme.accent.isValid() ? theme.accent : theme.interfaceBlue;
  // Found by object name, which must match the one given to `add` in the constructor. An empty
  // style sheet takes the highlight away again.
  button(QStringLiteral("snapToGrid"))
      ->setStyleSheet(m_snapToGrid ? QStringLiteral("QToolButton { color: %1; }").arg(primary.name()) : QString());
}

// The session decides whether the record replaces the content; only then is a new canvas
// considered. The toolbar is redrawn either way, as the name alone may have changed.
void ResearchBoardEditor::recordHandedOver(const ResearchBoard& record) {
  if (m_session->recordHandedOver(record)) buildCanvas();
  refreshToolbar();
}

// A save still under way counts as unsaved, since its outcome is not known yet.
bool ResearchBoardEditor::hasUnsavedChanges() const { return m_session->unsaved() || m_session->saving(); }

void ResearchBoardEditor::flushPendingSaves() { m_session->flushPendingSaves(); }

void ResearchBoardEditor::notify(const QString& text) { SnackBarHost::showMessage(this, text); }

// Serves pasted and dropped pictures, whose bytes are already at hand. addImage does not come
// through here, because its picker uploads as well.
QCoro::Task<UploadedBoardImage> ResearchBoardEditor::upload(PickedImage image) {
  if (m_hooks.uploadImage) return m_hooks.uploadImage(std::move(image));
  return uploadBoardImage(m_ref->read(serverClientProvider), m_session->record().id.toString(), std::move(image));
}

QCoro::Task<void> ResearchBoardEditor::addImage() {
  QPointer<ResearchBoardEditor> self(this);
  std::optional<UploadedBoardImage> uploaded;
  try {
    if (m_hooks.pickAndUploadImage) {
      auto pick = m_hooks.pickAndUploadImage(this);
      uploaded = co_await std::move(pick);
    } else {
      auto pick = pickAndUploadBoardImage(this, m_ref->read(serverClientProvider), m_session->record().id.toString());
      uploaded = co_await std::move(pick);
    }
  } catch (...) {
    if (self) notify(boardImageFailureMessage(std::current_exception()));
    co_return;
  }
  // `self` is tested first because m_canvas is a member and may be read only while the editor
  // lives. An empty result adds nothing.
  if (self && uploaded && m_canvas) m_canvas->state().addImageElement(std::nullopt, uploaded->url);
}

// Unlike addImage it catches nothing, so a failing picker ends the task with its exception, which
// passes to whoever started it.
QCoro::Task<void> ResearchBoardEditor::linkEntity() {
  QPointer<ResearchBoardEditor> self(this);
  std::optional<EntityLinkTarget> target;
  if (m_hooks.pickEntity) {
    auto pick = m_hooks.pickEntity(this);
    target = co_await std::move(pick);
  } else {
    auto pick = showEntityLinkPicker(this, *m_ref);
    target = co_await std::move(pick);
  }
  if (self && target && m_canvas) m_canvas->state().addEntityLinkElement(*target, std::nullopt);
}

QCoro::Task<void> ResearchBoardEditor::rename() {
  QPointer<ResearchBoardEditor> self(this);
  // The dialog works on a copy of the record, so the stored name is written into the session's
  // record here. Without this the toolbar would go on showing the old one.
  auto ask = RenameResearchBoardDialog::show(this, *m_ref, m_session->record(), [self](const QString& name) {
    if (self) self->m_session->record().name = name;
  });
  const std::optional<bool> renamed = co_await std::move(ask);
  if (self && renamed && *renamed) refreshToolbar();
}

QCoro::Task<void> ResearchBoardEditor::deleteBoard() {
  // A copy, because the wait for the answer may outlast the session's record, and the board
  // deleted must be the one named in the question.
  const ResearchBoard record = m_session->record();
  QPointer<ResearchBoardEditor> self(this);
  const QString title = QStringLiteral("Delete Research Board");
  const QString message = QStringLiteral("Are you sure you want to delete \"%1\"? This cannot be undone.").arg(record.name);
  bool confirmed = false;
  if (m_hooks.confirmDelete) {
    auto ask = m_hooks.confirmDelete(this, title, message);
    confirmed = co_await std::move(ask);
  } else {
    auto ask = ConfirmDeleteDialog::run(themeOf(m_ref), this, title, message);
    confirmed = co_await std::move(ask);
  }
  if (!self || !confirmed) co_return;
  // The failure is kept until after the check on `self`, as both outcomes below use the editor.
  std::exception_ptr failure;
  try {
    auto remove = ResearchBoardActions::deleteResearchBoard(*m_ref, record);
    co_await std::move(remove);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    notify(userFailureText(QStringLiteral("Error deleting board: "), failure));
    co_return;
  }
  // Must stay the last step: closing the tab may destroy this widget, so no member may be touched
  // afterwards.
  if (m_closeSelf) m_closeSelf();
}

QCoro::Task<void> ResearchBoardEditor::pasteImage() {
  ClipboardImageSource* clipboard = m_hooks.clipboard;
  if (!clipboard) {
    // The system clipboard source is made on the first paste and kept for later ones. A clipboard
    // from the hooks is only borrowed.
    if (!m_systemClipboard) m_systemClipboard = std::make_unique<SystemClipboardImageSource>();
    clipboard = m_systemClipboard.get();
  }
  std::optional<PickedImage> image = imageFromClipboard(*clipboard);
  // Without a picture on the clipboard the paste ends silently. The clipboard is read before the
  // first wait, so a later copy elsewhere does not change what is sent.
  if (!image) co_return;
  QPointer<ResearchBoardEditor> self(this);
  try {
    auto send = upload(std::move(*image));
    const UploadedBoardImage uploaded = co_await std::move(send);
    if (self && m_canvas) m_canvas->state().addImageElement(std::nullopt, uploaded.url);
  } catch (...) {
    if (self) notify(boardImageFailureMessage(std::current_exception()));
  }
}

// Uploads the files one after another, in the order dropped. A failure is reported and the next
// file is still tried, but closing the tab ends the run. `files` is taken by value so that the
// loop's references stay valid across the waits.
QCoro::Task<void> ResearchBoardEditor::handleDroppedFiles(std::vector<DroppedBoardFile> files) {
  QPointer<ResearchBoardEditor> self(this);
  for (DroppedBoardFile& file : files) {
    // Takes what follows the last slash: "/tmp/a.png" has it at 4, so the name starts at 5.
    // Without a slash lastIndexOf gives -1, and mid(0) keeps the whole text.
    const QString name = file.path.mid(file.path.lastIndexOf(u'/') + 1);
    if (!isPictureName(name)) continue;
    std::exception_ptr failure;
    try {
      QByteArray bytes;
      if (file.bytes) {
        bytes = *file.bytes;
      } else {
        QFile disk(file.path);
        // Thrown into the catch below, so an unreadable file is reported the same way as a failed
        // upload and does not stop the others.
        if (!disk.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Could not read %1").arg(name));
        bytes = disk.readAll();
      }
      auto send = upload(PickedImage{bytes, name});
      const UploadedBoardImage uploaded = co_await std::move(send);
      if (!self) co_return;
      if (m_canvas) m_canvas->state().addImageElement(std::nullopt, uploaded.url);
    } catch (...) {
      failure = std::current_exception();
    }
    // Needed after a failure too: notify and the next round's upload both use the editor.
    if (!self) co_return;
    if (failure) notify(boardImageFailureMessage(failure));
  }
}

// Key presses that a focused child leaves unhandled travel up to here, which makes pasting work
// from anywhere on the tab.
bool ResearchBoardEditor::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool command = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (command && key->key() == Qt::Key_V) {
      // A text field pastes text itself; elsewhere on the tab a picture is pasted onto the board.
      QWidget* focus = QApplication::focusWidget();
      // With no focused widget the casts all give null, which counts as being outside a text
      // field. The key is then consumed even if the clipboard turns out to hold no picture.
      if (!qobject_cast<QLineEdit*>(focus) && !qobject_cast<QPlainTextEdit*>(focus) && !qobject_cast<QTextEdit*>(focus)) {
        startUserAction(this, QStringLiteral("pasting an image"), pasteImage());
        return true;
      }
    }
  }
  return QWidget::event(event);
}

void ResearchBoardEditor::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag with URLs is welcomed at this point; sorting out what can be used waits for the drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ResearchBoardEditor::dropEvent(QDropEvent* event) {
  std::vector<DroppedBoardFile> files;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Links that are not local files are left out. No bytes are supplied, so handleDroppedFiles
    // reads each picture from disk, and it also skips names that are not pictures.
    if (url.isLocalFile()) files.push_back({url.toLocalFile(), std::nullopt});
  }
  event->acceptProposedAction();
  startUserAction(this, QStringLiteral("adding dropped images"), handleDroppedFiles(std::move(files)));
}

}  // namespace qv
