// World-node hover cards: where the card goes, what its panel shows, and the card following the
// pointer over a marked mention in an offscreen editor.

#include "platform/async/fake_clock.h"
#include "platform/richtext/rich_text_attributes.h"
#include "studio/manuscript/world_node_hover_card.h"
#include "tests/studio/manuscript/world_node_fixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Checks hover cards at three levels: pure placement arithmetic, a panel built on its own, and a
// card raised by pointer events in an open editor. The panel tests feed nodes and templates
// straight to the panel and press its buttons. The editor tests store a scene with one marked
// mention, wait for it to load, send mouse, leave and key events, and read the result from the
// scanner's current card. Removal of the card is timed by the fixture's clock, so those tests
// advance it instead of waiting. The ids below tie these pieces together: the stored mark, the
// node and the opened id must name the same value.
const char* const kHero = "20000000-0000-4000-8000-000000000001";
const char* const kTown = "20000000-0000-4000-8000-000000000002";
const char* const kBlade = "20000000-0000-4000-8000-000000000003";
const char* const kTemplate = "20000000-0000-4000-8000-000000000009";

TEST(WorldNodeHoverPlacementTest, Table) {
  // Width and limit play two parts in a row: they are the values expected from the sizing
  // functions, and the inputs handed to the placement. A sizing error therefore does not also
  // shift the placement result.
  struct Row {
    const char* name;
    QSizeF overlay;
    QRectF anchor;
    double width;
    double limit;
    // Holds left, top and bottom in that order. Each row sets either top or bottom: top for a card
    // below the line, bottom for one above it, measured from the overlay's lower edge.
    WorldNodeHoverPlacement expected;
  };
  // In the first row the line ends at 180 + 20 = 200, and the card starts 4 higher at 196; 196 +
  // 520 = 716 still fits in 800. In the fourth, 396 + 520 = 916 does not, so the bottom is 800 -
  // 380 - 4 = 416. In the last, 150 - 140 - 4 = 6 is raised to 12. The right edge gives 800 - 300
  // - 12 = 488 in the second row.
  const std::vector<Row> rows{
      {"a narrow overlay gives a card 24 narrower, at 12", {300, 800}, {40, 180, 2, 20}, 276, 520, {12, 196.0, std::nullopt}},
      {"an anchor near the right edge stops 12 short of it", {800, 800}, {700, 180, 2, 20}, 300, 520, {488, 196.0, std::nullopt}},
      {"an anchor left of the margin starts at 12", {800, 800}, {3, 180, 2, 20}, 300, 520, {12, 196.0, std::nullopt}},
      {"too low for the height limit: above, 4 over the line", {800, 800}, {100, 380, 2, 20}, 300, 520, {100, std::nullopt, 416.0}},
      {"a short overlay always goes above, at least 12 from the bottom", {800, 150}, {100, 140, 2, 20}, 300, 180, {100, std::nullopt, 12.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(worldNodeHoverCardWidth(row.overlay.width()), row.width);
    EXPECT_EQ(worldNodeHoverCardHeightLimit(row.overlay.height()), row.limit);
    EXPECT_EQ(positionWorldNodeHoverCard(row.overlay, row.anchor, row.limit, row.width), row.expected);
  }
}

WorldNodeTemplate heroTemplate() {
  WorldNodeTemplate t{};
  t.id = fixedId(kTemplate);
  t.name = QStringLiteral("Hero");
  t.type = WorldNodeType::character;
  // The order here is the order expected in the panel. There is no nickname entry, so the hero's
  // value for it has to come out after these, under its bare key.
  t.fields = {{QStringLiteral("age"), QStringLiteral("Age"), QStringLiteral("text")},
              {QStringLiteral("alive"), QStringLiteral("Alive"), QStringLiteral("checkbox")},
              {QStringLiteral("cursed"), QStringLiteral("Cursed"), QStringLiteral("checkbox")},
              {QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("text")}};
  return t;
}

WorldNode hero() {
  WorldNode node = worldNode(kHero, QStringLiteral("Ilse Morrow"), WorldNodeType::character,
                             {QStringLiteral("exile"), QStringLiteral("healer")});
  node.templateId = fixedId(kTemplate);
  // Each value exercises one rule: padded text is trimmed, a blank value is dropped, a checkbox
  // reads "Yes" for true in either letter case, and a false checkbox is left out. The template's
  // order differs from this one, which lets the test tell the two orders apart.
  node.extraFields = StringMap{{QStringLiteral("nickname"), QStringLiteral(" Ils ")},
                               {QStringLiteral("cursed"), QStringLiteral("false")},
                               {QStringLiteral("alive"), QStringLiteral("TRUE")},
                               {QStringLiteral("home"), QStringLiteral("   ")},
                               {QStringLiteral("age"), QStringLiteral(" 34 ")}};
  node.notes = QStringLiteral(R"([{"insert":"Keeps "},{"insert":"bees","attributes":{"bold":true}},{"insert":".\n"}])");
  return node;
}

TEST(WorldNodeHoverPanelTest, FieldsNotesAndTags) {
  // Both templates carry the same id but label the age field differently. If the first one won,
  // the result would start with "Years" instead of "Age".
  WorldNodeTemplate earlier = heroTemplate();
  earlier.fields = {{QStringLiteral("age"), QStringLiteral("Years"), QStringLiteral("text")}};
  // The last template with the id wins; fields follow its order, then the extra keys it lacks.
  EXPECT_EQ(WorldNodeHoverPanel::populatedFields(hero(), {earlier, heroTemplate()}),
            (std::vector<std::pair<QString, QString>>{{QStringLiteral("Age"), QStringLiteral("34")},
                                                      {QStringLiteral("Alive"), QStringLiteral("Yes")},
                                                      {QStringLiteral("nickname"), QStringLiteral("Ils")}}));
  // Without the template every field is listed under its key.
  EXPECT_EQ(WorldNodeHoverPanel::populatedFields(hero(), {}).front(),
            (std::pair<QString, QString>{QStringLiteral("nickname"), QStringLiteral("Ils")}));
  // A node without extra fields yields no lines even though its template declares four, so
  // template fields never appear without a value.
  WorldNode plain = hero();
  plain.extraFields.reset();
  EXPECT_TRUE(WorldNodeHoverPanel::populatedFields(plain, {heroTemplate()}).empty());

  // Notes may be stored as rich text operations or as plain words; both come out as trimmed plain
  // text. Blank and absent notes both give an empty string.
  const std::vector<std::pair<std::optional<QString>, QString>> notes{
      {QStringLiteral(R"([{"insert":"Keeps "},{"insert":"bees","attributes":{"bold":true}},{"insert":".\n"}])"), QStringLiteral("Keeps bees.")},
      {QStringLiteral("  plain words  "), QStringLiteral("plain words")},
      {QStringLiteral(" \n "), QString()},
      {std::nullopt, QString()},
  };
  for (const auto& [stored, shown] : notes) {
    WorldNode node = hero();
    node.notes = stored;
    EXPECT_EQ(WorldNodeHoverPanel::notesText(node), shown) << stored.value_or(QStringLiteral("(none)")).toStdString();
  }

  std::optional<Uuid> opened;
  WorldNodeHoverPanel panel({hero()}, {heroTemplate()}, [&](const Uuid& id) { opened = id; });
  // The panel is never shown here, so isVisible() would be false in either case. isHidden() tells
  // whether the header itself was hidden, which is what separates one node from several.
  EXPECT_TRUE(panel.countLabel()->parentWidget()->isHidden()) << "one node needs no header";
  EXPECT_EQ(panel.nameLabel()->text(), QStringLiteral("Ilse Morrow"));
  EXPECT_EQ(panel.nameLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(panel.typeLabel()->text(), QStringLiteral("Character"));
  EXPECT_EQ(panel.fieldLines(), (QStringList{QStringLiteral("Age: 34"), QStringLiteral("Alive: Yes"), QStringLiteral("nickname: Ils")}));
  EXPECT_EQ(panel.notesLabel()->text(), QStringLiteral("Keeps bees."));
  EXPECT_EQ(panel.tagTexts(), (QStringList{QStringLiteral("exile"), QStringLiteral("healer")}));
  panel.openButton()->click();
  EXPECT_EQ(opened, fixedId(kHero));
}

// The index walks 1, 3, 1, 2, 3: stepping back from the first node lands on the last, and stepping
// forward from the last lands on the first.
TEST(WorldNodeHoverPanelTest, SeveralNodesWrapBothWays) {
  WorldNodeHoverPanel panel({hero(), worldNode(kTown, QStringLiteral("Fenmouth"), WorldNodeType::location),
                             worldNode(kBlade, QStringLiteral("<b>Thorn</b>"), WorldNodeType::weapon)},
                            {}, [](const Uuid&) {});
  EXPECT_FALSE(panel.countLabel()->parentWidget()->isHidden());
  EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("1 of 3 matches"));
  panel.previousButton()->click();
  EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("3 of 3 matches"));
  EXPECT_EQ(panel.nameLabel()->text(), QStringLiteral("<b>Thorn</b>")) << "shown as typed, never as markup";
  EXPECT_EQ(panel.typeLabel()->text(), QStringLiteral("Weapon"));
  panel.nextButton()->click();
  EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("1 of 3 matches"));
  panel.nextButton()->click();
  EXPECT_EQ(panel.typeLabel()->text(), QStringLiteral("Location"));
  // A shorter list puts an index that no longer fits back on the first node.
  panel.nextButton()->click();
  // The panel stands at index 2 when the list shrinks to one node, so keeping the index would
  // point past the end.
  panel.setNodes({hero()}, {});
  EXPECT_EQ(panel.index(), 0);
}

