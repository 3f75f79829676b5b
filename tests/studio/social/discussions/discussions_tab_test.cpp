// The discussion board page offscreen against the local server (the double only fails a call): the
// search and tag filter, the reading panel, the new-post dialog and the comment field; and the relative
// time and tag tables.

#include "studio/social/discussions_tab.h"

#include "platform/async/user_action.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/events/app_event_bus.h"
#include "studio/events/collaboration_events.h"
#include "studio/providers/discussion_provider.h"
#include "studio/social/discussions_tab_new_post.h"
#include "tests/studio/providers/discussion_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "platform/json/json.h"
#include "server/local/store.h"
#include "tests/support/qstring_print.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Checks three plain functions with tables of cases, then drives the board page and compares its
// widgets, the arguments it sent and the records in the local store. The fixture writes posts and
// comments through server calls made as their authors and approves them as the moderator, and
// open() then waits until the expected number of tiles is there. Calls are answered later, so the
// tests pump until a count, a widget or an event shows that the work is done. A reply scripted on
// the server stands in for the store's answer when a failure is wanted.
constexpr std::int64_t kSecond = 1'000'000;
// In microseconds a day is 86,400,000,000, which does not fit in 32 bits, hence the 64-bit type.
constexpr std::int64_t kDay = 86'400 * kSecond;

TEST(DiscussionTimeAgo, CountsWholeUnitsTowardZero) {
  // A fixed "now" keeps the results independent of the clock. Working in microseconds lets the
  // cases sit exactly on a limit.
  const Timestamp now = Timestamp::fromMillis(1'800'000'000'000);
  const auto ago = [&](std::int64_t micros) { return _timeAgo(Timestamp::fromMicros(now.micros() - micros), now); };
  // Most cases stand on either side of a change of unit, such as 59 and 60 seconds. The units are
  // cut, not rounded: 29 days are 4 weeks, 364 days are 12 months of 30 days, and 1000 days are 2
  // years of 365 although 2.7 have passed.
  const std::vector<std::pair<std::int64_t, const char*>> cases{
      {0, "just now"},
      {59 * kSecond, "just now"},
      {-3600 * kSecond, "just now"},  // in the future
      {60 * kSecond, "1m ago"},
      {3599 * kSecond, "59m ago"},
      {3600 * kSecond, "1h ago"},
      {kDay - kSecond, "23h ago"},
      {kDay, "1d ago"},
      {7 * kDay - kSecond, "6d ago"},
      {7 * kDay, "1w ago"},
      {29 * kDay, "4w ago"},
      {30 * kDay, "1mo ago"},
      {364 * kDay, "12mo ago"},
      {365 * kDay, "1y ago"},
      {1000 * kDay, "2y ago"},
  };
  for (const auto& [micros, expected] : cases) EXPECT_EQ(ago(micros), QString::fromUtf8(expected)) << micros;
  // A post without a time gets an empty text instead of a guess.
  EXPECT_EQ(_timeAgo(std::nullopt, now), QString());
}

