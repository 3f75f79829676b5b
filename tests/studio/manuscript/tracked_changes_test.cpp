// Tracked changes in a manuscript editor: local edits become author marks, the marks list as changes,
// and accepting or rejecting them edits and saves the scene.

#include "platform/json/json.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_attributes.h"
#include "platform/richtext/tracked_changes.h"
#include "studio/manuscript/writing_tool_editor_access_install.h"
#include "studio/writing_panels/writing_tool_editor_access.h"
#include "tests/studio/manuscript/world_node_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace qv::test {
namespace {

// The pen name the fixture puts in the profile by default, and so the author expected on marks
// made under tracking.
const QString kPen = QStringLiteral("Mira Vale");

Attributes attrs(const char* json) { return Attributes(parseJson(QByteArray(json))); }
// A mark is an ordinary text attribute whose value is the author's name; these two build the
// insertion and the deletion form.
Attributes insertedBy(const QString& author) { return Attributes().with(kTrackedInsertAttribute, author.toStdString()); }
Attributes deletedBy(const QString& author) { return Attributes().with(kTrackedDeleteAttribute, author.toStdString()); }

struct TrackingFixture : EditorFixture {
  // The profile and the stored text are set here, before an editor is opened, so the editor loads
  // exactly this document.
  explicit TrackingFixture(const QString& stored = storedText(QStringLiteral("Hello")), bool penName = true) {
    if (penName) appContext->penName = kPen;
    tree.editElsewhere(kSceneId.toString(), stored);
  }
  // Runs while the base fixture is still whole, since a derived destructor comes before that of
  // its base.
  ~TrackingFixture() { quiesce(*this); }
  DocumentEditor& openTracking(bool track = true) {
    DocumentEditorConfig c = config(kSceneId);
    c.trackChanges = track;
    return open(std::move(c));
  }
  static RichTextEditor& controller(DocumentEditor& e) { return *e.state().controllerFor(kSceneId); }
  // A local edit, then the turn in which its marks are written.
  static void edit(DocumentEditor& e, const Delta& change) {
    // The revision is the sign that the edit has been recorded. It is read before the edit,
    // because a value read afterwards could already include the rise being waited for. A failure
    // returns from this helper, and the calling test goes on.
    const int before = e.state().revision();
    controller(e).compose(change, ChangeSource::User);
    ASSERT_TRUE(pumpUntil([&] { return e.state().revision() > before; })) << "the edit was not recorded";
  }
  static QString text(DocumentEditor& e) { return plainText(controller(e).delta()); }
};

// The rewrite itself, on documents: what each kind of edit leaves behind.
TEST(TrackingDeltaTest, RewritesEditsIntoMarks) {
  const Delta hello = Delta().insert(QStringLiteral("Hello\n"));
  struct Row {
    const char* name;
    Delta before;
    Delta change;
    Delta after;  // the document once the edit and its rewrite are applied
  };
  // The rows rest on three rules. Typed text keeps its formatting but takes the current author's
  // mark, even over a mark of someone else. Removed text is put back with a deletion mark and
  // nothing else. When both happen at one spot, the new text stands first: "Hello" with "ell"
  // typed over by "a" becomes H, a, ell, o.
  const std::vector<Row> rows{
      {"typed text keeps its own attributes and gains the mark", hello,
       Delta().retain(2).insert(QStringLiteral("abc"), attrs(R"({"bold":true,"tracked-insert":"Other"})")),
       Delta()
           .insert(QStringLiteral("He"))
           .insert(QStringLiteral("abc"), attrs(R"({"bold":true,"tracked-insert":"Mira Vale"})"))
           .insert(QStringLiteral("llo\n"))},
      {"deleted bold text comes back plain, carrying only the deletion mark",
       Delta().insert(QStringLiteral("He")).insert(QStringLiteral("ll"), attrs(R"({"bold":true})")).insert(QStringLiteral("o\n")),
       Delta().retain(2).remove(2),
       Delta().insert(QStringLiteral("He")).insert(QStringLiteral("ll"), deletedBy(kPen)).insert(QStringLiteral("o\n"))},
      {"typing over a selection: the new text marked inserted, then the old marked deleted", hello,
       Delta().retain(1).insert(QStringLiteral("a")).remove(3),
       Delta()
           .insert(QStringLiteral("H"))
           .insert(QStringLiteral("a"), insertedBy(kPen))
           .insert(QStringLiteral("ell"), deletedBy(kPen))
           .insert(QStringLiteral("o\n"))},
      {"a deleted embed returns as the replacement character",
       Delta().insert(QStringLiteral("A")).insert(Embed(parseJson(R"({"image":"x.png"})"))).insert(QStringLiteral("B\n")),
       Delta().retain(1).remove(1),
       Delta().insert(QStringLiteral("A")).insert(QString(QChar(0xFFFC)), deletedBy(kPen)).insert(QStringLiteral("B\n"))},
      {"an insertion deleted again is re-marked as a deletion by the one deleting",
       Delta().insert(QStringLiteral("ab"), insertedBy(QStringLiteral("Other"))).insert(QStringLiteral("\n")),
       Delta().remove(2),
       Delta().insert(QStringLiteral("ab"), deletedBy(kPen)).insert(QStringLiteral("\n"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Delta afterChange = row.before.compose(row.change);
    // A remove operation carries just a length, so the rewrite needs the document from before the
    // edit to know what to put back. Its result applies on top of the edit: in the second row the
    // edit leaves "Heo", and the marks insert "ll" again at 2.
    const Delta marks = toTrackingDelta(row.change, row.before, kPen);
    ASSERT_FALSE(marks.isEmpty());
    EXPECT_EQ(writeQuillDocument(afterChange.compose(marks)), writeQuillDocument(row.after));
  }
  // Formatting alone records nothing.
  EXPECT_TRUE(toTrackingDelta(Delta().retain(5, attrs(R"({"bold":true})")), hello, kPen).isEmpty());
}

TEST(TrackingDeltaTest, ListsRunsByKindAndAuthor) {
  const QString ann = QStringLiteral("Ann");
  const QString bo = QStringLiteral("Bo");
  struct Row {
    const char* name;
    Delta document;
    std::vector<TrackedChange> expected;
  };
  // The fields are offset, length, whether it is an insertion, author and text. Neighbouring runs
  // join when kind and author agree, whatever other formatting they have: 4, 3 and 6 units make
  // one change of 13. Text with both marks counts as an insertion by the inserting author, and "x"
  // and "z" stay apart because the deletion lies between them.
  const std::vector<Row> rows{
      {"two adjacent insertions by different authors are two changes",
       Delta().insert(QStringLiteral("ab"), insertedBy(ann)).insert(QStringLiteral("cd"), insertedBy(bo)).insert(QStringLiteral("\n")),
       {{0, 2, true, ann, QStringLiteral("ab")}, {2, 2, true, bo, QStringLiteral("cd")}}},
      {"a bold word inside an insertion keeps it one change",
       Delta()
           .insert(QStringLiteral("one "), insertedBy(ann))
           .insert(QStringLiteral("two"), insertedBy(ann).with("bold", true))
           .insert(QStringLiteral(" three"), insertedBy(ann))
           .insert(QStringLiteral("\n")),
       {{0, 13, true, ann, QStringLiteral("one two three")}}},
      {"an insertion next to a deletion by the same author is two changes; both marks count as insertion",
       Delta()
           .insert(QStringLiteral("x"), insertedBy(ann))
           .insert(QStringLiteral("y"), deletedBy(ann))
           .insert(QStringLiteral("z"), insertedBy(ann).with(kTrackedDeleteAttribute, "Bo"))
           .insert(QStringLiteral("\n")),
       {{0, 1, true, ann, QStringLiteral("x")}, {1, 1, false, ann, QStringLiteral("y")}, {2, 1, true, ann, QStringLiteral("z")}}},
      {"a mark without text lists the empty author",
       Delta().insert(QStringLiteral("q"), Attributes().with(kTrackedInsertAttribute, "")).insert(QStringLiteral("\n")),
       {{0, 1, true, QString(), QStringLiteral("q")}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(listTrackedChanges(row.document), row.expected);
  }
}

TEST(TrackingDeltaTest, AuthorColours) {
  // The palette index is the 32-bit FNV-1a hash of the name's UTF-8 bytes modulo 6, the same in every
  // process; a change of hash recolours every author's marks, so the table pins it.
  EXPECT_EQ(DocumentEditorState::authorColor(QString()).rgba(), 0xFF2E7D32u);
  // Between them the names reach all six indexes. "Mira Vale" and "Q" both land on 2: with six
  // colours, different authors can share one.
  const std::pair<const char*, QRgb> cases[] = {
      {"Author", 0xFF2E7D32},        // 0x958fc776 % 6 = 0
      {"Suri Vance", 0xFF1565C0},    // % 6 = 1
      {"Mira Vale", 0xFF6A1B9A},     // 0x4b34f04c % 6 = 2
      {"Q", 0xFF6A1B9A},             // 0xd40c0ffc % 6 = 2
      {"Oona Pell", 0xFFBF360C},     // 0x724adb25 % 6 = 3
      {"Tobin Ashe", 0xFF00695C},    // 0x20a69f4c % 6 = 4
      {"Zo\u00eb Brandt", 0xFF4527A0},  // UTF-8 bytes, not UTF-16 units: 0xc7351a27 % 6 = 5
  };
  for (const auto& [name, colour] : cases) {
    EXPECT_EQ(DocumentEditorState::authorColor(QString::fromUtf8(name)).rgba(), colour) << name;
  }
}

// Holds nothing, because the tests create their own TrackingFixture. That lets them choose the
// stored text and start afresh inside a loop.
class TrackedChangesTest : public ::testing::Test {};

TEST_F(TrackedChangesTest, TypingAndDeletingUnderTrackingLeaveMarks) {
  TrackingFixture f;
  DocumentEditor& e = f.openTracking();
  TrackingFixture::edit(e, Delta().retain(2).insert(QStringLiteral("abc")));
  EXPECT_EQ(TrackingFixture::text(e), QStringLiteral("Heabcllo\n"));
  const auto inserted = e.state().getTrackedChanges(kSceneId);
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0], (TrackedChange{2, 3, true, kPen, QStringLiteral("abc")}));
  // The typed text is an edit like any other: the scene is dirty and saves after the pause.
  EXPECT_TRUE(e.state().isDirty(kSceneId));
  // Moves the fixture's clock past the autosave pause, so the test need not wait in real time.
  f.clock.advance(std::chrono::seconds(2));
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1; }));
  EXPECT_TRUE(f.lastSavedContent().contains(QStringLiteral(R"("tracked-insert":"Mira Vale")")));
  EXPECT_TRUE(EditorFixture::settled(e));
}

TEST_F(TrackedChangesTest, AcceptingAndRejectingADeletion) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "reject");
    TrackingFixture f;
    DocumentEditor& e = f.openTracking();
    // Removes the two units "ll" at offset 2. The rewrite puts them back with a mark, so the
    // document keeps its length until the deletion is accepted.
    TrackingFixture::edit(e, Delta().retain(2).remove(2));
    EXPECT_EQ(TrackingFixture::text(e), QStringLiteral("Hello\n")) << "no key press removes text";
    const auto changes = e.state().getTrackedChanges(kSceneId);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (TrackedChange{2, 2, false, kPen, QStringLiteral("ll")}));
    const int savesBefore = f.saves();
    const int revision = e.state().revision();
    if (accept)
      e.state().acceptChange(kSceneId, changes[0]);
    else
      e.state().rejectChange(kSceneId, changes[0]);
    EXPECT_EQ(TrackingFixture::text(e), accept ? QStringLiteral("Heo\n") : QStringLiteral("Hello\n"));
    EXPECT_TRUE(e.state().getTrackedChanges(kSceneId).empty());
    EXPECT_EQ(e.state().revision(), revision + 1);
    // Saved at once, without waiting for the autosave delay.
    ASSERT_TRUE(pumpUntil([&] { return f.saves() == savesBefore + 1; }));
    EXPECT_EQ(f.lastSavedContent(), storedText(accept ? QStringLiteral("Heo") : QStringLiteral("Hello")));
    EXPECT_TRUE(EditorFixture::settled(e));
  }
}

