#pragma once

// A word list written to a temporary file, and a preference store that counts its list writes.

#include "platform/prefs/memory_preferences.h"
#include "studio/services/dictionary_spell_checker.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

class CountingPreferences : public MemoryPreferences {
 public:
  int listWrites = 0;
  void setStringList(const QString& key, const QStringList& value) override {
    ++listWrites;
    MemoryPreferences::setStringList(key, value);
  }
};

struct WordListFixture {
  QTemporaryDir dir;
  CountingPreferences prefs;

  QString write(const QStringList& lines) {
    const QString path = dir.filePath(QStringLiteral("en_words.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    return path;
  }

  std::shared_ptr<DictionarySpellChecker> checker(const QStringList& lines) {
    return std::make_shared<DictionarySpellChecker>(write(lines), &prefs);
  }
};

// Enough for the checker and service tests: common words, the possessive cases and a few near "teh".
inline QStringList sampleWords() {
  return {QStringLiteral("the"),     QStringLiteral("tea"),    QStringLiteral("ten"),   QStringLiteral("tech"),
          QStringLiteral("eh"),      QStringLiteral("heh"),    QStringLiteral("tee"),   QStringLiteral("te"),
          QStringLiteral("don't"),   QStringLiteral("writer"), QStringLiteral("writers"), QStringLiteral("well"),
          QStringLiteral("known"),   QStringLiteral("mail"),   QStringLiteral("page"),  QStringLiteral("note"),
          QStringLiteral("quick"),   QStringLiteral("brown"),  QStringLiteral("fox"),   QStringLiteral("dogs"),
          QStringLiteral("caf\u00e9"), QStringLiteral("is"),   QStringLiteral("a"),     QStringLiteral("sleeps")};
}

}  // namespace qv::test
