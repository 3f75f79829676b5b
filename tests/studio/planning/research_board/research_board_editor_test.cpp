#include "studio/planning/research_board/research_board_editor.h"

#include "platform/core/errors.h"
#include "studio/components/snack_bar_host.h"
#include "studio/planning/research_board/research_board_auto_save_notifier.h"
#include "studio/planning/research_board/research_board_note_view.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

ResearchBoard storedBoard(std::optional<QString> content) {
  ResearchBoard board{};
  board.projectId = kProjectId;
  board.name = QStringLiteral("Lighthouse clues");
  board.content = std::move(content);
  board.createdAt = Timestamp::fromMillis(1000);
  return board;
}

// Offers bytes by MIME type and counts each read, including those that find nothing, so a test can
// tell that the clipboard was not even consulted.
struct FakeClipboard : ClipboardImageSource {
  QHash<QString, QByteArray> offers;
  int reads = 0;
  std::optional<QByteArray> read(const QString& mimeType) override {
    ++reads;
    if (!offers.contains(mimeType)) return std::nullopt;
    return offers.value(mimeType);
  }
};

// The name is noted before the refusal is thrown, so `names` lists attempts, not successes. The
// image is taken by value and lives in the coroutine's frame; the two lists are pointers and must
// outlive the task.
QCoro::Task<UploadedBoardImage> answerUpload(QStringList* names, QStringList* failFor, PickedImage image) {
  names->append(image.name);
  if (failFor->contains(image.name)) throw Error(QStringLiteral("The upload was refused"));
  co_return UploadedBoardImage{QStringLiteral("img"), QStringLiteral("https://pictures.example/") + image.name};
}

struct Tab {
  explicit Tab(std::optional<QString> content = std::nullopt) {
    // The board is the local server's, made through its create call; the editor's saves go to it.
    const ResearchBoard board = storedBoard(std::move(content));
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
    backing.ensureProject(kProjectId.toString());
    Json args = Json::object();
    args["researchBoard"] = toJson(board);
    EXPECT_TRUE(backing.call(QStringLiteral("researchBoard"), QStringLiteral("createResearchBoard"), args));
    backing.route(QStringLiteral("researchBoard"), QStringLiteral("updateResearchBoard"), {});
    ResearchBoardEditorHooks hooks;
    hooks.clipboard = &clipboard;
    // The hook points at this Tab's own lists, so a Tab must not be copied or moved after
    // construction.
    hooks.uploadImage = [this](PickedImage image) { return answerUpload(&uploaded, &failFor, std::move(image)); };
    // Does nothing and drops the callback, so no thumbnail is ever delivered in these tests.
    hooks.captureThumbnail = [](Uuid, QWidget*, bool, std::function<void(QString)>) {};
    window.resize(1200, 800);
    editor = new ResearchBoardEditor(f.ref(), board, "researchBoard:x", nullptr, {}, hooks,
                                     &window);
    editor->resize(1200, 800);
    window.show();
  }
  QString snack() { return SnackBarHost::of(editor)->currentText(); }
  const std::vector<CanvasElement>& elements() { return editor->session().content().elements; }
  int updates() { return int(f.server.callsOf("researchBoard", "updateResearchBoard").size()); }
  // The types of the elements of the board the server holds, in order.
  std::vector<int> storedElements() {
    const Json boards = qvtest::LocalBacking::of(f.server)
                            .call(QStringLiteral("researchBoard"), QStringLiteral("getResearchBoardsForProject"),
                                  Json{{"projectId", kProjectId.toString().toStdString()}})
                            .value_or(Json::array());
    std::vector<int> out;
    // Gives an empty list unless the server holds exactly one board whose content is a string. An
    // element without a type shows up as -1, which matches no element type; a board with a single
    // group gives {3}.
    if (boards.size() != 1 || !boards[0].contains("content") || !boards[0]["content"].is_string()) return out;
    const Json content = parseJson(QByteArray::fromStdString(boards[0]["content"].get<std::string>()));
    for (const Json& e : content.value("elements", Json::array())) out.push_back(e.value("type", -1));
    return out;
  }

