#pragma once

// The floating card that shows the world nodes a mention names: where it goes, the panel inside it and
// the timer that removes it a second after the pointer has left.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_template.h"
#include "client/protocol/definitions/world_node_type.h"
#endif
#include "platform/core/uuid.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace qv {

class Clock;
class TimerHandle;

// Exactly one of top and bottom is set; bottom is measured up from the overlay's bottom edge.
struct WorldNodeHoverPlacement {
  double left = 0;
  std::optional<double> top;
  std::optional<double> bottom;
  bool operator==(const WorldNodeHoverPlacement&) const = default;
};

// Below the mention unless a card of `cardHeight` would pass the overlay's bottom margin, then above;
// 12 from the edges, overlapping the mention's line by 4.
WorldNodeHoverPlacement positionWorldNodeHoverCard(QSizeF overlaySize, QRectF anchor, double cardHeight, double cardWidth);
// 300, or the overlay less 24 when it is narrower than 324.
double worldNodeHoverCardWidth(double overlayWidth);
// The overlay less 24, kept between 180 and 520.
double worldNodeHoverCardHeightLimit(double overlayHeight);

struct WorldNodeTypeLook {
  QString label;
  QString icon;  // material icon name
  QColor color;
};
WorldNodeTypeLook worldNodeTypeLook(WorldNodeType type);

// Calls onDismiss one second after the last schedule unless cancelled meanwhile.
class HoverDismissalController {
 public:
  HoverDismissalController(Clock* clock, std::function<void()> onDismiss);
  ~HoverDismissalController();
  void schedule();
  void cancel();
  bool isPending() const;

 private:
  Clock* m_clock;
  std::function<void()> m_onDismiss;
  std::unique_ptr<TimerHandle> m_timer;
};

// One node at a time of those a mention names: its type, name, filled-in fields, notes and tags, with
// Previous and Next when there are several, and a button that opens the node.
class WorldNodeHoverPanel : public QWidget {
  Q_OBJECT

 public:
  WorldNodeHoverPanel(std::vector<WorldNode> nodes, std::vector<WorldNodeTemplate> templates,
                      std::function<void(const Uuid&)> onOpen, QWidget* parent = nullptr);

  void setNodes(std::vector<WorldNode> nodes, std::vector<WorldNodeTemplate> templates);
  int index() const { return m_index; }
  void showPrevious();
  void showNext();

  // The filled-in fields of a node as (label, value) lines: the template's fields in its order (the
  // last template with the node's template id), then extra fields the template does not define.
  static std::vector<std::pair<QString, QString>> populatedFields(const WorldNode& node,
                                                                  const std::vector<WorldNodeTemplate>& templates);
  // The node's notes as plain text, trimmed; empty when blank.
  static QString notesText(const WorldNode& node);

  QLabel* countLabel() const { return m_count; }
  QToolButton* previousButton() const { return m_previous; }
  QToolButton* nextButton() const { return m_next; }
  QLabel* nameLabel() const { return m_name; }
  QLabel* typeLabel() const { return m_type; }
  QLabel* notesLabel() const { return m_notes; }
  QPushButton* openButton() const { return m_open; }
  QStringList fieldLines() const;
  QStringList tagTexts() const;

 private:
  void _rebuild();

  std::vector<WorldNode> m_nodes;
  std::vector<WorldNodeTemplate> m_templates;
  std::function<void(const Uuid&)> m_onOpen;
  int m_index = 0;
  QWidget* m_header = nullptr;
  QLabel* m_count = nullptr;
  QToolButton* m_previous = nullptr;
  QToolButton* m_next = nullptr;
  QLabel* m_badge = nullptr;
  QLabel* m_name = nullptr;
  QLabel* m_type = nullptr;
  QWidget* m_fields = nullptr;
  QLabel* m_notes = nullptr;
  QWidget* m_tags = nullptr;
  QPushButton* m_open = nullptr;
};

// The card in the window's overlay: placed next to the mention, a pointer on it keeps it.
class WorldNodeHoverCard : public QWidget {
  Q_OBJECT

 public:
  // `anchor` is the caret rectangle at the mention's first character, in the overlay's coordinates.
  WorldNodeHoverCard(QWidget* overlay, QRectF anchor, std::vector<WorldNode> nodes,
                     std::vector<WorldNodeTemplate> templates, std::function<void(const Uuid&)> onOpenNode,
                     std::function<void()> onHoverEnter, std::function<void()> onHoverExit);

  WorldNodeHoverPanel* panel() const { return m_panel; }
  WorldNodeHoverPlacement placement() const { return m_placement; }
  void setWorld(std::vector<WorldNode> nodes, std::vector<WorldNodeTemplate> templates);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void _place();

  QRectF m_anchor;
  WorldNodeHoverPlacement m_placement;
  WorldNodeHoverPanel* m_panel = nullptr;
  std::function<void()> m_onEnter;
  std::function<void()> m_onExit;
};

}  // namespace qv
