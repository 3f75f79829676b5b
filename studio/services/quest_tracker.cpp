/*
 * Turns studio events into goal reports for the server and passes the completions that come back
 * to the subscribers of a bus. The path from listen() maps an event to a goal and reports it in
 * the background, while flushPending() fetches completions on request; both publish on the same
 * bus. Nothing is sent until setClientSource() has supplied a source that yields a client.
 */
#include "studio/services/quest_tracker.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "studio/events/collaboration_events.h"
#include "studio/events/manuscript_events.h"
#include "studio/events/planning_events.h"
#include "studio/events/tool_events.h"

#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace qv {

// The number goes up before delivery, so a callback that reads lastEventNumber() sees the number
// of the publication it is handling.
void QuestCelebrationBus::publish(const QuestCompletion& completion) {
  ++m_counter;
  // A copy: a subscriber may subscribe or cancel while it is called.
  const std::vector<Entry> entries = m_entries;
  for (const Entry& entry : entries) {
    // The flag is read at the moment of the call, so a subscriber cancelled by an earlier one in
    // this round is skipped, while one added during the round first hears the next publication.
    if (*entry.active) (*entry.callback)(completion);
  }
  std::erase_if(m_entries, [](const Entry& e) { return !*e.active; });
}

AppEventSubscription QuestCelebrationBus::subscribe(Callback callback) {
  auto active = std::make_shared<bool>(true);
  // The callback sits behind a shared pointer, so the copy made in publish() shares it and keeps
  // it alive while it runs, even if m_entries changes.
  m_entries.push_back({active, std::make_shared<const Callback>(std::move(callback))});
  return AppEventSubscription(active);
}

QuestCelebrationBus& questCelebrationBus() {
  static QuestCelebrationBus bus;
  return bus;
}

QuestTracker::QuestTracker(AppEventBus& events, QuestCelebrationBus& celebrations)
    : m_events(events), m_celebrations(celebrations) {}

std::optional<QuestGoalType> QuestTracker::_goalTypeFor(const AppEvent& event) {
  static const std::unordered_map<std::type_index, QuestGoalType> goals = {
      {typeid(SprintCompletedEvent), QuestGoalType::sprintsCompleted},
      {typeid(AiDraftAcceptedEvent), QuestGoalType::aiDraftsAccepted},
      {typeid(SceneSnapshotCreatedEvent), QuestGoalType::snapshotsCreated},
      {typeid(PlotCreatedEvent), QuestGoalType::plotsCreated},
      {typeid(TimelineCreatedEvent), QuestGoalType::timelinesCreated},
      {typeid(DiscussionPostCreatedEvent), QuestGoalType::discussionPosts},
      {typeid(DocxExportedEvent), QuestGoalType::exportsCompleted},
      {typeid(PdfExportedEvent), QuestGoalType::exportsCompleted},
      {typeid(EpubExportedEvent), QuestGoalType::exportsCompleted},
      {typeid(SceneCommentCreatedEvent), QuestGoalType::commentsCreated},
      {typeid(WorldNodeCreatedEvent), QuestGoalType::worldNodesCreated},
      {typeid(ResearchBoardCreatedEvent), QuestGoalType::researchBoardsCreated},
      {typeid(MindMapCreatedEvent), QuestGoalType::mindMapsCreated},
      {typeid(SceneCreatedEvent), QuestGoalType::scenesCreated},
      {typeid(DraftCreatedEvent), QuestGoalType::draftsCreated},
      {typeid(ChapterCreatedEvent), QuestGoalType::chaptersCreated},
  };
  // Kept out of the table because the class alone does not decide here: the event's content does.
  if (typeid(event) == typeid(TaskUpdatedEvent)) {
    // Only the save that moves the task into "completed": re-saving a completed task counts nothing.
    if (static_cast<const TaskUpdatedEvent&>(event).completesTask()) return QuestGoalType::tasksCompleted;
    return std::nullopt;
  }
  const auto found = goals.find(typeid(event));
  if (found == goals.end()) return std::nullopt;
  return found->second;
}

// An unset source, a null answer and a throw all come out as null, so callers have one case to
// test.
Client* QuestTracker::client() const {
  if (!m_client) return nullptr;
  try {
    return m_client();
  } catch (...) {
    return nullptr;
  }
}

void QuestTracker::listen() {
  m_subscriptions.push_back(m_events.subscribe([this](const AppEventPtr& event) {
    if (!event) return;
    const std::optional<QuestGoalType> goal = _goalTypeFor(*event);
    if (!goal) return;
    // Runs up to its first wait inside the post; it catches every failure itself, so nothing reaches
    // the code that fired and no line is written.
    startBackground(QStringLiteral("reporting a quest action"), report(*goal));
  }));
}

QCoro::Task<void> QuestTracker::report(QuestGoalType goal) {
  try {
    // Looked up for each report, so a client that appears later is used from the next event on.
    Client* c = client();
    if (!c) co_return;
    const std::vector<QuestCompletion> completions = co_await c->quest.recordAction(goal, 1);
    for (const QuestCompletion& completion : completions) m_celebrations.publish(completion);
  } catch (...) {
    // Not counted: no message, no retry, no queue.
  }
}

QCoro::Task<void> QuestTracker::flushPending() {
  if (m_busy) co_return;
  // Set before the first wait, so a second call made during the fetch returns at once and the same
  // completions are not fetched twice in parallel.
  m_busy = true;
  try {
    if (Client* c = client()) {
      const std::vector<QuestCompletion> completions = co_await c->quest.getPendingCelebrations();
      for (const QuestCompletion& completion : completions) m_celebrations.publish(completion);
    }
  } catch (...) {
    // The next call fetches again.
  }
  // Reached after a failure or without a client too, since the catch swallows everything;
  // otherwise later calls would be locked out.
  m_busy = false;
}

QuestTracker& questTracker() {
  static QuestTracker tracker;
  return tracker;
}

}  // namespace qv
