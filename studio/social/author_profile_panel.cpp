/*
 * Shows one author's public profile and the list of favourite authors. The detail panel puts up a
 * spinner, fetches the full profile by id in a coroutine, then swaps in either an error text or a
 * scrolling page built from the answer. The favourites panel keeps no author data of its own: a
 * render call rebuilds its content from the async value and the selection it is given. Neither
 * panel changes the favourites itself; a star click calls the callback passed in, and the detail
 * panel's star takes its new look when setFavorite is called. Both panels hold one content widget
 * at a time and replace it whole.
 */
#include "studio/social/social_section.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/published_work.h"
#include "client/protocol/endpoints/social_endpoints.h"
#include "platform/async/user_action.h"
#include "studio/blog/blog_looks.h"
#include "studio/components/busy_ring.h"
#include "studio/components/elided_label.h"
#include "studio/components/section_label.h"
#include "studio/providers/action_support.h"
#include "studio/providers/blog_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/social/social_shared.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace author_profile {
namespace {

// A link row of the profile header: an icon and an underlined text in the primary colour.
class LinkRow : public QWidget {
 public:
  LinkRow(const Theme& theme, const QString& icon, const QString& text, std::function<void()> onOpen, QWidget* parent)
      : QWidget(parent), m_onOpen(std::move(onOpen)) {
    setCursor(Qt::PointingHandCursor);
    // The row takes focus by Tab, which it needs for keyPressEvent to receive Return and Space.
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* picture = new QLabel(this);
    picture->setPixmap(materialIconPixmap(icon, theme.softInk, 16));
    row->addWidget(picture);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("linkText"));
    // QLabel guesses the text format by default; plain text makes markup inside an address show as
    // typed instead of being rendered.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setStyleSheet(QStringLiteral("color: %1; text-decoration: underline;").arg(accentInk(theme.accent).name()));
    row->addWidget(m_text);
    // The stretch takes the spare width, so the text label stays as narrow as its text.
    // mouseReleaseEvent relies on that when it tests the label's rectangle.
    row->addStretch(1);
  }
  QString text() const { return m_text->text(); }
  // Shared by mouse and keyboard. A row made with an empty callback does nothing.
  void open() {
    if (m_onOpen) m_onOpen();
  }

 protected:
  // The click counts when the left button is released over the text label; the icon and the empty
  // space to its right do not open the link. Both the event position and the label's geometry are
  // in the row's coordinates, so they can be compared directly.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && m_text->geometry().contains(event->position().toPoint())) open();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Other keys go on to QWidget, so shortcuts and parents can still see them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) return open();
    QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> m_onOpen;
  QLabel* m_text;
};

QLabel* chip(const Theme& theme, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("genreChip"));
  label->setTextFormat(Qt::PlainText);
  // The fill is the accent colour at 10 percent opacity. It goes into the style sheet through
  // cssColor, because QColor::name() gives only #RRGGBB and would lose the alpha.
  QColor tint = theme.accent;
  tint.setAlphaF(0.10f);
  label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 2px 8px; font-size: 11px;")
                           .arg(cssColor(tint), accentInk(theme.accent).name()));
  return label;
}

// Used for text that comes from a profile or an error: plain format keeps markup literal, and
// wrapping lets long text grow downwards. The object name is how the label can be found from
// outside.
QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace
}  // namespace author_profile

using namespace author_profile;

// Detail panel ---------------------------------------------------------------------------------------

