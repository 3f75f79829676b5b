#pragma once

// Requests to the home frame to show something, and the view toggles several views share. None of
// them carries server data; each lives from its first read to the end of the process.

#include "client/protocol/definitions/book_collaborator.h"
#include "platform/async/task_fwd.h"
#include "platform/core/uuid.h"
#include "platform/state/notifier.h"
#include "studio/providers/quorvanta_section.h"
#include "studio/providers/social_sub_section.h"

#include <QString>

#include <functional>
#include <optional>

namespace qv {

// A section some view wants shown; the home page navigates to it and then clears it.
class RequestedSectionNotifier : public state::Notifier<std::optional<QuorvantaSection>> {
 public:
  std::optional<QuorvantaSection> build(state::Ref&) override { return std::nullopt; }
  void set(std::optional<QuorvantaSection> section) { setState(section); }
  void clear() { setState(std::nullopt); }
};

class SocialSubSectionNotifier : public state::Notifier<SocialSubSection> {
 public:
  SocialSubSection build(state::Ref&) override { return SocialSubSection::authors; }
  void set(SocialSubSection page) { setState(page); }
};

// A world node the workspace should open in a tab; it clears the request when it acts on it.
class RequestedWorldNodeNotifier : public state::Notifier<std::optional<Uuid>> {
 public:
  std::optional<Uuid> build(state::Ref&) override { return std::nullopt; }
  void set(std::optional<Uuid> nodeId) { setState(nodeId); }
  void clear() { setState(std::nullopt); }
};

// A flag kept in the preference store under `key`. The stored value replaces the default as soon as
// the store answers; a toggle shows at once and is written afterwards, a failed write unreported.
class PreferenceFlagNotifier : public state::Notifier<bool> {
 public:
  PreferenceFlagNotifier(QString key, bool defaultValue) : m_key(std::move(key)), m_default(defaultValue) {}
  bool build(state::Ref& ref) override;
  void toggle();

 private:
  QString m_key;
  bool m_default;
};

class ShowSceneNamesNotifier : public PreferenceFlagNotifier {
 public:
  ShowSceneNamesNotifier() : PreferenceFlagNotifier(QStringLiteral("show_scene_names"), true) {}
};

class TreeCollapsedNotifier : public PreferenceFlagNotifier {
 public:
  TreeCollapsedNotifier() : PreferenceFlagNotifier(QStringLiteral("tree_collapsed"), false) {}
};

// Lasts for the process only; the home page ends it on every change of section.
class DistractionFreeModeNotifier : public state::Notifier<bool> {
 public:
  bool build(state::Ref&) override { return false; }
  bool toggle() {
    setState(!state());
    return state();
  }
  void disable() { setState(false); }
};

// The shared book the workspace shows in place of the normal workspace while set.
class ActiveSharedCollaborationNotifier : public state::Notifier<std::optional<BookCollaborator>> {
 public:
  std::optional<BookCollaborator> build(state::Ref&) override { return std::nullopt; }
  void set(std::optional<BookCollaborator> collaboration) { setState(std::move(collaboration)); }
};

// A hand-over of text to the AI editor. Nothing in the studio writes it yet; the Tools section
// subscribes so that a future writer needs no change there.
struct AiEditorRequest {
  std::optional<Uuid> sceneId;
  QString sceneTitle;
  QString text;
  bool operator==(const AiEditorRequest&) const = default;
};

class AiEditorRequestNotifier : public state::Notifier<std::optional<AiEditorRequest>> {
 public:
  std::optional<AiEditorRequest> build(state::Ref&) override { return std::nullopt; }
  void set(std::optional<AiEditorRequest> request) { setState(std::move(request)); }
};

// True while the world-node editor holds unsaved changes; keeps that editor's save so the home page
// can save before leaving the Workspace section.
class WorldBuildingGuardNotifier : public state::Notifier<bool> {
 public:
  using Save = std::function<QCoro::Task<void>()>;
  bool build(state::Ref&) override { return false; }
  void markDirty(Save save);
  void markClean();
  // A failing save passes its error on and leaves the guard dirty.
  QCoro::Task<void> saveAndClear();

 private:
  Save m_pendingSave;
};

extern const state::NotifierProvider<RequestedSectionNotifier> requestedSectionProvider;
extern const state::NotifierProvider<SocialSubSectionNotifier> socialSubSectionProvider;
extern const state::NotifierProvider<RequestedWorldNodeNotifier> requestedWorldNodeProvider;
extern const state::NotifierProvider<ShowSceneNamesNotifier> showSceneNamesProvider;
extern const state::NotifierProvider<TreeCollapsedNotifier> treeCollapsedProvider;
extern const state::NotifierProvider<DistractionFreeModeNotifier> distractionFreeModeProvider;
extern const state::NotifierProvider<ActiveSharedCollaborationNotifier> activeSharedCollaborationProvider;
extern const state::NotifierProvider<AiEditorRequestNotifier> aiEditorRequestProvider;
extern const state::NotifierProvider<WorldBuildingGuardNotifier> worldBuildingGuardProvider;

}  // namespace qv
