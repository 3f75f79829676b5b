#pragma once

// The three-way choice of when world-node links show in manuscript text, for the Settings page. It
// shows the value it is built with; its owner watches worldNodeLinksVisibilityProvider and calls
// setValue, so the selection follows the setting.

#include "studio/providers/world_node_links_visibility.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QPushButton;

namespace qv {

class WorldNodeLinksVisibilityPicker : public QWidget {
  Q_OBJECT
 public:
  WorldNodeLinksVisibilityPicker(state::Ref& ref, WorldNodeLinksVisibility value, QWidget* parent = nullptr);

  void setValue(WorldNodeLinksVisibility value);
  WorldNodeLinksVisibility value() const { return m_value; }
  // The segment of a member: "Off", "Always visible", "With Control".
  QPushButton* segment(WorldNodeLinksVisibility value) const;

 private:
  std::shared_ptr<state::Ref> m_ref;
  WorldNodeLinksVisibility m_value;
  QButtonGroup* m_group;
};

}  // namespace qv
