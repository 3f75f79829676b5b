#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "client/protocol/definitions/activity_log.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/app/my_app.h"
#include "studio/components/cover_image_url.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/frame/banners/offline_banner.h"
#include "studio/frame/banners/update_banner.h"
#include "studio/frame/impersonation/impersonation.h"
#include "studio/frame/navigation/navigation_rail.h"
#include "studio/frame/title_bar/mobile_top_bar.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/local/cache_store.h"
#include "studio/providers/app_session.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/screens/home/tasks_section.h"
#include "studio/screens/palette/power_bar_overlay.h"
#include "studio/screens/sign_in/password_field.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "studio/screens/string_extension.h"
#include "studio/services/url_opener.h"
#include "tests/support/await_task.h"
#include "tests/support/held_gate.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/local_root_view_fixture.h"

#include <gtest/gtest.h>

#include <optional>

#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <coroutine>
#include <optional>
#include <utility>
#include <vector>

namespace qvtest {
namespace {
using namespace qv;

// The root view signed in through its form as the local server's writer, in a window of its own. The
// one test of a release notice (which the local server never sends) puts the double in front of the
// server to push it: that is the only fault injected here.
struct SignedInStudio : LocalRootViewFixture {
  RecordingUrlOpener opener;
  enum Faults { none, faults };

  // `wizard` stands in for the first-run setup wizard; `setupStep` is the author's, set as the server's
  // own call sets it.
  explicit SignedInStudio(SetupWizardLauncher* wizard = nullptr, int setupStep = 4, Faults injected = none) {
    {
      auto writer = signIn(kWriterEmail, kWriterPassword);
      await(writer->client->author.setSetupStep(writer->profile.id, setupStep));
    }
    if (injected == faults) injectFaults();
    start({.opener = &opener, .wizard = wizard});
    auto* panel = page()->signInScreen()->formPanel();
    panel->emailField()->setText(QString::fromLatin1(kWriterEmail));
    panel->passwordField()->setText(QString::fromLatin1(kWriterPassword));
    QTest::keyClick(panel->passwordField(), Qt::Key_Return);
  }
  ~SignedInStudio() { stop(); }
  MyHomePage* page() const { return app->homePage(); }
  bool frameShown() const {
    return page()->signInScreen()->isSignedIn() && page()->signInScreen()->child()->isVisible();
  }
};

// Where in the window's Tab order the first and the last focusable widget of `part` are.
std::pair<int, int> tabPlaces(QWidget* window, QWidget* part) {
  int first = -1, last = -1, i = 0;
  for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain(), ++i) {
    if (w->focusPolicy() == Qt::NoFocus || (w != part && !part->isAncestorOf(w))) continue;
    if (first < 0) first = i;
    last = i;
  }
  return {first, last};
}

TEST(HomeFrame, CtrlSpaceOpensOnePaletteAtATime) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  QWidget* focus = s.page()->contentFrame();
  QTest::keyClick(focus, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(pumpUntil([&] { return s.app->findChild<PowerBarOverlay*>() != nullptr; }));
  auto* overlay = s.app->findChild<PowerBarOverlay*>();
  EXPECT_TRUE(s.page()->isCommandPaletteOpen());
  QTest::keyClick(focus, Qt::Key_Space, Qt::MetaModifier);
  flushEvents();
  EXPECT_EQ(s.app->findChildren<PowerBarOverlay*>().size(), 1);

  // A go-to command runs through the real section request.
  QTest::keyClicks(overlay->queryField(), "go to tasks");
  QTest::keyClick(overlay->queryField(), Qt::Key_Return);
  ASSERT_TRUE(pumpUntil([&] { return s.page()->currentSection() == QuorvantaSection::tasks; }));
  EXPECT_TRUE(pumpUntil([&] { return !s.page()->isCommandPaletteOpen(); }));
}

TEST(HomeFrame, CtrlSpaceOnTheSignInFormOpensNoPalette) {
  struct SignedOut : LocalRootViewFixture {
    RecordingUrlOpener opener;
    SignedOut() { start({.opener = &opener}); }
    ~SignedOut() { stop(); }
  } s;
  MyHomePage* page = s.app->homePage();
  ASSERT_TRUE(pumpUntil([&] { return page->signInScreen()->formPanel()->isVisible(); }));
  QTest::keyClick(page->signInScreen()->formPanel()->emailField(), Qt::Key_Space, Qt::ControlModifier);
  EXPECT_FALSE(page->isCommandPaletteOpen());
  EXPECT_EQ(s.app->findChild<PowerBarOverlay*>(), nullptr);
}

TEST(HomeFrame, TheStripsSitUnderTheTitleBarAndImpersonationShowsEvenWithoutDistractions) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  QWidget* offline = s.page()->offlineBanner();
  ASSERT_TRUE(offline);
  // Nobody viewed by impersonation yet: the strip is not built.
  EXPECT_EQ(s.page()->impersonationBanner(), nullptr);

