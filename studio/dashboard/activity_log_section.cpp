/*
 * Shows the author's activity log as a searchable list with one filter chip per component. The log
 * comes in through a provider watcher and is copied into m_all; the search text and the chip
 * filter are kept beside it. A change to one of the three ends in _apply, which filters m_all,
 * hands the result to the list model and refreshes the summary, the empty text and the chips. The
 * row delegate paints from the model's entries, not through data(). When the width crosses the
 * mobile limit only the header is rebuilt, so the search and the list stay as they are.
 */
#include "studio/dashboard/activity_log_section.h"

#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/flow_layout.h"
#include "studio/dashboard/event_component_look.h"
#include "studio/providers/author_activity_log_provider.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Stands for no single component, so the spinner and the icon of the back button use it too.
const QColor kAllChipColor = QColor::fromRgba(0xFF6366F1);

QString chipLabelOf(std::optional<EventComponent> component) {
  return component ? eventComponentLook(*component).label : QStringLiteral("All");
}
QColor chipColorOf(std::optional<EventComponent> component) {
  return component ? eventComponentLook(*component).color : kAllChipColor;
}
// Gives each chip its key in m_chips: -1 for "All", otherwise the enumerator's own value.
// styleChips tells the two apart by the sign, so enumerators have to be zero or above.
int chipKey(std::optional<EventComponent> component) { return component ? int(*component) : -1; }

// One row: the component's icon on its tint, description, sub-description, time, and the label tag.
class ActivityRowDelegate : public QStyledItemDelegate {
 public:
  ActivityRowDelegate(std::shared_ptr<state::Ref> ref, QObject* parent) : QStyledItemDelegate(parent), m_ref(std::move(ref)) {}

  // The height has to cover what paint draws: two text lines, or three with a sub-description.
  // With a line height of 16 that gives 16 + 32 + 8 + 16 = 72 or, with a third line, 88; three
  // lines end at 12 + 18 + 18 + 16 = 64. A change to the spacing in paint has to be checked
  // against this sum.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The cast holds only while the view sits directly on an ActivityLogModel. With a proxy model
    // in between, both the type and the row number would be wrong.
    const auto* model = static_cast<const ActivityLogModel*>(index.model());
    const ActivityLog& e = model->entry(index.row());
    const QFontMetrics m(option.font);
    const bool sub = e.subDescription && !e.subDescription->isEmpty();
    return {option.rect.width(), 16 + m.height() * (sub ? 3 : 2) + 8 + 16};
  }

  // The tile fixes the left edge of the texts and the tag their right edge, so both are placed
  // before any text is elided. The painter is shared with the rows that follow, hence the save
  // here and the restore at the end.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Theme& theme = themeOf(m_ref);
    const auto* model = static_cast<const ActivityLogModel*>(index.model());
    const ActivityLog& e = model->entry(index.row());
    const EventComponentLook look = eventComponentLook(e.component);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(16, 12, -16, -12);
    QColor tint = look.color;
    tint.setAlphaF(0.12f);
    const QRect tile(r.left(), r.top(), 34, 34);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawRoundedRect(tile, 8, 8);
    const QPixmap icon = materialIconPixmap(look.icon, look.color, 18, look.iconStyle, p->device()->devicePixelRatioF());
    p->drawPixmap(tile.center() - QPoint(9, 9), icon);

    // The tag at the right end.
    QFont tagFont = option.font;
    tagFont.setPixelSize(11);
    tagFont.setBold(true);
    const QFontMetrics tagMetrics(tagFont);
    // The label in the small bold font plus 8 pixels at each end, so the width left for the texts
    // differs from component to component.
    const int tagWidth = tagMetrics.horizontalAdvance(look.label) + 16;
    const QRect tag(r.right() - tagWidth, r.top() + 4, tagWidth, tagMetrics.height() + 6);
    p->setBrush(tint);
    p->drawRoundedRect(tag, tag.height() / 2.0, tag.height() / 2.0);
    p->setFont(tagFont);
    p->setPen(look.color);
    p->drawText(tag, Qt::AlignCenter, look.label);

    const QFontMetrics m(option.font);
    int x = tile.right() + 12;
    // What lies between tile and tag, less 12 pixels at each side. In a row 400 wide that starts
    // at 0, the tile ends at 49 and x is 61; a tag 60 wide starts at 383 - 60 = 323, which leaves
    // 323 - 12 - 61 = 250.
    const int textWidth = tag.left() - 12 - x;
    int y = r.top();
    p->setFont(option.font);
    p->setPen(theme.ink);
    p->drawText(QRect(x, y, textWidth, m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                m.elidedText(e.description, Qt::ElideRight, textWidth));
    y += m.height() + 2;
    p->setPen(theme.softInk);
    // The same test as in sizeHint: an empty sub-description counts as missing, and the time moves
    // up into its place.
    if (e.subDescription && !e.subDescription->isEmpty()) {
      p->drawText(QRect(x, y, textWidth, m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  m.elidedText(*e.subDescription, Qt::ElideRight, textWidth));
      y += m.height() + 2;
    }
    QFont timeFont = option.font;
    timeFont.setPixelSize(11);
    p->setFont(timeFont);
    p->drawText(QRect(x, y, textWidth, m.height()), Qt::AlignLeft | Qt::AlignVCenter, activityLogTime(e.timestamp));
    // The thin divider under the row.
    p->setPen(QColor(0, 0, 0, 18));
    p->drawLine(option.rect.left() + 16, option.rect.bottom(), option.rect.right() - 16, option.rect.bottom());
    p->restore();
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
};

}  // namespace