TEST(DiscussionTags, SplitAtCommasAndBlanksDropHashesAndEmptiesKeepOrderAndRepeats) {
  // A hash is dropped wherever it stands, so "WORLD#building" becomes "worldbuilding", and a piece
  // made of hashes alone ends up empty and disappears. The last case holds a no-break space and an
  // ideographic space, which split just as a tab does.
  const std::vector<std::pair<QString, std::vector<QString>>> cases{
      {"fantasy, worldbuilding, writing-tips", {"fantasy", "worldbuilding", "writing-tips"}},
      {"#Fantasy, WORLD#building", {"fantasy", "worldbuilding"}},
      {"a,,b , ,  ", {"a", "b"}},
      {"  ", {}},
      {"#, ##", {}},
      {"map map", {"map", "map"}},
      {QString::fromUtf8("sea\u00a0salt\u3000tide\tfog\nrain"), {"sea", "salt", "tide", "fog", "rain"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseDiscussionTags(text), expected) << text.toStdString();
}

TEST(DiscussionPageCut, EndsAtABreakElseABlankElseTheLimitAndNeverSplitsACharacter) {
  const QString wave = QString::fromUtf8("\U0001F30A");  // two UTF-16 units
  // `from` is where the page starts and `page` is its greatest length in UTF-16 units. `end` is
  // where its text stops and `next` is where the following page starts, both counted from the
  // start of the whole text. What lies between them is shown on neither page.
  struct Case {
    QString text;
    qsizetype from, page, end, next;
    const char* what;
  };
  // In the third case the blank line stands at 9 and 10, so the page ends at 9 and the next starts
  // at 11. In the fifth the break at 1 would leave a page of one letter, so the space at 11 is
  // taken. In the last the limit of 12 falls between the two units of the wave, so the cut moves
  // back to 11.
  const std::vector<Case> cases{
      {"short text", 0, 20, 10, 10, "the rest fits"},
      {"", 0, 20, 0, 0, "nothing"},
      {"aaaa bbbb\n\ncccc dddd eeee", 0, 16, 9, 11, "at the paragraph break, which neither page keeps"},
      {"aaaa bbbb cccc dddd", 0, 12, 9, 10, "no break: at the last space"},
      {"a\naaaaaaaaa bbbbbbbbbb", 0, 12, 11, 12, "a break early in the page gives way to a later space"},
      {"aaaa      bbbb", 0, 8, 4, 10, "a run of blanks belongs to neither page"},
      {"aaaa bbbb cccc dddd", 10, 6, 14, 15, "a page that starts further on"},
      {QString(30, 'x'), 0, 12, 12, 12, "one long word: at the limit"},
      {QString(11, 'x') + wave + "yyyy", 0, 12, 11, 11, "a character of two units stays whole"},
  };
  for (const Case& c : cases) {
    const DiscussionPageCut cut = discussionPageCut(c.text, c.from, c.page);
    EXPECT_EQ(cut.end, c.end) << c.what;
    EXPECT_EQ(cut.next, c.next) << c.what;
  }
}

// Invented prose: `paragraphs` paragraphs of about a hundred words, apart by blank lines.
QString longProse(int paragraphs) {
  // The ten words have 44 letters together, so a paragraph of 100 words has 440 letters and 99
  // spaces, 539 characters in all.
  static const char* const words[] = {"gulls", "over", "the", "slate", "roofs", "and", "a", "kettle", "singing", "below"};
  QStringList out;
  for (int p = 0; p < paragraphs; ++p) {
    QStringList paragraph;
    // 7 and 10 share no factor, so ten words in a row use each entry once. The paragraph number
    // shifts the start: paragraph 1 begins with entry 3, "slate", then entry 0, "gulls".
    for (int w = 0; w < 100; ++w) paragraph << QString::fromLatin1(words[(p * 3 + w * 7) % 10]);
    out << paragraph.join(' ');
  }
  // The blank line goes between paragraphs, not after the last. 40 paragraphs make 40 * 539 + 39 *
  // 2 = 21,638 characters.
  return out.join(QStringLiteral("\n\n"));
}

// The page in a window, with a fixture's container, on a board the local server holds: the signed-in
// author moderates it, and other authors write through their own accounts. The avatar shows the initial
// it was given.
struct PageFixture : DiscussionFixture {
  // Taken from the base class's server, which is already built when this member is initialised.
  LocalBacking& backing = LocalBacking::of(server);
  QWidget window;
  DiscussionsTab* page = nullptr;
  // The names the page asked avatars for, in order, with "?" standing for a post without a name.
  QStringList avatarNames;
  std::vector<QString> reported;
  // Comes after `reported` so that it is destroyed first, while the list its callback writes to
  // still exists.
  UserErrorReporterScope reporter{[this](QObject*, const QString& message) { reported.push_back(message); }};
  // Both stay empty when the board is not seeded.
  QString maps, harbours;  // the board's two posts, newest first

  // `seeded`: the board holds "Quiet Harbours" by an author whose profile is gone, then "Maps of the Salt
  // Coast" by Iris Vale with six tags and one approved comment.
  explicit PageFixture(std::optional<bool> moderator = false, bool seeded = true) : DiscussionFixture(moderator) {
    window.resize(1100, 760);
    backing.actAs(QString::fromLatin1(kAuthorId));
    // These discussion calls are answered from the local store, so what the page sends changes
    // what the tests read back.
    for (const char* method : {"getPosts", "getMyVotes", "getMyPosts", "getComments", "createPost", "createComment", "votePost"})
      backing.route(QStringLiteral("discussion"), QString::fromLatin1(method), {});
    if (!seeded) return;
    const QString gone = writer("55555555-5555-4555-8555-555555555555", "Tam Rook");
    // Written before the other post, so it is the older one and ends up as tile 1, below the maps
    // at tile 0.
    harbours = approved(writes(gone, "createPost", Json{{"title", "Quiet Harbours"}, {"body", "Body of Quiet Harbours"},
                                                        {"tags", Json::array()}}));
    // Injects a malformed state the server never holds (it deletes no profile): a post without its author.
    backing.store().remove(QStringLiteral("AuthorProfile"), gone);
    const QString iris = writer("22222222-2222-4222-8222-222222222222", "Iris Vale");
    // Six tags are more than a tile has room for, which lets a test tell the tile's chips from the
    // panel's. The word "sea" in the body is there for a search to find.
    maps = approved(writes(iris, "createPost", Json{{"title", "Maps of the Salt Coast"}, {"body", "Body of Maps, by the sea"},
                                                    {"tags", Json::array({"fantasy", "maps", "a", "b", "c", "d"})}}));
    const QString first = writes(iris, "createComment", Json{{"postId", maps.toStdString()}, {"body", "First!"}, {"parentCommentId", nullptr}});
    // The comment needs its own approval, separate from that of its post.
    backing.call(QStringLiteral("discussion"), QStringLiteral("approveComment"),
                 Json{{"moderatorId", kAuthorId}, {"commentId", first.toStdString()}});
  }
  QString writer(const char* profileId, const char* penName) {
    const QString id = QString::fromLatin1(profileId);
    // The account has to exist before the profile call below is made in its name.
    backing.addAuthor(id);
    EXPECT_TRUE(backing.callAs(id, QStringLiteral("author"), QStringLiteral("updateProfile"),
                               Json{{"authorId", profileId}, {"penName", penName}, {"avatarUrl", nullptr}, {"bio", nullptr},
                                    {"websiteUrl", nullptr}, {"isPublic", false}}));
    return id;
  }
  QString writes(const QString& authorId, const char* method, Json args) {
    // `args` is a copy, so the author can be added here and callers leave it out of their JSON.
    args["authorId"] = authorId.toStdString();
    const auto made = backing.callAs(authorId, QStringLiteral("discussion"), QString::fromLatin1(method), std::move(args));
    EXPECT_TRUE(made) << method;
    // After a failure the id is an empty string, and the EXPECT above has already recorded which
    // method failed.
    return made ? jsonToQString(made->at("id").get<std::string>()) : QString();
  }
  QString approved(const QString& postId) {
    EXPECT_TRUE(backing.call(QStringLiteral("discussion"), QStringLiteral("approvePost"),
                             Json{{"moderatorId", kAuthorId}, {"postId", postId.toStdString()}}));
    // Handing the id back lets a call to approved() wrap a call to writes().
    return postId;
  }
  // The signed-in author's vote on a post, cast through the server.
  void vote(const QString& postId, int value) {
    EXPECT_TRUE(backing.call(QStringLiteral("discussion"), QStringLiteral("votePost"),
                             Json{{"authorId", kAuthorId}, {"postId", postId.toStdString()}, {"value", value}}));
  }
  // What the server holds: every stored record of a kind, as JSON.
  std::vector<Json> stored(const char* kind) {
    // Copies taken at the time of the call, so a later change on the server needs a new call.
    std::vector<Json> out;
    for (const auto& row : backing.store().ofKind(QString::fromLatin1(kind))) out.push_back(row.json());
    return out;
  }
  void open() {
    // Stands in for the real avatar: it notes the name and returns a label with its first letter,
    // created under the parent the page passes in.
    page = new DiscussionsTab(container.ref(), [this](const std::optional<QString>& name, const std::optional<QString>&, QWidget* parent) {
      avatarNames << name.value_or(QStringLiteral("?"));
      return new QLabel(name.value_or(QStringLiteral("?")).left(1), parent);
    }, &window);
    page->resize(window.size());
    window.show();
    // This ASSERT leaves open() but not the test that called it, so a wrong number of tiles is
    // followed by further failures there.
    ASSERT_TRUE(pumpUntil([&] { return page->postTiles().size() == tiles; }));
  }
  // Must match the posts the page's first load will find. Tests that add a post or start with a
  // filter change it before open().
  std::size_t tiles = 2;  // the posts open() waits for
  // Asks the page again at each call instead of keeping a pointer, since a reload may replace the
  // tiles.
  QWidget* tile(int index) { return page->postTiles().at(std::size_t(index)); }
  static QList<QPushButton*> chips(QWidget* root) {
    QList<QPushButton*> out;
    for (auto* chip : root->findChildren<QPushButton*>(QStringLiteral("tagChip")))
      if (chip->isVisibleTo(root)) out << chip;
    return out;
  }
  // Aims near the top right corner instead of the centre, where mouseClick goes when it is given
  // no position.
  void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 20, 8)); }
  OverlayDialog* top() { return DialogHost::of(&window)->topDialog(); }
  // Whether a feed load with this search and tag (none: sent as null) reaches the server. Loads
  // started in a row may arrive in any order, so this looks through all of them.
  bool sawFeedLoad(const std::optional<QString>& search, const std::optional<QString>& tag) {
    // A missing filter must be JSON null. An empty string does not match it.
    const auto sent = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
    return pumpUntil([&] {
      // The search covers all loads since the test began, so a filter that was already sent would
      // match at once. Tests that call this several times use a new combination each time.
      for (const auto& call : server.callsOf("discussion", "getPosts")) {
        const QJsonObject args = QJsonDocument::fromJson(call.raw).object();
        if (args.value("search") == sent(search) && args.value("tag") == sent(tag)) return true;
      }
      return false;
    });
  }
};

