#pragma once

// Where the editors of other areas plug into workspace tabs. Each area registers a builder for its
// tab kinds in WorkspaceTabContentBuilders and the start-up installs the set behind
// workspaceTabContentBuildersProvider; a kind without a builder shows a placeholder in its tab.
//
// The workspace finds the book, chapter and scene of book, scene and chapter tabs itself (showing the
// loading and "not found" states) and hands the records to the builder; the other kinds get their
// target id and look their record up themselves, with tabRecordStatus and the widgets of
// workspace_tab_widgets.h.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "platform/async/user_action.h"
#include "platform/core/uuid.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"
#include "studio/frame/workspace_tabs/workspace_tab_kind.h"

#include <QString>

class QWidget;

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

struct WorkspaceTabContentContext {
  state::Ref* ref = nullptr;
  WorkspaceTabKind kind = WorkspaceTabKind::book;
  QString tabId;  // the key of every editor built here, so two tabs never share an editor's state
  Uuid targetId;
  std::optional<Uuid> projectId;
  // Book tabs: the book. Scene tabs: the scene id and the chapter holding it. Chapter tabs: the chapter.
  std::optional<Book> book;
  std::optional<Uuid> sceneId;
  std::optional<Chapter> chapter;
  // Manuscript editors register here under tabId (registerEditor on creation, unregisterEditor on
  // destruction); planning and world editors with registerDirtyAware / unregisterDirtyAware.
  WorkspaceEditorRegistry* editors = nullptr;
  // Opens the world node's tab (titled with its name, "World Node" while the name is unknown).
  std::function<void(Uuid nodeId)> openWorldNode;
  // Closes this tab as the workspace's close does (flushing registered editors first).
  std::function<void()> closeSelf;
};

struct WorkspaceTabContent {
  QWidget* widget = nullptr;
  // Called instead of a rebuild when the tab's records change (the project reloaded, a scene moved to
  // another chapter); empty: the workspace builds the content afresh.
  std::function<void(const WorkspaceTabContentContext&)> update;
};

using WorkspaceTabContentBuilder =
    std::function<WorkspaceTabContent(const WorkspaceTabContentContext& context, QWidget* parent)>;

class WorkspaceTabContentBuilders {
 public:
  WorkspaceTabContentBuilders& set(WorkspaceTabKind kind, WorkspaceTabContentBuilder builder) {
    m_builders[std::size_t(kind)] = std::move(builder);
    return *this;
  }
  const WorkspaceTabContentBuilder* find(WorkspaceTabKind kind) const {
    const auto& builder = m_builders[std::size_t(kind)];
    return builder ? &builder : nullptr;
  }

 private:
  std::array<WorkspaceTabContentBuilder, kWorkspaceTabKindCount> m_builders;
};

// The editors of each tab kind, installed at start-up by the features that own them; a kind without
// one shows its placeholder.
extern const state::Provider<std::shared_ptr<const WorkspaceTabContentBuilders>> workspaceTabContentBuildersProvider;

// The name of a world node of the current project, when the project's world is loaded; world-node
// tabs open titled "World Node" while it is not.
using WorldNodeNameLookup = std::function<std::optional<QString>(state::Ref& ref, const Uuid& nodeId)>;
extern const state::Provider<WorldNodeNameLookup> worldNodeNameLookupProvider;

// Menus, pop-ups and hover cards of a tab's editor belong inside the tab: editors parent them to this
// widget (the tab's own overlay layer), which moves and hides with the tab. Null outside a tab.
QWidget* workspaceTabOverlayOf(QWidget* anyWidgetInTab);

// The text a tab shows when its record is gone: "Mind map not found" and so on; empty for kinds whose
// editors load and report on their own.
QString workspaceTabMissingText(WorkspaceTabKind kind);

// What a tab whose record loads asynchronously shows: the spinner, a centred text, or its editor.
struct TabRecordStatus {
  enum class Phase { loading, message, ready };
  Phase phase = Phase::loading;
  QString text;
  bool operator==(const TabRecordStatus&) const = default;
};

// Loading while nothing came yet; the error ("<errorPrefix><error>") when the load failed; the missing
// text when the server has no such record; otherwise ready.
template <class T>
TabRecordStatus tabRecordStatus(const state::AsyncValue<std::optional<T>>& value, const QString& missingText,
                                const QString& errorPrefix) {
  if (value.hasError()) return {TabRecordStatus::Phase::message, errorPrefix + describeException(value.error)};
  if (!value.hasValue()) return {};
  if (!*value.value) return {TabRecordStatus::Phase::message, missingText};
  return {TabRecordStatus::Phase::ready, {}};
}

}  // namespace qv
