// What the author directory and an author's own profile carry: the directory narrowed by the genre of
// the works authors list, and the own profile read back with its works and blog.

#include "tests/server/server_fixture.h"

#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/published_work.h"

#include <algorithm>

namespace qvtest {
namespace {

using namespace qv;

// Signs authors up on a local server, fills their profiles through the studio client and compares
// what the server answers with fixed expectations. The author helper does the setup: it returns a
// live session whose profile is public and whose works are already stored, so a test can read
// straight away through that session's client. One test asks the directory with pairs of text
// query and genre; the other reads profiles back by sign-in id. Directory answers pass through
// penNames, which sorts them, so the order the server answers in is not tested.
class AuthorProfileLists : public LocalServerTest {
 protected:
  // A public author with a pen name and one listed work per genre given (none for an empty genre).
  std::unique_ptr<StudioSession> author(const QString& email, const QString& penName, const QStringList& genres) {
    auto s = signUp(email);
    // The last argument is the public flag. Without true here the author would be missing from the
    // directory, as Esk Marr is in the first test.
    await(s->client->author.updateProfile(s->profile.id, penName, std::nullopt, std::nullopt, std::nullopt, true));
    int order = 0;
    for (const QString& genre : genres) {
      PublishedWork work;
      work.authorId = s->profile.id;
      work.title = penName + QStringLiteral(" work %1").arg(order);
      // An empty string leaves the genre unset instead of storing an empty one, which is what the
      // check on the second work of Ada's own profile relies on.
      if (!genre.isEmpty()) work.genre = genre;
      // The title above used the number before this increment, so title and sort order agree: the
      // first work is "work 0" with sort order 0, the next "work 1" with 1.
      work.sortOrder = order++;
      await(s->client->social.addPublishedWork(s->profile.id, work));
    }
    return s;
  }