TEST(DiscussionsTab, EachKeystrokeReloadsTheFeedAndTheLatestLoadIsShown) {
  PageFixture f;
  // "a" finds both posts, "ab" only this one, so the list tells which load it shows.
  f.approved(f.writes(QStringLiteral("22222222-2222-4222-8222-222222222222"), "createPost",
                      Json{{"title", "Abbey Walls"}, {"body", "Stones."}, {"tags", Json::array()}}));
  // The two seeded posts and the one written above.
  f.tiles = 3;
  f.open();
  // Later counts are measured from here, so the loads made while opening do not matter.
  const int before = f.calls("getPosts");
  QTest::keyClicks(f.page->searchField(), "ab");
  ASSERT_TRUE(pumpUntil([&] { return f.calls("getPosts") == before + 2; }));
  // The two requests may reach the server in either order; the list shows the later one's answer.
  QStringList searches;
  for (const auto& call : f.server.callsOf("discussion", "getPosts").mid(before))
    searches << QJsonDocument::fromJson(call.raw).object().value("search").toString();
  // Sorted because the order of arrival is not fixed, which leaves a plain comparison of the two
  // texts.
  searches.sort();
  EXPECT_EQ(searches, QStringList({"a", "ab"}));
  // Reads the title from the label's tool tip, and gives an empty text when the label is not
  // there.
  const auto firstTitle = [&] {
    auto* title = f.tile(0)->findChild<QLabel*>(QStringLiteral("postTitle"));
    return title ? title->toolTip() : QString();
  };
  // The feed must also have stopped loading, or a list from the earlier request could pass for the
  // final one.
  ASSERT_TRUE(pumpUntil([&] { return !f.container.read(discussionFeedProvider).isLoading() && f.page->postTiles().size() == 1 &&
                                     firstTitle() == "Abbey Walls"; }))
      << firstTitle().toStdString();
  f.page->searchField()->clear();
  ASSERT_TRUE(pumpUntil([&] { return f.calls("getPosts") == before + 3; }));
  // An emptied field is sent as null, the same as no search at all.
  EXPECT_EQ(f.lastArguments("getPosts").value("search"), QJsonValue(QJsonValue::Null));
}

