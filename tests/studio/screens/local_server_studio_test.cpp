// The studio against the local server in this process, offscreen: a new author signs up, signs in through
// the form, writes a scene through the studio's own actions, and after the studio and the server both
// restart finds the text there; two studios of one author follow each other's changes through the
// project-update stream, and two studios of two authors follow the changes of a book one shares with
// the other.

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "server/local/accounts.h"
#include "server/local/local_server.h"
#include "server/local/store.h"
#include "server/local/stream_hub.h"
#include "platform/async/clock.h"
#include "platform/async/fake_clock.h"
#include "platform/state/clock_provider.h"
#include "studio/app/my_app.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/banners/offline_banner.h"
#include "studio/onboarding/setup_wizard.h"
#include "studio/settings_controls/appearance_pickers.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/frame/title_bar/project_selector.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#include "studio/local/cache_store.h"
#include "studio/planning/world/world_node_editor.h"
#include "studio/providers/app_session.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/collaboration_hub_provider.h"
#include "studio/providers/collaborator_provider.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/presence_provider.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/world_node_store.h"
#include "studio/screens/home/home_sections.h"
#include "studio/screens/home/tasks_section.h"
#include "studio/settings_section/settings_accent_theme.h"
#include "studio/settings_section/settings_section.h"
#include "studio/screens/sign_in/new_password_fields.h"
#include "studio/screens/sign_in/password_field.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "studio/workspace/workspace_controller.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/qstring_print.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/root_view_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace qvtest {
namespace {

using namespace qv;

constexpr const char* kEmail = "idris.vale@example.test";
constexpr const char* kPassword = "Lantern#Quay42";

// The local server on a file in `folder`; the codes it would print are kept for the sign-up.
struct ServerOnDisk {
  std::unique_ptr<server::LocalServer> server;
  std::map<QString, QString> codes;  // e-mail -> last code
  // Every call and stream the server answered, as "endpoint.method status", in order.
  QStringList calls;

  explicit ServerOnDisk(const QString& folder) {
    server::LocalServerOptions options;
    options.databasePath = folder + QStringLiteral("/server.sqlite");
    options.port = 0;
    options.accounts.passwordIterations = 1000;
    options.callLog = [this](const QString& call, int status) { calls << call + u' ' + QString::number(status); };
    server = std::make_unique<server::LocalServer>(options);
    server->accounts().setCodeSink([this](const QString& email, const QString& code) { codes[email] = code; });
    EXPECT_TRUE(server->listen());
  }

  // The sign-up the studio's registration steps make: start, the code, finish.
  void signUp(const QString& email, const QString& password) {
    QtClock clock;
    Client client(server->apiUrl().toString(), &clock);
    const Uuid request = await(client.emailIdp.startRegistration(email));
    const QString token = await(client.emailIdp.verifyRegistrationCode(request, codes.at(email)));
    await(client.emailIdp.finishRegistration(token, password));
  }
};

// One studio window over the local server, with its own cache folder and keyring.
struct LocalStudio {
  QTemporaryDir cacheDir;
  MemoryPreferences prefs;
  std::unique_ptr<state::Container> container;
  std::shared_ptr<AppSession> session = std::make_shared<AppSession>();
  RecordingUrlOpener opener;  // the browser: every address the studio opens
  std::unique_ptr<MyApp> app;

  // `extra` adds to the container what the studio's window would install (the tab editors, say);
  // `config` changes the configuration the studio read.
  explicit LocalStudio(const QUrl& api, std::vector<state::Override> extra = {},
                       const std::function<void(AppConfig&)>& config = {}) {
    session->config.apiUrl = api.toString();
    if (config) config(session->config);
    std::vector<state::Override> overrides{cacheStoreProvider.overrideWithValue(CacheStore(cacheDir.path())),
                                           preferencesProvider.overrideWithValue(&prefs)};
    overrides.insert(overrides.end(), extra.begin(), extra.end());
    container = std::make_unique<state::Container>(std::move(overrides));
    session->secureStore = std::make_unique<MemorySecureStore>();
    session->signIn = std::make_unique<SignInManager>(*session->secureStore, processWideClock());
    session->client = std::make_unique<Client>(api.toString(), &processWideClock());
    session->signIn->attach(*session->client);
    container->notifier(appSessionProvider).set(session);
    app = std::make_unique<MyApp>(container->ref(), MyHomePage::Services{.urlOpener = &opener});
    app->resize(1200, 800);
    app->show();
  }
  ~LocalStudio() {
    app.reset();
    container.reset();
  }

  state::Ref& ref() { return container->ref(); }
  MyHomePage* page() const { return app->homePage(); }

  // Types the address and password into the form and waits for the home page.
  bool signIn(const char* email, const char* password) {
    if (!pumpUntil([&] { return page()->signInScreen()->formPanel()->isVisible(); })) return false;
    auto* panel = page()->signInScreen()->formPanel();
    QTest::keyClicks(panel->emailField(), QString::fromLatin1(email));
    QTest::keyClicks(panel->passwordField(), QString::fromUtf8(password));
    QTest::keyClick(panel->passwordField(), Qt::Key_Return);
    return pumpUntil([&] {
      return page()->signInScreen()->isSignedIn() && page()->signInScreen()->child()->isVisible() &&
             ref().read(authorProfileProvider).hasData();
    });
  }

