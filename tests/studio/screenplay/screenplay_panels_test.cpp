// The outline, beat board, season board, series bible and title page dialog as the workspace drives
// them: plain inputs in, the host's callbacks out.

#include "client/protocol/client.h"
#include "platform/async/fake_clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/providers/theme_provider.h"
#include "studio/screenplay/screenplay_beat_board.h"
#include "studio/screenplay/screenplay_title_page_dialog.h"
#include "studio/screenplay/script_editor_controller.h"
#include "studio/screenplay/script_outline.h"
#include "studio/screenplay/season_board.h"
#include "studio/screenplay/series_bible_panel.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "tests/studio/screenplay/script_samples.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "server/local/store.h"
#include "tests/support/server_double/local_backing.h"

namespace qv {
namespace {

using test::el;
using test::idsOf;
using test::scriptOf;

using T = ScriptElementType;
using S = ScreenplayBeatStatus;
using qvtest::pumpUntil;

// Clicks near the top left corner of the given widget. Qt passes a mouse event that a widget
// ignores on to its parent, so clicking a label can still reach the row around it.
void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 4)); }

// The panels read the served theme through a Ref; a container without the preference store serves the
// classic one.
std::shared_ptr<state::Ref> refOf(state::Container& container) { return container.ref().shared_from_this(); }

// ---- outline ----

TEST(ScriptOutline, RowsNumberTheOpenersAndEnableOnlyPossibleMoves) {
  struct Case {
    const char* name;
    std::vector<ScriptBlock> blocks;
    QStringList texts;
    QList<std::pair<bool, bool>> enabled;  // (up, down) per row
  };
  // Acts, scenes and scene headings get rows; action and character blocks do not. An empty text is
  // shown as "(untitled)", but one made of spaces is shown as it is. Up is off in the first row
  // and down in the last, so a single scene can move neither way.
  const Case cases[] = {
      {"one scene", {el("a", T::action, "Fog."), el("h", T::sceneHeading, "EXT. QUAY - DAWN")}, {"EXT. QUAY - DAWN"},
       {{false, false}}},
      {"acts and scenes are rows; empty and blank texts",
       {el("act", T::act, "ACT ONE"), el("h", T::sceneHeading, ""), el("c", T::character, "IDA"),
        el("s", T::scene, "  ")},
       {"ACT ONE", "(untitled)", "  "},
       {{false, true}, {true, true}, {true, false}}},
  };
  state::Container container;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptOutline outline(refOf(container), scriptOf(c.blocks), std::nullopt, {}, {});
    const auto rows = outline.rows();
    ASSERT_EQ(rows.size(), c.texts.size());
    EXPECT_TRUE(outline.emptyLabel()->isHidden());
    for (int i = 0; i < rows.size(); ++i) {
      // Numbers count rows, not blocks: in the second case the scene "s" is the fourth block but
      // carries number 3.
      EXPECT_EQ(rows[i]->numberLabel()->text(), QString::number(i + 1));
      EXPECT_EQ(rows[i]->textLabel()->text(), c.texts[i]);
      EXPECT_EQ(rows[i]->upButton()->isEnabled(), c.enabled[i].first) << i;
      EXPECT_EQ(rows[i]->downButton()->isEnabled(), c.enabled[i].second) << i;
      EXPECT_EQ(rows[i]->upButton()->toolTip(), "Move scene up");
      EXPECT_EQ(rows[i]->downButton()->toolTip(), "Move scene down");
    }
  }
  ScriptOutline none(refOf(container), scriptOf({el("a", T::action, "Only action.")}), std::nullopt, {}, {});
  EXPECT_TRUE(none.rows().isEmpty());
  EXPECT_FALSE(none.emptyLabel()->isHidden());
  EXPECT_EQ(none.emptyLabel()->text(), "Scene headings appear here.");
}

