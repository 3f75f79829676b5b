// The research-board canvas state's view, selection, dragging, menus and deleting.

#include "studio/planning/research_board/entity_link_picker.h"
#include "studio/planning/research_board/research_board_canvas_state.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The label colour of the "Remove from Group" menu entry, opaque and in ARGB order.
constexpr QRgb kDangerColor = 0xFF8A4A4Au;

}  // namespace

// --- The view -------------------------------------------------------------------------------------

double ResearchBoardCanvasState::scale() const { return canvasScaleOf(_viewport.viewTransform()); }

// Reads the view from the viewport's transform on each call, so no second copy of the zoom can
// drift from what is drawn. Does nothing until the viewport has a laid-out size, and sets no
// transform when the step leaves the view unchanged.
void ResearchBoardCanvasState::zoomBy(double factor) {
  const auto size = _viewport.laidOutSize();
  if (!size) return;
  const CanvasView now = CanvasView::fromTransform(_viewport.viewTransform());
  const CanvasView next = now.zoomedBy(factor, *size, viewLimits());
  if (next == now) return;
  _viewport.setViewTransform(next.transform());
}

// Fits the rectangles of all elements, group frames included. An empty board passes an empty list
// of boxes.
void ResearchBoardCanvasState::fitToView() {
  const auto size = _viewport.laidOutSize();
  if (!size) return;
  std::vector<QRectF> boxes;
  boxes.reserve(_content.elements.size());
  for (const CanvasElement& e : _content.elements) boxes.push_back(e.rect());
  _viewport.setViewTransform(CanvasView::fitting(boxes, *size, viewLimits(), CanvasView{}).transform());
}

// Recomputes the group frames and compares them with the rectangles they had before. The redraw
// and the change report happen only when a frame really differs, so opening a board whose frames
// already fit does not count as an edit. Returns whether one did.
bool ResearchBoardCanvasState::fixGroupFramesOnOpen() {
  QHash<QString, QRectF> before;
  for (const CanvasElement& e : _content.elements) {
    if (e.type == ElementType::group) before.insert(e.id, e.rect());
  }
  _updateAllGroupBounds();
  const bool moved = std::any_of(_content.elements.begin(), _content.elements.end(), [&](const CanvasElement& e) {
    return e.type == ElementType::group && before.value(e.id) != e.rect();
  });
  if (!moved) return false;
  _viewport.stateChanged();
  _changed();
  return true;
}

// --- Selection --------------------------------------------------------------------------------------

void ResearchBoardCanvasState::startEditingNote(const QString& id) {
  _editingNoteId = id;
  _viewport.stateChanged();
}

void ResearchBoardCanvasState::setGroupTitle(const QString& id, const QString& text) {
  CanvasElement* group = _content.find(id);
  if (!group) return;
  group->content = text;
  // The toolbar's title text is a separate copy, so it has to follow when this group is the one
  // the toolbar shows.
  if (_toolbarElementId == id) _titleText = text;
  _changed();
}

// Returns true only when the state flips; repeated reports of the same state cause no redraw.
bool ResearchBoardCanvasState::setShiftDown(bool down) {
  if (down == _isShiftDown) return false;
  _isShiftDown = down;
  _viewport.stateChanged();
  return true;
}

// First in content order, not in the order of selecting. The pointer leads into the content, so it
// must not be kept across adding or deleting elements.
const CanvasElement* ResearchBoardCanvasState::_firstSelected() const {
  for (const CanvasElement& e : _content.elements) {
    if (_selectedIds.contains(e.id)) return &e;
  }
  return nullptr;
}

// The toolbar's element is shown as selected even when it is missing from the selected ids.
bool ResearchBoardCanvasState::isSelectedForDisplay(const CanvasElement& element) const {
  return _selectedIds.contains(element.id) || _toolbarElementId == element.id;
}

