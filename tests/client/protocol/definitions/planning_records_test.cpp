/*
 * Runs planning records through fromJson and toJson and checks the JSON that comes back. The first
 * test sweeps the PlanningRecords list through the shared sample checks; the others pin down
 * single behaviours: defaults, keys left out, nesting, independent copies, enum names and
 * failures. Most cases take a copy of a minimal sample, change or erase a key, then look at the
 * written keys or the decoded fields. Editing the sample file can therefore shift the starting
 * point of many tests at once.
 */
#include "story_records_fixture.h"
#include "client/protocol/definitions/link_metadata.h"
#include "client/protocol/definitions/new_plot_book_request.h"
#include "client/protocol/definitions/new_plot_chapter_request.h"
#include "client/protocol/definitions/planning_folder.h"
#include "client/protocol/definitions/planning_records.h"
#include "client/protocol/definitions/plot_thread.h"
#include "client/protocol/definitions/plot_thread_cell.h"
#include "client/protocol/definitions/task.h"
#include "client/protocol/definitions/world_node_mention.h"

namespace qvtest {
namespace {

// Parsed on first use and then shared by the tests in this file, so it is handed out as const.
const Json& planningSamples() {
  static const Json json = loadSamples("planning_samples.json");
  return json;
}

// Returns by value, so a test can add or erase keys without changing the shared samples.
Json planningMinimal(const char* record) { return planningSamples()["minimal"][record]; }

TEST(PlanningRecords, EverySampleRoundTripsAndMinimalOnesNeedEachKey) {
  // The argument matters for its type alone: the records are deduced from it. Their number is also
  // compared with the size of the "full" and "minimal" sections, so a record added to the list
  // needs a sample in both.
  checkAllSamples(PlanningRecords{}, planningSamples());
}

TEST(PlanningRecords, ArchivedFlagsAndStringsAreAlwaysWritten) {
  for (const char* record : {"Plot", "PlotThread"}) {
    SCOPED_TRACE(record);
    Json in = planningMinimal(record);
    // Null is the harder case than a missing key: it must read as unset and come out as false.
    in["isArchived"] = nullptr;
    in["__className__"] = record;
    // Decoding by class name gives a type-erased value, so the casts below must name the exact
    // record type or they throw.
    const auto value = Protocol::instance().deserializeByClassName(Json::object({{"className", record}, {"data", in}}));
    const Json out = std::string(record) == "Plot" ? toJson(std::any_cast<Plot>(value))
                                                   : toJson(std::any_cast<PlotThread>(value));
    EXPECT_EQ(out["isArchived"], false);
  }
  const Json thread = roundTrip<PlotThread>(planningMinimal("PlotThread"));
  for (const char* key : {"bookId", "color", "description"}) EXPECT_FALSE(thread.contains(key)) << key;

  Json cell = planningMinimal("PlotThreadCell");
  // An empty string counts as a value and must not be dropped the way an unset field is.
  cell["note"] = "";
  EXPECT_EQ(roundTrip<PlotThreadCell>(cell)["note"], "");
}

TEST(PlanningRecords, RequestsWriteOnlyWhatWasGiven) {
  // Checked on both sides: the key is not written, and the decoded field is empty rather than
  // holding a zero.
  EXPECT_FALSE(roundTrip<NewPlotBookRequest>(planningMinimal("NewPlotBookRequest")).contains("bookNumber"));
  EXPECT_FALSE(fromJson<NewPlotBookRequest>(planningMinimal("NewPlotBookRequest")).bookNumber.has_value());
  Json chapter = planningMinimal("NewPlotChapterRequest");
  chapter["actLabel"] = "Act II";
  // Comparing vectors checks the order of the keys as well as their presence.
  EXPECT_EQ(keysOf(roundTrip<NewPlotChapterRequest>(chapter)),
            (std::vector<std::string>{"__className__", "plotId", "title", "actLabel"}));
  // The plot book record needs the number its request may leave out.
  Json book = planningMinimal("PlotBook");
  book.erase("bookNumber");
  EXPECT_EQ(failureOf([&] { fromJson<PlotBook>(book); }), "TypeError");
}

TEST(PlanningRecords, PlanningDocumentsShareOneShape) {
  Json board = planningSamples()["full"]["ResearchBoard"];
  Json note = board;
  // Relabels the same content so that it can be read as a Note.
  note["__className__"] = "Note";
  Json boardOut = roundTrip<ResearchBoard>(board);
  Json noteOut = roundTrip<Note>(note);
  EXPECT_EQ(keysOf(boardOut), keysOf(noteOut));
  // The class name is the one difference allowed, so once it is aligned the two texts must match
  // byte for byte.
  noteOut["__className__"] = "ResearchBoard";
  EXPECT_EQ(noteOut.dump(), boardOut.dump());

  EXPECT_FALSE(roundTrip<Note>(planningMinimal("Note")).contains("content"));
  EXPECT_FALSE(fromJson<Note>(planningMinimal("Note")).content.has_value());
  Json map = planningMinimal("MindMap");
  EXPECT_FALSE(roundTrip<MindMap>(map).contains("nodeCount"));
  // Zero is a given count and is written, while a missing count stays out of the JSON.
  map["nodeCount"] = 0;
  EXPECT_EQ(roundTrip<MindMap>(map)["nodeCount"], 0);

  EXPECT_EQ(keysOf(roundTrip<LinkMetadata>(parse(R"({"url":"https://example.org"})"))),
            (std::vector<std::string>{"__className__", "url"}));
  const Json task = roundTrip<Task>(planningMinimal("Task"));
  for (const char* key : {"authorProfile", "team", "assignedToProfile"}) EXPECT_FALSE(task.contains(key)) << key;
  for (const char* key : {"authorProfileId", "title", "description", "status", "priority"}) {
    EXPECT_TRUE(task.contains(key)) << key;
  }
}

// Folders and world nodes nest their own type upwards and downwards as deep as the JSON goes.
TEST(PlanningRecords, SelfNestingRecordsRoundTripInTheirShape) {
  // Builds a node with two levels above it and two below. The parameters up and down are the key
  // names for the parent and the child list. Each level is a copy of base, so names and ids repeat
  // throughout the tree.
  const auto chain = [](const char* record, const Json& base, const char* up, const char* down) {
    Json grandParent = base;
    grandParent["__className__"] = record;
    Json parent = grandParent;
    parent[up] = grandParent;
    Json grandChild = grandParent;
    // This leaf has an empty child list, whereas a bare grandParent gets no list from here; the
    // two forms must stay distinct.
    grandChild[down] = Json::array();
    Json child = grandParent;
    child[down] = Json::array({grandChild});
    Json node = grandParent;
    node[up] = parent;
    // Child 0 carries a list with the grandchild in it; child 1 is the bare copy.
    node[down] = Json::array({child, grandParent});
    return node;
  };
  Json folder = planningMinimal("PlanningFolder");
  folder["id"] = kId;
  const Json folders = chain("PlanningFolder", folder, "parent", "children");
  const Json folderOut = roundTrip<PlanningFolder>(folders);
  // A second pass must change nothing. It is compared with the first output, not the input,
  // because the first pass may add defaults.
  EXPECT_EQ(folderOut.dump(), roundTrip<PlanningFolder>(folderOut).dump());
  EXPECT_EQ(folderOut["parent"]["parent"]["name"], folder["name"]);
  // Walks node, child, grandchild, and finds the empty list set on the last one.
  EXPECT_EQ(folderOut["children"][0]["children"][0]["children"].dump(), "[]");
  EXPECT_FALSE(folderOut["children"][1].contains("children"));

  // The full sample is the base here, so nested nodes carry extraFields that can be checked
  // further down.
  const Json nodes = chain("WorldNode", planningSamples()["full"]["WorldNode"], "parent", "children");
  const Json nodeOut = roundTrip<WorldNode>(nodes);
  EXPECT_EQ(nodeOut.dump(), roundTrip<WorldNode>(nodeOut).dump());
  EXPECT_EQ(nodeOut["parent"]["parent"]["name"], nodes["name"]);
  EXPECT_EQ(nodeOut["children"][0]["children"][0]["extraFields"], nodes["extraFields"]);
  EXPECT_EQ(nodeOut["children"].size(), 2u);
}

TEST(PlanningRecords, CopiedFoldersAndNodesAreIndependent) {
  Json folderJson = planningMinimal("PlanningFolder");
  folderJson["parent"] = planningMinimal("PlanningFolder");
  folderJson["children"] = Json::array({planningMinimal("PlanningFolder")});
  const PlanningFolder folder = fromJson<PlanningFolder>(folderJson);
  // The text taken before the edits is what the original must still produce after its copy has
  // changed.
  const std::string folderBefore = toJson(folder).dump();
  PlanningFolder folderCopy = folder;
  // These edits go through the nested child and parent; if copying shared those objects, the
  // original would change too.
  folderCopy.children->at(0).name = "changed";
  folderCopy.parent->name = "changed";
  EXPECT_EQ(toJson(folder).dump(), folderBefore);

  const WorldNode node = fromJson<WorldNode>(planningSamples()["full"]["WorldNode"]);
  const std::string nodeBefore = toJson(node).dump();
  WorldNode nodeCopy = node;
  nodeCopy.extraFields->emplace_back("added", "x");
  nodeCopy.tags->clear();
  nodeCopy.templateId.reset();
  nodeCopy.template_->name = "changed";
  nodeCopy.template_->fields.push_back(WorldNodeTemplateField{.name = "eyes", .label = "Eyes", .fieldType = "text"});
  EXPECT_EQ(toJson(node).dump(), nodeBefore);
  // Shows that the edits did take hold in the copy.
  EXPECT_FALSE(toJson(nodeCopy).contains("templateId"));
}

TEST(PlanningRecords, TimelinesReadBothScalesAndDefaultToTimestamps) {
  Json timeline = planningMinimal("Timeline");
  // A null mode falls back to the timestamp scale.
  timeline["coordinateMode"] = nullptr;
  timeline["delineationsCount"] = 0;
  Json out = roundTrip<Timeline>(timeline);
  EXPECT_EQ(out["coordinateMode"], "timestamp");
  EXPECT_EQ(out["delineationsCount"], 0);
  for (const char* key : {"startValue", "endValue", "valuePrefix", "valueSuffix"}) {
    EXPECT_FALSE(out.contains(key)) << key;
  }

  timeline["coordinateMode"] = "numeric";
  timeline["startValue"] = 0;
  timeline["endValue"] = 206;
  out = roundTrip<Timeline>(timeline);
  // Whole numbers are read into floating-point fields. The text is compared because it tells 0.0
  // from 0.
  EXPECT_EQ(out["startValue"].dump(), "0.0");
  EXPECT_EQ(out["endValue"].dump(), "206.0");
  for (const char* key : {"startTimestamp", "endTimestamp", "startDate", "endDate", "eraLabel"}) {
    EXPECT_FALSE(out.contains(key)) << key;
  }
  // Enum names are case-sensitive, and the message gives both the rejected text and the enum's
  // name.
  timeline["coordinateMode"] = "Numeric";
  EXPECT_EQ(messageOf<ArgumentError>([&] { fromJson<Timeline>(timeline); }),
            "Value \"Numeric\" cannot be converted to \"TimelineCoordinateMode\"");

  Json event = planningMinimal("TimelineEvent");
  event["startValue"] = 3;
  EXPECT_EQ(fromJson<TimelineEvent>(event).startValue, 3.0);
  EXPECT_FALSE(roundTrip<TimelineEvent>(event).contains("laneId"));
  EXPECT_FALSE(roundTrip<TimelineEvent>(event).contains("sceneLinks"));
  event["sceneLinks"] = Json::array();
  EXPECT_EQ(roundTrip<TimelineEvent>(event)["sceneLinks"].dump(), "[]");

  TimelineEvent withEnd = fromJson<TimelineEvent>(planningSamples()["full"]["TimelineEvent"]);
  TimelineEvent copy = withEnd;
  // Clears one optional value and edits one list item in the copy; neither change may reach
  // withEnd.
  copy.endTimestamp.reset();
  copy.sceneLinks->at(0).createdAt = Timestamp();
  EXPECT_TRUE(withEnd.endTimestamp.has_value());
  // The expected text comes from decoding the same sample afresh, so it cannot have been touched
  // by the edits to copy.
  EXPECT_EQ(toJson(withEnd).dump(), roundTrip<TimelineEvent>(planningSamples()["full"]["TimelineEvent"]).dump());

  EXPECT_EQ(keysOf(roundTrip<TimelineEventWorldNodeLink>(planningMinimal("TimelineEventWorldNodeLink"))),
            (std::vector<std::string>{"__className__", "id", "eventId", "worldNodeId", "createdAt"}));
}

TEST(PlanningRecords, WorldTemplatesKeepTheirMissingIdAndFields) {
  const Json in = planningMinimal("WorldNodeTemplate");
  // A template without an id stays without one, on the first read and on a repeated one; none is
  // minted for it.
  for (int i = 0; i < 2; ++i) {
    const WorldNodeTemplate t = fromJson<WorldNodeTemplate>(in);
    EXPECT_FALSE(t.id.has_value());
    EXPECT_FALSE(toJson(t).contains("id"));
  }
  EXPECT_EQ(roundTrip<WorldNodeTemplate>(in)["fields"].dump(), "[]");
  Json noFields = in;
  // An empty field list is accepted, but leaving the key out is a failure.
  noFields.erase("fields");
  EXPECT_EQ(failureOf([&] { fromJson<WorldNodeTemplate>(noFields); }), "TypeError");

  EXPECT_EQ(keysOf(roundTrip<WorldNodeTemplateField>(planningMinimal("WorldNodeTemplateField"))),
            (std::vector<std::string>{"__className__", "name", "label", "fieldType"}));

  Json node = planningMinimal("WorldNode");
  // Empty containers are written as such, while unset ones are left out, as the minimal node shows
  // below.
  node["extraFields"] = Json::object();
  node["tags"] = Json::array();
  Json out = roundTrip<WorldNode>(node);
  EXPECT_EQ(out["extraFields"].dump(), "{}");
  EXPECT_EQ(out["tags"].dump(), "[]");
  out = roundTrip<WorldNode>(planningMinimal("WorldNode"));
  EXPECT_FALSE(out.contains("extraFields"));
  EXPECT_FALSE(out.contains("tags"));
  // Custom fields keep the order the author gave them.
  node["extraFields"] = parse(R"({"zeta":"1","alpha":"true"})");
  // A container sorted by key would put alpha first. The value "true" must also stay a string.
  EXPECT_EQ(roundTrip<WorldNode>(node)["extraFields"].dump(), R"({"zeta":"1","alpha":"true"})");

  Json mention = planningMinimal("WorldNodeMention");
  EXPECT_EQ(keysOf(roundTrip<WorldNodeMention>(mention)),
            (std::vector<std::string>{"__className__", "id", "worldNodeId", "sceneId", "projectId", "charOffset",
                                      "charLength", "matchedText", "updatedAt"}));
  mention.erase("updatedAt");
  EXPECT_EQ(failureOf([&] { fromJson<WorldNodeMention>(mention); }), "TypeError");

  EXPECT_EQ(Protocol::instance().deserialize<WorldNodeType>(Json("historicalEvent")), WorldNodeType::historicalEvent);
  EXPECT_EQ(messageOf<ArgumentError>([] { Protocol::instance().deserialize<WorldNodeType>(Json("Folder")); }),
            "Value \"Folder\" cannot be converted to \"WorldNodeType\"");
  // With 22 values the numbers run from 0 to 21, and the two names below pin both ends. Adding a
  // type or moving the first or last one means updating these lines.
  EXPECT_EQ(enumCount<WorldNodeType>(), 22u);
  EXPECT_EQ(enumName(WorldNodeType(0)), "folder");
  EXPECT_EQ(enumName(WorldNodeType(21)), "sport");
  // Neither the class name nor a snake_case spelling is accepted as a category.
  for (const char* text : {"ResearchBoard", "research_board"}) {
    EXPECT_EQ(messageOf<ArgumentError>([&] { Protocol::instance().deserialize<PlanningCategory>(Json(text)); }),
              QString("Value \"%1\" cannot be converted to \"PlanningCategory\"").arg(text));
  }
}

}  // namespace
}  // namespace qvtest
