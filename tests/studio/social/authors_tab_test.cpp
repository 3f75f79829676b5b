// The author directory against the server double: the search it sends, the latest answer winning,
// the profile panel and the favourites.

#include "studio/social/discussions_tab.h"
#include "studio/social/moderation_tab.h"
#include "studio/social/social_section.h"

#include "platform/async/user_action.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/social_provider.h"
#include "studio/social/blog_tab.h"
#include "studio/social/social_shared.h"
#include "tests/studio/social/social_fixture.h"
#include "tests/support/qstring_print.h"
#include "tests/support/recording_url_opener.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// The tests fill the fixture's author lists, open the tab in a window and work it with keys and
// clicks. They then compare what the widgets show, which calls the server double recorded and
// which favourites are stored. open() calls seedAuthors() before it builds the tab, so
// publicAuthors and favorites are set first. A reply given with server.expect takes the place of
// the local server's answer, to hang or fail a call. Loaded content is checked after pumpUntil,
// and callsAnswered comes before checks that nothing more happened. The last test drives the
// section that holds the pages.
QStringList labelTexts(QWidget* root) {
  QStringList out;
  for (auto* label : root->findChildren<QLabel*>())
    if (!label->text().isEmpty()) out << label->text();
  return out;
}

// Searches the whole tree under root and returns null when there is no such label; some tests rely
// on the null to check that a label was not built.
QLabel* labelNamed(QWidget* root, const char* name) { return root->findChild<QLabel*>(QString::fromLatin1(name)); }

// Two authors as a start: Ada has a bio and a published work, Bram not even a pen name. The window
// owns the tab and, being a member here, is destroyed before the container in the base, which the
// tab reads through its ref.
struct AuthorsPage : SocialFixture {
  QWidget window;
  RecordingUrlOpener opener;
  _AuthorsTab* page = nullptr;

  AuthorsPage() {
    AuthorProfile ada = author(kAda, QStringLiteral("Ada Fenwick"));
    PublishedWork work;
    work.title = QStringLiteral("The Salt Road");
    work.genre = QStringLiteral("Fantasy");
    work.year = 2024;
    work.purchaseUrl = QStringLiteral("https://shop.example/salt-road");
    ada.publishedWorks = std::vector<PublishedWork>{work};
    // The tags are there for the profile test, which expects to see them as typed.
    ada.bio = QStringLiteral("Writes <b>maps</b> first.");
    publicAuthors = {ada, author(kBram, std::nullopt)};
  }
  void open(int width = 1200) {
    seedAuthors();
    window.resize(width, 700);
    page = new _AuthorsTab(container.ref(), nullptr, &opener, &window);
    page->resize(window.size());
    window.show();
  }
  std::vector<QWidget*> rows() { return page->authorRows(); }
  // Looks the row up afresh on each call and returns null when the list has none for this id, so a
  // wait can test it before using it across a reload.
  QWidget* row(const QString& id) {
    for (QWidget* r : rows())
      if (r->property("authorId").toString() == id) return r;
    return nullptr;
  }
  QWidget* row(const char* id) { return row(QString::fromLatin1(id)); }
  bool rowsAre(int n) { return int(rows().size()) == n; }
  // Takes a directory row or a favourites row, as the star has the same object name in both.
  QToolButton* starOf(QWidget* root) { return root->findChild<QToolButton*>(QStringLiteral("favoriteStar")); }
  // The (query, genre) of every directory search, null as "<null>".
  std::vector<std::pair<QString, QString>> searches() {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& call : server.callsOf(QStringLiteral("social"), QStringLiteral("getPublicAuthors"))) {
      const Json args = argsOf(call);
      const auto text = [&](const char* key) {
        // at() needs the key to exist, so a search must send both keys, null included. The marker
        // text keeps a null apart from an empty string.
        return args.at(key).is_null() ? QStringLiteral("<null>") : QString::fromStdString(args.at(key).get<std::string>());
      };
      out.emplace_back(text("query"), text("genre"));
    }
    return out;
  }
};

