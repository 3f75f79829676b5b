// The draft corkboard over the local server: sections and cards, synopsis editing, status chips and
// opening scenes.

#include "platform/json/json.h"
#include "studio/components/snack_bar_host.h"
#include "studio/project/corkboard_model.h"
#include "studio/project/corkboard_tab_content.h"
#include "studio/project/corkboard_view.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"
#include "studio/workspace/tab_content_host.h"
#include "studio/workspace/workspace_controller.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

// Pads the number to twelve decimal digits for the last group, so idOf(7) ends in 000000000007.
// The same number gives the same id wherever it is asked for, which lets a test name a scene, look
// up its card and find it on the server by that number alone. Scenes and chapters share this one
// range, hence chapters from 100 up.
Uuid idOf(int n) { return Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// The number sets both the id and the scene number, while the sort order is passed apart, so a
// test can make the two disagree. The content id comes from 9000 + n (scene 3 gets idOf(9003)),
// which keeps it clear of the small numbers used for scenes and chapters. A summary of nullopt
// means none was written, which is not the same record as an empty string.
Scene sceneRecord(int n, const Uuid& chapterId, const QString& title, std::int64_t sortOrder, std::int64_t words,
                  std::optional<QString> summary = std::nullopt, const QString& status = QStringLiteral("draft")) {
  Scene scene{};
  scene.id = idOf(n);
  scene.chapterId = chapterId;
  scene.contentId = idOf(9000 + n);
  scene.title = title;
  scene.summary = std::move(summary);
  scene.sceneNumber = n;
  scene.sortOrder = sortOrder;
  scene.status = status;
  scene.wordCount = words;
  scene.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return scene;
}

// Passing nullopt leaves the chapter without a scene list, which differs from an empty one; the
// board has to cope with it. The chapter's own word count stays 0 on purpose of the checks: a
// heading that reads 4210 words can then have come from adding up the scenes and not from this
// field.
Chapter chapterRecord(int n, const QString& title, std::optional<std::vector<Scene>> scenes) {
  Chapter chapter{};
  chapter.id = idOf(n);
  chapter.draftId = kDraftId;
  chapter.title = title;
  chapter.chapterNumber = n;
  chapter.sortOrder = n;
  chapter.wordCount = 0;
  chapter.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  chapter.scenes = std::move(scenes);
  return chapter;
}

// The draft's chapters as the local server behind the double keeps them (ProjectTreeServer), which also
// takes the synopsis writes. Faults only: a failed load and failed writes.
struct CorkboardFixture : ManuscriptFixture {
  std::unique_ptr<CorkboardView> view;
  std::vector<Scene> opened;

  // Starts from a draft without chapters, so a test that skips serve() meets the empty board. The
  // route hands synopsis writes to the local server, whose stored scenes then change, and stored()
  // can read the result back.
  CorkboardFixture() {
    serve({});
    qvtest::LocalBacking::of(server).route(QStringLiteral("projects"), QStringLiteral("updateSceneSynopsis"), {});
  }
  // The view's callback captures this fixture and appends to `opened`. Members go in reverse order
  // of declaration, so without the reset `opened` would be destroyed while the view still lived.
  ~CorkboardFixture() { view.reset(); }

  // The draft holds these chapters on the server.
  void serve(const std::vector<Chapter>& list) {
    // Swaps the chapters of the first book's first draft and hands the whole project over again.
    // This changes the server's side alone: nothing here invalidates a provider, so the tests call
    // it before the board loads.
    Project project = sampleProject();
    project.books->front().drafts->front().chapters = list;
    tree.setProject(toJson(project));
  }
  // Scene `n` as the server holds it.
  Json stored(int n) {
    // Reads through the call that the board's own load uses, but straight at the local server, so
    // it sees what was stored and not what the studio has cached. A failed call counts as an empty
    // list of chapters.
    const Json chapters = qvtest::LocalBacking::of(server)
                              .call(QStringLiteral("projects"), QStringLiteral("getChaptersAndScenesForDraft"),
                                    Json{{"draftId", kDraftId.toString().toStdString()}})
                              .value_or(Json::array());
    // A chapter without a scene list is walked as an empty one. Ids are compared as strings, the
    // form they have in the JSON.
    for (const Json& chapter : chapters)
      for (const Json& scene : chapter.value("scenes", Json::array()))
        if (scene["id"] == idOf(n).toString().toStdString()) return scene;
    // No chapter holds the scene: the null value matches none of the texts a test expects, so the
    // comparison at the caller fails.
    return Json();
  }
  // Returns once the view has left its loading state, for the board or for a message alike, so the
  // caller still has to check which one it got. Calling it again destroys the earlier view along
  // with its cards, and pointers kept from them dangle.
  CorkboardView& show() {
    view = std::make_unique<CorkboardView>(ref(), kDraftId, [this](const Scene& s) { opened.push_back(s); });
    view->resize(900, 700);
    view->show();
    EXPECT_TRUE(pumpUntil([&] { return view->showing() != CorkboardView::Showing::loading; }));
    return *view;
  }
  // Looks the card up on every use instead of keeping a pointer across reloads. The scene must be
  // on the board by then; where a card may still be missing, poll with cardShows() or cardFor()
  // first.
  corkboard::SceneCard& card(int n) {
    corkboard::SceneCard* found = view->cardFor(idOf(n));
    EXPECT_TRUE(found);
    return *found;
  }
  int synopsisWrites() { return int(server.callsOf(QStringLiteral("projects"), QStringLiteral("updateSceneSynopsis")).size()); }
  // Gives the body of the latest write, whether the server accepted it or not. Synopsis and status
  // changes go through the same method, so the caller must know which of the two came last. At
  // least one write must have happened.
  Json lastWrite() {
    return parseJson(server.callsOf(QStringLiteral("projects"), QStringLiteral("updateSceneSynopsis")).last().raw);
  }
  // An empty string stands for both no snack bar host and no message on show, which is why a test
  // can poll for it to become non-empty.
  QString snack() {
    SnackBarHost* host = SnackBarHost::of(view.get());
    return host && host->isShowingMessage() ? host->currentText() : QString();
  }
  // Waits until the board reloaded and the card shows `text`.
  bool cardShows(int n, const QString& text) {
    // The card is fetched anew in each round, as it may be absent while the board reloads. The
    // text compared is the one shown on the card, not the one in the edit field.
    return pumpUntil([&] { return view->cardFor(idOf(n)) && view->cardFor(idOf(n))->shownSynopsisText() == text; });
  }
};

// Covers the fixed texts and colours without a server or a view. Two rows are fallbacks: an empty
// status reads as Outline, and an unknown one such as "polished" keeps its own name with a capital
// letter but takes Outline's colour.
TEST(CorkboardText, ChipsCountsAndWords) {
  struct Case {
    const char* status;
    const char* label;
    QColor color;
  };
  // An arbitrary colour, unlike the others in the table. Only the revised status is expected to
  // return it, which shows that its colour is the caller's and not a constant.
  const QColor info = QColor::fromRgba(0xFF112233);
  const Case cases[] = {{"", "Outline", QColor::fromRgba(0xFF9698B4)},
                        {"outline", "Outline", QColor::fromRgba(0xFF9698B4)},
                        {"draft", "Draft", QColor::fromRgba(0xFFB88A3B)},
                        {"revised", "Revised", info},
                        {"final", "Final", QColor::fromRgba(0xFF5C8A64)},
                        {"polished", "Polished", QColor::fromRgba(0xFF9698B4)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(corkboard::statusLabel(QString::fromUtf8(c.status)), QString::fromUtf8(c.label));
    EXPECT_EQ(corkboard::statusColor(QString::fromUtf8(c.status), info), c.color);
  }
  // The word count has no singular form, whereas the scene count does: one scene gives "1 scene",
  // none gives "0 scenes".
  EXPECT_EQ(corkboard::wordsLabel(1), QStringLiteral("1 words"));
  EXPECT_EQ(corkboard::countLine({}), QStringLiteral("0 scenes · 0 words"));
  EXPECT_EQ(corkboard::countLine({sceneRecord(1, idOf(100), "A", 0, 250)}), QStringLiteral("1 scene · 250 words"));
  // 4000 + 200 + 10 = 4210, written without a thousands separator.
  EXPECT_EQ(corkboard::countLine({sceneRecord(1, idOf(100), "A", 0, 4000), sceneRecord(2, idOf(100), "B", 1, 200),
                                  sceneRecord(3, idOf(100), "C", 2, 10)}),
            QStringLiteral("3 scenes · 4210 words"));
}

TEST(CorkboardView, ShowsChaptersWithTheirCountsAndScenesInSortOrder) {
  CorkboardFixture f;
  const Uuid first = idOf(100), second = idOf(200);
  // Scenes 3, 1 and 2 arrive in that order with sort orders 7, 2 and 5, so sorting must yield 1,
  // 2, 3; neither arrival order nor reverse would pass. Their words add up to 10 + 1000 + 3200 =
  // 4210. The third chapter has no scene list at all and must still get a section.
  f.serve({chapterRecord(100, "Harbour", std::vector<Scene>{sceneRecord(3, first, "Gulls", 7, 10),
                                                            sceneRecord(1, first, "Dawn", 2, 1000, QStringLiteral("  Nets at sunrise.  ")),
                                                            sceneRecord(2, first, "Tide", 5, 3200, std::nullopt, QString())}),
           chapterRecord(200, "Lighthouse", std::vector<Scene>{sceneRecord(4, second, "Lamp", 0, 250, std::nullopt, QStringLiteral("revised"))}),
           chapterRecord(300, "Storm", std::nullopt)});
  CorkboardView& view = f.show();
  ASSERT_EQ(view.showing(), CorkboardView::Showing::board);
  EXPECT_EQ(view.sectionHeadings(), (QStringList{QStringLiteral("Harbour|3 scenes · 4210 words"),
                                                 QStringLiteral("Lighthouse|1 scene · 250 words"),
                                                 QStringLiteral("Storm|0 scenes · 0 words")}));
  // One entry per chapter, in the order of the headings, including the chapter without scenes,
  // whose entry is empty rather than left out.
  const auto order = view.sectionScenes();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], (std::vector<Uuid>{idOf(1), idOf(2), idOf(3)}));
  EXPECT_TRUE(order[2].empty());
  ASSERT_TRUE(view.findChild<QLabel*>(QStringLiteral("chapterNoScenes")));
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("chapterNoScenes"))->text(), QStringLiteral("No scenes in this chapter."));

  // The stored synopsis has blanks at both ends; the card shows it trimmed. Scene 2 has no
  // synopsis and shows the invitation to add one.
  EXPECT_EQ(f.card(1).shownSynopsisText(), QStringLiteral("Nets at sunrise."));
  EXPECT_EQ(f.card(2).shownSynopsisText(), QStringLiteral("Add a synopsis…"));
  // Compares the chip's text up to the first blank, so whatever follows the label on the chip does
  // not matter here. The scene's status is empty, which reads as Outline.
  EXPECT_EQ(f.card(2).statusChip()->text().section(QLatin1Char(' '), 0, 0), QStringLiteral("Outline"));
  EXPECT_EQ(f.card(4).chipColor(), themeOf(f.ref()).info);
  EXPECT_EQ(f.card(1).wordsText(), QStringLiteral("1000 words"));
  EXPECT_EQ(f.card(4).statusChip()->toolTip(), QStringLiteral("Set status"));
}

