// The collaboration page with a large account: 40 owned teams of 25 members, 400 team tasks (ten a
// team) and 60 shared books, served by the loopback server double. BM_FirstBuild times building the
// page once every list has its data; BM_TeamsRebuildAfterInvalidation times the teams list from an
// invalidation of the owned teams to its rebuilt rows, and counts the rebuilds of the two book lists
// (book_list_rebuilds, which must stay 0).
//
// Author text has no bound: BM_FiveMegabyteNamesOnThePage builds the page for a team whose name and
// description and a book whose title are 5 MB each, and BM_FiveMegabyteChatMessage times a team chat
// from a pushed 5 MB message to its bubble laid out on screen.

#include "studio/collaboration/collaboration_section.h"
#include "studio/collaboration_panels/team_chat_panel.h"
#include "studio/providers/team_provider.h"
#include "tests/studio/collaboration_panels/collaboration_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>

#include <benchmark/benchmark.h>

#include "bench_targets.h"
#include "widgets_main.h"

namespace {

using namespace qv;
using qvtest::FakeServer;

constexpr int kTeams = 40;
constexpr int kMembers = 25;
constexpr int kTasksPerTeam = 10;
constexpr int kBooks = 60;
constexpr const char* kAt = "2026-03-04T10:00:00.000Z";

// Builds a UUID-shaped id of 36 characters from zero-padded decimals: id(3, 7) is
// 00000003-0000-4000-8000-000000000007. The first part keeps kinds apart: 1 teams, 2 members, 3
// tasks, 4 books, 5 projects, 6 collaborators.
QByteArray id(int kind, int n) { return QStringLiteral("%1-0000-4000-8000-%2").arg(kind, 8, 10, QChar('0')).arg(n, 12, 10, QChar('0')).toUtf8(); }

QByteArray teamsJson() {
  QByteArray out = "[";
  for (int t = 0; t < kTeams; ++t) {
    if (t) out += ",";
    out += "{\"id\":\"" + id(1, t) + "\",\"ownerId\":\"" + qvtest::kMeId + "\",\"name\":\"Circle " + QByteArray::number(t) +
           "\",\"description\":\"Drafts and critique\",\"members\":[";
    for (int m = 0; m < kMembers; ++m) {
      if (m) out += ",";
      // With 100 numbers set aside for a team, the 25 members stay unique: member 24 of team 39 is
      // 3924.
      out += "{\"id\":\"" + id(2, t * 100 + m) + "\",\"teamId\":\"" + id(1, t) + "\",\"role\":\"member\",\"invitedAt\":\"" + kAt + "\"";
      // Members 0, 5, 10, 15 and 20 get no acceptedAt, so each team has five open invitations
      // beside 20 accepted ones.
      if (m % 5) out += QByteArray(",\"acceptedAt\":\"") + kAt + "\"";
      out += ",\"inviteEmail\":\"writer" + QByteArray::number(m) + "@example.test\"}";
    }
    out += "]}";
  }
  return out + "]";
}

QByteArray tasksJson(const QByteArray& teamId) {
  QByteArray out = "[";
  for (int k = 0; k < kTasksPerTeam; ++k) {
    if (k) out += ",";
    // Task ids repeat from team to team; the teamId tells them apart. Tasks 0, 3, 6 and 9 are
    // completed and the other six are to do.
    out += "{\"id\":\"" + id(3, k) + "\",\"title\":\"Task " + QByteArray::number(k) +
           "\",\"description\":\"\",\"status\":\"" + (k % 3 ? "todo" : "completed") + "\",\"priority\":\"high\",\"teamId\":\"" + teamId +
           "\",\"authorProfileId\":\"" + qvtest::kMeId + "\",\"createdAt\":\"" + kAt + "\",\"dueDate\":\"" + kAt + "\"}";
  }
  return out + "]";
}

QByteArray booksJson() {
  QByteArray out = "[";
  for (int b = 0; b < kBooks; ++b) {
    if (b) out += ",";
    out += "{\"id\":\"" + id(4, b) + "\",\"projectId\":\"" + id(5, b) + "\",\"title\":\"Book " + QByteArray::number(b) +
           "\",\"status\":\"draft\",\"sortOrder\":0,\"createdAt\":\"" + kAt + "\",\"collaborators\":[{\"id\":\"" + id(6, b) +
           "\",\"bookId\":\"" + id(4, b) + "\",\"role\":\"editor\",\"inviteEmail\":\"reader@example.test\",\"invitedAt\":\"" + kAt + "\"}]}";
  }
  return out + "]";
}

// A signed-in account over the server double. The handlers read `teams` and `books` at each call,
// so a bench can replace them before the first page asks. The window is destroyed before the
// fixture's container, and with it the pages it owns, so no page outlives the container it reads.
struct Account : qvtest::CollaborationFixture {
  QWidget window;
  QByteArray teams = teamsJson();
  QByteArray books = booksJson();
  Account() {
    window.resize(1280, 800);
    server.handle("team", "getTeamsIOwnWithMembers", [this](const FakeServer::Call&) { return FakeServer::Reply::json(teams); });
    server.handle("team", "getMyTeamMemberships", [](const FakeServer::Call&) { return FakeServer::Reply::json("[]"); });
    server.handle("collaborator", "getMyBooksWithCollaborators", [this](const FakeServer::Call&) { return FakeServer::Reply::json(books); });
    server.handle("collaborator", "getSharedWithMe", [](const FakeServer::Call&) { return FakeServer::Reply::json("[]"); });
    server.handle("task", "getTeamTasks", [](const FakeServer::Call& call) {
      // The search text is 10 characters long and the id after it 36. This relies on the request
      // body having no space after the colon.
      const int at = call.raw.indexOf("\"teamId\":\"");
      return FakeServer::Reply::json(tasksJson(call.raw.mid(at + 10, 36)));
    });
    // Signing in comes last, so that the handlers are in place for whatever it sets off.
    signIn(qvtest::profileNamed(qvtest::kMeId, "Sable Reed"));
  }
  // A page that stays open, so every list is loaded and kept for the timed pages.
  CollaborationSection* warm() {
    auto* page = new CollaborationSection(container.ref(), nullptr, &window);
    page->resize(window.size());
    window.show();
    // The last data to arrive are the tasks, asked for team by team, so the wait is for their
    // rows: 40 × 10 × 2 / 2 = 400. A bench with fewer tasks can't use this function.
    qvtest::pumpUntil([&] { return page->findChildren<QWidget*>(QStringLiteral("teamTaskRow")).size() >= kTeams * kTasksPerTeam * 2 / 2; },
                      std::chrono::seconds(60));
    qvtest::pump();
    return page;
  }
};

void BM_FirstBuild(benchmark::State& state) {
  Account account;
  account.warm();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    // The window is already visible, so this new child stays hidden: the time covers construction
    // and layout, not painting.
    auto* page = new CollaborationSection(account.container.ref(), nullptr, &account.window);
    page->resize(account.window.size());
    // Does the layout now; otherwise it would wait for the event loop, outside the measured time.
    page->layout()->activate();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    // Deleted after the time is taken, so that pages don't pile up in the window and teardown
    // isn't counted.
    delete page;
  }
  qvbench::targetMs(state, 150);
}

