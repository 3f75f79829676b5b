/*
 * Builds e-books from small in-memory books and checks the finished bytes: the ZIP header, the
 * order of the entries, the package document, the contents page and the XHTML of chapters, covers
 * and matter pages. A test fills an EpubBook, generates it, mostly opens the result as a package,
 * and compares texts or pulls attribute values out with a pattern. Time comes from a fake clock in
 * the book, so equal inputs can be expected to give equal bytes. The last test needs no package
 * and looks at the stylesheet text made from a format.
 */
#include "export/epub/epub_generator.h"

#include "export/epub/epub_stylesheet.h"
#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "tests/export/prose_book_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Op;

// The shared sample input together with a clock. Tests change its fields first and generate
// afterwards, because nothing is cached.
struct EpubBook : test::ProseBookInput {
  // The fraction of a second is there on purpose: the modified date in the package must come out
  // as 05:06:07Z without it.
  FakeClock clock{Timestamp::parseIso(QStringLiteral("2026-03-04T05:06:07.890Z"))};

  // Generates the whole book anew on each call, from the fields and the clock as they stand at
  // that moment.
  QByteArray bytes() const {
    return EpubGenerator::generate(author, book, chapters, cover, format, pages, parts, ornament, texts, clock);
  }
  test::Package package() const { return test::openPackage(bytes()); }
};

// The lines of a chapter document's body after its title heading, without their indentation.
QStringList bodyLines(const QString& document) {
  // The 7 is the length of the searched text, six characters for the tag and one for the line
  // break. The body tag must therefore have no attributes, which rules out the cover page with its
  // epub:type.
  const qsizetype start = document.indexOf(QStringLiteral("<body>\n")) + 7;
  QStringList lines = document.mid(start, document.indexOf(QStringLiteral("</body>")) - start).split(u'\n');
  lines.removeAll(QString());
  for (QString& line : lines) {
    // Each line must be indented by at least two spaces, and exactly two are cut. Deeper
    // indentation would stay in the line and show up in the comparison.
    EXPECT_TRUE(line.startsWith(QStringLiteral("  "))) << line.toStdString();
    line = line.mid(2);
  }
  return lines;
}

// Returns the first group of each match in the order of the text, so the pattern must have a
// capturing group.
QStringList matches(const QString& text, const QString& pattern) {
  QStringList out;
  for (const auto& match : QRegularExpression(pattern).globalMatch(text)) out << match.captured(1);
  return out;
}

