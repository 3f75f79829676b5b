// The matter page dialog and the screenplay dialogs, whose writes belong to other areas and are faked
// here behind their seams.

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/container.h"
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/components/dialogs/entity/matter_page_dialog.h"
#include "studio/components/dialogs/entity/screenplay_dialogs.h"
#include "platform/state/clock_provider.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QAction>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// Holds a write until the test opens the gate; then answers or fails.
struct Gate {
  // Serves as a ready-made object with a signal to wait for; it is never attached to a menu or
  // button.
  QAction action;
  // Read when a write enters pass(). Changing it later does not release a write that already
  // waits, and it stays set after open(), so the next write would wait again.
  bool held = false;
  // With held false it runs straight through. With held true it suspends until the action is
  // triggered.
  QCoro::Task<void> pass() {
    if (held) co_await qCoro(&action, &QAction::triggered);
  }
  // Releases the writes that are waiting at this moment. The signal is not remembered, so a call
  // made before a write has reached pass() has no effect on it.
  void open() { action.trigger(); }
};

// Stands in for the real page writes. A page is recorded after the gate and the failure check, so
// created and updated hold successful writes and nothing else.
class FakeMatterWrites : public FrontMatterWrites {
 public:
  std::vector<std::pair<FrontMatterPage, QString>> created, updated;
  // Looked at once the gate has let the write through, and it stays set until a test resets it.
  // While it holds a text, each write throws that text.
  std::optional<QString> failure;
  Gate gate;
  QCoro::Task<FrontMatterPage> createPage(state::SharedRef, FrontMatterPage page, QString bookTitle) override {
    co_await gate.pass();
    if (failure) throw Error(*failure);
    created.emplace_back(page, bookTitle);
    // The page goes back as it came, so a test can compare the dialog's answer with the recorded
    // page by id.
    co_return page;
  }
  QCoro::Task<FrontMatterPage> updatePage(state::SharedRef, FrontMatterPage page, QString bookTitle) override {
    co_await gate.pass();
    if (failure) throw Error(*failure);
    updated.emplace_back(page, bookTitle);
    co_return page;
  }
};

// A fixed id is enough, because the faked writes never look up a book.
const Uuid kPagesBook = Uuid::parse(QStringLiteral("bbbbbbbb-0000-4000-8000-0000000000aa"));

// The container is declared last because its overrides use clock and matter. Members are destroyed
// in reverse order, so both outlive the container that points at them.
struct SeamFixture {
  QWidget window;
  FakeClock clock;
  std::shared_ptr<FakeMatterWrites> matter = std::make_shared<FakeMatterWrites>();
  // The override shares ownership with matter. The dialog writes to the same object whose records
  // the test reads.
  state::Container container{{frontMatterWritesProvider.overrideWithValue(std::shared_ptr<FrontMatterWrites>(matter)),
                              clockProvider.overrideWithValue(&clock)}};
  SeamFixture() {
    window.resize(1200, 800);
    window.show();
  }
  // Pumps events until the dialog on top is a D, and returns null if none comes up in time. It
  // looks at the top dialog alone, so an earlier dialog must be closed before the next one is
  // asked for.
  template <class D>
  D* dialog() {
    D* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<D*>(DialogHost::of(&window)->topDialog())) != nullptr; });
    return found;
  }
  QString snack() { return SnackBarHost::of(&window)->currentText(); }
};

// Labels instead of enum values make a failed comparison readable. The order is kept, so it is
// part of what is compared.
QStringList labelsOf(const std::vector<FrontMatterPageType>& types) {
  QStringList labels;
  for (FrontMatterPageType t : types) labels << matterPageTypeLabel(t);
  return labels;
}

