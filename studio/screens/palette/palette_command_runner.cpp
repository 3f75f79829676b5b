#include "studio/screens/palette/palette_command_runner.h"

#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/world_node.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/core/not_available.h"
#include "platform/state/container.h"
#include "studio/components/palette_commands/palette_command_registry.h"
#include "studio/help/show_help.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/navigation_providers.h"
#include "studio/screens/palette/palette_dialogs.h"
#include "studio/screens/palette/quick_creation_targets.h"

namespace qv {

namespace {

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
  if (const auto workspace = ref.read(paletteWorkspaceProvider))
    workspace->openTab(kind, id.toString(), title, worldNodeType);
}

void snack(const PaletteRunContext& context, const QString& text) {
  if (context.showSnackBar) context.showSnackBar(text);
}

QCoro::Task<void> _createWorldNode(PaletteRunContext context, std::shared_ptr<PaletteDialogs> dialogs,
                                   WorldNodeType type) {
  const auto project = currentProject(*context.ref);
  if (!project) co_return;
  auto choosing = dialogs->chooseWorldNode(context.home, type);
  const std::optional<WorldNodeChoice> choice = co_await std::move(choosing);
  if (!choice) co_return;
  try {
    WorldNode node{};
    node.id = Uuid::mint();
    node.projectId = project->id;
    node.name = choice->name;
    node.type = choice->type;
    node.sortOrder = 0;
    node.createdAt = context.clock ? context.clock->now() : Timestamp();
    auto creating = dialogs->createWorldNode(std::move(node));
    const WorldNode stored = co_await std::move(creating);
    requestSection(*context.ref, QuorvantaSection::workspace);
    if (stored.type != WorldNodeType::folder)
      openTab(*context.ref, WorkspaceTabKind::worldNode, stored.id, stored.name, stored.type);
  } catch (...) {
    snack(context, userFailureText(QStringLiteral("Error creating node: "), std::current_exception()));
  }
}

// Plots and timelines: the dialog creates, then the new item opens in the Workspace.
QCoro::Task<void> createAndOpen(PaletteRunContext context, QCoro::Task<std::optional<CreatedItem>> creating,
                                WorkspaceTabKind kind, QString doing) {
  try {
    const std::optional<CreatedItem> created = co_await std::move(creating);
    if (!created) co_return;
    requestSection(*context.ref, QuorvantaSection::workspace);
    openTab(*context.ref, kind, created->id, created->title);
  } catch (...) {
    snack(context, userFailureText(QStringLiteral("Error %1: ").arg(doing), std::current_exception()));
  }
}

}  // namespace

QString paletteNoProjectMessage() { return QStringLiteral("Create a project first."); }

