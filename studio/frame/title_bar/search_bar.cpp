/*
 * Shows a magnifier that widens into a text field and lists the hits in a separate window below
 * it. Typing goes to the SearchBarController, which decides when to search and calls back through
 * `changed`; render() then redraws the whole state from the controller, so no search state is kept
 * here. Opening and closing share one animation run forwards or backwards, and the controller
 * counts as open until the backward run has finished. Choosing a hit closes the bar and writes the
 * target into the navigation providers.
 */
#include "studio/frame/title_bar/search_bar.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include "client/protocol/client.h"
#include "platform/state/clock_provider.h"
#include "studio/components/busy_ring.h"
#include "studio/frame/title_bar/search_bar_controller.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/server_client_provider.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace qv {

namespace {

// Holds a hit's index in the controller's results. Headings do not carry it, which is how a click
// on one is told apart.
constexpr int kResultRole = Qt::UserRole + 1;

// Takes its arguments by value, since they must outlive the caller while the request is under way.
// Without an author the client is not touched, so the caller may pass nullptr for it.
QCoro::Task<std::optional<std::vector<SearchResult>>> searchAsAuthor(Client* client,
                                                                     std::optional<AuthorProfile> author,
                                                                     QString query) {
  if (!author) co_return std::nullopt;
  const Uuid authorId = author->id;
  std::vector<SearchResult> hits = co_await client->search.search(authorId, query);
  co_return hits;
}

}  // namespace

SearchBar::SearchBar(state::Ref& ref, QWidget* parent) : QWidget(parent), m_ref(ref.shared_from_this()) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("searchBar"));
  // The search function holds the ref weakly, so it does not keep the ref alive by itself; once
  // the ref is gone it answers with no result.
  std::weak_ptr<state::Ref> weakRef = m_ref;
  m_controller = std::make_unique<SearchBarController>(*ref.read(clockProvider), [weakRef](QString query) {
    auto r = weakRef.lock();
    if (!r) return searchAsAuthor(nullptr, std::nullopt, query);
    return searchAsAuthor(r->read(serverClientProvider), appContextAuthor(*r), query);
  });
  m_controller->changed = [this] { render(); };

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  m_icon = new QToolButton(this);
  m_icon->setToolTip(QStringLiteral("Search"));
  m_icon->setAutoRaise(true);
  m_icon->setCursor(Qt::PointingHandCursor);
  m_icon->setIconSize(QSize(18, 18));
  m_icon->setIcon(materialIcon(QStringLiteral("search"), theme.mist, 18));
  m_field = new QLineEdit(this);
  m_field->setObjectName(QStringLiteral("searchField"));
  m_field->setPlaceholderText(QStringLiteral("Search everything…"));
  // The open box draws the frame; the field inside it keeps no padding of its own, so its text and
  // hint fit the bar's height whole.
  m_field->setStyleSheet(QStringLiteral("QLineEdit#searchField { background: transparent; border: none; padding: 0 2px; "
                                        "margin: 0; color: #F2EBDD; font-size: %1px; }")
                             .arg(theme.scaled(13)));
  m_field->installEventFilter(this);
  // While a search is pending a small spinner takes the magnifier's place, in a box of the same width.
  m_busyBox = new QWidget(this);
  m_busyBox->setFixedWidth(m_icon->sizeHint().width());
  auto* busyRow = new QHBoxLayout(m_busyBox);
  busyRow->setContentsMargins(0, 0, 0, 0);
  m_busy = new BusyRing(theme.mist, 14, 1.5, m_busyBox);
  m_busy->setFixedSize(14, 14);
  busyRow->addWidget(m_busy, 0, Qt::AlignCenter);
  m_busyBox->hide();
  row->addWidget(m_icon);
  row->addWidget(m_busyBox);
  row->addWidget(m_field);
  m_field->hide();
  // The right margin is the gap that paintEvent() leaves out of the frame; change the two
  // together.
  row->setContentsMargins(0, 0, theme.scaled(4), 0);
  setFixedHeight(theme.scaled(32));
  setFixedWidth(theme.scaled(35));

  m_expand = new QVariantAnimation(this);
  m_expand->setDuration(220);
  m_expand->setEasingCurve(QEasingCurve::OutCubic);
  m_expand->setStartValue(0.0);
  m_expand->setEndValue(1.0);
  // The eased value runs from 0 to 1 and takes the width from 35 to 300 before scaling; at 0.5 it
  // is 35 + 132.5 = 167.5, rounded to 168 at scale 1.
  connect(m_expand, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& a) { setFixedWidth(int(std::lround((35 + 265 * a.toDouble()) * themeOf(m_ref).scale))); });
  // Only the end of a backward run completes the closing. Until then the controller still counts
  // as open and the field stays visible while it shrinks.
  connect(m_expand, &QVariantAnimation::finished, this, [this] {
    if (m_expand->direction() == QAbstractAnimation::Backward && m_controller->isClosing()) {
      m_controller->finishCollapse();
      m_field->clear();
    }
  });

  connect(m_icon, &QToolButton::clicked, this, &SearchBar::_open);
  // textEdited reports only the user's typing, so text set by the program starts no search.
  // textChanged below also catches the field being emptied by code.
  connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller->onQueryChanged(text); });
  connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty()) m_controller->clear();
  });
  // Installed on the application, the filter also sees mouse presses addressed to widgets outside
  // the bar.
  qApp->installEventFilter(this);
}

