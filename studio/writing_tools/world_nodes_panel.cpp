/*
 * Lists the world nodes linked to a scene as cards, and highlights and scrolls to a focused one.
 * render() follows the linked nodes through a watcher and shows either a centred message or busy
 * ring, or the card list, whose scroll area is kept and refilled. setInputs() redraws for a new
 * scene but only changes highlights when the scene stays the same. Each card formats its own
 * record with the two text helpers and fades its highlight through a transition driven by the
 * clock.
 */
#include "studio/writing_tools/world_nodes_panel.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/editor_right_toolbar/rail_animation.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cmath>

namespace qv {

namespace world_nodes_panel_detail {
namespace {

QString elided(QLabel* label, const QString& text, int width) {
  return label->fontMetrics().elidedText(text, Qt::ElideRight, width);
}

}  // namespace

// The card's icon of a node type, drawn in the accent colour.
QString cardTypeIcon(WorldNodeType type);
}  // namespace world_nodes_panel_detail

// Turns stored notes into display text. Only text starting with a bracket or brace is tried as
// JSON, and only an array is read as a rich text delta. Anything else comes back unchanged,
// including plain notes such as "[draft] the old king", where parsing throws.
QString worldNodeNotesText(const QString& notes) {
  if (!notes.startsWith(QLatin1Char('[')) && !notes.startsWith(QLatin1Char('{'))) return notes;
  try {
    const Json json = parseJson(notes.toUtf8());
    if (!json.is_array()) return notes;
    QString text = plainText(deltaFromJson(json));
    // Drops one closing line break, which would show as a blank line: "Hello\n" becomes "Hello",
    // while "Hello\n\n" keeps one.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
  } catch (...) {
    return notes;
  }
}

// Pairs template labels with the node's values, in the template's order. A field with no value or
// an empty one is skipped: with Age empty and Home set to "Harbour", only Home is returned.
// Without a template or extra fields the list is empty.
QList<QPair<QString, QString>> worldNodeFieldLines(const WorldNode& node) {
  QList<QPair<QString, QString>> lines;
  if (!node.template_ || !node.extraFields) return lines;
  for (const WorldNodeTemplateField& field : node.template_->fields) {
    for (const auto& [name, value] : *node.extraFields) {
      if (name != field.name) continue;
      if (!value.isEmpty()) lines.append({field.label, value});
      // Stops at the first entry of that name, even when its value was empty.
      break;
    }
  }
  return lines;
}

// The switch has no default; a type without a case of its own falls to the "public" icon at the
// end.
QString world_nodes_panel_detail::cardTypeIcon(WorldNodeType type) {
  switch (type) {
    case WorldNodeType::folder: return QStringLiteral("folder");
    case WorldNodeType::character: return QStringLiteral("person");
    case WorldNodeType::location: return QStringLiteral("location_on");
    case WorldNodeType::language: return QStringLiteral("language");
    case WorldNodeType::religion: return QStringLiteral("church");
    case WorldNodeType::education: return QStringLiteral("school");
    case WorldNodeType::food: return QStringLiteral("restaurant");
    case WorldNodeType::species: return QStringLiteral("category");
    case WorldNodeType::time: return QStringLiteral("schedule");
    case WorldNodeType::historicalEvent: return QStringLiteral("history");
    case WorldNodeType::magic: return QStringLiteral("auto_stories");
    case WorldNodeType::weapon: return QStringLiteral("gavel");
    case WorldNodeType::armor: return QStringLiteral("shield");
    case WorldNodeType::business: return QStringLiteral("business");
    case WorldNodeType::transportation: return QStringLiteral("directions_car");
    case WorldNodeType::commerce: return QStringLiteral("shopping_cart");
    case WorldNodeType::war: return QStringLiteral("military_tech");
    case WorldNodeType::government: return QStringLiteral("account_balance");
    case WorldNodeType::flora: return QStringLiteral("grass");
    case WorldNodeType::fauna: return QStringLiteral("pets");
    case WorldNodeType::culture: return QStringLiteral("theater_comedy");
    case WorldNodeType::sport: return QStringLiteral("sports_basketball");
  }
  return QStringLiteral("public");
}

// ---- card ----

WorldNodeCard::WorldNodeCard(std::shared_ptr<state::Ref> ref, const WorldNode& node, bool highlighted, QWidget* parent,
                             Clock* clock)
    : QFrame(parent),
      m_ref(std::move(ref)),
      m_look(std::make_unique<LookTransition>(clock, std::chrono::milliseconds(250), [this] {
        // Runs as the transition moves, redrawing the card's frame for the current share between
        // the plain and highlighted looks.
        _cardDecorationBetween(themeOf(m_ref), this, m_look->share());
      })) {
  using namespace world_nodes_panel_detail;
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("worldNodeCard"));
  // Keeps the full name for cardNames(), as the label below may hold a shortened one.
  setProperty("nodeName", node.name);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(6);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(cardTypeIcon(node.type), theme.accent, 18, IconStyle::round));
  top->addWidget(icon);
  auto* name = plainLabel(QString(), this, QStringLiteral("worldNodeName"));
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  // Shortened only after the bold font is set, so that the 230 pixels are measured with the wider
  // letters.
  name->setText(elided(name, node.name, 230));
  top->addWidget(name, 1);
  column->addLayout(top);
  if (node.notes && !node.notes->isEmpty()) {
    const QString text = worldNodeNotesText(*node.notes);
    auto* notes = plainLabel(text, this, QStringLiteral("worldNodeNotes"));
    notes->setWordWrap(true);
    // Room for three lines and 2 pixels more: a line spacing of 16 gives 50 pixels.
    notes->setMaximumHeight(notes->fontMetrics().lineSpacing() * 3 + 2);
    notes->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.mist, 0.75)));
    column->addWidget(notes);
  }
  if (node.tags && !node.tags->empty()) {
    auto* tags = new QHBoxLayout;
    tags->setSpacing(4);
    // At most the first three tags are shown, and nothing marks that there are more.
    for (std::size_t i = 0; i < node.tags->size() && i < 3; ++i) {
      auto* tag = plainLabel((*node.tags)[i], this, QStringLiteral("worldNodeTag"));
      tag->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 1px 6px; font-size: 11px;")
                             .arg(cssColor(QColor(Qt::white), 0.08)));
      tags->addWidget(tag);
    }
    tags->addStretch(1);
    column->addLayout(tags);
  }
  for (const auto& [label, value] : worldNodeFieldLines(node)) {
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("worldNodeField"));
    // The label and value sit in two widgets, so the joined text is stored here for fieldLines()
    // to read.
    line->setProperty("fieldLine", label + QStringLiteral(": ") + value);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* name = plainLabel(label + QStringLiteral(": "), line);
    name->setFont(bold);
    row->addWidget(name, 0, Qt::AlignTop);
    auto* text = plainLabel(value, line);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    column->addWidget(line);
  }
  setHighlighted(highlighted);
}

