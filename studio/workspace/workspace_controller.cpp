/*
 * Keeps one project's open tabs and carries changes to them into the layout, the state and the
 * saved preferences. Records live in m_tabs, their opening order in m_order and the visible items
 * in m_layout, all joined by tab id, which is also the key the editors register under. Opening a
 * tab stores its record before its item is built; closing one must flush its editors before their
 * registration is dropped. switchProject exchanges the whole set when a project with another id is
 * loaded, with persist held back meanwhile. ControllerTabs shows the tabs to other code.
 */
#include "studio/workspace/workspace_controller.h"

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "platform/prefs/preferences.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/workspace_tabs.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/workspace/tab_content_builder.h"
#include "studio/workspace/workspace_layout_store.h"

#include <QDebug>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace qv {

namespace workspace_controller_detail {
namespace {

const QColor kIdleIconColor = [] {
  // QColor ignores the alpha byte of a plain QRgb value, so the opacity is set on its own.
  QColor color(0xFF9698B4);
  color.setAlphaF(0.85);
  return color;
}();

Preferences* preferencesOf(state::Ref& ref) {
  try {
    return ref.read(preferencesProvider);
  } catch (const std::exception&) {
    return nullptr;  // a view built without a preference store keeps nothing
  }
}

}  // namespace
}  // namespace workspace_controller_detail

using workspace_controller_detail::preferencesOf;

// Stops at the first chapter with the id. A chapter without a scene list gives an empty result,
// the same as an unknown chapter or a null project.
std::vector<Uuid> scenesOfChapterInProject(const Project* project, const Uuid& chapterId) {
  std::vector<Uuid> ids;
  if (!project || !project->books) return ids;
  for (const Book& book : *project->books) {
    if (!book.drafts) continue;
    for (const Draft& draft : *book.drafts) {
      if (!draft.chapters) continue;
      for (const Chapter& chapter : *draft.chapters) {
        if (chapter.id != chapterId) continue;
        if (chapter.scenes)
          for (const Scene& scene : *chapter.scenes) ids.push_back(scene.id);
        return ids;
      }
    }
  }
  return ids;
}

WorkspaceController::WorkspaceController() = default;
WorkspaceController::~WorkspaceController() = default;

WorkspaceUiState WorkspaceController::build(state::Ref& ref) {
  // The tabs' contents are views: they get a handle of their own whose listeners last as long as they
  // hold them, not one tied to this notifier's build.
  m_ref = ref.root();
  m_projectSubscription = ref.listen(
      initialLoadProvider, [this](const auto*, const state::AsyncValue<std::optional<Project>>& next) {
        // A value without a project (loading, failed, none current) leaves the open tabs alone.
        if (next.value && *next.value && (*next.value)->id != m_projectId) switchProject((*next.value)->id);
      });
  // Covers a project that was loaded before the listener above was added.
  const auto& current = ref.read(initialLoadProvider);
  if (current.value && *current.value && (*current.value)->id != m_projectId) {
    const Uuid id = (*current.value)->id;
    // The state holder is still being built: restore right after.
    QTimer::singleShot(0, this, [this, id] {
      // The listener may have switched to this project before the timer fires; switching a second
      // time would replace tabs opened since.
      if (id != m_projectId) switchProject(id);
    });
  }
  // A rebuild (all providers dropped at sign-out) keeps the open tabs and their active one.
  return WorkspaceUiState{m_activeTabId};
}

std::vector<std::shared_ptr<const WorkspaceTab>> WorkspaceController::tabs() const {
  std::vector<std::shared_ptr<const WorkspaceTab>> out;
  out.reserve(std::size_t(m_order.size()));
  for (const QString& id : m_order) out.push_back(m_tabs.value(id));
  return out;
}

// Keeps m_order and m_tabs in step: each id in m_order needs a record, since persist dereferences
// it unchecked. Putting a known id again replaces the record but leaves its place in the order.
void WorkspaceController::putTab(const WorkspaceTab& tab) {
  const QString id = tab.id();
  if (!m_tabs.contains(id)) m_order.append(id);
  m_tabs.insert(id, std::make_shared<const WorkspaceTab>(tab));
}

