/*
 * Shows completed quests one at a time over the whole window and acknowledges each before moving
 * on. Completions enter a queue through enqueue(); showNext() takes the front one, builds its card
 * and starts a timer, and dismiss() starts the acknowledgement, whose end calls showNext() again.
 * m_current marks the quest on show and stays set until its acknowledgement has ended, which keeps
 * the cycle single-file. The layer and the confetti are children of the window rather than of the
 * host, so the host sizes, raises and deletes them itself, and watches the window and its children
 * through eventFilter().
 */
#include "studio/quests/quest_celebration_host.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/collaboration_session.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/quest_provider.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/quests/confetti_burst.h"
#include "studio/services/quest_tracker.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

const QColor kGold = QColor::fromRgba(0xFFE0B341);
const QColor kSage = QColor::fromRgba(0xFF7EB8A4);
const QColor kParchment = QColor::fromRgba(0xFFF2EBDD);

// The layer over the window: a 45 % black backdrop; a press anywhere on it, backdrop or card,
// dismisses.
class CelebrationLayer : public QWidget {
 public:
  CelebrationLayer(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("questCelebrationLayer"));
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // An alpha of 115 out of 255 gives the 45 %.
    p.fillRect(rect(), QColor(0, 0, 0, 115));
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Accepted, so the press ends here and does not travel on to the window, the layer's parent.
    event->accept();
    if (m_onTap) m_onTap();
  }
  void keyPressEvent(QKeyEvent* event) override {
    QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> m_onTap;
};

// The card: a vertical gradient from storm to interface blue with a thin gold border. Presses on it
// reach the layer beneath.
class CelebrationCard : public QWidget {
 public:
  CelebrationCard(std::shared_ptr<state::Ref> ref, QWidget* parent) : QWidget(parent), m_ref(std::move(ref)) {
    setObjectName(QStringLiteral("questCelebrationCard"));
    setAttribute(Qt::WA_NoMousePropagation, false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, theme.storm);
    gradient.setColorAt(1, theme.interfaceBlue);
    p.setBrush(gradient);
    QColor border = kGold;
    border.setAlphaF(0.6f);
    p.setPen(QPen(border, 1));
    // A 1 pixel pen is centred on its path, so the half pixel inset keeps the whole border inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  }
  // An ignored press is passed on to the parent widget, the layer, whose handler then dismisses.
  void mousePressEvent(QMouseEvent* event) override { event->ignore(); }

 private:
  std::shared_ptr<state::Ref> m_ref;
};

QLabel* cardText(const QString& text, QWidget* parent, const QString& name, const QString& css) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  // The message contains the quest's name; as plain text, any markup in that name is shown
  // literally instead of being rendered.
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setStyleSheet(css);
  // The label would otherwise be the target of the press; this way the card gets it and hands it
  // to the layer.
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

}  // namespace

QuestCelebrationHost::QuestCelebrationHost(state::Ref& ref, QWidget* child, QWidget* parent)
    : QuestCelebrationHost(ref, child, questTracker(), questCelebrationBus(), parent) {}

QuestCelebrationHost::QuestCelebrationHost(state::Ref& ref, const MakeChild& makeChild, QWidget* parent)
    : QuestCelebrationHost(ref, makeChild, questTracker(), questCelebrationBus(), parent) {}

QuestCelebrationHost::QuestCelebrationHost(state::Ref& ref, QWidget* child, QuestTracker& tracker,
                                           QuestCelebrationBus& bus, QWidget* parent)
    : QuestCelebrationHost(ref, [child](QWidget*) { return child; }, tracker, bus, parent) {}

