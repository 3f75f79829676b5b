// The Tools section: its four cards, the offline form they take and lose with the connection, and an
// open tool that stays open offline and across section switches until its back arrow.

#include "studio/tools/tools_section.h"

#include "studio/components/highlight_fade.h"
#include "studio/tools/ai_editor_screen.h"
#include "studio/tools/cover_art_generator_screen.h"
#include "studio/tools/name_generator_screen.h"
#include "tests/studio/tools/tools_fixture.h"

#include <QPlainTextEdit>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::pumpUntil;

namespace {

// The base constructor has already restarted the container by the time this body runs, so `ref()`
// reaches the stubbed providers when the section is built.
struct ToolsFixture : qvtest::ToolScreenFixture {
  ToolsSection* section = nullptr;
  ToolsFixture() {
    // Made without a parent and handed over: the first test finds it again below the section by
    // its object name.
    auto* help = new QWidget;
    help->setObjectName(QStringLiteral("helpButton"));
    section = new ToolsSection(state::SharedRef(ref()), help, &window);
    // No layout sizes the section, so it gets the window's size by hand. The side margin depends
    // on this width.
    section->resize(window.size());
    section->show();
  }
  // True when the flag, the badge and the footer of each card agree with `offline`. An empty card
  // list would pass too, so the title check in the first test is what proves the cards exist.
  bool allOffline(bool offline) {
    for (ToolCard* card : section->cards()) {
      if (card->isOffline() != offline || card->badgeShown() != offline) return false;
      if (card->footerText() != (offline ? QStringLiteral("Requires internet connection") : QStringLiteral("Open tool  \u2192")))
        return false;
    }
    return true;
  }
};

TEST(ToolsSection, ShowsFourCardsThatFollowTheConnection) {
  ToolsFixture f;
  QStringList titles;
  for (ToolCard* card : f.section->cards()) titles << card->title();
  EXPECT_EQ(titles, (QStringList{"Name Generator", "Cover Art Generator", "AI Editor", "Manuscript Analysis"}));
  EXPECT_TRUE(f.section->findChild<QWidget*>(QStringLiteral("helpButton")));
  EXPECT_EQ(f.section->cards()[0]->width(), 280 + 12);
  EXPECT_TRUE(f.allOffline(false));

  f.goOffline();
  // The loss of the connection reaches the section through the event loop, so the cards are
  // compared only after the section itself has turned offline.
  ASSERT_TRUE(pumpUntil([&] { return f.section->isOffline(); }));
  EXPECT_TRUE(f.allOffline(true));
  for (ToolCard* card : f.section->cards()) EXPECT_EQ(card->cursor().shape(), Qt::ArrowCursor);
  // The same card opens the AI Editor when online, so only the missing connection can explain that
  // no tool opens.
  f.section->cards()[2]->tap();
  EXPECT_FALSE(f.section->activeTool());
  // No hover lift offline.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  // sendEvent delivers the event before it returns, so `hovered()` can be read at once. The same
  // event is sent again once online, where it does select card 0.
  QCoreApplication::sendEvent(f.section->cards()[0], &enter);
  EXPECT_EQ(f.section->hovered(), -1);

  f.goOnline();
  ASSERT_TRUE(pumpUntil([&] { return !f.section->isOffline(); }));
  EXPECT_TRUE(f.allOffline(false));
  QCoreApplication::sendEvent(f.section->cards()[0], &enter);
  EXPECT_EQ(f.section->hovered(), 0);
  EXPECT_EQ(f.section->hoverFade()->animation()->duration(), 160);
  // The highlight reaches its full value only at the end of the fade, so the exact comparison has
  // to wait for the animation to stop.
  ASSERT_TRUE(pumpUntil([&] { return !f.section->hoverFade()->isRunning(); }));
  EXPECT_DOUBLE_EQ(f.section->cards()[0]->highlight(), 1.0);

  const int wide = f.section->sideMargin();
  EXPECT_EQ(wide, 48);
  f.section->resize(560, 700);
  EXPECT_EQ(f.section->sideMargin(), 16);
}

TEST(ToolsSection, CountsAConnectionNotYetKnownAsOnline) {
  ToolsFixture f;
  f.connectivity->result.reset();  // the check has not answered
  f.restart();
  // A second section is built from a `ref()` taken after the restart, because the fixture's own
  // section was made before it. It also shows that the help widget may be null.
  auto* fresh = new ToolsSection(state::SharedRef(f.ref()), nullptr, &f.window);
  EXPECT_FALSE(fresh->isOffline());
  fresh->_handleToolTap(QStringLiteral("AI Editor"));
  EXPECT_EQ(fresh->activeTool(), std::optional<QString>("AI Editor"));
}

TEST(ToolsSection, AnOpenToolKeepsItsWorkOfflineAndBackDiscardsIt) {
  ToolsFixture f;
  f.section->cards()[2]->tap();
  ASSERT_EQ(f.section->activeTool(), std::optional<QString>("AI Editor"));
  auto* editor = qobject_cast<AiEditorScreen*>(f.section->activeScreen());
  ASSERT_TRUE(editor);
  editor->excerptField()->setPlainText(QStringLiteral("The ferry left at dawn."));
  // The check leaves a result in `stats()` besides the typed text, so both kinds of work can be
  // looked for after the connection is lost.
  editor->_quickStyleCheck();

  f.goOffline();
  ASSERT_TRUE(pumpUntil([&] { return f.section->isOffline(); }));
  // Comparing pointers proves the same screen is still there, not a new one filled with the same
  // text.
  EXPECT_EQ(f.section->activeScreen(), editor);
  // Another section shown and this one again: the frame only hides it.
  f.section->hide();
  f.section->show();
  EXPECT_EQ(f.section->activeScreen(), editor);
  EXPECT_EQ(editor->excerptField()->toPlainText(), "The ferry left at dawn.");
  ASSERT_TRUE(editor->stats());

  // `editor` dangles once the screen is destroyed, so its end is watched through a QPointer, which
  // turns null by itself.
  QPointer<QWidget> gone = editor;
  editor->findChild<QToolButton*>(QStringLiteral("toolBackButton"))->click();
  EXPECT_FALSE(f.section->activeTool());
  EXPECT_FALSE(f.section->activeScreen());
  // The section lets go of the tool at once, but the widget dies by a deferred deletion, which is
  // run here explicitly on each round of the wait.
  ASSERT_TRUE(pumpUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return gone.isNull();
  }));

  // An offline card ignores taps, so the connection has to be back before the tool can be opened
  // again.
  f.goOnline();
  ASSERT_TRUE(pumpUntil([&] { return !f.section->isOffline(); }));
  f.section->cards()[2]->tap();
  auto* again = qobject_cast<AiEditorScreen*>(f.section->activeScreen());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->excerptField()->toPlainText().isEmpty());  // a fresh start
  EXPECT_FALSE(again->stats());
}

TEST(ToolsSection, TheCoverArtCardOpensTheGenerator) {
  ToolsFixture f;
  f.section->cards()[1]->tap();
  EXPECT_EQ(f.section->activeTool(), std::optional<QString>("Cover Art Generator"));
  auto* screen = qobject_cast<CoverArtGeneratorScreen*>(f.section->activeScreen());
  ASSERT_TRUE(screen);
  screen->findChild<QToolButton*>(QStringLiteral("toolBackButton"))->click();
  EXPECT_FALSE(f.section->activeTool());
}

}  // namespace
