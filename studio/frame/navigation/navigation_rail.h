#pragma once

#include "studio/frame/navigation/navigation_items.h"
#include "studio/frame/navigation/rail_buttons.h"
#include "studio/providers/quorvanta_section.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace qv {

class InnerShadow;
class TeamChatButtons;
class ProfileCard;
struct ProfileCardServices;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The section list on the left of the home frame: a collapsible rail in the desktop layout, or the
// content of the navigation drawer in the narrow one (never collapsed; a tap closes the drawer).
class QuorvantaNavigationRail : public QWidget {
  Q_OBJECT
 public:
  enum class Mode { rail, drawer };
  using SectionCallback = std::function<void(QuorvantaSection)>;

  QuorvantaNavigationRail(state::Ref& ref, Mode mode, QuorvantaSection selectedSection,
                          SectionCallback onSectionSelected, QWidget* parent = nullptr);

  // The home frame's section at each of its rebuilds; replaces the copy a tap set.
  void setSelectedSection(QuorvantaSection section);
  QuorvantaSection drawnSection() const { return m_selected; }
  bool isCollapsed() const { return m_collapsed; }
  // Every section and sub-menu button, by its label.
  QToolButton* itemButton(const QString& label) const;
  CollapseToggleButton* collapseToggle() const { return m_toggle; }
  QString versionText() const;
  void toggleCollapsed();

  ProfileCard* profileCard() const { return m_profileCard; }
  TeamChatButtons* teamChatButtons() const { return m_chatButtons; }

 signals:
  // Drawer only: the drawer should close (before the section switch).
  void closeRequested();

 private:
  void render();
  void rebuildSections(const std::vector<RailEntry>& entries);
  void placeSubMenu(bool moderator, bool collapsed);
  void tapSection(QuorvantaSection section);

  // The section items are kept from one render to the next while the list of sections stays the
  // same, so a new selection glides instead of being rebuilt.
  struct SectionItem {
    QuorvantaSection section;
    RailItemButton* button;
    InnerShadow* wrap;
  };
  struct SubItem {
    SocialSubSection page;
    RailItemButton* button;
  };
  QStringList m_sectionKey;
  std::vector<SectionItem> m_sectionItems;
  QWidget* m_subMenu = nullptr;
  QStringList m_subKey;
  std::vector<SubItem> m_subItems;

  std::shared_ptr<state::Ref> m_ref;
  Mode m_mode;
  QuorvantaSection m_selected;
  SectionCallback m_onSelected;
  bool m_collapsed = false;
  state::ProviderWatcher* m_watcher;
  QWidget* m_body;
  QVBoxLayout* m_items;
  CollapseToggleButton* m_toggle = nullptr;
  QVariantAnimation* m_widthAnimation = nullptr;
  QVBoxLayout* m_column;
  QLabel* m_version;
  TeamChatButtons* m_chatButtons;
  ProfileCard* m_profileCard;
};

}  // namespace qv
