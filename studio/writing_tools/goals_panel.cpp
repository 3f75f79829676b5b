/*
 * Shows an author's progress in figures: today's words, the manuscript, a deadline, a timed
 * writing sprint and the counts of the open chapter. Pure functions at the top turn numbers and
 * dates into texts, and the cards below feed them. The panel and the deadline card read their data
 * through watchers, so a change of the data draws them again, while the sprint card draws itself
 * from a timer that ticks once a second. The deadline is kept in the preferences under keys made
 * from the project's id. Dialogs run as coroutines, and code that touches a card after such a wait
 * first checks that the card still exists.
 */
#include "studio/writing_tools/goals_panel.h"
#include "platform/text/font_size.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/prefs/preferences.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "platform/text/number_text.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/entity/daily_goal_dialog.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/events/app_event.h"
#include "studio/events/manuscript_events.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/scene_word_count_overrides.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/writing_panels/writing_panel_looks.h"
#include "studio/writing_tools/scaled_panel_host.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace goals_panel_detail {
namespace {

// The leading FF in these two values is the opacity, which fromRgba reads from the top byte.
const QColor kReached = QColor::fromRgba(0xFF5C8A64);
const QColor kPassed = QColor::fromRgba(0xFFB88A3B);
// The figures' ink on the panel's dark cards.
const QColor kValueInk = QColor::fromRgb(0xF2EBDD);

// Uses the separators of the default locale, so 80000 becomes "80,000" in US English. The cast
// picks one overload of toString where std::int64_t is another type than qlonglong.
QString grouped(std::int64_t value) { return QLocale().toString(qlonglong(value)); }

// The range of 1000 lets a bar move in steps of a tenth of a percent; callers multiply a fraction
// from 0 to 1 by 1000 before they set it.
QProgressBar* thinBar(const Theme& theme, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 1000);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                    "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                         .arg(cssColor(QColor(Qt::white), 0.1), cssColor(theme.accent)));
  return bar;
}

// The panel's cards are dark: muted text is the mist itself, which still reads on them.
QString mutedStyle(const Theme& theme) { return QStringLiteral("color: %1;").arg(cssColor(theme.mist)); }


// The date picker of the deadline: a calendar limited to [first, last].
QCoro::Task<std::optional<QDate>> pickDate(Theme theme, QWidget* anchor, QDate initial, QDate first, QDate last) {
  // The theme is taken by value because a coroutine keeps its parameters across a wait, while a
  // reference could outlive what it refers to.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  auto* calendar = new QCalendarWidget(body);
  calendar->setObjectName(QStringLiteral("deadlineCalendar"));
  calendar->setMinimumDate(first);
  calendar->setMaximumDate(last);
  // An earlier deadline may already lie in the past; it is then raised to the first selectable
  // day. The clamp needs first to be no later than last.
  calendar->setSelectedDate(std::clamp(initial, first, last));
  column->addWidget(calendar);
  // Declared ahead of the buttons, whose handlers hold it by reference, and filled once the dialog
  // is built from them. The variable lives in the coroutine's frame, which stays in place while
  // the dialog is awaited.
  QPointer<QuorvantaDialog> dialog;
  auto* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [&dialog] {
    if (dialog) dialog->closeWithoutResult();
  }, false);
  auto* ok = QuorvantaDialog::actionButton(QStringLiteral("OK"), [&dialog, calendar] {
    if (dialog) dialog->closeWith(QVariant(calendar->selectedDate()));
  });
  ok->setObjectName(QStringLiteral("deadlineDateOk"));
  dialog = new QuorvantaDialog(theme, QStringLiteral("Target completion date"), body, std::vector<QWidget*>{cancel, ok}, 380);
  dialog->setObjectName(QStringLiteral("deadlineDateDialog"));
  const auto result = co_await showOverlayDialog(anchor, dialog);
  // Cancelling and dismissing end here as no date, as does a result that is not a date.
  if (!result || !result->canConvert<QDate>()) co_return std::nullopt;
  co_return result->toDate();
}

