// The Projects section over the local server: search, the title bar's word count, pins, deleting and
// the pinned box.

#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/entity/project_details_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/help/help_icon_button.h"
#include "studio/project/project_section_new.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

// Needed because otherProject() starts as a copy of sampleProject(), and the two records are
// stored side by side.
const Uuid kOtherProjectId = fixedId("aaaaaaaa-0000-4000-8000-000000000099");

// Copies the sample project and gives the copy its own identity. The sample must have at least one
// book, since front() is taken without a check. The genre "Fantasy" is what the search test finds
// with "FAN".
Project otherProject() {
  Project p = sampleProject();
  p.id = kOtherProjectId;
  p.name = QStringLiteral("Lighthouse Letters");
  Book& b = p.books->front();
  // The copied book would otherwise keep the id of the sample's book and point at the sample
  // project, so both ids change together.
  b.id = Uuid::mint();
  b.projectId = p.id;
  b.title = QStringLiteral("Keeper");
  b.genre = QStringLiteral("Fantasy");
  // Without drafts the second project brings no word count of its own, which keeps 4321 the one
  // figure the title bar test looks for.
  b.drafts.reset();
  return p;
}

// The counts are chosen so that a test can recognise them: the card reads "4,321 / 80,000", the
// title bar gets 4321 and the details dialog shows 4321 / 80000, about 5.4 percent.
Project currentProject() {
  Project p = sampleProject();
  p.books->front().drafts->front().wordCount = 4321;
  p.books->front().targetWordCount = 80000;
  return p;
}

// The author's projects as the local server behind the double keeps them, which takes the pins and
// deletes. Faults only: a failed list, pin and delete.
struct SectionFixture : ManuscriptFixture {
  // Parent of the section and the widget through which the tests look up dialogs and snack bars.
  QWidget window;
  ProjectSectionNew* section = nullptr;
  // What the section reports to the title bar.
  std::shared_ptr<TopWindowBarState> reported = c().read(topWindowBarStateProvider);
  // Borrowed from the shared pointer above, so the two must stay in this order: members are
  // initialised as declared, and the pointer keeps the state alive.
  TopWindowBarState& bar = *reported;

  // Stores the records, picks the current project and sets the routes before the section is made,
  // so that its first load reads finished data. An empty list is allowed and leaves no current
  // project.
  explicit SectionFixture(std::vector<Project> list = {currentProject(), otherProject()}) {
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    backing.actAs(kProfileId.toString());
    // Clears any project records already in the store, so the list holds just what the test passed
    // in. The test with no projects depends on this.
    backing.removeKind(QStringLiteral("Project"));
    // Listed in the order stored; the first is the current one.
    for (const Project& p : list) backing.putProjectTree(toJson(p));
    // An empty list has no front() to name as the current project.
    if (!list.empty()) {
      // EXPECT and not ASSERT, because the ASSERT macros return from the function, which a
      // constructor does not allow.
      EXPECT_TRUE(backing.call(QStringLiteral("projects"), QStringLiteral("setAuthorCurrentProject"),
                               Json{{"profile", toJson(testProfile())}, {"projectId", list.front().id.toString().toStdString()}}));
    }
    // These routes carry no handler of their own, so the stored records give the answers. A test
    // lays a fault on top with server.expect() or a handler.
    for (const char* method : {"getFullProjectsForAuthor", "getProjectsForAuthor", "togglePinProject", "deleteProject"})
      backing.route(QStringLiteral("projects"), QString::fromLatin1(method), {});
    // At this width the two cards fit in one row; the narrow window test shrinks it to 500 to
    // stack them.
    window.resize(1200, 900);
    section = new ProjectSectionNew(ref(), new HelpIconButton(ref().shared_from_this(), QStringLiteral("projects"), [] { return false; }), &window);
    // The window has no layout, so the section does not follow its size. A test that resizes the
    // window has to resize the section as well.
    section->resize(window.size());
    window.show();
  }
  // Deletes the section while the window and the providers under it still stand. Qt takes a
  // deleted child off its parent, so the window does not delete it a second time.
  ~SectionFixture() {
    delete section;
  }

