/*
 * Turns each proposal page into a spread record holding one page record, from the top down: spread
 * and page come first, then panels and elements that copy the ids of the records above them. Comic
 * pages are read through their panels alone, picture-book pages through their own element list.
 * Geometry, styles and payloads enter the records as JSON text, printed by one small append-only
 * writer. Children gather in local vectors and move into the page, and the page into its spread,
 * once they are complete.
 */
#include "studio/services/story_assist/story_assist_accept.h"

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/picture_book_page.h"
#include "client/protocol/definitions/picture_book_page_element.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

namespace story_assist_accept {
namespace {

// Writes one JSON object's text key by key, in the order given: a long script makes thousands of
// records, and building a JSON value for each only to print it costs more than the rest together.
class ObjectText {
 public:
  // Prints the shortest digits that read back as the same double, so 0.5 gives 0.5 and 1 gives
  // 1.0. JSON has no NaN or infinity, so those become null.
  ObjectText& number(const char* key, double value) {
    name(key);
    if (!std::isfinite(value)) {
      m_out += "null";
      return *this;
    }
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the conversion cannot run out of room.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const std::string_view digits(buffer, std::size_t(end - buffer));
    m_out += digits;
    // A value such as 1e+30 already has its "e" and must not get the suffix, which would make it
    // invalid JSON.
    if (digits.find_first_of(".e") == std::string_view::npos) m_out += ".0";  // a real reads as one
    return *this;
  }
  ObjectText& integer(const char* key, std::int64_t value) {
    name(key);
    m_out += std::to_string(value);
    return *this;
  }
  ObjectText& text(const char* key, const QString& value) {
    name(key);
    quote(value.toUtf8());
    return *this;
  }
  // The value goes in unescaped, so it must already be complete JSON: a string with its quotes, a
  // number or a whole object.
  ObjectText& raw(const char* key, std::string_view json) {
    name(key);
    m_out += json;
    return *this;
  }
  // Moves the text out, so a writer is used up after one call. The opening brace normally comes
  // with the first key; an object without keys gets both braces here.
  std::string done() {
    m_out += m_empty ? "{}" : "}";
    return std::move(m_out);
  }
  QString doneText() { return QString::fromStdString(done()); }

 private:
  // Puts the opening brace before the first key and a comma before each later one. Keys are not
  // escaped, so they must be plain names without quotes or backslashes.
  void name(const char* key) {
    m_out += m_empty ? '{' : ',';
    m_empty = false;
    m_out += '"';
    m_out += key;
    m_out += "\":";
  }
  // Escapes only what JSON demands; the bytes of multi-byte UTF-8 characters pass through
  // unchanged.
  void quote(const QByteArray& utf8) {
    m_out += '"';
    for (const char c : utf8) {
      switch (c) {
        case '"': m_out += "\\\""; break;
        case '\\': m_out += "\\\\"; break;
        case '\n': m_out += "\\n"; break;
        case '\r': m_out += "\\r"; break;
        case '\t': m_out += "\\t"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
            m_out += escaped;
          } else {
            m_out += c;
          }
      }
    }
    m_out += '"';
  }

  std::string m_out;
  bool m_empty = true;
};

// The four measures print as reals and the rotation as an integer: a width of 1 reads 1.0, the
// rotation plain 0.
QString geometryJson(const NormalizedRect& r) {
  return ObjectText()
      .number("x", r.x)
      .number("y", r.y)
      .number("width", r.width)
      .number("height", r.height)
      .integer("rotationDegrees", 0)
      .doneText();
}

// Built on the first call and shared by all later placeholders, since the default crop never
// differs.
const std::string& wholeCrop() {
  static const std::string crop = [] {
    const NormalizedCrop c = NormalizedCrop{}.clamp();
    return ObjectText().number("x", c.x).number("y", c.y).number("width", c.width).number("height", c.height).done();
  }();
  return crop;
}

// Adds nothing for an element without a source. Page and panel are written only when present, so
// text that stood under no marker gets a reference with just its kind and body.
void addSourceRef(ObjectText& payload, const ProposalElement& e) {
  if (!e.sourceRef) return;
  ObjectText ref;
  ref.text("beatKind", e.sourceRef->beatKind).text("body", e.sourceRef->body);
  if (e.sourceRef->page) ref.integer("page", *e.sourceRef->page);
  if (e.sourceRef->panel) ref.integer("panel", *e.sourceRef->panel);
  payload.raw("sourceRef", ref.done());
}

// The key is left out unless the entry really holds a string; a number or an invalid QVariant is
// not converted.
void addText(ObjectText& payload, const char* key, const ProposalElement& e, const QString& name) {
  const QVariant value = e.payload.value(name);
  if (value.typeId() == QMetaType::QString) payload.text(key, value.toString());
}

// Chooses the payload's form by the element's kind; a kind other than balloon, caption or sfx gets
// the image form. An absent text or asset id is written as an empty string, so its key is there in
// either case.
QString comicPayload(const ProposalElement& e) {
  ObjectText p;
  if (e.kind == QStringLiteral("balloon")) {
    p.raw("shape", "\"speech\"");
    p.text("text", e.text ? *e.text : QString());
    p.raw("tail", "{\"x\":0.5,\"y\":1.0}");
    p.raw("style", "{\"fontSize\":13}");
    addText(p, "speaker", e, QStringLiteral("speaker"));
  } else if (e.kind == QStringLiteral("caption")) {
    p.text("text", e.text ? *e.text : QString());
    // "bold" is the key the comic renderer and the export read.
    p.raw("style", "{\"bold\":true}");
  } else if (e.kind == QStringLiteral("sfx")) {
    // Lettered as the studio letters a new sound effect.
    p.text("text", e.text ? *e.text : QString());
    p.raw("style", "{\"fontSize\":36,\"bold\":true}");
  } else {
    p.text("assetId", e.assetId ? *e.assetId : QString());
    p.raw("crop", wholeCrop());
    addText(p, "note", e, QStringLiteral("note"));
  }
  addSourceRef(p, e);
  return p.doneText();
}

// The caller sets the record's type from the same flag, so the type and the form of the payload
// cannot disagree.
QString pictureBookPayload(const ProposalElement& e, bool image) {
  ObjectText p;
  if (image) {
    p.text("assetId", e.assetId ? *e.assetId : QString());
    p.raw("crop", wholeCrop());
    addText(p, "note", e, QStringLiteral("note"));
  } else {
    // A Delta ends with its line feed, also an empty one.
    p.text("delta", e.delta ? *e.delta : QStringLiteral("[{\"insert\":\"\\n\"}]"));
    p.raw("style", "{\"fontSize\":22}");
    p.raw("color", "\"#000000\"");
    p.raw("alignment", "\"left\"");
  }
  addSourceRef(p, e);
  return p.doneText();
}

// Spread i of the accepted pages (layout "single") with its one page, both made at `createdAt`.
template <class Spread, class Page>
std::pair<Spread, Page> spreadWithPage(const Uuid& documentId, std::size_t i, const QString& background, Timestamp createdAt) {
  Spread spread{};
  spread.documentId = documentId;
  spread.sortOrder = std::int64_t(i);
  spread.layout = QStringLiteral("single");
  spread.createdAt = createdAt;
  Page page{};
  // The spread has its id from construction, so the page can point to it before either is stored.
  page.spreadId = spread.id;
  page.sortOrder = 0;
  page.backgroundColor = background;
  page.createdAt = createdAt;
  return {std::move(spread), std::move(page)};
}

// The same for every panel.
const QString& panelStyleJson() {
  static const QString style = QStringLiteral(
      "{\"borderColor\":\"#000000\",\"borderWidth\":2,\"cornerRadius\":0,\"gutter\":8,\"clipContent\":true,"
      "\"backgroundColor\":\"#FFFFFF\"}");
  return style;
}

}  // namespace
}  // namespace story_assist_accept