  // The current project as the studio loads it, once it holds what `ready` asks for.
  std::optional<Project> currentProject(const std::function<bool(const Project&)>& ready) {
    std::optional<Project> found;
    pumpUntil([&] {
      const auto& loaded = ref().read(initialLoadProvider);
      if (!loaded.hasData() || !*loaded.value || !ready(**loaded.value)) return false;
      found = **loaded.value;
      return true;
    });
    return found;
  }
};

// A project with one book (one draft, chapter and scene) made through the studio's actions.
Project makeProject(LocalStudio& studio) {
  NewProjectRequest request;
  request.authorProfile = *studio.ref().read(authorProfileProvider).value;
  request.name = QStringLiteral("Lanterns of Osk");
  const Project project = await(ProjectActions::createProject(studio.ref().shared_from_this(), request));
  NewBookRequest book;
  book.project = project;
  book.title = QStringLiteral("The Quay at Low Water");
  await(ProjectActions::createBook(studio.ref().shared_from_this(), book, project.id));
  await(AuthorActions::setActiveProject(studio.ref().shared_from_this(), project));
  studio.ref().invalidate(initialLoadProvider);
  return project;
}

bool hasOneScene(const Project& project) { return scenesOfProject(project).size() == 1; }

TEST(LocalServerStudio, ANewAuthorWritesAndTheTextIsThereAfterTheStudioAndTheServerRestart) {
  QTemporaryDir data;
  const QString text = QStringLiteral(R"([{"insert":"The tide went out and left the lanterns on the sand.\n"}])");
  Uuid sceneId;
  {
    ServerOnDisk server(data.path());
    server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    LocalStudio studio(server.server->apiUrl());
    ASSERT_TRUE(studio.signIn(kEmail, kPassword));
    makeProject(studio);
    const auto project = studio.currentProject(hasOneScene);
    ASSERT_TRUE(project.has_value());
    sceneId = scenesOfProject(*project).front().id;
    const auto saved = await(ProjectActions::saveSceneContent(studio.ref().shared_from_this(), sceneId, text, 11, 11, 54));
    EXPECT_TRUE(saved.has_value()) << "the server answered the save with its stamp";
  }
  ServerOnDisk server(data.path());
  LocalStudio studio(server.server->apiUrl());
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  const auto project = studio.currentProject(hasOneScene);
  ASSERT_TRUE(project.has_value());
  EXPECT_EQ(scenesOfProject(*project).front().id, sceneId);
  ASSERT_TRUE(pumpUntil([&] { return studio.ref().read(sceneContentProvider(sceneId)).hasData(); }));
  EXPECT_EQ(*studio.ref().read(sceneContentProvider(sceneId)).value, std::optional<QString>(text));
}

// A password the server took at sign-up can be typed into the form, whatever printable characters it holds.
TEST(LocalServerStudio, APasswordWithDashesUnderscoresAndSpacesSignsIn) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  const char* password = "Tide-pool_ lantern 9!";
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(password));
  LocalStudio studio(server.server->apiUrl());
  EXPECT_TRUE(studio.signIn(kEmail, password));
}

// The setup wizard, as the studio shows it over the page, once a home page has it open.
SetupWizardDialog* openWizard(LocalStudio& studio) {
  SetupWizardDialog* wizard = nullptr;
  pumpUntil([&] {
    wizard = studio.app->findChild<SetupWizardDialog*>();
    return wizard && wizard->isVisible();
  });
  return wizard && wizard->isVisible() ? wizard : nullptr;
}

// Presses the wizard's primary button and waits until the press has been carried out.
void pressNext(QPointer<SetupWizardDialog> wizard) {
  QTest::mouseClick(wizard->primaryButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return !wizard || !wizard->isBusy(); }));
}

