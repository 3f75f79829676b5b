#include "studio/services/story_assist/story_assist_accept.h"

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/picture_book_page.h"
#include "client/protocol/definitions/picture_book_page_element.h"
#include "platform/json/json.h"

namespace qv {

namespace story_assist_accept {
namespace {

QString text(const Json& j) { return QString::fromUtf8(dumpJson(j)); }

QString geometryJson(const NormalizedRect& r) {
  Json j = Json::object();
  j["x"] = r.x;
  j["y"] = r.y;
  j["width"] = r.width;
  j["height"] = r.height;
  j["rotationDegrees"] = 0;
  return text(j);
}

Json wholeCrop() { return NormalizedCrop{}.clamp().toJson(); }

void addSourceRef(Json& payload, const ProposalElement& e) {
  if (e.sourceRef) payload["sourceRef"] = e.sourceRef->toJson();
}

void addNote(Json& payload, const ProposalElement& e) {
  const QVariant note = e.payload.value(QStringLiteral("note"));
  if (note.typeId() == QMetaType::QString) payload["note"] = note.toString().toStdString();
}

QString comicPayload(const ProposalElement& e) {
  Json p = Json::object();
  if (e.kind == QStringLiteral("balloon")) {
    p["shape"] = "speech";
    p["text"] = e.text.value_or(QString()).toStdString();
    p["tail"] = Json{{"x", 0.5}, {"y", 1.0}};
    p["style"] = Json{{"fontSize", 13}};
    const QVariant speaker = e.payload.value(QStringLiteral("speaker"));
    if (speaker.typeId() == QMetaType::QString) p["speaker"] = speaker.toString().toStdString();
  } else if (e.kind == QStringLiteral("caption")) {
    p["text"] = e.text.value_or(QString()).toStdString();
    // "bold" is the key the comic renderer and the export read.
    p["style"] = Json{{"bold", true}};
  } else {
    p["assetId"] = e.assetId.value_or(QString()).toStdString();
    p["crop"] = wholeCrop();
    addNote(p, e);
  }
  addSourceRef(p, e);
  return text(p);
}

QString pictureBookPayload(const ProposalElement& e, bool image) {
  Json p = Json::object();
  if (image) {
    p["assetId"] = e.assetId.value_or(QString()).toStdString();
    p["crop"] = wholeCrop();
    addNote(p, e);
  } else {
    // A Delta ends with its line feed, also an empty one.
    p["delta"] = e.delta.value_or(QStringLiteral("[{\"insert\":\"\\n\"}]")).toStdString();
    p["style"] = Json{{"fontSize", 22}};
    p["color"] = "#000000";
    p["alignment"] = "left";
  }
  addSourceRef(p, e);
  return text(p);
}

QString panelStyleJson() {
  Json s = Json::object();
  s["borderColor"] = "#000000";
  s["borderWidth"] = 2;
  s["cornerRadius"] = 0;
  s["gutter"] = 8;
  s["clipContent"] = true;
  s["backgroundColor"] = "#FFFFFF";
  return text(s);
}

}  // namespace
}  // namespace story_assist_accept

using namespace story_assist_accept;

std::vector<ComicBookSpread> StoryAssistAccept::comicSpreads(const ComicBookDocument& document,
                                                             const std::vector<ProposalPage>& pages, Timestamp createdAt) {
  std::vector<ComicBookSpread> spreads;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    ComicBookSpread spread{};
    spread.id = Uuid::mint();
    spread.documentId = document.id;
    spread.sortOrder = std::int64_t(i);
    spread.layout = QStringLiteral("single");
    spread.createdAt = createdAt;
    ComicBookPage page{};
    page.id = Uuid::mint();
    page.spreadId = spread.id;
    page.sortOrder = 0;
    page.backgroundColor = document.defaultBackground;
    page.createdAt = createdAt;
    std::vector<ComicPanel> panels;
    std::vector<ComicElement> elements;
    std::int64_t k = 0;  // counted over the whole page
    for (std::size_t j = 0; j < pages[i].panels.size(); ++j) {
      const ProposalPanel& source = pages[i].panels[j];
      ComicPanel panel{};
      panel.id = Uuid::mint();
      panel.pageId = page.id;
      panel.sortOrder = std::int64_t(j);
      panel.readingOrder = std::int64_t(j);
      panel.geometryJson = geometryJson(source.frame.clamp());
      panel.styleJson = panelStyleJson();
      panel.createdAt = createdAt;
      for (const ProposalElement& e : source.elements) {
        ComicElement element{};
        element.id = Uuid::mint();
        element.pageId = page.id;
        element.panelId = panel.id;
        element.type = e.kind;
        element.sortOrder = k;
        element.readingOrder = k;
        ++k;
        element.geometryJson = geometryJson(e.frame.fromParent(source.frame));
        element.payloadJson = comicPayload(e);
        element.createdAt = createdAt;
        elements.push_back(std::move(element));
      }
      panels.push_back(std::move(panel));
    }
    page.panels = std::move(panels);
    page.elements = std::move(elements);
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
    PictureBookSpread spread{};
    spread.id = Uuid::mint();
    spread.documentId = document.id;
    spread.sortOrder = std::int64_t(i);
    spread.layout = QStringLiteral("single");
    spread.createdAt = createdAt;
    PictureBookPage page{};
    page.id = Uuid::mint();
    page.spreadId = spread.id;
    page.sortOrder = 0;
    page.backgroundColor = document.defaultBackground;
    page.createdAt = createdAt;
    std::vector<PictureBookPageElement> elements;
    for (std::size_t j = 0; j < pages[i].elements.size(); ++j) {
      const ProposalElement& e = pages[i].elements[j];
      const bool image = e.kind == QStringLiteral("image");
      PictureBookPageElement element{};
      element.id = Uuid::mint();
      element.pageId = page.id;
      element.type = image ? QStringLiteral("image") : QStringLiteral("text");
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
