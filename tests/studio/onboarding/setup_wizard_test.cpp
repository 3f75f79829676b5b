// The first-run wizard over the local server behind the double: where it opens, what each step sends
// and stores and when, and what a refused field, a second press or a failed call leave behind. Faults
// only: a project or book create and a step save answered 500, a step save held back (a slow network).

#include "studio/onboarding/setup_wizard.h"

#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "server/local/store.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

struct WizardFixture {
  ManuscriptFixture f;
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  QWidget window;
  QPointer<SetupWizardDialog> wizard;

  explicit WizardFixture(bool withProject) {
    f.appContext->penName = QStringLiteral("Ivo");
    f.appContext->bio = QStringLiteral("Writes by the sea.");
    f.appContext->isPublic = true;
    backing.actAs(kProfileId.toString());
    for (const char* method : {"updateProfile", "setSetupStep", "setAiEnabled"})
      backing.route(QStringLiteral("author"), QString::fromLatin1(method), {});
    for (const char* method : {"createProject", "setAuthorCurrentProject"})
      backing.route(QStringLiteral("projects"), QString::fromLatin1(method), {});
    if (withProject) f.loadProject();
    window.resize(1000, 700);
    window.show();
  }

  int projectsCreated() const { return int(f.server.callsOf("projects", "createProject").size()); }
  // The author's profile as the server keeps it.
  Json storedProfile() {
    const auto row = backing.store().record(QStringLiteral("AuthorProfile"), kProfileId.toString());
    return row ? row->json() : Json();
  }
  // The author's projects the server keeps, by name, each with its books' titles in order.
  std::map<QString, QStringList> storedProjects() {
    std::map<QString, QStringList> out;
    for (const auto& row : backing.store().ofOwner(QStringLiteral("Project"), kProfileId.toString())) {
      QStringList titles;
      const Json books = backing.call(QStringLiteral("projects"), QStringLiteral("getBooksForProject"),
                                      Json{{"projectId", row.id.toStdString()}})
                             .value_or(Json::array());
      for (const Json& book : books) titles << QString::fromStdString(book.value("title", std::string()));
      out[QString::fromStdString(row.json().value("name", std::string()))] = titles;
    }
    return out;
  }

  SetupWizardDialog& open(int setupStep) {
    wizard = new SetupWizardDialog(f.ref(), setupStep, &window);
    return *wizard;
  }
  QStringList sentSteps() const {
    QStringList steps;
    for (const auto& call : f.server.callsOf("author", "setSetupStep"))
      steps << QString::number(parseJson(call.raw).at("step").get<int>());
    return steps;
  }
  int bookCalls() const { return int(f.server.callsOf("projects", "createBook").size()); }
  // Presses the primary button and waits for the press to end.
  void next() {
    wizard->primaryButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !wizard || !wizard->isBusy(); }));
  }
};

TEST(SetupWizard, OpensWhereTheSavedStepLeftOff) {
  struct Case {
    int saved;
    bool project;
    int start;
  };
  const Case cases[] = {{0, false, 0}, {1, false, 2}, {2, false, 3}, {3, true, 4}, {3, false, 3},
                        {-1, false, 1}, {9, true, 4}, {0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "saved " << c.saved << (c.project ? " with" : " without") << " a project");
    EXPECT_EQ(setupWizardStartStep(c.saved, c.project), c.start);
  }
  // The dialog reads the project from the current load.
  WizardFixture withProject(true);
  EXPECT_EQ(withProject.open(3).currentStep(), 4);
  EXPECT_EQ(withProject.wizard->stepLabel()->text(), "Step 5 of 6");
  EXPECT_EQ(withProject.wizard->titleLabel()->text(), "Add your first book");
  WizardFixture without(false);
  EXPECT_EQ(without.open(3).currentStep(), 3);
  // A profile stored without a step reads as finished, so the home page never opens the wizard for it.
  EXPECT_EQ(fromJson<AuthorProfile>(parseJson(R"({"id":"11111111-1111-4111-8111-111111111111",)"
                                              R"("authUserId":"00000000-0000-4000-8000-000000000009"})"))
                .setupStep,
            4);
}

