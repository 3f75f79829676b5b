/*
 * Shows the author's projects as searchable cards with a strip of pinned ones below. The
 * constructor builds a fixed frame with two slots, and renderCards() and renderPinned() each
 * replace the whole widget in their slot when their provider changes. Neither runs before the
 * first showEvent(), which is what starts the loading. A card knows nothing of providers or
 * dialogs: it calls the Actions the section gave it, and the resulting changes return as reloaded
 * lists. Since cards are replaced so often, code that resumes after an await looks its card up
 * again by project id.
 */
#include "studio/project/project_section_new.h"
#include "platform/text/font_size.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/book_cover_image.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/components/dialogs/entity/project_details_dialog.h"
#include "studio/components/dialogs/entity/project_dialogs.h"
#include "studio/components/flow_layout.h"
#include "studio/components/project_export_flow.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace qv {

namespace project_section_new {
namespace {

// The fixed height applies to the wide grid only; in the narrow list a card is as high as its
// content.
constexpr int kCardHeight = 300;
constexpr int kWideGap = 24;
constexpr int kNarrowGap = 12;
// An exact width in the wide layout, but a minimum in the narrow one, where the items may stretch
// to the column.
constexpr int kPinnedWidth = 280;
constexpr int kPinnedGap = 16;
constexpr QRgb kPinnedDot = 0xFF5C8A64;

// Without the plain format QLabel guesses, and a name such as "<b>x</b>" would be drawn as bold
// text instead of as typed.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);  // names and titles come from the author
  return label;
}

// Shortens the text once, measured in the parent's font, and keeps the full text within reach as
// the tooltip. It does not adapt to later size changes.
QLabel* elidedLabel(const QString& text, int width, QWidget* parent) {
  auto* label = plainLabel(QFontMetrics(parent->font()).elidedText(text, Qt::ElideRight, width), parent);
  label->setToolTip(text);
  return label;
}

// One icon and label pair. The pixmap uses the parent's pixel ratio, so it stays sharp on scaled
// displays.
QWidget* statIcon(const Theme& theme, const QString& icon, const QString& label, QWidget* parent) {
  auto* stat = new QWidget(parent);
  stat->setObjectName(QStringLiteral("projectStat"));
  auto* row = new QHBoxLayout(stat);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* glyph = new QLabel(stat);
  glyph->setPixmap(materialIconPixmap(icon, theme.softInk, 14, IconStyle::outlined, parent->devicePixelRatioF()));
  row->addWidget(glyph);
  auto* text = plainLabel(label, stat);
  text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(theme.softInk)));
  row->addWidget(text);
  return stat;
}

// Builds one pinned entry from pinnedProjectsProvider's data. It has no click handling of its own.
QWidget* pinnedItem(const Theme& theme, const Project& project, bool narrow, AvatarImageLoader* covers,
                    QWidget* parent) {
  const PinnedProjectValues values = pinnedProjectValues(project);
  auto* item = new QFrame(parent);
  item->setObjectName(QStringLiteral("pinnedProject"));
  // The full name and cover are stored as properties, since the name label may be shortened.
  // pinnedNames() and pinnedCoverNames() read them back, with an empty string for a project
  // without a cover.
  item->setProperty("projectName", values.name);
  item->setProperty("coverName", values.coverName.value_or(QString()));
  item->setStyleSheet(QStringLiteral("#pinnedProject { background: white; border-radius: 10px; }"));
  if (narrow) item->setMinimumWidth(kPinnedWidth);
  else item->setFixedWidth(kPinnedWidth);
  auto* row = new QHBoxLayout(item);
  row->setContentsMargins(10, 10, 12, 10);
  row->setSpacing(10);
  auto* cover = new BookCoverImage(covers, values.coverName, item);
  cover->setFixedSize(32, 44);
  row->addWidget(cover);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // Of the 280 pixels, margins take 22, the cover 32, the dot 8 and the two gaps 20. That leaves
  // 198 for the texts, and 190 are used.
  auto* name = elidedLabel(values.name, kPinnedWidth - 90, item);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  texts->addWidget(name);
  if (!values.subtitle.isEmpty()) {
    auto* subtitle = elidedLabel(values.subtitle, kPinnedWidth - 90, item);
    subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(theme.softInk)));
    texts->addWidget(subtitle);
  }
  row->addLayout(texts, 1);
  auto* dot = new QFrame(item);
  dot->setFixedSize(8, 8);
  // A radius of 4 on an 8 by 8 square makes it a circle.
  dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(QColor::fromRgba(kPinnedDot).name()));
  row->addWidget(dot, 0, Qt::AlignVCenter);
  return item;
}

}  // namespace
}  // namespace project_section_new

