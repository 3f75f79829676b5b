/*
 * Keeps a mind map's content together with selection, editing, search and undo state, and turns
 * canvas gestures into changes of it. A plain edit goes through mutate, which records undo,
 * applies the change, raises m_revision and reports the content. The hidden set, the parent set
 * and the box index are rebuilt on demand when their revision differs from m_revision, so code
 * that changes nodes or links elsewhere has to raise it too. A drag spreads the same steps over
 * dragStart, dragMove and dragEnd.
 */
#include "studio/planning/mind_map/mind_map_canvas_state.h"

#include "platform/core/uuid.h"
#include "studio/planning/mind_map/mind_map_layout.h"

#include <cmath>
#include <numbers>

namespace qv {

namespace {
QString freshId() { return Uuid::mint().toString(); }
}  // namespace

MindMapCanvasState::MindMapCanvasState(MindMapContent content, ChangeHandler onChanged, Measure measure)
    : m_content(std::move(content)),
      m_onChanged(std::move(onChanged)),
      m_measure(measure ? std::move(measure) : Measure(measureMindMapNode)) {}

// Rebuilds the hidden set and the set of nodes with outgoing links in one go, so both belong to
// the same revision.
const QSet<QString>& MindMapCanvasState::hiddenIds() const {
  if (m_hiddenRevision != m_revision) {
    m_hidden = mindMapHiddenNodeIds(m_content);
    m_parents.clear();
    for (const MindMapLink& link : m_content.links) m_parents.insert(link.fromNodeId);
    m_hiddenRevision = m_revision;
  }
  return m_hidden;
}

// Sizes are cached by text, not by node: nodes with equal text share one entry, a move needs no
// measuring, and an edited text simply looks up another key.
QRectF MindMapCanvasState::nodeBox(const MindMapNode& node) const {
  auto it = m_sizes.constFind(node.text);
  if (it == m_sizes.cend()) it = m_sizes.insert(node.text, m_measure(node.text));
  return QRectF(node.position, *it);
}

// Hidden nodes are left out and so cannot be hit. The index holds positions in the node list,
// which is why adding or removing nodes has to raise the revision before the next lookup.
const CanvasBoxIndex& MindMapCanvasState::nodeIndex() const {
  if (m_nodeIndexRevision != m_revision) {
    const QSet<QString>& hidden = hiddenIds();
    m_nodeIndex.clear();
    for (std::size_t i = 0; i < m_content.nodes.size(); ++i) {
      if (!hidden.contains(m_content.nodes[i].id)) m_nodeIndex.insert(int(i), nodeBox(m_content.nodes[i]));
    }
    m_nodeIndexRevision = m_revision;
  }
  return m_nodeIndex;
}

const MindMapNode* MindMapCanvasState::nodeAt(const QPointF& point) const {
  const int topmost = nodeIndex().topmostAt(point);
  return topmost < 0 ? nullptr : &m_content.nodes[std::size_t(topmost)];
}

bool MindMapCanvasState::hasChildren(const QString& id) const {
  hiddenIds();  // refreshes the parents with the hidden set
  return m_parents.contains(id);
}

int MindMapCanvasState::descendantCount(const QString& id) const {
  return int(mindMapDescendants(m_content, id).size());
}

const MindMapNode* MindMapCanvasState::selectedNode() const {
  return m_selectedNodeId ? m_content.nodeById(*m_selectedNodeId) : nullptr;
}

// Normalising allows a drag in any direction: from (50, 40) to (10, 10) gives a rectangle at (10,
// 10), 40 wide and 30 high.
std::optional<QRectF> MindMapCanvasState::marqueeRect() const {
  if (!m_marqueeStart || !m_marqueeEnd) return std::nullopt;
  return QRectF(*m_marqueeStart, *m_marqueeEnd).normalized();
}

void MindMapCanvasState::selectNode(const QString& id) {
  m_selectedNodeId = id;
  m_multiSelection.clear();
}

void MindMapCanvasState::toggleLink() {
  if (!m_selectedNodeId) return;
  m_linkMode = !m_linkMode;
}

void MindMapCanvasState::toggleBoxSelect() {
  m_boxSelectMode = !m_boxSelectMode;
  m_marqueeStart.reset();
  m_marqueeEnd.reset();
}

// Works in two stages: during an edit it only finishes the edit, and the next call clears
// selection and modes.
void MindMapCanvasState::escape() {
  if (m_editingNodeId) {
    stopEditing();
    return;
  }
  m_selectedNodeId.reset();
  m_linkMode = false;
  m_multiSelection.clear();
  m_boxSelectMode = false;
  m_searchOpen = false;
}

void MindMapCanvasState::pushUndo() { m_history.record(m_content.clone()); }

void MindMapCanvasState::changed() {
  if (m_onChanged) m_onChanged(m_content);
}

// Records an undo step even if the change does nothing, so callers such as toggleCollapse check
// first that the node exists. The revision is raised before the report, so a handler that asks for
// boxes or hidden nodes gets fresh ones.
void MindMapCanvasState::mutate(const std::function<void(MindMapContent&)>& change) {
  pushUndo();
  change(m_content);
  ++m_revision;
  changed();
}

// The current content goes into the history in exchange, so that redo can bring it back. Selection
// and editing ids are reconciled before the report, since their nodes may not exist in the older
// content.
void MindMapCanvasState::undo() {
  if (!m_history.canUndo()) return;
  std::optional<MindMapContent> previous = m_history.undo(m_content.clone());
  if (!previous) return;
  m_content = std::move(*previous);
  ++m_revision;
  reconcileSelection();
  changed();
}

void MindMapCanvasState::redo() {
  if (!m_history.canRedo()) return;
  std::optional<MindMapContent> next = m_history.redo(m_content.clone());
  if (!next) return;
  m_content = std::move(*next);
  ++m_revision;
  reconcileSelection();
  changed();
}

void MindMapCanvasState::reconcileSelection() {
  QSet<QString> ids;
  for (const MindMapNode& node : m_content.nodes) ids.insert(node.id);
  if (m_selectedNodeId && !ids.contains(*m_selectedNodeId)) m_selectedNodeId.reset();
  if (m_editingNodeId && !ids.contains(*m_editingNodeId)) m_editingNodeId.reset();
  m_multiSelection.intersect(ids);
}

void MindMapCanvasState::tapEmpty() {
  m_selectedNodeId.reset();
  m_linkMode = false;
  m_multiSelection.clear();
}

// In link mode a tap on a second node links it to the selected one; a tap on the same node, or
// while a group is selected, is an ordinary selection and ends the mode.
void MindMapCanvasState::tapNode(const QString& id) {
  if (m_multiSelection.isEmpty() && m_linkMode && m_selectedNodeId && *m_selectedNodeId != id) {
    addLink(*m_selectedNodeId, id);
    return;
  }
  m_selectedNodeId = id;
  m_linkMode = false;
  m_multiSelection.clear();
}

void MindMapCanvasState::secondaryTapNode(const QString& id) {
  m_multiSelection = mindMapSubtree(m_content, id);
  m_selectedNodeId.reset();
  m_linkMode = false;
  m_editingNodeId.reset();
}

// Grabbing a node outside the group drops the group. The undo step is recorded once here, before
// the first move, so a whole drag is undone at once.
void MindMapCanvasState::dragStart(const QString& id) {
  if (!m_multiSelection.contains(id)) selectNode(id);
  pushUndo();
}

void MindMapCanvasState::dragMove(const QString& id, const QPointF& delta) {
  if (m_multiSelection.contains(id)) {
    for (MindMapNode& node : m_content.nodes) {
      if (m_multiSelection.contains(node.id)) node.position += delta;
    }
  } else if (MindMapNode* node = m_content.nodeById(id)) {
    node->position += delta;
  }
  ++m_revision;
}

void MindMapCanvasState::dragEnd() { changed(); }

void MindMapCanvasState::marqueeStart(const QPointF& point) {
  m_marqueeStart = point;
  m_marqueeEnd = point;
}

void MindMapCanvasState::marqueeMove(const QPointF& point) { m_marqueeEnd = point; }

// The rectangle is read before its corners are reset. Without movement it has no size and
// intersects nothing, so the group and the single selection both end up empty.
void MindMapCanvasState::finishMarquee() {
  const std::optional<QRectF> rect = marqueeRect();
  m_marqueeStart.reset();
  m_marqueeEnd.reset();
  if (!rect) return;
  QSet<QString> selected;
  for (int i : nodeIndex().intersecting(*rect)) {
    // Boxes that only touch the rectangle's border do not count (QRectF::intersects agrees).
    const MindMapNode& node = m_content.nodes[std::size_t(i)];
    if (nodeBox(node).intersects(*rect)) selected.insert(node.id);
  }
  m_multiSelection = std::move(selected);
  m_selectedNodeId.reset();
  m_boxSelectMode = false;
}

void MindMapCanvasState::nudgeSelection(double dx, double dy) {
  if (m_editingNodeId) return;
  const QPointF delta(dx, dy);
  if (m_multiSelection.isEmpty()) {
    if (!selectedNode()) return;
    const QString id = *m_selectedNodeId;
    mutate([&](MindMapContent& content) {
      if (MindMapNode* node = content.nodeById(id)) node->position += delta;
    });
    return;
  }
  const QSet<QString> group = m_multiSelection;
  mutate([&](MindMapContent& content) {
    for (MindMapNode& node : content.nodes) {
      if (group.contains(node.id)) node.position += delta;
    }
  });
}

void MindMapCanvasState::startEditing(const QString& id) {
  const MindMapNode* node = m_content.nodeById(id);
  if (!node) return;
  m_editingNodeId = id;
  m_selectedNodeId = id;
  m_multiSelection.clear();
  m_linkMode = false;
  m_editText = node->text;
}

void MindMapCanvasState::stopEditing() {
  if (!m_editingNodeId) return;
  const QString id = *m_editingNodeId;
  const MindMapNode* node = m_content.nodeById(id);
  if (node && node->text != m_editText) {
    const QString text = m_editText;
    mutate([&](MindMapContent& content) {
      if (MindMapNode* edited = content.nodeById(id)) edited->text = text;
    });
  }
  m_editingNodeId.reset();
}

// Node and link are added in one step, so one undo removes both. The colour comes from the
// selected node, which need not be the parent.
QString MindMapCanvasState::addNode(const QPointF& position, const std::optional<QString>& parentId) {
  MindMapNode node;
  node.id = freshId();
  node.text = QStringLiteral("New Node");
  node.position = position;
  if (const MindMapNode* selected = selectedNode()) node.colorKey = selected->colorKey;
  const QString id = node.id;
  mutate([&](MindMapContent& content) {
    content.nodes.push_back(std::move(node));
    if (parentId) content.links.push_back({freshId(), *parentId, id});
  });
  selectNode(id);
  startEditing(id);
  return id;
}

void MindMapCanvasState::addChildNode() {
  MindMapNode* parent = m_selectedNodeId ? m_content.nodeById(*m_selectedNodeId) : nullptr;
  if (!parent) return;
  // Expanded outside the step, so undoing the new child leaves the parent open.
  parent->collapsed = false;
  const QPointF offset = parent->position - kMindMapCentre;
  // A parent less than one unit from the centre gives no useful direction, so its first child goes
  // to angle 0.
  const double base = std::hypot(offset.x(), offset.y()) < 1 ? 0 : std::atan2(offset.y(), offset.x());
  int k = 0;
  for (const MindMapLink& link : m_content.links) {
    if (link.fromNodeId == parent->id) ++k;
  }
  const double step = std::numbers::pi / 6;
  // Fans children out to alternate sides in steps of 30 degrees, by the number k of existing
  // links: 0 gives the base angle, 1 gives -30, 2 gives +30, 3 gives -60, 4 gives +60. The integer
  // division is what pairs 1 with 2 and 3 with 4.
  const double angle = base + ((k + 1) / 2) * (k % 2 == 1 ? -1 : 1) * step;
  const QPointF position = parent->position + kChildDistance * QPointF(std::cos(angle), std::sin(angle));
  // Adding to the list may move the nodes and leave parent dangling; the id travels as a copy made
  // for this call.
  addNode(position, parent->id);
}

std::optional<MindMapDeletePrompt> MindMapCanvasState::deletePrompt(const QString& id) const {
  if (!m_content.nodeById(id)) return std::nullopt;
  MindMapDeletePrompt prompt;
  prompt.subtree = mindMapSubtree(m_content, id);
  const qsizetype n = prompt.subtree.size();
  if (n == 1) {
    prompt.title = QStringLiteral("Delete node?");
    prompt.message = QStringLiteral("This node will be removed from the mind map.");
  } else {
    prompt.title = QStringLiteral("Delete branch?");
    prompt.message = QStringLiteral("This node and its %1 child nodes will be removed.").arg(n - 1);
  }
  return prompt;
}

// A link goes when either end is in the set, so no link is left pointing at a deleted node.
void MindMapCanvasState::deleteNodes(const QSet<QString>& subtree) {
  mutate([&](MindMapContent& content) {
    std::erase_if(content.nodes, [&](const MindMapNode& node) { return subtree.contains(node.id); });
    std::erase_if(content.links, [&](const MindMapLink& link) {
      return subtree.contains(link.fromNodeId) || subtree.contains(link.toNodeId);
    });
  });
  if (m_selectedNodeId && subtree.contains(*m_selectedNodeId)) m_selectedNodeId.reset();
  if (m_editingNodeId && subtree.contains(*m_editingNodeId)) m_editingNodeId.reset();
  m_multiSelection.subtract(subtree);
}

// Works out the hidden nodes afresh from the given content: inside mutate the revision is not
// raised yet, so hiddenIds() could still answer for the collapsed branch. The node and its visible
// descendants are passed as anchored; hidden nodes take no part.
void MindMapCanvasState::applyOverlapResolution(MindMapContent& content, const QString& id) const {
  const QSet<QString> hidden = mindMapHiddenNodeIds(content);
  QSet<QString> anchored{id};
  for (const QString& descendant : mindMapDescendants(content, id)) {
    if (!hidden.contains(descendant)) anchored.insert(descendant);
  }
  MindMapPositions positions;
  positions.reserve(content.nodes.size());
  for (const MindMapNode& node : content.nodes) {
    if (!hidden.contains(node.id)) positions.emplace_back(node.id, node.position);
  }
  QHash<QString, QPointF> moved;
  for (auto& [movedId, position] : mindMapSeparateOverlaps(anchored, positions)) moved.insert(movedId, position);
  for (MindMapNode& node : content.nodes) {
    if (const auto it = moved.constFind(node.id); it != moved.cend()) node.position = *it;
  }
}

// Only expanding brings nodes into view, so only then are overlaps resolved, within the same undo
// step.
void MindMapCanvasState::toggleCollapse(const QString& id) {
  if (!m_content.nodeById(id)) return;
  mutate([&](MindMapContent& content) {
    MindMapNode* node = content.nodeById(id);
    node->collapsed = !node->collapsed;
    if (!node->collapsed) applyOverlapResolution(content, id);
  });
}

void MindMapCanvasState::updateNodeColor(const QString& id, MindMapNodeColor color) {
  if (!m_content.nodeById(id)) return;
  mutate([&](MindMapContent& content) { content.nodeById(id)->colorKey = color; });
}

// A link in either direction counts as a duplicate: with A to B present, B to A adds nothing and
// records no undo step, yet link mode still ends.
void MindMapCanvasState::addLink(const QString& fromId, const QString& toId) {
  if (fromId == toId) return;
  for (const MindMapLink& link : m_content.links) {
    if ((link.fromNodeId == fromId && link.toNodeId == toId) || (link.fromNodeId == toId && link.toNodeId == fromId)) {
      m_linkMode = false;
      m_selectedNodeId.reset();
      return;
    }
  }
  mutate([&](MindMapContent& content) { content.links.push_back({freshId(), fromId, toId}); });
  m_linkMode = false;
  m_selectedNodeId.reset();
}

void MindMapCanvasState::linkEntity(const QString& id, const MindMapEntityTarget& target) {
  if (!m_content.nodeById(id)) return;
  mutate([&](MindMapContent& content) {
    MindMapNode* node = content.nodeById(id);
    node->entityKind = target.entityKind;
    node->entityId = target.entityId;
    node->entityTitle = target.entityTitle;
    node->worldNodeType = target.worldNodeType;
  });
}

void MindMapCanvasState::unlinkEntity() {
  if (!selectedNode()) return;
  const QString id = *m_selectedNodeId;
  mutate([&](MindMapContent& content) {
    MindMapNode* node = content.nodeById(id);
    node->entityKind.reset();
    node->entityId.reset();
    node->entityTitle.reset();
    node->worldNodeType.reset();
  });
}

void MindMapCanvasState::autoLayout() {
  if (m_content.nodes.empty()) return;
  const QHash<QString, QPointF> positions = mindMapAutoLayout(m_content);
  mutate([&](MindMapContent& content) {
    for (MindMapNode& node : content.nodes) {
      if (const auto it = positions.constFind(node.id); it != positions.cend()) node.position = *it;
    }
  });
}

// Ignores case and the spaces around the query, so " dra" finds "Dragon". A blank query clears the
// matches.
std::optional<QString> MindMapCanvasState::runSearch(const QString& text) {
  m_searchText = text;
  const QString key = text.trimmed().toLower();
  m_searchMatches.clear();
  m_matchIndex = 0;
  if (!key.isEmpty()) {
    for (const MindMapNode& node : m_content.nodes) {
      if (node.text.toLower().contains(key)) m_searchMatches.append(node.id);
    }
  }
  if (m_searchMatches.isEmpty()) return std::nullopt;
  return focusMatch(0);
}

std::optional<QString> MindMapCanvasState::nextMatch() {
  if (m_searchMatches.isEmpty()) return std::nullopt;
  // Wraps around: with three matches, index 2 is followed by 0.
  m_matchIndex = (m_matchIndex + 1) % int(m_searchMatches.size());
  return focusMatch(m_matchIndex);
}

// The matches date from the last search, so a node deleted since then gives an empty result.
// Collapsed ancestors are opened before the node is selected.
std::optional<QString> MindMapCanvasState::focusMatch(int index) {
  const QString id = m_searchMatches.at(index);
  if (!m_content.nodeById(id)) return std::nullopt;
  revealNode(id);
  selectNode(id);
  return id;
}

void MindMapCanvasState::closeSearch() {
  m_searchOpen = false;
  m_searchText.clear();
  m_searchMatches.clear();
  m_matchIndex = 0;
}

// Follows links upwards and opens collapsed ancestors. A node may have several parents and links
// may form a loop; the visited set makes the walk end. It records no undo step, but raises the
// revision and reports when something was opened.
void MindMapCanvasState::revealNode(const QString& id) {
  QHash<QString, QStringList> parents;
  for (const MindMapLink& link : m_content.links) parents[link.toNodeId].append(link.fromNodeId);
  QSet<QString> visited;
  std::vector<QString> stack{id};
  bool expanded = false;
  while (!stack.empty()) {
    const QString current = std::move(stack.back());
    stack.pop_back();
    for (const QString& parent : parents.value(current)) {
      if (visited.contains(parent)) continue;
      visited.insert(parent);
      if (MindMapNode* node = m_content.nodeById(parent); node && node->collapsed) {
        node->collapsed = false;
        expanded = true;
      }
      stack.push_back(parent);
    }
  }
  if (!expanded) return;
  ++m_revision;
  changed();
}

}  // namespace qv