// Runs the full round trip: a row's button reports the move to the host, the host changes the
// script through the controller, and the outline is given the new document.
TEST(ScriptOutline, MovesGoToTheHostAndTheScriptFollows) {
  FakeClock clock;
  ScriptEditorController controller(
      scriptOf({el("pre", T::action, "Before all."), el("h1", T::sceneHeading, "INT. HOLD"),
                el("d1", T::action, "Crates."), el("h2", T::sceneHeading, "EXT. DECK"), el("c2", T::character, "IDA"),
                el("l2", T::dialogue, "Land!"), el("h3", T::sceneHeading, "INT. GALLEY")}),
      clock);
  std::vector<std::pair<QString, int>> moves;
  QStringList selected;
  // The move callback needs the panel, which does not exist yet while its own constructor
  // arguments are built. The pointer is set right after construction, before a click can use it.
  ScriptOutline* outline = nullptr;
  state::Container container;
  ScriptOutline panel(
      refOf(container), controller.document(), QStringLiteral("h2"), [&](const QString& id) { selected << id; },
      [&](const QString& id, int to) {
        moves.emplace_back(id, to);
        controller.moveScene(id, to);
        // The outline does not reorder itself. It is refilled here while the click on one of its
        // own buttons is still being handled, so the tests fetch rows() again after each move and
        // keep no row.
        outline->setDocument(controller.document(), QStringLiteral("h2"));
      });
  outline = &panel;
  panel.resize(320, 400);
  panel.show();
  EXPECT_TRUE(panel.rows()[1]->isSelected());
  EXPECT_FALSE(panel.rows()[0]->isSelected());

  click(panel.rows()[1]->upButton());  // the second scene up
  ASSERT_EQ(moves.size(), 1u);
  // The second argument is the row the scene should end up in: 0 for the second scene moved up,
  // and 1 when it goes back down.
  EXPECT_EQ(moves[0], std::make_pair(QStringLiteral("h2"), 0));
  // A scene moves with everything up to the next opener, so h2 takes c2 and l2 along. The block
  // "pre" stands before the first heading, belongs to no scene and stays first.
  EXPECT_EQ(idsOf(controller.document()), (QStringList{"pre", "h2", "c2", "l2", "h1", "d1", "h3"}));
  EXPECT_EQ(panel.rows()[0]->textLabel()->text(), "EXT. DECK");

  click(panel.rows()[0]->downButton());  // and back down
  EXPECT_EQ(moves.back(), std::make_pair(QStringLiteral("h2"), 1));
  EXPECT_EQ(idsOf(controller.document()), (QStringList{"pre", "h1", "d1", "h2", "c2", "l2", "h3"}));

  click(panel.rows()[2]->textLabel());
  EXPECT_EQ(selected, QStringList{"h3"});
  QTest::keyClick(panel.rows()[0], Qt::Key_Return);  // rows take the keyboard too
  // The key went to row 0, which is h1 again since the second move undid the first.
  EXPECT_EQ(selected, (QStringList{"h3", "h1"}));
}

// ---- beat board ----

struct BoardHost {
  // Plays the workspace around a board: it records what the board reports and changes nothing in
  // return, so the board keeps the script it was given until a test sets another.
  state::Container container;
  std::vector<std::pair<QString, S>> statuses;
  QStringList selected;
  std::vector<ScreenplayBeat> edited;
  // A static coroutine with the beat as a value parameter, so the beat lives in the coroutine's
  // own frame. The list behind the pointer must outlive the task.
  static QCoro::Task<void> recordEdit(std::vector<ScreenplayBeat>* into, ScreenplayBeat beat) {
    into->push_back(std::move(beat));
    co_return;
  }
  // The callbacks hold this, so the host must stay where it is and outlive the board. The tests
  // declare the host first for that reason.
  std::unique_ptr<ScreenplayBeatBoard> board(ScriptDocument document, std::optional<QString> selectedId = {}) {
    return std::make_unique<ScreenplayBeatBoard>(
        refOf(container), std::move(document), std::move(selectedId), [this](const QString& id) { selected << id; },
        [this](const QString& id, S status) { statuses.emplace_back(id, status); },
        [this](ScreenplayBeat beat) { return recordEdit(&edited, std::move(beat)); });
  }
};

// Four scenes chosen for their near misses: "finalised" is a status the board knows but "Final" is
// not, "storm" and "Storm" differ in case, and h3 has only blanks for its tag and summary.
ScriptDocument beatScript() {
  return scriptOf({
      el("h1", T::sceneHeading, "INT. LIGHTHOUSE", R"({"status": "draft", "beatTag": "storm"})"),
      el("h2", T::sceneHeading, "EXT. CLIFF", R"({"status": "finalised", "beatTag": "Storm", "summary": "Ida falls"})"),
      el("h3", T::sceneHeading, "INT. CELLAR", R"({"beatTag": "  ", "summary": " "})"),
      el("h4", T::sceneHeading, "EXT. BEACH", R"({"status": "Final", "beatTag": "calm"})"),
  });
}