WorldNodeCard::~WorldNodeCard() = default;

void WorldNodeCard::setHighlighted(bool highlighted) {
  m_highlighted = highlighted;
  m_look->setOn(highlighted);
}

double WorldNodeCard::highlightShare() const { return m_look->share(); }

QString WorldNodeCard::notesText() const {
  auto* notes = findChild<QLabel*>(QStringLiteral("worldNodeNotes"));
  return notes ? notes->text() : QString();
}

QStringList WorldNodeCard::tagTexts() const {
  QStringList tags;
  for (QLabel* tag : findChildren<QLabel*>(QStringLiteral("worldNodeTag"))) tags << tag->text();
  return tags;
}

QStringList WorldNodeCard::fieldLines() const {
  QStringList lines;
  for (QWidget* line : findChildren<QWidget*>(QStringLiteral("worldNodeField"))) lines << line->property("fieldLine").toString();
  return lines;
}

// ---- panel ----

WorldNodesPanel::WorldNodesPanel(state::Ref& ref, std::optional<Uuid> sceneId, std::optional<Uuid> focusWorldNodeId,
                                 QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_sceneId(sceneId), m_focusWorldNodeId(focusWorldNodeId) {
  setObjectName(QStringLiteral("worldNodesPanel"));
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("worldNodesList"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* body = new QWidget(m_scroll);
  m_cards = new QVBoxLayout(body);
  m_cards->setContentsMargins(16, 16, 16, 16);
  m_cards->setSpacing(10);
  // This stretch stays the last item. render() inserts cards in front of it, which keeps a short
  // list at the top.
  m_cards->addStretch(1);
  m_scroll->setWidget(body);
  m_column->addWidget(m_scroll);
  render();
}

WorldNodesPanel::~WorldNodesPanel() = default;

// Takes a new scene and focus together. With a new scene the cards are rebuilt and highlighted as
// they are created; otherwise the existing cards only switch their highlight, and an empty focus
// turns it off for all of them. Scrolling follows only a focus that is set and differs from the
// last one.
void WorldNodesPanel::setInputs(std::optional<Uuid> sceneId, std::optional<Uuid> focusWorldNodeId) {
  const bool newFocus = focusWorldNodeId && focusWorldNodeId != m_focusWorldNodeId;
  const bool sceneChanged = sceneId != m_sceneId;
  m_sceneId = sceneId;
  m_focusWorldNodeId = focusWorldNodeId;
  if (sceneChanged) {
    render();
  } else {
    for (auto& [id, card] : m_cardKeys)
      if (card) card->setHighlighted(m_focusWorldNodeId && id == *m_focusWorldNodeId);
  }
  if (newFocus) {
    // Put off to the next turn of the event loop, so that freshly inserted cards can be laid out
    // before their position is read.
    QTimer::singleShot(0, this, [this] { scrollToFocus(); });
  }
}

void WorldNodesPanel::render() {
  const Theme& theme = themeOf(m_ref);
  delete m_watcher;
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] {
    // Queued, because render() begins by deleting this watcher and must not do so from within its
    // callback.
    QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
  });
  if (m_message) {
    m_message->hide();
    m_message->deleteLater();
    m_message = nullptr;
  }
  // Swaps the list for a single widget. The scroll area is only hidden, so its old cards remain
  // until the next successful render.
  auto centred = [this](QWidget* widget) {
    m_scroll->hide();
    m_message = widget;
    m_column->addWidget(widget);
  };
  auto text = [this](const QString& message) {
    auto* label = plainLabel(message, this, QStringLiteral("worldNodesMessage"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
  };
  if (!m_sceneId) {
    centred(text(QStringLiteral("Select a scene to view linked world nodes")));
    return;
  }
  const auto& nodes = m_watcher->watch(linkedWorldNodesProvider(m_sceneId));
  // The ring is for a first load only; a reload that still has its nodes keeps showing them.
  if (nodes.isLoading() && !nodes.hasValue()) {
    auto* ring = new QWidget(this);
    auto* center = new QVBoxLayout(ring);
    center->addWidget(new BusyRing(theme.accent, 28, 3, ring), 0, Qt::AlignCenter);
    centred(ring);
    return;
  }
  if (nodes.hasError()) {
    centred(text(userFailureText(QStringLiteral("Error: "), nodes.error)));
    return;
  }
  if (!nodes.value || nodes.value->empty()) {
    centred(text(QStringLiteral("No world building nodes detected in this scene.")));
    return;
  }
  m_scroll->show();
  // Cards are rebuilt from the fresh records; the map keeps one entry per node ever listed.
  for (auto& [id, card] : m_cardKeys)
    if (card) {
      // Taken out of the layout now, as deleteLater() acts only later. The new cards are inserted
      // from position 0, and old ones left behind them would still be counted by cardNames().
      m_cards->removeWidget(card);
      card->deleteLater();
    }
  int at = 0;
  for (const WorldNode& node : *nodes.value) {
    auto* card = new WorldNodeCard(m_ref, node, m_focusWorldNodeId && node.id == *m_focusWorldNodeId,
                                   m_scroll->widget(), m_ref->read(clockProvider));
    card->setProperty("nodeId", node.id.toString());
    m_cards->insertWidget(at++, card);
    // Replaces the entry of a node listed before, so cardFor() finds the new card and not the one
    // about to be deleted.
    m_cardKeys[node.id] = card;
  }
}

void WorldNodesPanel::scrollToFocus() {
  if (!m_focusWorldNodeId) return;
  WorldNodeCard* card = cardFor(*m_focusWorldNodeId);
  // A hidden scroll area means a message is showing, and the cards behind it belong to an earlier
  // list.
  if (!card || m_scroll->isHidden()) return;
  QScrollBar* bar = m_scroll->verticalScrollBar();
  // Leaves a tenth of the visible height above the card: at y 500 in a viewport of 400 the target
  // is 460. The clamp keeps cards near either end within the bar's range.
  const int target = std::clamp(card->y() - m_scroll->viewport()->height() / 10, bar->minimum(), bar->maximum());
  Clock* clock = m_ref->read(clockProvider);
  const int from = bar->value();
  const std::int64_t start = clock->monotonicMillis();
  m_scrollTimer = clock->repeating(std::chrono::milliseconds(16), [this, clock, from, target, start] {
    // Progress comes from elapsed time and not from counting ticks, so late ticks do not stretch
    // the 300 ms: after 150 ms, t is 0.5.
    const double t = double(clock->monotonicMillis() - start) / 300.0;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    if (t >= 1.0) {
      bar->setValue(target);
      m_scrollTimer.reset();
      return;
    }
    // Moves by the eased share of the distance: from 100 to 460, a share of 0.5 gives 280.
    bar->setValue(from + int(std::lround((target - from) * easeOutCubic(t))));
  });
}

QString WorldNodesPanel::message() const {
  // The busy ring is also kept in m_message but is no label, so the cast yields null and the text
  // is empty while loading.
  auto* label = qobject_cast<QLabel*>(m_message);
  return label ? label->text() : QString();
}

WorldNodeCard* WorldNodesPanel::cardFor(const Uuid& nodeId) const {
  auto it = m_cardKeys.find(nodeId);
  return it == m_cardKeys.end() ? nullptr : it->second.data();
}

// Reads the layout and not the map, which gives the names in display order. The closing stretch
// has no widget, so its cast gives null and it is passed over.
QStringList WorldNodesPanel::cardNames() const {
  QStringList names;
  for (int i = 0; i < m_cards->count(); ++i)
    if (auto* card = dynamic_cast<WorldNodeCard*>(m_cards->itemAt(i)->widget())) names << card->property("nodeName").toString();
  return names;
}

}  // namespace qv
