// The daily goal and the project dialogs against the server double.

#include "studio/components/dialogs/entity/daily_goal_dialog.h"
#include "studio/components/dialogs/entity/project_dialogs.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <QComboBox>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

using Reply = FakeServer::Reply;

TEST(DailyGoalSettingsDialog, ValidatesSignAndDigitsOnlyAndSkipsTheCurrentGoal) {
  struct Case {
    const char* typed;
    const char* message;      // the field's message, or null
    std::optional<bool> closes;  // what the dialog closes with when it closes
    std::optional<std::int64_t> sent;
  };
  const Case cases[] = {
      {"", "Please enter a goal", std::nullopt, std::nullopt},
      {"   ", "Please enter a goal", std::nullopt, std::nullopt},
      {"1,000", "Please enter a valid number", std::nullopt, std::nullopt},
      {"500 words", "Please enter a valid number", std::nullopt, std::nullopt},
      {"12.5", "Please enter a valid number", std::nullopt, std::nullopt},
      {"99999999999999999999", "Please enter a valid number", std::nullopt, std::nullopt},
      {"1000", nullptr, false, std::nullopt},
      {" 1000 ", nullptr, false, std::nullopt},
      {"01000", nullptr, false, std::nullopt},
      {"+1000", nullptr, false, std::nullopt},
      {"0", nullptr, true, 0},
      {"-250", nullptr, true, -250},
      {" 1500", nullptr, true, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EntityDialogFixture f;
    f.server.handle(QStringLiteral("author"), QStringLiteral("updateDailyWordGoal"),
                    [](const FakeServer::Call&) { return Reply::json("null"); });
    auto answer = start(DailyGoalSettingsDialog::show(&f.window, f.ref(), 1000));
    auto* d = f.dialog<DailyGoalSettingsDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->goalField()->text(), QStringLiteral("1000"));
    EntityDialogFixture::type(d->goalField()->edit(), QString::fromLatin1(c.typed));
    EntityDialogFixture::enter(d->goalField()->edit());
    if (c.message) {
      EXPECT_EQ(d->goalField()->error(), QString::fromLatin1(c.message));
      flushEvents();
      EXPECT_FALSE(answer.done());
      d->cancelButton()->click();
      ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
      EXPECT_EQ(answer.value(), std::nullopt) << "Cancel gives no value";
    } else {
      ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
      EXPECT_EQ(answer.value(), c.closes);
    }
    const int calls = f.callsOf("author", "updateDailyWordGoal");
    EXPECT_EQ(calls, c.sent ? 1 : 0);
    if (c.sent) {
      EXPECT_EQ(f.lastCall("author", "updateDailyWordGoal").at("newGoal"), *c.sent);
    }
  }
}

TEST(DailyGoalSettingsDialog, AFailedSaveKeepsTheTypedGoal) {
  EntityDialogFixture f;
  f.server.handle(QStringLiteral("author"), QStringLiteral("updateDailyWordGoal"),
                  [](const FakeServer::Call&) { return Reply::statusOnly(500, "{\"message\":\"goal store down\"}"); });
  auto answer = start(DailyGoalSettingsDialog::show(&f.window, f.ref(), 1000));
  auto* d = f.dialog<DailyGoalSettingsDialog>();
  EntityDialogFixture::type(d->goalField()->edit(), QStringLiteral("2000"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith(QStringLiteral("Error updating daily goal: ")); }));
  EXPECT_FALSE(answer.done());
  EXPECT_EQ(d->goalField()->text(), QStringLiteral("2000"));
  EXPECT_TRUE(d->goalField()->isEnabled());
}

Json projectReply(const Json& req) {
  Project project = sampleProject();
  project.id = Uuid::mint();
  project.name = jsonToQString(req.at("name").get<std::string>());
  project.books.reset();
  Json json = toJson(project);
  if (req.contains("type")) json["type"] = req["type"];
  return json;
}

