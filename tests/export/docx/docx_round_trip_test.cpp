// A Word file the studio writes reads back through the studio's own Word import: chapters, scenes and
// every word where they were.

#include "export/docx/docx_generator.h"
#include "export/import/docx_parser.h"
#include "export/import/import_ops.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"

#include "tests/export/prose_book_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Op;

// One scene of the sample book. The same two strings feed the export and, afterwards, the
// comparison with what the import read, so the expected side is never taken from exporter output.
struct WrittenScene {
  QString title;
  QString content;  // Delta JSON
};

// The fresh id matters because the scene's text is filed under it in the input's texts map; two
// scenes with one id would end up with one text.
Scene sceneTitled(const QString& title, std::int64_t sortOrder) {
  Scene scene = test::proseScene(sortOrder);
  scene.id = Uuid::mint();
  scene.title = title;
  return scene;
}

TEST(DocxRoundTrip, TheImportReadsTheExportBackIntoItsChaptersScenesAndWords) {
  // Two chapters with five scenes hold what could get lost or misread on the way: a bold run
  // inside a sentence, the XML characters & and <, a heading within a scene, a footnote and an
  // empty paragraph.
  const std::vector<std::pair<QString, std::vector<WrittenScene>>> book{
      {QStringLiteral("The Harbour"),
       {{QStringLiteral("Low Tide"),
         test::delta({{QStringLiteral("Ilse walked the harbour road at dawn.\nThe gulls were ")},
                      {QStringLiteral("loud"), R"({"bold":true})"},
                      {QStringLiteral(" & the boats < ten.\n")}})},
        {QStringLiteral("The Ferry"),
         // A heading inside a scene is the scene's own text, never a chapter or a scene of its own.
         test::delta({{QStringLiteral("Notes on the crossing")},
                      {QStringLiteral("\n"), R"({"header":1})"},
                      {QStringLiteral("Tomas counted the ropes")},
                      {QStringLiteral("*"), R"({"footnote":"Seven of them."})"},
                      {QStringLiteral(" twice.\n")}})}}},
      {QStringLiteral("The Hill"),
       {{QStringLiteral("Wren"), test::delta({{QStringLiteral("Wren climbed.\n\nShe did not look back.\n")}})},
        {QStringLiteral("Evening"), test::delta({{QStringLiteral("The lamps came on one by one.\n")}})},
        {QStringLiteral("Night"), test::delta({{QStringLiteral("Nobody slept.\n")}})}}},
  };
  // The second format changes how chapter titles and scene breaks are written, so the chapters and
  // scenes must be recognised under both looks.
  const std::vector<std::pair<const char*, FormatSpec>> formats{
      {"the default format", FormatSpec{}},
      {"upper-case chapter titles and an ornament break",
       FormatSpec{.chapterHeadingStyle = ChapterHeadingStyle::smallCaps, .sceneBreakGlyph = QStringLiteral("\u2042")}},
  };
  for (const auto& [name, format] : formats) {
    SCOPED_TRACE(name);
    test::ProseBookInput in;
    in.format = format;
    for (const auto& [chapterTitle, scenes] : book) {
      std::vector<Scene> records;
      for (const WrittenScene& written : scenes) {
        // The size is taken before the push, so the scenes of a chapter get the sort orders 0, 1,
        // 2. The chapters below are numbered in the same way.
        records.push_back(sceneTitled(written.title, std::int64_t(records.size())));
        in.texts[records.back().id] = written.content;
      }
      in.chapters.push_back(test::proseChapter(chapterTitle, std::int64_t(in.chapters.size()), records));
    }
    const QByteArray docx =
        DocxGenerator::generate(in.author, in.book, in.chapters, in.format, in.pages, in.parts, in.ornament, in.texts);
    // Word's own heading styles, defined where Word and other readers look them up.
    const QString styles = test::openPackage(docx).text(QStringLiteral("word/styles.xml"));
    // Id and name are matched as one string, so each name must belong to its own style and follow
    // the id directly.
    for (const char* style : {R"(w:styleId="Heading1"><w:name w:val="heading 1"/>)",
                              R"(w:styleId="Heading2"><w:name w:val="heading 2"/>)"})
      EXPECT_TRUE(styles.contains(QLatin1String(style))) << style;
    const std::vector<DocxSection> sections = DocxParser::parse(docx);

    // The title page comes first, as text before any heading; then the chapters and their scenes.
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.front().kind, SectionKind::scene);
    EXPECT_TRUE(sections.front().title.startsWith(in.book.title)) << sections.front().title.toStdString();
    // Index of the next section to check, with 0 being the title page. The loops move it once for
    // each chapter and scene: 1 + 2 chapters + 5 scenes = 8 at the end.
    std::size_t at = 1;
    for (const auto& [chapterTitle, scenes] : book) {
      ASSERT_LT(at, sections.size());
      const DocxSection& chapter = sections[at++];
      EXPECT_EQ(chapter.kind, SectionKind::chapter);
      // Under a heading style other than plain the file holds the title itself in capitals, so
      // "The Hill" is read back as "THE HILL".
      const QString shown =
          format.chapterHeadingStyle == ChapterHeadingStyle::plain ? chapterTitle : chapterTitle.toUpper();
      EXPECT_EQ(chapter.title, shown);
      EXPECT_EQ(chapter.wordCount(), 0) << "the chapter holds text of its own";
      for (const WrittenScene& written : scenes) {
        SCOPED_TRACE(written.title.toStdString());
        ASSERT_LT(at, sections.size());
        const DocxSection& scene = sections[at++];
        EXPECT_EQ(scene.kind, SectionKind::scene);
        EXPECT_EQ(scene.title, written.title);
        const QString original = plainText(parseQuillDocument(written.content));
        EXPECT_EQ(scene.wordCount(), countWords(original));
        // Every paragraph of the scene comes back, in order and nothing after it.
        QString read = importOpsText(scene.content).text;
        // Each match cuts the text off behind it, so the next paragraph can only be found later
        // on, which checks the order. Empty paragraphs are skipped because an empty string would
        // match anywhere. Words added between two paragraphs would show in the word count above.
        for (const QString& paragraph : original.split(u'\n', Qt::SkipEmptyParts)) {
          const qsizetype found = read.indexOf(paragraph);
          EXPECT_GE(found, 0) << paragraph.toStdString() << " in " << read.toStdString();
          // A missing paragraph leaves the rest uncut, so the ones after it are still looked for
          // and only the lost one is reported.
          if (found >= 0) read = read.mid(found + paragraph.size());
        }
        EXPECT_TRUE(read.trimmed().isEmpty()) << "after the scene: " << read.toStdString();
      }
    }
    // A surplus section, such as one made from the heading inside "The Ferry", would leave the
    // index short of the size.
    EXPECT_EQ(at, sections.size());
  }
}

}  // namespace
}  // namespace qv
