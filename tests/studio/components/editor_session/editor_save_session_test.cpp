// The ordering rules of the save session, on a small document kind: the text of a draft, written to a
// server that answers after three seconds of fake time (longer than the two-second auto-save delay).

#include "studio/components/editor_session/editor_save_session.h"

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

struct Server {
  // Shared with each write it answers, so a write in flight never points back at the test's server.
  struct Wire {
    FakeClock clock;
    QStringList sent;
    int inFlight = 0;
    // The highest count ever reached. It never goes down, so a test can check at its end that no
    // two writes overlapped.
    int mostInFlight = 0;
    int failures = 0;
    std::function<void()> refused;
  };
  std::shared_ptr<Wire> wire = std::make_shared<Wire>();
  // The references give the tests short names for the shared state. They must come after wire,
  // because members are initialised in the order they are declared.
  FakeClock& clock = wire->clock;
  QStringList& sent = wire->sent;  // "<session>:<text>" per answered write, "+" after the text of a record write
  int& inFlight = wire->inFlight;
  int& mostInFlight = wire->mostInFlight;
  int& failures = wire->failures;  // the next this many writes fail
  std::function<void()>& refused = wire->refused;  // called as a write fails, before the session hears of it

  // Takes the wire by value, so the coroutine's frame keeps it alive until the answer, even if the
  // session that asked has gone.
  static QCoro::Task<void> answer(std::shared_ptr<Wire> server, QString document) {
    // Counted before the first suspension, so a write is in flight from the moment it is started.
    server->mostInFlight = std::max(server->mostInFlight, ++server->inFlight);
    co_await server->clock.delay(3s);
    // Comes before the failure check, so a refused write no longer counts as in flight either.
    --server->inFlight;
    if (server->failures > 0) {
      // The count is read when the answer is due, not at the start, so a test can still make a
      // write fail while it is under way. A refused write never reaches sent.
      --server->failures;
      if (server->refused) server->refused();
      throw Error(QStringLiteral("The server is away"));
    }
    server->sent << document;
  }
  // Enough for one write of 3 s but not for two. A follow-up started at 3 s is answered at 6 s, so
  // the first call (3.1 s) leaves it in flight and a second one (6.2 s) ends it.
  void settle() { clock.advance(3100ms); }
};

// A session whose document is its current text. The text is read when a write is prepared, not
// when a save is asked for, so a follow-up carries all that was typed before it started.
class DraftSession : public EditorSaveSession<QString> {
 public:
  QString name;
  QString text;
  int confirmedSaves = 0;

  // Wires a session to the fake server. The notices are held by reference, so the list must
  // outlive the session.
  static std::shared_ptr<DraftSession> create(Server& server, QString name, QStringList& notices, FollowUp followUp,
                                              std::shared_ptr<SaveLane> lane = {}, bool unreadable = false) {
    Deps deps;
    deps.clock = &server.clock;
    // Captures the shared wire and not the Server, so a session that outlives its tab can go on
    // writing.
    deps.write = [wire = server.wire](QString document) { return Server::answer(wire, std::move(document)); };
    deps.autoSaveEnabled = [] { return true; };
    deps.notify = [&notices](const QString& text) { notices << text; };
    deps.lane = std::move(lane);
    // The constructor is private, which rules out std::make_shared.
    auto session = std::shared_ptr<DraftSession>(new DraftSession(std::move(deps), followUp));
    session->name = std::move(name);
    if (unreadable) session->setLoadError(QStringLiteral("Could not open draft: unreadable"));
    return session;
  }

  // The text changes before the session is told, so a save started by the mark would already see
  // it.
  void type(const QString& more) {
    text += more;
    markChanged();
  }

 protected:
  // Returns a copy, so typing during a write cannot alter what is being sent. A step without
  // content is a record write and gets the "+" that the expected lists look for.
  QString prepareSave(const SaveStep& step) override { return name + u':' + text + (step.content ? "" : "+"); }
  // Runs for successful writes only; the failure case relies on the count staying at 0.
  void saveSucceeded(const SaveStep& step) override { confirmedSaves += step.confirm ? 1 : 0; }

 private:
  DraftSession(Deps deps, FollowUp followUp)
      : EditorSaveSession(std::move(deps), {.saveErrorPrefix = QStringLiteral("Error saving draft: "),
                                            .savedMessage = QStringLiteral("Draft saved"),
                                            .taskName = QStringLiteral("saving draft"),
                                            .followUp = followUp}) {}
};

using FollowUp = DraftSession::FollowUp;

