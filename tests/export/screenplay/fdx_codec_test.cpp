/*
 * Checks that Final Draft XML turns into a script document, a title page and a list of
 * unrecognised paragraph styles, and that what the encoder writes survives the way back. Decode
 * tests hand XML, wrapped by fdx or read from a fixture, to decodeWithReview and compare the parts
 * of the review it returns. Round-trip tests build a script or title page in memory, encode it and
 * decode the result, so they rely on both directions at once. Comparisons run largely on flattened
 * strings and dumped JSON, which makes block ids, entry order and metadata key order part of what
 * is checked.
 */
#include "export/screenplay/fdx_codec.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "tests/export/screenplay/screenplay_codec_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace screenplay_codec_test;

// Puts the content inside the root element exactly as given, without escaping, so callers must
// pass finished markup such as a TitlePage or Content element and write a literal ampersand as an
// entity. The bytes are read as UTF-8.
QString fdx(const char* content) {
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><FinalDraft DocumentType="Script" Version="1">)") +
         QString::fromUtf8(content) + QStringLiteral("</FinalDraft>");
}

// Flattens each entry to "blockId|style|text" in review order, for example "3|General|A note", so
// that one vector comparison covers ids, styles, texts and order, and a failure prints readable
// strings.
std::vector<std::string> unresolvedOf(const FdxImportReview& review) {
  std::vector<std::string> out;
  for (const FdxUnresolvedParagraph& p : review.unresolved) {
    out.push_back((p.blockId + u'|' + p.style + u'|' + p.text).toStdString());
  }
  return out;
}

// Style names in the script match by exact case. "Scene Heading" is recognised, while "scene
// heading" is treated like the unknown "General": the paragraph becomes action, is listed for
// review and keeps its style name in the metadata. The Character paragraph shows that text runs
// join across an element between them, and the CDATA one that outer spaces and angle brackets are
// kept.
TEST(FdxDecode, ReadsParagraphsAndListsUnknownStyles) {
  const FdxImportReview review = FdxCodec::decodeWithReview(fdx(
      R"(<TitlePage><Content><Paragraph Type="Title"><Text>The Lantern Keeper</Text></Paragraph></Content></TitlePage>)"
      R"(<Content>)"
      R"(<Paragraph Type="Scene Heading" Number="7"><Text>INT. LIGHTHOUSE - NIGHT</Text></Paragraph>)"
      R"(<Paragraph><Text>Wind.</Text></Paragraph>)"
      R"(<Paragraph Type="General"><Text>A note</Text></Paragraph>)"
      R"(<Paragraph Type="scene heading" Number="1"><Text>ext. rocks</Text></Paragraph>)"
      R"(<Paragraph Type="Character"><Text>Hel</Text><Style/><Text>lo</Text></Paragraph>)"
      R"(<Paragraph Type="Dialogue"><Text><![CDATA[  <keep> this  ]]></Text></Paragraph>)"
      R"(</Content>)"));
  // None of these paragraphs is a stage element, so the profile is screen;
  // AStageElementMakesAStagePlay shows the other outcome.
  EXPECT_EQ(review.document.profile(), ScriptFormatProfile::screen);
  // Ids count the script's paragraphs in file order; a Number is the scene's number, so no id appears
  // twice. The title page is the screenplay's title page, not a block.
  EXPECT_EQ(describe(review.document), describe({{"1", T::sceneHeading, "INT. LIGHTHOUSE - NIGHT"},
                                                 {"2", T::action, "Wind."},
                                                 {"3", T::action, "A note"},
                                                 {"4", T::action, "ext. rocks"},
                                                 {"5", T::character, "Hello"},
                                                 {"6", T::dialogue, "  <keep> this  "}}));
  // Block 2 has no Type at all and becomes action without an entry here. Only a style that is
  // present but not recognised asks for a review.
  EXPECT_EQ(unresolvedOf(review), (std::vector<std::string>{"3|General|A note", "4|scene heading|ext. rocks"}));
  EXPECT_EQ(review.titlePage.toJsonText(), QStringLiteral(R"({"title":"The Lantern Keeper"})"));
  // blocks() counts from 0 while ids count from 1, so index 0 is block "1" and index 3 is block
  // "4". The Number "7" ends up in the metadata and has no effect on the id.
  EXPECT_EQ(review.document.blocks()[0].metadata().dump(), R"({"sceneNumber":"7"})");
  // The scene number is kept even though the unrecognised style turned the paragraph into action,
  // so assigning the right type later loses nothing.
  EXPECT_EQ(review.document.blocks()[3].metadata().dump(), R"({"fdxStyle":"scene heading","sceneNumber":"1"})");
  EXPECT_EQ(review.document.blocks()[2].metadata().dump(), R"({"fdxStyle":"General"})");
  EXPECT_EQ(review.document.blocks()[1].metadata().dump(), "{}");
}

