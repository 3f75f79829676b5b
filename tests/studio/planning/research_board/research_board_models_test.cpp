/*
 * Pins down the text a research board is stored as: what deserialize() accepts, repairs or
 * refuses, and the exact characters serialize() writes. Numbers out of range are brought back into
 * range, while bad JSON, wrong types and missing required keys raise a FormatError. Inputs are raw
 * JSON, partly built by element(), which wraps the fields of one element in an otherwise empty
 * board. Output is compared as text, so key order and number style are part of the format. The
 * last tests cover copying of properties and colour values.
 */
#include "studio/planning/research_board/research_board_models.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qv {
namespace {

QString element(const QString& fields) {
  return QStringLiteral(R"({"elements":[{%1}],"connections":[]})").arg(fields);
}

// A valid element that the refusal cases alter one key at a time. Their patterns read a value up
// to the next comma, so no value here may contain one.
const QString kNoteFields = QStringLiteral(
    R"("id":"n1","type":0,"x":80,"y":-12.5,"width":250,"height":100,"content":"Harbour","groupId":null,"color":null,"properties":{})");

TEST(ResearchBoardContent, EmptyTextIsAnEmptyBoardAndWritesTwoEmptyLists) {
  const auto content = ResearchBoardContent::deserialize(QString());
  EXPECT_TRUE(content.elements.empty());
  EXPECT_TRUE(content.connections.empty());
  EXPECT_EQ(content.serialize(), QStringLiteral(R"({"elements":[],"connections":[]})"));
}

TEST(ResearchBoardContent, WritesEveryKeyInOrderWithWholeNumbersAsDecimals) {
  ElementProperties properties;
  properties.setString(QStringLiteral("shape"), QStringLiteral("arrow"));
  ResearchBoardContent content;
  // Whole numbers gain a decimal, so 80 is written as 80.0, while 0.1 stays as it is and 1e21
  // becomes 1e+21. The colour 0xFFFF0000 is written as the unsigned integer 4294901760.
  content.elements.push_back(CanvasElement(QStringLiteral("a"), ElementType::shape, QPointF(80, 0.1),
                                           QSizeF(200, 24), {}, QStringLiteral("g"), 0xFFFF0000u, properties));
  content.elements.push_back(CanvasElement(QStringLiteral("g"), ElementType::group, QPointF(-32, 1e21),
                                           QSizeF(100, 114), QStringLiteral("Clues \"old\"")));
  // An empty label is written as "" and an unset colour as null; neither key is left out.
  content.connections.push_back(CanvasConnection{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("g"), {}, {}});
  EXPECT_EQ(content.serialize(),
            QStringLiteral(
                R"({"elements":[)"
                R"({"id":"a","type":2,"x":80.0,"y":0.1,"width":200.0,"height":24.0,"content":"","groupId":"g","color":4294901760,"properties":{"shape":"arrow"}},)"
                R"({"id":"g","type":3,"x":-32.0,"y":1e+21,"width":100.0,"height":114.0,"content":"Clues \"old\"","groupId":null,"color":null,"properties":{}}],)"
                R"("connections":[{"id":"c","fromId":"a","toId":"g","label":"","color":null}]})"));
}

TEST(ResearchBoardContent, ReadsAndWritesBackTheSameText) {
  // Property order, nested values, integers and fractions in properties, and non-ASCII text survive.
  const QString text = QStringLiteral(
      R"({"elements":[{"id":"e1","type":4,"x":12.25,"y":0.0,"width":250.0,"height":64.0,"content":"Über \u00e9","groupId":null,"color":2164195328,)"
      R"("properties":{"entityKind":"scene","entityId":"s-1","entityTitle":"Quay","zoom":3,"ratio":1.5,"tags":["a",null,true],"nested":{"b":1}}}],)"
      R"("connections":[{"id":"c1","fromId":"e1","toId":"e2","label":"lead","color":4278190335}]})");
  const auto content = ResearchBoardContent::deserialize(text);
  EXPECT_EQ(content.elements.at(0).content, QStringLiteral("Über é"));
  // 2164195328 is 0x80FF0000, a half-transparent red with the alpha in the top byte.
  EXPECT_EQ(content.elements.at(0).color, std::optional<QRgb>(0x80FF0000u));
  // The connection leads to e2, an element this board does not have. It is kept and written back
  // all the same.
  EXPECT_EQ(content.connections.at(0).label, QStringLiteral("lead"));
  // The one difference from the input: an escaped character is written back as the character
  // itself. Numbers inside properties keep their form, so zoom stays 3 and does not become 3.0.
  QString expected = text;
  expected.replace(QStringLiteral("\\u00e9"), QStringLiteral("é"));
  EXPECT_EQ(content.serialize(), expected);
  EXPECT_EQ(ResearchBoardContent::deserialize(content.serialize()), content);
}