TEST(DiscussionsTab, ATilesChipKeepsThePostAndThePanelsTagClosesIt) {
  PageFixture f;
  f.open();
  f.tap(f.tile(0));
  ASSERT_TRUE(f.page->selectedPost());
  ASSERT_TRUE(f.page->readingPanel());
  // Four chips on the entry, all six in the panel; the record is shown as it was tapped.
  EXPECT_EQ(PageFixture::chips(f.tile(0)).size(), 4);
  EXPECT_EQ(PageFixture::chips(f.page->readingPanel()).size(), 6);
  auto* divider = f.page->readingPanel()->findChild<QLabel*>(QStringLiteral("commentsDivider"));
  ASSERT_TRUE(divider);
  EXPECT_EQ(divider->text(), "1 COMMENTS");

  QTest::keyClicks(f.page->searchField(), "sea");
  ASSERT_TRUE(f.sawFeedLoad("sea", std::nullopt));
  // The first chip is "fantasy". A tap on it swaps the typed search for the tag, so the next load
  // has the tag alone, while the post being read stays open.
  PageFixture::chips(f.tile(0)).first()->click();
  ASSERT_TRUE(f.sawFeedLoad(std::nullopt, QStringLiteral("fantasy")));
  EXPECT_TRUE(f.page->searchField()->text().isEmpty());
  EXPECT_EQ(f.page->selectedTag(), QStringLiteral("fantasy"));
  EXPECT_TRUE(f.page->selectedPost());

  // The tag line's close keeps what is typed.
  QTest::keyClicks(f.page->searchField(), "x");
  ASSERT_TRUE(f.sawFeedLoad("x", QStringLiteral("fantasy")));
  f.page->findChild<QToolButton*>(QStringLiteral("clearTag"))->click();
  ASSERT_TRUE(f.sawFeedLoad("x", std::nullopt));
  EXPECT_FALSE(f.page->selectedTag());

  // The second chip in the panel is "maps". From here the tag replaces both the old filter and the
  // open post.
  PageFixture::chips(f.page->readingPanel()).at(1)->click();
  EXPECT_FALSE(f.page->selectedPost());
  EXPECT_EQ(f.page->selectedTag(), QStringLiteral("maps"));
  EXPECT_TRUE(f.page->searchField()->text().isEmpty());
  EXPECT_TRUE(f.page->readingPlaceholder()->isVisibleTo(f.page));
}

