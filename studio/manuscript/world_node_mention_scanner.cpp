#include "studio/manuscript/world_node_mention_scanner.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/world_node_mention.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_attributes.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/clock_provider.h"
#include "platform/state/ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/world_node_hover_card.h"
#include "studio/manuscript/world_node_mentions.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/world_building/world_node_sources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace qv {

namespace world_node_mention_scanner {
namespace {

using namespace std::chrono_literals;

constexpr auto kScanDelay = 800ms;
// How often a pass waiting for a long text's layout looks again.
constexpr auto kLayoutPoll = 30ms;

// The "worldNode" value of a run as text; none when the run has no value.
std::optional<QString> mentionValue(const DeltaOp& op) {
  const Json* value = op.attributes.find(kWorldNodeAttribute);
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_string()) return jsonToQString(value->get_ref<const std::string&>());
  return jsonToQString(value->dump());
}

// The mention at `position`: its value and first position.
std::optional<std::pair<QString, int>> mentionAt(const Delta& document, int position) {
  const auto& ops = document.ops();
  int start = 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    const int length = ops[i].length();
    if (position >= start && position < start + length) {
      const auto value = mentionValue(ops[i]);
      if (!value) return std::nullopt;
      // Walk left over neighbouring runs that carry the same value.
      int first = start;
      for (size_t j = i; j > 0; --j) {
        const auto before = mentionValue(ops[j - 1]);
        if (!before || *before != *value) break;
        first -= ops[j - 1].length();
      }
      return std::make_pair(*value, first);
    }
    start += length;
  }
  return std::nullopt;
}

// The marks of the text's [from, to) appended to `marks`: each match (ordered, inside the range) carries
// its nodes, and every other character loses any mark; the lines' "\n" are left alone.
template <typename It>
void appendMarks(Delta& marks, const QString& text, int from, int to, It first, It last) {
  const Attributes cleared = Attributes().with(kWorldNodeAttribute, Json());
  const auto clearGap = [&](int gapFrom, int gapTo) {
    int run = gapFrom;
    for (int i = gapFrom; i < gapTo; ++i) {
      if (text[i] != u'\n') continue;
      marks.retain(i - run, cleared);
      marks.retain(1);
      run = i + 1;
    }
    marks.retain(gapTo - run, cleared);
  };
  int position = from;
  for (It match = first; match != last; ++match) {
    clearGap(position, match->start);
    marks.retain(match->length, Attributes().with(kWorldNodeAttribute, encodeWorldNodeIds(match->nodeIds).toStdString()));
    position = match->start + match->length;
  }
  clearGap(position, to);
}

void indexNodes(const std::vector<WorldNode>& nodes, std::map<QString, const WorldNode*>& byId) {
  for (const WorldNode& node : nodes) {
    byId.emplace(node.id.toString(), &node);
    if (node.children) indexNodes(*node.children, byId);
  }
}

QCoro::Task<void> sendMentions(Client* client, Uuid sceneId, std::vector<WorldNodeMention> mentions,
                               std::function<void(bool)> done) {
  bool ok = false;
  try {
    co_await client->worldNodeMention.syncMentions(sceneId, mentions);
    ok = true;
  } catch (...) {
    // A failed report is dropped: the next pass sends the whole list again.
  }
  done(ok);
}

}  // namespace
}  // namespace world_node_mention_scanner

struct WorldNodeMentionScanner::Report {
  std::vector<WorldNodeMention> mentions;
  bool changed = false;
};

// One report per scene on its way at a time; a newer one waits, replacing any older one waiting.
struct WorldNodeMentionScanner::SceneReports {
  bool inFlight = false;
  std::shared_ptr<Report> waiting;
};

