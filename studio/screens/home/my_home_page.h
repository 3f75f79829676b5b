#pragma once

#include "platform/async/task_fwd.h"
#include "studio/frame/title_bar/title_bar_services.h"
#include "studio/screens/home/home_sections.h"
#include "studio/screens/palette/command_palette_launcher.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QStackedWidget;

namespace qv {

class ImpersonationBanner;
class OAuthConsentGate;
class OfflineBanner;
class QuorvantaNavigationRail;
class SignInScreen;
class SplashScreen;
class UpdateBanner;
class UrlOpener;
class WindowButtons;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// Opens the first-run setup wizard at a step; true when the author finished it.
class SetupWizardLauncher {
 public:
  virtual ~SetupWizardLauncher() = default;
  virtual QCoro::Task<bool> show(QWidget* anchor, int startStep) = 0;
};

// The content of the home page: the eleven section views, each built when it is first shown and then
// kept, so a hidden section keeps its state; only the current one shows.
class MainContentFrame : public QWidget {
  Q_OBJECT
 public:
  // `urlOpener` (may be null: the desktop's) opens the links of the sections' pages.
  explicit MainContentFrame(state::Ref& ref, QWidget* parent = nullptr, UrlOpener* urlOpener = nullptr);
  void setIndex(int index);
  int index() const;
  // The section's view, built now if it was not yet.
  QWidget* sectionView(int index);

 private:
  QWidget* build(int index);

  std::shared_ptr<state::Ref> m_ref;
  UrlOpener* m_urlOpener;
  QStackedWidget* m_stack;
  std::vector<QuorvantaSection> m_order;
  std::vector<QWidget*> m_views;  // by place in m_order; null until first shown
};

// A section whose subsystem has not arrived yet says so plainly instead of pretending to work.
class ComingLaterView : public QWidget {
  Q_OBJECT
 public:
  explicit ComingLaterView(QuorvantaSection section, QWidget* parent = nullptr);
};

// The one page of the studio: sign-in until someone is signed in, then the title bar, the banners and
// the navigation beside the current section.
class MyHomePage : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    UrlOpener* urlOpener = nullptr;
    SetupWizardLauncher* setupWizard = nullptr;
    CommandPaletteLauncher* commandPalette = nullptr;
  };

  MyHomePage(state::Ref& ref, Services services, QWidget* parent = nullptr);
  ~MyHomePage() override;

  QuorvantaSection currentSection() const { return m_section; }
  QCoro::Task<void> _navigateToSection(QuorvantaSection section);
  SignInScreen* signInScreen() const { return m_signIn; }
  MainContentFrame* contentFrame() const { return m_frame; }
  OAuthConsentGate* consentGate() const { return m_consentGate; }
  UpdateBanner* updateBanner() const { return m_updateBanner; }
  OfflineBanner* offlineBanner() const { return m_offlineBanner; }
  // Built when another author is first viewed (none before).
  ImpersonationBanner* impersonationBanner() const { return m_impersonationBanner; }
  bool isShowingSplash() const;
  bool isCommandPaletteOpen() const { return m_paletteOpen; }
  // The streams and the cache warming have started (on screen they wait for the first home frame).
  bool servicesStarted() const { return m_servicesStarted; }

 signals:
  // The home frame (not the splash, not the sign-in form) was painted.
  void homeFramePainted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void renderNavigation();
  // Shows or hides a part of the page (title bar, narrow bar, rail), leaving alone one already so.
  static void setPartShown(QWidget* part, bool shown);
  // Starts the streams (presence, live reload, notifications, release updates) and the cache warming, once.
  void startServices();
  // The accent colour and the palette's surfaces of the moment.
  void styleUpdateBanner();
  // Builds the narrow layout's bar, once, in its place under the title bar.
  void ensureMobileBar();
  // Builds the impersonation strip, once, under the offline strip.
  void ensureImpersonationBanner();
  void openDrawer();
  void offerSetupWizard(int setupStep);
  QCoro::Task<void> runSetupWizard(int setupStep);
  QCoro::Task<void> openCommandPalette();
  // Asks about unsaved world-building edits; false when the author stays.
  QCoro::Task<bool> confirmLeavingWorkspace();

  std::shared_ptr<state::Ref> m_ref;
  Services m_services;
  std::unique_ptr<CommandPaletteLauncher> m_ownPalette;  // when the caller brings none
  std::unique_ptr<UrlOpener> m_ownUrlOpener;  // the desktop's, when the caller brings none
  std::unique_ptr<SetupWizardLauncher> m_ownWizard;  // the setup wizard dialog, when the caller brings none
  state::ProviderWatcher* m_watcher;
  QStackedWidget* m_pageStack;
  SplashScreen* m_splash = nullptr;  // built when a profile first loads under the page
  SignInScreen* m_signIn;
  QWidget* m_column;
  QWidget* m_titleBar;
  QWidget* m_mobileBar = nullptr;  // built when the window first gets narrow
  TitleBarServices m_barServices;
  QuorvantaNavigationRail* m_rail;
  QPointer<QWidget> m_drawer;
  QWidget* m_railDivider;
  MainContentFrame* m_frame;
  OAuthConsentGate* m_consentGate;
  UpdateBanner* m_updateBanner;
  OfflineBanner* m_offlineBanner;
  ImpersonationBanner* m_impersonationBanner = nullptr;
  QuorvantaSection m_section = QuorvantaSection::dashboard;
  bool m_paletteOpen = false;
  bool m_wizardOffered = false;
  bool m_homePaintSeen = false;
  bool m_servicesStarted = false;
  bool m_servicesAfterFirstFrame = false;
};

}  // namespace qv