// The target of the deadline: a whole number typed by the author, none for anything else.
QCoro::Task<std::optional<std::int64_t>> askTarget(Theme theme, QWidget* anchor, std::int64_t initial) {
  auto* field = new QLineEdit;
  field->setObjectName(QStringLiteral("deadlineTargetField"));
  QuorvantaDialog::inputDecoration(theme, field, QStringLiteral("Target word count"), QStringLiteral("e.g. 80000"));
  field->setText(QString::number(initial));
  QPointer<QuorvantaDialog> dialog;
  auto save = [&dialog, field] {
    if (!dialog) return;
    bool ok = false;
    // The whole trimmed text must be a number: "80000" passes, while "80,000" and "80 words" do
    // not. Text that fails closes the dialog with an invalid value, which becomes no target below.
    // Zero and negative numbers do pass and are left to the caller to refuse.
    const qlonglong value = field->text().trimmed().toLongLong(&ok);
    dialog->closeWith(ok ? QVariant(value) : QVariant());
  };
  auto* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [&dialog] {
    if (dialog) dialog->closeWithoutResult();
  }, false);
  auto* saveButton = QuorvantaDialog::actionButton(QStringLiteral("Save"), save);
  saveButton->setObjectName(QStringLiteral("deadlineTargetSave"));
  // Enter in the field runs the same handler as the Save button.
  QObject::connect(field, &QLineEdit::returnPressed, field, save);
  dialog = new QuorvantaDialog(theme, QStringLiteral("Target word count"), field, std::vector<QWidget*>{cancel, saveButton}, 360);
  dialog->setObjectName(QStringLiteral("deadlineTargetDialog"));
  field->setFocus();
  const auto result = co_await showOverlayDialog(anchor, dialog);
  if (!result || !result->isValid()) co_return std::nullopt;
  co_return result->toLongLong();
}

}  // namespace
}  // namespace goals_panel_detail

// ---- pure parts ----

DeadlineSummary summarizeDeadline(const QDate& deadline, std::int64_t target, std::int64_t written, const QDate& today) {
  using namespace goals_panel_detail;
  // Words beyond the target do not make the remainder negative: 52,000 written of 50,000 leaves 0.
  const std::int64_t remaining = std::max<std::int64_t>(0, target - written);
  // Calendar days, so a day that is 23 or 25 hours long (a clock change) still counts as one.
  const std::int64_t days = today.daysTo(deadline);
  DeadlineSummary summary;
  // The target is tested before the date, so a finished manuscript reads as reached even after its
  // deadline has passed.
  if (remaining == 0) {
    summary.headline = QStringLiteral("Target reached! 🎉");
    summary.tone = DeadlineTone::reached;
  } else if (days < 0) {
    summary.headline = QStringLiteral("Deadline passed");
    summary.tone = DeadlineTone::passed;
  } else {
    // Division rounded up, so that keeping the pace is enough: 1000 words in 3 days gives (1000 +
    // 3 - 1) / 3 = 334 a day, and three such days make 1002. On the deadline itself the days are 0
    // and count as 1, which asks for the whole remainder today and avoids a division by zero.
    const std::int64_t perDay = (remaining + std::max<std::int64_t>(days, 1) - 1) / std::max<std::int64_t>(days, 1);
    summary.headline = QString::number(perDay) + QStringLiteral(" words/day to finish");
    summary.tone = DeadlineTone::pace;
  }
  // A passed deadline shows 0 days left and not a negative number, while the words still to go
  // stay visible.
  summary.line = deadline.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" · ") +
                 QString::number(std::max<std::int64_t>(days, 0)) + QStringLiteral(" days left · ") + grouped(remaining) +
                 QStringLiteral(" words to go");
  return summary;
}

// Reckons with 250 words a minute: 249 words still give "Less than 1 min", as do none at all, and
// 375 make one and a half minutes.
QString readingTimeText(std::int64_t words) {
  const double minutes = double(words) / 250.0;
  if (minutes < 1) return QStringLiteral("Less than 1 min");
  return formatDouble(minutes) + QStringLiteral(" min");
}

// Part seconds are cut off, so 61,999 ms gives "01:01" and the last 999 ms already read "00:00".
// Negative time counts as zero. The width of 2 is a minimum, so 100 minutes would show as
// "100:00".
QString sprintClockText(std::int64_t remainingMillis) {
  const std::int64_t seconds = std::max<std::int64_t>(0, remainingMillis) / 1000;
  return QStringLiteral("%1:%2")
      .arg(seconds / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Loading, saving and clearing all build their keys here; a changed prefix would leave deadlines
// already stored unfound.
QString deadlineDateKey(const QString& scope) { return QStringLiteral("deadline_date_") + scope; }
QString deadlineTargetKey(const QString& scope) { return QStringLiteral("deadline_target_") + scope; }

// ---- StatCard ----

StatCard::StatCard(std::shared_ptr<state::Ref> ref, const QString& title, QWidget* parent)
    : QFrame(parent), m_ref(std::move(ref)) {
  using namespace goals_panel_detail;
  setObjectName(QStringLiteral("statCard"));
  _cardDecoration(themeOf(m_ref), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(4);
  auto* top = new QHBoxLayout;
  auto* titleLabel = plainLabel(title, this, QStringLiteral("statCardTitle"));
  titleLabel->setStyleSheet(mutedStyle(themeOf(m_ref)));
  top->addWidget(titleLabel, 1);
  // The title row must stay the first item of the card's layout: setSettingsAction looks it up at
  // index 0 to add its button.
  column->addLayout(top);
  m_value = plainLabel(QString(), this, QStringLiteral("statCardValue"));
  // Light ink at twice the text's size, set in the label's own style sheet: the studio's sheet would
  // give it the dark ink and the size of text on a page.
  m_value->ensurePolished();
  // The pixel size is -1 for a font set in points, and the style sheet wants pixels, so points are
  // converted: 20 pt at 96 dpi gives 20 * 96 / 72, rounded to 27 px.
  const QFont big = scaledFont(m_value->font(), 2.0);
  m_value->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 900;")
                             .arg(cssColor(kValueInk))
                             .arg(qRound(big.pixelSize() > 0 ? big.pixelSize() : big.pointSizeF() * logicalDpiY() / 72.0)));
  column->addWidget(m_value);
  m_caption = plainLabel(QString(), this, QStringLiteral("statCardCaption"));
  m_caption->setStyleSheet(mutedStyle(themeOf(m_ref)));
  column->addWidget(m_caption);
  m_bar = thinBar(themeOf(m_ref), this);
  column->addWidget(m_bar);
}

void StatCard::setFigures(const QString& value, const QString& caption, double progress) {
  m_value->setText(value);
  m_caption->setText(caption);
  // Progress past the goal fills the bar and no more: 1200 of 1000 words gives 1.2, held at 1.0,
  // while the texts keep the true figures.
  m_progress = std::clamp(progress, 0.0, 1.0);
  m_bar->setValue(int(std::lround(m_progress * 1000)));
}

void StatCard::setSettingsAction(std::function<void()> action) {
  const Theme& theme = themeOf(m_ref);
  // The button is made on the first call and kept, because the panel calls this method again
  // whenever it draws today's figures.
  if (!m_settings) {
    m_settings = new QToolButton(this);
    m_settings->setObjectName(QStringLiteral("statCardSettings"));
    m_settings->setToolTip(QStringLiteral("Daily goal settings"));
    m_settings->setAutoRaise(true);
    m_settings->setIcon(materialIcon(QStringLiteral("settings"), theme.mist, 16, IconStyle::outlined));
    // The casts rely on the layouts built in the constructor: a vertical one whose first item is
    // the horizontal title row.
    static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout())->addWidget(m_settings);
  }
  // Without dropping the earlier connection, a click would run the action of each former call as
  // well as the newest.
  disconnect(m_settings, nullptr, this, nullptr);
  connect(m_settings, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
}

QString StatCard::value() const { return m_value->text(); }
QString StatCard::caption() const { return m_caption->text(); }

// ---- DeadlineCard ----

DeadlineCard::DeadlineCard(state::Ref& ref, QWidget* parent) : QWidget(parent), m_ref(ref.shared_from_this()) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("deadlineCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The card has two faces, this button and the summary frame below; render shows one of them at a
  // time. The button and the summary's pencil both start _edit.
  m_set = new QPushButton(materialIcon(QStringLiteral("calendar_today"), theme.mist, 16, IconStyle::round),
                          QStringLiteral("Set a deadline"), this);
  m_set->setObjectName(QStringLiteral("setDeadlineButton"));
  m_set->setProperty("actionKind", QStringLiteral("outlined"));
  connect(m_set, &QPushButton::clicked, this, [this] { startUserAction(this, QStringLiteral("setting a deadline"), _edit()); });
  column->addWidget(m_set);

  auto* summary = new QFrame(this);
  summary->setObjectName(QStringLiteral("deadlineSummary"));
  _cardDecoration(themeOf(m_ref), summary);
  m_summary = summary;
  auto* inner = new QVBoxLayout(summary);
  inner->setContentsMargins(16, 12, 10, 12);
  auto* top = new QHBoxLayout;
  m_headline = plainLabel(QString(), summary, QStringLiteral("deadlineHeadline"));
  QFont bold = m_headline->font();
  bold.setBold(true);
  m_headline->setFont(bold);
  m_headline->setWordWrap(true);
  top->addWidget(m_headline, 1);
  m_editButton = new QToolButton(summary);
  m_editButton->setObjectName(QStringLiteral("deadlineEdit"));
  m_editButton->setToolTip(QStringLiteral("Edit deadline"));
  m_editButton->setAutoRaise(true);
  m_editButton->setIcon(materialIcon(QStringLiteral("edit"), theme.mist, 16, IconStyle::round));
  connect(m_editButton, &QToolButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("setting a deadline"), _edit()); });
  top->addWidget(m_editButton);
  m_clearButton = new QToolButton(summary);
  m_clearButton->setObjectName(QStringLiteral("deadlineClear"));
  m_clearButton->setToolTip(QStringLiteral("Remove deadline"));
  m_clearButton->setAutoRaise(true);
  m_clearButton->setIcon(materialIcon(QStringLiteral("close"), theme.mist, 16, IconStyle::round));
  connect(m_clearButton, &QToolButton::clicked, this, [this] { _clear(); });
  top->addWidget(m_clearButton);
  inner->addLayout(top);
  m_line = plainLabel(QString(), summary, QStringLiteral("deadlineLine"));
  m_line->setWordWrap(true);
  m_line->setStyleSheet(goals_panel_detail::mutedStyle(themeOf(m_ref)));
  inner->addWidget(m_line);
  column->addWidget(summary);

  // The watcher and the widgets must all exist by now, since _load ends by rendering.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  _load();
}