std::unique_ptr<tabs::TabArea> WorkspaceController::buildItem(const WorkspaceTab& tab) {
  const QString id = tab.id();
  const TabIcon icon = tab.icon();
  std::weak_ptr<state::Ref> weakRef = m_ref;
  // Captures the id, not the record, so content built later starts from the record as it is then,
  // for instance after updateTabTitle. If the record is gone by that time, an empty widget stands
  // in.
  auto content = [this, id]() -> QWidget* {
    const auto record = m_tabs.value(id);
    if (!record || !m_ref) return new QWidget;
    return m_contentFactory ? m_contentFactory(*record) : buildWorkspaceTabContent(*m_ref, *record);
  };
  auto leading = [icon, weakRef](bool selected) {
    QColor color = workspace_controller_detail::kIdleIconColor;
    if (selected) {
      if (auto ref = weakRef.lock()) color = QColor::fromRgba(ref->read(accentColorProvider));
    }
    return materialIcon(icon.name, color, 15, icon.style);
  };
  return tabs::TabArea::item(id, tab.title, std::move(content), std::move(leading));
}

// Called by the layout parser for each saved item, so switchProject must have put the saved
// records first. An id that is absent or cannot be parsed still yields an "Unknown" item, which
// has no record in m_tabs.
std::unique_ptr<tabs::TabArea> WorkspaceController::buildRestoredItem(std::optional<QString> id) {
  if (id) {
    if (const auto tab = m_tabs.value(*id)) return buildItem(*tab);
    // A tab missing from the saved list comes back titled with its kind, when its id names a kind and
    // a well-formed target.
    if (const auto parsed = WorkspaceTab::parseId(*id)) {
      Uuid target;
      if (Uuid::tryParse(parsed->second, target)) {
        WorkspaceTab tab{parsed->first, target, workspaceTabKindName(parsed->first), std::nullopt};
        putTab(tab);
        return buildItem(tab);
      }
    }
  }
  return tabs::TabArea::item(id, QStringLiteral("Unknown"), [] { return new QWidget; });
}

void WorkspaceController::emitActive(std::optional<QString> tabId) {
  // build returns this copy when the notifier is rebuilt, so it has to follow each state set here.
  m_activeTabId = tabId;
  setState(WorkspaceUiState{std::move(tabId)});
}

void WorkspaceController::focusItem(tabs::TabArea* item) { m_layout.select(item); }

void WorkspaceController::activate(tabs::TabArea* item) {
  focusItem(item);
  // An item without an id, such as a restored "Unknown" one, gets the focus while the active tab
  // stays the same.
  if (item->id) emitActive(item->id);
}

void WorkspaceController::openTab(const WorkspaceTab& tab) {
  const QString id = tab.id();
  // A tab that is already open is only focused: the title and other data in `tab` are dropped, and
  // nothing is saved.
  if (tabs::TabArea* existing = m_layout.findItem(id)) {
    focusItem(existing);
    emitActive(id);
    return;
  }
  putTab(tab);
  auto item = buildItem(tab);
  tabs::TabArea* added = nullptr;
  if (!m_layout.root()) {
    // The pointer is taken before the move, which leaves `item` empty.
    added = item.get();
    m_layout.setRoot(std::move(item));
  } else {
    // The new tab goes next to the active one, or next to the first item when no active tab is in
    // the layout. In a tab group holding A and B it is added at position 2, after both.
    const auto& active = state().activeTabId;
    tabs::TabArea* anchor = active ? m_layout.findItem(*active) : nullptr;
    if (!anchor) {
      const auto items = m_layout.items();
      if (!items.empty()) anchor = items.front();
    }
    if (!anchor) {
      added = m_layout.addItemAtRoot(std::move(item));
    } else if (anchor->parent() && anchor->parent()->kind() == tabs::AreaKind::tabGroup) {
      tabs::TabArea* group = anchor->parent();
      added = m_layout.addItem(group, std::move(item), int(group->children().size()));
    } else {
      added = m_layout.addItem(anchor, std::move(item), 1);
    }
  }
  emitActive(id);
  // The group keeps its own selected index, which emitActive does not touch, so without this the
  // new tab would be active but not the one selected in its group.
  if (added->parent() && added->parent()->kind() == tabs::AreaKind::tabGroup)
    added->parent()->selectedIndex = added->parent()->indexOf(added);
  m_layout.notifyListeners();
  persist();
}