void typeInto(QLineEdit* field, const QString& text) {
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

AuthorProfile storedProfile(ServerOnDisk& server, const Uuid& id) {
  const auto row = server.server->store().record(QStringLiteral("AuthorProfile"), id.toString());
  EXPECT_TRUE(row.has_value());
  return row ? fromJson<AuthorProfile>(row->json()) : AuthorProfile{};
}

// A new author registers and signs in: the wizard opens at its welcome, and every step taken through
// its own controls lands on the server: the pen name, the look, the first project (made current) with
// a book, a second book after going back, the AI choice and the finished step. After a Log Out the
// sign-in form shows and no wizard.
TEST(LocalServerStudio, ANewAuthorGoesThroughTheSetupWizardAndTheServerHoldsEveryStep) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  LocalStudio studio(server.server->apiUrl());
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  const Uuid me = studio.ref().read(authorProfileProvider).value->id;
  QPointer<SetupWizardDialog> wizard = openWizard(studio);
  ASSERT_TRUE(wizard) << "a new account starts at the first step of the wizard";
  EXPECT_EQ(wizard->currentStep(), 0);
  EXPECT_EQ(wizard->titleLabel()->text(), "Welcome to Quorvanta");

  pressNext(wizard);
  ASSERT_EQ(wizard->currentStep(), 1);
  EXPECT_EQ(wizard->penNameField()->text(), "idris.vale");
  typeInto(wizard->penNameField(), QStringLiteral("  Idris Vale "));
  pressNext(wizard);
  ASSERT_EQ(wizard->currentStep(), 2);
  EXPECT_EQ(storedProfile(server, me).penName, QStringLiteral("Idris Vale"));
  EXPECT_EQ(storedProfile(server, me).setupStep, 1);

  pressNext(wizard);
  ASSERT_EQ(wizard->currentStep(), 3);
  EXPECT_EQ(storedProfile(server, me).setupStep, 2);
  typeInto(wizard->projectNameField(), QStringLiteral("Harbour of Glass"));
  pressNext(wizard);
  ASSERT_EQ(wizard->currentStep(), 4) << SnackBarHost::of(studio.app.get())->currentText().toStdString();
  EXPECT_FALSE(SnackBarHost::of(studio.app.get())->isShowingMessage())
      << SnackBarHost::of(studio.app.get())->currentText().toStdString();
  const auto projects = server.server->store().ofOwner(QStringLiteral("Project"), me.toString());
  ASSERT_EQ(projects.size(), 1u);
  const Project project = fromJson<Project>(projects.front().json());
  EXPECT_EQ(project.name, QStringLiteral("Harbour of Glass"));
  EXPECT_EQ(project.type, ProjectType::fiction);
  EXPECT_EQ(storedProfile(server, me).currentProjectId, project.id);
  EXPECT_EQ(storedProfile(server, me).setupStep, 3);

  typeInto(wizard->bookTitleField(), QStringLiteral("The Lamplighter"));
  pressNext(wizard);
  ASSERT_EQ(wizard->currentStep(), 5);
  // Back to the book step and on again makes a second book.
  QTest::mouseClick(wizard->backButton(), Qt::LeftButton);
  ASSERT_EQ(wizard->currentStep(), 4);
  EXPECT_TRUE(wizard->bookTitleField()->isEnabled());
  typeInto(wizard->bookTitleField(), QStringLiteral("The Lamplighter's Daughter"));
  pressNext(wizard);
  ASSERT_EQ(wizard->currentStep(), 5);
  QStringList titles;
  for (const auto& row : server.server->store().ofProject(QStringLiteral("Book"), project.id.toString()))
    titles << fromJson<Book>(row.json()).title;
  titles.sort();
  EXPECT_EQ(titles, QStringList({"The Lamplighter", "The Lamplighter's Daughter"}));
  EXPECT_EQ(storedProfile(server, me).setupStep, 4);

  // The switch and its words agree: off until the author turns it on.
  EXPECT_FALSE(wizard->aiSwitch()->isChecked());
  EXPECT_FALSE(wizard->aiChoice());
  QTest::mouseClick(wizard->aiSwitch(), Qt::LeftButton);
  ASSERT_TRUE(wizard->aiSwitch()->isChecked());
  pressNext(wizard);
  ASSERT_TRUE(pumpUntil([&] { return !wizard || !wizard->isVisible(); }));
  EXPECT_TRUE(storedProfile(server, me).aiEnabled);
  EXPECT_EQ(storedProfile(server, me).setupStep, 4);
  EXPECT_TRUE(pumpUntil([&] { return studio.page()->currentSection() == QuorvantaSection::workspace; }));

  await(studio.ref().read(frameActionsProvider).logOut(studio.ref()));
  ASSERT_TRUE(pumpUntil([&] { return studio.page()->signInScreen()->formPanel()->isVisible(); }));
  flushEvents();
  EXPECT_EQ(studio.app->findChild<SetupWizardDialog*>(), nullptr);
}

// "Skip for now" leaves the author signed in on the home page and the saved step where it was; a Log
// Out from there shows the sign-in form with no wizard over it, and neither does signing in again.
TEST(LocalServerStudio, SkippingTheWizardKeepsTheAuthorSignedInAndALogOutShowsNoWizard) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  LocalStudio studio(server.server->apiUrl());
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  const Uuid me = studio.ref().read(authorProfileProvider).value->id;
  QPointer<SetupWizardDialog> wizard = openWizard(studio);
  ASSERT_TRUE(wizard);
  pressNext(wizard);
  ASSERT_EQ(wizard->currentStep(), 1);
  QTest::mouseClick(wizard->skipButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return !wizard || !wizard->isVisible(); }));
  flushEvents();
  EXPECT_TRUE(studio.session->signIn->current().has_value());
  EXPECT_TRUE(studio.page()->signInScreen()->isSignedIn());
  EXPECT_TRUE(studio.page()->signInScreen()->child()->isVisible());
  EXPECT_EQ(storedProfile(server, me).setupStep, 0);

  await(studio.ref().read(frameActionsProvider).logOut(studio.ref()));
  ASSERT_TRUE(pumpUntil([&] { return studio.page()->signInScreen()->formPanel()->isVisible(); }));
  flushEvents();
  EXPECT_EQ(studio.app->findChild<SetupWizardDialog*>(), nullptr);
}

