/*
 * Applies editing operations to a screenplay held in memory and keeps focus and undo history in
 * step with it. An operation that names an element looks it up first and returns early when there
 * is nothing to do. It then records a snapshot with _checkpoint(), edits a copy of the block list
 * and swaps that copy in through _replaceBlocks(). The checkpoint has to come before the focus and
 * the document change, because it captures both as they stand. Moving the focus alone records no
 * undo step.
 */
#include "studio/screenplay/script_editor_controller.h"

#include "export/screenplay/script_profile_rules.h"
#include "platform/async/clock.h"

#include <algorithm>

namespace qv {

// Members initialise in declaration order, so m_document must stay declared ahead of m_rules: the
// profile is read from the member, after the parameter has been moved from. The rules are chosen
// once here and no operation picks them again.
ScriptEditorController::ScriptEditorController(ScriptDocument document, const Clock& clock)
    : m_clock(clock),
      m_document(std::move(document)),
      m_rules(&ScriptProfileRules::forProfile(m_document.profile())) {
  // An empty script starts without focus, which focusedIndex() reports as -1.
  if (!m_document.blocks().empty()) m_focusedBlockId = m_document.blocks().front().id();
}

int ScriptEditorController::_indexOf(const QString& id) const {
  const auto& blocks = m_document.blocks();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].id() == id) return int(i);
  }
  return -1;
}

int ScriptEditorController::focusedIndex() const { return m_focusedBlockId ? _indexOf(*m_focusedBlockId) : -1; }

QString ScriptEditorController::_uniqueId(const QString& formed) const {
  if (_indexOf(formed) < 0) return formed;
  // Numbering starts at 2: if "b1-next" is taken the next try is "b1-next-2", then "b1-next-3".
  // The loop ends because the script has finitely many elements. Only the current elements are
  // compared, not those held in undo snapshots.
  for (int n = 2;; ++n) {
    const QString candidate = formed + u'-' + QString::number(n);
    if (_indexOf(candidate) < 0) return candidate;
  }
}

ScriptEditorController::EditorSnapshot ScriptEditorController::_snapshot() const {
  // The block list is copied; the blocks share their text and metadata with the live document.
  return {m_document.copyWithBlocks(m_document.blocks()), m_focusedBlockId};
}

// Focus comes back together with the document, since undoing an insertion would otherwise leave it
// on an element that is no longer there.
void ScriptEditorController::_restore(const EditorSnapshot& snapshot) {
  m_document = snapshot.document.copyWithBlocks(snapshot.document.blocks());
  m_focusedBlockId = snapshot.focusedBlockId;
}

void ScriptEditorController::_checkpoint() {
  m_history.record(_snapshot());
}

void ScriptEditorController::_replaceBlocks(std::vector<ScriptBlock> blocks) {
  m_document = m_document.copyWithBlocks(std::move(blocks));
}

void ScriptEditorController::focusBlock(const QString& id) {
  if (_indexOf(id) >= 0) m_focusedBlockId = id;
}

void ScriptEditorController::moveFocus(int delta) {
  const int count = int(m_document.blocks().size());
  if (count == 0) return;
  const int from = std::max(0, focusedIndex());
  // The second remainder is needed because % keeps the sign in C++. With 3 elements, going back
  // from index 0 gives -1 % 3 = -1, then (-1 + 3) % 3 = 2, the last element.
  const int to = ((from + delta) % count + count) % count;
  m_focusedBlockId = m_document.blocks()[std::size_t(to)].id();
}

void ScriptEditorController::replaceText(const QString& id, const QString& text) {
  const int index = _indexOf(id);
  // Unchanged text returns before the checkpoint, so it adds no undo step.
  if (index < 0 || m_document.blocks()[std::size_t(index)].text() == text) return;
  _checkpoint();
  auto blocks = m_document.blocks();
  blocks[std::size_t(index)] = blocks[std::size_t(index)].copyWith({.text = text});
  _replaceBlocks(std::move(blocks));
}

void ScriptEditorController::changeType(const QString& id, ScriptElementType type) {
  const int index = _indexOf(id);
  if (index < 0 || m_document.blocks()[std::size_t(index)].type() == type) return;
  _checkpoint();
  auto blocks = m_document.blocks();
  blocks[std::size_t(index)] = blocks[std::size_t(index)].copyWith({.type = type});
  _replaceBlocks(std::move(blocks));
}

void ScriptEditorController::cycleTypeForward() {
  const int index = focusedIndex();
  if (index < 0) return;
  // Held as a copy, so the id handed to changeType() does not depend on the block list which that
  // call replaces.
  const ScriptBlock block = m_document.blocks()[std::size_t(index)];
  changeType(block.id(), m_rules->nextElement(block.type()));
}

void ScriptEditorController::cycleTypeBackward() {
  const int index = focusedIndex();
  if (index < 0) return;
  const ScriptBlock block = m_document.blocks()[std::size_t(index)];
  changeType(block.id(), m_rules->previousElement(block.type()));
}

void ScriptEditorController::updateBlock(const QString& id, const ScriptBlock& block) {
  const int index = _indexOf(id);
  if (index < 0) return;
  // Unlike replaceText() and changeType(), this compares nothing: an equal block still records an
  // undo step.
  _checkpoint();
  auto blocks = m_document.blocks();
  blocks[std::size_t(index)] = block;
  _replaceBlocks(std::move(blocks));
}