TEST(NewCustomPageDialog, OffersFreeKindsOfItsGroupPlusBlankAndCustom) {
  using T = FrontMatterPageType;
  // Holds kinds of both groups on purpose. titlePage and dedication must vanish from the front
  // list and epilogue from the back list, while blank and custom stay on offer although they are
  // used.
  const std::set<T> used{T::titlePage, T::dedication, T::blank, T::custom, T::epilogue};
  struct Case {
    const char* name;
    bool back;
    std::optional<T> edited;
    QStringList expected;
  };
  const Case cases[] = {
      {"new front page", false, std::nullopt,
       {"Copyright", "Epigraph", "Table of Contents", "Foreword", "Preface", "Acknowledgements", "Introduction",
        "Prologue", "Blank Page", "Custom"}},
      {"new back page", true, std::nullopt, {"Afterword", "About the Author", "Blank Page", "Custom"}},
      {"editing the dedication", false, T::dedication,
       {"Copyright", "Dedication", "Epigraph", "Table of Contents", "Foreword", "Preface", "Acknowledgements",
        "Introduction", "Prologue", "Blank Page", "Custom"}},
      {"a front kind edited in the back group", true, T::dedication, {"Afterword", "About the Author", "Blank Page", "Custom"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(labelsOf(NewCustomPageDialog::offeredTypes(used, c.back, c.edited)), c.expected);
  }
}

TEST(NewCustomPageDialog, UnreadableContentOpensEmpty) {
  struct Case {
    const char* content;
    QString text;
  };
  // The body must be a bare JSON array of insert operations. The same kind of insert wrapped in an
  // object under "ops" is not accepted, nor is an array of numbers. Each of these gives the single
  // newline of an empty document, while the last row gives its text.
  const Case cases[] = {{"", "\n"},
                        {"plain words", "\n"},
                        {"{\"ops\":[{\"insert\":\"x\\n\"}]}", "\n"},
                        {"[1, 2]", "\n"},
                        {"[{\"insert\":\"Ember\\n\"}]", "Ember\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(plainText(NewCustomPageDialog::bodyFromContent(QString::fromUtf8(c.content))), c.text);
  }
  // A page without content is a case of its own, which the table cannot hold because its rows are
  // turned into a QString first.
  EXPECT_EQ(plainText(NewCustomPageDialog::bodyFromContent(std::nullopt)), QStringLiteral("\n"));
}

// No page is set in the options, which makes the dialog create one. The title field is never typed
// in, so the stored title has to come from the chosen kind.
TEST(NewCustomPageDialog, ANewPageTakesTheKindsLabelForAnEmptyTitleAndItsSortOrder) {
  SeamFixture f;
  NewCustomPageDialog::Options options;
  options.bookId = kPagesBook;
  options.bookTitle = QStringLiteral("Harbour Lights");
  options.isBackMatter = true;
  options.initialSortOrder = 4;
  auto answer = start(NewCustomPageDialog::show(&f.window, f.container.ref(), options));
  auto* d = f.dialog<NewCustomPageDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->chosenType(), FrontMatterPageType::custom);
  EXPECT_EQ(d->primaryButton()->text(), QStringLiteral("Create"));
  EXPECT_EQ(d->bodyEditor()->placeholderText(), QStringLiteral("Write the page content…"));
  // The width is 1024 or the window's width less 32, whichever is smaller. The fixture's window is
  // 1200 wide, and 1200 - 32 = 1168 leaves room for the full 1024.
  EXPECT_EQ(d->width(), 1024 <= f.window.width() - 32 ? 1024 : f.window.width() - 32);
  // Enter in the title does not save.
  EntityDialogFixture::enter(d->titleField()->edit());
  EXPECT_FALSE(d->isBusy());
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value().has_value());
  ASSERT_EQ(f.matter->created.size(), 1u);
  // These names refer into the recorded vector. They stay valid because no further page is created
  // in this test.
  const auto& [page, bookTitle] = f.matter->created[0];
  EXPECT_EQ(page.title, QStringLiteral("Custom"));
  EXPECT_EQ(page.sortOrder, 4);
  EXPECT_EQ(page.placement, BookMatterPlacement::back);
  EXPECT_TRUE(page.isEnabled);
  // The time must come from the clock that the container provides, not from the system. With the
  // fake clock the two values can be compared exactly.
  EXPECT_EQ(page.createdAt, f.clock.now());
  EXPECT_FALSE(page.updatedAt.has_value());
  EXPECT_EQ(bookTitle, QStringLiteral("Harbour Lights"));
  EXPECT_EQ(answer.value()->id, page.id);
}

// Setting options.page turns the same dialog into an editor. The write then goes to updatePage,
// and what the dialog does not offer for editing must be carried over from the old page.
TEST(NewCustomPageDialog, EditingKeepsOrderTimesAndIdAndChangingTheKindKeepsTheTypedTitle) {
  SeamFixture f;
  FrontMatterPage existing{};
  existing.bookId = kPagesBook;
  existing.pageType = FrontMatterPageType::dedication;
  existing.title = QStringLiteral("For the crew");
  existing.content = QStringLiteral("[{\"insert\":\"To the night watch\\n\"}]");
  existing.sortOrder = 7;
  // A fixed time of its own shows that the value is carried over and not stamped anew when the
  // page is saved.
  existing.createdAt = Timestamp::fromMillis(1'600'000'000'000);
  NewCustomPageDialog::Options options;
  options.bookId = existing.bookId;
  options.bookTitle = QStringLiteral("Harbour Lights");
  // The page's own kind is among the used ones, as it would be for a page that is already in the
  // book.
  options.usedPageTypes = {FrontMatterPageType::dedication, FrontMatterPageType::epigraph};
  options.page = existing;
  auto answer = start(NewCustomPageDialog::show(&f.window, f.container.ref(), options));
  auto* d = f.dialog<NewCustomPageDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->primaryButton()->text(), QStringLiteral("Save"));
  EXPECT_EQ(plainText(d->bodyEditor()->delta()), QStringLiteral("To the night watch\n"));
  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("  For the harbour crew "));
  d->chooseType(FrontMatterPageType::foreword);
  // Changing the kind leaves the typed title alone, outer spaces included. They are removed on
  // submit, as the sent title below shows. Only the placeholder follows the new kind.
  EXPECT_EQ(d->titleField()->text(), QStringLiteral("  For the harbour crew "));
  EXPECT_EQ(d->titleField()->edit()->placeholderText(), QStringLiteral("Foreword"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_EQ(f.matter->updated.size(), 1u);
  const FrontMatterPage& sent = f.matter->updated[0].first;
  EXPECT_EQ(sent.id, existing.id);
  EXPECT_EQ(sent.sortOrder, 7);
  EXPECT_EQ(sent.createdAt, existing.createdAt);
  EXPECT_EQ(sent.pageType, FrontMatterPageType::foreword);
  EXPECT_EQ(sent.title, QStringLiteral("For the harbour crew"));
  // The body passes through the editor and back to JSON. An untouched body must come out as the
  // same string, character for character.
  EXPECT_EQ(sent.content, QStringLiteral("[{\"insert\":\"To the night watch\\n\"}]"));
}

// The order matters: hold the gate, submit, close, then open the gate. This way the failure is
// thrown when the dialog has already given its answer, and the message has to appear in the
// window's snack bar.
TEST(NewCustomPageDialog, AFailureIsToldEvenAfterTheDialogWasClosed) {
  SeamFixture f;
  f.matter->gate.held = true;
  f.matter->failure = QStringLiteral("no connection");
  NewCustomPageDialog::Options options;
  options.bookId = kPagesBook;
  auto answer = start(NewCustomPageDialog::show(&f.window, f.container.ref(), options));
  auto* d = f.dialog<NewCustomPageDialog>();
  d->primaryButton()->click();
  EXPECT_TRUE(d->isBusy());
  // Cancel is locked during the write but the frame's close button still works, so the test leaves
  // through that one.
  EXPECT_FALSE(d->cancelButton()->isEnabled());
  d->closeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_EQ(answer.value(), std::nullopt);
  // Until now the write has been waiting inside the fake. Opening the gate lets it go on to the
  // failure check, where it throws.
  f.matter->gate.open();
  EXPECT_TRUE(pumpUntil([&] { return f.snack() == QStringLiteral("Error saving page: no connection"); }));
}

// Screenplay dialogs ---------------------------------------------------------------------------------

class FakeScreenplayWrites : public ScreenplayWrites {
 public:
  // One entry for each write, made on entry. Held and failed writes are listed too, which lets the
  // tests count attempts and not just successes.
  QStringList calls;
  // Shared by new seasons and new episodes, in the order of the calls.
  std::vector<std::int64_t> sortOrders;
  std::vector<QStringList> episodeEdits;
  std::optional<QString> failure;
  Gate gate;

  // The common path of all the writes below: note the call, wait at the gate, then fail or go on.
  // The text is taken by value, so it lives in the coroutine's own frame while the write is held
  // and the caller's temporary may be gone.
  QCoro::Task<void> step(QString call) {
    calls << call;
    co_await gate.pass();
    if (failure) throw Error(*failure);
  }
  QCoro::Task<ScreenplayDocument> createDocument(state::SharedRef, Uuid projectId, QString title) override {
    co_await step(QStringLiteral("createDocument ") + title);
    ScreenplayDocument d{};
    d.projectId = projectId;
    d.title = title;
    co_return d;
  }
  QCoro::Task<ScreenplaySeason> createSeason(state::SharedRef, QString name, Uuid projectId, std::int64_t sortOrder) override {
    // Noted before step(), so the value is kept even when the write fails.
    sortOrders.push_back(sortOrder);
    co_await step(QStringLiteral("createSeason ") + name);
    ScreenplaySeason s{};
    s.projectId = projectId;
    s.name = name;
    s.sortOrder = sortOrder;
    co_return s;
  }
  QCoro::Task<ScreenplaySeason> updateSeason(state::SharedRef, QString name, Uuid projectId, Uuid seasonId) override {
    co_await step(QStringLiteral("updateSeason ") + name);
    ScreenplaySeason s{};
    s.id = seasonId;
    s.projectId = projectId;
    s.name = name;
    // The rename call receives no sort order, so the returned record carries a plain 0. Tests
    // should not read anything into it.
    s.sortOrder = 0;
    co_return s;
  }
  QCoro::Task<ScreenplayDocument> createEpisodeDocument(state::SharedRef, QString code, Uuid projectId, Uuid, std::int64_t sortOrder,
                                                        QString title) override {
    sortOrders.push_back(sortOrder);
    // The returned document has no place for the code here, so this entry is where a test can see
    // which code was sent.
    co_await step(QStringLiteral("createEpisode ") + code + QLatin1Char(' ') + title);
    ScreenplayDocument d{};
    d.projectId = projectId;
    d.title = title;
    co_return d;
  }
  QCoro::Task<ScreenplayEpisode> updateEpisode(state::SharedRef, QString code, Uuid episodeId, QString logline,
                                               QString productionNotes, Uuid, QString status, QString storyNotes,
                                               QString title) override {
    // The order differs from the parameters: code, title, status, logline, story notes, production
    // notes. Expected lists have to be written in this order.
    episodeEdits.push_back({code, title, status, logline, storyNotes, productionNotes});
    co_await step(QStringLiteral("updateEpisode"));
    ScreenplayEpisode e{};
    e.id = episodeId;
    e.code = code;
    e.title = title;
    e.status = status;
    e.sortOrder = 0;
    co_return e;
  }
};

// Like the fixture for pages, but with the screenplay writes replaced and no clock. writes comes
// before container because the override is built from it.
struct ScreenplayFixture {
  QWidget window;
  std::shared_ptr<FakeScreenplayWrites> writes = std::make_shared<FakeScreenplayWrites>();
  state::Container container{{screenplayWritesProvider.overrideWithValue(std::shared_ptr<ScreenplayWrites>(writes))}};
  Uuid projectId = Uuid::mint();
  ScreenplayFixture() {
    window.resize(1000, 760);
    // Child widgets count as visible only while their window is shown, and a test below asks
    // whether the message label is visible.
    window.show();
  }
  template <class D>
  D* dialog() {
    D* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<D*>(DialogHost::of(&window)->topDialog())) != nullptr; });
    return found;
  }
};