TEST_F(TrackedChangesTest, AuthorNames) {
  struct Row {
    const char* name;
    std::function<void(TrackingFixture&)> profile;
    QString expected;
  };
  // An absent pen name falls back to "Author", whereas an empty one counts as given and is
  // recorded as it is.
  const std::vector<Row> rows{
      {"no pen name records Author", [](TrackingFixture& f) { f.appContext->penName.reset(); }, QStringLiteral("Author")},
      {"no profile records Author", [](TrackingFixture& f) { f.appContext.reset(); }, QStringLiteral("Author")},
      {"an empty pen name is kept", [](TrackingFixture& f) { f.appContext->penName = QString(); }, QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TrackingFixture f;
    DocumentEditor& e = f.openTracking();
    // The profile changes after the editor is open, so the expected names hold only if the author
    // is looked up when the edit is marked and not when the editor is created.
    row.profile(f);
    TrackingFixture::edit(e, Delta().retain(5).insert(QStringLiteral("!")));
    const auto changes = e.state().getTrackedChanges(kSceneId);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].author, row.expected);
  }
}

TEST_F(TrackedChangesTest, FormattingAloneLeavesNoMarkButBumpsRevision) {
  TrackingFixture f;
  DocumentEditor& e = f.openTracking();
  // The helper waits for a higher revision, so its success already shows that formatting is
  // recorded as an edit; the checks after it show that no mark came with it.
  TrackingFixture::edit(e, Delta().retain(5, attrs(R"({"bold":true})")));
  EXPECT_TRUE(e.state().getTrackedChanges(kSceneId).empty());
  EXPECT_EQ(writeQuillDocument(TrackingFixture::controller(e).delta()),
            QStringLiteral(R"([{"insert":"Hello","attributes":{"bold":true}},{"insert":"\n"}])"));
}