  const AuthorProfile viewed = s.lookedUpByAdministrator(LocalRootViewFixture::kSecondEmail);
  s.container->ref().notifier(distractionFreeModeProvider).toggle();
  await(startImpersonation(s.container->ref().shared_from_this(), viewed));
  ASSERT_TRUE(pumpUntil([&] { return s.page()->impersonationBanner() && s.page()->impersonationBanner()->isVisible(); }));
  QWidget* impersonation = s.page()->impersonationBanner();
  QLayout* column = offline->parentWidget()->layout();
  EXPECT_EQ(column->indexOf(offline) + 1, column->indexOf(impersonation));
  // Its exit button comes where the strip sits: after the title bar, before the rail and the content.
  const int exitPlace = tabPlaces(s.app.get(), impersonation).first;
  ASSERT_GE(exitPlace, 0);
  EXPECT_LT(tabPlaces(s.app.get(), s.app->findChild<TopWindowBar*>()).second, exitPlace);
  EXPECT_LT(exitPlace, tabPlaces(s.app.get(), s.app->findChild<QuorvantaNavigationRail*>()).first);
  EXPECT_TRUE(static_cast<ImpersonationBanner*>(impersonation)->fullText().contains("Wren Ashdown"));
  {
    // The server keeps the viewing in the administrator's own activity log.
    auto admin = s.signIn(LocalRootViewFixture::kWriterEmail, LocalRootViewFixture::kWriterPassword);
    QStringList logged;
    for (const ActivityLog& log : await(admin->client->activityLog.getActivitiesForAuthor(admin->profile.id)))
      logged << log.description;
    EXPECT_EQ(logged.count(QStringLiteral("Started viewing author ") + viewed.id.toString()), 1) << logged.join(u'|').toStdString();
  }
  EXPECT_EQ(await(s.container->future(authorProfileProvider)).id, viewed.id);
  EXPECT_EQ(s.session->appContext.profile->id, viewed.id);

  QTest::mouseClick(static_cast<ImpersonationBanner*>(impersonation)->exitButton(), Qt::LeftButton);
  EXPECT_TRUE(impersonation->isHidden());
  ASSERT_TRUE(pumpUntil([&] {
    const auto& profile = s.container->ref().read(authorProfileProvider);
    return profile.hasData() && profile.value->id != viewed.id;
  }));

  // A second impersonation shows the same strip again.
  await(startImpersonation(s.container->ref().shared_from_this(), viewed));
  ASSERT_TRUE(pumpUntil([&] { return impersonation->isVisible(); }));
  EXPECT_EQ(s.page()->findChildren<ImpersonationBanner*>().size(), 1);
}

// A setup wizard that records where it was opened and answers at once.
class RecordingWizard : public SetupWizardLauncher {
 public:
  QCoro::Task<bool> show(QWidget*, int startStep) override {
    steps.push_back(startStep);
    co_return finish;
  }
  std::vector<int> steps;
  bool finish = true;
};

QuorvantaNavigationRail* railOf(MyHomePage* page) {
  for (auto* rail : page->findChildren<QuorvantaNavigationRail*>()) {
    if (rail->parentWidget() != page) return rail;  // the drawer is the page's own child
  }
  return nullptr;
}

