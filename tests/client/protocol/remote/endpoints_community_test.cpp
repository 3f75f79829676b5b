/*
 * Checks the client's team, chat, quest, blog, discussion, support, release and admin calls. Three
 * table tests, split by area, fix the request bodies, including values that the caller leaves out
 * and the client fills in. A fixture test then runs two authors against a local server, compares
 * results with the server's store and covers refusals and empty results. The last test feeds a
 * prepared release through a FakeServer.
 */
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/latest_release_info.h"
#include "client/protocol/definitions/published_work.h"
#include "client/protocol/definitions/quest_goal_type.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "tests/client/protocol/remote/endpoint_wire.h"
#include "tests/server/server_fixture.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/bug_report_attachment.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/remote_call_exception.h"
#include "client/protocol/definitions/bug_report.h"
#include "client/protocol/definitions/download_links.h"
#include "client/protocol/definitions/leaderboard_entry.h"
#include "client/protocol/definitions/quest_completion.h"
#include "client/protocol/definitions/support_ticket.h"

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

// Some expected values do not appear in the calls: getNotifications goes out with a limit of 20
// and getLeaderboard with 100. Changing such a default changes the request and must be matched
// here. Roles and goal types travel by name, and a list of one id is still an array.
TEST(TeamEndpoints, SendTheirParametersInOrderWithConstantsAndNulls) {
  expectRequests({
      {"team", "createTeam", [](Client& c) { return sent(c.team.createTeam("Writers", {})); },
       R"({"name":"Writers","description":null,"method":"createTeam"})"},
      {"team", "inviteMember",
       [](Client& c) { return sent(c.team.inviteMember(id1(), "a@b.c", TeamMemberRole::admin)); },
       R"({"teamId":")" QV_ID1 R"(","identifier":"a@b.c","role":"admin","method":"inviteMember"})"},
      {"team", "getTeamsIOwnWithMembers", [](Client& c) { return sent(c.team.getTeamsIOwnWithMembers()); },
       R"({"method":"getTeamsIOwnWithMembers"})"},
      {"collaborator", "updateRole",
       [](Client& c) { return sent(c.collaborator.updateRole(id1(), BookCollaboratorRole::coAuthor)); },
       R"({"collaboratorId":")" QV_ID1 R"(","role":"coAuthor","method":"updateRole"})"},
      {"chat", "markRead", [](Client& c) { return sent(c.chat.markRead(id1())); },
       R"({"teamId":")" QV_ID1 R"(","method":"markRead"})"},
      {"notifications", "getNotifications", [](Client& c) { return sent(c.notifications.getNotifications(id1())); },
       R"({"authorProfileId":")" QV_ID1 R"(","limit":20,"method":"getNotifications"})"},
      {"quest", "recordAction", [](Client& c) { return sent(c.quest.recordAction(QuestGoalType::scenesCreated, 1)); },
       R"({"goalType":"scenesCreated","amount":1,"method":"recordAction"})"},
      {"quest", "acknowledgeCompletions", [](Client& c) { return sent(c.quest.acknowledgeCompletions({id2()})); },
       R"({"ids":[")" QV_ID2 R"("],"method":"acknowledgeCompletions"})"},
      {"quest", "getLeaderboard", [](Client& c) { return sent(c.quest.getLeaderboard()); },
       R"({"limit":100,"method":"getLeaderboard"})"},
  });
}

