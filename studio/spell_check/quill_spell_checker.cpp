/*
 * Keeps a list of spelling issues, stored as offsets into the plain text, in step with an editor
 * that may change at any moment. An edit marks the result pending, hides the underlines and
 * schedules a check. The check asks the service chunk by chunk and publishes its issues only if
 * the text is still the one it started from. A sequence number lets the newest check supersede
 * earlier ones that are still suspended. After dispose, no check, render or correction takes
 * effect.
 */
#include "studio/spell_check/quill_spell_checker.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/services/spell_check_service.h"

#include <QDebug>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace qv {

namespace quill_spell_checker {
namespace {
// Retains keep the text and at most change its formatting, so making a word bold returns false
// while any insert or delete returns true.
bool touchesText(const Delta& change) {
  for (const DeltaOp& op : change.ops())
    if (!op.isRetain()) return true;
  return false;
}
}  // namespace
}  // namespace quill_spell_checker

QuillSpellChecker::QuillSpellChecker(RichTextEditor& controller, std::shared_ptr<SpellCheckService> service,
                                     Clock& clock, QObject* parent)
    : m_controller(&controller), m_service(std::move(service)), m_clock(clock) {
  setParent(parent);
  m_lastText = plainText(controller.delta());
  m_changeConnection = connect(&controller, &RichTextEditor::deltaChanged, this, &QuillSpellChecker::_onControllerChange);
  _schedule();
}

QuillSpellChecker::~QuillSpellChecker() { dispose(); }

RichTextEditor* QuillSpellChecker::controller() const { return m_controller; }

void QuillSpellChecker::dispose() {
  if (m_disposed) return;
  // Set before the callbacks run, so a callback that calls dispose again returns at once.
  m_disposed = true;
  m_timer.reset();
  disconnect(m_changeConnection);
  // Moved to a local first, so the loop does not walk a member that a callback could change.
  const auto callbacks = std::move(m_onDispose);
  m_onDispose.clear();
  for (const auto& fn : callbacks) fn();
  disconnect(this, &SceneSpellChecker::changed, nullptr, nullptr);
}

QString QuillSpellChecker::_currentText() const { return m_controller ? plainText(m_controller->delta()) : QString(); }

void QuillSpellChecker::_onControllerChange(const Delta& change, ChangeSource) {
  if (m_disposed || !m_controller || !quill_spell_checker::touchesText(change)) return;
  QString text = _currentText();
  if (text == m_lastText) return;
  m_lastText = std::move(text);
  // Only the first edit of a burst hides the underlines and signals; later ones just reschedule
  // until a check completes.
  if (!m_pending) {
    m_pending = true;
    _render();
    emit changed();
  }
  _schedule();
}

void QuillSpellChecker::_schedule() {
  m_timer = m_clock.singleShot(kDebounce, [this] { _check(); });
}

void QuillSpellChecker::forceRecheck() {
  if (m_disposed) return;
  m_timer.reset();
  _check();
}

