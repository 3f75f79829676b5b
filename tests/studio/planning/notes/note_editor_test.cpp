// The note editor's auto-save on the fake clock: its states, typing during a save and closing during
// a save.

#include "platform/async/fake_clock.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/planning/notes/note_editor.h"
#include "studio/providers/auto_save_delay_notifier.h"
#include "studio/services/thumbnail_service.h"
#include "tests/studio/planning/tasks/planning_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

using Status = NoteEditor::SaveStatus;

// A planning fixture with one note on the server double. Thumbnail uploads end in a counter, so a
// test can tell that a save went on to take a picture. The same note is kept in `note`, and open()
// builds the editor from it, so editor and server start from equal content.
struct NoteFixture : PlanningFixture {
  int uploads = 0;
  Note note{};

  explicit NoteFixture(std::optional<QString> content = std::nullopt) {
    // The upload callback captures this fixture, so the fixture has to outlive any editor that can
    // still upload. The override is registered before restart().
    extraOverrides.push_back(thumbnailServiceProvider.overrideWithValue(std::make_shared<ThumbnailService>(
        clock, [this](QByteArray, QString) -> QCoro::Task<QString> {
          ++uploads;
          co_return QStringLiteral("thumbs/note.png");
        })));
    restart();
    note.projectId = kProjectId;
    note.name = QStringLiteral("Harbour clues");
    note.content = content;
    note.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    planning.setNotes({PlanningServer::json(note)});
  }

  NoteEditor* open() {
    // The shown window is passed in as the parent, so an editor that a test does not delete goes
    // with the window. A test may also delete it earlier, since a QObject leaves its parent when
    // it is destroyed.
    auto* editor = new NoteEditor(ref(), note, QStringLiteral("note:") + note.id.toString(), nullptr, &window);
    editor->resize(800, 600);
    editor->show();
    return editor;
  }

  static void type(NoteEditor* editor, const QString& text) {
    // A document's delta ends in a newline that counts towards its length, and text has to go in
    // before it. After "First" the length is 6, so the next insert lands at 5; in an empty
    // document it lands at 0.
    const int end = editor->page()->delta().length() - 1;
    editor->page()->compose(Delta().retain(end).insert(text), ChangeSource::User);
  }

  // The text saves, without the thumbnail writes.
  std::vector<Json> textSaves() {
    std::vector<Json> out;
    for (const auto& call : server.callsOf("note", "updateNote")) {
      const Json sent = parseJson(call.raw).at("note");
      // Text and thumbnail writes share the updateNote endpoint, and the thumbnailPath key is what
      // tells them apart. Without this filter the save counts below would depend on whether a
      // thumbnail had been written yet.
      if (!sent.contains("thumbnailPath")) out.push_back(sent);
    }
    return out;
  }
  int saves() { return int(textSaves().size()); }
  // Needs at least one text save, since back() on an empty vector is undefined. The tests wait for
  // the saved status before they call it.
  Json lastSaved() { return textSaves().back(); }
  // Holds the next save's answer back for a moment of real time.
  void slowNextSave(int ms) { planning.slowNext[QStringLiteral("updateNote")] = ms; }
};

QString plain(NoteEditor* editor) { return editor->page()->toPlainText(); }