  // Members are destroyed in reverse order, so `window` goes before the upload lists, the
  // clipboard and the fixture that the editor relies on. Keep it below them.
  ManuscriptFixture f;
  FakeClipboard clipboard;
  QStringList uploaded, failFor;
  QWidget window;
  ResearchBoardEditor* editor = nullptr;
};

TEST(ResearchBoardEditor, UndecodableContentShowsTheErrorAndWritesNothing) {
  Tab tab(QStringLiteral("{\"elements\": 3"));
  EXPECT_EQ(tab.editor->canvas(), nullptr);
  auto* message = tab.editor->findChild<QLabel*>("boardOpenError");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->text().startsWith("Could not open research board: "));
  EXPECT_FALSE(tab.editor->button("saveBoard")->isVisible());
  // Both a flush and a click on the hidden button are tried. Outstanding calls are awaited before
  // counting, so that a late write would not be missed.
  tab.editor->flushPendingSaves();
  tab.editor->button("saveBoard")->click();
  ASSERT_TRUE(qvtest::callsAnswered(tab.f.client));
  EXPECT_EQ(tab.updates(), 0);
}

TEST(ResearchBoardEditor, AddNoteStartsAtTheOriginWhateverIsInView) {
  Tab tab;
  ASSERT_NE(tab.editor->canvas(), nullptr);
  // Zooming changes the visible area, yet the first note still lands on (0, 0). The second is
  // shifted by 120 on both axes, so it does not lie exactly on the first.
  tab.editor->canvas()->state().zoomBy(1.25);
  tab.editor->button("addNote")->click();
  tab.editor->button("addNote")->click();
  ASSERT_EQ(tab.elements().size(), 2u);
  EXPECT_EQ(tab.elements()[0].position, QPointF(0, 0));
  EXPECT_EQ(tab.elements()[1].position, QPointF(120, 120));
  EXPECT_TRUE(tab.editor->hasUnsavedChanges());
}

TEST(ResearchBoardEditor, TheSaveButtonConfirmsWhenAutoSaveIsOff) {
  Tab tab;
  // Auto-save is on at the start, and this click turns it off. The one update counted below
  // therefore comes from the button.
  tab.editor->autoSaveBox()->click();
  EXPECT_FALSE(tab.f.ref().read(researchBoardAutoSaveProvider));
  EXPECT_EQ(tab.editor->button("saveBoard")->toolTip(), QStringLiteral("No unsaved changes"));
  tab.editor->button("addGroup")->click();
  EXPECT_EQ(tab.editor->button("saveBoard")->toolTip(), QStringLiteral("Save"));
  ASSERT_TRUE(tab.editor->button("saveBoard")->isEnabled());
  tab.editor->button("saveBoard")->click();
  ASSERT_TRUE(pumpUntil([&] { return tab.snack() == QStringLiteral("Board saved"); }));
  EXPECT_EQ(tab.updates(), 1);
  EXPECT_EQ(tab.storedElements(), std::vector<int>{int(ElementType::group)}) << "the server holds the board with its new group";
  EXPECT_TRUE(tab.editor->lastSavedLabel()->text().startsWith("Last saved: "));
  // Waited for, not checked at once, so the test does not depend on whether the notice or the
  // cleared state comes first.
  ASSERT_TRUE(pumpUntil([&] { return !tab.editor->hasUnsavedChanges(); }));
}

