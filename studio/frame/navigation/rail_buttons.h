#pragma once

// The painted buttons of the navigation rail and drawer: section items, community sub-menu entries
// and the collapse tab beside the rail.

#include <QToolButton>

#include <memory>

class QVariantAnimation;

namespace qv {

struct Theme;
namespace state {
class Ref;
}  // namespace state

// A section item (or, with `subEntry`, a community sub-menu entry): a Material icon and its label,
// drawn as the rail's selected or resting look. Checked means selected. Selection, hover and the
// corner rounding glide to their new look (180 ms for items, 150 ms for sub-menu entries) while the
// button is on screen, and jump there while it is hidden.
class RailItemButton : public QToolButton {
  Q_OBJECT
 public:
  RailItemButton(std::shared_ptr<state::Ref> ref, const QString& iconName, const QString& label, bool subEntry,
                 QWidget* parent = nullptr);

  void setCollapsed(bool collapsed);
  bool isCollapsed() const { return m_collapsed; }
  QString iconName() const { return m_iconName; }
  QString label() const { return m_label; }
  // The corner radius of the item's outline at its present state.
  double cornerRadius() const;
  // The drawn look: 0 resting, 1 selected; in between while the change animates.
  double selectionLook() const { return m_now.selected; }
  double hoverLook() const { return m_now.hovered; }
  double drawnCornerRadius() const { return m_now.radius; }
  bool isAnimating() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void paintSection(class QPainter& p, const Theme& theme, bool selected);
  void paintSubEntry(class QPainter& p, const Theme& theme, bool selected);
  void glideToTarget();

  struct Look {
    double selected = 0;
    double hovered = 0;
    double radius = 0;
    bool operator==(const Look&) const = default;
  };
  Look target() const;

  std::shared_ptr<state::Ref> m_ref;
  QString m_iconName;
  QString m_label;
  bool m_sub;
  bool m_collapsed = false;
  bool m_hovered = false;
  Look m_from;
  Look m_now;
  QVariantAnimation* m_look;
};

// The tab right of the rail: a chevron pointing right while collapsed and left while expanded,
// turning half a turn over 220 ms when the state flips.
class CollapseToggleButton : public QToolButton {
  Q_OBJECT
 public:
  explicit CollapseToggleButton(std::shared_ptr<state::Ref> ref, QWidget* parent = nullptr);
  void setCollapsed(bool collapsed);
  // 0 while pointing left (expanded), 180 while pointing right (collapsed).
  double chevronTurn() const { return m_turn; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<state::Ref> m_ref;
  QVariantAnimation* m_animation;
  bool m_collapsed = false;
  double m_turn = 0.0;
};

}  // namespace qv