// ---- search box ----

ProjectSearchBox::ProjectSearchBox(const Theme& theme, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("projectSearchBox"));
  // The starting size; renderHeader() sets it anew for the layout in use.
  setFixedSize(200, 36);
  setStyleSheet(QStringLiteral("#projectSearchBox { background: white; border-radius: 8px; border: 1px solid %1; }")
                    .arg(cssColor(theme.mist)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 6, 0);
  row->setSpacing(4);
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(QStringLiteral("search"), theme.softInk, 16, IconStyle::filled,
                                     devicePixelRatioF()));
  row->addWidget(icon);
  m_field = new QLineEdit(this);
  m_field->setPlaceholderText(QStringLiteral("Search projects..."));
  m_field->setFrame(false);
  m_field->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  row->addWidget(m_field, 1);
  m_clear = new QToolButton(this);
  m_clear->setAutoRaise(true);
  m_clear->setToolTip(QStringLiteral("Clear search"));
  m_clear->setIcon(materialIcon(QStringLiteral("close"), theme.softInk, 14));
  m_clear->setIconSize(QSize(14, 14));
  m_clear->hide();
  row->addWidget(m_clear);
  // The one place that reacts to a new text, whether typed or cleared. The clear button merely
  // empties the field, and this handler then hides the button and reports the empty text.
  connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_clear->setVisible(!text.isEmpty());
    emit searchTextChanged(text);
  });
  connect(m_clear, &QToolButton::clicked, m_field, &QLineEdit::clear);
}

// ---- card ----