TEST(SocialEndpoints, SendTheirParametersInOrderWithConstantsAndNulls) {
  // The fields not set below keep the values of an empty record. The lambda that uses this object
  // captures it by reference, so it has to stay alive until expectRequests returns.
  PublishedWork work{};
  work.authorId = id1();
  work.title = QStringLiteral("Tide");
  work.year = 2024;
  // The expected body embeds this encoding, so its row checks where the record sits in the request
  // and not how the record itself is written.
  const QByteArray workJson = dumpJson(toJson(work));

  // Left-out arguments have to arrive as their defaults: an offset of 0, the title "Untitled
  // Post", an empty body and an empty tag list, while an absent excerpt is null. Calls taking two
  // ids get two different ones, because the order is easy to mix up: voteComment puts the author
  // before the comment, whereas approvePost puts the post before the moderator. A vote of -1 must
  // keep its sign.
  expectRequests({
      {"blog", "getMyPosts", [](Client& c) { return sent(c.blog.getMyPosts(id1())); },
       R"({"blogId":")" QV_ID1 R"(","offset":0,"method":"getMyPosts"})"},
      {"blog", "createBlog", [](Client& c) { return sent(c.blog.createBlog(id1(), "Notes", {})); },
       R"({"authorId":")" QV_ID1 R"(","title":"Notes","description":null,"slug":null,"method":"createBlog"})"},
      {"blog", "createPost", [](Client& c) { return sent(c.blog.createPost(id1(), {})); },
       R"({"blogId":")" QV_ID1
       R"(","title":"Untitled Post","body":"","tags":[],"excerpt":null,"method":"createPost"})"},
      {"blog", "updatePost",
       [](Client& c) {
         // The post body is itself JSON but is sent as a string, so its quotes are escaped in the
         // request; nesting it as an object would break the expected text. The tags keep the order
         // in which they were given.
         return sent(c.blog.updatePost(id1(), "Hi", "{\"ops\":[]}", {"news", "craft"}, {}));
       },
       R"({"postId":")" QV_ID1 R"(","title":"Hi","body":"{\"ops\":[]}","tags":["news","craft"],"excerpt":null,)"
       R"("method":"updatePost"})"},
      {"discussion", "getPosts", [](Client& c) { return sent(c.discussion.getPosts({}, {})); },
       R"({"tag":null,"search":null,"offset":0,"method":"getPosts"})"},
      {"discussion", "createComment", [](Client& c) { return sent(c.discussion.createComment(id1(), id2(), "Yes")); },
       R"({"authorId":")" QV_ID1 R"(","postId":")" QV_ID2 R"(","body":"Yes","parentCommentId":null,)"
       R"("method":"createComment"})"},
      {"discussion", "voteComment", [](Client& c) { return sent(c.discussion.voteComment(id1(), id2(), -1)); },
       R"({"authorId":")" QV_ID1 R"(","commentId":")" QV_ID2 R"(","value":-1,"method":"voteComment"})"},
      {"discussion", "approvePost", [](Client& c) { return sent(c.discussion.approvePost(id1(), id2())); },
       R"({"postId":")" QV_ID1 R"(","moderatorId":")" QV_ID2 R"(","method":"approvePost"})"},
      {"discussion", "rejectPost", [](Client& c) { return sent(c.discussion.rejectPost(id1())); },
       R"({"postId":")" QV_ID1 R"(","method":"rejectPost"})"},
      {"social", "getPublicAuthors",
       [](Client& c) { return sent(c.social.getPublicAuthors({}, QStringLiteral("Crime"))); },
       R"({"query":null,"genre":"Crime","method":"getPublicAuthors"})"},
      {"social", "addPublishedWork", [&](Client& c) { return sent(c.social.addPublishedWork(id1(), work)); },
       R"({"authorId":")" QV_ID1 R"(","work":)" + workJson + R"(,"method":"addPublishedWork"})"},
  });
}

TEST(SupportEndpoints, SendTheirParametersInOrderWithConstantsAndNulls) {
  // Bytes travel as an array of numbers: the two bytes 0x01 and 0x02 become [1,2], and an empty
  // file becomes [] and not null. The client adds the platform itself, spelled "Linux" for bug
  // reports and tickets but "linux" for releases, so the two spellings cannot be merged without
  // changing a request. The release call appears twice to cover linuxPackage both absent and
  // present, and searchAuthors adds a limit of 25.
  expectRequests({
      {"bugReport", "submit", [](Client& c) { return sent(c.bugReport.submit("Crash", "On save.", "bug", "1.4.0")); },
       R"({"title":"Crash","description":"On save.","platform":"Linux","type":"bug","appVersion":"1.4.0",)"
       R"("method":"submit"})"},
      {"bugReport", "uploadAttachment",
       [](Client& c) { return sent(c.bugReport.uploadAttachment(QByteArray(), "empty.log", id1())); },
       R"({"fileBytes":[],"fileName":"empty.log","reportId":")" QV_ID1 R"(","method":"uploadAttachment"})"},
      {"supportTicket", "submit", [](Client& c) { return sent(c.supportTicket.submit("Billing", "Twice.")); },
       R"({"subject":"Billing","description":"Twice.","platform":"Linux","method":"submit"})"},
      {"supportTicket", "uploadAttachment",
       [](Client& c) { return sent(c.supportTicket.uploadAttachment(QByteArray("\x01\x02", 2), "a.bin", id1())); },
       R"({"fileBytes":[1,2],"fileName":"a.bin","ticketId":")" QV_ID1 R"(","method":"uploadAttachment"})"},
      {"releases", "getLatestRelease", [](Client& c) { return sent(c.releases.getLatestRelease({})); },
       R"({"platform":"linux","linuxPackage":null,"method":"getLatestRelease"})"},
      {"releases", "getLatestRelease",
       [](Client& c) { return sent(c.releases.getLatestRelease(QStringLiteral("deb"))); },
       R"({"platform":"linux","linuxPackage":"deb","method":"getLatestRelease"})"},
      {"admin", "searchAuthors", [](Client& c) { return sent(c.admin.searchAuthors("reed")); },
       R"({"query":"reed","limit":25,"method":"searchAuthors"})"},
      {"downloadAccess", "getDownloadLinks", [](Client& c) { return sent(c.downloadAccess.getDownloadLinks()); },
       R"({"method":"getDownloadLinks"})"},
  });
}