void navigate(SignedInStudio& s, QuorvantaSection section) {
  startBackground(QStringLiteral("switching section"), s.page()->_navigateToSection(section));
}

// The open alert (a closed one lingers until its deferred deletion).
QuorvantaDialog* unsavedChangesDialog(SignedInStudio& s) {
  for (auto* dialog : s.app->findChildren<QuorvantaDialog*>(QStringLiteral("unsavedChangesDialog"))) {
    if (!dialog->isFinished()) return dialog;
  }
  return nullptr;
}

void press(QuorvantaDialog* dialog, const QString& label) {
  for (auto* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == label) return QTest::mouseClick(button, Qt::LeftButton);
  }
  ADD_FAILURE() << "no button " << label.toStdString();
}

// Holds the world editor's save until the test opens it.
using Gate = qvtest::HeldGate;

QCoro::Task<void> heldSave(Gate* gate, std::shared_ptr<int> saves) {
  co_await gate->passage();
  ++*saves;
}

TEST(HomeFrame, LeavingTheWorkspaceWithUnsavedWorldEditsAsksFirst) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  auto& guard = s.container->ref().notifier(worldBuildingGuardProvider);
  Gate gate;
  auto saves = std::make_shared<int>(0);
  guard.markDirty([&gate, saves] { return heldSave(&gate, saves); });

  // Any other section leaves without asking, whatever the guard says.
  navigate(s, QuorvantaSection::projects);
  ASSERT_TRUE(pumpUntil([&] { return s.page()->currentSection() == QuorvantaSection::projects; }));
  flushEvents();
  EXPECT_EQ(unsavedChangesDialog(s), nullptr);
  navigate(s, QuorvantaSection::workspace);
  ASSERT_EQ(s.page()->currentSection(), QuorvantaSection::workspace);

  // Cancel stays, and the rail shows the workspace again.
  navigate(s, QuorvantaSection::dashboard);
  ASSERT_TRUE(pumpUntil([&] { return unsavedChangesDialog(s) != nullptr; }));
  press(unsavedChangesDialog(s), QStringLiteral("Cancel"));
  ASSERT_TRUE(pumpUntil([&] { return unsavedChangesDialog(s) == nullptr; }));
  flushEvents();
  EXPECT_EQ(s.page()->currentSection(), QuorvantaSection::workspace);
  EXPECT_EQ(railOf(s.page())->drawnSection(), QuorvantaSection::workspace);

  // Save waits for the save before the new section shows.
  navigate(s, QuorvantaSection::dashboard);
  ASSERT_TRUE(pumpUntil([&] { return unsavedChangesDialog(s) != nullptr; }));
  press(unsavedChangesDialog(s), QStringLiteral("Save"));
  ASSERT_TRUE(pumpUntil([&] { return gate.waiting.size() == 1; })) << "the save is under way";
  flushEvents();
  EXPECT_EQ(s.page()->currentSection(), QuorvantaSection::workspace);
  gate.open();
  ASSERT_TRUE(pumpUntil([&] { return s.page()->currentSection() == QuorvantaSection::dashboard; }));
  EXPECT_EQ(*saves, 1);
  EXPECT_FALSE(s.container->ref().read(worldBuildingGuardProvider));

  // Discard drops the edits and goes.
  navigate(s, QuorvantaSection::workspace);
  guard.markDirty([&gate, saves] { return heldSave(&gate, saves); });
  navigate(s, QuorvantaSection::tasks);
  ASSERT_TRUE(pumpUntil([&] { return unsavedChangesDialog(s) != nullptr; }));
  press(unsavedChangesDialog(s), QStringLiteral("Discard"));
  ASSERT_TRUE(pumpUntil([&] { return s.page()->currentSection() == QuorvantaSection::tasks; }));
  EXPECT_EQ(*saves, 1);
  EXPECT_FALSE(s.container->ref().read(worldBuildingGuardProvider));
}

