// The steps the studio's features register for the project tree and the matter-page dialog: the
// matter-page writes reach the manuscript stores, and a deletion the server refuses is reported, not
// taken as done. The local server behind the double keeps the pages, planning items and visual books
// (VisualBookServer); faults only: a page delete answered false, which the local server never sends.

#include "client/protocol/remote_call_exception.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/manuscript/matter_page_writes.h"
#include "studio/providers/project_tree_lists.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "server/local/store.h"
#include "tests/support/server_double/visual_book_server.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using Reply = qvtest::FakeServer::Reply;

// The id and the creation time are fixed, so separate calls give the same page and the tests can
// compare against a new copy instead of keeping one.
FrontMatterPage dedication() {
  FrontMatterPage p{};
  p.id = fixedId("90000000-0000-4000-8000-000000000001");
  p.bookId = kBookId;
  p.placement = BookMatterPlacement::front;
  p.pageType = FrontMatterPageType::dedication;
  p.title = QStringLiteral("For the lighthouse keepers");
  p.createdAt = Timestamp::fromMillis(1);
  return p;
}

// Lets success and failure be compared in one expression: nullopt stands for a task that finished,
// a string for the message of the Error it threw. Other exception types are not caught here.
std::optional<QString> failureOf(QCoro::Task<void> task) {
  try {
    await(std::move(task));
  } catch (const Error& e) {
    return e.message();
  }
  return std::nullopt;
}

TEST(StudioTreeSteps, DeletingAMatterPageCallsTheServerAndReportsARefusal) {
  struct Case {
    const char* name;
    QByteArray answer;
    std::optional<QString> failure;
  };
  const Case cases[] = {
      {"deleted", "true", std::nullopt},
      {"refused", "false", QStringLiteral("The server did not delete the page.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManuscriptFixture f;
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
    // The page is stored under its project and book before the project loads, so there is a real
    // record for the delete to remove.
    backing.putRecordUnder(QStringLiteral("FrontMatterPage"), kProjectId.toString(), kBookId.toString(),
                           toJson(dedication()));
    f.loadProject();
    // The local server deletes; a refusal is an answer it never gives, so the double gives it.
    if (c.failure)
      f.server.expect("frontMatter", "deletePage", Reply::json(c.answer));
    else
      backing.route(QStringLiteral("frontMatter"), QStringLiteral("deletePage"), {});
    EXPECT_EQ(failureOf(tree_services::deleteMatterPage(f.ref(), dedication(), QStringLiteral("Salt Road"))), c.failure);
    const auto calls = f.server.callsOf("frontMatter", "deletePage");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].raw.contains(dedication().id.toString().toUtf8()));
    // Both sides are true or both are false. After a delete the record is gone and no failure was
    // expected, false == false. After a refusal the canned reply leaves the local store untouched,
    // so the record remains and a failure was expected, true == true.
    EXPECT_EQ(backing.store().record(QStringLiteral("FrontMatterPage"), dedication().id.toString()).has_value(),
              c.failure.has_value());
  }
}

TEST(StudioTreeSteps, TheMatterPageDialogsWritesReachTheServer) {
  ManuscriptFixture f;
  f.extraOverrides = {frontMatterWritesOverride()};
  f.restart();
  f.loadProject();
  const auto writes = f.ref().read(frontMatterWritesProvider);
  ASSERT_TRUE(writes) << "the dialog finds a writer instead of saying saving is not available";
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  backing.route(QStringLiteral("frontMatter"), QStringLiteral("createPage"), {});
  const FrontMatterPage stored = await(writes->createPage(f.ref(), dedication(), QStringLiteral("Salt Road")));
  EXPECT_EQ(stored.title, dedication().title);
  EXPECT_EQ(f.server.callsOf("frontMatter", "createPage").size(), 1);
  // Reads the pages back from the local server directly, not through the writer under test, so a
  // page that was merely echoed in the reply would not pass. A call that gives no value becomes an
  // empty array, which the size check then reports.
  const Json pages = backing
                         .call(QStringLiteral("frontMatter"), QStringLiteral("getPagesForBook"),
                               Json{{"bookId", kBookId.toString().toStdString()}})
                         .value_or(Json::array());
  // This has to stop the test when the list is empty, because indexing a const JSON array past its
  // end is undefined.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["title"], "For the lighthouse keepers");
  // Compared with the id of the returned page, not with that of dedication(), so what the writer
  // hands back and what the server holds must agree.
  EXPECT_EQ(pages[0]["id"], stored.id.toString().toStdString());
}

