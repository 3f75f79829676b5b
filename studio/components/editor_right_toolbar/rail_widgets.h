#pragma once

// The pieces every tool rail beside an editor is built from (the editor's, the screenplay's, the
// writing tools'): the area that clips the sliding panel, and the blue column that holds the rail's
// buttons in a scrolling list.

#include <QMargins>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace qv {

namespace state {
class Ref;
}  // namespace state

// Children outside the area's width are clipped: the panel keeps its full width inside.
class RailClipArea : public QWidget {
 public:
  using QWidget::QWidget;
  QWidget* inner = nullptr;
  int innerWidth = 0;
  // Lays the panel out at its full width now (after a change of scale); a resize does it too.
  void place();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// The rail's column: a blue gradient, and beside an editor a dark line at its left edge.
class RailColumn : public QWidget {
 public:
  struct Spacing {
    QMargins column{};  // around the column's content
    int columnSpacing = 0;
    QMargins list{};  // around the buttons inside the scrolling list
    int listSpacing = 0;
  };

  // Fills `railArea` with a column painted in the theme `ref` serves; the buttons go into list(),
  // anything pinned below it into columnLayout().
  static RailColumn* fill(std::shared_ptr<state::Ref> ref, QWidget* railArea, const Spacing& spacing, bool edgeLine);

  QVBoxLayout* columnLayout() const { return m_columnLayout; }
  QVBoxLayout* list() const { return m_list; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RailColumn(std::shared_ptr<state::Ref> ref, const Spacing& spacing, bool edgeLine, QWidget* parent);

  std::shared_ptr<state::Ref> m_ref;
  bool m_edgeLine;
  QVBoxLayout* m_columnLayout = nullptr;
  QVBoxLayout* m_list = nullptr;
};

}  // namespace qv
