#include "studio/planning/mind_map/mind_map_editor.h"

#include "platform/async/user_action.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/planning/mind_map/mind_map_export.h"
#include "studio/providers/auto_save_delay_notifier.h"
#include "studio/providers/clock_provider.h"
#include "studio/providers/mind_map_actions.h"
#include "studio/providers/mind_map_auto_save_provider.h"

#include <QBuffer>
#include <QCheckBox>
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

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& glyph, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(glyph);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  return button;
}

QCoro::Task<std::optional<QString>> nativeSavePath(QWidget* anchor, QString title, QString fileName, QString extension) {
  const QString path = QFileDialog::getSaveFileName(anchor, title, fileName,
                                                    QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension));
  co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

}  // namespace

MindMapEditor::MindMapEditor(state::Ref& ref, MindMap record, QString tabId, WorkspaceEditorRegistry* registry,
                             std::function<void()> closeSelf, MindMapEditorHooks hooks, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_tabId(std::move(tabId)),
      m_registry(registry),
      m_closeSelf(std::move(closeSelf)),
      m_hooks(std::move(hooks)) {
  setObjectName(QStringLiteral("mindMapEditor"));
  if (!m_hooks.chooseExportPath) m_hooks.chooseExportPath = nativeSavePath;

  MindMapEditorSession::Deps deps;
  deps.clock = ref.read(clockProvider);
  const std::weak_ptr<state::Ref> weakRef = m_ref;
  deps.update = [weakRef](MindMap map) -> QCoro::Task<MindMap> {
    auto ref = weakRef.lock();
    if (!ref) throw Error(QStringLiteral("The studio is closing"));
    return MindMapActions::updateMindMap(*ref, std::move(map));
  };
  deps.autoSaveEnabled = [weakRef] {
    auto ref = weakRef.lock();
    return ref && ref->read(mindMapAutoSaveProvider);
  };
  deps.delaySeconds = [weakRef] {
    auto ref = weakRef.lock();
    return ref ? std::clamp(ref->read(autoSaveDelayProvider), 1, 60) : AutoSaveDelayNotifier::kDefault;
  };
  // Snack bars belong to the window, which outlives the tab: a flush after close still reports.
  QPointer<QWidget> window = parent ? parent->window() : nullptr;
  QPointer<MindMapEditor> self(this);
  deps.notify = [self, window](const QString& text) {
    QWidget* anchor = self ? static_cast<QWidget*>(self.data()) : window.data();
    if (anchor) SnackBarHost::showMessage(anchor, text);
  };
  deps.changed = [self] {
    if (self) self->refreshToolbar();
  };
  deps.captureThumbnail = [self](bool force) {
    if (!self || !self->m_canvas || !self->m_hooks.captureThumbnail) return;
    std::weak_ptr<MindMapEditorSession> session = self->m_session;
    self->m_hooks.captureThumbnail(self->m_session->record().id, self->m_canvas, force, [session](QString path) {
      if (auto s = session.lock()) s->thumbnailStored(path);
    });
  };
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
  m_lastSaved = new QLabel(toolbar);
  m_lastSaved->setObjectName(QStringLiteral("mindMapLastSaved"));
  names->addWidget(m_name);
  names->addWidget(m_lastSaved);
  row->addLayout(names, 1);
  QToolButton* rename = toolButton(toolbar, QStringLiteral("rename"), QStringLiteral("✎"), QStringLiteral("Rename"));
  connect(rename, &QToolButton::clicked, this, [this] {
    if (!m_hooks.rename) return;
    startUserAction(this, QStringLiteral("renaming mind map"), [](QPointer<MindMapEditor> self) -> QCoro::Task<void> {
      auto ask = self->m_hooks.rename(self, self->m_session->record());
      const bool renamed = co_await std::move(ask);
      if (self && renamed) self->refreshToolbar();
    }(this));
  });
  row->addWidget(rename);
  row->addStretch();
  QToolButton* png = toolButton(toolbar, QStringLiteral("export_png"), QStringLiteral("🖼"), QStringLiteral("Export as image (.png)"));
  connect(png, &QToolButton::clicked, this, [this] { startUserAction(this, QStringLiteral("exporting mind map"), exportAsPng()); });
  row->addWidget(png);
  QToolButton* mermaid =
      toolButton(toolbar, QStringLiteral("export_mermaid"), QStringLiteral("⌘"), QStringLiteral("Export as Mermaid (.mmd)"));
  connect(mermaid, &QToolButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("exporting mind map"), exportAsMermaid()); });
  row->addWidget(mermaid);
  QToolButton* remove = toolButton(toolbar, QStringLiteral("delete_mind_map"), QStringLiteral("🗑"), QStringLiteral("Delete mind map"));
  remove->setStyleSheet(QStringLiteral("QToolButton { color: #8A4A4A; }"));
  connect(remove, &QToolButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("deleting mind map"), deleteMindMap()); });
  row->addWidget(remove);
  auto* divider = new QFrame(toolbar);
  divider->setFrameShape(QFrame::VLine);
  row->addWidget(divider);
  m_spinner = new QLabel(QStringLiteral("⟳"), toolbar);
  m_spinner->setObjectName(QStringLiteral("mindMapSaving"));
  row->addWidget(m_spinner);
  m_autoSave = new QCheckBox(QStringLiteral("Auto Save"), toolbar);
  m_autoSave->setObjectName(QStringLiteral("mindMapAutoSave"));
  connect(m_autoSave, &QCheckBox::toggled, this, [this](bool on) {
    m_ref->notifier(mindMapAutoSaveProvider).setEnabled(on);
    if (on && m_session->unsaved()) m_session->startAutosaveTimer();
    refreshToolbar();
  });
  row->addWidget(m_autoSave);
  m_save = toolButton(toolbar, QStringLiteral("save_mind_map"), QStringLiteral("💾"), QString());
  connect(m_save, &QToolButton::clicked, this, [this] { m_session->save(true); });
  row->addWidget(m_save);
  QToolButton* help = toolButton(toolbar, QStringLiteral("mind_map_help"), QStringLiteral("?"), QStringLiteral("Mind map help"));
  connect(help, &QToolButton::clicked, this, [this, help] {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* tips = new QLabel(menu);
    tips->setWordWrap(true);
    tips->setMaximumWidth(280);
    tips->setContentsMargins(12, 8, 12, 8);
    QStringList lines = {QStringLiteral("<b>Mind map tips</b>")};
    for (const char* tip : {"Double tap canvas to add node", "Double-click a node to edit • Enter to save",
                            "Right-click a node to select its branch",
                            "Arrow keys nudge the selected node • Shift for larger steps",
                            "Ctrl/Cmd+Z to undo • Ctrl/Cmd+F to find a node",
                            "Link a node to a character, scene or note, or convert a branch to a Note"}) {
      lines << QString::fromUtf8(tip).toHtmlEscaped();
    }
    tips->setText(lines.join(QStringLiteral("<br>")));
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(tips);
    action->setEnabled(false);
    menu->addAction(action);
    menu->popup(help->mapToGlobal(QPoint(0, help->height())));
  });
  row->addWidget(help);
  layout->addWidget(toolbar);

  m_body = new QWidget(this);
  m_stack = new QStackedLayout(m_body);
  layout->addWidget(m_body, 1);

  buildCanvas();
  refreshToolbar();
  if (m_registry) m_registry->registerDirtyAware(m_tabId, this);
}

