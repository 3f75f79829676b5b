#pragma once

// The views of a document's progress targets: the compact card of the screenplay studio, the goals
// panel of the comic-book and picture-book studios and the dialog in which the author edits the
// targets.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/creative_progress_snapshot.h"
#endif
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state
struct Theme;

struct CreativeTargetValues {
  std::optional<std::int64_t> wordTarget;
  std::optional<std::int64_t> unitTarget;
  CreativeUnitKind unitKind = CreativeUnitKind::pages;
  bool operator==(const CreativeTargetValues&) const = default;
};

// Called with the saved values; its failure is shown as "Error saving progress targets: …".
using CreativeTargetsChanged = std::function<QCoro::Task<void>(CreativeTargetValues)>;

// "panels" or "pages".
QString creativeUnitWord(CreativeUnitKind kind);
// A target as typed: trimmed, digit grouping (commas, spaces) left out, an optional sign; none for an
// empty or unreadable text, which clears the target.
std::optional<std::int64_t> readCreativeTarget(const QString& text);

class CreativeProgressTargetsDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  CreativeProgressTargetsDialog(const Theme& theme, const CreativeProgressSnapshot& snapshot, QWidget* parent = nullptr);
  // The values when saved, nothing when cancelled or closed.
  static QCoro::Task<std::optional<CreativeTargetValues>> ask(QPointer<QWidget> anchor, Theme theme,
                                                              CreativeProgressSnapshot snapshot);

  QLineEdit* wordField() const { return m_word; }
  QLineEdit* unitField() const { return m_unit; }
  QLabel* unitLabel() const { return m_unitLabel; }
  QComboBox* unitKindBox() const { return m_kind; }  // comic books only
  CreativeTargetValues values() const;
  void save();

 private:
  void setUnitKind(CreativeUnitKind kind);

  QLineEdit* m_word;
  QLineEdit* m_unit;
  QLabel* m_unitLabel;
  QComboBox* m_kind = nullptr;
  CreativeUnitKind m_unitKind;
  std::shared_ptr<std::optional<CreativeTargetValues>> m_result;
};

// Opens the dialog for the snapshot and, when it is saved, awaits the callback; a failure of the
// callback is shown over the anchor's window and leaves the shown targets as they were.
QCoro::Task<void> editCreativeTargets(QPointer<QWidget> anchor, Theme theme, CreativeProgressSnapshot snapshot,
                                      CreativeTargetsChanged onChanged);

// The compact card: units and words against their targets, with a button to edit them.
class CreativeProgressCard : public QFrame {
  Q_OBJECT
 public:
  CreativeProgressCard(const Theme& theme, const CreativeProgressSnapshot& snapshot, CreativeTargetsChanged onChanged,
                       QWidget* parent = nullptr);
  QString unitsText() const;
  QString wordsText() const;

 private:
  CreativeProgressSnapshot m_snapshot;
  CreativeTargetsChanged m_onChanged;
  QLabel* m_units;
  QLabel* m_words;
};

// The goals panel: today's words against the daily goal, and the document's words and units.
class CreativeGoalsPanel : public QScrollArea {
  Q_OBJECT
 public:
  CreativeGoalsPanel(state::Ref& ref, const CreativeProgressSnapshot& snapshot, QString documentLabel,
                     CreativeTargetsChanged onTargetsChanged, QWidget* parent = nullptr);
  void setSnapshot(const CreativeProgressSnapshot& snapshot);

 private:
  void render();

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  CreativeProgressSnapshot m_snapshot;
  QString m_documentLabel;
  CreativeTargetsChanged m_onTargetsChanged;
  QWidget* m_body = nullptr;
};

}  // namespace qv
