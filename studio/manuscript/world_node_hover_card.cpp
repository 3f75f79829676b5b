/*
 * Works out where a hover card for mentioned world nodes goes, then fills, sizes and paints it.
 * The card hands nodes and templates to the panel, which keeps them with an index and refills its
 * labels for the one node on show when the list or the index changes; the card then measures the
 * panel and moves itself. Placement and size come from free functions that take plain numbers. The
 * dismissal timer stands apart: the card only reports the pointer entering and leaving through
 * callbacks, and its creator ties these to the timer.
 */
#include "studio/manuscript/world_node_hover_card.h"

#include "platform/async/clock.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace world_node_hover_card {
namespace {

// Twice this margin is the 24 written out in the width and height functions below, so they have to
// change together.
constexpr double kMargin = 12;
// The card reaches this far over the mention's line, so the pointer crosses no gap on its way from
// the text to the card.
constexpr double kOverlap = 4;

// Wraps its children onto further rows when a row is full: the tag chips.
class ChipFlow : public QWidget {
 public:
  explicit ChipFlow(QWidget* parent) : QWidget(parent) {}
  void setChips(const QStringList& texts) {
    // Deleted at once rather than later: texts() and relayout() find the chips by searching the
    // children, and would otherwise still meet the old ones.
    qDeleteAll(findChildren<QLabel*>(Qt::FindDirectChildrenOnly));
    for (const QString& text : texts) {
      auto* chip = new QLabel(text, this);
      chip->setTextFormat(Qt::PlainText);
      chip->setObjectName(QStringLiteral("worldNodeTag"));
      QFont small = chip->font();
      small.setPixelSize(11);
      chip->setFont(small);
      chip->setStyleSheet(QStringLiteral("background: rgba(0,0,0,14); border-radius: 8px; padding: 2px 8px;"));
      // A child added to a parent that is already visible stays hidden until it is shown
      // explicitly.
      chip->show();
    }
    updateGeometry();
    // New chips need not change this widget's size, in which case no resize event would place
    // them.
    relayout(width());
  }
  QStringList texts() const {
    QStringList out;
    for (const QLabel* chip : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) out << chip->text();
    return out;
  }
  bool hasHeightForWidth() const override { return true; }
  // The cast is only there to share relayout(): with apply false it measures and moves no chip.
  int heightForWidth(int width) const override { return const_cast<ChipFlow*>(this)->relayout(width, false); }
  QSize sizeHint() const override { return {260, heightForWidth(260)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { relayout(width()); }

 private:
  // Walks the chips left to right and returns the height used, 0 without chips. For a width of 260
  // and chips 100, 100 and 80 wide, each 20 high, the third would end at 212 + 80 = 292, so it
  // starts a second row at y = 26 and the result is 46.
  int relayout(int width, bool apply = true) {
    constexpr int gap = 6;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QLabel* chip : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      const QSize size = chip->sizeHint();
      // With x > 0 a chip wider than the whole row stays at the start of its row instead of
      // leaving an empty one above it.
      if (x > 0 && x + size.width() > width) {
        x = 0;
        y += rowHeight + gap;
        rowHeight = 0;
      }
      if (apply) chip->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + gap;
      rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
  }
};

QString trimmed(const QString& value) { return trimForCounts(value).toString(); }

}  // namespace
}  // namespace world_node_hover_card

// Both branches meet at 324, where 324 - 24 is 300. An overlay 280 wide gives a card of 256.
double worldNodeHoverCardWidth(double overlayWidth) { return overlayWidth < 324 ? overlayWidth - 24 : 300; }

// An overlay 600 high gives 576, cut to 520; one 400 high gives 376; one 150 high gives 126,
// raised to 180.
double worldNodeHoverCardHeightLimit(double overlayHeight) { return std::clamp(overlayHeight - 24, 180.0, 520.0); }

WorldNodeHoverPlacement positionWorldNodeHoverCard(QSizeF overlaySize, QRectF anchor, double cardHeight, double cardWidth) {
  using world_node_hover_card::kMargin;
  using world_node_hover_card::kOverlap;
  WorldNodeHoverPlacement placement;
  // The inner max keeps the upper bound from falling below the lower one in a narrow overlay,
  // since std::clamp is undefined for such a range.
  placement.left = std::clamp(anchor.left(), kMargin, std::max(kMargin, overlaySize.width() - cardWidth - kMargin));
  const double top = anchor.bottom() - kOverlap;
  if (top + cardHeight <= overlaySize.height() - kMargin) {
    placement.top = top;
  } else {
    // Measured from the bottom edge so that the card's lower edge stays at the mention whatever
    // height the card ends up with. In an overlay 600 high with the anchor's top at 300 this is
    // 296, which puts the lower edge at 304, 4 into the line.
    placement.bottom = std::max(kMargin, overlaySize.height() - anchor.top() - kOverlap);
  }
  return placement;
}

WorldNodeTypeLook worldNodeTypeLook(WorldNodeType type) {
  const auto look = [](const char* label, const char* icon, QRgb color) {
    // The colours are written as alpha, red, green, blue; fromRgba keeps the alpha, so the leading
    // FF is needed for an opaque colour.
    return WorldNodeTypeLook{QString::fromLatin1(label), QString::fromLatin1(icon), QColor::fromRgba(color)};
  };
  switch (type) {
    case WorldNodeType::folder: return look("Folder", "folder", 0xFFD8B56A);
    case WorldNodeType::character: return look("Character", "person", 0xFF5BA4E6);
    case WorldNodeType::location: return look("Location", "location_on", 0xFF5BC97D);
    case WorldNodeType::language: return look("Language", "language", 0xFF9B8CEA);
    case WorldNodeType::religion: return look("Religion", "church", 0xFFB99CE6);
    case WorldNodeType::education: return look("Education", "school", 0xFFE6B964);
    case WorldNodeType::food: return look("Food", "restaurant", 0xFFE89B5B);
    case WorldNodeType::species: return look("Species", "category", 0xFF4FC9C0);
    case WorldNodeType::time: return look("Time", "schedule", 0xFF8FA8C4);
    case WorldNodeType::historicalEvent: return look("Historical Event", "history", 0xFFC9A05B);
    case WorldNodeType::magic: return look("Magic", "menu_book", 0xFFC07BE6);
    case WorldNodeType::weapon: return look("Weapon", "gavel", 0xFFE67B7B);
    case WorldNodeType::armor: return look("Armor", "shield", 0xFF7BA8E6);
    case WorldNodeType::business: return look("Business", "business", 0xFF8FA8B5);
    case WorldNodeType::transportation: return look("Transportation", "directions_car", 0xFF5BC2E6);
    case WorldNodeType::commerce: return look("Commerce", "shopping_cart", 0xFF6BC98A);
    case WorldNodeType::war: return look("War", "military_tech", 0xFFD85B5B);
    case WorldNodeType::government: return look("Government", "account_balance", 0xFF7B92E6);
    case WorldNodeType::flora: return look("Flora", "grass", 0xFF7BC95B);
    case WorldNodeType::fauna: return look("Fauna", "pets", 0xFFCC9966);
    case WorldNodeType::culture: return look("Culture", "theater_comedy", 0xFFE67BB5);
    case WorldNodeType::sport: return look("Sport", "sports_basketball", 0xFFE6A65B);
  }
  // A value that matches no case gets the folder look.
  return look("Folder", "folder", 0xFFD8B56A);
}

// ---- dismissal ----

HoverDismissalController::HoverDismissalController(Clock* clock, std::function<void()> onDismiss)
    : m_clock(clock), m_onDismiss(std::move(onDismiss)) {}

// Defined here because the header only forward-declares TimerHandle, and unique_ptr needs the
// complete type to destroy it.
HoverDismissalController::~HoverDismissalController() = default;

// Cancelling first makes each call restart the full second: calls at 0 and 600 ms lead to one
// dismissal at 1600 ms. The clock is not owned and has to be alive here.
void HoverDismissalController::schedule() {
  cancel();
  m_timer = m_clock->singleShot(std::chrono::seconds(1), [this] {
    // Cleared before the callback, so that isPending() is already false inside it and a schedule()
    // made from it is not wiped afterwards.
    m_timer.reset();
    if (m_onDismiss) m_onDismiss();
  });
}

void HoverDismissalController::cancel() { m_timer.reset(); }

bool HoverDismissalController::isPending() const { return m_timer && m_timer->isActive(); }

// ---- panel ----

std::vector<std::pair<QString, QString>> WorldNodeHoverPanel::populatedFields(const WorldNode& node,
                                                                             const std::vector<WorldNodeTemplate>& templates) {
  using world_node_hover_card::trimmed;
  std::vector<std::pair<QString, QString>> lines;
  if (!node.extraFields || node.extraFields->empty()) return lines;
  const WorldNodeTemplate* found = nullptr;
  if (node.templateId)
    for (const WorldNodeTemplate& t : templates)
      if (t.id == node.templateId) found = &t;  // the last one wins
  QStringList defined;
  if (found) {
    for (const WorldNodeTemplateField& field : found->fields) {
      // Recorded before the skips below, so a defined field that is empty or an unticked checkbox
      // does not come back in the second loop under its raw key.
      defined << field.name;
      const auto at = std::find_if(node.extraFields->begin(), node.extraFields->end(),
                                   [&](const auto& entry) { return entry.first == field.name; });
      if (at == node.extraFields->end()) continue;
      const QString value = trimmed(at->second);
      if (value.isEmpty()) continue;
      // Only "true", in upper or lower case, gives a line, and it reads "Yes"; with any other
      // value the field is left out.
      if (field.fieldType == QStringLiteral("checkbox")) {
        if (value.toLower() == QStringLiteral("true")) lines.emplace_back(field.label, QStringLiteral("Yes"));
        continue;
      }
      lines.emplace_back(field.label, value);
    }
  }
  // Picks up what the template does not define, with the key itself as label; without a matching
  // template that is every entry. Given template fields age (Age) and alive (Alive, a checkbox),
  // the entries alive "true", age " 30 " and pet "cat" become Age 30, Alive Yes, pet cat.
  for (const auto& [key, raw] : *node.extraFields) {
    if (defined.contains(key)) continue;
    const QString value = trimmed(raw);
    if (!value.isEmpty()) lines.emplace_back(key, value);
  }
  return lines;
}

// Blank notes return before they are parsed as a document. The result is trimmed again because a
// document can hold nothing but line breaks.
QString WorldNodeHoverPanel::notesText(const WorldNode& node) {
  if (!node.notes || node.notes->trimmed().isEmpty()) return {};
  return world_node_hover_card::trimmed(plainText(parseQuillDocument(*node.notes)));
}

WorldNodeHoverPanel::WorldNodeHoverPanel(std::vector<WorldNode> nodes, std::vector<WorldNodeTemplate> templates,
                                         std::function<void(const Uuid&)> onOpen, QWidget* parent)
    : QWidget(parent), m_onOpen(std::move(onOpen)) {
  setObjectName(QStringLiteral("worldNodeHoverPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);

  m_header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(m_header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  m_count = new QLabel(m_header);
  m_count->setTextFormat(Qt::PlainText);
  m_previous = new QToolButton(m_header);
  m_previous->setAutoRaise(true);
  m_previous->setToolTip(QStringLiteral("Previous matching node"));
  m_previous->setIcon(materialIcon(QStringLiteral("chevron_left"), QColor(0x55, 0x55, 0x55), 18));
  m_next = new QToolButton(m_header);
  m_next->setAutoRaise(true);
  m_next->setToolTip(QStringLiteral("Next matching node"));
  m_next->setIcon(materialIcon(QStringLiteral("chevron_right"), QColor(0x55, 0x55, 0x55), 18));
  connect(m_previous, &QToolButton::clicked, this, &WorldNodeHoverPanel::showPrevious);
  connect(m_next, &QToolButton::clicked, this, &WorldNodeHoverPanel::showNext);
  headerRow->addWidget(m_count, 1);
  headerRow->addWidget(m_previous);
  headerRow->addWidget(m_next);
  column->addWidget(m_header);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the viewport's width, so labels wrap and chips flow onto new rows; with the
  // horizontal bar off, wider content could not be reached.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* body = new QWidget(scroll);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(8);
  auto* heading = new QWidget(body);
  auto* headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(0, 0, 0, 0);
  headingRow->setSpacing(10);
  m_badge = new QLabel(heading);
  m_badge->setFixedSize(34, 34);
  m_badge->setAlignment(Qt::AlignCenter);
  auto* names = new QVBoxLayout();
  names->setSpacing(0);
  m_name = new QLabel(heading);
  m_name->setObjectName(QStringLiteral("worldNodeName"));
  m_name->setTextFormat(Qt::PlainText);
  m_name->setWordWrap(true);
  QFont nameFont(headingFontFamily());
  nameFont.setPixelSize(16);
  nameFont.setBold(true);
  m_name->setFont(nameFont);
  m_type = new QLabel(heading);
  m_type->setTextFormat(Qt::PlainText);
  QFont typeFont = m_type->font();
  typeFont.setPixelSize(12);
  typeFont.setWeight(QFont::DemiBold);
  m_type->setFont(typeFont);
  names->addWidget(m_name);
  names->addWidget(m_type);
  headingRow->addWidget(m_badge);
  headingRow->addLayout(names, 1);
  bodyColumn->addWidget(heading);
  m_fields = new QWidget(body);
  auto* fieldsColumn = new QVBoxLayout(m_fields);
  fieldsColumn->setContentsMargins(0, 0, 0, 0);
  fieldsColumn->setSpacing(2);
  bodyColumn->addWidget(m_fields);
  m_notes = new QLabel(body);
  m_notes->setObjectName(QStringLiteral("worldNodeNotes"));
  m_notes->setTextFormat(Qt::PlainText);
  m_notes->setWordWrap(true);
  m_notes->setStyleSheet(QStringLiteral("color: #6b6b6b;"));
  QFont notesFont = m_notes->font();
  notesFont.setPixelSize(12);
  m_notes->setFont(notesFont);
  bodyColumn->addWidget(m_notes);
  // The header knows this only as a QWidget, since ChipFlow is local to this file; tagTexts() and
  // _rebuild() cast it back and rely on it being created here.
  m_tags = new world_node_hover_card::ChipFlow(body);
  bodyColumn->addWidget(m_tags);
  // Takes up spare height, so a short node's rows stay together at the top.
  bodyColumn->addStretch(1);
  scroll->setWidget(body);
  column->addWidget(scroll, 1);

  m_open = new QPushButton(QStringLiteral("Open in World Builder"), this);
  m_open->setIcon(materialIcon(QStringLiteral("open_in_new"), QColor(0x4F, 0x46, 0xE5), 16));
  connect(m_open, &QPushButton::clicked, this, [this] {
    // The index is read at click time, so the node on show is the one opened; the bound also
    // covers an empty list. The callback gets a reference into m_nodes, so the panel and its list
    // must outlive its use of the id.
    if (m_index < int(m_nodes.size()) && m_onOpen) m_onOpen(m_nodes[size_t(m_index)].id);
  });
  column->addWidget(m_open);
  // Comes last because _rebuild() writes to the widgets created above.
  setNodes(std::move(nodes), std::move(templates));
}

void WorldNodeHoverPanel::setNodes(std::vector<WorldNode> nodes, std::vector<WorldNodeTemplate> templates) {
  m_nodes = std::move(nodes);
  m_templates = std::move(templates);
  // The position is kept, not the node: after a reordering the panel shows whatever now stands
  // there. A list that has become too short, or empty, starts again at 0.
  if (m_index >= int(m_nodes.size())) m_index = 0;
  _rebuild();
}

void WorldNodeHoverPanel::showPrevious() {
  if (m_nodes.empty()) return;
  // Adding the size first keeps the remainder from going negative: from index 0 of 3, (0 + 3 - 1)
  // % 3 gives 2, the last node.
  m_index = (m_index + int(m_nodes.size()) - 1) % int(m_nodes.size());
  _rebuild();
}

void WorldNodeHoverPanel::showNext() {
  if (m_nodes.empty()) return;
  m_index = (m_index + 1) % int(m_nodes.size());
  _rebuild();
}

QStringList WorldNodeHoverPanel::fieldLines() const {
  QStringList lines;
  // Read from the property _rebuild() sets, because the label's own text holds markup and escaped
  // characters.
  for (const QLabel* line : m_fields->findChildren<QLabel*>()) lines << line->property("line").toString();
  return lines;
}

QStringList WorldNodeHoverPanel::tagTexts() const { return static_cast<world_node_hover_card::ChipFlow*>(m_tags)->texts(); }

void WorldNodeHoverPanel::_rebuild() {
  const bool any = !m_nodes.empty();
  setVisible(any);
  m_header->setVisible(m_nodes.size() >= 2);
  // Done before the early return, so an empty list leaves no old lines, and at once, so
  // fieldLines() does not see them beside the new ones.
  qDeleteAll(m_fields->findChildren<QLabel*>());
  if (!any) return;
  const WorldNode& node = m_nodes[size_t(m_index)];
  m_count->setText(QString::number(m_index + 1) + QStringLiteral(" of ") + QString::number(m_nodes.size()) +
                   QStringLiteral(" matches"));
  const WorldNodeTypeLook look = worldNodeTypeLook(node.type);
  QColor fill = look.color;
  fill.setAlphaF(0.14f);
  // HexArgb is needed here, as the default name() drops the alpha and the badge would be filled
  // with the full colour.
  m_badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(fill.name(QColor::HexArgb)));
  m_badge->setPixmap(materialIconPixmap(look.icon, look.color, 18));
  m_name->setText(node.name);
  m_type->setText(look.label);
  m_type->setStyleSheet(QStringLiteral("color: %1;").arg(look.color.name()));
  for (const auto& [label, value] : populatedFields(node, m_templates)) {
    auto* line = new QLabel(m_fields);
    // Label and value are the author's text: escaped, only the label is set in bold.
    line->setTextFormat(Qt::RichText);
    line->setText(QStringLiteral("<b>") + label.toHtmlEscaped() + QStringLiteral(":</b> ") + value.toHtmlEscaped());
    line->setProperty("line", label + QStringLiteral(": ") + value);
    line->setWordWrap(true);
    m_fields->layout()->addWidget(line);
  }
  const QString notes = notesText(node);
  m_notes->setText(notes);
  // Hidden when empty, so the layout keeps no room or spacing for it.
  m_notes->setVisible(!notes.isEmpty());
  static_cast<world_node_hover_card::ChipFlow*>(m_tags)->setChips(node.tags ? QStringList(node.tags->begin(), node.tags->end())
                                                                            : QStringList());
  m_tags->setVisible(node.tags && !node.tags->empty());
}

// ---- card ----

WorldNodeHoverCard::WorldNodeHoverCard(QWidget* overlay, QRectF anchor, std::vector<WorldNode> nodes,
                                       std::vector<WorldNodeTemplate> templates,
                                       std::function<void(const Uuid&)> onOpenNode, std::function<void()> onHoverEnter,
                                       std::function<void()> onHoverExit)
    : QWidget(overlay), m_anchor(anchor), m_onEnter(std::move(onHoverEnter)), m_onExit(std::move(onHoverExit)) {
  setObjectName(QStringLiteral("worldNodeHoverCard"));
  setAttribute(Qt::WA_Hover);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  m_panel = new WorldNodeHoverPanel(std::move(nodes), std::move(templates), std::move(onOpenNode), this);
  layout->addWidget(m_panel);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(24);
  shadow->setOffset(0, 8);
  // QColor takes whole numbers from 0 to 255: 0.14 * 255 is 35.7, cut to 35.
  shadow->setColor(QColor(0, 0, 0, int(0.14 * 255)));
  setGraphicsEffect(shadow);
  _place();
}

void WorldNodeHoverCard::setWorld(std::vector<WorldNode> nodes, std::vector<WorldNodeTemplate> templates) {
  m_panel->setNodes(std::move(nodes), std::move(templates));
  // The new content can need another height. The anchor is still the one given at construction.
  _place();
}

// Runs at construction and on setWorld(), not when the panel steps to another node: the card then
// keeps its size and a longer node scrolls inside it.
void WorldNodeHoverCard::_place() {
  QWidget* overlay = parentWidget();
  const QSizeF overlaySize = overlay ? QSizeF(overlay->size()) : QSizeF(800, 600);
  const double width = worldNodeHoverCardWidth(overlaySize.width());
  const double limit = worldNodeHoverCardHeightLimit(overlaySize.height());
  // The side is chosen for the tallest card allowed, not for the real height, so other content in
  // the same overlay does not make the card switch sides.
  m_placement = positionWorldNodeHoverCard(overlaySize, m_anchor, limit, width);
  // The 2 are the layout's margins of 1 above and below. With a limit of 520, a hint of 90 gives
  // 120 and a hint of 700 gives 520.
  const int height = int(std::min<double>(limit, std::max(m_panel->sizeHint().height() + 2, 120)));
  setFixedSize(int(width), height);
  const int top = m_placement.top ? int(*m_placement.top) : int(overlaySize.height() - *m_placement.bottom - height);
  move(int(m_placement.left), top);
}

void WorldNodeHoverCard::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (m_onEnter) m_onEnter();
}

// Moving onto the panel or a button inside the card is not a leave for the card, so the callback
// runs only once the pointer is off all of it.
void WorldNodeHoverCard::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (m_onExit) m_onExit();
}

void WorldNodeHoverCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // A pen 1 wide is centred on its path, so the inset of half a pixel keeps the whole outline
  // inside the widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  painter.fillPath(path, QColor(255, 255, 255, 220));
  painter.setPen(QPen(QColor(0, 0, 0, int(0.08 * 255)), 1));
  painter.drawPath(path);
}

}  // namespace qv