TEST(DiscussionsTab, TheVoteRowShowsTheAuthorsVoteAndAnAbsentAuthorReadsAnonymous) {
  PageFixture f;
  // Cast before the page opens, straight into the store, so the first votePost call counted below
  // is the page's own.
  f.vote(f.maps, 1);
  f.vote(f.harbours, -1);
  f.open();
  // The tiles may be there before the author's votes have arrived, so the row is pumped until it
  // shows 1.
  ASSERT_TRUE(pumpUntil([&] { return f.tile(0)->findChild<_VoteRow*>()->vote() == 1; }));
  auto* up = f.tile(0)->findChild<_VoteRow*>();
  EXPECT_TRUE(up->upButton()->property("filled").toBool());
  EXPECT_FALSE(up->downButton()->property("filled").toBool());
  // The colour is kept in the "ink" property as a number, which saves the test from reading
  // pixels.
  EXPECT_EQ(QRgb(up->upCount()->property("ink").toUInt()), _VoteRow::kUpColor);
  auto* down = f.tile(1)->findChild<_VoteRow*>();
  EXPECT_TRUE(down->downButton()->property("filled").toBool());
  EXPECT_EQ(QRgb(down->downCount()->property("ink").toUInt()), _VoteRow::kDownColor);
  EXPECT_EQ(f.tile(1)->findChild<QLabel*>(QStringLiteral("authorName"))->text(), "Anonymous");
  EXPECT_TRUE(f.avatarNames.contains("Iris Vale"));
  // The post whose profile was removed passes no name to the avatar builder.
  EXPECT_TRUE(f.avatarNames.contains("?"));

  // A vote is sent through the page; a failed one is reported.
  up->downButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.calls("votePost") == 1; }));
  EXPECT_EQ(f.lastArguments("votePost").value("value"), QJsonValue(-1));
  ASSERT_TRUE(callsAnswered(f.client));
  // Collects the votes by target, so the comparison below also shows that the vote on the other
  // post was left alone.
  const auto mine = [&] {
    std::map<std::string, int> out;
    for (const Json& v : f.stored("DiscussionVote")) out[v.at("targetId").get<std::string>()] = v.at("value").get<int>();
    return out;
  };
  EXPECT_EQ(mine(), (std::map<std::string, int>{{f.maps.toStdString(), -1}, {f.harbours.toStdString(), -1}}));
  f.server.expect("discussion", "votePost", FakeServer::Reply::statusOnly(500, "votes are resting"));
  f.tile(0)->findChild<_VoteRow*>()->upButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !f.reported.empty(); }));
  EXPECT_TRUE(f.reported[0].startsWith("Error voting on the post: ")) << f.reported[0].toStdString();
  // The failed vote must not have reached the store, so the value from the click before remains.
  EXPECT_EQ(mine().at(f.maps.toStdString()), -1);
}