// The ids in the order the board shows its cards, which is not the script's order once they are
// grouped.
QStringList cardIds(const ScreenplayBeatBoard& board) {
  QStringList ids;
  for (BeatCard* card : board.cards()) ids << card->beat().id;
  return ids;
}

QStringList actionTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  return texts;
}

// Compares the whole text exactly, which keeps "storm" and "Storm" apart. Null when the menu has
// no such entry.
QAction* actionNamed(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

// Filters build on each other through the test: each step starts from the tag, status and chip
// left by the step before.
TEST(ScreenplayBeatBoard, GroupsByStatusAndFilters) {
  BoardHost host;
  auto board = host.board(beatScript(), QStringLiteral("h2"));
  EXPECT_EQ(board->countLabel()->text(), "4 scenes");
  QStringList headers;
  for (QLabel* header : board->sectionHeaders()) headers << header->text();
  // h3 has no status and h4 an unknown one, so both fall into Outline. h1 is the draft and h2,
  // "finalised", the only one under Final.
  EXPECT_EQ(headers, (QStringList{"Outline 2", "Draft 1", "Revised 0", "Final 1"}));
  EXPECT_EQ(cardIds(*board), (QStringList{"h3", "h4", "h1", "h2"}));  // section order, then script order
  for (BeatCard* card : board->cards()) EXPECT_EQ(card->isSelected(), card->beat().id == "h2");
  EXPECT_EQ(board->cards()[3]->texts(), (QStringList{"EXT. CLIFF", "1 page", "Storm", "Ida falls"}));

  // Tags are listed by character code, capitals first, hence "Storm" before "calm" and "storm".
  // The blank tag of h3 gets no entry.
  EXPECT_EQ(actionTexts(board->tagButton()->menu()), (QStringList{"All tags", "Storm", "calm", "storm"}));
  EXPECT_EQ(actionTexts(board->statusButton()->menu()),
            (QStringList{"All statuses", "Outline", "Draft", "Revised", "Final"}));
  EXPECT_EQ(board->tagButton()->text(), "All tags");

  actionNamed(board->tagButton()->menu(), "storm")->trigger();
  EXPECT_EQ(cardIds(*board), QStringList{"h1"});  // "Storm" differs in case
  // The label counts the scenes that pass the filter, here one of four, and not the whole script.
  EXPECT_EQ(board->countLabel()->text(), "1 scenes");
  EXPECT_EQ(board->tagButton()->text(), "storm");

  actionNamed(board->statusButton()->menu(), "Final")->trigger();
  // Tag and status must both match. The storm scene is a draft, so adding "Final" leaves nothing.
  EXPECT_TRUE(board->cards().isEmpty());
  EXPECT_FALSE(board->emptyLabel()->isHidden());
  EXPECT_EQ(board->emptyLabel()->text(), "Add scene headings to start outlining the story.");

  actionNamed(board->tagButton()->menu(), "All tags")->trigger();
  // Clearing the tag leaves the status filter in place, so the one scene under Final returns
  // rather than all four.
  EXPECT_EQ(cardIds(*board), QStringList{"h2"});  // "Final" with a capital is no status of its own
  actionNamed(board->statusButton()->menu(), "All statuses")->trigger();
  board->unplannedChip()->click();
  // h4 has no known status but does have the tag "calm", so it is not unplanned; h3 is the only
  // scene with neither a tag nor a summary.
  EXPECT_EQ(cardIds(*board), QStringList{"h3"});  // blank tag and summary count as none
  headers.clear();
  for (QLabel* header : board->sectionHeaders()) headers << header->text();
  EXPECT_EQ(headers, (QStringList{"Outline 1", "Draft 0", "Revised 0", "Final 0"}));  // empty sections stay

  // The filter outlives a new script; a tag that went away leaves the board empty until changed.
  board->unplannedChip()->click();
  // The chip has been clicked a second time and is off again, so the tag is now the only filter.
  actionNamed(board->tagButton()->menu(), "calm")->trigger();
  board->setDocument(scriptOf({el("h9", T::sceneHeading, "INT. BOAT")}), std::nullopt);
  EXPECT_EQ(board->filter().tag, QStringLiteral("calm"));
  EXPECT_TRUE(board->cards().isEmpty());
  // The menu is rebuilt from the new script, which has no tags. "All tags" remains as the way out
  // of a filter that no longer matches.
  EXPECT_EQ(actionTexts(board->tagButton()->menu()), QStringList{"All tags"});
}

TEST(ScreenplayBeatBoard, CardsReachTheHost) {
  BoardHost host;
  auto board = host.board(beatScript());
  board->resize(360, 700);
  board->show();
  // Third on the board: h3 and h4 come first, under Outline, and then h1 under Draft.
  BeatCard* lighthouse = board->cards()[2];
  ASSERT_EQ(lighthouse->beat().id, "h1");
  EXPECT_EQ(lighthouse->editButton()->toolTip(), "Edit beat details");
  EXPECT_EQ(lighthouse->statusButton()->toolTip(), "Change beat status");
  QMenu* menu = lighthouse->statusButton()->menu();
  EXPECT_EQ(actionTexts(menu), (QStringList{"Outline", "Draft", "Revised", "Final"}));
  actionNamed(menu, "Revised")->trigger();
  actionNamed(menu, "Draft")->trigger();  // the status it already has
  // Both choices are reported, including the status the card already has. As the host only records
  // them, the card stays a draft and can go on being used here.
  EXPECT_EQ(host.statuses, (std::vector<std::pair<QString, S>>{{"h1", S::revised}, {"h1", S::draft}}));

  click(lighthouse->editButton());
  // The edit callback returns a task, so its result is waited for rather than read right after the
  // click.
  ASSERT_TRUE(pumpUntil([&] { return host.edited.size() == 1; }));
  EXPECT_EQ(host.edited[0].id, "h1");
  EXPECT_EQ(host.edited[0].tag, QStringLiteral("storm"));

  click(lighthouse);
  QTest::keyClick(lighthouse, Qt::Key_Space);
  // The click and the space key each select once, so the same id appears twice.
  EXPECT_EQ(host.selected, (QStringList{"h1", "h1"}));

  BoardHost none;
  auto empty = none.board(scriptOf({el("a", T::action, "No scenes yet.")}));
  EXPECT_EQ(empty->countLabel()->text(), "0 scenes");
  EXPECT_FALSE(empty->emptyLabel()->isHidden());
}

// ---- season board ----

ScreenplayEpisode episode(const char* code, const char* status, std::optional<std::int64_t> pages) {
  // The title is made from the code, so "S1E1" is called "The S1E1". This lets a test tell the two
  // texts on a card apart.
  ScreenplayEpisode e{};
  e.seasonId = Uuid::mint();
  e.code = QString::fromUtf8(code);
  e.title = QStringLiteral("The ") + e.code;
  e.status = QString::fromUtf8(status);
  e.sortOrder = 0;
  e.createdAt = Timestamp::fromMillis(1);
  // Without a page count the episode gets no document at all, which is the case of an episode
  // whose script has not been started.
  if (pages) {
    ScreenplayDocument document{};
    document.projectId = Uuid::mint();
    document.title = e.title;
    document.pageCount = *pages;
    document.createdAt = Timestamp::fromMillis(1);
    e.document.emplace(document);
  }
  return e;
}

TEST(SeasonBoard, ChipColoursFollowTheExactStatus) {
  struct Case {
    const char* status;
    QRgb colour;
  };
  // Only the exact lower-case "locked" and "rewriting" have colours of their own. Other spellings,
  // unknown statuses and an empty one share the colour of a draft. The values are written as
  // alpha, red, green, blue.
  const Case cases[] = {{"locked", 0xFF5C8A64},   {"rewriting", 0xFFB88A3B}, {"draft", 0xFF9698B4},
                        {"Locked", 0xFF9698B4},   {"REWRITING", 0xFF9698B4}, {"shooting", 0xFF9698B4},
                        {"", 0xFF9698B4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(SeasonBoard::statusColor(QString::fromUtf8(c.status)).rgba(), c.colour);
  }
}

// The first episode has a document and a mix of filled and blank notes; the second has no document
// and is the open one, so the two cards differ in each of these points.
TEST(SeasonBoard, CardsShowTheEpisodesAndHighlightTheOpenOne) {
  ScreenplayEpisode first = episode("S1E1", "Locked", 42);
  first.logline = QStringLiteral("  A storm comes.  ");
  first.storyNotes = QStringLiteral("Ida's arc");
  first.productionNotes = QStringLiteral("   ");
  ScreenplayEpisode second = episode("S1E2", "rewriting", std::nullopt);
  second.logline = QStringLiteral("   ");
  std::vector<ScreenplayEpisode> opened;
  state::Container container;
  SeasonBoard board(refOf(container), {first, second}, second.id, [&](const ScreenplayEpisode& e) { opened.push_back(e); });
  board.resize(360, 500);
  board.show();
  const auto cards = board.cards();
  ASSERT_EQ(cards.size(), 2);
  EXPECT_TRUE(board.emptyLabel()->isHidden());
  EXPECT_EQ(cards[0]->objectName(), "season-board-S1E1");
  EXPECT_EQ(cards[1]->objectName(), "season-board-S1E2");
  // A text is left out when it is blank, like the production notes, but is otherwise shown
  // untrimmed: the logline keeps its spaces. The status is shown as stored, with its capital.
  EXPECT_EQ(cards[0]->texts(), (QStringList{"S1E1", "The S1E1", "42 pp", "  A storm comes.  ", "Locked", "Ida's arc"}));
  // An episode without a document shows "0 pp", and its logline of three spaces gets no label.
  EXPECT_EQ(cards[1]->texts(), (QStringList{"S1E2", "The S1E2", "0 pp", "rewriting"}));
  EXPECT_FALSE(cards[0]->isCurrent());
  EXPECT_TRUE(cards[1]->isCurrent());
  // The wider border is what marks the open episode's card.
  EXPECT_TRUE(cards[1]->styleSheet().contains("1.5px"));
  // The chip is tinted with its status's colour (its text made readable on the card: the UI audit checks).
  EXPECT_TRUE(cards[1]->statusChip()->styleSheet().contains(cssColor(QColor::fromRgba(0xFFB88A3B), 0.12)));

  click(cards[1]);  // the open one opens too; the host decides what an episode without a script does
  click(cards[0]);
  // Key_Enter is the keypad's key, which Qt reports separately from the Key_Return pressed on the
  // outline's rows.
  QTest::keyClick(cards[0], Qt::Key_Enter);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0].code, "S1E2");
  EXPECT_EQ(opened[1].code, "S1E1");
  EXPECT_EQ(opened[2].code, "S1E1");

  board.setEpisodes({}, std::nullopt);
  EXPECT_TRUE(board.cards().isEmpty());
  EXPECT_FALSE(board.emptyLabel()->isHidden());
  EXPECT_EQ(board.emptyLabel()->text(), "No episodes yet.");
}

