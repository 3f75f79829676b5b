/*
 * Drives an auto-saving editor session with a fake clock, so that delays and overlapping saves can
 * be played out step by step. A tiny record and content type supply the decoding and encoding; a
 * content change marks the session unsaved and, with auto-save on, starts a two-second delay that
 * ends in a save. The harness records the updates sent, the thumbnail captures and the notices,
 * which the tests compare after settling the pending work.
 */
#include "studio/components/canvas_editor/canvas_editor_session.h"

#include "client/protocol/record.h"
#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "tests/support/canvas_session_harness.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

// A small kind of canvas record: its content is lines of text, stored joined; a stored text that starts
// with "{" cannot be read.
struct Sketch {
  // Each new Sketch gets its own id while a copy keeps it, which is how the hand-over test tells
  // the same record from another one.
  Uuid id = Uuid::mint();
  std::optional<QString> content{};
  std::optional<QString> thumbnailPath{};
  std::optional<Timestamp> updatedAt{};
};

struct SketchContent {
  QStringList lines;
  QString serialize() const { return lines.join(u'\n'); }
};

class SketchSession : public CanvasEditorSession<Sketch, SketchContent> {
 public:
  static std::shared_ptr<SketchSession> create(Sketch record, Deps deps) {
    Format format;
    format.decode = [](const Sketch& sketch) {
      // A record that was never saved has no content and is read like an empty text.
      const QString text = sketch.content.value_or(QString());
      if (text.startsWith(u'{')) throw Error(QStringLiteral("unreadable sketch"));
      // Splitting an empty text would give one empty line, so it is turned into no lines at all.
      return SketchContent{text.isEmpty() ? QStringList() : text.split(u'\n')};
    };
    // Only the content is written, so the record's other fields, such as a stored thumbnail path,
    // go out with the same update.
    format.encode = [](Sketch& sketch, const SketchContent& content) { sketch.content = content.serialize(); };
    format.openErrorPrefix = QStringLiteral("Could not open sketch: ");
    format.saveErrorPrefix = QStringLiteral("Error saving sketch: ");
    format.savedMessage = QStringLiteral("Sketch saved");
    format.taskName = QStringLiteral("saving sketch");
    return std::shared_ptr<SketchSession>(new SketchSession(std::move(record), std::move(deps), std::move(format)));
  }

 private:
  using CanvasEditorSession::CanvasEditorSession;
};

SketchContent lines(QStringList lines) { return SketchContent{std::move(lines)}; }

struct Harness : CanvasSessionHarness<SketchSession> {
  explicit Harness(std::optional<QString> content = std::nullopt) : CanvasSessionHarness(Sketch{.content = std::move(content)}) {}
  QStringList sentContents() const {
    QStringList contents;
    // A missing content shows up as "(none)", so it can't pass for an empty text in the
    // comparison.
    for (const auto& sketch : sent) contents << sketch.content.value_or(QStringLiteral("(none)"));
    return contents;
  }
};