TEST(AuthorsTab, SendsEachSearchAsTyped) {
  AuthorsPage f;
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.rowsAre(2); }));
  QTest::keyClicks(f.page->searchField(), QStringLiteral("  "));
  f.page->genreBox()->setCurrentIndex(1);
  // setCurrentIndex() does not emit activated, which Qt keeps for a choice by the user, so the
  // test emits it to play that choice.
  emit f.page->genreBox()->activated(1);
  f.page->genreBox()->setCurrentIndex(0);
  emit f.page->genreBox()->activated(0);
  // One call for the first load, two for the two spaces and two for the genre choices make five.
  ASSERT_TRUE(pumpUntil([&] { return f.searches().size() == 5; }));
  const std::vector<std::pair<QString, QString>> expected = {
      {"<null>", "<null>"},  // the first load: empty field, all genres
      {" ", "<null>"},       // one call per keystroke, spaces kept
      {"  ", "<null>"},
      {"  ", "Fantasy"},
      {"  ", "<null>"},      // "All genres" sends no genre
  };
  EXPECT_EQ(f.searches(), expected);
}

TEST(AuthorsTab, ShowsOnlyTheLatestAnswerAndTheRightEmptyText) {
  AuthorsPage f;
  // The first answer comes late, after the search that overtook it (no author's name has a "z").
  int holdMs = 400;
  // The last argument gives the delay of each answer: exchange returns 400 for the first call and
  // leaves 0 for those after it, so the search for "z" is answered at once while the first load is
  // still held.
  f.backing.route(QStringLiteral("social"), QStringLiteral("getPublicAuthors"), {}, {}, {},
                  [&] { return std::exchange(holdMs, 0); });
  f.open();
  // Typed without waiting for the list, since the first load must still be open when this search
  // goes out.
  QTest::keyClicks(f.page->searchField(), QStringLiteral("z"));
  ASSERT_TRUE(pumpUntil([&] { return labelTexts(f.page->listArea()).contains("No authors match your search."); }));
  ASSERT_TRUE(pumpUntil([&] { return f.calls("social", "getPublicAuthors") == 2; }));
  ASSERT_TRUE(callsAnswered(f.client));  // the late answer has arrived meanwhile
  // Had the late answer been taken, Ada and Bram would be listed here.
  EXPECT_TRUE(f.rows().empty());
  EXPECT_TRUE(labelTexts(f.page->listArea()).contains("No authors match your search."));

  // With an empty search field an empty directory gets a different text from a search without
  // matches.
  AuthorsPage g;
  g.publicAuthors.clear();
  g.open();
  ASSERT_TRUE(pumpUntil([&] { return labelTexts(g.page->listArea()).contains("No public authors yet."); }));
}