// Reads the first local file header of the ZIP by hand, since an unpacking library would hide how
// the entry is stored. The EPUB container format asks for this entry first, uncompressed and
// without an extra field, so that the file type can be recognised at a fixed offset.
TEST(EpubGeneratorTest, MimetypeComesFirstStoredAndWithoutExtraField) {
  EpubBook book;
  const QByteArray bytes = book.bytes();
  // The fixed header takes 30 bytes and the name "mimetype" 8, so the content starts at 38;
  // "application/epub+zip" is 20 bytes long.
  ASSERT_GE(bytes.size(), 38 + 20);
  EXPECT_TRUE(bytes.startsWith("PK\x03\x04"));
  // ZIP numbers are little-endian: the bytes 08 00 give 8. The casts to quint8 keep a byte of 0x80
  // or more from turning negative where char is signed.
  const auto u16 = [&bytes](int at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
  // Method 0 means stored, not compressed.
  EXPECT_EQ(u16(8), 0) << "compression method";
  EXPECT_EQ(u16(26), 8) << "name length";
  // An extra field would lie between name and content and move the content away from offset 38.
  EXPECT_EQ(u16(28), 0) << "extra field length";
  EXPECT_EQ(bytes.mid(30, 8), "mimetype");
  EXPECT_EQ(bytes.mid(38, 20), "application/epub+zip");
}

TEST(EpubGeneratorTest, EntriesManifestAndSpineFollowTheReadingOrder) {
  EpubBook book;
  const BookPart a = test::prosePart(QStringLiteral("Alder"), QStringLiteral("The first turning"));
  const BookPart b = test::prosePart(QStringLiteral("Birch"));
  // The parts are listed with Birch first, yet the first part page is Alder's. The pages follow
  // the chapters, not this list.
  book.parts = {b, a};
  book.format.sceneBreakStyle = SceneBreakStyle::custom;
  book.ornament = test::pictureBytes(30, 10, "PNG");
  book.pages = {test::matterPage(FrontMatterPageType::aboutAuthor, {}, {}, 0, BookMatterPlacement::back),
                test::matterPage(FrontMatterPageType::dedication, QStringLiteral("For Ilse"), {}, 1),
                test::matterPage(FrontMatterPageType::copyright, {}, {}, 0)};
  // The chapters go Alder, Birch, Alder, and each change of part gives a new part page: part_03 is
  // Alder a second time. Chapter Four names a part that is not in the book and Five names none, so
  // neither gets a part page.
  book.addChapter(QStringLiteral("One"), {}, a.id);
  book.addChapter(QStringLiteral("Two"), {}, b.id);
  book.addChapter(QStringLiteral("Three"), {}, a.id);
  book.addChapter(QStringLiteral("Four"), {}, Uuid::mint());
  book.addChapter(QStringLiteral("Five"), {});
  const test::Package package = book.package();
  const std::vector<QString> expected = {
      "mimetype", "META-INF/container.xml", "OEBPS/css/styles.css", "OEBPS/images/cover.png", "OEBPS/cover.xhtml",
      "OEBPS/images/ornament.png", "OEBPS/front_matter_0.xhtml", "OEBPS/front_matter_1.xhtml",
      "OEBPS/part_01.xhtml", "OEBPS/chapter_01.xhtml", "OEBPS/part_02.xhtml", "OEBPS/chapter_02.xhtml",
      "OEBPS/part_03.xhtml", "OEBPS/chapter_03.xhtml", "OEBPS/chapter_04.xhtml", "OEBPS/chapter_05.xhtml",
      "OEBPS/back_matter_0.xhtml", "OEBPS/nav.xhtml", "OEBPS/content.opf"};
  // The whole list is compared, so a surplus, missing or misplaced entry fails.
  EXPECT_EQ(package.names, expected);
  EXPECT_TRUE(package.text("OEBPS/part_03.xhtml").contains(R"(<h1 class="chapter-title">Alder</h1>)"));
  EXPECT_TRUE(package.text("OEBPS/part_01.xhtml").contains(R"(<p class="front-title">The first turning</p>)"));
  EXPECT_FALSE(package.text("OEBPS/part_02.xhtml").contains("front-title"));

  const QString opf = package.text("OEBPS/content.opf");
  // The raw string needs its own delimiter because the pattern contains a bracket followed by a
  // quote, which would end a plain one. The space after "item" keeps the itemref elements out. The
  // manifest has its own order, with the navigation and the stylesheet ahead of the pictures.
  EXPECT_EQ(matches(opf, R"re(<item id="([^"]+)")re"),
            QStringList({"nav", "css", "ornament", "cover-img", "cover", "fm0", "fm1", "pt01", "ch01", "pt02", "ch02",
                         "pt03", "ch03", "ch04", "ch05", "bm0"}));
  // The spine holds only the pages to be read in order, so the stylesheet, the pictures and the
  // contents page are absent.
  EXPECT_EQ(matches(opf, R"re(<itemref idref="([^"]+)")re"),
            QStringList({"cover", "fm0", "fm1", "pt01", "ch01", "pt02", "ch02", "pt03", "ch03", "ch04", "ch05", "bm0"}));
  EXPECT_TRUE(opf.contains(R"(<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>)"));
  EXPECT_TRUE(opf.contains(R"(<item id="cover-img" href="images/cover.png" media-type="image/png" properties="cover-image"/>)"));
  EXPECT_TRUE(opf.contains(R"(<spine>)"));

  const QString nav = package.text("OEBPS/nav.xhtml");
  // The contents follow the spine, with parts in bold. A matter page with a title is listed under
  // it, as with "For Ilse"; without one it gets a readable name for its type.
  EXPECT_EQ(matches(nav, R"(<li><a href="[^"]+">(.*)</a></li>)"),
            QStringList({"Cover", "Copyright", "For Ilse", "<strong>Alder</strong>", "One", "<strong>Birch</strong>",
                         "Two", "<strong>Alder</strong>", "Three", "Four", "Five", "About the Author"}));
  EXPECT_TRUE(nav.contains(R"(<nav epub:type="toc" id="toc">)"));
  EXPECT_TRUE(nav.contains("<h1>Contents</h1>"));
  // The title element of an untitled matter page holds the bare type name, unlike its entry in the
  // contents.
  EXPECT_TRUE(package.text("OEBPS/front_matter_0.xhtml").contains("<title>copyright</title>"));
  EXPECT_TRUE(package.text("OEBPS/back_matter_0.xhtml").contains("<title>aboutAuthor</title>"));
}

// Numbers are padded to two digits and simply grow beyond that: 1 gives chapter_01, 9 gives
// chapter_09 and 100 gives chapter_100.
TEST(EpubGeneratorTest, ChapterNumbersWidenPastTwoDigits) {
  EpubBook book;
  for (int i = 0; i < 100; ++i) book.addChapter(QStringLiteral("Chapter %1").arg(i + 1), {});
  const test::Package package = book.package();
  EXPECT_TRUE(package.has("OEBPS/chapter_01.xhtml"));
  EXPECT_TRUE(package.has("OEBPS/chapter_09.xhtml"));
  // A book without parts must have neither part pages nor part entries in the manifest.
  EXPECT_TRUE(std::none_of(package.names.begin(), package.names.end(),
                           [](const QString& name) { return name.contains(QLatin1String("part_")); }));
  EXPECT_FALSE(package.text("OEBPS/content.opf").contains(R"(id="pt)"));
  EXPECT_TRUE(package.has("OEBPS/chapter_100.xhtml"));
  EXPECT_TRUE(package.text("OEBPS/content.opf").contains(R"(<itemref idref="ch100"/>)"));
}

TEST(EpubGeneratorTest, MetadataIsWrittenOnlyForWhatTheBookHas) {
  {
    SCOPED_TRACE("minimal");
    EpubBook book;
    book.author = QStringLiteral("");
    // Hyphens and spaces alone hold no number, so no ISBN identifier may be written.
    book.book.isbn = QStringLiteral(" - ");
    const QString opf = book.package().text("OEBPS/content.opf");
    const qsizetype start = opf.indexOf("<metadata");
    const QString metadata = opf.mid(start, opf.indexOf("</metadata>") - start);
    // The pattern takes the opening tag of each line that is indented by exactly four spaces. The
    // comparison thus covers the complete list in its order, and an element written for a missing
    // value would show up.
    EXPECT_EQ(matches(metadata, R"(\n    (<[^>]*>))"),
              QStringList({R"(<dc:identifier id="book-id">)", R"(<dc:title id="main-title">)",
                           R"(<meta refines="#main-title" property="title-type">)",
                           R"(<meta refines="#main-title" property="display-seq">)", "<dc:language>",
                           R"(<meta property="dcterms:modified">)", R"(<meta name="cover" content="cover-img"/>)"}));
    EXPECT_TRUE(metadata.contains("urn:uuid:0b6f1c2e-7d1a-4c55-9a3e-1f2d3c4b5a69"));
    EXPECT_TRUE(metadata.contains(R"(<meta property="dcterms:modified">2026-03-04T05:06:07Z</meta>)"));
  }
  {
    SCOPED_TRACE("full");
    EpubBook book;
    book.book.title = QStringLiteral("Salt & \"Ash\"");
    book.book.subtitle = QStringLiteral("A <Tale>");
    // The hyphens, the space and the tab at the end are dropped, which gives 9780306406157.
    book.book.isbn = QStringLiteral("978-0-306 40615-7\t");
    book.book.description = QStringLiteral("Two crows.");
    book.book.genre = QStringLiteral("Fable");
    book.book.yearPublished = 2031;
    const QString opf = book.package().text("OEBPS/content.opf");
    // Each line is looked for on its own, so the order is not checked here. The title and subtitle
    // also show that &, quotes and angle brackets are escaped.
    for (const char* line :
         {R"(<dc:identifier>urn:isbn:9780306406157</dc:identifier>)",
          R"(<dc:title id="main-title">Salt &amp; &quot;Ash&quot;</dc:title>)",
          R"(<dc:title id="sub-title">A &lt;Tale&gt;</dc:title>)",
          R"(<meta refines="#sub-title" property="title-type">subtitle</meta>)",
          R"(<dc:creator id="creator">Mara Vell</dc:creator>)",
          R"(<meta refines="#creator" property="role" scheme="marc:relators">aut</meta>)",
          "<dc:description>Two crows.</dc:description>", "<dc:subject>Fable</dc:subject>", "<dc:date>2031</dc:date>"})
      EXPECT_TRUE(opf.contains(QString::fromUtf8(line))) << line;
  }
}

// PNG and JPEG keep their format, and the entry name and media type follow it. Other readable
// pictures, here WebP and BMP, are stored as PNG.
TEST(EpubGeneratorTest, TheCoverIsStoredByWhatItsBytesHold) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* entry;
    const char* mediaType;
  };
  const Case cases[] = {{"PNG", test::pictureBytes(20, 30, "PNG"), "OEBPS/images/cover.png", "image/png"},
                        {"JPEG", test::pictureBytes(20, 30, "JPEG"), "OEBPS/images/cover.jpg", "image/jpeg"},
                        {"WebP, converted", test::pictureBytes(20, 30, "WEBP"), "OEBPS/images/cover.png", "image/png"},
                        {"BMP, converted", test::pictureBytes(20, 30, "BMP"), "OEBPS/images/cover.png", "image/png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops the test when the sample picture could not be made, since the checks below would then
    // say nothing about its format.
    ASSERT_FALSE(c.bytes.isEmpty());
    EpubBook book;
    book.cover = c.bytes;
    const test::Package package = book.package();
    ASSERT_TRUE(package.has(QString::fromUtf8(c.entry)));
    const QByteArray stored = package.entries.at(QString::fromUtf8(c.entry));
    // Decoding the stored bytes shows that the picture is still readable and has kept its size,
    // also after a conversion.
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(20, 30));
    if (QByteArray(c.mediaType) == "image/png") {
      // QImage recognises a format by content, so a BMP stored under a .png name would have passed
      // the size check. The signature tells them apart.
      EXPECT_TRUE(stored.startsWith("\x89PNG"));
    }
    // Cuts off the six characters of "OEBPS/". The package document and the cover page lie in that
    // folder and refer to the picture relative to it, as images/cover.png.
    const QString href = QString::fromUtf8(c.entry).mid(6);
    EXPECT_TRUE(package.text("OEBPS/content.opf")
                    .contains(QStringLiteral(R"(href="%1" media-type="%2" properties="cover-image")")
                                  .arg(href, QString::fromUtf8(c.mediaType))));
    const QString page = package.text("OEBPS/cover.xhtml");
    EXPECT_TRUE(page.contains(QStringLiteral(R"(<img src="%1" alt="The Lantern Orchard"/>)").arg(href)));
    EXPECT_TRUE(page.contains(
        R"(<style type="text/css">body{margin:0;padding:0;}img{width:100%;height:auto;display:block;}</style>)"));
    EXPECT_TRUE(page.contains(R"(<body epub:type="cover">)"));
  }
  // Bytes that are no picture must stop the export with an error, in contrast to an unreadable
  // ornament, which is replaced by the glyph.
  EpubBook unreadable;
  unreadable.cover = QByteArray("these bytes are no picture");
  try {
    unreadable.bytes();
    // Reached only if no exception was thrown; without it the test would pass in silence.
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.message(), "The cover image could not be read. Choose a PNG or JPEG picture.");
  }
}

// Each case becomes the only chapter of a fresh book, and the lines of its body are compared in
// full.
TEST(EpubGeneratorTest, ScenesBecomeXhtmlBlocks) {
  struct Case {
    const char* name;
    // The run-in wraps the first words of the chapter: with 2 words, "The wind rose early" has
    // "The wind" in the span. If the run holds fewer words than asked for, all of them are
    // wrapped. A bold opening gets no run-in, and a centred one gets it without the first-para
    // class that carries the drop cap. Later scenes get neither.
    FormatSpec format;
    // One Delta text per scene. Footnotes are numbered through the chapter, so two in the first
    // scene make the one in the second number 3, and the notes follow after the last scene. A lone
    // "*" carrying a note gives way to its number, while other text stays in front of it.
    std::vector<QString> scenes;
    QStringList lines;  // the body after the title heading
  };
  const QString breakLine = QStringLiteral(R"(<p class="scene-break">* * *</p>)");
  // In a Delta the attributes on a line break belong to the line it ends. So "Deep" with header 4
  // becomes an ordinary paragraph, as does the list item, and left alignment needs no style. An
  // empty centred line becomes a paragraph with a non-breaking space, whereas an empty heading
  // stays empty. "tail" has no line break and still gets its paragraph. Unreadable and missing
  // scenes count as one empty paragraph, so the break between them remains.
  const Case cases[] = {
      {"no scenes", {}, {}, {}},
      {"headers, alignment and empty lines",
       {},
       {test::delta({{"Top"},
                     {"\n", R"({"header":1,"align":"right"})"},
                     {"\n", R"({"header":1})"},
                     {"Deep"},
                     {"\n", R"({"header":4})"},
                     {"Left"},
                     {"\n", R"({"align":"left"})"},
                     {"\n", R"({"align":"center"})"},
                     {"Item"},
                     {"\n", R"({"list":"bullet"})"},
                     {"tail"}})},
       {R"(<h1 style="text-align:right">Top</h1>)", "<h1></h1>", "<p>Deep</p>", "<p>Left</p>", "<p>&#160;</p>",
        "<p>Item</p>", "<p>tail</p>"}},
      {"inline styles nest innermost first; links are dropped",
       {},
       {test::delta({{"all", R"({"bold":true,"italic":true,"underline":true,"strike":true,"link":"https://x.example"})"},
                     {" & <plain>\x02\n"}})},
       {"<p><del><u><em><strong>all</strong></em></u></del> &amp; &lt;plain&gt;</p>"}},
      {"raised and lowered text",
       {},
       {test::delta({{"E=mc"}, {"2", R"({"script":"super","bold":true})"}, {" H"}, {"2", R"({"script":"sub"})"}, {"O\n"}})},
       {"<p>E=mc<sup><strong>2</strong></sup> H<sub>2</sub>O</p>"}},
      {"footnotes run across the scenes of a chapter",
       {},
       {test::delta({{"a", R"({"footnote":"One."})"}, {"b", R"({"footnote":"Two & two."})"}, {"\n"}}),
        test::delta({{"c."}, {"*", R"({"bold":true,"footnote":"Three."})"}, {"\n"}})},
       {R"(<p>a<sup class="fn"><a epub:type="noteref" href="#fn1" id="fnref1">1</a></sup>b<sup class="fn"><a epub:type="noteref" href="#fn2" id="fnref2">2</a></sup></p>)",
        breakLine, R"(<p>c.<sup class="fn"><a epub:type="noteref" href="#fn3" id="fnref3">3</a></sup></p>)",
        R"(<section epub:type="endnotes" class="footnotes"><hr/><aside epub:type="footnote" id="fn1"><p class="fn-item"><a href="#fnref1">1.</a> One.</p></aside><aside epub:type="footnote" id="fn2"><p class="fn-item"><a href="#fnref2">2.</a> Two &amp; two.</p></aside><aside epub:type="footnote" id="fn3"><p class="fn-item"><a href="#fnref3">3.</a> Three.</p></aside></section>)"}},
      {"drop cap and run-in on the first scene only",
       FormatSpec{.dropCapEnabled = true, .firstLineSmallCapsWords = 2},
       {test::delta({{"The wind rose early\nMore\n"}}), test::delta({{"Later words\n"}})},
       {R"(<p class="first-para"><span class="run-in">The wind</span> rose early</p>)", "<p>More</p>", breakLine,
        "<p>Later words</p>"}},
      {"a centred opening gets the run-in but no first-para class",
       FormatSpec{.dropCapEnabled = true, .firstLineSmallCapsWords = 1},
       {test::delta({{"Far away"}, {"\n", R"({"align":"center"})"}})},
       {R"(<p style="text-align:center"><span class="run-in">Far</span> away</p>)"}},
      {"a bold opening gets no run-in",
       FormatSpec{.firstLineSmallCapsWords = 3},
       {test::delta({{"Loud", R"({"bold":true})"}, {" start\n"}})},
       {"<p><strong>Loud</strong> start</p>"}},
      {"more run-in words than the run holds",
       FormatSpec{.firstLineSmallCapsWords = 3},
       {test::delta({{"Two words\n"}})},
       {R"(<p><span class="run-in">Two words</span></p>)"}},
      {"unreadable and missing scenes give empty paragraphs",
       {},
       {QStringLiteral("[{\"insert\":\"x\",\"attributes\":3}]"), QString()},
       {"<p>&#160;</p>", breakLine, "<p>&#160;</p>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EpubBook book;
    book.format = c.format;
    book.addChapter(QStringLiteral("Inn"), c.scenes);
    QStringList lines = bodyLines(book.package().text("OEBPS/chapter_01.xhtml"));
    // takeFirst needs a list that is not empty, so the test ends here if the body had no lines.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), R"(<h1 class="chapter-title">Inn</h1>)");
    EXPECT_EQ(lines, c.lines);
  }
}

// The chapter, the archive and the manifest must agree: either all three have the ornament picture
// or none has.
TEST(EpubGeneratorTest, SceneBreakIsTheOrnamentPictureOnlyWithItsBytes) {
  struct Case {
    const char* name;
    // No value and bytes that cannot be decoded lead to the same result, the glyph as escaped
    // text.
    std::optional<QByteArray> ornament;
    const char* breakLine;
  };
  const Case cases[] = {
      {"PNG", test::pictureBytes(30, 10, "PNG"), R"(<p class="scene-break"><img src="images/ornament.png" alt="* * *"/></p>)"},
      {"JPEG, converted", test::pictureBytes(30, 10, "JPEG"),
       R"(<p class="scene-break"><img src="images/ornament.png" alt="* * *"/></p>)"},
      {"no bytes", std::nullopt, R"(<p class="scene-break">~ &amp; ~</p>)"},
      {"bytes that are no picture", QByteArray("nothing"), R"(<p class="scene-break">~ &amp; ~</p>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EpubBook book;
    // The custom style asks for the picture, and the glyph is what remains without one. The
    // picture's alt text is "* * *" and not this glyph.
    book.format = FormatSpec{.sceneBreakStyle = SceneBreakStyle::custom, .sceneBreakGlyph = QStringLiteral("~ & ~")};
    book.ornament = c.ornament;
    // A break is written between scenes, so it takes two of them to get one.
    book.addChapter(QStringLiteral("One"), {test::delta({{"A\n"}}), test::delta({{"B\n"}})});
    const test::Package package = book.package();
    EXPECT_TRUE(package.text("OEBPS/chapter_01.xhtml").contains(QString::fromUtf8(c.breakLine)));
    // Derived from the expected line, so that a new case needs no separate flag that could
    // contradict it.
    const bool picture = QByteArray(c.breakLine).contains("img");
    EXPECT_EQ(package.has("OEBPS/images/ornament.png"), picture);
    EXPECT_EQ(package.text("OEBPS/content.opf").contains(R"(<item id="ornament")"), picture);
    if (picture) {
      EXPECT_TRUE(package.entries.at("OEBPS/images/ornament.png").startsWith("\x89PNG"));
    }
  }
}

// The number is the place among all chapters, not among the untitled ones: the second chapter
// becomes "Chapter 2" although it is the first without a title.
TEST(EpubGeneratorTest, EmptyTitlesAreNamedByTheirPlaceInTheContents) {
  EpubBook book;
  const BookPart part = test::prosePart(QString());
  book.parts = {part};
  book.addChapter(QStringLiteral("Named"), {}, part.id);
  book.addChapter(QString(), {}, part.id);
  const test::Package package = book.package();
  const QString nav = package.text("OEBPS/nav.xhtml");
  EXPECT_TRUE(nav.contains(R"(<a href="part_01.xhtml"><strong>Part 1</strong></a>)"));
  EXPECT_TRUE(nav.contains(R"(<a href="chapter_02.xhtml">Chapter 2</a>)"));
  const QString chapter = package.text("OEBPS/chapter_02.xhtml");
  EXPECT_TRUE(chapter.contains("<title>Chapter 2</title>"));
  // The made-up name serves the contents and the title element only. On the page itself the
  // heading stays empty.
  EXPECT_TRUE(chapter.contains(R"(<h1 class="chapter-title"></h1>)"));
  EXPECT_TRUE(package.text("OEBPS/part_01.xhtml").contains("<title>Part 1</title>"));
}

TEST(EpubGeneratorTest, MatterPagesHoldTheirContentAndTheirFootnotes) {
  EpubBook book;
  // The footnote is on a matter page, which must list its own notes, as there is no chapter to
  // collect them.
  book.pages = {test::matterPage(FrontMatterPageType::epigraph, {},
                                 test::delta({{"Quoted", R"({"footnote":"Source."})"}, {"\n"}}), 0),
                test::matterPage(FrontMatterPageType::dedication, QStringLiteral("For Ilse"),
                                 test::delta({{"For Ilse\n"}}), 1)};
  const test::Package package = book.package();
  const QString page = package.text("OEBPS/front_matter_0.xhtml");
  // The first line is already the page's text: a matter page gets no title heading in front of it.
  EXPECT_EQ(bodyLines(page),
            QStringList({R"(<p>Quoted<sup class="fn"><a epub:type="noteref" href="#fn1" id="fnref1">1</a></sup></p>)",
                         R"(<section epub:type="endnotes" class="footnotes"><hr/><aside epub:type="footnote" id="fn1"><p class="fn-item"><a href="#fnref1">1.</a> Source.</p></aside></section>)"}));
  EXPECT_TRUE(page.contains("<title>epigraph</title>"));
  // The epub:type attributes of the notes use this prefix, so a page with notes has to declare it
  // or it could not be parsed.
  EXPECT_TRUE(page.contains(R"(xmlns:epub="http://www.idpf.org/2007/ops")"));
  // A page without notes needs no EPUB vocabulary.
  EXPECT_TRUE(package.text("OEBPS/front_matter_1.xhtml").contains(R"(<html xmlns="http://www.w3.org/1999/xhtml">)"));
}

TEST(EpubGeneratorTest, EqualInputsAndTimeGiveEqualBytes) {
  EpubBook book;
  book.addChapter(QStringLiteral("One"), {test::delta({{"A", R"({"footnote":"n"})"}, {"\n"}})});
  const QByteArray first = book.bytes();
  EXPECT_EQ(first, book.bytes());
  // A whole second, because the modified date is written without fractions. The changed bytes show
  // that the time comes from the clock passed in.
  book.clock.advance(std::chrono::seconds(1));
  EXPECT_NE(first, book.bytes());
}

// Compares pieces of the CSS text itself, so spacing, decimals and the order of the rules count.
TEST(EpubStylesheetTest, RulesFollowTheFormat) {
  const QString plain = formatCss(FormatSpec{});
  const QStringList lines = plain.split(u'\n', Qt::SkipEmptyParts);
  // Guards the access to the first line below.
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0],
            R"(body { font-family: "Liberation Serif", )" + FontLibrary::defaultFont().cssFallback +
                "; font-size: 12.0pt; line-height: 1.5; text-align: justify; margin: 1.5em 2em; color: #1a1a1a; }");
  // Matching both rules with the line break between them shows that they stand next to each other.
  // The second takes the indent away again from opening paragraphs.
  EXPECT_TRUE(plain.contains("p { margin: 0; text-indent: 1.5em; }\np:first-of-type, h1 + p, .chapter-title + p { text-indent: 0; }"));
  EXPECT_TRUE(plain.contains("text-align: center; letter-spacing: 0; margin: 0 0 2em; }"));
  // Without a drop cap there is no rule for the opening paragraph at all.
  EXPECT_FALSE(plain.contains("first-para"));

  const QString custom = formatCss(FormatSpec{.lineHeight = 1.5,
                                              .textAlign = FormatTextAlign::left,
                                              .blockParagraphs = true,
                                              .chapterHeadingStyle = ChapterHeadingStyle::uppercase,
                                              .chapterHeadingAlign = HeadingAlign::right,
                                              .dropCapEnabled = true,
                                              .dropCapLines = 3});
  EXPECT_TRUE(custom.contains("text-align: left; margin: 1.5em 2em;"));
  // With block paragraphs the heading rule follows directly, so the rule that removes the first
  // indent has gone: there is no indent left to remove.
  EXPECT_TRUE(custom.contains("\np { margin: 0 0 0.8em; text-indent: 0; }\n.chapter-title"));
  EXPECT_TRUE(custom.contains("text-align: right; text-transform: uppercase; letter-spacing: 0.08em;"));
  EXPECT_TRUE(custom.contains("-webkit-initial-letter: 3; initial-letter: 3; padding-right: 0.06em; }"));
  // Three lines at a line height of 1.5 make 3 x 1.5 = 4.50em, the size of the floated letter. The
  // rule with initial-letter above takes the number of lines as it is.
  EXPECT_TRUE(custom.contains("float: left; font-size: 4.50em; line-height: 0.7;"));
  // In CSS small caps are a font variant and the title keeps its letters, so no text-transform is
  // expected.
  EXPECT_TRUE(formatCss(FormatSpec{.chapterHeadingStyle = ChapterHeadingStyle::smallCaps})
                  .contains("text-align: center; font-variant: small-caps; letter-spacing: 0;"));
}

}  // namespace
}  // namespace qv