// The session ends while the wizard is open: the sign-in form shows with no wizard over it, and
// nothing was written for nobody.
TEST(LocalServerStudio, TheWizardClosesWhenTheSessionEndsUnderIt) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  LocalStudio studio(server.server->apiUrl());
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  const Uuid me = studio.ref().read(authorProfileProvider).value->id;
  QPointer<SetupWizardDialog> wizard = openWizard(studio);
  ASSERT_TRUE(wizard);
  await(studio.ref().read(frameActionsProvider).logOut(studio.ref()));
  ASSERT_TRUE(pumpUntil([&] { return studio.page()->signInScreen()->formPanel()->isVisible(); }));
  EXPECT_TRUE(pumpUntil([&] { return !wizard || !wizard->isVisible(); })) << "the wizard stayed over the sign-in form";
  EXPECT_EQ(storedProfile(server, me).setupStep, 0);
}

// An author whose current project is gone finds the Tasks page asking for one, picks another project
// in the picker it offers, and the server makes that one current and the page shows its board.
TEST(LocalServerStudio, TheTasksPageWithoutAProjectOffersThePicker) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  LocalStudio studio(server.server->apiUrl());
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  if (QPointer<SetupWizardDialog> wizard = openWizard(studio)) QTest::mouseClick(wizard->skipButton(), Qt::LeftButton);
  const AuthorProfile me = *studio.ref().read(authorProfileProvider).value;
  std::vector<Project> projects;
  for (const char* name : {"Lanterns of Osk", "The Salt Road"}) {
    NewProjectRequest request;
    request.authorProfile = me;
    request.name = QString::fromUtf8(name);
    projects.push_back(await(studio.session->client->projects.createProject(request)));
  }
  await(studio.session->client->projects.deleteProject(projects[0].id));
  studio.ref().invalidate(initialLoadProvider);
  studio.ref().invalidate(projectListProvider);
  await(studio.page()->_navigateToSection(QuorvantaSection::tasks));
  TasksSection* tasks = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (tasks = studio.app->findChild<TasksSection*>()) && tasks->isVisible(); }));
  ASSERT_TRUE(pumpUntil([&] { return studio.ref().read(initialLoadProvider).hasData(); }));
  EXPECT_TRUE(tasks->hint()->isVisible());
  QComboBox* picker = tasks->projectPicker()->comboBox();
  ASSERT_TRUE(picker->isVisible());
  ASSERT_TRUE(pumpUntil([&] { return picker->findText(projects[1].name) >= 0; }));
  EXPECT_EQ(picker->findText(projects[0].name), -1) << "a deleted project is not offered";

  emit picker->activated(picker->findText(projects[1].name));
  ASSERT_TRUE(pumpUntil([&] { return tasks->boardProject() == projects[1].id; }));
  EXPECT_FALSE(tasks->hint()->isVisible());
  EXPECT_EQ(storedProfile(server, me.id).currentProjectId, projects[1].id);
}

// A feature switch on the Settings page sends its one write and reloads the profile once, and the
// loaders that follow the profile load once each with the changed profile: the lists that follow only
// who the author is are not fetched again.
TEST(LocalServerStudio, AFeatureSwitchSendsItsWriteAndTheProfileReload) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  LocalStudio studio(server.server->apiUrl());
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  if (QPointer<SetupWizardDialog> wizard = openWizard(studio)) QTest::mouseClick(wizard->skipButton(), Qt::LeftButton);
  makeProject(studio);
  ASSERT_TRUE(studio.currentProject(hasOneScene).has_value());
  await(studio.page()->_navigateToSection(QuorvantaSection::settings));
  SettingsSection* settings = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (settings = studio.app->findChild<SettingsSection*>()) && settings->isVisible(); }));
  flushEvents(50);
  ASSERT_TRUE(callsAnswered(*studio.session->client));
  const qsizetype before = server.calls.size();
  const bool wasOn = settings->questSwitch()->isOn();
  QTest::mouseClick(settings->questSwitch(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return settings->questSwitch()->isOn() != wasOn; }));
  flushEvents(50);
  ASSERT_TRUE(callsAnswered(*studio.session->client));
  const QStringList sent = server.calls.mid(before);
  EXPECT_EQ(sent.filter(QStringLiteral("quest.setQuestsEnabled 200")).size(), 1) << sent.join(u'\n').toStdString();
  EXPECT_EQ(sent.filter(QStringLiteral("author.getAuthorProfile 200")).size(), 1) << sent.join(u'\n').toStdString();
  for (const char* loader : {"projects.getAuthorCurrentProject 200", "projects.getProjectsForAuthor 200",
                             "projects.getFullProjectsForAuthor 200", "projects.getWordGoalHistory 200"}) {
    EXPECT_EQ(sent.filter(QString::fromLatin1(loader)).size(), 1) << loader << "\n" << sent.join(u'\n').toStdString();
  }
  // The author is the same: the lists that follow only who the author is stay as they are.
  for (const char* list : {"task.", "quest.getQuestBoard", "activityLog.", "backup.", "cloudStorage.", "blog."}) {
    EXPECT_TRUE(sent.filter(QString::fromLatin1(list)).isEmpty()) << list << "\n" << sent.join(u'\n').toStdString();
  }
  EXPECT_TRUE(storedProfile(server, studio.ref().read(authorProfileProvider).value->id).questsEnabled != wasOn);
}