// A tap has three outcomes: it completes a pending connection, toggles the element in the
// selection (with Shift), or makes it the only selected element. The element that ends up selected
// also receives the toolbar.
void ResearchBoardCanvasState::tapElement(const QString& id, bool shiftHeld) {
  const CanvasElement* element = _content.find(id);
  if (!element) return;
  if (_connectingFromId) {
    // Copied because a reference to the member would dangle if _connectingFromId were cleared
    // while the connection is being added.
    const QString from = *_connectingFromId;
    _addConnection(from, id);
    return;
  }
  if (shiftHeld) {
    if (_selectedIds.contains(id)) {
      _selectedIds.removeAll(id);
      if (isCard(element->type) && _editingNoteId == id) _editingNoteId.reset();
      // After a Shift tap deselects an element, the toolbar passes to the first one still
      // selected, or disappears when none is left.
      const CanvasElement* first = _firstSelected();
      _toolbarElementId = first ? std::optional<QString>(first->id) : std::nullopt;
      _viewport.stateChanged();
      return;
    }
    _selectedIds.append(id);
  } else {
    // Has to be read before _toolbarElementId is set further down, since it tells a second tap on
    // the same group from a first one. Without the early return, _titleText would be overwritten
    // with the stored content.
    const bool carriesToolbar = _toolbarElementId == id;
    _selectedIds = QStringList{id};
    if (element->type == ElementType::group && carriesToolbar) {
      _viewport.stateChanged();  // the title keeps what is being typed
      return;
    }
  }
  _toolbarElementId = id;
  // Tapping another card ends the note edit; tapping the note being edited keeps it open.
  if (isCard(element->type) && _editingNoteId && *_editingNoteId != id) _editingNoteId.reset();
  if (element->type == ElementType::group) _titleText = element->content;
  _viewport.stateChanged();
}

void ResearchBoardCanvasState::tapEmptyCanvas() {
  _toolbarElementId.reset();
  _selectedIds.clear();
  _connectingFromId.reset();
  _editingNoteId.reset();
  _viewport.stateChanged();
}

void ResearchBoardCanvasState::escape() {
  _toolbarElementId.reset();
  _selectedIds.clear();
  _connectingFromId.reset();
  _viewport.stateChanged();
}

// Both corners start at the same point, so marqueeRect() has a value, though an empty one, from
// the first redraw.
void ResearchBoardCanvasState::marqueeDown(QPointF scenePoint) {
  _marqueeStart = _marqueeEnd = scenePoint;
  _isMarqueeActive = true;
  _viewport.stateChanged();
}

void ResearchBoardCanvasState::marqueeMove(QPointF scenePoint) {
  if (!_isMarqueeActive) return;
  _marqueeEnd = scenePoint;
  _viewport.stateChanged();
}

std::optional<QRectF> ResearchBoardCanvasState::marqueeRect() const {
  if (!_isMarqueeActive || !_marqueeStart || !_marqueeEnd) return std::nullopt;
  // Normalized because the drag may run up or left, which would give a negative width or height.
  return QRectF(*_marqueeStart, *_marqueeEnd).normalized();
}

// Replaces the selection with the elements the marquee overlaps, even partly, and gives the
// toolbar to the first of them. A marquee that meets nothing leaves nothing selected.
void ResearchBoardCanvasState::marqueeUp() {
  if (!_isMarqueeActive) return;
  // Copied first, because marqueeCancel() clears both corners.
  const std::optional<QPointF> start = _marqueeStart, end = _marqueeEnd;
  marqueeCancel();
  if (!start || !end) return;
  const QRectF r = QRectF(*start, *end).normalized();
  // A Shift click without a drag is the tap's.
  if (r.width() < 4 && r.height() < 4) return;
  _selectedIds.clear();
  for (const CanvasElement& e : _content.elements) {
    // The comparisons are strict, so touching edges do not count. For an element spanning x 100 to
    // 300, a marquee ending at x 100 misses it and one ending at 101 can select it.
    if (r.right() > e.position.x() && r.left() < e.position.x() + e.size.width() && r.bottom() > e.position.y() &&
        r.top() < e.position.y() + e.size.height()) {
      _selectedIds.append(e.id);
    }
  }
  const CanvasElement* first = _firstSelected();
  _toolbarElementId = first ? std::optional<QString>(first->id) : std::nullopt;
  _viewport.stateChanged();
}

void ResearchBoardCanvasState::marqueeCancel() {
  _isMarqueeActive = false;
  _marqueeStart.reset();
  _marqueeEnd.reset();
  _viewport.stateChanged();
}

// --- Dragging ----------------------------------------------------------------------------------------

void ResearchBoardCanvasState::_startElementDrag(const QString& id) {
  const CanvasElement* element = _content.find(id);
  if (!element) return;
  _dragStartPos = element->position;
  _dragDelta = QPointF();
  _groupDragStarts.clear();
  if (_selectedIds.size() > 1 && _selectedIds.contains(id)) {
    for (const CanvasElement& e : _content.elements) {
      if (_selectedIds.contains(e.id)) _groupDragStarts.insert(e.id, e.position);
    }
  }
}

