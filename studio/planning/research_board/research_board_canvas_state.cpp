/*
 * Edits a board's elements and connections in place and keeps selection, group frames, view and
 * host in step with each edit. The add methods build an element and hand it to _commit, which
 * appends, selects, redraws and reports it. Where an edit can change group frames,
 * _updateAllGroupBounds runs before _changed, so the host receives frames that already fit. Link
 * previews run across a wait: _checkForLinks stores the address and a placeholder, then
 * _fetchPreview finds the state and the note again before writing the reply. Selection is held as
 * ids and looked up when used, so it does not depend on where an element sits in the list.
 */
#include "studio/planning/research_board/research_board_canvas_state.h"

#include "studio/planning/research_board/board_geometry.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

const QString kLinkUrl = QStringLiteral("link_url");
const QString kLinkTitle = QStringLiteral("link_title");
const QString kLinkDescription = QStringLiteral("link_description");
const QString kLinkImage = QStringLiteral("link_image");

// Together these bound the search in addElement: at most 50 steps of 24, so 1200 units right and
// down. After that the element is placed where it stands, even on top of another.
constexpr int kMaxPlacementMoves = 50;
constexpr double kPlacementStep = 24;

// The comparisons are strict on both axes, so rectangles that merely share an edge do not overlap:
// one spanning x 0 to 200 is clear of an element starting at x = 200.
bool overlaps(const QRectF& a, const CanvasElement& e) {
  return a.x() + a.width() > e.position.x() && a.x() < e.position.x() + e.size.width() &&
         a.y() + a.height() > e.position.y() && a.y() < e.position.y() + e.size.height();
}

// Rounds up only, so a gap is never shortened; a value already on the grid stays. With the 50-unit
// step, 310 becomes 350.
double ceilToGrid(double value) { return kBoardGridStep * std::ceil(value / kBoardGridStep); }

// The page's image only when it is a web address the canvas may load.
std::optional<QString> webImageAddress(const std::optional<QString>& image) {
  if (!image) return std::nullopt;
  // Strict parsing makes a malformed address invalid instead of repairing it into something the
  // page did not send.
  const QUrl url(*image, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) return std::nullopt;
  return image;
}

}  // namespace

// Content and viewport are held by reference and must outlive this object. An empty colour list is
// replaced by one fallback colour, because the add methods read the first entry without checking.
// _alive owns only a pointer to this object, not the object itself.
ResearchBoardCanvasState::ResearchBoardCanvasState(ResearchBoardContent& content, BoardViewport& viewport,
                                                   std::vector<QRgb> groupColors)
    : _content(content),
      _viewport(viewport),
      _groupColors(groupColors.empty() ? std::vector<QRgb>{0xFF2196F3} : std::move(groupColors)),
      _alive(std::make_shared<ResearchBoardCanvasState*>(this)) {}

ResearchBoardCanvasState::~ResearchBoardCanvasState() = default;

// The result points into the content's own list, so it should not be kept across an edit that adds
// or removes elements.
const CanvasElement* ResearchBoardCanvasState::toolbarElement() const {
  return _toolbarElementId ? _content.find(*_toolbarElementId) : nullptr;
}

// Does not redraw; _commit and centerNextMatch call stateChanged afterwards.
void ResearchBoardCanvasState::selectElement(const QString& id) {
  _toolbarElementId = id;
  _selectedIds = QStringList{id};
}

void ResearchBoardCanvasState::setConnectingFromId(std::optional<QString> id) {
  _connectingFromId = std::move(id);
  _viewport.stateChanged();
}

void ResearchBoardCanvasState::setGroupColors(std::vector<QRgb> colors) {
  // Ignoring an empty list keeps _groupColors.front() valid for the next group or shape.
  if (!colors.empty()) _groupColors = std::move(colors);
}

void ResearchBoardCanvasState::_changed() {
  if (onChanged) onChanged(_content);
}

void ResearchBoardCanvasState::_commit(CanvasElement element, bool updateGroups) {
  // Copied first, because the move on the next line leaves the element's own id unusable.
  const QString id = element.id;
  _content.elements.push_back(std::move(element));
  selectElement(id);
  _viewport.stateChanged();
  if (updateGroups) _updateAllGroupBounds();
  _changed();
}