WorldNodeMentionScanner& WorldNodeMentionScanner::of(DocumentEditorState& state) {
  if (auto* existing = state.findChild<WorldNodeMentionScanner*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new WorldNodeMentionScanner(state);
}

WorldNodeMentionScanner::WorldNodeMentionScanner(DocumentEditorState& state)
    : QObject(&state), m_state(state), m_ref(state.ref().shared_from_this()) {
  m_sources = m_ref->read(worldNodeSourcesProvider);
  if (m_sources) {
    connect(m_sources.get(), &WorldNodeSources::visibilityChanged, this, [this] { _onVisibilityChanged(); });
    connect(m_sources.get(), &WorldNodeSources::worldChanged, this, [this] { _onWorldChanged(); });
  }
  m_controlPressed = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
  if (qApp) qApp->installEventFilter(this);
  m_dismissal = std::make_unique<HoverDismissalController>(m_ref->read(clockProvider), [this] { hideCard(); });
}

WorldNodeMentionScanner::~WorldNodeMentionScanner() {
  m_scans.clear();
  m_passes.clear();
  m_dismissal.reset();
  delete m_card.data();
}

std::optional<Uuid> WorldNodeMentionScanner::_projectId() const {
  const auto profile = appContextAuthor(*m_ref);
  return profile ? profile->currentProjectId : std::nullopt;
}

bool WorldNodeMentionScanner::linksVisible() const {
  switch (m_sources ? m_sources->visibility() : WorldNodeLinksVisibility::always) {
    case WorldNodeLinksVisibility::off: return false;
    case WorldNodeLinksVisibility::always: return true;
    case WorldNodeLinksVisibility::whileControlPressed: return m_controlPressed;
  }
  return false;
}

// ---- scanning ----

void WorldNodeMentionScanner::scheduleScan(const Uuid& sceneId) {
  if (m_state.isDisposed()) return;
  m_scans.erase(sceneId);
  if (!m_sources || m_sources->visibility() == WorldNodeLinksVisibility::off) return;
  m_passes.erase(sceneId);
  m_scans[sceneId] = m_ref->read(clockProvider)->singleShot(world_node_mention_scanner::kScanDelay, [this, sceneId] {
    if (!m_state.isDisposed()) startScan(sceneId);
  });
}

bool WorldNodeMentionScanner::hasPendingScan(const Uuid& sceneId) const {
  const auto at = m_scans.find(sceneId);
  return at != m_scans.end() && at->second && at->second->isActive();
}

struct WorldNodeMentionScanner::Candidates {
  RichTextEditor* editor = nullptr;
  Uuid projectId;
  std::vector<WorldNode> nodes;
};

// A pass `startScan` began: the text it reads, how far it got and what it found so far.
struct WorldNodeMentionScanner::Pass {
  std::uint64_t number = 0;
  QPointer<RichTextEditor> editor;
  Uuid projectId;
  std::vector<WorldNode> candidates;
  QString text;
  int end = 0;       // the last line's "\n", never marked
  int position = 0;  // where the next step starts: the start of a line
  std::vector<WorldNodeMentionMatch> matches;
  // Set when the text changed under the pass: its next step starts it again.
  bool stale = false;
  // Marked in one go (a name or tag over two lines would be missed line by line) once the text is
  // laid out.
  bool whole = false;
  // What marking costs the window, in microseconds: once per step that marks anything, whatever
  // it marks (the text's layout goes over every later paragraph again, the document is rebuilt),
  // measured on the first step, which marks one line; and for each line marked, from the steps after
  // it. None before the first.
  std::optional<double> markCostPerStep;
  double markCostPerLine = 0;
  int lastMarkedLines = 0;  // by the last step that marked any
  QMetaObject::Connection watch;
  ~Pass() { QObject::disconnect(watch); }
};

std::optional<WorldNodeMentionScanner::Candidates> WorldNodeMentionScanner::_candidates(const Uuid& sceneId) const {
  if (m_state.isDisposed() || !m_sources || m_sources->visibility() == WorldNodeLinksVisibility::off) return std::nullopt;
  if (m_annotating || m_state.isSuppressingTracking()) return std::nullopt;
  RichTextEditor* editor = m_state.controllerFor(sceneId);
  const auto projectId = _projectId();
  if (!editor || !projectId) return std::nullopt;
  const auto nodes = m_sources->nodes(*projectId);
  if (!nodes || nodes->empty()) return std::nullopt;
  std::vector<WorldNode> candidates = flattenWorldNodes(*nodes);
  // Only folders: nothing can be mentioned, and marks already there stay.
  if (candidates.empty()) return std::nullopt;
  return Candidates{editor, *projectId, std::move(candidates)};
}

bool WorldNodeMentionScanner::isScanning(const Uuid& sceneId) const { return m_passes.count(sceneId) > 0; }

void WorldNodeMentionScanner::applyAnnotations(const Uuid& sceneId) {
  auto found = _candidates(sceneId);
  if (!found) return;
  m_passes.erase(sceneId);  // this pass supersedes one part way
  RichTextEditor* editor = found->editor;
  const QString text = plainText(editor->delta());
  const int end = int(text.size()) - 1;
  if (end < 1) return;
  const std::vector<WorldNodeMentionMatch> matches = findWorldNodeMentionMatches(text, found->nodes);
  Delta marks;
  world_node_mention_scanner::appendMarks(marks, text, 0, end, matches.begin(), matches.end());
  marks.chop();
  // A pass that finds the marks as they are changes nothing on screen either.
  if (!marks.isEmpty() && !(editor->delta().compose(marks) == editor->delta())) {
    QScopedValueRollback<bool> annotating(m_annotating, true);
    const TextSelection kept = editor->selection();
    try {
      editor->compose(marks, ChangeSource::Silent);
      editor->setSelection(kept);
    } catch (const std::exception& error) {
      qWarning() << "Could not mark world-node mentions:" << error.what();
    }
  }
  _syncMentions(sceneId, found->projectId, matches);
}

void WorldNodeMentionScanner::startScan(const Uuid& sceneId) {
  auto found = _candidates(sceneId);
  if (!found) {
    m_passes.erase(sceneId);
    return;
  }
  // A name or tag over two lines would be missed line by line: such a world is scanned in one go.
  const auto multiline = [](const QString& term) { return term.contains(u'\n'); };
  const bool whole = std::any_of(found->nodes.begin(), found->nodes.end(), [&](const WorldNode& node) {
    return multiline(node.name) || (node.tags && std::any_of(node.tags->begin(), node.tags->end(), multiline));
  });
  if (whole && found->editor->isLaidOut()) return applyAnnotations(sceneId);
  auto pass = std::make_unique<Pass>();
  pass->whole = whole;
  pass->number = ++m_passNumber;
  pass->editor = found->editor;
  pass->projectId = found->projectId;
  pass->candidates = std::move(found->nodes);
  pass->text = plainText(found->editor->delta());
  pass->end = int(pass->text.size()) - 1;
  if (pass->end < 1) {
    m_passes.erase(sceneId);
    return;
  }
  Pass* raw = pass.get();
  pass->watch = connect(found->editor, &RichTextEditor::deltaChanged, this, [this, raw] {
    if (!m_annotating) raw->stale = true;
  });
  m_passes[sceneId] = std::move(pass);
  QTimer::singleShot(0, this, [this, sceneId, number = raw->number] { _step(sceneId, number); });
}

void WorldNodeMentionScanner::_step(const Uuid& sceneId, std::uint64_t passNumber) {
  const auto at = m_passes.find(sceneId);
  if (at == m_passes.end() || at->second->number != passNumber) return;  // superseded or cancelled
  Pass& pass = *at->second;
  RichTextEditor* editor = pass.editor;
  if (m_state.isDisposed() || !editor) {
    m_passes.erase(at);
    return;
  }
  if (pass.stale || m_state.isSuppressingTracking()) {
    // Positions found so far may have moved: the pass starts over on the text as it is now.
    return startScan(sceneId);
  }
  if (!editor->isLaidOut()) {
    // A change lays out at once whatever part of a long text the layout has not reached yet, and
    // marking is a change: the pass waits for the layout to get to the end on its own.
    QTimer::singleShot(world_node_mention_scanner::kLayoutPoll, this, [this, sceneId, passNumber] { _step(sceneId, passNumber); });
    return;
  }
  if (pass.whole) {
    m_passes.erase(at);
    applyAnnotations(sceneId);
    emit scanFinished(sceneId);
    return;
  }
  const QString& text = pass.text;
  QElapsedTimer held;
  held.start();
  const size_t firstMatch = pass.matches.size();
  int changedFrom = -1;
  int changedTo = -1;
  int markedLines = 0;  // from the first line to mark to the last, all marked again together
  int linesSinceChange = 0;
  // Where the editor's runs stand: walked forward with the lines.
  const auto& ops = editor->delta().ops();
  size_t op = 0;
  int opStart = 0;
  // Nothing left to read: this step only reports.
  if (pass.position < pass.end) do {
    const int start = pass.position;
    const qsizetype newline = text.indexOf(u'\n', start);
    const int stop = newline < 0 ? pass.end : std::min(int(newline), pass.end);
    std::vector<WorldNodeMentionMatch> line = findWorldNodeMentionMatches(text.mid(start, stop - start), pass.candidates);
    // The marks the line should carry, character by character, against those it carries.
    std::vector<QString> wanted(size_t(stop - start));
    for (WorldNodeMentionMatch& match : line) {
      match.start += start;
      const QString value = encodeWorldNodeIds(match.nodeIds);
      for (int i = match.start; i < match.start + match.length; ++i) wanted[size_t(i - start)] = value;
    }
    bool differs = false;
    while (op < ops.size() && opStart + ops[op].length() <= start) opStart += ops[op++].length();
    for (size_t o = op, oStart = size_t(opStart); o < ops.size() && int(oStart) < stop && !differs;
         oStart += size_t(ops[o].length()), ++o) {
      const std::optional<QString> current = world_node_mention_scanner::mentionValue(ops[o]);
      const int a = std::max(start, int(oStart));
      const int b = std::min(stop, int(oStart) + ops[o].length());
      for (int i = a; i < b && !differs; ++i) {
        const QString& want = wanted[size_t(i - start)];
        differs = current ? *current != want || want.isEmpty() : !want.isEmpty();
      }
    }
    if (changedFrom >= 0) ++linesSinceChange;
    if (differs) {
      if (changedFrom < 0) {
        changedFrom = start;
        linesSinceChange = 1;
      }
      changedTo = stop;
      markedLines = linesSinceChange;
    }
    for (WorldNodeMentionMatch& match : line) pass.matches.push_back(std::move(match));
    pass.position = newline < 0 ? pass.end : int(newline) + 1;
    if (markedLines > 0 && !pass.markCostPerStep) break;  // the first marking shows what one costs
    // The budget is the step's own work: what any marking costs comes on top of it, however few
    // lines it marks, so a step marks as many as its budget finds.
    // A step marks at most twice the lines the last one did: what a line costs, measured on a few,
    // is too rough to reach far with.
  } while (pass.position < pass.end &&
           double(held.nsecsElapsed()) / 1000 + linesSinceChange * pass.markCostPerLine < double(m_stepBudget.count()) &&
           (pass.lastMarkedLines == 0 || linesSinceChange < 2 * pass.lastMarkedLines));
  if (changedFrom >= 0) {
    Delta marks;
    marks.retain(changedFrom);
    const auto first = std::find_if(pass.matches.begin() + std::ptrdiff_t(firstMatch), pass.matches.end(),
                                    [&](const WorldNodeMentionMatch& m) { return m.start >= changedFrom; });
    const auto last = std::find_if(first, pass.matches.end(), [&](const WorldNodeMentionMatch& m) { return m.start >= changedTo; });
    world_node_mention_scanner::appendMarks(marks, text, changedFrom, changedTo, first, last);
    marks.chop();
    QScopedValueRollback<bool> annotating(m_annotating, true);
    const TextSelection kept = editor->selection();
    QElapsedTimer marking;
    marking.start();
    try {
      editor->compose(marks, ChangeSource::Silent);
      editor->setSelection(kept);
    } catch (const std::exception& error) {
      qWarning() << "Could not mark world-node mentions:" << error.what();
    }
    const double cost = double(marking.nsecsElapsed()) / 1000;
    pass.lastMarkedLines = markedLines;
    if (!pass.markCostPerStep) {
      pass.markCostPerStep = cost;
      // Until a step marks more than one line: a guess that keeps the next step short.
      pass.markCostPerLine = cost / 64;
    } else {
      pass.markCostPerLine = std::max(0.0, cost - *pass.markCostPerStep) / std::max(1, markedLines);
    }
  }
  // The report of a long text costs a step of its own, after the last marking.
  if (pass.position < pass.end || changedFrom >= 0) {
    QTimer::singleShot(0, this, [this, sceneId, passNumber] { _step(sceneId, passNumber); });
    return;
  }
  const std::vector<WorldNodeMentionMatch> matches = std::move(pass.matches);
  const Uuid projectId = pass.projectId;
  m_passes.erase(at);
  _syncMentions(sceneId, projectId, matches);
  emit scanFinished(sceneId);
}

// ---- reporting ----

void WorldNodeMentionScanner::_syncMentions(const Uuid& sceneId, const Uuid& projectId,
                                            const std::vector<WorldNodeMentionMatch>& matches) {
  QStringList ids;
  for (const auto& match : matches)
    for (const Uuid& id : match.nodeIds) ids << id.toString();
  ids.removeDuplicates();
  ids.sort();
  const auto remembered = m_syncedMentionIds.find(sceneId);
  auto report = std::make_shared<Report>();
  report->changed = remembered == m_syncedMentionIds.end() || remembered->second != ids;
  const Timestamp now = m_ref->read(clockProvider)->now();
  for (const auto& match : matches) {
    for (const Uuid& id : match.nodeIds) {
      WorldNodeMention mention{};
      mention.worldNodeId = id;
      mention.sceneId = sceneId;
      mention.projectId = projectId;
      mention.charOffset = match.start;
      mention.charLength = match.length;
      mention.matchedText = match.matchedText;
      mention.updatedAt = now;
      report->mentions.push_back(std::move(mention));
    }
  }
  m_syncedMentionIds[sceneId] = ids;
  _send(sceneId, std::move(report));
}

void WorldNodeMentionScanner::_send(const Uuid& sceneId, std::shared_ptr<Report> report) {
  auto& reports = m_reports[sceneId];
  if (!reports) reports = std::make_shared<SceneReports>();
  if (reports->inFlight) {
    // The one waiting is older: this replaces it, and carries on its news of a change.
    if (reports->waiting) report->changed = report->changed || reports->waiting->changed;
    reports->waiting = std::move(report);
    return;
  }
  Client* client = nullptr;
  try {
    client = m_ref->read(serverClientProvider);
  } catch (...) {
    client = nullptr;
  }
  if (!client) return;
  reports->inFlight = true;
  QPointer<WorldNodeMentionScanner> self = this;
  const bool changed = report->changed;
  std::shared_ptr<state::Ref> ref = m_ref;
  startBackground(QStringLiteral("reporting a scene's world-node mentions"),
                  world_node_mention_scanner::sendMentions(
                      client, sceneId, std::move(report->mentions), [self, ref, sceneId, changed](bool ok) {
                        if (!self) return;
                        if (ok && changed && !self->m_state.isDisposed())
                          ref->invalidate(linkedWorldNodesProvider(OptionalId(sceneId)));
                        self->_reportEnded(sceneId);
                      }));
}

bool WorldNodeMentionScanner::isReporting() const {
  return std::any_of(m_reports.begin(), m_reports.end(), [](const auto& entry) { return entry.second && entry.second->inFlight; });
}

void WorldNodeMentionScanner::_reportEnded(const Uuid& sceneId) {
  const auto reports = m_reports[sceneId];
  if (!reports) return;
  reports->inFlight = false;
  if (auto next = std::exchange(reports->waiting, nullptr)) _send(sceneId, std::move(next));
}

// ---- settings and keys ----

void WorldNodeMentionScanner::_onVisibilityChanged() {
  if (m_state.isDisposed()) return;
  m_scans.clear();
  const WorldNodeLinksVisibility visibility = m_sources->visibility();
  if (visibility == WorldNodeLinksVisibility::off) m_passes.clear();
  if (visibility == WorldNodeLinksVisibility::off ||
      (visibility == WorldNodeLinksVisibility::whileControlPressed && !m_controlPressed))
    hideCard();
  _restyle();
  if (visibility == WorldNodeLinksVisibility::off) return;
  QTimer::singleShot(0, this, [this] {
    if (m_state.isDisposed()) return;
    for (const Scene& scene : m_state.renderedScenes())
      if (m_state.isLoaded(scene.id)) startScan(scene.id);
  });
}

void WorldNodeMentionScanner::_onWorldChanged() {
  if (m_state.isDisposed()) return;
  for (const Scene& scene : m_state.renderedScenes())
    if (m_state.isLoaded(scene.id)) scheduleScan(scene.id);
  if (m_card) {
    const auto projectId = _projectId();
    m_card->setWorld(_resolve(decodeWorldNodeIds(m_cardValue)),
                     projectId ? m_sources->templates(*projectId).value_or(std::vector<WorldNodeTemplate>{})
                               : std::vector<WorldNodeTemplate>{});
  }
}

void WorldNodeMentionScanner::_restyle() {
  for (const Scene& scene : m_state.renderedScenes())
    if (RichTextEditor* editor = m_state.controllerFor(scene.id)) editor->refreshCustomStyles();
}

bool WorldNodeMentionScanner::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control && !m_state.isDisposed()) {
    const bool held = type == QEvent::KeyPress;
    if (held != m_controlPressed) {
      m_controlPressed = held;
      _restyle();
      if (!held) hideCard();
    }
    return false;  // the key still reaches the text and the shortcuts
  }
  if (const auto at = m_viewports.find(watched); at != m_viewports.end() && !m_state.isDisposed()) {
    if (type == QEvent::MouseMove && linksVisible()) {
      handleHover(at->second, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    } else if (type == QEvent::Leave && linksVisible()) {
      scheduleCardHide();
    }
  }
  return false;
}