QuestCelebrationHost::QuestCelebrationHost(state::Ref& ref, const MakeChild& makeChild, QuestTracker& tracker,
                                           QuestCelebrationBus& bus, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_tracker(tracker), m_clock(ref.read(clockProvider)) {
  setObjectName(QStringLiteral("questCelebrationHost"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_child = makeChild(this);
  QWidget* child = m_child;
  // A child built elsewhere is adopted here; one that makeChild built inside the host already has
  // the right parent and skips the move.
  if (child->parentWidget() != this) child->setParent(this);
  layout->addWidget(child);
  // The callback can run before any card exists; applyOverlay() then only refreshes m_enabled and
  // returns.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { applyOverlay(); });
  m_enabled = m_watcher->watch(questsEnabledProvider);
  m_subscription = bus.subscribe([this](const QuestCompletion& completion) { enqueue(completion); });
  // The first fetch waits for the first frame of the pages and for the signed-in author.
  child->installEventFilter(this);
  // Covers a sign-in that comes after the first frame. A sign-in before it is covered by the flush
  // in eventFilter(). Only the change from no value to a value counts, so later updates of the
  // same profile do not fetch again.
  m_watcher->listen(sessionAuthorProvider, [this](const state::AsyncValue<AuthorProfile>* previous,
                                                  const state::AsyncValue<AuthorProfile>& next) {
    if (m_firstFrameSeen && next.hasValue() && !(previous && previous->hasValue())) flush();
  });
  m_poll = m_clock->repeating(kPollEvery, [this] { flush(); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) flush();
  });
}

// The layer's tap callback and the timers hold a raw pointer to the host, so they must not outlive
// it. The bus is cancelled first so that no completion arrives during the teardown. The layer and
// confetti pointers are QPointers and read as null if the window has already destroyed its
// children.
QuestCelebrationHost::~QuestCelebrationHost() {
  // Queued completions that were never shown are left to the server, which still holds them.
  m_subscription.cancel();
  m_poll.reset();
  m_dismissTimer.reset();
  if (m_layer) delete m_layer.data();
  if (m_confetti) delete m_confetti.data();
}

void QuestCelebrationHost::flush() {
  // The pending celebrations are the signed-in author's: nothing is asked before the sign-in.
  if (!m_ref->read(sessionAuthorProvider).hasValue()) return;
  startBackground(QStringLiteral("fetching quest celebrations"), m_tracker.flushPending());
}

bool QuestCelebrationHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_child && event->type() == QEvent::Paint && !m_firstFrameSeen) {
    m_firstFrameSeen = true;
    // Queued for the next pass of the event loop, so the fetch does not start in the middle of the
    // paint.
    QTimer::singleShot(0, this, [this] { flush(); });
  }
  // No layout manages the layer and the confetti, so they follow the window's size by hand. The
  // card is centred again but keeps the width buildCard() gave it.
  if (m_layer && watched == m_layer->parentWidget()) {
    if (event->type() == QEvent::Resize) {
      m_layer->setGeometry(m_layer->parentWidget()->rect());
      m_confetti->setGeometry(m_layer->parentWidget()->rect());
      if (m_card) m_card->move((m_layer->width() - m_card->width()) / 2, (m_layer->height() - m_card->height()) / 2);
    } else if (event->type() == QEvent::ChildAdded) {
      // A dialog host made later: keep the card above it whenever it shows.
      if (auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) added->installEventFilter(this);
    }
  } else if (m_layer && watched != m_child && watched != m_layer && watched != m_confetti &&
             (event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange)) {
    // Raising a widget sends it a ZOrderChange of its own, which is why the layer and the confetti
    // are excluded above: otherwise every raise would schedule another. The delay lets the sibling
    // finish its own show or raise first, so that ours comes last.
    QTimer::singleShot(0, this, [this] { raiseLayers(); });
  }
  return false;
}

// Drops a completion whose id is already on show or waiting, since one that is not yet
// acknowledged can be delivered again. With A on show and B queued, another A or B is ignored and
// C goes to the back. Only an idle host shows the card at once; otherwise the end of the current
// acknowledgement brings up the next one.
void QuestCelebrationHost::enqueue(const QuestCompletion& completion) {
  if (m_current && m_current->id == completion.id) return;
  for (const QuestCompletion& queued : m_queue)
    if (queued.id == completion.id) return;
  m_queue.push_back(completion);
  if (!m_current) showNext();
}

// The order matters: m_current must be set before buildCard() reads it, and ensureLayers() must
// have made the layer that the card is placed in. applyOverlay() comes last, since it decides from
// the quest setting whether any of this becomes visible, and stops the confetti again if quests
// are off.
void QuestCelebrationHost::showNext() {
  m_dismissTimer.reset();
  if (m_queue.empty()) {
    m_current.reset();
    // Hides the layer but not the confetti, so paper still in the air falls to the end.
    applyOverlay();
    return;
  }
  m_current = m_queue.front();
  m_queue.pop_front();
  ensureLayers();
  buildCard();
  m_confetti->play();
  m_dismissTimer = m_clock->singleShot(kShowFor, [this] { dismiss(); });
  applyOverlay();
}

