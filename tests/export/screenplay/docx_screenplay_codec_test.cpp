/*
 * Checks the screenplay codec for Word files from both sides: what encode puts into the package
 * and what decode makes of it. Most writing tests start from one shared list of blocks, encode it
 * and then look at the raw XML parts, decode it again or hand it to python-docx. The reading tests
 * mostly skip the package and pass small hand-made bodies to decodeXml, which keeps each rule
 * visible beside its expected block. Blocks that were read get ids docx-1, docx-2 and so on,
 * counted after blank paragraphs are dropped, so the expected ids also prove what was skipped.
 */
#include "export/screenplay/docx_screenplay_codec.h"

#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "tests/export/screenplay/screenplay_codec_support.h"
#include "tests/support/required_asset.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace screenplay_codec_test;

// The main part must be in the package, because the result of find is dereferenced unchecked. Use
// partOf for a part that may be absent. Both read at most 1 MiB.
QString documentPart(const QByteArray& docx) {
  const ZipReader reader(docx);
  return QString::fromUtf8(reader.read(*reader.find(QStringLiteral("word/document.xml")), 1 << 20));
}

// An absent part gives a null string, so a contains check on it fails as an ordinary expectation.
QString partOf(const QByteArray& docx, const char* name) {
  const ZipReader reader(docx);
  const auto index = reader.find(QString::fromUtf8(name));
  return index ? QString::fromUtf8(reader.read(*index, 1 << 20)) : QString();
}

// A document.xml around the given body paragraphs.
QString body(const char* paragraphs) {
  // The paragraphs go in unescaped, so callers must pass XML, not text. The root binds the w
  // prefix that they use.
  return QStringLiteral(R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)") +
         QString::fromUtf8(paragraphs) + QStringLiteral("</w:body></w:document>");
}

// The odd entries matter: blanks around the action, a line feed inside the dialogue, an empty
// block, and three kinds (shot, scene, songLyric) that do not come back as themselves. Several
// tests spell out the expected result block by block, so a change here must be carried into each
// of them.
const std::vector<Block> kEveryKind = {
    {"h", T::sceneHeading, "INT. FERRY - NIGHT"},
    {"a", T::action, "  Rain on the deck.  "},
    {"c", T::character, "MARLOW"},
    {"p", T::parenthetical, "(quietly)"},
    {"d", T::dialogue, "Keep the lamp low.\nThey're watching."},
    {"t", T::transition, "CUT TO:"},
    {"e", T::action, ""},
    {"s", T::shot, "Close on the rope"},
    {"x", T::scene, "ext. dock"},
    {"l", T::songLyric, "Row, row"},
};

TEST(DocxScreenplay, RoundTripKeepsTheTypesWordCanHold) {
  // Ten blocks go in and nine come out. The original ids are not kept, and the empty seventh block
  // takes no number, so the shot after it becomes docx-7. The blanks around the action text are
  // lost in reading, not in writing: python-docx still sees them in OpensInAnotherWordReader.
  const ScriptDocument read = DocxScreenplayCodec::decode(DocxScreenplayCodec::encode(scriptOf(kEveryKind), "Ferry"));
  EXPECT_EQ(read.profile(), ScriptFormatProfile::screen);
  EXPECT_EQ(describe(read), describe({
                                {"docx-1", T::sceneHeading, "INT. FERRY - NIGHT"},
                                {"docx-2", T::action, "Rain on the deck."},
                                {"docx-3", T::character, "MARLOW"},
                                {"docx-4", T::parenthetical, "(quietly)"},
                                {"docx-5", T::dialogue, "Keep the lamp low.\nThey're watching."},
                                {"docx-6", T::transition, "CUT TO:"},
                                // The empty block is gone; other kinds come back as action, or as a
                                // heading when their text starts like one.
                                {"docx-7", T::action, "Close on the rope"},
                                {"docx-8", T::sceneHeading, "ext. dock"},
                                {"docx-9", T::action, "Row, row"},
                            }));
}

