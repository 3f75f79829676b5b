#pragma once

#include <QAbstractButton>

#include <functional>
#include <memory>

namespace qv {

namespace state {
class Ref;
}

// The on/off switch of a backup schedule. It shows the value it is given, never one of its own: a
// click asks `onChange` for the other value and the switch moves once the stored schedule does.
// Without `onChange` it is disabled. Its thumb is white when on; the track takes the accent of the theme
// served through `ref`.
class BackupScheduleActiveToggle : public QAbstractButton {
 public:
  explicit BackupScheduleActiveToggle(std::shared_ptr<state::Ref> ref, QWidget* parent = nullptr);

  void setValue(bool value, std::function<void(bool)> onChange);
  bool value() const { return isChecked(); }
  QSize sizeHint() const override { return {40, 24}; }

 protected:
  void nextCheckState() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<state::Ref> m_ref;
  std::function<void(bool)> m_onChange;
};

}  // namespace qv
