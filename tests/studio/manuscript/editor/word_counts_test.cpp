// The editor's status bar, the title bar and the writing rail's chapter figures count the same words for
// the same text, and follow the author's typing before any save, through a save and offline.

#include "platform/json/json.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/manuscript/document_editor.h"
#include "studio/writing_tools/goals_panel.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using qvtest::pumpUntil;

// One chapter of one scene holding "One two three", its records counting the same three words.
Project countedProject() {
  Project project = sampleProject();
  Chapter& chapter = (*(*(*project.books)[0].drafts)[0].chapters)[0];
  chapter.wordCount = 3;
  (*chapter.scenes)[0].wordCount = 3;
  return project;
}

// Faults only: calls dropped while the server is down.
struct CountsFixture : ManuscriptFixture {
  bool serverUp = true;
  QWidget window;
  TopWindowBar* bar = nullptr;
  DocumentEditor* editor = nullptr;
  GoalsPanel* goals = nullptr;

  CountsFixture() : ManuscriptFixture(countedProject()) {
    tree.editElsewhere(kSceneId.toString(), QStringLiteral(R"([{"insert":"One two three\n"}])"));
    // The local server keeps the saves, counts the project's words and answers what the title bar and the
    // goals panel ask for (as the author the studio is signed in as); the double only drops the calls while
    // the server is down.
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    backing.actAs(kProfileId.toString());
    for (const auto& [endpoint, method] :
         {std::pair{"projects", "saveSceneContent"}, std::pair{"projects", "getProjectWordCount"},
          std::pair{"projects", "getProjectsForAuthor"}, std::pair{"projects", "getTodaysWordGoal"},
          std::pair{"team", "getTeamSharedProjects"}, std::pair{"notifications", "getNotifications"},
          std::pair{"task", "getTasks"}}) {
      backing.route(QString::fromLatin1(endpoint), QString::fromLatin1(method),
                    [this](const qvtest::FakeServer::Call&) -> std::optional<qvtest::FakeServer::Reply> {
                      if (!serverUp) return qvtest::FakeServer::Reply::dropped();
                      return std::nullopt;
                    });
    }
    loadProject();
    auto* column = new QVBoxLayout(&window);
    bar = new TopWindowBar(ref(), {}, &window);
    column->addWidget(bar);
    auto* row = new QHBoxLayout;
    DocumentEditorConfig config;
    config.sceneId = kSceneId;
    config.chapter = chapterOf();
    editor = new DocumentEditor(ref(), config, &window);
    goals = new GoalsPanel(ref(), chapterOf(), &window);
    row->addWidget(editor, 1);
    row->addWidget(goals);
    column->addLayout(row, 1);
    window.resize(1400, 800);
    window.show();
    EXPECT_TRUE(pumpUntil([&] { return editor->state().isLoaded(kSceneId); }));
  }

  // The project's word count as the local server answers it.
  std::int64_t serverWords() {
    Json args = Json::object();
    args["projectId"] = kProjectId.toString().toStdString();
    const auto answer = qvtest::LocalBacking::of(server).call(QStringLiteral("projects"), QStringLiteral("getProjectWordCount"), args);
    return answer ? answer->at("p").at(0).get<std::int64_t>() : -1;
  }

  static Chapter chapterOf() { return (*(*(*countedProject().books)[0].drafts)[0].chapters)[0]; }

  RichTextEditor& page() { return *editor->state().controllerFor(kSceneId); }

  // Types at the end of the scene, key by key.
  void typeAtEnd(const QString& text) {
    RichTextEditor& p = page();
    p.setFocus();
    const int end = p.delta().length() - 1;
    p.setSelection({end, end});
    QTest::keyClicks(&p, text);
  }

  QString statusBar() const { return editor->wordsLabel()->text(); }
  QString titleBar() const { return bar->wordCountText(); }
  QString chapterStats() const { return goals->metric(QStringLiteral("Words")); }

  // All three show `words`; the failure names what each showed.
  ::testing::AssertionResult agreeOn(int words) {
    const bool same = pumpUntil([&] {
      return statusBar() == QStringLiteral("Words: %1").arg(words) && titleBar() == QStringLiteral("%1 words").arg(words) &&
             chapterStats() == QString::number(words);
    });
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status bar \"" << statusBar().toStdString() << "\", title bar \""
                                         << titleBar().toStdString() << "\", chapter stats \""
                                         << chapterStats().toStdString() << "\", expected " << words;
  }
};

TEST(WordCounts, StatusBarTitleBarAndChapterStatsAgreeWhileTheAuthorTypes) {
  CountsFixture f;
  // No section reported the project's total (the studio opened straight into the workspace): the
  // editor asks for it.
  EXPECT_TRUE(f.agreeOn(3));

  // Before any save, every keystroke that makes a word shows in all three.
  f.typeAtEnd(QStringLiteral(" four"));
  EXPECT_TRUE(f.agreeOn(4));
  f.typeAtEnd(QStringLiteral(" five six"));
  EXPECT_TRUE(f.agreeOn(6));
  EXPECT_EQ(f.editor->saveStateLabel()->text(), QStringLiteral("Unsaved changes (+3)"));
  QTest::keyClick(&f.page(), Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_TRUE(f.agreeOn(5));

  // The autosave sends the text; the server's fresh total takes over from the live count.
  f.clock.advance(2s);
  ASSERT_TRUE(pumpUntil([&] { return f.serverWords() == 5 && !f.editor->state().isDirty(kSceneId); }));
  EXPECT_TRUE(f.agreeOn(5));
  EXPECT_EQ(f.editor->saveStateLabel()->text(), QStringLiteral("All changes saved"));
  f.typeAtEnd(QStringLiteral(" seven"));
  EXPECT_TRUE(f.agreeOn(6));

  // Offline the save goes to the queue and no total is asked for: the count holds its words all the same.
  f.serverUp = false;
  f.goOffline();
  f.clock.advance(2s);
  ASSERT_TRUE(pumpUntil([&] { return !f.editor->state().isDirty(kSceneId) && !f.editor->state().isSaving(kSceneId); }));
  EXPECT_EQ(f.serverWords(), 5);
  EXPECT_TRUE(f.agreeOn(6));
  f.typeAtEnd(QStringLiteral(" eight nine"));
  EXPECT_TRUE(f.agreeOn(8));
}

TEST(WordCounts, TheChapterStatsCountCharactersAsTheAuthorTypes) {
  CountsFixture f;
  ASSERT_TRUE(f.agreeOn(3));
  const auto characters = [&] { return f.goals->metric(QStringLiteral("Characters")); };
  const QString before = characters();
  const QString text = plainText(f.page().delta());
  f.typeAtEnd(QStringLiteral(" four"));
  ASSERT_TRUE(f.agreeOn(4));
  // The editor's count of the scene's characters, as the save sends it.
  const int expected = f.editor->state().characterCount(kSceneId);
  EXPECT_GT(expected, 0);
  EXPECT_TRUE(pumpUntil([&] { return characters() == QString::number(expected); }))
      << "chapter stats show " << characters().toStdString() << " characters, before typing " << before.toStdString()
      << ", the editor counts " << expected << " in \"" << text.toStdString() << "\"";
}

}  // namespace
}  // namespace qv::test
