/*
 * Shows the command palette as a dimmed layer over the whole window, with a card holding a search
 * field and a result list. Text typed into the field goes to PowerBarOverlayState, which calls
 * back into render(), and render() copies its results and selection into the widgets. Keyboard
 * focus stays in the field: eventFilter() takes the arrows, Enter and Escape from it and moves,
 * runs or closes. Choosing a row closes the palette first and then starts the command or opens the
 * hit, so what runs afterwards must not depend on the overlay. showPowerBar() creates the overlay
 * and waits for its closed() signal.
 */
#include "studio/screens/palette/power_bar_overlay.h"

#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/components/highlight_fade.h"
#include "studio/screens/palette/palette_command_runner.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPropertyAnimation>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace qv {

namespace {

// Title and subtitle have no role here: render() stores them under DisplayRole and ToolTipRole,
// and paint() reads them back from there.
constexpr int kResultRole = Qt::UserRole + 1;
constexpr int kPaletteIconNameRole = Qt::UserRole + 2;
constexpr int kPaletteIconStyleRole = Qt::UserRole + 3;
constexpr int kPaletteRowIconSize = 20;

// A row: icon, title over subtitle (each elided to one line) and the badge chip at the right end.
class ResultTileDelegate : public QStyledItemDelegate {
 public:
  ResultTileDelegate(std::shared_ptr<state::Ref> ref, const HighlightFade& highlight, QObject* parent)
      : QStyledItemDelegate(parent), m_ref(std::move(ref)), m_highlight(highlight) {}
  // Must agree with the height render() gives the items, since the list height and the scroll
  // target are computed as multiples of kRowHeight.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {0, PowerBarOverlay::kRowHeight};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Theme& theme = themeOf(m_ref);
    const auto badge = PowerBarBadge(index.data(kResultRole).toInt());
    const QColor badgeColour = QColor::fromRgba(badgeColor(badge, theme.info.rgba()));
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    // The view uses one painter for its rows, so pen, brush, font and hints are put back at the
    // end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The faint background fades in and out as the selection moves; the rest switches at once.
    if (const double strength = m_highlight.strength(index.row()); strength > 0)
      p->fillRect(r, QColor(255, 255, 255, qRound(20 * strength)));
    // Drawn for the device's pixel ratio, so the icon stays sharp on scaled displays.
    const QPixmap icon = materialIconPixmap(
        index.data(kPaletteIconNameRole).toString(), selected ? badgeColour : QColor(255, 255, 255, 150),
        kPaletteRowIconSize, IconStyle(index.data(kPaletteIconStyleRole).toInt()), p->device()->devicePixelRatioF());
    // Centred 26 px from the row's left edge: at 20 px wide it covers 16 to 36, clear of the text
    // at 48.
    p->drawPixmap(r.left() + 26 - kPaletteRowIconSize / 2, r.center().y() - kPaletteRowIconSize / 2, icon);
    p->setPen(Qt::NoPen);

    const QString label = badgeLabel(badge);
    // Every size here in pixels: the style sheet sets the row's font in pixels, so it has no point
    // size to scale from.
    QFont badgeFont = option.font;
    badgeFont.setPixelSize(theme.scaled(10));
    badgeFont.setBold(true);
    // The extra 16 px leave 8 on each side of the centred label: a 40 px label makes a 56 px chip.
    const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(label) + 16;
    const QRect chip(r.right() - 16 - badgeWidth, r.center().y() - 10, badgeWidth, 20);
    QColor chipFill = badgeColour;
    chipFill.setAlpha(40);
    p->setBrush(chipFill);
    p->drawRoundedRect(chip, 6, 6);
    p->setFont(badgeFont);
    p->setPen(badgeColour);
    p->drawText(chip, Qt::AlignCenter, label);

