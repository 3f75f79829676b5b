/*
 * Lists the countable actions as an enumeration and gives QV_ENUM a matching text name for each,
 * which Quest uses through its goalType.
 */
#pragma once

// The kind of action a quest counts.

#include "client/protocol/record.h"

namespace qv {

enum class QuestGoalType {
  wordsWritten,
  dailyGoalMet,
  scenesCreated,
  chaptersCreated,
  draftsCreated,
  tasksCompleted,
  worldNodesCreated,
  commentsCreated,
  discussionPosts,
  snapshotsCreated,
  exportsCompleted,
  mindMapsCreated,
  timelinesCreated,
  plotsCreated,
  researchBoardsCreated,
  aiDraftsAccepted,
  sprintsCompleted,
  storybookPagesCreated,
  comicPagesCreated,
  comicPanelsCreated,
  screenplayScenesCreated
};

}  // namespace qv

// Strings stand in enumerator order, from wordsWritten at 0 to screenplayScenesCreated at 20; add
// or move a member in both lists together.
QV_ENUM(qv::QuestGoalType, "QuestGoalType", "wordsWritten", "dailyGoalMet", "scenesCreated",
        "chaptersCreated", "draftsCreated", "tasksCompleted", "worldNodesCreated", "commentsCreated",
        "discussionPosts", "snapshotsCreated", "exportsCompleted", "mindMapsCreated", "timelinesCreated",
        "plotsCreated", "researchBoardsCreated", "aiDraftsAccepted", "sprintsCompleted",
        "storybookPagesCreated", "comicPagesCreated", "comicPanelsCreated", "screenplayScenesCreated");
