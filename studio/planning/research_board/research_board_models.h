#pragma once

// A research board's document: notes, images, shapes, groups and entity links on a 40000 × 40000
// scene, joined by connections. It is kept as one JSON text in the board record's "content", which
// the server stores unchanged and the project export reads.

#include "platform/json/json_fwd.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

// Stored by index: the order never changes.
enum class ElementType { text = 0, image = 1, shape = 2, group = 3, entityLink = 4 };

// The side of the board scene in scene units; element sizes stay within 1 … this.
inline constexpr double kBoardSceneExtent = 40000;

// The kind-specific values of an element: a JSON object whose keys keep their order. Copies are
// deep, so an element never shares its values with another element or with the text it was read
// from.
class ElementProperties {
 public:
  ElementProperties();
  explicit ElementProperties(const Json& object);  // throws TypeError unless `object` is an object
  ElementProperties(const ElementProperties& other);
  ElementProperties(ElementProperties&& other) noexcept;
  ElementProperties& operator=(const ElementProperties& other);
  ElementProperties& operator=(ElementProperties&& other) noexcept;
  ~ElementProperties();

  bool isEmpty() const;
  bool contains(const QString& key) const;
  QStringList keys() const;
  // The value when it is a string; none for a missing key or another kind of value.
  std::optional<QString> string(const QString& key) const;
  // Whether the value is JSON true.
  bool isTrue(const QString& key) const;
  void setString(const QString& key, const QString& value);
  void setBool(const QString& key, bool value);
  void remove(const QString& key);

  const Json& json() const { return *_json; }
  Json& json() { return *_json; }

  bool operator==(const ElementProperties& other) const;

 private:
  std::unique_ptr<Json> _json;
};

struct CanvasElement {
  QString id;
  ElementType type = ElementType::text;
  QPointF position;  // top-left corner
  QSizeF size;
  QString content;                // a note's text, a group's title
  std::optional<QString> groupId;  // the group holding this element
  std::optional<QRgb> color;       // ARGB; none means the theme's primary colour
  ElementProperties properties;

  CanvasElement() = default;
  CanvasElement(QString id, ElementType type, QPointF position, QSizeF size, QString content = {},
                std::optional<QString> groupId = std::nullopt, std::optional<QRgb> color = std::nullopt,
                ElementProperties properties = {});

  QRectF rect() const { return QRectF(position, size); }
  QPointF center() const { return position + QPointF(size.width() / 2, size.height() / 2); }

  // Throws FormatError or TypeError, naming the key, when the object is not an element.
  static CanvasElement fromJson(const Json& object);
  Json toJson() const;

  bool operator==(const CanvasElement& other) const = default;
};

struct CanvasConnection {
  QString id;
  QString fromId;
  QString toId;
  QString label;
  std::optional<QRgb> color;

  static CanvasConnection fromJson(const Json& object);
  Json toJson() const;

  bool operator==(const CanvasConnection& other) const = default;
};

struct ResearchBoardContent {
  std::vector<CanvasElement> elements;        // board order
  std::vector<CanvasConnection> connections;  // creation order

  static ResearchBoardContent empty() { return {}; }

  // {"elements": [...], "connections": [...]}, numbers in their shortest form with ".0" on whole ones.
  QString serialize() const;
  // The empty text gives an empty board. Anything that is not a whole, well-formed board throws a
  // FormatError whose message says what is wrong; no partial board is ever returned.
  static ResearchBoardContent deserialize(const QString& text);

  CanvasElement* find(const QString& id);
  const CanvasElement* find(const QString& id) const;

  bool operator==(const ResearchBoardContent& other) const = default;
};

// A new random id (UUID version 4, lower-case canonical text) for an element or a connection.
QString newBoardId();

// A colour as stored: 0xAARRGGBB from the colour's channels rounded to the nearest of 0 … 255.
QRgb boardColorValue(const QColor& color);

}  // namespace qv
