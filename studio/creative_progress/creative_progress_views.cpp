/*
 * Shows a document's progress and lets the author edit its targets. The compact card and the goals
 * panel each keep a copy of the snapshot and open the same dialog through editCreativeTargets,
 * which waits for the result and hands it to the owner's callback. Neither view changes its own
 * numbers after a save: the panel waits for setSnapshot, and the card has to be replaced by a new
 * one. The panel also watches the daily word goal itself and rebuilds its whole body on every
 * change.
 */
#include "studio/creative_progress/creative_progress_views.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "platform/state/shared_ref.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/entity/daily_goal_dialog.h"
#include "studio/components/quest_level_card.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

namespace qv {

namespace {

// Groups digits by the default locale, so 12500 reads "12,500" in US English. The goals panel uses
// it; the compact card shows plain digits.
QString grouped(std::int64_t value) { return QLocale().toString(qlonglong(value)); }

QToolButton* iconButton(const Theme& theme, const QString& icon, const QString& tooltip, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setIcon(materialIcon(icon, theme.softInk, 16, IconStyle::outlined));
  return b;
}

// Only a result of true invalidates the goal, which makes a watching panel load it again; any
// other outcome leaves the shown goal alone. The anchor is a QPointer because the widget may be
// gone by the time the task runs.
QCoro::Task<void> editDailyGoal(QPointer<QWidget> anchor, state::SharedRef ref, std::int64_t current) {
  if (!anchor) co_return;
  const std::optional<bool> stored = co_await DailyGoalSettingsDialog::show(anchor, ref, current);
  if (stored && *stored) ref->invalidate(authorDailyWordGoalProvider);
}

// What statCard draws. An empty onGear leaves the gear button out, and an empty extra leaves out
// the last line.
struct StatCardParts {
  QString title;
  QString value;
  QString subtitle;
  std::optional<double> fraction;  // none: an empty bar
  QString extra;
  std::function<void()> onGear;
  QString gearName;
  QString gearTooltip;
};

// A rounded panel: title (and gear), large value, subtitle, bar and an optional extra line. An empty
// title draws the loading placeholder.
QWidget* statCard(const Theme& theme, const StatCardParts& parts, const QString& name, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(name);
  QColor ground = theme.interfaceSecondary;
  // The rule names this one object because QLabel is a QFrame too: a bare QFrame selector would
  // give each label in the card its own border and background.
  card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid rgba(255,255,255,0.08); border-radius: 14px; }")
                          .arg(name, ground.name()));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(6);
  if (parts.title.isEmpty()) {
    // Without a fixed height the placeholder would shrink to the ring and its margins.
    card->setFixedHeight(132);
    auto* ring = new BusyRing(QApplication::palette().color(QPalette::Highlight), 22, 2.5, card);
    ring->setObjectName(QStringLiteral("creativeGoalsLoading"));
    column->addWidget(ring, 0, Qt::AlignCenter);
    return card;
  }
  const QString muted = QStringLiteral("color: %1;").arg(theme.softInk.name());
  auto* top = new QHBoxLayout;
  top->addWidget(plainLabel(parts.title, card, QStringLiteral("statTitle"), muted + QStringLiteral(" font-size: 12px;")), 1);
  if (parts.onGear) {
    auto* gear = iconButton(theme, QStringLiteral("settings"), parts.gearTooltip, parts.gearName, card);
    // The connection keeps its own copy of the action, so `parts` may be a local of the caller.
    // With the card as context the connection ends when the card is deleted.
    QObject::connect(gear, &QToolButton::clicked, card, parts.onGear);
    top->addWidget(gear);
  }
  column->addLayout(top);
  column->addWidget(plainLabel(parts.value, card, QStringLiteral("statValue"), QStringLiteral("font-size: 28px; font-weight: 800;")));
  column->addWidget(plainLabel(parts.subtitle, card, QStringLiteral("statSubtitle"), muted));
  auto* bar = new QuestProgressBar(QApplication::palette().color(QPalette::Highlight), QColor(0, 0, 0, 20), 8, card);
  bar->setObjectName(QStringLiteral("statBar"));
  bar->setFraction(parts.fraction.value_or(0.0));
  column->addWidget(bar);
  if (!parts.extra.isEmpty()) column->addWidget(plainLabel(parts.extra, card, QStringLiteral("statExtra"), muted));
  return card;
}

}  // namespace

