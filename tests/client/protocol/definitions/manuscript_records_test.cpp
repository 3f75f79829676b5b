/*
 * Checks that the story, book-format and creative-review records survive the trip between JSON
 * text and C++ objects. A typical test takes a sample or a small hand-written object, reads it
 * with fromJson or roundTrip, and compares the written result by key list, single value or whole
 * text. Whole-text comparisons depend on key order and number spelling as well as on values. The
 * tests share one set of loaded samples and copy a part of it before changing anything, so they
 * can run in any order.
 */
#include "story_records_fixture.h"
#include "client/protocol/definitions/creative_review_thread.h"
#include "client/protocol/definitions/creative_review_thread_record.h"
#include "client/protocol/definitions/creative_revision.h"
#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/definitions/manuscript_records.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_project_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/reorder_request.h"
#include "client/protocol/definitions/update_project_request.h"

#include <cctype>
#include <functional>

namespace qvtest {
namespace {

// The function-local static loads the sample file on the first call and then hands out the same
// object. It is const because the tests share it: one that needs to edit a sample copies the
// subtree into its own Json first.
const Json& manuscriptSamples() {
  static const Json json = loadSamples("manuscript_samples.json");
  return json;
}

// Spelled with milliseconds and a trailing Z because the scene chain test compares written text
// with its input. A shorter spelling of the same instant would make that comparison depend on how
// times are formatted.
constexpr const char* kTime = "2024-03-05T14:07:09.000Z";

TEST(ManuscriptRecords, EverySampleRoundTripsAndMinimalOnesNeedEachKey) {
  checkAllSamples(ManuscriptRecords{}, manuscriptSamples());
}

TEST(ManuscriptRecords, WholeProjectTreeRoundTripsByteForByte) {
  Json in = manuscriptSamples()["project"];
  // Runs on the input before it is read, so the same adjusted tree serves as both source and
  // expected output. Without it the text comparisons below would be made against the raw sample.
  canonicaliseAccountRecords(in);
  const Project project = fromJson<Project>(in);
  // An assertion rather than an expectation, because the next line dereferences the optional and
  // must not run when it is empty.
  ASSERT_TRUE(project.books.has_value());
  // Refers into project, so it is valid only while project lives and its lists are not resized.
  const Draft& draft = (*project.books)[0].drafts->at(0);
  EXPECT_TRUE(draft.baseDraft.has_value());
  EXPECT_FALSE(draft.chapters->at(0).scenes->empty());
  EXPECT_TRUE(project.screenplaySeasons.has_value());
  EXPECT_EQ(toJson(project).dump(), in.dump());
  EXPECT_EQ(dumpJson(toJson(project)), dumpJson(in));
}

// Copying a Project must be a deep copy. Each edit below goes through a different kind of nested
// member (list, single record, extra-field entry, optional), so a member that shared storage
// between copies would show up as a change in the original's text.
TEST(ManuscriptRecords, CopiesShareNoNestedRecordListOrMap) {
  Json in = manuscriptSamples()["project"];
  canonicaliseAccountRecords(in);
  const Project original = fromJson<Project>(in);
  // Taken before the copy exists, so later edits cannot leak into the expected text.
  const std::string before = toJson(original).dump();

  Project copy = original;
  Draft& draft = copy.books->at(0).drafts->at(0);
  draft.chapters->at(0).scenes->at(0).title = "changed";
  draft.baseDraft->name = "changed";
  draft.childDrafts->clear();
  copy.books->at(0).collaborators->at(0).profile.reset();
  copy.worldNodes->at(0).extraFields->front().second = "changed";
  copy.worldNodes->at(0).tags->push_back("added");
  copy.worldNodes->at(0).children->at(0).name = "changed";
  copy.author.reset();
  copy.sceneTags.reset();

  EXPECT_EQ(toJson(original).dump(), before);
  // Guards the check above: if the edits had not reached the written form, an unchanged original
  // would prove nothing.
  EXPECT_NE(toJson(copy).dump(), before);
}

// The input gives only name, createdAt and authorId. The output must also hold id, type and
// isPinned, which are written even when the input lacks them, while an unset list such as books
// gets no key at all.
TEST(ManuscriptRecords, MinimalProjectWritesTheGoldenKeys) {
  const Json in = parse(std::string(R"({"name":"Saga","createdAt":")") + kTime + R"(","authorId":")" + kId + R"("})");
  const Project p = fromJson<Project>(in);
  EXPECT_EQ(p.type, ProjectType::fiction);
  EXPECT_FALSE(p.isPinned);
  EXPECT_FALSE(p.books.has_value());
  EXPECT_EQ(keysOf(toJson(p)), (std::vector<std::string>{"__className__", "id", "name", "type", "isPinned",
                                                          "createdAt", "authorId"}));
}

TEST(ManuscriptRecords, ProjectTypeAndPinReadAsTheRecordFormSays) {
  // Each row is one extra piece of JSON added to an otherwise valid project. Exactly one of type
  // and message is set, and a null type selects the failure branch.
  struct Case {
    const char* extra;
    const char* type;      // expected member name, or nullptr when the read fails
    const char* message;   // the failure's message
  };
  // A null type falls back to fiction, while an unknown name is an error and not a fallback. Names
  // match by exact case, so "Fiction" fails although "fiction" is a member.
  const Case cases[] = {
      {R"("type":null)", "fiction", nullptr},
      {R"("type":"poetry","isPinned":1)", "poetry", nullptr},
      {R"("type":"nonFiction","isPinned":0)", "nonFiction", nullptr},
      {R"("type":"Fiction")", nullptr, "Value \"Fiction\" cannot be converted to \"ProjectType\""},
      {R"("type":"Non-Fiction")", nullptr, "Value \"Non-Fiction\" cannot be converted to \"ProjectType\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    // The first row yields {"name":"n","createdAt":0,"authorId":"<kId>","type":null}. The comma
    // comes from here, so a row must not start with one.
    const Json in = parse(std::string(R"({"name":"n","createdAt":0,"authorId":")") + kId + R"(",)" + c.extra + "}");
    if (c.type) {
      EXPECT_EQ(toJson(fromJson<Project>(in))["type"], c.type);
    } else {
      EXPECT_EQ(messageOf<ArgumentError>([&] { fromJson<Project>(in); }), c.message);
    }
  }
  // The table compares only the type, so the number 1 reading as a true isPinned is checked here.
  EXPECT_TRUE(fromJson<Project>(parse(std::string(R"({"name":"n","createdAt":0,"isPinned":1,"authorId":")") + kId +
                                      R"("})"))
                  .isPinned);
  // Pins the order of the members as well as their names, so inserting or moving one fails here.
  EXPECT_EQ(enumValues<ProjectType>(), (std::vector<ProjectType>{ProjectType::fiction, ProjectType::nonFiction,
                                                                 ProjectType::screenplay, ProjectType::poetry,
                                                                 ProjectType::other}));
}

TEST(ManuscriptRecords, ProjectListsKeepAbsentApartFromEmptyAndFollowTheFieldOrder) {
  // Left without its closing brace so that each case can append members and then close the object.
  const std::string head = std::string(R"({"name":"n","createdAt":0,"authorId":")") + kId + R"(")";
  const Json empty = toJson(fromJson<Project>(parse(head + R"(,"books":[]})")));
  EXPECT_EQ(empty["books"].dump(), "[]");
  EXPECT_FALSE(toJson(fromJson<Project>(parse(head + "}"))).contains("books"));

  // Input order does not matter: lists come after "author", in field order.
  const Json shuffled = toJson(fromJson<Project>(
      parse(head + R"(,"screenplayBibleEntries":[],"notes":[],"books":[],"author":{"authUserId":")" + kId + R"("}})")));
  const auto keys = keysOf(shuffled);
  // Only the last four keys are compared, which keeps the check on the order of author and the
  // lists. The input gave them as screenplayBibleEntries, notes, books, author.
  EXPECT_EQ(std::vector<std::string>(keys.end() - 4, keys.end()),
            (std::vector<std::string>{"author", "books", "notes", "screenplayBibleEntries"}));
}

TEST(ManuscriptRecords, FalseFlagsAndOptionalRequestFieldsAreWritten) {
  Draft draft = fromJson<Draft>(manuscriptSamples()["minimal"]["Draft"]);
  // False must be written out like any other value. Leaving it out would make a cleared flag look
  // the same as one never sent.
  draft.isActive = false;
  draft.isLocked = false;
  const Json out = toJson(draft);
  EXPECT_EQ(out["isActive"], false);
  EXPECT_EQ(out["isLocked"], false);

  NewBookRequest request = fromJson<NewBookRequest>(manuscriptSamples()["minimal"]["NewBookRequest"]);
  EXPECT_EQ(keysOf(toJson(request)), (std::vector<std::string>{"__className__", "project", "title"}));
  // The key was absent in the list above and appears once the value is set to false, so unset and
  // false are two distinct states of this field.
  request.skipInitialDraft = false;
  EXPECT_EQ(toJson(request)["skipInitialDraft"], false);

  // In this request a null type means not given: the key disappears on writing. It does not turn
  // into fiction as a null type on a Project does.
  const Json update = parse(std::string(R"({"projectId":")") + kId + R"(","name":"n","type":null})");
  EXPECT_EQ(keysOf(roundTrip<UpdateProjectRequest>(update)),
            (std::vector<std::string>{"__className__", "projectId", "name"}));
  const Json create = roundTrip<NewProjectRequest>(manuscriptSamples()["minimal"]["NewProjectRequest"]);
  EXPECT_EQ(create["type"], "fiction");
  EXPECT_TRUE(roundTrip<NewSceneRequest>(manuscriptSamples()["minimal"]["NewSceneRequest"]).contains("name"));
  // An empty id list is still written as [], not dropped.
  EXPECT_EQ(roundTrip<ReorderRequest>(parse(R"({"ids":[]})"))["ids"].dump(), "[]");
}

TEST(ManuscriptRecords, ClearingAnOptionalTakesItOutButRequiredFieldsStay) {
  Chapter chapter = fromJson<Chapter>(manuscriptSamples()["full"]["Chapter"]);
  // The reset is made on a copy so that the untouched chapter can show that partId was there to
  // begin with.
  Chapter moved = chapter;
  moved.partId.reset();
  EXPECT_FALSE(toJson(moved).contains("partId"));
  EXPECT_TRUE(toJson(chapter).contains("partId"));

  SceneComment comment = fromJson<SceneComment>(manuscriptSamples()["minimal"]["SceneComment"]);
  const Json open = toJson(comment);
  // Unset optionals must be missing from the object; writing them as null would also fail here,
  // since contains looks only for the key.
  for (const char* key : {"anchorIndex", "anchorLength", "anchorQuote", "parentId", "resolvedAt"}) {
    EXPECT_FALSE(open.contains(key)) << key;
  }
}

TEST(ManuscriptRecords, SceneChainNestsEveryLevel) {
  // Written by hand in the exact key order of the output, with each parent record directly after
  // its id, because the result is compared as one string. A new always-written field in any of the
  // four records has to be added here at its place.
  const std::string text =
      std::string(R"({"__className__":"Scene","id":")") + kId + R"(","chapterId":")" + kId +
      R"(","chapter":{"__className__":"Chapter","id":")" + kId + R"(","draftId":")" + kId +
      R"(","draft":{"__className__":"Draft","id":")" + kId + R"(","bookId":")" + kId +
      R"(","book":{"__className__":"Book","id":")" + kId + R"(","projectId":")" + kId +
      R"(","title":"B","status":"s","sortOrder":0,"createdAt":")" + kTime +
      R"("},"name":"D","version":1,"status":"s","isActive":true,"isLocked":false,"wordCount":0,"createdAt":")" +
      kTime + R"("},"title":"C","chapterNumber":1,"sortOrder":0,"wordCount":0,"createdAt":")" + kTime +
      R"("},"contentId":")" + kId + R"(","title":"S","sceneNumber":1,"sortOrder":0,"status":"s","wordCount":0,"createdAt":")" +
      kTime + R"("})";
  const Scene scene = fromJson<Scene>(parse(text));
  EXPECT_EQ(scene.chapter->draft->book->title, "B");
  EXPECT_EQ(toJson(scene).dump(), text);
}

TEST(ManuscriptRecords, RevisionsCommentsAndMatterPagesKeepTheirDefaultsAndMembers) {
  const Json revision = roundTrip<SceneRevision>(manuscriptSamples()["minimal"]["SceneRevision"]);
  EXPECT_EQ(revision["kind"], "manual");
  // Starts from the written form, so the changed kind is the only difference from a revision known
  // to read back.
  Json automatic = revision;
  automatic["kind"] = "automatic";
  EXPECT_EQ(roundTrip<SceneRevision>(automatic)["kind"], "automatic");
  automatic["kind"] = "Automatic";
  EXPECT_EQ(messageOf<ArgumentError>([&] { fromJson<SceneRevision>(automatic); }),
            "Value \"Automatic\" cannot be converted to \"SceneRevisionKind\"");

  // This object is edited step by step and the edits add up: isEnabled stays 0 in the later reads,
  // and the last read differs from the one before only in the case of pageType.
  Json page = manuscriptSamples()["minimal"]["FrontMatterPage"];
  const Json written = roundTrip<FrontMatterPage>(page);
  EXPECT_EQ(written["placement"], "front");
  EXPECT_EQ(written["isEnabled"], true);
  page["isEnabled"] = 0;
  EXPECT_FALSE(fromJson<FrontMatterPage>(page).isEnabled);
  page["pageType"] = "epilogue";
  page["placement"] = "back";
  const FrontMatterPage back = fromJson<FrontMatterPage>(page);
  EXPECT_EQ(back.pageType, FrontMatterPageType::epilogue);
  EXPECT_EQ(roundTrip<FrontMatterPage>(page)["placement"], "back");
  page["pageType"] = "Epilogue";
  EXPECT_EQ(messageOf<ArgumentError>([&] { fromJson<FrontMatterPage>(page); }),
            "Value \"Epilogue\" cannot be converted to \"FrontMatterPageType\"");

  // Adding a member changes this count, and one placed after custom also breaks the last-member
  // check below.
  EXPECT_EQ(enumCount<FrontMatterPageType>(), 15u);
  EXPECT_EQ(enumName(FrontMatterPageType::aboutAuthor), "aboutAuthor");
  EXPECT_EQ(enumValues<FrontMatterPageType>().back(), FrontMatterPageType::custom);
  EXPECT_EQ(enumValues<BookCollaboratorRole>(),
            (std::vector<BookCollaboratorRole>{BookCollaboratorRole::owner, BookCollaboratorRole::coAuthor,
                                               BookCollaboratorRole::editor, BookCollaboratorRole::viewer}));
  Json collaborator = manuscriptSamples()["minimal"]["BookCollaborator"];
  collaborator["role"] = "viewer";
  EXPECT_EQ(fromJson<BookCollaborator>(collaborator).role, BookCollaboratorRole::viewer);
  EXPECT_FALSE(roundTrip<BookCollaborator>(collaborator).contains("acceptedAt"));
}

// Two given fields must yield a full format, with the remaining layout settings filled from
// defaults. createdAt has no default: it stays empty and is missing from the key list.
TEST(ManuscriptRecords, BookFormatFromANameAndOwnerIsComplete) {
  const Json in = parse(std::string(R"({"authorId":")") + kId + R"(","name":"Classic"})");
  const BookFormat f = fromJson<BookFormat>(in);
  EXPECT_EQ(f.bodyFontKey, "liberationSerif");
  EXPECT_EQ(f.headingFontKey, "liberationSerif");
  EXPECT_TRUE(f.firstLineIndent);
  EXPECT_FALSE(f.createdAt.has_value());
  const Json out = toJson(f);
  EXPECT_EQ(keysOf(out),
            (std::vector<std::string>{"__className__", "id", "authorId", "name", "isPublic", "bodyFontKey",
                                      "headingFontKey", "baseFontSizePt", "lineHeight", "textAlign",
                                      "firstLineIndent", "blockParagraphs", "chapterHeadingStyle",
                                      "chapterHeadingAlign", "chapterNumberFormat", "chapterStartsRecto",
                                      "dropCapEnabled", "dropCapLines", "firstLineSmallCapsWords", "sceneBreakStyle",
                                      "trimSize", "marginTopPt", "marginBottomPt", "marginInsidePt",
                                      "marginOutsidePt", "mirrorMargins", "runningHeaderEnabled",
                                      "runningHeaderContent", "pageNumbersEnabled", "pageNumberPosition",
                                      "frontMatterRomanNumerals", "usageCount"}));
  // Searching the text shows what a numeric comparison would hide, namely that 12.0 keeps its
  // decimal part. Pieces with several members also require those members to be adjacent and in
  // that order.
  const std::string text = out.dump();
  for (const char* piece : {R"("isPublic":false)", R"("baseFontSizePt":12.0)", R"("lineHeight":1.5)",
                            R"("textAlign":"justify")", R"("blockParagraphs":false)", R"("chapterHeadingStyle":"plain")",
                            R"("chapterHeadingAlign":"center")", R"("chapterNumberFormat":"numeric")",
                            R"("dropCapEnabled":false,"dropCapLines":3,"firstLineSmallCapsWords":0)",
                            R"("sceneBreakStyle":"glyph","trimSize":"letter","marginTopPt":72.0)",
                            R"("marginOutsidePt":72.0,"mirrorMargins":false,"runningHeaderEnabled":false)",
                            R"("runningHeaderContent":"authorTitle","pageNumbersEnabled":true)",
                            R"("pageNumberPosition":"footerCenter","frontMatterRomanNumerals":false,"usageCount":0)"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }

  Json sized = in;
  // A whole number given for a fractional field is accepted and written back as 11.0. The null
  // dropCapLines on the next line takes the default of 3, and the later 5 shows that a given value
  // wins.
  sized["baseFontSizePt"] = 11;
  sized["dropCapLines"] = nullptr;
  const Json written = roundTrip<BookFormat>(sized);
  EXPECT_EQ(written["baseFontSizePt"].dump(), "11.0");
  EXPECT_EQ(written["dropCapLines"], 3);
  sized["dropCapLines"] = 5;
  EXPECT_EQ(fromJson<BookFormat>(sized).dropCapLines, 5);
}

TEST(ManuscriptRecords, CreativeRecordsFollowTheirOwnDefaults) {
  const Json target = parse(std::string(R"({"projectId":")") + kId + R"(","assetType":"screenplay","assetId":")" +
                            kId + R"(","nodeType":"document"})");
  EXPECT_EQ(keysOf(roundTrip<CreativeTarget>(target)),
            (std::vector<std::string>{"__className__", "projectId", "assetType", "assetId", "nodeType"}));

  Json progress = manuscriptSamples()["minimal"]["CreativeProgress"];
  // A null unit kind takes the default, pages, whereas the two targets checked below have no
  // default and are left out.
  progress["unitKind"] = nullptr;
  const Json written = roundTrip<CreativeProgress>(progress);
  EXPECT_EQ(written["unitKind"], "pages");
  EXPECT_FALSE(written.contains("wordTarget"));
  EXPECT_FALSE(written.contains("unitTarget"));

  Json snapshot = manuscriptSamples()["minimal"]["CreativeProgressSnapshot"];
  // Zero is a real count here, so it must be written and not treated as unset.
  snapshot["wordCount"] = 0;
  snapshot["unitCount"] = 0;
  EXPECT_EQ(roundTrip<CreativeProgressSnapshot>(snapshot)["unitCount"], 0);

  Json revision = manuscriptSamples()["minimal"]["CreativeRevision"];
  revision["kind"] = "restore";
  EXPECT_EQ(fromJson<CreativeRevision>(revision).kind, CreativeRevisionKind::restore);

  // A null message means the read must succeed; messageOf then has to report "no exception".
  struct Case {
    std::function<void()> read;
    const char* message;
  };
  // The rows come in pairs that read one name as two enums. "panel" is a node type but not a unit
  // kind, and "manuscript" is an asset type but not a document type, so mixing up two similar
  // enums fails here.
  const Case cases[] = {
      {[] { Protocol::instance().deserialize<CreativeNodeType>(Json("panel")); }, nullptr},
      {[] { Protocol::instance().deserialize<CreativeUnitKind>(Json("panel")); },
       "Value \"panel\" cannot be converted to \"CreativeUnitKind\""},
      {[] { Protocol::instance().deserialize<CreativeAssetType>(Json("manuscript")); }, nullptr},
      {[] { Protocol::instance().deserialize<CreativeDocumentType>(Json("manuscript")); },
       "Value \"manuscript\" cannot be converted to \"CreativeDocumentType\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(messageOf<ArgumentError>(c.read), c.message ? QString(c.message) : QString("no exception"));
  }
}

// The flat record carries the same data as the nested thread, with the target's members lifted to
// the top level under a prefix. The expected object is derived from the nested one, so the two
// layouts are checked against each other.
TEST(ManuscriptRecords, FlatReviewThreadSpellsOutTheTargetInItsPlace) {
  const Json thread = roundTrip<CreativeReviewThread>(manuscriptSamples()["full"]["CreativeReviewThread"]);
  Json flat = Json::object();
  // The keys are added in the order they are met, so the lifted members land where target stood.
  // That position matters because the final comparison is on text.
  for (const auto& [key, value] : thread.items()) {
    if (key == "__className__") {
      flat[key] = "CreativeReviewThreadRecord";
    } else if (key == "target") {
      for (const auto& [inner, innerValue] : value.items()) {
        // The flat form has a single class name, set above. Without this skip the inner one would
        // be added as an extra "target__className__" key.
        if (inner == "__className__") continue;
        std::string name = inner;
        // Builds camel case after the prefix: assetType becomes AssetType and then
        // targetAssetType.
        name[0] = char(std::toupper(name[0]));
        flat["target" + name] = innerValue;
      }
    } else {
      flat[key] = value;
    }
  }
  EXPECT_EQ(roundTrip<CreativeReviewThreadRecord>(flat).dump(), flat.dump());

  Json noTarget = thread;
  // The target is a required record, so null is a type error here and not a request for a default,
  // unlike the null enum values in the tests above.
  noTarget["target"] = nullptr;
  EXPECT_EQ(failureOf([&] { fromJson<CreativeReviewThread>(noTarget); }), "TypeError");
}

}  // namespace
}  // namespace qvtest
