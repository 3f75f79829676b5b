/*
 * Lays out chapter and scene nodes, restores and saves their positions, and works out the
 * transform and the place of the scene panel. The default layout comes first and stored positions
 * are then laid over it, because only ids that already have a place are accepted from the stored
 * text. Later reloads add places for new ids and leave existing ones where they are. Position
 * changes go through setPosition, which keeps the placing order and the node index in step. A drag
 * marks its node as moved and starts a delayed save, which stop and the destructor write early if
 * it is still waiting.
 */
#include "studio/planning/plotting/plot_canvas_state.h"

#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/prefs/preferences.h"
#include "platform/text/number_text.h"
#include "studio/planning/plotting/plot_structure.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace qv::plotting {

namespace {

constexpr double kFirstX = 80;
constexpr double kFirstY = 80;
constexpr double kColumnStep = canvas::chapterWidth + 120;       // 440
constexpr double kFirstSceneGap = canvas::chapterHeight + 44;   // a scene column starts 224 under its chapter
constexpr double kSceneStep = canvas::sceneHeight + 32;          // 172
constexpr double kSceneIndent = 12;

QString idText(const Uuid& id) { return id.toString(); }

}  // namespace

// A chapter without a scene list counts as 0, and only exactly 1 takes the singular.
QString canvasSceneCountText(const PlotChapter& chapter) {
  const qsizetype n = chapter.scenes ? qsizetype(chapter.scenes->size()) : 0;
  return QString::number(n) + (n == 1 ? QStringLiteral(" SCENE") : QStringLiteral(" SCENES"));
}

QString canvasWordTargetText(const std::optional<std::int64_t>& n) {
  return n ? fmt(*n) + QStringLiteral(" WORDS") : QStringLiteral("—");
}

// Gives nothing both for a chapter without a book and for one whose book id is not in `books`.
std::optional<QString> canvasBookLabel(const PlotChapter& chapter, const std::vector<PlotBook>& books) {
  if (!chapter.plotBookId) return std::nullopt;
  for (const PlotBook& book : books) {
    if (book.id == *chapter.plotBookId)
      return QStringLiteral("Book ") + QString::number(book.bookNumber) + QStringLiteral(": ") + book.title;
  }
  return std::nullopt;
}

// Sorts a copy, so the chapter passed in keeps its stored order; a missing list gives an empty
// one.
std::vector<PlotScene> canvasScenesInOrder(const PlotChapter& chapter) {
  std::vector<PlotScene> scenes = chapter.scenes ? *chapter.scenes : std::vector<PlotScene>{};
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const PlotScene& a, const PlotScene& b) { return a.sortOrder < b.sortOrder; });
  return scenes;
}

CanvasTransform zoomedAtTopLeft(const CanvasTransform& t, double factor) {
  return t.zoomedAtTopLeft(factor, canvasLimits());
}

CanvasViewState::CanvasViewState(Preferences* preferences, Clock& clock)
    : m_preferences(preferences), m_clock(clock) {}

CanvasViewState::~CanvasViewState() { flushPendingSave(); }

namespace {
// Nodes are laid out, placed, drawn and hit in ascending sortOrder; the lines to a chapter's scenes are
// the same set in any order, so the chapters are kept with their scenes sorted once per reload.
std::vector<PlotChapter> withScenesInOrder(std::vector<PlotChapter> chapters) {
  for (PlotChapter& chapter : chapters) {
    // A chapter without a scene list stays without one instead of gaining an empty list.
    if (chapter.scenes) chapter.scenes = canvasScenesInOrder(chapter);
  }
  return chapters;
}
}  // namespace

// The order of steps matters: the preference key is built from m_plotId, the layout needs the new
// chapters, and loading accepts only ids the layout has placed.
void CanvasViewState::start(const QString& plotId, std::vector<PlotChapter> chapters) {
  m_plotId = plotId;
  m_chapters = withScenesInOrder(std::move(chapters));
  m_nodeIndexValid = false;
  m_started = true;
  _layoutAll();
  _loadPositions();
}