void ResearchBoardCanvasState::revealElement(const QString& id) {
  const auto size = _viewport.laidOutSize();
  const CanvasElement* element = _content.find(id);
  // Before the first layout there is no size to pan within, so an early call is dropped, not
  // remembered.
  if (!size || !element) return;
  const CanvasView now = CanvasView::fromTransform(_viewport.viewTransform());
  const CanvasView shown = now.revealing(element->rect(), *size, 24);
  if (!(shown == now)) _viewport.setViewTransform(shown.transform());
}

// Tries the wanted place, then steps diagonally until nothing collides. With a 200 by 100 note
// already at (100, 100), a new note asked for there is still covered after four steps (y = 196)
// and comes free after the fifth, at (220, 220).
void ResearchBoardCanvasState::addElement(ElementType type, QPointF position) {
  const bool group = type == ElementType::group;
  const QSizeF size(200, group ? 150 : kNoteHeight);
  QRectF candidate(position, size);
  for (int moves = 0; moves < kMaxPlacementMoves; ++moves) {
    // Group frames are not obstacles, so a note can land inside one, and a new group may cover
    // another group but steps away from notes and cards.
    const bool collides = std::any_of(_content.elements.begin(), _content.elements.end(), [&](const CanvasElement& e) {
      return e.type != ElementType::group && overlaps(candidate, e);
    });
    if (!collides) break;
    candidate.translate(kPlacementStep, kPlacementStep);
  }
  QString text;
  if (type == ElementType::text) text = QStringLiteral("New Note");
  if (group) text = QStringLiteral("New Group");
  _commit(CanvasElement(newBoardId(), type, candidate.topLeft(), size, text, std::nullopt,
                        group ? std::optional<QRgb>(_groupColors.front()) : std::nullopt),
          true);
}

void ResearchBoardCanvasState::addImageElement(std::optional<QPointF> position, const QString& imageUrl) {
  ElementProperties properties;
  properties.setString(QStringLiteral("image_url"), imageUrl);
  _commit(CanvasElement(newBoardId(), ElementType::image, _snapPos(position.value_or(_viewportCenterScene())),
                        QSizeF(320, 240), {}, std::nullopt, std::nullopt, std::move(properties)),
          false);
}

void ResearchBoardCanvasState::addShapeElement(const QString& shape, std::optional<QPointF> position) {
  // Lines and arrows get a flat box 24 high; any other shape name gets 160 by 120.
  const bool thin = shape == u"line" || shape == u"arrow";
  ElementProperties properties;
  properties.setString(QStringLiteral("shape"), shape);
  _commit(CanvasElement(newBoardId(), ElementType::shape, _snapPos(position.value_or(_viewportCenterScene())),
                        thin ? QSizeF(200, 24) : QSizeF(160, 120), {}, std::nullopt, _groupColors.front(),
                        std::move(properties)),
          false);
}

void ResearchBoardCanvasState::addEntityLinkElement(const EntityLinkTarget& target, std::optional<QPointF> position) {
  _commit(CanvasElement(newBoardId(), ElementType::entityLink, _snapPos(position.value_or(_viewportCenterScene())),
                        QSizeF(250, 64), {}, std::nullopt, std::nullopt, target.toProperties()),
          false);
}

void ResearchBoardCanvasState::_addConnection(const QString& fromId, const QString& toId) {
  if (fromId == toId) return;
  const bool joined =
      std::any_of(_content.connections.begin(), _content.connections.end(), [&](const CanvasConnection& c) {
        return (c.fromId == fromId && c.toId == toId) || (c.fromId == toId && c.toId == fromId);
      });
  if (joined) return;
  _content.connections.push_back(CanvasConnection{newBoardId(), fromId, toId, {}, std::nullopt});
  // Only a newly made connection ends the connecting state; both early returns above leave it as
  // it was.
  _connectingFromId.reset();
  _viewport.stateChanged();
  _changed();
}