TEST(FdxDecode, ReadsAFileWithItsTitlePageLast) {
  const FdxImportReview review = FdxCodec::decodeWithReview(readFixture("tide_clock.fdx"));
  // The ids begin at 1 with the scene heading, so the title page neither adds a block nor uses up
  // an id, wherever it stands in the file.
  EXPECT_EQ(describe(review.document), describe({{"1", T::sceneHeading, "EXT. SEA WALL - DUSK"},
                                                 {"2", T::action, "Waves slap the stones. A clock without hands leans on the rail."},
                                                 {"3", T::character, "TAMSIN"},
                                                 {"4", T::parenthetical, "(to the clock)"},
                                                 {"5", T::dialogue, "You were late again."},
                                                 {"6", T::action, "Tick & tock, the tide <turns>"},
                                                 {"7", T::transition, "CUT TO:"}}));
  EXPECT_EQ(review.document.blocks()[0].metadata().dump(), R"({"sceneNumber":"1"})");
  // The style "Lyrics" is not recognised, so block 6 is read as action and listed. Its text
  // appears here with the ampersand and angle brackets as plain characters.
  EXPECT_EQ(unresolvedOf(review), (std::vector<std::string>{"6|Lyrics|Tick & tock, the tide <turns>"}));
  EXPECT_EQ(review.titlePage.title, QStringLiteral("The Tide Clock"));
}

TEST(FdxDecode, KeepsOtherAttributesAfterTheUnknownStyle) {
  const FdxImportReview review = FdxCodec::decodeWithReview(fdx(
      R"(<Content><Paragraph Alignment="Center" Type="Lyric" fd:Leading="Double" Number="9" xmlns:fd="urn:x"><Text>Sing</Text></Paragraph>)"
      R"(<Paragraph Type="Action" StartsNewPage="Yes"><Text>Run.</Text></Paragraph></Content>)"));
  // An assertion that stops the test, because the lines below index into the blocks.
  ASSERT_EQ(review.document.blocks().size(), 2u);
  // Attributes are stored by local name: fd:Leading becomes "Leading", and the xmlns:fd
  // declaration is not stored. Type and Number stay out of fdxAttributes because fdxStyle and
  // sceneNumber already carry them. The dump is compared as text, so a change in key order fails
  // here too.
  EXPECT_EQ(review.document.blocks()[0].metadata().dump(),
            R"({"fdxStyle":"Lyric","fdxAttributes":{"Alignment":"Center","Leading":"Double"},"sceneNumber":"9"})");
  // A recognised style leaves no fdxStyle behind; its extra attribute is still kept.
  EXPECT_EQ(review.document.blocks()[1].metadata().dump(), R"({"fdxAttributes":{"StartsNewPage":"Yes"}})");
}

TEST(FdxDecode, AStageElementMakesAStagePlay) {
  const FdxImportReview review = FdxCodec::decodeWithReview(fdx(
      R"(<Content><Paragraph Type="Act"><Text>ACT ONE</Text></Paragraph>)"
      R"(<Paragraph Type="Scene Heading"><Text>INT. HALL</Text></Paragraph>)"
      R"(<Paragraph Type="Action"><Text>Dust.</Text></Paragraph></Content>)"));
  // One Act paragraph is enough to make the whole document a stage play. The scene heading and the
  // action after it still keep their own types, and none of the three needs a review.
  EXPECT_EQ(review.document.profile(), ScriptFormatProfile::stage);
  EXPECT_EQ(describe(review.document),
            describe({{"1", T::act, "ACT ONE"}, {"2", T::sceneHeading, "INT. HALL"}, {"3", T::action, "Dust."}}));
  EXPECT_TRUE(review.unresolved.empty());
}