TEST(NoteEditor, StartsSavedAndSavesOnlyAfterTheFullDelaySinceTheLastChange) {
  NoteFixture f;
  // Five seconds instead of the delay the other tests run with, so that the steps of four seconds
  // below fall just short of it.
  await(f.c().notifier(autoSaveDelayProvider).setDelay(5));
  NoteEditor* editor = f.open();
  EXPECT_EQ(editor->statusLabel()->text(), "Saved");
  EXPECT_EQ(editor->page()->placeholderText(), "Start writing your note…");
  EXPECT_TRUE(plain(editor).isEmpty());
  EXPECT_FALSE(editor->hasUnsavedChanges());

  NoteFixture::type(editor, QStringLiteral("The lighthouse"));
  EXPECT_EQ(editor->status(), Status::unsaved);
  EXPECT_EQ(editor->statusLabel()->text(), "Unsaved changes");
  EXPECT_TRUE(editor->hasUnsavedChanges());
  // Typing on for longer than the delay saves nothing.
  for (int i = 0; i < 3; ++i) {
    // Each round stops one second before the delay ends and then types, which starts the count
    // again. Twelve seconds pass in the loop without a save.
    f.clock.advance(std::chrono::seconds(4));
    NoteFixture::type(editor, QStringLiteral("."));
  }
  // Lets requests already on their way reach the server double first, so that a count of zero
  // means none was sent.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.saves(), 0);
  // Four seconds after the last full stop is still too early; the fifth second, two lines on,
  // starts the save.
  f.clock.advance(std::chrono::seconds(4));
  EXPECT_EQ(editor->status(), Status::unsaved);
  f.clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(editor->status(), Status::saving);
  EXPECT_EQ(editor->statusLabel()->text(), "Saving…");
  // The fake clock starts the save, but the answer comes through the event loop, so the end has to
  // be pumped for.
  ASSERT_TRUE(pumpUntil([&] { return editor->status() == Status::saved; }));
  ASSERT_EQ(f.saves(), 1);
  EXPECT_EQ(parseQuillDocument(jsonToQString(f.lastSaved().at("content").get<std::string>())),
            editor->page()->delta());
  EXPECT_FALSE(editor->hasUnsavedChanges());
  EXPECT_TRUE(f.stored().empty());
}

TEST(NoteEditor, ProseThatIsNotRichTextOpensAsTextAndIsStoredAsRichTextAfterAnEdit) {
  // The second sample is valid JSON but an object, not a list of operations, so it has to open as
  // plain text just like the prose.
  for (const char* content : {"A storm is coming.", "{\"not\": \"a list\"}"}) {
    SCOPED_TRACE(content);
    NoteFixture f(QString::fromUtf8(content));
    NoteEditor* editor = f.open();
    EXPECT_EQ(plain(editor), QString::fromUtf8(content));
    // The cursor stands at the start, yet the "!" below goes after the prose, because type() works
    // from the document's length and not from the cursor.
    EXPECT_EQ(editor->page()->textCursor().position(), 0);
    NoteFixture::type(editor, QStringLiteral("!"));
    f.clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(pumpUntil([&] { return editor->status() == Status::saved; }));
    const QString stored = jsonToQString(f.lastSaved().at("content").get<std::string>());
    EXPECT_TRUE(stored.startsWith("[{\"insert\":"));
    EXPECT_EQ(parseQuillDocument(stored).ops()[0].text, QString::fromUtf8(content) + "!\n");
    // The fixture is built anew for each sample, so the editor goes before the fixture it refers
    // to.
    delete editor;
  }
}

TEST(NoteEditor, TypingDuringASaveEndsItUnsavedAndTheNextSaveFollowsWithoutAnotherKeystroke) {
  NoteFixture f;
  NoteEditor* editor = f.open();
  NoteFixture::type(editor, QStringLiteral("First"));
  // Set before the clock moves, because the advance sends the save. The wait is in real time: fake
  // time would not hold the answer back, and the typing below has to happen while the save is
  // under way.
  f.slowNextSave(300);
  f.clock.advance(std::chrono::seconds(2));
  ASSERT_EQ(editor->status(), Status::saving);
  NoteFixture::type(editor, QStringLiteral(" and second"));
  EXPECT_EQ(editor->status(), Status::unsaved) << "shown at once; the save goes on";
  EXPECT_TRUE(editor->hasUnsavedChanges());
  // The delay runs out while the first save is still waiting for the server.
  f.clock.advance(std::chrono::seconds(2));
  // The first save's end takes the thumbnail.
  ASSERT_TRUE(pumpUntil([&] { return f.uploads == 1; }));
  // The delay ran out during the first save, and that did not send a second request. The pending
  // text is still marked unsaved after the first save has ended.
  EXPECT_EQ(editor->status(), Status::unsaved);
  EXPECT_EQ(f.saves(), 1) << "nothing waits for another keystroke, but nothing overlaps either";
  // The wait starts again once the first save is over. The first save left at two seconds, the
  // delay passed unused at four, and this third step sends the second save with no typing in
  // between.
  f.clock.advance(std::chrono::seconds(2));
  ASSERT_TRUE(pumpUntil([&] { return editor->status() == Status::saved; }));
  ASSERT_EQ(f.saves(), 2);
  EXPECT_EQ(parseQuillDocument(jsonToQString(f.lastSaved().at("content").get<std::string>())).ops()[0].text,
            "First and second\n");
  // Looks at what the server kept and not at what was sent: a late first answer could leave the
  // requests right and the stored note wrong.
  const std::vector<Json> stored = f.planning.notes();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(parseQuillDocument(jsonToQString(stored[0].at("content").get<std::string>())).ops()[0].text,
            "First and second\n")
      << "the slow save's answer did not undo the later one";
}

