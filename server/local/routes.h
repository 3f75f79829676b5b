#pragma once

// The route tables of the local server, one installer per area.

#include "server/local/call_context.h"

#include <QByteArray>

#include <utility>
#include <vector>

namespace qv {
enum class EventComponent;
enum class NotificationEventGroup;
enum class QuestGoalType;
}

namespace qv::server {

class Store;
struct StoredRecord;

// Sign-in, sessions and the author's own profile.
void installAccountRoutes(Router& router);
// Projects, books, drafts, parts, chapters, scenes and scene texts.
void installManuscriptRoutes(Router& router);
// Teams, members, shared projects, book collaborators and the chat's read marks.
void installTeamRoutes(Router& router);
// Plots and plot-thread cells.
void installPlotRoutes(Router& router);
// Tasks, mentions, notification choices, search, public profiles and the staff's author look-up.
void installMiscRoutes(Router& router);
// Screenplays, seasons, episodes, the series bible and the layouts of comic and picture books.
void installVisualRoutes(Router& router);
// Screenplay files: the Final Draft import and the exports, set with the script face from `fontsPath`
// (the application's font assets; empty: looked up beside the working folder and the program).
void installScreenplayFileRoutes(Router& router, const QString& fontsPath);
// Progress targets, review threads and revisions of screenplays, comics and picture books.
void installCreativeRoutes(Router& router);
// Authors' blogs and the moderated discussion board.
void installSocialRoutes(Router& router);
// Problem reports and support tickets with their comments and attachments.
void installSupportRoutes(Router& router);
// The plain record lists of every other endpoint, from one table.
void installRecordRoutes(Router& router);
// Work that cannot happen on one computer answers "… is not available on this server".
void installUnavailableRoutes(Router& router);

// The lists of the project's picture books, comic books, screenplays and seasons (with their episodes)
// that its tree carries beside its books, by the keys of the project record, in that record's order.
std::vector<std::pair<const char*, QByteArray>> visualListsOfProject(const Store& store, const QString& projectId);

// Tells another author of something the caller did that concerns them, under `component`: stored among
// their notifications and pushed on their notification stream, so that their studio loads its lists
// again. Nothing for the caller themselves or for no author.
void notifyAuthor(CallContext& ctx, const QString& profileId, EventComponent component, const QString& title);
// Whether the author takes the notifications of `group` in the studio, as their notification choices
// say: "In-app" and "Both" do, "Email" and "Off" do not (e-mail is not sent from this server); a group
// with no stored choice counts as both channels.
bool wantsInApp(const Store& store, const QString& profileId, NotificationEventGroup group);
// The caller as another author reads them in a notification: the pen name, else "An author".
QString callerName(const CallContext& ctx);
// A stored author profile as its own author reads it: with the works listed on it, in their order, and
// the author's blog, public or not. Lists the profile has none of stay absent.
Json withOwnProfileLists(const Store& store, Json profile);

// Recounts a draft's chapters and the draft from its scenes.
void recountDraft(Store& store, const QString& draftId);
// Counts a save's new words, and today's word goal once it is met, toward the author's quests.
void countWritingForQuests(Store& store, const QString& profileId, std::int64_t wordsAdded,
                           const std::optional<StoredRecord>& todaysWordGoal);
// Counts what a save added that the studio does not report itself (picture-book and comic pages, comic
// panels, screenplay scenes) toward the author's quests.
void countCreationsForQuests(Store& store, const QString& profileId, QuestGoalType goal, std::int64_t created);

}  // namespace qv::server
