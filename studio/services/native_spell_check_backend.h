#pragma once

// The host's own spell-check service, when it offers one. The studio ships none: without a backend
// every call is served by the studio's word list.

#include "platform/core/errors.h"
#include "studio/services/spelling_issue.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qv {

// The host has no handler for the call; the word list serves it instead.
class NativeSpellCheckMissingError : public Error {
 public:
  using Error::Error;
};

// The host's service answered with an error of its own; the call then has no result.
class NativeSpellCheckPlatformError : public Error {
 public:
  using Error::Error;
};

// Replies mirror the host's messages: nothing (std::nullopt) where the host sent no value.
class NativeSpellCheckBackend {
 public:
  virtual ~NativeSpellCheckBackend() = default;
  virtual QCoro::Task<std::optional<bool>> isAvailable() = 0;
  virtual QCoro::Task<std::optional<std::vector<SpellingIssue>>> check(QString text) = 0;
  virtual QCoro::Task<std::optional<QStringList>> suggestions(QString word) = 0;
  virtual QCoro::Task<void> learnWord(QString word) = 0;
  virtual QCoro::Task<void> ignoreWord(QString word) = 0;
};

}  // namespace qv