  // Waits for both the full list and the pinned list. It watches the providers and not the
  // widgets, so a test that counts cards straight after loading pumps once more for them.
  bool loaded() {
    return pumpUntil([&] { return c().read(projectFullListProvider).hasData() && c().read(pinnedProjectsProvider).hasData(); });
  }
  // Searches the cards shown at this moment. The result is null for a name that is not among them,
  // such as one the search has filtered out.
  ProjectCard* card(const QString& name) {
    for (ProjectCard* card : section->cards())
      if (card->project().name == name) return card;
    return nullptr;
  }
  QStringList cardNames() {
    QStringList names;
    for (ProjectCard* card : section->cards()) names << card->project().name;
    return names;
  }
  // setText() emits textChanged but not textEdited, which Qt keeps for typing by the user.
  void search(const QString& text) { section->searchBox()->field()->setText(text); }
  // Runs the event loop until the work already posted (such as a deferred report) has run.
  static bool settle() {
    bool done = false;
    QTimer::singleShot(0, [&] { done = true; });
    return pumpUntil([&] { return done; });
  }
  // Gives text only while a message is showing, so waiting for a non-empty snack cannot be met by
  // one that has already gone.
  QString snack() {
    SnackBarHost* host = SnackBarHost::of(&window);
    return host->isShowingMessage() ? host->currentText() : QString();
  }
  // The cast gives null both when no dialog is open and when the top one is of another type, so
  // the pump goes on until the right dialog is on top. Null comes back when it does not appear in
  // time.
  ConfirmDeleteDialog* confirmDialog() {
    ConfirmDeleteDialog* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<ConfirmDeleteDialog*>(DialogHost::of(&window)->topDialog())); });
    return found;
  }
  // Does nothing when no entry has that text; the test then fails at its next wait. The card must
  // not be null.
  void chooseFromMenu(ProjectCard* card, const QString& entry) {
    for (QAction* action : card->menu()->actions())
      if (action->text() == entry) action->trigger();
  }
  // Counts calls answered with a fault as well as those that worked.
  int callsOf(const char* method) { return int(server.callsOf(QStringLiteral("projects"), QString::fromLatin1(method)).size()); }
  // The author's projects as the server lists them: name, and a star when pinned.
  QStringList stored() {
    QStringList out;
    // A call without an answer becomes an empty list, which then fails the caller's comparison
    // instead of throwing.
    const Json listed = qvtest::LocalBacking::of(server)
                            .call(QStringLiteral("projects"), QStringLiteral("getFullProjectsForAuthor"),
                                  Json{{"profileId", kProfileId.toString().toStdString()}})
                            .value_or(Json::array());
    for (const Json& p : listed)
      out << QString::fromStdString(p.at("name").get<std::string>()) + (p.value("isPinned", false) ? "*" : "");
    return out;
  }
};

TEST(ProjectSection, TheHeaderAndSearchBoxFilterTheCards) {
  SectionFixture f;
  ASSERT_TRUE(f.loaded());
  // Having the data does not yet mean that the cards are built, so they are awaited separately.
  ASSERT_TRUE(pumpUntil([&] { return f.section->cards().size() == 2; }));
  EXPECT_EQ(f.cardNames(), (QStringList{"Saga", "Lighthouse Letters"}));  // the server's order
  ASSERT_TRUE(qobject_cast<HelpIconButton*>(f.section->helpButton()));
  EXPECT_TRUE(f.section->helpButton()->isVisible());
  EXPECT_EQ(f.section->newProjectButton()->text(), QStringLiteral("New Project"));
  ProjectSearchBox* box = f.section->searchBox();
  EXPECT_EQ(box->size(), QSize(200, 36));
  EXPECT_EQ(box->field()->placeholderText(), QStringLiteral("Search projects..."));
  EXPECT_FALSE(box->clearButton()->isVisible());

  f.search(QStringLiteral("FAN"));  // a book's genre
  // The query is kept in lower case: "FAN" becomes "fan", which is found in "Fantasy" whatever the
  // case there.
  EXPECT_EQ(f.section->query(), QStringLiteral("fan"));
  EXPECT_EQ(f.cardNames(), QStringList{"Lighthouse Letters"});
  EXPECT_TRUE(box->clearButton()->isVisible());

  f.search(QStringLiteral("Nowhere"));
  EXPECT_TRUE(f.cardNames().isEmpty());
  // The message quotes the lower-case query and not the text as typed.
  EXPECT_EQ(f.section->noMatchText(), QStringLiteral("No projects match \"nowhere\""));

  // Nothing is pumped after the click, so clearing the field has to reset the query and the cards
  // at once.
  box->clearButton()->click();
  EXPECT_EQ(box->field()->text(), QString());
  EXPECT_EQ(f.section->query(), QString());
  EXPECT_FALSE(box->clearButton()->isVisible());
  EXPECT_EQ(f.cardNames().size(), 2);
  EXPECT_EQ(f.section->noMatchText(), QString());

  ProjectCard* saga = f.card(QStringLiteral("Saga"));
  ASSERT_TRUE(saga);
  EXPECT_EQ(saga->statLabels(), (QStringList{"1 Book", "1 Chapter", "1 Scene"}));
  // The figures set in currentProject(), grouped by thousands.
  EXPECT_EQ(saga->stats().wordsText, QStringLiteral("4,321 / 80,000"));
  QStringList entries;
  for (QAction* action : saga->menu()->actions()) entries << action->text();
  EXPECT_EQ(entries, (QStringList{"Edit", "Export", "Delete"}));
}