// ---- hover cards ----

void WorldNodeMentionScanner::attachEditor(const Uuid& sceneId) {
  RichTextEditor* editor = m_state.controllerFor(sceneId);
  if (!editor) return;
  QWidget* viewport = editor->viewport();
  if (m_viewports.count(viewport)) return;
  viewport->setMouseTracking(true);
  viewport->installEventFilter(this);
  m_viewports[viewport] = sceneId;
  connect(viewport, &QObject::destroyed, this, [this, viewport] { m_viewports.erase(viewport); });
}

void WorldNodeMentionScanner::handleHover(const Uuid& sceneId, QPoint globalPosition) {
  if (!linksVisible()) {
    hideCard();
    return;
  }
  RichTextEditor* editor = m_state.controllerFor(sceneId);
  if (!editor || !editor->isVisible()) {
    hideCard();
    return;
  }
  const Delta& document = editor->delta();
  const int last = std::max(0, document.length() - 1);
  const QPoint inViewport = editor->viewport()->mapFromGlobal(globalPosition);
  const int p = std::clamp(editor->cursorForPosition(inViewport).position(), 0, last);
  std::optional<std::pair<QString, int>> mention;
  for (const int at : {p, p - 1}) {
    if (at < 0 || at >= document.length()) continue;
    if ((mention = world_node_mention_scanner::mentionAt(document, at))) break;
  }
  if (!mention) {
    hideCard();
    return;
  }
  if (m_card && mention->first == m_cardValue) return;
  QTextCursor cursor(editor->document());
  cursor.setPosition(std::clamp(mention->second, 0, editor->document()->characterCount() - 1));
  const QRect caret = editor->cursorRect(cursor);
  showCard(mention->first, QRect(editor->viewport()->mapToGlobal(caret.topLeft()), caret.size()), editor->window());
}

