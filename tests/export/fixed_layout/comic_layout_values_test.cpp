// The comic element and panel values read from their stored JSON texts and written back.

#include "export/fixed_layout/comic_element_data.h"
#include "export/fixed_layout/comic_panel_data.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <concepts>
#include <string>
#include <vector>

namespace qv::test {
namespace {

// Every element read here has the same id, so the comparisons below turn on the other values.
const QString kId = QStringLiteral("6f1d2c1e-0a4b-4c3d-9e8f-112233445566");
const QString kGeometry = QStringLiteral(R"({"x":0.1,"y":0.2,"width":0.3,"height":0.4,"rotationDegrees":0})");

// Fixes the id, both orders and the absence of a panel, leaving only type, payload and geometry to
// vary. Whatever fromStorage throws passes through to the test.
ComicElementData read(const QString& type, const QString& payload, const QString& geometry = kGeometry) {
  return ComicElementData::fromStorage(kId, std::nullopt, type, 0, 0, geometry, payload);
}

// Keeps the object's own order, so a test can check the sequence of keys as well as their names.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Comparing the dumped text makes key order and number form count: 1.0 and 1 are different here.
std::string written(const Json& value) { return dumpJson(value).toStdString(); }

TEST(ComicElementData, ReadsEachKindsPayloadAndWritesUnownedKeysFirst) {
  struct Case {
    const char* name;
    const char* type;
    const char* payload;
    const char* writtenPayload;
  };
  // A shape that is present but unknown, such as "roar", becomes "speech" without a look at
  // "kind"; only a missing or null shape falls back to it. A bad tail coordinate is replaced
  // alone, so "far" becomes 0.5 while 0.2 stays. For the crop with x 0.9 and width 0.5 the width
  // is kept and x is pulled back to 1 - 0.5 = 0.5.
  const Case cases[] = {
      // A stored "kind" is read when "shape" is missing and comes back as "shape".
      {"kind-only balloon", "balloon", R"({"kind":"shout","text":"Run!"})",
       R"({"shape":"shout","text":"Run!","tail":{"x":0.5,"y":1.0},"style":{}})"},
      {"shape naming no member", "balloon", R"({"shape":"roar","kind":"shout"})",
       R"({"shape":"speech","text":"","tail":{"x":0.5,"y":1.0},"style":{}})"},
      {"null shape falls to kind", "balloon", R"({"shape":null,"kind":"whisper","tail":{"x":"far","y":0.2}})",
       R"({"shape":"whisper","text":"","tail":{"x":0.5,"y":0.2},"style":{}})"},
      // A crop that is not an object is the whole image; the further key is written first.
      {"text crop with an extra key", "artwork", R"({"assetId":"a-1","crop":"tight","note":"keep me"})",
       R"({"note":"keep me","assetId":"a-1","crop":{"x":0.0,"y":0.0,"width":1.0,"height":1.0}})"},
      {"artwork without asset", "artwork", R"({"crop":{"x":0.9,"width":0.5}})",
       R"({"assetId":"","crop":{"x":0.5,"y":0.0,"width":0.5,"height":1.0}})"},
      {"caption with a list style", "caption", R"({"style":[1],"text":"Meanwhile"})",
       R"({"text":"Meanwhile","style":{}})"},
      {"sound effect keeps its style whole", "sfx", R"({"text":"BLAM","style":{"fontSize":36,"bold":true}})",
       R"({"text":"BLAM","style":{"fontSize":36,"bold":true}})"},
      {"text defaults", "text", R"({"z":1})",
       R"({"z":1,"delta":"[]","style":{},"color":"#000000","alignment":"left"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComicElementData data = read(QString::fromUtf8(c.type), QString::fromUtf8(c.payload));
    EXPECT_EQ(written(data.payloadJson()), c.writtenPayload);
    // What was written reads back as the same value.
    const ComicElementData again = read(QString::fromUtf8(c.type), data.payloadText());
    // Going through copyWith with no changes makes this fail as well if copyWith drops a value
    // that the payload carries.
    EXPECT_EQ(again, data.copyWith({}));
  }

  const ComicElementData balloon = read(QStringLiteral("balloon"), QStringLiteral(R"({"kind":"shout","text":"x"})"));
  EXPECT_EQ(balloon.shape, ComicBalloonShape::shout);
  // "kind" counts as a known key once it has been read. Left among the extra keys, it would be
  // written back beside "shape".
  EXPECT_TRUE(balloon.extra.empty());
  const ComicElementData artwork =
      read(QStringLiteral("artwork"), QStringLiteral(R"({"assetId":"a-1","crop":"tight","note":"keep me"})"));
  EXPECT_EQ(artwork.crop, NormalizedCrop{});
  EXPECT_EQ(keysOf(artwork.extra.json()), std::vector<std::string>{"note"});
  EXPECT_FALSE(artwork.text.has_value());
  // Elements without a colour in their payload still hold the default, even a kind that doesn't
  // write one.
  EXPECT_EQ(artwork.color, QStringLiteral("#000000"));
}

// Geometry of the wrong kind or range is repaired and not refused, unlike the wrongly typed
// payload values in RefusesWhatIsNotAnElement.
TEST(ComicElementData, ReadsGeometryLenientlyAndWritesItClamped) {
  struct Case {
    const char* geometry;
    NormalizedRect frame;
    double rotation;
  };
  // In the first case the width 0 rises to the minimum of 0.01, the text "0.5" is not taken as a
  // number and ends at 0.01 too, and x = 2 is pulled back to 1 - 0.01 = 0.99. A rotation given as
  // text becomes 0, while -370 is kept and not wrapped into one turn.
  const Case cases[] = {
      {R"({"x":2,"y":-1,"width":0,"height":"0.5"})", {0.99, 0, 0.01, 0.01}, 0},
      {R"({"x":0.25,"y":0.5,"width":0.5,"height":0.5,"rotationDegrees":"12"})", {0.25, 0.5, 0.5, 0.5}, 0},
      {R"({"x":0,"y":0,"width":1,"height":1,"rotationDegrees":-370})", {0, 0, 1, 1}, -370},
      {R"({})", {0, 0, 0.01, 0.01}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.geometry);
    const ComicElementData data =
        read(QStringLiteral("caption"), QStringLiteral("{}"), QString::fromUtf8(c.geometry));
    // The tolerance allows for rounding in sums such as 1 - 0.01; the rotation is passed on
    // unchanged and compared exactly.
    EXPECT_NEAR(data.frame.x, c.frame.x, 1e-12);
    EXPECT_NEAR(data.frame.y, c.frame.y, 1e-12);
    EXPECT_NEAR(data.frame.width, c.frame.width, 1e-12);
    EXPECT_NEAR(data.frame.height, c.frame.height, 1e-12);
    EXPECT_EQ(data.rotationDegrees, c.rotation);
    EXPECT_EQ(keysOf(data.geometryJson()),
              (std::vector<std::string>{"x", "y", "width", "height", "rotationDegrees"}));
  }
  // A frame set out of range and a rotation that is not finite are written clamped and as 0.
  ComicElementData data = read(QStringLiteral("caption"), QStringLiteral("{}"));
  // The width 3 is cut to 1, which leaves x only 0. The vertical part already fits, since 0.5 +
  // 0.5 = 1. JSON has no way to write a NaN, hence the 0 for the rotation.
  data = data.copyWith({.frame = NormalizedRect{-1, 0.5, 3, 0.5}, .rotationDegrees = std::nan("")});
  EXPECT_EQ(written(data.geometryJson()), R"({"x":0.0,"y":0.5,"width":1.0,"height":0.5,"rotationDegrees":0.0})");
}

// Two kinds of refusal are told apart: an unknown type, broken JSON or a text that is no object
// gives a FormatError, while a known key with a value of the wrong type gives a TypeError.
TEST(ComicElementData, RefusesWhatIsNotAnElement) {
  struct Case {
    const char* type;
    const char* geometry;
    const char* payload;
    const char* message;  // empty: the message is not checked
    bool typeError;
  };
  const Case cases[] = {
      {"speech", "{}", "{}", "Unsupported comic element type: speech", false},
      {"caption", "{}", "[1,2]", "payload must be a JSON object.", false},
      {"caption", "3", "{}", "geometry must be a JSON object.", false},
      {"caption", "{}", "{not json", "", false},
      {"caption", "{}", R"({"text":7})", "", true},
      {"artwork", "{}", R"({"assetId":["a"]})", "", true},
      {"text", "{}", R"({"alignment":false})", "", true},
      {"text", "{}", R"({"delta":{}})", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.payload);
    try {
      // The table lists geometry before payload, but read takes the payload first.
      read(QString::fromUtf8(c.type), QString::fromUtf8(c.payload), QString::fromUtf8(c.geometry));
      // Reached only when nothing was thrown.
      ADD_FAILURE() << "read";
    } catch (const TypeError& error) {
      EXPECT_TRUE(c.typeError) << error.what();
    } catch (const FormatError& error) {
      EXPECT_FALSE(c.typeError) << error.what();
      // Tests the first character, so an empty expected message skips the comparison. The case
      // with broken JSON uses this.
      if (*c.message) {
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
      }
    }
  }
}

TEST(ComicElementData, EqualityIgnoresKeyOrderAndHashesAgree) {
  const ComicElementData a =
      read(QStringLiteral("caption"), QStringLiteral(R"({"text":"Hi","style":{"fontSize":12,"bold":true}})"));
  // The same caption with its keys in another order at both levels, and 12.0 in place of 12.
  const ComicElementData b =
      read(QStringLiteral("caption"), QStringLiteral(R"({"style":{"bold":true,"fontSize":12.0},"text":"Hi"})"));
  EXPECT_EQ(a, b);
  // Equal values have to hash alike, so the hash must not depend on key order or on how a number
  // was written.
  EXPECT_EQ(a.hash(), b.hash());

  const ComicElementData c =
      read(QStringLiteral("caption"), QStringLiteral(R"({"text":"Hi","style":{"fontSize":13,"bold":true}})"));
  EXPECT_NE(a, c);
  EXPECT_NE(a, a.copyWith({.readingOrder = 4}));
  EXPECT_NE(a, a.copyWith({.panelId = QStringLiteral("p")}));
  // When a new id and the clear flag are both given, clearing wins, and the element is back to
  // having no panel.
  EXPECT_EQ(a.copyWith({.panelId = QStringLiteral("p"), .clearPanelId = true}), a);

  // "shadow" and "shade" are not keys the style owns, so this also compares the kept extras,
  // including a nested object.
  const ComicPanelStyle s1 = ComicPanelStyle::fromJson(
      parseJson(R"({"shadow":{"blur":2,"dx":1},"borderWidth":3,"shade":"grey"})"));
  const ComicPanelStyle s2 = ComicPanelStyle::fromJson(
      parseJson(R"({"shade":"grey","borderWidth":3.0,"shadow":{"dx":1.0,"blur":2}})"));
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(s1.hash(), s2.hash());
  EXPECT_NE(s1, s1.copyWith({.backgroundColor = QStringLiteral("#FFEEDD")}));
  // The same rule as for the panel id: the clear flag beats the new value.
  EXPECT_EQ(s1.copyWith({.backgroundColor = QStringLiteral("#FFEEDD"), .clearBackgroundColor = true}), s1);

  const NormalizedRect rect{0.1, 0.2, 0.3, 0.4};
  EXPECT_EQ(rect.hash(), (NormalizedRect{0.1, 0.2, 0.3, 0.4}).hash());
  // A rect and a crop with the same numbers are different things and are never compared equal.
  static_assert(!std::equality_comparable_with<NormalizedRect, NormalizedCrop>);
}

TEST(ComicPanelStyle, ReadsDefaultsKeepsUnknownKeysAndRefusesWrongKinds) {
  const ComicPanelStyle defaults = ComicPanelStyle::fromJson(Json::object());
  EXPECT_EQ(defaults, ComicPanelStyle{});
  // With no background colour set, its key is left out and not written as null.
  EXPECT_EQ(written(defaults.toJson()),
            R"({"borderColor":"#000000","borderWidth":2.0,"cornerRadius":0.0,"gutter":8.0,"clipContent":true})");

  const ComicPanelStyle style = ComicPanelStyle::fromJson(parseJson(
      R"({"borderColor":"#112233","gutter":"wide","borderWidth":-4,"halftone":0.3,"backgroundColor":"#FFFFFF"})"));
  EXPECT_EQ(style.gutter, 8);
  EXPECT_EQ(style.borderWidth, -4);  // not clamped here
  // The unowned "halftone" comes first, then the style's own keys in their fixed order, with the
  // background colour last because it is present.
  EXPECT_EQ(written(style.toJson()),
            R"({"halftone":0.3,"borderColor":"#112233","borderWidth":-4.0,"cornerRadius":0.0,"gutter":8.0,)"
            R"("clipContent":true,"backgroundColor":"#FFFFFF"})");

  // Numbers of the wrong kind fall back, as the gutter "wide" did to 8 above, but colours and the
  // clip flag of the wrong kind are refused.
  for (const char* bad : {R"({"borderColor":1})", R"({"clipContent":"yes"})", R"({"backgroundColor":[]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ComicPanelStyle::fromJson(parseJson(bad)), TypeError);
  }
}

TEST(ComicScriptLinePayload, PutsTheTrimmedLineIdFirstOnlyWhenGiven) {
  struct Case {
    ComicElementType type;
    const char* text;
    std::optional<QString> lineId;
    const char* payload;
  };
  // A line id of spaces alone trims to nothing and is left out, while " line-7 " is kept as
  // "line-7". The text kind stores its delta as a string that itself holds JSON, hence the doubled
  // escapes, and ends the trimmed text with a line break. The balloon's tail at y = 1.15 points
  // below its own box, which ends at 1.
  const Case cases[] = {
      {ComicElementType::text, "  Title  ", QStringLiteral("   "),
       R"({"delta":"[{\"insert\":\"Title\\n\"}]","style":{},"color":"#000000","alignment":"center"})"},
      {ComicElementType::balloon, "Hello ", QStringLiteral(" line-7 "),
       R"({"scriptLineId":"line-7","shape":"speech","text":"Hello","tail":{"x":0.7,"y":1.15},"style":{}})"},
      {ComicElementType::caption, "Later", std::nullopt, R"({"text":"Later","style":{}})"},
      {ComicElementType::soundEffect, "KRAK", std::nullopt,
       R"({"text":"KRAK","style":{"fontSize":36,"bold":true}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(written(comicScriptLinePayload(c.type, QString::fromUtf8(c.text), c.lineId)), c.payload);
  }
  try {
    // Artwork has no text to take from a script line, so it must be refused with an error and not
    // given an empty payload.
    comicScriptLinePayload(ComicElementType::artwork, QStringLiteral("x"), std::nullopt);
    ADD_FAILURE() << "artwork was taken";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Artwork is not a script line."));
  }
}

}  // namespace
}  // namespace qv::test
