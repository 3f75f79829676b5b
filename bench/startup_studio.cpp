// The studio's first start as a process of its own, run by the start-up bench: loads the fonts, opens a
// window over the stored sign-in against the server the bench runs, and prints when each stage was
// done (a line "<stage>\t<ms since process start>" each) once the first home frame has painted.
//
//   startup_studio --config <config.json> --sign-in <file> [--shot <frame.png>]

#include "studio_start.h"

#include "platform/async/clock.h"
#include "platform/prefs/memory_preferences.h"
#include "studio/app/app_fonts.h"
#include "studio/theme/assets_directory.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
  qvbench::Stages stages;
  stages.emplace_back("process start to main()", qvbench::millisSinceProcessStart());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  stages.emplace_back("QApplication", qvbench::millisSinceProcessStart());
  QString configPath, signInPath, shot;
  for (int i = 1; i + 1 < argc; ++i) {
    const QByteArray flag(argv[i]);
    const QString value = QString::fromLocal8Bit(argv[i + 1]);
    if (flag == "--config") configPath = value;
    else if (flag == "--sign-in") signInPath = value;
    else if (flag == "--shot") shot = value;
  }
  QFile signIn(signInPath);
  if (configPath.isEmpty() || !signIn.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "usage: startup_studio --config <config.json> --sign-in <file> [--shot <frame.png>]\n");
    return 2;
  }
  qv::loadAppFonts(qv::assetsDirectory());
  stages.emplace_back("fonts", qvbench::millisSinceProcessStart());

  qv::QtClock clock;
  qv::MemoryPreferences preferences;
  const qvbench::StudioStart start{.configPath = configPath,
                                   .signIn = QString::fromUtf8(signIn.readAll()),
                                   .preferences = &preferences,
                                   .clock = &clock};
  std::unique_ptr<qv::StudioWindow> window;
  if (!qvbench::openStudioOnce(start, window, &stages, shot)) {
    std::fprintf(stderr, "The home frame never painted\n");
    return 1;
  }
  for (const auto& [stage, at] : stages) std::printf("%s\t%.3f\n", stage.c_str(), at);
  std::fflush(stdout);
  return 0;
}