// The blocks share one window, so each closes its dialog and waits for the answer before the next
// one opens. The write list is checked at the very end and covers all four dialogs.
TEST(ScreenplayDialogs, RequiredTextsAreCheckedInsideTheDialog) {
  ScreenplayFixture f;
  {
    auto answer = start(NewScreenplayDialog::show(&f.window, f.container.ref(), f.projectId));
    auto* d = f.dialog<NewScreenplayDialog>();
    ASSERT_NE(d, nullptr);
    // The object names are part of the contract: looking a widget up by name must give the same
    // one that the accessor returns.
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("screenplay-title")), d->titleField()->edit());
    EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("create-screenplay")), d->primaryButton());
    EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("   "));
    // Enter submits this dialog, and three spaces count as no title.
    EntityDialogFixture::enter(d->titleField()->edit());
    EXPECT_EQ(d->message(), QStringLiteral("Enter a screenplay title."));
    EXPECT_TRUE(d->messageLabel()->isVisible());
    EXPECT_EQ(f.writes->calls.size(), 0);
    EXPECT_EQ(SnackBarHost::of(&f.window)->currentText(), QString()) << "never a snack bar";
    d->cancelButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  }
  {
    auto answer = start(NewEpisodeDialog::show(&f.window, f.container.ref(), f.projectId, Uuid::mint(), 0));
    auto* d = f.dialog<NewEpisodeDialog>();
    EXPECT_EQ(d->codeField()->edit()->objectName(), QStringLiteral("episode-code"));
    EXPECT_EQ(d->titleField()->edit()->objectName(), QStringLiteral("episode-title"));
    EXPECT_EQ(d->primaryButton()->objectName(), QStringLiteral("create-episode"));
    // Filling one of the two fields must not be enough; the title is left empty here.
    EntityDialogFixture::type(d->codeField()->edit(), QStringLiteral("S1E1"));
    EntityDialogFixture::enter(d->titleField()->edit());
    EXPECT_EQ(d->message(), QStringLiteral("Enter an episode code and title."));
    d->closeButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  }
  {
    ScreenplayEpisode episode{};
    episode.code = QStringLiteral("S1E2");
    episode.title = QStringLiteral("Low Tide");
    episode.sortOrder = 1;
    auto answer = start(EditEpisodeDialog::show(&f.window, f.container.ref(), f.projectId, episode));
    auto* d = f.dialog<EditEpisodeDialog>();
    // The dialog opens with the episode's own code, so it has to be cleared to reach the check.
    EntityDialogFixture::type(d->codeField()->edit(), QString());
    d->primaryButton()->click();
    EXPECT_EQ(d->message(), QStringLiteral("Episode code and title are required."));
    d->closeButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  }
  {
    auto answer = start(NewSeasonDialog::show(&f.window, f.container.ref(), f.projectId, 0));
    auto* d = f.dialog<NewSeasonDialog>();
    EXPECT_EQ(d->nameField()->edit()->objectName(), QStringLiteral("season-name"));
    EXPECT_EQ(d->primaryButton()->objectName(), QStringLiteral("create-season"));
    // The name was never typed in. Unlike the three dialogs above, this one reports on the field
    // and not through message().
    EntityDialogFixture::enter(d->nameField()->edit());
    EXPECT_EQ(d->nameField()->error(), QStringLiteral("Enter a season name.")) << "the field's own error line";
    d->closeButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  }
  EXPECT_TRUE(f.writes->calls.isEmpty());
}