TEST(AuthorsTab, ARowShowsNameGenresAndItsStarTogglesWithoutSelecting) {
  AuthorsPage f;
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.rowsAre(2); }));
  EXPECT_EQ(labelNamed(f.row(kAda), "authorName")->text(), "Ada Fenwick");
  ASSERT_NE(labelNamed(f.row(kAda), "authorGenres"), nullptr);  // the genres of the works the profile lists
  EXPECT_EQ(labelNamed(f.row(kAda), "authorGenres")->text(), "Fantasy");
  EXPECT_EQ(labelNamed(f.row(kBram), "authorName")->text(), "Unknown Author");
  // No works means no genres label at all, not an empty one.
  EXPECT_EQ(labelNamed(f.row(kBram), "authorGenres"), nullptr);
  EXPECT_EQ(f.row(kBram)->findChild<_AvatarCircle*>()->initials(), "?");

  f.starOf(f.row(kAda))->click();
  ASSERT_TRUE(pumpUntil([&] { return f.calls("social", "favoriteAuthor") == 1; }));
  EXPECT_FALSE(f.page->selected().has_value());
  // The count above shows that the call was made; the stored favourites are read once it has been
  // answered.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.storedFavorites(), std::vector<QString>{kAda});
  // The star and the favourites panel change when the reloaded list arrives.
  ASSERT_TRUE(pumpUntil([&] { return f.page->favoritesPanel()->rows().size() == 1 && f.row(kAda) &&
                                     f.starOf(f.row(kAda))->property("favorite").toBool(); }));
  // The favourite row's star takes the favourite away again.
  f.starOf(f.page->favoritesPanel()->rows()[0])->click();
  ASSERT_TRUE(pumpUntil([&] { return f.calls("social", "unfavoriteAuthor") == 1; }));
  // The row goes when the favourites have been loaded again, so the panel's hint and the store are
  // checked after this wait.
  ASSERT_TRUE(pumpUntil([&] { return f.page->favoritesPanel()->rows().empty(); }));
  EXPECT_TRUE(labelTexts(f.page->favoritesPanel()).contains("Star an author to add them here."));
  EXPECT_TRUE(f.storedFavorites().empty());
}

TEST(AuthorsTab, AReloadedListKeepsItsScrollPosition) {
  AuthorsPage f;
  f.publicAuthors.clear();
  for (int i = 0; i < 40; ++i) {
    // The number is padded to two digits, so 7 ends the id in 07: each id keeps the length of a
    // UUID and differs from the others.
    f.publicAuthors.push_back(author(qPrintable(QStringLiteral("88888888-8888-4888-8888-8888888888%1").arg(i, 2, 10, QLatin1Char('0'))),
                                     QStringLiteral("Author %1").arg(i)));
  }
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.rowsAre(40); }));
  // Found anew at each use, so that no pointer is kept across the reload.
  const auto bar = [&] { return f.page->listArea()->findChild<QScrollArea*>(QStringLiteral("authorList"))->verticalScrollBar(); };
  // A scroll bar cuts a value down to its maximum, so the layout must have made room for 200
  // before it is set.
  ASSERT_TRUE(pumpUntil([&] { return bar()->maximum() > 200; }));
  bar()->setValue(200);
  f.page->toggleFavorite(f.publicAuthors[30].id);
  // The first call came with open(); the second is the reload after the toggle, which could move
  // the list.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("social", "getMyFavorites") == 2; }));
  const QString starred = f.publicAuthors[30].id.toString();
  ASSERT_TRUE(pumpUntil([&] { return f.row(starred) && f.starOf(f.row(starred))->property("favorite").toBool(); }));
  EXPECT_EQ(f.storedFavorites(), std::vector<QString>{starred});
  EXPECT_TRUE(pumpUntil([&] { return bar()->value() == 200; }));
}

TEST(AuthorsTab, TogglingWhileTheFavouritesLoadFavourites) {
  AuthorsPage f;
  // Ada is a favourite on the server, but the hanging reply below keeps the page from learning it.
  f.favorites = {f.publicAuthors[0]};
  f.server.expect("social", "getMyFavorites", FakeServer::Reply::hanging());
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.rowsAre(2); }));
  f.page->toggleFavorite(uuid(kAda));
  // With no list to look in, the toggle counts Ada as not yet a favourite, so it adds and does not
  // remove.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("social", "favoriteAuthor") == 1; }));
  EXPECT_EQ(f.calls("social", "unfavoriteAuthor"), 0);
  // authorId in this call is the signed-in author, not the one who gets the star.
  EXPECT_EQ(QString::fromStdString(f.lastArgs("social", "favoriteAuthor").at("authorId").get<std::string>()), kMe);
  EXPECT_EQ(f.storedFavorites(), std::vector<QString>{kAda});  // still one favourite, not two
}

