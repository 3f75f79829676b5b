#include "export/screenplay/fdx_codec.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "tests/export/screenplay/screenplay_codec_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace screenplay_codec_test;

QString fdx(const char* content) {
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><FinalDraft DocumentType="Script" Version="1">)") +
         QString::fromUtf8(content) + QStringLiteral("</FinalDraft>");
}

std::vector<std::string> unresolvedOf(const FdxImportReview& review) {
  std::vector<std::string> out;
  for (const FdxUnresolvedParagraph& p : review.unresolved) {
    out.push_back((p.blockId + u'|' + p.style + u'|' + p.text).toStdString());
  }
  return out;
}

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
  EXPECT_EQ(review.document.profile(), ScriptFormatProfile::screen);
  // Ids count every paragraph in file order; a Number is the scene's number, so no id appears twice.
  EXPECT_EQ(describe(review.document), describe({{"1", T::action, "The Lantern Keeper"},
                                                 {"2", T::sceneHeading, "INT. LIGHTHOUSE - NIGHT"},
                                                 {"3", T::action, "Wind."},
                                                 {"4", T::action, "A note"},
                                                 {"5", T::action, "ext. rocks"},
                                                 {"6", T::character, "Hello"},
                                                 {"7", T::dialogue, "  <keep> this  "}}));
  EXPECT_EQ(unresolvedOf(review),
            (std::vector<std::string>{"1|Title|The Lantern Keeper", "4|General|A note", "5|scene heading|ext. rocks"}));
  EXPECT_EQ(review.document.blocks()[1].metadata().dump(), R"({"sceneNumber":"7"})");
  EXPECT_EQ(review.document.blocks()[4].metadata().dump(), R"({"fdxStyle":"scene heading","sceneNumber":"1"})");
  EXPECT_EQ(review.document.blocks()[3].metadata().dump(), R"({"fdxStyle":"General"})");
  EXPECT_EQ(review.document.blocks()[2].metadata().dump(), "{}");
}

TEST(FdxDecode, ReadsAFileWithItsTitlePageLast) {
  const FdxImportReview review = FdxCodec::decodeWithReview(readFixture("tide_clock.fdx"));
  EXPECT_EQ(describe(review.document), describe({{"1", T::sceneHeading, "EXT. SEA WALL - DUSK"},
                                                 {"2", T::action, "Waves slap the stones. A clock without hands leans on the rail."},
                                                 {"3", T::character, "TAMSIN"},
                                                 {"4", T::parenthetical, "(to the clock)"},
                                                 {"5", T::dialogue, "You were late again."},
                                                 {"6", T::action, "Tick & tock, the tide <turns>"},
                                                 {"7", T::transition, "CUT TO:"},
                                                 {"8", T::action, "The Tide Clock"}}));
  EXPECT_EQ(review.document.blocks()[0].metadata().dump(), R"({"sceneNumber":"1"})");
  EXPECT_EQ(unresolvedOf(review), (std::vector<std::string>{"6|Lyrics|Tick & tock, the tide <turns>",
                                                            "8|Title|The Tide Clock"}));
}

TEST(FdxDecode, KeepsOtherAttributesAfterTheUnknownStyle) {
  const FdxImportReview review = FdxCodec::decodeWithReview(fdx(
      R"(<Content><Paragraph Alignment="Center" Type="Lyric" fd:Leading="Double" Number="9" xmlns:fd="urn:x"><Text>Sing</Text></Paragraph>)"
      R"(<Paragraph Type="Action" StartsNewPage="Yes"><Text>Run.</Text></Paragraph></Content>)"));
  ASSERT_EQ(review.document.blocks().size(), 2u);
  EXPECT_EQ(review.document.blocks()[0].metadata().dump(),
            R"({"fdxStyle":"Lyric","fdxAttributes":{"Alignment":"Center","Leading":"Double"},"sceneNumber":"9"})");
  EXPECT_EQ(review.document.blocks()[1].metadata().dump(), R"({"fdxAttributes":{"StartsNewPage":"Yes"}})");
}

TEST(FdxDecode, AStageElementMakesAStagePlay) {
  const FdxImportReview review = FdxCodec::decodeWithReview(fdx(
      R"(<Content><Paragraph Type="Act"><Text>ACT ONE</Text></Paragraph>)"
      R"(<Paragraph Type="Scene Heading"><Text>INT. HALL</Text></Paragraph>)"
      R"(<Paragraph Type="Action"><Text>Dust.</Text></Paragraph></Content>)"));
  EXPECT_EQ(review.document.profile(), ScriptFormatProfile::stage);
  EXPECT_EQ(describe(review.document),
            describe({{"1", T::act, "ACT ONE"}, {"2", T::sceneHeading, "INT. HALL"}, {"3", T::action, "Dust."}}));
  EXPECT_TRUE(review.unresolved.empty());
}

// Files as other tools write them, each with the blocks it gives.
TEST(FdxDecode, ReadsDualDialogueAndOtherShapes) {
  struct Case {
    const char* what;
    const char* content;
    std::vector<Block> blocks;
  };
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
    SCOPED_TRACE(c.what);
    const FdxImportReview review = FdxCodec::decodeWithReview(fdx(c.content));
    EXPECT_EQ(describe(review.document), describe(c.blocks));
    EXPECT_TRUE(review.unresolved.empty());
  }
}