// The order matters: flushing needs the record and the registered editors that forget drops, and
// forget picks the next active tab from a layout that must no longer hold this one.
void WorkspaceController::closeTab(const QString& tabId) {
  flushAndInvalidate(tabId);
  if (tabs::TabArea* item = m_layout.findItem(tabId)) m_layout.removeItem(item);
  forget(tabId);
  persist();
}

// The item has left the layout already, so only the flush, the bookkeeping and the save remain. An
// item without an id still leads to a save, because the layout changed.
void WorkspaceController::onItemClose(tabs::TabArea* item) {
  if (item && item->id) {
    flushAndInvalidate(*item->id);
    forget(*item->id);
  }
  persist();
}

void WorkspaceController::onItemSelection(tabs::TabArea* item) {
  if (item && item->id) emitActive(item->id);
}

void WorkspaceController::cycle(int step) {
  const auto items = m_layout.items();
  if (items.empty()) return;
  const int count = int(items.size());
  int current = 0;
  const auto& active = state().activeTabId;
  for (int i = 0; i < count; ++i)
    if (items[std::size_t(i)]->id == active) current = i;
  // The second `+ count` handles negative steps, as % keeps the sign in C++: with 3 tabs, from 0
  // by -1 gives (-1 + 3) % 3 = 2, the last tab. When no item matches the active id, counting
  // starts from 0.
  const int next = ((current + step) % count + count) % count;
  activate(items[std::size_t(next)]);
}

// Positions start at 0 and follow the layout's item order, not the order of opening; one out of
// range is ignored.
void WorkspaceController::jumpTo(int position) {
  const auto items = m_layout.items();
  if (position < 0 || position >= int(items.size())) return;
  activate(items[std::size_t(position)]);
}

void WorkspaceController::updateTabTitle(const QString& tabId, const QString& title) {
  const auto tab = m_tabs.value(tabId);
  if (!tab || tab->title == title) return;
  // Records are shared as const, so a renamed tab gets a new one and holders of the old record
  // keep the old title.
  m_tabs.insert(tabId, std::make_shared<const WorkspaceTab>(tab->copyWith(title)));
  if (tabs::TabArea* item = m_layout.findItem(tabId)) {
    item->name = title;
    m_layout.notifyListeners();
  }
  persist();
}

void WorkspaceController::registerEditor(const QString& tabId, WorkspaceDocumentEditor* editor) {
  m_editors.insert(tabId, editor);
  emit editorRegistered(tabId);
}

void WorkspaceController::unregisterEditor(const QString& tabId, WorkspaceDocumentEditor* editor) {
  // On a reload the new editor can register before the old one is destroyed. The late call from
  // the old editor then finds another pointer under the id and must not remove it.
  if (m_editors.value(tabId) == editor) m_editors.remove(tabId);
}

WorkspaceDocumentEditor* WorkspaceController::editorStateFor(const QString& tabId) const {
  return m_editors.value(tabId);
}

void WorkspaceController::registerDirtyAware(const QString& tabId, WorkspaceDirtyAware* editor) {
  m_dirtyAware.insert(tabId, editor);
}

void WorkspaceController::unregisterDirtyAware(const QString& tabId, WorkspaceDirtyAware* editor) {
  if (m_dirtyAware.value(tabId) == editor) m_dirtyAware.remove(tabId);
}

// Creates the selection on first use, so the result is never null. The controller owns it and
// keeps it when tabs close or the project changes, which lets callers hold the pointer as long as
// the controller lives.
PictureBookPageSelection* WorkspaceController::pictureBookPageSelectionFor(const Uuid& documentId) {
  auto& slot = m_pageSelections[documentId];
  if (!slot) slot = std::make_unique<PictureBookPageSelection>();
  return slot.get();
}