TEST(ProjectSection, OnlyTheCurrentProjectsShownCardReportsItsWords) {
  SectionFixture f;
  ASSERT_TRUE(f.loaded());
  // The report may come some time after the list has loaded, hence a wait and not a plain
  // comparison.
  ASSERT_TRUE(pumpUntil([&] { return f.bar.wordCount() == 4321; }));

  // A search that hides the current project's card stops the reports.
  f.bar.setWordCount(7);
  f.search(QStringLiteral("lighthouse"));
  // Loading the list again is the occasion for a new report, so the check below would prove little
  // without it.
  f.c().invalidate(projectFullListProvider);
  ASSERT_TRUE(f.loaded());
  // A report may be posted for a later turn of the event loop. Without this the count could still
  // be 7 merely because the report had not run yet.
  ASSERT_TRUE(SectionFixture::settle());
  EXPECT_EQ(f.cardNames(), QStringList{"Lighthouse Letters"});
  // 7 is a marker that no project here has as its count; finding it untouched shows that nothing
  // was reported.
  EXPECT_EQ(f.bar.wordCount(), 7);

  // An empty search brings the current project's card back, and with it the report.
  f.search(QString());
  ASSERT_TRUE(pumpUntil([&] { return f.bar.wordCount() == 4321; }));

  // Nor does a section that is not on screen report.
  f.bar.setWordCount(7);
  f.section->hide();
  f.c().invalidate(projectFullListProvider);
  ASSERT_TRUE(f.loaded());
  ASSERT_TRUE(SectionFixture::settle());
  EXPECT_EQ(f.bar.wordCount(), 7);
  f.section->show();
  EXPECT_TRUE(pumpUntil([&] { return f.bar.wordCount() == 4321; }));
}

TEST(ProjectSection, PinsFollowTheServerAndAFailedPinSaysSo) {
  SectionFixture f;
  ASSERT_TRUE(f.loaded());
  EXPECT_EQ(f.section->pinnedEmptyText(), QStringLiteral("No pinned projects yet. Click the star on a project card to pin it."));
  EXPECT_TRUE(f.section->pinnedNames().isEmpty());

  ProjectCard* other = f.card(QStringLiteral("Lighthouse Letters"));
  ASSERT_TRUE(other);
  other->pinButton()->click();
  // The pinned box and the cards are awaited one after the other, since the two providers load
  // separately.
  ASSERT_TRUE(pumpUntil([&] { return f.section->pinnedNames() == QStringList{"Lighthouse Letters"}; }));
  EXPECT_EQ(f.section->pinnedEmptyText(), QString());
  // Looks the card up anew in each pass and allows for null, because the list may be reloading
  // meanwhile.
  ASSERT_TRUE(pumpUntil([&] { return f.card(QStringLiteral("Lighthouse Letters")) &&
                                     f.card(QStringLiteral("Lighthouse Letters"))->project().isPinned; }));

  // Queues a refusal for the next pin call, ahead of the stored records.
  f.server.expect(QStringLiteral("projects"), QStringLiteral("togglePinProject"), Reply::statusOnly(500));
  f.card(QStringLiteral("Saga"))->pinButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !f.snack().isEmpty(); }));
  EXPECT_EQ(f.snack(), QStringLiteral("Error: Internal server error"));
  EXPECT_EQ(f.section->pinnedNames(), QStringList{"Lighthouse Letters"});
  // The refused pin left no trace in the store: "Saga" has no star, and the earlier pin still
  // stands.
  EXPECT_EQ(f.stored(), (QStringList{"Saga", "Lighthouse Letters*"}));
}

