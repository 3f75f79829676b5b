#include "studio/frame/title_bar/top_window_bar.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/brand_logo.h"
#include "studio/components/busy_ring.h"
#include "studio/components/window_frame.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/frame/title_bar/notification_bell.h"
#include "studio/frame/title_bar/project_selector.h"
#include "studio/frame/title_bar/refresh_button.h"
#include "studio/frame/title_bar/search_bar.h"
#include "studio/frame/title_bar/title_bar_texts.h"
#include "studio/providers/author_activity_log_provider.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/cache_warming_notifier.h"
#include "studio/providers/collaboration_hub_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/collaborator_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/notification_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/team_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/discussion_poll_service.h"
#include "studio/theme/assets_directory.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <set>

namespace qv {

namespace {

QLabel* barLabel(const QString& text, QWidget* parent, int pixelSize) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  label->setFont(f);
  // Light text on the bar's dark ground.
  QPalette light = label->palette();
  light.setColor(QPalette::WindowText, QColor::fromRgba(0xFFF2EBDD));
  label->setPalette(light);
  return label;
}

// The help pill's content: a question mark in a circle beside a drop-down arrow.
QIcon helpPillIcon(const Theme& theme) {
  const int mark = theme.scaled(19);
  const int arrow = theme.scaled(20);
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) {
    QPixmap pixmap(QSize(mark + arrow, arrow) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink = theme.mist;
    p.drawPixmap(QPointF(0, (arrow - mark) / 2.0),
                 materialIconPixmap(QStringLiteral("help_outline"), ink, mark, IconStyle::outlined, ratio));
    p.drawPixmap(QPointF(mark, 0), materialIconPixmap(QStringLiteral("arrow_drop_down"), ink, arrow, IconStyle::filled, ratio));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

TopWindowBar::TopWindowBar(state::Ref& ref, TitleBarServices services, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_services(std::move(services)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("topWindowBar"));
  setFixedHeight(theme.scaled(44));
  setAttribute(Qt::WA_StyledBackground, false);
  m_state = ref.read(topWindowBarStateProvider);
  m_clock = ref.read(clockProvider);
  connect(m_state.get(), &TopWindowBarState::changed, this, &TopWindowBar::render);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(theme.scaled(8), 0, 0, 0);
  row->setSpacing(0);
  // Each group that may give way in a narrow window is one widget holding its own gaps, so that
  // fitting the bar only shows or hides whole groups (see fitToWidth).
  auto groupRow = [this](const QString& name, QMargins margins, int spacing) {
    auto* group = new QWidget(this);
    group->setObjectName(name);
    auto* inner = new QHBoxLayout(group);
    inner->setContentsMargins(margins);
    inner->setSpacing(spacing);
    return std::pair{group, inner};
  };
  auto* logo = new QLabel(this);
  // From the assets directory, so the logo shows whatever the working directory is.
  logo->setObjectName(QStringLiteral("brandLogo"));
  logo->setPixmap(logoPixmap(theme.scaled(38), theme.scaled(24)));
  row->addWidget(logo);
  auto [brandName, brandNameRow] = groupRow(QStringLiteral("brandNameGroup"), {}, 0);
  auto* name = barLabel(QStringLiteral("Quorvanta"), brandName, 20);
  QFont nameFont(headingFontFamily());
  nameFont.setPixelSize(20);
  nameFont.setBold(true);
  name->setFont(nameFont);
  brandNameRow->addWidget(name);
  row->addWidget(brandName);
  m_brandName = brandName;
  auto [studioGroup, studioRow] = groupRow(QStringLiteral("brandStudioGroup"), QMargins(8, 0, 0, 0), 8);
  auto* divider = new QFrame(studioGroup);
  divider->setFrameShape(QFrame::VLine);
  divider->setFixedHeight(16);
  divider->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.15);"));
  studioRow->addWidget(divider);
  auto* studio = barLabel(QStringLiteral("STUDIO"), studioGroup, 10);
  QFont studioFont(QStringLiteral("Inter"));
  studioFont.setPixelSize(10);
  studioFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
  studio->setFont(studioFont);
  studio->setStyleSheet(QStringLiteral("color:%1;").arg(readableOn(theme.accent, theme.midnight).name()));
  studioRow->addWidget(studio);
  row->addWidget(studioGroup);
  m_brandStudio = studioGroup;
  row->addStretch(1);
  m_selector = new ProjectSelector(ref, this);
  connect(m_selector, &ProjectSelector::messageRequested, this, [this](const QString& text) {
    if (m_services.showMessage) m_services.showMessage(this, text);
  });
  row->addSpacing(8);
  row->addWidget(m_selector);
  row->addSpacing(8);
  row->addStretch(1);

  auto [status, statusRow] = groupRow(QStringLiteral("saveStatusGroup"), QMargins(0, 0, 12, 0), 0);
  m_status = status;
  m_checkIcon = new QLabel(status);
  m_checkIcon->setObjectName(QStringLiteral("saveCheckIcon"));
  m_saveLabel = barLabel(QString(), status, 13);
  m_saveLabel->setStyleSheet(QStringLiteral("color:%1;").arg(theme.mist.name()));
  m_saveLabel->setObjectName(QStringLiteral("saveAgeLabel"));
  statusRow->addWidget(m_checkIcon);
  statusRow->addSpacing(4);
  statusRow->addWidget(m_saveLabel);
  // The caching marker and the offline word follow the save age; each is built when it first shows.
  m_statusRow = statusRow;
  row->addWidget(status);
  row->addStretch(1);
  auto [words, wordsRow] = groupRow(QStringLiteral("wordCountGroup"), QMargins(12, 0, 0, 0), 0);
  m_wordsGroup = words;
  m_words = barLabel(QString(), words, 14);
  m_words->setObjectName(QStringLiteral("wordCountLabel"));
  wordsRow->addWidget(m_words);
  row->addWidget(words);
  auto [goal, goalRow] = groupRow(QStringLiteral("goalRingGroup"), QMargins(20, 0, 20, 0), 0);
  m_goalGroup = goal;
  // The daily-goal ring: an 18 px circle track with a green arc for the share of the goal.
  m_ring = new BusyRing(QColor::fromRgb(0x9D, 0xBB, 0x90), theme.scaled(18), 2, goal);
  m_ring->setTrack(QColor(255, 255, 255, 30));
  m_ring->setProgress(0.0);
  m_ring->setObjectName(QStringLiteral("goalRing"));
  goalRow->addWidget(m_ring);
  row->addWidget(goal);
  m_search = new SearchBar(ref, this);
  row->addWidget(m_search);
  row->addWidget(new NotificationBell(ref, m_services, this));
  row->addSpacing(4);
  row->addWidget(new RefreshButton(ref, this));

  auto* help = new QToolButton(this);
  help->setObjectName(QStringLiteral("helpButton"));
  help->setToolTip(QStringLiteral("Help"));
  help->setCursor(Qt::PointingHandCursor);
  help->setIcon(helpPillIcon(theme));
  help->setIconSize(QSize(theme.scaled(19) + theme.scaled(20), theme.scaled(20)));
  help->setStyleSheet(QStringLiteral("QToolButton#helpButton { background: rgba(255,255,255,0.04); border: 1px solid "
                                     "rgba(255,255,255,0.08); border-radius: 8px; padding: 2px 4px; }"
                                     "QToolButton#helpButton:hover { background: rgba(255,255,255,0.08); }"));
  // The menu, its style and its icons are made on the first press: most starts never open it.
  connect(help, &QToolButton::clicked, this, [this, help] {
    QMenu* menu = help->findChild<QMenu*>(QStringLiteral("helpMenu"), Qt::FindDirectChildrenOnly);
    if (!menu) menu = buildHelpMenu(help);
    // Shown directly under the pill without a nested event loop.
    menu->popup(help->mapToGlobal(QPoint(0, help->height())));
  });
  row->addWidget(help);
  row->addSpacing(4);
  auto* endDivider = new QFrame(this);
  endDivider->setFrameShape(QFrame::VLine);
  endDivider->setFixedHeight(20);
  endDivider->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.12);"));
  row->addWidget(endDivider);
  if (m_services.windowButtons) row->addWidget(m_services.windowButtons(this));
  // A press and drag where no control takes it moves the window.
  new WindowDragArea(this);

  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  // The label ages on its own: a rebuild every 30 s while the bar exists.
  if (m_clock) {
    QPointer<TopWindowBar> self(this);
    m_rebuildTimer = m_clock->repeating(std::chrono::seconds(30), [self] {
      if (self) self->render();
    });
  }
  render();
}

TopWindowBar::~TopWindowBar() {
  m_rebuildTimer.reset();
  if (m_poller) m_poller->stop();
}

QMenu* TopWindowBar::buildHelpMenu(QWidget* help) {
  const Theme& theme = themeOf(m_ref);
  auto* menu = new QMenu(help);
  menu->setObjectName(QStringLiteral("helpMenu"));
  menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid rgba(255,255,255,0.06); padding: 4px 0; }"
                                     "QMenu::item { color: %2; padding: 0 20px 0 12px; min-height: 48px; }"
                                     "QMenu::item:selected { background: rgba(255,255,255,0.06); }"
                                     "QMenu::icon { padding-left: 12px; }")
                          .arg(theme.interfaceSecondary.name(), theme.mist.name()));
  auto helpItem = [menu, &theme](const QString& icon, const QString& text) {
    QAction* action = menu->addAction(materialIcon(icon, theme.mist, 18, IconStyle::outlined), text);
    return action;
  };
  connect(helpItem(QStringLiteral("menu_book"), QStringLiteral("Documentation")), &QAction::triggered, this, [this] {
    if (m_services.showDocumentation) m_services.showDocumentation(this);
  });
  connect(helpItem(QStringLiteral("headset_mic"), QStringLiteral("Support")), &QAction::triggered, this, [this] {
    if (m_services.showSupport) m_services.showSupport(this);
  });
  connect(helpItem(QStringLiteral("feedback"), QStringLiteral("Send Feedback")), &QAction::triggered, this, [this] {
    if (m_services.showFeedback) m_services.showFeedback(this);
  });
  return menu;
}

