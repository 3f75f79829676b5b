// The daily goal and the project dialogs against the local server (the manuscript fixture's). Faults
// only: the double fails a save.

#include "studio/components/dialogs/entity/daily_goal_dialog.h"
#include "studio/components/dialogs/entity/project_dialogs.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "server/local/store.h"

#include <QComboBox>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

using Reply = FakeServer::Reply;

// The author's own profile on the local server, which takes these calls.
LocalBacking& profileOnServer(EntityDialogFixture& f, std::initializer_list<std::pair<const char*, const char*>> calls) {
  LocalBacking& backing = LocalBacking::of(f.server);
  backing.actAs(kProfileId.toString());
  // Only the calls a test names are routed here, so each test lists the ones its dialog will make.
  for (const auto& [endpoint, method] : calls) backing.route(QString::fromLatin1(endpoint), QString::fromLatin1(method), {});
  return backing;
}

// Reads the profile row anew at each call and gives nullopt when there is none. The tests
// dereference the result directly, so they rely on the manuscript fixture having the profile in
// the store.
std::optional<AuthorProfile> storedProfile(LocalBacking& backing) {
  const auto row = backing.store().record(QStringLiteral("AuthorProfile"), kProfileId.toString());
  return row ? std::optional<AuthorProfile>(fromJson<AuthorProfile>(row->json())) : std::nullopt;
}

TEST(DailyGoalSettingsDialog, ValidatesSignAndDigitsOnlyAndSkipsTheCurrentGoal) {
  struct Case {
    const char* typed;
    const char* message;      // the field's message, or null
    std::optional<bool> closes;  // what the dialog closes with when it closes
    // The goal expected in the request; nullopt means that no request may go out at all.
    std::optional<std::int64_t> sent;
    bool refused = false;  // the server refuses the sent goal: the dialog stays with its message
  };
  // Input is trimmed and then read as a whole number, so "01000", "+1000" and " 1000 " all equal
  // the current goal of 1000 and close with false, sending nothing. Separators, words and
  // fractions are rejected, as is a 20-digit number that does not fit 64 bits. Zero is a valid
  // goal. -250 passes the dialog's own check and is turned down by the server.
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
      {"-250", nullptr, std::nullopt, -250, true},
      {" 1500", nullptr, true, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new fixture for each case starts the call count and the stored goal afresh.
    EntityDialogFixture f;
    LocalBacking& backing = profileOnServer(f, {{"author", "updateDailyWordGoal"}});
    // Kept from before the dialog opens, to compare with when nothing should be stored.
    const auto before = storedProfile(backing)->dailyWordGoal;
    auto answer = start(DailyGoalSettingsDialog::show(&f.window, f.ref(), 1000));
    auto* d = f.dialog<DailyGoalSettingsDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->goalField()->text(), QStringLiteral("1000"));
    EntityDialogFixture::type(d->goalField()->edit(), QString::fromLatin1(c.typed));
    EntityDialogFixture::enter(d->goalField()->edit());
    if (c.message) {
      EXPECT_EQ(d->goalField()->error(), QString::fromLatin1(c.message));
      // Lets queued events run first, so a close that was merely delayed would be caught by the
      // next check.
      flushEvents();
      EXPECT_FALSE(answer.done());
      d->cancelButton()->click();
      ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
      EXPECT_EQ(answer.value(), std::nullopt) << "Cancel gives no value";
    } else if (c.refused) {
      // Matches the beginning alone, because the rest of the message comes from the failure
      // itself.
      ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith(QStringLiteral("Error updating daily goal: ")); }));
      EXPECT_FALSE(answer.done());
      d->cancelButton()->click();
      ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    } else {
      ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
      EXPECT_EQ(answer.value(), c.closes);
    }
    const int calls = f.callsOf("author", "updateDailyWordGoal");
    EXPECT_EQ(calls, c.sent ? 1 : 0);
    // Tests whether a goal is present, not its value, so the case that sends 0 is checked as well.
    if (c.sent) {
      EXPECT_EQ(f.lastCall("author", "updateDailyWordGoal").at("newGoal"), *c.sent);
    }
    // A refused goal was sent but must not be stored: after -250 the row still holds the earlier
    // goal, while after 1500 it holds 1500.
    EXPECT_EQ(storedProfile(backing)->dailyWordGoal, c.sent && !c.refused ? c.sent : before) << "as the server holds it";
  }
}

TEST(DailyGoalSettingsDialog, AFailedSaveKeepsTheTypedGoal) {
  EntityDialogFixture f;
  LocalBacking& backing = profileOnServer(f, {{"author", "updateDailyWordGoal"}});
  // Scripts a failure for one call. The next one goes through to the local server, which is why
  // the second click below succeeds without further setup.
  f.server.expect(QStringLiteral("author"), QStringLiteral("updateDailyWordGoal"),
                  Reply::statusOnly(500, "{\"message\":\"goal store down\"}"));
  auto answer = start(DailyGoalSettingsDialog::show(&f.window, f.ref(), 1000));
  auto* d = f.dialog<DailyGoalSettingsDialog>();
  EntityDialogFixture::type(d->goalField()->edit(), QStringLiteral("2000"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith(QStringLiteral("Error updating daily goal: ")); }));
  EXPECT_FALSE(answer.done());
  EXPECT_EQ(d->goalField()->text(), QStringLiteral("2000"));
  // The field is usable again after the failure, so the user can correct the goal or send it
  // again.
  EXPECT_TRUE(d->goalField()->isEnabled());
  EXPECT_NE(storedProfile(backing)->dailyWordGoal, 2000);

  // Sent again, the goal is stored.
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_EQ(storedProfile(backing)->dailyWordGoal, 2000);
}