void ScriptEditorController::insertNewBlockAfter(const QString& id) {
  const int index = _indexOf(id);
  if (index < 0) return;
  const ScriptBlock& after = m_document.blocks()[std::size_t(index)];
  // The id derives from the neighbour's: two insertions after "b1" give "b1-next" and "b1-next-2".
  // Both id and type are worked out while `after` still refers into the current document, which
  // _replaceBlocks() exchanges below.
  ScriptBlock added(_uniqueId(after.id() + QStringLiteral("-next")), m_rules->nextAfter(after.type()));
  _checkpoint();
  auto blocks = m_document.blocks();
  blocks.insert(blocks.begin() + index + 1, added);
  m_focusedBlockId = added.id();
  _replaceBlocks(std::move(blocks));
}

void ScriptEditorController::insertBlockAt(int index, ScriptElementType type) {
  const int count = int(m_document.blocks().size());
  // A negative index inserts at the front and one past the end appends.
  index = std::clamp(index, 0, count);
  // _uniqueId() covers two insertions that read the same clock value: the second id gets the
  // suffix "-2".
  ScriptBlock added(_uniqueId(QString::number(m_clock.now().micros()) + QStringLiteral("_block")), type);
  _checkpoint();
  auto blocks = m_document.blocks();
  blocks.insert(blocks.begin() + index, added);
  m_focusedBlockId = added.id();
  _replaceBlocks(std::move(blocks));
}

void ScriptEditorController::duplicateBlock(const QString& id) {
  const int index = _indexOf(id);
  if (index < 0) return;
  // Only the id is overridden; it must differ because lookups go by id and _indexOf() stops at the
  // first match.
  const ScriptBlock copy = m_document.blocks()[std::size_t(index)].copyWith(
      {.id = _uniqueId(QString::number(m_clock.now().micros()) + QStringLiteral("_duplicate"))});
  _checkpoint();
  auto blocks = m_document.blocks();
  blocks.insert(blocks.begin() + index + 1, copy);
  m_focusedBlockId = copy.id();
  _replaceBlocks(std::move(blocks));
}

void ScriptEditorController::removeBlock(const QString& id) {
  const int index = _indexOf(id);
  if (index < 0) return;
  _checkpoint();
  auto blocks = m_document.blocks();
  blocks.erase(blocks.begin() + index);
  if (blocks.empty()) {
    m_focusedBlockId.reset();
  } else {
    // Focus goes to the element that moves up into the gap, or to the new last one. Removing index
    // 2 of 3 leaves size 2, so min(2, 1) focuses index 1.
    m_focusedBlockId = blocks[std::min(std::size_t(index), blocks.size() - 1)].id();
  }
  _replaceBlocks(std::move(blocks));
}

void ScriptEditorController::moveBlock(const QString& id, int delta) {
  const int index = _indexOf(id);
  if (index < 0 || delta == 0) return;
  const int target = index + delta;
  // Checked before the checkpoint, so pushing the first element up or the last one down leaves no
  // undo step.
  if (target < 0 || target >= int(m_document.blocks().size())) return;
  _checkpoint();
  auto blocks = m_document.blocks();
  ScriptBlock moved = blocks[std::size_t(index)];
  blocks.erase(blocks.begin() + index);
  // `target` is the final position, so it needs no correction after the erase. Moving B by +1 in
  // A, B, C leaves A, C, and inserting at 2 gives A, C, B.
  blocks.insert(blocks.begin() + target, moved);
  m_focusedBlockId = moved.id();
  _replaceBlocks(std::move(blocks));
}

void ScriptEditorController::moveScene(const QString& id, int toIndex) {
  auto blocks = m_document.blocks();
  std::vector<std::size_t> openers;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (opensScene(blocks[i].type())) openers.push_back(i);
  }
  const auto sceneCount = int(openers.size());
  int scene = -1;
  for (int k = 0; k < sceneCount; ++k) {
    if (blocks[openers[std::size_t(k)]].id() == id) scene = k;
  }
  // scene stays -1 when `id` names no element or one that opens no scene.
  if (scene < 0 || toIndex < 0 || toIndex >= sceneCount || toIndex == scene) return;
  _checkpoint();

  const std::size_t begin = openers[std::size_t(scene)];
  // The last scene has no following opener and runs to the end of the script.
  const std::size_t end = scene + 1 < sceneCount ? openers[std::size_t(scene) + 1] : blocks.size();
  std::vector<ScriptBlock> run(blocks.begin() + std::ptrdiff_t(begin), blocks.begin() + std::ptrdiff_t(end));
  blocks.erase(blocks.begin() + std::ptrdiff_t(begin), blocks.begin() + std::ptrdiff_t(end));

  // Among the remaining scenes, the run goes before the opener of scene `toIndex`, or at the end.
  std::size_t insertAt = blocks.size();
  int seen = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!opensScene(blocks[i].type())) continue;
    // `toIndex` counts the scenes left after the cut. Take x, S0, a, S1, b, S2 and move scene 0 to
    // 1: x, S1, b, S2 remain, S2 is the opener with seen == 1, and the result is x, S1, b, S0, a,
    // S2. For toIndex 2 no opener matches and the run is appended.
    if (seen == toIndex) {
      insertAt = i;
      break;
    }
    ++seen;
  }
  const QString openerId = run.front().id();
  blocks.insert(blocks.begin() + std::ptrdiff_t(insertAt), run.begin(), run.end());
  m_focusedBlockId = openerId;
  _replaceBlocks(std::move(blocks));
}

void ScriptEditorController::undo() {
  if (!m_history.canUndo()) return;
  // The current state goes along with the request, and the document changes only if a snapshot
  // comes back.
  if (const std::optional<EditorSnapshot> previous = m_history.undo(_snapshot())) _restore(*previous);
}

void ScriptEditorController::redo() {
  if (!m_history.canRedo()) return;
  if (const std::optional<EditorSnapshot> next = m_history.redo(_snapshot())) _restore(*next);
}

}  // namespace qv