void SearchBar::ensurePanel() {
  // A window of its own, made when the first reply is shown.
  if (m_panel) return;
  // Without a parent the panel is not cut off at the bar's edges, but nothing else deletes it, so
  // the destructor does.
  m_panel = new QListWidget(nullptr);
  m_panel->setObjectName(QStringLiteral("searchResults"));
  m_panel->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  m_panel->setFixedWidth(300);
  m_panel->setStyleSheet(QStringLiteral("QListWidget#searchResults { background: %1; color: #F2EBDD; border: 1px solid "
                                        "rgba(255,255,255,0.08); font-size: 13px; }")
                             .arg(themeOf(m_ref).interfaceSecondary.name()));
  m_panel->hide();
  connect(m_panel, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const QVariant index = item->data(kResultRole);
    if (!index.isValid()) return;
    const auto& results = m_controller->results();
    const int i = index.toInt();
    // The reference points into the controller's own list. It stays valid through
    // _onResultSelected() because collapse() keeps the results and only finishCollapse() empties
    // them.
    if (i >= 0 && i < int(results.size())) _onResultSelected(results[size_t(i)]);
  });
}

SearchBar::~SearchBar() { delete m_panel; }

void SearchBar::_open() {
  // Also true while the bar is closing, so a click on the magnifier then does nothing until the
  // closing is complete.
  if (m_controller->isOpen()) return;
  m_controller->open();
  // Qt reads the clear button's picture through every image plugin it has: done when the field first
  // opens rather than while the window's first frame is built, with the field still hidden.
  m_field->setClearButtonEnabled(true);
  m_field->show();
  m_expand->setDirection(QAbstractAnimation::Forward);
  m_expand->start();
  // Focus is set on the next pass of the event loop, after the field has been shown; with the
  // field as context, the call is dropped if the field is destroyed first.
  QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}

void SearchBar::_collapse() {
  // A refused collapse must not restart the animation. If the bar is still opening, the running
  // animation turns round from the width it has reached.
  if (!m_controller->collapse()) return;
  m_expand->setDirection(QAbstractAnimation::Backward);
  m_expand->start();
}

void SearchBar::_onResultSelected(const SearchResult& hit) {
  _collapse();
  const SearchRoute route = routeForSearchResult(hit);
  m_ref->notifier(requestedSectionProvider).set(route.section);
  // Set only for a world node; for other hits an earlier request is left as it was.
  if (route.worldNodeId) m_ref->notifier(requestedWorldNodeProvider).set(route.worldNodeId);
}

void SearchBar::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(m_ref);
  if (!m_field->isVisible()) return;
  // The open field: a rounded box with a faint white fill and border.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 255, 255, 26), 1));
  p.setBrush(QColor(255, 255, 255, 13));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5 - theme.scaled(4), -0.5), 6, 6);
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched == m_field &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Returning true uses up the key, so Escape does not travel on to the field or its parents.
    _collapse();
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress && m_panel && m_panel->isVisible()) {
    auto* w = qobject_cast<QWidget*>(watched);
    const bool inside = w && (w == m_panel || m_panel->isAncestorOf(w) || w == this || isAncestorOf(w));
    if (!inside) _collapse();  // the tap still acts on what it hit
  }
  return QWidget::eventFilter(watched, event);
}

void SearchBar::render() {
  // The magnifier, or the spinner while a search is scheduled or under way.
  const bool busy = m_controller->isBusy();
  m_icon->setVisible(!busy);
  m_busyBox->setVisible(busy);
  // The field is hidden here but shown only by _open(), so a redraw never opens the bar.
  if (!m_controller->isOpen()) m_field->hide();
  renderPanel();
}

void SearchBar::renderPanel() {
  const Theme& theme = themeOf(m_ref);
  // The panel is a window of its own, so the bar's visibility is checked too: a reply arriving
  // while the bar is hidden brings up no panel.
  if (!m_controller->isPanelShown() || !isVisible()) {
    if (m_panel) {
      m_panel->clear();
      m_panel->hide();
    }
    return;
  }
  ensurePanel();
  m_panel->clear();
  const auto& results = m_controller->results();
  for (const SearchGroup& group : groupSearchResults(results)) {
    auto* header = new QListWidgetItem(group.title.toUpper(), m_panel);
    // Without flags a heading cannot be selected or activated.
    header->setFlags(Qt::NoItemFlags);
    // Section titles: small letter-spaced capitals in the accent colour.
    QColor accent = theme.accent;
    accent.setAlphaF(0.8);
    header->setForeground(accent);
    QFont small = m_panel->font();
    small.setPixelSize(10);
    small.setWeight(QFont::DemiBold);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    header->setFont(small);
    for (const SearchResult& hit : group.hits) {
      QString text = hit.title;
      if (hit.breadcrumb) text += QStringLiteral("\n") + *hit.breadcrumb;
      auto* item = new QListWidgetItem(materialIcon(group.icon, QColor::fromRgb(0x96, 0x98, 0xB4), 15), text, m_panel);
      // The groups hold copies, so the hit is found again by its id. The index refers to the
      // ungrouped list: for the results scene, book, the panel lists the book first but stores 1
      // for it.
      const auto it = std::find_if(results.begin(), results.end(), [&](const SearchResult& r) { return &r == &hit || r.id == hit.id; });
      item->setData(kResultRole, int(it - results.begin()));
    }
  }
  // A reply made only of kinds the bar does not list still shows the panel, empty, rather than a
  // sliver of nothing.
  m_panel->setMinimumHeight(m_panel->count() == 0 ? 48 : 0);
  m_panel->setMaximumHeight(440);
  // Worked out afresh on each redraw, since a window without a parent does not follow the bar when
  // it moves.
  m_panel->move(m_field->mapToGlobal(QPoint(0, 38)));
  m_panel->show();
}

}  // namespace qv
