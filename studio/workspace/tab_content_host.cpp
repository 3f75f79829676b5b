/*
 * Builds what a workspace tab shows and keeps it in step with reloads and project loads.
 * buildWorkspaceTabContent wraps a ReloadableTabContent in a plain layer; that widget turns the
 * tab's reload counter into a key, and a new key makes rebuildEditor drop the editor and call
 * evaluate. For book, scene and chapter tabs evaluate picks a phase (loading, missing or ready)
 * from the loaded project, while other kinds are ready at once. The record watcher calls evaluate
 * again when the project load changes, so it has to cope with running many times under one key.
 */
#include "studio/workspace/tab_content_host.h"

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "platform/state/provider_watcher.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/workspace/workspace_controller.h"

#include <QVBoxLayout>
#include <QVariant>

namespace qv {

namespace tab_content_host_detail {
namespace {

// The result points into `project`, so a caller that keeps the record must copy it, as evaluate
// does. Null covers both an unknown id and a project without a book list.
const Book* findBook(const Project& project, const Uuid& id) {
  if (!project.books) return nullptr;
  for (const Book& book : *project.books)
    if (book.id == id) return &book;
  return nullptr;
}

// Walks books, drafts and chapters in order; the first chapter that `match` accepts.
template <class Match>
const Chapter* findChapterWhere(const Project& project, Match match) {
  if (!project.books) return nullptr;
  for (const Book& book : *project.books) {
    if (!book.drafts) continue;
    for (const Draft& draft : *book.drafts) {
      if (!draft.chapters) continue;
      for (const Chapter& chapter : *draft.chapters)
        if (match(chapter)) return &chapter;
    }
  }
  return nullptr;
}

const Chapter* chapterHoldingScene(const Project& project, const Uuid& sceneId) {
  return findChapterWhere(project, [&](const Chapter& chapter) {
    if (!chapter.scenes) return false;
    for (const Scene& scene : *chapter.scenes)
      if (scene.id == sceneId) return true;
    return false;
  });
}

bool findsOwnRecord(WorkspaceTabKind kind) {
  return kind == WorkspaceTabKind::book || kind == WorkspaceTabKind::scene || kind == WorkspaceTabKind::chapter;
}

}  // namespace
}  // namespace tab_content_host_detail

// A lookup that is not installed and one that finds no name both end in the fallback title. If the
// node's tab is already open, openTab only brings it forward and it keeps its present title.
void openWorldNodeTab(state::Ref& ref, const Uuid& nodeId) {
  const auto lookup = ref.read(worldNodeNameLookupProvider);
  const std::optional<QString> name = lookup ? lookup(ref, nodeId) : std::nullopt;
  ref.notifier(workspaceControllerProvider)
      .openTab(WorkspaceTab{WorkspaceTabKind::worldNode, nodeId, name.value_or(QStringLiteral("World Node")), {}});
}

QWidget* buildWorkspaceTabContent(state::Ref& ref, const WorkspaceTab& tab) {
  // The tab's own overlay layer: pop-ups of its editor are placed here and go with the tab.
  auto* boundary = new QWidget;
  boundary->setObjectName(QStringLiteral("workspaceTabContent"));
  boundary->setProperty("workspaceTabOverlay", true);
  auto* layout = new QVBoxLayout(boundary);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ReloadableTabContent(ref, tab, boundary));
  return boundary;
}

