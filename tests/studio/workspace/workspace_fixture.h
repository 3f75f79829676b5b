/*
 * Builds predictable projects, tabs and fake editors for tests that drive a workspace controller
 * inside a state container. Every id comes from a small integer, so a test can name an expected
 * scene or tab without looking it up. ControllerFixture replaces the preference, project-load and
 * scene-content providers; swapping the project means assigning it, invalidating the load and
 * pumping events until the controller reports the new id. The fake editors write to a list the
 * test owns and must attach before a save is requested.
 */
#pragma once

// A workspace controller over an in-memory preference store and a current project the test swaps,
// with fake editors that record what the workspace asks of them.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/workspace/workspace_controller.h"
#include "studio/workspace/workspace_layout_store.h"
#include "tests/support/await_task.h"

#include <QObject>

#include <gtest/gtest.h>
#include <QStringList>

namespace qvtest::workspace {

// Pads n with zeros to twelve decimal digits, so 101 ends in 000000000101. Different non-negative
// numbers give different ids.
inline qv::Uuid uuid(int n) {
  return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline QCoro::Task<std::optional<qv::Project>> loadProject(std::optional<qv::Project> project) { co_return project; }
inline QCoro::Task<std::optional<QString>> loadText(QString text) { co_return text; }

// Project n: one book, one draft, chapter 100n with scenes 100n+1 and 100n+2, chapter 100n+10 with none.
inline qv::Project sampleProject(int n) {
  qv::Project project{};
  project.id = uuid(n);
  qv::Chapter chapter{};
  chapter.id = uuid(100 * n);
  qv::Scene first{}, second{};
  first.id = uuid(100 * n + 1);
  first.chapterId = chapter.id;
  second.id = uuid(100 * n + 2);
  second.chapterId = chapter.id;
  // Children are copied into their parent's vector, so each must be complete before this kind of
  // assignment; a later change to first would not reach the chapter.
  chapter.scenes = std::vector<qv::Scene>{first, second};
  qv::Chapter empty{};
  empty.id = uuid(100 * n + 10);
  qv::Draft draft{};
  draft.chapters = std::vector<qv::Chapter>{chapter, empty};
  qv::Book book{};
  book.id = uuid(100 * n + 50);
  book.drafts = std::vector<qv::Draft>{draft};
  project.books = std::vector<qv::Book>{book};
  return project;
}

// An empty title falls back to the target number, so target 3 is titled T3.
inline qv::WorkspaceTab tab(qv::WorkspaceTabKind kind, int target, QString title = {}) {
  return qv::WorkspaceTab{kind, uuid(target), title.isEmpty() ? QStringLiteral("T%1").arg(target) : title, {}};
}

inline QString idOf(qv::WorkspaceTabKind kind, int target) { return tab(kind, target).id(); }

// Logs "flush <tab>" when asked to save.
struct FakeDocumentEditor : qv::WorkspaceDocumentEditor {
  // Borrowed and dereferenced unchecked: set it before anything can call flushDirtyScenes.
  QStringList* log = nullptr;
  QString name;
  bool dirty = false;
  bool hasUnsavedChanges() const override { return dirty; }
  void flushDirtyScenes() override { *log << "flush " + name; }
  std::optional<qv::Uuid> focusedScene() const override { return focus; }
  QMetaObject::Connection onFocusedSceneChanged(QObject* context, std::function<void()> onChange) override {
    // A plain QObject's own change signal stands in for the editor's (no moc in test headers).
    return QObject::connect(&changes, &QObject::objectNameChanged, context, [onChange](const QString&) { onChange(); });
  }
  void setFocus(std::optional<qv::Uuid> scene) {
    focus = scene;
    // Qt emits objectNameChanged only when the name differs, so the rising counter makes even a
    // repeated focus on the same scene notify. The focus is stored first because listeners run
    // during this call and may read it.
    changes.setObjectName(QString::number(++focusChanges));
  }
  std::optional<qv::Uuid> focus;
  int focusChanges = 0;
  QObject changes;
};

struct FakeDirtyAware : qv::WorkspaceDirtyAware {
  QStringList* log = nullptr;
  QString name;
  bool dirty = false;
  bool hasUnsavedChanges() const override { return dirty; }
  void flushPendingSaves() override { *log << "save " + name; }
};

struct ControllerFixture {
  qv::MemoryPreferences prefs;
  std::optional<qv::Project> project;
  // Declared last because its overrides hold the address of prefs and capture this: both members
  // above must exist first and outlive it.
  qv::state::Container c;

  explicit ControllerFixture(std::vector<qv::state::Override> extra = {}) : c(withBasics(std::move(extra))) {}
  std::vector<qv::state::Override> withBasics(std::vector<qv::state::Override> extra) {
    extra.push_back(qv::preferencesProvider.overrideWithValue(&prefs));
    // Reads project when the load runs, not when the override is made, so a later assignment takes
    // effect on the next load.
    extra.push_back(qv::initialLoadProvider.overrideWith([this](qv::state::Ref&) { return loadProject(project); }));
    extra.push_back(qv::sceneContentProvider(std::nullopt).overrideWith([](qv::state::Ref&) { return loadText(QStringLiteral("{}")); }));
    return extra;
  }

  qv::WorkspaceController& controller() { return c.notifier(qv::workspaceControllerProvider); }
  std::optional<QString> active() { return c.read(qv::workspaceControllerProvider).activeTabId; }

  void showProject(int n) {
    project = sampleProject(n);
    controller();
    c.invalidate(qv::initialLoadProvider);
    c.read(qv::initialLoadProvider);
    const qv::Uuid id = project->id;
    // The load finishes through the event loop, so callers get control back once the controller
    // has switched.
    EXPECT_TRUE(pumpUntil([&] { return controller().projectId() == id; }));
  }
  QStringList order() {
    QStringList ids;
    // An item without an id shows as ?, which keeps the other positions intact.
    for (auto* item : controller().layout().items()) ids << item->id.value_or(QStringLiteral("?"));
    return ids;
  }
  QString savedLayout() {
    return prefs.getString(qv::WorkspaceLayoutStore::key(project ? project->id : qv::Uuid())).value_or(QString());
  }
  void openAll(std::initializer_list<int> targets) {
    for (int t : targets) controller().openTab(tab(qv::WorkspaceTabKind::note, t));
  }
  QStringList titles() {
    QStringList names;
    for (auto* item : controller().layout().items()) names << item->name;
    return names;
  }
};

}  // namespace qvtest::workspace
