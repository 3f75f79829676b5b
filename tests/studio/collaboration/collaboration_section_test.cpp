// The collaboration page against the server double: the teams list and its cards, the team dialogs,
// the view and manage sheets, the two book-sharing lists and the team tasks board.

#include "studio/collaboration/collaboration_section.h"

#include "studio/collaboration/collaboration_sheets.h"
#include "studio/collaboration/collaboration_texts.h"
#include "studio/components/dialogs/dialog_host.h"
#include "tests/studio/components/collaboration/collaboration_fixture.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

constexpr const char* kInvitedAt = "2026-03-04T10:00:00.000Z";

// A profile; no pen name at all when `penName` is null.
QByteArray profileJson(const char* id, const char* penName) {
  QByteArray out = QByteArray("{\"id\":\"") + id + "\",\"authUserId\":\"00000000-0000-4000-8000-000000000001\"";
  if (penName) out += QByteArray(",\"penName\":\"") + penName + "\"";
  return out + "}";
}

QByteArray memberJson(const char* id, const char* teamId, const char* role, bool accepted, const QByteArray& extra = {}) {
  QByteArray out = QByteArray("{\"id\":\"") + id + "\",\"teamId\":\"" + teamId + "\",\"role\":\"" + role +
                   "\",\"invitedAt\":\"" + kInvitedAt + "\"";
  if (accepted) out += QByteArray(",\"acceptedAt\":\"") + kInvitedAt + "\"";
  if (!extra.isEmpty()) out += "," + extra;
  return out + "}";
}

QByteArray teamJson(const char* id, const char* name, const QByteArray& members, const QByteArray& extra = {}) {
  QByteArray out = QByteArray("{\"id\":\"") + id + "\",\"ownerId\":\"" + kOtherId + "\",\"name\":\"" + name + "\"";
  if (!members.isNull()) out += ",\"members\":[" + members + "]";
  if (!extra.isEmpty()) out += "," + extra;
  return out + "}";
}

// Visible label texts under a widget, in creation order.
QStringList visibleTexts(QWidget* root) {
  QStringList out;
  for (auto* label : root->findChildren<QLabel*>())
    if (label->isVisibleTo(root) && !label->text().isEmpty()) out << label->text();
  return out;
}

struct PageFixture : CollaborationFixture {
  QWidget window;
  CollaborationSection* section = nullptr;

  PageFixture() {
    window.resize(1280, 800);
    server.handle("team", "getTeamsIOwnWithMembers", [this](const FakeServer::Call&) { return FakeServer::Reply::json(owned); });
    server.handle("team", "getMyTeamMemberships", [this](const FakeServer::Call&) { return FakeServer::Reply::json(memberships); });
    server.handle("collaborator", "getMyBooksWithCollaborators", [this](const FakeServer::Call&) { return FakeServer::Reply::json(sharing); });
    server.handle("collaborator", "getSharedWithMe", [this](const FakeServer::Call&) { return FakeServer::Reply::json(sharedWithMe); });
  }
  void open() {
    signIn(profileNamed(kMeId, "Me"));
    section = new CollaborationSection(container.ref(), nullptr, &window);
    section->resize(window.size());
    window.show();
  }
  QWidget* teams() const { return section->lists()[0]; }
  QByteArray owned = "[]";
  QByteArray memberships = "[]";
  QByteArray sharing = "[]";
  QByteArray sharedWithMe = "[]";
};

TEST(CollaborationTexts, MemberLineCountsAcceptedMembersAndPendingInvitations) {
  const auto member = [](bool accepted) {
    TeamMember m;
    m.role = TeamMemberRole::member;
    if (accepted) m.acceptedAt = Timestamp::fromDateTime(QDateTime::currentDateTimeUtc());
    return m;
  };
  const std::vector<std::tuple<std::optional<std::vector<bool>>, const char*>> cases{
      {std::nullopt, "0 members"},
      {std::vector<bool>{}, "0 members"},
      {std::vector<bool>{true}, "1 member"},
      {std::vector<bool>{true, true, false}, "2 members · 1 pending"},
      {std::vector<bool>{false}, "0 members · 1 pending"},
  };
  for (const auto& [accepted, expected] : cases) {
    Team team;
    if (accepted) {
      team.members.emplace();
      for (bool a : *accepted) team.members->push_back(member(a));
    }
    EXPECT_EQ(teamMemberLine(team), QString::fromUtf8(expected));
  }
}

TEST(CollaborationSection, OnlyInvitationsShowPendingInvitesAndNoEmptyState) {
  PageFixture f;
  f.memberships = "[" + memberJson("44444444-4444-4444-8444-444444444441", kTeamId, "admin", false,
                                   "\"team\":" + teamJson(kTeamId, "Harbor Scribes", QByteArray(), "\"owner\":" + profileJson(kOtherId, nullptr))) +
                  "]";
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return visibleTexts(f.teams()).contains("PENDING INVITES"); }));
  const QStringList texts = visibleTexts(f.teams());
  EXPECT_TRUE(texts.contains("Harbor Scribes"));
  EXPECT_TRUE(texts.contains("Invited by Unknown · Admin")) << texts.join('|').toStdString();
  EXPECT_FALSE(f.teams()->findChild<QWidget*>(QStringLiteral("emptyState")));
}

}  // namespace
}  // namespace qvtest
