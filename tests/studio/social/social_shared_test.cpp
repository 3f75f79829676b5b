// The small pieces the community pages share: initials, genres, the blog address and link opening.

#include "studio/social/social_shared.h"

#include "studio/providers/app_session.h"
#include "studio/providers/blog_provider.h"
#include "studio/providers/social_provider.h"
#include "tests/studio/social/social_fixture.h"
#include "tests/support/qstring_print.h"
#include "tests/support/recording_url_opener.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// A name gives at most two initials, so the third word of "north wind rising" adds nothing.
// Leading, trailing and doubled spaces yield no empty word, and a name without any word, whether
// absent, null or all blanks, gives a question mark.
TEST(AvatarInitials, TakesTheFirstCharacterOfTheFirstTwoWords) {
  const struct {
    std::optional<QString> name;
    QString initials;
  } cases[] = {
      {QStringLiteral("north wind rising"), QStringLiteral("NW")},
      {QStringLiteral("river"), QStringLiteral("R")},
      {QStringLiteral("  north  wind "), QStringLiteral("NW")},
      {QStringLiteral("north\u3000wind"), QStringLiteral("NW")},     // an ideographic space splits words
      {QStringLiteral("\u00A0ösel\tärm"), QStringLiteral("ÖÄ")},     // no-break space and tab, upper-cased
      {QStringLiteral("\U0001F409 dragon"), QStringLiteral("\U0001F409D")},  // the emoji stays whole
      {std::nullopt, QStringLiteral("?")},
      {QString(), QStringLiteral("?")},
      {QStringLiteral("   "), QStringLiteral("?")},
      {QStringLiteral("\u2003\u2028"), QStringLiteral("?")},
  };
  // The failing name is printed with the message, since the table has no case titles; an absent
  // name prints as a marker of its own.
  for (const auto& c : cases) EXPECT_EQ(avatarInitials(c.name), c.initials) << c.name.value_or(QStringLiteral("<none>")).toStdString();
}

// Builds one work for each entry, in the order given. The entries are C strings so that a null
// pointer can stand for a work without a genre.
std::vector<PublishedWork> worksWithGenres(std::initializer_list<const char*> genres) {
  std::vector<PublishedWork> works;
  for (const char* genre : genres) {
    PublishedWork w;
    w.title = QStringLiteral("Work");
    // Assigning only for a real string leaves the field untouched for nullptr, which is how the
    // cases below get works with no genre.
    if (genre) w.genre = QString::fromUtf8(genre);
    works.push_back(w);
  }
  return works;
}

