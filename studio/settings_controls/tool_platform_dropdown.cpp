/*
 * Fills a combo box with the platforms active for one tool and stores the author's pick. rebuild()
 * runs once from the constructor and again through the watcher when either watched provider
 * changes, and redraws the list from their values. A pick goes to the preferences notifier and is
 * not applied here; the selection follows from the provider's value at the next rebuild.
 */
#include "studio/settings_controls/tool_platform_dropdown.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/theme/material_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <qcoro/qcorotask.h>

namespace qv {

ToolPlatformDropdown::ToolPlatformDropdown(state::Ref& ref, QString toolKey, bool imageOnly, QMargins margins,
                                           QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_toolKey(std::move(toolKey)), m_imageOnly(imageOnly) {
  setObjectName(QStringLiteral("toolPlatformDropdown"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(margins);
  m_row = new QWidget;
  auto* row = new QHBoxLayout(m_row);
  row->setContentsMargins(0, 0, 0, 0);
  auto* bolt = new QLabel;
  bolt->setPixmap(materialIcon(QStringLiteral("bolt"), QColor::fromRgba(0xFF9698B4), 16, IconStyle::round).pixmap(16, 16));
  row->addWidget(bolt);
  auto* label = new QLabel(QStringLiteral("AI platform"));
  label->setTextFormat(Qt::PlainText);
  row->addWidget(label);
  m_combo = new QComboBox;
  m_combo->setObjectName(QStringLiteral("toolPlatformCombo"));
  m_combo->setIconSize(QSize(22, 22));
  row->addWidget(m_combo);
  outer->addWidget(m_row);
  outer->addStretch(1);
  // activated comes from the user's own choice, and m_updating also shuts the handler while
  // rebuild() refills the list. The platform is read from the item's data, where rebuild() stored
  // it as an int.
  connect(m_combo, &QComboBox::activated, this, [this](int index) {
    if (m_updating || index < 0) return;
    const auto platform = AiPlatform(m_combo->itemData(index).toInt());
    auto& prefs = m_ref->notifier(toolPlatformPrefsProvider);
    // No progress and no message: the map changes once the server has stored the choice.
    startBackground(QStringLiteral("saving the AI platform"), prefs.setPreference(m_toolKey, platform));
  });
  // Must exist before the first rebuild(), which reads both providers through it.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { rebuild(); });
  rebuild();
}

ToolPlatformDropdown::~ToolPlatformDropdown() = default;

void ToolPlatformDropdown::rebuild() {
  const auto& keys = m_watcher->watch(apiKeysProvider);
  const auto& prefs = m_watcher->watch(toolPlatformPrefsProvider);
  // A list still loading or failed in either provider hides the whole widget.
  const bool loaded = keys.hasValue() && !keys.hasError() && prefs.hasValue() && !prefs.hasError();
  const std::vector<AiPlatform> active =
      loaded ? activePlatformsFor(*keys.value, m_imageOnly) : std::vector<AiPlatform>{};
  m_offered = !active.empty();
  setVisible(m_offered);
  // Leaves the old items in the hidden combo box; the next successful rebuild clears them.
  if (!m_offered) return;
  const auto chosen = effectivePlatformForTool(*keys.value, *prefs.value, m_toolKey, m_imageOnly);
  m_updating = true;
  m_combo->clear();
  for (AiPlatform p : active)
    m_combo->addItem(QIcon(aiPlatformBadgePixmap(p, 22, devicePixelRatioF())), aiPlatformLabel(p), int(p));
  if (chosen) m_combo->setCurrentIndex(m_combo->findData(int(*chosen)));
  m_updating = false;
}

}  // namespace qv