void ResearchBoardCanvasState::_moveDescendants(const QString& groupId, QPointF move, const QSet<QString>& skip) {
  // Every level below the group moves with it; an element in `skip` moves by itself and takes its
  // own members along. A chain of groups that loops is walked once.
  QSet<QString> visited{groupId};
  // Groups still to be walked. If group A holds group B and B holds a card, A's turn moves B and
  // pushes it, and B's turn moves the card. Each turn passes over all elements.
  std::vector<QString> stack{groupId};
  while (!stack.empty()) {
    const QString current = std::move(stack.back());
    stack.pop_back();
    for (CanvasElement& e : _content.elements) {
      if (e.groupId != current || skip.contains(e.id) || visited.contains(e.id)) continue;
      visited.insert(e.id);
      // Members get the group's own displacement without being snapped themselves, which keeps
      // their offsets to the group.
      e.position += move;
      if (e.type == ElementType::group) stack.push_back(e.id);
    }
  }
}

// Applies one pointer step to the dragged element, or to the whole selection when it is part of
// one, then refreshes the guides and group frames and reports the change.
void ResearchBoardCanvasState::_updateElementPosition(const QString& id, QPointF delta) {
  CanvasElement* element = _content.find(id);
  if (!element) return;
  // The unsnapped deltas are summed and the position is worked out from the start each time. Ten
  // steps of 3 from x 100 give 130 before snapping; snapping each step from the last position
  // could swallow such small moves altogether.
  _dragDelta += delta;
  const bool multiple = _selectedIds.size() >= 2 && _selectedIds.contains(id) && !_groupDragStarts.isEmpty();
  if (!multiple) {
    const QPointF next = _snapPos(_dragStartPos + _dragDelta);
    // The distance really moved after snapping, which can be zero or larger than delta. Group
    // members must move by this, not by delta.
    const QPointF move = next - element->position;
    element->position = next;
    if (element->type == ElementType::group) _moveDescendants(id, move, {});
  } else {
    const QSet<QString> selected(_selectedIds.begin(), _selectedIds.end());
    // Selected groups are collected first and their members moved afterwards. The selected set is
    // passed as the skip set, because those elements have already been moved here and would
    // otherwise move twice when their group is selected too.
    std::vector<std::pair<QString, QPointF>> movedGroups;
    for (CanvasElement& e : _content.elements) {
      if (!selected.contains(e.id)) continue;
      const auto start = _groupDragStarts.constFind(e.id);
      if (start == _groupDragStarts.cend()) continue;
      const QPointF next = _snapPos(*start + _dragDelta);
      const QPointF move = next - e.position;
      e.position = next;
      if (e.type == ElementType::group) movedGroups.emplace_back(e.id, move);
    }
    for (const auto& [groupId, move] : movedGroups) _moveDescendants(groupId, move, selected);
  }
  element = _content.find(id);
  std::vector<QRectF> others;
  for (const CanvasElement& e : _content.elements) {
    // Guides compare the dragged element with everything but itself and group frames.
    if (e.id != id && e.type != ElementType::group) others.push_back(e.rect());
  }
  _guides = computeAlignmentGuides(element->rect(), others);
  _updateAllGroupBounds();
  _viewport.stateChanged();
  _changed();
}

// Only the guides need clearing; every step has already stored and reported its positions.
void ResearchBoardCanvasState::endElementDrag() {
  _guides.clear();
  _viewport.stateChanged();
}

void ResearchBoardCanvasState::hoverAt(QPointF scenePoint) {
  if (!_connectingFromId) return;
  _pointerScenePos = scenePoint;
  _viewport.stateChanged();
}

// --- Cards -------------------------------------------------------------------------------------------

void ResearchBoardCanvasState::noteTextChanged(const QString& id, const QString& text) {
  CanvasElement* note = _content.find(id);
  if (!note) return;
  note->content = text;
  _checkForLinks(id, text);
  _changed();
  _updateAllGroupBounds();
}

// Takes over the size a card was laid out at, so that its stored rectangle and the frame of its
// group match the drawing. Sizes under 50 wide or 20 high are ignored.
void ResearchBoardCanvasState::reportCardSize(const QString& id, QSizeF size) {
  if (size.width() < 50 || size.height() < 20) return;
  CanvasElement* element = _content.find(id);
  if (!element) return;
  // Differences of up to one unit in both directions are dropped, so rounding in the layout does
  // not edit the board. With 200 × 100 stored, 201 × 100.5 is ignored and 202 × 100 is stored.
  if (std::abs(size.width() - element->size.width()) <= 1 && std::abs(size.height() - element->size.height()) <= 1) {
    return;
  }
  element->size = size;
  _viewport.stateChanged();
  _updateAllGroupBounds();
  _changed();
}

