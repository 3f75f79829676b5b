/*
 * Assembles the functions and panel builders that the writing tools use, and publishes them
 * through two providers. Each override starts from an empty set and runs the contributions in
 * order, so a later one can replace what an earlier one set. For the sources, the defaults are
 * filled in after the contributions; contributed members are thus neither overwritten nor listed
 * as placeholders.
 */
#include "studio/writing_panels/writing_tool_sources.h"

#include "platform/core/errors.h"
#include "platform/state/provider_watcher.h"
#include "studio/providers/timeline_provider.h"
#include "studio/providers/timeline_scale.h"

namespace qv {

namespace writing_tool_sources_detail {
namespace {

QCoro::Task<void> unavailableWrite() {
  throw Error(QStringLiteral("Scene tags are not available in this version of the studio."));
  // Never reached, but it makes this function a coroutine. The error is therefore stored in the
  // task and thrown where the task is awaited, not at the call itself.
  co_return;
}

}  // namespace
}  // namespace writing_tool_sources_detail

// Fills the members that are still empty and leaves the others alone. The placeholder list
// describes this call only: passing an already filled set through again gives an empty list, since
// the earlier placeholders now count as set.
WritingToolSources withWritingToolDefaults(WritingToolSources s) {
  using namespace writing_tool_sources_detail;
  // The timeline events and their labels come from the timeline store; every other member is a
  // placeholder ("nothing there") until its feature installs its own, and is named in `placeholders`.
  s.placeholders.clear();
  const auto placeholder = [&s](const char* name) { s.placeholders << QString::fromLatin1(name); };
  if (!s.sceneCommentCount) {
    placeholder("sceneCommentCount");
    // Loading rather than zero, because data(0) would claim that the scene is known to have no
    // comments.
    s.sceneCommentCount = [](state::ProviderWatcher&, const Uuid&) { return state::AsyncValue<int>::loading(); };
  }
  if (!s.spellIssueCount) {
    placeholder("spellIssueCount");
    s.spellIssueCount = [](SceneSpellChecker&) { return 0; };
  }
  if (!s.onSpellIssuesChanged) {
    placeholder("onSpellIssuesChanged");
    s.onSpellIssuesChanged = [](SceneSpellChecker&, QObject*, std::function<void()>) {
      return QMetaObject::Connection();
    };
  }
  if (!s.sceneTags) {
    placeholder("sceneTags");
    s.sceneTags = [](state::ProviderWatcher&, const std::optional<Uuid>&) {
      return state::AsyncValue<SceneTagList>::data({});
    };
  }
  if (!s.projectTags) {
    placeholder("projectTags");
    s.projectTags = [](state::ProviderWatcher&, const Uuid&) { return state::AsyncValue<SceneTagList>::data({}); };
  }
  if (!s.addTagToScene) {
    placeholder("addTagToScene");
    // The write placeholders hand back a task that has already failed, so callers meet the error
    // in the same place as that of a real write, at the await.
    s.addTagToScene = [](state::Ref&, Uuid, Uuid) { return unavailableWrite(); };
  }
  if (!s.createAndLinkTag) {
    placeholder("createAndLinkTag");
    s.createAndLinkTag = [](state::Ref&, Uuid, Uuid, QString) { return unavailableWrite(); };
  }
  if (!s.removeTagFromScene) {
    placeholder("removeTagFromScene");
    s.removeTagFromScene = [](state::Ref&, Uuid, Uuid) { return unavailableWrite(); };
  }
  // A working default, so it is not named as a placeholder. It watches through the caller's
  // watcher, which is therefore the one to hear of later changes to the scene's events.
  if (!s.sceneTimelineEvents)
    s.sceneTimelineEvents = [](state::ProviderWatcher& watcher, const std::optional<Uuid>& sceneId) {
      return state::AsyncValue<SceneTimelineEvents>::data(watcher.watch(sceneTimelineEventsProvider(sceneId)).pairs);
    };
  // Building the scale doubles as the check of the bounds: its Error becomes an empty result,
  // while other kinds of exception pass through to the caller.
  if (!s.numericTimelineLabel)
    s.numericTimelineLabel = [](double start, double end, const QString& prefix, const QString& suffix,
                                double value) -> std::optional<QString> {
      try {
        return TimelineScale::numeric(start, end, prefix, suffix).format(NumericCoordinate{value});
      } catch (const Error&) {
        return std::nullopt;  // bounds not finite, or the end before the start
      }
    };
  if (!s.characterNodes) {
    placeholder("characterNodes");
    s.characterNodes = [](state::ProviderWatcher&, const Uuid&) {
      return state::AsyncValue<std::vector<WorldNode>>::data({});
    };
  }
  return s;
}

const state::Provider<std::shared_ptr<const WritingToolSources>> writingToolSourcesProvider(
    [](state::Ref&) { return std::make_shared<const WritingToolSources>(withWritingToolDefaults({})); },
    {.name = QStringLiteral("writingToolSourcesProvider")});

// The provider's function keeps the contributions and runs them against a fresh set whenever it is
// evaluated, so they must be able to run more than once. If two of them set sceneTags, the second
// one's function remains.
state::Override writingToolSourcesOverride(std::vector<WritingToolSourcesContribution> contributions) {
  return writingToolSourcesProvider.overrideWith([contributions = std::move(contributions)](state::Ref&) {
    WritingToolSources sources;
    for (const auto& contribute : contributions)
      if (contribute) contribute(sources);
    return std::make_shared<const WritingToolSources>(withWritingToolDefaults(std::move(sources)));
  });
}

const state::Provider<std::shared_ptr<const WritingPanelBuilders>> writingPanelBuildersProvider(
    [](state::Ref&) { return std::make_shared<const WritingPanelBuilders>(); },
    {.name = QStringLiteral("writingPanelBuildersProvider")});

// There is no step that fills in defaults here: a tool that no contribution adds is simply absent
// from the map, and readers must expect that.
state::Override writingPanelBuildersOverride(std::vector<WritingPanelBuildersContribution> contributions) {
  return writingPanelBuildersProvider.overrideWith([contributions = std::move(contributions)](state::Ref&) {
    WritingPanelBuilders builders;
    for (const auto& contribute : contributions)
      if (contribute) contribute(builders);
    return std::make_shared<const WritingPanelBuilders>(std::move(builders));
  });
}

}  // namespace qv