MindMapEditor::~MindMapEditor() {
  if (m_registry) m_registry->unregisterDirtyAware(m_tabId, this);
  m_session->detach();
}

void MindMapEditor::buildCanvas() {
  if (m_builtVersion == m_session->reloadVersion() && (m_canvas || m_stack->count() > 0)) return;
  m_builtVersion = m_session->reloadVersion();
  while (m_stack->count() > 0) {
    QWidget* old = m_stack->widget(0);
    m_stack->removeWidget(old);
    old->deleteLater();
  }
  m_canvas = nullptr;
  if (const auto& error = m_session->openError()) {
    // No canvas, no timer, no save: the stored text stays as it is.
    auto* message = new QLabel(*error, m_body);
    message->setObjectName(QStringLiteral("mindMapOpenError"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    m_stack->addWidget(message);
    return;
  }
  MindMapWidget::Callbacks callbacks;
  QPointer<MindMapEditor> self(this);
  callbacks.onChanged = [self](const MindMapContent& content) {
    if (self) self->m_session->contentChanged(content);
  };
  if (m_hooks.pickEntity) {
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
  m_canvas = new MindMapWidget(m_session->content(), std::move(callbacks), m_body);
  m_stack->addWidget(m_canvas);
  m_stack->setCurrentWidget(m_canvas);
}

void MindMapEditor::refreshToolbar() {
  const MindMap& record = m_session->record();
  m_name->setText(record.name);
  const auto& saved = m_session->lastSaved();
  m_lastSaved->setVisible(saved.has_value() && !m_session->openError());
  if (saved) {
    const QTime time = saved->toDateTime().toLocalTime().time();
    m_lastSaved->setText(QStringLiteral("Last saved: %1:%2:%3")
                             .arg(time.hour())
                             .arg(time.minute(), 2, 10, QLatin1Char('0'))
                             .arg(time.second(), 2, 10, QLatin1Char('0')));
  }
  const bool saving = m_session->saving();
  const bool editable = !m_session->openError();
  const bool autoSave = m_ref->read(mindMapAutoSaveProvider);
  m_spinner->setVisible(saving);
  m_autoSave->setVisible(!saving && editable);
  m_save->setVisible(!saving && editable);
  {
    const QSignalBlocker blocker(m_autoSave);
    m_autoSave->setChecked(autoSave);
  }
  if (autoSave) {
    m_save->setToolTip(QStringLiteral("Auto Save is on"));
    m_save->setEnabled(false);
  } else if (m_session->unsaved()) {
    m_save->setToolTip(QStringLiteral("Save"));
    m_save->setEnabled(true);
  } else {
    m_save->setToolTip(QStringLiteral("No unsaved changes"));
    m_save->setEnabled(false);
  }
}

void MindMapEditor::recordHandedOver(const MindMap& record) {
  if (m_session->recordHandedOver(record)) buildCanvas();
  refreshToolbar();
}

bool MindMapEditor::hasUnsavedChanges() const { return m_session->unsaved() || m_session->saving(); }

void MindMapEditor::flushPendingSaves() { m_session->flushPendingSaves(); }

void MindMapEditor::notify(const QString& text) { SnackBarHost::showMessage(this, text); }

QCoro::Task<void> MindMapEditor::writeExport(QString title, QString extension, QByteArray bytes) {
  const QString base = mindMapExportBaseName(m_session->record().name);
  const QString fileName = base + QLatin1Char('.') + extension;
  QPointer<MindMapEditor> self(this);
  auto choose = m_hooks.chooseExportPath(this, title, fileName, extension);
  const std::optional<QString> path = co_await std::move(choose);
  if (!path) co_return;
  QSaveFile file(*path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (self) self->notify(QStringLiteral("Error exporting mind map: ") + file.errorString());
    co_return;
  }
  if (self) self->notify(QStringLiteral("Exported \"%1\" successfully.").arg(fileName));
}

QCoro::Task<void> MindMapEditor::exportAsPng() {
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
  const MindMap record = m_session->record();
  QPointer<MindMapEditor> self(this);
  auto ask = ConfirmDeleteDialog::run(this, QStringLiteral("Delete Mind Map"),
                                      QStringLiteral("Are you sure you want to delete \"%1\"? This cannot be undone.")
                                          .arg(record.name));
  const bool confirmed = co_await std::move(ask);
  if (!self || !confirmed) co_return;
  std::exception_ptr failure;
  try {
    auto remove = MindMapActions::deleteMindMap(*m_ref, record);
    co_await std::move(remove);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    notify(QStringLiteral("Error deleting mind map: ") + describeException(failure));
    co_return;
  }
  if (m_closeSelf) m_closeSelf();
}

QCoro::Task<void> MindMapEditor::createOutlineNote(QString title, QString content) {
  if (!m_hooks.createNote) co_return;
  QPointer<MindMapEditor> self(this);
  std::exception_ptr failure;
  std::optional<std::pair<Uuid, QString>> note;
  try {
    auto create = m_hooks.createNote(m_session->record().projectId, title, content);
    note = co_await std::move(create);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    notify(QStringLiteral("Error creating note: ") + describeException(failure));
    co_return;
  }
  if (m_hooks.openTab) m_hooks.openTab(WorkspaceTabKind::note, note->first, note->second, std::nullopt);
  notify(QStringLiteral("Created note \"%1\"").arg(title));
}

void MindMapEditor::openLinkedEntity(const MindMapNode& node) {
  const std::optional<WorkspaceTabKind> kind = workspaceTabKindFromName(node.entityKind.value_or(QString()));
  if (!kind || !node.entityId || !m_hooks.openTab) return;
  // A stored id that is not a UUID opens nothing.
  std::optional<Uuid> id;
  try {
    id = Uuid::parse(QStringView(node.entityId->toLower()));
  } catch (const std::exception&) {
    return;
  }
  m_hooks.openTab(*kind, *id, node.entityTitle.value_or(QStringLiteral("Untitled")), node.worldNodeType);
}

}  // namespace qv
