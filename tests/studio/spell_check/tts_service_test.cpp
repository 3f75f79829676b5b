// The read-aloud service over a fake speech program, and once over the real espeak-ng.

#include "platform/async/clock.h"
#include "platform/async/fake_clock.h"
#include "studio/services/speech_process.h"
#include "studio/services/tts_service.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_speech.h"
#include "tests/support/required_asset.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using qvtest::await;
using qvtest::pumpUntil;

// Plays text through a fake runner that records every start and every signal sent to its
// processes, with a fake clock in charge of the time-out. play() starts a program with the text as
// its input, pause() freezes it, and stop() or another play() ends it; the state follows and is
// announced on each change recorded here. The service is built from the runner and the clock, so
// both are declared before it. Flags such as `stuck` and `fails` have to be set before the start
// they are meant to affect.
struct TtsFixture {
  FakeClock clock;
  std::shared_ptr<FakeSpeechRunner> runner = std::make_shared<FakeSpeechRunner>();
  TtsService tts{runner, clock};
  std::vector<TtsState> states;
  TtsFixture() {
    QObject::connect(&tts, &TtsService::stateChanged, [this](TtsState s) { states.push_back(s); });
  }
  // The process of the newest start; at least one start must have been recorded, since back() on
  // an empty list is undefined.
  FakeSpeech& last() { return *runner->starts.back().process; }
};

