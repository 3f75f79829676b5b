#include "studio/screens/home/my_home_page.h"

#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/collaboration/collaboration_section.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/components/window_buttons.h"
#include "studio/connectors/oauth_consent_gate.h"
#include "studio/dashboard/activity_log_section.h"
#include "studio/dashboard/dashboard_section.h"
#include "studio/feedback/bug_reports_dialog.h"
#include "studio/frame/banners/offline_banner.h"
#include "studio/frame/banners/update_banner.h"
#include "studio/frame/banners/write_queue_adapter.h"
#include "studio/frame/impersonation/impersonation.h"
#include "studio/frame/navigation/navigation_rail.h"
#include "studio/frame/notifications/notification_panel.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/frame/title_bar/mobile_top_bar.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/help/help_icon_button.h"
#include "studio/help/show_help.h"
#include "studio/import_export/import_export_section.h"
#include "studio/onboarding/setup_wizard.h"
#include "studio/presence/activity_detector.h"
#include "studio/project/project_section_new.h"
#include "studio/providers/app_session.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/cache_warming_notifier.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/notification_stream_provider.h"
#include "studio/providers/presence_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/quests/quests_section.h"
#include "studio/screens/home/tasks_section.h"
#include "studio/screens/palette/power_bar_launcher.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "studio/screens/startup_screens.h"
#include "studio/services/release_update_stream_notifier.h"
#include "studio/services/spell_check_providers.h"
#include "studio/services/update_providers.h"
#include "studio/services/url_opener.h"
#include "studio/settings_section/settings_section.h"
#include "studio/social/social_section.h"
#include "studio/support/support_dialog.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/theme.h"
#include "studio/tools/tools_section.h"
#include "studio/workspace/workspace_section.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

enum class LeaveChoice { cancel, discard, save };

// What the title bar opens that lives elsewhere.
TitleBarServices titleBarServices(std::shared_ptr<state::Ref> ref, UrlOpener* urlOpener) {
  TitleBarServices services;
  std::weak_ptr<state::Ref> weak = ref;
  services.showDocumentation = [weak](QWidget* anchor) {
    if (auto r = weak.lock()) startUserAction(anchor, QStringLiteral("showing the documentation"), showDocumentation(anchor, r));
  };
  services.showFeedback = [weak, urlOpener](QWidget* anchor) {
    if (auto r = weak.lock()) showBugReportsDialog(anchor, *r, urlOpener);
  };
  services.showMessage = [](QWidget* anchor, const QString& text) { SnackBarHost::showMessage(anchor, text); };
  services.windowButtons = [](QWidget* parent) { return new WindowButtons(parent); };
  services.notificationPanel = [weak](QWidget* parent, std::function<void()>) -> QWidget* {
    auto r = weak.lock();
    return r ? new NotificationPanel(*r, parent) : nullptr;
  };
  services.showSupport = [weak, urlOpener](QWidget* anchor) {
    if (auto r = weak.lock()) showSupportDialog(anchor, *r, urlOpener);
  };
  return services;
}

// The last widget of `root`'s subtree (root included) that takes the keyboard focus, or null.
QWidget* lastFocusable(QWidget* root) {
  QWidget* last = root->focusPolicy() != Qt::NoFocus ? root : nullptr;
  for (QWidget* w = root->nextInFocusChain(); w != root && root->isAncestorOf(w); w = w->nextInFocusChain()) {
    if (w->focusPolicy() != Qt::NoFocus) last = w;
  }
  return last;
}

