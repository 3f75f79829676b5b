/*
 * Checks the stored form of a rich text document and the figures drawn from its text. Ops are read
 * strictly and written to one compact form, which must survive being read and written again. The
 * stored-text reader, by contrast, turns whatever it gets into a document that ends with a
 * newline. The remaining tests cover word and character counts, plain text offsets that agree with
 * delta lengths, and the ids held in a worldNode attribute.
 */
#include "platform/json/json.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_attributes.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

TEST(QuillDocument, WriterProducesTheCanonicalCompactForm) {
  struct Case {
    const char* ops;  // read strictly, then written
    const char* stored;
  };
  // A missing final newline is added: it joins Hi when that is plain, but becomes its own op after
  // bold text, so it does not take on the format. Empty attributes count as none and let
  // neighbours merge. The insert is written before its attributes whichever came first, while key
  // order inside the attributes stays. Control characters are escaped, and U+2028 is written as
  // itself.
  const Case cases[] = {
      {"[]", R"([{"insert":"\n"}])"},
      {R"([{"insert":"Hi"}])", R"([{"insert":"Hi\n"}])"},
      {R"([{"insert":"Hi","attributes":{"bold":true}}])",
       R"([{"insert":"Hi","attributes":{"bold":true}},{"insert":"\n"}])"},
      {R"([{"attributes":{"bold":true},"insert":"Hi"},{"insert":"\n","attributes":{"header":1}}])",
       R"([{"insert":"Hi","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":1}}])"},
      {R"([{"insert":"a","attributes":{}},{"insert":"b\n"}])", R"([{"insert":"ab\n"}])"},
      // values and unknown keys come back exactly: key order, 12.0, nested objects
      {R"([{"insert":"x","attributes":{"zeta":{"b":1,"a":[true,null]},"size":12.0,"font":"serif"}},{"insert":"\n"}])",
       R"([{"insert":"x","attributes":{"zeta":{"b":1,"a":[true,null]},"size":12.0,"font":"serif"}},{"insert":"\n"}])"},
      {R"([{"insert":{"image":"https://e.x/a.png"},"attributes":{"width":"20"}},{"insert":"\n"}])",
       R"([{"insert":{"image":"https://e.x/a.png"},"attributes":{"width":"20"}},{"insert":"\n"}])"},
      {R"([{"insert":"tab\there \"q\" back\\slash \r\u0001 é 😀\u2028\n"}])",
       "[{\"insert\":\"tab\\there \\\"q\\\" back\\\\slash \\r\\u0001 \xC3\xA9 \xF0\x9F\x98\x80\xE2\x80\xA8\\n\"}]"},
      {R"([{"insert":"a","attributes":{"worldNode":"[\"id1\",\"id2\"]","tracked-insert":"Author"}},{"insert":"*","attributes":{"footnote":"See p. 3"}},{"insert":"\n","attributes":{"highlight":"#FFFF00"}}])",
       R"([{"insert":"a","attributes":{"worldNode":"[\"id1\",\"id2\"]","tracked-insert":"Author"}},{"insert":"*","attributes":{"footnote":"See p. 3"}},{"insert":"\n","attributes":{"highlight":"#FFFF00"}}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ops);
    // The strict reader is used for the input, so a malformed case would throw here and not be
    // quietly repaired.
    const QString stored = writeQuillDocument(deltaFromJson(parseJson(c.ops)));
    EXPECT_EQ(stored.toStdString(), c.stored);
    // What is written reads back to the same document.
    EXPECT_EQ(writeQuillDocument(parseQuillDocument(stored)).toStdString(), c.stored);
  }
}

TEST(QuillDocument, WriterReplacesLoneSurrogatesWithoutMovingOffsets) {
  const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b\n");
  const QString stored = writeQuillDocument(Delta().insert(text));
  // The literal is split before b because b is a hex digit and would otherwise be read as part of
  // the last escape.
  EXPECT_EQ(stored, QString::fromUtf8("[{\"insert\":\"a\xEF\xBF\xBD" "b\\n\"}]"));
  // All four units are still there: a, the replacement, b and the newline.
  EXPECT_EQ(parseQuillDocument(stored).length(), int(text.size()));
}

TEST(QuillDocument, ReaderRepairsWhatItIsGiven) {
  struct Case {
    const char* stored;
    const char* document;
  };
  // Blank text gives an empty document. Text that is not a JSON array, even valid JSON such as 42,
  // is taken literally with its spaces kept. In an array with a wrong op, the string inserts are
  // joined and the rest is dropped, embeds and formats included, so the mixed list gives just x.
  const Case cases[] = {
      {"", R"([{"insert":"\n"}])"},
      {"  \n\t \r\n ", R"([{"insert":"\n"}])"},
      {"[]", R"([{"insert":"\n"}])"},
      {"Hello", R"([{"insert":"Hello\n"}])"},
      {"  two\nlines ", R"([{"insert":"  two\nlines \n"}])"},
      {"[not json", R"([{"insert":"[not json\n"}])"},
      {R"({"insert":"a"})", R"([{"insert":"{\"insert\":\"a\"}\n"}])"},
      {"42", R"([{"insert":"42\n"}])"},
      {R"("quoted")", R"([{"insert":"\"quoted\"\n"}])"},
      {R"([{"insert":"word"}])", R"([{"insert":"word\n"}])"},
      {R"([{"insert":"a\n"},{"insert":{"image":"x"}}])", R"([{"insert":"a\n"},{"insert":{"image":"x"}},{"insert":"\n"}])"},
      {R"([{"insert":"kept","attributes":{"bold":true}},{"insert":"\n","attributes":{"align":"center"}}])",
       R"([{"insert":"kept","attributes":{"bold":true}},{"insert":"\n","attributes":{"align":"center"}}])"},
      // an op that is not an insert: the plain text of the string inserts, attributes dropped
      {R"([{"insert":"ab","attributes":{"bold":true}},{"retain":3},{"insert":"c\n"}])", R"([{"insert":"abc\n"}])"},
      {R"([{"retain":3}])", R"([{"insert":"\n"}])"},
      {R"([1,{"insert":"x"},{"insert":{"image":"p"}},"y"])", R"([{"insert":"x\n"}])"},
      {R"([{"insert":5}])", R"([{"insert":"\n"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(writeQuillDocument(parseQuillDocument(u8(c.stored))).toStdString(), c.document);
  }
}