std::vector<WorldNode> WorldNodeMentionScanner::_resolve(const QStringList& ids) const {
  std::vector<WorldNode> resolved;
  const auto projectId = _projectId();
  if (!projectId || !m_sources) return resolved;
  const auto nodes = m_sources->nodes(*projectId);
  if (!nodes) return resolved;
  std::map<QString, const WorldNode*> byId;
  world_node_mention_scanner::indexNodes(*nodes, byId);
  for (const QString& id : ids)
    if (const auto at = byId.find(id); at != byId.end()) resolved.push_back(*at->second);
  return resolved;
}

void WorldNodeMentionScanner::showCard(const QString& value, QRect globalAnchor, QWidget* overlay) {
  // A dismissal already running keeps running.
  if (m_card) {
    m_card->hide();
    m_card->deleteLater();
  }
  m_cardValue = value;
  if (!overlay) return;
  const auto projectId = _projectId();
  std::vector<WorldNode> nodes = _resolve(decodeWorldNodeIds(value));
  if (nodes.empty()) return;  // nothing known to show
  std::vector<WorldNodeTemplate> templates =
      projectId ? m_sources->templates(*projectId).value_or(std::vector<WorldNodeTemplate>{}) : std::vector<WorldNodeTemplate>{};
  const QRectF anchor(QPointF(overlay->mapFromGlobal(globalAnchor.topLeft())), QSizeF(globalAnchor.size()));
  m_card = new WorldNodeHoverCard(
      overlay, anchor, std::move(nodes), std::move(templates), [this](const Uuid& id) { _openNode(id); },
      [this] { m_dismissal->cancel(); }, [this] { m_dismissal->schedule(); });
  m_card->show();
  m_card->raise();
}

void WorldNodeMentionScanner::hideCard() {
  if (m_dismissal) m_dismissal->cancel();
  m_cardValue.clear();
  if (m_card) {
    m_card->hide();
    m_card->deleteLater();
    m_card = nullptr;
  }
}

void WorldNodeMentionScanner::scheduleCardHide() {
  if (m_dismissal) m_dismissal->schedule();
}

void WorldNodeMentionScanner::_openNode(const Uuid& id) {
  hideCard();
  if (!m_state.isDisposed() && m_state.config().onOpenWorldNode) m_state.config().onOpenWorldNode(id);
}

}  // namespace qv