TEST(DiscussionsTab, TheNewPostDialogChecksSendsAndRefreshesHoweverItCloses) {
  PageFixture f;
  f.open();
  std::vector<AppEventPtr> heard;
  // Declared after `heard`, which its callback refers to, so the subscription ends before the list
  // is destroyed.
  AppEventSubscription bus = appEventBus().subscribe([&](const AppEventPtr& e) { heard.push_back(e); });

  f.page->postButton()->click();
  _NewPostDialog* dialog = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<_NewPostDialog*>(f.top())) != nullptr; }));
  dialog->titleField()->setText("   ");
  dialog->bodyField()->setPlainText("Some words");
  dialog->submitButton()->click();
  // Checked without pumping: the blank title is refused within the click, before any call is made.
  EXPECT_EQ(dialog->errorText(), QStringLiteral("Title and body are required."));
  const int feedLoads = f.calls("getPosts");
  const int ownLoads = f.calls("getMyPosts");
  dialog->cancelButton()->click();
  // Closing by cancel reloads both the feed and the author's own posts, once each.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("getPosts") == feedLoads + 1 && f.calls("getMyPosts") == ownLoads + 1; }));
  EXPECT_EQ(f.calls("createPost"), 0);

  // A failure shows its text and keeps the fields; the next try goes through and closes.
  f.page->postButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<_NewPostDialog*>(f.top())) != nullptr; }));
  dialog->titleField()->setText("  Lighthouse keepers ");
  dialog->bodyField()->setPlainText("Who keeps the light?");
  // The two empty pieces after the last comma are dropped and the repeat is kept, so "sea" is sent
  // twice.
  dialog->tagsField()->setText("#Sea, sea,,");
  f.server.expect("discussion", "createPost", FakeServer::Reply::statusOnly(400, "too salty"));
  dialog->submitButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return dialog->errorText().has_value(); }));
  EXPECT_TRUE(dialog->errorText()->contains("too salty")) << dialog->errorText()->toStdString();
  EXPECT_EQ(dialog->titleField()->text(), "  Lighthouse keepers ");
  EXPECT_TRUE(dialog->submitButton()->isEnabled());
  EXPECT_TRUE(heard.empty());
  // The dialog may be deleted once it closes. QPointer then turns null, and the wait below can
  // test it without touching freed memory.
  QPointer<_NewPostDialog> open = dialog;
  dialog->submitButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !open || open->isFinished(); }));
  const QJsonObject sent = f.lastArguments("createPost");
  EXPECT_EQ(sent.value("title"), QJsonValue("Lighthouse keepers"));
  EXPECT_EQ(sent.value("body"), QJsonValue("Who keeps the light?"));
  EXPECT_EQ(sent.value("tags").toArray(), QJsonArray({"sea", "sea"}));
  ASSERT_EQ(heard.size(), 1u);
  // A dynamic_cast to a reference throws std::bad_cast when the event is of another type, which
  // also fails the test.
  EXPECT_EQ(dynamic_cast<const DiscussionPostCreatedEvent&>(*heard[0]).postTitle, "Lighthouse keepers");
  // One reload came from the cancelled dialog and one from the successful post. The failed try in
  // between adds none.
  EXPECT_TRUE(pumpUntil([&] { return f.calls("getPosts") == feedLoads + 2 && f.calls("getMyPosts") == ownLoads + 2; }));
  bus.cancel();
  // Stored once, the failed try left nothing, and it waits for a moderator.
  std::vector<Json> written;
  // The store also holds posts by other authors, so the signed-in author's are picked out.
  for (const Json& p : f.stored("DiscussionPost"))
    if (p.at("authorId").get<std::string>() == kAuthorId) written.push_back(p);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].at("title"), "Lighthouse keepers");
  EXPECT_EQ(written[0].at("tags"), Json::array({"sea", "sea"}));
  EXPECT_EQ(written[0].at("status"), "pending");
}

TEST(DiscussionsTab, ABlankCommentIsNotSentAndAPostedOneClearsTheFieldAndReloadsTheComments) {
  PageFixture f;
  f.open();
  f.tap(f.tile(0));
  QWidget* panel = f.page->readingPanel();
  // A card on show means the first load of comments is done, so the count of 2 further down is the
  // reload after posting.
  ASSERT_TRUE(pumpUntil([&] { return panel->findChild<QWidget*>(QStringLiteral("commentCard")) != nullptr; }));
  auto* field = panel->findChild<QPlainTextEdit*>(QStringLiteral("commentField"));
  auto* post = panel->findChild<BusyPushButton*>(QStringLiteral("commentPost"));
  field->setPlainText("   ");
  post->click();
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.calls("createComment"), 0);
  // Blank text is neither sent nor cleared.
  EXPECT_EQ(field->toPlainText(), "   ");

  std::vector<AppEventPtr> heard;
  AppEventSubscription bus = appEventBus().subscribe([&](const AppEventPtr& e) { heard.push_back(e); });
  field->setPlainText(" Second ");
  post->click();
  // Checked before any pumping: the button is busy as soon as the click returns.
  EXPECT_TRUE(post->isBusy());
  // Both conditions are needed, because the reload can be counted before the button is free again.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("getComments") == 2 && !post->isBusy(); }));
  EXPECT_EQ(f.lastArguments("createComment").value("body"), QJsonValue("Second"));
  EXPECT_EQ(f.lastArguments("createComment").value("parentCommentId"), QJsonValue(QJsonValue::Null));
  EXPECT_TRUE(field->toPlainText().isEmpty());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(dynamic_cast<const DiscussionCommentCreatedEvent&>(*heard[0]).postTitle, "Maps of the Salt Coast");

  // A failure keeps the text, frees the button and is reported.
  f.server.expect("discussion", "createComment", FakeServer::Reply::statusOnly(500, "quiet please"));
  field->setPlainText("Third");
  post->click();
  ASSERT_TRUE(pumpUntil([&] { return !f.reported.empty(); }));
  EXPECT_FALSE(post->isBusy());
  EXPECT_EQ(field->toPlainText(), "Third");
  EXPECT_TRUE(f.reported[0].startsWith("Error posting the comment: ")) << f.reported[0].toStdString();
  // Still the event of the second comment, as a failed one announces nothing.
  EXPECT_EQ(heard.size(), 1u);
  bus.cancel();
  std::vector<std::string> bodies;
  for (const Json& c : f.stored("DiscussionComment")) bodies.push_back(c.at("body").get<std::string>());
  // "Third" is absent because its call was answered with the scripted error.
  EXPECT_EQ(bodies, (std::vector<std::string>{"First!", "Second"}));
}