// The number passed to show is how many records exist already. Counting starts at zero, so it is
// also the next free position: after three records (0, 1, 2) the new one gets 3.
TEST(ScreenplayDialogs, NewRecordsTakeTheCountAsSortOrderAndCloseWithTheStoredRecord) {
  struct Case {
    const char* name;
    std::int64_t count;
  };
  for (const Case& c : {Case{"first", 0}, Case{"after three", 3}}) {
    SCOPED_TRACE(c.name);
    ScreenplayFixture f;
    auto season = start(NewSeasonDialog::show(&f.window, f.container.ref(), f.projectId, c.count));
    auto* s = f.dialog<NewSeasonDialog>();
    EntityDialogFixture::type(s->nameField()->edit(), QStringLiteral("  Winter  "));
    EntityDialogFixture::enter(s->nameField()->edit());
    ASSERT_TRUE(pumpUntil([&] { return season.done(); }));
    ASSERT_TRUE(season.value().has_value());
    // The fake builds its record from what it was sent, so a trimmed name here means the dialog
    // trimmed it before writing.
    EXPECT_EQ(season.value()->name, QStringLiteral("Winter"));
    EXPECT_EQ(season.value()->sortOrder, c.count);

    auto episode = start(NewEpisodeDialog::show(&f.window, f.container.ref(), f.projectId, Uuid::mint(), c.count));
    auto* e = f.dialog<NewEpisodeDialog>();
    EntityDialogFixture::type(e->codeField()->edit(), QStringLiteral(" S2E1 "));
    EntityDialogFixture::type(e->titleField()->edit(), QStringLiteral(" Thaw "));
    EntityDialogFixture::enter(e->titleField()->edit());
    ASSERT_TRUE(pumpUntil([&] { return episode.done(); }));
    ASSERT_TRUE(episode.value().has_value());
    EXPECT_EQ(episode.value()->title, QStringLiteral("Thaw"));
    // One entry from the season and one from the episode, both equal to the count given.
    EXPECT_EQ(f.writes->sortOrders, (std::vector<std::int64_t>{c.count, c.count}));
    EXPECT_EQ(f.writes->calls, (QStringList{"createSeason Winter", "createEpisode S2E1 Thaw"}));
  }
}

