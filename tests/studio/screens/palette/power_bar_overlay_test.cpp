/*
 * Drives the palette widget with real key and mouse events and checks its list, hint, progress
 * bar, highlight and closing. Typed text goes through the query field to the overlay's state,
 * which filters commands at once and asks the fixture's search after the pause. That search
 * answers on the fake clock, while the highlight's fade is a Qt animation that the tests move by
 * hand. Closing may hide the overlay first and delete it later, so tests that close it check for
 * either or process events first.
 */
#include "studio/screens/palette/power_bar_overlay.h"

#include "platform/async/fake_clock.h"
#include "platform/state/container.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/navigation_providers.h"
#include "studio/components/highlight_fade.h"
#include "tests/studio/screens/palette/palette_fakes.h"
#include "tests/support/await_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

// Starts the container without a project, in place of the studio's own initial load.
QCoro::Task<std::optional<Project>> noProject() { co_return std::nullopt; }

QCoro::Task<std::vector<SearchResult>> slowHits(FakeClock* clock, QString query) {
  co_await clock->delay(100ms);
  // The title repeats the query, so a row tells which search it came from.
  co_return std::vector<SearchResult>{SearchResult{Uuid::mint(), "scene", query + " hit", std::nullopt, "workspace"}};
}

class PowerBarOverlayTest : public ::testing::Test {
 protected:
  FakeClock clock;
  // Held for the whole test, so the commands it answers do not start the studio's own features.
  std::shared_ptr<testing::FakePaletteFeatures> dialogs = std::make_shared<testing::FakePaletteFeatures>();
  state::Container container{{initialLoadProvider.overrideWith([](state::Ref&) { return noProject(); })}};
  QWidget window;
  std::vector<QString> searches;
  // Becomes null when the overlay is deleted, which lets a test look at it safely after closing.
  QPointer<PowerBarOverlay> overlay;

  void SetUp() override {
    window.resize(1000, 800);
    window.show();
    overlay = new PowerBarOverlay(&window, services());
  }
  PowerBarServices services() {
    PowerBarServices s;
    s.ref = container.ref().shared_from_this();
    s.clock = &clock;
    s.search = [this](Uuid, QString query) {
      searches.push_back(query);
      return slowHits(&clock, query);
    };
    // Gives a new id at each call; the search ignores it, so it matters only that there is an
    // author.
    s.authorId = [] { return std::optional<Uuid>(Uuid::mint()); };
    // AI and quests are on and the moderator role is off, which leaves 44 of the 45 commands.
    s.availability = [] { return CommandAvailability{true, true, false}; };
    return s;
  }
  // Keys go to the query field even when they are meant for the list, as they do when someone is
  // typing.
  void key(Qt::Key k) { QTest::keyClick(overlay->queryField(), k); }
  // Moves the highlight's fade on to `fraction` of its course; at 1 it has finished.
  void advanceHighlight(double fraction) {
    QVariantAnimation* fade = overlay->highlight().animation();
    // Jumps the animation without waiting in real time. Setting it to its full duration also stops
    // it; when no fade is running, nothing happens.
    if (fade->state() == QAbstractAnimation::Running) fade->setCurrentTime(qRound(fade->duration() * fraction));
  }
  std::vector<double> highlights() const {
    std::vector<double> strengths;
    for (int row = 0; row < overlay->list()->count(); ++row) strengths.push_back(overlay->highlight().strength(row));
    return strengths;
  }
  // The strengths expected at rest: only(2, 4) is 0, 0, 1, 0.
  static std::vector<double> only(int row, int count) {
    std::vector<double> strengths(size_t(count), 0.0);
    strengths[size_t(row)] = 1.0;
    return strengths;
  }
};

TEST_F(PowerBarOverlayTest, OpensWithTheCommandsTheHintAndSevenRowsVisible) {
  EXPECT_EQ(overlay->list()->count(), 44);
  EXPECT_FALSE(overlay->hintLine()->isHidden());
  // Rows are 52 pixels high, so the list opens at 364 and grows to 416 below, once typing has
  // hidden the hint.
  EXPECT_EQ(overlay->list()->height(), 7 * 52);
  EXPECT_LE(overlay->card()->width(), 640);
  QTest::keyClicks(overlay->queryField(), "go to");
  EXPECT_TRUE(overlay->hintLine()->isHidden());
  EXPECT_EQ(overlay->list()->height(), 8 * 52);
}