TEST_F(TrackedChangesTest, AcceptAllEqualsOneByOneFromTheEnd) {
  // In this text "upon " lies at 5 to 10 and "there " at 17 to 23. One is an insertion and the
  // other a deletion, so accepting drops "there " and rejecting drops "upon ".
  const QString stored = writeQuillDocument(Delta()
                                                .insert(QStringLiteral("Once "))
                                                .insert(QStringLiteral("upon "), insertedBy(kPen))
                                                .insert(QStringLiteral("a time "))
                                                .insert(QStringLiteral("there "), deletedBy(QStringLiteral("Tobin Ashe")))
                                                .insert(QStringLiteral("was\n")));
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "reject");
    TrackingFixture all(stored);
    DocumentEditor& a = all.openTracking();
    const int savesBefore = all.saves();
    if (accept)
      a.state().acceptAllChanges(kSceneId);
    else
      a.state().rejectAllChanges(kSceneId);
    TrackingFixture single(stored);
    DocumentEditor& s = single.openTracking();
    auto changes = s.state().getTrackedChanges(kSceneId);
    ASSERT_EQ(changes.size(), 2u);
    // The list is taken once, so the order matters. From the end, a decision moves nothing that
    // lies before it. From the front, rejecting "upon " would remove five units and shift "there "
    // from 17 to 12, and the listed change would no longer fit its place.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
      if (accept)
        s.state().acceptChange(kSceneId, *it);
      else
        s.state().rejectChange(kSceneId, *it);
    }
    EXPECT_EQ(writeQuillDocument(TrackingFixture::controller(a).delta()),
              writeQuillDocument(TrackingFixture::controller(s).delta()));
    EXPECT_EQ(TrackingFixture::text(a), accept ? QStringLiteral("Once upon a time was\n") : QStringLiteral("Once a time there was\n"));
    // Waiting for the count alone could stop while the save is still running; once it is done, the
    // count is checked again so that a second save would show.
    ASSERT_TRUE(pumpUntil([&] { return all.saves() == savesBefore + 1 && !a.state().isSaving(kSceneId); }));
    ASSERT_TRUE(EditorFixture::savesDone(a));
    EXPECT_EQ(all.saves(), savesBefore + 1) << "accepting everything saves once";
    EXPECT_TRUE(EditorFixture::settled(s));
  }
}