TEST(ScreenplayDialogs, FailuresShowInTheDialogWithTheirPrefixes) {
  ScreenplayFixture f;
  // Never reset in this test, so both tries fail and the message has to come back after the second
  // one.
  f.writes->failure = QStringLiteral("server trouble");
  auto document = start(NewScreenplayDialog::show(&f.window, f.container.ref(), f.projectId));
  auto* d = f.dialog<NewScreenplayDialog>();
  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("Pilot"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->message() == QStringLiteral("Could not create screenplay: server trouble"); }));
  EXPECT_EQ(d->titleField()->text(), QStringLiteral("Pilot"));
  EXPECT_EQ(d->primaryButton()->text(), QStringLiteral("Create"));
  // The next try clears the message while it runs.
  f.writes->gate.held = true;
  d->primaryButton()->click();
  // The held gate keeps the write pending, so the busy state can be read without a race.
  EXPECT_EQ(d->primaryButton()->text(), QStringLiteral("Creating…"));
  EXPECT_FALSE(d->cancelButton()->isEnabled());
  EXPECT_FALSE(d->titleField()->isEnabled());
  EXPECT_EQ(d->message(), std::nullopt);
  f.writes->gate.open();
  // The message was cleared when this try began, so any text found now stems from the second
  // failure.
  ASSERT_TRUE(pumpUntil([&] { return d->message().has_value(); }));
  d->closeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return document.done(); }));
  EXPECT_EQ(document.value(), std::nullopt);
}

