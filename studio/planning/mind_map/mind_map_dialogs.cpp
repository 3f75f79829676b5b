/*
 * Builds the dialogs that create and rename a mind map on top of shared canvas dialog classes. The
 * create dialog shows one card for each pattern template and remembers the chosen index; saving
 * builds that pattern around the entered name and passes the new record to MindMapActions. The
 * created record comes back through a shared slot that the dialog, its save coroutine and the code
 * showing it all hold. Renaming adds only its texts and the update action.
 */
#include "studio/planning/mind_map/mind_map_dialogs.h"


#include "platform/async/clock.h"
#include "studio/planning/mind_map/mind_map_actions.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

// Allows 140 units a column, within 2 to 4. For example, 612 / 140 is 4.37 and gives 4, while 100
// gives 0 and is raised to 2.
int mindMapPatternColumns(double availableWidth) {
  return std::clamp(int(std::floor(availableWidth / 140)), 2, 4);
}

namespace {

// A small drawing of a pattern built with a dot as its root text, fitted into the card's upper part.
class PatternPreview : public QWidget {
 public:
  // The pattern is built once here, so painting only reads m_content.
  PatternPreview(std::shared_ptr<state::Ref> ref, const MindMapPatternTemplate& pattern, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)), m_content(pattern.build(QStringLiteral("●"))) {
    // Lets clicks on the drawing reach the card beneath, which is what selects the pattern.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(60);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (m_content.nodes.empty()) return;
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double minX = m_content.nodes[0].position.x(), maxX = minX, minY = m_content.nodes[0].position.y(), maxY = minY;
    for (const MindMapNode& node : m_content.nodes) {
      minX = std::min(minX, node.position.x());
      maxX = std::max(maxX, node.position.x());
      minY = std::min(minY, node.position.y());
      maxY = std::max(maxY, node.position.y());
    }
    // An extent is zero for a single node or for nodes in one straight row or column; 1 takes its
    // place to avoid dividing by zero below.
    const double extentX = maxX - minX == 0 ? 1 : maxX - minX, extentY = maxY - minY == 0 ? 1 : maxY - minY;
    const double w = width(), h = height();
    // The smaller ratio keeps proportions and leaves at least 8 units on each side, enough for the
    // largest dot. In a 216 x 116 widget, a 400 x 100 pattern gets min(200 / 400, 100 / 100) = 0.5
    // and is drawn 200 x 50, starting at 8, 33.
    const double scale = std::min((w - 16) / extentX, (h - 16) / extentY);
    const auto at = [&](const QPointF& pos) {
      return QPointF((w - extentX * scale) / 2 - minX * scale + pos.x() * scale,
                     (h - extentY * scale) / 2 - minY * scale + pos.y() * scale);
    };
    p.setPen(QPen(theme.mist, 1.2));
    for (const MindMapLink& link : m_content.links) {
      const MindMapNode* from = m_content.nodeById(link.fromNodeId);
      const MindMapNode* to = m_content.nodeById(link.toNodeId);
      // A link may name an id that no node has; such a link is left out.
      if (from && to) p.drawLine(at(from->position), at(to->position));
    }
    // Dots come after the lines so that they cover the line ends. The first node gets the larger
    // dot.
    for (std::size_t i = 0; i < m_content.nodes.size(); ++i) {
      const double radius = i == 0 ? 6 : 4;
      const QPointF centre = at(m_content.nodes[i].position);
      p.setPen(Qt::NoPen);
      p.setBrush(mindMapNodeColorValue(theme, m_content.nodes[i].colorKey));
      p.drawEllipse(centre, radius, radius);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(255, 255, 255, 140), 1.2));
      p.drawEllipse(centre, radius, radius);
    }
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
  MindMapContent m_content;
};

// The name field of every mind-map dialog.
CanvasNameDialog::Texts withMindMapField(CanvasNameDialog::Texts texts) {
  texts.fieldLabel = QStringLiteral("Mind Map Name");
  texts.fieldHint = QStringLiteral("e.g., Plot Connections");
  texts.fieldName = QStringLiteral("mindMapNameField");
  texts.errorName = QStringLiteral("mindMapNameError");
  return texts;
}

}  // namespace

