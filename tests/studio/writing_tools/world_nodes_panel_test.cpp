// The world nodes panel's cards, its highlight and scroll, and the character picker.

#include "studio/components/dialogs/dialog_host.h"
#include "studio/writing_tools/character_picker_sheet.h"
#include "studio/writing_tools/world_nodes_panel.h"
#include "tests/studio/writing_tools/rail_fixture.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;
using namespace qvtest::writing_tools;

namespace {

// Checks how world nodes are turned into cards, how the panel follows a request to show one of
// them, and how a character is picked from a dialog. Nodes are built in memory and handed to the
// widgets through provider overrides or tool sources, so no world data has to be stored first. The
// panel test moves a fake clock by whole frames, which makes the highlight's progress exact. Nodes
// made here belong to project uuid(1), the project the picker is opened for, and tests tell them
// apart by the number behind their id.
WorldNode node(int n, const QString& name, WorldNodeType type = WorldNodeType::character) {
  WorldNode w{};
  w.id = uuid(n);
  w.projectId = uuid(1);
  w.name = name;
  w.type = type;
  return w;
}

TEST(WorldNodesPanel, CardNotesReadRichTextAsPlainTextAndAnythingElseAsStored) {
  struct Case {
    const char* name;
    const char* notes;
    const char* shown;
  };
  // A JSON array of inserts is joined into one text and loses its final line break: "Keeper of "
  // and "the light" become "Keeper of the light". Other input comes back unchanged, including
  // valid JSON that is an object and text that fails to parse.
  const Case cases[] = {
      {"rich text", R"([{"insert":"Keeper of "},{"insert":"the light","attributes":{"bold":true}},{"insert":"\n"}])",
       "Keeper of the light"},
      {"an object is not a document", R"({"insert":"Old sailor\n"})", R"({"insert":"Old sailor\n"})"},
      {"broken JSON", "[not json", "[not json"},
      {"plain text", "Keeps <b>lamps</b> lit", "Keeps <b>lamps</b> lit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(worldNodeNotesText(QString::fromUtf8(c.notes)), QString::fromUtf8(c.shown));
  }
}

TEST(WorldNodesPanel, ACardShowsThreeTagsAndTheFilledTemplateFieldsInTemplateOrder) {
  WorldNode keeper = node(5, QStringLiteral("Mara Vell"));
  keeper.notes = QStringLiteral(R"([{"insert":"Harbour keeper\n"}])");
  // Five tags are given and the card keeps the first three in their stored order; the third shows
  // that markup stays literal.
  keeper.tags = std::vector<QString>{QStringLiteral("ally"), QStringLiteral("coast"), QStringLiteral("<b>old</b>"),
                                     QStringLiteral("widow"), QStringLiteral("sailor")};
  WorldNodeTemplate form{};
  form.name = QStringLiteral("Person");
  form.type = WorldNodeType::character;
  WorldNodeTemplateField age{};
  age.name = QStringLiteral("age");
  age.label = QStringLiteral("Age");
  WorldNodeTemplateField home{};
  home.name = QStringLiteral("home");
  home.label = QStringLiteral("Home port");
  // The template decides which fields appear and supplies their labels. Of the three extra values
  // below, "age" is empty and "secret" has no template field, so one line is left, "Home port:
  // Saltreach".
  form.fields = {age, home};
  keeper.template_ = form;
  keeper.extraFields = StringMap{{QStringLiteral("home"), QStringLiteral("Saltreach")}, {QStringLiteral("age"), QString()},
                                 {QStringLiteral("secret"), QStringLiteral("not listed")}};

  RailFixture f;
  // Declared after the fixture, so the card is destroyed while the state it refers to still
  // exists.
  WorldNodeCard card(f.ref().shared_from_this(), keeper, false);
  EXPECT_EQ(card.notesText(), QStringLiteral("Harbour keeper"));
  EXPECT_EQ(card.tagTexts(), (QStringList{QStringLiteral("ally"), QStringLiteral("coast"), QStringLiteral("<b>old</b>")}));
  EXPECT_EQ(card.fieldLines(), QStringList{QStringLiteral("Home port: Saltreach")});
  EXPECT_EQ(card.property("cardLook").toString(), QStringLiteral("plain"));
  // The clock is not moved here, so this card, which was not shown, must take its final look at
  // once.
  card.setHighlighted(true);
  EXPECT_EQ(card.property("cardLook").toString(), QStringLiteral("highlighted"));
}

TEST(WorldNodesPanel, ListsTheScenesNodesHighlightsTheRequestedOneAndScrollsToANewRequest) {
  RailFixture f;
  std::vector<WorldNode> nodes;
  // Twelve cards with long notes are taller than the 300 pixels given to the panel, which is what
  // makes scrolling possible. Their ids run from uuid(100) to uuid(111).
  for (int i = 0; i < 12; ++i) {
    WorldNode w = node(100 + i, QStringLiteral("Node %1").arg(i), WorldNodeType::location);
    w.notes = QStringLiteral("A place worth a long description that takes a few lines on its card.");
    nodes.push_back(w);
  }
  // An override stands for every scene's list: each scene's list is built when first asked for.
  auto listed = std::make_shared<std::vector<WorldNode>>();
  // The shared vector is copied when a list is built, not when the override is made. Scene
  // uuid(12) is asked for while it is empty, and uuid(11) after it has been filled.
  f.extra.push_back(linkedWorldNodesProvider(uuid(11)).overrideWith([listed](state::Ref&) { return ready(*listed); }));
  f.window.show();
  auto* panel = new WorldNodesPanel(f.ref(), std::nullopt, std::nullopt, &f.window);
  panel->setGeometry(0, 0, 320, 300);
  panel->show();
  EXPECT_EQ(panel->message(), QStringLiteral("Select a scene to view linked world nodes"));
  panel->setInputs(uuid(12), std::nullopt);
  ASSERT_TRUE(pumpUntil([&] { return panel->message() == QStringLiteral("No world building nodes detected in this scene."); }));

  *listed = nodes;
  panel->setInputs(uuid(11), uuid(101));
  ASSERT_TRUE(pumpUntil([&] { return panel->cardNames().size() == 12; }));
  // Asserted, because the lines below dereference the card.
  ASSERT_NE(panel->cardFor(uuid(101)), nullptr);
  // Lets the first highlight and scroll finish, so the times measured below belong to the second
  // request alone.
  f.settle();
  EXPECT_TRUE(panel->cardFor(uuid(101))->highlighted());
  EXPECT_FALSE(panel->cardFor(uuid(100))->highlighted());

  // The scene stays the same, so the cards are already there and the new target can be checked
  // without waiting for a load.
  panel->setInputs(uuid(11), uuid(110));
  EXPECT_TRUE(panel->cardFor(uuid(110))->highlighted());
  EXPECT_FALSE(panel->cardFor(uuid(101))->highlighted());
  // The looks change over 250 ms, both cards at once, a step every 16 ms frame.
  EXPECT_EQ(panel->cardFor(uuid(110))->highlightShare(), 0.0);
  // Eight frames of 16 ms: the new card is at 128 / 250 = 0.512 and the old one at 0.488, so the
  // two shares add up to 1.
  f.clock.advance(std::chrono::milliseconds(128));
  EXPECT_DOUBLE_EQ(panel->cardFor(uuid(110))->highlightShare(), 128.0 / 250.0);
  EXPECT_DOUBLE_EQ(panel->cardFor(uuid(101))->highlightShare(), 1.0 - 128.0 / 250.0);
  EXPECT_EQ(panel->cardFor(uuid(110))->property("cardLook").toString(), QStringLiteral("changing"));
  // Seven more frames make 240 ms, a share of 0.96 if the change runs on evenly.
  f.clock.advance(std::chrono::milliseconds(112));
  EXPECT_LT(panel->cardFor(uuid(110))->highlightShare(), 1.0) << "240 ms is not yet the end";
  // The next frame falls at 256 ms, past the 250 ms end, so both cards must have settled on their
  // final looks.
  f.clock.advance(std::chrono::milliseconds(16));
  EXPECT_EQ(panel->cardFor(uuid(110))->property("cardLook").toString(), QStringLiteral("highlighted"));
  EXPECT_EQ(panel->cardFor(uuid(101))->property("cardLook").toString(), QStringLiteral("plain"));
  ASSERT_TRUE(pumpUntil([&] { return panel->isScrolling(); }));
  f.clock.advance(std::chrono::milliseconds(320));
  QScrollBar* bar = panel->list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // The card's top should come to rest a tenth of the viewport below its upper edge, for example
  // 30 pixels in a viewport of 300. Node 10 is near the end of the list, so that position may lie
  // beyond the scroll range and is clamped to it.
  const int expected = std::clamp(panel->cardFor(uuid(110))->y() - panel->list()->viewport()->height() / 10,
                                  bar->minimum(), bar->maximum());
  EXPECT_EQ(bar->value(), expected);
}

TEST(CharacterPicker, FiltersByTrimmedCaseFoldedNamesAndReturnsTheChosenCharacter) {
  const std::vector<WorldNode> all{node(1, QStringLiteral("Oskar BRANDT")), node(2, QStringLiteral("Ilse Maren")),
                                   node(3, QStringLiteral("Brandon Ash"))};
  auto names = [](const std::vector<WorldNode>& nodes) {
    QStringList list;
    for (const auto& n : nodes) list << n.name;
    return list;
  };
  // The query loses its outer spaces and its case, then matches within the name, so "brand" finds
  // both "BRANDT" and "Brandon". The input order is kept.
  EXPECT_EQ(names(filterCharacters(all, QStringLiteral("  brand "))),
            (QStringList{QStringLiteral("Oskar BRANDT"), QStringLiteral("Brandon Ash")}));
  // An empty query filters nothing out.
  EXPECT_EQ(names(filterCharacters(all, QString())).size(), 3);
  EXPECT_TRUE(filterCharacters(all, QStringLiteral("zz")).empty());

  RailFixture f;
  WorldNode noted = all[1];
  noted.notes = QStringLiteral(R"([{"insert":"Healer\n"}])");
  const std::vector<WorldNode> shown{all[0], noted, all[2]};
  f.custom.characterNodes = [shown](state::ProviderWatcher&, const Uuid&) {
    return state::AsyncValue<std::vector<WorldNode>>::data(shown);
  };
  f.window.show();
  // The flag is kept apart from the value, so a dialog that ended without a character can be told
  // from one still open.
  struct Answer {
    bool done = false;
    std::optional<WorldNode> value;
  };
  auto answer = std::make_shared<Answer>();
  // The task and the answer are parameters, so the coroutine's frame holds them itself. The shared
  // pointer keeps the answer alive even if a failed assertion ends the test while the dialog is
  // still open.
  auto wait = [](QCoro::Task<std::optional<WorldNode>> task, std::shared_ptr<Answer> out) -> QCoro::Task<void> {
    out->value = co_await std::move(task);
    out->done = true;
  };
  wait(CharacterPickerSheet::show(&f.window, f.ref(), uuid(1)), answer);
  CharacterPickerSheet* sheet = nullptr;
  // The assignment inside the condition is intended: the top dialog is looked up again on each try
  // until the cast succeeds.
  ASSERT_TRUE(pumpUntil([&] { return (sheet = qobject_cast<CharacterPickerSheet*>(DialogHost::of(&f.window)->topDialog())); }));
  EXPECT_EQ(sheet->rowNames().size(), 3);
  sheet->searchField()->setText(QStringLiteral("  MAREN "));
  ASSERT_TRUE(pumpUntil([&] { return sheet->rowNames() == QStringList{QStringLiteral("Ilse Maren")}; }));
  sheet->searchField()->setText(QStringLiteral("nobody"));
  ASSERT_TRUE(pumpUntil([&] { return !sheet->message().isEmpty(); }));
  EXPECT_EQ(sheet->message(), QStringLiteral("No matching characters. Add characters in World Building."));
  sheet->searchField()->setText(QStringLiteral("ilse"));
  ASSERT_TRUE(pumpUntil([&] { return sheet->rowNames().size() == 1; }));
  sheet->choose(QStringLiteral("Ilse Maren"));
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  // Asserted before the value is dereferenced below.
  ASSERT_TRUE(answer->value);
  EXPECT_EQ(answer->value->id, uuid(2));
}

}  // namespace
