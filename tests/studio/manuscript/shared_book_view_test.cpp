// The view of a book another author shares with the user, over the server double.

#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/shared_book_view.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings/appearance/quorvanta_palette.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::pumpUntil;

// Builds the share the view is opened with, around the project's first book. A test that needs
// draft ids passes its own project, since withDrafts mints new ids on every call.
BookCollaborator sharedAs(BookCollaboratorRole role, const Project& project = twoSceneProject()) {
  BookCollaborator c{};
  c.bookId = kBookId;
  c.book = Nested<Book>(project.books->front());
  c.role = role;
  c.invitedAt = Timestamp::fromMillis(1);
  c.acceptedAt = Timestamp::fromMillis(2);
  return c;
}

// Replaces the drafts of the two-scene book with the named ones. Whichever comes first keeps the
// chapters, active or not; the rest get an empty chapter list, so the binder lines tell which
// draft is open.
Project withDrafts(const std::vector<std::pair<const char*, bool>>& drafts) {
  Project project = twoSceneProject();
  Book& book = project.books->front();
  // Taken by value, because the list it comes from is cleared next.
  const Draft first = book.drafts->front();
  book.drafts->clear();
  for (const auto& [name, active] : drafts) {
    Draft d = first;
    d.id = Uuid::mint();
    d.name = QString::fromUtf8(name);
    d.isActive = active;
    if (!book.drafts->empty()) d.chapters = std::vector<Chapter>{};
    book.drafts->push_back(d);
  }
  return project;
}

// In binderTexts "v" marks an open draft, ">" a closed one, "#" a chapter and "-" a scene. With
// two active drafts the inactive one is left out even though it holds the chapters, so "Live"
// opens on an empty list.
TEST(SharedBookView, TheBinderShowsActiveDraftsOrElseTheFirstWithOneExpanded) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, bool>> drafts;
    QStringList lines;
  };
  const std::vector<Case> cases = {
      {"one active draft", {{"First draft", true}}, {"v First draft", "# Beginnings", "- Arrival", "- Departure"}},
      {"all inactive: the first alone", {{"Old", false}, {"Older", false}},
       {"v Old", "# Beginnings", "- Arrival", "- Departure"}},
      {"two active: both, the first open", {{"Inactive", false}, {"Live", true}, {"Also live", true}},
       {"v Live", "No chapters yet.", "> Also live"}},
      {"no drafts", {}, {"No drafts found."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Project project = withDrafts(c.drafts);
    ManuscriptFixture f(project);
    SharedBookView view(f.ref(), sharedAs(BookCollaboratorRole::editor, project));
    view.show();
    EXPECT_TRUE(pumpUntil([&] { return view.binderTexts() == c.lines; })) << view.binderTexts().join("|").toStdString();
    QStringList captions;
    for (auto* label : view.findChildren<QLabel*>()) captions << label->text();
    EXPECT_TRUE(captions.contains("Shared Book")) << "the binder's caption, in its own letter case";
  }

  // Tapping another draft opens it and closes the first; tapping the open one keeps it open.
  const Project project = withDrafts({{"Live", true}, {"Also live", true}});
  ManuscriptFixture f(project);
  SharedBookView view(f.ref(), sharedAs(BookCollaboratorRole::editor, project));
  view.show();
  ASSERT_TRUE(pumpUntil([&] { return view.expandedDraft().has_value(); }));
  // The id comes from the same project the view was given; another withDrafts call would mint a
  // different one.
  const Uuid second = (*project.books->front().drafts)[1].id;
  view.expandDraft(second);
  EXPECT_TRUE(pumpUntil([&] { return view.binderTexts() == QStringList{"> Live", "v Also live", "No chapters yet."}; }))
      << view.binderTexts().join("|").toStdString();
  // Opening is not a toggle: a second call with the same id leaves the draft open.
  view.expandDraft(second);
  EXPECT_EQ(view.expandedDraft(), second);

  ManuscriptFixture bare;
  BookCollaborator noBook = sharedAs(BookCollaboratorRole::viewer);
  // An empty Nested stands for a share without its book; the view then builds a single label.
  noBook.book = Nested<Book>();
  SharedBookView empty(bare.ref(), noBook);
  const auto labels = empty.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "Book data unavailable.");
}