void CanvasViewState::update(std::vector<PlotChapter> chapters) {
  m_chapters = withScenesInOrder(std::move(chapters));
  // The node refs point into m_chapters, so replacing that vector makes them dangle until the
  // index is built again.
  m_nodeIndexValid = false;
  _insertNewNodes();
  _refreshOverlayScene();
}

void CanvasViewState::stop() {
  // Must run before the clearing below, since the save reads m_order and m_positions; afterwards
  // it would write an empty object over the stored positions.
  flushPendingSave();
  m_started = false;
  m_chapters.clear();
  m_positions.clear();
  m_nodeIndexValid = false;
  m_order.clear();
  m_placed.clear();
  m_moved.clear();
  m_overlayScene.reset();
  m_transform = CanvasTransform{};
}

void CanvasViewState::setPosition(const QString& id, QPointF p) {
  // An id enters the order once, at its first placing, so moving a node never changes where it
  // stands in the stored text.
  if (!m_positions.contains(id)) m_order.push_back(id);
  m_positions.insert(id, p);
  // A moved node's footprint follows it in the index; anything else builds the index again.
  const auto key = m_nodeKeys.constFind(id);
  if (m_nodeIndexValid && key != m_nodeKeys.constEnd()) {
    m_nodeIndex.move(*key, QRectF(p, QSizeF(canvas::chapterWidth, canvas::chapterHeight)));
  } else {
    m_nodeIndexValid = false;
  }
}

// Builds the index on demand and reuses it until something marks it stale. A node's key is its
// place in m_nodeRefs, so the two are always filled together.
const CanvasBoxIndex& CanvasViewState::nodeIndex() const {
  if (m_nodeIndexValid) return m_nodeIndex;
  m_nodeIndex.clear();
  m_nodeRefs.clear();
  m_nodeKeys.clear();
  const QSizeF footprint(canvas::chapterWidth, canvas::chapterHeight);
  const auto add = [&](CanvasNodeRef ref, const QString& id, int layer) {
    m_nodeKeys.insert(id, int(m_nodeRefs.size()));
    // The key is the size of m_nodeRefs before the push below, which is the slot the ref is about
    // to take.
    m_nodeIndex.insert(int(m_nodeRefs.size()), QRectF(position(id).value_or(QPointF(0, 0)), footprint), layer);
    m_nodeRefs.push_back(ref);
  };
  // Chapters go in first, then all scenes. Two chapters with two and one scenes get keys 0 and 1,
  // and their scenes get 2, 3 and 4.
  for (std::size_t i = 0; i < m_chapters.size(); ++i) add({&m_chapters[i], nullptr, i}, idText(m_chapters[i].id), 0);
  for (std::size_t i = 0; i < m_chapters.size(); ++i) {
    if (!m_chapters[i].scenes) continue;
    for (const PlotScene& scene : *m_chapters[i].scenes) add({&m_chapters[i], &scene, i}, idText(scene.id), 1);
  }
  m_nodeIndexValid = true;
  return m_nodeIndex;
}

std::optional<QPointF> CanvasViewState::position(const QString& id) const {
  const auto it = m_positions.constFind(id);
  if (it == m_positions.cend()) return std::nullopt;
  return *it;
}

// Puts chapters in a row and each chapter's scenes in a column beneath it. The second chapter
// lands at (520, 80), its first scene at (532, 304) and its second at (532, 476).
void CanvasViewState::_layoutAll() {
  m_positions.clear();
  m_nodeIndexValid = false;
  m_order.clear();
  m_placed.clear();
  m_moved.clear();
  for (std::size_t i = 0; i < m_chapters.size(); ++i) {
    const PlotChapter& chapter = m_chapters[i];
    const double x = kFirstX + kColumnStep * double(i);
    setPosition(idText(chapter.id), {x, kFirstY});
    m_placed.insert(idText(chapter.id));
    static const std::vector<PlotScene> none;
    const std::vector<PlotScene>& scenes = chapter.scenes ? *chapter.scenes : none;
    for (std::size_t j = 0; j < scenes.size(); ++j) {
      setPosition(idText(scenes[j].id), {x + kSceneIndent, kFirstY + kFirstSceneGap + kSceneStep * double(j)});
      m_placed.insert(idText(scenes[j].id));
    }
  }
}

