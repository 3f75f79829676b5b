/*
 * Checks how JSON objects turn into records and back, with two small records that contain each
 * other, and then how the registry decodes by the C++ type it is asked for. Most tests follow one
 * path: parse a text, decode it, then look at a field, at the kind of error, or at the JSON that
 * toJson writes. The records are described by macros after their structs, and that description,
 * not the input, decides key order, defaults and which keys may be missing. No test leaves state
 * behind for another.
 */
#include "client/protocol/record_codec.h"
#include "tests/client/protocol/protocol_test_text.h"
#include "tests/support/error_message.h"

#include <gtest/gtest.h>

namespace qvtest {
using namespace qv;

enum class Shade { light, darkGrey, other };

// Each record holds the other, so one must be named before it is complete. A vector member may
// have an incomplete element type, but an optional of an incomplete Leaf would not compile; single
// children are held through Nested.
struct Leaf;
struct Branch {
  Uuid id = Uuid::mint();
  QString name;
  std::optional<QString> note{};
  Shade shade = Shade::light;
  bool pinned = false;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::int64_t count = 3;
  // A missing key leaves this initialiser in place: the first test reads no weight and expects
  // 12.0 in the output.
  double weight = 12.0;
  std::optional<std::vector<Leaf>> leaves{};
  Nested<Leaf> firstLeaf{};
  std::optional<std::vector<QString>> tags{};
  std::optional<StringMap> labels{};
  std::optional<QByteArray> blob{};
};
struct Leaf {
  Uuid id = Uuid::mint();
  Uuid branchId;
  std::optional<std::int64_t> size{};
  Nested<Branch> branch{};
};
}  // namespace qvtest

// The texts pair with the enumerators by position, so a member added or moved in Shade needs the
// same change here.
QV_ENUM(qvtest::Shade, "Shade", "light", "darkGrey", "other");
// The order here is the order in which keys are written. A QV_REQ field that is missing or null
// fails the decode, a QV_DEF field then keeps its initialiser and is still written, and an unset
// QV_OPT field leaves no key at all.
QV_RECORD(qvtest::Branch, "Branch", QV_DEF(id), QV_REQ(name), QV_OPT(note), QV_DEF(shade), QV_DEF(pinned),
          QV_REQ(createdAt), QV_OPT(updatedAt), QV_DEF(count), QV_DEF(weight), QV_OPT(leaves),
          QV_OPT(firstLeaf), QV_OPT(tags), QV_OPT(labels), QV_OPT(blob));
QV_RECORD(qvtest::Leaf, "Leaf", QV_DEF(id), QV_REQ(branchId), QV_OPT(size), QV_OPT(branch));
// Stands after both descriptions, because each record has fields of the other's type.
QV_INSTANTIATE_RECORD(qvtest::Branch);
QV_INSTANTIATE_RECORD(qvtest::Leaf);
QV_INSTANTIATE_ENUM(qvtest::Shade);

namespace qvtest {
namespace {

std::string dump(const Json& j) { return j.dump(); }

// In lower case, the form in which ids are written, so the round trip can compare whole texts.
constexpr const char* kUuid = "6f1c2a4e-8b3d-4c5e-9f70-112233445566";

TEST(RecordForm, MinimalRecordGetsDefaultsAndWritesThemInFieldOrder) {
  // createdAt comes before name here but after it in the output, which shows that input order has
  // no effect.
  const Json in = parse(R"({"createdAt":"2024-01-02T03:04:05Z","name":"Saga"})");
  const Branch b = fromJson<Branch>(in);
  EXPECT_EQ(b.name, "Saga");
  EXPECT_EQ(b.shade, Shade::light);
  EXPECT_FALSE(b.pinned);
  EXPECT_FALSE(b.leaves.has_value());
  const Json out = toJson(b);
  std::vector<std::string> keys;
  for (const auto& [k, v] : out.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"__className__", "id", "name", "shade", "pinned", "createdAt",
                                            "count", "weight"}));
  EXPECT_EQ(out["createdAt"], "2024-01-02T03:04:05.000Z");
  // A whole double keeps its decimal point; "12" would be read back as an integer.
  EXPECT_EQ(dump(out["weight"]), "12.0");
  EXPECT_EQ(out["__className__"], "Branch");
}