ReloadableTabContent::ReloadableTabContent(state::Ref& ref, WorkspaceTab tab, QWidget* parent)
    : QWidget(parent), m_ref(ref.root()), m_tab(std::move(tab)) {
  setObjectName(QStringLiteral("reloadableTabContent"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const QString id = m_tab.id();
  // A tab absent from the map counts as 0, so its first bump is seen as a change: the key goes
  // from "<id>#0" to "<id>#1".
  const auto nonceOf = [id](const std::map<QString, int>& counters) {
    const auto it = counters.find(id);
    return it == counters.end() ? 0 : it->second;
  };
  // Another tab's counter never rebuilds this one.
  m_watcher = new state::ProviderWatcher(ref, this, [this, nonceOf] {
    rebuildEditor(nonceOf(m_ref->read(tabReloadNonceProvider)));
  });
  rebuildEditor(m_watcher->select(tabReloadNonceProvider, nonceOf));
}

WorkspaceTabContentContext ReloadableTabContent::context() const {
  WorkspaceTabContentContext context;
  context.ref = m_ref.get();
  context.kind = m_tab.kind;
  context.tabId = m_tab.id();
  context.targetId = m_tab.targetId;
  auto& controller = m_ref->notifier(workspaceControllerProvider);
  context.projectId = controller.projectId();
  context.book = m_book;
  context.chapter = m_chapter;
  if (m_tab.kind == WorkspaceTabKind::scene) context.sceneId = m_tab.targetId;
  context.editors = &controller;
  // The callbacks hold the scope weakly and do nothing once it is gone. They capture the id
  // instead of `this`, so they stay valid even after this widget is deleted.
  std::weak_ptr<state::Ref> weak = m_ref;
  context.openWorldNode = [weak](Uuid nodeId) {
    if (auto ref = weak.lock()) openWorldNodeTab(*ref, nodeId);
  };
  const QString id = m_tab.id();
  context.closeSelf = [weak, id] {
    if (auto ref = weak.lock()) ref->notifier(workspaceControllerProvider).closeTab(id);
  };
  return context;
}

void ReloadableTabContent::rebuildEditor(int nonce) {
  const QString key = m_tab.id() + u'#' + QString::number(nonce);
  if (key == m_key) return;
  m_key = key;
  delete m_recordWatcher;
  m_recordWatcher = nullptr;
  if (m_current) {
    // A reload discards the editor without saving; its later unregistration leaves the new one be.
    m_current->hide();
    m_current->deleteLater();
  }
  m_current = nullptr;
  m_content = {};
  // Phase none equals no phase evaluate can pick, which forces it to build a widget even when the
  // phase comes out the same as before the reload.
  m_phase = Phase::none;
  evaluate();
}

void ReloadableTabContent::evaluate() {
  using tab_content_host_detail::findsOwnRecord;
  Phase phase = Phase::ready;
  QString missing;
  bool recordChanged = false;
  if (findsOwnRecord(m_tab.kind)) {
    // One watcher serves the whole life of a key. Kinds that find no record of their own never
    // create it, so project loads do not re-evaluate them.
    if (!m_recordWatcher) m_recordWatcher = new state::ProviderWatcher(*m_ref, this, [this] { evaluate(); });
    const auto& loaded = m_recordWatcher->watch(initialLoadProvider);
    // A load without a value and a value without a project both count as loading; "missing" is
    // only decided with a project to search.
    if (!loaded.value || !*loaded.value) {
      phase = Phase::loading;
    } else {
      const Project& project = **loaded.value;
      std::optional<Chapter> chapter;
      std::optional<Book> book;
      if (m_tab.kind == WorkspaceTabKind::book) {
        if (const Book* found = tab_content_host_detail::findBook(project, m_tab.targetId)) book = *found;
      } else if (m_tab.kind == WorkspaceTabKind::scene) {
        if (const Chapter* found = tab_content_host_detail::chapterHoldingScene(project, m_tab.targetId)) chapter = *found;
      } else {
        const Uuid target = m_tab.targetId;
        if (const Chapter* found = tab_content_host_detail::findChapterWhere(
                project, [&](const Chapter& each) { return each.id == target; }))
          chapter = *found;
      }
      if (!chapter && !book) {
        phase = Phase::missing;
        missing = workspaceTabMissingText(m_tab.kind);
      } else {
        // Only ids are compared, with an absent record standing as Uuid(). A scene moved from
        // chapter A to chapter B counts as changed; a chapter that merely got a new title does
        // not.
        recordChanged = (chapter ? chapter->id : Uuid()) != (m_chapter ? m_chapter->id : Uuid()) ||
                        (book ? book->id : Uuid()) != (m_book ? m_book->id : Uuid());
        m_chapter = std::move(chapter);
        m_book = std::move(book);
      }
    }
  }
  if (phase == Phase::ready && m_phase == Phase::ready) {
    // A fresh project: the editor takes the new records in place, or starts over when it cannot.
    if (m_content.update) {
      m_content.update(context());
      return;
    }
    // An editor without `update` stays as it is while the ids match, so a project refresh does not
    // throw it away.
    if (!recordChanged) return;
  } else if (phase == m_phase && phase != Phase::ready) {
    return;
  }
  if (m_current) {
    // deleteLater waits for the event loop, so the old widget is hidden now or it would show in
    // the layout beside its successor.
    m_current->hide();
    m_current->deleteLater();
  }
  m_content = {};
  m_phase = phase;
  QWidget* next = nullptr;
  switch (phase) {
    case Phase::loading: next = new WorkspaceTabLoading(themeOf(m_ref), this); break;
    case Phase::missing: next = new WorkspaceTabMessage(themeOf(m_ref), missing, this); break;
    default: {
      const auto builders = m_ref->read(workspaceTabContentBuildersProvider);
      const WorkspaceTabContentBuilder* builder = builders ? builders->find(m_tab.kind) : nullptr;
      if (builder) m_content = (*builder)(context(), this);
      next = m_content.widget;
      if (!next) {
        next = new WorkspaceTabMessage(themeOf(m_ref),
            QStringLiteral("This editor comes in a later version of Quorvanta Studio."), this);
        next->setObjectName(QStringLiteral("workspaceTabPlaceholder"));
      }
    }
  }
  next->setProperty("editorKey", m_key);
  layout()->addWidget(next);
  m_current = next;
}

}  // namespace qv