TEST(DiscussionsTab, ALongBodyShowsAPageAtATimeAndShowMoreAddsTheRest) {
  PageFixture f;
  const QString iris = QStringLiteral("22222222-2222-4222-8222-222222222222");
  const QString body = longProse(40);
  const QString remark = longProse(20);
  // Guards the test's own data: with more than two full pages of text, at least three are needed
  // to show it all.
  ASSERT_GT(body.size(), 2 * kDiscussionPageChars);
  // The newest post on the board, so it becomes tile 0 and moves the maps to tile 1.
  const QString crossing = f.approved(f.writes(iris, "createPost", Json{{"title", "The Long Crossing"}, {"body", body.toStdString()},
                                                                      {"tags", Json::array()}}));
  const QString comment = f.writes(iris, "createComment", Json{{"postId", crossing.toStdString()}, {"body", remark.toStdString()},
                                                               {"parentCommentId", nullptr}});
  ASSERT_TRUE(f.backing.call(QStringLiteral("discussion"), QStringLiteral("approveComment"),
                             Json{{"moderatorId", kAuthorId}, {"commentId", comment.toStdString()}}));
  f.tiles = 3;
  f.open();
  f.tap(f.tile(0));
  QWidget* panel = f.page->readingPanel();
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->property("postId").toString(), crossing);
  ASSERT_TRUE(pumpUntil([&] { return panel->findChild<QWidget*>(QStringLiteral("commentCard")) != nullptr; }));

  const auto pages = [](QWidget* box, const char* name) {
    // The texts of the labels with this name, one label for each page laid out so far.
    QStringList out;
    for (auto* label : box->findChildren<QLabel*>(QString::fromLatin1(name))) out << label->text();
    return out;
  };
  // Only the first page is laid out; each "Show more" adds one, until the whole text is there.
  const auto readAll = [&](QWidget* box, const char* name, const QString& text) {
    auto* more = box->findChild<QPushButton*>(QStringLiteral("showMore"));
    ASSERT_TRUE(more);
    ASSERT_EQ(pages(box, name).size(), 1);
    EXPECT_LE(pages(box, name).first().size(), kDiscussionPageChars);
    EXPECT_TRUE(text.startsWith(pages(box, name).first()));
    EXPECT_TRUE(more->isVisibleTo(box));
    EXPECT_EQ(more->text(), "Show more");
    // Stops at 100 taps, so a button that never hides fails the next check instead of looping for
    // ever.
    for (int taps = 0; more->isVisibleTo(box) && taps < 100; ++taps) QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_FALSE(more->isVisibleTo(box));
    EXPECT_GE(pages(box, name).size(), 2);
    // Joining with a blank line gives back the text only if the cuts fell at paragraph breaks and
    // nothing was lost or shown twice.
    EXPECT_EQ(pages(box, name).join(QStringLiteral("\n\n")), text);
  };
  readAll(panel->findChild<QWidget*>(QStringLiteral("postBodyBox")), "postBody", body);
  readAll(panel->findChild<QWidget*>(QStringLiteral("commentCard")), "commentBody", remark);

  // A short body is all there, with nothing to add.
  f.tap(f.tile(1));
  // The panel is fetched again after the tap, since another post is now being read.
  panel = f.page->readingPanel();
  ASSERT_EQ(panel->property("postId").toString(), f.maps);
  QWidget* box = panel->findChild<QWidget*>(QStringLiteral("postBodyBox"));
  EXPECT_EQ(pages(box, "postBody"), QStringList({"Body of Maps, by the sea"}));
  EXPECT_FALSE(box->findChild<QPushButton*>(QStringLiteral("showMore"))->isVisibleTo(box));
}