// In the first case the missing genre and the second "Fantasy" take no place, "fantasy" counts as
// distinct because case matters, and "Romance" would be the fourth, so it is dropped. "Other" is
// kept like any genre, and an absent list gives the same empty result as an empty one.
TEST(UniqueGenres, KeepsTheFirstThreeDistinctGenresInOrder) {
  const struct {
    std::optional<std::vector<PublishedWork>> works;
    QStringList genres;
  } cases[] = {
      {worksWithGenres({"Fantasy", nullptr, "Fantasy", "Horror", "fantasy", "Romance"}),
       {"Fantasy", "Horror", "fantasy"}},
      {worksWithGenres({"Mystery", "Thriller", "Horror", "Romance", "Other"}), {"Mystery", "Thriller", "Horror"}},
      {worksWithGenres({nullptr, nullptr}), {}},
      {worksWithGenres({"Other", "Other"}), {"Other"}},
      {std::vector<PublishedWork>{}, {}},
      {std::nullopt, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(_uniqueGenres(c.works), c.genres);
}

TEST(BlogAddress, KeepsTheSlugInOnePathSegment) {
  const QUrl site(QStringLiteral("https://quorvanta.example"));
  EXPECT_EQ(blogPageUrl(site, QStringLiteral("lantern-notes")).toString(), "https://quorvanta.example/blog/lantern-notes");
  // Each of these characters has a meaning in an address: the slash would start a new segment, the
  // question mark a query and the hash a fragment. Encoded as %2F, %3F and %23 they stay part of
  // the slug.
  const QUrl tricky = blogPageUrl(site, QStringLiteral("a b/c?x#y"));
  // The fully encoded form is compared because the default one may show escapes such as %20
  // decoded.
  EXPECT_EQ(tricky.toString(QUrl::FullyEncoded), "https://quorvanta.example/blog/a%20b%2Fc%3Fx%23y");
  EXPECT_EQ(tricky.host(), "quorvanta.example");
  EXPECT_FALSE(tricky.hasQuery());
  EXPECT_FALSE(tricky.hasFragment());
  // A site with a path of its own keeps it, and its trailing slash is not doubled before "blog".
  EXPECT_EQ(blogPageUrl(QUrl(QStringLiteral("https://quorvanta.example/sites/")), QStringLiteral("x")).toString(),
            "https://quorvanta.example/sites/blog/x");
  // This text is for reading, not for opening: it has no scheme and the space stays as typed.
  // Without a site only the path is left.
  EXPECT_EQ(blogAddressText(site, QStringLiteral("my slug")), "quorvanta.example/blog/my slug");
  EXPECT_EQ(blogAddressText(std::nullopt, QStringLiteral("my-slug")), "/blog/my-slug");
}

TEST(BlogAddress, TheSiteIsHttpsOrHttpOnThisComputer) {
  const struct {
    std::optional<QString> webUrl;
    std::optional<QString> site;
  } cases[] = {
      {QStringLiteral("https://quorvanta.example"), QStringLiteral("https://quorvanta.example")},
      {QStringLiteral("http://127.0.0.1:8081"), QStringLiteral("http://127.0.0.1:8081")},
      {QStringLiteral("http://localhost:3000"), QStringLiteral("http://localhost:3000")},
      {QStringLiteral("http://quorvanta.example"), std::nullopt},
      {QStringLiteral("ftp://quorvanta.example"), std::nullopt},
      {QStringLiteral("not a web address"), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case gets its own session and container, so a site worked out for one address cannot be
    // read back for the next.
    auto session = std::make_shared<AppSession>();
    session->config.webUrl = c.webUrl;
    state::Container container;
    container.notifier(appSessionProvider).set(session);
    const std::optional<QUrl> site = container.read(blogSiteProvider);
    // Stops the test when only one side has a value, so the expected site dereferenced below is
    // present.
    ASSERT_EQ(site.has_value(), c.site.has_value()) << c.webUrl.value_or(QStringLiteral("<none>")).toStdString();
    if (site) {
      EXPECT_EQ(site->toString(), *c.site);
    }
  }
}

TEST(ExternalLinks, OnlyWebAddressesReachTheBrowser) {
  RecordingUrlOpener opener;
  // Most of these carry a scheme other than http or https; the last has a host but no scheme, and
  // the empty text has neither.
  for (const char* text : {"not a url at all ::", "file:///etc/passwd", "javascript:alert(1)", "", "mailto:a@b.example",
                           "//no-scheme.example"})
    openExternalLink(&opener, QString::fromLatin1(text));
  // Checked before the valid links are opened, so that the count of two below belongs to them
  // alone.
  EXPECT_TRUE(opener.opened.isEmpty());
  openExternalLink(&opener, QStringLiteral("https://ada.example/books"));
  openExternalLink(&opener, QStringLiteral("http://ada.example"));
  ASSERT_EQ(opener.opened.size(), 2);
  EXPECT_EQ(opener.opened[0].toString(), "https://ada.example/books");
}

TEST(CommunityProviders, StartOverForANewAuthor) {
  SocialFixture f;
  f.publicAuthors = {author(kAda, QStringLiteral("Ada Fenwick"))};
  f.favorites = f.publicAuthors;
  f.seedAuthors();
  // Gives -1 while there is no data, so that waiting for a count of 0 cannot be met by a list that
  // has not loaded.
  const auto favoriteCount = [&] {
    const auto& v = f.container.read(myFavoritesProvider);
    return v.hasData() ? int(v.value->size()) : -1;
  };
  // The callbacks do nothing; the subscriptions are kept to the end of the test so that both
  // providers stay listened to while they load and reload.
  auto favorites = f.container.ref().listen(myFavoritesProvider, [](const auto*, const auto&) {});
  auto authors = f.container.ref().listen(publicAuthorsProvider, [](const auto*, const auto&) {});
  ASSERT_TRUE(pumpUntil([&] { return favoriteCount() == 1 && f.container.read(publicAuthorsProvider).hasData(); }));
  // Leaves a query and a genre behind for the reset to clear. The first load was request one, so
  // this search is request two and the reload after the invalidation is request three.
  f.container.notifier(publicAuthorsProvider).search(QStringLiteral("ad"), QStringLiteral("Fantasy"));
  ASSERT_TRUE(pumpUntil([&] { return f.calls("social", "getPublicAuthors") == 2; }));
  // The author who signs in next has no favourites.
  ASSERT_TRUE(f.backing.call(QStringLiteral("social"), QStringLiteral("unfavoriteAuthor"),
                             Json{{"authorId", kMe}, {"favoritedAuthorId", kAda}}));
  invalidateAllProviders(f.container.ref());
  // The count can fall from 1 to 0 only by fetching again, as the favourite was removed in the
  // backing store and not through the provider.
  ASSERT_TRUE(pumpUntil([&] { return favoriteCount() == 0 && f.calls("social", "getPublicAuthors") == 3; }));
  // The new author's directory starts from an empty search.
  EXPECT_TRUE(f.lastArgs("social", "getPublicAuthors").at("query").is_null());
  EXPECT_TRUE(f.lastArgs("social", "getPublicAuthors").at("genre").is_null());
  // The notifier holds an empty string for no search, while the request carries null.
  EXPECT_EQ(f.container.notifier(publicAuthorsProvider).query(), "");
}

TEST(AvatarCircleView, ShowsInitialsWithoutAPictureAndNothingOverAFailedOne) {
  SocialFixture f;
  _AvatarCircle initials(f.container.ref(), QStringLiteral("north wind"), std::nullopt, 40);
  EXPECT_TRUE(initials.showsInitials());
  EXPECT_EQ(initials.initials(), "NW");
  EXPECT_EQ(initials.size(), QSize(40, 40));
  // A picture from a host the loader does not allow fails: the circle stays tinted and empty.
  const QString url = QStringLiteral("https://elsewhere.example/ada.png");
  _AvatarCircle picture(f.container.ref(), QStringLiteral("north wind"), url, 80);
  // Loading ends asynchronously, so the state of the circle is checked only once the loader has
  // recorded the failure.
  ASSERT_TRUE(pumpUntil([&] { return f.loader.hasFailed(url); }));
  EXPECT_FALSE(picture.showsInitials());
  EXPECT_FALSE(picture.showsImage());
  // With no size given the circle is 32 pixels wide and high, and with no name it shows the
  // question mark.
  auto* shared = sharedAvatarCircle(f.container.ref(), std::nullopt, std::nullopt);
  EXPECT_EQ(shared->size(), QSize(32, 32));
  EXPECT_EQ(static_cast<_AvatarCircle*>(shared)->initials(), "?");
  // The circle was created without a parent being passed, so the test deletes it itself.
  delete shared;
}

}  // namespace
}  // namespace qvtest
