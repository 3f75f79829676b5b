/*
 * Checks text against a word list and offers close words for a misspelling. The asynchronous calls
 * first wait for the load, which parses the file on a pool thread and then installs the list and
 * the stored learned words; the work itself is done by the synchronous "Loaded" methods. Text and
 * words are normalised before lookup, and the list, the learned words and the ignored words
 * together decide what counts as correct. Suggestions come from the list alone.
 */
#include "studio/services/dictionary_spell_checker.h"

#include "platform/core/errors.h"
#include "platform/prefs/preferences.h"

#include <QFile>
#include <QtAlgorithms>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace qv {

namespace dictionary_spell_checker {
namespace {

// A null list means failure and error then holds the message. The worker returns it as a value,
// and _load turns it into an exception.
struct LoadOutcome {
  std::shared_ptr<const DictionarySpellChecker::WordList> list;
  QString error;
};

// Runs on a pool thread, so it works from the path alone and touches no checker. An empty file
// still gives a non-null, empty list.
LoadOutcome readList(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {nullptr, QStringLiteral("Could not read the word list %1: %2").arg(path, file.errorString())};
  return {std::make_shared<const DictionarySpellChecker::WordList>(DictionarySpellChecker::parseWordList(file.readAll())),
          {}};
}

// Letters of any script, joined by single apostrophes (straight or typographic).
const QRegularExpression& wordPattern() {
  // "don't" is one match, while "dogs'" yields only "dogs" because an apostrophe needs a letter
  // after it. Digits and hyphens split words.
  static const QRegularExpression pattern(QStringLiteral("\\p{L}+(?:['\u2019]\\p{L}+)*"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

// Compares code units, so the order is the same in any locale: "z" (0x7A) comes before "é" (0xE9).
bool utf16Less(const QString& a, const QString& b) {
  return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

// Where a letter sits on a QWERTY keyboard (row, column with the rows' usual offsets); none for
// anything else.
std::optional<std::pair<double, double>> keyPosition(QChar c) {
  // With the offsets "s" sits at (1, 1.25) and "a" at (1, 0.25), one key apart.
  static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const double offsets[] = {0.0, 0.25, 0.75};
  const char16_t lower = c.toLower().unicode();
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; rows[row][column]; ++column)
      if (char16_t(rows[row][column]) == lower) return std::pair{double(row), column + offsets[row]};
  }
  return std::nullopt;
}

}  // namespace

// Lower is likelier. For "cst", "cat" ranks 11 (s to a is 1.0 apart) and "cut" ranks 50 (s to u is
// about 4.85).
int suggestionTieRank(QStringView typed, QStringView candidate) {
  // The same letters in another order (a transposition such as "teh" for "the") is the likeliest slip.
  QString a = typed.toString().toLower();
  QString b = candidate.toString().toLower();
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a == b) return 0;
  if (typed.size() != candidate.size()) return 1000;
  // Same length: a letter struck for its neighbour on the keyboard beats one far away.
  double apart = 0;
  for (qsizetype i = 0; i < typed.size(); ++i) {
    if (typed[i].toLower() == candidate[i].toLower()) continue;
    const auto from = keyPosition(typed[i]);
    const auto to = keyPosition(candidate[i]);
    // A character without a key counts as 10, more than the widest gap in the table (q to p, 9).
    apart += from && to ? std::hypot(from->first - to->first, from->second - to->second) : 10.0;
  }
  return 1 + int(std::lround(apart * 10));
}

}  // namespace dictionary_spell_checker

// Changing this key would leave the words already stored under it unread.
const char* const DictionarySpellChecker::kLearnedWordsKey = "dict_spell_checker.learned_words";

// Loading starts with the first call that needs the list, not here. The preferences may be null;
// learned words then last only as long as this object.
DictionarySpellChecker::DictionarySpellChecker(QString wordListPath, Preferences* preferences)
    : m_path(std::move(wordListPath)), m_preferences(preferences) {}

// Takes one word per line; trimming also removes the "\r" of Windows line ends. Entries keep their
// spelling while lookups are lower case with straight apostrophes, so the list must be written
// that way to match.
DictionarySpellChecker::WordList DictionarySpellChecker::parseWordList(const QByteArray& utf8) {
  WordList list;
  const QString text = QString::fromUtf8(utf8);
  for (QStringView line : QStringView(text).split(u'\n')) {
    const QString word = line.trimmed().toString();
    // Single letters are not checked either, see checkLoaded.
    if (word.size() < 2) continue;
    // A repeated line would otherwise be suggested twice.
    if (list.words.contains(word)) continue;
    list.words.insert(word);
    list.byLength[int(word.size())].push_back({word, characterSet(word)});
  }
  return list;
}

QCoro::Task<void> DictionarySpellChecker::_ensureLoaded() {
  // Every awaited task is named first: g++ 12 destroys temporaries of a co_await expression twice.
  const std::weak_ptr<int> alive = m_lifetime;
  QCoro::Task<bool> loading = m_load.get([this] { return _load(); });
  co_await std::move(loading);
  // The checker may be destroyed during the wait. Throwing here keeps check, suggestions and
  // learnWord from going on to use its members.
  if (alive.expired()) throw Error(QStringLiteral("The spell checker was closed"));
}

QCoro::Task<bool> DictionarySpellChecker::_load() {
  const QString path = m_path;
  const std::weak_ptr<int> alive = m_lifetime;
  // Read before waiting: the store may belong to a scope that closes while the list is read (nothing
  // learns a word before the load has finished, so this is the value the load would see at its end).
  const QStringList learned = _storedLearnedWords();
  QFuture<dictionary_spell_checker::LoadOutcome> reading = QtConcurrent::run(&dictionary_spell_checker::readList, path);
  const dictionary_spell_checker::LoadOutcome outcome = co_await reading;
  // Uses only locals, so it may come before the lifetime test; _install may not.
  if (!outcome.list) throw Error(outcome.error);
  if (alive.expired()) co_return false;
  _install(outcome.list, learned);
  co_return true;
}

QStringList DictionarySpellChecker::_storedLearnedWords() const {
  if (!m_preferences) return {};
  try {
    return m_preferences->getStringList(QString::fromLatin1(kLearnedWordsKey)).value_or(QStringList());
  } catch (...) {
    return {};  // the learned words are a convenience; the list works without them
  }
}

// The set answers lookups and the list keeps the order that learnWord writes back, so both must
// gain a word together.
void DictionarySpellChecker::_install(std::shared_ptr<const WordList> list, const QStringList& learned) {
  m_list = std::move(list);
  for (const QString& word : learned) {
    if (m_learned.contains(word)) continue;
    m_learned.insert(word);
    m_learnedOrder.append(word);
  }
}

QString DictionarySpellChecker::normalize(QString word) {
  word = word.toLower();
  word.replace(QChar(0x2019), QLatin1Char('\''));
  return word;
}

// For words handed in by callers, which may carry spaces; tokens cut out by the word pattern
// cannot.
QString DictionarySpellChecker::normalizeTrimmed(const QString& word) { return normalize(word.toLower().trimmed()); }

bool DictionarySpellChecker::_known(const QString& word) const {
  return (m_list && m_list->words.contains(word)) || m_learned.contains(word);
}

// "dog's" gives "dog". Expects a normalised word, as only the straight apostrophe is recognised;
// an empty result means no possessive.
QString DictionarySpellChecker::_possessiveBase(const QString& word) {
  if (word.endsWith(QLatin1String("'s"))) return word.chopped(2);
  if (word.endsWith(QLatin1Char('\''))) return word.chopped(1);
  return {};
}

bool DictionarySpellChecker::_isCorrect(QStringView token) const {
  const QString word = normalize(token.toString());
  if (m_ignored.contains(word) || _known(word)) return true;
  const QString base = _possessiveBase(word);
  // The base is not looked up among the ignored words: ignoring "zorb" does not cover "zorb's".
  return !base.isEmpty() && _known(base);
}

// Needs the list in place, otherwise each word not learned or ignored is reported. Positions count
// UTF-16 units of the original text: an unknown "Teh" in "Teh cat" gives start 0, length 3.
std::vector<SpellingIssue> DictionarySpellChecker::checkLoaded(QStringView text) const {
  std::vector<SpellingIssue> issues;
  if (text.isEmpty()) return issues;
  auto matches = dictionary_spell_checker::wordPattern().globalMatch(text);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    const int length = int(match.capturedLength());
    if (length < 2) continue;
    if (!_isCorrect(match.capturedView())) issues.push_back({int(match.capturedStart()), length});
  }
  return issues;
}