TEST(DiscussionsTab, StartsFromTheFeedsKeptFilterAndNarrowShowsThePostAlone) {
  PageFixture f;
  // An earlier visit left its filter in the feed.
  auto earlier = f.container.listen(discussionFeedProvider, [](const auto*, const auto&) {});
  ASSERT_TRUE(pumpUntil([&] { return f.calls("getPosts") == 1; }));
  f.container.ref().notifier(discussionFeedProvider).filter(QStringLiteral("salt"), QStringLiteral("maps"));
  ASSERT_TRUE(pumpUntil([&] { return f.calls("getPosts") == 2 && !f.container.read(discussionFeedProvider).isLoading(); }));
  // Has to be set before open(), which would otherwise wait for two tiles.
  f.tiles = 1;  // only the salt coast's maps
  f.open();
  EXPECT_EQ(f.page->searchField()->text(), "salt");
  EXPECT_EQ(f.page->selectedTag(), QStringLiteral("maps"));
  EXPECT_TRUE(f.page->findChild<QWidget*>(QStringLiteral("tagLine"))->isVisibleTo(f.page));
  ASSERT_TRUE(callsAnswered(f.client));
  // Taking over the kept filter must not count as typing, which would start a third load.
  EXPECT_EQ(f.calls("getPosts"), 2);

  // At this width the list and the post no longer stand side by side, so the reading area is
  // hidden until a post is tapped.
  f.page->resize(420, 700);
  EXPECT_FALSE(f.page->findChild<QWidget*>(QStringLiteral("readingArea"))->isVisibleTo(f.page));
  f.tap(f.tile(0));
  EXPECT_TRUE(f.page->findChild<QWidget*>(QStringLiteral("narrowPostBar"))->isVisibleTo(f.page));
  EXPECT_FALSE(f.page->findChild<QWidget*>(QStringLiteral("postListColumn"))->isVisibleTo(f.page));
  f.page->findChild<QToolButton*>(QStringLiteral("backToList"))->click();
  // Going back drops the selection as well as showing the list again.
  EXPECT_FALSE(f.page->selectedPost());
  EXPECT_TRUE(f.page->findChild<QWidget*>(QStringLiteral("postListColumn"))->isVisibleTo(f.page));
}

TEST(DiscussionsTab, ListShowsLoadingErrorAndEmptyStates) {
  PageFixture f(false, false);
  // Built here and not through open(), which would wait for two tiles on a board that has none.
  f.page = new DiscussionsTab(f.container.ref(), plainDiscussionAvatar(f.container.ref().shared_from_this()), &f.window);
  f.page->resize(f.window.size());
  f.window.show();
  const auto texts = [&] {
    QStringList out;
    for (auto* l : f.page->findChildren<QLabel*>())
      if (l->isVisibleTo(f.page) && !l->property("dropped").toBool()) out << l->text();
    return out;
  };
  ASSERT_TRUE(pumpUntil([&] { return texts().contains("No posts yet. Be the first!"); }));
  EXPECT_TRUE(texts().contains("Select a post to read."));
  const int before = f.calls("getPosts");
  f.failAlways("getPosts", FakeServer::Reply::statusOnly(400, "the board is closed"));
  f.page->searchField()->setText("q");
  // The list shown before stays while the load is tried again; the last try's error replaces it.
  ASSERT_TRUE(f.runClockUntil([&] {
    const auto& feed = f.container.read(discussionFeedProvider);
    // Evaluated on each pass of the clock: until the error arrives, the feed must be loading and
    // still hold the earlier empty list.
    EXPECT_TRUE(feed.hasError() || (feed.isLoading() && feed.value && feed.value->empty()));
    return texts().contains("Error: Bad request: the board is closed");
  })) << texts().join('|').toStdString();
  // A lower bound and not an exact count: it shows that the load was tried many times before the
  // error came up.
  EXPECT_GT(f.calls("getPosts") - before, state::kMaxLoadRetries / 2);
  EXPECT_FALSE(texts().contains("No posts yet. Be the first!"));
}

}  // namespace
}  // namespace qvtest
