// The word list that scripts/setup writes among the assets, as the studio reads it.

#include "studio/services/dictionary_spell_checker.h"
#include "studio/theme/assets_directory.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::await;

// Where the studio itself looks for it.
QString installedList() { return assetsDirectory() + QStringLiteral("/dictionaries/en_words.txt"); }

TEST(InstalledWordList, HoldsEachWordOnceInTheFormTheCheckerLooksUp) {
  QFile file(installedList());
  QV_REQUIRE_INSTALLED(file.open(QIODevice::ReadOnly), "assets/dictionaries/en_words.txt (scripts/install-dictionaries)");
  // Lines are split at the newline only and not trimmed, so a stray carriage return or space stays
  // on the line and is caught below.
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_GT(lines.size(), 50'000);
  QSet<QString> seen;
  int faults = 0;
  for (const QString& line : lines) {
    // The checker never reports one-letter tokens and looks words up in lower case with straight
    // apostrophes, so entries in another form would be useless.
    const bool ok = line.size() >= 2 && line == line.trimmed() && line == line.toLower() &&
                    !line.contains(QChar(0x2019)) && !seen.contains(line);
    // Every bad line is counted, but only the first five are printed.
    if (!ok && ++faults <= 5) ADD_FAILURE() << "bad line: " << line.toStdString();
    seen.insert(line);
  }
  EXPECT_EQ(faults, 0);
}

TEST(InstalledWordList, AcceptsEverydayProseAndCorrectsACommonSlip) {
  QV_REQUIRE_INSTALLED(QFile::exists(installedList()), "assets/dictionaries/en_words.txt (scripts/install-dictionaries)");
  // No preference store is given, so the result rests on the installed list alone.
  DictionarySpellChecker checker(installedList(), nullptr);
  // Mixes curly and straight apostrophes, possessives, a plural possessive and an accented letter,
  // all to be accepted; only "recieve" is wrong.
  const QString text = QStringLiteral(
      "The lighthouse keeper\u2019s daughter didn't recieve the letters. She walked along the harbor's "
      "stones, and the writers' caf\u00e9 was quiet.");
  // The first check also waits for the whole list to be read, hence the long limit.
  const auto issues = await(checker.check(text), std::chrono::seconds(30));
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(text.mid(issues[0].start, issues[0].length), QStringLiteral("recieve"));
  EXPECT_TRUE(await(checker.suggestions(QStringLiteral("recieve"))).contains(QStringLiteral("receive")));
}

}  // namespace
}  // namespace qv::test