TEST(AuthorsTab, AFailedToggleChangesNothing) {
  AuthorsPage f;
  f.open();
  // Waits for the first favourites load too, so that the count of 1 below has a firm start.
  ASSERT_TRUE(pumpUntil([&] { return f.rowsAre(2) && f.calls("social", "getMyFavorites") == 1; }));
  flushEvents();
  f.server.expect("social", "favoriteAuthor", FakeServer::Reply::statusOnly(500));
  f.starOf(f.row(kAda))->click();
  ASSERT_TRUE(pumpUntil([&] { return f.calls("social", "favoriteAuthor") == 1; }));
  ASSERT_TRUE(callsAnswered(f.client));
  // Still the one call from the opening: a failed toggle loads nothing again, and the star stays
  // empty.
  EXPECT_EQ(f.calls("social", "getMyFavorites"), 1);
  EXPECT_FALSE(f.starOf(f.row(kAda))->property("favorite").toBool());
  EXPECT_TRUE(f.storedFavorites().empty());
}

TEST(AuthorsTab, TheProfileShowsItsPartsAsPlainTextAndOpensOnlyWebLinks) {
  AuthorsPage f;
  f.publicAuthors[0].websiteUrl = QStringLiteral("https://ada.example");
  Blog blog;
  blog.authorId = uuid(kAda);
  blog.title = QStringLiteral("Ada's");
  // The space and the slash test the encoding: the slug must stay one path segment, with %20 and
  // %2F, or the slash would split the address.
  blog.slug = QStringLiteral("ada s/notes");
  blog.isPublic = true;
  f.publicAuthors[0].blog = blog;
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.rowsAre(2); }));
  QTest::mouseClick(f.row(kAda), Qt::LeftButton, {}, QPoint(80, 10));
  // The selection is set within the click itself; the profile arrives later, hence the wait for
  // the panel below.
  ASSERT_TRUE(f.page->selected().has_value());
  _AuthorDetailPanel* panel = f.page->detailPanel();
  ASSERT_TRUE(pumpUntil([&] { return !panel->isLoading(); }));
  EXPECT_EQ(labelNamed(panel, "profileName")->text(), "Ada Fenwick");
  EXPECT_EQ(labelNamed(panel, "profileBio")->textFormat(), Qt::PlainText);
  EXPECT_EQ(labelNamed(panel, "profileBio")->text(), "Writes <b>maps</b> first.");
  EXPECT_TRUE(labelTexts(panel).contains("ABOUT"));
  EXPECT_TRUE(labelTexts(panel).contains("PUBLISHED WORKS"));
  EXPECT_TRUE(labelTexts(panel).contains("2024"));
  EXPECT_EQ(panel->star()->toolTip(), "Add to favorites");
  auto* website = panel->findChild<QWidget*>(QStringLiteral("websiteLink"));
  ASSERT_NE(website, nullptr);
  // Clicks the middle of the text, not of the whole link widget. geometry() is in the coordinates
  // of the label's parent, so this point is right as long as linkText sits directly in
  // websiteLink.
  QTest::mouseClick(website, Qt::LeftButton, {}, website->findChild<QLabel*>(QStringLiteral("linkText"))->geometry().center());
  auto* blogLink = panel->findChild<QWidget*>(QStringLiteral("blogLink"));
  ASSERT_NE(blogLink, nullptr);
  QTest::keyClick(blogLink, Qt::Key_Return);
  panel->findChild<QPushButton*>(QStringLiteral("buyButton"))->click();
  // One address each from the click, the Return key and the buy button, in that order. The
  // recording opener keeps them for the checks.
  ASSERT_EQ(f.opener.opened.size(), 3);
  EXPECT_EQ(f.opener.opened[0].toString(), "https://ada.example");
  // Asked for fully encoded, because toString() by default would turn %20 back into a space.
  EXPECT_EQ(f.opener.opened[1].toString(QUrl::FullyEncoded), "https://quorvanta.example/blog/ada%20s%2Fnotes");
  EXPECT_EQ(f.opener.opened[2].toString(), "https://shop.example/salt-road");
}