TEST(ResearchBoardContent, RepairsNumbersOutOfRangeInsteadOfFailing) {
  struct Case {
    const char* fields;
    QPointF position;
    QSizeF size;
  };
  // Sizes are held between 1 and 40000, so 0 and -20 become 1 and 50000 becomes 40000. 1e999 is
  // too large for a double and is replaced, by 0 for a position and by 200 × 100 for a size; a
  // height of -1e999 thus gives 100, not 1. 1e-999 is too small and reads as 0.
  const Case cases[] = {
      {R"("x":80,"y":7,"width":0,"height":50000)", {80, 7}, {1, 40000}},
      {R"("x":1e999,"y":-1e999,"width":1e999,"height":-1e999)", {0, 0}, {200, 100}},
      {R"("x":-5.5,"y":3,"width":-20,"height":40000.5)", {-5.5, 3}, {1, 40000}},
      {R"("x":1e-999,"y":0,"width":2.5,"height":99)", {0, 0}, {2.5, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const auto content = ResearchBoardContent::deserialize(
        element(QStringLiteral(R"("id":"n","type":0,%1,"content":"")").arg(QLatin1String(c.fields))));
    EXPECT_EQ(content.elements.at(0).position, c.position);
    EXPECT_EQ(content.elements.at(0).size, c.size);
  }
}

TEST(ResearchBoardContent, MissingOptionalKeysReadAsNoneAndAreWrittenOut) {
  // groupId, color and properties may be absent, and a null label reads as empty text. The unknown
  // key "version" is ignored and is gone after writing.
  const auto content = ResearchBoardContent::deserialize(QStringLiteral(
      R"({"elements":[{"id":"n","type":1,"x":1,"y":2,"width":3,"height":4,"content":""}],)"
      R"("connections":[{"id":"c","fromId":"n","toId":"m","label":null}],"version":7})"));
  const CanvasElement& e = content.elements.at(0);
  EXPECT_EQ(e.type, ElementType::image);
  EXPECT_FALSE(e.groupId);
  EXPECT_FALSE(e.color);
  EXPECT_TRUE(e.properties.isEmpty());
  EXPECT_EQ(content.serialize(),
            QStringLiteral(
                R"({"elements":[{"id":"n","type":1,"x":1.0,"y":2.0,"width":3.0,"height":4.0,"content":"","groupId":null,"color":null,"properties":{}}],)"
                R"("connections":[{"id":"c","fromId":"n","toId":"m","label":"","color":null}]})"));
}

TEST(ResearchBoardContent, RefusesWhatIsNotABoardWithAReadableError) {
  const QString note = kNoteFields;
  // Removes a key with its value and the comma after it, so without("id") leaves fields that begin
  // with "type". If the last key is removed, the comma before it remains and has to be chopped, or
  // the text would fail as bad JSON instead.
  const auto without = [&](const char* key) {
    QString fields = note;
    const QRegularExpression re(QStringLiteral("\"%1\":[^,]*,?").arg(QLatin1String(key)));
    fields.remove(re);
    if (fields.endsWith(QLatin1Char(','))) fields.chop(1);
    return element(fields);
  };
  // Swaps the value and leaves the comma in place: with("type", "5") turns "type":0 into "type":5.
  const auto with = [&](const char* key, const char* value) {
    QString fields = note;
    const QRegularExpression re(QStringLiteral("\"%1\":[^,]*").arg(QLatin1String(key)));
    fields.replace(re, QStringLiteral("\"%1\":%2").arg(QLatin1String(key), QLatin1String(value)));
    return element(fields);
  };
  struct Case {
    QString text;
    const char* says;  // part of the message
  };
  // Runs from broken JSON through the outer object and its lists to single keys. A trailing comma,
  // a leading zero and a lone surrogate all count as bad JSON. Types run from 0 to 4, so 5 and -1
  // are refused, and so is 1.0 because it is written as a fraction. Messages count elements from
  // 1, so the first entry is "element 1".
  const Case cases[] = {
      {QStringLiteral("not json"), "not valid JSON"},
      {QStringLiteral(R"({"elements":[],"connections":[],})"), "not valid JSON"},
      {QStringLiteral(R"({"elements":[01],"connections":[]})"), "not valid JSON"},
      {QStringLiteral(R"({"elements":["\ud800"],"connections":[]})"), "not valid JSON"},
      {QStringLiteral("[]"), "not a board"},
      {QStringLiteral(R"({"connections":[]})"), "no list of elements"},
      {QStringLiteral(R"({"elements":[],"connections":{}})"), "no list of connections"},
      {QStringLiteral(R"({"elements":[3],"connections":[]})"), "element 1"},
      {with("type", "5"), "\"type\" 5"},
      {with("type", "-1"), "\"type\" -1"},
      {with("type", "1.0"), "\"type\" must be a whole number"},
      {with("type", "\"0\""), "\"type\" must be a whole number"},
      {with("x", "\"80\""), "\"x\" must be a number"},
      {with("content", "null"), "\"content\" must be a string"},
      {with("groupId", "4"), "\"groupId\""},
      {with("color", "1.5"), "\"color\" must be an integer"},
      {with("properties", "[]"), "\"properties\" must be an object"},
      {without("id"), "\"id\" is missing"},
      {without("type"), "\"type\" is missing"},
      {without("height"), "\"height\" is missing"},
      {without("content"), "\"content\" is missing"},
      {QStringLiteral(R"({"elements":[],"connections":[{"id":"c","fromId":"a"}]})"), "\"toId\" is missing"},
      {QStringLiteral(R"({"elements":[],"connections":[{"id":"c","fromId":"a","toId":"b","label":3}]})"),
       "\"label\" must be a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    try {
      ResearchBoardContent::deserialize(c.text);
      // Reached only if nothing was thrown. Exceptions other than FormatError are not caught here,
      // and they fail the test as well.
      ADD_FAILURE() << "read without error";
    } catch (const FormatError& e) {
      EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
    }
  }
}

// Reading is all or nothing: the second element has just an id, so the whole board is refused. A
// board returned with the first element alone could later be saved over the full one.
TEST(ResearchBoardContent, AValidElementBeforeABrokenOneIsNotReturnedAlone) {
  const QString text = QStringLiteral(R"({"elements":[{%1},{"id":"b"}],"connections":[]})").arg(kNoteFields);
  EXPECT_THROW(ResearchBoardContent::deserialize(text), FormatError);
}

TEST(ResearchBoardContent, PropertiesAreCopiedNotShared) {
  const Json source = parseJson(R"({"id":"n","type":0,"x":0,"y":0,"width":1,"height":1,"content":"",
                                    "properties":{"link_url":"https://example.org"}})");
  // Two changes follow, one to the JSON the element was read from and one to a copy of the
  // element. Neither may reach `element`, which has to keep the original link.
  Json decoded = source;
  CanvasElement element = CanvasElement::fromJson(decoded);
  decoded["properties"]["link_url"] = "changed";
  CanvasElement copy = element;
  copy.properties.setString(QStringLiteral("link_url"), QStringLiteral("other"));
  EXPECT_EQ(element.properties.string(QStringLiteral("link_url")), QStringLiteral("https://example.org"));
}

TEST(ResearchBoardContent, ColoursKeepTheirIntegerAndNegativeOrWideOnesTakeTheLow32Bits) {
  // -1 becomes 0xFFFFFFFF, and 8589934593, which is 2^33 + 1, keeps just its low 32 bits and
  // becomes 1. A stored 0 is a colour of its own and not the same as no colour.
  for (const auto& [stored, value] : std::vector<std::pair<const char*, QRgb>>{
           {"4294901760", 0xFFFF0000u}, {"0", 0u}, {"-1", 0xFFFFFFFFu}, {"8589934593", 1u}}) {
    const auto content = ResearchBoardContent::deserialize(
        element(QStringLiteral(R"("id":"n","type":2,"x":0,"y":0,"width":1,"height":1,"content":"","color":%1)")
                    .arg(QLatin1String(stored))));
    EXPECT_EQ(content.elements.at(0).color, std::optional<QRgb>(value)) << stored;
  }
  // The alpha goes into the top byte, followed by red, green and blue, so an alpha of 0x80 with
  // 21, 96 and F3 gives 0x802196F3.
  EXPECT_EQ(boardColorValue(QColor::fromRgbF(1, 0, 0, 1)), 0xFFFF0000u);
  EXPECT_EQ(boardColorValue(QColor(0x21, 0x96, 0xF3, 0x80)), 0x802196F3u);
}

}  // namespace
}  // namespace qv
