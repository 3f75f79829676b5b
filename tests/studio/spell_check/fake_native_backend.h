/*
 * Plays the native backend with coroutines whose outcome a test sets through public fields.
 * isAvailable() and check() record the call first and may then park themselves in m_held until
 * release() resumes them. Failures and answers are read only after that wait, so a test can still
 * change them while a reply is held. Learned and ignored words are recorded when the call
 * succeeds, but do not alter what check() reports.
 */
#pragma once

// A host spell-check service for tests: answers as scripted, counts what it was asked, and can hold
// its check replies until released.

#include "platform/core/errors.h"
#include "studio/services/native_spell_check_backend.h"

#include <QRegularExpression>
#include <QSet>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace qv::test {

class FakeNativeBackend : public NativeSpellCheckBackend {
 public:
  enum class Fails { nothing, missingHandler, platformError, otherError };

  std::optional<bool> available = true;
  Fails probeFails = Fails::nothing;
  Fails callsFail = Fails::nothing;
  // Makes check() answer nullopt, which is distinct from the empty list that means no
  // misspellings.
  bool checkAnswersNothing = false;
  // Words this host reports as misspelt (compared as typed).
  QSet<QString> misspelt;
  QStringList suggested;

  int probes = 0;
  QStringList checkedTexts;
  QStringList learned;
  QStringList ignored;

  // While held, check replies (and the probe, with holdProbe) wait until release().
  bool hold = false;
  bool holdProbe = false;
  void release() {
    // The list is emptied before anything resumes, because a resumed coroutine may lead to another
    // held check that appends to m_held. Such a newcomer waits for the next release().
    auto waiting = std::move(m_held);
    m_held.clear();
    for (auto h : waiting) h.resume();
  }
  int heldChecks() const { return int(m_held.size()); }

  QCoro::Task<std::optional<bool>> isAvailable() override {
    ++probes;
    if (holdProbe) {
      Held held{this};
      co_await held;
    }
    fail(probeFails);
    co_return available;
  }
  QCoro::Task<std::optional<std::vector<SpellingIssue>>> check(QString text) override {
    checkedTexts << text;
    if (hold) {
      Held held{this};
      co_await held;
    }
    fail(callsFail);
    if (checkAnswersNothing) co_return std::nullopt;
    std::vector<SpellingIssue> issues;
    // A word is a run of letters, so "don't" is looked up as "don" and "t".
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
      const auto m = it.next();
      if (misspelt.contains(m.captured())) issues.push_back({int(m.capturedStart()), int(m.capturedLength())});
    }
    co_return issues;
  }
  QCoro::Task<std::optional<QStringList>> suggestions(QString) override {
    fail(callsFail);
    // An empty script stands for a host that gives no answer, never for an empty list.
    co_return suggested.isEmpty() ? std::nullopt : std::optional<QStringList>(suggested);
  }
  QCoro::Task<void> learnWord(QString word) override {
    fail(callsFail);
    learned << word;
    co_return;
  }
  QCoro::Task<void> ignoreWord(QString word) override {
    fail(callsFail);
    ignored << word;
    co_return;
  }

 private:
  struct Held {
    FakeNativeBackend* backend;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { backend->m_held.push_back(h); }
    void await_resume() const noexcept {}
  };
  // Called inside the coroutine bodies, so the exception reaches whoever awaits the task.
  static void fail(Fails how) {
    switch (how) {
      case Fails::nothing: return;
      case Fails::missingHandler: throw NativeSpellCheckMissingError(QStringLiteral("No handler"));
      case Fails::platformError: throw NativeSpellCheckPlatformError(QStringLiteral("Host failure"));
      case Fails::otherError: throw Error(QStringLiteral("Broken reply"));
    }
  }
  std::vector<std::coroutine_handle<>> m_held;
};

}  // namespace qv::test