struct ProjectServer {
  explicit ProjectServer(FakeServer& server) {
    server.handle(QStringLiteral("projects"), QStringLiteral("createProject"), [](const FakeServer::Call& call) {
      return Reply::json(dumpJson(projectReply(parseJson(call.raw).at("req"))));
    });
    server.handle(QStringLiteral("projects"), QStringLiteral("updateProject"), [](const FakeServer::Call& call) {
      Json req = parseJson(call.raw).at("req");
      return Reply::json(dumpJson(projectReply(req)));
    });
    server.handle(QStringLiteral("projects"), QStringLiteral("setAuthorCurrentProject"),
                  [](const FakeServer::Call&) { return Reply::json("null"); });
  }
};

TEST(ProjectDialogs, NewProjectSendsTheTrimmedNameAndTypeAndMakesItCurrent) {
  EntityDialogFixture f;
  ProjectServer server(f.server);
  auto answer = start(NewProjectDialog::show(&f.window, f.ref()));
  auto* d = f.dialog<NewProjectDialog>();
  ASSERT_NE(d, nullptr);
  QStringList labels;
  for (int i = 0; i < d->typeChoice()->count(); ++i) labels << d->typeChoice()->itemText(i);
  EXPECT_EQ(labels, (QStringList{"Fiction", "Non-Fiction", "Screenplay", "Poetry", "Other"}));
  EXPECT_EQ(d->typeChoice()->currentText(), QStringLiteral("Fiction"));

  EntityDialogFixture::enter(d->nameField()->edit());
  EXPECT_EQ(d->nameField()->error(), QStringLiteral("Please enter a name"));
  EXPECT_EQ(f.callsOf("projects", "createProject"), 0);

  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("  Night  Shift "));
  d->typeChoice()->setCurrentIndex(2);
  EntityDialogFixture::enter(d->nameField()->edit());
  EXPECT_FALSE(d->cancelButton()->isEnabled()) << "both buttons wait for the request";
  EXPECT_FALSE(d->typeChoice()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_EQ(answer.value(), std::optional<bool>(true));
  const Json req = f.lastCall("projects", "createProject").at("req");
  EXPECT_EQ(req.at("name"), "Night  Shift");
  EXPECT_EQ(req.at("type"), "screenplay");
  EXPECT_EQ(req.at("authorProfile").at("id"), kProfileId.toString().toStdString());
  EXPECT_EQ(f.callsOf("projects", "setAuthorCurrentProject"), 1);
}

TEST(ProjectDialogs, NewProjectWithoutASignedInAuthorSaysSoAndKeepsTheInput) {
  EntityDialogFixture f;
  ProjectServer server(f.server);
  f.appContext.reset();
  auto answer = start(NewProjectDialog::show(&f.window, f.ref()));
  auto* d = f.dialog<NewProjectDialog>();
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("Orphan"));
  d->primaryButton()->click();
  ASSERT_TRUE(f.snackShows(QStringLiteral("Error creating project: No author is signed in")));
  EXPECT_EQ(d->nameField()->text(), QStringLiteral("Orphan"));
  EXPECT_EQ(f.callsOf("projects", "createProject"), 0);
  EXPECT_FALSE(answer.done());
}

TEST(ProjectDialogs, EditProjectSendsNameAndTypeEvenWhenUnchanged) {
  EntityDialogFixture f;
  ProjectServer server(f.server);
  Project project = sampleProject();
  project.type = ProjectType::poetry;
  auto answer = start(EditProjectDialog::show(&f.window, f.ref(), project));
  auto* d = f.dialog<EditProjectDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->nameField()->text(), QStringLiteral("Saga"));
  EXPECT_EQ(d->typeChoice()->currentText(), QStringLiteral("Poetry"));
  EXPECT_EQ(d->primaryButton()->text(), QStringLiteral("Save Changes"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_EQ(answer.value(), std::optional<bool>(true));
  const Json req = f.lastCall("projects", "updateProject").at("req");
  EXPECT_EQ(req.at("projectId"), kProjectId.toString().toStdString());
  EXPECT_EQ(req.at("name"), "Saga");
  EXPECT_EQ(req.at("type"), "poetry");
}

}  // namespace
