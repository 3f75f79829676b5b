/*
 * Drives the dialogs that create and rename a research board, and the geometry of the template
 * grid and previews. The geometry tests call free functions directly. The dialog tests build a
 * Dialogs fixture around a local server, fill in a dialog's name field and await handleSubmit().
 * The outcome is then read from the shared created() value, the rename callback, the server's call
 * log or the boards it holds. To make a write fail, a test sets the fixture's flag before it
 * submits.
 */
#include "studio/planning/research_board/research_board_dialogs.h"

#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;

// Faults only: failed board writes.
struct Dialogs {
  // The local server answers the dialogs' writes; the double only refuses them while `fail` is set.
  Dialogs() {
    backing.ensureProject(kProjectId.toString());
    for (const char* op : {"createResearchBoard", "updateResearchBoard"}) {
      // The handler holds the fixture's address, so a Dialogs must stay where it was built. It
      // reads `fail` at each call, which lets a test switch between refusal and normal answers
      // halfway through.
      backing.route(QStringLiteral("researchBoard"), QString::fromLatin1(op),
                    [this](const FakeServer::Call&) -> std::optional<Reply> {
                      if (fail) return Reply::statusOnly(500, "The shelf is full");
                      return std::nullopt;
                    });
    }
  }
  // A board made through the server's own create call.
  void store(const ResearchBoard& board) {
    Json args = Json::object();
    args["researchBoard"] = toJson(board);
    EXPECT_TRUE(backing.call(QStringLiteral("researchBoard"), QStringLiteral("createResearchBoard"), args));
  }
  // The names of the project's boards as the server lists them.
  QStringList storedNames() {
    // A listing that yields no value is read as an empty array, so the result is then an empty
    // list of names.
    const Json listed = backing
                            .call(QStringLiteral("researchBoard"), QStringLiteral("getResearchBoardsForProject"),
                                  Json{{"projectId", kProjectId.toString().toStdString()}})
                            .value_or(Json::array());
    QStringList names;
    for (const Json& board : listed) names << QString::fromStdString(board.at("name").get<std::string>());
    return names;
  }
  ManuscriptFixture f;
  // Looked up from f.server, so it must stay declared after `f`: members are initialised in the
  // order of declaration.
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  bool fail = false;
};

TEST(ResearchBoardDialogs, TemplateGridColumns) {
  // The widths probe the steps: 599 still gives 4 columns and 600 gives 5. The ends show the count
  // held between 2 and 5, since 100 gives no fewer than 250 and 900 no more than 600.
  const struct {
    double width;
    int columns;
  } cases[] = {{100, 2}, {250, 2}, {360, 3}, {500, 4}, {599, 4}, {600, 5}, {900, 5}};
  for (const auto& c : cases) EXPECT_EQ(researchBoardTemplateColumns(c.width), c.columns) << c.width;
}

TEST(ResearchBoardDialogs, PreviewsFitTheLayoutOrOutlineABlankBoard) {
  // The outline is 40 × 28 and centred in the 120 × 56 preview: (120 - 40) / 2 = 40 and (56 - 28)
  // / 2 = 14.
  const TemplatePreviewShapes blank = templatePreviewShapes(ResearchBoardContent{}, QSizeF(120, 56));
  EXPECT_TRUE(blank.boxes.empty());
  EXPECT_EQ(blank.blankOutline, QRectF(40, 14, 40, 28));

  ResearchBoardContent wide;
  wide.elements.push_back(CanvasElement("a", ElementType::text, QPointF(100, 100), QSizeF(200, 100)));
  wide.elements.push_back(CanvasElement("b", ElementType::group, QPointF(500, 100), QSizeF(200, 100)));
  // Spans 600 × 100: the width is the tighter axis, 6 px either side.
  const TemplatePreviewShapes shapes = templatePreviewShapes(wide, QSizeF(120, 56));
  ASSERT_EQ(shapes.boxes.size(), 2u);
  EXPECT_FALSE(shapes.blankOutline);
  // With 6 px kept free on both sides, 108 px remain for a span of 600, a scale of 0.18. The first
  // box starts at the left margin and the second ends at 120 - 6 = 114.
  EXPECT_DOUBLE_EQ(shapes.boxes[0].left(), 6);
  EXPECT_DOUBLE_EQ(shapes.boxes[1].right(), 114);
  // Top and bottom add up to the preview's height for any centred box; at 0.18 a height of 100
  // becomes 18 px, from 19 to 37.
  EXPECT_DOUBLE_EQ(shapes.boxes[0].top() + shapes.boxes[0].bottom(), 56);  // centred vertically

  // One element without size spans nothing on either axis, so no scale can be derived from its
  // extent. Its box must still land in the middle of the preview.
  ResearchBoardContent point;
  point.elements.push_back(CanvasElement("p", ElementType::shape, QPointF(10, 10), QSizeF(0, 0)));
  const TemplatePreviewShapes dot = templatePreviewShapes(point, QSizeF(120, 56));
  EXPECT_EQ(dot.boxes.at(0).center(), QPointF(60, 28));
}

