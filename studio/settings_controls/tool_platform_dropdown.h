#pragma once

// The compact "AI platform" chooser of an AI tool: the author's active platforms, the one the tool runs
// on selected. Invisible while no platform is active (the tool then uses the server's own keys).

#ifndef Q_MOC_RUN
#include "client/protocol/record.h"
#endif

#include "studio/settings_controls/ai_platform_branding.h"

#include <QColor>
#include <QIcon>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <memory>

class QComboBox;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class ToolPlatformDropdown : public QWidget {
  Q_OBJECT

 public:
  ToolPlatformDropdown(state::Ref& ref, QString toolKey, bool imageOnly, QMargins margins, QWidget* parent = nullptr);
  ~ToolPlatformDropdown() override;

  QComboBox* comboBox() const { return m_combo; }
  // Shown at all (an active platform exists and both lists have loaded).
  bool isOffered() const { return m_offered; }

 private:
  void rebuild();

  std::shared_ptr<state::Ref> m_ref;
  QString m_toolKey;
  bool m_imageOnly;
  bool m_offered = false;
  bool m_updating = false;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QWidget* m_row = nullptr;
  QComboBox* m_combo = nullptr;
};

}  // namespace qv
