/*
 * Gives the rail and panel their per-tool text, icon and identity from one table, kTools. The enum
 * value of a tool is both its row and its stored index: entryOf goes from tool to row,
 * writingToolAt from a number back to a tool. That holds while the rows stand in the enum's order,
 * so a new or moved tool has to change place in both.
 */
#include "studio/writing_tools/writing_tool_info.h"

#include <array>

namespace qv {

namespace writing_tool_info_detail {
namespace {

// The pointers refer to string literals, so a row owns nothing. A table with fewer rows than
// kWritingToolCount still compiles and leaves null pointers in the remaining rows.
struct ToolEntry {
  WritingTool tool;
  const char* name;
  const char* title;
  const char* icon;
  IconStyle style;
  const char* identity;  // prefix, the scene appended when `perScene`
  bool perScene;
};

// In rail order: the index of an entry is the tool's stored index.
constexpr std::array<ToolEntry, kWritingToolCount> kTools{{
    {WritingTool::goals, "goals", "Goals & Insights", "insights", IconStyle::round, "goals", false},
    {WritingTool::questTracker, "questTracker", "Quest Tracker", "emoji_events", IconStyle::round, "quest_tracker",
     false},
    {WritingTool::tags, "tags", "Scene Tags", "local_offer", IconStyle::round, "tags", false},
    {WritingTool::world, "world", "World Building", "public", IconStyle::round, "world", false},
    {WritingTool::timeline, "timeline", "Timeline Events", "history_edu", IconStyle::round, "timeline", false},
    {WritingTool::comments, "comments", "Comments", "chat_bubble_outline", IconStyle::round, "comments_", true},
    {WritingTool::trackChanges, "trackChanges", "Track Changes", "track_changes", IconStyle::round, "track_changes_",
     true},
    {WritingTool::search, "search", "Search Manuscript", "search", IconStyle::round, "search", false},
    {WritingTool::spellcheck, "spellcheck", "Spellcheck", "spellcheck", IconStyle::round, "spellcheck", false},
    {WritingTool::revisions, "revisions", "Snapshots", "history", IconStyle::round, "revisions_", true},
    {WritingTool::settings, "settings", "Settings", "settings", IconStyle::outlined, "settings", false},
    {WritingTool::aiAssist, "aiAssist", "AI Assist", "auto_awesome", IconStyle::round, "ai_assist_", true},
    {WritingTool::aiChat, "aiChat", "AI Chat", "forum", IconStyle::round, "ai_chat_", true},
    {WritingTool::readAloud, "readAloud", "Read Aloud", "volume_up", IconStyle::round, "read_aloud_", true},
    {WritingTool::blogExport, "blogExport", "Copy for Blog", "rss_feed", IconStyle::round, "blog_export_", true},
    {WritingTool::style, "style", "Style Check", "query_stats", IconStyle::round, "style_", true},
}};

// Indexes without a range check, so the tool must be a real enum member. Numbers from storage go
// through writingToolAt first.
const ToolEntry& entryOf(WritingTool tool) { return kTools[static_cast<std::size_t>(writingToolIndex(tool))]; }

}  // namespace
}  // namespace writing_tool_info_detail

int writingToolIndex(WritingTool tool) { return static_cast<int>(tool); }

std::optional<WritingTool> writingToolAt(int index) {
  // Tested before the cast to std::size_t, which would turn -1 into a huge index. 15 gives style;
  // 16 and -1 give none.
  if (index < 0 || index >= kWritingToolCount) return std::nullopt;
  return writing_tool_info_detail::kTools[static_cast<std::size_t>(index)].tool;
}

QString writingToolTitle(WritingTool tool) {
  return QString::fromUtf8(writing_tool_info_detail::entryOf(tool).title);
}

QString writingToolName(WritingTool tool) { return QString::fromLatin1(writing_tool_info_detail::entryOf(tool).name); }

WritingToolIcon writingToolIcon(WritingTool tool) {
  const auto& entry = writing_tool_info_detail::entryOf(tool);
  return {QString::fromLatin1(entry.icon), entry.style};
}

QString writingToolPanelIdentity(WritingTool tool, const std::optional<Uuid>& sceneId) {
  const auto& entry = writing_tool_info_detail::entryOf(tool);
  QString identity = QString::fromLatin1(entry.identity);
  // Comments without a scene become "comments_null", while goals stays "goals" whatever the scene,
  // so a change of scene leaves its identity alone.
  if (entry.perScene) identity += sceneId ? sceneId->toString() : QStringLiteral("null");
  return identity;
}

bool isAiWritingTool(WritingTool tool) { return tool == WritingTool::aiAssist || tool == WritingTool::aiChat; }

QString railBadgeText(int count) {
  if (count < 1) return {};
  // The cap keeps a badge to three characters: 99 shows as "99", 100 and 2500 both as "99+".
  if (count >= 100) return QStringLiteral("99+");
  return QString::number(count);
}

}  // namespace qv
