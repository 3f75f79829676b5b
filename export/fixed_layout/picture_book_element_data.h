#pragma once

// The typed, read-only view of one stored picture-book element: its frame and rotation from the
// geometry JSON ({"x", "y", "width", "height", "rotationDegrees"}), and from the payload either the
// illustration shown with its crop ({"assetId", "crop"}) or the text block's rich text and style
// ({"delta", "style", "color", "alignment"}). The canvas, the inspector and the spread thumbnails
// read elements through it and show one that cannot be read as unreadable.

#include "export/fixed_layout/comic_layout_json.h"
#include "export/fixed_layout/normalized_rect.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv {

struct PictureBookPageElement;

// The words a new text block starts with. A block whose text is still only these words is the
// author's reminder, not the story: the print PDF and the EPUB leave it out.
inline const QString kPictureBookTextPlaceholder = QStringLiteral("Type your story here");
// Whether a text block's plain text is only the placeholder (blanks around it aside).
inline bool isPictureBookTextPlaceholder(const QString& plainText) {
  return plainText.trimmed() == kPictureBookTextPlaceholder;
}

struct PictureBookElementData {
  QString id;
  QString type;  // "image" or "text"
  std::int64_t sortOrder = 0;
  NormalizedRect frame;  // clamped
  double rotationDegrees = 0;  // finite, not range-limited
  std::optional<QString> assetId;       // image: "" when missing
  std::optional<NormalizedCrop> crop;   // image: the whole picture when missing
  std::optional<QString> delta;         // text: the Delta JSON text, "[]" when missing
  JsonObjectValue style;                // text: "fontSize", "bold", "italic"
  QString color = QStringLiteral("#000000");
  QString alignment = QStringLiteral("left");

  // Throws FormatError for geometry or payload that is not a JSON object ("geometry must be a JSON
  // object.", "payload must be a JSON object."), a type other than exactly "image" or "text"
  // ("Unsupported picture-book element: <type>"), and a known payload key holding another kind of
  // value than it should (a number as the asset id, a list as the delta).
  static PictureBookElementData fromStorage(const QString& id, const QString& type, std::int64_t sortOrder,
                                            const QString& geometryJson, const QString& payloadJson);
  static PictureBookElementData fromRecord(const PictureBookPageElement& element);

  bool isImage() const { return type == QLatin1String("image"); }
  bool isText() const { return type == QLatin1String("text"); }
  // The style's "fontSize" when it is a number, else 18; not clamped.
  double fontSize() const;
  bool bold() const;
  bool italic() const;

  // Equal when every field is: frames and crops by their numbers, the style ignoring key order.
  bool operator==(const PictureBookElementData&) const = default;
  // Agrees with ==: a style hashes alike whatever its key order.
  std::size_t hash() const;
};

// "#" and exactly six hexadecimal digits, nothing around them.
bool isHexColor(const QString& text);

}  // namespace qv