TEST(CorkboardView, EmptyAndFailedLoadsSayWhy) {
  CorkboardFixture f;
  const QString noChapters = QStringLiteral("No chapters yet. Add chapters and scenes to see them here.");
  // Nothing was served, so the constructor's empty draft is what loads. An empty draft is a
  // message and not a board with no sections.
  EXPECT_EQ(f.show().showing(), CorkboardView::Showing::message);
  EXPECT_EQ(f.view->messageText(), noChapters);

  // The fault has to be waiting before the invalidation starts the second load. The first load has
  // already succeeded, so this also checks that a later failure replaces what was on screen.
  f.server.expect(QStringLiteral("projects"), QStringLiteral("getChaptersAndScenesForDraft"),
                  Reply::statusOnly(500));
  f.c().invalidate(draftChaptersAndScenesProvider(kDraftId));
  // The view shows a message already, so waiting for that state alone would end at once with the
  // old text. The text must have changed as well.
  ASSERT_TRUE(pumpUntil([&] { return f.view->showing() == CorkboardView::Showing::message &&
                                     f.view->messageText() != noChapters; }));
  EXPECT_EQ(f.view->messageText(), QStringLiteral("Could not load outline: Internal server error"));
}

TEST(CorkboardView, SavingASynopsisTrimsItAndAnEmptyOneClearsIt) {
  CorkboardFixture f;
  f.serve({chapterRecord(100, "Harbour", std::vector<Scene>{sceneRecord(1, idOf(100), "Dawn", 0, 10, QStringLiteral("Old"))})});
  f.show();
  f.card(1).startEditing();
  ASSERT_TRUE(f.card(1).field());
  EXPECT_EQ(f.card(1).field()->toPlainText(), QStringLiteral("Old"));
  EXPECT_EQ(f.card(1).field()->placeholderText(), QStringLiteral("Summarize this scene…"));
  // Blanks in front, and blanks and a line break behind, must all be gone from what is sent,
  // stored and shown.
  f.card(1).field()->setPlainText(QStringLiteral("   Boats come home.  \n"));
  f.card(1).saveButton()->click();
  // The click puts the card in its saving state before the event loop runs again, so this can be
  // checked without waiting. Both buttons are locked meanwhile, which stops a second save or a
  // cancel from crossing the first.
  EXPECT_TRUE(f.card(1).isSaving());
  EXPECT_FALSE(f.card(1).saveButton()->isEnabled());
  EXPECT_FALSE(f.card(1).cancelButton()->isEnabled());
  // Waits for the new text on the card, which closes the field and ends the saving state.
  ASSERT_TRUE(f.cardShows(1, QStringLiteral("Boats come home.")));
  EXPECT_FALSE(f.card(1).isEditing());
  EXPECT_FALSE(f.card(1).isSaving());
  // A synopsis save sends null for the status, and the server reads null as "leave it": the stored
  // scene is still a draft afterwards.
  Json sent = f.lastWrite();
  EXPECT_EQ(sent["summary"], "Boats come home.");
  EXPECT_TRUE(sent["status"].is_null());
  EXPECT_EQ(f.stored(1)["summary"], "Boats come home.");
  EXPECT_EQ(f.stored(1)["status"], "draft") << "a status sent as null stays";

  // Three blanks trim to nothing, and the card must send "" rather than null. Null would leave the
  // old synopsis in place, just as it does for the status, so the author could not clear it.
  f.card(1).startEditing();
  f.card(1).field()->setPlainText(QStringLiteral("   "));
  f.card(1).saveButton()->click();
  ASSERT_TRUE(f.cardShows(1, QStringLiteral("Add a synopsis…")));
  EXPECT_TRUE(f.card(1).showsPlaceholder());
  EXPECT_EQ(f.lastWrite()["summary"], "");
  EXPECT_EQ(f.stored(1)["summary"], "");
}

