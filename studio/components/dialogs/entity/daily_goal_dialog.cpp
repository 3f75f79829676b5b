/*
 * Asks for a whole number and stores it as the daily word goal. The field's rule and onSubmit read
 * the text through the same parseGoal, so both agree on what counts as a number. An unchanged goal
 * closes the dialog without a write; a new one is handed to runWrite as the storeGoal task.
 */
#include "studio/components/dialogs/entity/daily_goal_dialog.h"

#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/providers/project_actions.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace qv {

namespace daily_goal_dialog {
namespace {

// Holds the shared pointer by value, so the Ref stays alive until the awaited update is done.
QCoro::Task<QVariant> storeGoal(std::shared_ptr<state::Ref> ref, std::int64_t goal) {
  co_await AuthorActions::updateDailyWordGoal(*ref, goal);
  co_return QVariant(true);
}

}  // namespace
}  // namespace daily_goal_dialog

std::optional<std::int64_t> DailyGoalSettingsDialog::parseGoal(const QString& text) {
  static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
  const QString trimmed = text.trimmed();
  if (!whole.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  // A number beyond the integer range is refused, never wrapped.
  const qlonglong value = trimmed.toLongLong(&ok, 10);
  // "9223372036854775807" is the largest value that passes; one more makes ok false.
  if (!ok) return std::nullopt;
  return std::int64_t(value);
}

DailyGoalSettingsDialog::DailyGoalSettingsDialog(state::Ref& ref, std::int64_t currentGoal, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("Daily Word Goal"), 450, parent), m_current(currentGoal) {
  setObjectName(QStringLiteral("dailyGoalDialog"));
  m_goal = addField(QStringLiteral("Word Goal"), QStringLiteral("e.g. 1000"), entityFieldIcon(theme(), QStringLiteral("edit_note")),
                    QString::number(currentGoal));
  m_goal->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_goal->setRule([](const QString& text) -> std::optional<QString> {
    // Tested first because parseGoal refuses blank text too, and the user would get the message
    // about an invalid number instead.
    if (text.trimmed().isEmpty()) return QStringLiteral("Please enter a goal");
    if (!parseGoal(text)) return QStringLiteral("Please enter a valid number");
    return std::nullopt;
  });
  addActions(QStringLiteral("Save"), true);
  focusOnOpen(m_goal->edit());
}

void DailyGoalSettingsDialog::onSubmit() {
  // Needs a text the field's rule has passed: for any other, parseGoal gives none and must not be
  // dereferenced.
  const std::int64_t goal = *parseGoal(m_goal->text());
  // Compares numbers, not texts: with a goal of 1000, "+1000" and " 1000 " count as unchanged.
  if (goal == m_current) {
    closeWith(false);
    return;
  }
  runWrite(QStringLiteral("Error updating daily goal: "), daily_goal_dialog::storeGoal(sharedRef(), goal));
}

QCoro::Task<std::optional<bool>> DailyGoalSettingsDialog::show(QWidget* anchor, state::SharedRef ref, std::int64_t currentGoal) {
  return showEntityDialogForBool(anchor, new DailyGoalSettingsDialog(*ref, currentGoal));
}

}  // namespace qv