TEST(FdxDecode, MarksDualDialogueAndReadsCentredActionAsCentredText) {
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
  const FdxImportReview empty = FdxCodec::decodeWithReview(fdx("<Content/>"));
  EXPECT_TRUE(empty.document.blocks().empty());
  EXPECT_TRUE(empty.unresolved.empty());
  EXPECT_EQ(empty.document.profile(), ScriptFormatProfile::screen);

  EXPECT_THROW(FdxCodec::decodeWithReview(QStringLiteral("<FinalDraft><Content></FinalDraft>")), FormatError);
  EXPECT_THROW(FdxCodec::decodeWithReview(QStringLiteral("not xml at all")), FormatError);
  EXPECT_THROW(FdxCodec::decodeWithReview(QString(FdxCodec::kMaxTextLength + 1, u' ')), FormatError);
  QString deep;
  for (int i = 0; i < 600; ++i) deep += QStringLiteral("<Paragraph>");
  EXPECT_THROW(FdxCodec::decodeWithReview(fdx(deep.toUtf8().constData())), FormatError);

  // Internal entities may expand only so far; the reader's own limit stands.
  QString bomb = QStringLiteral(R"(<?xml version="1.0"?><!DOCTYPE FinalDraft [<!ENTITY a "aaaaaaaaaa">)");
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
  const char32_t wave = U'\U0001F30A';
  const QString kHalfAPair = QStringLiteral("Half ") + QChar(0xD800) + QStringLiteral("a pair, ") + QChar(0xFFFF) +
                             QStringLiteral(", and ") + QString::fromUcs4(&wave, 1) + QStringLiteral(" whole.");
  const Json hostile = Json::object({{"fdxAttributes", Json::object({{"Type", "Act"}, {"a b", "x"}, {"Leading", "Double"}})}});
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
  const QString written = FdxCodec::encode(script, QStringLiteral("ignored"), page);
  EXPECT_TRUE(written.startsWith(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>)"))) << written.toStdString();
  EXPECT_TRUE(written.contains(QStringLiteral(R"(<FinalDraft DocumentType="Script" Template="No" Version="1.0">)")));
  EXPECT_TRUE(written.contains(QStringLiteral(R"(<Paragraph Type="Scene Heading" Number="12A">)"))) << written.toStdString();

  const FdxImportReview back = FdxCodec::decodeWithReview(written);
  ASSERT_EQ(back.unresolved.size(), 1u);
  EXPECT_EQ(unresolvedOf(back).front(), "1|Title|The Lantern Keeper");
  std::vector<std::string> read;
  for (const ScriptBlock& block : back.document.blocks())
    read.push_back(describe(block.id(), block.type(), block.text()) + "|" + block.metadata().dump());
  EXPECT_EQ(read, (std::vector<std::string>{
                      R"(1|action|The Lantern Keeper|{"fdxStyle":"Title"})",
                      R"(2|sceneHeading|INT. LIGHTHOUSE - NIGHT|{"sceneNumber":"12A"})",
                      // Attributes that would change the paragraph or are no XML names stay out; so
                      // does a control character.
                      "3|action|Wind & <rain>\nat the \"glass\".|{\"fdxAttributes\":{\"Leading\":\"Double\"}}",
                      "4|character|VESNA|{}",
                      "5|dialogue|Now!|{}",
                      R"(6|character|TOMO|{"dualDialogue":true})",
                      "7|parenthetical|(low)|{}",
                      "8|dialogue|Later!|{}",
                      R"(9|centeredText|THE END|{"fdxAttributes":{"Alignment":"Center"}})",
                      "10|transition|CUT TO:|{}",
                      // A character XML cannot hold is left out; a whole pair stays.
                      "11|action|Half a pair, , and \xF0\x9F\x8C\x8A whole.|{}",
                  }));
  // The title page falls back to the screenplay's title.
  EXPECT_EQ(unresolvedOf(FdxCodec::decodeWithReview(FdxCodec::encode(script, QStringLiteral(" Low Tide ")))).front(),
            "1|Title|Low Tide");
}

TEST(FdxEncode, WarnsOncePerBlockFinalDraftCannotCarry) {
  const std::vector<Block> script = {
      {"1", T::sceneHeading, "INT. HALL"}, {"2", T::action, "Dust."},     {"3", T::parenthetical, "(low)"},
      {"4", T::shot, "Wide"},              {"5", T::centeredText, "END"}, {"6", T::act, "ACT ONE"},
      {"7", T::scene, "Scene 1"},          {"8", T::stageDirection, "Exit."}, {"9", T::songLyric, "La"},
      {"10", T::character, "ODA"},         {"11", T::dialogue, "Hi."},    {"12", T::transition, "CUT TO:"},
  };
  const auto messages = [&](ScriptFormatProfile profile) {
    std::vector<std::string> out;
    for (const FdxExportWarning& w : FdxCodec::encodeWithWarnings(scriptOf(script, profile), "Hall").warnings) {
      out.push_back(w.message.toStdString());
    }
    return out;
  };
  const std::string song =
      "song/lyric formatting cannot be represented losslessly in Final Draft; the text is retained as a Song "
      "paragraph.";
  EXPECT_EQ(messages(ScriptFormatProfile::screen),
            (std::vector<std::string>{
                "act has no direct Final Draft paragraph in the screen profile and is exported as General text.",
                "scene has no direct Final Draft paragraph in the screen profile and is exported as General text.",
                "stageDirection has no direct Final Draft paragraph in the screen profile and is exported as General text.",
                "songLyric has no direct Final Draft paragraph in the screen profile and is exported as General text.",
            }));
  const std::vector<std::string> stage = messages(ScriptFormatProfile::stage);
  ASSERT_EQ(stage.size(), 6u);
  EXPECT_EQ(stage[0],
            "sceneHeading has no direct Final Draft paragraph in the stage profile and is exported as General text.");
  EXPECT_EQ(stage[4],
            "centeredText has no direct Final Draft paragraph in the stage profile and is exported as General text.");
  EXPECT_EQ(stage[5], song);
}

}  // namespace
}  // namespace qv
