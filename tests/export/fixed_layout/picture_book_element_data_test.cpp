// Reading a picture-book element's stored JSON, and the frame, crop and text-style edits that write
// it back.

#include "client/protocol/definitions/picture_book_page_element.h"
#include "export/fixed_layout/picture_book_editing.h"
#include "export/fixed_layout/picture_book_element_data.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv::test::picture_book_element {
namespace {

// Checks both directions between an element's stored JSON and its typed values.
// PictureBookElementData::fromStorage, reached through readElement, turns the geometry and payload
// texts into a frame, a crop and text settings; setFrame, setCrop and setTextStyle take an element
// built here and return one with new JSON text. Written JSON is compared as exact text, so key
// order and number spelling count. Reading fills in defaults for missing keys but raises
// FormatError for an unknown type or a text that is no JSON object.
PictureBookPageElement stored(QString type, QString geometry, QString payload) {
  return {.id = Uuid::parse(QStringLiteral("e1e1e1e1-0000-4000-8000-000000000001")),
          .pageId = Uuid::parse(QStringLiteral("9a9a9a9a-0000-4000-8000-000000000002")),
          .type = std::move(type),
          .sortOrder = 3,
          .geometryJson = std::move(geometry),
          .payloadJson = std::move(payload),
          .createdAt = Timestamp::fromMillis(1'790'000'000'000)};
}

// The id and the layer are the same for each call, so two results can differ only through the
// three arguments. The equality test relies on that.
PictureBookElementData readElement(const QString& type, const QString& geometry, const QString& payload) {
  return PictureBookElementData::fromStorage(QStringLiteral("e1"), type, 0, geometry, payload);
}

TEST(PictureBookElementData, ReadsFramesRotationAndPayloadDefaults) {
  struct Case {
    const char* type;
    const char* geometry;
    const char* payload;
    NormalizedRect frame;
    double rotation;
  };
  // Missing keys take their defaults first and the clamp follows: x 0.5 with width 0.8 is pulled
  // back to 0.2, and width 2 becomes 1, which forces x to 0. The rotation is neither clamped nor
  // wrapped, so 540 stays 540, but a number written as text counts as missing and gives 0.
  const Case cases[] = {
      {"text", "{}", "{}", {0, 0, 0.01, 0.01}, 0},
      {"text", R"({"x": 0.5, "width": 0.8})", "{}", {0.2, 0, 0.8, 0.01}, 0},
      {"text", R"({"width": 2, "height": 0.5, "y": 0.9})", "{}", {0, 0.5, 1, 0.5}, 0},
      {"image", R"({"rotationDegrees": "45"})", "{}", {0, 0, 0.01, 0.01}, 0},
      {"image", R"({"rotationDegrees": 540})", "{}", {0, 0, 0.01, 0.01}, 540},
      {"image", R"({"x": "0.3", "y": null, "rotationDegrees": -12.5})", "{}", {0, 0, 0.01, 0.01}, -12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.geometry);
    const PictureBookElementData data = readElement(QString::fromLatin1(c.type), QString::fromLatin1(c.geometry),
                                             QString::fromLatin1(c.payload));
    // Allows for rounding, because 1 - 0.8 in doubles is not exactly the literal 0.2.
    EXPECT_DOUBLE_EQ(data.frame.x, c.frame.x);
    EXPECT_DOUBLE_EQ(data.frame.y, c.frame.y);
    EXPECT_DOUBLE_EQ(data.frame.width, c.frame.width);
    EXPECT_DOUBLE_EQ(data.frame.height, c.frame.height);
    EXPECT_DOUBLE_EQ(data.rotationDegrees, c.rotation);
  }

  const PictureBookElementData image = readElement(QStringLiteral("image"), QStringLiteral("{}"), QStringLiteral("{}"));
  // Present but empty: the comparison would fail if an image had no asset id at all. A text block,
  // checked below, has none, and in the same way only text has a delta.
  EXPECT_EQ(image.assetId, QString());
  EXPECT_EQ(image.crop, NormalizedCrop{});
  EXPECT_FALSE(image.delta);
  EXPECT_TRUE(image.style.empty());
  EXPECT_EQ(image.color, QStringLiteral("#000000"));

  const PictureBookElementData text = readElement(QStringLiteral("text"), QStringLiteral("{}"), QStringLiteral("{}"));
  // The delta is kept as a text that holds JSON, not as a JSON list, so the default is the two
  // characters "[]".
  EXPECT_EQ(text.delta, QStringLiteral("[]"));
  EXPECT_TRUE(text.style.empty());
  EXPECT_EQ(text.color, QStringLiteral("#000000"));
  EXPECT_EQ(text.alignment, QStringLiteral("left"));
  EXPECT_FALSE(text.assetId);
  EXPECT_FALSE(text.crop);

  const PictureBookElementData cropped =
      readElement(QStringLiteral("image"), QStringLiteral("{}"),
           QStringLiteral(R"({"assetId": "a-1", "crop": {"x": 0.9, "width": 0.5}})"));
  EXPECT_EQ(cropped.assetId, QStringLiteral("a-1"));
  // A crop's missing keys default to the whole picture, so y is 0 and height 1, where a frame's
  // missing size would be 0.01. x 0.9 is pulled back to 0.5 to make room for the width of 0.5.
  EXPECT_EQ(cropped.crop, (NormalizedCrop{0.5, 0, 0.5, 1}));
}

TEST(PictureBookElementData, RefusesWhatCannotBeRead) {
  struct Case {
    const char* type;
    const char* geometry;
    const char* payload;
    const char* message;  // empty: any format error
  };
  // Types match by exact case, so "Image" is unknown. The payload cases fail on a key of the wrong
  // kind: a numeric asset id or colour, and a delta given as a list instead of a text.
  const Case cases[] = {
      {"Image", "{}", "{}", "Unsupported picture-book element: Image"},
      {"", "{}", "{}", "Unsupported picture-book element: "},
      {"text", "[1, 2]", "{}", "geometry must be a JSON object."},
      {"text", "{}", "\"words\"", "payload must be a JSON object."},
      {"text", "{not json", "{}", ""},
      {"image", "{}", R"({"assetId": 42})", ""},
      {"text", "{}", R"({"delta": [{"insert": "Hi"}]})", ""},
      {"text", "{}", R"({"color": 0})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.geometry + " " + c.payload);
    try {
      readElement(QString::fromLatin1(c.type), QString::fromLatin1(c.geometry), QString::fromLatin1(c.payload));
      ADD_FAILURE() << "read";
    } catch (const FormatError& error) {
      // Cases with an empty message settle only for the error type.
      if (*c.message) {
        EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
      }
    }
  }
  // A style or crop of another kind reads as none rather than failing.
  const PictureBookElementData text =
      readElement(QStringLiteral("text"), QStringLiteral("{}"), QStringLiteral(R"({"style": "big"})"));
  EXPECT_TRUE(text.style.empty());
  // Without a stored size the font size reads as 18, the value setTextStyle also writes for a size
  // that is not finite.
  EXPECT_DOUBLE_EQ(text.fontSize(), 18);
}

TEST(PictureBookElementData, StylesInAnotherKeyOrderAreEqualAndHashAlike) {
  const PictureBookElementData a = readElement(QStringLiteral("text"), QStringLiteral("{}"),
                                        QStringLiteral(R"({"style": {"fontSize": 24, "bold": true, "italic": false}})"));
  // The same three settings in another order, with 24.0 for 24: neither the key order nor the
  // integer spelling may affect equality. The hash must follow, since equal values with different
  // hashes break lookups in hashed containers.
  const PictureBookElementData b = readElement(QStringLiteral("text"), QStringLiteral("{}"),
                                        QStringLiteral(R"({"style": {"italic": false, "bold": true, "fontSize": 24.0}})"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  const PictureBookElementData c = readElement(QStringLiteral("text"), QStringLiteral("{}"),
                                        QStringLiteral(R"({"style": {"fontSize": 24, "bold": false}})"));
  EXPECT_NE(a, c);
}

TEST(PictureBookEditing, SetFrameWritesTheClampedFrameInOrder) {
  const PictureBookPageElement before = stored(QStringLiteral("text"), QStringLiteral("{}"), QStringLiteral(R"({"x":1})"));
  // With width 0.5 the origin can be at most 0.5, so x 0.9 becomes 0.5, and y -1 becomes 0. The
  // payload has an "x" of its own, which must stay as it is.
  const PictureBookPageElement after = PictureBookEditing::setFrame(before, {0.9, -1, 0.5, 1}, 90);
  EXPECT_EQ(after.geometryJson,
            QStringLiteral(R"({"x":0.5,"y":0.0,"width":0.5,"height":1.0,"rotationDegrees":90.0})"));
  EXPECT_EQ(after.payloadJson, before.payloadJson);
  EXPECT_EQ(after.id, before.id);
  // JSON has no way to write infinity, so a rotation that is not finite is stored as 0.0.
  const PictureBookPageElement spun =
      PictureBookEditing::setFrame(before, {0, 0, 1, 1}, std::numeric_limits<double>::infinity());
  EXPECT_EQ(spun.geometryJson, QStringLiteral(R"({"x":0.0,"y":0.0,"width":1.0,"height":1.0,"rotationDegrees":0.0})"));
  // An element whose payload cannot be read still takes a frame.
  const PictureBookPageElement broken = stored(QStringLiteral("image"), QStringLiteral("[]"), QStringLiteral("nope"));
  EXPECT_EQ(PictureBookEditing::setFrame(broken, {0.1, 0.1, 0.2, 0.2}, 540).payloadJson, QStringLiteral("nope"));
}

TEST(PictureBookEditing, SetCropKeepsTheOtherKeysInPlace) {
  // note and sourceRef are keys the crop edit has no use for. They must survive, and the crop must
  // be replaced where it stands instead of moving to the end.
  const PictureBookPageElement image = stored(
      QStringLiteral("image"), QStringLiteral("{}"),
      QStringLiteral(R"({"note":"from the script","assetId":"a-1","crop":{"x":0,"y":0,"width":1,"height":1},"sourceRef":7})"));
  // The width of 0 is raised to the minimum of 0.01, while the other values already fit and are
  // written unchanged.
  const PictureBookPageElement after = PictureBookEditing::setCrop(image, {0.2, 0.3, 0, 0.5});
  EXPECT_EQ(after.payloadJson,
            QStringLiteral(R"({"note":"from the script","assetId":"a-1","crop":{"x":0.2,"y":0.3,"width":0.01,"height":0.5},"sourceRef":7})"));

  // The wrong element type is reported as an ArgumentError that names the argument, while an image
  // with an unreadable payload raises FormatError, as checked below.
  try {
    PictureBookEditing::setCrop(stored(QStringLiteral("text"), QStringLiteral("{}"), QStringLiteral("{}")), {});
    ADD_FAILURE() << "cropped a text block";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Must be an image."));
    EXPECT_EQ(error.field(), QStringLiteral("element"));
  }
  EXPECT_THROW(PictureBookEditing::setCrop(stored(QStringLiteral("image"), QStringLiteral("{}"), QStringLiteral("[]")), {}),
               FormatError);
}

TEST(PictureBookEditing, SetTextStyleClampsAndValidates) {
  // Starts with bold set and an extra key, so each case also shows that what the style does not
  // mention is left alone.
  const QString payload = QStringLiteral(R"({"delta":"[]","extra":true,"style":{"bold":true},"color":"#112233","alignment":"left"})");
  using Style = PictureBookEditing::TextStyle;
  struct Case {
    const char* name;
    // Fields left out mean no change: {.fontSize = 300} alone adds a size and keeps bold, the
    // colour and the alignment.
    Style style;
    const char* payload;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // A size is held between 4 and 200, so 300 gives 200.0 and 2 gives 4.0, and infinity gives 18.0
  // instead of the upper limit. A colour or alignment that is not accepted is skipped without an
  // error, and the rest is still written. Nothing is trimmed or changed in case: " #00ff00" and
  // "Center" are refused, and "#00ff00" stays in lower case.
  const Case cases[] = {
      {"size above the range", {.fontSize = 300},
       R"({"delta":"[]","extra":true,"style":{"bold":true,"fontSize":200.0},"color":"#112233","alignment":"left"})"},
      {"size below the range", {.fontSize = 2},
       R"({"delta":"[]","extra":true,"style":{"bold":true,"fontSize":4.0},"color":"#112233","alignment":"left"})"},
      {"size not finite", {.fontSize = inf},
       R"({"delta":"[]","extra":true,"style":{"bold":true,"fontSize":18.0},"color":"#112233","alignment":"left"})"},
      {"colour by name ignored, style still written", {.color = QStringLiteral("red")},
       R"({"delta":"[]","extra":true,"style":{"bold":true},"color":"#112233","alignment":"left"})"},
      {"colour with a space ignored", {.color = QStringLiteral(" #00ff00")},
       R"({"delta":"[]","extra":true,"style":{"bold":true},"color":"#112233","alignment":"left"})"},
      {"lower-case colour kept as typed", {.color = QStringLiteral("#00ff00")},
       R"({"delta":"[]","extra":true,"style":{"bold":true},"color":"#00ff00","alignment":"left"})"},
      {"flags", {.bold = false, .italic = true},
       R"({"delta":"[]","extra":true,"style":{"bold":false,"italic":true},"color":"#112233","alignment":"left"})"},
      {"alignment", {.alignment = QStringLiteral("justify")},
       R"({"delta":"[]","extra":true,"style":{"bold":true},"color":"#112233","alignment":"justify"})"},
      {"unknown alignment ignored", {.alignment = QStringLiteral("Center")},
       R"({"delta":"[]","extra":true,"style":{"bold":true},"color":"#112233","alignment":"left"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureBookPageElement after =
        PictureBookEditing::setTextStyle(stored(QStringLiteral("text"), QStringLiteral("{}"), payload), c.style);
    EXPECT_EQ(after.payloadJson, QString::fromLatin1(c.payload));
  }
  // A style of another kind starts afresh; a payload without one gains it at the end.
  EXPECT_EQ(PictureBookEditing::setTextStyle(
                stored(QStringLiteral("text"), QStringLiteral("{}"), QStringLiteral(R"({"style":"big","color":"#000000"})")),
                {.italic = true})
                .payloadJson,
            QStringLiteral(R"({"style":{"italic":true},"color":"#000000"})"));
  // Even a style with nothing set writes the style key, so the payload text can change although no
  // setting did.
  EXPECT_EQ(PictureBookEditing::setTextStyle(stored(QStringLiteral("text"), QStringLiteral("{}"), QStringLiteral("{}")), {})
                .payloadJson,
            QStringLiteral(R"({"style":{}})"));
  // Mirrors setCrop: an element of the wrong type is refused with ArgumentError, even when the
  // style asks for nothing.
  try {
    PictureBookEditing::setTextStyle(stored(QStringLiteral("image"), QStringLiteral("{}"), QStringLiteral("{}")), {});
    ADD_FAILURE() << "styled an image";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Must be text."));
  }
}

}  // namespace
}  // namespace qv::test::picture_book_element
