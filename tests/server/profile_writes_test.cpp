// Each call that changes the author's profile changes only what it is about: a setup step and an AI
// choice made after the studio fetched the profile outlast every other profile write, including the ones
// that hand the server that earlier copy of the profile.

#include "tests/server/server_fixture.h"

#include <functional>

namespace qvtest {
namespace {

using namespace qv;

class ProfileWrites : public LocalServerTest {};

TEST_F(ProfileWrites, EachWriteKeepsTheFieldsItIsNotAbout) {
  struct Case {
    const char* what;
    // The other write, made with the profile as it was fetched before the setup step and the AI choice.
    std::function<void(Client&, const AuthorProfile& stale)> write;
    // What the write itself must have stored.
    std::function<bool(const AuthorProfile&)> took;
  };
  const Case cases[] = {
      {"a new pen name with the fetched public fields",
       [](Client& c, const AuthorProfile& p) {
         await(c.author.updateProfile(p.id, QStringLiteral("Maren Hollis"), p.avatarUrl, p.bio, p.websiteUrl, p.isPublic));
       },
       [](const AuthorProfile& p) { return p.penName == QStringLiteral("Maren Hollis"); }},
      {"a first project made with the fetched profile",
       [](Client& c, const AuthorProfile& p) {
         NewProjectRequest request;
         request.authorProfile = p;
         request.name = QStringLiteral("Lantern Row");
         await(c.projects.createProject(request));
       },
       [](const AuthorProfile& p) { return p.currentProjectId.has_value(); }},
      {"a current project set with the fetched profile",
       [](Client& c, const AuthorProfile& p) {
         NewProjectRequest request;
         request.authorProfile = p;
         request.name = QStringLiteral("Lantern Row");
         const Project made = await(c.projects.createProject(request));
         request.name = QStringLiteral("Gull Island");
         const Project other = await(c.projects.createProject(request));
         await(c.projects.setAuthorCurrentProject(p, other.id));
         EXPECT_NE(made.id, other.id);
       },
       [](const AuthorProfile& p) { return p.currentProjectId.has_value(); }},
      {"a daily word goal", [](Client& c, const AuthorProfile& p) { await(c.author.updateDailyWordGoal(p.id, 750)); },
       [](const AuthorProfile& p) { return p.dailyWordGoal == 750; }},
      {"an auto-save delay", [](Client& c, const AuthorProfile& p) { await(c.author.setAutoSaveDelay(p.id, 9)); },
       [](const AuthorProfile& p) { return p.autoSaveDelaySeconds == 9; }},
      {"a palette", [](Client& c, const AuthorProfile& p) { await(c.author.setThemePalette(p.id, QStringLiteral("sepia"))); },
       [](const AuthorProfile& p) { return p.themePalette == QStringLiteral("sepia"); }},
      {"an accent colour", [](Client& c, const AuthorProfile& p) { await(c.author.setAccentColor(p.id, 0xFF3366CC)); },
       [](const AuthorProfile& p) { return p.accentColor == 0xFF3366CC; }},
      {"quests off", [](Client& c, const AuthorProfile&) { await(c.quest.setQuestsEnabled(false)); },
       [](const AuthorProfile& p) { return !p.questsEnabled; }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = signUp(QStringLiteral("maren.hollis%1@example.test").arg(++n));
    Client& client = *s->client;
    const AuthorProfile fetched = *await(client.author.getAuthorProfile(s->profile.authUserId));
    ASSERT_EQ(fetched.setupStep, 0) << "a new account starts the setup wizard";
    ASSERT_FALSE(fetched.aiEnabled) << "a new account starts with the AI features off";
    await(client.author.setSetupStep(fetched.id, 3));
    await(client.author.setAiEnabled(fetched.id, true));
    c.write(client, fetched);
    const AuthorProfile stored = *await(client.author.getAuthorProfile(s->profile.authUserId));
    EXPECT_EQ(stored.setupStep, 3);
    EXPECT_TRUE(stored.aiEnabled);
    EXPECT_TRUE(c.took(stored));
  }
}

}  // namespace
}  // namespace qvtest