// ---- the served theme ----

TEST(ScreenplayPanels, BuildInTheThemeTheContainerServesAndFollowItOnRebuild) {
  // Accent and mist are given values of their own, so a panel that fell back on the classic theme
  // would fail the colour checks.
  Theme served = Theme::classic();
  served.accent = QColor::fromRgba(0xFF0EA5E9);
  served.mist = QColor::fromRgba(0xFF7A8B99);
  // The provider reads served by reference each time it is built, so a test changes the variable
  // and then invalidates the provider to serve another theme.
  state::Container container({themeProvider.overrideWith([&](state::Ref&) { return served; })});
  const ScriptDocument script =
      scriptOf({el("h1", T::sceneHeading, "INT. HOLD"), el("h2", T::sceneHeading, "EXT. DECK")});
  ScriptOutline outline(refOf(container), script, QStringLiteral("h2"), {}, {});
  ScreenplayEpisode open = episode("S1E1", "Locked", 1);
  SeasonBoard board(refOf(container), {open}, open.id, {});
  // Looks the row up afresh on each call, so after setDocument() it reads the rebuilt label and
  // not a former one.
  const auto numberInk = [&](int row) {
    return outline.rows()[row]->numberLabel()->palette().color(QPalette::WindowText);
  };
  EXPECT_EQ(numberInk(1), served.accent) << "the selected scene";
  EXPECT_EQ(numberInk(0), served.mist);
  EXPECT_TRUE(board.cards()[0]->styleSheet().contains(cssColor(served.accent, 0.55))) << "the open episode";

  // Another accent: what is built again after it takes it.
  served.accent = QColor::fromRgba(0xFFE11D48);
  // The container keeps the value it has built. Without this step it would go on serving the first
  // accent although served has changed.
  container.invalidate(themeProvider);
  // The selection moves to h1 as well, so the new accent is looked for in row 0, which had the
  // mist colour before.
  outline.setDocument(script, QStringLiteral("h1"));
  board.setEpisodes({open}, open.id);
  EXPECT_EQ(numberInk(0), served.accent);
  EXPECT_TRUE(board.cards()[0]->styleSheet().contains(cssColor(served.accent, 0.55)));
}

