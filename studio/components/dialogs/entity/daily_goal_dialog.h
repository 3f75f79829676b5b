#pragma once

#include "platform/state/shared_ref.h"

#include "studio/components/dialogs/entity/entity_dialog.h"

#include <cstdint>

namespace qv {

// The author's daily word goal. True after it was stored, false when the number typed is the goal
// it opened with (nothing written), nothing when dismissed.
class DailyGoalSettingsDialog : public EntityDialog {
  Q_OBJECT
 public:
  DailyGoalSettingsDialog(state::Ref& ref, std::int64_t currentGoal, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, std::int64_t currentGoal);

  EntityTextField* goalField() const { return m_goal; }

  // The goal a text stands for: an optional sign and digits, within the range of a 64-bit integer;
  // nothing otherwise ("1,000", "12 words", "99999999999999999999").
  static std::optional<std::int64_t> parseGoal(const QString& text);

 protected:
  void onSubmit() override;

 private:
  std::int64_t m_current;
  EntityTextField* m_goal;
};

}  // namespace qv