void BM_TeamsRebuildAfterInvalidation(benchmark::State& state) {
  Account account;
  CollaborationSection* page = account.warm();
  const std::vector<int> before = page->buildCounts();
  for (auto _ : state) {
    // Read before the invalidation, as the wait below compares against it.
    const int teamsBuilds = page->buildCounts()[0];
    QElapsedTimer timer;
    timer.start();
    account.container.ref().invalidate(teamsIOwnProvider);
    qvtest::pumpUntil([&] {
      const auto& owned = account.container.read(teamsIOwnProvider);
      // Having data is not enough to end the wait: the list must also have been built twice more,
      // so a count of 5 has to reach 7.
      return owned.hasData() && page->buildCounts()[0] >= teamsBuilds + 2;
    });
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
  const std::vector<int> after = page->buildCounts();
  // Indexes 2 and 3 are the two book lists. The sum runs over all iterations, not per iteration.
  state.counters["book_list_rebuilds"] = double((after[2] - before[2]) + (after[3] - before[3]));
  qvbench::targetMs(state, 30);
  // Rebuilds are whole numbers, so a limit of 0.5 lets 0 pass and fails on 1.
  qvbench::targetBelow(state, "book_list_rebuilds", 0.5);
}

// 5 MB of words, as an author pasting a whole manuscript would send.
QByteArray fiveMegabytes() {
  QByteArray out;
  // The phrase is 52 bytes, so the loop passes 5 MB by less than 64 and the buffer doesn't grow.
  // It holds no quotes or backslashes and can go into a JSON string as it is.
  out.reserve(5 * 1024 * 1024 + 64);
  while (out.size() < 5 * 1024 * 1024) out += "the tide went out and left the lanterns on the sand ";
  return out;
}

void BM_FiveMegabyteNamesOnThePage(benchmark::State& state) {
  Account account;
  const QByteArray huge = fiveMegabytes();
  account.teams = "[{\"id\":\"" + id(1, 1) + "\",\"ownerId\":\"" + qvtest::kMeId + "\",\"name\":\"" + huge +
                  "\",\"description\":\"" + huge + "\",\"members\":[]}]";
  account.books = "[{\"id\":\"" + id(4, 1) + "\",\"projectId\":\"" + id(5, 1) + "\",\"title\":\"" + huge +
                  "\",\"status\":\"draft\",\"sortOrder\":0,\"createdAt\":\"" + kAt + "\",\"collaborators\":[]}]";
  // Account::warm() would wait for 400 task rows, which a single team can't give. This page is
  // made before the window is shown and so appears with it; it keeps the lists loaded for the
  // timed pages.
  auto* warm = new CollaborationSection(account.container.ref(), nullptr, &account.window);
  warm->resize(account.window.size());
  account.window.show();
  qvtest::pumpUntil([&] { return account.container.read(teamsIOwnProvider).hasData(); }, std::chrono::seconds(120));
  qvtest::pump();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* page = new CollaborationSection(account.container.ref(), nullptr, &account.window);
    page->resize(account.window.size());
    // A child added to a visible window starts hidden, and repaint() does nothing on a hidden
    // widget, so without this the painting would go unmeasured.
    page->show();
    page->layout()->activate();
    page->repaint();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    delete page;
  }
  qvbench::targetMs(state, 300);
}

