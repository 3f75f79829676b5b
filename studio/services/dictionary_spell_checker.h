#pragma once

#include "platform/async/task_fwd.h"
#include "studio/services/shared_outcome.h"
#include "studio/services/spelling_issue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class Preferences;

// The studio's own English checker: a word list among the assets, the words the author learned
// (kept in the preferences) and the words ignored since the studio started. The list is read once,
// off the UI thread, by whichever comes first: the home page's warm-up or the first check.
class DictionarySpellChecker {
 public:
  static const char* const kLearnedWordsKey;  // "dict_spell_checker.learned_words"

  // A word of the length index with the set of its characters, one bit each (folded into 64).
  struct IndexedWord {
    QString word;
    quint64 characters = 0;
  };
  // The word list as read from the asset: every usable line, and the same words by length in file
  // order (for suggestions).
  struct WordList {
    QSet<QString> words;
    QHash<int, std::vector<IndexedWord>> byLength;
  };

  // `preferences` may be null (no store: nothing is remembered across runs).
  DictionarySpellChecker(QString wordListPath, Preferences* preferences);

  QCoro::Task<std::vector<SpellingIssue>> check(QString text);
  // At most five words of the list, closest first.
  QCoro::Task<QStringList> suggestions(QString word);
  QCoro::Task<void> learnWord(QString word);
  // Kept in memory only, until the studio quits.
  void ignoreWord(const QString& word);

  // The memoised load: the first call starts it, later calls wait for the same one. A failed load
  // (a missing or unreadable list) is not retried: every later check fails with its error.
  QCoro::Task<void> _ensureLoaded();
  bool isLoadStarted() const { return m_load.isStarted(); }
  bool isLoaded() const { return m_list != nullptr; }

  // The same work on a loaded list, without waiting (the asynchronous calls above end in these).
  std::vector<SpellingIssue> checkLoaded(QStringView text) const;
  QStringList suggestionsLoaded(const QString& word) const;

  // Lower case with typographic apostrophes made plain; suggestions, learning and ignoring also trim.
  static QString normalize(QString word);
  static QString normalizeTrimmed(const QString& word);
  // Optimal string alignment distance over UTF-16 units, worked out only up to 2: 3 stands for any
  // distance above 2.
  static int _boundedEditDistance(QStringView a, QStringView b);
  // One bit per character (code unit modulo 64). An edit changes at most two bits of the difference
  // between two words' sets, so words whose sets differ in more than four bits are more than two edits
  // apart: most of the list is passed over without working out a distance.
  static quint64 characterSet(QStringView word);
  // Reads and indexes a list: lines trimmed, lines under 2 characters skipped, each word once.
  static WordList parseWordList(const QByteArray& utf8);

 private:
  bool _isCorrect(QStringView token) const;
  bool _known(const QString& word) const;
  static QString _possessiveBase(const QString& word);
  QCoro::Task<bool> _load();
  QStringList _storedLearnedWords() const;
  void _install(std::shared_ptr<const WordList> list, const QStringList& learned);

  QString m_path;
  Preferences* m_preferences;
  SharedOutcome<bool> m_load;
  std::shared_ptr<const WordList> m_list;
  QStringList m_learnedOrder;
  QSet<QString> m_learned;
  QSet<QString> m_ignored;
  // Expires with the checker: a load that finishes after it is gone touches nothing.
  std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

}  // namespace qv
