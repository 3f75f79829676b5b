#pragma once

// For a test of what the studio does when a library it opens on first use is missing from the computer.
// The loader keeps a library once it is loaded, and this program may have loaded it already: the test
// runs again in a fresh copy of this program that finds an unusable file in the library's place before
// the real one, and makes its checks there.
//
//   if (!qvtest::inCopyWithoutLibrary(QV_CAIRO_SONAME)) return;  // the copy ran the checks below
//   ... what must happen without the library ...

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace qvtest {

// True in the copy (the library cannot be opened there); false here, once the copy has run the test,
// its outcome already counted as this test's.
inline bool inCopyWithoutLibrary(const char* soname) {
  const QString marker = QStringLiteral("QV_TEST_MISSING_LIBRARY");
  if (qEnvironmentVariable(qPrintable(marker)) == QLatin1String(soname)) {
    EXPECT_EQ(dlopen(soname, RTLD_LAZY | RTLD_NOLOAD), nullptr) << soname << " was loaded before the test needed it";
    return true;
  }
  QTemporaryDir folder;
  EXPECT_TRUE(folder.isValid());
  QFile unusable(folder.filePath(QLatin1String(soname)));
  EXPECT_TRUE(unusable.open(QIODevice::WriteOnly));  // empty: nothing the loader can use
  unusable.close();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(marker, QLatin1String(soname));
  environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder.path());
  environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));  // the copy runs this one test, whatever the shard
  environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
  const ::testing::TestInfo* const self = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess copy;
  copy.setProcessEnvironment(environment);
  copy.setProcessChannelMode(QProcess::MergedChannels);
  copy.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
             {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(self->test_suite_name()),
                                                         QString::fromUtf8(self->name()))});
  const bool finished = copy.waitForFinished(120000);
  const std::string output = QString::fromUtf8(copy.readAll()).toStdString();
  EXPECT_TRUE(finished) << "the copy did not finish: " << output;
  EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(copy.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  return false;
}

}  // namespace qvtest