void ResearchBoardCanvasState::autoArrange() {
  auto& elements = _content.elements;
  // Items: groups that sit in no group, then loose elements, in board order. Everything inside a
  // group, nested groups included, moves with it.
  std::vector<std::size_t> items;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].type == ElementType::group && !elements[i].groupId) items.push_back(i);
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].type != ElementType::group && !elements[i].groupId) items.push_back(i);
  }
  // Reading order: top to bottom, then left to right. The stable sort lets items at exactly the
  // same position keep the order collected above, groups before loose elements.
  std::stable_sort(items.begin(), items.end(), [&](std::size_t a, std::size_t b) {
    const QPointF pa = elements[a].position, pb = elements[b].position;
    return pa.y() < pb.y() || (pa.y() == pb.y() && pa.x() < pb.x());
  });

  QHash<QString, std::vector<std::size_t>> byGroup;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].groupId) byGroup[*elements[i].groupId].push_back(i);
  }
  // Walks nested groups with a stack instead of recursion. The visited set starts with the outer
  // group, which the caller moves itself, and it stops groups that contain each other from looping
  // forever or being shifted twice.
  const auto moveDescendants = [&](const QString& groupId, QPointF shift) {
    QSet<QString> visited{groupId};
    std::vector<QString> stack{groupId};
    while (!stack.empty()) {
      const QString id = std::move(stack.back());
      stack.pop_back();
      for (std::size_t member : byGroup.value(id)) {
        CanvasElement& e = elements[member];
        if (e.type == ElementType::group) {
          if (visited.contains(e.id)) continue;
          visited.insert(e.id);
          stack.push_back(e.id);
        }
        e.position += shift;
      }
    }
  };

  double cursorX = 100, cursorY = 100, rowHeight = 0;
  for (std::size_t index : items) {
    CanvasElement& item = elements[index];
    const double w = item.size.width(), h = item.size.height();
    // The first test lets an item wider than the row stand alone instead of wrapping again from an
    // empty row. For widths 600, 600 and 400, all 120 high, the first two land at x = 100 and 750;
    // the third would reach 1800, so it starts a row at y = 300 (270 rounded up).
    if (cursorX > 100 && cursorX + w > 1500) {
      cursorY = ceilToGrid(cursorY + rowHeight + 50);
      cursorX = 100;
      rowHeight = 0;
    }
    // Taken before the position is overwritten, since the group's members need the same shift.
    const QPointF shift = QPointF(cursorX, cursorY) - item.position;
    item.position = QPointF(cursorX, cursorY);
    if (item.type == ElementType::group) moveDescendants(item.id, shift);
    cursorX = ceilToGrid(cursorX + w + 50);
    rowHeight = std::max(rowHeight, h);
  }
  _viewport.stateChanged();
  _updateAllGroupBounds();
  _changed();
}

void ResearchBoardCanvasState::_updateAllGroupBounds() {
  const auto bounds = computeGroupBounds(_content.elements);
  if (bounds.isEmpty()) return;
  for (CanvasElement& element : _content.elements) {
    if (element.type != ElementType::group) continue;
    const auto frame = bounds.constFind(element.id);
    // A group without a computed frame keeps its position and size.
    if (frame == bounds.cend()) continue;
    element.position = frame->position;
    element.size = frame->size;
  }
}

// A blank query matches everything, and shapes match any query because they carry no text to
// compare. An entity link without a stored title matches no query.
bool ResearchBoardCanvasState::_matchesSearch(const CanvasElement& element) const {
  const QString q = searchQuery.trimmed().toLower();
  if (q.isEmpty()) return true;
  switch (element.type) {
    case ElementType::shape: return true;
    case ElementType::entityLink:
      return element.properties.string(QStringLiteral("entityTitle")).value_or(QString()).toLower().contains(q);
    default: return element.content.toLower().contains(q);
  }
}

// The argument only decides whether to step at all; matching reads searchQuery, which has to hold
// the same text by then.
void ResearchBoardCanvasState::centerNextMatch(const QString& query) {
  if (query.trimmed().isEmpty()) return;
  std::vector<const CanvasElement*> matches;
  for (const CanvasElement& e : _content.elements) {
    if (e.type != ElementType::group && _matchesSearch(e)) matches.push_back(&e);
  }
  if (matches.empty()) return;
  std::size_t index = 0;
  if (_toolbarElementId) {
    const auto it = std::find_if(matches.begin(), matches.end(),
                                 [&](const CanvasElement* e) { return e->id == *_toolbarElementId; });
    // Wraps round: with three matches and the toolbar on the last, (2 + 1) % 3 gives the first. A
    // toolbar element that is no match also leads to the first.
    if (it != matches.end()) index = (std::size_t(it - matches.begin()) + 1) % matches.size();
  }
  // A copy, so centring does not depend on the list staying untouched during the redraw call.
  const CanvasElement match = *matches[index];
  selectElement(match.id);
  _viewport.stateChanged();
  _centerOnElement(match);
}

void ResearchBoardCanvasState::_centerOnElement(const CanvasElement& element) {
  const auto size = _viewport.laidOutSize();
  if (!size) return;
  _viewport.setViewTransform(
      CanvasView::fromTransform(_viewport.viewTransform()).centredOn(element.rect(), *size).transform());
}