QString creativeUnitWord(CreativeUnitKind kind) {
  return kind == CreativeUnitKind::panels ? QStringLiteral("panels") : QStringLiteral("pages");
}

// Works on a cleaned copy of the text: " 1,250 " is trimmed to "1,250", loses its comma and is
// read as 1250. The dialog treats an unreadable text like an empty one, so both clear the target.
std::optional<std::int64_t> readCreativeTarget(const QString& text) {
  QString digits = text.trimmed();
  // "1,000" and "1 000" are a thousand, not an unreadable text that would clear the target.
  digits.remove(QLatin1Char(','));
  digits.remove(QLatin1Char(' '));
  // The no-break space and the narrow no-break space, which some locales put between groups of
  // digits; trimmed() takes them off the ends only.
  digits.remove(QChar(0x00A0));
  digits.remove(QChar(0x202F));
  if (digits.isEmpty()) return std::nullopt;
  const QByteArray latin = digits.toLatin1();
  // toLatin1 may drop a character outside Latin-1 or turn it into a question mark. A dropped one
  // shows up here as a shorter text, a question mark is refused by the parse below.
  if (latin.size() != digits.size()) return std::nullopt;
  const char* first = latin.constData();
  const char* last = first + latin.size();
  // std::from_chars accepts a minus but no plus, so one leading plus is skipped by hand: "+500"
  // gives 500, while "+" and "++5" give none.
  if (*first == '+') ++first;
  if (first == last || (*first == '+' || (*first == '-' && first + 1 == last))) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole text has to be a number within 64 bits: "12a" stops at the "a" and gives none, and
  // so does 9223372036854775808, one above the largest value.
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

// Fills the fields from the snapshot. m_result is shared so that ask() can still read it when the
// dialog is gone.
CreativeProgressTargetsDialog::CreativeProgressTargetsDialog(const Theme& theme, const CreativeProgressSnapshot& snapshot,
                                                             QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Progress targets"), new QWidget, std::nullopt, 420, parent),
      m_unitKind(snapshot.unitKind),
      m_result(std::make_shared<std::optional<CreativeTargetValues>>()) {
  setObjectName(QStringLiteral("creativeProgressTargetsDialog"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const auto numberField = [this](const std::optional<std::int64_t>& value, const QString& key) {
    auto* field = new QLineEdit(content());
    field->setObjectName(key);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Written without digit grouping, and left empty for no target, so saving an untouched field
    // gives back the same value.
    field->setText(value ? QString::number(*value) : QString());
    return field;
  };
  column->addWidget(new QLabel(QStringLiteral("Word target"), content()));
  m_word = numberField(snapshot.wordTarget, QStringLiteral("creative-progress-word-target"));
  QuorvantaDialog::inputDecoration(theme, m_word, QStringLiteral("Word target"));
  column->addWidget(m_word);
  // Other documents get no choice of unit: m_kind stays null and values() returns the snapshot's
  // unit kind unchanged.
  if (snapshot.documentType == CreativeDocumentType::comicBook) {
    column->addWidget(new QLabel(QStringLiteral("Unit"), content()));
    m_kind = new QComboBox(content());
    m_kind->setObjectName(QStringLiteral("creative-progress-unit-kind"));
    m_kind->addItem(QStringLiteral("Pages"));
    m_kind->addItem(QStringLiteral("Panels"));
    // Set before the signal is connected. Otherwise choosing "Panels" here would call setUnitKind
    // while m_unitLabel and m_unit do not exist yet.
    m_kind->setCurrentIndex(m_unitKind == CreativeUnitKind::panels ? 1 : 0);
    connect(m_kind, &QComboBox::currentIndexChanged, this,
            [this](int index) { setUnitKind(index == 1 ? CreativeUnitKind::panels : CreativeUnitKind::pages); });
    column->addWidget(m_kind);
  }
  m_unitLabel = new QLabel(content());
  m_unitLabel->setObjectName(QStringLiteral("creative-progress-unit-label"));
  column->addWidget(m_unitLabel);
  m_unit = numberField(snapshot.unitTarget, QStringLiteral("creative-progress-unit-target"));
  column->addWidget(m_unit);
  // Gives the unit label and field their first text, which is possible only now that both are
  // built.
  setUnitKind(m_unitKind);

  auto* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [this] { closeWithoutResult(); }, false);
  cancel->setObjectName(QStringLiteral("creative-progress-cancel"));
  auto* saveButton = QuorvantaDialog::actionButton(QStringLiteral("Save"), [this] { save(); });
  saveButton->setObjectName(QStringLiteral("creative-progress-save"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(saveButton);
  column->addSpacing(4);
  column->addLayout(buttons);
  m_word->setFocus();
}

// Keeps the label and the field's decoration in step with the kind. The typed number is not
// converted: 20 pages become a target of 20 panels.
void CreativeProgressTargetsDialog::setUnitKind(CreativeUnitKind kind) {
  m_unitKind = kind;
  // The unit kind's member name followed by " target".
  const QString label = creativeUnitWord(kind) + QStringLiteral(" target");
  m_unitLabel->setText(label);
  QuorvantaDialog::inputDecoration(theme(), m_unit, label);
}

CreativeTargetValues CreativeProgressTargetsDialog::values() const {
  return {readCreativeTarget(m_word->text()), readCreativeTarget(m_unit->text()), m_unitKind};
}

// The values are stored before the dialog closes, because closing it is what lets ask() go on and
// read them.
void CreativeProgressTargetsDialog::save() {
  *m_result = values();
  closeWith(true);
}

// Anchor, theme and snapshot are taken by value, since the caller's own may be gone while the
// dialog is open.
QCoro::Task<std::optional<CreativeTargetValues>> CreativeProgressTargetsDialog::ask(QPointer<QWidget> anchor, Theme theme,
                                                                                    CreativeProgressSnapshot snapshot) {
  if (!anchor) co_return std::nullopt;
  auto* dialog = new CreativeProgressTargetsDialog(theme, snapshot);
  // Taken before the wait, so that the dialog pointer is not needed afterwards, when the dialog
  // may already have been deleted.
  const auto result = dialog->m_result;
  const std::optional<QVariant> closed = co_await showOverlayDialog(anchor, dialog);
  if (!closed) co_return std::nullopt;
  // This is an optional as well: it holds values only if save() has run.
  co_return *result;
}

// The callback is a parameter by value and so lives in this coroutine's frame: a card that is
// replaced during the save does not take it away.
QCoro::Task<void> editCreativeTargets(QPointer<QWidget> anchor, Theme theme, CreativeProgressSnapshot snapshot,
                                      CreativeTargetsChanged onChanged) {
  const std::optional<CreativeTargetValues> values =
      co_await CreativeProgressTargetsDialog::ask(anchor, std::move(theme), snapshot);
  // Without a callback the dialog still opens, but its values go nowhere.
  if (!values || !onChanged) co_return;
  std::exception_ptr failure;
  try {
    co_await onChanged(*values);
  } catch (...) {
    // The exception ends here and is not passed on to the caller of this task.
    failure = std::current_exception();
  }
  // The anchor is tested again because it may have been deleted during the save; the failure then
  // goes unshown.
  if (failure && anchor) SnackBarHost::showMessage(anchor, userFailureText(QStringLiteral("Error saving progress targets: "), failure));
}

// The texts are made once from the snapshot and there is no way to update them, so new numbers
// need a new card.
CreativeProgressCard::CreativeProgressCard(const Theme& theme, const CreativeProgressSnapshot& snapshot,
                                           CreativeTargetsChanged onChanged, QWidget* parent)
    : QFrame(parent), m_snapshot(snapshot), m_onChanged(std::move(onChanged)) {
  setObjectName(QStringLiteral("creative-progress-card"));
  setStyleSheet(QStringLiteral("QFrame#creative-progress-card { background: %1; border: 1px solid rgba(0,0,0,0.06); border-radius: 12px; }")
                    .arg(theme.surface2.name()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 8, 10);
  row->setSpacing(10);
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(QStringLiteral("insights"), theme.softInk, 18, IconStyle::outlined, devicePixelRatioF()));
  row->addWidget(icon, 0, Qt::AlignTop);
  // Numbers without digit grouping.
  const QString unit = creativeUnitWord(snapshot.unitKind);
  // With 12 units and a target of 40 this reads "12 / 40 pages", without a target "12 pages". The
  // words follow the same pattern.
  const QString units = snapshot.unitTarget ? QStringLiteral("%1 / %2 %3").arg(snapshot.unitCount).arg(*snapshot.unitTarget).arg(unit)
                                            : QStringLiteral("%1 %2").arg(snapshot.unitCount).arg(unit);
  const QString words = snapshot.wordTarget ? QStringLiteral("%1 / %2 words").arg(snapshot.wordCount).arg(*snapshot.wordTarget)
                                            : QStringLiteral("%1 words").arg(snapshot.wordCount);
  auto* texts = new QWidget(this);
  auto* flow = new QHBoxLayout(texts);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setSpacing(14);
  m_units = plainLabel(units, texts, QStringLiteral("creativeProgressUnits"), QStringLiteral("font-weight: 600;"));
  m_words = plainLabel(words, texts, QStringLiteral("creativeProgressWords"), QStringLiteral("font-weight: 600;"));
  m_units->setWordWrap(true);
  m_words->setWordWrap(true);
  flow->addWidget(m_units);
  flow->addWidget(m_words);
  flow->addStretch(1);
  row->addWidget(texts, 1);
  auto* edit = iconButton(theme, QStringLiteral("edit"), QStringLiteral("Edit progress targets"), QStringLiteral("creative-progress-edit-targets"), this);
  // The theme is captured as a copy, because the constructor's reference need not outlive the
  // constructor. The snapshot and the callback are read from the card at the click.
  connect(edit, &QToolButton::clicked, this, [this, theme] {
    startUserAction(this, QStringLiteral("editing progress targets"),
                    editCreativeTargets(QPointer<QWidget>(this), theme, m_snapshot, m_onChanged));
  });
  row->addWidget(edit, 0, Qt::AlignTop);
}

QString CreativeProgressCard::unitsText() const { return m_units->text(); }
QString CreativeProgressCard::wordsText() const { return m_words->text(); }

// Shares ownership of the ref, which render() and the gear actions need long after construction.
// The watcher is created before the first render(), which uses it.
CreativeGoalsPanel::CreativeGoalsPanel(state::Ref& ref, const CreativeProgressSnapshot& snapshot, QString documentLabel,
                                       CreativeTargetsChanged onTargetsChanged, QWidget* parent)
    : QScrollArea(parent),
      m_ref(ref.shared_from_this()),
      m_snapshot(snapshot),
      m_documentLabel(std::move(documentLabel)),
      m_onTargetsChanged(std::move(onTargetsChanged)) {
  setObjectName(QStringLiteral("creativeGoalsPanel"));
  setFrameShape(QFrame::NoFrame);
  // Lets the scroll area resize the body to its viewport; otherwise the cards would keep the
  // body's own size.
  setWidgetResizable(true);
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

void CreativeGoalsPanel::setSnapshot(const CreativeProgressSnapshot& snapshot) {
  m_snapshot = snapshot;
  render();
}

// Builds a complete new body for each snapshot or change of the daily goal, so nothing kept in the
// body's widgets survives. Whatever has to last belongs in the panel's members.
void CreativeGoalsPanel::render() {
  const Theme& theme = themeOf(m_ref);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(12);

  const auto& goal = m_watcher->watch(authorDailyWordGoalProvider);
  // A value is tested for first, so it is shown even if an error is present with it. With neither
  // value nor error the placeholder below appears.
  if (goal.hasValue()) {
    const std::optional<AuthorWordGoal>& g = *goal.value;
    // The goal can be loaded and still hold nothing, or lack one of its numbers; each missing
    // number counts as 0.
    const std::int64_t current = g ? g->currentWordCount.value_or(0) : 0;
    const std::int64_t target = g ? g->targetWordCount.value_or(0) : 0;
    StatCardParts today;
    today.title = QStringLiteral("Today");
    today.value = grouped(current);
    today.subtitle = QStringLiteral("of ") + grouped(target) + QStringLiteral(" words written");
    // Below a target of 1 the bar stays empty, which also avoids a division by zero. 300 of 1200
    // words give 0.25; 1500 of 1200 give 1.25, held at 1.0. Without the casts the integer division
    // would drop the fraction.
    if (target >= 1) today.fraction = std::clamp(double(current) / double(target), 0.0, 1.0);
    today.gearName = QStringLiteral("creativeGoalsDailyGoal");
    today.gearTooltip = QStringLiteral("Daily word goal");
    // The panel serves as the anchor, not the card or its gear, because those are deleted with the
    // body at the next render. The target is the one shown when this body was built.
    today.onGear = [this, target] {
      startUserAction(this, QStringLiteral("setting the daily goal"), editDailyGoal(QPointer<QWidget>(this), m_ref, target));
    };
    column->addWidget(statCard(theme, today, QStringLiteral("creativeGoalsToday"), body));
  } else if (!goal.hasError()) {
    // Empty parts have no title, which makes statCard draw its loading ring. The object name is
    // the same as that of the loaded card.
    column->addWidget(statCard(theme, {}, QStringLiteral("creativeGoalsToday"), body));
  }
  // A failed daily goal hides its card.

  const CreativeProgressSnapshot& s = m_snapshot;
  StatCardParts document;
  document.title = m_documentLabel;
  document.value = grouped(s.wordCount);
  document.subtitle = s.wordTarget ? QStringLiteral("of ") + grouped(*s.wordTarget) + QStringLiteral(" words")
                                   : QStringLiteral("words written");
  // Only zero is excluded here. A negative target can be typed, and gives a negative quotient that
  // the clamp turns into an empty bar.
  if (s.wordTarget && *s.wordTarget != 0) document.fraction = std::clamp(double(s.wordCount) / double(*s.wordTarget), 0.0, 1.0);
  const QString unit = creativeUnitWord(s.unitKind);
  // Reads "12 / 40 pages" with a target and "12 pages created" without one.
  document.extra = s.unitTarget ? grouped(s.unitCount) + QStringLiteral(" / ") + grouped(*s.unitTarget) + QLatin1Char(' ') + unit
                                : grouped(s.unitCount) + QLatin1Char(' ') + unit + QStringLiteral(" created");
  document.gearName = QStringLiteral("creativeGoalsTargets");
  document.gearTooltip = QStringLiteral("Edit progress targets");
  // Theme, snapshot and callback are read at the click, so the dialog opens with the panel's
  // current targets.
  document.onGear = [this] {
    startUserAction(this, QStringLiteral("editing progress targets"),
                    editCreativeTargets(QPointer<QWidget>(this), themeOf(m_ref), m_snapshot, m_onTargetsChanged));
  };
  column->addWidget(statCard(theme, document, QStringLiteral("creativeGoalsDocument"), body));
  // Takes up the spare height, so the cards stay together at the top.
  column->addStretch(1);
  setWidget(body);  // deletes the previous body
  m_body = body;
}

}  // namespace qv