void WorkspaceController::selectPictureBookPage(const Uuid& documentId, const Uuid& pageId) {
  pictureBookPageSelectionFor(documentId)->set(pageId);
}

// Editors are flushed even when the tab has no record; only the invalidation needs one. Call it
// while the editors are still registered, so before forget or a clear of the maps.
void WorkspaceController::flushAndInvalidate(const QString& tabId) {
  if (WorkspaceDocumentEditor* editor = m_editors.value(tabId)) editor->flushDirtyScenes();
  if (WorkspaceDirtyAware* editor = m_dirtyAware.value(tabId)) editor->flushPendingSaves();
  const auto tab = m_tabs.value(tabId);
  if (!tab || !m_ref) return;
  // The next tab of the same scene reads the saved text afresh.
  if (tab->kind == WorkspaceTabKind::scene) {
    m_ref->invalidate(sceneContentProvider(tab->targetId));
  } else if (tab->kind == WorkspaceTabKind::chapter) {
    const auto& project = m_ref->read(initialLoadProvider);
    const Project* current = project.value && *project.value ? &**project.value : nullptr;
    // A chapter tab covers several scenes, each with its own content provider, so each is
    // invalidated. Without a loaded project the list is empty.
    for (const Uuid& scene : scenesOfChapterInProject(current, tab->targetId))
      m_ref->invalidate(sceneContentProvider(scene));
  }
}

void WorkspaceController::forget(const QString& tabId) {
  m_tabs.remove(tabId);
  m_order.removeOne(tabId);
  m_editors.remove(tabId);
  m_dirtyAware.remove(tabId);
  if (state().activeTabId == tabId) {
    const auto items = m_layout.items();
    // The last item in the layout takes over, or no tab at all when the layout is empty. Closing a
    // tab that is not active leaves the active one alone.
    emitActive(items.empty() ? std::nullopt : items.back()->id);
  }
}

void WorkspaceController::persist() {
  // During a restore the layout and the records are only half filled, and saving then would
  // overwrite the stored tabs.
  if (m_restoring || !m_projectId || !m_ref) return;
  Preferences* prefs = preferencesOf(*m_ref);
  if (!prefs) return;
  try {
    // With no tab left the stored entry is removed, so the next load does not bring closed tabs
    // back.
    if (!m_layout.root()) {
      WorkspaceLayoutStore::clear(*prefs, *m_projectId);
      return;
    }
    WorkspaceLayoutSnapshot snapshot{m_layout.toText(), {}};
    for (const QString& id : m_order) snapshot.tabs.push_back(*m_tabs.value(id));
    WorkspaceLayoutStore::save(*prefs, *m_projectId, snapshot);
  } catch (const std::exception& error) {
    // The tabs stay open; the next write tries again.
    qWarning().noquote() << QStringLiteral("Error saving workspace layout: ") + QString::fromUtf8(error.what());
  }
}

void WorkspaceController::switchProject(const Uuid& projectId) {
  // Disposing an editor drops its pending autosave, so the open tabs start saving first, as a close
  // would make them.
  for (const QString& id : QStringList(m_order)) flushAndInvalidate(id);
  m_projectId = projectId;
  m_restoring = true;
  m_tabs.clear();
  m_order.clear();
  m_editors.clear();
  m_dirtyAware.clear();
  std::optional<WorkspaceLayoutSnapshot> snapshot;
  if (Preferences* prefs = m_ref ? preferencesOf(*m_ref) : nullptr) snapshot = WorkspaceLayoutStore::load(*prefs, projectId);
  if (snapshot && !snapshot->tabs.empty()) {
    // The records go in before parsing, because buildRestoredItem looks them up by id to recover
    // titles and other tab data.
    for (const WorkspaceTab& tab : snapshot->tabs) putTab(tab);
    try {
      m_layout.setRoot(tabs::TabLayout::parse(
          snapshot->layout, [this](std::optional<QString> id, std::optional<double>, bool) { return buildRestoredItem(id); }));
    } catch (const std::exception&) {
      // A layout that cannot be parsed leaves the project with no open tabs. The records put above
      // are dropped too, or they would count as open without an item. The stored layout is not
      // written here.
      m_layout.setRoot(nullptr);
      m_tabs.clear();
      m_order.clear();
    }
  } else {
    m_layout.setRoot(nullptr);
  }
  m_layout.notifyListeners();
  m_restoring = false;
  const auto items = m_layout.items();
  // The first item in the layout becomes active, whichever tab was active when the layout was
  // saved.
  emitActive(items.empty() ? std::nullopt : items.front()->id);
}