QCoro::Task<std::vector<SpellingIssue>> DictionarySpellChecker::check(QString text) {
  if (text.isEmpty()) co_return std::vector<SpellingIssue>{};
  co_await _ensureLoaded();
  co_return checkLoaded(text);
}

// Edit distance in which swapping two neighbours costs one step. Results 0 to 2 are exact and 3
// means "more than 2".
int DictionarySpellChecker::_boundedEditDistance(QStringView a, QStringView b) {
  const qsizetype n = a.size();
  const qsizetype m = b.size();
  // The distance is never below the difference in length, so 4 against 7 letters needs no table.
  if (std::abs(n - m) > 2) return 3;
  // Three rows of m + 1 cells; on the stack for every word a list holds.
  constexpr qsizetype kStackCells = 64;
  std::array<int, 3 * kStackCells> stack;
  std::vector<int> heap;
  int* cells = stack.data();
  if (m + 1 > kStackCells) {
    heap.resize(size_t(3 * (m + 1)));
    cells = heap.data();
  }
  int* beforePrevious = cells;
  int* previous = cells + (m + 1);
  int* current = cells + 2 * (m + 1);
  for (qsizetype j = 0; j <= m; ++j) {
    // These zeros are never read: the swap case starts at i = 2, when this pointer already holds
    // row 0.
    beforePrevious[j] = 0;
    previous[j] = int(j);
  }
  const char16_t* x = a.utf16();
  const char16_t* y = b.utf16();
  for (qsizetype i = 1; i <= n; ++i) {
    current[0] = int(i);
    int rowMin = int(i);
    for (qsizetype j = 1; j <= m; ++j) {
      const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
      int cell = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // For "teh" and "the" at i = j = 3 this takes the cell for "t" against "t", 0, plus 1.
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
        cell = std::min(cell, beforePrevious[j - 2] + 1);
      current[j] = cell;
      rowMin = std::min(rowMin, cell);
    }
    // Later cells build on this row or, by a swap, on the one before, whose cells are then at
    // least 2; none can come back to 2 or less.
    if (rowMin > 2) return 3;
    int* reused = beforePrevious;
    beforePrevious = previous;
    previous = current;
    current = reused;
  }
  // The rows were rotated after the last pass, so the finished one is in previous.
  return std::min(previous[m], 3);
}

