/*
 * Shows one checkable button per visibility value and sends a click to the setting instead of
 * keeping it. The shown selection changes for good through setValue(), so the setting stays the
 * one source of truth.
 */
#include "studio/world_building/world_node_links_visibility_picker.h"

#include "platform/state/ref.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace qv {

WorldNodeLinksVisibilityPicker::WorldNodeLinksVisibilityPicker(state::Ref& ref, WorldNodeLinksVisibility value,
                                                               QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_value(value), m_group(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("worldNodeLinksVisibilityPicker"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_group->setExclusive(true);
  for (const WorldNodeLinksVisibility member :
       {WorldNodeLinksVisibility::off, WorldNodeLinksVisibility::always, WorldNodeLinksVisibility::whileControlPressed}) {
    auto* button = new QPushButton(worldNodeLinksVisibilityLabel(member), this);
    button->setObjectName(QStringLiteral("segment_") + worldNodeLinksVisibilityName(member));
    button->setCheckable(true);
    button->setChecked(member == value);
    // The enum value serves as the button's id, which lets a click, setValue() and segment()
    // convert between the two without a table.
    m_group->addButton(button, int(member));
    row->addWidget(button);
  }
  // By now the click has already checked the new button, so setValue() puts the old one back.
  // idClicked comes from user clicks and not from setChecked(), so this does not loop.
  connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
    const auto chosen = WorldNodeLinksVisibility(id);
    // The owner rebuilds the selection from the setting; until then the old one stays shown.
    setValue(m_value);
    m_ref->notifier(worldNodeLinksVisibilityProvider).setVisibility(chosen);
  });
}

void WorldNodeLinksVisibilityPicker::setValue(WorldNodeLinksVisibility value) {
  m_value = value;
  // A value without a segment is stored but leaves the selection as it is.
  if (QAbstractButton* button = m_group->button(int(value))) button->setChecked(true);
}

QPushButton* WorldNodeLinksVisibilityPicker::segment(WorldNodeLinksVisibility value) const {
  return qobject_cast<QPushButton*>(m_group->button(int(value)));
}

}  // namespace qv