TEST(EditorSaveSession, OrdersSavesOfOneDocument) {
  struct Case {
    const char* name;
    FollowUp followUp;
    // The session is passed by reference to its pointer, so a step can let go of it as a closing
    // tab does.
    std::function<void(Server&, std::shared_ptr<DraftSession>&)> steps;
    QStringList sent;
    QStringList notices;
    bool unsaved = false;
  };
  const Case cases[] = {
      {"asks during a save fold into one follow-up right after it", FollowUp::atOnce,
       [](Server& s, std::shared_ptr<DraftSession>& d) {
         d->type("a");
         d->save(false);
         d->type("b");
         d->save(false);
         d->type("c");
         // Joins the follow-up already asked for and adds its confirmation to it: one write of
         // "abc" and one "Draft saved".
         d->save(true);
         EXPECT_TRUE(d->savingContent());
         s.settle();
         EXPECT_EQ(s.sent, QStringList{"draft:a"}) << "never two writes at once";
         s.settle();
       },
       {"draft:a", "draft:abc"}, {"Draft saved"}},
      {"a delay running out during a save sends right after it", FollowUp::atOnce,
       [](Server& s, std::shared_ptr<DraftSession>& d) {
         d->type("a");
         s.clock.advance(2s);  // the first write is on its way until 5 s
         d->type("b");
         s.clock.advance(2s);  // the delay runs out at 4 s
         // Ends at 8.5 s. The first write is answered at 5 s and the follow-up runs from 5 s to 8
         // s, so both have arrived.
         s.clock.advance(4500ms);
         EXPECT_EQ(s.sent, (QStringList{"draft:a", "draft:ab"}));
       },
       {"draft:a", "draft:ab"}, {}},
      {"or, where the editor asks for it, starts the delay over when the save ends", FollowUp::afterDelay,
       [](Server& s, std::shared_ptr<DraftSession>& d) {
         d->type("a");
         s.clock.advance(2s);
         d->type("b");
         s.clock.advance(2s);
         // Also ends at 8.5 s, but here the delay runs again from 5 s to 7 s and the second write
         // is due only at 10 s.
         s.clock.advance(4500ms);
         EXPECT_EQ(s.sent, QStringList{"draft:a"}) << "the second write started at 7 s";
         EXPECT_TRUE(d->savingContent());
         s.settle();
       },
       {"draft:a", "draft:ab"}, {}},
      {"closing during a save sends the rest after it, with the editor gone", FollowUp::afterDelay,
       [](Server& s, std::shared_ptr<DraftSession>& d) {
         d->type("a");
         d->save(false);
         d->type("b");
         // True because "b" is not part of the write in flight and still has to be sent.
         EXPECT_TRUE(d->flush());
         d->detachEditor();
         // A weak pointer, so that watching the session does not keep it alive.
         const std::weak_ptr<DraftSession> held = d;
         d.reset();  // the tab has gone: the running save holds the session
         ASSERT_FALSE(held.expired());
         s.settle();
         // The clock stands at 6.2 s. The rest arrives only because a flush skips the two-second
         // delay that FollowUp::afterDelay would add; with it the write would end at 8 s.
         s.settle();
         EXPECT_TRUE(held.expired());
       },
       {"draft:a", "draft:ab"}, {}},
      {"closing with nothing unsaved sends nothing", FollowUp::atOnce,
       [](Server& s, std::shared_ptr<DraftSession>& d) {
         EXPECT_FALSE(d->flush());
         // Long enough for an auto-save to show itself: 2 s of delay and 3 s for the answer.
         s.clock.advance(5s);
       },
       {}, {}},
      {"a failed save keeps its changes unsaved, says so, and the next change sends them", FollowUp::atOnce,
       [](Server& s, std::shared_ptr<DraftSession>& d) {
         s.failures = 1;
         d->type("a");
         d->save(true);
         s.settle();
         EXPECT_TRUE(d->unsaved());
         EXPECT_EQ(d->confirmedSaves, 0);
         d->type("b");
         // The refused text is not sent again by itself here: the new change starts the delay, and
         // the write after it carries both letters. As an auto-save it brings no "Draft saved".
         s.clock.advance(2s);
         s.settle();
       },
       {"draft:ab"}, {"Error saving draft: The server is away"}},
      {"a record write waits for the save in flight and carries no changes", FollowUp::atOnce,
       [](Server& s, std::shared_ptr<DraftSession>& d) {
         d->type("a");
         d->save(false);
         // Asked for during the write of "a", so it has to wait. The record write then goes out on
         // its own, marked "a+", with no content changes in it.
         d->writeRecord();
         s.settle();
         EXPECT_FALSE(d->savingContent()) << "the record write is on its way";
         EXPECT_TRUE(d->saving());
         s.settle();
       },
       {"draft:a", "draft:a+"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server;
    QStringList notices;
    auto draft = DraftSession::create(server, QStringLiteral("draft"), notices, c.followUp);
    c.steps(server, draft);
    EXPECT_EQ(server.sent, c.sent);
    EXPECT_EQ(notices, c.notices);
    // One write at a time whenever something was sent, the refused write included; none at all
    // when nothing was.
    EXPECT_EQ(server.mostInFlight, c.sent.isEmpty() ? 0 : 1);
    // Null after the closing case, which has given up its pointer.
    if (draft) {
      EXPECT_EQ(draft->unsaved(), c.unsaved);
      EXPECT_FALSE(draft->saving());
    }
  }
}

TEST(EditorSaveSession, ADocumentThatDidNotLoadIsNeverWritten) {
  Server server;
  QStringList notices;
  auto draft = DraftSession::create(server, QStringLiteral("draft"), notices, FollowUp::atOnce, {}, true);
  ASSERT_EQ(draft->loadError(), QStringLiteral("Could not open draft: unreadable"));
  // Typing on such a session neither marks it unsaved nor starts the timer, as the last two checks
  // show.
  draft->type("a");
  draft->save(true);
  draft->writeRecord();
  EXPECT_FALSE(draft->flush());
  // Well past the delay and the answer together (5 s), so a write that had slipped through would
  // have been recorded.
  server.clock.advance(10s);
  EXPECT_TRUE(server.sent.isEmpty());
  EXPECT_FALSE(draft->unsaved());
  EXPECT_FALSE(draft->timerRunning());
}

// What a caller waiting for a save hears: "" while its changes are still to be written, then "saved"
// or the error of the write that carried them, in a slot it shares with the caller.
QCoro::Task<void> watch(QCoro::Task<void> save, std::shared_ptr<QString> outcome) {
  // Catching here turns a failed save into text, so the test can look at the slot at any time
  // without awaiting the task.
  try {
    co_await std::move(save);
    *outcome = QStringLiteral("saved");
  } catch (...) {
    *outcome = describeException(std::current_exception());
  }
}

TEST(EditorSaveSession, AWaitedSaveEndsWithTheWriteThatCarriesItsChanges) {
  Server server;
  QStringList notices;
  auto draft = DraftSession::create(server, QStringLiteral("draft"), notices, FollowUp::atOnce);
  draft->type("a");
  draft->save(false);
  // Typed after the write of "a" has started, so the wait below belongs to the follow-up.
  draft->type("b");
  auto failed = std::make_shared<QString>(), saved = std::make_shared<QString>(),
       unreadable = std::make_shared<QString>();
  auto first = watch(draft->saveAndWait(false), failed);
  server.settle();
  EXPECT_EQ(server.sent, QStringList{"draft:a"});
  EXPECT_EQ(*failed, QString()) << "the write in flight does not carry the change";
  // The follow-up has been under way since 3 s and is refused when its answer comes due at 6 s.
  server.failures = 1;
  server.settle();
  EXPECT_EQ(*failed, QStringLiteral("The server is away"));
  EXPECT_TRUE(draft->unsaved());

  // The refused change is still unsaved, so this starts a new write at once, and the waiter hears
  // of that one.
  auto second = watch(draft->saveAndWait(true), saved);
  EXPECT_EQ(*saved, QString());
  server.settle();
  EXPECT_EQ(*saved, QStringLiteral("saved"));
  EXPECT_EQ(server.sent, (QStringList{"draft:a", "draft:ab"}));

  auto broken = DraftSession::create(server, QStringLiteral("broken"), notices, FollowUp::atOnce, {}, true);
  auto third = watch(broken->saveAndWait(true), unreadable);
  // A session that did not load ends the wait straight away, which says that nothing is pending
  // and not that a write took place.
  EXPECT_EQ(*unreadable, QStringLiteral("saved")) << "nothing to wait for";
  EXPECT_EQ(server.inFlight, 0);
}

TEST(EditorSaveSession, WhilePausedChangesStayUnsavedAndNothingIsWritten) {
  Server server;
  QStringList notices;
  auto draft = DraftSession::create(server, QStringLiteral("draft"), notices, FollowUp::atOnce);
  // The editor pauses from within the refused write, so the follow-up asked for meanwhile stays unsent.
  server.failures = 1;
  server.refused = [&] { draft->pauseSaving(); };
  draft->type("a");
  draft->save(false);
  draft->type("b");
  draft->save(false);
  // The write of "a" is refused at 3 s, and the pause is already in place when the session hears
  // of it. "b" therefore stays unsaved with no second write.
  server.settle();
  ASSERT_TRUE(draft->paused());
  EXPECT_FALSE(draft->saving());
  EXPECT_TRUE(draft->unsaved());

  // While paused a change is still remembered, but it does not start the auto-save delay.
  draft->type("c");
  EXPECT_FALSE(draft->timerRunning());
  draft->save(true);
  draft->writeRecord();
  auto waited = std::make_shared<QString>();
  auto wait = watch(draft->saveAndWait(true), waited);
  EXPECT_EQ(*waited, QStringLiteral("saved")) << "nothing to wait for";
  // False although there are unsaved changes: the result tells whether a flush has something to
  // send, and a paused session sends nothing.
  EXPECT_FALSE(draft->flush());
  server.clock.advance(10s);
  EXPECT_TRUE(server.sent.isEmpty());
  EXPECT_EQ(server.mostInFlight, 1);
  EXPECT_TRUE(draft->unsaved());

  // Once resumed, the next save sends every change made meanwhile, once.
  draft->resumeSaving();
  // The asks made during the pause are not replayed. This single write carries "abc", and the
  // save(true) from the pause leaves no "Draft saved" behind.
  draft->save(false);
  server.settle();
  EXPECT_EQ(server.sent, QStringList{"draft:abc"});
  EXPECT_FALSE(draft->unsaved());
  EXPECT_EQ(notices, QStringList{"Error saving draft: The server is away"});
}

TEST(EditorSaveSession, ALiveDocumentIsReadAtEachSaveAndLeftToTheSessionOnClose) {
  Server server;
  QString text = QStringLiteral("a");
  // Reads the variable anew at each call, as a session would read the live contents of an editor.
  const auto read = [&text] { return text; };
  EditorSaveSession<QString>::Deps deps;
  deps.clock = &server.clock;
  deps.write = [wire = server.wire](QString document) { return Server::answer(wire, std::move(document)); };
  deps.autoSaveEnabled = [] { return true; };
  deps.delay = 900ms;
  const EditorSaveSession<QString>::Texts texts{.saveErrorPrefix = QStringLiteral("Error saving draft: "),
                                                .savedMessage = {},
                                                .taskName = QStringLiteral("saving draft"),
                                                .followUp = FollowUp::afterDelay};
  auto live = LiveDocumentSaveSession<QString>::create(deps, texts, read);
  live->markChanged();
  // The delay of 900 ms runs out and the write of "a" starts, due at 3.9 s.
  server.clock.advance(900ms);
  text = QStringLiteral("ab");  // typed during the save
  live->markChanged();
  // Hands over the final text and returns true because changes are waiting. From here on the
  // session has to use "abc" and not the reader.
  ASSERT_TRUE(live->editorGone(QStringLiteral("abc")));
  text.clear();  // the editor's own copy is gone
  const std::weak_ptr<LiveDocumentSaveSession<QString>> held = live;
  live.reset();
  server.settle();
  // The clock stands at 7.1 s. The last write ran from 3.9 s to 6.9 s, so it did not wait for
  // another 900 ms; that would have ended at 7.8 s.
  server.settle();
  EXPECT_EQ(server.sent, (QStringList{"a", "abc"}));
  EXPECT_TRUE(held.expired());

  // A reloaded editor drops its changes and leaves a pause.
  auto reloaded = LiveDocumentSaveSession<QString>::create(deps, texts, read);
  reloaded->markChanged();
  reloaded->pauseSaving();
  reloaded->dropChanges();
  EXPECT_FALSE(reloaded->paused());
  EXPECT_FALSE(reloaded->unsaved());
  // With its changes dropped the session has nothing left to send, so the text offered here is not
  // written.
  EXPECT_FALSE(reloaded->editorGone(QStringLiteral("x")));
}

TEST(EditorSaveSession, TwoSessionsOfOneDocumentTakeTurnsOnTheirLane) {
  Server server;
  QStringList notices;
  // Sessions given the same lane write one after the other; the third session below gets none and
  // runs independently.
  const auto lane = std::make_shared<SaveLane>();
  // The old tab's flush still runs when the reopened tab saves.
  auto closing = DraftSession::create(server, QStringLiteral("old"), notices, FollowUp::atOnce, lane);
  auto reopened = DraftSession::create(server, QStringLiteral("new"), notices, FollowUp::atOnce, lane);
  auto other = DraftSession::create(server, QStringLiteral("other"), notices, FollowUp::atOnce);
  closing->type("a");
  closing->flush();
  reopened->type("b");
  // The session counts as saving although its write has not started: it is queued behind the flush
  // of the old tab.
  reopened->save(false);
  other->type("c");
  other->save(false);
  EXPECT_TRUE(reopened->saving()) << "waiting for its turn";
  // The two writes are "old" and "other". A third would mean that "new" had not waited.
  EXPECT_EQ(server.mostInFlight, 2) << "another document does not wait";
  server.settle();
  EXPECT_EQ(server.sent, (QStringList{"old:a", "other:c"}));
  // "new:b" starts when the lane is freed at 3 s and is answered at 6 s, within the 6.2 s reached
  // here.
  server.settle();
  EXPECT_EQ(server.sent, (QStringList{"old:a", "other:c", "new:b"}));
  EXPECT_FALSE(lane->busy());
}

}  // namespace
}  // namespace qv