// ---- series bible ----

QCoro::Task<void> storeEntry(Client* client, FakeClock* clock, SeriesBibleEntryDraft draft) {
  // The draft is a value parameter and so stays alive in the coroutine's frame until the answer
  // comes. Client and clock are only pointed to and must outlive the save.
  auto call = client->screenplay.upsertBibleEntry(draft.projectId, draft.kind, draft.name, draft.body, clock->now());
  co_await std::move(call);
}

// Promoted means that the entry names an episode it came from; the panel turns that id into its
// "Promoted from episode" line.
ScreenplayBibleEntry bibleEntry(const char* kind, const char* name, const char* body, bool promoted) {
  ScreenplayBibleEntry e{};
  e.projectId = Uuid::mint();
  e.kind = QString::fromUtf8(kind);
  e.name = QString::fromUtf8(name);
  e.body = QString::fromUtf8(body);
  if (promoted) e.episodeOriginId = Uuid::mint();
  e.createdAt = Timestamp::fromMillis(1);
  return e;
}

// Goes through a blank name, a save that fails and the same entry saved again, with the fields
// carried over from step to step.
TEST(SeriesBiblePanel, AddsTrimmedEntriesAndShowsAFailureUntilTheNextSave) {
  // Declared first and therefore destroyed last, after the client and the panel that send calls to
  // it.
  qvtest::FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  const Uuid projectId = Uuid::mint();
  // The project's bible on the local server; the double only fails the first save.
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
  // The project has to exist on the local server before an entry can be kept under it.
  backing.ensureProject(projectId.toString());
  backing.route(QStringLiteral("screenplay"), QStringLiteral("upsertBibleEntry"), {});
  const auto reported = std::make_shared<QStringList>();
  // Collects the messages that would go to the general error display, so the test can show that
  // the panel's own label is the only place the failure appears.
  const UserErrorReporterScope reporter([reported](QObject*, const QString& message) { *reported << message; });
  state::Container container;
  SeriesBiblePanel panel(refOf(container), projectId, {}, [&](SeriesBibleEntryDraft draft) {
    return storeEntry(&client, &clock, std::move(draft));
  });
  EXPECT_EQ(panel.kindField()->currentText(), "character");
  for (int i = 0; i < panel.kindField()->count(); ++i) EXPECT_EQ(panel.kindField()->itemText(i), SeriesBiblePanel::kinds()[i]);
  EXPECT_EQ(SeriesBiblePanel::kinds(), (QStringList{"character", "location", "rule", "arc", "continuity"}));

  panel.nameField()->setText(QStringLiteral("   "));
  panel.addButton()->click();
  // A name of only spaces is turned down without a message. That no call was made is shown by the
  // call count further down.
  EXPECT_FALSE(panel.isSaving());
  EXPECT_TRUE(panel.errorLabel()->isHidden());

  // Scripted before the click, and for one call only, so the second save goes through to the local
  // server.
  server.expect("screenplay", "upsertBibleEntry", qvtest::FakeServer::Reply::statusOnly(500));
  panel.kindField()->setCurrentIndex(1);
  panel.nameField()->setText(QStringLiteral("  Harbour  "));
  panel.bodyField()->setPlainText(QStringLiteral("\n Where the ferry docks. "));
  panel.addButton()->click();
  // Checked without pumping the event loop: the fields must be locked by the click itself, or a
  // quick second click could send the entry twice. The kind stays free to change.
  EXPECT_TRUE(panel.isSaving());
  EXPECT_FALSE(panel.nameField()->isEnabled());
  EXPECT_FALSE(panel.addButton()->isEnabled());
  EXPECT_TRUE(panel.kindField()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !panel.isSaving(); }));
  EXPECT_FALSE(panel.errorLabel()->isHidden());
  EXPECT_EQ(panel.errorLabel()->text(), "Could not save bible entry: Internal server error");
  EXPECT_EQ(panel.errorLabel()->palette().color(QPalette::WindowText).rgba(), 0xFF8A4A4Au);
  EXPECT_EQ(panel.nameField()->text(), "  Harbour  ");  // kept for another try
  EXPECT_TRUE(reported->isEmpty());                      // shown in place, not twice

  const auto calls = server.callsOf("screenplay", "upsertBibleEntry");
  // One call so far, which also proves that the blank name sent none.
  ASSERT_EQ(calls.size(), 1);
  const Json sent = parseJson(calls[0].raw);
  EXPECT_EQ(sent["kind"], "location");
  // Trimming applies to what is sent, not to the fields, which still hold the spaces as typed.
  EXPECT_EQ(sent["name"], "Harbour");
  EXPECT_EQ(sent["body"], "Where the ferry docks.");
  EXPECT_EQ(sent["projectId"], projectId.toString().toStdString());

  // The 500 was answered in front of the local server, so the store has seen nothing of the first
  // try.
  EXPECT_TRUE(backing.store().ofKind(QStringLiteral("ScreenplayBibleEntry")).empty());
  panel.bodyField()->clear();  // an empty body is allowed
  // The name left in the field by the failed save is used again, so this is the author's second
  // try without retyping it.
  panel.addButton()->click();
  EXPECT_TRUE(panel.errorLabel()->isHidden());  // cleared as the save starts
  ASSERT_TRUE(pumpUntil([&] { return !panel.isSaving(); }));
  EXPECT_TRUE(panel.errorLabel()->isHidden());
  EXPECT_TRUE(panel.nameField()->text().isEmpty());
  EXPECT_TRUE(panel.bodyField()->toPlainText().isEmpty());
  // A successful save empties the name and the body but keeps the kind, ready for another entry of
  // the same sort.
  EXPECT_EQ(panel.kindField()->currentText(), "location");
  // An empty body is sent as an empty string and not left out.
  EXPECT_EQ(parseJson(server.callsOf("screenplay", "upsertBibleEntry").back().raw)["body"], "");
  const auto stored = backing.store().ofKind(QStringLiteral("ScreenplayBibleEntry"));
  // Exactly one entry, so the failed try and its repeat did not leave a duplicate.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].json().value("name", std::string()), "Harbour");
  EXPECT_EQ(stored[0].json().value("kind", std::string()), "location");
  EXPECT_EQ(stored[0].project, projectId.toString());
}