namespace {

// Starts the command's work and hands back the task to wait for; nothing when the command ends here.
std::optional<QCoro::Task<void>> startCommand(const PaletteCommand& command, const PaletteRunContext& context) {
  state::Ref& ref = *context.ref;
  const auto dialogs = ref.read(paletteDialogsProvider);
  const auto project = currentProject(ref);
  const auto tab = activeTab(ref);
  QWidget* home = context.home;
  auto withTarget = [&](const std::optional<Uuid>& target, const char* missing) {
    if (!target) snack(context, QString::fromUtf8(missing));
    return target && dialogs;
  };

  switch (command.action) {
    case PaletteAction::goToSection:
      if (command.socialSubSection) ref.notifier(socialSubSectionProvider).set(*command.socialSubSection);
      requestSection(ref, *command.section);
      return std::nullopt;
    case PaletteAction::openHelp:
      // The browser follows the author's AI switch while it is open.
      if (home) return showDocumentation(home, context.ref);
      return std::nullopt;
    case PaletteAction::newProject:
      if (dialogs) return dialogs->newProject(home);
      return std::nullopt;
    case PaletteAction::newTask:
      if (!project) snack(context, paletteNoProjectMessage());
      else if (dialogs) return dialogs->newTask(home);
      return std::nullopt;
    case PaletteAction::newPictureBook:
    case PaletteAction::newComicBook:
    case PaletteAction::newScreenplay:
      // These say so when there is no project; the other creators stay silent.
      if (!project) {
        snack(context, paletteNoProjectMessage());
        return std::nullopt;
      }
      if (!dialogs) return std::nullopt;
      if (command.action == PaletteAction::newPictureBook) return dialogs->newPictureBook(home, project->id);
      if (command.action == PaletteAction::newComicBook) return dialogs->newComicBook(home, project->id);
      return dialogs->newScreenplay(home, project->id);
    case PaletteAction::newBook:
      if (project && dialogs) return dialogs->newBook(home, *project);
      return std::nullopt;
    case PaletteAction::newDraft: {
      const auto bookId = _resolveBookId(project, tab);
      if (withTarget(bookId, "Create a book first.")) return dialogs->newDraft(home, *bookId);
      return std::nullopt;
    }
    case PaletteAction::newChapter:
    case PaletteAction::newPart: {
      const auto draftId = _resolveDraftId(project, tab);
      if (!withTarget(draftId, "Create a book with a draft first.")) return std::nullopt;
      if (command.action == PaletteAction::newChapter) return dialogs->newChapter(home, *draftId);
      return dialogs->newPart(home, *draftId);
    }
    case PaletteAction::newScene: {
      const auto chapterId = _resolveChapterId(project, tab);
      if (withTarget(chapterId, "Create a chapter first, then add scenes.")) return dialogs->newScene(home, *chapterId);
      return std::nullopt;
    }
    case PaletteAction::newMindMap:
      if (project && dialogs) return dialogs->newMindMap(home, project->id);
      return std::nullopt;
    case PaletteAction::newResearchBoard:
      if (project && dialogs) return dialogs->newResearchBoard(home, project->id);
      return std::nullopt;
    case PaletteAction::newNote:
      if (project && dialogs) return dialogs->newNote(home, project->id);
      return std::nullopt;
    case PaletteAction::newPlot:
      if (project && dialogs)
        return createAndOpen(context, dialogs->newPlot(home, *project), WorkspaceTabKind::plot,
                             QStringLiteral("creating plot"));
      return std::nullopt;
    case PaletteAction::newTimeline:
      if (project && dialogs)
        return createAndOpen(context, dialogs->newTimeline(home, *project), WorkspaceTabKind::timeline,
                             QStringLiteral("creating timeline"));
      return std::nullopt;
    case PaletteAction::newWorldNode:
      if (project && dialogs)
        return _createWorldNode(context, dialogs, command.worldNodeType.value_or(WorldNodeType::character));
      return std::nullopt;
    case PaletteAction::importMarkdown:
      if (dialogs) return dialogs->importMarkdown(home);
      return std::nullopt;
    case PaletteAction::importDocx:
      if (dialogs) return dialogs->importDocx(home);
      return std::nullopt;
    case PaletteAction::importScrivener:
      if (dialogs) return dialogs->importScrivener(home);
      return std::nullopt;
    case PaletteAction::exportEpub:
      if (dialogs) return dialogs->exportEpub(home);
      return std::nullopt;
    case PaletteAction::exportPdf:
      if (dialogs) return dialogs->exportPdf(home);
      return std::nullopt;
    case PaletteAction::exportDocx:
      if (dialogs) return dialogs->exportDocx(home);
      return std::nullopt;
    case PaletteAction::exportProject:
      if (dialogs) return dialogs->exportProject(home, project);
      return std::nullopt;
    case PaletteAction::registered:
      // Its feature is no longer registered (only tests unregister).
      throw NotAvailableError::ofSingular(command.title);
  }
  return std::nullopt;
}

}  // namespace

QCoro::Task<void> runPaletteCommand(const PaletteCommand* command, PaletteRunContext context) {
  Q_ASSERT(command && context.ref);
  try {
    std::optional<QCoro::Task<void>> work;
    if (const PaletteCommandRun* registered = registeredPaletteCommandRun(command->key))
      work = (*registered)(PaletteCommandContext{context.home, context.ref, context.showSnackBar});
    else
      work = startCommand(*command, context);
    if (!work) co_return;
    co_await std::move(*work);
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
