#pragma once

#include "studio/services/shared_outcome.h"
#include "studio/services/spelling_issue.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace qv {

class DictionarySpellChecker;
class NativeSpellCheckBackend;

// The front every caller of spell checking uses: the host's own service when it has one, else the
// studio's word list. Per call, a host without a handler for it falls back to the word list, a host
// error gives an empty result (or no effect), and any other failure reaches the caller.
class SpellCheckService {
 public:
  // `native` may be null: no host service.
  SpellCheckService(std::shared_ptr<DictionarySpellChecker> dictionary, std::shared_ptr<NativeSpellCheckBackend> native);

  // An empty text has no issues and asks nobody.
  QCoro::Task<std::vector<SpellingIssue>> check(QString text);
  QCoro::Task<QStringList> suggestions(QString word);
  QCoro::Task<void> learnWord(QString word);
  QCoro::Task<void> ignoreWord(QString word);

  DictionarySpellChecker& dictionary() const { return *m_dictionary; }

  // Whether the host's service is there; asked once per run and shared by concurrent callers.
  QCoro::Task<bool> _hasNative();

 private:
  QCoro::Task<bool> _probeNative();

  std::shared_ptr<DictionarySpellChecker> m_dictionary;
  std::shared_ptr<NativeSpellCheckBackend> m_native;
  SharedOutcome<bool> m_probe;
};

}  // namespace qv