TEST(ProjectSection, DeletingAsksFirstAndReportsAFailure) {
  SectionFixture f;
  ASSERT_TRUE(f.loaded());
  f.chooseFromMenu(f.card(QStringLiteral("Lighthouse Letters")), QStringLiteral("Delete"));
  ConfirmDeleteDialog* dialog = f.confirmDialog();
  ASSERT_TRUE(dialog);
  QStringList texts;
  for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Delete Project")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Are you sure you want to delete \"Lighthouse Letters\"? This action cannot be undone.")));
  dialog->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return DialogHost::of(&f.window)->topDialog() == nullptr; }));
  // Cancelling must not send anything, so the count is taken before the first confirmed delete.
  EXPECT_EQ(f.callsOf("deleteProject"), 0);

  // The refusal is used up by one call; the second confirmed delete further down reaches the
  // stored records and works.
  f.server.expect(QStringLiteral("projects"), QStringLiteral("deleteProject"), Reply::statusOnly(500));
  f.chooseFromMenu(f.card(QStringLiteral("Lighthouse Letters")), QStringLiteral("Delete"));
  ASSERT_TRUE(f.confirmDialog());
  f.confirmDialog()->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !f.snack().isEmpty(); }));
  EXPECT_EQ(f.snack(), QStringLiteral("Error deleting project: Internal server error"));
  // After a refusal both the card and the record must remain.
  EXPECT_EQ(f.cardNames().size(), 2);
  EXPECT_EQ(f.stored().size(), 2);

  f.chooseFromMenu(f.card(QStringLiteral("Lighthouse Letters")), QStringLiteral("Delete"));
  ASSERT_TRUE(f.confirmDialog());
  f.confirmDialog()->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.cardNames() == QStringList{"Saga"}; }));
  // One refused and one successful delete; the cancelled question adds none.
  EXPECT_EQ(f.callsOf("deleteProject"), 2);
  EXPECT_EQ(f.stored(), QStringList{"Saga"});
}

TEST(ProjectSection, ExportSaysItIsNotAvailableUntilItsAreaInstallsIt) {
  SectionFixture f;
  ASSERT_TRUE(f.loaded());
  // Written to by the reporter below, which is confined to the inner block and so cannot outlive
  // this string.
  QString reported;
  {
    const UserErrorReporterScope reporter([&](QObject*, const QString& message) { reported = message; });
    f.chooseFromMenu(f.card(QStringLiteral("Saga")), QStringLiteral("Export"));
    // The reporter has to stay installed until the message comes, so the wait belongs inside the
    // block.
    EXPECT_TRUE(pumpUntil([&] { return !reported.isEmpty(); }));
  }
  EXPECT_EQ(reported, QStringLiteral("Error exporting project: Project export is not available in this version"));
}