// An upload takes time and the card may be deleted meanwhile, hence the lookup by id. Removing the
// placeholder mark and setting the address together turns the empty card into a picture card.
void ResearchBoardCanvasState::placeholderUploaded(const QString& id, const QString& url) {
  CanvasElement* element = _content.find(id);
  if (!element) return;
  element->properties.remove(QStringLiteral("placeholder"));
  element->properties.setString(QStringLiteral("image_url"), url);
  _viewport.stateChanged();
  _changed();
}

// Opens nothing itself: it builds the tab from the card's properties and leaves the opening to the
// caller.
std::optional<WorkspaceTab> ResearchBoardCanvasState::_openLinkedEntity(const CanvasElement& element) const {
  const ElementProperties& p = element.properties;
  return workspaceTabForEntityLink(p.string(QStringLiteral("entityKind")), p.string(QStringLiteral("entityId")),
                                   p.string(QStringLiteral("entityTitle")), p.string(QStringLiteral("worldNodeType")));
}

// --- Toolbar, menus and deleting ---------------------------------------------------------------------------

ResearchBoardCanvasState::ToolbarControls ResearchBoardCanvasState::toolbarControls(ElementType type) {
  ToolbarControls controls;
  controls.color = type == ElementType::group || type == ElementType::shape;
  controls.connect = isCard(type);
  controls.group = isCard(type) || type == ElementType::group;
  controls.remove = true;
  return controls;
}

QString ResearchBoardCanvasState::groupControlTooltip(const CanvasElement& element) {
  if (element.groupId) return QStringLiteral("Change or remove group");
  return element.type == ElementType::group ? QStringLiteral("Group/Add Note") : QStringLiteral("Add to group");
}

QString ResearchBoardCanvasState::deleteTooltip() const {
  // A selection of two or more takes precedence over the toolbar's element. Below that the type
  // decides, and text cards and entity links share the default wording.
  if (_selectedIds.size() >= 2) return QStringLiteral("Delete Selected (%1)").arg(_selectedIds.size());
  const CanvasElement* element = toolbarElement();
  if (!element) element = _firstSelected();
  switch (element ? element->type : ElementType::text) {
    case ElementType::group: return QStringLiteral("Delete Group");
    case ElementType::shape: return QStringLiteral("Delete Shape");
    case ElementType::image: return QStringLiteral("Delete Image");
    default: return QStringLiteral("Delete Note");
  }
}

// With fewer than two selected, the colour goes to the toolbar's element. With more, it goes to
// every selected element except images and entity links, which are passed over silently.
void ResearchBoardCanvasState::applyColor(QRgb color) {
  if (_selectedIds.size() < 2) {
    CanvasElement* element = _toolbarElementId ? _content.find(*_toolbarElementId) : nullptr;
    if (!element) return;
    element->color = color;
  } else {
    for (CanvasElement& e : _content.elements) {
      if (_selectedIds.contains(e.id) && e.type != ElementType::image && e.type != ElementType::entityLink) {
        e.color = color;
      }
    }
  }
  _viewport.stateChanged();
  _changed();
}

// An entry's value is either a fixed word or a group's id, and chooseGroupMenuEntry() reads it
// back the same way. An entry with an empty value is a divider.
std::vector<ResearchBoardCanvasState::GroupMenuEntry> ResearchBoardCanvasState::groupMenuEntries(
    const QString& elementId) const {
  std::vector<GroupMenuEntry> entries;
  const CanvasElement* element = _content.find(elementId);
  if (!element) return entries;
  if (element->type == ElementType::group) {
    entries.push_back({QStringLiteral("add_note"), QStringLiteral("Add Note to Group"), false, std::nullopt});
    entries.push_back({});
  }
  if (element->groupId) entries.push_back({QStringLiteral("remove"), QStringLiteral("Remove from Group"), false, kDangerColor});
  for (const CanvasElement& group : _content.elements) {
    // Leaves out the groups that would make the nesting loop if the element joined them.
    if (group.type != ElementType::group || boardWouldCreateGroupCycle(_content.elements, *element, group)) continue;
    // Groups without a colour use the first group colour, so _groupColors must not be empty. The
    // element's current group is the checked entry, and choosing it again takes the element out.
    entries.push_back({group.id, group.content.isEmpty() ? QStringLiteral("Untitled Group") : group.content,
                       element->groupId == group.id, group.color.value_or(_groupColors.front())});
  }
  return entries;
}