// Log Out from the profile menu: once it has returned nothing more reaches the server for the
// account, not a reload, not a poll, not a stream; and the form says nothing of an expired session.
TEST(LocalServerStudio, LoggingOutEndsEveryCallAndPollAndSaysNothingOfAnExpiredSession) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  FakeClock clock;
  LocalStudio studio(server.server->apiUrl(), {clockProvider.overrideWithValue(&clock)});
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  // Presence, notifications and releases; the poller's first round has gone out.
  ASSERT_TRUE(pumpUntil([&] { return server.server->hub().openStreams() == 3; }));
  clock.advance(std::chrono::seconds(300));
  ASSERT_TRUE(pumpUntil([&] { return !server.calls.filter(QStringLiteral("discussion.getPosts")).isEmpty(); }));
  // Whatever the signed-in studio asked has been answered: what the server hears from here on is the
  // log-out's doing.
  ASSERT_TRUE(callsAnswered(*studio.session->client));

  await(studio.ref().read(frameActionsProvider).logOut(studio.ref()));
  ASSERT_FALSE(studio.session->signIn->current().has_value());
  const qsizetype atSignOut = server.calls.size();
  ASSERT_TRUE(server.calls.last().startsWith(QStringLiteral("authCore.status.signOutDevice")))
      << server.calls.join(u'\n').toStdString();
  for (int round = 0; round < 3; ++round) {
    clock.advance(std::chrono::seconds(300));
    flushEvents();
  }
  // The server closes every stream of the ended session, and none is opened again before a sign-in.
  EXPECT_TRUE(pumpUntil([&] { return server.server->hub().openStreams() == 0; }));
  // A call of another client, answered after whatever the studio had sent by now.
  QtClock marker;
  Client other(server.server->apiUrl().toString(), &marker);
  EXPECT_THROW(await(other.author.getAuthorProfile(Uuid::mint())), std::exception);
  ASSERT_TRUE(pumpUntil([&] { return server.calls.size() > atSignOut; }));
  EXPECT_EQ(server.calls.mid(atSignOut), QStringList{QStringLiteral("author.getAuthorProfile 401")})
      << "the studio went on calling after the sign-out";

  ASSERT_TRUE(pumpUntil([&] { return studio.page()->signInScreen()->formPanel()->isVisible(); }));
  flushEvents();
  EXPECT_FALSE(SnackBarHost::of(studio.app.get())->isShowingMessage())
      << SnackBarHost::of(studio.app.get())->currentText().toStdString();
}

// Input in the studio's own window keeps the author active: after ten quiet minutes the server hears
// "idle", and the next key or press in the signed-in content brings "active" back.
TEST(LocalServerStudio, InputInTheWindowBringsAnIdleAuthorBack) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  FakeClock clock;
  LocalStudio studio(server.server->apiUrl(), {clockProvider.overrideWithValue(&clock)});
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  const auto ownStatus = [&] { return studio.ref().read(presenceProvider).ownStatus; };
  const auto serverSays = [&](const char* status) {
    for (const Json& presence : server.server->hub().presences())
      if (presence.value("status", std::string()) == status) return true;
    return false;
  };
  ASSERT_TRUE(pumpUntil([&] { return ownStatus() == QStringLiteral("active") && serverSays("active"); }));
  // A corner of the section's frame, where nothing answers a press.
  QWidget* content = studio.page()->contentFrame();
  ASSERT_NE(content, nullptr);
  const std::vector<std::pair<const char*, std::function<void()>>> inputs{
      {"a key", [&] { QTest::keyClick(studio.app.get(), Qt::Key_Shift); }},
      {"a press in the content", [&] { QTest::mouseClick(content, Qt::LeftButton, {}, content->rect().bottomRight() - QPoint(2, 2)); }},
  };
  for (const auto& [what, give] : inputs) {
    SCOPED_TRACE(what);
    clock.advance(PresenceNotifier::kIdleAfter);
    ASSERT_TRUE(pumpUntil([&] { return ownStatus() == QStringLiteral("idle") && serverSays("idle"); }));
    give();
    EXPECT_EQ(ownStatus(), QStringLiteral("active"));
    EXPECT_TRUE(pumpUntil([&] { return serverSays("active"); })) << "the server never heard the author was back";
  }
}