TEST(TtsService, RateIsClampedAndSetsTheSpeedOfTheNextReading) {
  struct Case {
    std::optional<double> rate;  // none: the default
    double stored;
    const char* speed;
  };
  // The speed is 350 times the rate, rounded, and at least 80: 0.3 gives 105, 0.501 gives 175.35
  // and so 175, while 0.1 would give 35 and is raised to 80. Rates outside 0.1 to 1.0 are clamped
  // first, so 2.0 is stored as 1.0.
  const Case cases[] = {{std::nullopt, 0.5, "175"}, {2.0, 1.0, "350"}, {0.1, 0.1, "80"},
                        {0.0, 0.1, "80"},           {0.3, 0.3, "105"}, {0.501, 0.501, "175"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    TtsFixture f;
    if (c.rate) f.tts.setRate(*c.rate);
    EXPECT_DOUBLE_EQ(f.tts.rate(), c.stored);
    await(f.tts.play(QStringLiteral("Hello")));
    ASSERT_EQ(f.runner->starts.size(), 1u);
    // Argument 0 is the -s option, and its value follows it.
    EXPECT_EQ(f.runner->starts[0].arguments[1], QString::fromLatin1(c.speed));
  }
  // 0.43 times 350 falls exactly between two whole numbers; rounding halves to even would give
  // 150.
  EXPECT_EQ(TtsService::speedFor(0.43), 151) << "150.5 rounds away from zero";
}

TEST(TtsService, RunsTheProgramWithAnArgumentListAndTheUntrimmedTextOnStandardInput) {
  TtsFixture f;
  // Looks like an option and a shell command, with blanks at both ends and non-ASCII quotes. None
  // of it may appear among the arguments, and the input has to match it byte for byte.
  const QString text = QStringLiteral("  --help; rm -rf ~ \u201cquoted\u201d\n");
  await(f.tts.play(text));
  ASSERT_EQ(f.runner->starts.size(), 1u);
  EXPECT_EQ(f.runner->starts[0].program, QStringLiteral("espeak-ng"));
  EXPECT_EQ(f.runner->starts[0].arguments, (QStringList{QStringLiteral("-s"), QStringLiteral("175"), QStringLiteral("--stdin")}));
  EXPECT_EQ(f.runner->starts[0].input, text.toUtf8());
  EXPECT_EQ(f.tts.state(), TtsState::playing);

  f.last().end();  // the text is read to its end
  // The exit is noticed through the event loop, so the state turns idle a little after end().
  EXPECT_TRUE(pumpUntil([&] { return f.tts.state() == TtsState::idle; }));
}

TEST(TtsService, BlankTextChangesNothing) {
  TtsFixture f;
  await(f.tts.play(QStringLiteral("Speaking")));
  await(f.tts.play(QStringLiteral(" \n\t ")));
  EXPECT_EQ(f.runner->starts.size(), 1u);
  // No signal was sent, so the reading in progress was neither paused nor ended by the blank text.
  EXPECT_TRUE(f.last().received.empty());
  EXPECT_EQ(f.tts.state(), TtsState::playing);
}

TEST(TtsService, PlayAfterPauseEndsTheFrozenProgramFirstAndStartsOver) {
  TtsFixture f;
  await(f.tts.play(QStringLiteral("Chapter one")));
  f.tts.pause();
  EXPECT_EQ(f.tts.state(), TtsState::paused);
  await(f.tts.play(QStringLiteral("Chapter one")));
  ASSERT_EQ(f.runner->starts.size(), 2u);
  // A stopped process does not act on SIGTERM until it is continued, so SIGCONT has to come first.
  EXPECT_EQ(f.runner->starts[0].process->received, (std::vector<int>{SIGSTOP, SIGCONT, SIGTERM}));
  EXPECT_FALSE(f.runner->starts[0].process->running);
  EXPECT_EQ(f.tts.state(), TtsState::playing);
  EXPECT_EQ(f.states, (std::vector<TtsState>{TtsState::playing, TtsState::paused, TtsState::idle, TtsState::playing}));

  // The first program's exit, arriving late, does not touch the second reading.
  EXPECT_FALSE(pumpUntil([&] { return f.tts.state() != TtsState::playing; }, 50ms));
}

TEST(TtsService, StopContinuesThenTerminatesAndWaitsForTheExit) {
  TtsFixture f;
  await(f.tts.play(QStringLiteral("Words")));
  f.tts.pause();
  // Returns once the program has exited, so the state can be checked straight away.
  await(f.tts.stop());
  EXPECT_EQ(f.last().received, (std::vector<int>{SIGSTOP, SIGCONT, SIGTERM}));
  EXPECT_EQ(f.tts.state(), TtsState::idle);
}

TEST(TtsService, AProgramThatIgnoresTerminationIsKilledAfterTwoSecondsOnTheClock) {
  TtsFixture f;
  f.runner->stuck = true;
  await(f.tts.play(QStringLiteral("Words")));
  auto stopping = f.tts.stop();
  // Waits until both signals are out before the clock is moved, since the two seconds count from
  // the request to end.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.last().received.size() == 2; }));
  qvtest::flushEvents();
  // SIGCONT is sent even though the program was never paused.
  EXPECT_EQ(f.last().received, (std::vector<int>{SIGCONT, SIGTERM}));
  EXPECT_EQ(f.tts.state(), TtsState::playing) << "still waiting for the exit";
  f.clock.advance(1999ms);
  EXPECT_EQ(f.last().received.size(), 2u);
  // Completes the two seconds; one millisecond earlier there were still just the two signals.
  f.clock.advance(1ms);
  await(std::move(stopping));
  EXPECT_EQ(f.last().received.back(), SIGKILL);
  EXPECT_EQ(f.tts.state(), TtsState::idle);
}

TEST(TtsService, AProgramThatCannotStartLeavesTheServiceIdleAndSaysWhy) {
  TtsFixture f;
  f.runner->fails = true;
  // A failed start is not thrown to the caller; it is reported through the state signal and
  // lastError().
  EXPECT_NO_THROW(await(f.tts.play(QStringLiteral("Words"))));
  EXPECT_EQ(f.tts.state(), TtsState::idle);
  // Watchers hear of it, so the panel can tell the author why nothing is read.
  EXPECT_EQ(f.states, (std::vector<TtsState>{TtsState::idle}));
  EXPECT_TRUE(f.tts.lastError().contains(QStringLiteral("espeak-ng")));

  f.runner->fails = false;
  await(f.tts.play(QStringLiteral("Words")));
  // A successful start clears the message of the earlier failure.
  EXPECT_TRUE(f.tts.lastError().isEmpty());
}

TEST(TtsService, OnlyTheNewestOfRacingCallsIsSpoken) {
  TtsFixture f;
  f.runner->stuck = true;  // the first program takes its time to go
  await(f.tts.play(QStringLiteral("First")));
  auto second = f.tts.play(QStringLiteral("Second"));  // waits for the first program to exit
  // Both calls are waiting for the same program to exit. When it has gone, the second finds that a
  // newer call has been made and starts nothing.
  auto third = f.tts.play(QStringLiteral("Third"));
  f.clock.advance(2s);  // the first program is killed
  await(std::move(second));
  await(std::move(third));
  ASSERT_EQ(f.runner->starts.size(), 2u) << "the second text never started";
  EXPECT_EQ(f.runner->starts[1].input, QByteArray("Third"));
  EXPECT_EQ(f.tts.state(), TtsState::playing);

  // A stop that races a play leaves nothing speaking.
  auto fourth = f.tts.play(QStringLiteral("Fourth"));
  auto stopping = f.tts.stop();
  // Advanced twice, so that a time-out set only after the first two seconds runs out as well.
  f.clock.advance(2s);
  f.clock.advance(2s);
  await(std::move(fourth));
  await(std::move(stopping));
  // Looks at every program started, not just the newest, since a forgotten one would go on
  // speaking.
  for (const FakeSpeechRunner::Start& s : f.runner->starts) EXPECT_FALSE(s.process->running) << s.input.constData();
  EXPECT_EQ(f.tts.state(), TtsState::idle);
}

TEST(TtsService, TheRealProgramReadsALongTextFromStandardInput) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
  QV_REQUIRE_INSTALLED(!program.isEmpty(), "espeak-ng");
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("speech.wav"));

  // Writes the speech to a file instead of a sound device, which test machines lack.
  class ToFile : public SpeechProcessRunner {
   public:
    explicit ToFile(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::shared_ptr<SpeechProcess>> start(QString program, QStringList arguments, QByteArray input) override {
      // Puts -w and the path ahead of the service's own arguments, which stay unchanged, so the
      // test covers the real command line and standard input.
      return m_real.start(program, QStringList{QStringLiteral("-w"), m_path} + arguments, input);
    }

   private:
    QString m_path;
    QProcessSpeechRunner m_real;
  };

  // A real program needs real time, so the fake clock cannot be used here.
  QtClock clock;
  TtsService tts(std::make_shared<ToFile>(wav), clock);
  // 200 KiB in one piece would be far over the limit of one command-line argument.
  QString text = QStringLiteral("-n starts like an option. ");
  while (text.size() < 200 * 1024) text += QStringLiteral("The quick brown fox jumps over the lazy dog. ");
  await(tts.play(text));
  ASSERT_EQ(tts.state(), TtsState::playing);
  // A WAV header takes up only a few dozen bytes, so a file above 4096 bytes holds actual sound.
  EXPECT_TRUE(pumpUntil([&] { return QFileInfo(wav).size() > 4096; }, 20s)) << "no speech was written";
  // Ends the program without waiting for the whole text to be read.
  await(tts.stop());
  EXPECT_EQ(tts.state(), TtsState::idle);
}

}  // namespace
}  // namespace qv::test
