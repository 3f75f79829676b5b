/*
 * Shows one sub-page of the Social section at a time and implements the author directory, one of
 * those pages. The section watches which sub-section is chosen, deletes the old page and builds
 * the new one, moving a shared help button out of the directory's header and back. The directory
 * keeps the selected author and the genre filter itself and takes authors and favourites from two
 * providers; a change in either redraws list, favourites and detail. Selections go through
 * select(), which also redraws all three and then decides what fits the width. A star only asks
 * the favourites notifier for a change, and the screen follows through the watcher.
 */
#include "studio/social/social_section.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/elided_label.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/social_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/url_opener.h"
#include "studio/social/blog_tab.h"
#include "studio/social/social_shared.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace social_section {
namespace {

QWidget* verticalDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedWidth(1);
  line->setAttribute(Qt::WA_StyledBackground, true);
  line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.08);"));
  return line;
}

// A centred faint icon over a text: the empty states of the directory.
QWidget* emptyState(const Theme& theme, const QString& icon, const QString& text, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  auto* picture = new QLabel(box);
  picture->setPixmap(materialIconPixmap(icon, theme.softInk, 40, IconStyle::outlined));
  picture->setAlignment(Qt::AlignCenter);
  column->addWidget(picture);
  auto* label = new QLabel(text, box);
  label->setObjectName(QStringLiteral("emptyStateText"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.softInk.name()));
  column->addWidget(label);
  column->addStretch(1);
  return box;
}

QWidget* centredSpinner(const Theme& theme, QWidget* parent, int size = 24) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addWidget(new BusyRing(theme.accent, size, 2.4, box), 0, Qt::AlignCenter);
  column->addStretch(1);
  return box;
}

QLabel* errorLine(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("errorLine"));
  // By default QLabel guesses whether a text is rich text. Fixing it to plain shows angle brackets
  // in a failure message as they are.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: #B3261E;"));
  return label;
}

// The star is not checkable, so a click does not change its look; it shows the state it was built
// with until the list is built again. Connecting the click is left to the caller.
QToolButton* starButton(bool favorite, QColor outline, int size, QWidget* parent) {
  auto* star = new QToolButton(parent);
  star->setObjectName(QStringLiteral("favoriteStar"));
  star->setAutoRaise(true);
  star->setCursor(Qt::PointingHandCursor);
  star->setProperty("favorite", favorite);
  star->setIcon(favorite ? materialIcon(QStringLiteral("star"), kFavoriteGold, size)
                         : materialIcon(QStringLiteral("star_border"), outline, size));
  star->setIconSize(QSize(size, size));
  return star;
}

QColor faint(const Theme& theme) {
  QColor c = theme.softInk;
  c.setAlphaF(0.6f);
  return c;
}

}  // namespace
}  // namespace social_section

using namespace social_section;

// Section ---------------------------------------------------------------------------------------------

SocialSection::SocialSection(state::Ref& ref, QWidget* helpButton, UrlOpener* urlOpener, QWidget* parent)
    : SocialSection(ref, helpButton, urlOpener, defaultSocialSubPages(), parent) {}

