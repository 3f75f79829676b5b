#pragma once

// The settings tool: the editor's "Show scene names" switch, shared with every view that follows it.

#include <QWidget>

class QCheckBox;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class SettingsPanel : public QWidget {
 public:
  SettingsPanel(state::Ref& ref, QWidget* parent = nullptr);
  QCheckBox* showSceneNamesSwitch() const { return m_switch; }

 private:
  void render();

  state::ProviderWatcher* m_watcher;
  QCheckBox* m_switch;
};

}  // namespace qv
