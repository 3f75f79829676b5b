#include "studio/app/studio_window.h"

#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/prefs/preferences.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "platform/state/provider_watcher.h"
#include "studio/app/studio_features.h"
#include "studio/blog/blog_post_editor.h"
#include "studio/comic_book/comic_book_studio.h"
#include "studio/components/rich_text_field.h"
#include "studio/components/window_frame.h"
#include "studio/import_export/fdx_import_dialog.h"
#include "studio/import_export/project_export_dialog.h"
#include "studio/import_export/screenplay_export_dialog.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/manuscript_editor_features.h"
#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/manuscript/manuscript_tab_content.h"
#include "studio/manuscript/manuscript_writing_panels.h"
#include "studio/manuscript/manuscript_writing_tools.h"
#include "studio/manuscript/matter_page_writes.h"
#include "studio/manuscript/shared_book_view.h"
#include "studio/manuscript/writing_tool_editor_access_install.h"
#include "studio/picture_book/picture_book_studio.h"
#include "studio/planning/mind_map/mind_map_dialogs.h"
#include "studio/planning/mind_map/mind_map_tab_content.h"
#include "studio/planning/notes/note_editor.h"
#include "studio/planning/plot_grid/plot_grid_tab_content.h"
#include "studio/planning/plotting/plotting_tab_content.h"
#include "studio/planning/research_board/entity_link_picker.h"
#include "studio/planning/research_board/research_board_tab_content.h"
#include "studio/planning/research_board/research_notes_board_maker.h"
#include "studio/planning/timeline/timeline_tab_content.h"
#include "studio/planning/world/world_node_editor.h"
#include "studio/planning/world/world_writing_sources.h"
#include "studio/project/corkboard_tab_content.h"
#include "studio/project/project_tree_builder.h"
#include "studio/prose_cover/prose_cover_workflow.h"
#include "studio/providers/note_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/providers/write_queue_notifier.h"
#include "studio/screenplay/screenplay_actions.h"
#include "studio/screenplay/screenplay_imports.h"
#include "studio/screenplay/screenplay_panel_seams.h"
#include "studio/screenplay/screenplay_workspace.h"
#include "studio/screens/startup_screens.h"
#include "studio/services/cloud_backup_oauth.h"
#include "studio/services/thumbnail_service.h"
#include "studio/spell_check/spell_check_seams.h"
#include "studio/spell_check/spell_checked_quill_editor.h"
#include "studio/theme/assets_directory.h"
#include "studio/theme/focus_ring.h"
#include "studio/workspace/controller_tab_opener.h"
#include "studio/workspace/workspace_controller.h"
#include "studio/writing_panels/writing_tool_sources.h"
#include "studio/writing_tools/ai_chat_panel.h"
#include "studio/writing_tools/writing_rail_install.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPluginLoader>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace qv {