// Inverts the view's mapping, scene point times scale plus offset. For an 800 by 600 view with
// offset (100, 50) and scale 2 the middle is (150, 125). Without a layout or a positive scale it
// falls back to a fixed point, which also avoids dividing by zero.
QPointF ResearchBoardCanvasState::_viewportCenterScene() const {
  const auto size = _viewport.laidOutSize();
  if (!size) return QPointF(200, 200);
  const QTransform t = _viewport.viewTransform();
  const double s = canvasScaleOf(t);
  if (s <= 0) return QPointF(200, 200);
  return (QPointF(size->width() / 2, size->height() / 2) - QPointF(t.dx(), t.dy())) / s;
}

QPointF ResearchBoardCanvasState::_snapPos(QPointF point) const {
  return snapToGrid ? snapToBoardGrid(point) : point;
}

void ResearchBoardCanvasState::_checkForLinks(const QString& elementId, const QString& text) {
  static const QRegularExpression kWebAddress(
      // The host may name a port ("localhost:8080"): without it the card would be read from another page.
      QStringLiteral("(https?|ftp)://([-A-Z0-9.]+)(?::[0-9]{1,5})?(/[-A-Z0-9+&@#/%=~_|!:,.;]*)?(\\?[A-Z0-9+&@#/%=~_|!:,.;]*)?"),
      QRegularExpression::CaseInsensitiveOption);
  CanvasElement* element = _content.find(elementId);
  if (!element) return;
  ElementProperties& properties = element->properties;
  const QRegularExpressionMatch match = kWebAddress.match(text);
  if (!match.hasMatch()) {
    // The stored address marks a note as having a preview, so ordinary typing in a note without
    // one ends here with no redraw or report.
    if (!properties.contains(kLinkUrl)) return;
    for (const QString& key : {kLinkUrl, kLinkTitle, kLinkDescription, kLinkImage}) properties.remove(key);
    element->size.setHeight(kNoteHeight);
    _viewport.stateChanged();
    _updateAllGroupBounds();
    _changed();
    return;
  }
  const QString url = match.captured(0);
  // Edits elsewhere in the note leave the address the same and must not fetch again.
  if (properties.string(kLinkUrl) == url) return;
  properties.setString(kLinkUrl, url);
  properties.setString(kLinkTitle, QStringLiteral("Loading preview..."));
  properties.setString(kLinkDescription, url);
  element->size.setHeight(kLinkPreviewHeight);
  _viewport.stateChanged();
  // The task is not kept, so all it needs after the wait goes in by value, and the weak handle
  // does not prolong this object's life.
  if (fetchLinkPreview) _fetchPreview(_alive, fetchLinkPreview, elementId, url);
}

// Static, so that nothing reaches the state through an implicit this after the wait, when it may
// already be destroyed.
QCoro::Task<void> ResearchBoardCanvasState::_fetchPreview(std::weak_ptr<ResearchBoardCanvasState*> alive,
                                                          LinkPreviewFetch fetch, QString elementId, QString url) {
  std::optional<LinkMetadata> reply;
  bool failed = false;
  // Covers both a fetch that throws when called and one that fails while awaited.
  try {
    auto call = fetch(url);
    reply = co_await std::move(call);
  } catch (...) {
    failed = true;
  }
  // Locking proves the state still exists but does not keep it alive; that is enough because no
  // further wait follows.
  const auto owner = alive.lock();
  if (!owner) co_return;  // the canvas is gone
  ResearchBoardCanvasState& self = **owner;
  CanvasElement* element = self._content.find(elementId);
  // A reply for an address the note no longer holds is dropped.
  if (!element || element->properties.string(kLinkUrl) != url) co_return;
  ElementProperties& properties = element->properties;
  if (failed) {
    properties.setString(kLinkTitle, QStringLiteral("Preview unavailable"));
    self._viewport.stateChanged();
    self._updateAllGroupBounds();
    co_return;
  }
  if (!reply) co_return;
  properties.setString(kLinkTitle, reply->title.value_or(QStringLiteral("No Title")));
  properties.setString(kLinkDescription, reply->description.value_or(url));
  if (const auto image = webImageAddress(reply->image)) {
    properties.setString(kLinkImage, *image);
  } else {
    // Without this, the picture from the note's previous address would stay beside the new title.
    properties.remove(kLinkImage);
  }
  self._viewport.stateChanged();
  self._updateAllGroupBounds();
  self._changed();
}

}  // namespace qv