TEST(SetupWizard, AKnownProjectIsKeptAndBackAndNextMakeASecondBook) {
  WizardFixture w(true);
  SetupWizardDialog& wizard = w.open(2);
  ASSERT_EQ(wizard.currentStep(), 3);
  EXPECT_FALSE(wizard.projectNameField()->isEnabled());
  EXPECT_FALSE(wizard.projectCreatedLine()->isHidden());
  EXPECT_EQ(wizard.projectCreatedLine()->text(), "✓ Created \"Saga\".");
  w.next();
  EXPECT_EQ(wizard.currentStep(), 4);
  EXPECT_EQ(w.projectsCreated(), 0);
  EXPECT_EQ(wizard.bookIntro()->text(), "Add your first book to \"Saga\". We'll set up an outline to get you started.");

  wizard.bookTitleField()->setText(QStringLiteral("  The Tide Keeper  "));
  w.next();
  ASSERT_EQ(wizard.currentStep(), 5);
  ASSERT_EQ(w.bookCalls(), 1);
  EXPECT_EQ(parseJson(w.f.server.callsOf("projects", "createBook").last().raw).at("req").at("title"), "The Tide Keeper");

  // Back writes nothing; on again makes another book, under the title the field holds now.
  const qsizetype callsBefore = w.f.server.calls().size();
  wizard.backButton()->click();
  EXPECT_EQ(wizard.currentStep(), 4);
  EXPECT_EQ(w.f.server.calls().size(), callsBefore);
  ASSERT_TRUE(wizard.bookTitleField()->isEnabled());
  EXPECT_EQ(wizard.bookTitleField()->text(), "  The Tide Keeper  ");
  wizard.bookTitleField()->setText(QStringLiteral("The Tide Keeper's Son"));
  w.next();
  EXPECT_EQ(wizard.currentStep(), 5);
  ASSERT_EQ(w.bookCalls(), 2);
  EXPECT_EQ(parseJson(w.f.server.callsOf("projects", "createBook").last().raw).at("req").at("title"), "The Tide Keeper's Son");
  EXPECT_EQ(w.projectsCreated(), 0);
  EXPECT_EQ(w.sentSteps(), QStringList({"3", "4", "4"}));
  const auto projects = w.storedProjects();
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects.at("Saga"), QStringList({"The Book", "The Tide Keeper", "The Tide Keeper's Son"}));
  EXPECT_EQ(w.storedProfile().value("setupStep", -1), 4);
}

TEST(SetupWizard, AWholeRunSendsTheTrimmedNamesAndTheAiChoiceAndGoingBackLowersTheStep) {
  WizardFixture w(false);
  ASSERT_TRUE(w.backing.call(QStringLiteral("author"), QStringLiteral("setAiEnabled"),
                             Json{{"authorId", kProfileId.toString().toStdString()}, {"enabled", false}}));
  SetupWizardDialog& wizard = w.open(0);
  EXPECT_TRUE(wizard.backButton()->isHidden());
  EXPECT_EQ(wizard.primaryButton()->text(), "Get started");
  w.next();
  ASSERT_EQ(wizard.currentStep(), 1);
  EXPECT_EQ(wizard.penNameField()->text(), "Ivo");
  wizard.penNameField()->setText(QStringLiteral("  Ivo Marsh "));
  w.next();
  ASSERT_EQ(wizard.currentStep(), 2);
  const Json profile = parseJson(w.f.server.callsOf("author", "updateProfile").last().raw);
  EXPECT_EQ(profile.at("penName"), "Ivo Marsh");
  EXPECT_EQ(profile.at("bio"), "Writes by the sea.");
  EXPECT_EQ(profile.at("isPublic"), true);
  {
    const Json stored = w.storedProfile();
    EXPECT_EQ(stored.value("penName", std::string()), "Ivo Marsh");
    EXPECT_EQ(stored.value("bio", std::string()), "Writes by the sea.");
    EXPECT_EQ(stored.value("isPublic", false), true);
    EXPECT_EQ(stored.value("setupStep", -1), 1);
  }
  w.next();
  wizard.projectNameField()->setText(QStringLiteral(" Harbour Lights "));
  w.next();
  ASSERT_EQ(wizard.currentStep(), 4);
  EXPECT_EQ(w.projectsCreated(), 1);
  ASSERT_TRUE(wizard.knownProject());
  EXPECT_EQ(wizard.knownProject()->name, "Harbour Lights");
  wizard.bookTitleField()->setText(QStringLiteral("Low Water"));
  w.next();
  ASSERT_EQ(wizard.currentStep(), 5);
  EXPECT_TRUE(wizard.skipButton()->isHidden());
  EXPECT_EQ(wizard.primaryButton()->text(), "Finish");

  // Back to the look of the studio: Next there saves 2 again, so a skip reopens at the project step.
  for (int i = 0; i < 3; ++i) wizard.backButton()->click();
  ASSERT_EQ(wizard.currentStep(), 2);
  w.next();
  EXPECT_EQ(w.sentSteps(), QStringList({"1", "2", "3", "4", "2"}));
  EXPECT_EQ(w.storedProfile().value("setupStep", -1), 2);
  EXPECT_EQ(setupWizardStartStep(2, true), 3);
  w.next();
  w.next();
  ASSERT_EQ(wizard.currentStep(), 5);
  EXPECT_EQ(w.projectsCreated(), 1);
  EXPECT_EQ(w.bookCalls(), 2);

  const Uuid madeId = wizard.knownProject()->id;
  wizard.aiSwitch()->setChecked(true);
  w.next();
  ASSERT_TRUE(pumpUntil([&] { return !w.wizard; }));
  const auto ai = w.f.server.callsOf("author", "setAiEnabled");
  ASSERT_EQ(ai.size(), 1);
  EXPECT_EQ(parseJson(ai.last().raw).at("enabled"), true);
  EXPECT_EQ(w.storedProfile().value("aiEnabled", false), true);
  EXPECT_EQ(w.storedProfile().value("setupStep", -1), 4);
  // Beside the project the author had, the one the wizard made, holding the book made twice.
  const auto projects = w.storedProjects();
  ASSERT_EQ(projects.size(), 2u);
  EXPECT_EQ(projects.at("Harbour Lights"), QStringList({"Low Water", "Low Water"}));
  // The project the wizard made is the one the studio opens on next time.
  EXPECT_EQ(w.storedProfile().value("currentProjectId", std::string()), madeId.toString().toStdString());
}

