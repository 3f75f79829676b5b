#pragma once

// What the writing-tools rail and its panels read from features that live elsewhere: scene comments,
// scene tags and their writes, the spell checker's findings, timeline events and
// their place labels, and the project's characters. Each member defaults to "nothing there" (no
// badge, empty lists, a write that fails with a plain message); the owning feature installs its own
// by overriding writingToolSourcesProvider. The panels of tools built elsewhere come in through
// writingPanelBuildersProvider the same way.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/scene_tag.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/timeline_event.h"
#include "client/protocol/definitions/world_node.h"
#include "platform/async/task_fwd.h"
#endif
#include "platform/core/uuid.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"
#include "studio/frame/workspace_tabs/writing_tool_requests.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;
class QWidget;

namespace qv {

class DocumentEditorRef;
class SceneSpellChecker;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

using SceneTagList = std::vector<SceneTag>;
using SceneTimelineEvents = std::vector<std::pair<TimelineEvent, Timeline>>;

struct WritingToolSources {
  // Every comment of the scene (replies and resolved ones included), watched through `watcher`.
  std::function<state::AsyncValue<int>(state::ProviderWatcher& watcher, const Uuid& sceneId)> sceneCommentCount;
  // The misspelt ranges of the checker's last check, and its notification after each check.
  std::function<int(SceneSpellChecker& checker)> spellIssueCount;
  std::function<QMetaObject::Connection(SceneSpellChecker& checker, QObject* context, std::function<void()> onChange)>
      onSpellIssuesChanged;

  // The tags linked to a scene (a null id gives the empty list) and every tag of a project.
  std::function<state::AsyncValue<SceneTagList>(state::ProviderWatcher& watcher, const std::optional<Uuid>& sceneId)>
      sceneTags;
  std::function<state::AsyncValue<SceneTagList>(state::ProviderWatcher& watcher, const Uuid& projectId)> projectTags;
  // Server writes; each refreshes the lists above when it succeeds and throws when it fails.
  std::function<QCoro::Task<void>(state::Ref& ref, Uuid sceneId, Uuid tagId)> addTagToScene;
  std::function<QCoro::Task<void>(state::Ref& ref, Uuid projectId, Uuid sceneId, QString name)> createAndLinkTag;
  std::function<QCoro::Task<void>(state::Ref& ref, Uuid sceneId, Uuid tagId)> removeTagFromScene;

  // The (event, timeline) pairs of the loaded project whose event is linked to the scene.
  std::function<state::AsyncValue<SceneTimelineEvents>(state::ProviderWatcher& watcher,
                                                        const std::optional<Uuid>& sceneId)>
      sceneTimelineEvents;
  // A value on a numeric timeline axis (start, end, prefix, suffix) as the timeline writes it; none
  // when the axis cannot be built (a bound not finite, the end before the start).
  std::function<std::optional<QString>(double start, double end, const QString& prefix, const QString& suffix,
                                       double value)>
      numericTimelineLabel;

  // The project's world nodes of type character.
  std::function<state::AsyncValue<std::vector<WorldNode>>(state::ProviderWatcher& watcher, const Uuid& projectId)>
      characterNodes;

  // Set by withWritingToolDefaults: the members above it filled with a placeholder because no feature
  // installed them, by name.
  QStringList placeholders;
};

// Every member set, with the defaults above for those left empty.
WritingToolSources withWritingToolDefaults(WritingToolSources sources);

extern const state::Provider<std::shared_ptr<const WritingToolSources>> writingToolSourcesProvider;

// Several features fill members of the one set: start-up gathers each feature's contribution (a
// function that sets its own members) into one override, later contributions winning.
using WritingToolSourcesContribution = std::function<void(WritingToolSources&)>;
state::Override writingToolSourcesOverride(std::vector<WritingToolSourcesContribution> contributions);

// What a panel of the rail is given; the panel reads the editor through the reference at each use.
struct WritingPanelInputs {
  std::optional<Uuid> sceneId;
  std::optional<Chapter> chapter;
  std::shared_ptr<const DocumentEditorRef> editorRef;
  std::optional<Uuid> focusWorldNodeId;
};

struct WritingPanel {
  QWidget* widget = nullptr;
  // New inputs while the panel's identity stays the same; may be empty.
  std::function<void(const WritingPanelInputs&)> update;
};

using WritingPanelBuilder =
    std::function<WritingPanel(state::Ref& ref, const WritingPanelInputs& inputs, QWidget* parent)>;

// Builders of the panels that other features provide (comments, track changes, search, spellcheck,
// snapshots, AI assist, AI chat, read aloud, copy for blog, style check). A tool without a builder
// shows a short "not available" note in its panel.
using WritingPanelBuilders = std::map<WritingTool, WritingPanelBuilder>;
extern const state::Provider<std::shared_ptr<const WritingPanelBuilders>> writingPanelBuildersProvider;
// As for the sources: each feature adds the builders of its own panels.
using WritingPanelBuildersContribution = std::function<void(WritingPanelBuilders&)>;
state::Override writingPanelBuildersOverride(std::vector<WritingPanelBuildersContribution> contributions);

}  // namespace qv