void QuestCelebrationHost::dismiss() {
  // A second tap while the acknowledgement is on its way changes nothing.
  if (m_dismissing) return;
  // The card stays up until the acknowledgement has succeeded or failed; its timer is no longer
  // needed meanwhile.
  m_dismissTimer.reset();
  if (!m_current) {
    showNext();
    return;
  }
  // Set before the coroutine is called: QCoro tasks start running at once, and one that ended
  // without suspending would clear the flag before it was set, blocking every later dismissal.
  m_dismissing = true;
  startBackground(QStringLiteral("acknowledging a quest"), acknowledge(QPointer<QuestCelebrationHost>(this), m_ref, m_current->id));
}

// Static, with everything it needs passed by value, because the host can be destroyed while the
// request is under way. After the co_await, the host is reached only through self, once that is
// known not to be null. A failed request takes the same way out as a successful one, so an error
// cannot hold up the queue.
QCoro::Task<void> QuestCelebrationHost::acknowledge(QPointer<QuestCelebrationHost> self, std::shared_ptr<state::Ref> ref, Uuid id) {
  try {
    Client* client = ref->read(serverClientProvider);
    std::vector<Uuid> ids;
    ids.push_back(id);
    co_await client->quest.acknowledgeCompletions(ids);
  } catch (...) {
    // The server still holds it as pending: a later fetch celebrates it again.
  }
  if (!self) co_return;
  // Both are invalidated so that the board and the author's profile are not left with values from
  // before the quest.
  ref->invalidate(questBoardProvider);
  ref->invalidate(authorProfileProvider);
  self->m_dismissing = false;
  self->showNext();
}

void QuestCelebrationHost::ensureLayers() {
  const Theme& theme = themeOf(m_ref);
  QWidget* top = window();
  // The layers are reused from card to card and made anew only when the host now sits in another
  // window.
  if (m_layer && m_layer->parentWidget() == top) return;
  delete m_layer.data();
  delete m_confetti.data();
  m_layer = new CelebrationLayer([this] { dismiss(); }, top);
  m_confetti = new ConfettiBurst(*m_clock,
                                 {theme.interfaceBlue, kGold, kSage, QColor::fromRgba(0xFFCF7070), kParchment}, top);
  m_layer->setGeometry(top->rect());
  m_confetti->setGeometry(top->rect());
  // Hidden explicitly, so that showing the window does not show them too; applyOverlay() decides
  // when they appear.
  m_layer->hide();
  m_confetti->hide();
  top->installEventFilter(this);
  // Covers the widgets already in the window; those added later get the filter through ChildAdded
  // in eventFilter().
  for (QWidget* sibling : top->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (sibling != m_layer && sibling != m_confetti) sibling->installEventFilter(this);
}

void QuestCelebrationHost::buildCard() {
  const Theme& theme = themeOf(m_ref);
  delete m_card;
  m_card = new CelebrationCard(m_ref, m_layer);
  auto* column = new QVBoxLayout(m_card);
  column->setContentsMargins(28, 28, 28, 24);
  column->setSpacing(14);
  auto* badge = new QLabel(m_card);
  badge->setFixedSize(64, 64);
  badge->setAlignment(Qt::AlignCenter);
  badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 32px;").arg(kGold.name()));
  badge->setPixmap(materialIconPixmap(QStringLiteral("emoji_events"), theme.storm, 34, IconStyle::round,
                                      devicePixelRatioF()));
  badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(badge, 0, Qt::AlignHCenter);
  auto* heading = cardText(QStringLiteral("Quest Complete!"), m_card, QStringLiteral("questCelebrationHeading"),
                           QStringLiteral("color: %1; font-weight: 800; font-size: 15px; letter-spacing: 3px;").arg(kGold.name()));
  column->addWidget(heading);
  // Joined with + rather than arg(), so a quest name containing something like %1 is left as it
  // is.
  column->addWidget(cardText(QStringLiteral("Congratulations, you completed \"") + m_current->questName +
                                 QStringLiteral("\" and have been awarded ") + QString::number(m_current->pointsAwarded) +
                                 QStringLiteral(" points!"),
                             m_card, QStringLiteral("questCelebrationMessage"),
                             QStringLiteral("color: %1; font-size: 15px;").arg(kParchment.name())));
  if (m_current->leveledUp) {
    auto* pill = new QWidget(m_card);
    pill->setObjectName(QStringLiteral("questCelebrationLevelUp"));
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    QColor tint = kSage;
    tint.setAlphaF(0.22f);
    // The selector limits the border and background to the pill itself; without it the labels
    // inside would be styled the same way. HexArgb is needed because the plain name() drops the
    // alpha: here it gives #387eb8a4.
    pill->setStyleSheet(QStringLiteral("QWidget#questCelebrationLevelUp { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(tint.name(QColor::HexArgb), kSage.name()));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 5, 12, 5);
    auto* trend = new QLabel(pill);
    trend->setPixmap(materialIconPixmap(QStringLiteral("trending_up"), kSage, 16, IconStyle::round, devicePixelRatioF()));
    row->addWidget(trend);
    auto* text = new QLabel(QStringLiteral("Level up! You reached level ") + QString::number(m_current->levelAfter), pill);
    text->setObjectName(QStringLiteral("questCelebrationLevelUpText"));
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent; border: none;").arg(kSage.name()));
    row->addWidget(text);
    column->addWidget(pill, 0, Qt::AlignHCenter);
  }
  auto* awesome = new QPushButton(QStringLiteral("Awesome!"), m_card);
  awesome->setObjectName(QStringLiteral("questCelebrationAwesome"));
  awesome->setCursor(Qt::PointingHandCursor);
  awesome->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; padding: 10px 28px;"
                                        " font-weight: 700; } QPushButton:focus { border: 2px solid %3; }")
                             .arg(kGold.name(), theme.storm.name(), kParchment.name()));
  connect(awesome, &QPushButton::clicked, this, [this] { dismiss(); });
  column->addWidget(awesome, 0, Qt::AlignHCenter);
  auto* shadow = new QGraphicsDropShadowEffect(m_card);
  shadow->setBlurRadius(48);
  shadow->setOffset(0, 18);
  shadow->setColor(QColor(0, 0, 0, 140));
  m_card->setGraphicsEffect(shadow);
  // Leaves 24 pixels on each side, within 280 to 420: a layer 1000 wide gives 420, one 400 wide
  // gives 352, and one 300 wide gives 280.
  const int width = std::min(420, std::max(280, m_layer->width() - 48));
  m_card->setFixedWidth(width);
  // The height follows from the fixed width, because the texts wrap, so the card can be centred
  // only after this.
  m_card->adjustSize();
  m_card->move((m_layer->width() - m_card->width()) / 2, (m_layer->height() - m_card->height()) / 2);
  // Qt does not show a child added to a parent that is already visible, which is the case from the
  // second card in a row onwards.
  m_card->show();
}

// Brings visibility in line with the quest setting and the current card; runs after each change of
// either. Turning quests off in the middle of a card hides the layer and clears the paper, but
// m_current stays. If they are turned on again before the card's time is up, the card returns
// without new confetti.
void QuestCelebrationHost::applyOverlay() {
  m_enabled = m_watcher->watch(questsEnabledProvider);
  if (!m_layer) return;
  // Quests off: nothing is drawn over the pages; the queue, timers and acknowledgements go on.
  const bool showCard = m_enabled && m_current.has_value();
  m_layer->setVisible(showCard);
  m_confetti->setVisible(m_enabled);
  if (!m_enabled) m_confetti->stop();
  if (showCard) {
    raiseLayers();
    // Found by the object name set in buildCard(), so the two must match. With the focus here, the
    // keyboard can dismiss the card.
    if (auto* awesome = m_layer->findChild<QPushButton*>(QStringLiteral("questCelebrationAwesome"))) awesome->setFocus();
  }
}

// The confetti is raised last and so falls in front of the card; it lets the mouse through, so the
// button beneath stays clickable.
void QuestCelebrationHost::raiseLayers() {
  if (m_layer && m_layer->isVisible()) m_layer->raise();
  if (m_confetti && m_confetti->isVisible()) m_confetti->raise();
}

bool QuestCelebrationHost::cardVisible() const { return m_layer && m_layer->isVisible() && m_current.has_value(); }

}  // namespace qv
