// Importing reviewed Word and Markdown sections into a book, end to end against the server double's
// manuscript: the order of the writes, holding chapters, the Markdown cuts at rules, failures, a run
// stopped by closing the dialog, and the summary.

#include "studio/import_export/book_import.h"

#include "export/import/docx_parser.h"
#include "export/import/markdown_parser.h"
#include "tests/support/qstring_print.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// A Word section holding one paragraph of `text` (nothing but the final line feed when empty).
ImportSection word(const char* title, SectionKind kind, const QString& text) {
  const QString content = text.isEmpty() ? QStringLiteral(R"([{"insert":"\n"}])")
                                         : QStringLiteral(R"([{"insert":"%1"},{"insert":"\n"}])").arg(text);
  // The text goes into the JSON unescaped, so a quote, backslash or line break in `text` would
  // make the content invalid; keep test strings plain.
  return ImportSection::fromDocx({QStringLiteral("0"), QString::fromUtf8(title), content, kind});
}

ImportSection markdown(const char* title, SectionKind kind, const char* text) {
  return ImportSection::fromMarkdown({QStringLiteral("0"), QString::fromUtf8(title), QString::fromUtf8(text), kind});
}

struct ImportFixture : ManuscriptFixture {
  QStringList statuses;
  // Counted only while `closeAfter` is zero or more, because the test in `run` short-circuits
  // otherwise.
  int openChecks = 0;
  // With 1 the very first check already answers "closed", with 2 the first check still passes. A
  // negative value keeps the dialog open throughout.
  int closeAfter = -1;  // answers "closed" from this check on

  ImportFixture() { loadProject(); }

  // Runs one import to its end and returns its report, or nothing when the open check stopped it.
  // `statuses` and `openChecks` aren't reset here, so a second run on the same fixture would add
  // to the first one's.
  std::optional<ImportReport> run(ImportFormat format, std::vector<ImportSection> sections,
                                  ImportDestination destination = {}) {
    return await(BookImport::run(state::SharedRef(ref()), sampleProject(), format, std::move(sections),
                                 std::move(destination), [this](const QString& s) { statuses << s; },
                                 [this] { return closeAfter < 0 || ++openChecks < closeAfter; }));
  }

  // Create calls in order, as "method title".
  QStringList creates() {
    QStringList out;
    for (const auto& call : server.calls()) {
      if (call.endpoint != u"projects" || !call.method.startsWith(u"create")) continue;
      const Json request = parseJson(call.raw).at("req");
      // Takes "title" and falls back to "name", so requests using either key read the same in the
      // expected lists.
      out << call.method + u' ' + jsonToQString(request.value("title", request.value("name", std::string())));
    }
    return out;
  }

  // The chapters and scenes (with their plain texts) of every draft except the sample's own.
  QStringList newDrafts() {
    QStringList lines = qvtest::ProjectTreeServer::outline(tree.project(), plainContents(), false);
    // The sample's own chapter is recognised by its whole line, empty scene included. It would
    // show up in the result if an import changed it.
    lines.removeAll(QStringLiteral("Beginnings[Arrival: ]"));
    return lines;
  }

  std::map<QString, QString> plainContents() {
    std::map<QString, QString> out;
    for (const auto& [id, content] : tree.contents()) {
      QString text;
      for (const Json& op : parseJson(content.toUtf8())) text += jsonToQString(op.value("insert", std::string()));
      // Trimming comes before the replacement, so the closing line feed vanishes instead of
      // becoming a slash: "Alpha text" plus "\n" gives "Alpha text", while inner line breaks show
      // as "/".
      out[id] = text.trimmed().replace(u'\n', u'/');
    }
    return out;
  }
};

TEST(BookImport, WordSectionsAreWrittenInOrderWithAHoldingChapterFirst) {
  ImportFixture f;
  // A comes before any chapter and so needs the holding chapter. B and F are chapters with and
  // without text, D must leave no trace, and the book title is padded and the draft title blank to
  // show trimming and the "Draft 1" fallback.
  const std::optional<ImportReport> report = f.run(
      ImportFormat::word, {word("A", SectionKind::scene, "Alpha text"), word("B", SectionKind::chapter, "Bravo"),
                           word("C", SectionKind::scene, "Charlie"), word("D", SectionKind::ignore, "Delta"),
                           word("E", SectionKind::scene, "Echo"), word("F", SectionKind::chapter, {})},
      {std::nullopt, std::nullopt, QStringLiteral("  Night Harbour "), QStringLiteral(" ")});
  ASSERT_TRUE(report);
  EXPECT_EQ(f.creates(), (QStringList{"createBook Night Harbour", "createDraft Draft 1", "createChapter Chapter 1",
                                      "createScene A", "createChapter B", "createScene B", "createScene C",
                                      "createScene E", "createChapter F"}));
  // A chapter's own text becomes a scene under the chapter's title, and later scenes join that
  // chapter. F has no text and stays without scenes.
  EXPECT_EQ(f.newDrafts(), (QStringList{"Chapter 1[A: Alpha text]", "B[B: Bravo, C: Charlie, E: Echo]", "F[]"}));
  const Json book = parseJson(f.server.callsOf("projects", "createBook").first().raw).at("req");
  // A missing key would read as null and fail the comparison, so the flag must really be sent. The
  // import creates its own draft.
  EXPECT_EQ(book.value("skipInitialDraft", Json()), Json(true));
  for (const auto& call : f.server.callsOf("projects", "createChapter"))
    EXPECT_EQ(parseJson(call.raw).at("req").value("skipInitialScene", Json()), Json(true));
  // Scenes A, B, C and E; chapters and the ignored D don't count.
  EXPECT_EQ(report->sceneCount, 4);
  EXPECT_EQ(importSummary(*report), QStringLiteral("Imported \"Night Harbour\" — 4 scenes."));
  EXPECT_EQ(importSummaryDuration(*report), std::chrono::milliseconds(4000));
  // The holding chapter is announced without a name. Scene A is written between the last two
  // entries without adding a status of its own.
  EXPECT_EQ(f.statuses.mid(0, 5), (QStringList{"Preparing…", "Creating book…", "Creating draft…",
                                               "Creating chapter…", "Creating chapter \"B\"…"}));
}