// A reset through the form: the last step lists the rules and asks for the password twice, and the
// log-in step it returns to shows the address and an empty password, which is what it would send.
TEST(LocalServerStudio, AResetPasswordSignsInFromTheFormItReturnsTo) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  LocalStudio studio(server.server->apiUrl());
  ASSERT_TRUE(pumpUntil([&] { return studio.page()->signInScreen()->formPanel()->isVisible(); }));
  SignInFormPanel* panel = studio.page()->signInScreen()->formPanel();
  QTest::keyClicks(panel->emailField(), QString::fromLatin1(kEmail));
  QTest::keyClicks(panel->passwordField(), QStringLiteral("Forgotten#Words1"));
  QTest::mouseClick(panel->forgotPasswordButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return panel->sendCodeButton()->isVisible(); }));
  EXPECT_EQ(panel->resetEmailField()->text(), QString::fromLatin1(kEmail));
  QTest::mouseClick(panel->sendCodeButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return panel->codeField()->isVisible() && server.codes.count(QString::fromLatin1(kEmail)); }));
  QTest::keyClicks(panel->codeField(), server.codes.at(QString::fromLatin1(kEmail)));
  QTest::mouseClick(panel->verifyCodeButton(), Qt::LeftButton);
  NewPasswordFields* fields = panel->newPasswordFields();
  ASSERT_TRUE(pumpUntil([&] { return fields->isVisible(); }));

  const QString fresh = QStringLiteral("Harbour#Light2031");
  struct Step {
    const char* what;
    QString password, confirmation;
    bool mismatchShown, canSet;
  };
  const Step steps[] = {
      {"eleven characters", QStringLiteral("Harbour#L20"), QStringLiteral("Harbour#L20"), false, false},
      {"no special character", QStringLiteral("HarbourLight2031"), QStringLiteral("HarbourLight2031"), false, false},
      {"a confirmation that differs", fresh, fresh + u'x', true, false},
      {"every rule met, confirmed", fresh, fresh, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    fields->clear();
    QTest::keyClicks(fields->passwordField(), step.password);
    QTest::keyClicks(fields->confirmationField(), step.confirmation);
    EXPECT_EQ(fields->mismatchLabel()->isVisibleTo(panel), step.mismatchShown);
    EXPECT_EQ(panel->setNewPasswordButton()->isEnabled(), step.canSet);
  }
  const auto marks = fields->requirementMarks();
  EXPECT_EQ(marks.size(), 5u);
  EXPECT_TRUE(std::all_of(marks.begin(), marks.end(), [](bool met) { return met; }));
  QTest::mouseClick(panel->setNewPasswordButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return panel->passwordField()->isVisible(); }));
  EXPECT_EQ(panel->emailField()->text(), QString::fromLatin1(kEmail));
  EXPECT_EQ(panel->passwordField()->text(), QString()) << "the field shows what the form would send";
  EXPECT_TRUE(panel->resetDoneLabel()->isVisible());
  EXPECT_EQ(fields->password(), QString()) << "the new password does not stay in the hidden step";
  EXPECT_EQ(server.calls.filter(QStringLiteral("finishPasswordReset")), QStringList{QStringLiteral("emailIdp.finishPasswordReset 200")});

  QTest::keyClicks(panel->passwordField(), fresh);
  QTest::keyClick(panel->passwordField(), Qt::Key_Return);
  EXPECT_TRUE(pumpUntil([&] { return studio.page()->signInScreen()->isSignedIn(); }));
}