QCoro::Task<void> QuillSpellChecker::_check() {
  if (m_disposed || !m_controller) co_return;
  // The checker may be destroyed while the coroutine is suspended; this pointer then reads null.
  QPointer<QuillSpellChecker> self(this);
  const QString text = _currentText();
  m_lastText = text;
  const std::uint64_t sequence = ++m_checkSequence;
  std::vector<SpellingIssue> found;
  bool failed = false;
  QString failure;
  // Whole lines at a time, the window's events handled between them: a word never spans lines, so
  // the issues are those of the whole text at once.
  for (qsizetype from = 0; from < text.size();) {
    // The chunk ends after the first newline at or beyond its last character. If m_linesChunk were
    // 100, a newline at 99 would end it at 100, one at 130 at 131; without a newline it runs to
    // the end of the text.
    const qsizetype newline = text.indexOf(u'\n', std::min(text.size(), from + m_linesChunk) - 1);
    const qsizetype to = newline < 0 ? text.size() : newline + 1;
    try {
      // Named first: g++ 12 destroys temporaries of a co_await expression twice.
      auto checking = m_service->check(text.mid(from, to - from));
      std::vector<SpellingIssue> part = co_await std::move(checking);
      for (SpellingIssue& issue : part) {
        // The service counts from the start of the chunk: an issue at 4 in a chunk starting at 131
        // becomes 135.
        issue.start += int(from);
        found.push_back(std::move(issue));
      }
    } catch (...) {
      failed = true;
      failure = describeException(std::current_exception());
    }
    // self is tested first because the other two are members and must not be read once the checker
    // is gone.
    if (!self || m_disposed || sequence != m_checkSequence) co_return;
    if (failed) break;
    from = to;
    if (from < text.size()) {
      auto pausing = QCoro::sleepFor(std::chrono::milliseconds(0));
      co_await std::move(pausing);
      if (!self || m_disposed || sequence != m_checkSequence) co_return;
      // The text moved on: the change that moved it has scheduled the next check.
      if (m_lastText != text) co_return;
    }
  }
  // The text moved on while this check ran: its offsets no longer fit, and the change that moved it
  // has scheduled the next check.
  if (m_lastText != text) co_return;
  // Issues and the text they belong to are replaced together; applyCorrection relies on the
  // offsets fitting m_checkedText. Empty text skips the loop and so clears the issues.
  if (!failed) {
    m_issues = std::move(found);
    m_checkedText = text;
  } else {
    qDebug().noquote() << QStringLiteral("Error checking spelling: ") + failure;
    // The earlier issues stay only where they were found in this very text.
    if (m_checkedText != text) {
      m_issues.clear();
      m_checkedText = text;
    }
  }
  m_pending = false;
  _render();
  emit changed();
}

void QuillSpellChecker::_render() {
  if (!m_controller || m_disposed) return;
  std::vector<TextRange> ranges;
  if (m_underlinesEnabled && !m_pending) {
    ranges.reserve(m_issues.size());
    for (const SpellingIssue& issue : m_issues) ranges.push_back({issue.start, issue.length});
  }
  // While pending or switched off the list is empty, which removes the underlines. The editor is
  // left alone when nothing differs.
  if (ranges != m_controller->spellingRanges()) m_controller->setSpellingRanges(std::move(ranges));
}

void QuillSpellChecker::setUnderlinesEnabled(bool enabled) {
  if (enabled == m_underlinesEnabled) return;
  m_underlinesEnabled = enabled;
  // The issues are kept while underlines are off, so switching them on again needs no new check.
  _render();
  if (!m_disposed) emit changed();
}

std::optional<QString> QuillSpellChecker::wordFor(const SpellingIssue& issue) const {
  const QString text = _currentText();
  // Widened before adding, so a large start plus length cannot overflow int.
  if (issue.start < 0 || issue.length < 0 || qsizetype(issue.start) + issue.length > text.size()) return std::nullopt;
  return text.mid(issue.start, issue.length);
}

bool QuillSpellChecker::applyCorrection(const SpellingIssue& issue, const QString& replacement,
                                        const std::optional<QString>& shownWord) {
  if (m_disposed || !m_controller) return false;
  std::optional<QString> expected = shownWord;
  // Without a word from the caller, the one found by the last completed check is expected. If that
  // was "teh" and the same offsets now hold "the", the correction is refused.
  if (!expected && issue.start >= 0 && issue.length > 0 && qsizetype(issue.start) + issue.length <= m_checkedText.size())
    expected = m_checkedText.mid(issue.start, issue.length);
  const std::optional<QString> current = wordFor(issue);
  if (!expected || !current || issue.length <= 0 || *current != *expected) {
    // The text moved since the panel listed the word: replacing blindly would overwrite other words.
    forceRecheck();
    return false;
  }
  // The replacement takes the formatting of the old word's first character, so a word that is bold
  // there stays bold throughout.
  const Delta word = m_controller->delta().slice(issue.start, issue.start + 1);
  const Attributes attributes = word.ops().empty() ? Attributes() : word.ops().front().attributes;
  m_controller->compose(Delta().retain(issue.start).remove(issue.length).insert(replacement, attributes),
                        ChangeSource::Local);
  return true;
}

}  // namespace qv