_AuthorDetailPanel::_AuthorDetailPanel(state::Ref& ref, AuthorProfile author, bool isFavorite,
                                       std::function<void()> onToggle, UrlOpener* opener, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_author(std::move(author)),
      m_favorite(isFavorite),
      m_onToggle(std::move(onToggle)),
      m_opener(opener) {
  setObjectName(QStringLiteral("authorDetailPanel"));
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  const Theme& theme = themeOf(m_ref);
  auto* spinner = new QWidget(this);
  auto* column = new QVBoxLayout(spinner);
  column->addWidget(new BusyRing(theme.accent, 24, 2.4, spinner), 0, Qt::AlignCenter);
  // The spinner must be in place before _load is called. A QCoro task starts running at once, up
  // to its first suspension, so a load that finished early would otherwise have its result
  // replaced by the spinner.
  _show(spinner);
  _load(QPointer<_AuthorDetailPanel>(this), *m_ref, m_author.id);
}

// The parameters are taken by value and so live in the coroutine, which may still be waiting for
// the server after the panel is destroyed. Everything that belongs to the panel is reached through
// self, after it has been checked.
QCoro::Task<void> _AuthorDetailPanel::_load(QPointer<_AuthorDetailPanel> self, state::SharedRef ref, Uuid authorId) {
  std::optional<AuthorProfile> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await EndpointSocial(actions::clientOf(*ref)).getPublicAuthorById(authorId);
  } catch (...) {
    failure = std::current_exception();
  }
  // Success and failure both pass this check, which is why the exception is stored above instead
  // of being handled in the catch block. If the panel was closed during the request, the result is
  // dropped.
  if (!self) co_return;
  self->m_loading = false;
  if (failure) {
    auto* box = new QWidget(self);
    auto* column = new QVBoxLayout(box);
    auto* error = plainLabel(userFailureText(QStringLiteral("Error loading profile: "), failure),
                             QStringLiteral("profileError"), box);
    error->setAlignment(Qt::AlignCenter);
    error->setStyleSheet(QStringLiteral("color: #B3261E;"));
    column->addWidget(error);
    self->_show(box);
    co_return;
  }
  // When the server answers without a profile, the page is built from the author given to the
  // constructor. m_profile must be filled before _buildProfile, which dereferences it unchecked.
  self->m_profile = loaded ? *loaded : self->m_author;
  self->_buildProfile();
}

// Swaps the single content widget: spinner first, then the error box or the profile page. The
// first call finds no old content. The old widget is deleted once control is back in the event
// loop, not in the middle of the current call.
void _AuthorDetailPanel::_show(QWidget* content) {
  if (m_content) {
    m_layout->removeWidget(m_content);
    m_content->deleteLater();
  }
  m_content = content;
  m_layout->addWidget(content);
}

// May be called while the profile is still loading. The value is stored, and _buildProfile applies
// it through _styleStar when the star comes into being.
void _AuthorDetailPanel::setFavorite(bool favorite) {
  m_favorite = favorite;
  _styleStar();
}