TEST(HomeFrame, DistractionFreeModeLeavesOnlyBannersAndContentUntilAnotherSectionIsChosen) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  auto* bar = s.app->findChild<TopWindowBar*>();
  auto* rail = railOf(s.page());
  ASSERT_TRUE(bar && rail);
  s.container->ref().notifier(distractionFreeModeProvider).toggle();
  ASSERT_TRUE(pumpUntil([&] { return !bar->isVisible(); }));
  EXPECT_FALSE(rail->isVisible());
  EXPECT_TRUE(s.page()->contentFrame()->isVisible());

  navigate(s, s.page()->currentSection());
  flushEvents();
  EXPECT_TRUE(s.container->ref().read(distractionFreeModeProvider)) << "the section shown already: nothing happens";

  navigate(s, QuorvantaSection::projects);
  ASSERT_TRUE(pumpUntil([&] { return bar->isVisible(); }));
  EXPECT_FALSE(s.container->ref().read(distractionFreeModeProvider));
  EXPECT_TRUE(rail->isVisible());
}

TEST(HomeFrame, BelowSixHundredPixelsTheNarrowBarReplacesTitleBarAndRail) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  auto* bar = s.app->findChild<TopWindowBar*>();
  auto* rail = railOf(s.page());
  // A wide window never builds the narrow bar; the first narrow width does, under the title bar.
  EXPECT_EQ(s.app->findChild<MobileTopBar*>(), nullptr);
  struct Case { int width; bool narrow; };
  for (const Case c : {Case{599, true}, Case{600, false}, Case{420, true}}) {
    SCOPED_TRACE(c.width);
    s.app->resize(c.width, 800);
    ASSERT_TRUE(pumpUntil([&] { return s.page()->width() == c.width; })) << "min " << s.app->minimumSizeHint().width();
    flushEvents();
    ASSERT_EQ(s.page()->width(), c.width) << "min " << s.app->minimumSizeHint().width();
    auto* mobile = s.app->findChild<MobileTopBar*>();
    ASSERT_NE(mobile, nullptr);
    EXPECT_EQ(s.app->findChildren<MobileTopBar*>().size(), 1) << "built once";
    QLayout* column = mobile->parentWidget()->layout();
    EXPECT_EQ(column->indexOf(bar) + 1, column->indexOf(mobile));
    EXPECT_EQ(mobile->isVisible(), c.narrow);
    EXPECT_EQ(bar->isVisible(), !c.narrow);
    EXPECT_EQ(rail->isVisible(), !c.narrow);
  }
  // Built late, it still takes its place in the Tab order: after the title bar, before the rail and
  // the content.
  auto* mobile = s.app->findChild<MobileTopBar*>();
  const auto [mobileFirst, mobileLast] = tabPlaces(s.app.get(), mobile);
  ASSERT_GE(mobileFirst, 0);
  EXPECT_LT(tabPlaces(s.app.get(), bar).second, mobileFirst);
  EXPECT_LT(mobileLast, tabPlaces(s.app.get(), rail).first);
  // Its drawer button opens the navigation drawer over the page.
  auto* drawerButton = s.app->findChild<MobileTopBar*>()->findChild<QToolButton*>();
  ASSERT_NE(drawerButton, nullptr);
  QTest::mouseClick(drawerButton, Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] {
    for (auto* r : s.page()->findChildren<QuorvantaNavigationRail*>(QString(), Qt::FindDirectChildrenOnly))
      if (r->isVisible()) return true;
    return false;
  }));
}

// A window that starts narrow shows the narrow bar in its first home frame already.
TEST(HomeFrame, AWindowStartedNarrowShowsTheNarrowBarInItsFirstFrame) {
  struct Narrow : LocalRootViewFixture {
    RecordingUrlOpener opener;
    Narrow() { start({.opener = &opener, .size = QSize(480, 800), .restoredEmail = kWriterEmail}); }
    ~Narrow() { stop(); }
  } s;
  MyHomePage* page = s.app->homePage();
  std::optional<bool> mobileAtFirstFrame;
  std::optional<bool> titleBarAtFirstFrame;
  QObject::connect(page, &MyHomePage::homeFramePainted, page, [&] {
    auto* mobile = s.app->findChild<MobileTopBar*>();
    mobileAtFirstFrame = mobile && mobile->isVisible();
    titleBarAtFirstFrame = s.app->findChild<TopWindowBar*>()->isVisible();
  });
  ASSERT_TRUE(pumpUntil([&] { return mobileAtFirstFrame.has_value(); }));
  EXPECT_TRUE(*mobileAtFirstFrame);
  EXPECT_FALSE(*titleBarAtFirstFrame);
}