// Works for any type that has these four fields. No folder is set, so the later move has a visible
// change to make.
template <class T>
T planningItem(const char* id) {
  T item{};
  item.id = fixedId(id);
  item.projectId = kProjectId;
  item.name = QStringLiteral("Harbour ideas");
  item.createdAt = Timestamp::fromMillis(1);
  return item;
}

// Each landed planning kind, listed by the server, moves into a folder and is deleted through its own
// store; the server sees the item's own calls.
TEST(StudioTreeSteps, PlanningItemsMoveAndDeleteThroughTheirOwnStores) {
  // The test creates no folder record for this id; it only follows the id into the update request
  // and then into the stored item.
  const Uuid folder = fixedId("f0f0f0f0-0000-4000-8000-0000000000f0");
  struct Case {
    const char* name;
    TreePlanningKind treeKind;
    const char* id;
    QString endpoint, list, update, remove;
    Json item;  // as the server holds it before the move
    QString kind;  // the server's record kind
  };
  const Case cases[] = {
      {"note", TreePlanningKind::note, "10000000-0000-4000-8000-000000000001", "note", "getNotesForProject",
       "updateNote", "deleteNote", toJson(planningItem<Note>("10000000-0000-4000-8000-000000000001")), "Note"},
      {"plot", TreePlanningKind::plot, "20000000-0000-4000-8000-000000000002", "plot", "getPlotsForProject",
       "updatePlot", "deletePlot", toJson(planningItem<Plot>("20000000-0000-4000-8000-000000000002")), "Plot"},
      {"research board", TreePlanningKind::researchBoard, "30000000-0000-4000-8000-000000000003", "researchBoard",
       "getResearchBoardsForProject", "updateResearchBoard", "deleteResearchBoard",
       toJson(planningItem<ResearchBoard>("30000000-0000-4000-8000-000000000003")), "ResearchBoard"},
      {"mind map", TreePlanningKind::mindMap, "40000000-0000-4000-8000-000000000004", "mindMap",
       "getMindMapsForProject", "updateMindMap", "deleteMindMap",
       toJson(planningItem<MindMap>("40000000-0000-4000-8000-000000000004")), "MindMap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManuscriptFixture f;
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
    // A planning item sits directly under its project, so the project id is given twice, where the
    // matter page above gives its book as the second.
    backing.putRecordUnder(c.kind, kProjectId.toString(), kProjectId.toString(), c.item);
    backing.route(c.endpoint, c.list, {});
    backing.route(c.endpoint, c.update, {});
    backing.route(c.endpoint, c.remove, {});
    // Reads the store anew at each call, so the same check can show the item present after the
    // move and absent after the delete.
    const auto held = [&] { return backing.store().record(c.kind, QString::fromLatin1(c.id)); };
    f.loadProject();
    // The move is given the kind and the ids but not the item itself, which is why a list call is
    // expected before the update.
    EXPECT_EQ(failureOf(tree_services::moveItemToFolder(f.ref(), c.treeKind, fixedId(c.id), kProjectId, folder)), std::nullopt);
    EXPECT_FALSE(f.server.callsOf(c.endpoint, c.list).isEmpty()) << "the item is found in the server's list";
    const auto updates = f.server.callsOf(c.endpoint, c.update);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_TRUE(updates[0].raw.contains(folder.toString().toUtf8())) << updates[0].raw.toStdString();
    ASSERT_TRUE(held());
    // A record without folderId yields an empty string here, so a move that was not saved fails
    // the comparison instead of throwing.
    EXPECT_EQ(held()->json().value("folderId", std::string()), folder.toString().toStdString());

    EXPECT_EQ(failureOf(tree_services::deletePlanningItem(f.ref(), c.treeKind, fixedId(c.id), kProjectId)), std::nullopt);
    const auto deletes = f.server.callsOf(c.endpoint, c.remove);
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_TRUE(deletes[0].raw.contains(QByteArray(c.id))) << deletes[0].raw.toStdString();
    EXPECT_FALSE(held()) << "the server deleted it";
  }
}

// The tree's book entries: the New dialogs answer what the tree opens, and the page commands edit the
// layout the server holds.
TEST(StudioTreeSteps, VisualBooksAreCreatedByTheirDialogsAndPagesChangeTheSavedLayout) {
  ManuscriptFixture f;
  // Declared after the fixture whose server it uses, so it is destroyed first.
  qvtest::VisualBookServer books{f.server};
  QWidget window;
  window.resize(1000, 760);
  window.show();

  // The outer optional is filled when the dialog's task ends; the inner one tells whether that
  // task gave an item. Waiting looks at the outer, and the check after it at the inner.
  std::optional<std::optional<TreeCreatedItem>> comic;
  // The task is started and not awaited here, because it can finish only after the clicks made
  // below. The lambda captures nothing and takes the task and the target as parameters, since
  // parameters live on in the coroutine's frame after the temporary lambda is gone.
  [](auto task, auto* out) -> QCoro::Task<void> { *out = co_await std::move(task); }(
      tree_services::newComicBook(&window, f.ref(), kProjectId), &comic);
  NewComicBookDialog* dialog = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    // The cast gives null while there is no dialog on top or one of another type, so the pump goes
    // on until the expected dialog is there.
    return (dialog = qobject_cast<NewComicBookDialog*>(DialogHost::of(&window)->topDialog())) != nullptr;
  }));
  dialog->titleField()->edit()->setText(QStringLiteral("Gull Patrol"));
  dialog->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return comic.has_value(); }));
  ASSERT_TRUE(*comic);
  EXPECT_EQ((*comic)->title, QStringLiteral("Gull Patrol"));
  // The tree opens what the dialog answers, so that id has to be the one in the document the
  // server saved.
  EXPECT_EQ(fromJson<ComicBookDocument>(books.comicDocuments().at(0)).id, (*comic)->id);

  PictureBookDocument book{};
  book.projectId = kProjectId;
  book.title = QStringLiteral("Puddle Parade");
  // At 72 points to the inch, 576 points is 8 inches, which makes a square page.
  book.trimWidthPt = 576;
  book.trimHeightPt = 576;
  book.createdAt = Timestamp::fromMillis(1);
  // This book is put on the server directly, without a dialog, so the page commands have to work
  // from its id and the saved layout.
  books.setPictureBooks(Json::array({toJson(book)}));
  const Uuid page = await(tree_services::addPictureBookPage(f.ref(), book.id));
  ASSERT_EQ(books.pictureBookSpreads(book.id.toString()).size(), 1u);
  // The expected value is a filled outer optional around an empty inner one: the delete went
  // through, and with its one page gone the book has no page to name. A plain std::nullopt would
  // build an empty outer optional, hence std::in_place.
  EXPECT_EQ(await(tree_services::deletePictureBookPage(f.ref(), book.id, page)),
            std::optional<std::optional<Uuid>>(std::in_place, std::nullopt));
  EXPECT_TRUE(books.pictureBookSpreads(book.id.toString()).empty());
}

}  // namespace
}  // namespace qv::test
