// The services the studio hands the project tree and the matter-page dialog: the matter-page writes
// reach the manuscript stores, and a deletion the server refuses is reported, not taken as done.

#include "client/protocol/remote_call_exception.h"
#include "studio/app/studio_tree_services.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/manuscript/matter_page_writes.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using Reply = qvtest::FakeServer::Reply;

FrontMatterPage dedication() {
  FrontMatterPage p{};
  p.id = fixedId("90000000-0000-4000-8000-000000000001");
  p.bookId = kBookId;
  p.placement = BookMatterPlacement::front;
  p.pageType = FrontMatterPageType::dedication;
  p.title = QStringLiteral("For the lighthouse keepers");
  p.createdAt = Timestamp::fromMillis(1);
  return p;
}

// Turns the outcome of a task into a value a case table can hold: nullopt when it finishes, the
// message when it throws an Error. Any other exception passes through to the test.
std::optional<QString> failureOf(QCoro::Task<void> task) {
  try {
    await(std::move(task));
  } catch (const Error& e) {
    return e.message();
  }
  return std::nullopt;
}

TEST(StudioTreeServices, DeletingAMatterPageCallsTheServerAndReportsARefusal) {
  struct Case {
    const char* name;
    QByteArray answer;
    std::optional<QString> failure;
  };
  // The answers are raw JSON bodies. A refusal arrives as an ordinary reply holding false, not as
  // a failed call, so the error has to be made from that value on the client's side.
  const Case cases[] = {
      {"deleted", "true", std::nullopt},
      {"refused", "false", QStringLiteral("The server did not delete the page.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case starts the call record afresh, so the count of 1 below belongs
    // to this case alone.
    ManuscriptFixture f;
    f.extraOverrides = {studioTreeServicesOverride()};
    f.restart();
    f.loadProject();
    f.server.expect("frontMatter", "deletePage", Reply::json(c.answer));
    const auto services = f.ref().read(projectTreeServicesProvider);
    EXPECT_EQ(failureOf(services->deleteMatterPage(f.ref(), dedication(), QStringLiteral("Salt Road"))), c.failure);
    const auto calls = f.server.callsOf("frontMatter", "deletePage");
    ASSERT_EQ(calls.size(), 1);
    // The count shows that a call was made; this shows that it named the right page.
    EXPECT_TRUE(calls[0].raw.contains(dedication().id.toString().toUtf8()));
  }
}

TEST(StudioTreeServices, TheMatterPageDialogsWritesReachTheServer) {
  ManuscriptFixture f;
  f.extraOverrides = {frontMatterWritesOverride()};
  f.restart();
  f.loadProject();
  const auto writes = f.ref().read(frontMatterWritesProvider);
  ASSERT_TRUE(writes) << "the dialog finds a writer instead of saying saving is not available";
  // The reply is the same page as JSON, so the title check shows that the reply is decoded and
  // handed back, while the call count shows that the request went out.
  f.server.expect("frontMatter", "createPage", Reply::json(dumpJson(toJson(dedication()))));
  const FrontMatterPage stored = await(writes->createPage(f.ref(), dedication(), QStringLiteral("Salt Road")));
  EXPECT_EQ(stored.title, dedication().title);
  EXPECT_EQ(f.server.callsOf("frontMatter", "createPage").size(), 1);
}

}  // namespace
}  // namespace qv::test