TEST(SetupWizard, BlankFieldsAreRefusedUnderTheFieldAndNothingIsSent) {
  struct Case {
    int saved;
    int step;
    const char* message;
  };
  const Case cases[] = {{-1, 1, "Please enter a pen name"}, {2, 3, "Please enter a name"}, {3, 4, "Please enter a title"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    WizardFixture w(c.step == 4);
    SetupWizardDialog& wizard = w.open(c.saved);
    ASSERT_EQ(wizard.currentStep(), c.step);
    QLineEdit* field = c.step == 1 ? wizard.penNameField() : c.step == 3 ? wizard.projectNameField() : wizard.bookTitleField();
    field->setText(QStringLiteral("   "));
    const qsizetype before = w.f.server.calls().size();
    w.next();
    EXPECT_EQ(wizard.currentStep(), c.step);
    EXPECT_FALSE(wizard.fieldError(c.step)->isHidden());
    EXPECT_EQ(wizard.fieldError(c.step)->text(), c.message);
    EXPECT_EQ(w.f.server.calls().size(), before);
  }
}

TEST(SetupWizard, ADoublePressRunsOnceAndBusyBlocksEveryControl) {
  WizardFixture w(false);
  SetupWizardDialog& wizard = w.open(1);
  ASSERT_EQ(wizard.currentStep(), 2);
  // The look of the studio is chosen with the settings page's own pickers.
  EXPECT_NE(wizard.themePicker(), nullptr);
  EXPECT_NE(wizard.accentPicker(), nullptr);
  // The server's answer is held back, as a slow network would hold it.
  w.backing.route(QStringLiteral("author"), QStringLiteral("setSetupStep"), {}, {}, {}, [] { return 150; });
  wizard.primaryButton()->click();
  wizard._next();
  EXPECT_TRUE(wizard.isBusy());
  EXPECT_FALSE(wizard.backButton()->isEnabled());
  EXPECT_FALSE(wizard.skipButton()->isEnabled());
  EXPECT_FALSE(wizard.penNameField()->isEnabled());
  EXPECT_FALSE(wizard.aiSwitch()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !wizard.isBusy(); }));
  EXPECT_EQ(wizard.currentStep(), 3);
  EXPECT_EQ(w.sentSteps(), QStringList({"2"}));
  EXPECT_EQ(w.storedProfile().value("setupStep", -1), 2);
}

