/*
 * Turns a palette choice into navigation or a running command. runPaletteCommand() hands a copy of
 * the command to runCommand(), which either switches section at once or resolves the command's
 * target from the current project and the active tab, then starts the registered run and awaits
 * it. A created item comes back through a callback that opens it in the Workspace. Failures are
 * told at two levels: runCommand() tells those of commands with a `failing` text, and
 * runPaletteCommand() tells what is merely not available.
 */
#include "studio/screens/palette/palette_command_runner.h"

#include "client/protocol/definitions/project.h"
#include "platform/async/user_action.h"
#include "platform/core/not_available.h"
#include "platform/state/container.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/project_loaders.h"
#include "studio/screens/palette/quick_creation_targets.h"

namespace qv {

namespace {

// Returns a copy, so one run works with the same project throughout, even if the provider reloads
// meanwhile.
std::optional<Project> currentProject(state::Ref& ref) {
  const auto& loaded = ref.read(initialLoadProvider);
  return loaded.value ? *loaded.value : std::nullopt;
}

std::optional<ActiveWorkspaceTab> activeTab(state::Ref& ref) {
  const auto workspace = ref.read(paletteWorkspaceProvider);
  return workspace ? workspace->activeTab() : std::nullopt;
}

void requestSection(state::Ref& ref, QuorvantaSection section) {
  ref.notifier(requestedSectionProvider).set(section);
}

void openTab(state::Ref& ref, WorkspaceTabKind kind, const Uuid& id, const QString& title,
             std::optional<WorldNodeType> worldNodeType = std::nullopt) {
  // Without a workspace no tab opens, and the caller is not told.
  if (const auto workspace = ref.read(paletteWorkspaceProvider))
    workspace->openTab(kind, id.toString(), title, worldNodeType);
}

void snack(const PaletteRunContext& context, const QString& text) {
  if (context.showSnackBar) context.showSnackBar(text);
}

// Plots, timelines and world nodes: the run creates, then the new item opens in the Workspace.
void openCreated(const PaletteRunContext& context, const PaletteCommand& command, const PaletteCreated& item) {
  // The section changes even when no tab follows: a folder, or a command whose opensTab names no
  // tab kind, only brings up the Workspace.
  requestSection(*context.ref, QuorvantaSection::workspace);
  const auto kind = workspaceTabKindFromName(command.opensTab);
  if (kind && item.worldNodeType != WorldNodeType::folder)
    openTab(*context.ref, *kind, item.id, item.title, item.worldNodeType);
}

}  // namespace

QString paletteNoProjectMessage() { return QStringLiteral("Create a project first."); }

namespace {

// What the command's needs resolve to, or nothing (having told the author where the command says so)
// when the command cannot run.
std::optional<Uuid> commandTarget(const PaletteCommand& command, const PaletteRunContext& context,
                                  const std::optional<Project>& project) {
  // The active tab goes to the resolvers along with the project; a missing workspace counts as no
  // active tab.
  const auto tab = activeTab(*context.ref);
  const auto found = [&](const std::optional<Uuid>& target, const char* missing) {
    if (!target) snack(context, QString::fromUtf8(missing));
    return target;
  };
  switch (command.needs) {
    case PaletteNeeds::nothing:
      // A default id is still a present value, so the command runs; an empty optional would stop
      // it.
      return Uuid();
    case PaletteNeeds::projectSaid:
      if (!project) snack(context, paletteNoProjectMessage());
      return project ? std::optional<Uuid>(project->id) : std::nullopt;
    // Unlike projectSaid, this ends the command without a message when no project is loaded.
    case PaletteNeeds::project:
      return project ? std::optional<Uuid>(project->id) : std::nullopt;
    case PaletteNeeds::book:
      return found(_resolveBookId(project, tab), "Create a book first.");
    case PaletteNeeds::draft:
      return found(_resolveDraftId(project, tab), "Create a book with a draft first.");
    case PaletteNeeds::chapter:
      return found(_resolveChapterId(project, tab), "Create a chapter first, then add scenes.");
  }
  return std::nullopt;
}

// Takes its own copy of the command: the row it came from may be rebuilt, or gone, while the command runs.
QCoro::Task<void> runCommand(PaletteCommand command, PaletteRunContext context) {
  // Section commands need no target, so they finish before any project lookup. They must carry a
  // section, which is dereferenced unchecked; the sub-section is optional and is set first, so it
  // is in place when the section is requested.
  if (command.action == PaletteAction::goToSection) {
    if (command.socialSubSection) context.ref->notifier(socialSubSectionProvider).set(*command.socialSubSection);
    requestSection(*context.ref, *command.section);
    co_return;
  }
  const auto project = currentProject(*context.ref);
  const std::optional<Uuid> target = commandTarget(command, context, project);
  if (!target) co_return;
  // `run` points at this coroutine's own `command` parameter, which lives until the coroutine
  // ends. The task must therefore be awaited here, not handed on. The callback for created items
  // keeps its own copies of the context and the command.
  PaletteCommandContext run{context.home, context.ref, context.showSnackBar, &command,
                            project ? std::make_shared<const Project>(*project) : nullptr, *target,
                            [context, command](const PaletteCreated& item) { openCreated(context, command, item); }};
  auto running = paletteCommandRun(command)(std::move(run));
  // With no `failing` text the exception goes on to runPaletteCommand(). Otherwise it is caught
  // below and told with a prefix: a `failing` of "creating plot" gives "Error creating plot: "
  // before the reason.
  if (command.failing.isEmpty()) {
    co_await std::move(running);
    co_return;
  }
  try {
    co_await std::move(running);
  } catch (...) {
    // A not-available message stands alone here too.
    snack(context, userFailureText(QStringLiteral("Error %1: ").arg(command.failing), std::current_exception()));
  }
}

}  // namespace

QCoro::Task<void> runPaletteCommand(const PaletteCommand* command, PaletteRunContext context) {
  Q_ASSERT(command && context.ref);
  try {
    co_await runCommand(*command, context);
  } catch (const NotAvailableError& e) {
    snack(context, e.message());
  }
}

void openContentHit(const SearchResult& hit, state::Ref& ref) {
  const auto kind = _tabKindForType(hit.resultType);
  if (kind) {
    requestSection(ref, QuorvantaSection::workspace);
    openTab(ref, *kind, hit.id, hit.title);
  } else if (hit.resultType == QLatin1String("project")) {
    requestSection(ref, QuorvantaSection::projects);
  }
}

}  // namespace qv
