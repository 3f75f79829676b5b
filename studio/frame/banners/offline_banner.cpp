/*
 * Keeps a strip in step with the connection and the write queue, and opens dialogs for what a
 * replay could not settle. Changes of either source lead to render(), which reads the current
 * state afresh, gets the one row to show from offlineBannerRow and animates the strip to that
 * row's height, or to zero. queueChanged() also compares the new queue snapshot with the stored
 * one, so reloads and the conflict question follow a transition and not each signal. The dialogs
 * run as background coroutines, and the conflict answer reaches the queue only if both banner and
 * queue still exist.
 */
#include "studio/frame/banners/offline_banner.h"

#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/frame/banners/strip_size_animation.h"
#include "studio/frame/banners/write_queue_view.h"
#include "client/protocol/client.h"
#include "studio/providers/app_session.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/task_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


namespace qv {

namespace {

constexpr std::chrono::milliseconds kOfflineStripResize{200};
constexpr int kOfflineIconSize = 16;

// A missing or not yet loaded value counts as online. So a first result of true compares as true
// to true, and the tracker does not take start-up for a reconnection.
bool onlineOf(const state::AsyncValue<bool>* value) { return !value || !value->value || *value->value; }

}  // namespace

// Searches depth first and returns the first match; a level that is not loaded counts as empty, so
// an unfinished project gives nullopt. Each value_or makes a temporary copy that lives until its
// loop ends, and the title is returned by value, so nothing refers to a copy afterwards.
std::optional<QString> _findSceneName(const std::optional<Project>& project, const Uuid& sceneId) {
  if (!project || !project->books) return std::nullopt;
  for (const auto& book : *project->books)
    for (const auto& draft : book.drafts.value_or(std::vector<Draft>{}))
      for (const auto& chapter : draft.chapters.value_or(std::vector<Chapter>{}))
        for (const auto& scene : chapter.scenes.value_or(std::vector<Scene>{}))
          if (scene.id == sceneId) return scene.title;
  return std::nullopt;
}

// _showConflictDialog passes a screenplay's name here too when the queue gives one, so the
// argument is not always a scene title.
QString syncConflictText(const std::optional<QString>& sceneName) {
  return QStringLiteral("\"") + sceneName.value_or(QStringLiteral("A scene")) +
         QStringLiteral("\" was edited on another device while you were offline. Which version would you like "
                        "to keep?");
}

namespace {

QWidget* conflictBody(const QString& text) {
  auto* body = new QLabel(text);
  body->setObjectName(QStringLiteral("conflictText"));
  body->setTextFormat(Qt::PlainText);  // the scene title is the author's text
  body->setWordWrap(true);
  return body;
}

}  // namespace

// The buttons go to the base class with empty handlers, because the members that point at them do
// not exist yet. The body then finds them by label, so a label changed in the initialiser must be
// changed in the loop too, or its pointer stays null when connect uses it.
SyncConflictDialog::SyncConflictDialog(const Theme& theme, const QString& text, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Sync Conflict"), conflictBody(text),
                      std::vector<QWidget*>{
                          QuorvantaDialog::actionButton(QStringLiteral("Use server version"), [] {}, false),
                          QuorvantaDialog::actionButton(QStringLiteral("Keep my offline changes"), [] {}, true)},
                      450, parent) {
  setObjectName(QStringLiteral("syncConflictDialog"));
  setDismissible(false);
  closeButton()->hide();
  const auto buttons = findChildren<QPushButton*>();
  for (QPushButton* b : buttons) {
    if (b->text() == QStringLiteral("Use server version")) m_server = b;
    if (b->text() == QStringLiteral("Keep my offline changes")) m_keep = b;
  }
  // The bool given to closeWith comes back to _showConflictDialog as the QVariant choice and goes
  // unchanged to resolveConflict: false takes the server's version, true the offline one.
  connect(m_server, &QPushButton::clicked, this, [this] { closeWith(false); });
  connect(m_keep, &QPushButton::clicked, this, [this] { closeWith(true); });
}

namespace {

// Builds the list once from the queue's state at this moment; a change refused while the dialog is
// open appears only when it is opened again. A null queue gives the introduction alone.
QWidget* refusedBody(WriteQueueView* queue) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* intro = new QLabel(QStringLiteral("The server would not take these changes made offline. Copy what you wrote "
                                          "before you dismiss them."));
  intro->setWordWrap(true);
  column->addWidget(intro);
  for (const RefusedChange& change : queue ? queue->refusedChanges() : std::vector<RefusedChange>{}) {
    auto* item = new QWidget(body);
    item->setObjectName(QStringLiteral("refusedChange"));
    item->setProperty("changeId", change.id);
    auto* rows = new QVBoxLayout(item);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* summary = new QLabel(change.summary, item);
    summary->setObjectName(QStringLiteral("refusedSummary"));
    // Plain text keeps QLabel from reading angle brackets in the summary as markup.
    summary->setTextFormat(Qt::PlainText);
    summary->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* reason = new QLabel(change.reason, item);
    reason->setObjectName(QStringLiteral("refusedReason"));
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    auto* text = new QPlainTextEdit(change.text, item);
    text->setObjectName(QStringLiteral("refusedText"));
    text->setReadOnly(true);
    // A long text scrolls inside its box instead of pushing the other changes down.
    text->setMaximumHeight(120);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("Copy"), item);
    copy->setObjectName(QStringLiteral("refusedCopy"));
    auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), item);
    dismiss->setObjectName(QStringLiteral("refusedDismiss"));
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(dismiss);
    rows->addWidget(summary);
    rows->addWidget(reason);
    rows->addWidget(text);
    rows->addLayout(buttons);
    column->addWidget(item);
    // The text is copied into the handler because `change` refers to the loop's list, which is
    // gone once this function returns.
    QObject::connect(copy, &QPushButton::clicked, item, [words = change.text] {
      QGuiApplication::clipboard()->setText(words);
    });
    // The queue is held through a QPointer since it may be destroyed while the dialog is still
    // open; the entry then just leaves the list.
    QObject::connect(dismiss, &QPushButton::clicked, item, [item, id = change.id, q = QPointer<WriteQueueView>(queue)] {
      if (q) q->dismissRefused(id);
      item->hide();
      // The clicked button is a child of the item and its signal is still being delivered, so
      // deletion waits for the event loop. Hiding first takes the entry off the screen at once.
      item->deleteLater();
    });
  }
  return body;
}

}  // namespace