TEST(SetupWizard, FailuresKeepTheStepAndTheTypedText) {
  {
    WizardFixture w(false);
    SnackBarHost::ClockScope clock(&w.f.clock);
    SetupWizardDialog& wizard = w.open(2);
    w.f.server.expect("projects", "createProject", Reply::statusOnly(500, "disk full"));
    wizard.projectNameField()->setText(QStringLiteral("Harbour Lights"));
    w.next();
    EXPECT_EQ(wizard.currentStep(), 3);
    EXPECT_EQ(wizard.projectNameField()->text(), "Harbour Lights");
    EXPECT_TRUE(wizard.projectNameField()->isEnabled());
    EXPECT_TRUE(SnackBarHost::of(&w.window)->currentText().startsWith("Error creating project: "));
    EXPECT_TRUE(w.sentSteps().isEmpty());
    EXPECT_EQ(w.storedProjects().count("Harbour Lights"), 0u);
  }
  {
    WizardFixture w(true);
    SnackBarHost::ClockScope clock(&w.f.clock);
    SetupWizardDialog& wizard = w.open(3);
    w.f.tree.failMethod(QStringLiteral("createBook"));
    wizard.bookTitleField()->setText(QStringLiteral("Low Water"));
    w.next();
    EXPECT_EQ(wizard.currentStep(), 4);
    EXPECT_TRUE(SnackBarHost::of(&w.window)->currentText().startsWith("Error creating book: "));
    EXPECT_TRUE(wizard.bookTitleField()->isEnabled());
    EXPECT_EQ(w.storedProjects().at("Saga"), QStringList({"The Book"}));
  }
  {
    WizardFixture w(false);
    SetupWizardDialog& wizard = w.open(1);
    w.f.server.expect("author", "setSetupStep", Reply::statusOnly(500));
    w.next();
    EXPECT_EQ(wizard.currentStep(), 2);
    EXPECT_FALSE(wizard.isBusy());
    EXPECT_EQ(w.storedProfile().value("setupStep", -1), 4) << "the step the server kept before";
  }
}

TEST(SetupWizard, SkipClosesWithFalseAndWritesNothingAndOutsideClicksDoNotClose) {
  WizardFixture w(false);
  SetupWizardDialog& wizard = w.open(-1);
  EXPECT_FALSE(wizard.isDismissible());
  bool answered = false;
  std::optional<QVariant> result;
  QObject::connect(&wizard, &OverlayDialog::finished, [&](const std::optional<QVariant>& r) {
    answered = true;
    result = r;
  });
  wizard.skipButton()->click();
  ASSERT_TRUE(answered);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->toBool());
  EXPECT_TRUE(w.sentSteps().isEmpty());
}

// The body takes a scroll bar only when its page does not fit, from the first frame on: as it opens on
// each step, in a desktop window and in a narrow one; a window too short for the look step's pickers
// gives that step its bar.
TEST(SetupWizard, TheBodyScrollsOnlyWhenItsPageDoesNotFit) {
  struct Case {
    QSize window;
    int saved;  // opens one step past it (0: the welcome, -1: the pen name)
    bool scrolls;
  };
  const Case cases[] = {{{1280, 800}, 0, false}, {{1280, 800}, -1, false}, {{1280, 800}, 1, false},
                        {{1280, 800}, 2, false}, {{560, 900}, -1, false},  {{560, 900}, 1, false},
                        {{1000, 420}, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height() << ", saved step " << c.saved);
    ManuscriptFixture f;
    QWidget window;
    window.resize(c.window);
    window.show();
    auto* wizard = new SetupWizardDialog(f.ref(), c.saved, &window);
    QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(&window, wizard);
    ASSERT_TRUE(wizard->isVisible());
    const QScrollBar* bar = wizard->findChild<QScrollArea*>()->verticalScrollBar();
    // As it is first shown, before the event loop has turned.
    EXPECT_EQ(bar->isVisible(), c.scrolls);
    qvtest::flushEvents();
    EXPECT_EQ(bar->isVisible(), c.scrolls);
    EXPECT_EQ(bar->maximum() > 0, c.scrolls);
    wizard->closeWithoutResult();
    ASSERT_TRUE(pumpUntil([&] { return shown.isReady(); }));
  }
}

}  // namespace
}  // namespace qv::test