TEST(HomeFrame, TheSetupWizardOpensOnceAtTheProfilesStepAndItsFinishShowsTheWorkspace) {
  RecordingWizard wizard;
  SignedInStudio s(&wizard, 3);
  ASSERT_TRUE(pumpUntil([&] { return wizard.steps.size() == 1; }));
  EXPECT_EQ(wizard.steps.front(), 3);
  ASSERT_TRUE(pumpUntil([&] { return s.page()->currentSection() == QuorvantaSection::workspace; }));

  s.container->ref().invalidate(authorProfileProvider);
  await(s.container->future(authorProfileProvider));
  flushEvents();
  EXPECT_EQ(wizard.steps.size(), 1u) << "offered once per page";
}

TEST(HomeFrame, AnImpersonatedAuthorIsNeverOfferedTheSetupWizard) {
  RecordingWizard wizard;
  SignedInStudio s(&wizard, 4);
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  // The author who has not yet signed in is still before the wizard's first step on the server.
  const AuthorProfile viewed = s.lookedUpByAdministrator(LocalRootViewFixture::kResetEmail);
  ASSERT_EQ(viewed.setupStep, 0);
  await(startImpersonation(s.container->ref().shared_from_this(), viewed));
  ASSERT_TRUE(pumpUntil([&] {
    const auto& profile = s.container->ref().read(authorProfileProvider);
    return profile.hasData() && profile.value->id == viewed.id;
  }));
  flushEvents();
  EXPECT_TRUE(wizard.steps.empty());
  EXPECT_FALSE(s.page()->isShowingSplash());
}

// The studio over the local server, signed out, with the form shown.
struct SignedOutStudio : LocalRootViewFixture {
  explicit SignedOutStudio(const char* restoredEmail = nullptr) { start({.restoredEmail = restoredEmail}); }
  ~SignedOutStudio() { stop(); }
  MyHomePage* page() const { return app->homePage(); }
  void signInThroughTheForm() {
    auto* panel = page()->signInScreen()->formPanel();
    panel->emailField()->setText(QString::fromLatin1(kWriterEmail));
    panel->passwordField()->setText(QString::fromLatin1(kWriterPassword));
    QTest::keyClick(panel->passwordField(), Qt::Key_Return);
  }
  bool streamOpened(const QString& stream) const { return calls.contains(stream + QStringLiteral(".connect 200")); }
};

TEST(HomeFrame, NothingForAnAuthorIsAskedBeforeTheSignInAndTheStreamsOpenAfterIt) {
  SignedOutStudio studio;
  MyHomePage* page = studio.page();
  // The form waits with its page (rail, title bar) built behind it; then the author signs in.
  ASSERT_TRUE(pumpUntil([&] { return page->signInScreen()->formPanel()->isVisible(); }));
  flushEvents();
  EXPECT_TRUE(studio.calls.isEmpty()) << "asked before the sign-in: " << studio.calls.join(u", ").toStdString();
  studio.signInThroughTheForm();
  ASSERT_TRUE(pumpUntil([&] { return page->signInScreen()->isSignedIn(); }));
  // The streams start after the sign-in and the first home frame, with the author's token.
  ASSERT_TRUE(pumpUntil([&] { return studio.streamOpened(QStringLiteral("presence")); }));
  // A call or a stream without the author's token would have been refused.
  for (const QString& call : studio.calls) EXPECT_FALSE(call.endsWith(QStringLiteral(" 401"))) << call.toStdString();
}