TEST(SeriesBiblePanel, ListsEntriesAsCards) {
  state::Container container;
  SeriesBiblePanel panel(refOf(container), Uuid::mint(), {}, {});
  EXPECT_FALSE(panel.emptyLabel()->isHidden());
  // Its blank body should give no label, while its episode of origin should add one; the rule
  // entry is the opposite case on both points.
  const ScreenplayBibleEntry keeper = bibleEntry("character", "Ida Vell", "   ", true);
  const ScreenplayBibleEntry rule = bibleEntry("rule", "No radios", "  The storm kills them.", false);
  panel.setEntries({keeper, rule});
  EXPECT_TRUE(panel.emptyLabel()->isHidden());
  const auto cards = panel.entryCards();
  ASSERT_EQ(cards.size(), 2);
  // Collects every label on the card, so an unexpected extra one fails the comparison as surely as
  // a missing one.
  const auto texts = [](QWidget* card) {
    QStringList shown;
    for (QLabel* label : card->findChildren<QLabel*>()) shown << label->text();
    return shown;
  };
  EXPECT_EQ(cards[0]->objectName(), "bible-entry-" + keeper.id.toString());
  EXPECT_EQ(texts(cards[0]), (QStringList{"character", "Ida Vell", "Promoted from episode"}));
  EXPECT_EQ(texts(cards[1]), (QStringList{"rule", "No radios", "  The storm kills them."}));
}