TEST(ProjectSection, AListThatFailedToLoadSaysWhyAndLoadsAgainOnRetry) {
  SectionFixture f;
  // The route's handler reads this by reference: while true the list is refused with a 500, and
  // once false the empty answer leaves the call to the stored records.
  bool fail = true;
  qvtest::LocalBacking::of(f.server).route(QStringLiteral("projects"), QStringLiteral("getFullProjectsForAuthor"),
                                           [&](const FakeServer::Call&) -> std::optional<Reply> {
                                             if (fail) return Reply::statusOnly(500, "{}");
                                             return std::nullopt;
                                           });
  QPushButton* retry = nullptr;
  // loaded() cannot serve here because the list has no data. Being visible is checked too, since
  // the button could exist while hidden.
  ASSERT_TRUE(pumpUntil([&] {
    retry = f.section->findChild<QPushButton*>(QStringLiteral("projectsRetry"));
    return retry && retry->isVisible();
  }));
  const auto* failed = f.section->findChild<QLabel*>(QStringLiteral("projectsLoadFailed"));
  ASSERT_NE(failed, nullptr);
  // Only the opening words are fixed; the reason follows them.
  EXPECT_TRUE(failed->text().startsWith(QStringLiteral("Error loading your projects: "))) << failed->text().toStdString();
  EXPECT_TRUE(f.section->cards().empty());
  // Must change before the click, or the retry would be refused like the first load.
  fail = false;
  retry->click();
  ASSERT_TRUE(pumpUntil([&] { return f.section->cards().size() == 2; }));
}

TEST(ProjectSection, AnAuthorWithoutProjectsSeesAnEmptyAreaAndAnEmptyPinnedBox) {
  // An explicit empty vector, since leaving the argument out would give the two default projects.
  SectionFixture f(std::vector<Project>{});
  ASSERT_TRUE(f.loaded());
  EXPECT_TRUE(f.section->cards().empty());
  // Having no cards is not enough for the message; it also takes a query, as the search below
  // shows.
  EXPECT_EQ(f.section->noMatchText(), QString());
  EXPECT_EQ(f.section->pinnedEmptyText(), QStringLiteral("No pinned projects yet. Click the star on a project card to pin it."));
  f.search(QStringLiteral("Ab"));
  EXPECT_EQ(f.section->noMatchText(), QStringLiteral("No projects match \"ab\""));
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST(ProjectSection, ACardOpensTheProjectDetailsByClickOrKeyboard) {
  SectionFixture f;
  ASSERT_TRUE(f.loaded());
  ProjectCard* saga = f.card(QStringLiteral("Saga"));
  ASSERT_TRUE(saga);
  QTest::mouseClick(saga, Qt::LeftButton, {}, QPoint(saga->width() / 2, saga->height() / 2));
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ProjectDetailsDialog*>(DialogHost::of(&f.window)->topDialog()); }));
  auto* details = qobject_cast<ProjectDetailsDialog*>(DialogHost::of(&f.window)->topDialog());
  // Uses the dialog's own formatting, so this checks the ratio of words to target and not how a
  // percentage is written.
  EXPECT_EQ(details->percentLabel()->text(), ProjectDetailsDialog::percentText(4321.0 / 80000.0));
  details->closeFooterButton()->click();
  // The first dialog must be gone, or the last wait would find it and pass without the key having
  // done anything.
  ASSERT_TRUE(pumpUntil([&] { return DialogHost::of(&f.window)->topDialog() == nullptr; }));

  saga->setFocus();
  QTest::keyClick(saga, Qt::Key_Return);
  EXPECT_TRUE(pumpUntil([&] { return qobject_cast<ProjectDetailsDialog*>(DialogHost::of(&f.window)->topDialog()); }));
}

TEST(ProjectSection, ANarrowWindowStacksTheCards) {
  SectionFixture f;
  ASSERT_TRUE(f.loaded());
  f.window.resize(500, 900);
  f.section->resize(500, 900);
  // Stacked means the same left edge, with the second card starting below the bottom of the first.
  ASSERT_TRUE(pumpUntil([&] {
    const auto cards = f.section->cards();
    return cards.size() == 2 && cards[0]->isVisible() && cards[1]->isVisible() &&
           cards[0]->geometry().left() == cards[1]->geometry().left() && cards[1]->geometry().top() > cards[0]->geometry().bottom();
  }));
  f.window.resize(1200, 900);
  f.section->resize(1200, 900);
  // Side by side again means the same top edge, and the cards are back at a height of 300.
  ASSERT_TRUE(pumpUntil([&] {
    const auto cards = f.section->cards();
    return cards.size() == 2 && cards[0]->geometry().top() == cards[1]->geometry().top() && cards[0]->height() == 300;
  }));
}

}  // namespace
}  // namespace qv::test