using namespace story_assist_accept;

// Every record starts with a fresh random (version 4) id of its own.

std::vector<ComicBookSpread> StoryAssistAccept::comicSpreads(const ComicBookDocument& document,
                                                             const std::vector<ProposalPage>& pages, Timestamp createdAt) {
  std::vector<ComicBookSpread> spreads;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    auto [spread, page] = spreadWithPage<ComicBookSpread, ComicBookPage>(document.id, i, document.defaultBackground, createdAt);
    std::vector<ComicPanel> panels;
    std::vector<ComicElement> elements;
    std::int64_t k = 0;  // counted over the whole page
    for (std::size_t j = 0; j < pages[i].panels.size(); ++j) {
      const ProposalPanel& source = pages[i].panels[j];
      ComicPanel panel{};
      panel.pageId = page.id;
      panel.sortOrder = std::int64_t(j);
      panel.readingOrder = std::int64_t(j);
      panel.geometryJson = geometryJson(source.frame.clamp());
      panel.styleJson = panelStyleJson();
      panel.createdAt = createdAt;
      for (const ProposalElement& e : source.elements) {
        ComicElement element{};
        element.pageId = page.id;
        element.panelId = panel.id;
        element.type = e.kind;
        // Both orders run on from panel to panel: if the first panel has two elements, the second
        // panel's start at 2.
        element.sortOrder = k;
        element.readingOrder = k;
        ++k;
        // An element's frame is resolved against its panel's frame, as the record belongs to the
        // page as well as to the panel.
        element.geometryJson = geometryJson(e.frame.fromParent(source.frame));
        element.payloadJson = comicPayload(e);
        element.createdAt = createdAt;
        elements.push_back(std::move(element));
      }
      // The panel may be moved only now, after its elements have copied its id.
      panels.push_back(std::move(panel));
    }
    page.panels = std::move(panels);
    page.elements = std::move(elements);
    // The page is handed over here, so its id must have been read by the panels and elements
    // before this point.
    spread.pages = std::vector<ComicBookPage>{std::move(page)};
    spreads.push_back(std::move(spread));
  }
  return spreads;
}

std::vector<PictureBookSpread> StoryAssistAccept::pictureBookSpreads(const PictureBookDocument& document,
                                                                     const std::vector<ProposalPage>& pages,
                                                                     Timestamp createdAt) {
  std::vector<PictureBookSpread> spreads;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    auto [spread, page] =
        spreadWithPage<PictureBookSpread, PictureBookPage>(document.id, i, document.defaultBackground, createdAt);
    std::vector<PictureBookPageElement> elements;
    for (std::size_t j = 0; j < pages[i].elements.size(); ++j) {
      const ProposalElement& e = pages[i].elements[j];
      // A kind other than "image" is stored as a text block.
      const bool image = e.kind == QStringLiteral("image");
      PictureBookPageElement element{};
      element.pageId = page.id;
      element.type = image ? QStringLiteral("image") : QStringLiteral("text");
      // The list index is enough as the order here, because a picture-book page has one flat list
      // and no panels to count across.
      element.sortOrder = std::int64_t(j);
      element.geometryJson = geometryJson(e.frame.clamp());
      element.payloadJson = pictureBookPayload(e, image);
      element.createdAt = createdAt;
      elements.push_back(std::move(element));
    }
    page.elements = std::move(elements);
    spread.pages = std::vector<PictureBookPage>{std::move(page)};
    spreads.push_back(std::move(spread));
  }
  return spreads;
}

}  // namespace qv