    const int textLeft = r.left() + 48;
    // The chip is measured first, so the text gets what is left and cannot run under it. In a row
    // 640 px wide starting at 0, a 56 px chip begins at 639 - 16 - 56 = 567, which leaves 567 - 12
    // - 48 = 507 px for title and subtitle.
    const int textWidth = chip.left() - 12 - textLeft;
    QFont titleFont = option.font;
    titleFont.setPixelSize(theme.scaled(14));
    titleFont.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    p->setFont(titleFont);
    p->setPen(Qt::white);
    const QFontMetrics titleMetrics(titleFont);
    p->drawText(QRect(textLeft, r.top() + 8, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    // The title fills 8 to 28 px below the row's top and the subtitle 28 to 44, so the two lines
    // meet without overlapping.
    QFont subFont = option.font;
    subFont.setPixelSize(theme.scaled(12));
    p->setFont(subFont);
    p->setPen(QColor(255, 255, 255, 150));
    p->drawText(QRect(textLeft, r.top() + 28, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(subFont).elidedText(index.data(Qt::ToolTipRole).toString(), Qt::ElideRight, textWidth));
    p->restore();
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
  // A reference to the overlay's own fade, which has to stay alive for as long as the list can
  // paint.
  const HighlightFade& m_highlight;
};

}  // namespace

// Becomes a child of the page's window, not of the page, so that it can cover the whole window.
PowerBarOverlay::PowerBarOverlay(QWidget* home, PowerBarServices services)
    : QWidget(home ? home->window() : nullptr), m_home(home), m_services(std::move(services)) {
  setAttribute(Qt::WA_StyledBackground, false);
  setAccessibleName(QStringLiteral("Close power bar"));

  m_card = new QFrame(this);
  m_card->setObjectName(QStringLiteral("powerBarCard"));
  // HexArgb keeps the colour's alpha, which the default form of name() would drop.
  m_card->setStyleSheet(QStringLiteral("#powerBarCard { background: %1; border-radius: 16px; }")
                            .arg(themeOf(m_services.ref).interfaceBlue.name(QColor::HexArgb)));
  auto* shadow = new QGraphicsDropShadowEffect(m_card);
  shadow->setBlurRadius(40);
  shadow->setOffset(0, 16);
  shadow->setColor(QColor(0, 0, 0, 140));
  m_card->setGraphicsEffect(shadow);

  auto* column = new QVBoxLayout(m_card);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);

  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 12, 16, 12);
  auto* bolt = new QLabel(m_card);
  bolt->setObjectName(QStringLiteral("bolt"));
  bolt->setPixmap(materialIconPixmap(QStringLiteral("bolt"), Qt::white, 22, IconStyle::filled, devicePixelRatioF()));
  m_field = new QLineEdit(m_card);
  m_field->setPlaceholderText(QStringLiteral("Search or type a command\u2026"));
  m_field->setFrame(false);
  m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; font-size: 18px; }"));
  auto* esc = new QLabel(QStringLiteral("ESC"), m_card);
  esc->setStyleSheet(QStringLiteral(
      "color: rgba(255,255,255,150); border: 1px solid rgba(255,255,255,80); border-radius: 4px; padding: 1px 6px;"
      "font-size: 10px;"));
  searchRow->addWidget(bolt);
  searchRow->addWidget(m_field, 1);
  searchRow->addWidget(esc);
  column->addLayout(searchRow);

  m_hint = new QLabel(QStringLiteral("Try: new scene \u00B7 export PDF \u00B7 go to discussions"), m_card);
  m_hint->setTextFormat(Qt::PlainText);
  m_hint->setContentsMargins(20, 0, 20, 8);
  m_hint->setStyleSheet(QStringLiteral("color: rgba(255,255,255,110); font-size: 12px;"));
  column->addWidget(m_hint);

  m_progress = new QProgressBar(m_card);
  // An empty range makes Qt show a busy indicator instead of a percentage.
  m_progress->setRange(0, 0);
  m_progress->setTextVisible(false);
  m_progress->setFixedHeight(1);
  column->addWidget(m_progress);