// What the server answers, decoded, is what it stored.
class CommunityAnswers : public LocalServerTest {};

TEST_F(CommunityAnswers, EachKindOfResultDecodesAsTheServerStoredIt) {
  // Ada has to sign up before Wren, as the admin checks further down depend on who was the
  // server's first author.
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto wren = signUp(QStringLiteral("wren@example.test"));

  const Team team = await(ada->client->team.createTeam(QStringLiteral("Harbour Writers"), std::nullopt));
  // The creator can ask for the count straight after creating the team, without an invitation, and
  // a team without messages gives 0.
  EXPECT_EQ(await(ada->client->chat.getUnreadCount(team.id)), 0);
  try {
    // Wren is signed in but does not belong to the team. The refusal arrives as 404 with "Not
    // found" and not as a count of 0, so a caller must be ready for an exception here.
    await(wren->client->chat.getUnreadCount(team.id));
    ADD_FAILURE() << "counted in a team of others";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 404);
    EXPECT_EQ(e.message(), "Not found");
  }

  // Asked before the blog is created, so that an author without one is seen to give an empty
  // optional and not an exception. Moving this below createBlog would defeat the check.
  EXPECT_FALSE(await(ada->client->blog.getMyBlog(ada->profile.id)).has_value()) << "no blog yet";
  const Blog made = await(ada->client->blog.createBlog(ada->profile.id, "Notes from the Pier", {}));
  const auto blog = await(ada->client->blog.getMyBlog(ada->profile.id));
  ASSERT_TRUE(blog.has_value());
  EXPECT_EQ(blog->id, made.id);
  // Fetched through the client, decoded and encoded again, the blog must equal the stored JSON as
  // a whole, so a field dropped by the codec is noticed even though it is not named here.
  EXPECT_EQ(toJson(*blog), server.store().record(QStringLiteral("Blog"), made.id.toString())->json());

  EXPECT_FALSE(await(ada->client->releases.getLatestRelease({})).has_value()) << "a local server has no releases";
  EXPECT_TRUE(await(ada->client->admin.ping())) << "the server's first author is its support staff";
  // Being no staff member is an ordinary answer: the call returns false and does not throw, unlike
  // the team count above.
  EXPECT_FALSE(await(wren->client->admin.ping()));
  // Nothing to celebrate comes back as an empty list, a third form of "nothing" beside the empty
  // optional and false.
  EXPECT_TRUE(await(wren->client->quest.getPendingCelebrations()).empty());

  // The report has to exist first, because the upload below is attached to it by the id the server
  // returned.
  const BugReport report = await(wren->client->bugReport.submit("Crash", "On save.", "bug", "1.4.0"));
  // The upload answers with the file's address alone, not with the attachment record, which is why
  // the record is then fetched from the store to compare the two.
  const QString url = await(wren->client->bugReport.uploadAttachment(QByteArray("trace"), "a.log", report.id));
  // Looks the attachments up by their parent, the report. Finding one there also shows that the
  // upload was filed under the right report.
  const auto attachments = server.store().children(QStringLiteral("BugReportAttachment"), report.id.toString());
  // Guards the access to attachments[0] on the next line.
  ASSERT_EQ(attachments.size(), 1u);
  const BugReportAttachment stored = fromJson<BugReportAttachment>(attachments[0].json());
  EXPECT_EQ(url, stored.fileUrl);
  EXPECT_EQ(stored.fileName, QStringLiteral("a.log"));
}

// A release a hosted server announces, which this one never has, injected by the double.
TEST(CommunityEndpoints, AnAnnouncedReleaseIsRead) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  // Text, a number, a flag and an address are filled in, so that several kinds of field pass
  // through the decoder.
  LatestReleaseInfo latest{};
  latest.version = QStringLiteral("1.5.0");
  latest.buildNumber = 150;
  latest.releaseNotes = QStringLiteral("Faster.");
  latest.isRequired = false;
  latest.downloadUrl = QStringLiteral("https://example.org/q.deb");
  // Must be in place before the call. The reply is fixed, so the "deb" argument below does not
  // choose it; that the argument is sent is checked in the table above.
  server.expect("releases", "getLatestRelease", Reply::json(dumpJson(toJson(latest))));
  const auto release = await(client.releases.getLatestRelease(QStringLiteral("deb")));
  // An empty optional would mean that the release was read as none, and dereferencing it below
  // would be undefined, so the test ends here in that case.
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(toJson(*release), toJson(latest));
}

}  // namespace
}  // namespace qvtest