// Both sides are lower-cased, so case does not matter. Without a component and with an empty query
// the result is a full copy of the log. The entries are copied, so the result does not depend on
// the source afterwards.
std::vector<ActivityLog> filterActivityLog(const std::vector<ActivityLog>& all, std::optional<EventComponent> component,
                                           const QString& query) {
  const QString needle = query.toLower();
  std::vector<ActivityLog> out;
  for (const ActivityLog& e : all) {
    if (component && e.component != *component) continue;
    if (!needle.isEmpty() && !e.description.toLower().contains(needle) &&
        !(e.subDescription && e.subDescription->toLower().contains(needle)))
      continue;
    out.push_back(e);
  }
  return out;
}

// Formats in UTC and with a fixed US English locale, so the text does not change with the time
// zone or language of the machine: 14:07 UTC reads "2:07 PM".
QString activityLogTime(const std::optional<Timestamp>& timestamp) {
  if (!timestamp) return QStringLiteral("—");
  const QDateTime at = timestamp->toDateTime().toUTC();
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(at, QStringLiteral("MMM d, yyyy · h:mm AP"));
}

// Swaps the whole list within one model reset, which makes attached views drop their indexes and
// ask again. References obtained from entry() are no longer valid after it.
void ActivityLogModel::setEntries(std::vector<ActivityLog> entries) {
  beginResetModel();
  m_entries = std::move(entries);
  endResetModel();
}

// The list is flat, so a valid parent, which means a row, has no children.
int ActivityLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

// Serves the description alone, as display text and for screen readers; the delegate takes the
// other fields from entry().
QVariant ActivityLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(m_entries.size())) return {};
  const ActivityLog& e = m_entries[std::size_t(index.row())];
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return e.description;
  return {};
}

