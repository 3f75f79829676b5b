#pragma once

// The typed values of a comic page's elements, read from and written to the JSON texts of a
// ComicElement record: the geometry ({"x", "y", "width", "height", "rotationDegrees"}) and the
// payload, whose keys depend on the element's kind. Payload keys a kind does not own are kept in
// `extra` and written back first, in their order, so a newer studio's keys survive an edit here.

#include "export/fixed_layout/comic_layout_json.h"
#include "export/fixed_layout/normalized_rect.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv {

struct ComicElement;

// Stored in ComicElement::type as "artwork", "balloon", "caption", "sfx" and "text".
enum class ComicElementType { artwork, balloon, caption, soundEffect, text };

QString comicElementTypeText(ComicElementType type);
// None for a text naming no kind.
std::optional<ComicElementType> comicElementTypeFromText(const QString& text);

// Stored in a balloon's payload by name.
enum class ComicBalloonShape { speech, thought, whisper, shout };

QString comicBalloonShapeName(ComicBalloonShape shape);
// The shape whose name is the value; any other value (none, not text, an unknown name) is speech.
ComicBalloonShape comicBalloonShapeOf(const Json* value);

struct ComicElementData {
  QString id;
  std::optional<QString> panelId;  // none on the page
  ComicElementType type = ComicElementType::artwork;
  std::int64_t sortOrder = 0;     // paint order among the page's elements
  std::int64_t readingOrder = 0;  // position in the page's reading sequence
  NormalizedRect frame;           // relative to the owning panel, or to the page
  double rotationDegrees = 0;     // always finite
  std::optional<QString> assetId;              // artwork
  std::optional<NormalizedCrop> crop;          // artwork
  std::optional<ComicBalloonShape> shape;      // balloon
  std::optional<QString> text;                 // balloon, caption, sound effect
  std::optional<QString> delta;                // text element: the JSON text of a Delta operation list
  std::optional<double> tailX;                 // balloon: fractions of the element's own box
  std::optional<double> tailY;
  JsonObjectValue style;  // lettering style; empty for artwork
  QString color = QStringLiteral("#000000");   // text element
  QString alignment = QStringLiteral("left");  // text element
  JsonObjectValue extra;  // payload keys the kind does not own, in their stored order

  // Reads a record's fields. Throws FormatError for geometry or payload that is not a JSON object
  // ("geometry must be a JSON object.", "payload must be a JSON object.") or an unknown stored type
  // ("Unsupported comic element type: <type>"); TypeError for a text key of another JSON kind.
  static ComicElementData fromStorage(const QString& id, const std::optional<QString>& panelId, const QString& type,
                                      std::int64_t sortOrder, std::int64_t readingOrder, const QString& geometryJson,
                                      const QString& payloadJson);
  static ComicElementData fromRecord(const ComicElement& record);

  // The payload object to store: the `extra` keys, then the kind's own keys.
  Json payloadJson() const;
  QString payloadText() const;
  // {"x", "y", "width", "height", "rotationDegrees"} of the clamped frame and the finite rotation.
  Json geometryJson() const;
  QString geometryText() const;

  // Every field given replaces the one held; `clearPanelId` puts the element on the page and wins
  // over a given panelId. id, type and extra never change.
  struct Changes {
    std::optional<QString> panelId{};
    bool clearPanelId = false;
    std::optional<std::int64_t> sortOrder{};
    std::optional<std::int64_t> readingOrder{};
    std::optional<NormalizedRect> frame{};
    std::optional<double> rotationDegrees{};
    std::optional<QString> assetId{};
    std::optional<NormalizedCrop> crop{};
    std::optional<JsonObjectValue> style{};
    std::optional<QString> text{};
    std::optional<QString> delta{};
    std::optional<ComicBalloonShape> shape{};
    std::optional<double> tailX{};
    std::optional<double> tailY{};
    std::optional<QString> color{};
    std::optional<QString> alignment{};
  };
  ComicElementData copyWith(const Changes& changes) const;

  // Reals compare numerically; style and extra as unordered maps.
  bool operator==(const ComicElementData&) const = default;
  std::size_t hash() const;
};

// The payload of a lettering element made from a line of script: "scriptLineId" first, and only when
// the trimmed id is not blank; the text trimmed. Throws ArgumentError("Artwork is not a script line.")
// for artwork.
Json comicScriptLinePayload(ComicElementType type, const QString& text, const std::optional<QString>& scriptLineId);

}  // namespace qv
