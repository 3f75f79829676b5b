/*
 * Gives the writing tool tests a state container that runs on plain values held in a fixture.
 * Provider overrides read those values whenever a provider is computed, so a test changes a member
 * and then invalidates the provider to publish it. The container is created at its first use,
 * which means that additional overrides have to be in place before anything asks for the ref.
 * Widgets are built on the fixture's window, and their animations run on a fake clock that the
 * test moves forward.
 */
#pragma once

// A state container for the writing tools: memory preferences, a fake clock, the AI and quest
// switches, badge sources the test sets, and the account data the goals panel reads, with no server.

#include "client/protocol/definitions/author_word_goal.h"
#include "client/protocol/definitions/project.h"
#include "platform/async/fake_clock.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "platform/state/provider_watcher.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/manuscript/writing_tool_editor_access_install.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/quest_provider.h"
#include "studio/writing_panels/writing_tool_sources.h"
#include "studio/writing_tools/writing_right_toolbar.h"
#include "tests/support/await_task.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace qvtest::writing_tools {

// The number fills the last group in decimal, padded to 12 digits: uuid(11) ends in 000000000011.
// Equal numbers give equal ids, so tests can name a project or a scene by its number.
inline qv::Uuid uuid(int n) {
  return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Wraps a value in a task that has no wait of its own, standing in for a load from the server. The
// value is passed by copy and so lives in the coroutine itself, not in the caller's variable.
template <class T>
QCoro::Task<T> ready(T value) {
  co_return value;
}

// What the test sets; each change is published by invalidating the provider.
inline const qv::state::Provider<int> testCommentCountProvider([](qv::state::Ref&) { return -1; },
                                                               {.name = QStringLiteral("testCommentCountProvider")});

// An editor handle that points at a state the test owns (or none).
class TestEditorRef final : public qv::DocumentEditorRef {
 public:
  explicit TestEditorRef(int id, qv::DocumentEditorState* state = nullptr) : m_id(id), m_state(state) {}
  qv::DocumentEditorState* currentState() const override { return m_state; }
  // Two handles are the same if their numbers are, whatever state they point at; a handle of
  // another class is never the same. This lets a test swap the state without changing the handle's
  // identity.
  bool designatesSame(const qv::DocumentEditorRef& other) const override {
    const auto* same = dynamic_cast<const TestEditorRef*>(&other);
    return same && same->m_id == m_id;
  }
  void setState(qv::DocumentEditorState* state) { m_state = state; }

 private:
  int m_id;
  // Not owned. It becomes null when the test destroys the state, so a handle can outlast the state
  // it pointed at.
  QPointer<qv::DocumentEditorState> m_state;
};

// The order of the members matters, as they are destroyed in reverse: the window goes first and
// takes its child widgets with it while the container still exists, and the container goes before
// the preferences and the clock that it points to.
struct RailFixture {
  qv::MemoryPreferences prefs;
  qv::FakeClock clock;
  bool ai = false;
  bool quests = true;
  int tracked = 0;
  int comments = -1;  // loading
  qv::Project project;
  // Read once, when the container is built; entries added after that have no effect.
  std::vector<qv::state::Override> extra;
  std::unique_ptr<qv::state::Container> container;
  QWidget window;

  RailFixture() {
    project.id = uuid(1);
    project.name = QStringLiteral("Lanternfall");
    window.resize(1400, 900);
  }

  // Builds the container (tests add overrides to `extra` first).
  qv::state::Container& c() {
    // Later calls return the same container, so state stays shared between all widgets of a test.
    // The overrides capture this fixture and look at its members when they run, not when they are
    // registered.
    if (!container) {
      std::vector<qv::state::Override> overrides{
          qv::preferencesProvider.overrideWithValue(&prefs),
          qv::clockProvider.overrideWithValue(&clock),
          qv::aiSwitchProvider.overrideWith([this](qv::state::Ref&) { return ai; }),
          qv::questsEnabledProvider.overrideWith([this](qv::state::Ref&) { return quests; }),
          testCommentCountProvider.overrideWith([this](qv::state::Ref&) { return comments; }),
          qv::writingToolSourcesProvider.overrideWith([this](qv::state::Ref&) { return sources(); }),
          qv::writingToolEditorAccessProvider.overrideWith([this](qv::state::Ref&) { return access(); }),
          qv::initialLoadProvider.overrideWith(
              [this](qv::state::Ref&) { return ready<std::optional<qv::Project>>(project); }),
          qv::projectWordCountProvider.overrideWith([this](qv::state::Ref&) { return ready(words); }),
          qv::authorDailyWordGoalProvider.overrideWith([this](qv::state::Ref&) { return ready(goal); }),
      };
      overrides.insert(overrides.end(), extra.begin(), extra.end());
      container = std::make_unique<qv::state::Container>(std::move(overrides));
    }
    return *container;
  }
  qv::state::Ref& ref() { return c().ref(); }

  std::pair<std::int64_t, std::int64_t> words{0, 0};
  std::optional<qv::AuthorWordGoal> goal;
  qv::WritingToolSources custom;

  std::shared_ptr<const qv::WritingToolSources> sources() {
    // Starts from what the test has set, adds the comment count if there is none, and fills the
    // rest with the defaults. A test therefore sets just the sources it cares about.
    qv::WritingToolSources s = custom;
    if (!s.sceneCommentCount)
      s.sceneCommentCount = [](qv::state::ProviderWatcher& watcher, const qv::Uuid&) {
        // Watching, not just reading, ties the badge to the provider, so that setting the comments
        // reaches it. A negative count stands for loading, while 0 is a loaded count of none.
        const int n = watcher.watch(testCommentCountProvider);
        return n < 0 ? qv::state::AsyncValue<int>::loading() : qv::state::AsyncValue<int>::data(n);
      };
    return std::make_shared<const qv::WritingToolSources>(qv::withWritingToolDefaults(s));
  }

  // The manuscript editor's access, with the tracked changes the test sets.
  std::shared_ptr<const qv::WritingToolEditorAccess> access() {
    qv::WritingToolEditorAccess a = qv::manuscriptWritingToolEditorAccess();
    // Replaces a single member of the real editor access. The number is read at each call, so a
    // changed count needs no new access object.
    a.trackedChangeCount = [this](QObject*, const std::optional<qv::Uuid>&) { return tracked; };
    return std::make_shared<const qv::WritingToolEditorAccess>(a);
  }

  void setComments(int n) {
    comments = n;
    // Without this the new number would stay unseen, since a provider keeps its computed value
    // until it is invalidated.
    c().invalidate(testCommentCountProvider);
  }

  qv::WritingRightToolbarInputs workspaceInputs(std::optional<qv::Uuid> scene = uuid(11)) {
    qv::WritingRightToolbarInputs inputs;
    inputs.initialTool = qv::WritingTool::goals;
    inputs.panelInitiallyOpen = false;
    inputs.sceneId = scene;
    return inputs;
  }

  // The window is the parent and so owns the toolbar; tests don't delete it. The toolbar is shown
  // explicitly too, because a child added to a window that is already visible stays hidden until
  // then.
  qv::WritingRightToolbar* rail(qv::WritingRightToolbarInputs inputs) {
    auto* made = new qv::WritingRightToolbar(ref(), std::move(inputs), &window);
    made->setGeometry(0, 0, 500, 800);
    window.show();
    made->show();
    return made;
  }

  // Runs the after-frame steps, then lets the 220 ms slides finish on the clock.
  void settle() {
    flushEvents();
    clock.advance(std::chrono::milliseconds(400));
    flushEvents();
  }
};

}  // namespace qvtest::writing_tools