DeadlineCard::~DeadlineCard() = default;

// With no project loaded the deadline goes under a common "global" scope. The scope is worked out
// anew at each call.
QString DeadlineCard::scope() const {
  const auto& loaded = m_ref->read(initialLoadProvider);
  if (loaded.value && *loaded.value) return (*loaded.value)->id.toString();
  return QStringLiteral("global");
}

// The day is taken in local time, so the count of days turns at the author's own midnight.
QDate DeadlineCard::today() const { return m_ref->read(clockProvider)->now().toDateTime().toLocalTime().date(); }

void DeadlineCard::_load() {
  Preferences* prefs = m_ref->read(preferencesProvider);
  // Both halves are emptied first. Without preferences, or with a date that cannot be parsed or a
  // target that is not positive, the missing half stays empty and the card offers to set a
  // deadline.
  m_deadline.reset();
  m_targetWords.reset();
  if (prefs) {
    const QString key = scope();
    if (const auto text = prefs->getString(deadlineDateKey(key))) {
      // The form with milliseconds is the one _edit writes; plain ISO text is accepted as well.
      QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
      if (!parsed.isValid()) parsed = QDateTime::fromString(*text, Qt::ISODate);
      if (parsed.isValid()) m_deadline = parsed.date();
    }
    if (const auto target = prefs->getInt(deadlineTargetKey(key)); target && *target > 0) m_targetWords = *target;
  }
  // Has to be set before the call to render, which hides both faces of the card until then.
  m_deadlineLoaded = true;
  render();
}

void DeadlineCard::render() {
  const Theme& theme = themeOf(m_ref);
  using namespace goals_panel_detail;
  const bool ready = m_deadlineLoaded;
  // A date without a target, or a target without a date, counts as no deadline.
  const bool both = m_deadline && m_targetWords;
  m_set->setVisible(ready && !both);
  m_summary->setVisible(ready && both);
  // Leaving here means that the word count is first watched when there is a deadline to measure it
  // against.
  if (!ready || !both) return;
  const auto& counts = m_watcher->watch(projectWordCountProvider);
  // While no count is available the card reckons with 0 words written.
  const std::int64_t written = counts.value ? counts.value->first : 0;
  const DeadlineSummary summary = summarizeDeadline(*m_deadline, *m_targetWords, written, today());
  m_headline->setText(summary.headline);
  const QColor tone = summary.tone == DeadlineTone::reached  ? kReached
                      : summary.tone == DeadlineTone::passed ? kPassed
                                                             : theme.accent;
  m_headline->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(tone)));
  m_line->setText(summary.line);
}