  m_divider = new QFrame(m_card);
  m_divider->setFixedHeight(1);
  m_divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,30);"));
  column->addWidget(m_divider);

  m_list = new QListWidget(m_card);
  // Created before the delegate, which keeps a reference to it. Its changed() signal repaints the
  // rows while a fade is under way.
  m_highlight = new HighlightFade(std::chrono::milliseconds(60), this);
  m_list->setItemDelegate(new ResultTileDelegate(m_services.ref, *m_highlight, m_list));
  connect(m_highlight, &HighlightFade::changed, m_list->viewport(), qOverload<>(&QWidget::update));
  m_list->setUniformItemSizes(true);
  m_list->setFrameShape(QFrame::NoFrame);
  // The list takes no focus, so a click on a row does not pull typing and arrow keys away from the
  // field.
  m_list->setFocusPolicy(Qt::NoFocus);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Makes the scroll bar count in pixels, the unit scrollToSelection() calculates in.
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
  m_list->viewport()->setCursor(Qt::PointingHandCursor);
  column->addWidget(m_list);
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { _execute(m_list->row(item)); });

  m_scroll = new QPropertyAnimation(m_list->verticalScrollBar(), "value", this);
  m_scroll->setDuration(80);
  m_scroll->setEasingCurve(QEasingCurve::OutCubic);

  // Has to exist before the textChanged connection and the first render(), which both use it. The
  // command hook asks for availability each time it is called, so a changed profile counts while
  // the palette is open; without an availability service the default CommandAvailability applies.
  // The clock is dereferenced and must be set.
  m_state = std::make_unique<PowerBarOverlayState>(
      *m_services.clock,
      PowerBarOverlayState::Hooks{
          [this] { return _availableCommands(m_services.availability ? m_services.availability() : CommandAvailability{}); },
          m_services.authorId, m_services.search, [this] { render(); }});

  connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { m_state->_onQueryChanged(text); });
  m_field->installEventFilter(this);
  // Watches the window for resizes, because a child widget does not follow its parent's size by
  // itself.
  if (parentWidget()) parentWidget()->installEventFilter(this);

  // Filled and placed before it is shown, then raised above the window's other children; focus
  // comes last, when the field is visible.
  render();
  relayout();
  show();
  raise();
  m_field->setFocus();
}

PowerBarOverlay::~PowerBarOverlay() = default;

QWidget* PowerBarOverlay::card() const { return m_card; }

// Brings the widgets in line with m_state, the single source for query, results and selection.
void PowerBarOverlay::render() {
  const auto& results = m_state->results();
  const bool empty = m_state->query().isEmpty();
  m_hint->setVisible(empty);
  m_progress->setVisible(m_state->isSearching());
  m_divider->setVisible(!results.empty());
  m_list->setVisible(!results.empty());

  // Clearing, refilling and selecting below would otherwise send out the list's own change
  // signals.
  const QSignalBlocker block(m_list);
  // Rows are rebuilt only when their number changes; otherwise the existing items just get new
  // contents.
  if (m_list->count() != int(results.size())) {
    m_list->clear();
    for (size_t i = 0; i < results.size(); ++i) m_list->addItem(new QListWidgetItem);
  }
  for (size_t i = 0; i < results.size(); ++i) {
    auto* item = m_list->item(int(i));
    item->setText(results[i].title);
    item->setData(Qt::ToolTipRole, results[i].subtitle);
    item->setData(kResultRole, int(results[i].badge));
    item->setData(kPaletteIconNameRole, results[i].icon.name);
    item->setData(kPaletteIconStyleRole, int(results[i].icon.style));
    item->setSizeHint(QSize(0, kRowHeight));
  }
  if (!results.empty()) m_list->setCurrentRow(m_state->selectedIndex());
  m_highlight->setHighlightedRow(results.empty() ? -1 : m_state->selectedIndex(), int(results.size()));
  // One row fewer while the query is empty, when the hint also takes up room. With a query, 12
  // results give a list 8 rows high that scrolls, and 3 results a list of 3 rows.
  const int maxRows = empty ? 7 : 8;
  m_list->setFixedHeight(std::min<int>(int(results.size()), maxRows) * kRowHeight);
  // The list's height and the visible parts may have changed, so the card has to be measured
  // again.
  relayout();
}

