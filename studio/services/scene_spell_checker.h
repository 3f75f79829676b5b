#pragma once

// The spell checker of one rich-text field as its holders see it: the manuscript editor keeps one per
// scene, the writing panels list and correct its issues. The spell-check feature supplies the real
// one; SilentSpellChecker stands in where none is installed.

#include "studio/services/spelling_issue.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

// A scene's spell checker as the editor holds it: one per scene, never in read-only mode. The
// writing panels read its issues and act on them; `changed` fires when a text change makes its result
// pending, when a check finishes and when the underline switch changes.
class SceneSpellChecker : public QObject {
  Q_OBJECT

 public:
  ~SceneSpellChecker() override = default;
  virtual void setUnderlinesEnabled(bool enabled) = 0;
  virtual bool underlinesEnabled() const = 0;

  // The misspelt ranges of the last finished check, in document offsets.
  virtual std::vector<SpellingIssue> issues() const { return {}; }
  // True from a text change until the next check finishes.
  virtual bool isPending() const { return false; }
  // The issue's range of the current text; nothing when the range ends beyond it.
  virtual std::optional<QString> wordFor(const SpellingIssue&) const { return std::nullopt; }
  // Replaces the issue's range when it still holds the misspelt word (or `shownWord`, when given);
  // otherwise changes nothing, checks again and answers false.
  virtual bool applyCorrection(const SpellingIssue&, const QString& /*replacement*/,
                               const std::optional<QString>& /*shownWord*/ = std::nullopt) {
    return false;
  }
  // Checks the current text now (after a word was learned or ignored).
  virtual void forceRecheck() {}

 signals:
  void changed();
};

// The checker used until the spell-check feature installs its own: keeps the switch, marks nothing.
class SilentSpellChecker : public SceneSpellChecker {
 public:
  void setUnderlinesEnabled(bool enabled) override { m_enabled = enabled; }
  bool underlinesEnabled() const override { return m_enabled; }

 private:
  bool m_enabled = true;
};

}  // namespace qv