TEST(DocumentText, CountsWordsAndCharactersWithTheTrimAndSeparatorSets) {
  struct Case {
    const char* text;
    int words;
    int characters;
  };
  // Characters are counted after trimming the ends and without plain spaces, while an inner
  // newline or a no-break space does count. For the one, two, three case that is 3 + 3 + 1 + 5 =
  // 12. Words are split at a wider set of spaces than the plain one, and a dash standing alone is
  // a word.
  const Case cases[] = {
      {"", 0, 0},
      {" \n\t\r\n", 0, 0},
      {"Hello\n", 1, 5},
      {"  one  two\nthree \n", 3, 12},
      {"\xEF\xBF\xBC\n", 1, 1},  // an embed alone
      {"a\xC2\xA0" "b\n", 2, 3},  // no-break space separates and counts
      {"a - b\n", 3, 3},
      {"a\xE2\x80\x83" "b\xE3\x80\x80" "c\xEF\xBB\xBF" "d\n", 4, 7},  // em space, ideographic space, BOM
      {"\xC2\x85word\xC2\x85", 1, 4},  // U+0085 trims at the ends
      {"a\xC2\x85" "b", 1, 3},          // but does not separate words
      {"\xE2\x80\x8B", 1, 1},           // zero-width space is neither
      {"\xF0\x9F\x98\x80 x", 2, 3},     // a surrogate pair counts two units
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(countWords(u8(c.text)), c.words);
    EXPECT_EQ(countCharacters(u8(c.text)), c.characters);
  }
}

// A scene break on a line of its own is no words; the same marks inside a line of prose still are.
TEST(DocumentText, SceneBreakLinesCountNoWords) {
  struct Case {
    const char* text;
    int words;
  };
  // A line is skipped when it holds nothing but marks and spaces. The second case counts four
  // words on each side of the break, 8 in all. In the line with a between two stars the letter
  // makes it prose, so the stars count too and give 3.
  const Case cases[] = {
      {"* * *\n", 0},
      {"The end of one.\n* * *\nThe start of two.\n", 8},
      {"The end.\n  *  *  *  \nThen.\n", 3},
      {"One.\n***\nTwo.\n#\nThree.\n~~~\n", 3},
      {"Before\n\xE2\x81\x82\nafter\n", 2},                  // asterism
      {"Before\n\xE2\x80\xA2 \xE2\x80\xA2 \xE2\x80\xA2\nafter\n", 2},  // three bullets
      {"Before\n\xE2\x80\x94 \xC2\xB7 \xE2\x80\x94\nafter\n", 2},      // flourish dash
      {"Before\r\n* * *\r\nafter", 2},
      {"a * b\n", 3},          // inside a line the marks stay words
      {"* a *\n", 3},
      {"Chapter #9\n", 2},
      {"**bold**\n", 1},       // a word wrapped in marks is a word
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(countWords(u8(c.text)), c.words);
  }
}

TEST(DocumentText, PlainTextOffsetsCountUtf16UnitsAndEmbedsAsOne) {
  const Delta doc = parseQuillDocument(
      u8(R"([{"insert":"😀a"},{"insert":{"image":"p"}},{"insert":"b\n","attributes":{"header":2}},{"insert":"\n"}])"));
  const QString plain = plainText(doc);
  EXPECT_EQ(plain, QString::fromUtf8("\xF0\x9F\x98\x80" "a\xEF\xBF\xBC" "b\n\n"));
  EXPECT_EQ(doc.length(), plain.size());
  // The emoji takes two units, a, the image and b one each, and the two newlines the rest.
  EXPECT_EQ(doc.length(), 7);
  // The embed's placeholder does not separate words, so the text on both sides of it is one word.
  EXPECT_EQ(countWords(plain), 1);
  // Both closing newlines are trimmed, which leaves five of the seven units.
  EXPECT_EQ(countCharacters(plain), 5);
}

TEST(WorldNodeIds, ReadsOneIdOrAnArrayText) {
  struct Case {
    const char* value;  // JSON
    QStringList ids;
  };
  // The attribute is a string holding one id or the text of a JSON array of ids. Ids are trimmed
  // and put in lower case, and array items that are not strings are skipped. Array text that does
  // not parse gives no ids and is not taken as an id itself; a value that is no string gives none
  // either.
  const Case cases[] = {
      {R"("ABC-1")", {"abc-1"}},
      {R"(" abc-1 ")", {"abc-1"}},
      {R"("[\"ABC-1\"]")", {"abc-1"}},
      {R"("[\"a\",2,\"b\"]")", {"a", "b"}},
      {R"("[\"a\"")", {}},
      {R"("")", {}},
      {R"(true)", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(worldNodeIds(parseJson(c.value)), c.ids);
  }
}

}  // namespace
}  // namespace qv