void PowerBarOverlay::relayout() {
  QWidget* window = parentWidget();
  if (!window) return;
  setGeometry(window->rect());
  // Keeps 20 px free on each side of a narrow window: 500 px gives a 460 px card. A window 1000 by
  // 800 gives the full 640, placed at x = (1000 - 640) / 2 = 180 and y = 96. Below 40 px the
  // result is negative, hence the clamp to 0.
  const int width = std::min(640, window->width() - 40);
  m_card->setFixedWidth(std::max(0, width));
  // Runs after the width is fixed and before the move, which centres by the final width.
  m_card->adjustSize();
  m_card->move((window->width() - m_card->width()) / 2, int(window->height() * 0.12));
}

void PowerBarOverlay::scrollToSelection() {
  // Restarts from wherever the bar is now, so held arrow keys continue the motion without a jump.
  m_scroll->stop();
  m_scroll->setStartValue(m_list->verticalScrollBar()->value());
  // Aims to put the selected row at the top, as far as the list can scroll. With 12 rows and 8
  // visible the maximum is 4 rows, so row 2 scrolls to 2 but row 10 only to 4.
  const int target = std::min(m_state->selectedIndex() * kRowHeight, m_list->verticalScrollBar()->maximum());
  m_scroll->setEndValue(target);
  m_scroll->start();
}

bool PowerBarOverlay::eventFilter(QObject* watched, QEvent* event) {
  // The resize is only observed: it still goes on to the base class and then to the window.
  if (watched == parentWidget() && event->type() == QEvent::Resize) relayout();
  if (watched != m_field || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Returning true keeps a key from the line edit; every other key falls through to it and edits
  // the query.
  switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
      if (m_state->_moveSelection(key->key() == Qt::Key_Down ? 1 : -1)) scrollToSelection();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter is swallowed even without results, so it has no effect elsewhere.
      if (!m_state->results().empty()) _execute(m_state->selectedIndex());
      return true;
    case Qt::Key_Escape:
      closePalette();
      return true;
    default:
      return false;
  }
}

void PowerBarOverlay::mousePressEvent(QMouseEvent* event) {
  // A click on the dimmed window outside the card closes the palette.
  if (!m_card->geometry().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) closePalette();
}

void PowerBarOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 140));  // 55 %
}

void PowerBarOverlay::closePalette() {
  // Escape, an outside click and a chosen row all lead here; the flag makes closed() fire once.
  // Deletion is deferred because callers such as eventFilter() and _execute() are still running on
  // this object.
  if (m_closed) return;
  m_closed = true;
  hide();
  emit closed();
  deleteLater();
}

void PowerBarOverlay::_execute(int row) {
  if (m_closed) return;
  const auto& results = m_state->results();
  if (results.empty()) return;
  // A copy, because the entry is used after closing, when the state's results should no longer be
  // relied on. The clamp maps an out-of-range row to the nearest entry: with 5 results, -1 becomes
  // 0 and 9 becomes 4.
  const PowerBarResult entry = results[std::clamp(row, 0, int(results.size()) - 1)];
  // Carries its own copies of the services, since the command may run on long after the overlay is
  // deleted.
  PaletteRunContext context{m_home, m_services.ref, m_services.showSnackBar};
  closePalette();
  if (entry.command) {
    // The author asked for it: a failure the command does not tell itself reaches the author.
    startUserAction(m_home, QStringLiteral("running ") + entry.title, runPaletteCommand(entry.command, std::move(context)));
  } else if (entry.hit) {
    openContentHit(*entry.hit, *context.ref);
  }
}

// Completes when the palette closes, not when the chosen command ends. The overlay is not deleted
// here: closePalette() sees to that.
QCoro::Task<void> showPowerBar(QWidget* home, PowerBarServices services) {
  auto* overlay = new PowerBarOverlay(home, std::move(services));
  // Runs that drive the built studio from outside wait for these lines, as for "Home page shown".
  qInfo("Command palette shown");
  co_await qCoro(overlay, &PowerBarOverlay::closed);
}

}  // namespace qv
