/*
 * Checks the algebra of rich text changes: building, slicing, composing, transforming, inverting,
 * and reading deltas from JSON. A delta is a list of inserts, retains and deletes whose lengths
 * count UTF-16 units, with an embed as one unit. Table tests write both sides as JSON so that op
 * order, merging and attribute values are compared exactly. A seeded generator then makes
 * documents and changes that fit them, and checks the laws that tie the operations together. The
 * last tests cover refused ops, lengths past an int and very deep nesting.
 */
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace qv {
namespace {

Attributes attrs(const char* json) { return Attributes(parseJson(json)); }
Delta delta(const char* json) { return deltaFromJson(parseJson(json)); }
// Comparing the written JSON shows differences in op boundaries and number forms, such as 3
// against 3.0.
std::string text(const Delta& d) { return dumpJson(deltaToJson(d)).toStdString(); }

TEST(Delta, BuilderMergesRunsAndPutsInsertsBeforeDeletes) {
  struct Case {
    Delta built;
    const char* expected;
  };
  // Neighbours merge when kind and attributes match, where 3 and 3.0 count as different, and
  // embeds never merge here. An insert after a delete moves in front of it, so the same edit has
  // one form whichever call came first. Zero-length ops vanish, and chop drops a trailing plain
  // retain because it changes nothing.
  const Case cases[] = {
      {Delta().insert("ab").insert("cd"), R"([{"insert":"abcd"}])"},
      {Delta().insert("ab", attrs(R"({"bold":true})")).insert("cd"),
       R"([{"insert":"ab","attributes":{"bold":true}},{"insert":"cd"}])"},
      {Delta().insert("a", attrs(R"({"size":3})")).insert("b", attrs(R"({"size":3.0})")),
       R"([{"insert":"a","attributes":{"size":3}},{"insert":"b","attributes":{"size":3.0}}])"},
      {Delta().retain(2).retain(3).remove(1).remove(2), R"([{"retain":5},{"delete":3}])"},
      {Delta().retain(1).remove(2).insert("x"), R"([{"retain":1},{"insert":"x"},{"delete":2}])"},
      {Delta().remove(2).insert("x"), R"([{"insert":"x"},{"delete":2}])"},
      {Delta().insert(Embed(parseJson(R"({"image":"a.png"})"))).insert(Embed(parseJson(R"({"image":"a.png"})"))),
       R"([{"insert":{"image":"a.png"}},{"insert":{"image":"a.png"}}])"},
      {Delta().insert("").retain(0).remove(0), "[]"},
      {Delta().insert("a").retain(3).chop(), R"([{"insert":"a"}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.built), c.expected);
}

TEST(Delta, SliceTakesThePartBetweenTwoOffsets) {
  // Offsets in this document: ab takes 0 to 2, the image 2 to 3, and the last text 3 to 7.
  const Delta doc = delta(R"([{"insert":"ab","attributes":{"bold":true}},{"insert":{"image":"a.png"}},{"insert":"cde\n"}])");
  struct Case {
    int start;
    int end;
    const char* expected;
  };
  // The end is exclusive and -1 means up to the end of the document. An end past the length, such
  // as 40, is cut to it, and a start past it gives an empty delta. For 1 to 5 the slice takes b,
  // the image, c and d.
  const Case cases[] = {
      {0, -1, R"([{"insert":"ab","attributes":{"bold":true}},{"insert":{"image":"a.png"}},{"insert":"cde\n"}])"},
      {1, 2, R"([{"insert":"b","attributes":{"bold":true}}])"},
      {2, 3, R"([{"insert":{"image":"a.png"}}])"},
      {1, 5, R"([{"insert":"b","attributes":{"bold":true}},{"insert":{"image":"a.png"}},{"insert":"cd"}])"},
      {3, -1, R"([{"insert":"cde\n"}])"},
      {4, 40, R"([{"insert":"de\n"}])"},
      {3, 3, "[]"},
      {9, -1, "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(doc.slice(c.start, c.end)), c.expected) << c.start << ".." << c.end;
}

TEST(Delta, ComposeAppliesChangesInOrder) {
  struct Case {
    const char* a;
    const char* b;
    const char* expected;
  };
  // The second change counts in the text the first one leaves. In the retain 3, insert x case,
  // deleting three units after the first takes two units of the base and the new x. The x cancels
  // out, so a delete of 2 remains.
  const Case cases[] = {
      // insert + retain with format
      {R"([{"insert":"abc\n"}])", R"([{"retain":1,"attributes":{"bold":true}}])",
       R"([{"insert":"a","attributes":{"bold":true}},{"insert":"bc\n"}])"},
      // removing an attribute with null drops it from inserts
      {R"([{"insert":"ab","attributes":{"bold":true,"italic":true}}])",
       R"([{"retain":2,"attributes":{"bold":null}}])", R"([{"insert":"ab","attributes":{"italic":true}}])"},
      // two changes keep the null
      {R"([{"retain":2,"attributes":{"bold":true}}])", R"([{"retain":2,"attributes":{"bold":null}}])",
       R"([{"retain":2,"attributes":{"bold":null}}])"},
      // delete of an insert cancels out
      {R"([{"insert":"abc"}])", R"([{"retain":1},{"delete":1}])", R"([{"insert":"ac"}])"},
      {R"([{"retain":3},{"insert":"x"}])", R"([{"retain":1},{"delete":3}])", R"([{"retain":1},{"delete":2}])"},
      // an embed is one unit
      {R"([{"insert":"a"},{"insert":{"image":"x"}},{"insert":"b\n"}])", R"([{"retain":1},{"delete":1}])",
       R"([{"insert":"ab\n"}])"},
      // a surrogate pair counts two units
      {"[{\"insert\":\"\xF0\x9F\x98\x80!\\n\"}]", R"([{"retain":2},{"insert":"?"}])",
       "[{\"insert\":\"\xF0\x9F\x98\x80?!\\n\"}]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " + " + c.b);
    EXPECT_EQ(text(delta(c.a).compose(delta(c.b))), c.expected);
  }
}

TEST(Delta, TransformOrdersConcurrentInsertsByPriority) {
  const Delta a = Delta().insert("A");
  const Delta b = Delta().insert("B");
  // The flag says that the receiver's insert goes first. With it, B must step over the A already
  // there, hence the retain of 1; without it, B stays at the start.
  EXPECT_EQ(text(a.transform(b, true)), R"([{"retain":1},{"insert":"B"}])");
  EXPECT_EQ(text(a.transform(b, false)), R"([{"insert":"B"}])");

  const Delta bold = Delta().retain(2, attrs(R"({"bold":true})"));
  const Delta italicBold = Delta().retain(2, attrs(R"({"bold":false,"italic":true})"));
  // Both sides set bold. With priority the receiver's value stands, so bold is dropped from the
  // other change and italic, which has no rival, passes through.
  EXPECT_EQ(text(bold.transform(italicBold, true)), R"([{"retain":2,"attributes":{"italic":true}}])");
  EXPECT_EQ(text(bold.transform(italicBold, false)), R"([{"retain":2,"attributes":{"bold":false,"italic":true}}])");

  // A delete swallows the other side's edits inside it.
  EXPECT_EQ(text(Delta().remove(3).transform(Delta().retain(1).remove(1), true)), "[]");
}

TEST(Delta, TransformPositionMovesCaretsPastEdits) {
  struct Case {
    const char* change;
    int index;
    bool priority;
    int expected;
  };
  // The flag matters just where an insert falls exactly on the caret: at 0 the caret moves to 2
  // without priority and stays with it. A caret inside a deleted range falls to its start, so 2
  // becomes 1, and one behind the range moves back by the deleted length, so 6 becomes 3.
  const Case cases[] = {
      {R"([{"insert":"ab"}])", 0, false, 2},
      {R"([{"insert":"ab"}])", 0, true, 0},
      {R"([{"retain":2},{"insert":"ab"}])", 1, false, 1},
      {R"([{"retain":1},{"delete":3}])", 2, false, 1},
      {R"([{"retain":1},{"delete":3}])", 6, false, 3},
      {R"([{"retain":5,"attributes":{"bold":true}}])", 3, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    EXPECT_EQ(delta(c.change).transformPosition(c.index, c.priority), c.expected);
  }
}

TEST(Delta, InvertRestoresTextAttributesAndEmbeds) {
  // Six units long: ab, the image, then cd and the newline. The changes below cut across all three
  // ops, clear and replace attributes, format the newline alone, and delete everything.
  const Delta base = delta(
      R"([{"insert":"ab","attributes":{"bold":true,"x-unknown":{"k":1}}},{"insert":{"image":"p"}},{"insert":"cd\n","attributes":{"header":1}}])");
  const char* changes[] = {
      R"([{"retain":1},{"delete":3},{"insert":"Z","attributes":{"italic":true}}])",
      R"([{"retain":4,"attributes":{"bold":null,"color":"#f00"}}])",
      R"([{"retain":5},{"retain":1,"attributes":{"header":2,"align":"center"}}])",
      R"([{"delete":6}])",
  };
  for (const char* c : changes) {
    SCOPED_TRACE(c);
    const Delta change = delta(c);
    const Delta after = base.compose(change);
    // The inverse needs the base, because a change records neither the text it deletes nor the
    // attribute values it overwrites.
    EXPECT_EQ(after.compose(change.invert(base)), base);
  }
}

// Random small documents and changes over a fixed seed: the laws every editor path relies on.
class RandomDeltas {
 public:
  // All draws come from this one generator, so adding or reordering a draw changes the documents
  // and changes that follow it.
  explicit RandomDeltas(quint32 seed) : m_rng(seed) {}

  Attributes randomAttributes() {
    // Two of the eight entries are null, so about a quarter of the inserts carry no attributes and
    // neighbours get a chance to merge.
    static const char* choices[] = {
        nullptr, nullptr, R"({"bold":true})", R"({"italic":true})", R"({"bold":true,"italic":true})",
        R"({"worldNode":"a1"})", R"({"size":12.0})", R"({"color":"#00ff00","x-unknown":[1,2]})"};
    const char* pick = choices[m_rng.bounded(int(std::size(choices)))];
    return pick ? attrs(pick) : Attributes();
  }
  Attributes randomFormat() {
    // Formats may hold null, which removes an attribute; the choices for inserts above hold none,
    // as inserted text has nothing to remove.
    static const char* choices[] = {R"({"bold":true})", R"({"bold":null})", R"({"italic":true,"size":3})",
                                    R"({"worldNode":null,"color":"red"})"};
    return attrs(choices[m_rng.bounded(int(std::size(choices)))]);
  }
  QString randomText() {
    // The four-byte piece is one character but two UTF-16 units, so lengths differ from character
    // counts.
    static const char* pieces[] = {"a", "bc", "\n", "d e", "\xF0\x9F\x98\x80", "\r"};
    QString text;
    const int n = 1 + m_rng.bounded(3);
    for (int i = 0; i < n; ++i) text += QString::fromUtf8(pieces[m_rng.bounded(int(std::size(pieces)))]);
    return text;
  }
  Delta document() {
    Delta d;
    const int n = m_rng.bounded(5);
    for (int i = 0; i < n; ++i) {
      if (m_rng.bounded(5) == 0)
        d.insert(Embed(parseJson(R"({"image":"x"})")), randomAttributes());
      else
        d.insert(randomText(), randomAttributes());
    }
    // The closing newline makes the document at least one unit long, even when no piece was drawn.
    return d.insert("\n");
  }
  // Builds a change that fits a base of the given length. Retains and deletes move the index and
  // never take more than is left, so together they cover the base exactly. Inserts use up none of
  // it, so the loop goes round again after one. Cuts ignore surrogate pairs and may fall inside
  // one.
  Delta change(int length) {
    Delta d;
    int index = 0;
    while (index < length) {
      const int left = length - index;
      const int n = 1 + m_rng.bounded(left);
      switch (m_rng.bounded(4)) {
        case 0: d.retain(n); index += n; break;
        case 1: d.retain(n, randomFormat()); index += n; break;
        case 2: d.remove(n); index += n; break;
        default: d.insert(randomText(), randomAttributes()); break;
      }
    }
    // Half of the changes also insert at the very end, which the loop cannot do once the base is
    // used up.
    if (m_rng.bounded(2)) d.insert(randomText());
    return d;
  }

 private:
  QRandomGenerator m_rng;
};

TEST(Delta, RandomChangesKeepComposeInvertAndTransformLaws) {
  RandomDeltas random(20240611);
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    const Delta doc = random.document();
    // Both changes are made for the same document, which is what makes them concurrent.
    const Delta a = random.change(doc.length());
    const Delta b = random.change(doc.length());
    const Delta afterA = doc.compose(a);
    // Undo restores.
    EXPECT_EQ(afterA.compose(a.invert(doc)), doc) << text(doc) << " " << text(a);
    // Both orders of two concurrent changes converge.
    const Delta left = afterA.compose(a.transform(b, true));
    // The flags must be opposite on the two paths, so that a wins ties on both; with equal flags,
    // inserts at the same place would end up in different orders.
    const Delta right = doc.compose(b).compose(b.transform(a, false));
    EXPECT_EQ(left, right) << text(doc) << " a=" << text(a) << " b=" << text(b);
    // Applying a composed change equals applying its parts one after the other.
    const Delta c = random.change(afterA.length());
    // This c was made for the text after a, not for the original document, so it may only be
    // composed after a.
    EXPECT_EQ(doc.compose(a.compose(c)), afterA.compose(c)) << text(doc) << " a=" << text(a) << " c=" << text(c);
    // A caret follows the same way as text does.
    const int caret = int(QRandomGenerator(round).bounded(doc.length() + 1));
    const int moved = a.transformPosition(caret);
    EXPECT_GE(moved, 0);
    EXPECT_LE(moved, afterA.length());
  }
}

TEST(DeltaJson, StrictReaderRefusesMalformedOps) {
  const char* bad[] = {R"({"insert":"a"})", R"([1])", R"([{"retain":-1}])", R"([{"retain":1.5}])",
                       R"([{"insert":5}])", R"([{"insert":{}}])", R"([{"insert":"a","attributes":[1]}])",
                       R"([{"frobnicate":1}])"};
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    // Each text is valid JSON, so the error must come from the delta reader and not from the
    // parser.
    EXPECT_THROW(deltaFromJson(parseJson(b)), FormatError);
  }
}

TEST(DeltaJson, LengthsThatAddUpPastAnIntAreRefused) {
  // Each count is allowed; three of them merged into one op would wrap.
  const QByteArray threeDeletes = R"([{"delete":1073741823},{"delete":1073741823},{"delete":1073741823}])";
  // Two such counts add up to 2147483646, which still fits an int; the third goes past 2147483647.
  const QByteArray threeRetains = R"([{"retain":1073741823},{"retain":1073741823},{"retain":1073741823}])";
  for (const QByteArray& text : {threeDeletes, threeRetains}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_THROW(deltaFromJson(parseJson(text)), FormatError);
  }
  // The same count alone is accepted, so it is the sum that is refused above.
  EXPECT_EQ(deltaFromJson(parseJson(R"([{"delete":1073741823}])")).ops().front().count, 1073741823);

  // Built in code, the merge refuses instead of wrapping.
  Delta built;
  // This leaves room for five more: 2147483642 plus 6 is 2147483648, one past the largest int.
  built.remove(0x7fffffff - 5);
  EXPECT_THROW(built.remove(6), RangeError);
  Delta retained;
  retained.retain(0x7fffffff);
  EXPECT_THROW(retained.retain(1), RangeError);
}

TEST(QuillDocumentLimits, DeeplyNestedStoredTextsLoadAsPlainText) {
  const QByteArray deep(100000, '[');
  // Here the brackets balance and the op around them is well formed, so depth is the only thing
  // wrong with it.
  const QByteArray attribute = R"([{"insert":"Hi\n","attributes":{"x":)" + QByteArray(100000, '[') +
                               QByteArray(100000, ']') + "}}]";
  // The replace turns each brace into the start of an object with the key a, giving 100000 objects
  // inside one another around the number 1.
  const QByteArray embed = R"([{"insert":{"image":)" + QByteArray(100000, '{').replace("{", "{\"a\":") + "1" +
                           QByteArray(100000, '}') + "}}]";
  for (const QByteArray& text : {deep, attribute, embed}) {
    const Delta document = parseQuillDocument(QString::fromUtf8(text));
    // Refused as JSON, so the text itself is the document, one insert without attributes.
    ASSERT_EQ(document.ops().size(), 1u);
    EXPECT_TRUE(document.ops().front().attributes.isEmpty());
    // The strict path throws on the very text that the document reader above takes as plain words.
    EXPECT_THROW(deltaFromJson(parseJson(text)), FormatError);
  }
}

}  // namespace
}  // namespace qv
