/*
 * Shows a project's bible entries as cards above a form for adding another. Adding runs from
 * addEntry(), which checks and trims the input into a draft, to the coroutine _upsert(), which
 * locks the form, awaits the host's save and then clears the form or shows the error. The panel
 * does not add the new entry to its list itself; cards change when the host calls setEntries().
 * m_saving spans the whole wait and keeps a second save from starting.
 */
#include "studio/screenplay/series_bible_panel.h"

#include "platform/async/user_action.h"
#include "platform/text/font_size.h"
#include "platform/text/optional_text.h"
#include "studio/components/busy_ring.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace series_bible_panel {
namespace {

QLabel* wrapped(const QString& text, QWidget* parent) {
  QLabel* label = plainLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// Builds one card from the entry's values and keeps no link to the entry, so a changed entry needs
// a new card. The style rule selects by property because the object name carries the entry's id
// and differs per card.
QWidget* entryCard(const Theme& theme, const ScreenplayBibleEntry& entry, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("bible-entry-") + entry.id.toString());
  card->setProperty("bibleEntryCard", true);
  card->setAttribute(Qt::WA_StyledBackground, true);
  card->setStyleSheet(QStringLiteral("QFrame[bibleEntryCard=\"true\"] { border-radius: 10px; background: %1; "
                                     "border: 1px solid %2; }")
                          .arg(cssColor(theme.surface2), cssColor(theme.storm)));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(3);
  QLabel* kind = plainLabel(entry.kind, card);
  QFont small = kind->font();
  small = scaledFont(small, 0.8);
  kind->setFont(small);
  QPalette accent = kind->palette();
  accent.setColor(QPalette::WindowText, theme.accent);
  kind->setPalette(accent);
  column->addWidget(kind);
  QLabel* name = wrapped(entry.name, card);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  column->addWidget(name);
  // A blank body gets no label, which avoids an empty line in the card.
  if (optionalText(std::optional<QString>(entry.body))) column->addWidget(wrapped(entry.body, card));
  if (entry.episodeOriginId) {
    QLabel* promoted = plainLabel(QStringLiteral("Promoted from episode"), card);
    QFont italic = promoted->font();
    italic.setItalic(true);
    promoted->setFont(italic);
    column->addWidget(promoted);
  }
  return card;
}

}  // namespace
}  // namespace series_bible_panel

using namespace series_bible_panel;

// These strings are both what the box shows and what goes into the draft's kind. The first one is
// the default because a combo box selects its first item when filled.
const QStringList& SeriesBiblePanel::kinds() {
  static const QStringList all{QStringLiteral("character"), QStringLiteral("location"), QStringLiteral("rule"),
                               QStringLiteral("arc"), QStringLiteral("continuity")};
  return all;
}

SeriesBiblePanel::SeriesBiblePanel(std::shared_ptr<state::Ref> ref, Uuid projectId,
                                   std::vector<ScreenplayBibleEntry> entries, SaveCallback onSave, QWidget* parent)
    : QWidget(parent),
      m_ref(std::move(ref)),
      m_projectId(projectId),
      m_entries(std::move(entries)),
      m_onSave(std::move(onSave)) {
  setObjectName(QStringLiteral("seriesBiblePanel"));
  const Theme& theme = themeOf(m_ref);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);

  column->addWidget(wrapped(QStringLiteral("Reusable characters, locations, rules, arcs, and continuity notes."), body));
  m_error = wrapped(QString(), body);
  m_error->setObjectName(QStringLiteral("bibleError"));
  QPalette red = m_error->palette();
  red.setColor(QPalette::WindowText, QColor::fromRgba(0xFF8A4A4A));
  m_error->setPalette(red);
  m_error->hide();
  column->addWidget(m_error);

  column->addWidget(new SectionLabel(theme, QStringLiteral("Bible entries"), body));
  m_empty = plainLabel(QStringLiteral("No entries yet."), body);
  column->addWidget(m_empty);
  // The cards have a layout of their own, so rebuildEntries() can empty it completely without
  // touching the headings and the form around it.
  m_cards = new QVBoxLayout;
  m_cards->setSpacing(6);
  column->addLayout(m_cards);

  column->addWidget(new SectionLabel(theme, QStringLiteral("Add entry"), body));
  m_kind = new QComboBox(body);
  m_kind->setObjectName(QStringLiteral("bible-kind"));
  m_kind->setAccessibleName(QStringLiteral("Kind"));
  m_kind->addItems(kinds());
  column->addWidget(plainLabel(QStringLiteral("Kind"), body));
  column->addWidget(m_kind);
  m_name = new QLineEdit(body);
  m_name->setObjectName(QStringLiteral("bible-name"));
  m_name->setPlaceholderText(QStringLiteral("Name"));
  m_name->setAccessibleName(QStringLiteral("Name"));
  column->addWidget(m_name);
  m_body = new QPlainTextEdit(body);
  m_body->setObjectName(QStringLiteral("bible-body"));
  m_body->setPlaceholderText(QStringLiteral("Body"));
  m_body->setAccessibleName(QStringLiteral("Body"));
  // Tab moves on to the add button instead of typing a tab character into the body.
  m_body->setTabChangesFocus(true);
  // Limits the field to about three lines plus 14 pixels: a line spacing of 16 gives 62. Longer
  // text scrolls inside it.
  m_body->setMaximumHeight(QFontMetrics(m_body->font()).lineSpacing() * 3 + 14);
  column->addWidget(m_body);
  auto* addRow = new QHBoxLayout;
  m_add = new QPushButton(materialIcon(QStringLiteral("add"), theme.ink, 18), QStringLiteral("Add to bible"),
                          body);
  m_add->setObjectName(QStringLiteral("bible-add"));
  connect(m_add, &QPushButton::clicked, this, &SeriesBiblePanel::addEntry);
  addRow->addWidget(m_add, 1);
  m_busy = new BusyRing(theme.accent, 16, 2.0, body);
  m_busy->hide();
  addRow->addWidget(m_busy);
  column->addLayout(addRow);
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  rebuildEntries();
}