// Files as other tools write them, each with the blocks it gives.
TEST(FdxDecode, ReadsDualDialogueAndOtherShapes) {
  // The content goes inside the root element through fdx. The loop below expects an empty
  // unresolved list for each case, so a sample with an unknown style belongs in another test.
  struct Case {
    const char* what;
    const char* content;
    std::vector<Block> blocks;
  };
  // The paragraph around a DualDialogue has no Type, and would turn into an empty action block if
  // it were counted. In the first case it would take id 2 and push VESNA to 3. The second case
  // checks that indentation around the frame does not count as its text. The third sets the limit
  // of that rule: a paragraph without a Type that holds real text beside another element stays an
  // action block.
  const Case cases[] = {
      {"a dual-dialogue frame yields its speeches only",
       R"(<Content><Paragraph Type="Action"><Text>Both talk.</Text></Paragraph>)"
       R"(<Paragraph><DualDialogue>)"
       R"(<Paragraph Type="Character"><Text>VESNA</Text></Paragraph><Paragraph Type="Dialogue"><Text>Now!</Text></Paragraph>)"
       R"(<Paragraph Type="Character"><Text>TOMO</Text></Paragraph><Paragraph Type="Dialogue"><Text>Later!</Text></Paragraph>)"
       R"(</DualDialogue></Paragraph>)"
       R"(<Paragraph Type="Action"><Text>Silence.</Text></Paragraph></Content>)",
       {{"1", T::action, "Both talk."}, {"2", T::character, "VESNA"}, {"3", T::dialogue, "Now!"},
        {"4", T::character, "TOMO"}, {"5", T::dialogue, "Later!"}, {"6", T::action, "Silence."}}},
      {"a frame with white space between its parts is still only a frame",
       "<Content><Paragraph>\n  <DualDialogue>\n    <Paragraph Type=\"Character\"><Text>VESNA</Text></Paragraph>\n"
       "  </DualDialogue>\n</Paragraph></Content>",
       {{"1", T::character, "VESNA"}}},
      {"a paragraph without a Type around other elements is still action",
       R"(<Content><Paragraph><Text>Hay.</Text><DynamicLabel/></Paragraph></Content>)", {{"1", T::action, "Hay."}}},
      {"split runs and styled runs join", R"(<Content><Paragraph Type="Dialogue"><Text>No</Text><Text Style="Bold">w!</Text></Paragraph></Content>)",
       {{"1", T::dialogue, "Now!"}}},
  };
  for (const Case& c : cases) {
    // Names the case in any failure below, since both checks run on the same lines for all the
    // cases.
    SCOPED_TRACE(c.what);
    const FdxImportReview review = FdxCodec::decodeWithReview(fdx(c.content));
    EXPECT_EQ(describe(review.document), describe(c.blocks));
    EXPECT_TRUE(review.unresolved.empty());
  }
}