// Overlays stored positions on the current ones. Without preferences, stored text or a readable
// object, the default layout stands.
void CanvasViewState::_loadPositions() {
  if (!m_preferences) return;
  std::optional<QString> text;
  try {
    text = m_preferences->getString(posKey());
  } catch (const std::exception&) {
    return;
  }
  if (!text) return;
  // Stored text is this machine's own, but it may be damaged: every entry read before a bad one stays.
  try {
    const Json stored = parseJson(text->toUtf8());
    if (!stored.is_object()) return;
    for (const auto& [key, value] : stored.items()) {
      const QString id = jsonToQString(key);
      // Skips ids that this plot has not placed, such as a deleted scene, and nodes already
      // dragged.
      if (!m_placed.contains(id) || m_moved.contains(id)) continue;
      // An entry that is not a pair of numbers ends the reading, while a pair that is not finite
      // only loses its own entry.
      if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) return;
      const double x = value[0].get<double>();
      const double y = value[1].get<double>();
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      setPosition(id, {x, y});
    }
  } catch (const std::exception&) {
  }
}

// Places only ids missing from m_placed. A chapter is handled before its scenes, because they take
// their column from its position.
void CanvasViewState::_insertNewNodes() {
  for (const PlotChapter& chapter : m_chapters) {
    const QString chapterId = idText(chapter.id);
    if (!m_placed.contains(chapterId)) {
      double x = kFirstX;
      if (!m_positions.isEmpty()) {
        // The new chapter goes one column right of the rightmost node, scenes included: with a
        // scene at x 532 it lands at 972. Each placed chapter counts for the next one, so several
        // new ones do not stack.
        double maxX = -std::numeric_limits<double>::infinity();
        for (const QPointF& p : std::as_const(m_positions)) maxX = std::max(maxX, p.x());
        x = maxX + kColumnStep;
      }
      setPosition(chapterId, {x, kFirstY});
      m_placed.insert(chapterId);
    }
    static const std::vector<PlotScene> none;
    const std::vector<PlotScene>& scenes = chapter.scenes ? *chapter.scenes : none;
    for (const PlotScene& scene : scenes) {
      const QString sceneId = idText(scene.id);
      if (m_placed.contains(sceneId)) continue;
      const QPointF base = position(chapterId).value_or(QPointF(kFirstX, kFirstY));
      std::optional<double> lowest;
      for (const PlotScene& sibling : scenes) {
        const QString siblingId = idText(sibling.id);
        // Only siblings that have a place count, including those placed earlier in this loop.
        if (!m_placed.contains(siblingId)) continue;
        // y grows downwards, so the lowest sibling has the largest y. With one at 476 the new
        // scene goes to 648; with none it goes 224 under the chapter, wherever that was dragged.
        if (const auto p = position(siblingId)) lowest = std::max(lowest.value_or(p->y()), p->y());
      }
      const double y = lowest ? *lowest + kSceneStep : base.y() + kFirstSceneGap;
      setPosition(sceneId, {base.x() + kSceneIndent, y});
      m_placed.insert(sceneId);
    }
  }
}

// The panel holds a copy of its scene, so a reload must replace it by id. When the scene is gone
// the copy is dropped, which closes the panel.
void CanvasViewState::_refreshOverlayScene() {
  if (!m_overlayScene) return;
  for (const PlotChapter& chapter : m_chapters) {
    if (!chapter.scenes) continue;
    for (const PlotScene& scene : *chapter.scenes) {
      if (scene.id == m_overlayScene->id) {
        m_overlayScene = scene;
        return;
      }
    }
  }
  m_overlayScene.reset();
}

void CanvasViewState::_moveNode(const QString& id, QPointF viewportDelta) {
  const QPointF from = position(id).value_or(QPointF(0, 0));
  // Pointer movement is in viewport pixels, so it is divided by the scale: at zoom 0.5 a step of
  // 10 pixels is 20 canvas units, and the node stays under the pointer.
  setPosition(id, from + viewportDelta / m_transform.scale);
  m_moved.insert(id);
  _scheduleSave();
}