// The server on this computer stops: the strip says the server cannot be reached, not that the
// internet is gone.
// A new author finds the sign-up page from the studio, makes the account there and signs in with it.
TEST(LocalServerStudio, ANewAuthorFindsTheSignUpPageMakesAnAccountThereAndSignsIn) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  const QString signUp = server.server->apiUrl().toString() + QStringLiteral("signup");
  LocalStudio studio(server.server->apiUrl(), {}, [&](AppConfig& config) { config.signUpUrl = signUp; });
  studio.opener.succeed = false;  // no browser on this computer
  ASSERT_TRUE(pumpUntil([&] { return studio.page()->signInScreen()->formPanel()->isVisible(); }));
  SignInFormPanel* panel = studio.page()->signInScreen()->formPanel();
  QTest::mouseClick(panel->createAccountButton(), Qt::LeftButton);
  ASSERT_EQ(studio.opener.opened, QList<QUrl>{QUrl(signUp)});
  ASSERT_TRUE(pumpUntil([&] { return panel->signUpAddressLabel()->isVisible(); }));
  EXPECT_TRUE(panel->signUpAddressLabel()->text().endsWith(signUp));

  // What the author's browser does with the address: the page's three forms.
  QNetworkAccessManager browser;
  const auto post = [&](const QList<std::pair<QString, QString>>& fields) {
    QUrlQuery form;
    for (const auto& [key, value] : fields) form.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    QNetworkRequest request{QUrl(signUp)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(browser.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    return QString::fromUtf8(reply->readAll());
  };
  const auto hiddenValue = [](const QString& html, const char* name) {
    return QRegularExpression(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(QLatin1String(name))).match(html).captured(1);
  };
  const QString email = QStringLiteral("juniper.hale@example.test");
  const QString chosen = QStringLiteral("Marram#Grass2040");
  const QString codePage = post({{"step", "email"}, {"email", email}});
  ASSERT_TRUE(server.codes.count(email)) << codePage.toStdString();
  const QString passwordPage = post({{"step", "code"}, {"email", email}, {"request", hiddenValue(codePage, "request")},
                                     {"code", server.codes.at(email)}});
  const QString done = post({{"step", "password"}, {"email", email}, {"token", hiddenValue(passwordPage, "token")},
                             {"password", chosen}, {"again", chosen}});
  ASSERT_TRUE(done.contains(QStringLiteral("Your account is ready."))) << done.toStdString();

  ASSERT_TRUE(studio.signIn("juniper.hale@example.test", "Marram#Grass2040"));
  EXPECT_EQ(studio.ref().read(authorProfileProvider).value->penName, QStringLiteral("juniper.hale"));
}

TEST(LocalServerStudio, AStoppedServerOnThisComputerIsNamedInTheOfflineStrip) {
  QTemporaryDir data;
  auto server = std::make_unique<ServerOnDisk>(data.path());
  server->signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  LocalStudio studio(server->server->apiUrl());
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  server.reset();
  studio.ref().invalidate(authorProfileProvider);  // a call that finds nobody answering
  OfflineBanner* strip = studio.page()->offlineBanner();
  ASSERT_TRUE(pumpUntil([&] { return strip->row().kind == OfflineBannerRow::Kind::offline; }));
  EXPECT_TRUE(strip->row().text.startsWith(QStringLiteral("The server cannot be reached \u2014 "))) << strip->row().text.toStdString();
}

// The author's first project becomes current at once: the title bar's picker and the loaded profile
// show it without a restart.
TEST(LocalServerStudio, ANewAuthorsFirstProjectBecomesCurrentInTheTitleBar) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  LocalStudio studio(server.server->apiUrl());
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  auto* selector = studio.app->findChild<ProjectSelector*>();
  ASSERT_NE(selector, nullptr);
  EXPECT_FALSE(studio.ref().read(authorProfileProvider).value->currentProjectId.has_value());

  NewProjectRequest request;
  request.authorProfile = *studio.ref().read(authorProfileProvider).value;
  request.name = QStringLiteral("Lanterns of Osk");
  const Project project = await(ProjectActions::createProject(studio.ref().shared_from_this(), request));
  EXPECT_TRUE(pumpUntil([&] {
    const auto& profile = studio.ref().read(authorProfileProvider);
    return profile.hasData() && profile.value->currentProjectId == project.id;
  }));
  EXPECT_TRUE(pumpUntil([&] { return selector->shownProjectId() == project.id; }))
      << selector->comboBox()->currentText().toStdString();
  EXPECT_EQ(selector->comboBox()->currentText().toStdString(), project.name.toStdString());
  EXPECT_TRUE(studio.currentProject([&](const Project& p) { return p.id == project.id; }).has_value());
}

// Two projects, a switch back to the first through the title bar, the workspace, and a new character
// there: it opens with the fields of the server's built-in character template.
TEST(LocalServerStudio, ANewCharacterAfterASwitchOfProjectShowsTheBuiltInCharacterFields) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  LocalStudio studio(server.server->apiUrl(), {workspaceTabContentBuildersProvider.overrideWith([](state::Ref&) {
                       auto builders = std::make_shared<WorkspaceTabContentBuilders>();
                       addWorldNodeTabContent(*builders, {});
                       return std::shared_ptr<const WorkspaceTabContentBuilders>(std::move(builders));
                     })});
  ASSERT_TRUE(studio.signIn(kEmail, kPassword));
  std::vector<Project> projects;
  for (const char* name : {"Lanterns of Osk", "The Salt Road"}) {
    NewProjectRequest request;
    request.authorProfile = *studio.ref().read(authorProfileProvider).value;
    request.name = QString::fromUtf8(name);
    projects.push_back(await(ProjectActions::createProject(studio.ref().shared_from_this(), request)));
  }
  const auto current = [&] {
    const auto& profile = studio.ref().read(authorProfileProvider);
    return profile.hasData() ? profile.value->currentProjectId : std::nullopt;
  };
  ASSERT_TRUE(pumpUntil([&] { return current() == projects[1].id; }));

  QComboBox* picker = studio.app->findChild<ProjectSelector*>()->comboBox();
  ASSERT_TRUE(pumpUntil([&] { return picker->findText(projects[0].name) >= 0; }));
  emit picker->activated(picker->findText(projects[0].name));
  ASSERT_TRUE(pumpUntil([&] { return current() == projects[0].id; }));
  await(studio.page()->_navigateToSection(QuorvantaSection::workspace));

  WorldNode character{};
  character.projectId = projects[0].id;
  character.name = QStringLiteral("Maren Quill");
  character.type = WorldNodeType::character;
  character = await(WorldBuilderActions::createNode(studio.ref().shared_from_this(), character));
  studio.container->notifier(workspaceControllerProvider)
      .openTab(WorkspaceTab{WorkspaceTabKind::worldNode, character.id, character.name, WorldNodeType::character});
  WorldNodeEditor* editor = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    editor = studio.app->findChild<WorldNodeEditor*>();
    return editor && editor->fieldInput(QStringLiteral("appearance")) != nullptr;
  })) << (editor ? "the editor shows no template fields" : "no editor opened");
  EXPECT_NE(editor->fieldInput(QStringLiteral("role")), nullptr);
}