// ---- title page dialog ----

TEST(ScreenplayTitlePageDialog, SaveReturnsTrimmedTextsAndCancelNothing) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  // Contact and revision are absent here and should appear as empty fields. The spaces around
  // "Ferry" should be shown, since trimming happens only on saving.
  const ScreenplayTitlePageData initial{QStringLiteral(" Ferry "), QStringLiteral("Ada Quill"), std::nullopt,
                                        QStringLiteral("May"), std::nullopt};

  // The task ends only when the dialog closes, so it is started and left running while the test
  // works with the dialog.
  auto saved = qvtest::startTask(ScreenplayTitlePageDialog::show(Theme::classic(), &window, initial));
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ScreenplayTitlePageDialog*>(DialogHost::of(&window)->topDialog()); }));
  auto* dialog = qobject_cast<ScreenplayTitlePageDialog*>(DialogHost::of(&window)->topDialog());
  const QStringList names{"title-page-title", "title-page-credit", "title-page-contact", "title-page-date",
                          "title-page-revision"};
  QStringList shown;
  for (const QString& name : names) {
    ASSERT_NE(dialog->field(name), nullptr) << name.toStdString();
    shown << dialog->field(name)->text();
  }
  EXPECT_EQ(shown, (QStringList{" Ferry ", "Ada Quill", "", "May", ""}));
  // Blanks everything, then fills only the revision, so the result shows both effects of trimming:
  // fields of spaces become empty strings, and "Pink draft" loses its outer spaces.
  for (const QString& name : names) dialog->field(name)->setText(QStringLiteral("  "));
  dialog->field("title-page-revision")->setText(QStringLiteral(" Pink draft "));
  dialog->findChild<QPushButton*>("title-page-save")->click();
  ASSERT_TRUE(pumpUntil([&] { return saved->done; }));
  EXPECT_EQ(*saved->value, (ScreenplayTitlePageData{QString(), QString(), QString(), QString(), QStringLiteral("Pink draft")}));

  auto cancelled = qvtest::startTask(ScreenplayTitlePageDialog::show(Theme::classic(), &window, initial));
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ScreenplayTitlePageDialog*>(DialogHost::of(&window)->topDialog()); }));
  dialog = qobject_cast<ScreenplayTitlePageDialog*>(DialogHost::of(&window)->topDialog());
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == "Cancel") button->click();
  ASSERT_TRUE(pumpUntil([&] { return cancelled->done; }));
  // There are two levels here: the task did deliver a value, and that value is an empty optional,
  // which is how the dialog reports that nothing was saved.
  EXPECT_EQ(*cancelled->value, std::nullopt);
}