RefusedChangesDialog::RefusedChangesDialog(const Theme& theme, WriteQueueView* queue, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Changes Not Saved"), refusedBody(queue),
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Close"), [] {}, true)}, 520,
                      parent),
      m_queue(queue) {
  setObjectName(QStringLiteral("refusedChangesDialog"));
  for (QPushButton* b : findChildren<QPushButton*>()) {
    // Closing does not touch the queue, so changes that were not dismissed stay there and can be
    // shown again.
    if (b->text() == QStringLiteral("Close")) connect(b, &QPushButton::clicked, this, [this] { closeWithoutResult(); });
  }
}

std::vector<QPushButton*> RefusedChangesDialog::copyButtons() const {
  std::vector<QPushButton*> out;
  // A dismissed entry is hidden before its deferred deletion, so testing the parent leaves it out
  // while its button still exists.
  for (QPushButton* b : findChildren<QPushButton*>(QStringLiteral("refusedCopy")))
    if (!b->parentWidget()->isHidden()) out.push_back(b);
  return out;
}

std::vector<QPushButton*> RefusedChangesDialog::dismissButtons() const {
  std::vector<QPushButton*> out;
  for (QPushButton* b : findChildren<QPushButton*>(QStringLiteral("refusedDismiss")))
    if (!b->parentWidget()->isHidden()) out.push_back(b);
  return out;
}