const state::NotifierProvider<WorkspaceController> workspaceControllerProvider(
    [] { return std::make_unique<WorkspaceController>(); }, {.name = QStringLiteral("workspaceControllerProvider")});

// Null also when the active id has no record, as with a restored "Unknown" item.
const state::Provider<std::shared_ptr<const WorkspaceTab>> activeWorkspaceTabProvider(
    [](state::Ref& ref) -> std::shared_ptr<const WorkspaceTab> {
      const WorkspaceUiState& ui = ref.watch(workspaceControllerProvider);
      if (!ui.activeTabId) return nullptr;
      return ref.notifier(workspaceControllerProvider).tab(*ui.activeTabId);
    },
    {.name = QStringLiteral("activeWorkspaceTabProvider")});

void TabReloadNonceNotifier::bump(const QString& tabId) {
  // Works on a copy and sets it as a new state, so watchers are told. A tab without an entry goes
  // from 0 to 1.
  auto next = state();
  next[tabId] = nonceOf(tabId) + 1;
  setState(std::move(next));
}

int TabReloadNonceNotifier::nonceOf(const QString& tabId) const {
  const auto it = state().find(tabId);
  return it == state().end() ? 0 : it->second;
}

namespace workspace_controller_detail {
namespace {
// Live reload and the title bar's reload button see the open tabs through this.
class ControllerTabs final : public WorkspaceTabs {
 public:
  // Weak: the provider's value must not keep its own scope alive.
  explicit ControllerTabs(std::weak_ptr<state::Ref> ref) : m_ref(std::move(ref)) {}
  bool isOpen(const QString& tabId) const override {
    const auto ref = m_ref.lock();
    return ref && bool(controller(*ref).tab(tabId));
  }
  QStringList openTabIds() const override {
    QStringList ids;
    if (const auto ref = m_ref.lock())
      for (const auto& tab : controller(*ref).tabs()) ids << tab->id();
    return ids;
  }
  // Empty means that no editor is registered or the scope is gone, which callers can tell apart
  // from false, an editor without unsaved changes.
  std::optional<bool> manuscriptEditorDirty(const QString& tabId) const override {
    const auto ref = m_ref.lock();
    const WorkspaceDocumentEditor* editor = ref ? controller(*ref).editorStateFor(tabId) : nullptr;
    return editor ? std::optional<bool>(editor->hasUnsavedChanges()) : std::nullopt;
  }
  std::optional<bool> dirtyAwareEditorDirty(const QString& tabId) const override {
    const auto ref = m_ref.lock();
    const WorkspaceDirtyAware* editor = ref ? controller(*ref).dirtyAwareFor(tabId) : nullptr;
    return editor ? std::optional<bool>(editor->hasUnsavedChanges()) : std::nullopt;
  }
  void bumpReloadNonce(const QString& tabId) override {
    if (const auto ref = m_ref.lock()) ref->notifier(tabReloadNonceProvider).bump(tabId);
  }

 private:
  static WorkspaceController& controller(state::Ref& ref) { return ref.notifier(workspaceControllerProvider); }
  std::weak_ptr<state::Ref> m_ref;
};
}  // namespace
}  // namespace workspace_controller_detail

state::Override workspaceTabsOverride() {
  return workspaceTabsProvider.overrideWith([](state::Ref& ref) -> std::shared_ptr<WorkspaceTabs> {
    return std::make_shared<workspace_controller_detail::ControllerTabs>(ref.shared_from_this());
  });
}

const state::NotifierProvider<TabReloadNonceNotifier> tabReloadNonceProvider(
    [] { return std::make_unique<TabReloadNonceNotifier>(); }, {.name = QStringLiteral("tabReloadNonceProvider")});

}  // namespace qv
