/*
 * Keeps a check box and showSceneNamesProvider in step: a click flips the provider, and the
 * watcher calls render() to copy the provider's value back into the box.
 */
#include "studio/writing_tools/settings_panel.h"

#include "platform/state/provider_watcher.h"
#include "studio/providers/navigation_providers.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qv {

SettingsPanel::SettingsPanel(state::Ref& ref, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settingsPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  auto* row = new QFrame(this);
  row->setObjectName(QStringLiteral("settingsToggleRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 6, 0, 6);
  line->addWidget(plainLabel(QStringLiteral("Show scene names"), row), 1);
  m_switch = new QCheckBox(row);
  m_switch->setObjectName(QStringLiteral("showSceneNamesSwitch"));
  m_switch->setAccessibleName(QStringLiteral("Show scene names"));
  line->addWidget(m_switch);
  column->addWidget(row);
  column->addStretch(1);
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  auto shared = ref.shared_from_this();
  // The new box state is ignored because the provider flips its own value, which relies on
  // render() having kept the two equal.
  connect(m_switch, &QCheckBox::toggled, this, [shared](bool) { shared->notifier(showSceneNamesProvider).toggle(); });
  render();
}

void SettingsPanel::render() {
  // Without the blocker, setChecked() would emit toggled and flip the provider again.
  const QSignalBlocker quiet(m_switch);
  m_switch->setChecked(m_watcher->watch(showSceneNamesProvider));
}

}  // namespace qv