void _AuthorDetailPanel::_styleStar() {
  const Theme& theme = themeOf(m_ref);
  // There is no star until _buildProfile has made one, and none at all when the load failed.
  if (!m_star) return;
  // Mirrors the state on the button, so it can be read from the widget and not just from the icon.
  m_star->setProperty("favorite", m_favorite);
  m_star->setToolTip(m_favorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites"));
  QColor outline = theme.softInk;
  outline.setAlphaF(0.6f);
  m_star->setIcon(m_favorite ? materialIcon(QStringLiteral("star"), kFavoriteGold, 24)
                             : materialIcon(QStringLiteral("star_border"), outline, 24));
}

// Runs after a successful load, with m_profile set. It assembles the whole page first and hands it
// to _show at the end, so the spinner stays until the page is complete.
void _AuthorDetailPanel::_buildProfile() {
  const Theme& theme = themeOf(m_ref);
  const AuthorProfile& p = *m_profile;
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("profileContent"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 28, 32, 28);
  column->setSpacing(14);

  // Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(18);
  header->addWidget(new _AvatarCircle(*m_ref, p.penName, p.avatarUrl, 80, page), 0, Qt::AlignTop);
  auto* facts = new QVBoxLayout;
  facts->setSpacing(6);
  auto* nameRow = new QHBoxLayout;
  auto* name = plainLabel(p.penName.value_or(QStringLiteral("Unknown Author")), QStringLiteral("profileName"), page);
  name->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 24px; font-weight: 700;").arg(headingFontFamily()));
  nameRow->addWidget(name);
  m_star = new QToolButton(page);
  m_star->setObjectName(QStringLiteral("favoriteStar"));
  m_star->setAutoRaise(true);
  m_star->setIconSize(QSize(24, 24));
  connect(m_star, &QToolButton::clicked, this, [this] {
    if (m_onToggle) m_onToggle();
  });
  // The first styling has to come after m_star is set. It uses m_favorite as it is now, which may
  // differ from the constructor's value if setFavorite was called during the load.
  _styleStar();
  nameRow->addWidget(m_star, 0, Qt::AlignVCenter);
  nameRow->addStretch(1);
  facts->addLayout(nameRow);
  if (p.websiteUrl && !p.websiteUrl->isEmpty()) {
    // The click handler keeps its own copy of the address instead of a reference into the profile.
    const QString address = *p.websiteUrl;
    auto* website = new LinkRow(theme, QStringLiteral("language"), address, [this, address] { openExternalLink(m_opener, address); }, page);
    website->setObjectName(QStringLiteral("websiteLink"));
    facts->addWidget(website);
  }
  const std::optional<QUrl> site = m_ref->read(blogSiteProvider);
  // The blog link needs three things: a blog on the profile, that blog being public, and a known
  // site address to build the page URL from. The site address is read once, while the page is
  // built.
  if (p.blog && p.blog->isPublic && site) {
    const QUrl address = blogPageUrl(*site, p.blog->slug);
    auto* blog = new LinkRow(theme, QStringLiteral("rss_feed"), QStringLiteral("Blog"), [this, address] {
      // The fully encoded form turns characters such as non-ASCII letters in the path into percent
      // escapes, so the string handed over is a valid URL.
      openExternalLink(m_opener, address.toString(QUrl::FullyEncoded));
    }, page);
    blog->setObjectName(QStringLiteral("blogLink"));
    facts->addWidget(blog);
  }
  const QStringList genres = _uniqueGenres(p.publishedWorks);
  if (!genres.isEmpty()) {
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const QString& genre : genres) chips->addWidget(chip(theme, genre, page));
    // Keeps the chips at their natural width on the left instead of spreading them over the row.
    chips->addStretch(1);
    facts->addLayout(chips);
  }
  header->addLayout(facts, 1);
  column->addLayout(header);

  if (p.bio && !p.bio->isEmpty()) {
    column->addSpacing(8);
    column->addWidget(makeSectionLabel(themeOf(m_ref), QStringLiteral("About"), page));
    auto* bio = plainLabel(*p.bio, QStringLiteral("profileBio"), page);
    bio->setStyleSheet(QStringLiteral("line-height: 150%;"));
    column->addWidget(bio);
  }
  // A missing list and an empty list are treated alike: no heading and no cards.
  if (p.publishedWorks && !p.publishedWorks->empty()) {
    column->addSpacing(8);
    column->addWidget(makeSectionLabel(themeOf(m_ref), QStringLiteral("Published Works"), page));
    for (const PublishedWork& work : *p.publishedWorks) {
      auto* card = new QFrame(page);
      card->setObjectName(QStringLiteral("workCard"));
      // The selector ties background and border to this frame. A bare style without it would
      // cascade to the labels inside the card.
      card->setStyleSheet(QStringLiteral("QFrame#workCard { background: white; border-radius: 10px; border: 1px solid rgba(0,0,0,0.06); }"));
      auto* cardRow = new QHBoxLayout(card);
      cardRow->setContentsMargins(16, 12, 16, 12);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(4);
      auto* title = plainLabel(work.title, QStringLiteral("workTitle"), card);
      title->setStyleSheet(QStringLiteral("font-weight: 700;"));
      texts->addWidget(title);
      // Either value alone is enough for the line: a work with the year 1999 and no genre gets
      // just the year label, and one with neither gets no line.
      if (work.genre || work.year) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        if (work.genre) line->addWidget(chip(theme, *work.genre, card));
        if (work.year) line->addWidget(plainLabel(QString::number(*work.year), QStringLiteral("workYear"), card));
        line->addStretch(1);
        texts->addLayout(line);
      }
      if (work.description && !work.description->isEmpty())
        texts->addWidget(plainLabel(*work.description, QStringLiteral("workDescription"), card));
      cardRow->addLayout(texts, 1);
      if (work.purchaseUrl && !work.purchaseUrl->isEmpty()) {
        const QString address = *work.purchaseUrl;
        auto* buy = new QPushButton(QStringLiteral("Buy"), card);
        buy->setObjectName(QStringLiteral("buyButton"));
        styleOutlinedButton(themeOf(m_ref), buy);
        connect(buy, &QPushButton::clicked, this, [this, address] { openExternalLink(m_opener, address); });
        cardRow->addWidget(buy, 0, Qt::AlignTop);
      }
      column->addWidget(card);
    }
  }
  // The scroll area stretches the page to the height of its view; this absorbs the surplus, so a
  // short profile stays at the top.
  column->addStretch(1);
  scroll->setWidget(page);
  _show(scroll);
}

// Favourites panel ------------------------------------------------------------------------------------

