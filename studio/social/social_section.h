#pragma once

// The Social section of the home page: one of its four pages at a time, the one
// socialSubSectionProvider holds (the author directory, the discussion board, the moderation queue or
// the author's blog), built afresh each time it is shown. Other parts of the studio switch the page
// through that provider; the section draws no tabs of its own.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/author_profile.h"
#include "platform/state/async_value.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/providers/social_sub_section.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {

class DesktopUrlOpener;
class UrlOpener;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The pages of the section that live in files of their own. A page left empty shows that it is not
// available yet.
struct SocialSubPages {
  using Make = std::function<QWidget*(state::Ref& ref, QWidget* parent)>;
  Make discussions;
  Make moderation;
};

// The discussion board and the moderation queue as the studio ships them (social_sub_pages.cpp).
SocialSubPages defaultSocialSubPages();

class SocialSection : public QWidget {
  Q_OBJECT
 public:
  // `helpButton` (may be null) goes into the directory's header; `urlOpener` (may be null: the
  // desktop's) opens profile links.
  SocialSection(state::Ref& ref, QWidget* helpButton, UrlOpener* urlOpener, SocialSubPages pages,
                QWidget* parent = nullptr);
  SocialSection(state::Ref& ref, QWidget* helpButton, UrlOpener* urlOpener, QWidget* parent = nullptr);
  ~SocialSection() override;

  SocialSubSection shownPage() const { return m_shown; }
  QWidget* page() const { return m_page; }

 private:
  void render();

  std::shared_ptr<state::Ref> m_ref;
  QPointer<QWidget> m_help;
  std::unique_ptr<DesktopUrlOpener> m_ownOpener;
  UrlOpener* m_opener;
  SocialSubPages m_pages;
  state::ProviderWatcher* m_watcher;
  QVBoxLayout* m_layout;
  QWidget* m_page = nullptr;
  SocialSubSection m_shown = SocialSubSection::authors;
};

class _AuthorDetailPanel;
class _FavoritesPanel;

// The author directory: search, list, the selected author's profile and the favourites.
class _AuthorsTab : public QWidget {
  Q_OBJECT
 public:
  _AuthorsTab(state::Ref& ref, QWidget* helpButton, UrlOpener* opener, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return m_search; }
  QComboBox* genreBox() const { return m_genre; }
  QWidget* listArea() const { return m_listArea; }
  _AuthorDetailPanel* detailPanel() const { return m_detail; }
  _FavoritesPanel* favoritesPanel() const { return m_favorites; }
  QWidget* narrowBar() const { return m_narrowBar; }
  const std::optional<AuthorProfile>& selected() const { return m_selected; }
  // The rows of the list, in order.
  std::vector<QWidget*> authorRows() const;

  void select(std::optional<AuthorProfile> author);
  void toggleFavorite(const Uuid& authorId);

  // The genres of the drop-down after "All genres".
  static QStringList genres();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _search();
  void _renderList();
  void _renderFavorites();
  void _renderDetail();
  void _applyWidth();
  std::vector<QString> _favoriteIds() const;
  bool _isFavorite(const Uuid& id) const;

  std::shared_ptr<state::Ref> m_ref;
  UrlOpener* m_opener;
  state::ProviderWatcher* m_watcher;
  std::optional<QString> m_chosenGenre;
  std::optional<AuthorProfile> m_selected;
  bool m_listSettled = false;
  QWidget* m_header;
  QWidget* m_narrowBar;
  QLabel* m_narrowName;
  QToolButton* m_narrowStar;
  QWidget* m_left;
  QLineEdit* m_search;
  QComboBox* m_genre;
  QStackedWidget* m_listStack;
  QWidget* m_listArea;
  QWidget* m_dividerLeft;
  QWidget* m_dividerRight;
  QStackedWidget* m_detailStack;
  QWidget* m_emptyDetail;
  _AuthorDetailPanel* m_detail = nullptr;
  _FavoritesPanel* m_favorites;
};

// The public profile of one author: loaded once when made; the star follows what the page gives it.
class _AuthorDetailPanel : public QWidget {
  Q_OBJECT
 public:
  _AuthorDetailPanel(state::Ref& ref, AuthorProfile author, bool isFavorite, std::function<void()> onToggle,
                     UrlOpener* opener, QWidget* parent = nullptr);

  const Uuid& authorId() const { return m_author.id; }
  void setFavorite(bool favorite);
  bool isLoading() const { return m_loading; }
  // The profile shown once loaded (the given author when the server knew none).
  const std::optional<AuthorProfile>& profile() const { return m_profile; }
  QToolButton* star() const { return m_star; }

 private:
  static QCoro::Task<void> _load(QPointer<_AuthorDetailPanel> self, state::SharedRef ref, Uuid authorId);
  void _show(QWidget* content);
  void _buildProfile();
  void _styleStar();

  std::shared_ptr<state::Ref> m_ref;
  AuthorProfile m_author;
  bool m_favorite;
  std::function<void()> m_onToggle;
  UrlOpener* m_opener;
  bool m_loading = true;
  std::optional<AuthorProfile> m_profile;
  QVBoxLayout* m_layout;
  QWidget* m_content = nullptr;
  QToolButton* m_star = nullptr;
};

// The signed-in author's favourite authors beside the profile on a wide window.
class _FavoritesPanel : public QWidget {
  Q_OBJECT
 public:
  using OnSelect = std::function<void(const AuthorProfile&)>;
  using OnToggle = std::function<void(const Uuid&)>;
  _FavoritesPanel(state::Ref& ref, OnSelect onSelect, OnToggle onToggle, QWidget* parent = nullptr);

  void render(const state::AsyncValue<std::vector<AuthorProfile>>& favorites, const std::optional<Uuid>& selectedId);
  std::vector<QWidget*> rows() const;

 private:
  std::shared_ptr<state::Ref> m_ref;
  OnSelect m_onSelect;
  OnToggle m_onToggle;
  QVBoxLayout* m_body;
  QWidget* m_content = nullptr;
};

}  // namespace qv