TEST_F(PowerBarOverlayTest, ArrowsMoveWithinTheListAndEnterRunsTheSelectedCommand) {
  QTest::keyClicks(overlay->queryField(), "go to s");
  // "Go to Social", "Go to Settings"
  ASSERT_EQ(overlay->list()->count(), 2);
  // Up on the first row stays there, and the second Down finds no third row, so neither end wraps.
  key(Qt::Key_Up);
  EXPECT_EQ(overlay->state().selectedIndex(), 0);
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_EQ(overlay->state().selectedIndex(), 1);
  EXPECT_EQ(overlay->list()->currentRow(), 1);
  key(Qt::Key_Return);
  EXPECT_TRUE(overlay.isNull() || overlay->isHidden());
  // Lets work queued by the closing and the command run before the requested section is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(container.read(requestedSectionProvider), QuorvantaSection::settings);
}

TEST_F(PowerBarOverlayTest, TheHighlightFollowsTheSelectionAndRestsOnTheSelectedRowAlone) {
  QTest::keyClicks(overlay->queryField(), "go to");
  const int count = overlay->list()->count();
  ASSERT_GE(count, 3);
  EXPECT_EQ(highlights(), only(0, count));  // new results show their selection at once

  key(Qt::Key_Down);
  // Halfway, both rows are partly lit: the old one is fading while the new one gains strength.
  advanceHighlight(0.5);
  EXPECT_GT(overlay->highlight().strength(0), 0.0);
  EXPECT_LT(overlay->highlight().strength(0), 1.0);
  EXPECT_GT(overlay->highlight().strength(1), 0.0);
  // On again before the fade ends: every row but the selected one ends plain.
  key(Qt::Key_Down);
  advanceHighlight(1);
  EXPECT_EQ(overlay->state().selectedIndex(), 2);
  // Row 0 was still fading when the second move began, so this also shows that a row left behind
  // by an interrupted fade drops to exactly zero.
  EXPECT_EQ(highlights(), only(2, count));

  // Closing while the highlight moves is harmless.
  key(Qt::Key_Up);
  // Makes sure that Escape really comes in the middle of a fade.
  ASSERT_TRUE(overlay->highlight().isRunning());
  key(Qt::Key_Escape);
  // Runs the pending deletion, so the pointer must be null here and not merely the overlay hidden.
  qvtest::flushEvents();
  EXPECT_TRUE(overlay.isNull());
}

TEST_F(PowerBarOverlayTest, EnterOnAnEmptyListKeepsThePaletteAndEscapeClosesIt) {
  // Matches no command and is too short for a server search, so the list stays empty.
  QTest::keyClicks(overlay->queryField(), "qqq");
  key(Qt::Key_Return);
  ASSERT_FALSE(overlay.isNull());
  EXPECT_FALSE(overlay->isHidden());
  int closed = 0;
  QObject::connect(overlay, &PowerBarOverlay::closed, [&] { ++closed; });
  key(Qt::Key_Escape);
  EXPECT_EQ(closed, 1);
}

TEST_F(PowerBarOverlayTest, ServerHitsArriveAfterThePauseWithAProgressBarMeanwhile) {
  // The clock stands still between the keys, so the six letters lead to one search, 300 ms after
  // the last. No command contains "dragon", which makes the single row below the server's.
  QTest::keyClicks(overlay->queryField(), "dragon");
  EXPECT_TRUE(searches.empty());
  clock.advance(300ms);
  EXPECT_EQ(searches, std::vector<QString>({"dragon"}));
  EXPECT_FALSE(overlay->progress()->isHidden());
  clock.advance(100ms);
  EXPECT_TRUE(overlay->progress()->isHidden());
  ASSERT_EQ(overlay->list()->count(), 1);
  EXPECT_EQ(overlay->list()->item(0)->text(), "dragon hit");
}