struct SharedFixture : EditorFixture {
  std::unique_ptr<SharedBookView> view;

  SharedBookView& open(BookCollaboratorRole role) {
    // Marks the share as the active one before the view exists, so that a test can later see the
    // back button clear it.
    c().notifier(activeSharedCollaborationProvider).set(sharedAs(role));
    view = std::make_unique<SharedBookView>(ref(), sharedAs(role));
    view->resize(1200, 800);
    view->show();
    // The four lines are the draft, its chapter and two scenes; a scene is chosen after they are
    // there.
    EXPECT_TRUE(pumpUntil([&] { return view->binderTexts().size() == 4; }));
    return *view;
  }
  // Chooses a scene as the binder would and waits until the editor has loaded it, so callers can
  // use the returned controller at once. Gives null when no editor appears.
  RichTextEditor* choose(const Uuid& sceneId) {
    const Chapter chapter = chapterOf(twoSceneProject());
    for (const Scene& s : *chapter.scenes)
      if (s.id == sceneId) view->chooseScene(s, chapter);
    EXPECT_TRUE(pumpUntil([&] { return view->editor() && view->editor()->state().isLoaded(sceneId); }));
    return view->editor() ? view->editor()->state().controllerFor(sceneId) : nullptr;
  }
};

// The binder's header and the empty editor area lie on the workspace's interface blue: their words
// read there at 4.5:1 under every built-in palette.
TEST(SharedBookView, TheHeaderAndThePlaceholderReadOnTheWorkspaceBlue) {
  for (const QuorvantaPalette& palette : QuorvantaPalette::builtIns()) {
    SCOPED_TRACE(palette.name.toStdString());
    ManuscriptFixture f(twoSceneProject());
    qvtest::await(f.ref().notifier(themePaletteProvider).syncFromProfile(palette.id));
    // Guards the checks below: were the palette not in force, the loop would measure the same
    // default colours again and again.
    ASSERT_EQ(themeOf(f.ref()).interfaceBlue, Theme::of(palette, kDefaultAccentColor, 1.0).interfaceBlue);
    SharedBookView view(f.ref(), sharedAs(BookCollaboratorRole::editor));
    for (const char* name : {"sharedBookCaption", "sharedBookTitle", "sharedEditorPlaceholder"}) {
      SCOPED_TRACE(name);
      auto* label = view.findChild<QLabel*>(QString::fromLatin1(name));
      ASSERT_NE(label, nullptr);
      // A label that does not fill its background would not paint the Window colour, and the
      // contrast worked out from the palette would not be the one on screen.
      EXPECT_TRUE(label->autoFillBackground());
      EXPECT_EQ(label->palette().color(QPalette::Window), themeOf(f.ref()).interfaceBlue);
      EXPECT_GE(contrastRatio(label->palette().color(QPalette::WindowText), label->palette().color(QPalette::Window)), 4.5);
    }
  }
}

// Viewers get a read-only editor, the editor role types with tracking, and co-authors and owners
// write directly. The role is checked both in the configuration and by key events, because a
// correct flag alone does not prove that typing is refused.
TEST(SharedBookView, TheRoleDecidesHowTheEditorTakesTyping) {
  struct Case {
    BookCollaboratorRole role;
    bool readOnly;
    bool tracked;
  };
  for (const Case& c : std::vector<Case>{{BookCollaboratorRole::viewer, true, false},
                                         {BookCollaboratorRole::editor, false, true},
                                         {BookCollaboratorRole::coAuthor, false, false},
                                         {BookCollaboratorRole::owner, false, false}}) {
    SCOPED_TRACE(int(c.role));
    SharedFixture f;
    SharedBookView& view = f.open(c.role);
    // The reference exists before there is an editor state; after the choice the same reference
    // yields it.
    EXPECT_EQ(view.editorRef()->currentState(), nullptr);  // no scene yet
    RichTextEditor* text = f.choose(kSceneId);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(view.editorRef()->currentState(), &view.editor()->state());
    EXPECT_EQ(view.editor()->state().config().readOnly, c.readOnly);
    EXPECT_EQ(view.editor()->state().config().trackChanges, c.tracked);
    EXPECT_FALSE(view.editor()->state().config().tabKey.has_value());
    text->setFocus();
    // The caret goes to the start so that typed words must lead the text.
    text->setSelection({0, 0});
    QTest::keyClicks(text, "Wave ");
    const QString typed = [&] {
      QString out;
      for (const DeltaOp& op : text->delta().ops()) out += op.text;
      return out;
    }();
    EXPECT_EQ(typed.startsWith("Wave "), !c.readOnly) << typed.toStdString();
  }
}