void BM_FiveMegabyteChatMessage(benchmark::State& state) {
  const QByteArray huge = fiveMegabytes();
  int n = 0;
  for (auto _ : state) {
    // A new fixture and panel each time: a bubble left from the round before would end the wait
    // below at once.
    qvtest::CollaborationFixture f;
    f.server.handle("chat", "getUnreadCount", [](const FakeServer::Call&) { return FakeServer::Reply::json("0"); });
    const Uuid team = Uuid::parse(QString::fromLatin1(qvtest::kTeamId));
    TeamChatPanel panel(f.container.ref(), team, false, {});
    panel.resize(420, 700);
    panel.show();
    f.signIn(qvtest::profileNamed(qvtest::kMeId, "Sable Reed"));
    // The push needs an open chat stream to go to, and first() needs the list not to be empty.
    qvtest::pumpUntil([&] { return f.opensOf("chat").size() == 1; });
    // Put together before the timer starts, so copying the 5 MB isn't counted. The counter gives
    // each message its own id, with exactly 12 digits in the last part.
    const QByteArray message = "{\"id\":\"a0000000-0000-4000-8000-" + QByteArray::number(100000000000 + ++n) +
                               "\",\"teamId\":\"" + qvtest::kTeamId + "\",\"authorId\":\"" + qvtest::kOtherId +
                               "\",\"content\":\"" + huge + "\",\"sentAt\":\"" + kAt + "\"}";
    QElapsedTimer timer;
    timer.start();
    f.server.push(f.opensOf("chat").first(), "ChatMessage", message);
    qvtest::pumpUntil([&] { return panel.findChild<QLabel*>(QStringLiteral("chatContent")) != nullptr; },
                      std::chrono::seconds(300));
    panel.layout()->activate();
    panel.repaint();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
  qvbench::targetMs(state, 300);
}

}  // namespace

// With manual time only what SetIterationTime reports counts, which leaves out setup and teardown.
// The two 5 MB benches fix their iterations, so the library doesn't rerun them, setup included, to
// find a count.
BENCHMARK(BM_FirstBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_TeamsRebuildAfterInvalidation)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_FiveMegabyteNamesOnThePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FiveMegabyteChatMessage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }
