#pragma once

// Wraps the pages and celebrates every completed quest once, over any page and over open dialogs: a
// card in the middle of the window with the quest and its points, confetti from the top edge, and
// after the card is dismissed an acknowledgement to the server. Completions arrive on the
// celebration bus; the host also asks for the ones the server still holds after the first frame,
// every 20 s and whenever the studio becomes active again.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/quest_completion.h"
#endif
#include "studio/events/app_event_bus.h"
#include "studio/quests/confetti_burst.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace qv {

class Clock;
class QuestCelebrationBus;
class QuestTracker;
class TimerHandle;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class QuestCelebrationHost : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kPollEvery{20};
  static constexpr std::chrono::seconds kShowFor{6};

  // Builds the child inside the host: a built tree moved into another parent is restyled widget by widget.
  using MakeChild = std::function<QWidget*(QWidget* host)>;

  QuestCelebrationHost(state::Ref& ref, QWidget* child, QWidget* parent = nullptr);
  QuestCelebrationHost(state::Ref& ref, const MakeChild& makeChild, QWidget* parent = nullptr);
  // With the tracker and bus a test supplies.
  QuestCelebrationHost(state::Ref& ref, QWidget* child, QuestTracker& tracker, QuestCelebrationBus& bus,
                       QWidget* parent = nullptr);
  QuestCelebrationHost(state::Ref& ref, const MakeChild& makeChild, QuestTracker& tracker, QuestCelebrationBus& bus,
                       QWidget* parent = nullptr);
  ~QuestCelebrationHost() override;

  QWidget* child() const { return m_child; }
  const std::optional<QuestCompletion>& current() const { return m_current; }
  int queued() const { return int(m_queue.size()); }
  // The layer over the window while a card is shown and quests are on; null before the first card.
  QWidget* cardLayer() const { return m_layer; }
  ConfettiBurst* confetti() const { return m_confetti; }
  bool cardVisible() const;
  // The "Awesome!" button, a tap on the backdrop or the card, or the end of the 6 s.
  void dismiss();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void enqueue(const QuestCompletion& completion);
  void showNext();
  void buildCard();
  void applyOverlay();
  void ensureLayers();
  void raiseLayers();
  void flush();
  static QCoro::Task<void> acknowledge(QPointer<QuestCelebrationHost> self, std::shared_ptr<state::Ref> ref, Uuid id);

  std::shared_ptr<state::Ref> m_ref;
  QuestTracker& m_tracker;
  Clock* m_clock;
  QWidget* m_child;
  state::ProviderWatcher* m_watcher;
  AppEventSubscription m_subscription;
  std::unique_ptr<TimerHandle> m_poll;
  std::unique_ptr<TimerHandle> m_dismissTimer;
  std::deque<QuestCompletion> m_queue;
  std::optional<QuestCompletion> m_current;
  bool m_dismissing = false;
  bool m_firstFrameSeen = false;
  bool m_enabled = true;
  QPointer<QWidget> m_layer;
  QPointer<ConfettiBurst> m_confetti;
  QWidget* m_card = nullptr;
};

}  // namespace qv