TEST(ResearchBoardEditor, PastesPicturesOnlyOutsideTextFields) {
  Tab tab;
  // With only text on offer, a paste on the canvas uploads nothing and adds no element.
  tab.clipboard.offers.insert(QStringLiteral("text/plain"), "just words");
  QTest::keyClick(tab.editor->canvas(), Qt::Key_V, Qt::ControlModifier);
  qvtest::flushEvents();
  EXPECT_TRUE(tab.uploaded.isEmpty());
  EXPECT_TRUE(tab.elements().empty());

  // The hex escape ends at P, which is no hex digit, so the four bytes are 0x89 and the letters
  // PNG. The text stays on offer too, and the picture is still found. Clipboard pictures have no
  // file name, so the upload gets a fixed one.
  tab.clipboard.offers.insert(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
  QTest::keyClick(tab.editor->canvas(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(pumpUntil([&] { return tab.elements().size() == 1; }));
  EXPECT_EQ(tab.uploaded, QStringList{"clipboard_image.png"});
  EXPECT_EQ(tab.elements()[0].type, ElementType::image);

  // Typing in a note: the note pastes text, the board does not paste a picture.
  tab.editor->button("addNote")->click();
  const QString note = tab.elements().back().id;
  tab.editor->canvas()->state().startEditingNote(note);
  ASSERT_NE(tab.editor->canvas()->noteEditor(), nullptr);
  QPlainTextEdit* field = tab.editor->canvas()->noteEditor()->editor();
  field->setFocus();
  // The key must wait until the field really has the focus, or the test would not cover a paste
  // while typing.
  ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
  // The picture is still on offer, so an unchanged count shows that the board did not look at the
  // clipboard at all.
  const int reads = tab.clipboard.reads;
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  qvtest::flushEvents();
  EXPECT_EQ(tab.clipboard.reads, reads);
  EXPECT_EQ(tab.uploaded.size(), 1);
}

TEST(ResearchBoardEditor, DroppedPicturesGoOneAfterAnother) {
  Tab tab;
  tab.failFor << "broken.png";
  // Three files, two uploads: the text file is passed over, and the upper-case extension still
  // counts as a picture. The refusal of the first does not stop the third, which becomes the only
  // element. Uploads are named by the last part of the path.
  auto drop = tab.editor->handleDroppedFiles({{"/tmp/a/broken.png", QByteArray("x")},
                                              {"/tmp/a/notes.txt", QByteArray("words")},
                                              {"/tmp/a/HARBOUR.PNG", QByteArray("y")}});
  qvtest::await(std::move(drop));
  EXPECT_EQ(tab.uploaded, (QStringList{"broken.png", "HARBOUR.PNG"}));
  ASSERT_EQ(tab.elements().size(), 1u);
  EXPECT_EQ(tab.elements()[0].properties.string("image_url"), QStringLiteral("https://pictures.example/HARBOUR.PNG"));
  // The error is still on show after the later picture succeeded.
  EXPECT_EQ(tab.snack(), QStringLiteral("Error adding the image: The upload was refused"));
}

TEST(ResearchBoardEditor, DeleteWhileTypingEditsTheNote) {
  Tab tab;
  tab.editor->button("addNote")->click();
  const QString note = tab.elements().back().id;
  tab.editor->canvas()->state().startEditingNote(note);
  QPlainTextEdit* field = tab.editor->canvas()->noteEditor()->editor();
  field->setFocus();
  ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
  // From the start of "New Note", Delete takes the N and leaves "ew Note". The count of 1 shows
  // that the key did not reach the board and remove the whole note, and the new text is in the
  // session while the editor is still open.
  field->moveCursor(QTextCursor::Start);
  QTest::keyClick(field, Qt::Key_Delete);
  EXPECT_EQ(tab.elements().size(), 1u);
  EXPECT_EQ(tab.elements().back().content, QStringLiteral("ew Note"));
}

TEST(ResearchBoardEditor, ANewerRecordReplacesTheBoardOnlyWhenNothingIsUnsaved) {
  Tab tab;
  // The generation goes up by one when the canvas is rebuilt, so it is compared with its starting
  // value.
  const int generation = tab.editor->canvasGeneration();
  ResearchBoard remote = tab.editor->session().record();
  ResearchBoardContent one;
  one.elements.push_back(CanvasElement("r", ElementType::text, QPointF(), QSizeF(250, 100), "From elsewhere"));
  remote.content = one.serialize();
  tab.editor->recordHandedOver(remote);
  EXPECT_EQ(tab.editor->canvasGeneration(), generation + 1);
  ASSERT_EQ(tab.elements().size(), 1u);
  // This unsaved note is what makes the editor turn down the next record.
  tab.editor->button("addNote")->click();
  ResearchBoardContent two = one;
  two.elements.push_back(CanvasElement("s", ElementType::text, QPointF(), QSizeF(250, 100), "Later"));
  remote.content = two.serialize();
  tab.editor->recordHandedOver(remote);
  EXPECT_EQ(tab.editor->canvasGeneration(), generation + 1);
  // Had the second record been taken, the last element would read "Later".
  EXPECT_EQ(tab.elements().back().content, QStringLiteral("New Note"));
}

}  // namespace
}  // namespace qv::test