TEST(FdxDecode, MarksDualDialogueAndReadsCentredActionAsCentredText) {
  // The first two paragraphs differ only in Alignment: Center turns an Action into centeredText,
  // while Left leaves it as action. Both keep the attribute in their metadata, so the type is
  // derived from it without using it up. The two frames stand directly after each other, which
  // checks that the search for a second speaker starts afresh in each one.
  const FdxImportReview review = FdxCodec::decodeWithReview(fdx(
      R"(<Content><Paragraph Type="Action" Alignment="Center"><Text>THE END</Text></Paragraph>)"
      R"(<Paragraph Type="Action" Alignment="Left"><Text>Rain.</Text></Paragraph>)"
      R"(<Paragraph Type="Character"><Text>IDA</Text></Paragraph>)"
      R"(<Paragraph><DualDialogue>)"
      R"(<Paragraph Type="Character"><Text>VESNA</Text></Paragraph><Paragraph Type="Dialogue"><Text>Now!</Text></Paragraph>)"
      R"(<Paragraph Type="Character"><Text>TOMO</Text></Paragraph><Paragraph Type="Dialogue"><Text>Later!</Text></Paragraph>)"
      R"(</DualDialogue></Paragraph>)"
      R"(<Paragraph><DualDialogue>)"
      R"(<Paragraph Type="Character"><Text>BENNO</Text></Paragraph><Paragraph Type="Dialogue"><Text>Up!</Text></Paragraph>)"
      R"(<Paragraph Type="Character"><Text>MARA</Text></Paragraph><Paragraph Type="Dialogue"><Text>Down!</Text></Paragraph>)"
      R"(</DualDialogue></Paragraph></Content>)"));
  std::vector<std::string> read;
  for (const ScriptBlock& block : review.document.blocks())
    read.push_back(describe(block.id(), block.type(), block.text()) + "|" + block.metadata().dump());
  // The flag falls on TOMO (6) and MARA (10), the second Character of each frame. IDA (3) speaks
  // before the first frame and is not counted as its first speaker; otherwise VESNA would carry
  // the flag. BENNO (8) opens the second frame and has none, although he follows TOMO. The flag
  // sits on the character block only, not on the dialogue under it.
  EXPECT_EQ(read, (std::vector<std::string>{
                      R"(1|centeredText|THE END|{"fdxAttributes":{"Alignment":"Center"}})",
                      R"(2|action|Rain.|{"fdxAttributes":{"Alignment":"Left"}})",
                      "3|character|IDA|{}",
                      // The first speaker of each pair stands alone; the second speaks beside it.
                      "4|character|VESNA|{}",
                      "5|dialogue|Now!|{}",
                      R"(6|character|TOMO|{"dualDialogue":true})",
                      "7|dialogue|Later!|{}",
                      "8|character|BENNO|{}",
                      "9|dialogue|Up!|{}",
                      R"(10|character|MARA|{"dualDialogue":true})",
                      "11|dialogue|Down!|{}",
                  }));
  EXPECT_TRUE(review.unresolved.empty());
}

TEST(FdxDecode, HostileOrEmptyFiles) {
  // A script without paragraphs is valid input. It gives an empty document with the screen profile
  // rather than an error.
  const FdxImportReview empty = FdxCodec::decodeWithReview(fdx("<Content/>"));
  EXPECT_TRUE(empty.document.blocks().empty());
  EXPECT_TRUE(empty.unresolved.empty());
  EXPECT_EQ(empty.document.profile(), ScriptFormatProfile::screen);

  // Input that is not well-formed XML must surface as FormatError, the one exception type callers
  // of the decoder need to expect here, instead of yielding the part read so far.
  EXPECT_THROW(FdxCodec::decodeWithReview(QStringLiteral("<FinalDraft><Content></FinalDraft>")), FormatError);
  EXPECT_THROW(FdxCodec::decodeWithReview(QStringLiteral("not xml at all")), FormatError);
  EXPECT_THROW(FdxCodec::decodeWithReview(QString(FdxCodec::kMaxTextLength + 1, u' ')), FormatError);
  QString deep;
  for (int i = 0; i < 600; ++i) deep += QStringLiteral("<Paragraph>");
  EXPECT_THROW(FdxCodec::decodeWithReview(fdx(deep.toUtf8().constData())), FormatError);

  // Internal entities may expand only so far; the reader's own limit stands.
  QString bomb = QStringLiteral(R"(<?xml version="1.0"?><!DOCTYPE FinalDraft [<!ENTITY a "aaaaaaaaaa">)");
  // Entity a holds 10 characters, and each later entity repeats the one before it ten times: b
  // expands to 100, c to 1,000, and h, the last one made when i is 7, to 100,000,000. The file
  // itself stays short, so a limit on its length alone would not catch this. In the pattern, the
  // first arg fills %1 and the second fills all ten %2 markers.
  for (int i = 1; i < 8; ++i) {
    bomb += QStringLiteral(R"(<!ENTITY %1 "&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;">)")
                .arg(QChar(u'a' + i))
                .arg(QChar(u'a' + i - 1));
  }
  bomb += QStringLiteral(R"(]><FinalDraft><Content><Paragraph><Text>&h;</Text></Paragraph></Content></FinalDraft>)");
  EXPECT_THROW(FdxCodec::decodeWithReview(bomb), FormatError);
}