// `ref` must already be owned by a shared_ptr, otherwise shared_from_this throws. The help button
// may be null.
SocialSection::SocialSection(state::Ref& ref, QWidget* helpButton, UrlOpener* urlOpener, SocialSubPages pages,
                             QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_help(helpButton), m_opener(urlOpener), m_pages(std::move(pages)) {
  setObjectName(QStringLiteral("socialSection"));
  setAttribute(Qt::WA_StyledBackground, true);
  // An opener that is passed in is only borrowed and has to outlive the section, since the
  // directory receives the bare pointer. Without one the section creates and owns a desktop
  // opener.
  if (!m_opener) {
    m_ownOpener = std::make_unique<DesktopUrlOpener>();
    m_opener = m_ownOpener.get();
  }
  // The section becomes the button's parent and keeps it hidden until the directory page takes it
  // into its header.
  if (m_help) {
    m_help->setParent(this);
    m_help->hide();
  }
  // Each missing page maker is filled in by itself, so a caller can replace just one of them.
  // render() calls both without testing them.
  const SocialSubPages shipped = defaultSocialSubPages();
  if (!m_pages.discussions) m_pages.discussions = shipped.discussions;
  if (!m_pages.moderation) m_pages.moderation = shipped.moderation;
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  // render() uses both the layout and the watcher, so it can only be called once they are set.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

SocialSection::~SocialSection() = default;

void SocialSection::render() {
  const SocialSubSection next = m_watcher->watch(socialSubSectionProvider);
  // A notification that leaves the sub-section unchanged must not rebuild the page, or the typed
  // search, the scroll position and the selection in it would be lost.
  if (m_page && next == m_shown) return;
  m_shown = next;
  if (m_page) {
    // The help button outlives the directory page it sat in.
    if (m_help && m_help->parent() != this) {
      m_help->setParent(this);
      m_help->hide();
    }
    m_layout->removeWidget(m_page);
    // Deleting a widget deletes its children too, which is why the help button has to be moved out
    // above first. The deletion is immediate, so the old page is gone before the new one is built.
    delete m_page;
  }
  switch (next) {
    // Only the directory is given the help button; on the other pages it stays hidden under the
    // section.
    case SocialSubSection::authors: m_page = new _AuthorsTab(*m_ref, m_help, m_opener, this); break;
    case SocialSubSection::discussions: m_page = m_pages.discussions(*m_ref, this); break;
    case SocialSubSection::moderation: m_page = m_pages.moderation(*m_ref, this); break;
    case SocialSubSection::myBlog: m_page = new BlogTab(*m_ref, this); break;
  }
  m_layout->addWidget(m_page);
  m_page->show();
}

// Authors page --------------------------------------------------------------------------------------

QStringList _AuthorsTab::genres() {
  // Each string is both the label in the genre box and the value sent with the search, so
  // rewording one also changes what is searched for.
  return {QStringLiteral("Fantasy"),         QStringLiteral("Science Fiction"), QStringLiteral("Romance"),
          QStringLiteral("Mystery"),         QStringLiteral("Thriller"),        QStringLiteral("Horror"),
          QStringLiteral("Historical Fiction"), QStringLiteral("Literary Fiction"), QStringLiteral("Young Adult"),
          QStringLiteral("Non-Fiction"),     QStringLiteral("Other")};
}

// Builds the fixed frame of the page once: header, narrow bar, left panel, detail area and
// favourites. The parts that depend on data are filled by the three render methods, which run at
// the end and again after each change.
_AuthorsTab::_AuthorsTab(state::Ref& ref, QWidget* helpButton, UrlOpener* opener, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_opener(opener) {
  setObjectName(QStringLiteral("authorsTab"));
  const Theme& theme = themeOf(m_ref);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The header: icon, title and the help button.
  m_header = new QWidget(this);
  m_header->setObjectName(QStringLiteral("authorsHeader"));
  auto* headerRow = new QHBoxLayout(m_header);
  headerRow->setContentsMargins(24, 16, 24, 12);
  auto* headerIcon = new QLabel(m_header);
  headerIcon->setPixmap(materialIconPixmap(QStringLiteral("person_search"), theme.accent, 24));
  headerRow->addWidget(headerIcon);
  auto* title = new QLabel(QStringLiteral("Author Directory"), m_header);
  title->setObjectName(QStringLiteral("authorsTitle"));
  title->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 20px; font-weight: 700;").arg(headingFontFamily()));
  headerRow->addWidget(title);
  headerRow->addStretch(1);
  if (helpButton) {
    // The header now owns the button and would take it along when the page is deleted;
    // SocialSection::render reclaims it before that.
    helpButton->setParent(m_header);
    headerRow->addWidget(helpButton);
    helpButton->show();
  }
  column->addWidget(m_header);

  // The narrow window's bar over a selected author.
  m_narrowBar = new QWidget(this);
  m_narrowBar->setObjectName(QStringLiteral("authorsNarrowBar"));
  auto* barRow = new QHBoxLayout(m_narrowBar);
  barRow->setContentsMargins(8, 6, 8, 6);
  auto* back = new QToolButton(m_narrowBar);
  back->setObjectName(QStringLiteral("authorsBack"));
  back->setAutoRaise(true);
  back->setToolTip(QStringLiteral("Back"));
  back->setIcon(materialIcon(QStringLiteral("arrow_back"), theme.ink, 20));
  // Clearing the selection is what leads back: _applyWidth then swaps the detail for the list in a
  // narrow window.
  connect(back, &QToolButton::clicked, this, [this] { select(std::nullopt); });
  barRow->addWidget(back);
  m_narrowName = new ElidedLabel(QString(), 1, m_narrowBar);
  m_narrowName->setObjectName(QStringLiteral("authorsNarrowName"));
  m_narrowName->setStyleSheet(QStringLiteral("font-weight: 700;"));
  barRow->addWidget(m_narrowName, 1);
  m_narrowStar = new QToolButton(m_narrowBar);
  m_narrowStar->setObjectName(QStringLiteral("favoriteStar"));
  m_narrowStar->setAutoRaise(true);
  // This one star serves whichever author is open, so the handler looks up the selection at the
  // time of the click instead of capturing an id.
  connect(m_narrowStar, &QToolButton::clicked, this, [this] {
    if (m_selected) toggleFavorite(m_selected->id);
  });
  barRow->addWidget(m_narrowStar);
  column->addWidget(m_narrowBar);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  column->addLayout(body, 1);

  // Left: search, genre and the list.
  m_left = new QWidget(this);
  m_left->setObjectName(QStringLiteral("authorsLeftPanel"));
  auto* left = new QVBoxLayout(m_left);
  left->setContentsMargins(16, 8, 16, 8);
  left->setSpacing(8);
  m_search = new QLineEdit(m_left);
  m_search->setObjectName(QStringLiteral("authorSearch"));
  m_search->setPlaceholderText(QStringLiteral("Search authors…"));
  m_search->addAction(materialIcon(QStringLiteral("search"), theme.softInk, 18), QLineEdit::LeadingPosition);
  left->addWidget(m_search);
  m_genre = new QComboBox(m_left);
  m_genre->setObjectName(QStringLiteral("genreFilter"));
  // The invalid QVariant marks the entry that stands for no filter; the handler below turns it
  // into an empty optional.
  m_genre->addItem(QStringLiteral("All genres"), QVariant());
  for (const QString& genre : genres()) m_genre->addItem(genre, genre);
  left->addWidget(m_genre);
  m_listStack = new QStackedWidget(m_left);
  left->addWidget(m_listStack, 1);
  m_listArea = m_listStack;
  body->addWidget(m_left);
  m_dividerLeft = verticalDivider(this);
  body->addWidget(m_dividerLeft);

  m_detailStack = new QStackedWidget(this);
  m_detailStack->setObjectName(QStringLiteral("authorDetailArea"));
  // This page stays in the stack for good, so _renderDetail can switch back to it whenever nothing
  // is selected.
  m_emptyDetail = emptyState(theme, QStringLiteral("person"), QStringLiteral("Select an author to view their profile."), m_detailStack);
  m_detailStack->addWidget(m_emptyDetail);
  body->addWidget(m_detailStack, 1);
  m_dividerRight = verticalDivider(this);
  body->addWidget(m_dividerRight);
  m_favorites = new _FavoritesPanel(
      *m_ref, [this](const AuthorProfile& author) { select(author); },
      [this](const Uuid& id) { toggleFavorite(id); }, this);
  body->addWidget(m_favorites);

  // Each change of the text starts a search, including one made by code; no delay is added here.
  connect(m_search, &QLineEdit::textChanged, this, [this] { _search(); });
  // `activated` fires only when the user picks an entry, even the current one again. Setting the
  // index from code would not start a search.
  connect(m_genre, &QComboBox::activated, this, [this](int index) {
    const QVariant data = m_genre->itemData(index);
    m_chosenGenre = data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt;
    _search();
  });

  // One callback serves both providers, so all three parts are redrawn whichever changed.
  // _renderDetail watches nothing itself and depends on this to keep its stars up to date.
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] {
    _renderList();
    _renderFavorites();
    _renderDetail();
  });
  _renderList();
  _renderFavorites();
  _renderDetail();
  _applyWidth();
}

// Finds the rows by object name at any depth below the stack, so the name given in _renderList
// must stay the same as the one here.
std::vector<QWidget*> _AuthorsTab::authorRows() const {
  std::vector<QWidget*> out;
  for (auto* row : m_listStack->findChildren<QWidget*>(QStringLiteral("authorRow"))) out.push_back(row);
  return out;
}

void _AuthorsTab::_search() {
  // Text and genre are sent together, so changing one control keeps the filter set by the other.
  m_ref->notifier(publicAuthorsProvider).search(m_search->text(), m_chosenGenre);
}

std::vector<QString> _AuthorsTab::_favoriteIds() const {
  std::vector<QString> ids;
  // This reads without subscribing; redraws come from the watch calls in the render methods. Until
  // the favourites have a value the result is empty, and the stars appear as outlines.
  const auto& favorites = m_ref->read(myFavoritesProvider);
  if (!favorites.hasValue()) return ids;
  for (const AuthorProfile& author : *favorites.value) ids.push_back(author.id.toString());
  return ids;
}

bool _AuthorsTab::_isFavorite(const Uuid& id) const {
  const std::vector<QString> ids = _favoriteIds();
  return std::find(ids.begin(), ids.end(), id.toString()) != ids.end();
}

// Takes the author by value because the redraw replaces the row the call may have come from. The
// copy kept here is a snapshot that a later reload of the list does not refresh. An empty optional
// clears the selection. _applyWidth comes last, as what it shows depends on the new selection.
void _AuthorsTab::select(std::optional<AuthorProfile> author) {
  m_selected = std::move(author);
  _renderList();
  _renderFavorites();
  _renderDetail();
  _applyWidth();
}

void _AuthorsTab::toggleFavorite(const Uuid& authorId) {
  // Nothing changes before the server answers; a failure changes nothing on screen.
  startBackground(QStringLiteral("changing a favourite author"), m_ref->notifier(myFavoritesProvider).toggle(authorId));
}

void _AuthorsTab::_renderList() {
  const Theme& theme = themeOf(m_ref);
  const auto& authors = m_watcher->watch(publicAuthorsProvider);
  // The result is not needed; the call subscribes the list to the favourites, which _favoriteIds
  // only reads.
  m_watcher->watch(myFavoritesProvider);
  // While a newer search loads, what the last one showed stays; only the very first load spins.
  if (authors.isLoading() && !authors.hasValue() && m_listSettled) return;
  QWidget* next = nullptr;
  // Reached only before the first result. Past this test and the error test the value is
  // dereferenced without a check, so any other state has to carry one.
  if (authors.isLoading() && !authors.hasValue()) {
    next = centredSpinner(theme, m_listStack);
  } else if (authors.hasError()) {
    auto* box = new QWidget(m_listStack);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->addWidget(errorLine(userFailureText(QStringLiteral("Error: "), authors.error), box));
    boxColumn->addStretch(1);
    next = box;
  } else if (authors.value->empty()) {
    // Tells an empty directory from a search without matches by what the controls hold now. With
    // "Horror" chosen and no text, an empty result reads "No authors match your search."
    const bool searching = !m_search->text().isEmpty() || m_chosenGenre.has_value();
    next = emptyState(theme, QStringLiteral("people"),
                      searching ? QStringLiteral("No authors match your search.") : QStringLiteral("No public authors yet."),
                      m_listStack);
  } else {
    auto* scroll = new QScrollArea(m_listStack);
    scroll->setObjectName(QStringLiteral("authorList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    // Fetched once before the loop; calling _isFavorite for each row would build the whole list of
    // ids again each time.
    const std::vector<QString> favoriteIds = _favoriteIds();
    for (const AuthorProfile& author : *authors.value) {
      const bool selected = m_selected && m_selected->id == author.id;
      const bool favorite = std::find(favoriteIds.begin(), favoriteIds.end(), author.id.toString()) != favoriteIds.end();
      // The row's handler holds its own copy of the author, because the list this loop runs over
      // belongs to the provider and may be replaced before the click.
      auto* row = new _SelectableRow(theme, QStringLiteral("authorRow"), selected, [this, author] { select(author); }, rows);
      row->setProperty("authorId", author.id.toString());
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setContentsMargins(10, 8, 6, 8);
      rowLayout->setSpacing(10);
      rowLayout->addWidget(new _AvatarCircle(*m_ref, author.penName, author.avatarUrl, 40, row));
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* name = new ElidedLabel(author.penName.value_or(QStringLiteral("Unknown Author")), 1, row);
      name->setObjectName(QStringLiteral("authorName"));
      name->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;")
                              .arg(selected ? accentInk(theme.accent).name() : theme.ink.name()));
      texts->addWidget(name);
      const QStringList genres = _uniqueGenres(author.publishedWorks);
      if (!genres.isEmpty()) {
        auto* genreLine = new ElidedLabel(genres.join(QStringLiteral(" · ")), 1, row);
        genreLine->setObjectName(QStringLiteral("authorGenres"));
        genreLine->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(theme.softInk.name()));
        texts->addWidget(genreLine);
      }
      rowLayout->addLayout(texts, 1);
      auto* star = starButton(favorite, faint(theme), 18, row);
      const Uuid id = author.id;
      connect(star, &QToolButton::clicked, this, [this, id] { toggleFavorite(id); });
      rowLayout->addWidget(star);
      rowsColumn->addWidget(row);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rowsColumn->addStretch(1);
    scroll->setWidget(rows);
    next = scroll;
  }
  // Turns true once something other than the first spinner is drawn and never goes back. From then
  // on a search that is loading without a value leaves by the early return above, and the old list
  // stays visible.
  m_listSettled = m_listSettled || !authors.isLoading() || authors.hasValue();
  // A rebuilt list (a star toggled, a reload) stays where the author had scrolled it.
  int scrolled = 0;
  while (m_listStack->count() > 0) {
    QWidget* old = m_listStack->widget(0);
    // Only a list has a position to keep. After a spinner, an error or an empty state this stays
    // 0, so the next list starts at the top.
    if (auto* oldScroll = qobject_cast<QScrollArea*>(old)) scrolled = oldScroll->verticalScrollBar()->value();
    m_listStack->removeWidget(old);
    // A click on a row runs select() and with it this function while that row is still handling
    // the click, so the old list may only be deleted later.
    old->deleteLater();
  }
  m_listStack->addWidget(next);
  if (auto* scroll = qobject_cast<QScrollArea*>(next); scroll && scrolled > 0) {
    // The new area has not been laid out yet, so its scroll range is still empty and a value of,
    // say, 240 would be clamped to 0. Waiting for the event loop lets the range grow first. With
    // `scroll` as context the call is dropped if the area is deleted before then, and a shorter
    // list clamps the value to its own end.
    QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
  }
}

void _AuthorsTab::_renderFavorites() {
  // The state is handed on as it is, without testing for loading or failure here.
  const auto& favorites = m_watcher->watch(myFavoritesProvider);
  m_favorites->render(favorites, m_selected ? std::optional<Uuid>(m_selected->id) : std::nullopt);
}

void _AuthorsTab::_renderDetail() {
  const Theme& theme = themeOf(m_ref);
  // The narrow bar keeps its last name and star in this case, which does not show because
  // _applyWidth hides the bar when nothing is selected.
  if (!m_selected) {
    if (m_detail) {
      m_detailStack->removeWidget(m_detail);
      m_detail->deleteLater();
      m_detail = nullptr;
    }
    m_detailStack->setCurrentWidget(m_emptyDetail);
    return;
  }
  const bool favorite = _isFavorite(m_selected->id);
  // The panel is replaced only when the author's id differs, so a toggled star or a reload leaves
  // the open one in place. It follows that selecting the same author again with newer profile data
  // does not rebuild it.
  if (!m_detail || m_detail->authorId() != m_selected->id) {
    if (m_detail) {
      m_detailStack->removeWidget(m_detail);
      m_detail->deleteLater();
    }
    const Uuid id = m_selected->id;
    // The star handler captures this author's id rather than reading m_selected, so the panel acts
    // on the author it shows.
    m_detail = new _AuthorDetailPanel(*m_ref, *m_selected, favorite, [this, id] { toggleFavorite(id); }, m_opener,
                                      m_detailStack);
    m_detailStack->addWidget(m_detail);
  }
  // Needed for a panel that was kept; a new one has just been given the same value.
  m_detail->setFavorite(favorite);
  m_detailStack->setCurrentWidget(m_detail);
  m_narrowName->setText(m_selected->penName.value_or(QStringLiteral("Author")));
  QColor outline = theme.accent;
  outline.setAlphaF(0.5f);
  m_narrowStar->setProperty("favorite", favorite);
  m_narrowStar->setIcon(favorite ? materialIcon(QStringLiteral("star"), kFavoriteGold, 22)
                                 : materialIcon(QStringLiteral("star_border"), outline, 22));
}

void _AuthorsTab::_applyWidth() {
  // Measures this page's own width, not the window's. Wide shows header, list, detail and
  // favourites together. Narrow shows either the header with the list or, once an author is
  // selected, the back bar with the detail.
  const bool narrow = isMobileWidth(width());
  m_header->setVisible(!narrow || !m_selected);
  m_header->layout()->setContentsMargins(narrow ? 12 : 24, 16, narrow ? 12 : 24, 12);
  m_narrowBar->setVisible(narrow && m_selected);
  m_left->setVisible(!narrow || !m_selected);
  // setFixedWidth sets both the minimum and the maximum, so both have to be released here.
  // Otherwise the list would stay 300 pixels wide in a narrow window instead of filling it.
  if (narrow) m_left->setMaximumWidth(QWIDGETSIZE_MAX), m_left->setMinimumWidth(0);
  else m_left->setFixedWidth(300);
  m_dividerLeft->setVisible(!narrow);
  m_detailStack->setVisible(!narrow || m_selected);
  m_dividerRight->setVisible(!narrow);
  // In a narrow window the favourites are hidden whether or not an author is selected.
  m_favorites->setVisible(!narrow);
}

void _AuthorsTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Run on each resize, so crossing the width limit changes the arrangement at once while the
  // selection is kept.
  _applyWidth();
}

}  // namespace qv