NewMindMapDialog::NewMindMapDialog(state::Ref& ref, Uuid projectId, QWidget* parent)
    : CanvasNameDialog(themeOf(ref), withMindMapField({.title = QStringLiteral("New Mind Map"),
                                         .primary = QStringLiteral("Create"),
                                         .width = 660,
                                         .action = QStringLiteral("creating mind map"),
                                         .errorPrefix = QStringLiteral("Error creating mind map: ")}),
                       parent),
      m_ref(ref.shared_from_this()),
      m_projectId(projectId),
      m_created(std::make_shared<std::optional<MindMap>>()) {
  QWidget* body = content();
  QVBoxLayout* layout = bodyLayout();
  auto* caption = new QLabel(QStringLiteral("STARTING PATTERN"), body);
  layout->addWidget(caption);
  auto* grid = new QGridLayout;
  grid->setSpacing(8);
  // 660 repeats the dialog width given above, so the two must change together. The remaining 612
  // yields 4 columns.
  const int columns = mindMapPatternColumns(660 - 48);
  const auto& patterns = MindMapPatternTemplate::all();
  for (int i = 0; i < int(patterns.size()); ++i) {
    const MindMapPatternTemplate& pattern = patterns[std::size_t(i)];
    auto* card = canvasStartCard(
        body, [this, &pattern](QWidget* inCard) { return new PatternPreview(m_ref, pattern, inCard); }, 1, pattern.name,
        pattern.description, 126);
    card->setObjectName(QStringLiteral("pattern_") + pattern.id);
    connect(card, &QPushButton::clicked, this, [this, i] { selectPattern(i); });
    // Fills row by row: with 4 columns, card 5 lands in row 1, column 1, counting from 0.
    grid->addWidget(card, i / columns, i % columns);
    // Cards are stored in pattern order, so one index names both a card and its pattern;
    // selectPattern and selectedPattern depend on that.
    m_cards.push_back(card);
  }
  layout->addLayout(grid);
  // Has to follow the loop, as it checks and styles the cards already in m_cards.
  selectPattern(0);

  primaryButton()->setObjectName(QStringLiteral("createMindMap"));
}

const MindMapPatternTemplate& NewMindMapDialog::selectedPattern() const {
  return MindMapPatternTemplate::all()[std::size_t(m_selected)];
}

// Goes over all cards, so the earlier choice is cleared along with setting the new one. setChecked
// does not emit clicked, so this does not trigger itself again. The index must be valid for the
// pattern list, since selectedPattern uses it unchecked.
void NewMindMapDialog::selectPattern(int index) {
  const Theme& theme = themeOf(m_ref);
  m_selected = index;
  for (int i = 0; i < int(m_cards.size()); ++i) {
    const bool on = i == index;
    m_cards[std::size_t(i)]->setChecked(on);
    const QColor primary = theme.accent.isValid() ? theme.accent : theme.interfaceBlue;
    m_cards[std::size_t(i)]->setStyleSheet(
        on ? QStringLiteral("QPushButton { border: 2px solid %1; background: %2; border-radius: 10px; }")
                 .arg(primary.name(), cssColor(primary, 0.06))
           : QStringLiteral("QPushButton { border: 1px solid #DDE1E7; background: #F8F9FA; border-radius: 10px; }"));
  }
}

QCoro::Task<void> NewMindMapDialog::save(QString name) {
  MindMap map{};
  map.projectId = m_projectId;
  map.name = name;
  // The blank pattern leaves the content unset, which decodeMindMapContent reads as an empty map.
  // For other patterns the entered name becomes the root text.
  if (selectedPattern().id != QStringLiteral("blank")) map.content = selectedPattern().build(name).serialize();
  map.createdAt = m_ref->read(clockProvider)->now();
  // Held here: the dialog may be gone when the map comes back.
  const std::shared_ptr<std::optional<MindMap>> created = m_created;
  // Once the co_await resumes, only the local `created` may be used, not a member.
  auto create = MindMapActions::createMindMap(*m_ref, map);
  *created = co_await std::move(create);
}

// Without an anchor no dialog is built and the answer is empty. The slot is passed beside the
// dialog so that the result does not depend on the dialog's lifetime.
QCoro::Task<std::optional<MindMap>> NewMindMapDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId) {
  if (!anchor) co_return std::nullopt;
  auto* dialog = new NewMindMapDialog(*ref, projectId);
  auto shown = showCreateDialog(anchor, dialog, dialog->m_created);
  co_return co_await std::move(shown);
}

// mindMap is passed on without std::move because the evaluation order of constructor arguments is
// not fixed: a move in one could empty the name before the lambda copies it.
RenameMindMapDialog::RenameMindMapDialog(state::Ref& ref, MindMap mindMap,
                                       std::function<void(const QString&)> onSaved, QWidget* parent)
    : CanvasRenameDialog(themeOf(ref), withMindMapField({.title = QStringLiteral("Rename Mind Map"),
                                           .primary = QStringLiteral("Rename"),
                                           .action = QStringLiteral("renaming mind map"),
                                           .errorPrefix = QStringLiteral("Error renaming mind map: "),
                                           .currentName = [name = mindMap.name] { return name; }}),
                         renameCopyThrough(ref, mindMap, &MindMapActions::updateMindMap),
                         std::move(onSaved), parent) {}

// Not a coroutine itself: the dialog is built during the call and the task of showRename is
// returned. With a null anchor no dialog is made and showRename receives null for both.
QCoro::Task<std::optional<bool>> RenameMindMapDialog::show(QWidget* anchor, state::SharedRef ref, MindMap mindMap,
                                                           std::function<void(const QString&)> onSaved) {
  return showRename(anchor, anchor ? new RenameMindMapDialog(*ref, std::move(mindMap), std::move(onSaved)) : nullptr);
}

}  // namespace qv