// Dialogs delete themselves when they close, so each lives on the heap and results are read from
// what they share.
TEST(ResearchBoardDialogs, CreateStoresTheTemplateWithFreshIds) {
  Dialogs d;
  auto* blank = new NewResearchBoardDialog(d.f.ref(), kProjectId);
  EXPECT_EQ(blank->selectedTemplate().name, QStringLiteral("Blank"));
  blank->nameField()->setText(QStringLiteral("  Empty wall "));
  // Taken before the submit, because `blank` may no longer be used once a successful
  // handleSubmit() has closed the dialog.
  const auto blankResult = blank->created();
  await(blank->handleSubmit());
  ASSERT_TRUE(*blankResult);
  EXPECT_EQ((*blankResult)->name, QStringLiteral("Empty wall"));
  // The blank template leaves the content unset instead of storing the text of an empty board.
  EXPECT_FALSE((*blankResult)->content.has_value());

  QStringList firstIds;
  // The same template is used twice and the second board's ids are checked against the first's, so
  // ids have to be new for each board, not copied from the template. Both boards are called Cast,
  // which shows that a repeated name is accepted.
  for (int round = 0; round < 2; ++round) {
    auto* dialog = new NewResearchBoardDialog(d.f.ref(), kProjectId);
    dialog->nameField()->setText(QStringLiteral("Cast"));
    dialog->selectTemplate(1);
    const auto result = dialog->created();
    await(dialog->handleSubmit());
    ASSERT_TRUE(*result);
    const ResearchBoardContent content = ResearchBoardContent::deserialize(*(*result)->content);
    ASSERT_FALSE(content.elements.empty());
    if (round == 0) {
      for (const CanvasElement& e : content.elements) firstIds << e.id;
    } else {
      for (const CanvasElement& e : content.elements) EXPECT_FALSE(firstIds.contains(e.id));
    }
  }
}

TEST(ResearchBoardDialogs, FailuresAndBlankNamesKeepTheDialogOpen) {
  Dialogs d;
  // A QPointer becomes null when its object is deleted, so the ASSERT_TRUE(dialog) checks below
  // tell whether the dialog stayed open.
  QPointer<NewResearchBoardDialog> dialog = new NewResearchBoardDialog(d.f.ref(), kProjectId);
  dialog->nameField()->setText(QStringLiteral("   "));
  await(dialog->handleSubmit());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Please enter a name"));
  // A name of spaces is stopped before any request is made.
  EXPECT_TRUE(d.f.server.callsOf("researchBoard", "createResearchBoard").isEmpty());
  d.fail = true;
  dialog->nameField()->setText(QStringLiteral("Harbour"));
  await(dialog->handleSubmit());
  ASSERT_TRUE(dialog);
  // created() can still be asked here, as the dialog is alive, but it holds no board. The name
  // field is usable again, so the author can retry.
  EXPECT_FALSE(*dialog->created());
  EXPECT_TRUE(dialog->nameField()->isEnabled());
  EXPECT_EQ(d.storedNames(), QStringList()) << "nothing made";
  // The dialog never closed, so it did not delete itself.
  delete dialog;
}

TEST(ResearchBoardDialogs, RenamingSavesOnlyARealChange) {
  Dialogs d;
  ResearchBoard board{};
  board.projectId = kProjectId;
  board.name = QStringLiteral("Clues");
  board.createdAt = Timestamp::fromMillis(1);
  d.store(board);
  // The callback writes into `board`, so board.name shows whether a dialog reported a rename. It
  // captures by reference, so `board` has to outlive the dialogs.
  const auto keepName = [&board](const QString& name) { board.name = name; };
  auto* same = new RenameResearchBoardDialog(d.f.ref(), board, keepName);
  // Trimmed, this equals the present name, so no update is sent.
  same->nameField()->setText(QStringLiteral("  Clues "));
  await(same->handleSubmit());
  EXPECT_TRUE(d.f.server.callsOf("researchBoard", "updateResearchBoard").isEmpty());

  d.fail = true;
  QPointer<RenameResearchBoardDialog> failing = new RenameResearchBoardDialog(d.f.ref(), board, keepName);
  failing->nameField()->setText(QStringLiteral("Suspects"));
  await(failing->handleSubmit());
  ASSERT_TRUE(failing);
  EXPECT_EQ(board.name, QStringLiteral("Clues"));  // a failed rename leaves the open board as it was
  delete failing;

  d.fail = false;
  auto* other = new RenameResearchBoardDialog(d.f.ref(), board, keepName);
  other->nameField()->setText(QStringLiteral(" Suspects "));
  await(other->handleSubmit());
  EXPECT_EQ(board.name, QStringLiteral("Suspects"));
  // The single name shows that the rename changed the stored board and did not add a second one.
  EXPECT_EQ(d.storedNames(), QStringList{"Suspects"});
}

}  // namespace
}  // namespace qv::test