TEST(HomeFrame, TheStreamsAndTheCacheWarmingWaitForTheFirstHomeFrame) {
  SignedOutStudio studio;
  MyHomePage* page = studio.page();
  std::optional<bool> startedAtFirstFrame;
  std::optional<QStringList> callsAtFirstFrame;
  QObject::connect(page, &MyHomePage::homeFramePainted, page, [&] {
    startedAtFirstFrame = page->servicesStarted();
    callsAtFirstFrame = studio.calls;
  });
  ASSERT_TRUE(pumpUntil([&] { return page->signInScreen()->formPanel()->isVisible(); }));
  studio.signInThroughTheForm();
  // The author's profile is there before the frame is painted, and still nothing has started then.
  ASSERT_TRUE(pumpUntil([&] { return startedAtFirstFrame.has_value(); }));
  EXPECT_FALSE(*startedAtFirstFrame) << "the streams and the cache warming started before the first home frame";
  for (const QString& call : *callsAtFirstFrame) EXPECT_FALSE(call.contains(QStringLiteral(".connect "))) << call.toStdString();
  ASSERT_TRUE(pumpUntil([&] { return page->servicesStarted(); }));
  EXPECT_TRUE(pumpUntil([&] { return studio.streamOpened(QStringLiteral("presence")); }))
      << "the streams open once the frame is shown";
}

// What a studio started again asks for before its first home frame, the server answers without an error:
// the first frame shows the author's world, not a failure's path (the start-up bench times this path).
TEST(HomeFrame, TheServerAnswersEveryCallMadeBeforeTheFirstHomeFrame) {
  SignedOutStudio studio(LocalRootViewFixture::kWriterEmail);
  const qsizetype beforeTheStudio = studio.calls.size();  // the restored sign-in's own
  std::optional<QStringList> atFirstFrame;
  QObject::connect(studio.page(), &MyHomePage::homeFramePainted, studio.page(),
                   [&] { atFirstFrame = studio.calls.mid(beforeTheStudio); });
  ASSERT_TRUE(pumpUntil([&] { return atFirstFrame.has_value(); }));
  EXPECT_FALSE(atFirstFrame->isEmpty());
  for (const QString& call : *atFirstFrame) EXPECT_TRUE(call.endsWith(QStringLiteral(" 200"))) << call.toStdString();
}

TEST(HomeFrame, SectionsAreBuiltWhenFirstShownAndThenKept) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  // Only the section on screen exists after the start.
  EXPECT_EQ(s.page()->findChild<TasksSection*>(), nullptr);
  s.container->ref().notifier(requestedSectionProvider).set(QuorvantaSection::tasks);
  ASSERT_TRUE(pumpUntil([&] { return s.page()->findChild<TasksSection*>() != nullptr; }));
  auto* tasks = s.page()->findChild<TasksSection*>();
  EXPECT_TRUE(tasks->isVisible());
  s.container->ref().notifier(requestedSectionProvider).set(QuorvantaSection::dashboard);
  ASSERT_TRUE(pumpUntil([&] { return !tasks->isVisible(); }));
  s.container->ref().notifier(requestedSectionProvider).set(QuorvantaSection::tasks);
  ASSERT_TRUE(pumpUntil([&] { return tasks->isVisible(); }));
  EXPECT_EQ(s.page()->findChildren<TasksSection*>().size(), 1) << "the section built first is kept";
}

TEST(HomeFrame, TheTasksSectionAsksForAProjectUntilOneIsLoaded) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  s.container->ref().notifier(requestedSectionProvider).set(QuorvantaSection::tasks);
  ASSERT_TRUE(pumpUntil([&] { return s.page()->findChild<TasksSection*>() != nullptr; }));
  auto* tasks = s.page()->findChild<TasksSection*>();
  ASSERT_NE(tasks, nullptr);
  EXPECT_EQ(tasks->hint()->text(), "Select a project to manage tasks.");
  ASSERT_TRUE(pumpUntil([&] { return tasks->boardProject().has_value(); }));
  EXPECT_FALSE(tasks->hint()->isVisibleTo(tasks));
  ASSERT_NE(tasks->board(), nullptr);
  const auto current = s.profileOf(LocalRootViewFixture::kWriterEmail, LocalRootViewFixture::kWriterPassword).currentProjectId;
  ASSERT_TRUE(current);
  EXPECT_EQ(*tasks->boardProject(), *current) << "the author's current project, as the server holds it";
}