// Builds the page from top to bottom and connects it to the log at the very end. The ref has to be
// owned by a shared_ptr already, or shared_from_this fails.
ActivityLogSection::ActivityLogSection(state::Ref& ref, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_helpButton(helpButton) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("activityLogSection"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Has to be set before buildHeader, which chooses its layout and font sizes by it. The width is
  // the one from before the first layout; resizeEvent corrects the choice.
  m_narrow = isMobileWidth(width());
  buildHeader();

  m_states = new QStackedLayout;
  // 0: the spinner or the failure text; 1: the controls and the list.
  auto* message = new QWidget(this);
  auto* messageColumn = new QVBoxLayout(message);
  messageColumn->addStretch(1);
  auto* spinner = new BusyRing(kAllChipColor, 22, 2.5, message);
  // onLogChanged looks the spinner up by this name, so the two strings have to stay equal.
  spinner->setObjectName(QStringLiteral("activityLogSpinner"));
  messageColumn->addWidget(spinner, 0, Qt::AlignHCenter);
  m_stateText = new QLabel(message);
  m_stateText->setObjectName(QStringLiteral("activityLogState"));
  m_stateText->setAlignment(Qt::AlignCenter);
  messageColumn->addWidget(m_stateText);
  messageColumn->addStretch(1);
  m_states->addWidget(message);

  auto* body = new QWidget(this);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  auto* controls = new QWidget(body);
  auto* controlsColumn = new QVBoxLayout(controls);
  controlsColumn->setContentsMargins(24, 16, 24, 10);
  controlsColumn->setSpacing(10);
  m_search = new QLineEdit(controls);
  m_search->setObjectName(QStringLiteral("activityLogSearch"));
  m_search->setPlaceholderText(QStringLiteral("Search activities…"));
  m_search->addAction(materialIcon(QStringLiteral("search"), theme.softInk, 18), QLineEdit::LeadingPosition);
  auto* clearAction = m_search->addAction(materialIcon(QStringLiteral("close"), theme.softInk, 14),
                                          QLineEdit::TrailingPosition);
  clearAction->setObjectName(QStringLiteral("activityLogClearAction"));
  clearAction->setVisible(false);
  connect(clearAction, &QAction::triggered, this, [this] { setQuery(QString()); });
  // textEdited is sent for typing only, not for setText. That keeps setQuery, which sets the text
  // and then calls _apply itself, from filtering twice.
  connect(m_search, &QLineEdit::textEdited, this, [this, clearAction](const QString& text) {
    m_query = text;
    clearAction->setVisible(!m_query.isEmpty());
    _apply();
  });
  // textChanged is sent for setText as well, so the clear button also follows a text set by
  // setQuery.
  connect(m_search, &QLineEdit::textChanged, this,
          [clearAction](const QString& text) { clearAction->setVisible(!text.isEmpty()); });
  controlsColumn->addWidget(m_search);

  auto* chips = new QWidget(controls);
  auto* flow = new FlowLayout(chips, 8);
  // "All" leads, then the components in the order of allEventComponents. The flow shows the chips
  // in this order, while m_chips is sorted by key.
  std::vector<std::optional<EventComponent>> keys = {std::nullopt};
  for (const EventComponent c : allEventComponents()) keys.emplace_back(c);
  for (const auto& key : keys) {
    auto* chip = new QToolButton(chips);
    chip->setObjectName(QStringLiteral("activityChip:") + chipLabelOf(key));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(chip, &QToolButton::clicked, this, [this, key] { tapChip(key); });
    m_chips[chipKey(key)] = chip;
    flow->addWidget(chip);
  }
  controlsColumn->addWidget(chips);
  m_summary = new QLabel(controls);
  m_summary->setObjectName(QStringLiteral("activityLogSummary"));
  m_summary->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme.softInk.name()));
  controlsColumn->addWidget(m_summary);
  bodyColumn->addWidget(controls);
  auto* divider = new QFrame(body);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.08);"));
  bodyColumn->addWidget(divider);

  auto* listStack = new QStackedLayout;
  m_empty = new QLabel(body);
  m_empty->setObjectName(QStringLiteral("activityLogEmpty"));
  m_empty->setAlignment(Qt::AlignCenter);
  m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(theme.softInk.name()));
  // Index 0 of this stack is the empty text and index 1 the list; _apply switches by these
  // numbers.
  listStack->addWidget(m_empty);
  m_model = new ActivityLogModel(this);
  m_list = new QListView(body);
  m_list->setObjectName(QStringLiteral("activityLogList"));
  m_list->setModel(m_model);
  // A view does not take ownership of its delegate, so the list is also made its parent.
  m_list->setItemDelegate(new ActivityRowDelegate(m_ref, m_list));
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // A row with a sub-description is one line taller, so the view has to ask for the size of each
  // row.
  m_list->setUniformItemSizes(false);
  listStack->addWidget(m_list);
  auto* listHolder = new QWidget(body);
  // Setting the layout makes the holder the parent of the list. _apply finds the stack through
  // that parent, so no other widget may be put between the two.
  listHolder->setLayout(listStack);
  bodyColumn->addWidget(listHolder, 1);
  m_states->addWidget(body);

  auto* statesHolder = new QWidget(this);
  statesHolder->setLayout(m_states);
  column->addWidget(statesHolder, 1);

  // Comes after all widgets, because onLogChanged writes to the labels, the stack and the model.
  // The direct call that follows makes the first watch and shows the state the log is in now.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { onLogChanged(); });
  onLogChanged();
}