void TopWindowBar::ensureCachingMarker() {
  if (m_caching) return;
  const Theme& theme = themeOf(m_ref);
  m_caching = new QWidget(m_status);
  m_caching->setObjectName(QStringLiteral("cachingMarker"));
  auto* cachingRow = new QHBoxLayout(m_caching);
  cachingRow->setContentsMargins(12, 0, 0, 0);
  cachingRow->setSpacing(4);
  // The caching marker's 11 px ring: the share of scenes done, or a turning arc while the total is
  // not known.
  QColor cachingGrey(0xFF9698B4);
  cachingGrey.setAlphaF(0.6);
  m_cachingRing = new BusyRing(cachingGrey, 11, 1.5, m_caching);
  m_cachingRing->setTurningSpan(100);
  cachingRow->addWidget(m_cachingRing);
  QLabel* cachingWord = barLabel(QStringLiteral("Caching"), m_caching, 11);
  cachingWord->setStyleSheet(
      QStringLiteral("color:%1;").arg(readableOn(QColor::fromRgba(0xFF9698B4), theme.midnight).name()));
  cachingRow->addWidget(cachingWord);
  m_statusRow->insertWidget(m_statusRow->indexOf(m_saveLabel) + 1, m_caching);
}

void TopWindowBar::ensureOfflineMarker() {
  if (m_offline) return;
  m_offline = new QWidget(m_status);
  m_offline->setObjectName(QStringLiteral("offlineLabel"));
  const QColor muted = QColor::fromRgba(0xFF9698B4);
  auto* offlineRow = new QHBoxLayout(m_offline);
  offlineRow->setContentsMargins(0, 0, 0, 0);
  offlineRow->setSpacing(6);
  auto* wifiOff = new QLabel(m_offline);
  wifiOff->setPixmap(materialIconPixmap(QStringLiteral("wifi_off"), muted, 16, IconStyle::filled, devicePixelRatioF()));
  offlineRow->addWidget(wifiOff);
  QLabel* word = barLabel(QStringLiteral("Offline"), m_offline, 13);
  word->setStyleSheet(QStringLiteral("color:%1;").arg(muted.name()));
  offlineRow->addWidget(word);
  m_statusRow->addWidget(m_offline);  // the last of the group
}

void TopWindowBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_started) return;
  m_started = true;
  // After the first frame: fired events may become notifications, and the poller runs while the bar
  // lives. The hook stays set after the bar goes.
  QPointer<TopWindowBar> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->m_clock) return;
    setupNotifications(*self->m_ref);
    self->m_poller = std::make_unique<DiscussionPollService>(*self->m_clock);
    self->m_poller->start(*self->m_ref);
  });
}

QString TopWindowBar::saveLabelText() const { return m_saveLabel->text(); }
QString TopWindowBar::wordCountText() const { return m_words->text(); }
bool TopWindowBar::isOfflineShown() const { return m_offline && !m_offline->isHidden(); }
bool TopWindowBar::isSaveLabelShown() const { return !m_saveLabel->isHidden(); }
bool TopWindowBar::isCachingShown() const { return m_caching && !m_caching->isHidden(); }
QString TopWindowBar::cachingToolTip() const { return m_caching ? m_caching->toolTip() : QString(); }

void TopWindowBar::render() {
  // A change of account drops the old state with the account's data; the bar follows the new one.
  if (const auto& current = m_watcher->watch(topWindowBarStateProvider); current != m_state) {
    if (m_state) disconnect(m_state.get(), nullptr, this, nullptr);
    m_state = current;
    connect(m_state.get(), &TopWindowBarState::changed, this, &TopWindowBar::render);
  }
  const bool online = isOnline(m_watcher->ref());
  (void)m_watcher->watch(connectivityProvider);
  const WarmingState& warming = m_watcher->watch(cacheWarmingProvider);
  const Timestamp now = m_clock ? m_clock->now() : Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch());

  m_saveLabel->setText(saveAgeLabel(m_state->lastSaved(), now));
  const QColor check = m_state->lastSaved() ? QColor::fromRgb(0x86, 0xB7, 0x8B) : QColor::fromRgb(0x96, 0x98, 0xB4);
  m_checkIcon->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), check, 16, IconStyle::filled,
                                            devicePixelRatioF()));
  m_checkIcon->setProperty("iconColor", check);
  m_checkIcon->setVisible(online);
  m_saveLabel->setVisible(online);
  if (!online) ensureOfflineMarker();
  if (m_offline) m_offline->setVisible(!online);
  const bool caching = online && warming.active;
  if (caching) ensureCachingMarker();
  if (m_caching) {
    m_caching->setVisible(caching);
    m_caching->setToolTip(cachingTooltip(warming.done, warming.total));
    m_cachingRing->setProgress(cachingProgress(warming.done, warming.total));
  }

  m_words->setText(QString::number(m_state->wordCount()) + QStringLiteral(" words"));
  const auto& profile = m_watcher->watch(sessionAuthorProvider);
  // No ring while the profile cannot be read.
  m_ring->setVisible(!profile.hasError());
  if (profile.hasData()) {
    m_goalValue = dailyGoalRingValue(m_state->wordCount(), profile.value->dailyWordGoal);
    m_ring->setProgress(m_goalValue);
  } else if (!profile.hasError()) {
    m_goalValue = 0.0;
    m_ring->setProgress(0.0);
  }
}