TEST(HomeHelpers, CoverImageUrlAndCapitalize) {
  const QString base = QStringLiteral("https://img.example.test/images/uploads/covers/");
  struct Case { std::optional<QString> name; std::optional<QString> url; };
  const Case cases[] = {{std::nullopt, std::nullopt},
                        {QString(), std::nullopt},
                        {QStringLiteral("http://cdn.test/a.png"), QStringLiteral("http://cdn.test/a.png")},
                        {QStringLiteral("https://cdn.test/b.png"), QStringLiteral("https://cdn.test/b.png")},
                        {QStringLiteral("cover.jpg"), base + QStringLiteral("cover.jpg")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.value_or(QStringLiteral("<none>")).toStdString());
    EXPECT_EQ(coverImageUrl(c.name, base), c.url);
  }
  EXPECT_TRUE(coverImageBaseUrl().endsWith(QLatin1String("/images/uploads/covers/")));

  struct Text { const char* in; const char* out; };
  for (const Text t : {Text{"", ""}, Text{"iN pROGRESS", "In progress"}, Text{"d", "D"}, Text{"DONE", "Done"}}) {
    EXPECT_EQ(capitalize(QString::fromLatin1(t.in)), QString::fromLatin1(t.out));
  }
}

// The home page opens the release-update stream once it shows and checks for the latest release; the
// local server has none to announce, so the update banner, which leads the strips under the title bar,
// stays closed.
TEST(HomeFrame, TheUpdateBannerLeadsTheStripsAndStaysClosedWithoutARelease) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  QWidget* update = s.page()->updateBanner();
  ASSERT_NE(update, nullptr);
  QLayout* column = update->parentWidget()->layout();
  EXPECT_EQ(column->indexOf(update) + 1, column->indexOf(s.page()->offlineBanner()));
  EXPECT_FALSE(update->isHidden());
  ASSERT_TRUE(pumpUntil([&] { return s.calls.contains(QStringLiteral("releases.getLatestRelease 200")); }));
  ASSERT_TRUE(pumpUntil([&] { return s.calls.contains(QStringLiteral("releaseUpdates.connect 200")); }));
  flushEvents();
  EXPECT_EQ(s.served(QStringLiteral("releases.getLatestRelease")), 1);
  EXPECT_EQ(s.served(QStringLiteral("releaseUpdates.connect")), 1);
  EXPECT_EQ(update->maximumHeight(), 0) << "nothing to say";
}

// Every notice on the release-update stream asks the server for the latest release again. The local
// server announces no releases, so the double in front of it pushes the notice.
TEST(HomeFrame, EachReleaseNoticeChecksAgain) {
  SignedInStudio s(nullptr, 4, SignedInStudio::faults);
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  FakeServer& server = *s.faultDouble;
  const auto checks = [&] { return server.callsOf("releases", "getLatestRelease").size(); };
  // The banner's own check right after it first showed.
  ASSERT_TRUE(pumpUntil([&] { return checks() == 1; }));
  const auto releaseStream = [&]() -> std::optional<FakeServer::Open> {
    for (const auto& open : server.opens())
      if (open.en == "releaseUpdates") return open;
    return std::nullopt;
  };
  ASSERT_TRUE(pumpUntil([&] { return releaseStream().has_value(); }));
  server.push(*releaseStream(), "ReleaseUpdate", R"({"version":"9.0.0"})");
  ASSERT_TRUE(pumpUntil([&] { return checks() == 2; }));
  ASSERT_TRUE(streamRoundTrip(server));
  int opens = 0;
  for (const auto& open : server.opens()) opens += open.en == "releaseUpdates";
  EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace qvtest
