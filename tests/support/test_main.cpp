#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

// Every suite shares this main: widget tests need a QApplication, and locale-dependent formatting is
// pinned to en_US so expectations do not depend on the machine.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                   : qgetenv("QT_QPA_PLATFORM"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
