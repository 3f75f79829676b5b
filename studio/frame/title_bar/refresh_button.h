#pragma once

#include <QPointer>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <memory>

class QVariantAnimation;

namespace qv {

namespace state {
class Ref;
}  // namespace state

// Reloads every loaded list and the clean workspace tabs; ignores clicks while a reload runs. The
// icon turns once every 700 ms while it works and always comes to rest upright.
class RefreshButton : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int kTurnMs = 700;

  explicit RefreshButton(state::Ref& ref, QWidget* parent = nullptr);
  bool isBusy() const { return m_busy; }
  // How far the icon has turned, in turns (0 at rest).
  double turn() const { return m_turn; }
  void _refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QCoro::Task<void> _run(QPointer<RefreshButton> self, std::shared_ptr<state::Ref> ref);
  void finishTurn();
  std::shared_ptr<state::Ref> m_ref;
  QVariantAnimation* _spin;
  double m_turn = 0.0;
  bool m_busy = false;
};

}  // namespace qv