// Moves the focusable widgets of `part`, a part built after the page, to the place in the Tab order
// it would have had if built with the page: right after the last focusable widget of `before`.
void placeInTabOrder(QWidget* part, std::initializer_list<QWidget*> before) {
  QWidget* previous = nullptr;
  for (QWidget* b : before) {
    if (b && (previous = lastFocusable(b))) break;
  }
  if (!previous) return;
  std::vector<QWidget*> focusable;
  if (part->focusPolicy() != Qt::NoFocus) focusable.push_back(part);
  for (QWidget* w = part->nextInFocusChain(); w != part && part->isAncestorOf(w); w = w->nextInFocusChain()) {
    if (w->focusPolicy() != Qt::NoFocus) focusable.push_back(w);
  }
  for (QWidget* w : focusable) {
    QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

QCoro::Task<bool> noWizard() { co_return false; }

// The first-run setup wizard as a dialog over the home page.
class SetupWizardDialogLauncher : public SetupWizardLauncher {
 public:
  explicit SetupWizardDialogLauncher(state::Ref& ref) : m_ref(ref.weak_from_this()) {}
  QCoro::Task<bool> show(QWidget* anchor, int startStep) override {
    const std::shared_ptr<state::Ref> ref = m_ref.lock();
    if (!ref) return noWizard();
    return SetupWizardDialog::show(anchor, ref, startStep);
  }

 private:
  std::weak_ptr<state::Ref> m_ref;
};

// The help button beside a section's title; it reads the author's AI switch when pressed.
QWidget* sectionHelpButton(state::Ref& ref, const QString& topicId) {
  std::weak_ptr<state::Ref> weak = ref.shared_from_this();
  return new HelpIconButton(ref.shared_from_this(), topicId, [weak] {
    const auto r = weak.lock();
    return r && r->read(aiSwitchProvider);
  });
}

}  // namespace

// --- sections ---

ComingLaterView::ComingLaterView(QuorvantaSection section, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("comingLaterView"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* column = new QVBoxLayout(this);
  column->addStretch(1);
  auto* title = new QLabel(sectionTitle(section), this);
  title->setProperty("textRole", "titleLarge");
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addSpacing(8);
  auto* text = new QLabel(QStringLiteral("This section is coming in a later version of Quorvanta Studio."), this);
  text->setProperty("textRole", "bodyMedium");
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  column->addStretch(1);
}

MainContentFrame::MainContentFrame(state::Ref& ref, QWidget* parent, UrlOpener* urlOpener)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_urlOpener(urlOpener) {
  setObjectName(QStringLiteral("mainContentFrame"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_stack = new QStackedWidget(this);
  layout->addWidget(m_stack);
  // The frame's order: dashboard, projects, workspace, tasks, collaboration, social, tools,
  // import/export, settings, quests, activity log. A section's view joins the stack when it is first
  // shown: the start-up builds only the one on screen, and no stand-in for the others.
  m_order = {QuorvantaSection::dashboard,     QuorvantaSection::projects, QuorvantaSection::workspace,
             QuorvantaSection::tasks,         QuorvantaSection::collaboration, QuorvantaSection::social,
             QuorvantaSection::tools,         QuorvantaSection::importExport,  QuorvantaSection::settings,
             QuorvantaSection::quests,        QuorvantaSection::activityLog};
  m_views.assign(m_order.size(), nullptr);
}

QWidget* MainContentFrame::build(int index) {
  state::Ref& ref = *m_ref;
  const QuorvantaSection s = m_order[std::size_t(index)];
  if (s == QuorvantaSection::tasks) return new TasksSection(ref, m_stack);
  if (s == QuorvantaSection::workspace) return new WorkspaceSection(ref, m_stack);
  if (s == QuorvantaSection::importExport)
    return new ImportExportSection(ref, sectionHelpButton(ref, QStringLiteral("import_export")), m_stack);
  if (s == QuorvantaSection::tools)
    return new ToolsSection(ref, sectionHelpButton(ref, QStringLiteral("tools")), m_stack);
  if (s == QuorvantaSection::collaboration)
    return new CollaborationSection(ref, sectionHelpButton(ref, QStringLiteral("collaboration")), m_stack);
  if (s == QuorvantaSection::dashboard)
    return new DashboardSection(ref, sectionHelpButton(ref, QStringLiteral("dashboard")), m_stack);
  if (s == QuorvantaSection::activityLog)
    return new ActivityLogSection(ref, sectionHelpButton(ref, QStringLiteral("activity_log")), m_stack);
  if (s == QuorvantaSection::quests)
    return new QuestsSection(ref, sectionHelpButton(ref, QStringLiteral("quests")), m_stack);
  if (s == QuorvantaSection::settings)
    return new SettingsSection(ref, sectionHelpButton(ref, QStringLiteral("settings")), m_stack);
  if (s == QuorvantaSection::projects)
    return new ProjectSectionNew(ref, sectionHelpButton(ref, QStringLiteral("projects")), m_stack);
  if (s == QuorvantaSection::social)
    return new SocialSection(ref, sectionHelpButton(ref, QStringLiteral("social")), m_urlOpener, m_stack);
  return new ComingLaterView(s, m_stack);
}

QWidget* MainContentFrame::sectionView(int index) {
  if (index < 0 || index >= int(m_order.size())) return nullptr;
  QWidget*& view = m_views[std::size_t(index)];
  if (!view) {
    view = build(index);
    m_stack->addWidget(view);
  }
  return view;
}

void MainContentFrame::setIndex(int index) {
  if (QWidget* view = sectionView(index)) m_stack->setCurrentWidget(view);
}

int MainContentFrame::index() const {
  const auto at = std::find(m_views.begin(), m_views.end(), m_stack->currentWidget());
  return at == m_views.end() || !*at ? -1 : int(at - m_views.begin());
}

// --- page ---

MyHomePage::MyHomePage(state::Ref& ref, Services services, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_services(services) {
  if (!m_services.commandPalette) {
    m_ownPalette = std::make_unique<PowerBarLauncher>(ref);
    m_services.commandPalette = m_ownPalette.get();
  }
  if (!m_services.setupWizard) {
    m_ownWizard = std::make_unique<SetupWizardDialogLauncher>(ref);
    m_services.setupWizard = m_ownWizard.get();
  }
  if (!m_services.urlOpener) {
    m_ownUrlOpener = std::make_unique<DesktopUrlOpener>();
    m_services.urlOpener = m_ownUrlOpener.get();
  }
  setObjectName(QStringLiteral("myHomePage"));
  m_watcher = new state::ProviderWatcher(ref, this, [this] { build(); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_pageStack = new QStackedWidget(this);
  outer->addWidget(m_pageStack);
  // The splash covers the page only while a profile loads; it is built the first time one does.

  m_column = new QWidget;
  auto* column = new QVBoxLayout(m_column);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The signed-in content behind the connector consent gate: a launch address with a consent request
  // shows that request first, once an author is signed in. The column is wrapped while still empty and
  // filled in place afterwards: moving a filled tree into another parent restyles every widget in it.
  ConsentLaunchInbox& inbox = ConsentLaunchInbox::instance();
  std::optional<OAuthConsentRequest> request;
  if (const std::optional<QUrl> address = inbox.take()) request = OAuthConsentRequest::fromUri(*address);
  m_consentGate = new OAuthConsentGate(ref, request, m_column);
  connect(&inbox, &ConsentLaunchInbox::arrived, this, [this] {
    const std::optional<QUrl> address = ConsentLaunchInbox::instance().take();
    if (!address) return;
    if (const auto next = OAuthConsentRequest::fromUri(*address)) m_consentGate->showRequest(*next);
  });
  // Presses, drags and keys in the signed-in content keep the author active for presence; without
  // them every author would turn idle ten minutes after signing in and stay so.
  m_signIn = new SignInScreen(ref, new ActivityDetector(ref, m_consentGate), *m_services.urlOpener);
  m_pageStack->addWidget(m_signIn);
  const TitleBarServices barServices = titleBarServices(m_ref, m_services.urlOpener);
  m_titleBar = new TopWindowBar(ref, barServices, m_column);
  column->addWidget(m_titleBar);
  // The narrow bar takes the title bar's place below 600 px; it is built when a window first gets that
  // narrow.
  m_barServices = barServices;
  // The update banner first, then the offline and impersonation strips. It asks for an update check
  // once it is first shown and then every six hours.
  m_updateBanner = new UpdateBanner(*ref.read(updateProvider), *ref.read(clockProvider), *m_services.urlOpener, m_column);
  column->addWidget(m_updateBanner);
  styleUpdateBanner();
  // After the root view has applied the new colours.
  const auto restyleUpdateBanner = [this](const auto*, const auto&) {
    QTimer::singleShot(0, this, [this] { styleUpdateBanner(); });
  };
  m_watcher->listen(accentColorProvider, restyleUpdateBanner);
  m_watcher->listen(themePaletteProvider, restyleUpdateBanner);
  // Watching the queue builds its state holder: the stored queue loads and, when online, replays.
  auto* writeQueue = new WriteQueueAdapter(ref, this);
  m_offlineBanner = new OfflineBanner(ref, *ref.read(clockProvider), writeQueue, m_column);
  column->addWidget(m_offlineBanner);
  // The impersonation strip goes under the offline one when someone first views another author.
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  m_rail = new QuorvantaNavigationRail(ref, QuorvantaNavigationRail::Mode::rail, m_section,
                                       [this](QuorvantaSection section) {
                                         startUserAction(this, QStringLiteral("switching section"),
                                                         _navigateToSection(section));
                                       },
                                       m_column);
  row->addWidget(m_rail);
  m_railDivider = new QWidget(m_column);
  m_railDivider->setObjectName(QStringLiteral("railDivider"));
  m_railDivider->setAttribute(Qt::WA_StyledBackground, true);
  m_railDivider->setFixedWidth(1);
  row->addWidget(m_railDivider);
  m_frame = new MainContentFrame(ref, m_column, m_services.urlOpener);
  m_frame->installEventFilter(this);
  row->addWidget(m_frame, 1);
  column->addLayout(row, 1);

  m_watcher->listen(requestedSectionProvider, [this](const auto*, const std::optional<QuorvantaSection>& next) {
    if (!next) return;
    const QuorvantaSection section = *next;
    m_ref->notifier(requestedSectionProvider).clear();
    startUserAction(this, QStringLiteral("switching section"), _navigateToSection(section));
  });
  qApp->installEventFilter(this);
  build();
}

MyHomePage::~MyHomePage() { qApp->removeEventFilter(this); }

bool MyHomePage::isShowingSplash() const { return m_splash && m_pageStack->currentWidget() == m_splash; }

void MyHomePage::build() {
  const auto& profile = m_watcher->watch(authorProfileProvider);
  const bool impersonating = m_watcher->watch(impersonatedProfileProvider).has_value();
  if (impersonating) ensureImpersonationBanner();
  if (profile.hasData()) {
    if (const auto& session = m_ref->read(appSessionProvider)) session->appContext.profile = *profile.value;
    if (!impersonating) offerSetupWizard(int(profile.value->setupStep));
  }
  if (!impersonating && profile.isLoading() && !profile.hasValue()) {
    if (!m_splash) m_pageStack->addWidget(m_splash = new SplashScreen);
    m_pageStack->setCurrentWidget(m_splash);
    return;
  }
  // The navigation first (the rail takes the loaded profile's items, the section is built), then the
  // content comes out from behind the splash: it is laid out once, as it will be shown.
  renderNavigation();
  m_pageStack->setCurrentWidget(m_signIn);
  // The streams and the cache warming speak for an author: they wait for a signed-in profile, and then
  // for the first home frame, which shows none of them; a page that is not on screen starts them at
  // once, as no frame will come.
  if (profile.hasData() || impersonating) {
    if (m_homePaintSeen || !isVisible()) startServices();
    else m_servicesAfterFirstFrame = true;
  }
}

void MyHomePage::startServices() {
  if (m_servicesStarted) return;
  // Listening keeps each one running for as long as the page lives; their changes need no re-render.
  m_servicesStarted = true;
  const auto ignore = [](const auto*, const auto&) {};
  m_watcher->listen(presenceProvider, ignore);
  m_watcher->listen(liveReloadProvider, ignore);
  m_watcher->listen(notificationStreamProvider, ignore);
  m_watcher->listen(releaseUpdateStreamProvider, ignore);
  m_watcher->listen(cacheWarmingProvider, ignore);
}

void MyHomePage::styleUpdateBanner() {
  const Theme& theme = themeOf(m_ref);
  UpdateBannerStyle style;
  style.accent = QColor::fromRgba(m_ref->read(accentColorProvider));
  style.surface1 = theme.surface1;
  style.inkBlack = theme.inkBlack;
  style.theme = theme;
  m_updateBanner->setBannerStyle(style);
}

void MyHomePage::renderNavigation() {
  const bool distractionFree = m_watcher->watch(distractionFreeModeProvider);
  // A page that has not had its first size yet (its parent's layout gives it one when it first shows,
  // and the resize renders again) lays out wide: it does not build the narrow bar for a width it never
  // shows at.
  const bool narrow = testAttribute(Qt::WA_Resized) && isMobileWidth(width());
  const bool mobileBar = !distractionFree && narrow;
  if (mobileBar) ensureMobileBar();
  for (const auto& [part, shown] : {std::pair{m_titleBar, !distractionFree && !narrow}, std::pair{m_mobileBar, mobileBar},
                                    std::pair{static_cast<QWidget*>(m_rail), !distractionFree && !narrow},
                                    std::pair{m_railDivider, !distractionFree && !narrow}}) {
    if (part) setPartShown(part, shown);
  }
  m_rail->setSelectedSection(m_section);
  if (m_drawer && (distractionFree || !narrow)) m_drawer->deleteLater();
  m_frame->setIndex(frameIndexOf(m_section));
}

void MyHomePage::setPartShown(QWidget* part, bool shown) {
  // A part that was never hidden, in a page not shown yet, shows with the page. Showing it explicitly
  // before then would lay it out at once, at the size it has before the page has its own.
  const bool explicitlyHidden = part->isHidden() && part->testAttribute(Qt::WA_WState_ExplicitShowHide);
  if (!shown) {
    if (!explicitlyHidden) part->hide();
    return;
  }
  const bool showsWithParent = !explicitlyHidden && !part->parentWidget()->isVisible();
  if (part->isHidden() && !showsWithParent) part->show();
}

void MyHomePage::ensureMobileBar() {
  if (m_mobileBar) return;
  auto* bar = new MobileTopBar(*m_ref, m_barServices, m_column);
  m_mobileBar = bar;
  auto* column = static_cast<QBoxLayout*>(m_column->layout());
  column->insertWidget(column->indexOf(m_titleBar) + 1, bar);
  placeInTabOrder(bar, {m_titleBar});
  connect(bar, &MobileTopBar::navigationRequested, this, &MyHomePage::openDrawer);
}

void MyHomePage::ensureImpersonationBanner() {
  if (m_impersonationBanner) return;
  // It shows and hides itself with the impersonation from now on.
  m_impersonationBanner = new ImpersonationBanner(*m_ref, m_column);
  auto* column = static_cast<QBoxLayout*>(m_column->layout());
  column->insertWidget(column->indexOf(m_offlineBanner) + 1, m_impersonationBanner);
  placeInTabOrder(m_impersonationBanner, {m_offlineBanner, m_updateBanner, m_mobileBar, m_titleBar});
}

void MyHomePage::openDrawer() {
  if (m_drawer) return;
  auto* drawer = new QuorvantaNavigationRail(*m_ref, QuorvantaNavigationRail::Mode::drawer, m_section,
                                             [this](QuorvantaSection section) {
                                               startUserAction(this, QStringLiteral("switching section"),
                                                               _navigateToSection(section));
                                             },
                                             this);
  m_drawer = drawer;
  connect(drawer, &QuorvantaNavigationRail::closeRequested, drawer, &QObject::deleteLater);
  drawer->setAutoFillBackground(true);
  drawer->setGeometry(0, 0, 280, height());
  drawer->show();
  drawer->raise();
}

void MyHomePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  renderNavigation();
}

void MyHomePage::offerSetupWizard(int setupStep) {
  if (m_wizardOffered || setupStep >= 4) return;
  m_wizardOffered = true;
  QPointer<MyHomePage> self(this);
  QTimer::singleShot(0, this, [self, setupStep] {
    if (self) startBackground(QStringLiteral("showing the setup wizard"), self->runSetupWizard(setupStep));
  });
}

QCoro::Task<void> MyHomePage::runSetupWizard(int setupStep) {
  QPointer<MyHomePage> self(this);
  if (!m_services.setupWizard) co_return;
  const bool finished = co_await m_services.setupWizard->show(this, setupStep);
  if (!self || !finished) co_return;
  m_section = QuorvantaSection::workspace;
  renderNavigation();
}

QCoro::Task<bool> MyHomePage::confirmLeavingWorkspace() {
  auto* text = new QLabel(QStringLiteral("You have unsaved changes. Would you like to save them before leaving?"));
  text->setWordWrap(true);
  // The buttons exist before their dialog; they reach it through a shared holder, never through a
  // reference into this coroutine's frame (g++ 12 may hand such lambdas a stale copy).
  auto holder = std::make_shared<QPointer<QuorvantaDialog>>();
  const auto choose = [holder](LeaveChoice choice) {
    return [holder, choice] {
      if (*holder) (*holder)->closeWith(int(choice));
    };
  };
  auto* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), choose(LeaveChoice::cancel), false);
  auto* discard = QuorvantaDialog::actionButton(QStringLiteral("Discard"), choose(LeaveChoice::discard), false);
  discard->setProperty("buttonKind", "error");
  auto* save = QuorvantaDialog::actionButton(QStringLiteral("Save"), choose(LeaveChoice::save));
  auto* dialog = new QuorvantaDialog(*m_ref, QStringLiteral("Unsaved Changes"), text, std::vector<QWidget*>{cancel, discard, save});
  *holder = dialog;
  dialog->setObjectName(QStringLiteral("unsavedChangesDialog"));
  const std::optional<QVariant> result = co_await showOverlayDialog(this, dialog);
  const LeaveChoice choice = result ? LeaveChoice(result->toInt()) : LeaveChoice::cancel;
  auto& guard = m_ref->notifier(worldBuildingGuardProvider);
  switch (choice) {
    case LeaveChoice::cancel: co_return false;
    case LeaveChoice::save: co_await guard.saveAndClear(); break;
    case LeaveChoice::discard: guard.markClean(); break;
  }
  co_return true;
}

QCoro::Task<void> MyHomePage::_navigateToSection(QuorvantaSection section) {
  QPointer<MyHomePage> self(this);
  if (section == m_section) co_return;
  if (m_section == QuorvantaSection::workspace && m_ref->read(worldBuildingGuardProvider)) {
    const bool leave = co_await confirmLeavingWorkspace();
    if (!self) co_return;
    if (!leave) {
      renderNavigation();  // the rail already drew the new selection
      co_return;
    }
  }
  m_ref->notifier(distractionFreeModeProvider).disable();
  m_section = section;
  renderNavigation();
}

QCoro::Task<void> MyHomePage::openCommandPalette() {
  QPointer<MyHomePage> self(this);
  if (m_services.commandPalette) co_await m_services.commandPalette->show(this);
  if (self) m_paletteOpen = false;
}

bool MyHomePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_frame && event->type() == QEvent::Paint && !m_homePaintSeen) {
    m_homePaintSeen = true;
    QTimer::singleShot(0, this, [this] {
      emit homeFramePainted();
      // After the first frame, so the word list never delays it, and before the first check needs it.
      warmUpSpellChecking(*m_ref);
      if (m_servicesAfterFirstFrame) startServices();
    });
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool chord = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool ours = watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window();
    if (key->key() == Qt::Key_Space && chord && !key->isAutoRepeat() && ours) {
      // The palette's commands act for an author: the sign-in form and the forced password change
      // keep their keys.
      const bool frameShown = m_signIn->isSignedIn() && m_signIn->child() && m_signIn->child()->isVisible();
      if (m_paletteOpen || !frameShown) return false;
      m_paletteOpen = true;
      startBackground(QStringLiteral("opening the command palette"), openCommandPalette());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