TEST(LocalServerStudio, TwoStudiosOfOneAuthorSeeEachOthersChangesThroughTheStream) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  LocalStudio desk(server.server->apiUrl());
  ASSERT_TRUE(desk.signIn(kEmail, kPassword));
  makeProject(desk);
  ASSERT_TRUE(desk.currentProject(hasOneScene).has_value());

  LocalStudio laptop(server.server->apiUrl());
  ASSERT_TRUE(laptop.signIn(kEmail, kPassword));
  const auto seen = laptop.currentProject(hasOneScene);
  ASSERT_TRUE(seen.has_value());
  // The laptop follows the project on the stream before the desk writes.
  ASSERT_TRUE(pumpUntil([&] { return laptop.ref().notifier(liveReloadProvider).followedProjectId() == seen->id; }));
  // Each studio holds four streams open: presence, notifications, releases and the project's updates.
  ASSERT_TRUE(pumpUntil([&] { return server.server->hub().openStreams() >= 2 * 4; }));

  const Scene scene = scenesOfProject(*seen).front();
  await(ProjectActions::renameScene(desk.ref().shared_from_this(), scene.id, QStringLiteral("Low Water")));
  // The laptop reloads on the notice alone: nothing on it asks for the project again by hand.
  const auto renamed = laptop.currentProject([&](const Project& p) {
    return hasOneScene(p) && scenesOfProject(p).front().title == QStringLiteral("Low Water");
  });
  EXPECT_TRUE(renamed.has_value()) << "the laptop never heard of the rename";
}

TEST(LocalServerStudio, TwoAuthorsFollowTheChangesOfASharedBookLive) {
  QTemporaryDir data;
  ServerOnDisk server(data.path());
  constexpr const char* kOtherEmail = "wren.ashdown@example.test";
  constexpr const char* kOtherPassword = "Salt#Marsh2077";
  server.signUp(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  server.signUp(QString::fromLatin1(kOtherEmail), QString::fromLatin1(kOtherPassword));
  LocalStudio owner(server.server->apiUrl());
  ASSERT_TRUE(owner.signIn(kEmail, kPassword));
  const Project project = makeProject(owner);
  const auto made = owner.currentProject(hasOneScene);
  ASSERT_TRUE(made.has_value());
  const Book book = made->books->front();

  LocalStudio guest(server.server->apiUrl());
  ASSERT_TRUE(guest.signIn(kOtherEmail, kOtherPassword));
  // Nothing of the owner's reaches the guest before the book is shared.
  ASSERT_TRUE(pumpUntil([&] { return guest.ref().read(initialLoadProvider).hasData(); }));
  EXPECT_FALSE(guest.ref().read(initialLoadProvider).value->has_value());

  await(CollaboratorActions::invite(owner.ref().shared_from_this(), book.id, QString::fromLatin1(kOtherEmail),
                                    BookCollaboratorRole::editor, book.title));
  guest.ref().invalidate(sharedWithMeProvider);
  ASSERT_TRUE(pumpUntil([&] {
    const auto& shared = guest.ref().read(sharedWithMeProvider);
    return shared.hasData() && shared.value->size() == 1;
  }));
  const BookCollaborator invitation = guest.ref().read(sharedWithMeProvider).value->front();
  EXPECT_EQ(invitation.bookId, book.id);
  await(CollaboratorActions::acceptInvite(guest.ref().shared_from_this(), invitation));
  ASSERT_TRUE(pumpUntil([&] {
    const auto& books = owner.ref().read(mySharedBooksProvider);
    return books.hasData() && books.value->size() == 1 && books.value->front().id == book.id;
  })) << "the owner's studio lists the book as shared";

  // The guest opens the shared book's project and follows it on the stream.
  await(AuthorActions::setActiveProject(guest.ref().shared_from_this(), project));
  guest.ref().invalidate(initialLoadProvider);
  const auto seen = guest.currentProject(hasOneScene);
  ASSERT_TRUE(seen.has_value());
  ASSERT_TRUE(pumpUntil([&] { return guest.ref().notifier(liveReloadProvider).followedProjectId() == project.id; }));
  ASSERT_TRUE(pumpUntil([&] { return owner.ref().notifier(liveReloadProvider).followedProjectId() == project.id; }));

  // Each studio hears of the other's change with nothing asked by hand.
  const Scene scene = scenesOfProject(*seen).front();
  await(ProjectActions::renameScene(owner.ref().shared_from_this(), scene.id, QStringLiteral("Low Water")));
  EXPECT_TRUE(guest.currentProject([&](const Project& p) {
    return hasOneScene(p) && scenesOfProject(p).front().title == QStringLiteral("Low Water");
  }).has_value()) << "the guest never heard of the owner's rename";
  await(ProjectActions::renameScene(guest.ref().shared_from_this(), scene.id, QStringLiteral("The Ebb")));
  EXPECT_TRUE(owner.currentProject([&](const Project& p) {
    return hasOneScene(p) && scenesOfProject(p).front().title == QStringLiteral("The Ebb");
  }).has_value()) << "the owner never heard of the guest's rename";
}

}  // namespace
}  // namespace qvtest