QSize TopWindowBar::minimumSizeHint() const {
  // The bar fits itself to any width it gets (fitToWidth); it never holds the window wide.
  return {0, height()};
}

namespace {

int barItemMinimumWidth(const QWidget* w) { return std::max(w->minimumSizeHint().width(), w->minimumWidth()); }

}  // namespace

void TopWindowBar::fitToWidth() {
  // Lowest priority first. The project selector has already shrunk to its least width (its name cut
  // with an ellipsis) before any of these goes; the buttons and the window buttons always stay.
  QWidget* const order[] = {m_brandStudio, m_goalGroup, m_wordsGroup, m_brandName, m_status};
  auto droppable = [&](const QWidget* w) { return std::find(std::begin(order), std::end(order), w) != std::end(order); };
  // What the bar needs with every group shown, worked out from the items themselves: reading the
  // layout's own minimum would ask it to lay out again, and so call this once more.
  const QMargins margins = layout()->contentsMargins();
  int need = margins.left() + margins.right();
  for (int i = 0; i < layout()->count(); ++i) {
    QLayoutItem* item = layout()->itemAt(i);
    if (QWidget* w = item->widget()) {
      if (!w->isHidden() || droppable(w)) need += barItemMinimumWidth(w);
    } else {
      need += item->minimumSize().width();
    }
  }
  std::set<const QWidget*> dropped;
  for (QWidget* group : order) {
    if (need <= width()) break;
    dropped.insert(group);
    need -= barItemMinimumWidth(group);
  }
  for (QWidget* group : order) {
    const bool show = !dropped.count(group);
    if (group->isHidden() == show) group->setVisible(show);
  }
}

bool TopWindowBar::event(QEvent* event) {
  // A group that grew (a longer save label, the search opening) may no longer fit.
  if (event->type() == QEvent::LayoutRequest) fitToWidth();
  return QWidget::event(event);
}

void TopWindowBar::resizeEvent(QResizeEvent* event) {
  fitToWidth();
  QWidget::resizeEvent(event);
}

void TopWindowBar::mouseDoubleClickEvent(QMouseEvent* event) {
  // Reached only where no control took the click.
  QWidget* w = window();
  if (w->isMaximized()) {
    w->showNormal();
  } else {
    w->showMaximized();
  }
  event->accept();
}

void TopWindowBar::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  p.fillRect(rect(), theme.midnight);
  p.fillRect(QRect(0, height() - 1, width(), 1), QColor(255, 255, 255, 20));
}

}  // namespace qv