ProjectCard::ProjectCard(const Theme& theme, Project project, ProjectCardStats stats, bool narrow,
                         AvatarImageLoader* covers, Actions actions, QWidget* parent)
    : QFrame(parent), m_project(std::move(project)), m_stats(std::move(stats)), m_actions(std::move(actions)) {
  using namespace project_section_new;
  // Lays out the same parts for both widths; `narrow` leaves out the books strip, moves the genres
  // under the name and frees the height. The card is never updated afterwards: the section makes a
  // new one when data or layout change.
  setObjectName(QStringLiteral("projectCard"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setStyleSheet(QStringLiteral("#projectCard { background: white; border-radius: 14px; border: 1px solid %1; }")
                    .arg(cssColor(theme.mist)));
  if (!narrow) setFixedHeight(kCardHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 12);
  column->setSpacing(10);

  auto* top = new QHBoxLayout;
  auto* names = new QVBoxLayout;
  names->setSpacing(4);
  auto* name = plainLabel(m_project.name, this);
  name->setObjectName(QStringLiteral("projectCardName"));
  name->setWordWrap(true);
  QFont bold = name->font();
  bold.setBold(true);
  bold = scaledFont(bold, 1.15);
  name->setFont(bold);
  // Room for two wrapped lines plus 2 pixels: with a line spacing of 20 the name gets at most 42
  // pixels. Without the limit a long name would push the rest out of the fixed-height card.
  name->setMaximumHeight(2 * QFontMetrics(bold).lineSpacing() + 2);
  names->addWidget(name);
  // Created once and placed by width: under the name here when narrow, below the books further
  // down when wide.
  auto* genres = plainLabel(m_stats.genresText, this);
  genres->setObjectName(QStringLiteral("projectCardGenres"));
  genres->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(theme.softInk)));
  if (narrow) names->addWidget(genres);
  top->addLayout(names, 1);
  m_pin = new QToolButton(this);
  m_pin->setObjectName(QStringLiteral("projectPinStar"));
  m_pin->setAutoRaise(true);
  // The star does not flip by itself when clicked. Its icon and tooltip follow isPinned, so they
  // change when the section rebuilds the card from a reloaded list.
  m_pin->setCheckable(false);
  m_pin->setToolTip(m_project.isPinned ? QStringLiteral("Unpin project") : QStringLiteral("Pin project"));
  m_pin->setIcon(m_project.isPinned
                     ? materialIcon(QStringLiteral("star"), theme.accent, 20, IconStyle::filled)
                     : materialIcon(QStringLiteral("star_border"), QColor(Qt::gray), 20, IconStyle::filled));
  m_pin->setIconSize(QSize(20, 20));
  // An Actions member may be left empty, and calling an empty std::function throws; hence the
  // check here and in the menu entries.
  connect(m_pin, &QToolButton::clicked, this, [this] {
    if (m_actions.togglePin) m_actions.togglePin();
  });
  top->addWidget(m_pin, 0, Qt::AlignTop);
  column->addLayout(top);

  if (!narrow) {
    auto* booksArea = new QScrollArea(this);
    booksArea->setFrameShape(QFrame::NoFrame);
    booksArea->setWidgetResizable(true);
    // The strip has a fixed height and may scroll sideways only, when there are more books than
    // fit.
    booksArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A cover of 52 and the spacing of 2 leave 28 pixels for the title line.
    booksArea->setFixedHeight(82);
    // Made without a parent because setWidget() below takes ownership of it.
    auto* books = new QWidget;
    auto* row = new QHBoxLayout(books);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // A project without a book list is treated as one with no books: the strip stays, empty, so
    // cards in a row keep the same structure.
    for (const Book& book : m_project.books.value_or(std::vector<Book>{})) {
      auto* entry = new QWidget(books);
      auto* entryColumn = new QVBoxLayout(entry);
      entryColumn->setContentsMargins(0, 0, 0, 0);
      entryColumn->setSpacing(2);
      auto* cover = new BookCoverImage(covers, book.frontCoverPath, entry);
      cover->setFixedSize(50, 52);
      entryColumn->addWidget(cover);
      auto* title = elidedLabel(book.title, 60, entry);
      title->setStyleSheet(QStringLiteral("font-size: 11px;"));
      entryColumn->addWidget(title);
      row->addWidget(entry);
    }
    // Keeps the books at the left when they don't fill the strip.
    row->addStretch(1);
    booksArea->setWidget(books);
    column->addWidget(booksArea);
    column->addWidget(genres);
  }

  // Books, chapters, scenes: the order must match `icons` below, as the loop pairs the two by
  // index. The texts are kept for statLabels().
  m_statLabels = {projectStatLabel(m_stats.bookCount, QStringLiteral("Book"), QStringLiteral("Books")),
                  projectStatLabel(m_stats.chapterCount, QStringLiteral("Chapter"), QStringLiteral("Chapters")),
                  projectStatLabel(m_stats.sceneCount, QStringLiteral("Scene"), QStringLiteral("Scenes"))};
  const QString icons[] = {QStringLiteral("menu_book"), QStringLiteral("list"), QStringLiteral("grid_view")};
  auto* statRow = new QWidget(this);
  // The cast gives both branches of the conditional one type; two different layout pointers would
  // not compile. The flow layout lets the stats wrap in a grid column, while the narrow list has
  // them in one row.
  QLayout* statsLayout = narrow ? static_cast<QLayout*>(new QHBoxLayout(statRow)) : new FlowLayout(statRow, 12);
  statsLayout->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 3; ++i) statsLayout->addWidget(statIcon(theme, icons[i], m_statLabels[i], statRow));
  column->addWidget(statRow);
  // Takes up the spare height, so the divider and footer sit at the bottom of every card in a grid
  // row.
  column->addStretch(1);

  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.mist)));
  column->addWidget(divider);
  auto* footer = new QHBoxLayout;
  // Computed once and stored, so lastEditedText() returns exactly what the footer shows, without
  // its "Last edited " prefix.
  m_lastEdited = ProjectDetailsDialog::lastEditedText(m_project);
  auto* edited = plainLabel(QStringLiteral("Last edited ") + m_lastEdited, this);
  edited->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(theme.softInk)));
  footer->addWidget(edited, 1);
  m_menuButton = new QToolButton(this);
  m_menuButton->setObjectName(QStringLiteral("projectCardMenu"));
  m_menuButton->setAutoRaise(true);
  m_menuButton->setToolTip(QStringLiteral("More"));
  m_menuButton->setIcon(materialIcon(QStringLiteral("more_horiz"), theme.softInk, 18));
  m_menuButton->setPopupMode(QToolButton::InstantPopup);
  // Parented to the button because setMenu() does not take ownership.
  m_menu = new QMenu(m_menuButton);
  m_menu->addAction(QStringLiteral("Edit"), this, [this] {
    if (m_actions.edit) m_actions.edit();
  });
  m_menu->addAction(QStringLiteral("Export"), this, [this] {
    if (m_actions.exportProject) m_actions.exportProject();
  });
  m_menu->addAction(QStringLiteral("Delete"), this, [this] {
    if (m_actions.remove) m_actions.remove();
  });
  m_menuButton->setMenu(m_menu);
  footer->addWidget(m_menuButton);
  column->addLayout(footer);
}