// A file written by another Word writer, with its own styles, runs, a table and an empty paragraph.
TEST(DocxScreenplay, ReadsAWordFileFromElsewhere) {
  // Paragraphs in table cells are read in document order along with the others, and the empty
  // paragraph leaves no gap in the ids.
  const ScriptDocument read = DocxScreenplayCodec::decode(readFixtureBytes("tide_clock.docx"));
  EXPECT_EQ(describe(read), describe({
                                {"docx-1", T::sceneHeading, "EXT. SEA WALL - DUSK"},
                                {"docx-2", T::action, "Waves slap the stones. A clock without hands leans on the rail."},
                                {"docx-3", T::character, "TAMSIN"},
                                {"docx-4", T::parenthetical, "(to the clock)"},
                                {"docx-5", T::dialogue, "You were late again."},
                                {"docx-6", T::sceneHeading, "int. lamp room - night"},
                                {"docx-7", T::sceneHeading, "The light turns."},
                                {"docx-8", T::action, "A note in a table cell."},
                                {"docx-9", T::transition, "CUT TO:"},
                            }));
}

TEST(DocxScreenplay, WritesThePackageInOrderWithStylesAndEscapedTitle) {
  // The title holds all the characters with a meaning in XML. The bytes are also kept for the
  // comparison at the end, where a clock time or a random id anywhere in the package would make
  // two runs differ.
  const QByteArray docx = DocxScreenplayCodec::encode(scriptOf(kEveryKind), QStringLiteral("Salt & <Ash> 'n' \"Ink\""));
  // Comparing the whole list fixes the order and also fails on an extra or missing entry.
  EXPECT_EQ(ZipReader(docx).entryNames(),
            (std::vector<QString>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                  "word/document.xml", "word/styles.xml", "docProps/core.xml"}));
  const QString core = partOf(docx, "docProps/core.xml");
  EXPECT_TRUE(core.contains(u"<dc:title>Salt &amp; &lt;Ash&gt; 'n' &quot;Ink&quot;</dc:title>")) << core.toStdString();
  EXPECT_TRUE(core.contains(u"<dc:creator>Quorvanta</dc:creator>"));
  EXPECT_TRUE(partOf(docx, "[Content_Types].xml").contains(u"PartName=\"/word/styles.xml\""));
  const QString document = documentPart(docx);
  EXPECT_EQ(document.count(u'\n'), 1);  // one line of XML; the only line feed is the dialogue's own
  // Without xml:space="preserve" a Word reader may drop blanks at the ends of a run, so the writer
  // must set it for texts such as the padded action.
  EXPECT_TRUE(document.contains(
      uR"(<w:p><w:pPr><w:pStyle w:val="Parenthetical"/></w:pPr><w:r><w:t xml:space="preserve">(quietly)</w:t></w:r></w:p>)"));
  EXPECT_TRUE(document.endsWith(u"<w:sectPr/></w:body></w:document>"));
  const QString styles = partOf(docx, "word/styles.xml");
  EXPECT_TRUE(styles.contains(uR"(<w:style w:type="paragraph" w:default="1" w:styleId="Action">)"));
  // Word measures indents in twentieths of a point, so 1440 is 72 points, or one inch on each
  // side.
  EXPECT_TRUE(styles.contains(uR"(<w:ind w:left="1440" w:right="1440"/>)"));
  // Equal documents give equal files.
  EXPECT_EQ(docx, DocxScreenplayCodec::encode(scriptOf(kEveryKind), QStringLiteral("Salt & <Ash> 'n' \"Ink\"")));
}

TEST(DocxScreenplay, LeavesOutCharactersXmlCannotHold) {
  // XML 1.0 allows neither U+0007, nor a lone surrogate, nor U+FFFF, and a parser may refuse the
  // whole file over one of them. The bell at the end is a proper surrogate pair and must survive,
  // so a filter that dropped every surrogate would fail here.
  const QString text = QStringLiteral("Bell") + QChar(0x0007) + QChar(0xD800) + QStringLiteral("s ring") +
                       QChar(0xFFFF) + QStringLiteral(" \U0001F514");
  const std::vector<ScriptBlock> blocks = {ScriptBlock(QStringLiteral("b"), T::action, text)};
  const QByteArray docx = DocxScreenplayCodec::encode(ScriptDocument(ScriptFormatProfile::screen, blocks),
                                                      QStringLiteral("Bells") + QChar(0x0001));
  const ScriptDocument read = DocxScreenplayCodec::decode(docx);
  // An assertion rather than an expectation, since the next line indexes the first block.
  ASSERT_EQ(read.blocks().size(), 1u);
  EXPECT_EQ(read.blocks()[0].text(), QStringLiteral("Bells ring \U0001F514"));
  EXPECT_TRUE(partOf(docx, "docProps/core.xml").contains(u"<dc:title>Bells</dc:title>"));
}

