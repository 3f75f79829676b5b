/*
 * Builds the rows the command palette shows and decides which ones are offered. The fixed commands
 * are assembled once from small builder functions into a static list; a listing then filters them
 * by the author's availability, adds what features registered, and wraps each in a row that points
 * back to its command. Server hits become rows of the same type, with icon, category and tab kind
 * looked up in one table by result type. An adapter at the top lets palette code read and open
 * workspace tabs without holding the controller itself.
 */
#include "studio/screens/palette/power_bar_result.h"

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/search_result.h"
#include "client/protocol/definitions/world_node_type.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/workspace/workspace_controller.h"

#include <algorithm>

namespace qv {

namespace power_bar_workspace {
namespace {
// The palette's view of the workspace controller.
class ControllerWorkspace final : public PaletteWorkspace {
 public:
  explicit ControllerWorkspace(WorkspaceController& controller) : m_controller(controller) {}
  // Empty when no tab is active and also when the active id leads to no tab, so a caller has one
  // case to handle. The target id goes out as text, the form `openTab` parses back.
  std::optional<ActiveWorkspaceTab> activeTab() const override {
    const auto& active = m_controller.state().activeTabId;
    const auto tab = active ? m_controller.tab(*active) : nullptr;
    if (!tab) return std::nullopt;
    return ActiveWorkspaceTab{tab->kind, tab->targetId.toString()};
  }
  void openTab(WorkspaceTabKind kind, QString targetId, QString title,
               std::optional<WorldNodeType> worldNodeType) override {
    Uuid target;
    if (!Uuid::tryParse(targetId, target)) return;
    m_controller.openTab(WorkspaceTab{kind, target, std::move(title), worldNodeType});
  }

