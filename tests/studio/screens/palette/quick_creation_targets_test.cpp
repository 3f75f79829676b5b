#include "studio/screens/palette/quick_creation_targets.h"

#include "tests/studio/screens/palette/project_tree_fixture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using testing::id;
using K = WorkspaceTabKind;

std::optional<ActiveWorkspaceTab> tab(K kind, const std::string& target) {
  return ActiveWorkspaceTab{kind, id(target).toString()};
}

std::string nameOf(const std::optional<Uuid>& found) {
  if (!found) return "none";
  for (const char* n : {"bookEmpty", "bookMain", "bookOther", "draftOld", "draftNew", "draftSolo", "chapter1",
                        "chapter2", "chapter3", "chapter4", "ghost", "ghostBook", "ghostChapter"})
    if (id(n) == *found) return n;
  return "unknown";
}

struct Case {
  const char* name;
  std::optional<ActiveWorkspaceTab> tab;
  const char* book;     // target of a new draft
  const char* draft;    // target of a new chapter or part
  const char* chapter;  // target of a new scene
};

void check(const std::optional<Project>& project, const Case& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(nameOf(_resolveBookId(project, c.tab)), c.book);
  EXPECT_EQ(nameOf(_resolveDraftId(project, c.tab)), c.draft);
  EXPECT_EQ(nameOf(_resolveChapterId(project, c.tab)), c.chapter);
}

TEST(QuickCreationTargets, FollowTheActiveTabThenTheDefaults) {
  const std::optional<Project> project = testing::sampleProject();
  const Case cases[] = {
      // Defaults: first book; active draft of the first book with drafts; its last chapter.
      {"no tab", std::nullopt, "bookEmpty", "draftNew", "chapter3"},
      {"world node tab", tab(K::worldNode, "scene1"), "bookEmpty", "draftNew", "chapter3"},
      {"mind map tab", tab(K::mindMap, "chapter4"), "bookEmpty", "draftNew", "chapter3"},
      // A scene tab: its chapter, that chapter's draft, the book holding the draft.
      {"scene in inactive draft", tab(K::scene, "scene1"), "bookMain", "draftOld", "chapter1"},
      {"scene in active draft", tab(K::scene, "scene3"), "bookMain", "draftNew", "chapter2"},
      {"chapter tab", tab(K::chapter, "chapter4"), "bookOther", "draftSolo", "chapter4"},
      // A book tab: the active draft of that book, else its first.
      {"book with an active draft", tab(K::book, "bookMain"), "bookMain", "draftNew", "chapter3"},
      {"book without active draft", tab(K::book, "bookOther"), "bookOther", "draftSolo", "chapter3"},
      {"book without drafts", tab(K::book, "bookEmpty"), "bookEmpty", "draftNew", "chapter3"},
      // Targets the tree no longer holds.
      {"gone scene", tab(K::scene, "ghost"), "bookEmpty", "draftNew", "chapter3"},
      {"gone book: its id all the same", tab(K::book, "ghostBook"), "ghostBook", "draftNew", "chapter3"},
      {"gone chapter: its id for scenes", tab(K::chapter, "ghostChapter"), "bookEmpty", "draftNew", "ghostChapter"},
      {"book tab with a malformed id", ActiveWorkspaceTab{K::book, "not-an-id"}, "bookEmpty", "draftNew", "chapter3"},
  };
  for (const auto& c : cases) check(project, c);
}

TEST(QuickCreationTargets, EmptyPlacesGiveNoTarget) {
  check(std::nullopt, {"no project", tab(K::book, "bookMain"), "none", "none", "none"});
  check(testing::project(std::nullopt), {"no book list", std::nullopt, "none", "none", "none"});
  check(testing::project(std::vector<Book>{}), {"no books", std::nullopt, "none", "none", "none"});
  // The default draft has no chapters: no scene target even though a later book has chapters.
  const Project firstDraftEmpty = testing::project(std::vector<Book>{
      testing::book("bookEmpty", std::vector<Draft>{testing::draft("draftOld", false)}),
      testing::book("bookMain", std::vector<Draft>{testing::draft(
                                    "draftNew", true, {testing::chapter("chapter2", "draftNew")})})});
  check(firstDraftEmpty, {"default draft without chapters", std::nullopt, "bookEmpty", "draftOld", "none"});
}

TEST(QuickCreationTargets, ASceneWhoseChapterIsGoneFallsBackForDraftsButKeepsItsChapterForScenes) {
  Project p = testing::project(std::vector<Book>{testing::book(
      "bookMain", std::vector<Draft>{testing::draft("draftNew", true,
                                                    {testing::chapter("chapter2", "draftNew",
                                                                      {testing::scene("scene1", "chapter1")})})})});
  check(p, {"orphan scene", tab(K::scene, "scene1"), "bookMain", "draftNew", "chapter1"});
}

}  // namespace
}  // namespace qv