TEST(CorkboardView, AFailedSaveKeepsTheTypedTextAndCancelRestoresTheShownSynopsis) {
  CorkboardFixture f;
  f.serve({chapterRecord(100, "Harbour", std::vector<Scene>{sceneRecord(1, idOf(100), "Dawn", 0, 10, QStringLiteral(" Shown "))})});
  f.show();
  // Makes the next synopsis write fail. The load is over by now, so the board itself is
  // unaffected.
  f.server.expect(QStringLiteral("projects"), QStringLiteral("updateSceneSynopsis"),
                  Reply::statusOnly(500));
  f.card(1).startEditing();
  f.card(1).field()->setPlainText(QStringLiteral("Typed words"));
  f.card(1).saveButton()->click();
  // Waits for the saving state to end and not for a new text on the card, because a failed save
  // brings none.
  ASSERT_TRUE(pumpUntil([&] { return !f.card(1).isSaving(); }));
  EXPECT_EQ(f.snack(), QStringLiteral("Could not save synopsis: Internal server error"));
  EXPECT_TRUE(f.card(1).isEditing());
  EXPECT_EQ(f.card(1).field()->toPlainText(), QStringLiteral("Typed words"));
  EXPECT_TRUE(f.card(1).saveButton()->isEnabled());
  EXPECT_EQ(f.stored(1)["summary"], " Shown ") << "the failed save stored nothing";

  // Cancel puts back the synopsis as the card shows it: "Shown" without the blanks the server
  // still holds around it, and without the typed words.
  f.card(1).cancelButton()->click();
  EXPECT_FALSE(f.card(1).isEditing());
  EXPECT_EQ(f.card(1).field()->toPlainText(), QStringLiteral("Shown"));
  EXPECT_EQ(f.card(1).shownSynopsisText(), QStringLiteral("Shown"));
}