// The project calls of the dialogs go to the local server, as the author of the manuscript fixture.
struct ProjectServer {
  LocalBacking& backing;
  explicit ProjectServer(EntityDialogFixture& f)
      : backing(profileOnServer(f, {{"projects", "createProject"}, {"projects", "updateProject"},
                                    {"projects", "setAuthorCurrentProject"}})) {}
  // Looks through the project rows for an exact name, inner spaces included, and returns the first
  // match. Nullopt also serves to show that a project was not created.
  std::optional<Project> stored(const QString& name) {
    for (const auto& row : backing.store().ofKind(QStringLiteral("Project"))) {
      Project p = fromJson<Project>(row.json());
      if (p.name == name) return p;
    }
    return std::nullopt;
  }
};

TEST(ProjectDialogs, NewProjectSendsTheTrimmedNameAndTypeAndMakesItCurrent) {
  EntityDialogFixture f;
  ProjectServer server(f);
  auto answer = start(NewProjectDialog::show(&f.window, f.ref()));
  auto* d = f.dialog<NewProjectDialog>();
  ASSERT_NE(d, nullptr);
  QStringList labels;
  for (int i = 0; i < d->typeChoice()->count(); ++i) labels << d->typeChoice()->itemText(i);
  EXPECT_EQ(labels, (QStringList{"Fiction", "Non-Fiction", "Screenplay", "Poetry", "Other"}));
  EXPECT_EQ(d->typeChoice()->currentText(), QStringLiteral("Fiction"));

  // Return in the empty field goes through the same check as the button: the message appears at
  // once and no request is made.
  EntityDialogFixture::enter(d->nameField()->edit());
  EXPECT_EQ(d->nameField()->error(), QStringLiteral("Please enter a name"));
  EXPECT_EQ(f.callsOf("projects", "createProject"), 0);

  // Only the outer spaces are trimmed; the double space inside the name is kept in the request and
  // in the store.
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("  Night  Shift "));
  // Entry 2 is Screenplay. The list shows that label, while the request carries the lower-case
  // "screenplay".
  d->typeChoice()->setCurrentIndex(2);
  EntityDialogFixture::enter(d->nameField()->edit());
  // Read before any events are pumped, while the request is still under way. After the wait below
  // the dialog has closed and can no longer be asked.
  EXPECT_FALSE(d->cancelButton()->isEnabled()) << "both buttons wait for the request";
  EXPECT_FALSE(d->typeChoice()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_EQ(answer.value(), std::optional<bool>(true));
  const Json req = f.lastCall("projects", "createProject").at("req");
  EXPECT_EQ(req.at("name"), "Night  Shift");
  EXPECT_EQ(req.at("type"), "screenplay");
  EXPECT_EQ(req.at("authorProfile").at("id"), kProfileId.toString().toStdString());
  // Creating a project takes two requests: the first makes it, the second sets it as the author's
  // current one. The stored profile is compared with the new project's id further down.
  EXPECT_EQ(f.callsOf("projects", "setAuthorCurrentProject"), 1);
  const std::optional<Project> made = server.stored(QStringLiteral("Night  Shift"));
  ASSERT_TRUE(made) << "the server holds the new project";
  EXPECT_EQ(made->type, ProjectType::screenplay);
  EXPECT_EQ(storedProfile(server.backing)->currentProjectId, made->id) << "and made it the author's current one";
}

TEST(ProjectDialogs, NewProjectWithoutASignedInAuthorSaysSoAndKeepsTheInput) {
  EntityDialogFixture f;
  ProjectServer server(f);
  // Removes the signed-in author after the server is set up but before the dialog opens, so
  // creation fails for want of an author and not for want of a route.
  f.appContext.reset();
  auto answer = start(NewProjectDialog::show(&f.window, f.ref()));
  auto* d = f.dialog<NewProjectDialog>();
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("Orphan"));
  d->primaryButton()->click();
  ASSERT_TRUE(f.snackShows(QStringLiteral("Error creating project: No author is signed in")));
  EXPECT_EQ(d->nameField()->text(), QStringLiteral("Orphan"));
  // The missing author is noticed before anything is sent, so no project without an owner reaches
  // the store.
  EXPECT_EQ(f.callsOf("projects", "createProject"), 0);
  EXPECT_FALSE(server.stored(QStringLiteral("Orphan")));
  EXPECT_FALSE(answer.done());
}

TEST(ProjectDialogs, EditProjectSendsNameAndTypeEvenWhenUnchanged) {
  EntityDialogFixture f;
  ProjectServer server(f);
  Project project = sampleProject();
  // Changes this local copy only, so the type the dialog shows comes from the project passed to
  // show(), and the server gets it through the request.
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
  // Nothing was edited, yet the request still goes out with both name and type; an unchanged form
  // is not skipped here, unlike an unchanged daily goal.
  const Json req = f.lastCall("projects", "updateProject").at("req");
  EXPECT_EQ(req.at("projectId"), kProjectId.toString().toStdString());
  EXPECT_EQ(req.at("name"), "Saga");
  EXPECT_EQ(req.at("type"), "poetry");
  ASSERT_TRUE(server.stored(QStringLiteral("Saga")));
  EXPECT_EQ(server.stored(QStringLiteral("Saga"))->type, ProjectType::poetry);
}

}  // namespace