TEST(NoteEditor, ClosingDuringASaveWritesTheLatestTextAfterItAndCapturesTheThumbnailAnyway) {
  NoteFixture f;
  NoteEditor* editor = f.open();
  NoteFixture::type(editor, QStringLiteral("Draft"));
  f.clock.advance(std::chrono::seconds(2));
  ASSERT_TRUE(pumpUntil([&] { return editor->status() == Status::saved; }));
  // Waiting for the first upload here means that a second one further down can come only from the
  // later saves or the flush.
  ASSERT_TRUE(pumpUntil([&] { return f.uploads == 1; })) << "a save takes the first thumbnail";

  NoteFixture::type(editor, QStringLiteral(" one"));
  f.slowNextSave(300);
  f.clock.advance(std::chrono::seconds(2));
  ASSERT_EQ(editor->status(), Status::saving);
  NoteFixture::type(editor, QStringLiteral(" two"));
  // Called while " one" is still being saved and " two" has not been sent. The flush has to queue
  // the newest text behind the running save, without waiting for the delay.
  editor->flushPendingSaves();
  // Waits for at least three saves; comparing the whole list below then shows that there were
  // exactly three and in which order.
  ASSERT_TRUE(pumpUntil([&] { return f.saves() >= 3; }));
  QStringList texts;
  for (const Json& sent : f.textSaves())
    texts << parseQuillDocument(jsonToQString(sent.at("content").get<std::string>())).ops()[0].text;
  EXPECT_EQ(texts, (QStringList{"Draft\n", "Draft one\n", "Draft one two\n"})) << "in order, the last one last";
  const std::vector<Json> stored = f.planning.notes();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(parseQuillDocument(jsonToQString(stored[0].at("content").get<std::string>())).ops()[0].text,
            "Draft one two\n");
  // The fake clock has moved two seconds since the first upload, so a thumbnail taken now has to
  // come from the forced path.
  ASSERT_TRUE(pumpUntil([&] { return f.uploads == 2; })) << "forced within 45 s of the first";
  delete editor;
}

TEST(NoteEditor, AFailedFlushIsToldAndARenameTouchesOnlyTheHeader) {
  NoteFixture f;
  NoteEditor* editor = f.open();
  NoteFixture::type(editor, QStringLiteral("Kept words"));
  // The copy changes both name and content. The header has to take the new name while the page
  // keeps the unsaved words, so an outside update cannot overwrite typing.
  Note renamed = f.note;
  renamed.name = QStringLiteral("Harbour clues, sorted");
  renamed.content = QStringLiteral(R"([{"insert":"Other\n"}])");
  editor->setNote(renamed);
  EXPECT_EQ(editor->nameLabel()->text(), "Harbour clues, sorted");
  EXPECT_EQ(plain(editor), "Kept words");

  f.planning.failures["updateNote"] = 1;
  editor->flushPendingSaves();
  // The flush hands nothing back that the test could check, so the message is where the failure
  // shows.
  ASSERT_TRUE(f.snackStarts("Error saving note: "));
  delete editor;
}

}  // namespace