void CanvasViewState::_scheduleSave() {
  // Assigning a new handle replaces the waiting one, so a run of drag steps ends in one write, 400
  // ms after the last step.
  m_saveTimer = m_clock.singleShot(std::chrono::milliseconds(canvas::saveDelayMs), [this] {
    // The handle is dropped first: a save that throws must not leave a timer that looks pending.
    auto fired = std::move(m_saveTimer);
    _savePositions();
  });
}

void CanvasViewState::flushPendingSave() {
  if (!m_saveTimer) return;
  // Dropped before saving, so the save no longer counts as pending and the timer does not write it
  // a second time.
  m_saveTimer.reset();
  _savePositions();
}

QString CanvasViewState::positionsJson() const {
  QString text = QStringLiteral("{");
  bool first = true;
  for (const QString& id : m_order) {
    const QPointF p = m_positions.value(id);
    // JSON has no way to write infinity or NaN, so such an entry is left out, and the comma logic
    // counts only entries really written.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
    if (!first) text += QLatin1Char(',');
    first = false;
    text += jsonToQString(Json(id.toStdString()).dump()) + QStringLiteral(":[") + formatDouble(p.x()) +
            QLatin1Char(',') + formatDouble(p.y()) + QLatin1Char(']');
  }
  return text + QLatin1Char('}');
}

void CanvasViewState::_savePositions() {
  if (!m_preferences || m_plotId.isEmpty()) return;
  // A failed write leaves the positions in memory; the next drag tries again.
  try {
    m_preferences->setString(posKey(), positionsJson());
  } catch (const std::exception&) {
  }
}

void CanvasViewState::_fitToScreen() {
  // Every node counts at a chapter's size, the larger of the two.
  std::vector<QRectF> boxes;
  boxes.reserve(std::size_t(m_positions.size()));
  for (const QPointF& p : std::as_const(m_positions)) {
    boxes.emplace_back(p, QSizeF(canvas::chapterWidth, canvas::chapterHeight));
  }
  m_transform = CanvasView::fitting(boxes, m_viewport, canvasLimits(), m_transform);
}

void CanvasViewState::zoomAbout(QPointF viewportPoint, double factor) {
  m_transform = m_transform.zoomedAbout(viewportPoint, factor, canvasLimits());
}

// Prefers the right side of the node and flips to the left when the panel would not fit. In a
// viewport 1000 wide, a node from 340 to 600 puts it at 614; a node from 440 to 700 would need
// 1020, past the limit of 992, so it goes to 120.
QPointF CanvasViewState::placeOverlay(QPointF l, QPointF r, QSizeF viewport) {
  using namespace canvas;
  double left = r.x() + overlayGap;
  if (left + overlayWidth > viewport.width() - overlayMargin) left = l.x() - overlayGap - overlayWidth;
  // A viewport too small for the panel and both margins has crossed bounds: keep the panel at the margin.
  const double maxLeft = viewport.width() - overlayWidth - overlayMargin;
  // std::clamp is undefined when its lower bound exceeds the upper. A viewport 300 wide gives a
  // maxLeft of -14, so the panel sits at 8 instead.
  left = maxLeft < overlayMargin ? overlayMargin : std::clamp(left, overlayMargin, maxLeft);
  // Room is kept for the tallest panel whatever its present height: in a viewport 600 high the top
  // never goes below 132.
  const double maxTop = viewport.height() - overlayMaxHeight - overlayMargin;
  const double top = maxTop < overlayMargin ? overlayMargin : std::clamp(l.y(), overlayMargin, maxTop);
  return {left, top};
}

std::optional<QPointF> CanvasViewState::overlayTopLeft() const {
  if (!m_overlayScene) return std::nullopt;
  const auto corner = position(idText(m_overlayScene->id));
  if (!corner) return std::nullopt;
  // The node's width is added in canvas units before the conversion, so the right corner is
  // correct at any zoom.
  return placeOverlay(_canvasToScreen(*corner), _canvasToScreen(*corner + QPointF(canvas::sceneWidth, 0)),
                      m_viewport);
}

}  // namespace qv::plotting