TEST(AuthorsTab, AProfileWithoutBioOrWorksShowsTheHeaderAlone) {
  // Each case has a website address that must not open, and a blog link that is expected when the
  // blog is public and a site is configured: true with true gives a link, and either one false
  // gives none.
  const struct {
    const char* website;
    bool blogPublic;
    bool site;
    bool blogLink;
  } cases[] = {
      {"file:///home/ada/secret.txt", true, true, true},
      {"::not a url::", false, true, false},  // a private blog has no link whatever its slug
      {"", true, false, false},               // no public web site configured: no link
  };
  for (const auto& c : cases) {
    AuthorsPage f;
    // Taken away before open(), so the tab is built without a site to make blog addresses from.
    if (!c.site) f.site.reset();
    AuthorProfile plain = author(kBram, QStringLiteral("Bram Oake"));
    plain.websiteUrl = QString::fromLatin1(c.website);
    Blog blog;
    blog.authorId = plain.id;
    blog.title = QStringLiteral("B");
    blog.slug = QStringLiteral("bram");
    blog.isPublic = c.blogPublic;
    plain.blog = blog;
    f.publicAuthors = {plain};
    f.open();
    ASSERT_TRUE(pumpUntil([&] { return f.rowsAre(1); }));
    f.page->select(plain);
    ASSERT_TRUE(pumpUntil([&] { return !f.page->detailPanel()->isLoading(); }));
    QWidget* panel = f.page->detailPanel();
    EXPECT_FALSE(labelTexts(panel).contains("ABOUT"));
    EXPECT_FALSE(labelTexts(panel).contains("PUBLISHED WORKS"));
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("blogLink")) != nullptr, c.blogLink) << c.website;
    // Whether the website link is built at all is left open; if it is there, pressing Return on it
    // must open nothing.
    if (auto* website = panel->findChild<QWidget*>(QStringLiteral("websiteLink")))
      QTest::keyClick(website, Qt::Key_Return);
    EXPECT_TRUE(f.opener.opened.isEmpty()) << c.website;
  }
}

TEST(AuthorsTab, AFavouriteTheServerNoLongerKnowsShowsItsOwnRecord) {
  AuthorsPage f;
  AuthorProfile gone = author("77777777-7777-4777-8777-777777777777", QStringLiteral("Corin Vale"));
  // Corin is put in the favourites but not in publicAuthors, so the row to click is in the
  // favourites panel.
  f.favorites = {gone};
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.page->favoritesPanel()->rows().size() == 1; }));
  // Corin leaves the directory after the favourites were listed: the server no longer shows the profile.
  f.as(gone.id.toString(), "author", "updateProfile",
       Json{{"authorId", gone.id.toString().toStdString()}, {"penName", "Corin Vale"}, {"avatarUrl", nullptr},
            {"bio", nullptr}, {"websiteUrl", nullptr}, {"isPublic", false}});
  QTest::mouseClick(f.page->favoritesPanel()->rows()[0], Qt::LeftButton, {}, QPoint(60, 10));
  ASSERT_TRUE(pumpUntil([&] { return f.page->detailPanel() && !f.page->detailPanel()->isLoading(); }));
  // The name can come from the record in the favourites list, since the server no longer gives out
  // the profile.
  EXPECT_EQ(labelNamed(f.page->detailPanel(), "profileName")->text(), "Corin Vale");
  EXPECT_EQ(f.page->detailPanel()->star()->toolTip(), "Remove from favorites");
  EXPECT_TRUE(f.page->favoritesPanel()->rows()[0]->property("selected").toBool());

  // A failed load is not the same as a profile that is gone: here the panel must show the error.
  f.server.expect("social", "getPublicAuthorById", FakeServer::Reply::statusOnly(500, "{\"message\":\"down\"}"));
  f.page->select(f.publicAuthors[0]);
  ASSERT_TRUE(pumpUntil([&] { return !f.page->detailPanel()->isLoading(); }));
  const QLabel* error = labelNamed(f.page->detailPanel(), "profileError");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().startsWith("Error loading profile: ")) << error->text().toStdString();
}

