// Importing a read Scrivener project, end to end against the server double's manuscript: chapters and
// scenes with synopses, front-matter pages by title, research texts as a board of notes, failures and
// the summary; and the rules behind the preview's numbers.

#include "studio/import_export/scrivener_import.h"
#include "studio/import_export/import_export_looks.h"

#include "export/import/rtf_to_quill.h"
#include "tests/support/qstring_print.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <gtest/gtest.h>

#include "server/local/store.h"
#include "tests/support/server_double/local_backing.h"

using namespace qv;
using namespace qv::test;

namespace {

// Builds one scene the way a read project holds it, with its RTF already converted. Without rtf
// the converter gets an empty byte array, which is how the tests below make scenes that have a
// title but no text, such as "Map" and "Boats".
ScrivenerScene scene(const char* title, const char* rtf = nullptr, std::optional<QString> synopsis = {}) {
  return {QString::fromUtf8(title), RtfToQuill::convert(rtf ? QByteArray(rtf) : QByteArray()), std::move(synopsis)};
}

// A project with 2 + 1 manuscript scenes, two front-matter pages and two research texts. One page
// and one research text are empty on purpose, so both forms of each extra go through the import.
// The expected summaries, word totals and status lines below are counted from this data, so a
// change here moves them too.
ScrivenerProject harbourProject() {
  ScrivenerProject project;
  project.title = QStringLiteral("Harbour Lights");
  project.chapters = {{QStringLiteral("Arrival"),
                       {scene("Dock", "{\\rtf1 The dock at night}", QStringLiteral("Mira lands")),
                        scene("Gate", "{\\rtf1 A gate}")}},
                      {QStringLiteral("Storm"), {scene("Wind", "{\\rtf1 Wind \\b rising}")}}};
  project.frontMatter = {scene("Title Page", "{\\rtf1 Harbour Lights}"), scene("Map")};
  project.research = {scene("Tides", "{\\rtf1 High at noon}"), scene("Boats")};
  return project;
}

// Takes the place of the real board maker through the provider override and keeps what the import
// hands over, so the tests can read the notes without a board on the server.
class RecordingBoardMaker final : public ResearchBoardMaker {
 public:
  QCoro::Task<void> createNotesBoard(state::SharedRef, Uuid projectId, QString name,
                                     std::vector<BoardTextNote> notes) override {
    // Thrown before anything is recorded, so a failed board never shows up in made.
    if (fail) throw Error(QStringLiteral("no board"));
    made.push_back({projectId, name, std::move(notes)});
    co_return;
  }
  struct Made {
    Uuid projectId;
    QString name;
    std::vector<BoardTextNote> notes;
  };
  std::vector<Made> made;
  bool fail = false;
};

// Adds the board recorder and a createPage route to the manuscript fixture. The override is put in
// before restart() and the project is loaded after it; boards stays shared with the test, which
// reads made and sets fail on the same object the import uses.
struct ScrivenerImportFixture : ManuscriptFixture {
  std::shared_ptr<RecordingBoardMaker> boards = std::make_shared<RecordingBoardMaker>();
  QStringList statuses;

  ScrivenerImportFixture() {
    extraOverrides.push_back(researchBoardMakerProvider.overrideWithValue(std::shared_ptr<ResearchBoardMaker>(boards)));
    restart();
    loadProject();
    qvtest::LocalBacking::of(server).route(QStringLiteral("frontMatter"), QStringLiteral("createPage"), {});
  }

  // Runs one import to its end. Status lines are appended and never cleared, so a second run on
  // the same fixture adds to those of the first. The last callback answers true throughout, so a
  // false answer is not exercised here.
  std::optional<ScrivenerImportReport> run(ScrivenerProject project, ScrivenerImportOptions options) {
    return await(ScrivenerImport::run(state::SharedRef(ref()), sampleProject(), std::move(project), std::move(options),
                                      [this](const QString& s) { statuses << s; }, [] { return true; }));
  }

