#pragma once

#include "studio/services/scene_spell_checker.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class Clock;
class Delta;
class RichTextEditor;
class SpellCheckService;
class TimerHandle;
enum class ChangeSource;

// Checks one rich-text editor's plain text 600 ms after the author stops changing it and draws the
// misspelt ranges as the editor's spelling underlines. Underlines go the moment the text changes
// (they would sit at stale places) and come back when the check of the new text finishes; caret
// moves and formatting never check. A result that arrives for a text that has moved on since is
// dropped: the check scheduled by the newer change follows.
class QuillSpellChecker : public SceneSpellChecker {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDebounce{600};

  QuillSpellChecker(RichTextEditor& controller, std::shared_ptr<SpellCheckService> service, Clock& clock,
                    QObject* parent = nullptr);
  ~QuillSpellChecker() override;

  RichTextEditor* controller() const;

  std::vector<SpellingIssue> issues() const override { return m_issues; }
  bool isPending() const override { return m_pending; }
  bool underlinesEnabled() const override { return m_underlinesEnabled; }
  // Off: nothing is drawn, while the issues stay up to date for the panels.
  void setUnderlinesEnabled(bool enabled) override;
  std::optional<QString> wordFor(const SpellingIssue& issue) const override;
  // An edit of the application (undoable). The inserted text keeps the formatting of the word's
  // first character.
  bool applyCorrection(const SpellingIssue& issue, const QString& replacement,
                       const std::optional<QString>& shownWord = std::nullopt) override;
  void forceRecheck() override;
  // About how many characters one step of a check reads (always whole lines) before the window's
  // events are handled again.
  void setStepCharacters(qsizetype characters) { m_linesChunk = std::max<qsizetype>(1, characters); }

  // Stops the timer, leaves the editor alone and drops its listeners; later results are ignored.
  void dispose();
  bool isDisposed() const { return m_disposed; }
  // Runs when the checker is disposed (an owner's subscriptions end with it).
  void onDispose(std::function<void()> fn) { m_onDispose.push_back(std::move(fn)); }

 private:
  void _onControllerChange(const Delta& change, ChangeSource source);
  void _schedule();
  QCoro::Task<void> _check();
  void _render();
  QString _currentText() const;

  QPointer<RichTextEditor> m_controller;
  std::shared_ptr<SpellCheckService> m_service;
  Clock& m_clock;
  std::unique_ptr<TimerHandle> m_timer;
  QMetaObject::Connection m_changeConnection;
  QString m_lastText;
  // The text the issues were found in, to tell whether they still fit.
  QString m_checkedText;
  std::vector<SpellingIssue> m_issues;
  bool m_pending = false;
  bool m_underlinesEnabled = true;
  bool m_disposed = false;
  std::uint64_t m_checkSequence = 0;
  qsizetype m_linesChunk = 16 * 1024;
  std::vector<std::function<void()>> m_onDispose;
};

}  // namespace qv