QCoro::Task<void> DeadlineCard::_edit() {
  using namespace goals_panel_detail;
  // The card can be destroyed while a dialog is open, for instance when the panel closes. The
  // guard is therefore tested after each wait before a member is used.
  QPointer<DeadlineCard> self(this);
  const QDate now = today();
  const QDate initial = m_deadline ? *m_deadline : now.addDays(30);
  // A new deadline starts at 30 days from today, and the choice runs from today to 1825 days
  // ahead.
  const std::optional<QDate> picked = co_await pickDate(themeOf(m_ref), panelAnchorWindow(this), initial, now, now.addDays(1825));
  if (!picked || !self) co_return;
  // The suggested target is the one of the present deadline, else the project's own target, else
  // 50,000.
  std::int64_t fallback = 50000;
  if (m_targetWords) {
    fallback = *m_targetWords;
  } else if (const auto& counts = m_ref->read(projectWordCountProvider); counts.value) {
    fallback = counts.value->second;
  }
  const std::optional<std::int64_t> target = co_await askTarget(themeOf(m_ref), panelAnchorWindow(this), fallback);
  // The target is stored as an int, so larger numbers are refused before the cast further down.
  // Refusing or cancelling here leaves the former deadline whole, because the picked date has not
  // been stored yet.
  if (!self || !target || *target <= 0 || *target > std::numeric_limits<int>::max()) co_return;
  Preferences* prefs = m_ref->read(preferencesProvider);
  if (!prefs) co_return;
  const QString key = scope();
  // Midnight without a time zone, so that _load gets the same calendar day back.
  prefs->setString(deadlineDateKey(key), QDateTime(*picked, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
  prefs->setInt(deadlineTargetKey(key), int(*target));
  m_deadline = *picked;
  m_targetWords = *target;
  render();
}

void DeadlineCard::_clear() {
  if (Preferences* prefs = m_ref->read(preferencesProvider)) {
    const QString key = scope();
    // An exception from the preferences ends here, so the card goes on to empty itself and show
    // its button again.
    try {
      prefs->remove(deadlineDateKey(key));
      prefs->remove(deadlineTargetKey(key));
    } catch (...) {
    }
  }
  m_deadline.reset();
  m_targetWords.reset();
  render();
}

// ---- SprintCard ----

SprintCard::SprintCard(state::Ref& ref, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_clock(ref.read(clockProvider)) {
  setObjectName(QStringLiteral("sprintCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("sprintCardFrame"));
  _cardDecoration(themeOf(m_ref), card);
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(8);
  m_chipRow = new QWidget(card);
  auto* chips = new QHBoxLayout(m_chipRow);
  chips->setContentsMargins(0, 0, 0, 0);
  // These are the lengths that chip() can find; it returns null for any other number of minutes.
  for (int minutes : {5, 10, 15, 25}) {
    auto* chip = new QPushButton(QString::number(minutes) + QStringLiteral("m"), m_chipRow);
    chip->setObjectName(QStringLiteral("sprintChip%1").arg(minutes));
    chip->setCheckable(true);
    chip->setProperty("minutes", minutes);
    // The four share the card's width, never widening the panel past its column (with a scroll bar
    // beside it, the panel's content has less than its 320 px).
    chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    chip->setStyleSheet(QStringLiteral("QPushButton { padding-left: 4px; padding-right: 4px; }"));
    connect(chip, &QPushButton::clicked, this, [this, minutes] { selectMinutes(minutes); });
    chips->addWidget(chip);
    m_chips.push_back(chip);
  }
  column->addWidget(m_chipRow);
  auto* mainRow = new QHBoxLayout;
  m_trophy = new QLabel(card);
  m_trophy->setPixmap(materialIconPixmap(QStringLiteral("emoji_events"), QColor::fromRgba(0xFFE0B64A), 20, IconStyle::round));
  mainRow->addWidget(m_trophy);
  m_main = plainLabel(QString(), card, QStringLiteral("sprintMainLine"));
  m_main->setWordWrap(true);
  mainRow->addWidget(m_main, 1);
  m_words = plainLabel(QString(), card, QStringLiteral("sprintWords"));
  mainRow->addWidget(m_words);
  column->addLayout(mainRow);
  m_bar = goals_panel_detail::thinBar(themeOf(m_ref), card);
  column->addWidget(m_bar);
  m_button = new QPushButton(card);
  m_button->setObjectName(QStringLiteral("sprintButton"));
  // One button serves both ways, so the state is asked at the moment of the click.
  connect(m_button, &QPushButton::clicked, this, [this] {
    if (running()) {
      _cancel();
    } else {
      _start();
    }
  });
  column->addWidget(m_button);
  render();
}

// Leaving the panel discards a running sprint: its timer ends with the card.
SprintCard::~SprintCard() = default;

QPushButton* SprintCard::chip(int minutes) const {
  for (QPushButton* chip : m_chips)
    if (chip->property("minutes").toInt() == minutes) return chip;
  return nullptr;
}

void SprintCard::selectMinutes(int minutes) {
  // The length is fixed during a sprint, because the progress and the completion event are both
  // worked out from it.
  if (running()) return;
  m_sprintMinutes = minutes;
  m_sprintCompleted = false;
  // A click toggles a checkable button by itself, so pressing the selected chip would uncheck it;
  // the render sets the marks right again.
  render();
}

// Read without watching: the sprint's figure follows the timer and not each change of the count.
std::int64_t SprintCard::_currentWords() const {
  const auto& counts = m_ref->read(projectWordCountProvider);
  return counts.value ? counts.value->first : 0;
}

// With no end set this is the full chosen length, 900,000 ms for 15 minutes, which is what the
// idle clock shows.
std::int64_t SprintCard::_remainingMillis() const {
  if (!m_sprintEndsAt) return std::int64_t(m_sprintMinutes) * 60'000;
  // Measured against the monotonic clock, so setting the system time neither shortens nor
  // stretches a sprint.
  return std::max<std::int64_t>(0, *m_sprintEndsAt - m_clock->monotonicMillis());
}

void SprintCard::_start() {
  // The count at the start is the baseline from which the sprint's words are measured.
  m_sprintStartWords = _currentWords();
  m_sprintCompleted = false;
  m_sprintWords = 0;
  // The end is a fixed moment and ticks are not counted, so a late tick does not prolong the
  // sprint.
  m_sprintEndsAt = m_clock->monotonicMillis() + std::int64_t(m_sprintMinutes) * 60'000;
  m_sprintTimer = m_clock->repeating(std::chrono::seconds(1), [this] { _tick(); });
  render();
}

void SprintCard::_tick() {
  // Deleting more than was written gives 0: from 1200 at the start to 1150 now would otherwise be
  // -50.
  m_sprintWords = std::max<std::int64_t>(0, _currentWords() - m_sprintStartWords);
  // Drawn before the end is tested, so the clock shows 00:00 before the card turns to its result.
  render();
  if (_remainingMillis() == 0) _complete();
}

void SprintCard::_complete() {
  // Stops the ticks first, so a sprint completes once.
  m_sprintTimer.reset();
  const std::int64_t words = std::max<std::int64_t>(0, _currentWords() - m_sprintStartWords);
  m_sprintEndsAt.reset();
  m_sprintCompleted = true;
  m_sprintWords = words;
  render();
  // Fired last, when the card has settled into its finished state, and for a sprint of 0 words
  // too. The event carries an int, hence the upper bound.
  AppEvent::fire(*m_ref, std::make_shared<SprintCompletedEvent>(m_sprintMinutes, int(std::min<std::int64_t>(words, std::numeric_limits<int>::max()))));
}

// A stopped sprint fires no event and shows no result; the clock returns to the chosen length. The
// words counted so far are not shown again, since _start sets them back to 0.
void SprintCard::_cancel() {
  m_sprintTimer.reset();
  m_sprintEndsAt.reset();
  m_sprintCompleted = false;
  render();
}

QString SprintCard::mainLine() const { return m_main->text(); }
// Asks for the label's own hidden flag, so the text is also given while the panel itself is not on
// screen.
QString SprintCard::wordsText() const { return m_words->isHidden() ? QString() : m_words->text(); }

double SprintCard::progress() const {
  if (!running()) return 0;
  const double total = double(m_sprintMinutes) * 60.0;
  // The integer division cuts to whole seconds, so the bar moves in step with the clock: in a 5
  // minute sprint 225,500 ms left count as 225 s, and 1 - 225 / 300 gives 0.25.
  return std::clamp(1.0 - double(_remainingMillis() / 1000) / total, 0.0, 1.0);
}

void SprintCard::render() {
  const Theme& theme = themeOf(m_ref);
  const bool isRunning = running();
  m_chipRow->setVisible(!isRunning);
  // After completion no chip is marked, and the length of the finished sprint stands in the result
  // line instead. Choosing a chip then clears the result.
  for (QPushButton* chip : m_chips) chip->setChecked(chip->property("minutes").toInt() == m_sprintMinutes && !m_sprintCompleted);
  m_trophy->setVisible(m_sprintCompleted && !isRunning);
  if (m_sprintCompleted && !isRunning) {
    m_main->setText(QStringLiteral("Sprint done — %1 words in %2 min!").arg(m_sprintWords).arg(m_sprintMinutes));
    m_main->setStyleSheet(QString());
  } else {
    m_main->setText(sprintClockText(_remainingMillis()));
    QFont f = m_main->font();
    f.setPointSizeF(std::max(f.pointSizeF(), 10.0));
    m_main->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: 700;")
                              .arg(cssColor(isRunning ? theme.accent : theme.mist)));
  }
  m_words->setVisible(isRunning);
  m_words->setText(QString::number(m_sprintWords) + QStringLiteral(" words"));
  m_bar->setVisible(isRunning);
  m_bar->setValue(int(std::lround(progress() * 1000)));
  if (isRunning) {
    m_button->setText(QStringLiteral("Stop"));
    m_button->setIcon(materialIcon(QStringLiteral("stop"), theme.mist, 16, IconStyle::round));
    m_button->setProperty("actionKind", QStringLiteral("outlined"));
  } else {
    m_button->setText(m_sprintCompleted ? QStringLiteral("Start another") : QStringLiteral("Start sprint"));
    m_button->setIcon(materialIcon(QStringLiteral("play_arrow"), Qt::white, 16, IconStyle::round));
    m_button->setProperty("actionKind", QStringLiteral("primary"));
  }
}

// ---- GoalsPanel ----

GoalsPanel::GoalsPanel(state::Ref& ref, std::optional<Chapter> chapter, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_chapter(std::move(chapter)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("goalsPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  outer->addWidget(scroll);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  scroll->setWidget(body);

  // A spinner and its card share one place in the column; render switches them by the state of the
  // data.
  m_todaySpinner = new BusyRing(theme.accent, 24, 2.5, body);
  column->addWidget(m_todaySpinner, 0, Qt::AlignHCenter);
  m_today = new StatCard(m_ref, QStringLiteral("Today"), body);
  m_today->setObjectName(QStringLiteral("todayCard"));
  _cardDecoration(theme, m_today);
  column->addWidget(m_today);
  m_manuscriptSpinner = new BusyRing(theme.accent, 24, 2.5, body);
  column->addWidget(m_manuscriptSpinner, 0, Qt::AlignHCenter);
  m_manuscript = new StatCard(m_ref, QStringLiteral("Manuscript"), body);
  m_manuscript->setObjectName(QStringLiteral("manuscriptCard"));
  _cardDecoration(theme, m_manuscript);
  column->addWidget(m_manuscript);

  column->addWidget(new SectionLabel(themeOf(m_ref), QStringLiteral("Deadline"), body));
  m_deadline = new DeadlineCard(ref, body);
  column->addWidget(m_deadline);
  column->addWidget(new SectionLabel(themeOf(m_ref), QStringLiteral("Writing Sprint"), body));
  m_sprint = new SprintCard(ref, body);
  column->addWidget(m_sprint);
  column->addWidget(new SectionLabel(themeOf(m_ref), QStringLiteral("Chapter Stats"), body));
  // The label comes back through the reference, so that render can fill it. Its object name is
  // built from the caption, such as "metric:Words".
  auto metricRow = [&](const QString& label, QLabel*& value) {
    auto* row = new QFrame(body);
    row->setObjectName(QStringLiteral("metricRow"));
    row->setStyleSheet(QStringLiteral("QFrame#metricRow { border-bottom: 1px solid %1; }").arg(cssColor(QColor(Qt::white), 0.08)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    auto* name = plainLabel(label, row);
    name->setStyleSheet(goals_panel_detail::mutedStyle(themeOf(m_ref)));
    line->addWidget(name, 1);
    value = plainLabel(QString(), row);
    value->setObjectName(QStringLiteral("metric:") + label);
    value->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(cssColor(goals_panel_detail::kValueInk)));
    line->addWidget(value);
    column->addWidget(row);
  };
  metricRow(QStringLiteral("Words"), m_words);
  metricRow(QStringLiteral("Characters"), m_characters);
  metricRow(QStringLiteral("Reading time"), m_reading);
  column->addStretch(1);

  // The watcher comes after all the widgets, because render fills them and reads the providers
  // through it.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

// Without a chapter the counts show 0 and the reading time "Less than 1 min".
void GoalsPanel::setChapter(std::optional<Chapter> chapter) {
  m_chapter = std::move(chapter);
  render();
}

// The labels must match the captions given to metricRow in the constructor; any other label gives
// an empty string.
QString GoalsPanel::metric(const QString& label) const {
  if (label == QLatin1String("Words")) return m_words->text();
  if (label == QLatin1String("Characters")) return m_characters->text();
  if (label == QLatin1String("Reading time")) return m_reading->text();
  return {};
}

void GoalsPanel::render() {
  using namespace goals_panel_detail;
  const auto& goal = m_watcher->watch(authorDailyWordGoalProvider);
  m_todaySpinner->setVisible(goal.isLoading());
  m_today->setVisible(goal.hasData());
  if (goal.hasData()) {
    // The data can be present and still hold no goal; the card then shows 0 of 0 words.
    const std::optional<AuthorWordGoal>& record = *goal.value;
    const std::int64_t current = record ? record->currentWordCount.value_or(0) : 0;
    const std::int64_t target = record ? record->targetWordCount.value_or(0) : 0;
    // The division needs a target of at least 1, and the bar stays empty without one. With 250 of
    // 1000 words the progress is 0.25.
    m_today->setFigures(QString::number(current), QStringLiteral("of ") + grouped(target) + QStringLiteral(" words written"),
                        target >= 1 ? double(current) / double(target) : 0.0);
    // Set anew at each render, so the dialog opens with the target now on the card and not with
    // the one from the first drawing.
    m_today->setSettingsAction([this, target] {
      startUserAction(this, QStringLiteral("opening the daily goal"), openGoalSettings(target));
    });
  }
  const auto& counts = m_watcher->watch(projectWordCountProvider);
  m_manuscriptSpinner->setVisible(counts.isLoading());
  m_manuscript->setVisible(counts.hasData());
  if (counts.hasData()) {
    // The pair holds the words written first and the manuscript's target second.
    const auto [words, target] = *counts.value;
    m_manuscript->setFigures(grouped(words), QStringLiteral("of ") + grouped(target) + QStringLiteral(" words"),
                             target >= 1 ? double(words) / double(target) : 0.0);
  }
  // The chapter's scenes count as the editors last counted them, so the figure moves as the author
  // types and matches the editor's status bar and the title bar.
  const SceneWordCounts& live = m_watcher->watch(sceneWordCountOverridesProvider);
  // The chapter's stored totals serve when its scenes are not at hand.
  std::int64_t chapterWords = m_chapter ? m_chapter->wordCount : 0;
  std::int64_t chapterCharacters = m_chapter ? m_chapter->characterCount.value_or(0) : 0;
  // Once there is a scene list the stored totals are set aside, even if the list is empty. Two
  // scenes stored with 300 and 500 words, the first now counted live at 320, make 820.
  if (m_chapter && m_chapter->scenes) {
    chapterWords = 0;
    chapterCharacters = 0;
    for (const Scene& scene : *m_chapter->scenes) {
      chapterWords += live.of(scene.id).value_or(scene.wordCount);
      chapterCharacters += live.charactersOf(scene.id).value_or(scene.characterCount.value_or(0));
    }
  }
  m_words->setText(grouped(chapterWords));
  m_characters->setText(grouped(chapterCharacters));
  m_reading->setText(readingTimeText(chapterWords));
}

QCoro::Task<void> GoalsPanel::openGoalSettings(std::int64_t current) {
  QPointer<GoalsPanel> self(this);
  // An own share of the state outlives the panel, so a goal stored after the panel has closed
  // still refreshes the provider. No member is used after the wait.
  std::shared_ptr<state::Ref> ref = m_ref;
  const std::optional<bool> stored = co_await DailyGoalSettingsDialog::show(panelAnchorWindow(this), *ref, current);
  // Invalidating makes the goal load again, and the watcher then redraws an open panel. A
  // cancelled dialog changes nothing.
  if (stored && *stored) ref->invalidate(authorDailyWordGoalProvider);
}

}  // namespace qv