 private:
  WorkspaceController& m_controller;
};
}  // namespace
}  // namespace power_bar_workspace

// The adapter holds the controller by reference, so sharing this pointer doesn't keep the
// controller alive; it must not be used after the controller is gone.
const state::Provider<std::shared_ptr<PaletteWorkspace>> paletteWorkspaceProvider(
    [](state::Ref& ref) -> std::shared_ptr<PaletteWorkspace> {
      return std::make_shared<power_bar_workspace::ControllerWorkspace>(ref.notifier(workspaceControllerProvider));
    },
    {.name = QStringLiteral("paletteWorkspaceProvider")});

QString badgeLabel(PowerBarBadge badge) {
  switch (badge) {
    case PowerBarBadge::create:
      return QStringLiteral("CREATE");
    case PowerBarBadge::open:
      return QStringLiteral("OPEN");
    case PowerBarBadge::goTo:
      return QStringLiteral("GO TO");
  }
  return {};
}

// Colours are 0xAARRGGBB with full alpha for the two fixed ones. Create and open look the same
// under every theme; only goTo follows `infoColor`.
QRgb badgeColor(PowerBarBadge badge, QRgb infoColor) {
  switch (badge) {
    case PowerBarBadge::create:
      return 0xFF5C8A64;
    case PowerBarBadge::open:
      return 0xFF6366F1;
    case PowerBarBadge::goTo:
      return infoColor;
  }
  return infoColor;
}

namespace {

using B = PowerBarBadge;
using S = QuorvantaSection;

PaletteIcon paletteOutlined(const char* name) { return {QString::fromUtf8(name), IconStyle::outlined}; }
PaletteIcon paletteRound(const char* name) { return {QString::fromUtf8(name), IconStyle::round}; }
PaletteIcon paletteFilled(const char* name) { return {QString::fromUtf8(name), IconStyle::filled}; }

using N = PaletteNeeds;

// A command that runs what its feature registered under `key`; `unavailableAs` names it while none has.
PaletteCommand command(const char* key, const char* title, const char* description, PaletteIcon icon, B badge,
                       N needs, const char* unavailableAs) {
  // Title and description do double duty: they are shown, and they are what a query is matched
  // against, so rewording one changes which queries find the command.
  PaletteCommand c;
  c.key = QString::fromUtf8(key);
  c.title = QString::fromUtf8(title);
  c.description = QString::fromUtf8(description);
  c.icon = std::move(icon);
  c.badge = badge;
  c.action = PaletteAction::run;
  c.needs = needs;
  c.unavailableAs = QString::fromUtf8(unavailableAs);
  return c;
}

// A creation whose item opens in a tab once made; a failure to make it is told by snack bar.
PaletteCommand creation(PaletteCommand c, WorkspaceTabKind opens, const char* failing) {
  c.opensTab = workspaceTabKindName(opens);
  c.failing = QString::fromUtf8(failing);
  return c;
}

// The key is made from the title, for example "goTo Go to Tasks", so two destinations need
// different titles to keep their keys apart. The commands below pass a sub-page only along with
// the social section.
PaletteCommand goTo(const char* title, const char* description, PaletteIcon icon, S section,
                    std::optional<SocialSubSection> subPage = std::nullopt) {
  PaletteCommand c;
  c.key = QStringLiteral("goTo ") + QString::fromUtf8(title);
  c.title = QString::fromUtf8(title);
  c.description = QString::fromUtf8(description);
  c.icon = std::move(icon);
  c.badge = B::goTo;
  c.action = PaletteAction::goToSection;
  c.section = section;
  c.socialSubSection = subPage;
  return c;
}

// Every world-node command runs the one "newWorldNode" and differs by the type it preselects.
PaletteCommand worldNodeCommand(const char* key, QString title, QString description, PaletteIcon icon,
                                WorldNodeType type) {
  // Title and description start empty because `command` takes C strings, while the typed commands
  // compose theirs as QString; both are filled in just below.
  auto c = creation(command(key, "", "", std::move(icon), B::create, N::project, "World nodes"),
                    WorkspaceTabKind::worldNode, "creating node");
  c.title = std::move(title);
  c.description = std::move(description);
  // The run key stays "newWorldNode" even where `key` differs, so a single registration serves the
  // general command and the six typed ones.
  c.runKey = QStringLiteral("newWorldNode");
  c.worldNodeType = type;
  return c;
}

// Derives title, description and key from the label. For "Location" the title is "New Location",
// the description "Create a new location in the world builder" and the key "newWorldNode New
// Location".
std::vector<PaletteCommand> buildWorldNodeTypeCommands() {
  struct Type {
    WorldNodeType type;
    const char* label;
    PaletteIcon icon;
  };
  const Type types[] = {{WorldNodeType::character, "Character", paletteFilled("person")},
                        {WorldNodeType::location, "Location", paletteFilled("location_on")},
                        {WorldNodeType::species, "Species", paletteFilled("category")},
                        {WorldNodeType::culture, "Culture", paletteFilled("theater_comedy")},
                        {WorldNodeType::religion, "Religion", paletteFilled("church")},
                        {WorldNodeType::government, "Government", paletteFilled("account_balance")}};
  std::vector<PaletteCommand> commands;
  for (const auto& t : types) {
    const QString label = QString::fromUtf8(t.label);
    const QString title = QStringLiteral("New ") + label;
    commands.push_back(worldNodeCommand("newWorldNode", title,
                                        QStringLiteral("Create a new ") + label.toLower() +
                                            QStringLiteral(" in the world builder"),
                                        t.icon, t.type));
    // Gives each type its own key; without the suffix all six would share the general command's
    // key and could not be told apart by it.
    commands.back().key += QLatin1Char(' ') + title;
  }
  return commands;
}

// The order of insertion is the order on screen: creations, imports, exports, navigation, then
// help. Filtering by query keeps that order, so a new command belongs beside its group rather than
// at the end.
std::vector<PaletteCommand> buildCommands() {
  std::vector<PaletteCommand> c{
      command("newProject", "New Project", "Create a new writing project", paletteOutlined("create_new_folder"),
              B::create, N::nothing, "New projects"),
      command("newTask", "New Task", "Create a task for the current project", paletteOutlined("add_task"), B::create,
              N::projectSaid, "Tasks"),
      command("newPictureBook", "New Picture Book", "Create an illustrated picture book",
              paletteOutlined("auto_stories"), B::create, N::projectSaid, "Picture books"),
      command("newComicBook", "New Comic Book", "Create a comic book document", paletteOutlined("view_quilt"),
              B::create, N::projectSaid, "Comic books"),
      command("newScreenplay", "New Screenplay", "Create a screenplay document", paletteOutlined("theaters"),
              B::create, N::projectSaid, "Screenplays"),
      command("newBook", "New Book", "Create a new book in the current project", paletteRound("menu_book"),
              B::create, N::project, "New books"),
      command("newDraft", "New Draft", "Add a draft to the current book", paletteOutlined("layers"), B::create,
              N::book, "New drafts"),
      command("newChapter", "New Chapter", "Add a chapter to the current draft", paletteOutlined("menu_book"),
              B::create, N::draft, "New chapters"),
      command("newPart", "New Part", "Add a part/volume to the current draft", paletteOutlined("bookmarks"),
              B::create, N::draft, "New parts"),
      command("newScene", "New Scene", "Add a scene to the current chapter", paletteOutlined("description"),
              B::create, N::chapter, "New scenes"),
      command("newMindMap", "New Mind Map", "Create a new mind map for brainstorming", paletteOutlined("account_tree"),
              B::create, N::project, "Mind maps"),
      creation(command("newTimeline", "New Timeline", "Create a new story timeline", paletteOutlined("history_edu"),
                       B::create, N::project, "Timelines"),
               WorkspaceTabKind::timeline, "creating timeline"),
      command("newResearchBoard", "New Research Board", "Create a new research board",
              paletteOutlined("dashboard_customize"), B::create, N::project, "Research boards"),
      creation(command("newPlot", "New Plot", "Create a new plot structure", paletteOutlined("timeline"), B::create,
                       N::project, "Plots"),
               WorkspaceTabKind::plot, "creating plot"),
      command("newNote", "New Note", "Create a new planning note", paletteOutlined("sticky_note_2"), B::create,
              N::project, "Notes"),
  };
  c.push_back(worldNodeCommand("newWorldNode", QStringLiteral("New World Builder Node"),
                               QStringLiteral("Create a new world builder node of any type"), paletteRound("public"),
                               WorldNodeType::character));
  // This call may build the world-node list while `_kCommands` is still being initialised. That
  // works because `buildWorldNodeTypeCommands` doesn't call `_kCommands`; if it did, the static's
  // initialisation would re-enter itself, which is undefined behaviour.
  for (const auto& typed : _kWorldNodeTypeCommands()) c.push_back(typed);

  c.push_back(command("importMarkdown", "Import Markdown", "Import Markdown files into a project",
                      paletteOutlined("description"), B::open, N::nothing, "Markdown imports"));
  c.push_back(command("importDocx", "Import DOCX", "Import a Microsoft Word document", paletteOutlined("article"),
                      B::open, N::nothing, "Word imports"));
  c.push_back(command("importScrivener", "Import Scrivener", "Import a Scrivener project",
                      paletteOutlined("folder_zip"), B::open, N::nothing, "Scrivener imports"));
  c.push_back(command("exportEpub", "Export EPUB", "Export a manuscript for e-readers", paletteOutlined("menu_book"),
                      B::open, N::nothing, "EPUB exports"));
  c.push_back(command("exportPdf", "Export PDF", "Export a print-ready PDF", paletteOutlined("picture_as_pdf"),
                      B::open, N::nothing, "PDF exports"));
  c.push_back(command("exportDocx", "Export DOCX", "Export a Microsoft Word document", paletteOutlined("article"),
                      B::open, N::nothing, "Word exports"));
  c.push_back(command("exportProject", "Export Project", "Export the current project as a ZIP",
                      paletteOutlined("folder_zip"), B::open, N::nothing, "Project exports"));

  c.push_back(goTo("Go to Dashboard", "Navigate to the Dashboard", paletteOutlined("home"), S::dashboard));
  c.push_back(
      goTo("Go to Projects", "Navigate to the Projects section", paletteOutlined("energy_savings_leaf"), S::projects));
  c.push_back(goTo("Go to Workspace", "Navigate to the Workspace", paletteOutlined("workspaces"), S::workspace));
  c.push_back(goTo("Go to Tasks", "Navigate to the Tasks section", paletteOutlined("checklist"), S::tasks));
  c.push_back(goTo("Go to Collaboration", "Navigate to the Collaboration section", paletteOutlined("handshake"),
                   S::collaboration));
  c.push_back(goTo("Go to Social", "Navigate to the Social section", paletteOutlined("hub"), S::social));
  c.push_back(goTo("Go to Authors", "Browse authors in the Social section", paletteFilled("people_outline"), S::social,
                   SocialSubSection::authors));
  c.push_back(goTo("Go to Discussions", "Open community discussions", paletteOutlined("forum"), S::social,
                   SocialSubSection::discussions));
  c.push_back(
      goTo("Go to My Blog", "Open your Social blog", paletteOutlined("rss_feed"), S::social, SocialSubSection::myBlog));
  c.push_back(goTo("Go to Activity Log", "Review recent writing activity", paletteOutlined("history"), S::activityLog));
  // Held in a variable because `goTo` has no parameter for the availability flags; a flag must be
  // set before the command is moved into the list.
  auto quests = goTo("Go to Quests", "Open your quests and rewards", paletteOutlined("emoji_events"), S::quests);
  quests.needsQuests = true;
  c.push_back(std::move(quests));
  auto moderation = goTo("Go to Moderator Queue", "Review social moderation items",
                         paletteOutlined("admin_panel_settings"), S::social, SocialSubSection::moderation);
  moderation.needsModerator = true;
  c.push_back(std::move(moderation));
  c.push_back(goTo("Go to Settings", "Navigate to Settings", paletteOutlined("settings"), S::settings));
  auto tools = goTo("Go to Tools", "Navigate to the Tools section", paletteOutlined("handyman"), S::tools);
  tools.needsAi = true;
  c.push_back(std::move(tools));
  c.push_back(
      goTo("Go to Import / Export", "Navigate to Import / Export", paletteRound("import_export"), S::importExport));
  c.push_back(command("openHelp", "Open Help", "Open Quorvanta documentation", paletteFilled("help_outline"), B::open,
                      N::nothing, "Help pages"));
  return c;
}

// One kind of content hit. `kind` is empty where the content has no workspace tab kind, as for a
// project.
struct HitType {
  const char* type;
  PaletteIcon icon;
  const char* category;
  std::optional<WorkspaceTabKind> kind;
};

// One row for each result type the palette knows, and the single place to extend for a new one:
// icon, category and tab kind all come from here. The names must equal the reply's `resultType`
// exactly, including case.
const HitType kHitTypes[] = {
    {"book", {"menu_book", IconStyle::round}, "Book", WorkspaceTabKind::book},
    {"chapter", {"menu_book", IconStyle::outlined}, "Chapter", WorkspaceTabKind::chapter},
    {"scene", {"description", IconStyle::outlined}, "Scene", WorkspaceTabKind::scene},
    {"worldNode", {"public", IconStyle::round}, "World Builder", WorkspaceTabKind::worldNode},
    {"plot", {"timeline", IconStyle::outlined}, "Plot", WorkspaceTabKind::plot},
    {"researchBoard", {"dashboard_customize", IconStyle::outlined}, "Research Board", WorkspaceTabKind::researchBoard},
    {"mindMap", {"account_tree", IconStyle::outlined}, "Mind Map", WorkspaceTabKind::mindMap},
    {"timeline", {"history_edu", IconStyle::outlined}, "Timeline", WorkspaceTabKind::timeline},
    {"note", {"sticky_note_2", IconStyle::outlined}, "Note", WorkspaceTabKind::note},
    {"pictureBook", {"auto_stories", IconStyle::outlined}, "Picture Book", WorkspaceTabKind::pictureBook},
    {"comicBook", {"view_quilt", IconStyle::outlined}, "Comic Book", WorkspaceTabKind::comicBook},
    {"screenplayDocument", {"theaters", IconStyle::outlined}, "Screenplay", WorkspaceTabKind::screenplayDocument},
    {"project", {"energy_savings_leaf", IconStyle::outlined}, "Project", std::nullopt},
};

// Compares with case, so "Book" doesn't find "book". The result points into the static table and
// stays valid; null stands for an unknown type, which callers turn into their fallback.
const HitType* hitType(const QString& resultType) {
  for (const auto& t : kHitTypes)
    if (resultType == QLatin1String(t.type)) return &t;
  return nullptr;
}

}  // namespace

const std::vector<PaletteCommand>& _kWorldNodeTypeCommands() {
  static const std::vector<PaletteCommand> commands = buildWorldNodeTypeCommands();
  return commands;
}

// The elements must stay where they are once built: palette rows keep pointers to them, and a
// reallocation would leave those dangling. The vector is const, so it cannot grow.
const std::vector<PaletteCommand>& _kCommands() {
  static const std::vector<PaletteCommand> commands = buildCommands();
  return commands;
}

PaletteIcon _iconForType(const QString& resultType) {
  const auto* t = hitType(resultType);
  return t ? t->icon : paletteRound("search");
}

// "Content" covers an unknown type, so a hit without a breadcrumb still gets a subtitle.
QString _categoryForType(const QString& resultType) {
  const auto* t = hitType(resultType);
  return QString::fromUtf8(t ? t->category : "Content");
}

// Empty has two sources: a type that isn't in the table, and a known type without a tab, such as
// "project". A caller that treats them differently must look at the type itself.
std::optional<WorkspaceTabKind> _tabKindForType(const QString& resultType) {
  const auto* t = hitType(resultType);
  return t ? t->kind : std::nullopt;
}

// The row stores the command's address, not a copy, so the command must outlive it; passing a
// temporary would leave `command` dangling.
PowerBarResult _commandResult(const PaletteCommand& command) {
  PowerBarResult r;
  r.title = command.title;
  r.subtitle = command.description;
  r.icon = command.icon;
  r.badge = command.badge;
  r.command = &command;
  return r;
}

// The breadcrumb wins when there is one, and the category fills in otherwise: a hit of type
// "mindMap" without a breadcrumb reads "Mind Map". `command` stays null, which marks the row as
// content, and the hit is copied in so the row doesn't depend on the list it came from.
PowerBarResult _contentResult(const SearchResult& hit) {
  PowerBarResult r;
  r.title = hit.title;
  r.subtitle = hit.breadcrumb ? *hit.breadcrumb : _categoryForType(hit.resultType);
  r.icon = _iconForType(hit.resultType);
  r.badge = PowerBarBadge::open;
  r.hit = hit;
  return r;
}

CommandAvailability commandAvailability(const AuthorProfile* profile) {
  // The values are in the order AI, quests, moderator. This isn't the same as a default-made
  // `CommandAvailability`, where AI is on.
  if (!profile) return {false, true, false};
  return {profile->aiEnabled, profile->questsEnabled, profile->isModerator};
}

// Filters afresh on each call, so a changed availability or registration shows in the next list.
// Without a profile, for example, "Go to Tools" and "Go to Moderator Queue" are left out.
std::vector<PowerBarResult> _availableCommands(const CommandAvailability& availability) {
  std::vector<PowerBarResult> results;
  for (const auto& c : _kCommands()) {
    if (c.needsAi && !availability.aiEnabled) continue;
    if (c.needsQuests && !availability.questsEnabled) continue;
    if (c.needsModerator && !availability.isModerator) continue;
    results.push_back(_commandResult(c));
  }
  // Then the commands features registered; one registered under a fixed command's key only answers it.
  for (const PaletteCommand* c : registeredPaletteCommands()) {
    // A feature that registers "newTask" adds no second row, because a fixed entry already has
    // that key; the title and place in the list stay those of the fixed one.
    if (std::any_of(_kCommands().begin(), _kCommands().end(), [&](const auto& fixed) { return fixed.key == c->key; }))
      continue;
    // Registered commands pass the same three checks as fixed ones, so a new flag has to be added
    // to both loops.
    if (c->needsAi && !availability.aiEnabled) continue;
    if (c->needsQuests && !availability.questsEnabled) continue;
    if (c->needsModerator && !availability.isModerator) continue;
    results.push_back(_commandResult(*c));
  }
  return results;
}

// Plain substring search on lower-cased text, with no ranking. "MARK" finds "Import Markdown";
// "pdf " with its blank misses "Export PDF", because nothing follows "pdf" in its title or
// subtitle. An empty query matches every entry.
bool _matches(const PowerBarResult& entry, const QString& query) {
  const QString q = query.toLower();
  return entry.title.toLower().contains(q) || entry.subtitle.toLower().contains(q);
}

}  // namespace qv