// Character positions in the tests come from this text: "Then " takes 0 to 4, the mention 5 to 15,
// and the plain rest starts at 16.
struct HoverFixture : WorldFixture {
  HoverFixture()
      : WorldFixture(writeQuillDocument(Delta()
                                            .insert(QStringLiteral("Then "))
                                            .insert(QStringLiteral("Ilse Morrow"), Attributes().with(kWorldNodeAttribute, kHero))
                                            .insert(QStringLiteral(" walked home.\n")))) {
    // Set directly, without the change signal, because no editor is open yet. The fixture's
    // override shares this same world object, so editors opened later read these values.
    world->list = std::vector<WorldNode>{hero()};
    world->templateList = {heroTemplate()};
  }
  // Moves the pointer over the character at `position` of the scene's editor.
  static void hoverAt(DocumentEditor& e, int position) {
    RichTextEditor& editor = controller(e);
    QTextCursor at(editor.document());
    at.setPosition(position);
    // A cursor rectangle marks the caret at the character's left edge; 3 pixels to the right puts
    // the pointer on the character itself.
    const QPoint local = editor.cursorRect(at).center() + QPoint(3, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(editor.viewport()->mapToGlobal(local)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // Sent straight to the viewport and handled before the call returns, so a test can look at the
    // card at once.
    QApplication::sendEvent(editor.viewport(), &move);
  }
  static void leave(QWidget* widget) {
    QEvent leaveEvent(QEvent::Leave);
    QApplication::sendEvent(widget, &leaveEvent);
  }
};

TEST(WorldNodeHoverTest, CardFollowsThePointerAndGoesASecondAfterItLeaves) {
  HoverFixture f;
  DocumentEditor& e = f.openReady();
  WorldNodeMentionScanner& scanner = HoverFixture::scanner(e);
  HoverFixture::hoverAt(e, 8);
  ASSERT_NE(scanner.hoverCard(), nullptr);
  WorldNodeHoverCard* card = scanner.hoverCard();
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(card->panel()->nameLabel()->text(), QStringLiteral("Ilse Morrow"));
  EXPECT_EQ(card->parentWidget(), e.window()) << "the card floats in the window's overlay";
  // The card sits at the mention's first character, not where the pointer is.
  RichTextEditor& editor = HoverFixture::controller(e);
  QTextCursor first(editor.document());
  first.setPosition(5);
  const QPoint anchor = editor.viewport()->mapTo(e.window(), editor.cursorRect(first).topLeft());
  EXPECT_EQ(int(card->placement().left), std::max(12, anchor.x()));

  // The same mention again keeps the card; plain text hides it at once.
  HoverFixture::hoverAt(e, 14);
  EXPECT_EQ(scanner.hoverCard(), card);
  // Position 22 lies in "walked". The clock is not advanced, so the card has to go without the
  // delay that applies when the pointer leaves the text.
  HoverFixture::hoverAt(e, 22);
  EXPECT_EQ(scanner.hoverCard(), nullptr);

  // Leaving the text, then resting on the card keeps it; leaving the card removes it a second later.
  HoverFixture::hoverAt(e, 6);
  // The card pointer is read again because the earlier card was dismissed by the move onto plain
  // text.
  card = scanner.hoverCard();
  ASSERT_NE(card, nullptr);
  HoverFixture::leave(editor.viewport());
  // Half the delay has run when the pointer enters the card. The 2 seconds after that go well past
  // the full second, so entering must cancel the removal.
  f.clock.advance(500ms);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(card, &enter);
  f.clock.advance(2s);
  EXPECT_EQ(scanner.hoverCard(), card);
  HoverFixture::leave(card);
  // The delay starts afresh on leaving the card: it is still there at 999 ms and gone at exactly
  // 1000 ms.
  f.clock.advance(999ms);
  EXPECT_EQ(scanner.hoverCard(), card);
  f.clock.advance(1ms);
  EXPECT_EQ(scanner.hoverCard(), nullptr);
  // Checks visibility, not absence, so a dismissed card that is still a child of the window
  // passes.
  for (const WorldNodeHoverCard* left : e.window()->findChildren<WorldNodeHoverCard*>()) EXPECT_FALSE(left->isVisible());
}

TEST(WorldNodeHoverTest, OpeningFromTheCardOrATap) {
  for (const WorldNodeLinksVisibility mode : {WorldNodeLinksVisibility::always, WorldNodeLinksVisibility::off}) {
    SCOPED_TRACE(mode == WorldNodeLinksVisibility::off ? "links off" : "links shown");
    HoverFixture f;
    f.world->mode = mode;
    std::vector<Uuid> opened;
    DocumentEditorConfig c = f.config(kSceneId);
    c.onOpenWorldNode = [&](const Uuid& id) { opened.push_back(id); };
    DocumentEditor& e = f.openReady(std::move(c));
    RichTextEditor& editor = HoverFixture::controller(e);
    HoverFixture::hoverAt(e, 8);
    WorldNodeMentionScanner& scanner = HoverFixture::scanner(e);
    if (mode == WorldNodeLinksVisibility::off) {
      EXPECT_EQ(scanner.hoverCard(), nullptr) << "no card while links are hidden";
    } else {
      ASSERT_NE(scanner.hoverCard(), nullptr);
      // One click has two effects: the node is opened through the editor's callback, and the card
      // is dismissed.
      scanner.hoverCard()->panel()->openButton()->click();
      EXPECT_EQ(scanner.hoverCard(), nullptr);
      ASSERT_EQ(opened.size(), 1u);
    }
    // A tap opens the first node whether links are shown or not.
    opened.clear();
    QTextCursor at(editor.document());
    at.setPosition(8);
    // The caret at 8 stands between two characters of the mention, so the click hits marked text
    // whichever side it resolves to.
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, editor.cursorRect(at).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], fixedId(kHero));
  }
}