TEST(CorkboardView, AReloadKeepsAnOpenFieldAndItsText) {
  CorkboardFixture f;
  f.serve({chapterRecord(100, "Harbour", std::vector<Scene>{sceneRecord(1, idOf(100), "Dawn", 0, 10, QStringLiteral("First")),
                                                            sceneRecord(2, idOf(100), "Tide", 1, 10)})});
  f.show();
  // Kept to compare addresses after the reload. The same widget must serve the scene again, since
  // a new card would lose the open field with its text and cursor.
  corkboard::SceneCard* before = f.view->cardFor(idOf(1));
  f.card(1).startEditing();
  f.card(1).field()->setPlainText(QStringLiteral("Half a thought"));
  // Another writer changes the synopsis; the board loads again.
  ASSERT_TRUE(qvtest::LocalBacking::of(f.server).call(
      QStringLiteral("projects"), QStringLiteral("updateSceneSynopsis"),
      Json{{"sceneId", idOf(1).toString().toStdString()}, {"summary", "Changed elsewhere"}, {"status", nullptr}}));
  // The other writer's call went straight to the local server, past the studio, so the reload has
  // to be started by hand.
  f.c().invalidate(draftChaptersAndScenesProvider(kDraftId));
  // The scene behind the card changes first of all; once it has, the field must still hold the
  // typed text while the synopsis shown on the card follows the server.
  ASSERT_TRUE(pumpUntil([&] { return f.card(1).scene().summary == QStringLiteral("Changed elsewhere"); }));
  EXPECT_EQ(f.view->cardFor(idOf(1)), before);
  EXPECT_TRUE(f.card(1).isEditing());
  EXPECT_EQ(f.card(1).field()->toPlainText(), QStringLiteral("Half a thought"));
  EXPECT_EQ(f.card(1).shownSynopsisText(), QStringLiteral("Changed elsewhere"));
}