// The Ref must already be owned by a shared_ptr, as shared_from_this throws otherwise. The
// widgets, the tracker and the size animation have to exist before queueChanged() at the end,
// because that call can render at once.
OfflineBanner::OfflineBanner(state::Ref& ref, Clock& clock, WriteQueueView* queue, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_queue(queue) {
  setAutoFillBackground(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Shrunk to nothing, the strip is hidden so it takes no room in its column.
  m_size = new StripSizeAnimation(this, kOfflineStripResize);
  connect(m_size, &StripSizeAnimation::settled, this, [this](int height) {
    if (height == 0) hide();
  });
  // The strip starts closed without an animation; the first render with a row opens it.
  m_size->jumpTo(0);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 6, 16, 6);
  m_icon = new QLabel(this);
  m_text = new QLabel(this);
  m_text->setTextFormat(Qt::PlainText);
  m_text->setStyleSheet(QStringLiteral("color: white; font-size: 12pt; font-weight: 500;"));
  m_icon->setObjectName(QStringLiteral("offlineBannerIcon"));
  m_icon->setFixedSize(kOfflineIconSize, kOfflineIconSize);
  m_syncRing = new BusyRing(Qt::white, kOfflineIconSize - 2, 2, this);
  m_syncRing->setObjectName(QStringLiteral("offlineBannerSyncRing"));
  m_syncRing->setFixedSize(kOfflineIconSize - 2, kOfflineIconSize - 2);
  m_syncRing->hide();
  m_retry = new QPushButton(QStringLiteral("Retry"), this);
  m_retry->setFlat(true);
  m_retry->setStyleSheet(QStringLiteral("color: white;"));
  row->addWidget(m_icon);
  row->addWidget(m_syncRing);
  row->addWidget(m_text, 1);
  row->addWidget(m_retry);
  connect(m_retry, &QPushButton::clicked, this, [this] { _retry(); });
  m_show = new QPushButton(QStringLiteral("Show"), this);
  m_show->setObjectName(QStringLiteral("offlineBannerShow"));
  m_show->setFlat(true);
  m_show->setStyleSheet(QStringLiteral("color: white;"));
  row->addWidget(m_show);
  connect(m_show, &QPushButton::clicked, this, [this] {
    // The QPointer is set while the list is open and clears itself when the dialog is deleted, so
    // a second click opens no second list but a later one works again.
    if (!m_refusedDialog) startBackground(QStringLiteral("showing the changes not saved"), _showRefused());
  });

  m_backOnline = std::make_unique<BackOnlineTracker>(clock, [this] { render(); });
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  m_watcher->listen(connectivityProvider, [this](const state::AsyncValue<bool>* previous, const state::AsyncValue<bool>& next) {
    // The tracker is told first, so showBackOnline() is up to date when the row is chosen. It
    // calls back only when its own flag matters; the render that follows covers the other changes,
    // such as a plain loss of connection.
    m_backOnline->connectionChanged(onlineOf(previous), onlineOf(&next));
    render();
  });
  if (queue) connect(queue, &WriteQueueView::changed, this, [this] { queueChanged(); });
  // Takes in the state the queue already has. With no earlier snapshot nothing reloads, but a
  // conflict that is already waiting counts as new and is asked about.
  queueChanged();
}

OfflineBanner::~OfflineBanner() = default;

bool OfflineBanner::online() const { return isOnlineNow(*m_ref); }

void OfflineBanner::queueChanged() {
  if (!m_queue) return;
  const QueueSnapshot next = m_queue->snapshot();
  // The old snapshot is copied out and the new one stored before anything reacts, so a call that
  // leads back here compares with the latest state and does not repeat the reaction.
  const std::optional<QueueSnapshot> previous = m_lastQueue;
  m_lastQueue = next;
  if (replayJustSucceeded(previous ? &*previous : nullptr, next)) {
    // Everything a replay can have changed on the server reloads. The studio has no world-node,
    // mind-map, research-board, plot or timeline loaders yet; they join this list when they land.
    m_ref->invalidate(initialLoadProvider);
    m_ref->invalidate(projectListProvider);
    m_ref->invalidate(authorDailyWordGoalProvider);
    m_ref->invalidate(projectWordCountProvider);
    m_ref->invalidate(tasksProvider);
  }
  if (conflictJustAppeared(previous ? &*previous : nullptr, next)) {
    if (const auto sceneId = m_queue->conflictSceneId()) {
      // After the current frame, so the strip has settled before a dialog covers it.
      QTimer::singleShot(0, this, [this, id = *sceneId] {
        startBackground(QStringLiteral("asking about a sync conflict"), _showConflictDialog(id));
      });
    }
  }
  render();
}

// Leaves the strip alone; it changes when the queue signals its new state.
void OfflineBanner::_retry() {
  if (m_queue) m_queue->flush();
}

// The id is taken by value, so it lives in the coroutine's frame after the calling lambda has
// ended.
QCoro::Task<void> OfflineBanner::_showConflictDialog(Uuid sceneId) {
  QPointer<OfflineBanner> self(this);
  const auto& loaded = m_ref->read(initialLoadProvider);
  // Copied, as the provider's value may be replaced later.
  const std::optional<Project> project = loaded.value ? *loaded.value : std::nullopt;
  const std::optional<QString> screenplay = m_queue ? m_queue->conflictScreenplayName() : std::nullopt;
  auto* dialog = new SyncConflictDialog(themeOf(m_ref), syncConflictText(screenplay ? screenplay : _findSceneName(project, sceneId)));
  // Set before the wait, so conflictDialog() can return the dialog while it is open.
  m_dialog = dialog;
  const std::optional<QVariant> choice = co_await showOverlayDialog(this, dialog);
  // A choice made after the banner is gone is not passed on; no choice (the window went away) neither.
  if (!self || !choice || !self->m_queue) co_return;
  self->m_queue->resolveConflict(choice->toBool());
}

// Uses no member after the wait, so it needs no guard against the banner being destroyed
// meanwhile.
QCoro::Task<void> OfflineBanner::_showRefused() {
  auto* dialog = new RefusedChangesDialog(themeOf(m_ref), m_queue);
  m_refusedDialog = dialog;
  co_await showOverlayDialog(this, dialog);
}

void OfflineBanner::render() {
  const auto& session = m_ref->read(appSessionProvider);
  // Without a session or client the server counts as remote, which selects the wording about the
  // internet connection.
  const bool local = session && session->client && isServerOnThisComputer(QUrl(session->client->apiUrl()));
  m_row = offlineBannerRow(online(), m_queue ? m_queue->snapshot() : QueueSnapshot{},
                           m_backOnline->showBackOnline(), local);
  using K = OfflineBannerRow::Kind;
  if (m_row.kind == K::none) {
    // The last row stays in the strip while it shrinks away.
    m_size->animateTo(0);
    return;
  }
  // Needed before growing, because the strip hides itself once it has shrunk to zero.
  show();
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor::fromRgba(m_row.background));
  setPalette(p);
  // While syncing a turning ring takes the icon's place.
  const QString icon = offlineBannerIcon(m_row.kind);
  m_icon->setVisible(!icon.isEmpty());
  m_syncRing->setVisible(m_row.kind == K::syncing);
  if (!icon.isEmpty())
    m_icon->setPixmap(materialIconPixmap(icon, Qt::white, kOfflineIconSize, IconStyle::filled, devicePixelRatioF()));
  m_text->setText(m_row.text);
  m_retry->setVisible(m_row.hasRetry);
  m_show->setVisible(m_row.hasShow);
  // Measured last: the height depends on the text and on which widgets are visible, as the layout
  // leaves out hidden ones.
  m_size->animateTo(sizeHint().height());
}

}  // namespace qv