// The order of the rules decides these cases. Text that opens like a heading wins over the style,
// so "Ext. Yard" in Dialogue is a heading. The cue rule comes before the dialogue rule, so
// DialogueCue is a character. A style must end in Cue to count, which leaves CueLine as action.
// "Interior work." is no heading, because "int" must be followed by its full stop.
TEST(DocxScreenplay, ReadsStylesByTheFirstRuleThatFits) {
  struct Case {
    const char* paragraph;
    T type;
    const char* text;
  };
  const Case cases[] = {
      {R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Harbour</w:t></w:r></w:p>)", T::sceneHeading, "Harbour"},
      {R"(<w:p><w:pPr><w:pStyle w:val="SceneHeading"/></w:pPr><w:r><w:t>Dock</w:t></w:r></w:p>)", T::sceneHeading, "Dock"},
      {R"(<w:p><w:pPr><w:pStyle w:val="Dialogue"/></w:pPr><w:r><w:t>Ext. Yard</w:t></w:r></w:p>)", T::sceneHeading, "Ext. Yard"},
      {R"(<w:p><w:pPr><w:pStyle w:val="DialogueCue"/></w:pPr><w:r><w:t>ODA</w:t></w:r></w:p>)", T::character, "ODA"},
      {R"(<w:p><w:pPr><w:pStyle w:val="Cue"/></w:pPr><w:r><w:t>ODA</w:t></w:r></w:p>)", T::character, "ODA"},
      {R"(<w:p><w:pPr><w:pStyle w:val="CueLine"/></w:pPr><w:r><w:t>Oda waits.</w:t></w:r></w:p>)", T::action, "Oda waits."},
      {R"(<w:p><w:pPr><w:pStyle w:val="Parenthetical"/></w:pPr><w:r><w:t>(sighs)</w:t></w:r></w:p>)", T::parenthetical, "(sighs)"},
      {R"(<w:p><w:pPr><w:pStyle w:val="Transition"/></w:pPr><w:r><w:t>FADE OUT.</w:t></w:r></w:p>)", T::transition, "FADE OUT."},
      {R"(<w:p><w:r><w:t>int. cellar</w:t></w:r></w:p>)", T::sceneHeading, "int. cellar"},
      {R"(<w:p><w:r><w:t>Interior work.</w:t></w:r></w:p>)", T::action, "Interior work."},
      // A style given without the namespace prefix counts too; an empty one is passed over.
      {R"(<w:p><w:pPr><w:pStyle w:val=""/><pStyle val="Dialogue"/></w:pPr><w:r><w:t>Go.</w:t></w:r></w:p>)", T::dialogue, "Go."},
      // Runs join without spaces; tabs and breaks add nothing.
      {R"(<w:p><w:r><w:t>Sto</w:t><w:tab/></w:r><w:r><w:br/><w:t xml:space="preserve">rm </w:t></w:r></w:p>)", T::action, "Storm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paragraph);
    const ScriptDocument read = DocxScreenplayCodec::decodeXml(body(c.paragraph));
    EXPECT_EQ(describe(read), describe({{"docx-1", c.type, c.text}}));
  }
}

TEST(DocxScreenplay, NestedParagraphsCountInTheOrderTheyOpen) {
  // A paragraph holding a text box's paragraph: the outer one's text takes in the inner one's, and the
  // outer one comes first, as its start tag does.
  const ScriptDocument read = DocxScreenplayCodec::decodeXml(body(
      R"(<w:p><w:pPr><w:pStyle w:val="Character"/></w:pPr><w:r><w:t>Outer </w:t></w:r>)"
      R"(<w:r><w:txbxContent><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:txbxContent></w:r></w:p>)"
      R"(<w:p><w:r><w:t>  </w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"));
  // The style stays with the paragraph that names it: the outer one is a character, the inner one
  // plain action. The paragraph of two blanks takes no number, so the table cell is docx-3.
  EXPECT_EQ(describe(read), describe({{"docx-1", T::character, "Outer inner"},
                                      {"docx-2", T::action, "inner"},
                                      {"docx-3", T::action, "Cell"}}));
}

TEST(DocxScreenplay, HostileFilesFailCleanly) {
  // Damaged input must surface as FormatError, whether the archive or the XML inside it is broken,
  // so that callers have one type to catch.
  EXPECT_THROW(DocxScreenplayCodec::decode(QByteArray("PK not really")), FormatError);
  EXPECT_THROW(DocxScreenplayCodec::decodeXml(QStringLiteral("<w:document><w:body>")), FormatError);
  EXPECT_THROW(DocxScreenplayCodec::decodeXml(QString()), FormatError);

  // A sound archive without word/document.xml is not an error. It reads as a script with no
  // blocks.
  ZipWriter empty;
  empty.add(QStringLiteral("word/other.xml"), QByteArray("<x/>"));
  EXPECT_TRUE(DocxScreenplayCodec::decode(empty.finish()).blocks().empty());

  // A few kilobytes that would inflate past the cap.
  ZipWriter bomb;
  // One byte over the cap is enough. Blanks compress to almost nothing, so the limit has to apply
  // to the unpacked size, not to that of the archive.
  bomb.add(QStringLiteral("word/document.xml"), QByteArray(DocxScreenplayCodec::kMaxDocumentBytes + 1, ' '));
  EXPECT_THROW(DocxScreenplayCodec::decode(bomb.finish()), FormatError);

  QString deep;
  for (int i = 0; i < 600; ++i) deep += QStringLiteral("<w:p>");
  EXPECT_THROW(DocxScreenplayCodec::decodeXml(body(deep.toUtf8().constData())), FormatError);
}

TEST(DocxScreenplay, NeverReadsExternalEntities) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
  QFile secret(secretPath);
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("hidden-ledger-entry");
  // Closing flushes the text to disk. Otherwise the entity could point at a still empty file, and
  // the test would pass without proving anything.
  secret.close();
  // The path replaces %1 in the entity's address. A parser that expands external entities would
  // put the file's text between "Before" and "after".
  const QString xml =
      QStringLiteral(R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY leak SYSTEM "file://%1">]>)"
                     R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
                     R"(<w:p><w:r><w:t>Before &leak; after</w:t></w:r></w:p></w:body></w:document>)")
          .arg(secretPath);
  try {
    const ScriptDocument read = DocxScreenplayCodec::decodeXml(xml);
    for (const ScriptBlock& block : read.blocks()) EXPECT_FALSE(block.text().contains(u"hidden-ledger"));
  } catch (const FormatError&) {
    // Refusing the file is as good as ignoring the reference.
  }
}

