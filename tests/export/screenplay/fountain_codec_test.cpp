/*
 * Pins down the Fountain text that FountainCodec writes and reads, mostly through tables whose
 * rows pair one input with its exact expected result. encode turns typed blocks into text with an
 * id comment above each block, decode turns text back into blocks, and decodeTitlePage reads the
 * title page of the same text. The round-trip tests chain both directions, so a rule changed on
 * one side has to be matched on the other. Decoded scripts are compared as flat strings from
 * describe or describeWithMetadata, and only the second shows metadata. The tests share no state
 * and can run in any order.
 */
#include "export/screenplay/fountain_codec.h"

#include "platform/json/json.h"
#include "tests/export/screenplay/screenplay_codec_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace screenplay_codec_test;

// Joins the parts with LF and puts none after the last one, so a text that ends in a line break
// needs a closing empty part: {"Dust.", ""} gives "Dust." and one LF. An empty part between two
// others makes an empty line, which is what separates paragraphs and ends speeches.
QString lines(std::initializer_list<const char*> parts) {
  QStringList out;
  for (const char* part : parts) out << QString::fromUtf8(part);
  return out.join(u'\n');
}

// Encodes one block at a time, so no neighbour can influence the form. Scene headings, cues,
// scenes and transitions come out in upper case, while action, dialogue, parentheticals, shots,
// acts, stage directions and lyrics keep their case.
TEST(FountainEncode, WritesEachTypeInItsForm) {
  struct Case {
    T type;
    const char* text;
    // The block as written, without the id comment above it and the line break after it. It may
    // span several lines, as the lyric does.
    const char* line;
  };
  // A heading without a known prefix is forced with ".". A parenthetical is trimmed and gets
  // brackets only if it does not open with one already, so "(beat" stays unclosed. A transition
  // needs no mark when its upper-case form reads as one: "cut to:" ends in the word TO: and "Fade
  // out." is a known form, whereas "HERE WE GO:" ends in a colon but not in TO: and gets ">". Each
  // line of a lyric gets its own "~", because the mark covers one line.
  const Case cases[] = {
      {T::sceneHeading, "int. mill - day", "INT. MILL - DAY"},
      {T::sceneHeading, "the roof", ".THE ROOF"},
      // ".." opens no heading, so a heading that starts with "." is forced with ". ".
      {T::sceneHeading, ".hall", ". .HALL"},
      {T::character, "oswin", "OSWIN"},
      {T::scene, "scene two", "SCENE TWO"},
      {T::action, "  He waits.", "  He waits."},
      {T::dialogue, "Not yet, Oswin.", "Not yet, Oswin."},
      {T::shot, "Angle on door", "Angle on door"},
      {T::act, "Act One", "Act One"},
      {T::stageDirection, "She exits.", "She exits."},
      {T::songLyric, "La la la\nla la", "~La la la\n~la la"},
      {T::parenthetical, " smiling ", "(smiling)"},
      {T::parenthetical, " (beat) ", "(beat)"},
      {T::parenthetical, "(beat", "(beat"},
      // A transition is written as it stands, forced with ">" when a reader would not see it as one.
      {T::transition, "cut", "> CUT"},
      {T::transition, "Dissolve", "> DISSOLVE"},
      {T::transition, "cut to:", "CUT TO:"},
      {T::transition, "SMASH CUT TO:", "SMASH CUT TO:"},
      {T::transition, "Fade out.", "FADE OUT."},
      {T::transition, "Burn to pink.", "> BURN TO PINK."},
      {T::transition, "HERE WE GO:", "> HERE WE GO:"},
      {T::centeredText, "THE END", "> THE END <"},
      {T::action, "Line one\nline two", "Line one\nline two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The id b7 must appear unchanged in the comment. The empty title passed to encode means that
    // no title page comes before it.
    const QString expected = QStringLiteral("/* @quorvanta:b7 */\n") + QString::fromUtf8(c.line) + u'\n';
    EXPECT_EQ(FountainCodec::encode(scriptOf({{"b7", c.type, c.text}}), {}).toStdString(), expected.toStdString());
  }
}

// Looks at the joints between blocks. A cue and the parentheticals and dialogue under it are
// written without empty lines, since an empty line would end the speech when the text is read
// back. Other neighbours are kept apart by one empty line, and the title page by two.
TEST(FountainEncode, KeepsSpeechesTogetherAndSeparatesEverythingElse) {
  struct Case {
    const char* what;
    // Handed to encode untrimmed. White space around it is dropped, and a title of nothing but
    // white space writes no title page.
    const char* title;
    std::vector<Block> blocks;
    QString text;
  };
  // Each output ends in a single LF, and for an empty script that LF is all there is. The cue c3
  // has no speech, so an empty line sets the transition apart from it; without that line "> CUT"
  // would stand where dialogue is expected. In the last row the spaces and the line break after
  // "Dust." are trimmed before the final LF is added.
  const Case cases[] = {
      {"empty script, no title", "", {}, QStringLiteral("\n")},
      {"blank title", "  \t ", {{"a", T::action, "Dust."}}, lines({"/* @quorvanta:a */", "Dust.", ""})},
      {"title only", "  The Mill ", {}, QStringLiteral("Title: The Mill\n")},
      {"title, speeches and a lone cue",
       " The Mill ",
       {{"h", T::sceneHeading, "int. mill"},
        {"c1", T::character, "Oswin"},
        {"p", T::parenthetical, "softly"},
        {"d1", T::dialogue, "Flour."},
        {"c2", T::character, "IDA"},
        {"d2", T::dialogue, "More."},
        {"c3", T::character, "BENNO"},
        {"x", T::transition, "cut"}},
       lines({"Title: The Mill", "", "", "/* @quorvanta:h */", "INT. MILL", "", "/* @quorvanta:c1 */", "OSWIN",
              "/* @quorvanta:p */", "(softly)", "/* @quorvanta:d1 */", "Flour.", "", "/* @quorvanta:c2 */", "IDA",
              "/* @quorvanta:d2 */", "More.", "", "/* @quorvanta:c3 */", "BENNO", "", "/* @quorvanta:x */",
              "> CUT", ""})},
      {"trailing white space of the last block goes",
       "",
       {{"a", T::action, "Dust.  \n "}},
       lines({"/* @quorvanta:a */", "Dust.", ""})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both sides are turned into std::string so that gtest can print them as text when they
    // differ.
    EXPECT_EQ(FountainCodec::encode(scriptOf(c.blocks), QString::fromUtf8(c.title)).toStdString(), c.text.toStdString());
  }
}

// Reads one text twice, once for the page and once for the script, and checks that each call takes
// only its own half.
TEST(FountainDecode, KeepsTheTitlePageApartFromTheScript) {
  // The emphasis marks around the title are not part of its value. "Contact:" has nothing after
  // the colon, so its value is built from the indented lines below it, with the indent removed and
  // joined by LF. The empty line closes the page.
  const QString text = QStringLiteral(
      "Title: _**LOW TIDE**_\n"
      "Credit: Written by\n"
      "Author: Wren Halloway\n"
      "Contact:\n"
      "    14 Quay Lane\n"
      "    Brackwater\n"
      "Draft date: 3 March\n"
      "Notes: not kept\n"
      "\n"
      "INT. FERRY - NIGHT\n");
  const ScreenplayTitlePageData page = FountainCodec::decodeTitlePage(text);
  EXPECT_EQ(page.title, QStringLiteral("LOW TIDE"));
  EXPECT_EQ(page.credit, QStringLiteral("Written by"));
  EXPECT_EQ(page.authors, QStringLiteral("Wren Halloway"));
  EXPECT_EQ(page.contact, QStringLiteral("14 Quay Lane\nBrackwater"));
  EXPECT_EQ(page.draftDate, QStringLiteral("3 March"));
  // The text has no revision line, and a missing key leaves the field unset rather than holding an
  // empty string.
  EXPECT_EQ(page.revisionLabel, std::nullopt);
  const ScriptDocument script = FountainCodec::decode(text);
  // ASSERT ends the test here when the count is wrong, because the next check indexes into the
  // list.
  ASSERT_EQ(script.blocks().size(), 1u);
  EXPECT_EQ(script.blocks()[0].text(), "INT. FERRY - NIGHT");

  // No title page, or key lines further down, give the empty page.
  EXPECT_EQ(FountainCodec::decodeTitlePage(QStringLiteral("INT. FERRY - NIGHT\n\nTitle: not a page\n")),
            ScreenplayTitlePageData::empty);
  // A null string is accepted and counts as a text without a title page.
  EXPECT_EQ(FountainCodec::decodeTitlePage(QString()), ScreenplayTitlePageData::empty);
  // What the export writes comes back.
  EXPECT_EQ(FountainCodec::decodeTitlePage(FountainCodec::encode(script, QStringLiteral("Low Tide"))).title,
            QStringLiteral("Low Tide"));
}

// Each row isolates one reading rule or a clash between two. Order decides the clashes: a line
// between ">" and "<" is centred text before ">" alone can make it a transition, and inside a
// speech "INT. MILL" stays dialogue although it would be a heading elsewhere.
TEST(FountainDecode, AppliesTheFirstRuleThatFits) {
  struct Case {
    const char* what;
    QString text;
    std::vector<Block> blocks;
  };
  // Generated ids count from 1 and step over ids claimed by comments anywhere in the text: "Dust."
  // becomes 2 because a later comment names 1, and "Flour." becomes 3. An unforced cue needs a
  // letter, no colon, at most 45 characters and a line of speech below it; failing that, the
  // paragraph is action. An id comment at the end of a speech waits across the empty line for the
  // next block. CR LF is one line break but CR CR is two, which makes the empty line that ends
  // IDA's speech.
  const Case cases[] = {
      {"nothing", QString(), {}},
      {"leading title page with continuation lines",
       lines({"Title: The Mill", "Author: Ida Brann", "Contact:", "   Mill Lane 4", "\tMoorby", "", "Dust."}),
       {{"1", T::action, "Dust."}}},
      {"key lines after the title page are script text",
       lines({"Title: The Mill", "", "Contact: me", "", "INT. MILL", "", "Draft date: later"}),
       {{"1", T::action, "Contact: me"}, {"2", T::sceneHeading, "INT. MILL"}, {"3", T::action, "Draft date: later"}}},
      {"a title page ends at the first line that is not part of it",
       lines({"Title: The Mill", "INT. MILL", "", "Author: x"}),
       {{"1", T::sceneHeading, "INT. MILL"}, {"2", T::action, "Author: x"}}},
      {"indented lines without a title page are action",
       lines({"   Mill Lane 4", "Title: late"}),
       {{"1", T::action, "   Mill Lane 4\nTitle: late"}}},
      {"id comments name the next block; generated ids skip the ids comments take",
       lines({"Dust.", "", "/*  @quorvanta:h-9  */", "INT. MILL", "", "/* @quorvanta:1 */", "More dust.", "",
              "Flour."}),
       {{"2", T::action, "Dust."}, {"h-9", T::sceneHeading, "INT. MILL"}, {"1", T::action, "More dust."},
        {"3", T::action, "Flour."}}},
      {"an id taken twice names only its first block",
       lines({"/* @quorvanta:a */", "Dust.", "", "/* @quorvanta:a */", "Flour."}),
       {{"a", T::action, "Dust."}, {"1", T::action, "Flour."}}},
      {"comments that are not id comments are boneyard",
       lines({"/* @quorvanta:*/", "", "/* @Quorvanta:x */", "", "/*@quorvanta:a b*/", "Dust."}),
       {{"a b", T::action, "Dust."}}},
      {"centred text", lines({">  THE END  <", "", "><"}),
       {{"1", T::centeredText, "THE END"}, {"2", T::centeredText, ""}}},
      {"an unclosed centre marker forces a transition", lines({"> THE END", "Bye."}),
       {{"1", T::transition, "THE END"}, {"2", T::action, "Bye."}}},
      {"transitions keep their text as written",
       lines({"CUT TO:", "", "cut  to:", "", "FADE OUT.", "", "fade out.", "", "CUT TO: TO:", "", "> BURN TO PINK.",
              "", ">HERE WE GO:"}),
       {{"1", T::transition, "CUT TO:"}, {"2", T::transition, "cut  to:"}, {"3", T::transition, "FADE OUT."},
        {"4", T::transition, "fade out."}, {"5", T::transition, "CUT TO: TO:"}, {"6", T::transition, "BURN TO PINK."},
        {"7", T::transition, "HERE WE GO:"}}},
      {"speech: cue, parentheticals and dialogue up to the empty line",
       lines({"OSWIN (V.O.)", "  (softly)  ", "Flour.", "INT. MILL", "", "Dust."}),
       {{"1", T::character, "OSWIN (V.O.)"}, {"2", T::parenthetical, "(softly)"}, {"3", T::dialogue, "Flour."},
        {"4", T::dialogue, "INT. MILL"}, {"5", T::action, "Dust."}}},
      {"a cue looks past id comments for its speech",
       lines({"/* @quorvanta:c */", "IDA", "/* @quorvanta:d */", "No.", "/* @quorvanta:next */", "", "Dust."}),
       {{"c", T::character, "IDA"}, {"d", T::dialogue, "No."}, {"next", T::action, "Dust."}}},
      {"a cue with nothing after it is action", lines({"IDA", "/* @quorvanta:d */", "", "BENNO"}),
       {{"1", T::action, "IDA\n/* @quorvanta:d */"}, {"2", T::action, "BENNO"}}},
      {"lines that are not cues",
       lines({"(BEAT)", "x", "", "NOTE: LOUD", "x", "", "Ida", "x"}),
       {{"1", T::action, "(BEAT)\nx"}, {"2", T::action, "NOTE: LOUD\nx"}, {"3", T::action, "Ida\nx"}}},
      {"a cue needs a letter", lines({"42!", "Yes.", "", "R2", "Beep."}),
       {{"1", T::action, "42!\nYes."}, {"2", T::character, "R2"}, {"3", T::dialogue, "Beep."}}},
      {"a cue of 45 characters", lines({"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRS", "Hi."}),
       {{"1", T::character, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRS"}, {"2", T::dialogue, "Hi."}}},
      {"46 upper-case characters make an action paragraph",
       lines({"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRST", "Hi.", "  Again.  ", "", "Dust."}),
       {{"1", T::action, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRST\nHi.\n  Again."}, {"2", T::action, "Dust."}}},
      {"action keeps leading white space", lines({"\t  Dust falls.  ", "  Slowly."}),
       {{"1", T::action, "\t  Dust falls.\n  Slowly."}}},
      {"CR LF and CR end lines like LF", QStringLiteral("IDA\r\nNo.\r\rDust.\rMore.\r\n"),
       {{"1", T::character, "IDA"}, {"2", T::dialogue, "No."}, {"3", T::action, "Dust.\nMore."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScriptDocument document = FountainCodec::decode(c.text);
    // The text carries no profile, so the result has the screen profile whatever the input, even
    // for an empty text.
    EXPECT_EQ(document.profile(), ScriptFormatProfile::screen);
    EXPECT_EQ(describe(document), describe(c.blocks));
    // describe does not show metadata, so this check is needed to notice plain text that picked
    // some up by mistake.
    for (const ScriptBlock& block : document.blocks()) EXPECT_TRUE(block.metadata().empty());
  }
}

// Tests the prefix rule directly through isSceneHeading and then again through decode, which must
// agree with it and keep the text as written. The forced headings in the second table go through
// decode alone.
TEST(FountainDecode, RecognisesSceneHeadings) {
  struct Case {
    const char* line;
    bool heading;
    const char* text;  // what decode makes of it
  };
  // The prefix matches in any case and has to end at a word boundary. The R of "INTERIOR", the
  // underscore of "INT_YARD" and the A of "I/EAST" continue the word and prevent a match. The É of
  // "INTÉRIEUR" does not count as part of a word, so that line passes. The end of the line is a
  // boundary as well, which lets a bare "EXT" through.
  const Case cases[] = {
      {"INT. HOUSE - DAY", true, "INT. HOUSE - DAY"},
      {"ext. street", true, "ext. street"},
      {"I/E CAR", true, "I/E CAR"},
      {"INT./EXT. PORCH", true, "INT./EXT. PORCH"},
      {"est rooftops", true, "est rooftops"},
      {"EXT", true, "EXT"},
      {"INT.", true, "INT."},
      {"INT-DAY", true, "INT-DAY"},
      {"INTÉRIEUR", true, "INTÉRIEUR"},
      {"INTERIOR", false, nullptr},
      {"ESTATE", false, nullptr},
      {"INT_YARD", false, nullptr},
      {"I/EAST", false, nullptr},
      {"  THE HALL", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FountainCodec::isSceneHeading(QString::fromUtf8(c.line)), c.heading);
    // text is null in the rows that are not headings, so it may be used only under this condition.
    if (c.heading) {
      EXPECT_EQ(describe(FountainCodec::decode(QString::fromUtf8(c.line))),
                describe(std::vector<Block>{{"1", T::sceneHeading, c.text}}));
    }
  }
  // A leading "." forces a heading whatever follows it.
  struct Forced {
    const char* line;
    const char* text;
  };
  // One dot goes, together with the white space on both sides of it, and the rest is kept without
  // upper-casing. For ". .HALL" this leaves ".HALL", which is how a heading that itself begins
  // with a dot survives being written and read. " .5" shows that the dot need not be the first
  // character of the line.
  const Forced forced[] = {{".THE ROOF", "THE ROOF"}, {".   the roof", "the roof"}, {". .HALL", ".HALL"}, {" .5", "5"}};
  for (const Forced& f : forced) {
    SCOPED_TRACE(f.line);
    EXPECT_EQ(describe(FountainCodec::decode(QString::fromUtf8(f.line))),
              describe(std::vector<Block>{{"1", T::sceneHeading, f.text}}));
  }
  // A lone "." is not a heading, and neither is a line starting "..".
  EXPECT_EQ(describe(FountainCodec::decode(QStringLiteral("."))), describe(std::vector<Block>{{"1", T::action, "."}}));
  // Treating the first dot as a mark would eat part of an ellipsis, so the line stays action with
  // all its dots.
  EXPECT_EQ(describe(FountainCodec::decode(QStringLiteral("..."))), describe(std::vector<Block>{{"1", T::action, "..."}}));
  // With a line below it, the first line could be a cue. It has no letter, so both lines stay
  // together as one action paragraph.
  EXPECT_EQ(describe(FountainCodec::decode(lines({"...", "and then"}))),
            describe(std::vector<Block>{{"1", T::action, "...\nand then"}}));
}

// "id|type|text" and, when the block has any, its metadata as JSON.
std::vector<std::string> describeWithMetadata(const ScriptDocument& document) {
  std::vector<std::string> out;
  for (const ScriptBlock& block : document.blocks()) {
    // Starts from the same form that describe uses, so a row without metadata needs no more than
    // "id|type|text".
    std::string line = describe(block.id(), block.type(), block.text());
    // The expected strings contain the spacing and key order that dump() produces. A change to
    // either would fail these tests even if the metadata itself were the same.
    if (!block.metadata().empty()) line += "|" + block.metadata().dump();
    out.push_back(line);
  }
  return out;
}

// Scripts as other tools write them, in the public Fountain markup.
TEST(FountainDecode, ReadsTheMarkupOfOtherTools) {
  struct Case {
    const char* what;
    QString text;
    // Marks that decode lifts out of the text turn up in the metadata part: "INT. BARN - DAY
    // #12A#" becomes the text "INT. BARN - DAY" with sceneNumber "12A", and "TOMO ^" becomes
    // "TOMO" with dualDialogue set. The cue before it, the other half of the pair, gets no flag.
    std::vector<std::string> blocks;  // "id|type|text" with "|{metadata}" where there is any
  };
  // A boneyard leaves a line break where it spanned lines, so the paragraph around it stays one
  // block. Outline lines make no block: they wait for the next one, or go to the last block as
  // fountainOutlineAfter if none follows. A synopsis after a scene heading goes into that
  // heading's synopsis instead. A note inside a block belongs to it, while a note standing alone
  // goes to the next block. In a speech, a line of two spaces is an empty dialogue block, not the
  // end of the speech.
  const Case cases[] = {
      {"a boneyard across lines hides everything in it",
       lines({"INT. BARN - DAY", "", "/*", "EXT. FIELD - NIGHT", "", "VESNA", "Cut this.", "*/", "", "Hay everywhere."}),
       {"1|sceneHeading|INT. BARN - DAY", "2|action|Hay everywhere."}},
      {"a boneyard inside a paragraph or a speech keeps it whole",
       lines({"Hay /* old", "idea */ falls.", "", "VESNA", "/* (angry) */", "Go."}),
       {"1|action|Hay\n falls.", "2|character|VESNA", "3|dialogue|Go."}},
      {"an id comment inside a boneyard is hidden too; one outside still names its block",
       lines({"/*", "/* @quorvanta:gone */", "Old.", "*/", "/* @quorvanta:kept */", "New."}),
       {"kept|action|New."}},
      {"an unclosed boneyard mark is text", lines({"Path /* nowhere"}), {"1|action|Path /* nowhere"}},
      {"forced action, cue, transition and lyrics",
       lines({"!SUDDENLY", "the lights", "", "@McAlister", "Evening.", "", "> SMASH TO BLACK", "", "~Row the boat",
              "~gently down"}),
       {"1|action|SUDDENLY\nthe lights", "2|character|McAlister", "3|dialogue|Evening.",
        "4|transition|SMASH TO BLACK", "5|songLyric|Row the boat\ngently down"}},
      {"sections and synopses are outline, never text; they are kept as written with the next block",
       lines({"# Act One", "", "= Vesna finds the letter", "", "## The barn", "", "INT. BARN - DAY", "",
              "= The letter burns", "", "Smoke."}),
       {"1|sceneHeading|INT. BARN - DAY|{\"fountainOutline\":[\"# Act One\",\"= Vesna finds the letter\",\"## "
        "The barn\"],\"synopsis\":\"The letter burns\"}",
        "2|action|Smoke."}},
      {"page breaks are three or more =, two are a synopsis",
       lines({"Smoke.", "", "=====", "", "==", "", "***", "", "Ash."}),
       {"1|action|Smoke.", "2|action|Ash.|{\"fountainOutline\":[\"=====\",\"==\",\"***\"]}"}},
      {"outline after the last element stays with it",
       lines({"Ash.", "", "===", "", "# Epilogue"}),
       {"1|action|Ash.|{\"fountainOutlineAfter\":[\"===\",\"# Epilogue\"]}"}},
      {"a note may run over several lines, joined across an empty one by two spaces",
       lines({"Smoke rises. [[first line", "  ", "second line]] Slowly.", "", "VESNA", "[[quiet", "now]]", "Go."}),
       {"1|action|Smoke rises.\n Slowly.|{\"notes\":\"first line\\n\\nsecond line\"}", "2|character|VESNA",
        "3|dialogue|Go.|{\"notes\":\"quiet\\nnow\"}"}},
      {"notes go into metadata",
       lines({"Smoke rises.[[make it black]]", "", "[[a note alone", "over two lines]]", "", "VESNA",
              "Fire! [[louder]]"}),
       {"1|action|Smoke rises.|{\"notes\":\"make it black\"}",
        "2|character|VESNA|{\"notes\":\"a note alone\\nover two lines\"}",
        "3|dialogue|Fire!|{\"notes\":\"louder\"}"}},
      {"an unclosed note is text", lines({"A [[ stray", "", "Smoke."}),
       {"1|action|A [[ stray", "2|action|Smoke."}},
      {"a title page may carry any keys and indented values",
       lines({"Title:", "    The Barn", "Credit: written by", "Author: Vesna Horvat", "Notes: a draft", "Copyright: 2031",
              "", "INT. BARN - DAY"}),
       {"1|sceneHeading|INT. BARN - DAY"}},
      {"FADE IN: at the top is no title page", lines({"FADE IN:", "", "Smoke."}),
       {"1|action|FADE IN:", "2|action|Smoke."}},
      {"a cue may carry an extension in lower case", lines({"VESNA (on the radio)", "Over."}),
       {"1|character|VESNA (on the radio)", "2|dialogue|Over."}},
      {"a line of two spaces keeps a speech going",
       lines({"VESNA", "First verse.", "  ", "Second verse.", "", "Smoke."}),
       {"1|character|VESNA", "2|dialogue|First verse.", "3|dialogue|", "4|dialogue|Second verse.", "5|action|Smoke."}},
      {"dual dialogue and scene numbers are metadata",
       lines({"INT. BARN - DAY #12A#", "", "VESNA", "Now!", "", "TOMO ^", "Not now!", "", ".THE LOFT #13#"}),
       {"1|sceneHeading|INT. BARN - DAY|{\"sceneNumber\":\"12A\"}", "2|character|VESNA", "3|dialogue|Now!",
        "4|character|TOMO|{\"dualDialogue\":true}", "5|dialogue|Not now!",
        "6|sceneHeading|THE LOFT|{\"sceneNumber\":\"13\"}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole lists are compared, so a block that is missing, added or out of order fails the
    // row as well as one with wrong text.
    EXPECT_EQ(describeWithMetadata(FountainCodec::decode(c.text)), c.blocks);
  }
}

// What another reader would misread is forced, so it reads back as written.
TEST(FountainEncode, ForcesWhatWouldBeMisread) {
  struct Case {
    const char* what;
    // A shot has no mark of its own. "= wide" borrows the "!" of action, because a line starting
    // with "=" would be taken for outline and leave no block. The lyric "### la" needs nothing
    // extra, as its "~" already comes first.
    std::vector<Block> blocks;
    QString text;
  };
  // Block a is forced because "TOMO" with a line below reads as a cue; block h has no line below
  // and needs no mark. "!bang" gets a second "!" since decode removes one. "42" has no letter and
  // "DR. NO: AGAIN" has a colon, so both cues need "@". "INTO:" ends in the letters TO: but not in
  // that word. An empty line in a speech becomes two spaces, which survive even at the end of the
  // script, where other white space is trimmed. An empty action is written as "!" so that a block
  // remains.
  const Case cases[] = {
      {"action that would read as a cue, heading, transition or outline",
       {{"a", T::action, "TOMO\nleaves."}, {"b", T::action, "CUT TO:"}, {"c", T::action, "INT. nothing"},
        {"d", T::action, "# one"}, {"e", T::action, "!bang"}, {"f", T::action, "> here"}, {"g", T::action, "~hum"},
        {"h", T::action, "TOMO"}},
       lines({"/* @quorvanta:a */", "!TOMO", "leaves.", "", "/* @quorvanta:b */", "!CUT TO:", "",
              "/* @quorvanta:c */", "!INT. nothing", "", "/* @quorvanta:d */", "!# one", "", "/* @quorvanta:e */",
              "!!bang", "", "/* @quorvanta:f */", "!> here", "", "/* @quorvanta:g */", "!~hum", "",
              "/* @quorvanta:h */", "TOMO", ""})},
      {"a cue that would not read as one",
       {{"c", T::character, "42"}, {"d", T::dialogue, "Yes."}, {"e", T::character, "dr. no: again"},
        {"f", T::dialogue, "No."}},
       lines({"/* @quorvanta:c */", "@42", "/* @quorvanta:d */", "Yes.", "", "/* @quorvanta:e */",
              "@DR. NO: AGAIN", "/* @quorvanta:f */", "No.", ""})},
      {"a transition the reader would not see", {{"t", T::transition, "into:"}},
       lines({"/* @quorvanta:t */", "> INTO:", ""})},
      {"an empty line inside a speech", {{"c", T::character, "VESNA"}, {"d", T::dialogue, "One.\n\nTwo."}},
       lines({"/* @quorvanta:c */", "VESNA", "/* @quorvanta:d */", "One.", "  ", "Two.", ""})},
      {"a speech that ends the script with an empty line", {{"c", T::character, "VESNA"}, {"d", T::dialogue, " "}},
       lines({"/* @quorvanta:c */", "VESNA", "/* @quorvanta:d */", "  ", ""})},
      {"an action without text", {{"a", T::action, ""}}, lines({"/* @quorvanta:a */", "!", ""})},
      {"other plain text that would be dropped", {{"s", T::shot, "= wide"}, {"l", T::songLyric, "### la"}},
       lines({"/* @quorvanta:s */", "!= wide", "", "/* @quorvanta:l */", "~### la", ""})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FountainCodec::encode(scriptOf(c.blocks), {}).toStdString(), c.text.toStdString());
  }
}

// Feeds the output of encode straight into decode, with texts chosen to collide with the markup.
// What comes back may differ in case and in how dialogue is split, but no block may be lost or
// change its type.
TEST(FountainRoundTrip, ForcedElementsReadBackAsWritten) {
  // "=== =" begins like a page break, "@home" like a forced cue and "...and then" like a dotted
  // heading, so each would be at risk without the right handling. d2 has no text at all and
  // depends on the line of two spaces to come back as a block.
  const ScriptDocument written = scriptOf({{"a1", T::action, "TOMO\nleaves."},
                                           {"a2", T::action, "CUT TO:"},
                                           {"a3", T::action, "# one\ntwo"},
                                           {"a4", T::action, "...and then"},
                                           {"a5", T::action, "=== ="},
                                           {"a6", T::action, "@home"},
                                           {"c1", T::character, "R2 ^"},
                                           {"d1", T::dialogue, "Beep.\n\nBoop."},
                                           {"c2", T::character, "42"},
                                           {"d2", T::dialogue, ""},
                                           {"s1", T::sceneHeading, ".loft"},
                                           {"t1", T::transition, "into:"}});
  // The title puts a title page ahead of the first id comment, so decode has to get past it before
  // it reaches a1.
  const ScriptDocument read = FountainCodec::decode(FountainCodec::encode(written, QStringLiteral("Hay")));
  // decode makes one dialogue block per line, so d1 returns as three: "Beep." keeps the id, and
  // the empty line and "Boop." take the generated ids 1 and 2. Action keeps its lines in one
  // block, as a1 and a3 show. The "^" after R2 is read as the mark for dual dialogue and leaves
  // the text. The heading and the last transition return in the upper case that encode gave them.
  EXPECT_EQ(describe(read), describe(std::vector<Block>{{"a1", T::action, "TOMO\nleaves."},
                                                        {"a2", T::action, "CUT TO:"},
                                                        {"a3", T::action, "# one\ntwo"},
                                                        {"a4", T::action, "...and then"},
                                                        {"a5", T::action, "=== ="},
                                                        {"a6", T::action, "@home"},
                                                        {"c1", T::character, "R2"},
                                                        {"d1", T::dialogue, "Beep."},
                                                        {"1", T::dialogue, ""},
                                                        {"2", T::dialogue, "Boop."},
                                                        {"c2", T::character, "42"},
                                                        {"d2", T::dialogue, ""},
                                                        {"s1", T::sceneHeading, ".LOFT"},
                                                        {"t1", T::transition, "INTO:"}}));
}

// Takes the block types used in these tests through encode and decode together, to show which of
// them Fountain can carry and which turn into another type.
TEST(FountainRoundTrip, KeepsIdsAndTypes) {
  // Shots, acts, scenes and stage directions have no form of their own in the text. The blocks x1
  // to x4 are worded so that most of them look like some other element once written. The stage
  // profile passed last differs from the one decode produces.
  const ScriptDocument written = scriptOf({{"s1", T::sceneHeading, "int. mill - day"},
                                           {"a1", T::action, "Dust drifts."},
                                           {"c1", T::character, "oswin"},
                                           {"p1", T::parenthetical, "smiling"},
                                           {"d1", T::dialogue, "Flour everywhere."},
                                           {"p2", T::parenthetical, "(beat)"},
                                           {"d2", T::dialogue, "Again."},
                                           {"c2", T::character, "IDA"},
                                           {"d3", T::dialogue, "Sweep it."},
                                           {"t1", T::transition, "cut"},
                                           {"t2", T::transition, "CUT TO:"},
                                           {"t3", T::transition, "fade out."},
                                           {"m1", T::centeredText, "THE END"},
                                           {"x1", T::shot, "INT. MILL - LATER"},
                                           {"s2", T::sceneHeading, "the yard"},
                                           {"s3", T::sceneHeading, ".hall"},
                                           {"x2", T::act, "ACT ONE"},
                                           {"x3", T::scene, "dissolve to:"},
                                           {"x4", T::stageDirection, "> Lights down <"},
                                           {"x5", T::songLyric, "la la"},
                                           {"c3", T::character, "IDA"},
                                           {"d4", T::dialogue, "First.\nSecond."}},
                                          ScriptFormatProfile::stage);
  const ScriptDocument read = FountainCodec::decode(FountainCodec::encode(written, QStringLiteral("The Mill")));
  // The script went in with the stage profile, but nothing in the text records it.
  EXPECT_EQ(read.profile(), ScriptFormatProfile::screen);
  // x1 to x4 keep their ids but take the type their text suggests. The shot starting with INT.
  // becomes a heading, the act becomes action because no line stands below it, "dissolve to:" is
  // upper-cased and read as a transition, and the stage direction between ">" and "<" becomes
  // centred text. The second line of d4 is a block of its own and gets the id 1, which no comment
  // has taken.
  EXPECT_EQ(describe(read), describe(std::vector<Block>{{"s1", T::sceneHeading, "INT. MILL - DAY"},
                                                        {"a1", T::action, "Dust drifts."},
                                                        {"c1", T::character, "OSWIN"},
                                                        {"p1", T::parenthetical, "(smiling)"},
                                                        {"d1", T::dialogue, "Flour everywhere."},
                                                        {"p2", T::parenthetical, "(beat)"},
                                                        {"d2", T::dialogue, "Again."},
                                                        {"c2", T::character, "IDA"},
                                                        {"d3", T::dialogue, "Sweep it."},
                                                        {"t1", T::transition, "CUT"},
                                                        {"t2", T::transition, "CUT TO:"},
                                                        {"t3", T::transition, "FADE OUT."},
                                                        {"m1", T::centeredText, "THE END"},
                                                        {"x1", T::sceneHeading, "INT. MILL - LATER"},
                                                        {"s2", T::sceneHeading, "THE YARD"},
                                                        {"s3", T::sceneHeading, ".HALL"},
                                                        {"x2", T::action, "ACT ONE"},
                                                        {"x3", T::transition, "DISSOLVE TO:"},
                                                        {"x4", T::centeredText, "Lights down"},
                                                        {"x5", T::songLyric, "la la"},
                                                        {"c3", T::character, "IDA"},
                                                        {"d4", T::dialogue, "First."},
                                                        {"1", T::dialogue, "Second."}}));
}

TEST(FountainDecode, ReadsOurOwnFixture) {
  const ScriptDocument document = FountainCodec::decode(readFixture("salt_ledger.fountain"));
  // The ids are generated ones, counted in document order. Block 9 begins with "Contact:", which
  // is a title page key, yet it is action because it stands in the middle of the script. Block 2
  // keeps the indent of its second line, and block 13 stays in lower case since decode does not
  // change the case of transitions.
  EXPECT_EQ(describe(document),
            describe(std::vector<Block>{{"1", T::sceneHeading, "INT. CUSTOMS HOUSE - NIGHT"},
                                        {"2", T::action, "Rain drums on the skylight.\n  Ledgers everywhere."},
                                        {"3", T::character, "IDRA VOSK"},
                                        {"4", T::parenthetical, "(quietly)"},
                                        {"5", T::dialogue, "Someone has been writing in my books."},
                                        {"6", T::character, "BENNO"},
                                        {"7", T::dialogue, "Not me."},
                                        {"8", T::sceneHeading, "THE PIER"},
                                        {"9", T::action, "Contact: the night watchman\nHe never answers."},
                                        {"10", T::centeredText, "LATER"},
                                        {"11", T::transition, "CUT TO:"},
                                        {"12", T::sceneHeading, "EXT. HARBOUR - DAWN"},
                                        {"13", T::transition, "fade out."}}));
  // Written back, the script reads the same, now with its ids carried by the comments.
  const ScriptDocument again = FountainCodec::decode(FountainCodec::encode(document, QStringLiteral("The Salt Ledger")));
  // The first reading serves as the expectation for the second, so only what encode alters has to
  // be spelled out.
  std::vector<std::string> expected = describe(document);
  // encode writes transitions in upper case. The other headings, cues and transitions of this
  // script are in upper case already, so this is the one entry that changes.
  expected.back() = describe(QStringLiteral("13"), T::transition, QStringLiteral("FADE OUT."));
  EXPECT_EQ(describe(again), expected);
}

// The names under the credit line are the authors, whichever of the two keys names them, and they are
// written back under the key that fits them.
TEST(FountainTitlePage, KeepsAuthorsApartFromTheCredit) {
  struct Case {
    const char* what;
    QString text;
    // Unset when the page has no such line, so an empty string in its place would fail the row.
    std::optional<QString> credit;
    std::optional<QString> authors;
    // A complete line that must occur in the written text: key and value together, or the key
    // alone when the values go on indented lines below it.
    const char* writtenKey;
  };
  // The key that is written follows from the value, not from the key that was read. Two names on
  // separate lines go under "Authors:", while "Ida Brann & Tomo Reyes" is a single line and goes
  // under "Author:" although it was read from "AUTHORS:". Keys match in any case. In "Story by Ida
  // Brann" the name stays part of the credit, and authors remains unset.
  const Case cases[] = {
      {"one author", lines({"Title: Gull", "Credit: by", "Author: Ida Brann", "", "Smoke."}), QStringLiteral("by"),
       QStringLiteral("Ida Brann"), "Author: Ida Brann"},
      {"several authors on lines of their own",
       lines({"Title: Gull", "Authors:", "    Ida Brann", "    Tomo Reyes", "", "Smoke."}), std::nullopt,
       QStringLiteral("Ida Brann\nTomo Reyes"), "Authors:"},
      {"authors in any case, credit alone",
       lines({"TITLE: Gull", "credit: Written by", "AUTHORS: Ida Brann & Tomo Reyes", "", "Smoke."}),
       QStringLiteral("Written by"), QStringLiteral("Ida Brann & Tomo Reyes"), "Author: Ida Brann & Tomo Reyes"},
      {"a credit without authors", lines({"Title: Gull", "Credit: Story by Ida Brann", "", "Smoke."}),
       QStringLiteral("Story by Ida Brann"), std::nullopt, "Credit: Story by Ida Brann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenplayTitlePageData page = FountainCodec::decodeTitlePage(c.text);
    EXPECT_EQ(page.credit, c.credit);
    EXPECT_EQ(page.authors, c.authors);
    // A recognised credit or author line must not be kept among the other fields as well, since
    // those are also written out and the line would appear twice.
    EXPECT_TRUE(page.otherFields.empty());
    // Stored and read back, then written: the names stay apart from the credit.
    const ScreenplayTitlePageData stored = ScreenplayTitlePageData::fromJson(page.toJsonText());
    // The page has just been through its JSON form. encode below is given this copy, so names lost
    // or merged in storage would show up in the written text too.
    EXPECT_EQ(stored.authors, c.authors);
    const QString written = FountainCodec::encode(FountainCodec::decode(c.text), QStringLiteral("Gull"), stored);
    // Comparing line by line demands an exact match, so "Authors:" has to stand alone with the
    // names below it, and a longer line that merely contains the expected one does not count.
    EXPECT_TRUE(written.split(u'\n').contains(QString::fromUtf8(c.writtenKey))) << written.toStdString();
    const ScreenplayTitlePageData again = FountainCodec::decodeTitlePage(written);
    EXPECT_EQ(again.credit, c.credit);
    EXPECT_EQ(again.authors, c.authors);
  }
}

// A script as another tool would write it, with every kind of markup the studio keeps: read, written
// back and read again, it is the same script with the same title page.
TEST(FountainRoundTrip, KeepsEveryElementOfAFountainScript) {
  // There are no id comments in this text, so the first reading generates the ids 1 to 13. It ends
  // with an outline line, which has no following block to attach to.
  const QString text = lines({
      "Title: The Salt Barn",
      "Credit: written by",
      "Author: Vesna Horvat",
      "Source: a story by Tomo Reyes",
      "Draft date: 2 June",
      "Contact:",
      "    12 Quay Row",
      "    Brackwater",
      "Notes: second pass",
      "Copyright: (c) 2031 Vesna Horvat",
      "",
      "# Act One",
      "",
      "= Vesna comes home",
      "",
      "INT. BARN - DAY #12A#",
      "",
      "= The letter burns",
      "",
      "Smoke rises. [[make it black",
      "  ",
      "and thick]]",
      "",
      "VESNA",
      "Now!",
      "",
      "TOMO ^",
      "(softly)",
      "Not now! [[louder]]",
      "",
      "> BURN TO PINK.",
      "",
      "===",
      "",
      "## The loft",
      "",
      ".THE LOFT #13#",
      "",
      "> HERE WE GO:",
      "",
      "> THE END <",
      "",
      "~Row the boat",
      "~gently down",
      "",
      "CUT TO:",
      "",
      "# Epilogue",
  });
  const ScriptDocument read = FountainCodec::decode(text);
  const ScreenplayTitlePageData page = FountainCodec::decodeTitlePage(text);
  // Serves both readings. The two synopses end up in different places: the first comes before any
  // heading and joins the outline of block 1, the second follows that heading and becomes its
  // synopsis. "===" and "## The loft" wait for the heading after them, and "# Epilogue" falls back
  // to the last block.
  const std::vector<std::string> expected = {
      "1|sceneHeading|INT. BARN - DAY|{\"fountainOutline\":[\"# Act One\",\"= Vesna comes home\"],\"sceneNumber\":"
      "\"12A\",\"synopsis\":\"The letter burns\"}",
      "2|action|Smoke rises.|{\"notes\":\"make it black\\n\\nand thick\"}",
      "3|character|VESNA",
      "4|dialogue|Now!",
      "5|character|TOMO|{\"dualDialogue\":true}",
      "6|parenthetical|(softly)",
      "7|dialogue|Not now!|{\"notes\":\"louder\"}",
      "8|transition|BURN TO PINK.",
      "9|sceneHeading|THE LOFT|{\"fountainOutline\":[\"===\",\"## The loft\"],\"sceneNumber\":\"13\"}",
      "10|transition|HERE WE GO:",
      "11|centeredText|THE END",
      "12|songLyric|Row the boat\ngently down",
      "13|transition|CUT TO:|{\"fountainOutlineAfter\":[\"# Epilogue\"]}",
  };
  // ASSERT, because everything below is written from this script and further failures would only
  // repeat the same mismatch.
  ASSERT_EQ(describeWithMetadata(read), expected);
  EXPECT_EQ(page.title, QStringLiteral("The Salt Barn"));
  EXPECT_EQ(page.credit, QStringLiteral("written by"));
  EXPECT_EQ(page.authors, QStringLiteral("Vesna Horvat"));
  EXPECT_EQ(page.contact, QStringLiteral("12 Quay Row\nBrackwater"));
  // Keys without a field of their own are kept as pairs, in the order and spelling of the text.
  // The draft date is not among them because it has its own field.
  EXPECT_EQ(page.otherFields, (std::vector<std::pair<QString, QString>>{
                                  {"Source", "a story by Tomo Reyes"},
                                  {"Notes", "second pass"},
                                  {"Copyright", "(c) 2031 Vesna Horvat"}}));

  // The title held by the page takes precedence over the title argument. If "ignored" were used,
  // the check for the Title line below would fail.
  const QString written = FountainCodec::encode(read, QStringLiteral("ignored"), page);
  // The markup is written the way a reader expects it.
  for (const char* line : {"Title: The Salt Barn", "Credit: written by", "Author: Vesna Horvat", "Source: a story by Tomo Reyes", "Copyright: (c) 2031 Vesna Horvat",
                           "    Brackwater", "# Act One", "= Vesna comes home", "INT. BARN - DAY #12A#",
                           "= The letter burns", "TOMO ^", "[[louder]]", "> BURN TO PINK.", "===", ".THE LOFT #13#",
                           "> HERE WE GO:", "~Row the boat", "~gently down", "CUT TO:", "# Epilogue"}) {
    SCOPED_TRACE(line);
    // The match is on whole lines, so "[[louder]]" has to be written on a line of its own after
    // the dialogue and not behind it.
    EXPECT_TRUE(written.split(u'\n').contains(QString::fromUtf8(line))) << written.toStdString();
  }
  // Guards the rule that transitions are written as they stand: an ending added to "CUT TO:" would
  // produce this doubled form.
  EXPECT_FALSE(written.contains(QStringLiteral("TO: TO:")));
  // The same guard for a transition that ends in a full stop, which "BURN TO PINK." would trip if
  // TO: were added to it.
  EXPECT_FALSE(written.contains(QStringLiteral(". TO:")));

  // Read again, ids now come from the comments: the same blocks, metadata and title page.
  const ScriptDocument again = FountainCodec::decode(written);
  // Notes, synopses, scene numbers, the dual mark and the outline must be written where decode
  // assigns them to the same block again. An outline line placed on the wrong side of its block
  // would end up on a neighbour and fail here.
  EXPECT_EQ(describeWithMetadata(again), expected);
  // The written page must read back equal to the one it was made from.
  EXPECT_EQ(FountainCodec::decodeTitlePage(written), page);
}

}  // namespace
}  // namespace qv