TEST(SharedBookView, ChoosingAnotherSceneKeepsTheOneEditorAndClosingSavesWhatIsUnsaved) {
  SharedFixture f;
  SharedBookView& view = f.open(BookCollaboratorRole::coAuthor);
  f.choose(kSceneId);
  DocumentEditor* first = view.editor();
  EXPECT_EQ(view.binderTexts(), (QStringList{"v First draft", "# Beginnings", "* Arrival", "- Departure"}));
  f.choose(kSecondSceneId);
  EXPECT_EQ(view.editor(), first);  // the same editor follows the choice
  EXPECT_EQ(view.editor()->state().config().sceneId, kSecondSceneId);
  EXPECT_EQ(view.binderTexts(), (QStringList{"v First draft", "# Beginnings", "- Arrival", "* Departure"}));

  // Typed, then closed before the autosave pause is over.
  EditorFixture::type(*view.editor(), kSecondSceneId, " and back");
  // Without unsaved text the later save would prove nothing. The test does not advance the clock,
  // so the save comes from closing and not from the autosave.
  ASSERT_TRUE(view.editor()->state().isDirty(kSecondSceneId));
  view.findChild<QToolButton*>("backToMyBooks")->click();
  EXPECT_FALSE(f.c().read(activeSharedCollaborationProvider).has_value());
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1; }));
  f.view.reset();
  EXPECT_TRUE(pumpUntil([&] {
    return f.tree.contents()[kSecondSceneId.toString()].contains("Four five and back");
  }));
}

TEST(SharedBookView, TheWritingToolsFollowTheChoiceAndReceiveWorldNodeRequests) {
  SharedFixture f;
  // Collects the configuration the rail is built with and each later update, so front is the
  // initial state and back the latest.
  std::vector<WritingRailConfig> configs;
  // The override has to be set before restart, and the view opened after it, for this builder to
  // be used.
  f.extraOverrides = {writingRailBuilderProvider.overrideWithValue(
      [&configs](state::Ref&, const WritingRailConfig& config, QWidget* parent) {
        configs.push_back(config);
        return WritingRail{new QWidget(parent), [&configs](const WritingRailConfig& next) { configs.push_back(next); }};
      })};
  f.restart();
  SharedBookView& view = f.open(BookCollaboratorRole::viewer);
  ASSERT_FALSE(configs.empty());
  EXPECT_EQ(configs.front().initialTool, WritingTool::comments);
  EXPECT_TRUE(configs.front().panelInitiallyOpen);
  EXPECT_FALSE(configs.front().railInitiallyCollapsed);
  EXPECT_FALSE(configs.front().sceneId.has_value());
  EXPECT_FALSE(configs.front().chapter.has_value());
  EXPECT_EQ(configs.front().editorRef.currentState(), nullptr);

  f.choose(kSecondSceneId);
  EXPECT_EQ(configs.back().sceneId, kSecondSceneId);
  ASSERT_TRUE(configs.back().chapter.has_value());
  EXPECT_EQ(configs.back().chapter->id, kChapterId);
  EXPECT_NE(configs.back().editorRef.currentState(), nullptr);

  const Uuid node = fixedId("0000aaaa-0000-4000-8000-00000000000a");
  // Calls the callback found in the editor's configuration, as a click on a world node would; the
  // view keeps the request and hands it on to the rail.
  view.editor()->state().config().onOpenWorldNode(node);
  EXPECT_EQ(view.worldNodeRequest(), node);
  EXPECT_EQ(configs.back().openWorldNodeRequest, node);
}

}  // namespace
}  // namespace qv::test