// Touches the cards and the empty label but not the form, so entries arriving while someone is
// typing do not wipe the input.
void SeriesBiblePanel::setEntries(std::vector<ScreenplayBibleEntry> entries) {
  m_entries = std::move(entries);
  rebuildEntries();
}

QList<QWidget*> SeriesBiblePanel::entryCards() const {
  QList<QWidget*> found;
  for (int i = 0; i < m_cards->count(); ++i)
    if (QWidget* card = m_cards->itemAt(i)->widget()) found << card;
  return found;
}

// Unlike a list with a trailing stretch, this layout holds nothing but cards, so it is emptied
// item by item until takeAt() returns null.
void SeriesBiblePanel::rebuildEntries() {
  const Theme& theme = themeOf(m_ref);
  while (QLayoutItem* item = m_cards->takeAt(0)) {
    // The layout item does not own its widget: the card belongs to the scrolled body and has to be
    // deleted separately from the item.
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  m_empty->setVisible(m_entries.empty());
  // The empty label's parent is the scrolled body, which becomes the parent of the cards as well.
  for (const ScreenplayBibleEntry& entry : m_entries) m_cards->addWidget(entryCard(theme, entry, m_empty->parentWidget()));
}

// Keeps the flag that addEntry() checks and the look of the form in step, so the saving state
// should be changed through here alone.
void SeriesBiblePanel::setSaving(bool saving) {
  m_saving = saving;
  // The kind stays usable while a save runs; what it picks applies to the next entry.
  m_name->setEnabled(!saving);
  m_body->setEnabled(!saving);
  m_add->setEnabled(!saving);
  m_busy->setVisible(saving);
}

void SeriesBiblePanel::addEntry() {
  // The disabled button is not enough, since addEntry() is public and can be called directly.
  if (m_saving) return;
  // Typing "  Mara " gives "Mara". A blank name ends here, before _upsert() runs, so an error
  // still on display stays there.
  const std::optional<QString> name = optionalText(std::optional<QString>(m_name->text()));
  if (!name) return;
  const QString body = optionalText(std::optional<QString>(m_body->toPlainText())).value_or(QString());
  // The values are copied out of the form now, so picking another kind during the save does not
  // alter this entry.
  SeriesBibleEntryDraft draft{m_projectId, m_kind->currentText(), *name, body};
  // A QCoro task starts running when it is called, so the form is already locked by the time
  // startUserAction() receives the task.
  startUserAction(this, QStringLiteral("saving bible entry"), _upsert(QPointer<SeriesBiblePanel>(this), std::move(draft)));
}

// Static, with a QPointer and a draft held by value, because the panel may be destroyed while the
// save is awaited. Up to the first co_await the panel is known to exist, since addEntry() has just
// called in.
QCoro::Task<void> SeriesBiblePanel::_upsert(QPointer<SeriesBiblePanel> self, SeriesBibleEntryDraft draft) {
  self->setSaving(true);
  self->m_error->clear();
  self->m_error->hide();
  // Holding the failure lets both outcomes pass through the same check that the panel still exists
  // before any widget is touched.
  std::exception_ptr failure;
  try {
    if (self->m_onSave) co_await self->m_onSave(std::move(draft));
  } catch (...) {
    failure = std::current_exception();
  }
  // The QPointer turns null when the panel is destroyed, and then there is no form left to update.
  if (!self) co_return;
  if (failure) {
    // The typed name and body stay for another try.
    self->m_error->setText(userFailureText(QStringLiteral("Could not save bible entry: "), failure));
    self->m_error->show();
  } else {
    // The fields were disabled during the wait, so clearing them removes what was saved and no
    // newer typing. The chosen kind is kept for the next entry.
    self->m_name->clear();
    self->m_body->clear();
  }
  // Reached after success and failure alike, or the form would stay locked.
  self->setSaving(false);
}

}  // namespace qv