TEST(ScreenplayTitlePageDialog, KeepsTheEntriesItDoesNotShowUnlessThePageIsCleared) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  ScreenplayTitlePageData initial{QStringLiteral("Ferry"), QStringLiteral("Ada Quill")};
  initial.otherFields = {{QStringLiteral("Copyright"), QStringLiteral("2031 Ada Quill")}};
  struct Case {
    const char* what;
    QString title;
    QString credit;
    bool kept;
  };
  // Only title and credit are set at the start, so clearing these two leaves every field of the
  // dialog empty.
  const Case cases[] = {{"a field changed", QStringLiteral("Ferry at Dawn"), QStringLiteral("Ada Quill"), true},
                        {"every field cleared", QString(), QString(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto shown = qvtest::startTask(ScreenplayTitlePageDialog::show(Theme::classic(), &window, initial));
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ScreenplayTitlePageDialog*>(DialogHost::of(&window)->topDialog()); }));
    auto* dialog = qobject_cast<ScreenplayTitlePageDialog*>(DialogHost::of(&window)->topDialog());
    dialog->field("title-page-title")->setText(c.title);
    dialog->field("title-page-credit")->setText(c.credit);
    dialog->findChild<QPushButton*>("title-page-save")->click();
    // Waits for the task to end and also for a saved page within its value, so the double
    // dereference below has something to read.
    ASSERT_TRUE(pumpUntil([&] { return shown->done && shown->value && shown->value->has_value(); }));
    const ScreenplayTitlePageData& result = **shown->value;
    EXPECT_EQ(result.title, c.title);
    EXPECT_EQ(result.otherFields.empty(), !c.kept);
    if (c.kept) {
      EXPECT_EQ(result.otherFields, initial.otherFields);
    }
  }
}

}  // namespace
}  // namespace qv