namespace studio_window {
namespace {

// The platform's keys for quitting, and Ctrl+Q where the platform names none (or others).
QList<QKeySequence> quitKeys() {
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
  const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q);
  if (!keys.contains(ctrlQ)) keys.push_back(ctrlQ);
  return keys;
}

QCoro::Task<void> handOverPath(std::function<void(QString)> onStored, QString path) {
  onStored(std::move(path));
  co_return;
}

QCoro::Task<bool> renameMindMap(std::weak_ptr<state::Ref> weak, QPointer<QWidget> anchor, MindMap mindMap,
                                std::function<void(const QString&)> onSaved) {
  auto ref = weak.lock();
  if (!ref || !anchor) co_return false;
  auto ask = RenameMindMapDialog::show(anchor, *ref, std::move(mindMap), std::move(onSaved));
  const std::optional<bool> renamed = co_await std::move(ask);
  co_return renamed.value_or(false);
}

QCoro::Task<std::optional<MindMapEntityTarget>> pickMindMapEntity(std::weak_ptr<state::Ref> weak, QWidget* anchor) {
  auto ref = weak.lock();
  if (!ref) co_return std::nullopt;
  const std::optional<EntityLinkTarget> picked = co_await showEntityLinkPicker(anchor, *ref);
  if (!picked) co_return std::nullopt;
  co_return MindMapEntityTarget{picked->entityKind, picked->entityId, picked->entityTitle, picked->worldNodeType};
}

// A branch of a mind map made into a note of the map's project.
QCoro::Task<std::pair<Uuid, QString>> createBranchNote(std::weak_ptr<state::Ref> weak, Uuid projectId, QString title,
                                                       QString content) {
  auto ref = weak.lock();
  if (!ref) throw Error(QStringLiteral("The studio is closing."));
  Note note{};
  note.projectId = projectId;
  note.name = std::move(title);
  note.content = std::move(content);
  note.createdAt = ref->read(clockProvider)->now();
  auto create = NoteActions::createNote(*ref, std::move(note));
  const Note created = co_await std::move(create);
  co_return std::pair{created.id, created.name};
}

// What the mind-map tab reaches through the start-up: tabs, the rename dialog, notes, thumbnails and
// the project-item picker the research boards' entity links use.
MindMapEditorHooks mindMapEditorHooks(state::Ref& root) {
  const std::weak_ptr<state::Ref> weak = root.shared_from_this();
  MindMapEditorHooks hooks;
  hooks.openTab = [weak](WorkspaceTabKind kind, Uuid id, QString title, std::optional<QString> worldNodeType) {
    auto ref = weak.lock();
    if (!ref) return;
    WorkspaceTab tab{kind, id, std::move(title), {}};
    if (worldNodeType) {
      try {
        tab.worldNodeType = enumFromName<WorldNodeType>(worldNodeType->toStdString());
      } catch (const std::exception&) {
        // Not a type this studio knows: the tab opens with the plain icon.
      }
    }
    ref->notifier(workspaceControllerProvider).openTab(tab);
  };
  hooks.rename = [weak](QWidget* anchor, MindMap& mindMap) {
    // The editor that asks owns the record: the new name reaches it only while the editor is open.
    const QPointer<QWidget> editor(anchor);
    MindMap* open = &mindMap;
    return renameMindMap(weak, anchor, mindMap, [editor, open](const QString& name) {
      if (editor) open->name = name;
    });
  };
  hooks.createNote = [weak](Uuid projectId, QString title, QString content) {
    return createBranchNote(weak, projectId, std::move(title), std::move(content));
  };
  hooks.pickEntity = [weak](QWidget* anchor) { return pickMindMapEntity(weak, anchor); };
  hooks.captureThumbnail = [weak](Uuid id, QWidget* canvas, bool force, std::function<void(QString)> onStored) {
    auto ref = weak.lock();
    if (!ref) return;
    const std::shared_ptr<ThumbnailService> service = ref->read(thumbnailServiceProvider);
    if (!service) return;
    ThumbnailService::OnUploaded uploaded = [onStored](QString path) { return handOverPath(onStored, std::move(path)); };
    startBackground(QStringLiteral("capturing mind map thumbnail"),
                    service->capture(id, QPointer<QWidget>(canvas), std::move(uploaded), force));
  };
  return hooks;
}

// What the research-board tab reaches through the start-up: opening a linked item's tab.
ResearchBoardEditorHooks researchBoardEditorHooks(state::Ref& root) {
  const std::weak_ptr<state::Ref> weak = root.shared_from_this();
  ResearchBoardEditorHooks hooks;
  hooks.openTab = [weak](const WorkspaceTab& tab) {
    if (auto ref = weak.lock()) ref->notifier(workspaceControllerProvider).openTab(tab);
  };
  return hooks;
}

// The editors of every tab kind that has landed.
state::Override tabContentBuilders() {
  return workspaceTabContentBuildersProvider.overrideWith([](state::Ref& ref) {
    auto builders = std::make_shared<WorkspaceTabContentBuilders>();
    addMindMapTabContent(*builders, mindMapEditorHooks(ref));
    addResearchBoardTabContent(*builders, researchBoardEditorHooks(ref));
    addManuscriptTabContent(*builders);
    addNoteTabContent(*builders);
    addPlotGridTabContent(*builders);
    addScreenplayTabContent(*builders);
    const auto renameTab = [](state::Ref& r, const QString& tabId, const QString& title) {
      r.notifier(workspaceControllerProvider).updateTabTitle(tabId, title);
    };
    WorldNodeEditorHooks world;
    world.updateTabTitle = renameTab;
    addWorldNodeTabContent(*builders, std::move(world));
    plotting::addPlottingTabContent(*builders);
    addTimelineTabContent(*builders);
    addPictureBookTabContent(*builders);
    addComicBookTabContent(*builders);
    addBlogPostTabContent(*builders, renameTab);
    addCorkboardTabContent(*builders, [](state::Ref& ref, const Scene& scene) {
      ref.notifier(workspaceControllerProvider).openTab(WorkspaceTab{WorkspaceTabKind::scene, scene.id, scene.title, {}});
    });
    return std::shared_ptr<const WorkspaceTabContentBuilders>(std::move(builders));
  });
}

// Libraries the studio would otherwise load on this thread, loaded by a thread of its own while this one
// builds the window, in the order they are needed: the network-information plugins the offline banner's
// source picks from (the home page's title bar asks whether the studio is online); the TLS library and
// its plugin, which a secure address needs for the first call and the first websocket loads even for a
// plain one; every image plugin, which the first image read by content type loads (the search field's
// clear button is one). The thread yields its core to other work: at the same priority the server's
// answers and the network thread waited behind it. It is lowered, not made idle: this thread may have to
// wait on the loader while the warm-up opens a library, and an idle thread on a busy computer would get
// no time to finish. Only loaded here: each is still set up where it is used.
void warmUpLibraries(const QString& assets) {
  // One thread of its own, waited for when the application goes.
  static QPointer<QThreadPool> pool;
  if (!pool) {
    pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(1);
  }
  pool->start([assets] {
#ifdef Q_OS_LINUX
    // Linux gives each thread a nice value of its own; this pool's thread keeps it.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
#endif
    const QDir network(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/networkinformation"));
    for (const QString& file : network.entryList(QDir::Files)) QPluginLoader(network.filePath(file)).load();
    (void)QSslConfiguration::defaultConfiguration();
    QImageReader probe(assets + QStringLiteral("/images/logo_new.png"));
    (void)probe.canRead();
  });
}

// Task descriptions and notes get the spell-checked field.
state::Override richTextFieldOverride() {
  return richTextFieldFactoryProvider.overrideWithValue(
      [](state::Ref& ref, QWidget* parent) -> RichTextEditor* { return new SpellCheckedQuillEditor(ref, parent); });
}

}  // namespace
}  // namespace studio_window

