/*
 * Shows a project's character sheets and style bibles as two lists behind a pair of segment
 * buttons. The panel makes a list when its segment is first chosen. Each list's render() watches a
 * provider and picks one of three pages: busy ring, error text or cards; the watcher calls
 * render() again later. Edit, delete and add start coroutines that open a dialog and, for a
 * delete, call IllustrationReferenceActions. Those coroutines never touch the cards themselves:
 * the cards change only when render() runs.
 */
#include "studio/illustrations/visual_references_panel.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/activatable_tile.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/elided_label.h"
#include "studio/components/snack_bar_host.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "studio/illustrations/visual_reference_editors.h"
#include "studio/providers/illustration_actions.h"
#include "studio/providers/illustration_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace visual_references_panel {
namespace {

const QColor kMuted = QColor::fromRgb(0x5C, 0x5F, 0x6E);

// A clickable row that paints its own frame; the base class holds the action that is run on
// activation.
class AddTile : public ActivatableTile {
 public:
  AddTile(state::SharedRef ref, const QString& label, std::function<void()> action, QWidget* parent)
      : ActivatableTile(std::move(action), parent), m_ref(std::move(ref)) {
    setObjectName(QStringLiteral("referenceAddTile"));
    setAccessibleName(label);
    // Reachable by Tab as well as by click, which is why paintEvent draws a separate outline for
    // focus.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const QColor primary = QuorvantaTheme::lightEditorial(themeOf(m_ref)).primary;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto* icon = new QLabel(this);
    icon->setPixmap(materialIconPixmap(QStringLiteral("add"), primary, 20));
    row->addWidget(icon);
    auto* text = new QLabel(label, this);
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(primary.name()));
    row->addWidget(text, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = QuorvantaTheme::lightEditorial(themeOf(m_ref)).primary;
    painter.setPen(hasFocus() ? QPen(primary, 2) : QPen(QColor::fromRgb(0xE1, 0xE3, 0xEE), 1));
    painter.setBrush(QColor::fromRgb(0xF7, 0xF7, 0xFC));
    // A pen is centred on its path, so the 2 pixel focus outline reaches 1 pixel to each side.
    // Moving the path in by 1 keeps it whole: in a tile 40 high the path runs from 1 to 39 and the
    // outline covers 0 to 40.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  }

 private:
  state::SharedRef m_ref;
};

// All arguments are taken by value, because the coroutine outlives the click that started it.
// Without a sheet the editor opens for a new one.
QCoro::Task<void> editSheet(QPointer<ReferenceListTab> self, state::SharedRef ref, Uuid projectId,
                            std::optional<CharacterSheet> sheet) {
  if (!self) co_return;
  const bool saved = co_await CharacterSheetEditorDialog::show(self, ref, projectId, std::move(sheet));
  // The tab may have been destroyed while the dialog was open, so self is tested again before it
  // is used to show the message.
  if (saved && self) SnackBarHost::showMessage(self, QStringLiteral("Character sheet saved."));
}

// The style bible counterpart of editSheet, with the same checks before and after the await.
QCoro::Task<void> editBible(QPointer<ReferenceListTab> self, state::SharedRef ref, Uuid projectId,
                            std::optional<StyleBible> bible) {
  if (!self) co_return;
  const bool saved = co_await StyleBibleEditorDialog::show(self, ref, projectId, std::move(bible));
  if (saved && self) SnackBarHost::showMessage(self, QStringLiteral("Style bible saved."));
}

// Works on its own copy of the sheet: the list may be redrawn, and the card that was clicked
// deleted, while the question is still on screen.
QCoro::Task<void> deleteSheet(QPointer<ReferenceListTab> self, state::SharedRef ref, Uuid projectId,
                              CharacterSheet sheet) {
  if (!self) co_return;
  const bool confirmed = co_await ConfirmDeleteDialog::run(themeOf(ref),
      self, QStringLiteral("Delete character sheet"),
      QStringLiteral("Delete \"") + sheet.name + QStringLiteral("\" and its visual traits?"));
  // If the tab went away during the question, nothing is deleted, even if the answer was yes.
  if (!confirmed || !self) co_return;
  try {
    co_await IllustrationReferenceActions::deleteCharacterSheet(ref, projectId, sheet.id);
  } catch (...) {
    // Only a failure is reported, and only while the tab still exists to show it. A successful
    // delete shows no message.
    if (self)
      SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Error deleting character sheet: "), std::current_exception()));
  }
}

QCoro::Task<void> deleteBible(QPointer<ReferenceListTab> self, state::SharedRef ref, Uuid projectId, StyleBible bible) {
  if (!self) co_return;
  const bool confirmed = co_await ConfirmDeleteDialog::run(themeOf(ref), self, QStringLiteral("Delete style bible"),
                                                           QStringLiteral("Delete \"") + bible.name + QStringLiteral("\"?"));
  if (!confirmed || !self) co_return;
  try {
    // The record's id comes first here, while deleteCharacterSheet takes the project id first.
    // Both are plain Uuid values, so the compiler would not notice if they were swapped.
    co_await IllustrationReferenceActions::deleteStyleBible(ref, bible.id, projectId);
  } catch (...) {
    if (self)
      SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Error deleting style bible: "), std::current_exception()));
  }
}

}  // namespace
}  // namespace visual_references_panel