// What the export writes reads back as the same script: every element with its kind, text, scene
// number, kept attributes and side-by-side speeches.
TEST(FdxEncode, WritesAFileThatReadsBackAsTheSameScript) {
  const Json numbered = Json::object({{"sceneNumber", "12A"}});
  const Json centred = Json::object({{"fdxAttributes", Json::object({{"Alignment", "Center"}})}});
  const Json beside = Json::object({{"dualDialogue", true}});
  // This code point lies above U+FFFF, so the QString holds it as two surrogates. Filtering one
  // 16-bit unit at a time would destroy it; the test expects its four UTF-8 bytes F0 9F 8C 8A
  // back.
  const char32_t wave = U'\U0001F30A';
  // Mixes a high surrogate without its partner and the noncharacter U+FFFF, neither allowed in XML
  // 1.0, with one whole pair that must remain.
  const QString kHalfAPair = QStringLiteral("Half ") + QChar(0xD800) + QStringLiteral("a pair, ") + QChar(0xFFFF) +
                             QStringLiteral(", and ") + QString::fromUcs4(&wave, 1) + QStringLiteral(" whole.");
  // Of these three attributes only Leading may be written. A stored Type would clash with the
  // paragraph's own Type, and "a b" contains a space, so writing it would break the markup.
  const Json hostile = Json::object({{"fdxAttributes", Json::object({{"Type", "Act"}, {"a b", "x"}, {"Leading", "Double"}})}});
  // The ids run from "1" upwards in order because decoding numbers the paragraphs afresh and the
  // comparison below includes them; other ids would not come back. Only TOMO is flagged as
  // speaking beside someone, and his speech includes a parenthetical, so the encoder has to find
  // the partner's speech in blocks 3 and 4 and the end of his own at block 7.
  const ScriptDocument script(ScriptFormatProfile::screen,
                              {ScriptBlock("1", T::sceneHeading, "INT. LIGHTHOUSE - NIGHT", numbered),
                               ScriptBlock("2", T::action, "Wind & <rain>\nat the \"glass\"\x01.", hostile),
                               ScriptBlock("3", T::character, "VESNA"), ScriptBlock("4", T::dialogue, "Now!"),
                               ScriptBlock("5", T::character, "TOMO", beside), ScriptBlock("6", T::parenthetical, "(low)"),
                               ScriptBlock("7", T::dialogue, "Later!"), ScriptBlock("8", T::centeredText, "THE END", centred),
                               ScriptBlock("9", T::transition, "CUT TO:"),
                               ScriptBlock("10", T::action, kHalfAPair)});
  ScreenplayTitlePageData page;
  page.title = QStringLiteral("The Lantern Keeper");
  // The page has its own title, which wins over the title argument. The last check of this test
  // passes no page, and there the argument is used with its outer spaces removed.
  const QString written = FdxCodec::encode(script, QStringLiteral("ignored"), page);
  EXPECT_TRUE(written.startsWith(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>)"))) << written.toStdString();
  EXPECT_TRUE(written.contains(QStringLiteral(R"(<FinalDraft DocumentType="Script" Template="No" Version="1.0">)")));
  // Matched as literal text, so the order of the attributes, Type before Number, is part of the
  // check.
  EXPECT_TRUE(written.contains(QStringLiteral(R"(<Paragraph Type="Scene Heading" Number="12A">)"))) << written.toStdString();

  const FdxImportReview back = FdxCodec::decodeWithReview(written);
  // The message calls front() on a list that is empty when all is well. That is sound because
  // gtest evaluates the streamed part only after the check has failed, when the list has at least
  // one entry.
  EXPECT_TRUE(back.unresolved.empty()) << unresolvedOf(back).front();
  EXPECT_EQ(back.titlePage, page);
  std::vector<std::string> read;
  for (const ScriptBlock& block : back.document.blocks())
    read.push_back(describe(block.id(), block.type(), block.text()) + "|" + block.metadata().dump());
  // The line break inside block 2 comes back as part of the same block instead of splitting it
  // into two paragraphs, which would also shift the ids after it.
  EXPECT_EQ(read, (std::vector<std::string>{
                      R"(1|sceneHeading|INT. LIGHTHOUSE - NIGHT|{"sceneNumber":"12A"})",
                      // Attributes that would change the paragraph or are no XML names stay out; so
                      // does a control character.
                      "2|action|Wind & <rain>\nat the \"glass\".|{\"fdxAttributes\":{\"Leading\":\"Double\"}}",
                      "3|character|VESNA|{}",
                      "4|dialogue|Now!|{}",
                      R"(5|character|TOMO|{"dualDialogue":true})",
                      "6|parenthetical|(low)|{}",
                      "7|dialogue|Later!|{}",
                      R"(8|centeredText|THE END|{"fdxAttributes":{"Alignment":"Center"}})",
                      "9|transition|CUT TO:|{}",
                      // A character XML cannot hold is left out; a whole pair stays.
                      "10|action|Half a pair, , and \xF0\x9F\x8C\x8A whole.|{}",
                  }));
  // The title page falls back to the screenplay's title.
  EXPECT_EQ(FdxCodec::decodeWithReview(FdxCodec::encode(script, QStringLiteral(" Low Tide "))).titlePage.title,
            QStringLiteral("Low Tide"));
}

// The whole title page goes out with the script and comes back as the same page: every field, lines
// within a value, and the other entries in their order, the source among them.
TEST(FdxTitlePage, WrittenPageReadsBackWhole) {
  // One short block is enough here: comparing the script after the round trip shows whether title
  // page text has leaked into it.
  const ScriptDocument script(ScriptFormatProfile::screen, {ScriptBlock("1", T::action, "Fog.")});
  ScreenplayTitlePageData page;
  // The values are chosen to be awkward: outer spaces, line breaks within a value, an ampersand
  // and angle brackets that need escaping.
  page.title = QStringLiteral("  The Salt\nOrchard ");
  page.credit = QStringLiteral("Written by");
  page.authors = QStringLiteral("Ilka Brandvold\n& Teo Marrash");
  page.draftDate = QStringLiteral("Third draft, 4 March");
  page.revisionLabel = QStringLiteral("Blue revision");
  page.contact = QStringLiteral("Brandvold Pictures\n12 Quay Lane\n<ilka@example.invalid>");
  page.otherFields = {{QStringLiteral("Source"), QStringLiteral("Based on the story by Oda Fenn")},
                      {QStringLiteral("Notes"), QStringLiteral("For reading only")},
                      {QStringLiteral("Notes"), QStringLiteral("Second note")},
                      {QStringLiteral("Copyright"), QStringLiteral("(c) 2026 Ilka Brandvold")},
                      {QStringLiteral("  "), QStringLiteral("dropped, as the page keeps it")}};
  const QString written = FdxCodec::encode(script, QStringLiteral("ignored"), page);
  const FdxImportReview back = FdxCodec::decodeWithReview(written);
  EXPECT_EQ(describe(back.document), describe({{"1", T::action, "Fog."}}));
  EXPECT_TRUE(back.unresolved.empty());
  // Both sides go through toJsonText, and through keptOtherFields below. What the page itself
  // leaves out of its stored form, such as the entry with the blank key, therefore does not count
  // as lost on the way.
  EXPECT_EQ(back.titlePage.toJsonText(), page.toJsonText()) << written.toStdString();
  EXPECT_EQ(back.titlePage.keptOtherFields(), page.keptOtherFields()) << written.toStdString();
  // Laid out as a page: the contact at the foot on the left, the draft on the right.
  EXPECT_TRUE(written.contains(QStringLiteral(R"(<Paragraph Alignment="Left" Type="Contact">)"))) << written.toStdString();
  EXPECT_TRUE(written.contains(QStringLiteral(R"(<Paragraph Alignment="Right" Type="Draft Date">)")));

  // An entry whose key would read back as a field or as plain text goes out as a note that names it.
  ScreenplayTitlePageData odd;
  // "Text" is the Type of plain placed text and "Contact" is a field of the page, so written under
  // their own names they would be read as something else.
  odd.otherFields = {{QStringLiteral("Text"), QStringLiteral("a")}, {QStringLiteral("Contact"), QStringLiteral("b")}};
  const ScreenplayTitlePageData oddBack =
      FdxCodec::decodeWithReview(FdxCodec::encode(script, QStringLiteral("Fog"), odd)).titlePage;
  // Without the renaming, the second entry would come back as the page's contact.
  EXPECT_EQ(oddBack.contact, std::nullopt);
  // The old key moves into the value, so "Text" with "a" becomes "Text: a" under Notes. Both
  // entries now share the key Notes and still come back as two.
  EXPECT_EQ(oddBack.otherFields, (std::vector<std::pair<QString, QString>>{{QStringLiteral("Notes"), QStringLiteral("Text: a")},
                                                                         {QStringLiteral("Notes"), QStringLiteral("Contact: b")}}));
}

// Title pages as other tools lay them out: typed paragraphs, or plain text placed on the page.
TEST(FdxTitlePage, ReadsTitlePagesOfOtherTools) {
  struct Case {
    const char* name;
    const char* page;      // the TitlePage's paragraphs
    const char* expected;  // the page as stored
  };
  // Plain paragraphs are sorted by runs, which a blank paragraph ends, whether its Text is empty,
  // a single space or absent. In the first case, the first run is the title, "Screenplay by" is
  // the credit with the author after it, and the "Based on" run becomes Source. Left and Right
  // alignment pick out contact and draft date, even with no blank between them. In the second case
  // the credit line itself splits the run: the lines above it are the title. In the third the
  // credit stands alone, so the next run gives the author and the one after it goes to Notes.
  const Case cases[] = {
      {"plain centred runs",
       R"(<Paragraph Type="Text" Alignment="Center"><Text>THE SALT ORCHARD</Text></Paragraph>)"
       R"(<Paragraph Type="Text"><Text></Text></Paragraph>)"
       R"(<Paragraph Type="Text" Alignment="Center"><Text>Screenplay by</Text></Paragraph>)"
       R"(<Paragraph Type="Text" Alignment="Center"><Text>Ilka Brandvold</Text></Paragraph>)"
       R"(<Paragraph Type="Text"><Text> </Text></Paragraph>)"
       R"(<Paragraph Type="Text" Alignment="Center"><Text>Based on the novel</Text></Paragraph>)"
       R"(<Paragraph Type="Text" Alignment="Center"><Text>by Oda Fenn</Text></Paragraph>)"
       R"(<Paragraph Type="Text"/>)"
       R"(<Paragraph Type="Text" Alignment="Left"><Text>Brandvold Pictures</Text></Paragraph>)"
       R"(<Paragraph Type="Text" Alignment="Left"><Text>12 Quay Lane</Text></Paragraph>)"
       R"(<Paragraph Type="Text" Alignment="Right"><Text>Draft of 4 March</Text></Paragraph>)",
       R"({"title":"THE SALT ORCHARD","credit":"Screenplay by","authors":"Ilka Brandvold",)"
       R"("contact":"Brandvold Pictures\n12 Quay Lane","draftDate":"Draft of 4 March",)"
       R"("otherFields":[["Source","Based on the novel\nby Oda Fenn"]]})"},
      {"one run, the credit inside it",
       R"(<Paragraph><Text>The Salt</Text></Paragraph><Paragraph><Text>Orchard</Text></Paragraph>)"
       R"(<Paragraph><Text>written by</Text></Paragraph><Paragraph><Text>Ilka Brandvold</Text></Paragraph>)",
       R"({"title":"The Salt\nOrchard","credit":"written by","authors":"Ilka Brandvold"})"},
      {"names in their own run, then a stray line",
       R"(<Paragraph Type="General"><Text>Low Water</Text></Paragraph><Paragraph Type="General"/>)"
       R"(<Paragraph Type="General"><Text>by</Text></Paragraph><Paragraph Type="General"/>)"
       R"(<Paragraph Type="General"><Text>Teo Marrash</Text></Paragraph><Paragraph Type="General"/>)"
       R"(<Paragraph Type="General"><Text>WGA 12345</Text></Paragraph>)",
       R"({"title":"Low Water","credit":"by","authors":"Teo Marrash","otherFields":[["Notes","WGA 12345"]]})"},
      {"typed paragraphs, any case, with other entries",
       R"(<Paragraph Type="title"><Text>Low Water</Text></Paragraph>)"
       R"(<Paragraph Type="Authors"><Text>Teo Marrash</Text></Paragraph>)"
       R"(<Paragraph Type="Copyright"><Text>(c) 2026</Text></Paragraph>)"
       R"(<Paragraph Type="Copyright"><Text>all rights kept</Text></Paragraph>)"
       R"(<Paragraph Type="Revision"><Text>Pink</Text></Paragraph>)",
       R"({"title":"Low Water","authors":"Teo Marrash","revisionLabel":"Pink",)"
       R"("otherFields":[["Copyright","(c) 2026\nall rights kept"]]})"},
      {"an empty page", R"(<Paragraph Type="Text"><Text>  </Text></Paragraph>)", ""},
  };
  for (const Case& c : cases) {
    // The same one-line script follows each page, so that title page text read as script would
    // show up as an extra block. The joined std::string is a temporary that lives until the end of
    // the full expression, so its c_str() stays valid during the call.
    const FdxImportReview review = FdxCodec::decodeWithReview(
        fdx((std::string("<TitlePage><Content>") + c.page +
             "</Content></TitlePage><Content><Paragraph Type=\"Action\"><Text>Fog.</Text></Paragraph></Content>")
                .c_str()));
    // A blank page has no JSON at all; value_or turns that into an empty string, which is what the
    // last case expects.
    EXPECT_EQ(review.titlePage.toJsonText().value_or(QString()).toStdString(), c.expected) << c.name;
    EXPECT_EQ(describe(review.document), describe({{"1", T::action, "Fog."}})) << c.name;
    // "General" is listed for review when it appears in the script, but on a title page it is
    // treated as plain text and is not listed.
    EXPECT_TRUE(review.unresolved.empty()) << c.name;
  }
}

TEST(FdxEncode, WarnsOncePerBlockFinalDraftCannotCarry) {
  // The blocks have twelve different types, so the place of a warning in the list can be traced to
  // its block. The same script is then exported under both profiles.
  const std::vector<Block> script = {
      {"1", T::sceneHeading, "INT. HALL"}, {"2", T::action, "Dust."},     {"3", T::parenthetical, "(low)"},
      {"4", T::shot, "Wide"},              {"5", T::centeredText, "END"}, {"6", T::act, "ACT ONE"},
      {"7", T::scene, "Scene 1"},          {"8", T::stageDirection, "Exit."}, {"9", T::songLyric, "La"},
      {"10", T::character, "ODA"},         {"11", T::dialogue, "Hi."},    {"12", T::transition, "CUT TO:"},
  };
  const auto messages = [&](ScriptFormatProfile profile) {
    std::vector<std::string> out;
    // The loop reads warnings as a data member, which keeps a result returned by value alive while
    // it runs. An accessor that returns a reference would not do so before C++23.
    for (const FdxExportWarning& w : FdxCodec::encodeWithWarnings(scriptOf(script, profile), "Hall").warnings) {
      out.push_back(w.message.toStdString());
    }
    return out;
  };
  // Unlike the General warning, this one concerns a type that does have a paragraph of its own in
  // the stage profile but loses formatting in it.
  const std::string song =
      "song/lyric formatting cannot be represented losslessly in Final Draft; the text is retained as a Song "
      "paragraph.";
  // The warnings follow script order and come from blocks 6 to 9. Shot and centeredText, blocks 4
  // and 5, go through without one in the screen profile.
  EXPECT_EQ(messages(ScriptFormatProfile::screen),
            (std::vector<std::string>{
                "act has no direct Final Draft paragraph in the screen profile and is exported as General text.",
                "scene has no direct Final Draft paragraph in the screen profile and is exported as General text.",
                "stageDirection has no direct Final Draft paragraph in the screen profile and is exported as General text.",
                "songLyric has no direct Final Draft paragraph in the screen profile and is exported as General text.",
            }));
  const std::vector<std::string> stage = messages(ScriptFormatProfile::stage);
  // Stops the test before the lookups below, which reach index 5.
  ASSERT_EQ(stage.size(), 6u);
  // With one warning per block in script order, indexes 0 to 4 belong to blocks 1 to 5, from
  // sceneHeading to centeredText. Index 5 is the song at block 9, so act, scene and
  // stageDirection, which all warn under screen, raise nothing here.
  EXPECT_EQ(stage[0],
            "sceneHeading has no direct Final Draft paragraph in the stage profile and is exported as General text.");
  EXPECT_EQ(stage[4],
            "centeredText has no direct Final Draft paragraph in the stage profile and is exported as General text.");
  EXPECT_EQ(stage[5], song);
}

}  // namespace
}  // namespace qv