TEST(BookImport, MarkdownIsCutAtRulesIntoAnExistingDraft) {
  ImportFixture f;
  Project project = sampleProject();
  const Book book = project.books->front();
  const std::optional<ImportReport> report =
      f.run(ImportFormat::markdown,
            {markdown("Loose", SectionKind::scene, "before\n\n---\n\nstill whole"),
             markdown("Ch", SectionKind::chapter, "one\n\n---\ntwo\n***\nthree"),
             markdown("Single", SectionKind::chapter, "**only** part\n---\n"),
             markdown("Parts", SectionKind::scene, "first\n---\nsecond"),
             markdown("Rules only", SectionKind::scene, "---")},
            {book, book.drafts->front()});
  ASSERT_TRUE(report);
  EXPECT_TRUE(f.server.callsOf("projects", "createBook").isEmpty());
  EXPECT_TRUE(f.server.callsOf("projects", "createDraft").isEmpty());
  // Loose stays one scene with its rule as text. Ch yields three numbered scenes; Single has one
  // non-empty part, which takes the chapter's title. Parts, a scene, numbers its pieces after its
  // own title, and Rules only has nothing left between rules, so its text is kept.
  EXPECT_EQ(f.newDrafts(), (QStringList{"Chapter 1[Loose: before/---/still whole]",
                                        "Ch[Scene 1: one, Scene 2: two, Scene 3: three]",
                                        "Single[Single: only part, Parts (1): first, Parts (2): second, Rules only: ---]"}));
  EXPECT_EQ(report->bookTitle, "The Book");
  // 1 for Loose, 3 for Ch, 1 for Single, 2 for Parts and 1 for Rules only.
  EXPECT_EQ(report->sceneCount, 8);
}

TEST(BookImport, FailuresAreListedAndTheImportGoesOn) {
  ImportFixture f;
  // Hits the first chapter, Lost; the later chapter calls succeed.
  f.tree.failMethod(QStringLiteral("createChapter"));
  // Hits S1, since Lost's text is never sent as a scene once its chapter fails.
  f.tree.failMethod(QStringLiteral("createScene"), 1);
  const std::optional<ImportReport> report = f.run(
      ImportFormat::word, {word("Lost", SectionKind::chapter, "gone"), word("S1", SectionKind::scene, "one"),
                           word("S2", SectionKind::scene, "two"), word("Kept", SectionKind::chapter, "kept")});
  ASSERT_TRUE(report);
  // With Lost gone there is no chapter for S1 and S2, so a holding chapter is made. It outlives
  // the failure of S1 and takes S2.
  EXPECT_EQ(f.newDrafts(), (QStringList{"Chapter 1[S2: two]", "Kept[Kept: kept]"}));
  EXPECT_EQ(report->failures, (QStringList{"Chapter \"Lost\" (skipped entirely)", "\"S1\""}));
  EXPECT_EQ(importSummary(*report),
            QStringLiteral("Imported \"My Book\" — 2 scenes succeeded, 2 failed: Chapter \"Lost\" (skipped entirely), \"S1\"."));
  // A report with failures stays up twice as long as the clean one's 4000 ms.
  EXPECT_EQ(importSummaryDuration(*report), std::chrono::milliseconds(8000));

  // Five failures: the total stays 5, but only the first three are named before the ellipsis.
  ImportReport many{QStringLiteral("T"), 1, {"a", "b", "c", "d", "e"}};
  EXPECT_EQ(importSummary(many), QStringLiteral("Imported \"T\" — 1 scenes succeeded, 5 failed: a, b, c…."));
  EXPECT_EQ(importSummary({QStringLiteral("T"), 1, {}}), QStringLiteral("Imported \"T\" — 1 scene."));
}

TEST(BookImport, ClosingTheDialogStopsBeforeTheNextWrite) {
  ImportFixture f;
  f.closeAfter = 1;  // closed while the book was being created
  // No report comes back from a stopped run, not even a partial one.
  EXPECT_FALSE(f.run(ImportFormat::word, {word("A", SectionKind::chapter, "text")}));
  EXPECT_EQ(f.creates(), (QStringList{"createBook My Book"}));
}

TEST(BookImport, MarkdownSaveCounts) {
  const MarkdownSaveCounts counts = markdownSaveCounts(QStringLiteral("**Bold** and  _soft_\nline"));
  // Bold, and, soft, line: the double space and the line break each separate words just once.
  EXPECT_EQ(counts.words, 4);
  // 4 + 3 + 4 + 4 letters; neither the emphasis marks nor the white space count.
  EXPECT_EQ(counts.characters, 15);
  // Marks without any text between them are not a word.
  EXPECT_EQ(markdownSaveCounts(QStringLiteral(" ** ")).words, 0);
}

}  // namespace