TEST(AuthorsTab, NarrowWindowShowsTheListOrTheProfileWithABar) {
  AuthorsPage f;
  f.open(480);
  ASSERT_TRUE(pumpUntil([&] { return f.rowsAre(2); }));
  EXPECT_FALSE(f.page->favoritesPanel()->isVisible());
  EXPECT_FALSE(f.page->narrowBar()->isVisible());
  // Bram has no pen name, so the bar falls back to "Author", while his row in the list says
  // "Unknown Author". The bar and the list change places at once, without an event being pumped.
  f.page->select(f.publicAuthors[1]);
  EXPECT_TRUE(f.page->narrowBar()->isVisible());
  EXPECT_FALSE(f.page->searchField()->isVisible());
  EXPECT_EQ(labelNamed(f.page->narrowBar(), "authorsNarrowName")->text(), "Author");
  // Going back clears the selection, and that is what brings the list and its search field back.
  f.page->narrowBar()->findChild<QToolButton*>(QStringLiteral("authorsBack"))->click();
  EXPECT_FALSE(f.page->selected().has_value());
  EXPECT_TRUE(f.page->searchField()->isVisible());
}

TEST(SocialSectionView, ShowsThePageTheProviderHoldsAndStartsItAfresh) {
  SocialFixture f;
  QWidget window;
  window.resize(1200, 700);
  auto* section = new SocialSection(f.container.ref(), new QLabel(QStringLiteral("help")), nullptr, &window);
  section->resize(window.size());
  window.show();
  auto* authors = qobject_cast<_AuthorsTab*>(section->page());
  ASSERT_NE(authors, nullptr);
  // Typed so that the later check can tell a new page from the old one kept aside.
  QTest::keyClicks(authors->searchField(), QStringLiteral("ad"));
  // The section changes its page within set(), so the new page can be checked on the next line.
  f.container.notifier(socialSubSectionProvider).set(SocialSubSection::discussions);
  EXPECT_NE(qobject_cast<DiscussionsTab*>(section->page()), nullptr);
  f.container.notifier(socialSubSectionProvider).set(SocialSubSection::moderation);
  EXPECT_NE(qobject_cast<ModerationTab*>(section->page()), nullptr);
  f.container.notifier(socialSubSectionProvider).set(SocialSubSection::myBlog);
  EXPECT_NE(qobject_cast<BlogTab*>(section->page()), nullptr);
  f.container.notifier(socialSubSectionProvider).set(SocialSubSection::authors);
  // Fetched again, as the earlier pointer belongs to the page that was replaced.
  authors = qobject_cast<_AuthorsTab*>(section->page());
  ASSERT_NE(authors, nullptr);
  EXPECT_TRUE(authors->searchField()->text().isEmpty());
  EXPECT_NE(authors->findChild<QLabel*>(), nullptr);
  // The help label was handed over once, at the start, and must still appear after the page has
  // been built a second time.
  EXPECT_TRUE(labelTexts(authors).contains("help"));

  // A page the lead hands in takes the place of the default.
  SocialSubPages pages;
  pages.discussions = [](state::Ref&, QWidget* parent) { return new QLabel(QStringLiteral("board"), parent); };
  // Set before the second section is made, so the first page it builds is already the board.
  f.container.notifier(socialSubSectionProvider).set(SocialSubSection::discussions);
  SocialSection custom(f.container.ref(), nullptr, nullptr, pages);
  EXPECT_EQ(qobject_cast<QLabel*>(custom.page())->text(), "board");
}

}  // namespace
}  // namespace qvtest