ActivityLogSection::~ActivityLogSection() = default;

// Makes the header for the current m_narrow and puts it at the top of the page, replacing an
// earlier one. The page's own layout has to exist already.
void ActivityLogSection::buildHeader() {
  const Theme& theme = themeOf(m_ref);
  if (m_header) {
    // The help button may be a child of the old header and would be deleted along with it, so it
    // is moved to the section first. It comes from outside, and the QPointer turns null if it is
    // destroyed elsewhere.
    if (m_helpButton) m_helpButton->setParent(this);
    delete m_header;
  }
  m_header = new QFrame(this);
  m_header->setObjectName(QStringLiteral("activityLogHeader"));
  m_header->setStyleSheet(QStringLiteral("QFrame#activityLogHeader { border-bottom: 1px solid rgba(0,0,0,0.08); }"));
  auto* row = new QHBoxLayout(m_header);
  row->setContentsMargins(24, 18, 24, 14);
  auto* titles = new QVBoxLayout;
  auto* title = new QLabel(QStringLiteral("Activity Log"), m_header);
  title->setObjectName(QStringLiteral("activityLogTitle"));
  title->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-weight: 700; font-size: %2px; color: %3;")
                           .arg(headingFontFamily())
                           .arg(m_narrow ? 20 : 26)
                           .arg(theme.ink.name()));
  titles->addWidget(title);
  auto* line = new QLabel(QStringLiteral("Your complete writing history."), m_header);
  line->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(theme.softInk.name()).arg(m_narrow ? 12 : 14));
  titles->addWidget(line);
  auto* back = new QPushButton(materialIcon(QStringLiteral("arrow_back"), kAllChipColor, 16), QStringLiteral("Back to Dashboard"),
                               m_header);
  back->setObjectName(QStringLiteral("activityLogBack"));
  back->setFlat(true);
  back->setCursor(Qt::PointingHandCursor);
  connect(back, &QPushButton::clicked, this,
          [this] { m_ref->notifier(requestedSectionProvider).set(QuorvantaSection::dashboard); });
  // A narrow header puts the back button under the titles and hides the help button; a wide one
  // lines both up at the right.
  if (m_narrow) {
    titles->addWidget(back, 0, Qt::AlignLeft);
    if (m_helpButton) m_helpButton->hide();
    row->addLayout(titles, 1);
  } else {
    row->addLayout(titles, 1);
    if (m_helpButton) {
      m_helpButton->setParent(m_header);
      row->addWidget(m_helpButton);
      // A change of parent hides a widget, and the narrow header hides it explicitly, so it has to
      // be shown again.
      m_helpButton->show();
    }
    row->addWidget(back);
  }
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_header);
}

// Acts only when the width crosses the mobile limit; other size changes are left to the layouts.
void ActivityLogSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = isMobileWidth(event->size().width());
  if (narrow == m_narrow) return;
  m_narrow = narrow;
  buildHeader();
}

// Brings the page in line with the log's state. The error is tested first, so a failed reload
// shows the failure text even if an older value is still there.
void ActivityLogSection::onLogChanged() {
  const auto& log = m_watcher->watch(authorActivityLogProvider);
  // A reload keeps the current list until the new one arrives.
  if (log.hasError()) {
    m_states->setCurrentIndex(0);
    findChild<BusyRing*>(QStringLiteral("activityLogSpinner"))->hide();
    m_stateText->setText(QStringLiteral("Could not load activity."));
    m_stateText->show();
    return;
  }
  if (!log.value) {
    m_states->setCurrentIndex(0);
    findChild<BusyRing*>(QStringLiteral("activityLogSpinner"))->show();
    m_stateText->hide();
    return;
  }
  // Takes a copy, so later searches and chip taps work on it without the provider. The present
  // query and filter are applied to the new log at once.
  m_all = *log.value;
  m_states->setCurrentIndex(1);
  _apply();
}