// Null counts as missing for the id, and the initialiser runs once per decode, so decoding one
// text twice gives two different records.
TEST(RecordForm, MissingOrNullIdMintsAFreshOneEachTime) {
  const Json in = parse(R"({"id":null,"name":"a","createdAt":0})");
  const Branch a = fromJson<Branch>(in);
  const Branch b = fromJson<Branch>(in);
  EXPECT_NE(a.id, b.id);
  // Index 14 is the first digit of the third group (8 digits, dash, 4 digits, dash), where a UUID
  // holds its version; 4 means random.
  EXPECT_EQ(a.id.toString()[14], QChar('4'));
}

TEST(RecordForm, AbsentAndEmptyListsStayApart) {
  const Json in = parse(R"({"name":"a","createdAt":0,"leaves":[],"tags":null})");
  const Json out = toJson(fromJson<Branch>(in));
  EXPECT_TRUE(out.contains("leaves"));
  EXPECT_EQ(dump(out["leaves"]), "[]");
  EXPECT_FALSE(out.contains("tags"));
}

TEST(RecordForm, NestedRecordsRoundTripAndCopiesAreDeep) {
  // Compared as a whole string, so it must list every key the writer adds, in field order. The six
  // fraction digits and the labels order, z before a, must survive too. The last piece needs the j
  // delimiter because the blob text contains a bracket followed by a quote, which would end a
  // plain raw string.
  const std::string text = std::string(R"({"__className__":"Branch","id":")") + kUuid +
                           R"(","name":"n","shade":"darkGrey","pinned":true,"createdAt":"2024-03-05T14:07:09.123456Z","count":7,"weight":2.5,"leaves":[{"__className__":"Leaf","id":")" +
                           kUuid + R"(","branchId":")" + kUuid +
                           R"j(","size":4}],"labels":{"z":"1","a":"2"},"blob":"decode('AAEC', 'base64')"})j";
  const Json in = Json::parse(text);
  Branch b = fromJson<Branch>(in);
  EXPECT_EQ(dump(toJson(b)), text);

  Branch copy = b;
  (*copy.leaves)[0].size = 9;
  // Changes go into the list and the map, the places where a shared buffer would show up in the
  // original.
  copy.labels->front().second = "changed";
  EXPECT_EQ((*b.leaves)[0].size, 4);
  EXPECT_EQ(b.labels->front().second, "1");
  copy.note.reset();
  EXPECT_EQ(dump(toJson(b)), text);
}

// fromJson goes by its template argument alone. Only the registry's deserialize looks at the class
// name in the object.
TEST(RecordForm, UnknownKeysAndClassNameAreIgnoredWhenReadDirectly) {
  const Json in = parse(R"({"__className__":"Other","name":"a","createdAt":0,"extra":1})");
  const Json out = toJson(fromJson<Branch>(in));
  EXPECT_FALSE(out.contains("extra"));
  EXPECT_EQ(out["__className__"], "Branch");
}