TEST(CorkboardView, StatusChoicesAreSentAndAFailureIsReported) {
  CorkboardFixture f;
  f.serve({chapterRecord(100, "Harbour", std::vector<Scene>{sceneRecord(1, idOf(100), "Dawn", 0, 10, QStringLiteral("Kept"))})});
  f.show();
  QMenu* menu = f.card(1).statusChip()->menu();
  ASSERT_TRUE(menu);
  QStringList entries;
  for (QAction* action : menu->actions()) entries << action->text();
  EXPECT_EQ(entries, (QStringList{"Outline", "Draft", "Revised", "Final"}));

  // Index 3 is Final, in the order just checked. Triggering the action takes the same path as a
  // choice in the menu.
  menu->actions().at(3)->trigger();
  // The status is read from the scene the card holds, so this waits for the reloaded data. The
  // write carries null for the summary, and for that reason the synopsis "Kept" survives both on
  // the card and on the server.
  ASSERT_TRUE(pumpUntil([&] { return f.card(1).scene().status == QStringLiteral("final"); }));
  EXPECT_TRUE(f.lastWrite()["summary"].is_null());
  EXPECT_EQ(f.lastWrite()["status"], "final");
  EXPECT_EQ(f.card(1).chipColor(), QColor::fromRgba(0xFF5C8A64));
  EXPECT_EQ(f.card(1).shownSynopsisText(), QStringLiteral("Kept"));
  EXPECT_EQ(f.stored(1)["status"], "final");
  EXPECT_EQ(f.stored(1)["summary"], "Kept");

  f.server.expect(QStringLiteral("projects"), QStringLiteral("updateSceneSynopsis"),
                  Reply::statusOnly(500));
  // The scene is final here, so the refused change to draft would be visible if the card or the
  // server had taken it. The snack bar is the sign that the failure has arrived.
  f.card(1).chooseStatus(QStringLiteral("draft"));
  ASSERT_TRUE(pumpUntil([&] { return !f.snack().isEmpty(); }));
  EXPECT_EQ(f.snack(), QStringLiteral("Could not set status: Internal server error"));
  EXPECT_EQ(f.card(1).scene().status, QStringLiteral("final"));
  EXPECT_EQ(f.stored(1)["status"], "final");
}