// The written file opens in an independent Word reader (python-docx), with paragraphs and styles as written.
TEST(DocxScreenplay, OpensInAnotherWordReader) {
  // The system interpreter, where the Debian package puts python-docx, before any other on the path.
  QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  // The first search looks in /usr/bin alone, and this one goes through the whole path.
  if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  bool haveDocx = false;
  if (!python.isEmpty()) {
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import docx")});
    // The exit code means something only after a normal exit, so a timeout, a crash and a failed
    // import each count as not having the module.
    haveDocx = probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
  }
  QV_REQUIRE_INSTALLED(haveDocx, "python3 with python-docx");

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("ferry.docx"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(DocxScreenplayCodec::encode(scriptOf(kEveryKind), QStringLiteral("Ferry & Fog")));
  // The file must be closed before the other process opens it, or part of it could still sit in
  // the buffer.
  file.close();

  QProcess reader;
  // The script prints the title and then one line per paragraph, its style name, a bar and its
  // text. A line break within a paragraph becomes a slash, so the dialogue stays on one line and
  // the output can be split at line feeds.
  reader.start(python, {QStringLiteral("-c"),
                        QStringLiteral("import sys, docx\n"
                                       "d = docx.Document(sys.argv[1])\n"
                                       "print(d.core_properties.title)\n"
                                       "for p in d.paragraphs: print(p.style.name + '|' + p.text.replace('\\n', '/'))\n"),
                        path});
  ASSERT_TRUE(reader.waitForFinished(60000));
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  // Skipping empty parts removes the one after the last line feed. The empty block is not lost by
  // this, because its line still holds "Action|".
  const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  // The title and all ten blocks are there, with the empty one and the padding intact, so the
  // writer leaves out no block and it is decode that drops and trims. Shot, scene and songLyric
  // are written in the Action style, which is why decode can tell them apart only by their text.
  // These are the style names shown in Word, hence "Scene Heading" with a blank.
  EXPECT_EQ(lines, (QStringList{"Ferry & Fog", "Scene Heading|INT. FERRY - NIGHT", "Action|  Rain on the deck.  ",
                                "Character|MARLOW", "Parenthetical|(quietly)",
                                "Dialogue|Keep the lamp low./They're watching.", "Transition|CUT TO:", "Action|",
                                "Action|Close on the rope", "Action|ext. dock", "Action|Row, row"}));
}

}  // namespace
}  // namespace qv
