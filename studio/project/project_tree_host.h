#pragma once

// What the tree's menus and commands need of the column that shows them: its window (the dialogs'
// and snack bars' anchor), its state, its rows and the selected one, and the opening of a row's tab.

#include "studio/project/project_tree_model.h"

#include <QModelIndex>
#include <QWidget>

#include <optional>

namespace qv {

namespace state {
class Ref;
}
class ProjectTreeItemModel;

// A row on screen: its section and its place in that section's model.
struct TreeVisibleNode {
  TreeSection section;
  QModelIndex index;
};

class ProjectTreeHost : public QWidget {
 public:
  using QWidget::QWidget;

  virtual state::Ref& ref() = 0;
  virtual void openTab(const WSNode& node) = 0;
  virtual ProjectTreeItemModel* model(TreeSection section) const = 0;
  // The selected row when it is visible and has an id.
  virtual std::optional<TreeVisibleNode> selectedVisibleNode() const = 0;
};

}  // namespace qv