QStringList ProjectCard::statLabels() const { return m_statLabels; }
QString ProjectCard::lastEditedText() const { return m_lastEdited; }

// The shared end of mouse and keyboard activation, also callable from outside. It does nothing if
// no action was given.
void ProjectCard::openDetails() {
  if (m_actions.openDetails) m_actions.openDetails();
}

// A click on the labels reaches the card because QLabel ignores it and Qt passes it to the parent.
// The star and the menu button accept their own clicks, so those don't open the details too.
// Releasing outside the card cancels.
void ProjectCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openDetails();
  else QFrame::mouseReleaseEvent(event);
}

// Enter and Space work when the card itself has the focus. Other keys go to the base class, so
// moving on with Tab still works.
void ProjectCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) openDetails();
  else QFrame::keyPressEvent(event);
}

// ---- section ----

ProjectSectionNew::ProjectSectionNew(state::Ref& ref, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()) {
  // Builds everything that stays for the section's life: header widgets, the two slots, the pinned
  // heading and the watchers. What depends on the lists is left to renderCards() and
  // renderPinned().
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("projectSection"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("projectSectionPage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 28, 32, 32);
  column->setSpacing(24);

  m_header = new QWidget(page);
  m_title = new QLabel(QStringLiteral("Projects"), m_header);
  m_title->setObjectName(QStringLiteral("projectSectionTitle"));
  auto* subtitle = new QLabel(QStringLiteral("Organize books, drafts, and worlds across all your works."), m_header);
  subtitle->setObjectName(QStringLiteral("projectSectionSubtitle"));
  subtitle->setWordWrap(true);
  subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
  // Without a help button an empty widget stands in, so renderHeader() can place m_help with no
  // check. A button passed in becomes a child of the header here and is owned by it from then on.
  m_help = helpButton ? helpButton : new QWidget(m_header);
  m_help->setParent(m_header);
  m_search = new ProjectSearchBox(theme, m_header);
  connect(m_search, &ProjectSearchBox::searchTextChanged, this, &ProjectSectionNew::setQuery);
  m_newProject = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, 18), QStringLiteral("New Project"), m_header);
  m_newProject->setProperty("actionKind", "primary");
  connect(m_newProject, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("creating project"), NewProjectDialog::show(this, *m_ref));
  });
  column->addWidget(m_header);

  auto* cardsHolder = new QWidget(page);
  // The slot stays while its one widget, m_cards, is replaced. That keeps the cards' place on the
  // page above the pinned strip. m_pinnedSlot serves m_pinned in the same way.
  m_cardsSlot = new QVBoxLayout(cardsHolder);
  m_cardsSlot->setContentsMargins(0, 0, 0, 0);
  column->addWidget(cardsHolder);

  auto* pinnedHeading = new QHBoxLayout;
  pinnedHeading->setSpacing(8);
  auto* pinIcon = new QLabel(page);
  pinIcon->setPixmap(materialIconPixmap(QStringLiteral("push_pin"), theme.softInk, 18, IconStyle::outlined,
                                        devicePixelRatioF()));
  pinnedHeading->addWidget(pinIcon);
  auto* pinnedTitle = new QLabel(QStringLiteral("Pinned Projects"), page);
  QFont bold = pinnedTitle->font();
  bold.setBold(true);
  pinnedTitle->setFont(bold);
  pinnedHeading->addWidget(pinnedTitle);
  m_pinnedHint = new QLabel(QStringLiteral("Keep your most important projects close at hand."), page);
  m_pinnedHint->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
  pinnedHeading->addWidget(m_pinnedHint);
  pinnedHeading->addStretch(1);
  column->addLayout(pinnedHeading);
  auto* pinnedHolder = new QFrame(page);
  pinnedHolder->setObjectName(QStringLiteral("pinnedProjectsBox"));
  pinnedHolder->setStyleSheet(QStringLiteral("#pinnedProjectsBox { background: %1; border-radius: 12px; }")
                                  .arg(cssColor(theme.surface2)));
  m_pinnedSlot = new QVBoxLayout(pinnedHolder);
  m_pinnedSlot->setContentsMargins(16, 16, 16, 16);
  column->addWidget(pinnedHolder);
  column->addStretch(1);
  scroll->setWidget(page);

  // The width class has to be known before renderHeader(), and m_pinnedHint must exist by then
  // too, as renderHeader() shows or hides it.
  m_narrow = isMobileScreen(this);
  renderHeader();
  // Two watchers, so a change in one list rebuilds only its own part. They watch nothing until the
  // first render call names a provider.
  m_cardsWatcher = new state::ProviderWatcher(ref, this, [this] { renderCards(); });
  m_pinnedWatcher = new state::ProviderWatcher(ref, this, [this] { renderPinned(); });
  // The lists load when the section is first shown, not when the home frame builds every section.
}

