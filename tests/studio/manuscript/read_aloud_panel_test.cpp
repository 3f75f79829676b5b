// The Read Aloud writing panel over the studio's speech service with a fake speech program.

#include "studio/components/snack_bar_host.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/read_aloud_panel.h"
#include "studio/services/speech_process.h"
#include "studio/services/tts_providers.h"
#include "studio/services/tts_service.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/support/fake_speech.h"

#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <signal.h>

namespace qv::test {
namespace {

using qvtest::pumpUntil;

// Runs the panel against the studio's own speech service, with the program it would launch
// replaced by a fake runner whose recorded starts the tests read. Anything that must hold from the
// beginning, such as runner->fails or an edited scene, is set before show(), which opens the scene
// and builds the panel.
struct ReadAloudFixture : EditorFixture {
  std::shared_ptr<FakeSpeechRunner> runner = std::make_shared<FakeSpeechRunner>();
  DocumentEditor* editor = nullptr;
  // Owns the panel through Qt parenting. As a member of the derived struct it is destroyed before
  // the EditorFixture base, so the panel is gone before the base is torn down.
  std::unique_ptr<QWidget> window;
  ReadAloudPanel* panel = nullptr;

  ReadAloudFixture() {
    // Added ahead of restart() so that the restarted services pick up the fake runner.
    extraOverrides.push_back(speechProcessRunnerProvider.overrideWith(
        [this](state::Ref&) { return std::static_pointer_cast<SpeechProcessRunner>(runner); }));
    restart();
  }
  void show() {
    editor = &openScene();
    window = std::make_unique<QWidget>();
    panel = new ReadAloudPanel(ref(), std::make_shared<DirectEditorRef>(&editor->state()), window.get());
    window->show();
  }
  TtsService& tts() { return *ref().read(ttsServiceProvider); }
  QString status() const { return panel->statusLabel()->text(); }
};

// The factor is the rate divided by the normal 0.5, to one decimal: 0.75 gives 1.5, and 0.63 gives
// 1.26, shown as 1.3.
TEST(ReadAloudPanel, ShowsTheSpeedAsAFactorOfTheNormalRate) {
  const struct {
    double rate;
    const char* text;
  } cases[] = {{0.2, "0.4\u00D7"}, {0.5, "1.0\u00D7"}, {0.75, "1.5\u00D7"}, {0.63, "1.3\u00D7"}, {1.0, "2.0\u00D7"}};
  for (const auto& c : cases) EXPECT_EQ(speedFactorText(c.rate), QString::fromUtf8(c.text)) << c.rate;
}

TEST(ReadAloudPanel, PlaysPausesRestartsAndStopsTheWholeScene) {
  ReadAloudFixture f;
  f.show();
  EXPECT_EQ(f.status(), "Ready");
  EXPECT_EQ(f.panel->speedLabel()->text(), "1.0\u00D7");
  EXPECT_FALSE(f.panel->stopButton()->isEnabled());

  f.panel->playButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.status() == "Reading\u2026"; }));
  ASSERT_EQ(f.runner->starts.size(), 1u);
  EXPECT_EQ(f.runner->starts[0].input, "One two three");  // trimmed
  EXPECT_TRUE(f.panel->stopButton()->isEnabled());

  f.panel->playButton()->click();  // pause
  ASSERT_TRUE(pumpUntil([&] { return f.status() == "Paused"; }));
  EXPECT_TRUE(f.panel->stopButton()->isEnabled());

  f.panel->playButton()->click();  // play again: from the top
  // A second start shows that playing after a pause launches the program anew instead of
  // continuing the first run.
  ASSERT_TRUE(pumpUntil([&] { return f.runner->starts.size() == 2 && f.status() == "Reading\u2026"; }));
  EXPECT_EQ(f.runner->starts[1].input, "One two three");

  f.panel->stopButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.status() == "Ready"; }));
  EXPECT_FALSE(f.panel->stopButton()->isEnabled());
}

TEST(ReadAloudPanel, ASpeechProgramThatFailsIsExplained) {
  ReadAloudFixture f;
  f.runner->fails = true;
  f.show();
  f.panel->playButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.status().startsWith("Could not read aloud: "); })) << f.status().toStdString();
  EXPECT_TRUE(f.status().contains("espeak-ng"));
}

TEST(ReadAloudPanel, TheSliderSetsTheRateOnReleaseForTheNextReading) {
  ReadAloudFixture f;
  f.show();
  // Moving the slider changes the label at once (0.2 / 0.5 = 0.4), while the service keeps its
  // rate until release().
  f.panel->slider()->setValue(f.panel->slider()->minimum());
  EXPECT_EQ(f.panel->speedLabel()->text(), "0.4\u00D7");
  EXPECT_DOUBLE_EQ(f.tts().rate(), 0.5);  // not yet let go
  f.panel->release();
  EXPECT_DOUBLE_EQ(f.tts().rate(), 0.2);
  f.panel->playButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !f.runner->starts.empty(); }));
  // The speed must come first among the arguments; the ones after it are not compared here.
  EXPECT_EQ(f.runner->starts[0].arguments.mid(0, 2), (QStringList{"-s", QString::number(TtsService::speedFor(0.2))}));

  // A panel made later shows the rate kept by the one service.
  ReadAloudPanel later(f.ref(), nullptr);
  EXPECT_EQ(later.speedLabel()->text(), "0.4\u00D7");
  f.panel->slider()->setValue(f.panel->slider()->maximum());
  EXPECT_EQ(f.panel->speedLabel()->text(), "2.0\u00D7");
}

TEST(ReadAloudPanel, ABlankSceneIsNotReadAndClosingThePanelStopsTheReading) {
  ReadAloudFixture f;
  // Edited before show() so that the editor loads the blank text from the start.
  f.tree.editElsewhere(kSceneId.toString(), storedText(QStringLiteral("   ")));
  f.show();
  f.panel->playButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(f.window.get())->currentText() == "Nothing to read in this scene yet."; }));
  EXPECT_TRUE(f.runner->starts.empty());

  EditorFixture::type(*f.editor, kSceneId, QStringLiteral("Words at last"));
  f.panel->playButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.tts().state() == TtsState::playing; }));
  // Deleting the panel directly also detaches it from its parent window, so the window will not
  // delete it again. The service outlives the panel, which is why its state can still be read
  // afterwards.
  delete f.panel;
  EXPECT_TRUE(pumpUntil([&] { return f.tts().state() == TtsState::idle; }));
}

}  // namespace
}  // namespace qv::test
