/*
 * Drives ScriptEditorController directly, with no widgets, and checks what an edit does to element
 * order, focus, ids and undo history. A test usually builds a small script whose texts equal its
 * ids, calls the controller, then compares the id order, the focused id and the undo depth. The
 * clock stands still, so ids built from its time can be written out in full and collisions can be
 * forced on purpose. Table tests make a new controller for each row, so no row sees the history or
 * focus left by another.
 */
#include "studio/screenplay/script_editor_controller.h"

#include "export/screenplay/script_profile_rules.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "tests/studio/screenplay/script_samples.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::idsOf;

using T = ScriptElementType;

struct El {
  const char* id;
  T type;
};

// The id also serves as the text, so a test can write back an element's present text without
// looking it up: replaceText("a", "a") is an edit without effect.
ScriptDocument idScript(std::initializer_list<El> elements, ScriptFormatProfile profile = ScriptFormatProfile::screen) {
  std::vector<ScriptBlock> blocks;
  for (const El& e : elements) blocks.emplace_back(QString::fromUtf8(e.id), e.type, QString::fromUtf8(e.id));
  return ScriptDocument(profile, std::move(blocks));
}

// Gives a lost focus a printable value, so a comparison fails with a readable message instead of
// reading an empty optional.
QString focusOf(const ScriptEditorController& c) { return c.focusedBlockId().value_or(QStringLiteral("<none>")); }