ProjectSectionNew::~ProjectSectionNew() = default;

// Arranges the same header widgets anew for the current m_narrow: title above a control row when
// narrow, all in one row when wide. Called at construction and at each change between the two.
void ProjectSectionNew::renderHeader() {
  // A widget can have only one layout, so the old one must go before the new one is created. On
  // the first call there is none, and deleting null is harmless.
  delete m_header->layout();  // the widgets stay children of the header
  QFont heading(headingFontFamily());
  heading.setPixelSize(m_narrow ? 26 : 34);
  heading.setBold(true);
  m_title->setFont(heading);
  auto* titleBlock = new QVBoxLayout;
  titleBlock->setSpacing(4);
  titleBlock->addWidget(m_title);
  titleBlock->addWidget(m_header->findChild<QLabel*>(QStringLiteral("projectSectionSubtitle")));
  if (m_narrow) {
    auto* column = new QVBoxLayout(m_header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(titleBlock);
    auto* row = new QHBoxLayout;
    // Undoes the fixed 200 pixels of the wide layout, which are stored as both minimum and
    // maximum; otherwise the box could not stretch across the row. The height is then fixed again
    // by itself.
    m_search->setMinimumWidth(0);
    m_search->setMaximumWidth(QWIDGETSIZE_MAX);
    m_search->setFixedHeight(36);
    row->addWidget(m_search, 1);
    row->addWidget(m_help);
    row->addWidget(m_newProject);
    column->addLayout(row);
  } else {
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addLayout(titleBlock, 1);
    m_search->setFixedSize(200, 36);
    row->addWidget(m_help, 0, Qt::AlignVCenter);
    row->addWidget(m_search, 0, Qt::AlignVCenter);
    row->addWidget(m_newProject, 0, Qt::AlignVCenter);
  }
  m_pinnedHint->setVisible(!m_narrow);
}

// Before the first show the query is only remembered. Rendering here would make the watcher load
// the list early; the first showEvent() applies the query instead.
void ProjectSectionNew::setQuery(const QString& text) {
  m_query = projectSearchQuery(text);
  if (m_started) renderCards();
}

// Binds one card's callbacks to its project. Project and figures are captured by value, because
// the list they come from is local to renderCards() and gone when a click arrives. The captured
// section outlives its cards, which are its descendants.
ProjectCard::Actions ProjectSectionNew::cardActions(const Project& project, const ProjectCardStats& stats) {
  ProjectCard::Actions actions;
  actions.openDetails = [this, project, stats] {
    ProjectDetailsDialog::Figures figures{stats.genresText, stats.wordsText, stats.progress, stats.chapterCount,
                                          stats.sceneCount};
    startUserAction(this, QStringLiteral("opening project details"),
                    ProjectDetailsDialog::show(this, *m_ref, project, std::move(figures)));
  };
  // Pinning and deleting are started directly, since those coroutines catch the failed action and
  // show it over the card. The others go through startUserAction with a name for what was being
  // done.
  actions.togglePin = [this, id = project.id] { _togglePin(id); };
  actions.edit = [this, project] {
    startUserAction(this, QStringLiteral("editing project"), EditProjectDialog::show(this, *m_ref, project));
  };
  actions.exportProject = [this, project] { startUserAction(this, QStringLiteral("exporting project"), _export(project)); };
  actions.remove = [this, project] { _delete(project); };
  return actions;
}

// Null when the section is hidden, when the search filters the project out, or when the project is
// gone, so callers have to check. The pointer is good only until the next renderCards(), so it
// must not be kept across an await.
ProjectCard* ProjectSectionNew::shownCardFor(const Uuid& projectId) const {
  if (!isVisible()) return nullptr;
  for (ProjectCard* card : cards())
    if (card->project().id == projectId && card->isVisible()) return card;
  return nullptr;
}

// In layout order, which is the order of the filtered list. When no project matched, the layout
// holds a message or the retry button instead; the cast skips those and the result is empty.
std::vector<ProjectCard*> ProjectSectionNew::cards() const {
  std::vector<ProjectCard*> out;
  if (!m_cards || !m_cards->layout()) return out;
  for (int i = 0; i < m_cards->layout()->count(); ++i)
    if (auto* card = qobject_cast<ProjectCard*>(m_cards->layout()->itemAt(i)->widget())) out.push_back(card);
  return out;
}

QString ProjectSectionNew::noMatchText() const { return m_noMatch ? m_noMatch->text() : QString(); }

// The strip's widget is either a container of items or the label with the empty text. The label
// has no such children, so it gives an empty list.
QStringList ProjectSectionNew::pinnedNames() const {
  QStringList names;
  if (!m_pinned) return names;
  for (QWidget* item : m_pinned->findChildren<QWidget*>(QStringLiteral("pinnedProject")))
    names << item->property("projectName").toString();
  return names;
}

// Has one entry for each pinned item, empty where there is no cover, so it lines up with
// pinnedNames().
QStringList ProjectSectionNew::pinnedCoverNames() const {
  QStringList names;
  if (!m_pinned) return names;
  for (QWidget* item : m_pinned->findChildren<QWidget*>(QStringLiteral("pinnedProject")))
    names << item->property("coverName").toString();
  return names;
}

// Empty while projects are pinned, since the strip's widget is then a plain container, and also
// before the first render, when the cast gets null.
QString ProjectSectionNew::pinnedEmptyText() const {
  auto* label = qobject_cast<QLabel*>(m_pinned);
  return label ? label->text() : QString();
}

// Rebuilds the card area from the watched list, the query and the width class. Steps: filter,
// retire the old widget, then fill a new one with a message or with cards, and note the current
// project's word count on the way.
void ProjectSectionNew::renderCards() {
  const Theme& theme = themeOf(m_ref);
  using namespace project_section_new;
  const auto& loaded = m_cardsWatcher->watch(projectFullListProvider);
  // Not loaded yet (or failed before ever loading) counts as empty; a reload keeps the last list.
  const std::vector<Project> all = loaded.value.value_or(std::vector<Project>{});
  std::vector<Project> shown;
  for (const Project& project : all)
    if (projectMatchesQuery(project, m_query)) shown.push_back(project);

  // Hidden at once but deleted later: this may run inside a click on one of these very widgets,
  // such as Retry, and deleting it there would destroy the sender during its own signal.
  if (m_cards) {
    m_cardsSlot->removeWidget(m_cards);
    m_cards->hide();
    m_cards->deleteLater();
    m_cards = nullptr;
  }
  // The label belonged to the widget just retired, so the pointer is cleared before noMatchText()
  // could read it.
  m_noMatch = nullptr;
  // Set again below only if the current project is among the shown cards. A search that hides it
  // thus leaves no older count to be reported.
  m_currentWords.reset();
  m_cards = new QWidget(m_cardsSlot->parentWidget());
  m_cardsSlot->addWidget(m_cards);
  // Shown at once with its cards, not on the layout's next turn: a failure may look for its card now.
  const auto showLater = qScopeGuard([this] { m_cards->show(); });
  if (shown.empty()) {
    auto* layout = new QVBoxLayout(m_cards);
    layout->setContentsMargins(0, 24, 0, 24);
    // The query is looked at first, so while searching the no-match text wins over a load failure.
    // With no query and no failure the area stays blank, as for a list that is still loading.
    if (!m_query.isEmpty()) {
      m_noMatch = plainLabel(projectNoMatchText(m_query), m_cards);
      m_noMatch->setObjectName(QStringLiteral("projectsNoMatch"));
      m_noMatch->setAlignment(Qt::AlignCenter);
      m_noMatch->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
      layout->addWidget(m_noMatch);
    } else if (loaded.hasError() && !loaded.hasValue()) {
      // A list that never loaded says why and offers to try again, instead of looking like no projects.
      auto* failed = plainLabel(userFailureText(QStringLiteral("Error loading your projects: "), loaded.error), m_cards);
      failed->setObjectName(QStringLiteral("projectsLoadFailed"));
      failed->setAlignment(Qt::AlignCenter);
      failed->setWordWrap(true);
      failed->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
      layout->addWidget(failed);
      auto* retry = new QPushButton(QStringLiteral("Retry"), m_cards);
      retry->setObjectName(QStringLiteral("projectsRetry"));
      retry->setCursor(Qt::PointingHandCursor);
      // Only marks the list as outdated; the watcher then calls renderCards() again, which removes
      // this button.
      connect(retry, &QPushButton::clicked, this, [this] { m_ref->invalidate(projectFullListProvider); });
      layout->addWidget(retry, 0, Qt::AlignCenter);
    }
    return;
  }
  const std::optional<AuthorProfile> author = appContextAuthor(*m_ref);
  // Without an author there is no current project either, and no word count is noted below.
  const std::optional<Uuid> currentId = author ? author->currentProjectId : std::nullopt;
  AvatarImageLoader* covers = m_ref->read(avatarImageLoaderProvider);
  QGridLayout* grid = nullptr;
  QVBoxLayout* list = nullptr;
  if (m_narrow) {
    list = new QVBoxLayout(m_cards);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(kNarrowGap);
  } else {
    grid = new QGridLayout(m_cards);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kWideGap);
    // Equal stretch gives the three columns the same share, even when there are fewer than three
    // cards to fill them.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
  }
  int index = 0;
  for (const Project& project : shown) {
    const ProjectCardStats stats = projectCardStats(project);
    auto* card = new ProjectCard(theme, project, stats, m_narrow, covers, cardActions(project, stats), m_cards);
    // Fills the grid row by row: index 4, the fifth card, goes to row 1, column 1.
    if (grid) grid->addWidget(card, index / 3, index % 3);
    else list->addWidget(card);
    ++index;
    if (currentId && project.id == *currentId) m_currentWords = stats.writtenWords;
  }
  reportCurrentWordsLater();
}