using namespace visual_references_panel;

// AddTile sits in an unnamed namespace, so this function is the way for code elsewhere to get one;
// it sees the tile only as a QWidget.
QWidget* makeAddTile(state::SharedRef ref, const QString& label, std::function<void()> action, QWidget* parent) {
  return new AddTile(std::move(ref), label, std::move(action), parent);
}

// The lists ---------------------------------------------------------------------------------------

ReferenceListTab::ReferenceListTab(state::SharedRef ref, Uuid projectId, QString addLabel, QString placeholder,
                                   QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_projectId(projectId), m_placeholderText(std::move(placeholder)) {
  const Theme& theme = themeOf(m_ref);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The order in which pages are added fixes their indexes: 0 is the ring, 1 the error, 2 the
  // list. showRing, showError and showList switch by these numbers, so a page added in between
  // would break them.
  m_stack = new QStackedWidget(this);
  layout->addWidget(m_stack);
  auto* ringPage = new QWidget(m_stack);
  auto* ringColumn = new QVBoxLayout(ringPage);
  m_ring = new BusyRing(QuorvantaTheme::lightEditorial(theme).primary, 28, 3, ringPage);
  ringColumn->addWidget(m_ring, 0, Qt::AlignCenter);
  m_stack->addWidget(ringPage);
  m_error = new QLabel(m_stack);
  m_error->setObjectName(QStringLiteral("referenceListError"));
  // Error text is shown literally, so markup characters inside it are not taken for formatting.
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);
  m_error->setAlignment(Qt::AlignCenter);
  m_error->setMargin(16);
  m_stack->addWidget(m_error);
  auto* scroll = new QScrollArea(m_stack);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The list is resized to the width of the view, so long card lines have to shorten instead of
  // scrolling sideways.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Made without a parent, because setWidget below hands it over to the scroll area.
  m_list = new QWidget();
  m_listColumn = new QVBoxLayout(m_list);
  m_listColumn->setContentsMargins(8, 8, 8, 8);
  m_listColumn->setSpacing(8);
  m_addTile = makeAddTile(m_ref, addLabel, [this] { add(); }, m_list);
  m_listColumn->addWidget(m_addTile);
  // The add tile stays at index 0 and this stretch stays last; showList inserts everything in
  // between. The stretch takes up the spare height, so a short list stays at the top.
  m_listColumn->addStretch(1);
  scroll->setWidget(m_list);
  m_stack->addWidget(scroll);
  // Only later changes arrive through this callback. The first render() is left to the subclass
  // constructors, since a virtual call made while the base is being built would not reach them.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { render(); });
}

// Defined here, where the full ProviderWatcher type is included, because std::unique_ptr needs the
// complete type to delete it.
ReferenceListTab::~ReferenceListTab() = default;

// Only the page changes: cards from an earlier showList stay alive, hidden, until the next one
// replaces them.
void ReferenceListTab::showRing() { m_stack->setCurrentIndex(0); }

void ReferenceListTab::showError(const QString& text) {
  m_error->setText(text);
  m_stack->setCurrentIndex(1);
}