// This dialog differs from the others in two ways: its error stays visible during a new try, and
// its field stays enabled. Since the field can still take Enter, a second save has to be stopped
// by the dialog itself.
TEST(ScreenplayDialogs, RenameSeasonKeepsItsLastFailureWhileSavingAndEnterStartsNoSecondSave) {
  ScreenplayFixture f;
  ScreenplaySeason season{};
  season.projectId = f.projectId;
  season.name = QStringLiteral("Spring");
  season.sortOrder = 0;
  f.writes->failure = QStringLiteral("name taken");
  auto answer = start(EditSeasonDialog::show(&f.window, f.container.ref(), f.projectId, season));
  auto* d = f.dialog<EditSeasonDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->nameField()->text(), QStringLiteral("Spring"));
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("Summer"));
  EntityDialogFixture::enter(d->nameField()->edit());
  // The failure stands on the field as it is, without a prefix.
  ASSERT_TRUE(pumpUntil([&] { return d->nameField()->error() == QStringLiteral("name taken"); }));

  // The fake reads the failure after the gate, so it has to be gone before the gate opens. Holding
  // the gate keeps the second save pending for the checks below.
  f.writes->failure.reset();
  f.writes->gate.held = true;
  EntityDialogFixture::enter(d->nameField()->edit());
  EXPECT_EQ(d->primaryButton()->text(), QStringLiteral("Saving…"));
  EXPECT_TRUE(d->nameField()->isEnabled());
  EXPECT_EQ(d->nameField()->error(), QStringLiteral("name taken")) << "kept until replaced";
  // Pressed while the save is held. If it started another one, the list at the end would have
  // three entries.
  EntityDialogFixture::enter(d->nameField()->edit());
  f.writes->gate.open();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value().has_value());
  EXPECT_EQ(answer.value()->name, QStringLiteral("Summer"));
  EXPECT_EQ(season.name, QStringLiteral("Spring")) << "the opener's season is never touched";
  // One entry is the failed try and one is the save that went through. The Enter pressed in
  // between adds none.
  EXPECT_EQ(f.writes->calls, (QStringList{"updateSeason Summer", "updateSeason Summer"}));
}