// With nothing to accept, the text is stored as it was, and the command still leads to a save.
TEST_F(TrackedChangesTest, AcceptAllWithoutMarksStillSavesOnce) {
  TrackingFixture f;
  DocumentEditor& e = f.openTracking();
  e.state().acceptAllChanges(kSceneId);
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1 && !e.state().isSaving(kSceneId); }));
  EXPECT_EQ(f.lastSavedContent(), storedText(QStringLiteral("Hello")));
}

TEST_F(TrackedChangesTest, UntrackedEditorListsAndAcceptsStoredMarks) {
  const QString stored =
      writeQuillDocument(Delta().insert(QStringLiteral("Hi ")).insert(QStringLiteral("there"), insertedBy(QStringLiteral("Tobin Ashe"))).insert(QStringLiteral("\n")));
  TrackingFixture f(stored);
  // Tracking decides whether new edits are marked, not whether marks already in the text can be
  // listed or accepted.
  DocumentEditor& e = f.openTracking(/*track=*/false);
  // Edits of an untracked editor leave no marks.
  TrackingFixture::controller(e).compose(Delta().insert(QStringLiteral("Oh, ")), ChangeSource::User);
  // Gives a deferred rewrite its turn, so that the absence of a new mark means something.
  flushEvents();
  auto changes = e.state().getTrackedChanges(kSceneId);
  ASSERT_EQ(changes.size(), 1u);
  // The word began at 3; the four units typed in front move it to 7.
  EXPECT_EQ(changes[0], (TrackedChange{7, 5, true, QStringLiteral("Tobin Ashe"), QStringLiteral("there")}));
  e.state().acceptChange(kSceneId, changes[0]);
  EXPECT_EQ(writeQuillDocument(TrackingFixture::controller(e).delta()), storedText(QStringLiteral("Oh, Hi there")));
  EXPECT_TRUE(pumpUntil([&] { return f.saves() == 1; }));
  EXPECT_TRUE(EditorFixture::settled(e));
}