TEST(CanvasEditorSession, SavesOneAtATimeAndSendsLaterChangesInOneFollowUp) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> steps;
    QStringList sent;              // stored content of each update, in order
    std::vector<bool> thumbnails;  // force flag of each capture
    QStringList notices;
    bool unsaved = false;
  };
  const Case cases[] = {
      {"three changes within the delay save once, silently",
       [](Harness& h) {
         // Each change restarts the delay. The changes come at 0, 1 and 2.5 seconds, so the save
         // is due at 4.5; a delay counted from the first change would have fired at 2.
         h.session->contentChanged(lines({"a"}));
         h.clock.advance(1s);
         h.session->contentChanged(lines({"a", "b"}));
         h.clock.advance(1500ms);
         h.session->contentChanged(lines({"a", "b", "c"}));
         h.clock.advance(1999ms);
         EXPECT_TRUE(h.session->unsaved());
         EXPECT_TRUE(h.sent.empty());
         h.clock.advance(1ms);
         EXPECT_TRUE(h.session->saving());
         h.settle();
         EXPECT_EQ(h.session->lastSaved(), h.sent.at(0).updatedAt);
       },
       {"a\nb\nc"}, {false}, {}},
      {"a manual save confirms and forces the thumbnail",
       [](Harness& h) {
         // With auto-save off a change starts no timer, so even ten seconds later only the
         // explicit save sends anything.
         h.autoSave = false;
         h.session->contentChanged(lines({"a"}));
         EXPECT_FALSE(h.session->timerRunning());
         h.clock.advance(10s);
         EXPECT_TRUE(h.sent.empty());
         h.session->save(true);
         h.settle();
       },
       {"a"}, {true}, {"Sketch saved"}},
      {"a timer started before auto-save was switched off still saves, once",
       [](Harness& h) {
         // The setting counts when a change arrives, not when the timer fires: "a" is still saved,
         // while "b" starts no timer and stays unsaved.
         h.session->contentChanged(lines({"a"}));
         h.autoSave = false;
         h.clock.advance(2s);
         h.settle();
         h.session->contentChanged(lines({"b"}));
         h.clock.advance(10s);
       },
       {"a"}, {false}, {}, true},
      {"closing within the delay flushes with a forced thumbnail and no timer after",
       [](Harness& h) {
         h.session->contentChanged(lines({"a", "b"}));
         h.session->flushPendingSaves();
         h.session->detach();
         // The forced capture has already been asked for by the flush, before the save is settled,
         // and settling adds no second one.
         EXPECT_EQ(h.thumbnails, std::vector<bool>{true});
         h.settle();
         h.clock.advance(5s);
       },
       {"a\nb"}, {true}, {}},
      {"closing during a save sends the later changes after it",
       [](Harness& h) {
         h.session->contentChanged(lines({"a"}));
         h.session->save(false);
         h.clock.advance(100ms);  // the first save is on its way
         h.session->contentChanged(lines({"d"}));
         h.session->flushPendingSaves();
         h.session->detach();
         // The first settling finishes the save of "a", the second the follow-up with "d". Only
         // the forced capture from closing is expected, none for the save it overtook.
         h.settle();
         h.settle();
       },
       {"a", "d"}, {true}, {}},
      {"a thumbnail path waits for the running save",
       [](Harness& h) {
         h.session->contentChanged(lines({"a"}));
         h.session->save(false);
         h.session->thumbnailStored(QStringLiteral("thumbs/cove.png"));
         h.settle();
         EXPECT_EQ(h.sent.size(), 1u);  // one update in flight at a time
         h.settle();
         EXPECT_EQ(h.sent.back().thumbnailPath, QStringLiteral("thumbs/cove.png"));
       },
       {"a", "a"}, {false}, {}},
      {"a failed save keeps the changes and says so",
       [](Harness& h) {
         // A flush is silent when it succeeds, but a failure is still reported, and the session
         // stays unsaved so that the content isn't taken for stored.
         h.fail = true;
         h.session->contentChanged(lines({"a"}));
         h.session->flushPendingSaves();
         h.settle();
       },
       {}, {true}, {"Error saving sketch: The server is away"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    c.steps(h);
    EXPECT_EQ(h.sentContents(), c.sent);
    EXPECT_EQ(h.thumbnails, c.thumbnails);
    EXPECT_EQ(h.notices, c.notices);
    EXPECT_EQ(h.session->unsaved(), c.unsaved);
    EXPECT_FALSE(h.session->saving());
  }
}

TEST(CanvasEditorSession, UndecodableContentOpensNothingAndIsNeverOverwritten) {
  Harness h(QStringLiteral("{not a sketch"));
  ASSERT_TRUE(h.session->openError());
  EXPECT_EQ(*h.session->openError(), QStringLiteral("Could not open sketch: unreadable sketch"));
  // A change, a manual save, a flush and a new thumbnail path are each tried, since any of them
  // could otherwise replace the stored text that couldn't be read.
  h.session->contentChanged(lines({"a"}));
  h.session->save(true);
  h.session->flushPendingSaves();
  h.session->thumbnailStored(QStringLiteral("thumbs/cove.png"));
  h.clock.advance(10s);
  EXPECT_TRUE(h.sent.empty());
  EXPECT_FALSE(h.session->timerRunning());
}

TEST(CanvasEditorSession, HandedOverRecords) {
  Harness h;  // never saved: no content
  // Getting back the record it already holds is no reload, so the version stays at 0.
  EXPECT_FALSE(h.session->recordHandedOver(h.session->record()));
  EXPECT_EQ(h.session->reloadVersion(), 0);

  Sketch remote = h.session->record();
  remote.content = QStringLiteral("a\nb");
  // The same id with new content replaces the content while nothing is unsaved, and the reload
  // version goes up.
  EXPECT_TRUE(h.session->recordHandedOver(remote));
  EXPECT_EQ(h.session->content().lines.size(), 2);
  EXPECT_EQ(h.session->reloadVersion(), 1);

  h.session->contentChanged(lines({"a", "b", "c", "d", "e"}));  // unsaved: the local content wins
  remote.content = QStringLiteral("a\nb\nc");
  EXPECT_FALSE(h.session->recordHandedOver(remote));
  EXPECT_EQ(h.session->content().lines.size(), 5);

  // A different id means another record was opened: it replaces even unsaved content, and the
  // running timer is stopped so the old lines aren't saved into it.
  Sketch other;
  other.content = QStringLiteral("x");
  EXPECT_TRUE(h.session->recordHandedOver(other));
  EXPECT_FALSE(h.session->unsaved());
  EXPECT_FALSE(h.session->timerRunning());
  EXPECT_EQ(h.session->content().lines, QStringList{"x"});
}

}  // namespace
}  // namespace qv