// Sets the search from code, also for the clear button, which passes an empty text.
void ActivityLogSection::setQuery(const QString& query) {
  m_query = query;
  // Setting an equal text would still move the cursor to the end, so it is skipped.
  if (m_search->text() != query) m_search->setText(query);
  _apply();
}

// There is at most one filter. With filter A, tapping A or "All" clears it, and tapping B replaces
// A by B.
void ActivityLogSection::tapChip(std::optional<EventComponent> component) {
  m_filter = component && m_filter != component ? component : std::nullopt;
  _apply();
}

// The one place where log, filter and query become visible rows; it has to run after a change to
// any of them.
void ActivityLogSection::_apply() {
  std::vector<ActivityLog> shown = filterActivityLog(m_all, m_filter, m_query);
  m_summary->setText(QStringLiteral("Showing %1 of %2 entries").arg(shown.size()).arg(m_all.size()));
  // Read before shown is moved into the model below, after which it no longer holds the rows.
  const bool none = shown.empty();
  // An empty log and a search without a match get different texts. While rows are shown the text
  // is cleared, because emptyText() reports it.
  m_empty->setText(!none                ? QString()
                   : m_all.empty()      ? QStringLiteral("No activity recorded yet.")
                                        : QStringLiteral("No results for the current search or filter."));
  static_cast<QStackedLayout*>(m_list->parentWidget()->layout())->setCurrentIndex(none ? 0 : 1);
  m_model->setEntries(std::move(shown));
  styleChips();
}

// Rewrites the text and look of each chip. It runs on every _apply, since both the counts and the
// selected chip can have changed.
void ActivityLogSection::styleChips() {
  const Theme& theme = themeOf(m_ref);
  std::map<int, std::size_t> counts;
  // Counts over the whole log, not over the rows shown, so the numbers stay put while the user
  // searches or filters.
  for (const ActivityLog& e : m_all) ++counts[int(e.component)];
  for (auto& [key, chip] : m_chips) {
    const std::optional<EventComponent> component = key < 0 ? std::nullopt : std::optional(EventComponent(key));
    // The lookup adds a 0 for a component without entries, so its chip shows 0.
    const std::size_t count = key < 0 ? m_all.size() : counts[key];
    // Both sides are optionals: with no filter set, the "All" chip is the one that matches.
    const bool selected = m_filter == component;
    const QColor color = chipColorOf(component);
    chip->setText(chipLabelOf(component) + QStringLiteral("  ") + QString::number(count));
    QColor tint = color;
    tint.setAlphaF(0.12f);
    chip->setIcon(selected ? materialIcon(QStringLiteral("circle"), color, 8) : QIcon());
    // The label and count of a selected chip in a darker shade of its colour, readable on its tint.
    chip->setToolButtonStyle(selected ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
    chip->setStyleSheet(selected ? QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %2; border-radius: 13px;"
                                                  " padding: 3px 10px; font-weight: 600; }")
                                       .arg(tint.name(QColor::HexArgb), color.darker(170).name())
                                 : QStringLiteral("QToolButton { background: white; color: %1; border: 1px solid rgba(0,0,0,0.1);"
                                                  " border-radius: 13px; padding: 3px 10px; }")
                                       .arg(theme.softInk.name()));
  }
}

QString ActivityLogSection::summaryText() const { return m_summary->text(); }
QString ActivityLogSection::emptyText() const { return m_empty->text(); }
// Throws std::out_of_range for a component that has no chip.
QString ActivityLogSection::chipText(std::optional<EventComponent> component) const {
  return m_chips.at(chipKey(component))->text();
}

}  // namespace qv
