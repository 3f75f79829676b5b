/*
 * Builds the side navigation, either as a rail that can collapse or as a wider drawer. The
 * constructor makes the lasting widgets once; render() then rebuilds the item buttons from the
 * mode, the collapsed flag, the selected section and the watched providers. Section taps, the
 * toggle and the provider watcher all lead back to render(), so the buttons hold no state of their
 * own that has to survive. In rail mode the collapsed flag is also kept in the preferences.
 */
#include "studio/components/navigation/navigation_rail.h"

#include "platform/prefs/preferences.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/navigation/inner_shadow.h"
#include "studio/components/navigation/navigation_items.h"
#include "studio/components/navigation/team_chat_buttons.h"
#include "studio/components/profile/profile_card.h"
#include "studio/components/title_bar/frame_sources.h"
#include "studio/providers/app_info_providers.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/preferences_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString kCollapsedKey = QStringLiteral("nav_rail_collapsed");

// The layout item belongs to the caller after takeAt and is deleted at once. The widget goes
// through deleteLater because render() can run inside the click of one of these buttons, which
// must outlive its own signal.
void clearRailLayout(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

}  // namespace

QuorvantaNavigationRail::QuorvantaNavigationRail(state::Ref& ref, Mode mode, QuorvantaSection selectedSection,
                                                 SectionCallback onSectionSelected, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_mode(mode),
      m_selected(selectedSection),
      m_onSelected(std::move(onSectionSelected)) {
  setObjectName(mode == Mode::rail ? QStringLiteral("navigationRail") : QStringLiteral("navigationDrawer"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_body = new QWidget(this);
  outer->addWidget(new InnerShadowContainer(m_body, 0, palette().color(QPalette::Window),
                                            QColor::fromRgba(0x77000000), 8, 2, QPointF(-6, 2), this));
  auto* column = new QVBoxLayout(m_body);
  column->setContentsMargins(12, 14, 12, 14);
  if (mode == Mode::drawer) {
    auto* header = new QLabel(QStringLiteral("Quorvanta  STUDIO"), m_body);
    header->setTextFormat(Qt::PlainText);
    column->addWidget(header);
  }
  m_items = new QVBoxLayout();
  m_items->setSpacing(3);
  column->addSpacing(4);
  column->addLayout(m_items);
  column->addStretch(1);
  m_chatButtons = new TeamChatButtons(ref, m_body);
  column->addWidget(m_chatButtons);
  m_profileCard = new ProfileCard(ref, m_body);
  column->addWidget(m_profileCard);
  m_version = new QLabel(m_body);
  m_version->setObjectName(QStringLiteral("versionLabel"));
  m_version->setTextFormat(Qt::PlainText);
  m_version->setAlignment(Qt::AlignCenter);
  column->addSpacing(8);
  column->addWidget(m_version);

  // Only the rail gets a toggle, which is why render() tests m_toggle before using it.
  if (mode == Mode::rail) {
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("collapseToggle"));
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setFixedWidth(14);
    outer->addWidget(m_toggle);
    connect(m_toggle, &QToolButton::clicked, this, &QuorvantaNavigationRail::toggleCollapsed);
    if (Preferences* store = ref.read(preferencesProvider)) {
      try {
        // A key that was never stored counts as expanded. Reading it before the first render()
        // lets the rail start at its stored width.
        m_collapsed = store->getBool(kCollapsedKey).value_or(false);
      } catch (...) {
        // A failed read leaves the rail expanded.
      }
    }
  }
  // Has to exist before render(), which reads the providers through it.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

void QuorvantaNavigationRail::setSelectedSection(QuorvantaSection section) {
  m_selected = section;
  render();
}

void QuorvantaNavigationRail::toggleCollapsed() {
  if (m_mode != Mode::rail) return;
  m_collapsed = !m_collapsed;
  // Drawn before saving, so a store that throws does not keep the rail from changing.
  render();
  if (Preferences* store = m_ref->read(preferencesProvider)) {
    try {
      store->setBool(kCollapsedKey, m_collapsed);
    } catch (...) {
      // The new flag holds for this run only.
    }
  }
}

// Finds a button by its full label, which works while collapsed too, when the button's text is
// only the first letter. Buttons marked dead are skipped, since they may still wait for deletion
// next to a new one with the same label.
QToolButton* QuorvantaNavigationRail::itemButton(const QString& label) const {
  for (auto* button : m_body->findChildren<QToolButton*>())
    if (button->property("railLabel").toString() == label && !button->property("dead").toBool()) return button;
  return nullptr;
}

// isHidden() reports only an explicit hide. isVisible() would also be false while the rail itself
// is not yet on screen.
QString QuorvantaNavigationRail::versionText() const { return m_version->isHidden() ? QString() : m_version->text(); }

// Entering the social section resets its page to authors, whichever page was open before. A drawer
// asks to be closed before the selection changes. In both modes the callback comes last, when the
// rail already shows the new section.
void QuorvantaNavigationRail::tapSection(QuorvantaSection section) {
  if (m_mode == Mode::drawer) {
    if (section == QuorvantaSection::social) m_ref->notifier(socialSubSectionProvider).set(SocialSubSection::authors);
    emit closeRequested();
    m_selected = section;
  } else {
    m_selected = section;
    if (section == QuorvantaSection::social) m_ref->notifier(socialSubSectionProvider).set(SocialSubSection::authors);
  }
  // A click flips a checkable button, so tapping the section already selected would leave it
  // unchecked. The rebuild sets the check from m_selected again.
  render();
  if (m_onSelected) m_onSelected(section);
}

void QuorvantaNavigationRail::render() {
  const bool collapsed = m_mode == Mode::rail && m_collapsed;
  const bool quests = m_watcher->watch(questsSwitchProvider);
  const bool ai = m_watcher->watch(aiSwitchProvider);
  // Done before the new buttons are made, so the mark reaches only buttons that existed until now.
  for (auto* old : m_body->findChildren<QToolButton*>()) old->setProperty("dead", true);
  clearRailLayout(m_items);
  for (const RailEntry& entry : railItems(quests, ai)) {
    auto* button = new QToolButton(m_body);
    button->setProperty("railLabel", entry.label);
    button->setCheckable(true);
    button->setChecked(entry.section == m_selected);
    button->setText(collapsed ? entry.label.left(1) : entry.label);
    button->setToolTip(collapsed ? entry.label : QString());
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(44);
    // The lambda outlives the loop and its entry, so it captures this copy.
    const QuorvantaSection section = entry.section;
    connect(button, &QToolButton::clicked, this, [this, section] { tapSection(section); });
    // Every item carries the shadow; a transparent one costs no painting on unselected items.
    const double r = collapsed ? 12 : 4;
    const bool selected = entry.section == m_selected;
    // The shadow's layout takes the button over as its child, so deleting the InnerShadow on the
    // next rebuild deletes the button with it.
    m_items->addWidget(new InnerShadow(button, {r, r, r, r}, selected ? QColor(0, 0, 0, 102) : QColor(0, 0, 0, 0), 6,
                                       QPointF(0, 1.5), m_body));
    if (entry.section == QuorvantaSection::social && m_selected == QuorvantaSection::social) {
      const auto& profile = m_watcher->watch(sessionAuthorProvider);
      // Without profile data the user counts as no moderator, and the order of the test keeps
      // value from being read when it is absent.
      const bool moderator = profile.hasData() && profile.value->isModerator;
      const SocialSubSection current = m_watcher->watch(socialSubSectionProvider);
      for (const SubRailEntry& sub : socialSubMenuItems(moderator)) {
        auto* subButton = new QToolButton(m_body);
        subButton->setProperty("railLabel", sub.label);
        subButton->setCheckable(true);
        subButton->setChecked(sub.subSection == current);
        subButton->setText(collapsed ? sub.label.left(1) : sub.label);
        subButton->setToolTip(collapsed ? sub.label : QString());
        subButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        subButton->setFixedHeight(36);
        const SocialSubSection page = sub.subSection;
        // Changes only the provider; the watch on it above brings the new page back into the menu.
        connect(subButton, &QToolButton::clicked, this,
                [this, page] { m_ref->notifier(socialSubSectionProvider).set(page); });
        m_items->addWidget(subButton);
      }
    }
  }
  m_chatButtons->setCollapsed(collapsed);
  m_profileCard->setCollapsed(collapsed);
  const auto& version = m_watcher->watch(appVersionProvider);
  const auto text = versionLabelText(version.hasData() ? std::optional<QString>(*version.value) : std::nullopt, collapsed);
  m_version->setText(text.value_or(QString()));
  // Without a text the label is hidden, and versionText() returns an empty string.
  m_version->setVisible(text.has_value());
  if (m_toggle) {
    m_toggle->setText(collapsed ? QStringLiteral("›") : QStringLiteral("‹"));
    m_toggle->setToolTip(collapseToggleTooltip(collapsed));
  }
  // The rail fixes only the body, and the 14 px toggle stands beside it: 58 + 14 = 72 px
  // collapsed, 200 + 14 = 214 px open. The drawer fixes its whole width.
  if (m_mode == Mode::rail) m_body->setFixedWidth(collapsed ? 58 : 200);
  else setFixedWidth(280);
}

}  // namespace qv