  // The outline without the chapter that the fixture's sample project already has. removeAll()
  // drops every equal line, so test data must not import a chapter "Arrival" under "Beginnings" in
  // exactly that form.
  QStringList newDraft() {
    QStringList lines = qvtest::ProjectTreeServer::outline(tree.project(), {}, false);
    lines.removeAll(QStringLiteral("Beginnings[Arrival: ]"));
    return lines;
  }
};

TEST(ScrivenerImport, CreatesBookChaptersScenesPagesAndABoard) {
  ScrivenerImportFixture f;
  // The book title has spaces around it here; the board name and the summary further down expect
  // it without them.
  const std::optional<ScrivenerImportReport> report =
      f.run(harbourProject(), {QStringLiteral(" Harbour Lights "), QStringLiteral("Draft 1"), true, true});
  ASSERT_TRUE(report);
  EXPECT_EQ(f.newDraft(), (QStringList{"Arrival[Dock: , Gate: ]", "Storm[Wind: ]"}));
  EXPECT_EQ(parseJson(f.server.callsOf("projects", "createBook").first().raw).at("req").value("skipInitialDraft", Json()),
            Json(true));
  // The synopsis of a Scrivener scene travels as the notes of the created scene.
  const Json firstScene = parseJson(f.server.callsOf("projects", "createScene").first().raw).at("req");
  EXPECT_EQ(firstScene.value("notes", Json()), Json("Mira lands"));
  EXPECT_EQ(f.tree.contents().size(), 3u);

  // Pages are created in the order of the project's list, with sortOrder counting from 0.
  const auto pages = f.server.callsOf("frontMatter", "createPage");
  ASSERT_EQ(pages.size(), 2);
  const Json titlePage = parseJson(pages[0].raw).at("page");
  const Json map = parseJson(pages[1].raw).at("page");
  EXPECT_EQ(titlePage.value("pageType", Json()), Json("titlePage"));
  EXPECT_EQ(titlePage.value("sortOrder", Json()), Json(0));
  EXPECT_TRUE(titlePage.contains("content"));
  EXPECT_EQ(map.value("pageType", Json()), Json("custom"));
  EXPECT_EQ(map.value("sortOrder", Json()), Json(1));
  EXPECT_TRUE(!map.contains("content") || map["content"].is_null()) << "an empty text gives a page without content";
  // The pages the server holds, under the new book.
  const QString bookId = jsonToQString(titlePage.at("bookId").get<std::string>());
  QStringList held;
  for (const auto& row : qvtest::LocalBacking::of(f.server).store().children(QStringLiteral("FrontMatterPage"), bookId))
    held << jsonToQString(row.json().value("pageType", std::string()));
  EXPECT_EQ(held, (QStringList{"titlePage", "custom"}));

  ASSERT_EQ(f.boards->made.size(), 1u);
  EXPECT_EQ(f.boards->made[0].name, "Harbour Lights Research");
  EXPECT_EQ(f.boards->made[0].projectId, kProjectId);
  ASSERT_EQ(f.boards->made[0].notes.size(), 2u);
  // A note is the title, a blank line and the text. With no text the blank line goes too, as the
  // next note shows.
  EXPECT_EQ(f.boards->made[0].notes[0].text, "Tides\n\nHigh at noon");
  EXPECT_EQ(f.boards->made[0].notes[1].text, "Boats");

  EXPECT_EQ(scrivenerImportSummary(*report), QStringLiteral("Imported \"Harbour Lights\" — 2 chapters, 3 scenes. Also "
                                                            "imported 2 front matter pages and a research board."));
  // The list fixes the order of the whole run: book, draft, each chapter followed by its own
  // scenes, then the extras. Scenes are numbered within their chapter, so "Wind" is 1 of 1 and not
  // 3 of 3.
  EXPECT_EQ(f.statuses, (QStringList{"Creating book…", "Creating draft…", "Creating chapter 1 of 2…",
                                     "Importing scene 1 of 2 (chapter 1)…", "Importing scene 2 of 2 (chapter 1)…",
                                     "Creating chapter 2 of 2…", "Importing scene 1 of 1 (chapter 2)…",
                                     "Importing front matter…", "Creating research board…"}));
}

TEST(ScrivenerImport, FailuresAreListedAndTogglesLeaveExtrasOut) {
  ScrivenerImportFixture f;
  // Only "Arrival" fails, as "Storm" still lands. Its two scenes are skipped with it, which gives
  // 1 of 3 scenes but a single failed item, because the chapter is listed and its scenes are not.
  f.tree.failMethod(QStringLiteral("createChapter"));
  std::optional<ScrivenerImportReport> report =
      f.run(harbourProject(), {QStringLiteral("Harbour"), QStringLiteral("D"), false, false});
  ASSERT_TRUE(report);
  EXPECT_EQ(f.newDraft(), (QStringList{"Storm[Wind: ]"}));
  EXPECT_TRUE(f.server.callsOf("frontMatter", "createPage").isEmpty());
  EXPECT_TRUE(f.boards->made.empty());
  EXPECT_EQ(scrivenerImportSummary(*report),
            QStringLiteral("Imported \"Harbour\" — 1 of 3 scenes succeeded. 1 item failed: Chapter \"Arrival\" (skipped entirely)."));
  EXPECT_EQ(scrivenerImportSummaryDuration(*report), std::chrono::milliseconds(8000));

  // The second run on the same fixture lists only the board, so the chapter failure armed above
  // does not repeat. A board that throws becomes an entry in the report and does not end the
  // import.
  f.boards->fail = true;
  report = f.run(harbourProject(), {QStringLiteral("Again"), QStringLiteral("D"), false, true});
  ASSERT_TRUE(report);
  EXPECT_EQ(report->failures, QStringList{"Research board"});
}

TEST(ScrivenerImport, PreviewNumbersPageTypesAndNoteLayout) {
  for (const auto& [count, text] : std::vector<std::pair<int, QString>>{
           {0, "0"}, {999, "999"}, {1000, "1.0k"}, {1234, "1.2k"}, {12345, "12.3k"}})
    EXPECT_EQ(compactCount(count), text);

  // A word inside the title is enough to decide the type: the last row has more words around
  // "Title" and is still a title page, while "Map" matches nothing and becomes custom.
  const std::vector<std::pair<QString, FrontMatterPageType>> types = {
      {"Title Page", FrontMatterPageType::titlePage},           {"Half Title", FrontMatterPageType::titlePage},
      {"Table of Contents", FrontMatterPageType::tableOfContents},
      {"Acknowledgments", FrontMatterPageType::acknowledgements}, {"About the Author", FrontMatterPageType::aboutAuthor},
      {"Also by the Author", FrontMatterPageType::aboutAuthor},  {"Map", FrontMatterPageType::custom},
      {"Copyright and Title Notes", FrontMatterPageType::titlePage}};
  for (const auto& [title, type] : types) EXPECT_EQ(frontMatterTypeFor(title), type) << title.toStdString();

  std::vector<ScrivenerScene> research(4, scene("n"));
  // The emoji takes two UTF-16 units, at positions 4999 and 5000 counted from 0. A cut after 5000
  // units would split the pair, so the expected text stops after the 4999 letters and then gets
  // the ellipsis.
  const QString longText = QString(4999, u'a') + QStringLiteral("\U0001F600") + QString(1000, u'b');
  research[1].content = QStringLiteral(R"([{"insert":"%1"},{"insert":"\n"}])").arg(longText);
  const std::vector<BoardTextNote> notes = researchBoardNotes(research);
  ASSERT_EQ(notes.size(), 4u);
  // Three notes to a row, starting at 80. The column step is 274, the width 250 plus a gap of 24,
  // and the row step is 184, the height 160 plus the same gap, so the fourth note starts at 80,
  // 264.
  EXPECT_EQ(notes[0].position, QPointF(80, 80));
  EXPECT_EQ(notes[1].position, QPointF(354, 80));
  EXPECT_EQ(notes[2].position, QPointF(628, 80));
  EXPECT_EQ(notes[3].position, QPointF(80, 264));
  EXPECT_EQ(notes[3].size, QSizeF(250, 160));
  EXPECT_EQ(notes[1].text, QStringLiteral("n\n\n") + QString(4999, u'a') + QStringLiteral("…"));

  ScrivenerProject project = harbourProject();
  EXPECT_EQ(scrivenerTotalScenes(project), 3);
  // Chapter scenes only: "The dock at night", "A gate" and "Wind rising". The words of front
  // matter and research are left out.
  EXPECT_EQ(scrivenerTotalWords(project), 4 + 2 + 2);
  const ScrivenerSceneCounts counts = scrivenerSceneCounts(scene("x", "{\\rtf1 two words\\par next}"));
  EXPECT_EQ(counts.plainText, "two words\nnext");
  // The paragraph break separates "words" from "next" for the word count but is no character
  // itself: 9 + 4 = 13, although the plain text is 14 long.
  EXPECT_EQ(counts.words, 3);
  EXPECT_EQ(counts.characters, 13);
}

}  // namespace