StudioWindow::StudioWindow(Options options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_options(std::move(options)) {
  setObjectName(QStringLiteral("studioWindow"));
  setWindowTitle(QStringLiteral("Quorvanta Studio"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Without a system frame the window's own outer pixels resize it.
  new WindowEdgeResizer(this);
  // Keyboard focus shows as a frame in the accent colour wherever it lands.
  m_focusRing = new FocusRing(this);
  // Quitting from the keyboard goes the close button's way, so the open editors are saved first.
  for (const QKeySequence& keys : studio_window::quitKeys())
    new QShortcut(keys, this, this, &QWidget::close, Qt::ApplicationShortcut);
  studio_window::warmUpLibraries(assetsDirectory());
  // Opening the disk cache usually finishes at once and hands over to the bootstrap, which shows its
  // own splash: this one is only for a start that has to wait.
  startBackground(QStringLiteral("starting the studio"), start());
  if (!m_page) setPage(new SplashScreen);
}

StudioWindow::~StudioWindow() {
  // The views hold the session's client and subscriptions: they go before the provider scope.
  delete m_page;
  m_page = nullptr;
  delete m_themeWatcher;
  m_container.reset();
}

namespace {
const QString kWindowGeometryKey = QStringLiteral("studio_window_geometry");
}  // namespace

int StudioWindow::_unsentWrites() const {
  if (!m_container) return 0;
  try {
    return m_container->read(writeQueueProvider).count();
  } catch (...) {
    return 0;  // no offline queue in this start (the cache could not be opened)
  }
}

bool StudioWindow::_restoreRememberedGeometry() {
  if (!m_options.preferences) return false;
  const auto stored = m_options.preferences->getString(kWindowGeometryKey);
  return stored && restoreGeometry(QByteArray::fromBase64(stored->toLatin1()));
}

void StudioWindow::_rememberGeometry() {
  if (m_options.preferences) m_options.preferences->setString(kWindowGeometryKey, QString::fromLatin1(saveGeometry().toBase64()));
}

void StudioWindow::showStudio() {
  if (_restoreRememberedGeometry()) {
    show();
    raise();
    activateWindow();
    setFocus();
    return;
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    resize(qMin(1280, available.width()), qMin(800, available.height()));
    move(available.center() - rect().center());
  }
  show();
  showMaximized();
  raise();
  activateWindow();
  setFocus();
}

void StudioWindow::closeEvent(QCloseEvent* event) {
  if (m_readyToClose) {
    _rememberGeometry();
    QWidget::closeEvent(event);
    return;
  }
  event->ignore();
  if (m_closing) return;
  m_closing = true;
  startBackground(QStringLiteral("saving before closing"), closeAfterSaving());
}

QCoro::Task<void> StudioWindow::closeAfterSaving() {
  QPointer<StudioWindow> self(this);
  // A save that fails while we wait goes to the disk cache and the offline queue.
  co_await DocumentEditorState::flushOpenEditors(std::chrono::seconds(5));
  if (!self) co_return;
  // Text that neither the server nor this computer's disk took: the author decides.
  if (const auto why = DocumentEditorState::unsavedReasonOfOpenEditors()) {
    QMessageBox ask(QMessageBox::Warning, QStringLiteral("Quit without saving?"),
                    QStringLiteral("Some of your writing could not be saved (%1). If you quit now, it is lost.").arg(*why),
                    QMessageBox::NoButton, this);
    QPushButton* keep = ask.addButton(QStringLiteral("Keep Writing"), QMessageBox::RejectRole);
    ask.addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
    ask.setDefaultButton(keep);
    ask.exec();
    if (!self) co_return;
    if (ask.clickedButton() == keep) {
      m_closing = false;
      co_return;
    }
  } else if (_unsentWrites() > 0) {
    // Everything is on this computer, waiting for the server: the author is told where it is.
    QMessageBox told(QMessageBox::Information, QStringLiteral("Saved on this computer"),
                     QStringLiteral("Your latest changes could not reach the server. They are saved on this computer "
                                    "and will be sent the next time you sign in while the server is reachable."),
                     QMessageBox::Ok, this);
    told.exec();
    if (!self) co_return;
  }
  m_readyToClose = true;
  // Outside the close event being handled, which may still be on the stack.
  QTimer::singleShot(0, this, [this] { close(); });
}

void StudioWindow::setPage(QWidget* page) {
  if (m_page == page) return;
  QWidget* old = m_page;
  m_page = page;
  layout()->addWidget(page);
  if (old) {
    layout()->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
}

QCoro::Task<void> StudioWindow::start() {
  QPointer<StudioWindow> self(this);
  m_error = nullptr;
  m_bootstrap = nullptr;
  QString failure;
  std::optional<CacheStore> cache;
  try {
    m_options.bootstrap.config = AppConfig::load(m_options.configPath);
    cache.emplace(co_await m_options.openCache());
  } catch (...) {
    failure = describeException(std::current_exception());
  }
  if (!self) co_return;
  if (!cache) {
    m_error = new StartupErrorScreen(
        [this] {
          setPage(new SplashScreen);
          startBackground(QStringLiteral("starting the studio"), start());
        },
        failure);
    setPage(m_error);
    emit startFailed(failure);
    co_return;
  }
  registerStudioFeatures();
  std::vector<state::Override> overrides{cacheStoreProvider.overrideWithValue(*cache), workspaceTabsOverride(),
                                         studio_window::tabContentBuilders(), studio_window::richTextFieldOverride(),
                                         writingRailBuilderOverride(),
                                         writingToolEditorAccessOverride(), workspaceTabOpenerOverride(),
                                         workspaceTreeBuilderOverride(),
                                         writingToolSourcesOverride({&contributeSpellCheckSources,
                                                                     &contributeManuscriptSources,
                                                                     &contributeWorldSources}),
                                         writingPanelBuildersOverride({&contributeManuscriptPanels,
                                                                       &contributeManuscriptWritingPanels,
                                                                       &contributeAiChatPanel}),
                                         manuscriptEditorSeamsOverride([](ManuscriptEditorSeams& seams) {
                                           seams.makeSpellChecker = &makeSceneSpellChecker;
                                           seams.spellUnderlinesEnabled = &spellUnderlinesSwitch;
                                         }),
                                         sharedBookViewBuilderOverride(), frontMatterWritesOverride(),
                                         screenplayWritesOverride(),
                                         screenplayPanelSeamsOverride(&openScreenplayExport),
                                         researchBoardMakerOverride(), projectExportFlowOverride(),
                                         proseCoverWorkflowOverride(), cloudStorageSignInOverride(),
                                         screenplayFdxReviewProvider.overrideWithValue(
                                             [](Theme theme, QWidget* anchor, ScreenplayFdxImport onImport, QString xml) {
                                               return FdxImportDialog::show(theme, anchor, std::move(onImport),
                                                                            std::move(xml));
                                             })};
  if (m_options.preferences) overrides.push_back(preferencesProvider.overrideWithValue(m_options.preferences));
  if (m_options.clock) overrides.push_back(clockProvider.overrideWithValue(m_options.clock));
  if (m_page) {  // the old scope's views go first
    QWidget* old = m_page;
    m_page = nullptr;
    layout()->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  delete m_themeWatcher;
  m_container = std::make_unique<state::Container>(std::move(overrides));
  auto* themeWatcher = new state::ProviderWatcher(m_container->ref(), this, [] {});
  themeWatcher->listen(
      themeProvider, [ring = m_focusRing](const Theme*, const Theme& theme) { ring->setTheme(theme); }, true);
  m_themeWatcher = themeWatcher;
  m_bootstrap = new AppBootstrap(m_container->ref(), m_options.bootstrap);
  setPage(m_bootstrap);
  emit bootstrapStarted();
}

}  // namespace qv
