// The prose PDF as an author reads it: the pages in order, their running headers and numbers, the
// text of titles, breaks and notes, and the failures an export reports. Pages are read back with
// pdftotext.

#include "export/pdf/pdf_generator.h"

#include "platform/core/errors.h"
#include "tests/export/pdf/pdf_test_support.h"
#include "tests/support/error_message.h"
#include "tests/support/required_asset.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {
namespace {

// A chapter's content long enough to run over several pages of a 6 × 9 book.
QString longScene(const QString& seed) { return sampleParagraphs(40, seed); }

// Rows fill these fields by position, so a new field belongs at the end with a default, or every
// row has to be revised. The build function edits a fresh ProseBookInput in place. Page keys are
// physical pages of the file, with the cover and any blank pages counted, and not the numbers
// printed on them.
struct PageCase {
  const char* name;
  std::function<void(ProseBookInput&)> build;
  bool includeCover = false;
  int pages;
  // Per page (from 1): texts that must appear on it, and texts that must not.
  std::map<int, QStringList> shows;
  // Defaults to empty so that a row may end after its expected texts. Entries are plain
  // substrings: {"1"} on a page forbids that digit anywhere in the page's text, not just as a page
  // number.
  std::map<int, QStringList> lacks = {};
};

// Each row is exported once and then checked three ways: the page count the generator reports, the
// count pdfinfo reads from the bytes, and the text of the listed pages. The checks are EXPECTs, so
// one wrong page does not hide the others.
TEST(PdfGeneratorTest, PagesComeInTheBooksOrderWithTheirNumbers) {
  QV_REQUIRE_PDF_TOOLS();
  // Gives eight pages: title, Ebb, First, Second, Flood, Third, Loose, Stray. Printed numbers
  // start at 1 on First Light, so Ebb before it is not counted. Flood takes number 3 without
  // printing it, which is why Third Light shows 4. Chapters without a listed part follow the
  // parted ones and get no part page.
  const auto parted = [](ProseBookInput& in) {
    const BookPart ebb = prosePart("Ebb", QStringLiteral("Before the storm"));
    const BookPart flood = prosePart("Flood");
    in.parts = {ebb, flood};
    in.addChapter("First Light", {}, ebb.id);
    in.addChapter("Second Light", {}, ebb.id);
    in.addChapter("Third Light", {}, flood.id);
    in.addChapter("Loose Light", {});
    in.addChapter("Stray Light", {}, Uuid::mint());  // a part that is not in the list
  };
  // Page 1 is the title page unless the cover flag yields a cover page, which moves everything
  // back by one. Without roman numerals the arabic count starts on the page after the title page,
  // or on the first chapter when only a part page stands between.
  const PageCase cases[] = {
      {"title only", [](ProseBookInput&) {}, false, 1, {{1, {"The Lantern Orchard", "by Mara Vell"}}}},
      {"no author, no by-line", [](ProseBookInput& in) { in.author.reset(); }, false, 1, {{1, {"The Lantern Orchard"}}},
       {{1, {"by"}}}},
      {"subtitle under the title",
       [](ProseBookInput& in) { in.book.subtitle = QStringLiteral("A Winter Tale"); }, false, 1,
       {{1, {"A Winter Tale"}}}},
      {"the cover flag without cover bytes", [](ProseBookInput&) {}, false, 1, {{1, {"The Lantern Orchard"}}}},
      {"a cover page before the title page", [](ProseBookInput&) {}, true, 2, {{2, {"The Lantern Orchard"}}},
       {{1, {"Lantern"}}}},
      {"a chapter without scenes still takes a page", [](ProseBookInput& in) { in.addChapter("Empty Quay", {}); },
       false, 2, {{2, {"Empty Quay", "1"}}}},
      {"part pages before the first and the third chapter", parted, false, 8,
       {{2, {"Ebb", "Before the storm"}},
        {3, {"First Light", "1"}},
        {4, {"Second Light", "2"}},
        {5, {"Flood"}},
        {6, {"Third Light", "4"}},
        {7, {"Loose Light", "5"}},
        {8, {"Stray Light", "6"}}},
       {{2, {"1"}}, {5, {"3"}}}},
      {"roman front matter, then 1 on the chapter",
       [](ProseBookInput& in) {
         // Two counts run here: the dedication and the epigraph on pages 2 and 3 print i and ii,
         // then the chapter on page 4 restarts at 1. The afterword is placed at the back, so it
         // follows the chapter and carries on its arabic count with 2.
         in.format.frontMatterRomanNumerals = true;
         in.pages = {matterPage(FrontMatterPageType::dedication, {}, delta({{"For the keepers\n"}}), 0),
                     matterPage(FrontMatterPageType::epigraph, {}, delta({{"The sea remembers\n"}}), 1),
                     matterPage(FrontMatterPageType::afterword, {}, delta({{"Afterwards\n"}}), 2,
                                BookMatterPlacement::back)};
         in.addChapter("Landing", {delta({{"Ashore\n"}})});
       },
       false, 5,
       {{2, {"For the keepers", "i"}}, {3, {"The sea remembers", "ii"}}, {4, {"Landing", "Ashore", "1"}},
        {5, {"Afterwards", "2"}}}},
      {"facing pages open the front matter, parts and chapters on the right",
       [](ProseBookInput& in) {
         // Openings must fall on odd pages, so blanks fill pages 2, 4, 6 and 8. A blank prints no
         // number but still uses one up: First Light on page 7 is 1, the blank on page 8 would be
         // 2, and Second Light on page 9 is 3.
         in.format.mirrorMargins = true;
         in.format.frontMatterRomanNumerals = true;
         // Extracted text only tells whether a number is present; the side of the page it stands
         // on is not checked by this row.
         in.format.pageNumberPosition = PageNumberPosition::footerOuter;
         in.pages = {matterPage(FrontMatterPageType::dedication, {}, delta({{"For the keepers\n"}}), 0)};
         const BookPart ebb = prosePart("Ebb");
         in.parts = {ebb};
         in.addChapter("First Light", {delta({{"Dawn\n"}})}, ebb.id);
         in.addChapter("Second Light", {delta({{"Noon\n"}})}, ebb.id);
       },
       false, 9,
       {{3, {"For the keepers", "i"}}, {5, {"Ebb"}}, {7, {"First Light", "Dawn", "1"}}, {9, {"Second Light", "Noon", "3"}}},
       {{2, {"Lantern", "i"}}, {4, {"i", "Ebb"}}, {6, {"Ebb", "First"}}, {8, {"1", "2", "Dawn"}}}},
      {"a matter page without content is still a page",
       [](ProseBookInput& in) { in.pages = {matterPage(FrontMatterPageType::blank, {}, std::nullopt, 0)}; }, false, 2,
       {{2, {"1"}}}},
      {"no numbers when they are off",
       [](ProseBookInput& in) {
         // Page 2 would print 1 by default, so the chapter's title and text must themselves be
         // free of that digit for the absence check to mean anything.
         in.format.pageNumbersEnabled = false;
         in.addChapter("Quiet", {delta({{"Hush\n"}})});
       },
       false, 2, {{2, {"Quiet", "Hush"}}}, {{2, {"1"}}}},
      {"headings in upper case unless plain",
       [](ProseBookInput& in) {
         // The title is given in mixed case and the search is case-sensitive, so the row passes
         // only if the capitals are present in the extracted text.
         in.format.chapterHeadingStyle = ChapterHeadingStyle::uppercase;
         in.addChapter("The Quay", {});
       },
       false, 2, {{2, {"THE QUAY"}}}},
      {"small capitals are set in upper case too",
       [](ProseBookInput& in) {
         in.format.chapterHeadingStyle = ChapterHeadingStyle::smallCaps;
         in.addChapter("The Quay", {});
       },
       false, 2, {{2, {"THE QUAY"}}}},
      {"a custom break without a picture is the break text",
       [](ProseBookInput& in) {
         // With the ornament picture reset, the custom style has to fall back to the glyph string.
         // The match may ignore spaces, so "~o~" on the page would satisfy this row as well.
         in.format.sceneBreakStyle = SceneBreakStyle::custom;
         in.format.sceneBreakGlyph = QStringLiteral("~ o ~");
         in.ornament.reset();
         in.addChapter("Turns", {delta({{"Before\n"}}), delta({{"After\n"}})});
       },
       false, 2, {{2, {"Before", "~ o ~", "After"}}}},
      {"ornaments the body font lacks come from the symbol fonts",
       [](ProseBookInput& in) {
         in.format.sceneBreakStyle = SceneBreakStyle::ornament;
         in.format.sceneBreakOrnamentKey = QStringLiteral("asterism");
         in.addChapter("Turns", {delta({{"Before\n"}}), delta({{"After\n"}})});
       },
       false, 2, {{2, {"Before", QString(QChar(0x2042)), "After"}}}},
      {"a break stands before a scene without content",
       [](ProseBookInput& in) {
         // The second scene is an empty string and the third is JSON of the wrong shape. Both
         // count as scenes without content, yet each still gets the break before it: three scenes,
         // two breaks. Newlines are part of the comparison, so this row also depends on the
         // vertical spacing pdftotext reports.
         in.addChapter("Turns", {delta({{"Before\n"}}), QString(), QStringLiteral("{\"not\":\"a list\"}")});
       },
       false, 2, {{2, {"Before\n\n***\n\n\n***"}}}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProseBookInput in;
    c.build(in);
    const ProsePdfResult result = pdfOf(in, c.includeCover);
    EXPECT_EQ(result.automaticPageCount, c.pages);
    const PdfFile file(result.bytes);
    // The run of spaces follows pdfinfo's column layout. The newline after the number keeps an
    // expected 1 from matching 10 or more pages.
    EXPECT_EQ(file.run("pdfinfo", {file.path()}).output.contains(QStringLiteral("Pages:           %1\n").arg(c.pages)),
              true);
    for (const auto& [page, texts] : c.shows) {
      const QString text = file.pageText(page);
      // pdftotext joins glyphs a narrow space apart (a break's "* * *"): compare those without spaces.
      const QString packed = QString(text).remove(u' ');
      for (const QString& t : texts) {
        EXPECT_TRUE(text.contains(t) || packed.contains(QString(t).remove(u' ')))
            << "page " << page << " lacks " << t.toStdString() << ":\n" << text.toStdString();
      }
    }
    // Only the text as extracted is searched here, without the variant that has its spaces
    // removed. A forbidden word spread out by narrow gaps would therefore go unnoticed.
    for (const auto& [page, texts] : c.lacks) {
      const QString text = file.pageText(page);
      for (const QString& t : texts) EXPECT_FALSE(text.contains(t)) << "page " << page << " shows " << t.toStdString();
    }
  }
}

// The first line of a page's text: its running header, when it has one.
QString firstLine(const QString& pageText) { return pageText.trimmed().section(u'\n', 0, 0).trimmed(); }

// With a cover and a title page in front, the chapter opens on page 3. That page carries no
// running header, so its first line is the heading; pages 4 and 5 then cover one even and one odd
// page.
TEST(PdfGeneratorTest, RunningHeadersFollowThePagesOfTheDocument) {
  QV_REQUIRE_PDF_TOOLS();
  struct Case {
    const char* name;
    RunningHeaderContent content;
    std::optional<QString> author;
    // The list is indexed by page - 3. Its first entry only keeps the place of page 3 and is not
    // compared, because the loop over headers starts at page 4.
    QStringList headers;  // pages 3, 4 and 5: the chapter's first three pages after cover and title
  };
  // In the author and title mode the even page takes the author and the odd page the book title;
  // without an author the title fills both. The chapter mode shows the chapter's title on either
  // side.
  const Case cases[] = {
      {"author and title", RunningHeaderContent::authorTitle, QStringLiteral("Mara Vell"),
       {"", "Mara Vell", "The Lantern Orchard"}},
      {"the title on even pages without an author", RunningHeaderContent::authorTitle, std::nullopt,
       {"", "The Lantern Orchard", "The Lantern Orchard"}},
      {"the chapter's title as stored", RunningHeaderContent::chapter, QStringLiteral("Mara Vell"),
       {"", "The Long Night", "The Long Night"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProseBookInput in;
    in.author = c.author;
    // The upper case heading style separates the heading from the header: page 3 must read "THE
    // LONG NIGHT", while the chapter mode's header must keep "The Long Night".
    in.format = FormatSpec{.chapterHeadingStyle = ChapterHeadingStyle::uppercase, .trimSize = TrimSize::s6x9,
                           .runningHeaderEnabled = true, .runningHeaderContent = c.content};
    in.addChapter("The Long Night", {longScene("Ilse")});
    const ProsePdfResult result = pdfOf(in, true);
    // A fatal check, because the lines below read pages 4 and 5 and would report misleading
    // differences if the sample text were too short to reach them.
    ASSERT_GE(result.automaticPageCount, 5);
    const PdfFile file(result.bytes);
    EXPECT_EQ(firstLine(file.pageText(3)), "THE LONG NIGHT");
    for (int page = 4; page <= 5; ++page) EXPECT_EQ(firstLine(file.pageText(page)), c.headers[page - 3]) << page;
  }
  // The counterpart with headers left at their default. There is no cover, so page 3 is the
  // chapter's second page and must open with prose. The expected words depend on where the page
  // break falls, so changes to the sample text, font or margins can move them.
  ProseBookInput off;
  off.format.trimSize = TrimSize::s6x9;
  off.addChapter("The Long Night", {longScene("Ilse")});
  const PdfFile file(pdfOf(off).bytes);
  EXPECT_TRUE(firstLine(file.pageText(3)).startsWith("Ilse walked"));
}

// Note numbers run on through the scenes of a chapter and restart in the next. The first chapter
// has notes 1 and 2 in one scene and 3 in the other, all listed together after the last scene; the
// second chapter begins at 1 again.
TEST(PdfGeneratorTest, FootnotesOfAllScenesAreListedUnderTheChapter) {
  QV_REQUIRE_PDF_TOOLS();
  ProseBookInput in;
  in.format.textAlign = FormatTextAlign::left;
  // A run is its text plus optional JSON attributes. The footnote attribute puts the number
  // straight after the run's text, so "Ferry" reads back as "Ferry1" with no space.
  in.addChapter("Tides", {delta({{"Ferry", R"({"footnote":"Twice a day."})"},
                                 {" and "},
                                 {"light", R"({"footnote":"Every nine seconds."})"},
                                 {"\n"}}),
                          delta({{"Quay."}, {"*", R"({"footnote":"Old stone."})"}, {"\n"}})});
  in.addChapter("Calm", {delta({{"Nothing", R"({"footnote":"First again."})"}, {"\n"}})});
  const PdfFile file(pdfOf(in).bytes);
  // Collapsing whitespace makes the checks independent of line wrapping and lets the heading and
  // the three notes be matched as one string.
  const QString chapter = file.pageText(2).simplified();
  EXPECT_TRUE(chapter.contains("Ferry1 and light2")) << chapter.toStdString();
  // The editor's "*" at a caret gives way to the number.
  EXPECT_TRUE(chapter.contains("Quay.3")) << chapter.toStdString();
  EXPECT_FALSE(chapter.contains("Quay.*")) << chapter.toStdString();
  // A single search proves the wording, the order and the numbering of the notes. A missing list
  // gives -1, which cannot be greater than the position of the last reference, so the comparison
  // below fails as well.
  const qsizetype notes = chapter.indexOf("Notes 1. Twice a day. 2. Every nine seconds. 3. Old stone.");
  EXPECT_GT(notes, chapter.indexOf("Quay.3")) << chapter.toStdString();
  EXPECT_TRUE(file.pageText(3).simplified().contains("Notes 1. First again."));
}

TEST(PdfGeneratorTest, AMatterPagesFootnotesAreListedUnderIt) {
  QV_REQUIRE_PDF_TOOLS();
  ProseBookInput in;
  in.format.textAlign = FormatTextAlign::left;
  in.pages = {matterPage(FrontMatterPageType::acknowledgements, QStringLiteral("Thanks"),
                         delta({{"To the lighthouse keepers", R"({"footnote":"Of Fennel Quay."})"}, {".\n"}}), 0)};
  in.addChapter("Tides", {delta({{"Ferry.\n"}})});
  const PdfFile file(pdfOf(in).bytes);
  // The whole file is read instead of one page, since only the order of reference and note matters
  // here.
  const QString all = file.text().simplified();
  const qsizetype reference = all.indexOf("To the lighthouse keepers1.");
  // Needed besides the comparison below: a missing reference would be -1, and any note list that
  // was found would then count as standing after it.
  EXPECT_GE(reference, 0) << all.toStdString();
  EXPECT_GT(all.indexOf("Notes 1. Of Fennel Quay."), reference) << all.toStdString();
}

TEST(PdfGeneratorTest, NoncharactersAnywhereAreDroppedAndTheRestIsWritten) {
  QV_REQUIRE_PDF_TOOLS();
  const QString ffff = QString(QChar(0xFFFF)), fffe = QString(QChar(0xFFFE)), fdd0 = QString(QChar(0xFDD0));
  // This code point lies outside the basic plane, so it takes two UTF-16 units in a QString. The
  // expected total counts it as one character, which rules out counting by QChar.
  const QString planeOne = QString::fromUcs4(U"\U0001FFFF");
  ProseBookInput in;
  in.book.title = QStringLiteral("Salt") + fffe + QStringLiteral(" Roads");
  in.author = QStringLiteral("Mara") + ffff + QStringLiteral(" Vell");
  // The drop cap sets the W apart from the rest of its word, which is why the extracted text is
  // searched for "harf" and not for "Wharf".
  in.format.dropCapEnabled = true;
  in.addChapter(QStringLiteral("Tide") + ffff + QStringLiteral("s"),
                {delta({{fffe + "Wharf" + fdd0 + " lamps" + planeOne + " burned.\n"},
                        {"Quay", QStringLiteral(R"({"footnote":"Old%1 stone."})").arg(ffff).toUtf8().constData()},
                        {"\n"}})});
  const ProsePdfResult result = pdfOf(in);
  const PdfFile file(result.bytes);
  EXPECT_EQ(file.run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file.path()}).exitCode, 0);
  // Title and by-line stand on separate lines of the page; collapsing the whitespace joins them
  // into the one string expected here.
  EXPECT_TRUE(file.pageText(1).simplified().contains(QStringLiteral("Salt Roads by Mara Vell")))
      << file.pageText(1).toStdString();
  const QString chapter = file.pageText(2).simplified();
  EXPECT_TRUE(chapter.contains(QStringLiteral("Tides"))) << chapter.toStdString();
  EXPECT_TRUE(chapter.contains(QStringLiteral("harf lamps burned."))) << chapter.toStdString();
  EXPECT_TRUE(chapter.contains(QStringLiteral("1. Old stone."))) << chapter.toStdString();
  // The title is also written to the document information, a separate path from the page text, and
  // the noncharacter must be gone there too.
  EXPECT_TRUE(file.run(QStringLiteral("pdfinfo"), {file.path()}).output.contains(QStringLiteral("Salt Roads")));
  // Two in the title and author, one in the chapter's title, three in its text, one in its note.
  EXPECT_EQ(result.notes,
            QStringList{"7 characters that cannot be printed were left out, the first in the title page."});
}

// The note names how many characters were left out and the first place that held one; a chapter's
// title printed again in every running head still counts once.
TEST(PdfGeneratorTest, TheNoteOnLeftOutCharactersCountsThemOnceAndNamesTheFirstPlace) {
  QV_REQUIRE_PDF_TOOLS();
  const QString non = QString(QChar(0xFDD0));
  const QString longText = sampleParagraphs(40, QStringLiteral("tide"));
  struct Case {
    const char* name;
    std::function<void(ProseBookInput&)> build;
    QStringList notes;
  };
  // The lambdas hold the noncharacter and the long text by reference, so both must be declared
  // before this list and outlive the loop that runs it.
  const std::vector<Case> cases = {
      {"nothing left out, nothing said",
       [&](ProseBookInput& in) { in.addChapter(QStringLiteral("Tides"), {delta({{"Plain words.\n"}})}); },
       {}},
      {"one character in a chapter's text",
       [&](ProseBookInput& in) {
         in.addChapter(QStringLiteral("Tides"), {delta({{"Plain words.\n"}})});
         in.addChapter(QStringLiteral("Harbour"), {delta({{"Wet" + non + " rope.\n"}})});
       },
       {"1 character that cannot be printed was left out, in the chapter \u201CHarbour\u201D."}},
      {"a chapter title in the running head of many pages counts once, with its scenes' and notes'",
       [&](ProseBookInput& in) {
         in.format.runningHeaderEnabled = true;
         in.format.runningHeaderContent = RunningHeaderContent::chapter;
         in.addChapter(QStringLiteral("Ebb") + non, {longText, delta({{"Quay", R"({"footnote":"Old\uFDD0 stone."})"}, {"\n"}})});
         in.addChapter(QStringLiteral("Flood"), {delta({{non + non + "Gulls.\n"}})});
       },
       {"4 characters that cannot be printed were left out, the first in the chapter \u201CEbb\u201D."}},
      {"a front matter page and a part come before the chapters",
       [&](ProseBookInput& in) {
         // One character in this page and one in the part's title make 2. The page is the one
         // named because front matter is counted ahead of parts.
         in.pages.push_back(matterPage(FrontMatterPageType::dedication, QStringLiteral("For Ines"),
                                       delta({{"To the keepers" + non + ".\n"}}), 0));
         in.parts.push_back(prosePart(QStringLiteral("Shore") + non));
         in.addChapter(QStringLiteral("Tides"), {delta({{"Words.\n"}})}, in.parts.back().id);
       },
       {"2 characters that cannot be printed were left out, the first in the page \u201CFor Ines\u201D."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProseBookInput in;
    c.build(in);
    const ProsePdfResult result = pdfOf(in);
    // Guards against an empty book passing: something has to follow the title page for the notes
    // to say anything about the chapters.
    EXPECT_GT(result.automaticPageCount, 1);
    EXPECT_EQ(result.notes, c.notes);
  }
}

TEST(PdfGeneratorTest, CharactersTheBodyFontLacksComeFromTheFallbackFontsOrRefuseTheExportByName) {
  QV_REQUIRE_PDF_TOOLS();
  // Chinese from the bundled fallback font; Arabic and an emoji from the installed fonts (the Noto and
  // DejaVu families the setup installs). Each is read back from the file.
  const struct {
    const char* name;
    QString title;
    QString text;
    // What pdftotext is expected to return, which can differ from the text put in: the Arabic word
    // comes back with its letters in reverse order.
    QString readBack;
  } drawn[] = {
      {"Chinese", QStringLiteral("\u6D77\u6E2F"), QStringLiteral("Lamps over the \u6D77 at night."),
       QStringLiteral("Lamps over the \u6D77 at night.")},
      // pdftotext -layout lists letters as they stand on the page: a right-to-left word's last one first.
      {"Arabic, right to left", QStringLiteral("Quay"), QStringLiteral("The harbour \u0633\u0644\u0627\u0645 at night."),
       QStringLiteral("\u0645\u0627\u0644\u0633")},
      {"an emoji", QStringLiteral("Quay"), QString::fromUcs4(U"Gulls \U0001F600 at night."),
       QString::fromUcs4(U"\U0001F600")},
  };
  for (const auto& c : drawn) {
    SCOPED_TRACE(c.name);
    ProseBookInput in;
    in.addChapter(c.title, {delta({{c.text + QStringLiteral("\n")}})});
    const PdfFile file(pdfOf(in).bytes);
    EXPECT_EQ(file.run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file.path()}).exitCode, 0);
    const QString page = file.pageText(2).simplified();
    EXPECT_TRUE(page.contains(c.title)) << page.toStdString();
    EXPECT_TRUE(page.contains(c.readBack)) << page.toStdString();
  }
  // A character that no bundled and no installed font draws (here U+1F9FF) stops the export by name.
  ProseBookInput in;
  // This depends on the machine: if an installed font could draw U+1F9FF the export would succeed
  // and the check would fail, and another undrawable character would have to be chosen. The
  // message must give the character, its code point and the chapter.
  in.addChapter(QStringLiteral("Quay"), {delta({{QString::fromUcs4(U"Charm \U0001F9FF\n")}})});
  EXPECT_EQ(qvtest::messageOf<Error>([&] { pdfOf(in); }),
            QString::fromUcs4(U"The character \u201C\U0001F9FF\u201D (U+1F9FF) in the chapter \u201CQuay\u201D cannot be "
                              U"drawn with the book's fonts."));
}

TEST(PdfGeneratorTest, ARunLongerThanAnyWordIsBrokenAnywhereAndKeepsEveryCharacter) {
  QV_REQUIRE_PDF_TOOLS();
  QString run;
  // Each piece has 9 characters, so the loop stops after 267 pieces with 2403 characters and no
  // space to break at. The cycling digit makes a lost or swapped piece visible.
  for (int i = 0; run.size() < 2400; ++i) run += QStringLiteral("saltroad%1").arg(i % 10);
  ProseBookInput in;
  in.format.textAlign = FormatTextAlign::left;
  in.addChapter(QStringLiteral("Breath"), {delta({{QStringLiteral("Before it. ") + run + QStringLiteral(" After it.\n")}})});
  const ProsePdfResult result = pdfOf(in);
  const PdfFile file(result.bytes);
  QString text = file.text();
  // Line breaks may fall anywhere in the run, so all whitespace is removed before comparing. A
  // page number would survive this, so the run has to fit on one page to be found in one piece.
  text.remove(QRegularExpression(QStringLiteral("\\s")));
  EXPECT_TRUE(text.contains(QStringLiteral("Beforeit.") + run + QStringLiteral("Afterit."))) << text.left(400).toStdString();
}

TEST(PdfGeneratorTest, FontsThatCannotBeLoadedFailTheExportWithTheirError) {
  QV_REQUIRE_PDF_TOOLS();
  ProseBookInput in;
  in.format.bodyFont.regularFile = QStringLiteral("Absent-Regular.ttf");
  EXPECT_EQ(qvtest::messageOf<Error>([&] { pdfOf(in); }),
            QStringLiteral("The font file \"Absent-Regular.ttf\" could not be read."));

  // Bytes that are no font: the export names the file.
  class JunkLoader : public FontBytesLoader {
   public:
    // The load itself succeeds, so the failure has to come from reading the bytes as a font. That
    // gives a different message from the missing file above.
    QCoro::Task<QByteArray> load(QString) override { co_return QByteArray("not a font at all"); }
  };
  ProseBookInput junk;
  junk.format.bodyFont.regularFile = QStringLiteral("Junk-Regular.ttf");
  EXPECT_EQ(qvtest::messageOf<Error>([&] {
              qvtest::await(pdfTask(junk, false, std::make_shared<JunkLoader>()), std::chrono::seconds(60));
            }),
            QStringLiteral("The font file \"Junk-Regular.ttf\" is not a font that can be used."));
}

TEST(PdfGeneratorTest, FormatsWithoutRoomForTextAreRefusedWithAReadableMessage) {
  QV_REQUIRE_PDF_TOOLS();
  // NaN compares false with everything, so a plain test for "zero or less" would let it through;
  // infinity is above zero and needs its own refusal.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    FormatSpecChanges changes;
    const char* message;
  };
  // The 6 × 9 inch page is 432 by 648 points. Side margins of 300 and 200 exceed the width by 68,
  // while 400 and 248 add up to exactly 648, the boundary where no height is left. The last row
  // has usable margins and fails only because one line of 900 point type does not fit.
  const Case cases[] = {
      {"no text size", {.baseFontSizePt = 0}, "The text size of the format must be a number above zero."},
      {"text size not a number", {.baseFontSizePt = nan}, "The text size of the format must be a number above zero."},
      {"negative line height", {.lineHeight = -1}, "The line height of the format must be a number above zero."},
      {"endless line height", {.lineHeight = inf}, "The line height of the format must be a number above zero."},
      {"margins wider than the page",
       {.trimSize = TrimSize::s6x9, .marginInsidePt = 300, .marginOutsidePt = 200, .mirrorMargins = true},
       "The margins leave no room for text on a page of 432 by 648 points."},
      {"margins taller than the page",
       {.trimSize = TrimSize::s6x9, .marginTopPt = 400, .marginBottomPt = 248, .mirrorMargins = true},
       "The margins leave no room for text on a page of 432 by 648 points."},
      {"a negative margin", {.marginOutsidePt = -5, .mirrorMargins = true},
       "The margins of the format must be numbers of zero or more."},
      {"a line taller than the page", {.baseFontSizePt = 900},
       "A line of text is taller than the room for text on a page: choose smaller margins or a smaller font size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProseBookInput in;
    // Only the fields named in the row change; the rest keep the default format, so each refusal
    // can be traced to its own row.
    in.format = in.format.copyWith(c.changes);
    in.addChapter("Storm", {delta({{"Wind\n"}})});
    EXPECT_EQ(qvtest::messageOf<Error>([&] { pdfOf(in); }), QString::fromUtf8(c.message));
  }
}

// A body font under file names no other test uses, so the counts start at zero in this process.
BookFont countedFont() {
  // Starts from the default font so that only the four file names differ and the remaining
  // properties stay valid.
  BookFont font = FontLibrary::defaultFont();
  font.regularFile = QStringLiteral("Counted-Regular.ttf");
  font.boldFile = QStringLiteral("Counted-Bold.ttf");
  font.italicFile = QStringLiteral("Counted-Italic.ttf");
  font.boldItalicFile = QStringLiteral("Counted-BoldItalic.ttf");
  return font;
}

// Serves the Counted-* names from the default font's files.
class AliasLoader : public CountingFontLoader {
 public:
  QCoro::Task<QByteArray> load(QString fileName) override {
    // Dropping the 8 characters of "Counted-" turns "Counted-Bold.ttf" into
    // "LiberationSerif-Bold.ttf"; other names pass unchanged. The renaming happens before the base
    // class counts the load, so the test asks for counts under the LiberationSerif names.
    if (fileName.startsWith(QLatin1String("Counted-")))
      fileName = QStringLiteral("LiberationSerif-") + fileName.mid(8);
    return CountingFontLoader::load(fileName);
  }
};

TEST(PdfGeneratorTest, EachFontFileIsLoadedOncePerProcessAndTheLayoutRunsOnAWorker) {
  QV_REQUIRE_PDF_TOOLS();
  auto loader = std::make_shared<AliasLoader>();
  ProseBookInput in;
  in.format.bodyFont = countedFont();
  // Body and heading share the same four files, so within one export too each file is wanted for
  // two roles and must still be loaded once.
  in.format.headingFont = countedFont();
  in.addChapter("Once", {sampleParagraphs(3, "Ilse")});
  // Two exports at once: the second waits for the loads the first started.
  auto first = pdfTask(in, false, loader);
  auto second = pdfTask(in, false, loader);
  const ProsePdfResult a = qvtest::await(std::move(first), std::chrono::seconds(60));
  const ProsePdfResult b = qvtest::await(std::move(second), std::chrono::seconds(60));
  EXPECT_EQ(a.automaticPageCount, 2);
  EXPECT_EQ(b.automaticPageCount, 2);
  for (const char* face : {"Regular", "Bold", "Italic", "BoldItalic"})
    EXPECT_EQ(loader->count(QStringLiteral("LiberationSerif-%1.ttf").arg(QLatin1String(face))), 1) << face;

  // With every font cached nothing waits on a load, yet while every worker of the pool is held busy
  // the task cannot finish: the layout waits for a worker instead of running on the calling thread.
  // The gate is shared with the held jobs, which may still be leaving `acquire` when the test ends,
  // and is opened on every way out of the test, so no worker is left waiting on it.
  QThreadPool* pool = QThreadPool::globalInstance();
  const int workers = pool->maxThreadCount();
  // The semaphore starts without permits, so each job blocks as soon as it has raised held. That
  // count shows when the pool is full, and left shows when the jobs have got past the semaphore
  // again.
  struct Gate {
    QSemaphore release;
    std::atomic<int> held{0};
    std::atomic<int> left{0};
  };
  auto gate = std::make_shared<Gate>();
  for (int i = 0; i < workers; ++i) {
    pool->start([gate] {
      ++gate->held;
      gate->release.acquire();
      ++gate->left;
    });
  }
  // Runs on a failed ASSERT as well as at the normal end. On the normal path the permits have
  // already been given once, and the second batch simply stays unused. It refers to gate and
  // workers, so it must be declared after them.
  const auto open = qScopeGuard([&] {
    gate->release.release(workers);
    qvtest::pumpUntil([&] { return gate->left.load() == workers; }, std::chrono::seconds(30));
  });
  // The third export may start only once every worker is held. With one still free, the layout
  // could run at once and the check that it is not ready would prove nothing.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return gate->held.load() == workers; }, std::chrono::seconds(30)));
  auto third = pdfTask(in, false, loader);
  EXPECT_FALSE(third.isReady());
  // Has to come before the wait below: with all workers still blocked the layout could not start,
  // and the wait would run into its 60 second limit.
  gate->release.release(workers);
  EXPECT_EQ(qvtest::await(std::move(third), std::chrono::seconds(60)).automaticPageCount, 2);
  EXPECT_EQ(loader->count(QStringLiteral("LiberationSerif-Regular.ttf")), 1);
}

}  // namespace
}  // namespace qv::test