TEST_F(TrackedChangesTest, ReadOnlyEditorChangesNothing) {
  const QString stored =
      writeQuillDocument(Delta().insert(QStringLiteral("ab"), insertedBy(kPen)).insert(QStringLiteral("\n")));
  TrackingFixture f(stored);
  DocumentEditorConfig c = f.config(kSceneId);
  c.readOnly = true;
  DocumentEditor& e = f.open(std::move(c));
  // Marks are still listed in a read-only editor. The two calls that follow would otherwise delete
  // "ab" or clear its mark, yet they must leave text, marks and dirty state as they were.
  const auto changes = e.state().getTrackedChanges(kSceneId);
  ASSERT_EQ(changes.size(), 1u);
  e.state().rejectChange(kSceneId, changes[0]);
  e.state().acceptAllChanges(kSceneId);
  EXPECT_EQ(writeQuillDocument(TrackingFixture::controller(e).delta()), stored);
  EXPECT_FALSE(e.state().isDirty(kSceneId));
}

// A change listed before a later edit must not be applied where it no longer fits: accepting a stale
// deletion would remove whatever text now sits at its old offset.
TEST_F(TrackedChangesTest, StaleAcceptIsRefused) {
  TrackingFixture f;
  DocumentEditor& e = f.openTracking();
  TrackingFixture::edit(e, Delta().retain(2).remove(2));
  const auto listed = e.state().getTrackedChanges(kSceneId);
  ASSERT_EQ(listed.size(), 1u);
  // Three units go in at the front, so "ll" is now at 5 while the listed change still says 2.
  // Offset 2 with length 2 now covers the blank and the "H", which is what a blind accept would
  // delete.
  TrackingFixture::edit(e, Delta().insert(QStringLiteral("Oh ")));
  const QString before = writeQuillDocument(TrackingFixture::controller(e).delta());
  const int revision = e.state().revision();
  const int saves = f.saves();
  e.state().acceptChange(kSceneId, listed[0]);
  EXPECT_EQ(writeQuillDocument(TrackingFixture::controller(e).delta()), before);
  EXPECT_EQ(e.state().revision(), revision + 1) << "the panel is told to list afresh";
  // Waits on saves before comparing, so that one started by the refused change would be counted.
  ASSERT_TRUE(EditorFixture::savesDone(e));
  EXPECT_EQ(f.saves(), saves);
  // The fresh list still holds the deletion, now further right, and accepting that works.
  const auto fresh = e.state().getTrackedChanges(kSceneId);
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(fresh[1], (TrackedChange{5, 2, false, kPen, QStringLiteral("ll")}));
  e.state().acceptChange(kSceneId, fresh[1]);
  EXPECT_EQ(TrackingFixture::text(e), QStringLiteral("Oh Heo\n"));
  EXPECT_TRUE(pumpUntil([&] { return f.saves() == 1; }));
  EXPECT_TRUE(EditorFixture::settled(e));
}