TEST(ScreenplayDialogs, EditEpisodeSendsTrimmedTextsAndTheChosenStatusAndEnterSavesNothing) {
  ScreenplayFixture f;
  ScreenplayEpisode episode{};
  episode.code = QStringLiteral("S1E3");
  episode.title = QStringLiteral("Undertow");
  episode.logline = QStringLiteral("A storm hits.");
  episode.storyNotes = QStringLiteral("Keep it tight.");
  episode.status = QStringLiteral("draft");
  episode.sortOrder = 2;
  auto answer = start(EditEpisodeDialog::show(&f.window, f.container.ref(), f.projectId, episode));
  auto* d = f.dialog<EditEpisodeDialog>();
  ASSERT_NE(d, nullptr);
  QStringList statuses;
  for (int i = 0; i < d->statusChoice()->count(); ++i) statuses << d->statusChoice()->itemText(i);
  EXPECT_EQ(statuses, (QStringList{"draft", "rewriting", "locked"}));
  EntityDialogFixture::type(d->loglineField()->edit(), QString());
  // Enter is tried in two different fields. Events are flushed before the check, so a write that
  // started late would show up as well.
  EntityDialogFixture::enter(d->titleField()->edit());
  EntityDialogFixture::enter(d->loglineField()->edit());
  flushEvents();
  EXPECT_TRUE(f.writes->calls.isEmpty()) << "Enter saves nothing here";
  d->statusChoice()->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, so the signal is sent by hand to complete what a
  // user's pick would do.
  d->statusChoice()->activated(1);
  d->productionField()->setPlainText(QStringLiteral("  Night shoot  "));
  f.writes->gate.held = true;
  d->primaryButton()->click();
  // During the save the status box is locked while the title field stays enabled.
  EXPECT_FALSE(d->statusChoice()->isEnabled());
  EXPECT_TRUE(d->titleField()->isEnabled());
  f.writes->gate.open();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value().has_value());
  ASSERT_EQ(f.writes->episodeEdits.size(), 1u);
  // Follows the order the fake records in. The status is the newly chosen one, the cleared logline
  // arrives empty, the untouched story notes are sent along, and "  Night shoot  " has lost its
  // outer spaces.
  EXPECT_EQ(f.writes->episodeEdits[0],
            (QStringList{"S1E3", "Undertow", "rewriting", "", "Keep it tight.", "Night shoot"}));
}

// Sets up its own window, because ScreenplayFixture would put the fake in place and hide the case
// being tested.
TEST(ScreenplayDialogs, WithoutTheScreenplayAreaTheFailureSaysSo) {
  QWidget window;
  window.resize(900, 700);
  window.show();
  // No overrides are given, so the provider's own default answers the write.
  state::Container container;
  auto answer = start(NewScreenplayDialog::show(&window, container.ref(), Uuid::mint()));
  NewScreenplayDialog* d = nullptr;
  pumpUntil([&] { return (d = qobject_cast<NewScreenplayDialog*>(DialogHost::of(&window)->topDialog())) != nullptr; });
  ASSERT_NE(d, nullptr);
  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("Pilot"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->message().has_value(); }));
  // The dialog treats this like any other failed write: its usual prefix, then the text of the
  // error.
  EXPECT_EQ(d->message(), QStringLiteral("Could not create screenplay: Screenplay writing is not available in this version"));
  d->closeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
}

}  // namespace