TEST(RecordForm, KindRulesForScalars) {
  struct Case {
    const char* json;
    const char* expectError;  // nullptr: decodes
  };
  // For count, 9223372036854775808 is 2^63, one above the signed limit but still an integer, so it
  // fails by range. The twenty-digit number is beyond 2^64, fits no integer type and fails by
  // kind, as 3.0 does. Times are milliseconds and may lie up to 8640000000000000, or 100 million
  // days, from the epoch, that limit included.
  const Case cases[] = {
      {R"({"name":"a","createdAt":0,"count":3})", nullptr},
      {R"({"name":"a","createdAt":0,"count":3.0})", "TypeError"},
      {R"({"name":"a","createdAt":0,"count":9223372036854775808})", "RangeError"},
      {R"({"name":"a","createdAt":0,"count":99999999999999999999})", "TypeError"},
      {R"({"name":"a","createdAt":0,"weight":3})", nullptr},
      {R"({"name":3,"createdAt":0})", "TypeError"},
      {R"({"createdAt":0})", "TypeError"},
      {R"({"name":null,"createdAt":0})", "TypeError"},
      {R"({"name":"a","createdAt":"yesterday"})", "FormatError"},
      {R"({"name":"a","createdAt":8640000000000000})", nullptr},
      {R"({"name":"a","createdAt":8640000000000001})", "RangeError"},
      {R"({"name":"a","createdAt":-8640000000000001})", "RangeError"},
      {R"({"name":"a","createdAt":0,"tags":["x",1]})", "TypeError"},
      {R"({"name":"a","createdAt":0,"labels":{"x":1}})", "TypeError"},
      {R"({"name":"a","createdAt":0,"leaves":[null]})", "TypeError"},
      {R"({"name":"a","createdAt":0,"leaves":{}})", "TypeError"},
      {R"({"name":"a","createdAt":0,"blob":"decode('', 'base64"})", "FormatError"},
      {R"j({"name":"a","createdAt":0,"blob":"decode('!!!!', 'base64')"})j", "FormatError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Parsed outside the try, so a badly written case cannot pass for a decode error.
    const Json in = parse(c.json);
    QString kind = "none";
    try {
      fromJson<Branch>(in);
    } catch (const TypeError&) {
      kind = "TypeError";
    } catch (const RangeError&) {
      kind = "RangeError";
    } catch (const FormatError&) {
      kind = "FormatError";
    } catch (const std::exception& e) {
      // An unexpected exception puts its message into kind, and the failed comparison then prints
      // it.
      kind = e.what();
    }
    EXPECT_EQ(kind, c.expectError ? QString(c.expectError) : QString("none"));
  }
  EXPECT_EQ(fromJson<Branch>(parse(R"({"name":"a","createdAt":0,"weight":3})")).weight, 3.0);
}

TEST(RecordForm, BoolsTakeZeroAndOneOnly) {
  EXPECT_TRUE(fromJson<Branch>(parse(R"({"name":"a","createdAt":0,"pinned":1})")).pinned);
  EXPECT_FALSE(fromJson<Branch>(parse(R"({"name":"a","createdAt":0,"pinned":0})")).pinned);
  // A number other than 0 and 1 is quoted in the message, while a text is named by its type only.
  EXPECT_EQ(messageOf<TypeNotFoundError>(
                [] { fromJson<Branch>(parse(R"({"name":"a","createdAt":0,"pinned":2})")); }),
            "Expected int to be 0 or 1, but got 2");
  EXPECT_EQ(messageOf<TypeNotFoundError>(
                [] { fromJson<Branch>(parse(R"({"name":"a","createdAt":0,"pinned":"true"})")); }),
            "No deserialization found for type String");
}

TEST(RecordForm, EnumTextsMatchExactly) {
  EXPECT_EQ(fromJson<Branch>(parse(R"({"name":"a","createdAt":0,"shade":null})")).shade, Shade::light);
  EXPECT_EQ(messageOf<ArgumentError>(
                [] { fromJson<Branch>(parse(R"({"name":"a","createdAt":0,"shade":"DarkGrey"})")); }),
            "Value \"DarkGrey\" cannot be converted to \"Shade\"");
  EXPECT_EQ(enumValues<Shade>().size(), 3u);
  EXPECT_EQ(enumName(Shade::darkGrey), "darkGrey");
}

TEST(RecordForm, BytesUseTheDecodeWrapper) {
  Branch b = fromJson<Branch>(parse(R"({"name":"a","createdAt":0})"));
  // A blob that is set but empty is written as an empty wrapper instead of being left out. An
  // empty optional never equals a value, so the last check also proves that the blob came back
  // set.
  b.blob = QByteArray();
  const Json out = toJson(b);
  EXPECT_EQ(out["blob"], "decode('', 'base64')");
  EXPECT_EQ(fromJson<Branch>(out).blob, QByteArray());
}

TEST(RecordForm, NonFiniteDoublesAreRefused) {
  Branch b = fromJson<Branch>(parse(R"({"name":"a","createdAt":0})"));
  // JSON has no notation for NaN or infinity, so the writer throws.
  b.weight = std::nan("");
  EXPECT_THROW(toJson(b), ArgumentError);
  b.weight = std::numeric_limits<double>::infinity();
  EXPECT_THROW(toJson(b), ArgumentError);
}

TEST(RecordForm, HostileNestingFailsInsteadOfOverflowing) {
  std::string text;
  const int depth = 400;
  for (int i = 0; i < depth; ++i) {
    // Each round opens a Branch and a Leaf, so 400 rounds plus the innermost record make 801
    // nested objects. The parser accepts them; the decoder has to stop with a RangeError before
    // the stack runs out.
    text += std::string(R"({"name":"n","createdAt":0,"firstLeaf":{"branchId":")") + kUuid + R"(","branch":)";
  }
  text += R"({"name":"end","createdAt":0})";
  for (int i = 0; i < depth; ++i) text += "}}";
  const Json in = Json::parse(text);
  EXPECT_THROW(fromJson<Branch>(in), RangeError);
}

TEST(Registry, DecodesByExpectedType) {
  const Protocol& p = Protocol::instance();
  EXPECT_EQ(p.deserialize<std::vector<QString>>(parse(R"(["a","b"])")), (std::vector<QString>{"a", "b"}));
  EXPECT_EQ(p.deserialize<std::optional<std::vector<Uuid>>>(Json()), std::nullopt);
  EXPECT_THROW(p.deserialize<std::vector<Branch>>(Json()), TypeError);
  EXPECT_TRUE(p.deserialize<std::vector<Branch>>(parse("[]")).empty());
  const auto pair = p.deserialize<std::pair<std::int64_t, std::int64_t>>(parse(R"({"p":[1200,6800]})"));
  EXPECT_EQ(pair, std::make_pair(std::int64_t(1200), std::int64_t(6800)));
  // A pair needs two numbers; a shorter list fails by range, not by kind.
  EXPECT_THROW((p.deserialize<std::pair<std::int64_t, std::int64_t>>(parse(R"({"p":[1]})"))), RangeError);
  const StringMap map = p.deserialize<StringMap>(parse(R"({"z":"1","a":"2"})"));
  ASSERT_EQ(map.size(), 2u);
  // The map keeps the order of the text; a sorted one would start with "a".
  EXPECT_EQ(map[0].first, "z");
  EXPECT_EQ(p.deserialize<Shade>(Json("other")), Shade::other);
  EXPECT_EQ(messageOf<TypeNotFoundError>([&] { p.deserialize<std::set<QString>>(parse("[]")); }),
            "No deserialization found for type Set<String>");
}

TEST(Registry, PrefixedOrUnknownClassNameFallsBackToTheExpectedType) {
  const Protocol& p = Protocol::instance();
  const Branch b = p.deserialize<Branch>(parse(R"({"__className__":"quorvanta.Branch","name":"a","createdAt":0})"));
  EXPECT_EQ(b.name, "a");
  // A class name that is not text is an error, unlike an unknown name, which is passed over.
  EXPECT_THROW(p.deserialize<Branch>(parse(R"({"__className__":7,"name":"a","createdAt":0})")), TypeError);
}

TEST(Registry, EnvelopesDecodePlainValuesAndRefuseUnknownNames) {
  const Protocol& p = Protocol::instance();
  EXPECT_FALSE(p.deserializeByClassName(parse(R"({"className":"null"})")).has_value());
  EXPECT_EQ(std::any_cast<QString>(p.deserializeByClassName(parse(R"({"className":"String","data":"x"})"))), "x");
  EXPECT_EQ(std::any_cast<std::int64_t>(p.deserializeByClassName(parse(R"({"className":"int","data":5})"))), 5);
  EXPECT_EQ(messageOf<FormatError>([&] { p.deserializeByClassName(parse(R"({"className":"Nope","data":{}})")); }),
            "No deserialization found for type named Nope");
  EXPECT_EQ(Protocol::getClassNameFromObjectJson(parse(R"({"__className__":"quorvanta.Book"})")),
            QString("quorvanta.Book"));
  EXPECT_EQ(Protocol::getClassNameFromObjectJson(parse(R"(["x"])")), std::nullopt);
}

}  // namespace
}  // namespace qvtest