// Passes the current project's word count to the title bar. It is called after a render and again
// on each later show, because a report that comes due while the section is hidden is skipped.
void ProjectSectionNew::reportCurrentWordsLater() {
  if (!m_currentWords) return;
  // After the current frame, and only while the section is on screen.
  QTimer::singleShot(0, this, [this] {
    // Checked again when the timer fires, since another render may have cleared the count or the
    // section may have been hidden meanwhile. The timer has the section as its context, so it
    // doesn't fire once that is destroyed.
    if (!m_currentWords || !isVisible()) return;
    m_ref->read(topWindowBarStateProvider)->setWordCount(int(*m_currentWords));
  });
}

// The counterpart of renderCards() for the pinned strip. The search does not apply here, and a
// list that has not loaded yet shows the same text as an empty one.
void ProjectSectionNew::renderPinned() {
  const Theme& theme = themeOf(m_ref);
  using namespace project_section_new;
  const auto& loaded = m_pinnedWatcher->watch(pinnedProjectsProvider);
  const std::vector<Project> pinned = loaded.value.value_or(std::vector<Project>{});
  // Retired the same way as the cards: hidden now, deleted once control is back in the event loop.
  if (m_pinned) {
    m_pinnedSlot->removeWidget(m_pinned);
    m_pinned->hide();
    m_pinned->deleteLater();
    m_pinned = nullptr;
  }
  if (pinned.empty()) {
    auto* empty = new QLabel(QStringLiteral("No pinned projects yet. Click the star on a project card to pin it."),
                             m_pinnedSlot->parentWidget());
    empty->setObjectName(QStringLiteral("pinnedProjectsEmpty"));
    empty->setWordWrap(true);
    // The pinned strip is dark: the soft ink lightened as far as it needs to read there.
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(readableOn(theme.softInk, theme.surface2))));
    m_pinned = empty;
  } else {
    m_pinned = new QWidget(m_pinnedSlot->parentWidget());
    // Pinned items are stacked when narrow and flow into as many columns as fit when wide; the
    // cast gives both branches one type.
    QLayout* layout = m_narrow ? static_cast<QLayout*>(new QVBoxLayout(m_pinned)) : new FlowLayout(m_pinned, kPinnedGap);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kPinnedGap);
    AvatarImageLoader* covers = m_ref->read(avatarImageLoaderProvider);
    for (const Project& project : pinned) layout->addWidget(pinnedItem(theme, project, m_narrow, covers, m_pinned));
  }
  m_pinnedSlot->addWidget(m_pinned);
  // A child added to a parent that is already on screen stays hidden until shown, so it is shown
  // here without waiting for the layout.
  m_pinned->show();
}

