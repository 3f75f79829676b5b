/*
 * Draws the section list and keeps it in step with the providers it watches. The constructor
 * builds the parts that stay for the widget's life, and render then brings everything changeable
 * up to date: it has the section items rebuilt when their labels change, places the Social
 * sub-menu, and passes the collapsed state down. Provider changes, taps, the collapse toggle and
 * the owner's setSelectedSection all end in render, so it must be able to run again at any moment
 * without disturbing what is already right. Within it, sections are settled before the sub-menu,
 * because the sub-menu is positioned relative to the Social item.
 */
#include "studio/frame/navigation/navigation_rail.h"
#include "studio/providers/quest_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include "platform/prefs/preferences.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/brand_logo.h"
#include "studio/frame/navigation/inner_shadow.h"
#include "studio/frame/navigation/navigation_items.h"
#include "studio/frame/navigation/profile_card.h"
#include "studio/frame/navigation/rail_buttons.h"
#include "studio/frame/navigation/team_chat_buttons.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/providers/app_info_providers.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/preferences_provider.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

const QString kCollapsedKey = QStringLiteral("nav_rail_collapsed");

// The rail's body: the vertical gradient from the interface blue at the top to storm at the bottom.
// While both colours are opaque it covers whatever lies behind it, and says so: the shadowed frame
// around it is then not painted where the body hides it (on the first home frame, nowhere). The
// theme's changes are followed before the next paint.
class RailGradientBody : public QWidget {
 public:
  RailGradientBody(std::shared_ptr<state::Ref> ref, QWidget* parent) : QWidget(parent), m_ref(std::move(ref)) {
    // Set once here as well, since the listener below is there for later changes.
    coverBehind(themeOf(m_ref));
    m_themeChange = m_ref->listen(themeProvider, [this](const Theme*, const Theme& next) {
      coverBehind(next);
      update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, theme.interfaceBlue);
    gradient.setColorAt(1, theme.storm);
    p.fillRect(rect(), gradient);
  }

 private:
  void coverBehind(const Theme& theme) {
    // A blend between two opaque colours is opaque throughout, so checking both ends is enough. If
    // either has an alpha below 255 the attribute must be off, or Qt would skip painting what
    // should show through.
    setAttribute(Qt::WA_OpaquePaintEvent, theme.interfaceBlue.alpha() == 255 && theme.storm.alpha() == 255);
  }

  std::shared_ptr<state::Ref> m_ref;
  // The listener captures this, so the subscription is held as a member. Being declared after
  // m_ref, it is destroyed before it.
  state::Subscription m_themeChange;
};

QLabel* railText(const QString& text, int pixelSize, bool bold, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

}  // namespace

// The ref must already be owned by a shared_ptr, as shared_from_this requires. The widgets are all
// made before the first render at the end, which uses them without null checks except for the
// toggle.
QuorvantaNavigationRail::QuorvantaNavigationRail(state::Ref& ref, Mode mode, QuorvantaSection selectedSection,
                                                 SectionCallback onSectionSelected, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_mode(mode),
      m_selected(selectedSection),
      m_onSelected(std::move(onSectionSelected)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(mode == Mode::rail ? QStringLiteral("navigationRail") : QStringLiteral("navigationDrawer"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_body = new RailGradientBody(m_ref, this);
  // The frame takes the body as its child, with square corners (radius 0), a blur of 8, a spread
  // of 2 and an offset of 6 px left and 2 px down.
  outer->addWidget(new InnerShadowContainer(m_body, 0, theme.interfaceBlue,
                                            QColor::fromRgba(0x77000000), 8, 2, QPointF(-6, 2), this));
  m_column = new QVBoxLayout(m_body);
  auto* column = m_column;
  column->setContentsMargins(theme.scaled(12), theme.scaled(14), theme.scaled(12), theme.scaled(14));
  column->setSpacing(0);
  if (mode == Mode::drawer) {
    auto* header = new QWidget(m_body);
    header->setObjectName(QStringLiteral("drawerHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 4, 4, 10);
    headerRow->setSpacing(8);
    auto* logo = new QLabel(header);
    logo->setPixmap(logoPixmap(32, 20));
    headerRow->addWidget(logo);
    QLabel* name = railText(QStringLiteral("Quorvanta"), 20, true, QColor::fromRgba(0xFFF2EBDD), header);
    QFont nameFont = name->font();
    nameFont.setFamily(headingFontFamily());
    name->setFont(nameFont);
    headerRow->addWidget(name);
    QLabel* tag = railText(QStringLiteral("STUDIO"), 9, true, QColor::fromRgba(0xFF6366F1), header);
    tag->setStyleSheet(QStringLiteral("border:1px solid rgba(99,102,241,0.5);border-radius:3px;padding:1px 4px;"));
    headerRow->addWidget(tag);
    headerRow->addStretch(1);
    column->addWidget(header);
    auto* divider = new QFrame(m_body);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:rgba(255,255,255,0.08);border:none;"));
    column->addWidget(divider);
  }
  // This inner layout holds nothing but the section items and the sub-menu, so a layout index can
  // be compared directly with an index into m_sectionItems. Headers or spacers belong in the outer
  // column, or that comparison breaks.
  m_items = new QVBoxLayout();
  m_items->setSpacing(3);
  column->addSpacing(4);
  column->addLayout(m_items);
  // The stretch takes the spare height, which keeps the chat buttons, profile card and version
  // line at the bottom.
  column->addStretch(1);
  m_chatButtons = new TeamChatButtons(ref, m_body);
  column->addWidget(m_chatButtons);
  m_profileCard = new ProfileCard(ref, m_body);
  column->addWidget(m_profileCard);
  m_version = new QLabel(m_body);
  m_version->setObjectName(QStringLiteral("versionLabel"));
  m_version->setTextFormat(Qt::PlainText);
  m_version->setAlignment(Qt::AlignCenter);
  {
    QFont small = m_version->font();
    small.setPixelSize(10);
    m_version->setFont(small);
    QPalette muted = m_version->palette();
    // Muted: the rail's mist, which still reads on the rail at this small size.
    muted.setColor(QPalette::WindowText, theme.mist);
    m_version->setPalette(muted);
  }
  column->addSpacing(8);
  column->addWidget(m_version);

  // In a drawer the toggle and the animation stay null, and code that uses them has to check the
  // mode or the pointer first.
  if (mode == Mode::rail) {
    m_toggle = new CollapseToggleButton(m_ref, this);
    m_toggle->setObjectName(QStringLiteral("collapseToggle"));
    outer->addWidget(m_toggle);
    m_widthAnimation = new QVariantAnimation(this);
    m_widthAnimation->setDuration(220);
    m_widthAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Each step fixes the body's width, so the surrounding layout follows the animation instead of
    // choosing a width of its own.
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_body->setFixedWidth(value.toInt()); });
    connect(m_toggle, &QToolButton::clicked, this, &QuorvantaNavigationRail::toggleCollapsed);
    // Read before the first render, so a rail stored as collapsed is built narrow and does not
    // start wide and shrink. With no store, or no stored value, it starts expanded.
    if (Preferences* store = ref.read(preferencesProvider)) {
      try {
        m_collapsed = store->getBool(kCollapsedKey).value_or(false);
      } catch (...) {
        // A failed read leaves the rail expanded.
      }
    }
  }
  // The watcher must exist before the first render, because render reads its providers through it.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

// Does not call m_onSelected, so the owner can pass its section down without getting it back as a
// new selection.
void QuorvantaNavigationRail::setSelectedSection(QuorvantaSection section) {
  m_selected = section;
  render();
}

void QuorvantaNavigationRail::toggleCollapsed() {
  if (m_mode != Mode::rail) return;
  m_collapsed = !m_collapsed;
  // Drawn before it is stored, so the rail responds even when the write throws.
  render();
  if (Preferences* store = m_ref->read(preferencesProvider)) {
    try {
      store->setBool(kCollapsedKey, m_collapsed);
    } catch (...) {
      // The new flag holds for this run only.
    }
  }
}

QToolButton* QuorvantaNavigationRail::itemButton(const QString& label) const {
  // Removed buttons stay children of the body until their deferred deletion runs, so the dead mark
  // is what keeps a replaced button from being returned in place of its successor with the same
  // label.
  for (auto* button : m_body->findChildren<QToolButton*>())
    if (button->property("railLabel").toString() == label && !button->property("dead").toBool()) return button;
  return nullptr;
}

// isHidden tells whether the label itself was hidden, so the text is also reported while the
// window is not yet on screen.
QString QuorvantaNavigationRail::versionText() const { return m_version->isHidden() ? QString() : m_version->text(); }

// Each tap on Social goes back to its Authors page, even when Social is already selected. The
// owner's callback comes last, after the rail has drawn the new selection, and may be empty.
void QuorvantaNavigationRail::tapSection(QuorvantaSection section) {
  if (m_mode == Mode::drawer) {
    if (section == QuorvantaSection::social) m_ref->notifier(socialSubSectionProvider).set(SocialSubSection::authors);
    // In the drawer the close request goes out while m_selected still holds the old section; the
    // selection, the redraw and the callback follow.
    emit closeRequested();
    m_selected = section;
  } else {
    m_selected = section;
    if (section == QuorvantaSection::social) m_ref->notifier(socialSubSectionProvider).set(SocialSubSection::authors);
  }
  render();
  if (m_onSelected) m_onSelected(section);
}

// Reconciles the items with a new list instead of starting over: matching items are reused,
// missing ones made, leftovers retired, and the layout order put right at the end. Switching
// Quests on in a list of eight keeps all eight buttons and makes one.
void QuorvantaNavigationRail::rebuildSections(const std::vector<RailEntry>& entries) {
  const Theme& theme = themeOf(m_ref);
  // The social sub-menu is laid out among the items: it goes, and the next render places it anew.
  if (m_subMenu) {
    // Marked before the deferred deletion, so itemButton passes over them at once. Deletion is
    // deferred because a render can be started from a button's click handler, where deleting
    // widgets outright would be risky for the handler still running.
    for (const SubItem& item : m_subItems) item.button->setProperty("dead", true);
    m_items->removeWidget(m_subMenu);
    m_subMenu->hide();
    m_subMenu->deleteLater();
    m_subMenu = nullptr;
  }
  m_subItems.clear();
  m_subKey.clear();
  // Items whose section, label and icon stay are kept where the new list has them (the first start
  // turns quests or tools on once the profile arrives); the others go, and new ones are made.
  std::vector<SectionItem> old = std::move(m_sectionItems);
  // A moved-from vector has an unspecified content, so it is cleared explicitly before it is
  // filled again.
  m_sectionItems.clear();
  m_sectionKey.clear();
  for (const RailEntry& entry : entries) {
    const auto same = std::find_if(old.begin(), old.end(), [&](const SectionItem& item) {
      return item.section == entry.section && item.button->label() == entry.label &&
             item.button->iconName() == entry.icon;
    });
    if (same != old.end()) {
      // Copied before the erase, which would invalidate the iterator. Whatever is still in old
      // after the loop has no place in the new list.
      m_sectionItems.push_back(*same);
      old.erase(same);
    } else {
      auto* button = new RailItemButton(m_ref, entry.icon, entry.label, false, m_body);
      button->setProperty("railLabel", entry.label);
      // The handler gets its own copy of the section, since the entry belongs to the caller's list
      // and is gone by the time of a click.
      const QuorvantaSection section = entry.section;
      connect(button, &QToolButton::clicked, this, [this, section] { tapSection(section); });
      // Every item carries the shadow; a transparent one costs no painting on unselected items.
      const double r = button->cornerRadius();
      auto* wrap = new InnerShadow(button, {r, r, r, r}, QColor(0, 0, 0, 0), 6 * theme.scale,
                                   QPointF(0, 1.5 * theme.scale), m_body);
      m_sectionItems.push_back({section, button, wrap});
    }
    // Collected in list order; render compares its labels with this key to decide whether a
    // rebuild is needed at all.
    m_sectionKey << entry.label;
  }
  for (const SectionItem& gone : old) {
    gone.button->setProperty("dead", true);
    m_items->removeWidget(gone.wrap);
    gone.wrap->hide();  // out of sight at once; deleted when the loop next turns
    gone.wrap->deleteLater();
  }
  // Works from the top, so the places before i are already right. A new Quests item has index -1
  // and is inserted at 6; Import / Export has thereby moved to 7 and Settings to 8, where they
  // belong, and neither is touched. This relies on the sub-menu having been taken out above.
  for (std::size_t i = 0; i < m_sectionItems.size(); ++i) {
    InnerShadow* wrap = m_sectionItems[i].wrap;
    if (m_items->indexOf(wrap) == int(i)) continue;
    m_items->removeWidget(wrap);
    m_items->insertWidget(int(i), wrap);
  }
}

// Removes the sub-menu when it is no longer wanted or its labels changed, builds it when it is
// missing, and then refreshes its buttons. It needs m_sectionItems to be current, so it runs after
// any rebuild.
void QuorvantaNavigationRail::placeSubMenu(bool moderator, bool collapsed) {
  const bool wanted = m_selected == QuorvantaSection::social;
  auto social = std::find_if(m_sectionItems.begin(), m_sectionItems.end(),
                             [](const SectionItem& item) { return item.section == QuorvantaSection::social; });
  const std::vector<SubRailEntry> entries = socialSubMenuItems(moderator);
  QStringList key;
  for (const SubRailEntry& sub : entries) key << sub.label;
  // When the moderator flag turns true the key grows from three labels to four, so the old menu is
  // dropped here and a new one is built below in the same call.
  if (m_subMenu && (!wanted || social == m_sectionItems.end() || key != m_subKey)) {
    for (const SubItem& item : m_subItems) item.button->setProperty("dead", true);
    m_items->removeWidget(m_subMenu);
    m_subMenu->hide();
    m_subMenu->deleteLater();
    m_subMenu = nullptr;
    m_subItems.clear();
    m_subKey.clear();
  }
  if (!wanted || social == m_sectionItems.end()) return;
  // Watched only past the return above, when there is a sub-menu to show it in.
  const SocialSubSection current = m_watcher->watch(socialSubSectionProvider);
  if (!m_subMenu) {
    m_subMenu = new QWidget(m_body);
    auto* subColumn = new QVBoxLayout(m_subMenu);
    subColumn->setContentsMargins(0, 0, 0, 4);
    subColumn->setSpacing(2);
    for (const SubRailEntry& sub : entries) {
      auto* subButton = new RailItemButton(m_ref, sub.icon, sub.label, true, m_subMenu);
      subButton->setProperty("railLabel", sub.label);
      const SocialSubSection page = sub.subSection;
      connect(subButton, &QToolButton::clicked, this, [this, page] {
        m_ref->notifier(socialSubSectionProvider).set(page);
        render();  // a click on the current entry changes no provider but toggled the button off
      });
      subColumn->addWidget(subButton);
      m_subItems.push_back({page, subButton});
    }
    m_subKey = key;
    // Directly below Social: with Social at index 5, the menu goes in at 6 and the later sections
    // move down by one.
    m_items->insertWidget(m_items->indexOf(social->wrap) + 1, m_subMenu);
  }
  // Runs for a kept menu as well as a new one, so changing the page or the collapsed state needs
  // no rebuild.
  for (const SubItem& item : m_subItems) {
    item.button->setChecked(item.page == current);
    item.button->setCollapsed(collapsed);
  }
}

// Safe to repeat: unchanged labels keep their buttons, and a width animation already heading for
// the right target is left running.
void QuorvantaNavigationRail::render() {
  const Theme& theme = themeOf(m_ref);
  const bool collapsed = m_mode == Mode::rail && m_collapsed;
  const bool quests = m_watcher->watch(questsEnabledProvider);
  const bool ai = m_watcher->watch(aiSwitchProvider);
  const std::vector<RailEntry> entries = railItems(quests, ai);
  QStringList key;
  for (const RailEntry& entry : entries) key << entry.label;
  if (key != m_sectionKey) rebuildSections(entries);
  for (const SectionItem& item : m_sectionItems) {
    const bool selected = item.section == m_selected;
    item.button->setChecked(selected);
    item.button->setCollapsed(collapsed);
    // Read after setCollapsed, so the shadow follows the corners the button has in its new state.
    const double r = item.button->cornerRadius();
    // Black at alpha 102 of 255 is 40 percent. Unselected items get a fully transparent colour
    // instead of losing their wrapper, so the layout does not change with the selection.
    item.wrap->setShadow({r, r, r, r}, selected ? QColor(0, 0, 0, 102) : QColor(0, 0, 0, 0), 6 * theme.scale,
                         QPointF(0, 1.5 * theme.scale));
  }
  // Only the Social page reads the moderator flag, so other pages do not redraw when it changes.
  bool moderator = false;
  if (m_selected == QuorvantaSection::social) {
    const auto& profile = m_watcher->watch(sessionAuthorProvider);
    // A profile still loading or failed has no data and counts as not a moderator; value must not
    // be dereferenced before that check.
    moderator = profile.hasData() && profile.value->isModerator;
  }
  placeSubMenu(moderator, collapsed);
  m_chatButtons->setCollapsed(collapsed);
  m_profileCard->setCollapsed(collapsed);
  const auto& version = m_watcher->watch(appVersionProvider);
  // Without data the text is empty and the label hidden. A version 1.2 reads "Version 1.2" when
  // expanded and "1.2" when collapsed.
  const auto text = versionLabelText(version.hasData() ? std::optional<QString>(*version.value) : std::nullopt, collapsed);
  m_version->setText(text.value_or(QString()));
  m_version->setVisible(text.has_value());
  if (m_toggle) {
    m_toggle->setCollapsed(collapsed);
    m_toggle->setToolTip(collapseToggleTooltip(collapsed));
  }
  const int side = theme.scaled(collapsed ? 8 : 12);
  m_column->setContentsMargins(side, theme.scaled(14), side, theme.scaled(14));
  if (m_mode == Mode::rail) {
    const int target = theme.scaled(collapsed ? 58 : 200);
    // Jumps straight to the width when nobody could see it glide, as in the constructor's render,
    // or when the body already has it. Stopping the animation first keeps a later step from
    // overwriting the fixed width.
    if (m_body->width() == target || !isVisible()) {
      m_widthAnimation->stop();
      m_body->setFixedWidth(target);
    } else if (m_widthAnimation->endValue().toInt() != target ||
               m_widthAnimation->state() != QAbstractAnimation::Running) {
      m_widthAnimation->stop();
      // Starts from the present width, so a toggle in mid-glide turns round where it is. A body
      // caught at 130 on its way in goes from 130 back out, without a jump.
      m_widthAnimation->setStartValue(m_body->width());
      m_widthAnimation->setEndValue(target);
      m_widthAnimation->start();
    }
  } else {
    // The drawer fixes the width of the whole widget, not of the body, and neither scales nor
    // animates it.
    setFixedWidth(280);
  }
}

}  // namespace qv
