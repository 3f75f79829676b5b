#pragma once

#include <QAbstractButton>

#include <functional>

namespace qv {

// The on/off switch of a backup schedule. It shows the value it is given, never one of its own: a
// click asks `onChange` for the other value and the switch moves once the stored schedule does.
// Without `onChange` it is disabled. Its thumb is white when on.
class BackupScheduleActiveToggle : public QAbstractButton {
 public:
  explicit BackupScheduleActiveToggle(QWidget* parent = nullptr);

  void setValue(bool value, std::function<void(bool)> onChange);
  bool value() const { return isChecked(); }
  QSize sizeHint() const override { return {40, 24}; }

 protected:
  void nextCheckState() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(bool)> m_onChange;
};

}  // namespace qv