struct ControllerTest : ::testing::Test {
  // Time moves only when a test advances it, and none here does. Generated ids therefore start
  // with 1700000000123456, and two inserts of one kind want the same id.
  FakeClock clock{Timestamp::fromMicros(1'700'000'000'123'456)};
};

// With no element to act on, moving the focus, cycling the type and inserting after an unknown id
// must pass quietly and leave no undo step. insertBlockAt needs no focus, so it is the way into an
// empty script.
TEST_F(ControllerTest, EmptyDocumentStartsWithoutFocusAndTakesAFirstElement) {
  ScriptEditorController c(idScript({}), clock);
  EXPECT_EQ(c.focusedBlockId(), std::nullopt);
  EXPECT_EQ(c.focusedIndex(), -1);
  c.moveFocus(1);
  c.cycleTypeForward();
  c.insertNewBlockAfter(QStringLiteral("missing"));
  EXPECT_FALSE(c.canUndo());
  c.insertBlockAt(0, T::action);
  ASSERT_EQ(c.document().blocks().size(), 1u);
  EXPECT_EQ(c.document().blocks()[0].id(), "1700000000123456_block");
  EXPECT_EQ(focusOf(c), "1700000000123456_block");
  EXPECT_TRUE(c.canUndo());
}

TEST_F(ControllerTest, MoveFocusWraps) {
  struct Case {
    const char* from;  // nullptr: the focused id names no element any more
    int delta;
    const char* to;
  };
  // The step wraps modulo the three elements: "a" by 7 is index 0 + 7 = 7, which wraps to 1, "b";
  // "b" by -4 is 1 - 4 = -3, which wraps to 0, "a". A lost focus counts as index 0, so +1 gives
  // "b" and -1 gives "c".
  const Case cases[] = {
      {nullptr, 1, "b"}, {nullptr, -1, "c"}, {"c", 1, "a"}, {"a", -1, "c"}, {"a", 7, "b"}, {"b", -4, "a"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.from ? k.from : "lost") + " by " + std::to_string(k.delta));
    ScriptEditorController c(idScript({{"a", T::action}, {"b", T::action}, {"c", T::action}}), clock);
    if (k.from) {
      c.focusBlock(QString::fromUtf8(k.from));
    } else {
      // Replacing the block under a new id leaves the focus on "a", which no longer exists. This
      // edit is also the one undo step expected below for the lost rows; moving the focus adds
      // none.
      c.updateBlock(QStringLiteral("a"), ScriptBlock(QStringLiteral("a2"), T::action));
      ASSERT_EQ(c.focusedIndex(), -1);
    }
    c.moveFocus(k.delta);
    EXPECT_EQ(focusOf(c), QString::fromUtf8(k.to));
    EXPECT_EQ(c.undoDepth(), k.from ? 0u : 1u);
  }
}

// Covers the same text, the same type, unknown ids, moves past either end and a move by zero.
// Focus changes belong here too: they alter no document, so undo must not stop at them.
TEST_F(ControllerTest, ChangesWithoutEffectTakeNoSnapshot) {
  ScriptEditorController c(idScript({{"a", T::shot}, {"b", T::action}}), clock);
  c.replaceText(QStringLiteral("a"), QStringLiteral("a"));
  c.changeType(QStringLiteral("a"), T::shot);
  c.replaceText(QStringLiteral("zz"), QStringLiteral("text"));
  c.moveBlock(QStringLiteral("a"), -1);
  c.moveBlock(QStringLiteral("b"), 1);
  c.moveBlock(QStringLiteral("a"), 0);
  c.duplicateBlock(QStringLiteral("zz"));
  c.removeBlock(QStringLiteral("zz"));
  c.focusBlock(QStringLiteral("b"));
  // Wraps from the last element "b" to "a", which shows that the focus did move although no step
  // was taken.
  c.moveFocus(1);
  EXPECT_FALSE(c.canUndo());
  EXPECT_EQ(focusOf(c), "a");

  // An equal block still counts as an edit.
  c.updateBlock(QStringLiteral("a"), c.document().blocks()[0]);
  EXPECT_TRUE(c.canUndo());
}

TEST_F(ControllerTest, KeepsTheLatestHundredStepsAndRedoIsClearedByANewChange) {
  ScriptEditorController c(idScript({{"a", T::action}}), clock);
  // The text starts as "a" and becomes "1" to "101", one more change than the history holds. The
  // snapshot with "a" drops out, so a hundred undos end at "1".
  for (int i = 1; i <= 101; ++i) c.replaceText(QStringLiteral("a"), QString::number(i));
  EXPECT_EQ(c.undoDepth(), 100u);
  int undone = 0;
  while (c.canUndo()) {
    c.undo();
    ++undone;
  }
  EXPECT_EQ(undone, 100);
  // The first change is beyond the history.
  EXPECT_EQ(c.document().blocks()[0].text(), "1");

  c.redo();
  EXPECT_EQ(c.document().blocks()[0].text(), "2");
  EXPECT_TRUE(c.canRedo());
  // At this point 99 undone steps could still be redone. They belong to a line of edits that this
  // change leaves, so they must go.
  c.changeType(QStringLiteral("a"), T::shot);
  EXPECT_FALSE(c.canRedo());
}

TEST_F(ControllerTest, UndoRestoresDocumentAndFocusAndRedoGivesThemBack) {
  ScriptEditorController c(idScript({{"a", T::character}, {"b", T::action}}), clock);
  // A copy of the whole document, so the edits that follow cannot alter what it is compared with.
  const ScriptDocument before = c.document();
  c.insertNewBlockAfter(QStringLiteral("a"));
  const ScriptDocument after = c.document();
  EXPECT_EQ(focusOf(c), "a-next");
  c.undo();
  EXPECT_EQ(c.document(), before);
  EXPECT_EQ(focusOf(c), "a");
  c.redo();
  EXPECT_EQ(c.document(), after);
  EXPECT_EQ(focusOf(c), "a-next");
}

TEST_F(ControllerTest, NewElementsAndFocusAfterEachOperation) {
  struct Case {
    const char* what;
    ScriptFormatProfile profile;
    std::function<void(ScriptEditorController&)> act;
    QStringList ids;
    const char* focus;
  };
  const auto screen = ScriptFormatProfile::screen;
  // Positions out of range are clamped: -5 becomes the front and 1000 the end. After a removal the
  // focus goes to the element now at the removed index, or to the new last one: removing "c" at
  // index 2 leaves two elements, so "b" at index 1 gets it.
  const Case cases[] = {
      {"insert at -5", screen, [](auto& c) { c.insertBlockAt(-5, T::shot); },
       {"1700000000123456_block", "a", "b", "c"}, "1700000000123456_block"},
      {"insert at 1000", screen, [](auto& c) { c.insertBlockAt(1000, T::shot); },
       {"a", "b", "c", "1700000000123456_block"}, "1700000000123456_block"},
      {"duplicate", screen, [](auto& c) { c.duplicateBlock(QStringLiteral("b")); },
       {"a", "b", "1700000000123456_duplicate", "c"}, "1700000000123456_duplicate"},
      {"remove last", screen, [](auto& c) { c.removeBlock(QStringLiteral("c")); }, {"a", "b"}, "b"},
      {"remove middle", screen, [](auto& c) { c.removeBlock(QStringLiteral("b")); }, {"a", "c"}, "c"},
      {"move down", screen, [](auto& c) { c.moveBlock(QStringLiteral("a"), 2); }, {"b", "c", "a"}, "a"},
      {"move up", screen, [](auto& c) { c.moveBlock(QStringLiteral("c"), -1); }, {"a", "c", "b"}, "c"},
      // The same new-element command twice, and two inserts in one microsecond, never share an id.
      {"next twice", screen,
       [](auto& c) {
         // Both calls insert directly after "a", so the newer element stands before the older one.
         // "a-next" is taken the second time, hence the suffix -2.
         c.insertNewBlockAfter(QStringLiteral("a"));
         c.insertNewBlockAfter(QStringLiteral("a"));
       },
       {"a", "a-next-2", "a-next", "b", "c"}, "a-next-2"},
      {"insert twice", screen,
       [](auto& c) {
         // The clock gives both inserts the same base id and the second gets -2. It also stands
         // first, because it was put at index 0 after the other.
         c.insertBlockAt(0, T::action);
         c.insertBlockAt(0, T::action);
         c.duplicateBlock(QStringLiteral("c"));
         c.duplicateBlock(QStringLiteral("c"));
       },
       {"1700000000123456_block-2", "1700000000123456_block", "a", "b", "c", "1700000000123456_duplicate-2",
        "1700000000123456_duplicate"},
       "1700000000123456_duplicate-2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScriptEditorController c(idScript({{"a", T::character}, {"b", T::dialogue}, {"c", T::action}}, k.profile), clock);
    k.act(c);
    EXPECT_EQ(idsOf(c), k.ids);
    EXPECT_EQ(focusOf(c), QString::fromUtf8(k.focus));
  }
}

TEST_F(ControllerTest, TextEditsReachTheRightElementAfterIdCollisions) {
  ScriptEditorController c(idScript({{"a", T::character}}), clock);
  c.insertNewBlockAfter(QStringLiteral("a"));
  c.focusBlock(QStringLiteral("a"));
  c.insertNewBlockAfter(QStringLiteral("a"));
  // The newest element sits at index 1 and the earlier one at index 2. Edits find their target by
  // id, so a shared id would let this text land in the wrong element.
  c.replaceText(*c.focusedBlockId(), QStringLiteral("Second"));
  EXPECT_EQ(c.document().blocks()[1].text(), "Second");
  EXPECT_EQ(c.document().blocks()[2].text(), "");
}

// The type of the new element depends on the one before it: a character is followed by dialogue,
// and dialogue by action. The new element starts empty whatever its neighbour held.
TEST_F(ControllerTest, NewElementTypeFollowsTheProfileRules) {
  struct Case {
    ScriptFormatProfile profile;
    T from;
    T inserted;
  };
  const Case cases[] = {
      {ScriptFormatProfile::screen, T::character, T::dialogue},
      {ScriptFormatProfile::screen, T::dialogue, T::action},
      {ScriptFormatProfile::screen, T::parenthetical, T::dialogue},
      {ScriptFormatProfile::stage, T::character, T::dialogue},
      {ScriptFormatProfile::stage, T::dialogue, T::action},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(toString(k.from).toStdString());
    ScriptEditorController c(ScriptDocument(k.profile, {ScriptBlock(QStringLiteral("x"), k.from)}), clock);
    c.insertNewBlockAfter(QStringLiteral("x"));
    EXPECT_EQ(c.document().blocks()[1].type(), k.inserted);
    EXPECT_TRUE(c.document().blocks()[1].text().isEmpty());
  }
}

TEST_F(ControllerTest, TabCycleChangesTheFocusedElementOnly) {
  struct Case {
    ScriptFormatProfile profile;
    T from;
    bool forward;
    T to;
  };
  // The two screen rows cross the ends of the cycle in both directions: forward from centeredText
  // comes sceneHeading, and backward from sceneHeading comes centeredText.
  const Case cases[] = {
      {ScriptFormatProfile::stage, T::shot, true, T::act},
      {ScriptFormatProfile::screen, T::centeredText, true, T::sceneHeading},
      {ScriptFormatProfile::screen, T::sceneHeading, false, T::centeredText},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(toString(k.from).toStdString());
    Json meta = Json::object();
    // Metadata has to survive a change of type just as the text does, so one entry is planted here
    // and read back afterwards.
    meta["synopsis"] = "kept";
    ScriptEditorController c(
        ScriptDocument(k.profile, {ScriptBlock(QStringLiteral("x"), k.from, QStringLiteral("Words"), meta),
                                   ScriptBlock(QStringLiteral("y"), T::action)}),
        clock);
    k.forward ? c.cycleTypeForward() : c.cycleTypeBackward();
    EXPECT_EQ(c.document().blocks()[0].type(), k.to);
    EXPECT_EQ(c.document().blocks()[0].text(), "Words");
    EXPECT_EQ(c.document().blocks()[0].metadata().at("synopsis"), "kept");
    EXPECT_EQ(c.document().blocks()[1].type(), T::action);
  }
}

TEST_F(ControllerTest, RemovingTheOnlyElementLeavesNoFocus) {
  ScriptEditorController c(idScript({{"a", T::action}}), clock);
  c.removeBlock(QStringLiteral("a"));
  EXPECT_EQ(c.focusedBlockId(), std::nullopt);
  // Without a focus this does nothing, so the depth stays at the one step taken by the removal.
  c.cycleTypeForward();
  EXPECT_EQ(c.undoDepth(), 1u);
}

TEST_F(ControllerTest, MovesWholeScenes) {
  struct Case {
    const char* what;
    const char* id;
    int to;
    QStringList order;  // empty: nothing moves and no step is taken
  };
  // A scene is its heading and what follows up to the next heading; "pre" stands before the first
  // heading and stays put. The target index counts the scenes left once the moved one is taken
  // out: for "A to 1" B and C remain, and A goes between them. The highest valid target is thus 2,
  // and 3 is refused.
  const Case cases[] = {
      {"B to 0", "B", 0, {"pre", "B", "b1", "A", "a1", "a2", "C", "c1"}},
      {"A to 1", "A", 1, {"pre", "B", "b1", "A", "a1", "a2", "C", "c1"}},
      {"A to 2", "A", 2, {"pre", "B", "b1", "C", "c1", "A", "a1", "a2"}},
      {"C to 0", "C", 0, {"pre", "C", "c1", "A", "a1", "a2", "B", "b1"}},
      {"C to 1", "C", 1, {"pre", "A", "a1", "a2", "C", "c1", "B", "b1"}},
      {"A to 0", "A", 0, {}},
      {"A to 3", "A", 3, {}},
      {"A to -1", "A", -1, {}},
      {"dialogue id", "a1", 1, {}},
      {"unknown id", "Z", 1, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScriptEditorController c(idScript({{"pre", T::action},
                                       {"A", T::sceneHeading},
                                       {"a1", T::dialogue},
                                       {"a2", T::action},
                                       {"B", T::sceneHeading},
                                       {"b1", T::action},
                                       {"C", T::sceneHeading},
                                       {"c1", T::action}}),
                             clock);
    const QStringList before = idsOf(c);
    c.moveScene(QString::fromUtf8(k.id), k.to);
    if (k.order.isEmpty()) {
      EXPECT_EQ(idsOf(c), before);
      EXPECT_FALSE(c.canUndo());
      EXPECT_EQ(focusOf(c), "pre");
    } else {
      EXPECT_EQ(idsOf(c), k.order);
      EXPECT_EQ(focusOf(c), QString::fromUtf8(k.id));
      // One undo brings back the whole scene, so a move of several elements is a single step.
      c.undo();
      EXPECT_EQ(idsOf(c), before);
    }
  }
}

// An act heading and a scene heading each begin a unit of their own. An act does not carry its
// scenes along: moving "I" leaves "s1" and "d" behind.
TEST_F(ControllerTest, ActsAndScenesMoveAlikeInAStagePlay) {
  ScriptEditorController c(idScript({{"I", T::act}, {"s1", T::scene}, {"d", T::dialogue}, {"s2", T::scene}},
                                    ScriptFormatProfile::stage),
                           clock);
  c.moveScene(QStringLiteral("s2"), 0);
  EXPECT_EQ(idsOf(c), (QStringList{"s2", "I", "s1", "d"}));
  c.moveScene(QStringLiteral("I"), 2);
  EXPECT_EQ(idsOf(c), (QStringList{"s2", "s1", "d", "I"}));
}

}  // namespace
}  // namespace qv