// Rebuilds the whole list on each call, so card and button pointers obtained before it are no
// longer valid afterwards. Both actions of a Card must be set, since each is connected to a button
// and run on a click.
void ReferenceListTab::showList(const std::vector<Card>& cards, const QString& editTip, const QString& deleteTip) {
  const Theme& theme = themeOf(m_ref);
  // Deleting a widget also takes it out of its layout, which leaves just the add tile and the
  // stretch once the placeholder is gone too.
  for (QWidget* card : m_cards) delete card;
  m_cards.clear();
  delete m_placeholder;
  // Must be reset, because a call with cards makes no new placeholder and the next call would
  // otherwise delete the old one a second time.
  m_placeholder = nullptr;
  // Index 0 belongs to the add tile. With two cards they go in at 1 and 2, and the stretch moves
  // from 1 to 3.
  int at = 1;
  for (const Card& c : cards) {
    auto* card = new QFrame(m_list);
    card->setObjectName(QStringLiteral("referenceCard"));
    // The selector names the object, so the border and background go to the card itself and not to
    // every QFrame within it.
    card->setStyleSheet(QStringLiteral("QFrame#referenceCard { background: #F7F7FC; border: 1px solid #E1E3EE; border-radius: 10px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 4, 8);
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
      auto* line = new ElidedLabel(c.lines[i], 1, card);
      // The first line is the card's title and gets the bold style; the others are small and
      // muted.
      line->setObjectName(i == 0 ? QStringLiteral("referenceCardTitle") : QStringLiteral("referenceCardLine"));
      line->setStyleSheet(i == 0 ? QStringLiteral("font-weight: 600; border: none; background: transparent;")
                                 : QStringLiteral("color: %1; font-size: 12px; border: none; background: transparent;")
                                       .arg(kMuted.name()));
      words->addWidget(line);
    }
    row->addLayout(words, 1);
    const std::pair<QString, std::function<void()>> buttons[] = {{editTip, c.onEdit}, {deleteTip, c.onDelete}};
    for (const auto& [tip, run] : buttons) {
      auto* button = new QToolButton(card);
      button->setToolTip(tip);
      button->setAccessibleName(tip);
      button->setAutoRaise(true);
      // The icon is chosen by comparing tooltips, so editTip and deleteTip must differ, or both
      // buttons would show the edit icon.
      button->setIcon(materialIcon(tip == editTip ? QStringLiteral("edit") : QStringLiteral("delete_outline"),
                                   theme.inkBlack, 18));
      // The connection keeps its own copy of the action, so it still works after the local array
      // is gone. With the card as context object, it ends when the card is deleted.
      connect(button, &QToolButton::clicked, card, run);
      row->addWidget(button);
    }
    m_listColumn->insertWidget(at++, card);
    m_cards.push_back(card);
  }
  // The add tile stays above the placeholder, since at is still 1 when there are no cards.
  if (cards.empty()) {
    m_placeholder = new QLabel(m_placeholderText, m_list);
    m_placeholder->setObjectName(QStringLiteral("referencePlaceholder"));
    m_placeholder->setWordWrap(true);
    m_placeholder->setStyleSheet(QStringLiteral("color: %1; font-style: italic; padding: 4px;").arg(kMuted.name()));
    m_listColumn->insertWidget(at, m_placeholder);
  }
  m_stack->setCurrentIndex(2);
}

// Finds a button by the tooltip that showList gave it, or returns null when the card has none with
// that text.
QToolButton* ReferenceListTab::cardButton(QWidget* card, const QString& tooltip) {
  for (QToolButton* b : card->findChildren<QToolButton*>())
    if (b->toolTip() == tooltip) return b;
  return nullptr;
}

QStringList ReferenceListTab::cardLines(QWidget* card) {
  QStringList lines;
  // The labels are direct children of the card and were made in line order, so the title comes
  // first.
  for (ElidedLabel* label : card->findChildren<ElidedLabel*>()) lines << label->text();
  return lines;
}

CharacterSheetsTab::CharacterSheetsTab(state::SharedRef ref, Uuid projectId, QWidget* parent)
    : ReferenceListTab(std::move(ref), projectId, QStringLiteral("Add character sheet"),
                       QStringLiteral("No character sheets yet. Add one to keep a character consistent across "
                                      "generated illustrations."),
                       parent) {
  setObjectName(QStringLiteral("characterSheetsTab"));
  // The first call both fills the list and starts watching the provider. From here on the
  // watcher's callback repeats it.
  render();
}

// The order of the tests matters. An error is shown even if a value is also present, and the ring
// appears only when there is neither. An empty list does have a value, so it goes on to showList
// and shows the placeholder, not the ring.
void CharacterSheetsTab::render() {
  const auto& sheets = m_watcher->watch(characterSheetsProvider(m_projectId));
  if (sheets.hasError()) return showError(userFailureText(QStringLiteral("Error loading sheets: "), sheets.error));
  if (!sheets.value) return showRing();
  std::vector<Card> cards;
  // Guarded, because the card actions hand it to coroutines that can outlast the tab.
  const QPointer<ReferenceListTab> self(this);
  for (const CharacterSheet& sheet : *sheets.value) {
    Card card;
    card.lines << sheet.name;
    // Each card line is a single-row label, so line breaks become spaces: "tall" and "quiet" on
    // two lines read "tall quiet". replace() edits in place, so it works on a copy and the sheet
    // keeps its own text.
    if (sheet.notes && !sheet.notes->isEmpty()) card.lines << QString(*sheet.notes).replace(u'\n', u' ');
    // A sheet that came without a trait list counts as 0.
    card.lines << QString::number(sheet.traits ? sheet.traits->size() : 0) + QStringLiteral(" trait(s)");
    // The sheet is captured by value, so the editor opens with what the card showed at this render
    // and does not depend on the provider's list staying in place.
    card.onEdit = [self, ref = m_ref, projectId = m_projectId, sheet] {
      startUserAction(self, QStringLiteral("editing the character sheet"), editSheet(self, ref, projectId, sheet));
    };
    card.onDelete = [self, ref = m_ref, projectId = m_projectId, sheet] {
      startUserAction(self, QStringLiteral("deleting the character sheet"), deleteSheet(self, ref, projectId, sheet));
    };
    cards.push_back(std::move(card));
  }
  // These two texts are also what cardButton searches for.
  showList(cards, QStringLiteral("Edit sheet"), QStringLiteral("Delete sheet"));
}

void CharacterSheetsTab::add() {
  // No sheet means a new one: the editor starts blank and mints an id when it saves.
  startUserAction(this, QStringLiteral("adding a character sheet"), editSheet(this, m_ref, m_projectId, std::nullopt));
}

StyleBiblesTab::StyleBiblesTab(state::SharedRef ref, Uuid projectId, QWidget* parent)
    : ReferenceListTab(std::move(ref), projectId, QStringLiteral("Add style bible"),
                       QStringLiteral("No style bibles yet. Add one to keep art style, mood and palette consistent "
                                      "across generated illustrations."),
                       parent) {
  setObjectName(QStringLiteral("styleBiblesTab"));
  // Called here for the same reason as in CharacterSheetsTab: the base constructor cannot reach
  // this class's render().
  render();
}

// Takes the same course as the character sheets: error first, then the ring while there is no
// value, then the cards.
void StyleBiblesTab::render() {
  const auto& bibles = m_watcher->watch(styleBiblesProvider(m_projectId));
  if (bibles.hasError())
    return showError(userFailureText(QStringLiteral("Error loading style bibles: "), bibles.error));
  if (!bibles.value) return showRing();
  std::vector<Card> cards;
  const QPointer<ReferenceListTab> self(this);
  for (const StyleBible& bible : *bibles.value) {
    Card card;
    card.lines << bible.name;
    // An unset art style and an empty one are treated alike, so the second line is always there
    // and falls back to "No style descriptor". The mood line below is left out when it has no
    // text.
    const QString style = bible.artStyle.value_or(QString());
    card.lines << (style.isEmpty() ? QStringLiteral("No style descriptor") : QString(style).replace(u'\n', u' '));
    if (bible.mood && !bible.mood->isEmpty()) card.lines << QStringLiteral("Mood: ") + *bible.mood;
    // Holds its own copy of the bible, so a later render() that replaces the cards does not change
    // what an open editor works on.
    card.onEdit = [self, ref = m_ref, projectId = m_projectId, bible] {
      startUserAction(self, QStringLiteral("editing the style bible"), editBible(self, ref, projectId, bible));
    };
    card.onDelete = [self, ref = m_ref, projectId = m_projectId, bible] {
      startUserAction(self, QStringLiteral("deleting the style bible"), deleteBible(self, ref, projectId, bible));
    };
    cards.push_back(std::move(card));
  }
  showList(cards, QStringLiteral("Edit bible"), QStringLiteral("Delete bible"));
}

void StyleBiblesTab::add() {
  startUserAction(this, QStringLiteral("adding a style bible"), editBible(this, m_ref, m_projectId, std::nullopt));
}

// The panel ---------------------------------------------------------------------------------------

VisualReferencesPanel::VisualReferencesPanel(state::SharedRef ref, Uuid projectId, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_projectId(projectId) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("visualReferencesPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 12, 8, 8);
  column->setSpacing(10);
  auto* heading = new QLabel(QStringLiteral("VISUAL REFERENCES"), this);
  heading->setObjectName(QStringLiteral("visualReferencesHeading"));
  heading->setStyleSheet(QStringLiteral("color: #9698B4; font-size: 11px; font-weight: 700; letter-spacing: 1px;"));
  column->addWidget(heading);
  auto* segments = new QHBoxLayout();
  // No gap, so the two buttons meet and look like one control; each rounds only its outer corners.
  segments->setSpacing(0);
  auto* group = new QButtonGroup(this);
  // In an exclusive group a click on the button already chosen leaves it checked, so one segment
  // is always marked.
  group->setExclusive(true);
  const QColor primary = QuorvantaTheme::lightEditorial(theme).primary;
  // The index serves as both the button's id in the group and the argument to choose(), so the two
  // stay in step.
  auto segment = [&](const QString& icon, const QString& label, int index, const char* corners) {
    auto* button = new QToolButton(this);
    button->setText(label);
    button->setAccessibleName(label);
    button->setIcon(materialIcon(icon, themeOf(m_ref).inkBlack, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // All three places are filled by one arg() call, which does not scan inserted text for further
    // markers. The corner rules must end with a semicolon, because more rules follow them.
    button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #C9CBD9; %1 padding: 6px 8px; background: transparent; }"
                                         "QToolButton:checked { background: %2; }"
                                         "QToolButton:focus { border: 2px solid %3; }")
                              .arg(QString::fromLatin1(corners), primaryContainerColor(theme).name(), primary.name()));
    group->addButton(button, index);
    // clicked is used, not toggled: choose() calls setChecked itself, which can emit toggled but
    // not clicked, so it never calls itself again through the buttons.
    connect(button, &QToolButton::clicked, this, [this, index] { choose(index); });
    segments->addWidget(button);
    return button;
  };
  m_sheetsButton = segment(QStringLiteral("person"), QStringLiteral("Character sheets"), 0,
                           "border-top-left-radius: 16px; border-bottom-left-radius: 16px;");
  m_biblesButton = segment(QStringLiteral("palette"), QStringLiteral("Style bibles"), 1,
                           "border-top-right-radius: 16px; border-bottom-right-radius: 16px;");
  column->addLayout(segments);
  m_tabs = new QStackedWidget(this);
  column->addWidget(m_tabs, 1);
  // Has to come last, since choose() uses both buttons and m_tabs. It also makes the first list,
  // so the panel never starts empty.
  choose(0);
}

// Any number other than 1 selects the character sheets, so choose(5) acts like choose(0).
void VisualReferencesPanel::choose(int segment) {
  m_segment = segment == 1 ? 1 : 0;
  // Both states are set here so that a call from code marks the right button too. Qt ignores
  // unchecking the current button of an exclusive group, so on the way to the bibles it is the
  // second call that clears the first button.
  m_sheetsButton->setChecked(m_segment == 0);
  m_biblesButton->setChecked(m_segment == 1);
  // Each list is made the first time it is chosen, and kept while the panel lives.
  QPointer<ReferenceListTab>& tab = m_segment == 0 ? m_sheets : m_bibles;
  if (!tab) {
    // The casts give both branches the one pointer type that the conditional needs. The new tab
    // renders in its constructor, so its provider is not watched until its segment is first
    // chosen.
    tab = m_segment == 0 ? static_cast<ReferenceListTab*>(new CharacterSheetsTab(m_ref, m_projectId, m_tabs))
                         : static_cast<ReferenceListTab*>(new StyleBiblesTab(m_ref, m_projectId, m_tabs));
    m_tabs->addWidget(tab);
  }
  m_tabs->setCurrentWidget(tab);
}

// The constructor has already run choose(0), and choose() makes the tab for each segment it
// selects, so the chosen segment has its list by the time this can be called.
ReferenceListTab* VisualReferencesPanel::currentTab() const { return m_segment == 0 ? m_sheets : m_bibles; }

}  // namespace qv