_FavoritesPanel::_FavoritesPanel(state::Ref& ref, OnSelect onSelect, OnToggle onToggle, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_onSelect(std::move(onSelect)), m_onToggle(std::move(onToggle)) {
  setObjectName(QStringLiteral("favoritesPanel"));
  setFixedWidth(240);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 8);
  column->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(14, 0, 14, 0);
  auto* star = new QLabel(this);
  star->setPixmap(materialIconPixmap(QStringLiteral("star"), kFavoriteGold, 18));
  header->addWidget(star);
  auto* title = new QLabel(QStringLiteral("Favorites"), this);
  title->setStyleSheet(QStringLiteral("font-weight: 700;"));
  header->addWidget(title, 1);
  column->addLayout(header);
  // An empty slot below the header for render to fill. The header is built once here and survives
  // each render.
  m_body = new QVBoxLayout;
  column->addLayout(m_body, 1);
}

// Searches the current content, not the whole panel, because replaced content stays a child of the
// panel until its delayed deletion and would add stale rows. The result is empty before the first
// render and in the error, loading and no-favourites states.
std::vector<QWidget*> _FavoritesPanel::rows() const {
  std::vector<QWidget*> out;
  if (!m_content) return out;
  for (auto* row : m_content->findChildren<QWidget*>(QStringLiteral("favoriteRow"))) out.push_back(row);
  return out;
}

// Picks one of four states in this order: error, still loading, no favourites, list. The new
// content is complete before the old is taken out.
void _FavoritesPanel::render(const state::AsyncValue<std::vector<AuthorProfile>>& favorites,
                             const std::optional<Uuid>& selectedId) {
  const Theme& theme = themeOf(m_ref);
  QWidget* next = new QWidget(this);
  auto* column = new QVBoxLayout(next);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (favorites.hasError()) {
    auto* error = plainLabel(userFailureText(QStringLiteral("Error: "), favorites.error), QStringLiteral("errorLine"), next);
    error->setStyleSheet(QStringLiteral("color: #B3261E; padding: 0 14px;"));
    column->addWidget(error);
    column->addStretch(1);
  } else if (!favorites.hasValue()) {
    column->addStretch(1);
    column->addWidget(new BusyRing(theme.accent, 16, 2, next), 0, Qt::AlignCenter);
    column->addStretch(1);
  } else if (favorites.value->empty()) {
    column->addStretch(1);
    auto* star = new QLabel(next);
    star->setPixmap(materialIconPixmap(QStringLiteral("star_border"), theme.softInk, 32));
    star->setAlignment(Qt::AlignCenter);
    column->addWidget(star);
    auto* text = plainLabel(QStringLiteral("Star an author to add them here."), QStringLiteral("emptyStateText"), next);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1; padding: 0 14px;").arg(theme.softInk.name()));
    column->addWidget(text);
    column->addStretch(1);
  } else {
    auto* scroll = new QScrollArea(next);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const AuthorProfile& author : *favorites.value) {
      // Without a selection no row is highlighted.
      const bool selected = selectedId && *selectedId == author.id;
      // The author is captured by value, since the list passed to render may be gone by the time
      // the row is clicked.
      auto* row = new _SelectableRow(theme, QStringLiteral("favoriteRow"), selected, [this, author] { if (m_onSelect) m_onSelect(author); }, list);
      row->setProperty("authorId", author.id.toString());
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(12, 6, 6, 6);
      line->setSpacing(8);
      line->addWidget(sharedAvatarCircle(*m_ref, author.penName, author.avatarUrl, row));
      auto* name = new ElidedLabel(author.penName.value_or(QStringLiteral("Unknown")), 1, row);
      name->setObjectName(QStringLiteral("favoriteName"));
      name->setStyleSheet(QStringLiteral("color: %1;").arg(selected ? accentInk(theme.accent).name() : theme.ink.name()));
      line->addWidget(name, 1);
      auto* star = new QToolButton(row);
      star->setObjectName(QStringLiteral("favoriteStar"));
      star->setAutoRaise(true);
      star->setToolTip(QStringLiteral("Remove from favorites"));
      star->setIcon(materialIcon(QStringLiteral("star"), kFavoriteGold, 18));
      // Only the id is needed for the toggle, so the handler copies that and not the whole author.
      const Uuid id = author.id;
      connect(star, &QToolButton::clicked, this, [this, id] { if (m_onToggle) m_onToggle(id); });
      line->addWidget(star);
      rows->addWidget(row);
    }
    // Keeps a short list at the top of the scroll area.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);
  }
  if (m_content) {
    m_body->removeWidget(m_content);
    // Deletion is delayed because a render can be set off by a click on a star or row inside this
    // very content; deleting it at once would destroy the sender while its signal is still being
    // delivered.
    m_content->deleteLater();
  }
  m_content = next;
  m_body->addWidget(next);
}

}  // namespace qv
