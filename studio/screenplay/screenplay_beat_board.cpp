/*
 * Shows a script as a board of scene cards, grouped into one section per beat status. The board
 * keeps three pieces of state, the document, the filter and the selected block id, and rebuild()
 * derives the widgets from them, so each change sets the state first and then rebuilds. Cards hold
 * no logic beyond turning input into signals, which the board passes on to the callbacks given at
 * construction. The board does not write status or detail changes into its document: they show
 * once the owner hands in a new one through setDocument().
 */
#include "studio/screenplay/screenplay_beat_board.h"

#include "platform/async/user_action.h"
#include "studio/components/elided_label.h"
#include "studio/components/icon_tool_button.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace screenplay_beat_board {
namespace {

// The menu is a child of the button because setMenu() does not take ownership; the button then
// deletes it. Callers fetch it back through menu() to fill it.
QToolButton* menuButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setMenu(new QMenu(button));
  return button;
}

QString pagesText(int pages) {
  return QString::number(pages) + (pages == 1 ? QStringLiteral(" page") : QStringLiteral(" pages"));
}

}  // namespace
}  // namespace screenplay_beat_board

using namespace screenplay_beat_board;

// Builds the fixed frame once: header, filter row, empty notice and scroll area. The closing
// rebuild() touches the labels, buttons and section column, so it must stay after all of them are
// created. Each callback may be empty and is tested before use.
ScreenplayBeatBoard::ScreenplayBeatBoard(std::shared_ptr<state::Ref> ref, ScriptDocument document,
                                         std::optional<QString> selectedBlockId, SelectCallback onSelect,
                                         StatusCallback onStatusChanged, EditCallback onEdit, QWidget* parent)
    : QWidget(parent),
      m_ref(std::move(ref)),
      m_document(std::move(document)),
      m_selected(std::move(selectedBlockId)),
      m_onSelect(std::move(onSelect)),
      m_onStatusChanged(std::move(onStatusChanged)),
      m_onEdit(std::move(onEdit)) {
  setObjectName(QStringLiteral("beatBoard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 12, 12, 12);
  outer->setSpacing(8);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Beat board"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  header->addWidget(title);
  header->addStretch(1);
  m_count = new QLabel(this);
  m_count->setObjectName(QStringLiteral("beatCount"));
  header->addWidget(m_count);
  outer->addLayout(header);

  auto* filters = new QHBoxLayout;
  m_unplanned = new QPushButton(QStringLiteral("Unplanned"), this);
  m_unplanned->setObjectName(QStringLiteral("beatUnplanned"));
  m_unplanned->setCheckable(true);
  connect(m_unplanned, &QPushButton::toggled, this, [this](bool on) {
    // rebuild() calls setChecked(), which emits toggled again when the state differs. After
    // setFilter() turns unplannedOnly on, for example, toggled(true) arrives with the filter
    // already true and stops here; without this test rebuild() would be entered a second time from
    // within itself.
    if (m_filter.unplannedOnly == on) return;
    m_filter.unplannedOnly = on;
    rebuild();
  });
  filters->addWidget(m_unplanned);
  m_tagButton = menuButton(this);
  m_tagButton->setObjectName(QStringLiteral("beatTagFilter"));
  m_tagMenu = m_tagButton->menu();
  filters->addWidget(m_tagButton);
  m_statusButton = menuButton(this);
  m_statusButton->setObjectName(QStringLiteral("beatStatusFilter"));
  QMenu* statusMenu = m_statusButton->menu();
  connect(statusMenu->addAction(QStringLiteral("All statuses")), &QAction::triggered, this, [this] {
    // Starts from a copy of the current filter, so the tag and unplanned choices survive a change
    // of status.
    ScreenplayBeatFilter next = m_filter;
    next.status.reset();
    setFilter(next);
  });
  for (ScreenplayBeatStatus status : kAllScreenplayBeatStatuses) {
    connect(statusMenu->addAction(screenplayBeatStatusLabel(status)), &QAction::triggered, this, [this, status] {
      ScreenplayBeatFilter next = m_filter;
      next.status = status;
      setFilter(next);
    });
  }
  filters->addWidget(m_statusButton);
  filters->addStretch(1);
  outer->addLayout(filters);

  m_empty = new QLabel(QStringLiteral("Add scene headings to start outlining the story."), this);
  m_empty->setObjectName(QStringLiteral("beatBoardEmpty"));
  m_empty->setAlignment(Qt::AlignCenter);
  m_empty->setWordWrap(true);
  outer->addWidget(m_empty, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Has no parent here because setWidget() below takes ownership. Once m_sections is pointed at
  // the scroll area, this inner widget is reached only as the parent of m_sectionColumn.
  m_sections = new QWidget;
  m_sectionColumn = new QVBoxLayout(m_sections);
  m_sectionColumn->setContentsMargins(0, 0, 0, 0);
  m_sectionColumn->setSpacing(6);
  scroll->setWidget(m_sections);
  outer->addWidget(scroll, 1);
  m_sections = scroll;  // shown and hidden as a whole
  rebuild();
}

// The filter is kept across documents. A selected id that matches no shown beat simply leaves
// every card unhighlighted.
void ScreenplayBeatBoard::setDocument(ScriptDocument document, std::optional<QString> selectedBlockId) {
  m_document = std::move(document);
  m_selected = std::move(selectedBlockId);
  rebuild();
}

void ScreenplayBeatBoard::setFilter(ScreenplayBeatFilter filter) {
  m_filter = std::move(filter);
  rebuild();
}

// Cards replaced by a rebuild stay children of the scroll area until the event loop deletes them.
// The "retired" property set in rebuild() keeps them out; without it a call right after a rebuild
// would return old and new cards together.
QList<BeatCard*> ScreenplayBeatBoard::cards() const {
  QList<BeatCard*> found;
  for (BeatCard* card : m_sections->findChildren<BeatCard*>())
    if (!card->property("retired").toBool()) found << card;
  // findChildren gives creation order, which is section order, then document order.
  return found;
}

// Takes the unfiltered beats, so the other tags remain on offer while a tag filter narrows the
// board.
void ScreenplayBeatBoard::fillTagMenu(const std::vector<ScreenplayBeat>& all) {
  m_tagMenu->clear();
  connect(m_tagMenu->addAction(QStringLiteral("All tags")), &QAction::triggered, this, [this] {
    ScreenplayBeatFilter next = m_filter;
    next.tag.reset();
    setFilter(next);
  });
  for (const QString& tag : screenplayBeatTags(all)) {
    connect(m_tagMenu->addAction(tag), &QAction::triggered, this, [this, tag] {
      ScreenplayBeatFilter next = m_filter;
      next.tag = tag;
      setFilter(next);
    });
  }
}

void ScreenplayBeatBoard::rebuild() {
  const Theme& theme = themeOf(m_ref);
  const std::vector<ScreenplayBeat> all = buildScreenplayBeats(m_document);
  const std::vector<ScreenplayBeat> shown = filterScreenplayBeats(all, m_filter);

  m_count->setText(QString::number(shown.size()) + QStringLiteral(" scenes"));
  m_unplanned->setChecked(m_filter.unplannedOnly);
  m_tagButton->setText(m_filter.tag.value_or(QStringLiteral("All tags")));
  m_statusButton->setText(m_filter.status ? screenplayBeatStatusLabel(*m_filter.status) : QStringLiteral("All statuses"));
  fillTagMenu(all);

  // The old section widgets may be inside one of their own handlers (a card's status menu).
  while (QLayoutItem* item = m_sectionColumn->takeAt(0)) {
    // The stretch at the end of the column is an item without a widget, hence the test.
    if (QWidget* old = item->widget()) {
      // deleteLater() acts only after control returns to the event loop, so the old section is
      // hidden now to keep it from showing beside the new ones.
      old->hide();
      for (BeatCard* card : old->findChildren<BeatCard*>()) card->setProperty("retired", true);
      old->deleteLater();
    }
    // takeAt() hands the layout item to the caller; deleting it leaves the widget itself alone.
    delete item;
  }
  // These labels belong to the sections just scheduled for deletion, so the list is emptied before
  // the pointers go stale, also on the early return below.
  m_sectionHeaders.clear();
  m_empty->setVisible(shown.empty());
  m_sections->setVisible(!shown.empty());
  if (shown.empty()) return;

  QWidget* column = m_sectionColumn->parentWidget();
  for (ScreenplayBeatStatus status : kAllScreenplayBeatStatuses) {
    // A status without beats still gets its section. With three beats shown, two in one status and
    // one in another, those headings end in 2 and 1 and any others in 0.
    auto* section = new QWidget(column);
    auto* box = new QVBoxLayout(section);
    box->setContentsMargins(0, 4, 0, 4);
    box->setSpacing(6);
    int count = 0;
    for (const ScreenplayBeat& beat : shown)
      if (beat.status == status) ++count;
    QLabel* heading = plainLabel(screenplayBeatStatusLabel(status) + u' ' + QString::number(count), section);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_sectionHeaders << heading;
    box->addWidget(heading);
    for (const ScreenplayBeat& beat : shown) {
      if (beat.status != status) continue;
      auto* card = new BeatCard(theme, beat, m_selected && *m_selected == beat.id, section);
      connect(card, &BeatCard::selectRequested, this, [this](const QString& id) {
        if (m_onSelect) m_onSelect(id);
      });
      connect(card, &BeatCard::statusRequested, this, [this](const QString& id, ScreenplayBeatStatus chosen) {
        if (m_onStatusChanged) m_onStatusChanged(id, chosen);
      });
      connect(card, &BeatCard::editRequested, this, [this](const ScreenplayBeat& edited) {
        // The action is started with the board rather than the card, since a rebuild during the
        // edit would retire the card.
        if (m_onEdit) startUserAction(this, QStringLiteral("editing beat details"), m_onEdit(edited));
      });
      box->addWidget(card);
    }
    m_sectionColumn->addWidget(section);
  }
  // Takes up spare height so that the sections stay packed at the top.
  m_sectionColumn->addStretch(1);
}

// Works on its own copy of the beat, fixed at construction; a changed beat or selection is shown
// by a new card.
BeatCard::BeatCard(const Theme& theme, ScreenplayBeat beat, bool selected, QWidget* parent)
    : QFrame(parent), m_beat(std::move(beat)), m_selected(selected) {
  // Must match the selector in the style sheet below. Selecting by name keeps the border off the
  // labels inside, which are QFrames too.
  setObjectName(QStringLiteral("beatCard"));
  setAttribute(Qt::WA_StyledBackground, true);
  setCursor(Qt::PointingHandCursor);
  // Needed for keyPressEvent() and the :focus border: the card can be reached by Tab as well as by
  // click.
  setFocusPolicy(Qt::StrongFocus);
  setStyleSheet(QStringLiteral("QFrame#beatCard { border-radius: 10px; border: 1px solid %1; background: %2; }"
                               "QFrame#beatCard:focus { border: 1.5px solid %3; }")
                    .arg(cssColor(theme.storm),
                         selected ? cssColor(theme.accent, 0.16) : cssColor(theme.surface2),
                         cssColor(theme.accent)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 6, 8);
  column->setSpacing(4);

  auto* top = new QHBoxLayout;
  auto* title = new ElidedLabel(m_beat.title, 1, this);
  QFont bold = title->font();
  bold.setWeight(QFont::DemiBold);
  title->setFont(bold);
  top->addWidget(title, 1);
  m_edit = iconToolButton(theme, QStringLiteral("edit_note"), QStringLiteral("Edit beat details"), 16, this);
  // Sends the whole beat for editing, while the select and status signals carry its id.
  connect(m_edit, &QToolButton::clicked, this, [this] { emit editRequested(m_beat); });
  top->addWidget(m_edit);
  m_status = iconToolButton(theme, QStringLiteral("flag"), QStringLiteral("Change beat status"), 16, this);
  m_status->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(m_status);
  for (ScreenplayBeatStatus status : kAllScreenplayBeatStatuses) {
    QAction* action = menu->addAction(screenplayBeatStatusLabel(status));
    action->setCheckable(true);
    action->setChecked(status == m_beat.status);
    connect(action, &QAction::triggered, this, [this, status] { emit statusRequested(m_beat.id, status); });
  }
  m_status->setMenu(menu);
  top->addWidget(m_status);
  column->addLayout(top);
  // m_texts follows the display order: title, pages, then tag and summary where the beat has them.
  // texts() returns the strings in this order.
  m_texts << title;

  auto* pages = plainLabel(pagesText(m_beat.pages), this);
  column->addWidget(pages);
  m_texts << pages;
  if (m_beat.tag) {
    auto* tag = plainLabel(*m_beat.tag, this);
    QPalette palette = tag->palette();
    palette.setColor(QPalette::WindowText, theme.accent);
    tag->setPalette(palette);
    column->addWidget(tag);
    m_texts << tag;
  }
  if (m_beat.summary) {
    auto* summary = new ElidedLabel(*m_beat.summary, 2, this);
    column->addWidget(summary);
    m_texts << summary;
  }
}

QStringList BeatCard::texts() const {
  QStringList shown;
  for (QLabel* label : m_texts) shown << label->text();
  return shown;
}

// Selects on release and only inside the card, so dragging off before letting go cancels the
// click. The signal may lead to a rebuild that retires this card; the base call afterwards still
// has a live object because the deletion is deferred.
void BeatCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit selectRequested(m_beat.id);
  QFrame::mouseReleaseEvent(event);
}

// The selecting keys are consumed here. Others go to the base class, which ignores them, so they
// travel on to the parents, such as arrow keys to the scroll area.
void BeatCard::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    emit selectRequested(m_beat.id);
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace qv