// The writing rail's badge counts the changes the editor lists.
TEST_F(TrackedChangesTest, RailCountsTheListedChanges) {
  TrackingFixture f;
  DocumentEditor& e = f.openTracking();
  const WritingToolEditorAccess access = manuscriptWritingToolEditorAccess();
  EXPECT_EQ(access.trackedChangeCount(&e.state(), kSceneId), 0);
  // After the new words two units are kept and the third, an "l", is removed, all in one edit.
  // That makes one insertion and one deletion, hence a count of 2.
  TrackingFixture::edit(e, Delta().insert(QStringLiteral("Oh ")).retain(2).remove(1));
  EXPECT_EQ(access.trackedChangeCount(&e.state(), kSceneId), 2);
  EXPECT_EQ(access.trackedChangeCount(&e.state(), std::nullopt), 0);
}

// The rewrite waits for the next turn; edits made before it runs still get their marks in place.
TEST_F(TrackedChangesTest, EditsBeforeTheRewriteRunsAreAllMarked) {
  TrackingFixture f;
  DocumentEditor& e = f.openTracking();
  RichTextEditor& c = TrackingFixture::controller(e);
  // These go to the controller directly, because the edit helper would pump events and let the
  // rewrite run between them.
  c.compose(Delta().retain(5).insert(QStringLiteral("!")), ChangeSource::User);
  c.compose(Delta().insert(QStringLiteral("Oh ")), ChangeSource::User);
  c.compose(Delta().retain(3).remove(1), ChangeSource::User);
  ASSERT_TRUE(pumpUntil([&] { return e.state().revision() >= 4; }));  // the load, then three edits
  // The "!" was typed at 5 and moved to 8 by the three units of "Oh ". The removed "H" comes back
  // at 3, so it shifts nothing in the end. A rewrite that used the offsets from the moment of
  // typing would mark the wrong text.
  EXPECT_EQ(e.state().getTrackedChanges(kSceneId),
            (std::vector<TrackedChange>{{0, 3, true, kPen, QStringLiteral("Oh ")},
                                        {3, 1, false, kPen, QStringLiteral("H")},
                                        {8, 1, true, kPen, QStringLiteral("!")}}));
  EXPECT_EQ(TrackingFixture::text(e), QStringLiteral("Oh Hello!\n"));
}

}  // namespace
}  // namespace qv::test