  static QStringList penNames(const std::vector<AuthorProfile>& authors) {
    QStringList names;
    // An author without a pen name still adds an empty entry, so an unexpected author makes the
    // comparison fail instead of vanishing.
    for (const AuthorProfile& a : authors) names << a.penName.value_or(QString());
    names.sort();
    return names;
  }
};

TEST_F(AuthorProfileLists, DirectoryListsOnlyAuthorsWithAWorkOfTheChosenGenre) {
  // Ada has two works but must appear once in the unfiltered list; penNames keeps duplicates, so a
  // repeated author would show.
  const auto ada = author(QStringLiteral("ada.morrow@example.test"), QStringLiteral("Ada Morrow"),
                          {QStringLiteral("Fantasy"), QStringLiteral("Mystery")});
  const auto bram = author(QStringLiteral("bram.tolley@example.test"), QStringLiteral("Bram Tolley"),
                           {QStringLiteral("Horror")});
  // {QString()} is a list holding one empty string, so Cass gets one work without a genre, while
  // Dov's {} gives no works. Both belong in the list when no genre is chosen and drop out once one
  // is.
  const auto cass = author(QStringLiteral("cass.veil@example.test"), QStringLiteral("Cass Veil"), {QString()});
  const auto dov = author(QStringLiteral("dov.quill@example.test"), QStringLiteral("Dov Quill"), {});
  // A private author with a matching work stays out of the directory.
  const auto esk = signUp(QStringLiteral("esk.marr@example.test"));
  await(esk->client->author.updateProfile(esk->profile.id, QStringLiteral("Esk Marr"), std::nullopt, std::nullopt,
                                          std::nullopt, false));
  PublishedWork hidden;
  hidden.authorId = esk->profile.id;
  hidden.title = QStringLiteral("Lanterns Under Ice");
  hidden.genre = QStringLiteral("Fantasy");
  await(esk->client->social.addPublishedWork(esk->profile.id, hidden));

  const QStringList everyone = {QStringLiteral("Ada Morrow"), QStringLiteral("Bram Tolley"), QStringLiteral("Cass Veil"),
                                QStringLiteral("Dov Quill")};
  struct Case {
    std::optional<QString> query;
    std::optional<QString> genre;
    QStringList expected;
  };
  // The genre matches whatever its case ("horror" finds "Horror"), and query and genre must both
  // hold: "bram" with Fantasy finds nobody. The query matches inside a name, so "o" finds Morrow,
  // Tolley and Dov but not Cass Veil.
  const Case cases[] = {
      {std::nullopt, std::nullopt, everyone},
      {std::nullopt, QStringLiteral("Fantasy"), {QStringLiteral("Ada Morrow")}},
      {std::nullopt, QStringLiteral("Mystery"), {QStringLiteral("Ada Morrow")}},
      {std::nullopt, QStringLiteral("horror"), {QStringLiteral("Bram Tolley")}},
      {std::nullopt, QStringLiteral("Romance"), {}},
      {QStringLiteral("bram"), QStringLiteral("Fantasy"), {}},
      {QStringLiteral("ada"), QStringLiteral("Fantasy"), {QStringLiteral("Ada Morrow")}},
      {QStringLiteral("o"), std::nullopt, {QStringLiteral("Ada Morrow"), QStringLiteral("Bram Tolley"), QStringLiteral("Dov Quill")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.query.value_or(QStringLiteral("<none>")) + u'/' + c.genre.value_or(QStringLiteral("<none>"))).toStdString());
    // Dov is the one asking and is also among the expected names, so the directory does not leave
    // out its caller.
    const auto found = await(dov->client->social.getPublicAuthors(c.query, c.genre));
    EXPECT_EQ(penNames(found), c.expected);
  }
}

TEST_F(AuthorProfileLists, OwnProfileCarriesItsWorksInOrderAndItsBlog) {
  const auto ada = author(QStringLiteral("ada.morrow@example.test"), QStringLiteral("Ada Morrow"),
                          {QStringLiteral("Fantasy"), QString(), QStringLiteral("Mystery")});
  const auto wren = author(QStringLiteral("wren.hale@example.test"), QStringLiteral("Wren Hale"), {QStringLiteral("Poetry")});
  // A blog not yet made public still belongs on its author's own profile.
  await(ada->client->blog.createBlog(ada->profile.id, QStringLiteral("Notes from the Saltmarsh"), std::nullopt));

  // The profile is looked up by the sign-in id, while the works and the blog were stored under the
  // profile id.
  const auto own = await(ada->client->author.getAuthorProfile(ada->profile.authUserId));
  ASSERT_TRUE(own.has_value());
  ASSERT_TRUE(own->publishedWorks.has_value());
  QStringList titles;
  for (const PublishedWork& w : *own->publishedWorks) {
    EXPECT_EQ(w.authorId, ada->profile.id);
    titles << w.title;
  }
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Ada Morrow work 0"), QStringLiteral("Ada Morrow work 1"),
                                 QStringLiteral("Ada Morrow work 2")}));
  EXPECT_EQ(own->publishedWorks->at(0).genre, QStringLiteral("Fantasy"));
  EXPECT_FALSE(own->publishedWorks->at(1).genre.has_value());
  ASSERT_TRUE(own->blog.has_value());
  EXPECT_EQ(own->blog->title, QStringLiteral("Notes from the Saltmarsh"));
  EXPECT_FALSE(own->blog->isPublic);
  // The stored fields come back as stored.
  EXPECT_EQ(own->penName, QStringLiteral("Ada Morrow"));
  EXPECT_TRUE(own->isPublic);

  // Another author's lists never reach it, and an author without any has none.
  const auto theirs = await(wren->client->author.getAuthorProfile(wren->profile.authUserId));
  ASSERT_TRUE(theirs && theirs->publishedWorks);
  ASSERT_EQ(theirs->publishedWorks->size(), 1u);
  EXPECT_EQ(theirs->publishedWorks->front().title, QStringLiteral("Wren Hale work 0"));
  EXPECT_FALSE(theirs->blog.has_value());
  const auto bare = signUp(QStringLiteral("bare.lowe@example.test"));
  const auto bareProfile = await(bare->client->author.getAuthorProfile(bare->profile.authUserId));
  ASSERT_TRUE(bareProfile.has_value());
  // Without works the list is absent, not empty, so a reader has to test the optional before going
  // through it.
  EXPECT_FALSE(bareProfile->publishedWorks.has_value());
  EXPECT_FALSE(bareProfile->blog.has_value());
  // Nor does one author read another's profile by its sign-in id.
  EXPECT_FALSE(await(wren->client->author.getAuthorProfile(ada->profile.authUserId)).has_value());
}

}  // namespace
}  // namespace qvtest
