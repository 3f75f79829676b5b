/*
 * Holds the text of the in-app help as string literals and turns it into HelpTopic values. Small
 * helpers convert the literals, two functions supply the longer shortcut tables, and one builder
 * nests everything into a single list. That list is built on first use and then shared read-only
 * by every later call. Readers reach it in three ways: the whole list, a copy filtered by the AI
 * switch, or a single topic looked up by id. The order of the entries matters, because filtering
 * keeps it and the lookup falls back to the first one.
 */
#include "studio/help/help_topics.h"

namespace qv {

namespace {

// Builds one section from literals, so the table below can stay free of conversion calls. The
// parameters don't follow the field order of HelpSection: requiresAi comes first in the struct but
// last here, with a default, because just two sections set it, "AI panels" in the workspace topic
// and "AI API keys" in settings. Steps and screenshot have no default, so a section without them
// must say so with {} and nullptr.
HelpSection section(const char* heading, const char* body, std::initializer_list<const char*> steps,
                    const char* screenshot, bool requiresAi = false) {
  // Filled field by field rather than by one braced list, because steps needs a loop and
  // screenshot is set on a condition. What isn't assigned below keeps its default: an empty step
  // list and an empty optional.
  HelpSection s;
  // This flag hides the section alone. A topic has its own flag that hides it whole, and the two
  // are tested separately in visibleHelpTopics. The sections of the "tools" topic therefore leave
  // this one false and rely on their topic's flag.
  s.requiresAi = requiresAi;
  // The conversion is spelled out as UTF-8 here and for the other texts, since they contain
  // characters such as "—", "⌘" and "•". The literals must therefore reach this call as UTF-8
  // bytes; in another encoding these characters would come out garbled while plain ASCII text
  // still looked right.
  s.heading = QString::fromUtf8(heading);
  // A body arrives as one string, although the table writes it as many adjacent literals, which
  // the compiler joins with nothing in between. A break in the source is thus not a line break in
  // the help: each piece that runs on must end with its own space, and a real break needs "\n".
  // The lone "\n" literal after a line that already ends in "\n" yields the empty line that
  // separates two paragraphs.
  s.body = QString::fromUtf8(body);
  // Steps keep the order of the call, and {} runs the loop zero times, leaving the list empty. A
  // comma decides where a step ends: in "Creating a book" five literals make four steps, because
  // the last two have no comma between them and join into one. Leaving out a comma by mistake
  // would merge two steps without a compile error. Copying into QStrings also matters for
  // lifetime, as the array behind the initializer list ends with the calling expression.
  for (const char* step : steps) s.steps.append(QString::fromUtf8(step));
  // The test is on the pointer, not on the text, so nullptr is the way to say that a section has
  // no picture. Passing an empty literal would instead fill the optional with an empty file name,
  // and code that checks has_value() would take it for a picture. The name is stored as given: no
  // folder is added and nothing checks that the file exists. Names needn't be unique either; two
  // profile sections share "profile_notifications.png".
  if (screenshot) s.screenshot = QString::fromUtf8(screenshot);
  return s;
}

// Makes one row of a shortcut table. Both parts are text for the reader: the keys are not parsed
// here and no key is bound, so editing a row changes the help and leaves the program's real
// shortcuts as they are. Whoever changes a binding elsewhere has to change its row by hand.
HelpShortcut shortcut(const char* keys, const char* description) {
  // Filled by position, keys first and description second. Both are strings, so swapping them,
  // here or in a call, still compiles and would merely show the two texts in each other's place.
  return {QString::fromUtf8(keys), QString::fromUtf8(description)};
}

// Builds one topic. Its parameters follow the field order of HelpTopic, unlike those of section(),
// and none has a default, so each entry in the table states whether it needs AI and passes {} when
// it has no shortcuts. The icon and both lists are taken by value, because the calls pass
// temporaries that can then be moved on into the result.
HelpTopic topic(bool requiresAi, const char* id, HelpTopicIcon icon, const char* title,
                const char* summary, QList<HelpSection> sections, QList<HelpShortcut> shortcuts) {
  // Positional initialisation, so this list must match the order in which HelpTopic declares its
  // fields. The id, title and summary are all QStrings: if two of them changed places in the
  // struct, this would still compile and fill the wrong ones. A new field put in the middle needs
  // a new value at the same place here. The moves hand over the lists and the icon without
  // copying; the parameters aren't read again afterwards.
  return {requiresAi,          QString::fromUtf8(id),     std::move(icon),
          QString::fromUtf8(title), QString::fromUtf8(summary), std::move(sections),
          std::move(shortcuts)};
}

// The shortcut table of the "workspace" topic, kept out of the big table because of its length.
// Its rows are tied to the prose of that topic: the section on writing tools names twelve panels
// and tells the reader that each one's letter is listed below, so a panel added there needs a Ctrl
// / ⌘ + Alt row here. The section on navigating the tree likewise repeats the arrow, Enter, Space,
// F2 and Delete rows.
QList<HelpShortcut> workspaceShortcuts() {
  // Rows stay in this order in the topic. One row may stand for several keys, as "1 … 9" does for
  // nine tabs, and one action may have several rows: Comments can be opened with Shift + C or with
  // Alt + C on top of Ctrl / ⌘. Modifiers tell otherwise equal letters apart, so W alone closes a
  // tab while Alt + W opens World Building. In the literals "\\" is a single backslash for the
  // reader.
  return {
      shortcut("Ctrl / ⌘ + Space", "Open the Command Palette from anywhere"),
      shortcut("Ctrl / ⌘ + \\", "Show or hide the project tree"),
      shortcut("Ctrl / ⌘ + Tab", "Cycle to the next tab"),
      shortcut("Ctrl / ⌘ + Shift + Tab", "Cycle to the previous tab"),
      shortcut("Ctrl / ⌘ + 1 … 9", "Jump to tab 1 through 9"),
      shortcut("Ctrl / ⌘ + W", "Close the active tab"),
      shortcut("Ctrl / ⌘ + F", "Search within the current manuscript"),
      shortcut("Ctrl / ⌘ + Shift + F", "Toggle distraction-free mode"),
      shortcut("Ctrl / ⌘ + Shift + T", "Open Track Changes (also Alt + T)"),
      shortcut("Ctrl / ⌘ + Shift + C", "Open Comments (also Alt + C)"),
      shortcut("Ctrl / ⌘ + Alt + \\", "Collapse or expand the writing-tools toolbar"),
      shortcut("Ctrl / ⌘ + Alt + G", "Open Goals & Insights"),
      shortcut("Ctrl / ⌘ + Alt + Q", "Open the Quest Tracker"),
      shortcut("Ctrl / ⌘ + Alt + A", "Open Scene Tags"),
      shortcut("Ctrl / ⌘ + Alt + W", "Open World Building"),
      shortcut("Ctrl / ⌘ + Alt + L", "Open Timeline Events"),
      shortcut("Ctrl / ⌘ + Alt + C", "Open Comments"),
      shortcut("Ctrl / ⌘ + Alt + T", "Open Track Changes"),
      shortcut("Ctrl / ⌘ + Alt + S", "Open Search"),
      shortcut("Ctrl / ⌘ + Alt + K", "Open Spellcheck"),
      shortcut("Ctrl / ⌘ + Alt + R", "Open Snapshots"),
      shortcut("Ctrl / ⌘ + Alt + ,", "Open toolbar Settings"),
      shortcut("Ctrl / ⌘ + Alt + I", "Open AI Assist"),
      shortcut("Ctrl / ⌘ + Alt + H", "Open AI Chat"),
      shortcut("Ctrl / ⌘ + Alt + D", "Open Read Aloud"),
      shortcut("Ctrl / ⌘ + Alt + B", "Open Copy for Blog"),
      shortcut("Ctrl / ⌘ + Alt + Y", "Open Style Check"),
      shortcut("Esc", "Exit distraction-free mode"),
      shortcut("↑ / ↓", "Move selection in the tree (when focused)"),
      shortcut("Enter / Space", "Open the selected tree item"),
      shortcut("F2", "Rename the selected tree item"),
      shortcut("Delete", "Delete the selected tree item"),
  };
}

// The shortcut table of the "planning" topic. It serves several tools at once, mind maps,
// timelines and boards among them, so a description has to say where its key works: the "Mind
// map:" prefix marks keys of that tool, and the zoom rows name their tools in brackets. Without
// this a reader could expect Tab to add a node on a timeline.
QList<HelpShortcut> planningShortcuts() {
  // "Esc" and "Delete" also occur in the workspace table with other meanings. That is no conflict,
  // since each topic carries its own rows and nothing merges the tables or looks up a row by its
  // keys.
  return {
      shortcut("Tab", "Mind map: add a connected node"),
      shortcut("Double-click", "Mind map: rename a node"),
      shortcut("Enter", "Mind map: save the node you're editing"),
      shortcut("Right-click", "Mind map: select a node's whole branch"),
      shortcut("Ctrl / ⌘ + L", "Mind map: auto-arrange the layout"),
      shortcut("Ctrl / ⌘ + =", "Zoom in (mind map, timeline, board)"),
      shortcut("Ctrl / ⌘ + -", "Zoom out (mind map, timeline, board)"),
      shortcut("Ctrl / ⌘ + 0", "Fit to view (mind map, timeline, board)"),
      shortcut("Esc", "Deselect the current node or item"),
      shortcut("Delete", "Delete the selected node or item"),
  };
}

// Builds the complete list of sixteen topics, the AI ones included; filtering is left to
// visibleHelpTopics. Three rules hold the table together. Ids must be unique, because topicById
// stops at the first match and a second topic with the same id could not be reached through it.
// The first entry doubles as the answer for unknown ids. And nothing called from here may call
// helpTopics(), since that would re-enter the initialisation of its static list, which the
// language leaves undefined.
QList<HelpTopic> buildHelpTopics() {
  // Each entry gives the AI flag, id, icon, title, summary, sections and shortcuts, in that order.
  // A last argument of {} means no shortcuts, and HelpTopicView then leaves the table out;
  // workspace and planning are the two that pass rows. The icon names rely on the implicit
  // conversion from a literal to QString, unlike the texts, so this table would not compile with
  // QT_NO_CAST_FROM_ASCII defined. An id is a lookup key rather than display text: changing a
  // title is harmless to topicById, changing an id breaks callers that use the old one.
  return {
      topic(false, "dashboard", {"dashboard", IconStyle::outlined}, "Dashboard",
            "A read-only overview of your entire writing library at a glance.",
            {
                section("What the Dashboard shows",
                        "The Dashboard gathers statistics from every project you own: how many books, drafts, "
                        "chapters and scenes you have, your word totals, task progress, recent discussion "
                        "activity and your quest progression. They stay current as you write; there is nothing "
                        "to configure.",
                        {},
                        "dashboard_overview.png"),
                section("Refreshing the numbers",
                        "Stats load when you open the Dashboard. If you have been editing in another area and "
                        "want the latest figures, use the refresh button in the header.",
                        {"Open the Dashboard from the navigation rail.", "Tap the refresh icon in the top-right of the header."},
                        nullptr),
                section("Recent activity and the full log",
                        "The Recent Activity panel lists the latest things you did across the studio, each with "
                        "an icon and the time it happened. It is a live preview of the Activity Log, so new "
                        "entries appear as you work.\n"
                        "\n"
                        "To see everything, click View all. The full Activity Log opens with a search field and "
                        "a component filter for narrowing the history to one area. Return to the Dashboard from "
                        "the navigation rail whenever you are done.",
                        {"On the Dashboard, look at the \"Recent Activity\" panel.", "Click \"View all\" to open the full Activity Log.", "Search or filter by component to narrow the history."},
                        "dashboard_activity.png"),
                section("Your quest progress",
                        "While quests are enabled, the Dashboard shows a Quests panel. A level banner at the top "
                        "shows your current level and how far you are from the next one. Below it, cards show "
                        "the quest points you have earned and the quests that are active right now. Open the "
                        "Quests section for the full board and your complete history. The panel hides itself "
                        "when you switch quests off in Settings.",
                        {},
                        nullptr),
            },
            {}),
      topic(false, "projects", {"folder_open", IconStyle::outlined}, "Projects",
            "Browse, search, create and manage your writing projects.",
            {
                section("The project library",
                        "Every book you write lives inside a project. The Projects screen shows your projects as "
                        "cards, with pinned projects surfaced at the top for quick access.",
                        {},
                        "projects_library.png"),
                section("Creating a project",
                        "A project holds one or more books together with everything that belongs to them: world "
                        "building, planning boards, notes and tasks. When you create one you give it a title and "
                        "choose a project type, which decides how the project starts out.\n"
                        "\n"
                        "• Fiction: novels and short stories; starts with world-building folders such as "
                        "Characters, Locations, Society and Nature.\n"
                        "• Screenplay: scripts and series; starts with the same world-building folders as "
                        "Fiction.\n"
                        "• Non-Fiction: essays, memoirs, guides and other factual writing.\n"
                        "• Poetry: collections of poems and verse.\n"
                        "• Other: anything that does not fit the types above.\n"
                        "\n"
                        "The type is a starting point, not a limit. You can change it later in the project's "
                        "edit dialog, and it never restricts which tools you can use in the project: every tool "
                        "is available to every type.",
                        {"Open Projects from the navigation rail.", "Click \"New Project\".", "Give it a title.", "Pick a project type (Fiction, Screenplay, Non-Fiction, Poetry or Other).", "Confirm — it opens ready for its first book."},
                        "projects_new.png"),
                section("Finding a project",
                        "Use the search field at the top of the screen to filter projects by title as you type. "
                        "Pin the projects you return to most so they stay at the top.",
                        {},
                        nullptr),
                section("Creating a book",
                        "You can add a book to a project from the project's details, from the Workspace tree or "
                        "through the Command Palette. Only a title is required; the subtitle and genre are "
                        "optional and can be filled in later from the book's details.",
                        {"Open a project (click its card to see its details).", "Choose \"New Book\".", "Enter a title, and optionally a subtitle and genre.", "Confirm — the book is added to the project, ready for its first draft and chapters in "
                          "the Workspace."},
                        "projects_new_book.png"),
                section("Editing a book's details",
                        "The book details dialog holds the title, subtitle, genre, status, target word count, "
                        "year published, ISBN and description. You can also upload a cover image there. These "
                        "details feed your writing goals and the metadata of your exports. Delete Book removes "
                        "the book and everything in it permanently. Keep the details current and your exports "
                        "stay right.",
                        {"Open the book from the project details or the Workspace tree.", "Choose \"Edit\" to open the book details dialog.", "Update any fields, upload a cover if you like, and save."},
                        "projects_edit_book.png"),
            },
            {}),
      topic(false, "storybook", {"menu_book", IconStyle::outlined}, "Storybooks",
            "Build illustrated storybooks page by page, with reusable visual references and export "
            "previews.",
            {
                section("Create a storybook project",
                        "Storybooks use the Storybook (Picture Book) project type. It keeps the pages, their "
                        "text layout, the illustrations and the visual references of your book together in one "
                        "project, so everything for a page is in reach.",
                        {"Open Projects and choose New project.", "Select the Storybook project type and enter a title.", "Open the project from the Projects list to reach its page workspace."},
                        nullptr),
                section("Lay out pages and illustrations",
                        "Each page holds text and image elements. Place, resize and reorder them with the layout "
                        "controls until the spread reads well. The illustration browser keeps your approved "
                        "assets at hand so you can drop them onto any page.",
                        {},
                        nullptr),
                section("Generate and review art",
                        "Generate candidate artwork for the current page, then approve a candidate, ask for "
                        "variations or reject the ones that miss. Visual references for your characters and "
                        "style keep the art consistent from one page to the next.",
                        {"Open the illustration tools for the current page.", "Add or select visual references before generating when consistency matters.", "Review candidates and approve the image that belongs on the page."},
                        nullptr),
                section("Preview and export",
                        "The storybook preview shows your pages as a reader will turn them. When you are ready "
                        "to publish, the PDF and EPUB export previews show exactly how each format will look "
                        "before the file is written.",
                        {},
                        nullptr),
            },
            {}),
      topic(false, "comic-book", {"dashboard_customize", IconStyle::outlined}, "Comic Books",
            "Compose comic pages with panels, lettering elements, reading order, and export previews.",
            {
                section("Create a comic book project",
                        "Comic books use the Comic Book project type. Its documents are made of spreads and "
                        "pages, and each page holds panels and the lettering elements placed on them.",
                        {"Open Projects and choose New project.", "Select the Comic Book project type and enter a title.", "Open the project to use the comic page editor and page rail."},
                        nullptr),
                section("Build pages and panels",
                        "The page rail lists every page of the document; select one to edit it. Add panels to "
                        "the page, select a panel to work on it, and drag or resize its frame to shape the "
                        "layout. Panel templates give you common page grids in one step.",
                        {},
                        nullptr),
                section("Add lettering and references",
                        "Elements sit either on a panel or directly on the page. Use the Script line composer to "
                        "write dialogue, captions, sound effects and page text, and it creates the matching "
                        "elements for you.\n"
                        "\n"
                        "The inspector sets which panel an element belongs to, its place in the reading order "
                        "and how it is presented. Character and style references keep recurring figures and the "
                        "look of the book consistent across pages.",
                        {},
                        nullptr),
                section("Preview and export",
                        "Preview the finished reading order before exporting. Comic output supports PDF and "
                        "EPUB, along with a print-cover PDF option for print-oriented workflows.",
                        {},
                        nullptr),
            },
            {}),
      topic(false, "screenplay", {"theaters", IconStyle::outlined}, "Screenplays and series",
            "Write structured scripts, organize episodes, and exchange FDX, PDF, Fountain, Markdown, "
            "or DOCX files.",
            {
                section("Writing a script",
                        "The Script workspace is built from paragraph elements such as Scene Heading, Action, "
                        "Character and Dialogue. Each element is laid out by the active screen or stage profile, "
                        "so margins and capitals follow the format for you.\n"
                        "\n"
                        "Press Enter to start the next element; the studio picks the type that usually follows. "
                        "Tab and Shift+Tab cycle the current element's type. The Screenplay Element Labels "
                        "setting shows or hides the element names beside the text.",
                        {},
                        nullptr),
                section("Series tools",
                        "For a series, episodes are grouped by season in the left rail. The Season Board shows "
                        "each episode's status, page count, logline, and story and production notes. The Series "
                        "Bible holds what stays true across episodes; an episode note is promoted into it only "
                        "when you choose to, and it records its source episode.",
                        {},
                        nullptr),
                section("Beat board",
                        "The beat board groups your scene headings into Outline, Draft, Revised and Final "
                        "columns, read from each block's metadata. Edit a card's tag or summary in place, move "
                        "it to another column through its status menu, or jump straight to the source block in "
                        "the script. Board edits are written back to the script.",
                        {},
                        nullptr),
                section("Import and export",
                        "Import FDX files from the start screen or the toolbar; Fountain, Markdown and DOCX "
                        "scripts can be imported the same way. When an FDX file uses styles the studio does not "
                        "recognise, you map each of them to one of the studio's elements before anything is "
                        "saved, so nothing lands in the wrong place.\n"
                        "\n"
                        "Export to FDX and PDF, or locally to Fountain, Markdown and DOCX through a save dialog. "
                        "FDX exports list any warnings about what could not be carried over. A failed export "
                        "leaves your script untouched and offers Try again, so you can fix the cause and repeat "
                        "it.",
                        {},
                        nullptr),
                section("Review and history",
                        "Leave comments on the whole document or on a single block, and reply in threads. "
                        "Resolve a thread when it is settled, or reopen it if the question comes back later.\n"
                        "\n"
                        "Snapshots are taken automatically when you save, and you can take named manual "
                        "snapshots before big changes. Inspect any snapshot to read the script as it was, or use "
                        "Copy payload to take its content elsewhere, for example into a bug report or another "
                        "script.",
                        {},
                        nullptr),
                section("Creative progress",
                        "The Creative progress card counts the words you author so they feed your daily goals "
                        "and quests. Scripts and comics can also track format-local targets, such as pages or "
                        "panels, set from the card's menu. The card updates every time you save. Nothing needs "
                        "to be started or stopped.",
                        {},
                        nullptr),
            },
            {}),
      topic(false, "workspace", {"edit_note", IconStyle::outlined}, "Workspace",
            "Your main writing environment: project tree, tabbed splittable editor, and a context "
            "toolbar of writing tools.",
            {
                section("The three panes",
                        "The Workspace has three panes: the project tree on the left, the tabbed editor in the "
                        "centre, and the context toolbar on the right with the writing tools for the active tab.",
                        {},
                        "workspace_overview.png"),
                section("The tree: Books, World Building and Planning",
                        "The project tree is made of three stacked sections, each with its own kind of content. "
                        "Together they hold everything in the current project, and each scrolls on its own when "
                        "it grows long.\n"
                        "\n"
                        "• Books: every book with its drafts, chapters and scenes, in reading order.\n"
                        "• World Building: nested folders of world entries, pre-filled with starter folders for "
                        "fiction and screenplay projects.\n"
                        "• Planning: Mind Maps, Research Boards, Timelines, Plots and Notes.\n"
                        "\n"
                        "Each section has a header you can click to collapse it when you want to focus on the "
                        "others. Drag the dividers between sections to give more room to the one you are using; "
                        "the layout stays as you leave it, even after you close the studio and open it again.",
                        {},
                        "workspace_tree.png"),
                section("Navigating the tree",
                        "Click an item to open it in a tab. When the tree has focus, the arrow keys move the "
                        "selection, Enter or Space opens the selected item, F2 renames it and Delete deletes it. "
                        "You can also collapse the whole tree to give the editor the full width.",
                        {"Click a chapter or scene to open it as a tab.", "Collapse a section header, or drag a divider, to focus on one section.", "Press Ctrl / ⌘ + \\ to hide or show the whole tree."},
                        nullptr),
                section("Tabs and splitting",
                        "Every document you open becomes a tab in the editor. Drag a tab to the side of the "
                        "editor to split it and work on two documents at once. Use the tab shortcuts to cycle "
                        "through tabs, jump straight to tabs 1 to 9, or close the active tab without reaching "
                        "for the mouse.",
                        {},
                        "workspace_split.png"),
                section("Writing tools (context toolbar)",
                        "When a manuscript tab is active, the rail on the right offers its writing tools: Goals "
                        "& Insights, Quest Tracker, Read Aloud, Style Check, Scene Tags, World Building, "
                        "Timeline Events, Comments, Track Changes, Search, Spellcheck and Snapshots.\n"
                        "\n"
                        "Each panel opens and closes with Ctrl / ⌘ + Alt and its letter, listed in the shortcuts "
                        "below. Collapse the whole toolbar when you want more room for the page. The toolbar "
                        "remembers which panel was open for each tab.",
                        {},
                        "workspace_tools.png"),
                section("AI panels",
                        "The same rail also offers AI Assist, for drafting and brainstorming in place, and AI "
                        "Chat, for talking to your story bible or interviewing a character.",
                        {},
                        nullptr, true),
                section("Distraction-free writing",
                        "Toggle distraction-free mode to hide the surrounding chrome and focus on the page. "
                        "Press Escape to leave it at any time.",
                        {"Press Ctrl / ⌘ + Shift + F to enter distraction-free mode.", "Press Escape to exit."},
                        nullptr),
            },
            workspaceShortcuts()),
      topic(false, "tasks", {"check_box", IconStyle::outlined}, "Tasks",
            "A Kanban board for tracking the work on a project.",
            {
                section("The task board",
                        "Tasks are organised into three columns — To Do, In Progress and Completed. Drag a card "
                        "between columns to change its status as you work.",
                        {},
                        "tasks_board.png"),
                section("Creating and editing tasks",
                        "Add a task to any column, then open it to edit its title, notes and details.",
                        {"Click \"New Task\" (or the add control on a column).", "Enter a title and any details, then save.", "Drag the card to In Progress or Completed as the work moves along."},
                        nullptr),
            },
            {}),
      topic(false, "planning", {"account_tree", IconStyle::outlined}, "Planning",
            "Visual tools for structuring your story: mind maps, timelines, research boards, plot "
            "grids and notes.",
            {
                section("Mind maps",
                        "A mind map lays out nodes on an infinite canvas. Select a node and drag it anywhere; "
                        "double-click to rename it and press Enter to save. Right-click selects a node's whole "
                        "branch. Press Tab to add a connected node and Delete to remove the selection. "
                        "Auto-arrange tidies the layout, and zoom and fit keep the whole map in view. Every "
                        "change is saved as you make it.",
                        {},
                        "planning_mindmap.png"),
                section("Timelines",
                        "A timeline runs in one of two modes. Timestamp mode places events on real dates and "
                        "times; Numeric mode uses plain numbers with an optional prefix and suffix, such as "
                        "\"Year \" or \" AE\". The mode is locked once the first event is added, so choose it "
                        "when you create the timeline. Numeric mode suits invented calendars and ages that real "
                        "dates cannot express.\n"
                        "\n"
                        "Each event has a start and an optional end, and can link to scenes and world entries, "
                        "so you can jump from an event to the text or the character it concerns. Events sit in "
                        "named lanes or in Main; events that overlap in time stack so each stays readable. When "
                        "the Main lane is empty it is hidden, and a device setting decides whether it shows "
                        "anyway.\n"
                        "\n"
                        "The axis labels only the bounds of the timeline, the start of each event and the end of "
                        "each range, so the scale stays uncluttered. Create an event from the toolbar, click it "
                        "to edit, or drag it along the axis to move it. Pan by dragging the background, zoom in "
                        "and out, and use fit to bring every event into view again after you have wandered off "
                        "along the axis.",
                        {},
                        "planning_timeline.png"),
                section("Research boards",
                        "A research board is a freeform canvas for images, notes and references. Zoom to focus "
                        "on a cluster, press Escape to deselect and Delete to remove items.",
                        {},
                        "planning_research.png"),
                section("Plot grids and notes",
                        "The plot grid tracks each story thread across your chapters. Notes hold everything "
                        "else; organise them in folders of several levels and reorder them by dragging.",
                        {},
                        nullptr),
            },
            planningShortcuts()),
      topic(false, "collaboration", {"groups", IconStyle::outlined}, "Collaboration",
            "Teams, shared books and team tasks.",
            {
                section("Teams and sharing",
                        "The Collaboration area gathers the teams you own or have joined, the tasks of those "
                        "teams, and the books you share with others as well as the books others share with you.",
                        {},
                        "collaboration_overview.png"),
                section("Inviting people to a team",
                        "Invite people by email or pen name. An invitation sent to an email that has no account "
                        "yet waits, and links itself when that person signs up. Members can leave any time.",
                        {"Open a team you own.", "Choose to add a member and enter their email or pen name.", "Set their role and send the invitation."},
                        nullptr),
                section("Real-time team chat",
                        "Every team has one live chat. The chat buttons at the bottom of the navigation rail "
                        "open it, with the message history and a members panel beside it. Messages arrive "
                        "instantly for everyone in the team, and the chat reconnects automatically if your "
                        "connection drops for a moment. Unread messages are marked on the button.",
                        {"Click your team's chat button in the navigation rail.", "Type in the \"Message the team…\" box.", "Press Enter or the send button — teammates see it in real time."},
                        "collaboration_chat.png"),
                section("Sharing a book",
                        "Share a single book with chosen people from its details page, without sharing the rest "
                        "of the project. Editors can change the book; Viewers can read it. The books you share, "
                        "and who has access to each, are listed in Collaboration so you can keep track. You can "
                        "change someone's access or remove it at any time.",
                        {"Open the book you want to share and go to its details page.", "Invite a collaborator by email or pen name.", "Choose their access — Editor or Viewer — and send the invite.", "Track shared books and their collaborators under \"Books I'm Sharing\" in Collaboration."},
                        "collaboration_sharing.png"),
                section("Books shared with you",
                        "Books that others share with you are listed with their owner and your role. A new share "
                        "shows as Pending until you accept it. Open an accepted book to work on it in the "
                        "Workspace, or leave it when you no longer need access. Your own projects are never "
                        "affected by what you do in a shared book, and the owner keeps full control of it.",
                        {"Go to Collaboration and find the \"Shared with Me\" section.", "Click \"Accept\" on a pending invitation.", "Click \"Open\" to edit the book in the Workspace.", "Use \"Leave\" to remove yourself from a book you no longer need."},
                        "collaboration_shared_with_me.png"),
            },
            {}),
      topic(false, "social", {"public", IconStyle::outlined}, "Social",
            "Connect with other authors, join discussions and publish a blog.",
            {
                section("Authors and discussions",
                        "Browse other authors by genre, follow the ones you like and keep favourites close. The "
                        "Discussions tab holds posts from the community, each with its own comments. Start your "
                        "own discussion any time.",
                        {},
                        "social_authors.png"),
                section("Moderation: posts and comments are reviewed first",
                        "Every discussion post and every comment goes into a pending queue before it appears to "
                        "others. A moderator reviews it and approves or rejects it, so it is normal for your "
                        "post to wait a little before it shows up; nothing is wrong. Comments follow the same "
                        "path as posts, so a reply also appears only after it has been approved.\n"
                        "\n"
                        "Moderators see a Moderation tab in Social. It has two queues, Posts and Comments, and "
                        "each item there can be read in full and then approved or rejected with one click.",
                        {},
                        "social_moderation.png"),
                section("Setting up your blog",
                        "Your blog is your own public space on the platform. Create it with a title and, if you "
                        "like, a short description. You can change the title, the description and the blog's "
                        "address (its slug) at any time afterwards. Readers find it from your public profile.",
                        {"Open Social and go to My Blog.", "Give your blog a title (and optionally a description).", "Create it — you can edit these settings and the slug anytime."},
                        "social_blog_setup.png"),
                section("Writing and publishing blog posts",
                        "Blog posts open as editor tabs in the Workspace, so you write them with the same editor "
                        "and writing tools as your manuscripts, with formatting, spellcheck and the rest. A new "
                        "post starts untitled and stays a draft until you publish it.\n"
                        "\n"
                        "Use the publish toggle to make a post public, and toggle it off to take it down again. "
                        "Reopen a post at any time to edit it, or delete it. Unlike discussion posts, blog posts "
                        "are not moderated: they appear to readers as soon as you publish them. Each post keeps "
                        "its own address on your blog.",
                        {"In My Blog, choose \"New Post\" — it opens in the Workspace editor.", "Give the post a title and write your content.", "Toggle Publish when it is ready; toggle it off to unpublish.", "Reopen a post to edit it, or delete it if you no longer need it."},
                        "social_blog_post.png"),
            },
            {}),
      topic(false, "quests", {"emoji_events", IconStyle::outlined}, "Quests",
            "Optional gamification that rewards your writing with quest points and levels.",
            {
                section("How quests work",
                        "Writing activities such as adding words, finishing scenes or meeting goals earn quest "
                        "points, and points raise your level. The header shows your level and your points.",
                        {},
                        "quests_overview.png"),
                section("Leaderboard and history",
                        "Switch between the tabs of the Quests section to see your rank on the leaderboard and "
                        "the history of quests you completed. If you prefer to write without them, switch "
                        "gamification off in Settings.",
                        {},
                        nullptr),
            },
            {}),
      topic(true, "tools", {"auto_awesome", IconStyle::outlined}, "Tools",
            "Standalone AI-powered helpers for your writing.",
            {
                section("AI Editor",
                        "Paste or pull in manuscript text and have the AI rewrite, tighten or enhance it, then "
                        "bring the result back into your work.",
                        {},
                        "tools_ai_editor.png"),
                section("Name Generator",
                        "The Name Generator suggests names for characters, places, organizations and titles. "
                        "Choose the name type, then one of thirteen genres: Fantasy, Dark/Epic Fantasy, Science "
                        "Fiction, Space Opera, Horror, Historical Fiction, Mystery, Romance, Thriller, "
                        "Steampunk, Cyberpunk, Western or Mythology.\n"
                        "\n"
                        "Add an optional setting to steer the flavour, pick a gender (Any, Male, Female or "
                        "Neutral) and how many names you want: 5, 10, 15 or 20. Copy any name with one click. "
                        "Earlier results stay in the history, and a name you like can be saved straight into the "
                        "matching World Building folder. The generator never repeats a name from the same batch.",
                        {"Open Tools and choose the Name Generator.", "Set the name type, genre, optional setting, gender and count.", "Generate, then copy names or save ones you like to World Building."},
                        "tools_name_generator.png"),
                section("Cover Art Generator",
                        "The Cover Art Generator creates cover images for your books. Choose an art style "
                        "(Illustrated, Photorealistic, Watercolor, Oil Painting, Digital Art, Minimalist, "
                        "Vintage or Cinematic), a colour palette and a size: Portrait, Square or Landscape. You "
                        "can also ask for a matching back cover in the same style, to go with the front.\n"
                        "\n"
                        "The book selector starts at None; pick a book to apply the result to it as its front or "
                        "back cover. Past results stay in the history, so you can compare versions side by side "
                        "and apply an earlier one later without generating it again.",
                        {"Open Tools and choose the Cover Art Generator.", "Pick the book from the book selector so the cover can be applied to it (or leave it on "
                          "\"None\").", "Choose an art style, palette and size, then generate.", "Use \"Set as Front Cover\" (or Back Cover) to apply it to the selected book."},
                        "tools_cover_generator.png"),
                section("Manuscript analysis",
                        "Manuscript analysis runs a statistical pass over a manuscript and reports on its "
                        "pacing, the length of its chapters and scenes, and its readability, so you can see "
                        "where the text drags or rushes.",
                        {},
                        nullptr),
            },
            {}),
      topic(false, "import_export", {"import_export", IconStyle::outlined}, "Import & Export",
            "Bring work in from other apps and publish it out to standard formats.",
            {
                section("Importing",
                        "Import a Scrivener project (.scriv or .zip), a Markdown file (.md) or a Word document "
                        "(DOCX). Choose the card for your format and pick the file; each import becomes a new "
                        "book in the active project. The original file is never changed.",
                        {"Open Import & Export.", "Pick the card that matches your source format.", "Choose the file and confirm the import."},
                        "import_export_import.png"),
                section("Scrivener import: how your binder is mapped",
                        "A Scrivener 3 binder becomes one book in your project, and the structure you built in "
                        "the binder is kept as far as the studio's own structure allows. The Draft folder "
                        "becomes the book itself: each folder inside it becomes a chapter, and each text "
                        "document in a folder becomes a scene of that chapter. Loose text documents directly in "
                        "the Draft folder are gathered into a first chapter. Synopses become scene notes, and "
                        "word counts are kept, so your progress statistics are right from the first day.\n"
                        "\n"
                        "The Front Matter folder becomes the book's front-matter pages, matched by their titles; "
                        "a page that appears twice is imported once and the repeat is dropped. Pages whose "
                        "titles match nothing the studio knows are skipped. The text documents of the Research "
                        "folder become a research board named after the book.\n"
                        "\n"
                        "Everything else in the binder, the Trash included, is skipped. Two toggles in the "
                        "import dialog decide whether the front matter and the research board are imported at "
                        "all, so you can bring in just the manuscript if you prefer. Nothing is written until "
                        "you confirm, and the original project is only read, never changed.",
                        {"Open (or create) the project the book should land in.", "Choose the Scrivener card and select your .scriv folder or .zip.", "Set the book title and draft name, and toggle front matter / research on or off.", "Confirm — chapters, scenes, front matter and a research board are created for you."},
                        "import_export_scrivener.png"),
                section("Exporting",
                        "Export a book to EPUB, PDF or Word (DOCX). Pick the export card for the format you need "
                        "and follow the prompts to generate the file.",
                        {},
                        "import_export_export.png"),
                section("Front matter and back matter pages",
                        "The export dialog lists the book's front-matter and back-matter pages as a checklist. "
                        "Pages that are enabled on the book start ticked; untick any you want to leave out of "
                        "this export. Ticking or unticking here changes only this export, not the book itself.\n"
                        "\n"
                        "Front matter, such as the title page, copyright page, dedication and table of contents, "
                        "is placed before the story, and back matter, such as acknowledgements and the author's "
                        "note, after it. Besides the standard pages you can include blank pages and custom pages "
                        "you wrote yourself. When a book has no front or back matter, the dialog shows a note "
                        "instead of the checklist, explaining where the pages can be added. The same pages serve "
                        "EPUB, PDF and Word exports, so you set them up once for every format.",
                        {"Open the export card for your format (EPUB, PDF or Word).", "Review the front/back matter checklist and tick the pages to include.", "Generate the file — front matter leads, chapters follow, back matter closes it out."},
                        "import_export_matter.png"),
            },
            {}),
      topic(false, "profile", {"person_outline", IconStyle::round}, "Profile",
            "Edit your author profile and choose how you are notified.",
            {
                section("Opening your profile",
                        "Your profile card sits at the bottom of the navigation rail. Click it and choose Edit "
                        "Profile from its menu. The dialog that opens has two tabs: Profile for your public "
                        "details and Notifications for how you hear about events.",
                        {"Click your profile card at the bottom of the navigation rail.", "Choose \"Edit Profile\" from the menu.", "Switch between the Profile and Notifications tabs at the top of the dialog."},
                        "profile_edit.png"),
                section("Editing your details",
                        "On the Profile tab you set your pen name, avatar, bio and website. The Public profile "
                        "switch decides whether other authors can discover you in Social. Changes on this tab "
                        "are applied only when you press Save, so you can back out by closing the dialog.",
                        {"Tap the avatar to upload a new picture.", "Update your pen name, bio and website as needed.", "Turn \"Public profile\" on to be discoverable in Social, or off to stay private.", "Press Save to apply your changes."},
                        "profile_edit_info.png"),
                section("Published works",
                        "List your published works on your public profile. Each has a title and, optionally, a "
                        "genre, year, short description and purchase link. Add, edit or remove works in the "
                        "list, then save the profile to keep the changes.",
                        {"On the Profile tab, scroll to Published Works and choose \"Add\".", "Fill in the title and any optional details, then confirm.", "Edit or delete existing works from the list at any time.", "Press Save to keep your changes."},
                        "profile_works.png"),
                section("Notification settings",
                        "The Notifications tab decides how you hear about what happens around your work. For "
                        "each kind of event you choose whether it reaches you in the app, through the bell in "
                        "the title bar, by email, or both.\n"
                        "\n"
                        "Your choices are saved the moment you make them; there is no Save button to press. They "
                        "belong to your account, so they follow you to every device you sign in on.",
                        {},
                        "profile_notifications.png"),
                section("Choosing a channel for each event",
                        "Events are grouped into three kinds, each listed with a short description: Team "
                        "membership, Book collaboration and Task assignments. For each group you pick one of "
                        "four choices: Both delivers in the app and by email, In-app only rings the bell, Email "
                        "only sends a message, and Off stays silent.\n"
                        "\n"
                        "New accounts start with Both for every group, so nothing is missed until you decide "
                        "otherwise. Change a group whenever your needs change.",
                        {"Open Edit Profile and switch to the Notifications tab.", "For each event group, pick Both, In-app, Email or Off.", "Your choice takes effect right away — email needs a verified address on your account to "
                          "arrive."},
                        "profile_notifications.png"),
            },
            {}),
      topic(false, "settings", {"settings", IconStyle::outlined}, "Settings",
            "Personalise the app and manage your preferences.",
            {
                section("Appearance and behaviour",
                        "Settings control the colour scheme, the accent colour, the style of the workspace "
                        "tree's sections, the auto-save delay and whether quests are switched on. Each takes "
                        "effect at once.",
                        {},
                        "settings_overview.png"),
                section("Colour schemes",
                        "Five colour schemes are built in: Classic, Warm Graphite, Sepia Study, Forest Ink and "
                        "Plum Dusk. Choosing one recolours the whole app at once, without closing your tabs or "
                        "losing the state of your editors. Your choice is stored with your account, so it "
                        "follows you to other devices. Text stays readable in every scheme.",
                        {"Open Settings.", "On the Theme card, tap the scheme you want.", "The whole app recolours instantly — no restart needed."},
                        "settings_theme.png"),
                section("Creating a custom colour scheme",
                        "The scheme editor lets you set all seventeen theme colours, arranged in five groups: "
                        "backgrounds, surfaces, structure, text and accents. A live preview shows the result as "
                        "you go, with the tree, an editor page and the dialogs side by side. Every custom scheme "
                        "starts from one of the built-in schemes.\n"
                        "\n"
                        "Your schemes appear as cards on the Theme card, where you can apply, edit or delete "
                        "them. Editing the active scheme recolours the app live, so you can judge each change in "
                        "place.",
                        {"On the Theme card, choose \"Create custom\" (or edit an existing custom scheme).", "Give the scheme a name and pick a built-in scheme to start from.", "Adjust any of the colour swatches; watch the preview update.", "Save. The scheme is added to your Theme card, ready to apply."},
                        "settings_theme_editor.png"),
                section("Sharing colour schemes",
                        "Turn on the Public switch of a scheme to share it with other authors. Shared schemes "
                        "appear in a gallery that every author can browse and search by name. Turning the switch "
                        "off again removes your scheme from the gallery; copies that others already saved stay "
                        "theirs.\n"
                        "\n"
                        "When you find one you like, save a private copy to your own list; the original stays "
                        "with its author, and your copy is yours to change. The gallery is ordered by "
                        "popularity, and each scheme shows how many authors use it, so the favourites are easy "
                        "to find.",
                        {"When creating or editing a scheme, turn on the \"Public\" toggle to share it.", "To use someone else's scheme, tap \"Browse shared schemes\" on the Theme card.", "Search by name, then choose \"Save a copy\" to add it to your list.", "Apply or edit your copy like any other custom scheme."},
                        "settings_shared_schemes.png"),
                section("AI API keys",
                        "Add your own keys for cloud AI providers (Anthropic, OpenAI, Gemini) or connect local "
                        "model servers (LM Studio, Ollama). Then choose which provider serves each AI tool. Keys "
                        "are kept securely on your account.",
                        {},
                        "settings_api_keys.png", true),
                section("Offline cache",
                        "On desktop you can see how much space the offline cache uses and clear it if needed.",
                        {},
                        nullptr),
            },
            {}),
      topic(false, "activity_log", {"history", IconStyle::outlined}, "Activity Log",
            "An audit trail of actions across your account.",
            {
                section("Reviewing activity",
                        "The Activity Log lists time-stamped events for everything done across your account. "
                        "Filter by component to see one area, or search to find a particular action.",
                        {},
                        "activity_log.png"),
            },
            {}),

  };
}

}  // namespace

// The single way to the list, for outside callers as well as for the two functions below. It
// returns every topic regardless of the AI switch, so a caller that shows topics to the user
// should start from visibleHelpTopics instead.
const QList<HelpTopic>& helpTopics() {
  // A local static is initialised on the first call, and the language guarantees that this happens
  // once even if several threads arrive together. Start-up does not pay for converting all the
  // texts, and code that runs during the initialisation of other globals still gets a finished
  // list, which a global variable in this file could not promise. The const matters as well:
  // topicById hands out references into this list, and an append or removal could leave them
  // dangling.
  static const QList<HelpTopic> topics = buildHelpTopics();
  // Returned by reference, so no call copies the list and the addresses of its topics stay the
  // same from call to call. They remain valid until static objects are destroyed at program exit.
  return topics;
}

// Returns the topics to show for the given state of the AI switch, in table order. The result is a
// separate value that belongs to the caller and reflects the switch at the time of the call; when
// the switch changes, the caller has to ask again. With AI off two levels are filtered: whole
// topics by their own flag, then single sections inside the topics that remain.
QList<HelpTopic> visibleHelpTopics(bool aiEnabled) {
  // With AI on nothing is left out, so the whole list is returned as it is. Copying a QList shares
  // its data until one side is modified, which makes this cheap, and a caller that changes its
  // copy doesn't touch the shared list.
  if (aiEnabled) return helpTopics();
  // Filled with kept topics rather than copied and thinned out, because the source list is const
  // and removing entries while looping over a copy would need extra care with iterators.
  QList<HelpTopic> visible;
  // Inside this loop the name topic means the loop variable and hides the helper function topic()
  // above; the inner loop does the same to section(). Neither helper can be called by its plain
  // name in there.
  for (const HelpTopic& topic : helpTopics()) {
    // Tested before anything is copied. In the present table this drops "tools" alone. Its
    // sections carry no flag of their own, so without this line they would pass the section test
    // below and the topic would appear in full.
    if (topic.requiresAi) continue;
    // The whole topic is copied first and just its sections are rebuilt. Id, icon, title, summary
    // and shortcuts come along unchanged, and so would a field added to HelpTopic later, without
    // an edit here. Strings and lists share their data with the original, so little is really
    // copied at this point.
    HelpTopic copy = topic;
    // Empties the list in the copy. Because QList detaches before it changes shared data, the
    // sections of the original topic stay in place, and the loop below depends on that when it
    // reads them back.
    copy.sections.clear();
    // Reads from the original topic, not from the copy, whose list has just been emptied. Sections
    // that pass are appended in their old order.
    for (const HelpSection& section : topic.sections) {
      // For the present table this leaves out one section each in two topics: workspace goes from
      // seven sections to six without "AI panels", and settings from six to five without "AI API
      // keys". Topics without flagged sections end up with the same sections as before. A topic
      // that lost every section this way would still be listed, with its title and summary, so a
      // topic that consists of AI content should set its own flag instead.
      if (!section.requiresAi) copy.sections.append(section);
    }
    // The copy isn't used again in this round, so its contents can be moved into the result. The
    // next round declares a fresh one.
    visible.append(std::move(copy));
  }
  // With AI off this holds fifteen topics instead of sixteen, and positions after the gap move up
  // by one: "import_export" has index 12 in the full list and 11 here. An index taken from one
  // list therefore doesn't fit the other; use the id to carry a selection across a change of the
  // switch.
  return visible;
}

// Finds a topic by id and returns a reference to the shared entry, which the caller may keep
// without copying, as the list lives until program exit. The call has no failure result. A caller
// that must know whether the id existed can compare the id of the returned topic with the one it
// asked for.
const HelpTopic& topicById(const QString& id) {
  // Searches the full list, not the filtered one. The id "tools" is found even while AI is off,
  // and "workspace" comes back with its AI section included. Where the switch must be respected,
  // look for the id in the result of visibleHelpTopics. A linear scan is enough for sixteen
  // entries; "settings", for instance, is found at the fifteenth comparison.
  for (const HelpTopic& topic : helpTopics()) {
    // The comparison is exact and case-sensitive. Ids don't share one style of separator: it is
    // "comic-book" with a hyphen but "import_export" and "activity_log" with an underscore, so
    // "import-export" would miss and end in the fallback.
    if (topic.id == id) return topic;
  }
  // An unknown or empty id leads to the first topic, at present "dashboard", so a help link with
  // an outdated id still opens a page. Moving another topic to the top of the table changes this
  // fallback as well. front() requires a list that isn't empty, which holds as long as
  // buildHelpTopics returns at least one topic.
  return helpTopics().front();
}

}  // namespace qv