// Letters 64 apart share a bit and repeats are not counted, so the set can hide a difference but
// never invent one.
quint64 DictionarySpellChecker::characterSet(QStringView word) {
  quint64 set = 0;
  for (const QChar c : word) set |= quint64(1) << (c.unicode() % 64);
  return set;
}

QStringList DictionarySpellChecker::suggestionsLoaded(const QString& word) const {
  const QString w = normalizeTrimmed(word);
  if (w.isEmpty() || _known(w) || !m_list) return {};
  // The pointers lead into the loaded list, which stays unchanged while this method runs.
  std::vector<std::pair<int, const QString*>> found;
  const int length = int(w.size());
  const quint64 characters = characterSet(w);
  for (int candidateLength = length - 2; candidateLength <= length + 2; ++candidateLength) {
    const auto at = m_list->byLength.constFind(candidateLength);
    if (at == m_list->byLength.constEnd()) continue;
    for (const IndexedWord& candidate : *at) {
      // One edit flips at most two bits (a replaced letter), so two edits flip at most four. "cat"
      // and "dog" differ in six and skip the costly comparison.
      if (qPopulationCount(characters ^ candidate.characters) > 4) continue;
      const int distance = _boundedEditDistance(w, candidate.word);
      if (distance <= 2) found.emplace_back(distance, &candidate.word);
    }
  }
  // Closest first; among equally close words the likelier slip (a transposition, then a neighbouring
  // key) before the alphabet, so the cut at five keeps the word the author meant.
  std::vector<int> ranks;
  ranks.reserve(found.size());
  for (const auto& [distance, candidate] : found) ranks.push_back(dictionary_spell_checker::suggestionTieRank(w, *candidate));
  std::vector<size_t> order(found.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indexes, so that found and ranks stay in step.
  std::sort(order.begin(), order.end(), [&](size_t l, size_t r) {
    if (found[l].first != found[r].first) return found[l].first < found[r].first;
    if (ranks[l] != ranks[r]) return ranks[l] < ranks[r];
    return dictionary_spell_checker::utf16Less(*found[l].second, *found[r].second);
  });
  QStringList best;
  for (size_t i : order) {
    if (best.size() == 5) break;
    best.append(*found[i].second);
  }
  return best;
}

QCoro::Task<QStringList> DictionarySpellChecker::suggestions(QString word) {
  if (normalizeTrimmed(word).isEmpty()) co_return QStringList{};
  co_await _ensureLoaded();
  co_return suggestionsLoaded(word);
}

QCoro::Task<void> DictionarySpellChecker::learnWord(QString word) {
  const QString w = normalizeTrimmed(word);
  if (w.isEmpty()) co_return;
  // The stored words must be in m_learnedOrder first, since the whole list is written below;
  // saving earlier would replace them with just this word.
  co_await _ensureLoaded();
  // Tested after the wait, as another call may have learned the word meanwhile.
  if (m_learned.contains(w)) co_return;
  m_learned.insert(w);
  m_learnedOrder.append(w);
  if (!m_preferences) co_return;
  try {
    m_preferences->setStringList(QString::fromLatin1(kLearnedWordsKey), m_learnedOrder);
  } catch (...) {
    // Learned for this run even when the store cannot keep it.
  }
}

// Needs no load and is not written to the preferences, so it is forgotten with this object.
void DictionarySpellChecker::ignoreWord(const QString& word) {
  const QString w = normalizeTrimmed(word);
  if (!w.isEmpty()) m_ignored.insert(w);
}

}  // namespace qv