// Ids in stored marks are not checked when read: a tap on a mark that names no id opens nothing.
TEST(WorldNodeHoverTest, TapOnAMarkNamingNoIdOpensNothing) {
  WorldFixture f(writeQuillDocument(Delta()
                                        .insert(QStringLiteral("Odd"), Attributes().with(kWorldNodeAttribute, "not-an-id"))
                                        .insert(QStringLiteral(" text\n"))));
  std::vector<Uuid> opened;
  DocumentEditorConfig c = f.config(kSceneId);
  c.onOpenWorldNode = [&](const Uuid& id) { opened.push_back(id); };
  DocumentEditor& e = f.openReady(std::move(c));
  RichTextEditor& editor = WorldFixture::controller(e);
  QTextCursor at(editor.document());
  at.setPosition(1);
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, editor.cursorRect(at).center());
  // Runs queued work first, so an opening that was merely deferred would still be caught by the
  // check below.
  flushEvents();
  EXPECT_TRUE(opened.empty());
}

TEST(WorldNodeHoverTest, HiddenWhenLinksTurnOffOrControlIsReleased) {
  HoverFixture f;
  DocumentEditor& e = f.openReady();
  WorldNodeMentionScanner& scanner = HoverFixture::scanner(e);
  HoverFixture::hoverAt(e, 8);
  ASSERT_NE(scanner.hoverCard(), nullptr);
  // setMode also emits the visibility signal, which is how an open editor learns of the change;
  // the card must go without a pointer move.
  f.world->setMode(WorldNodeLinksVisibility::off);
  EXPECT_EQ(scanner.hoverCard(), nullptr);

  f.world->setMode(WorldNodeLinksVisibility::whileControlPressed);
  // The pointer move that follows carries no modifier, so the held Control key has to be known
  // from this key event. It goes to the editor itself, not to its viewport.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  QApplication::sendEvent(&HoverFixture::controller(e), &press);
  HoverFixture::hoverAt(e, 8);
  ASSERT_NE(scanner.hoverCard(), nullptr);
  // A key event's modifiers describe the state after it, hence none on release. The pointer stays
  // over the mention, so it is the release that hides the card.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  QApplication::sendEvent(&HoverFixture::controller(e), &release);
  EXPECT_EQ(scanner.hoverCard(), nullptr);
}

}  // namespace
}  // namespace qv::test