void ProjectSectionNew::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first show starts the loading: the render calls make the watchers watch their lists. The
  // flag is set beforehand, so that setQuery() and resizeEvent() may render from here on.
  if (!m_started) {
    m_started = true;
    renderCards();
    renderPinned();
    return;
  }
  // Later shows don't rebuild anything, as the watchers keep the lists current. They only repeat
  // the word count, which may have been skipped while hidden.
  reportCurrentWordsLater();
}

// Most resizes end at the comparison; only crossing between narrow and wide does any work. The
// header is rearranged at once, as its widgets are kept, while the lists are rebuilt from a timer.
void ProjectSectionNew::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = isMobileScreen(this);
  if (narrow == m_narrow) return;
  m_narrow = narrow;
  renderHeader();
  // Before the first show there are no lists to rebuild. The new m_narrow is already stored, and
  // the first render will use it.
  if (!m_started) return;
  // Outside the resize being handled: the cards are rebuilt for the other layout.
  QTimer::singleShot(0, this, [this] {
    renderCards();
    renderPinned();
  });
}

// The cards are built afresh whenever the lists reload (as they do after every pin or delete), so a
// failure is shown over the project's card as it stands then, if the section still shows one.
QCoro::Task<void> ProjectSectionNew::_togglePin(Uuid projectId) {
  // The section can be destroyed while the request runs; `self` tells, and the copied ref keeps
  // the state alive for the action until it is done.
  QPointer<ProjectSectionNew> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  std::exception_ptr failure;
  try {
    co_await ProjectActions::togglePinProject(*ref, projectId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !self) co_return;
  // Looked up now and not before the await, because the card that was clicked may have been
  // replaced since. If none is shown, the failure is not displayed.
  if (ProjectCard* card = shownCardFor(projectId))
    SnackBarHost::showMessage(card, userFailureText(QStringLiteral("Error: "), failure));
}

// Asks first, then deletes. The project is taken by value, since the card it came from can be
// rebuilt while the dialog is open.
QCoro::Task<void> ProjectSectionNew::_delete(Project project) {
  QPointer<ProjectSectionNew> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  // Places the dialog over the project's card, or over the whole section if that card is not
  // showing. It is used for the dialog alone; the failure below looks for a fresh one.
  QWidget* anchor = shownCardFor(project.id);
  const bool confirmed = co_await ConfirmDeleteDialog::run(themeOf(ref),
      anchor ? anchor : this, QStringLiteral("Delete Project"),
      QStringLiteral("Are you sure you want to delete \"") + project.name +
          QStringLiteral("\"? This action cannot be undone."));
  // Cancelling ends it here, before anything has been sent.
  if (!confirmed) co_return;
  std::exception_ptr failure;
  try {
    // Works on the copies of ref and project, so a confirmed delete goes ahead even if the section
    // has been closed by then. On success nothing is done here.
    co_await ProjectActions::deleteProject(*ref, project);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !self) co_return;
  if (ProjectCard* card = shownCardFor(project.id))
    SnackBarHost::showMessage(card, userFailureText(QStringLiteral("Error deleting project: "), failure));
}

// Catches nothing itself: a missing export flow or a failed export leaves as an exception to
// startUserAction, which cardActions() starts this with.
QCoro::Task<void> ProjectSectionNew::_export(Project project) {
  const auto flow = m_ref->read(projectExportFlowProvider);
  if (!flow) throwNotAvailable(QStringLiteral("Project export"));
  co_await flow->show(this, std::move(project));
}

}  // namespace qv