void ResearchBoardCanvasState::chooseGroupMenuEntry(const QString& elementId, const QString& value) {
  const CanvasElement* element = _content.find(elementId);
  if (!element || value.isEmpty()) return;
  if (value == u"add_note") {
    // The frame and id are copied before addElement(), because adding to the elements may move
    // them in memory and leave `element` dangling.
    const QRectF frame = element->rect();
    const QString groupId = element->id;
    // Centres a 200 × 100 card in the frame: for a frame at (400, 300) sized 600 × 400, the card
    // lands at (600, 450).
    addElement(ElementType::text, QPointF(frame.x() + frame.width() / 2 - 100, frame.y() + frame.height() / 2 - 50));
    // Relies on addElement() having put the new card last in the content.
    _content.elements.back().groupId = groupId;
    _updateAllGroupBounds();
    _viewport.stateChanged();
    _changed();
    return;
  }
  if (value == u"remove") {
    if (element->groupId) _toggleGroup(elementId, *element->groupId);
    return;
  }
  _toggleGroup(elementId, value);
}

// An element has at most one group, so choosing another group replaces the current one and
// choosing the current one removes it.
void ResearchBoardCanvasState::_toggleGroup(const QString& elementId, const QString& groupId) {
  CanvasElement* element = _content.find(elementId);
  if (!element) return;
  if (element->groupId == groupId) {
    // For "remove", groupId is a reference to this very value, so it must not be read after the
    // reset.
    element->groupId.reset();
  } else {
    element->groupId = groupId;
  }
  _viewport.stateChanged();
  _updateAllGroupBounds();
  _changed();
}

// Asks about the toolbar's element or, without one, the first selected; nothing when there is
// neither. The target's id travels with the question, so the answer applies to the element that
// was asked about.
std::optional<ResearchBoardCanvasState::DeleteQuestion> ResearchBoardCanvasState::deleteQuestion() const {
  const CanvasElement* target = toolbarElement();
  if (!target) target = _firstSelected();
  if (!target) return std::nullopt;
  const qsizetype n = _selectedIds.isEmpty() ? 1 : _selectedIds.size();
  if (n <= 1) {
    return DeleteQuestion{QStringLiteral("Delete item?"),
                          QStringLiteral("Delete this item from the board? This cannot be undone."), target->id};
  }
  return DeleteQuestion{QStringLiteral("Delete %1 items?").arg(n),
                        QStringLiteral("Delete the %1 selected items from this board? This cannot be undone.").arg(n),
                        target->id};
}

void ResearchBoardCanvasState::_deleteSelected(const QString& targetId) {
  // The whole selection goes only when the target is part of it; otherwise the target alone is
  // deleted.
  if (_selectedIds.size() > 1 && _selectedIds.contains(targetId)) {
    _deleteBulk();
  } else {
    _deleteElement(targetId);
  }
}

// Removes the element together with every reference to it: connections at either end, group
// membership, toolbar, note edit, pending connection and selection. Members of a deleted group
// stay on the board without a group. It neither redraws nor reports, so that a bulk delete can do
// both once at the end; callers must do so.
void ResearchBoardCanvasState::_deleteSingleElement(const QString& id) {
  auto& connections = _content.connections;
  connections.erase(std::remove_if(connections.begin(), connections.end(),
                                   [&](const CanvasConnection& c) { return c.fromId == id || c.toId == id; }),
                    connections.end());
  const CanvasElement* element = _content.find(id);
  if (element && element->type == ElementType::group) {
    for (CanvasElement& e : _content.elements) {
      if (e.groupId == id) e.groupId.reset();
    }
  }
  auto& elements = _content.elements;
  const auto it = std::find_if(elements.begin(), elements.end(), [&](const CanvasElement& e) { return e.id == id; });
  if (it != elements.end()) elements.erase(it);
  if (_toolbarElementId == id) _toolbarElementId.reset();
  if (_editingNoteId == id) _editingNoteId.reset();
  if (_connectingFromId == id) _connectingFromId.reset();
  _selectedIds.removeAll(id);
}

void ResearchBoardCanvasState::_deleteElement(const QString& id) {
  if (!_content.find(id)) return;
  _deleteSingleElement(id);
  _viewport.stateChanged();
  _updateAllGroupBounds();
  _changed();
}

void ResearchBoardCanvasState::_deleteBulk() {
  // A copy, because _deleteSingleElement() removes ids from _selectedIds while this loop runs.
  const QStringList ids = _selectedIds;
  for (const QString& id : ids) {
    if (_content.find(id)) _deleteSingleElement(id);
  }
  _selectedIds.clear();
  _toolbarElementId.reset();
  _viewport.stateChanged();
  _updateAllGroupBounds();
  _changed();
}

// Without canvas focus the key is left alone, so Delete pressed in a text field edits the text
// instead of removing elements.
bool ResearchBoardCanvasState::deleteKeyApplies(bool canvasHasFocus) const {
  return canvasHasFocus && (toolbarElement() || !_selectedIds.isEmpty());
}

}  // namespace qv