TEST(CorkboardView, TheTitleRowOpensTheSceneOrBringsItsTabForward) {
  CorkboardFixture f;
  // The tabs override is set before the restart, and the chapters are served before the project is
  // loaded, so the controller and the board both start from the finished set-up.
  f.extraOverrides = {workspaceTabsOverride()};
  f.restart();
  f.serve({chapterRecord(100, "Harbour", std::vector<Scene>{sceneRecord(1, idOf(100), "Dawn", 0, 10)})});
  f.loadProject();
  WorkspaceController& controller = f.c().notifier(workspaceControllerProvider);
  ASSERT_TRUE(pumpUntil([&] { return controller.projectId() == kProjectId; }));
  // The corkboard tab as the start-up installs it, with scenes opening through the controller.
  WorkspaceTabContentBuilders builders;
  addCorkboardTabContent(builders, [](state::Ref& ref, const Scene& scene) {
    ref.notifier(workspaceControllerProvider).openTab(WorkspaceTab{WorkspaceTabKind::scene, scene.id, scene.title, {}});
  });
  WorkspaceTabContentContext context;
  context.ref = &f.ref();
  context.kind = WorkspaceTabKind::corkboard;
  context.targetId = kDraftId;
  // The builder is found by tab kind and called without a parent, so the widget it returns belongs
  // to the caller; the unique_ptr below takes it over.
  const WorkspaceTabContent content = (*builders.find(WorkspaceTabKind::corkboard))(context, nullptr);
  std::unique_ptr<QWidget> board(content.widget);
  board->resize(900, 700);
  board->show();
  // The tab's widget must itself be the corkboard view and not a wrapper around one.
  auto* view = qobject_cast<CorkboardView*>(board.get());
  ASSERT_TRUE(view);
  ASSERT_TRUE(pumpUntil([&] { return view->cardFor(idOf(1)) != nullptr; }));

  // The id is worked out from a tab without a title, yet it must equal that of the tab opened with
  // the title "Dawn": the title plays no part in it.
  const QString sceneTab = WorkspaceTab{WorkspaceTabKind::scene, idOf(1), {}, {}}.id();
  QTest::mouseClick(view->cardFor(idOf(1))->titleRow(), Qt::LeftButton);
  EXPECT_EQ(controller.state().activeTabId, sceneTab);
  EXPECT_EQ(controller.tab(sceneTab)->title, QStringLiteral("Dawn"));
  // A second tab takes the focus, so the next click has something to bring forward. Clicking while
  // the scene's tab was still active would prove nothing.
  controller.openTab(WorkspaceTab{WorkspaceTabKind::note, idOf(77), QStringLiteral("Notes"), {}});
  ASSERT_NE(controller.state().activeTabId, sceneTab);
  QTest::mouseClick(view->cardFor(idOf(1))->titleRow(), Qt::LeftButton);
  EXPECT_EQ(controller.state().activeTabId, sceneTab);
  // The scene and the note: the second click found the open tab and did not add a third.
  EXPECT_EQ(controller.tabs().size(), 2u);
}

}  // namespace
}  // namespace qv::test