TEST_F(PowerBarOverlayTest, ShortQueriesNeverReachTheServerAndTypingOnRestartsThePause) {
  // Three characters or fewer, blanks aside: only the commands filter.
  QTest::keyClicks(overlay->queryField(), "new");
  EXPECT_GT(overlay->list()->count(), 0);
  clock.advance(1s);
  // The text is now five characters long but still counts as three.
  QTest::keyClicks(overlay->queryField(), "  ");
  clock.advance(1s);
  EXPECT_TRUE(searches.empty());
  // Not even a waiting timer may be left, which the empty list of searches alone would not show.
  EXPECT_FALSE(overlay->state().hasPendingSearch());

  overlay->queryField()->clear();
  QTest::keyClicks(overlay->queryField(), "drag");
  clock.advance(299ms);
  EXPECT_TRUE(searches.empty());
  // Comes 1 ms before the first pause would end and starts a new one: "drago" is searched 300 ms
  // after this key, and "drag" never is.
  QTest::keyClicks(overlay->queryField(), "o");
  clock.advance(299ms);
  EXPECT_TRUE(searches.empty());
  clock.advance(1ms);
  EXPECT_EQ(searches, std::vector<QString>({"drago"}));
}

TEST_F(PowerBarOverlayTest, AReplyForTextNoLongerTypedIsDropped) {
  QTest::keyClicks(overlay->queryField(), "dragon");
  clock.advance(300ms);
  ASSERT_EQ(searches, std::vector<QString>({"dragon"}));
  // Typed on while the search runs; its reply arrives before the new pause ends.
  QTest::keyClicks(overlay->queryField(), "s");
  clock.advance(100ms);
  // At 400 ms the reply for "dragon" comes in and is ignored. The bar is hidden as well, since the
  // search for "dragons" starts only at 600 ms.
  EXPECT_EQ(overlay->list()->count(), 0);
  EXPECT_TRUE(overlay->progress()->isHidden());
  clock.advance(200ms);
  ASSERT_EQ(searches, std::vector<QString>({"dragon", "dragons"}));
  clock.advance(100ms);
  ASSERT_EQ(overlay->list()->count(), 1);
  EXPECT_EQ(overlay->list()->item(0)->text(), "dragons hit");
  // Enter opens the hit; the palette closes.
  key(Qt::Key_Return);
  EXPECT_TRUE(overlay.isNull() || overlay->isHidden());
}

TEST_F(PowerBarOverlayTest, ClickingOutsideTheCardCloses) {
  int closed = 0;
  QObject::connect(overlay, &PowerBarOverlay::closed, [&] { ++closed; });
  // A point near the overlay's corner; the card takes at most 640 of the window's 1000 pixels in
  // width.
  QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Qt's message handler is a plain function that cannot capture, so it reaches the test's list
// through this pointer; null means nothing is collected.
QStringList* g_paletteWarnings = nullptr;

// Debug messages are left out and every other type counts as a warning. Nothing is passed on to
// the previous handler while this one is installed.
void recordPaletteWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && g_paletteWarnings) g_paletteWarnings->append(message);
}

}  // namespace

// The window's style sheet gives the rows a font sized in pixels, as the studio's theme does; the
// rows' smaller texts must be sized the same way, without a warning per row.
TEST_F(PowerBarOverlayTest, RowsDrawFromAPixelSizedFontWithoutWarnings) {
  window.setStyleSheet(QStringLiteral("QWidget { font-size: 14px; }"));
  QStringList warnings;
  g_paletteWarnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(recordPaletteWarning);
  // grab() paints the list at once, so the rows are drawn while the handler is in place.
  const QPixmap drawn = overlay->list()->grab();
  // Put back before the checks, and the pointer cleared, so that later messages do not reach a
  // list that ends with this test.
  qInstallMessageHandler(previous);
  g_paletteWarnings = nullptr;
  EXPECT_FALSE(drawn.isNull());
  // The text after << is evaluated only when the check fails, so first() is not called on an empty
  // list.
  EXPECT_TRUE(warnings.isEmpty()) << warnings.first().toStdString() << " (" << warnings.size() << " in all)";
}

}  // namespace qv
