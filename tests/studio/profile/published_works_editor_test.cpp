/*
 * Checks the published works editor in memory, its save to the server, and the profile save that
 * runs around it. The form tests use the editor alone: a work passes from the form through
 * commitWork into works(). The store tests seed works straight into the local backing, change the
 * editor's list, await PublishedWorksEditor::store, and compare both the calls the server received
 * and the titles it ended up holding. The profile tests add a picture upload ahead of the caller's
 * save callback, and check that a failed upload stops everything after it.
 */
#include "studio/profile/published_works_editor.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "studio/profile/profile_save.h"
#include "tests/support/await_task.h"
#include "server/local/store.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QBuffer>
#include <QImage>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::FakeServer;

namespace {

const Uuid kAuthor = Uuid::parse(QStringLiteral("11111111-1111-4111-8111-111111111111"));

// Only the author and title are set. The optional fields stay empty, so a test that needs a year
// or a creation time sets it itself.
PublishedWork work(const char* title) {
  PublishedWork w{};
  w.authorId = kAuthor;
  w.title = QString::fromUtf8(title);
  return w;
}

// The author's works on the local server, which takes every work and picture call. Faults only: the
// double fails a call.
struct WorksFixture {
  // The backing and the client are both built from the server, so the server has to stay declared
  // first; members are built in this order and destroyed in reverse.
  FakeServer server;
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  WorksFixture() {
    backing.actAs(kAuthor.toString());
    for (const char* method : {"addPublishedWork", "updatePublishedWork", "deletePublishedWork"})
      backing.route(QStringLiteral("social"), QString::fromLatin1(method), {});
    backing.route(QStringLiteral("fileUpload"), QStringLiteral("uploadAvatar"), {});
  }
  // A work the author stored earlier, as the server holds it.
  PublishedWork stored(const char* title) {
    // This goes straight to the backing and not through the client, so seeding leaves no entry in
    // server.calls() and methods() lists only what the editor sent.
    const auto made = backing.call(QStringLiteral("social"), QStringLiteral("addPublishedWork"),
                                   Json{{"authorId", kAuthor.toString().toStdString()}, {"work", toJson(work(title))}});
    EXPECT_TRUE(made);
    return made ? fromJson<PublishedWork>(*made) : PublishedWork{};
  }
  QStringList storedTitles() {
    QStringList out;
    // Rows are sorted by title, so the comparisons don't depend on the order the store returns
    // them in.
    for (const auto& row : backing.store().ofKind(QStringLiteral("PublishedWork"))) out << fromJson<PublishedWork>(row.json()).title;
    out.sort();
    return out;
  }
  // Gives one "method:title" entry per call, in the order received. A request without a work, such
  // as a delete, gets "-" for its title: "deletePublishedWork:-".
  QStringList methods() const {
    QStringList out;
    for (const auto& c : server.calls()) out << c.method + ":" + QString::fromUtf8(parseJson(c.raw).contains("work")
                                                                            ? parseJson(c.raw)["work"]["title"].get<std::string>()
                                                                            : std::string("-"));
    return out;
  }
};

}  // namespace

TEST(WorkForm, CommitsCleanedValuesAndRefusesABlankTitle) {
  PublishedWorksEditor editor(kAuthor, {});
  editor.startAddWork();
  // A title of spaces counts as blank. The commit is refused, the form stays open with what was
  // typed, and no work is added.
  editor.form.title = "   ";
  EXPECT_FALSE(editor.commitWork());
  EXPECT_TRUE(editor.isFormOpen());
  EXPECT_TRUE(editor.works().empty());

  struct Case {
    const char* year;
    std::optional<std::int64_t> stored;
  };
  // The year is trimmed and must be a whole number. Text that isn't one, such as "soon" or "20.5",
  // leaves the year empty but doesn't stop the commit.
  const Case cases[] = {{"2019", 2019}, {" 2019 ", 2019}, {"", std::nullopt}, {"soon", std::nullopt},
                        {"20.5", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    editor.startAddWork();
    editor.form.title = "  Ember  ";
    editor.form.year = QString::fromLatin1(c.year);
    editor.form.description = "   ";
    editor.form.purchaseUrl = " https://shop.example/ember ";
    ASSERT_TRUE(editor.commitWork());
    // The same editor serves every case and each commit appends a work, so the newest is at the
    // back.
    const PublishedWork& w = editor.works().back();
    EXPECT_EQ(w.title, QStringLiteral("Ember"));
    EXPECT_EQ(w.year, c.stored);
    // A description of spaces is kept as no value, not as empty text.
    EXPECT_FALSE(w.description.has_value());
    EXPECT_EQ(w.purchaseUrl, QStringLiteral("https://shop.example/ember"));
    EXPECT_EQ(w.authorId, kAuthor);
    EXPECT_FALSE(editor.isFormOpen());
  }
}

TEST(WorkForm, EditingKeepsIdentityAndFillsTheForm) {
  PublishedWork stored = work("Ash");
  stored.year = 2001;
  stored.sortOrder = 4;
  stored.createdAt = Timestamp::fromMillis(5);
  PublishedWorksEditor editor(kAuthor, {stored});
  editor.startEditWork(0);
  EXPECT_EQ(editor.form.year, QStringLiteral("2001"));
  EXPECT_EQ(editor.form.description, QString());
  editor.form.title = "Ash, revised";
  ASSERT_TRUE(editor.commitWork());
  const PublishedWork& w = editor.works()[0];
  EXPECT_EQ(w.id, stored.id);
  EXPECT_EQ(w.sortOrder, 4);
  // The creation time set above is dropped by the edit, while the id and sort order are carried
  // over.
  EXPECT_FALSE(w.createdAt.has_value());
  EXPECT_EQ(workSubtitle(w), QStringLiteral("2001"));
  EXPECT_EQ(deleteWorkMessage(w), QStringLiteral("\"Ash, revised\" will be removed from your public profile."));
}

TEST(WorksStore, SendsDeletesThenAddsThenUpdates) {
  WorksFixture f;
  auto editor = std::make_shared<PublishedWorksEditor>(kAuthor, std::vector<PublishedWork>{f.stored("Kept"), f.stored("Gone")});
  editor->deleteWork(1);
  editor->startAddWork();
  editor->form.title = "Fresh";
  editor->commitWork();
  editor->startAddWork();
  editor->form.title = "Fleeting";
  editor->commitWork();
  // Deleting "Gone" moved the later works up: the list is now Kept (0), Fresh (1), Fleeting (2),
  // so index 2 is Fleeting.
  editor->deleteWork(2);  // added and removed before Save: never sent
  qvtest::await(PublishedWorksEditor::store(editor, &f.client));
  // Kept was never edited and is still sent as an update: a stored work that stays in the list
  // goes out on every save.
  EXPECT_EQ(f.methods(), (QStringList{"deletePublishedWork:-", "addPublishedWork:Fresh", "updatePublishedWork:Kept"}));
  EXPECT_EQ(f.storedTitles(), (QStringList{"Fresh", "Kept"}));
}

TEST(WorksStore, ARetryAfterAPartialFailureAddsNothingTwice) {
  WorksFixture f;
  auto editor = std::make_shared<PublishedWorksEditor>(kAuthor, std::vector<PublishedWork>{f.stored("Old")});
  for (const char* title : {"First", "Second"}) {
    editor->startAddWork();
    editor->form.title = QString::fromLatin1(title);
    editor->commitWork();
  }
  // The second add of this save fails.
  int adds = 0;
  // The handler answers only the second add with a 500. Returning nullopt lets the call through to
  // the store, so add 1 (First) succeeds, add 2 (Second) fails, and add 3, made by the retry,
  // succeeds.
  f.backing.route(QStringLiteral("social"), QStringLiteral("addPublishedWork"),
                  [&adds](const FakeServer::Call&) -> std::optional<FakeServer::Reply> {
                    if (++adds == 2) return FakeServer::Reply::statusOnly(500, "boom");
                    return std::nullopt;
                  });
  EXPECT_ANY_THROW(qvtest::await(PublishedWorksEditor::store(editor, &f.client)));
  // Works are Old (0), First (1), Second (2). First is marked stored although the save as a whole
  // threw; that mark is what keeps the retry from adding it again.
  EXPECT_TRUE(editor->isStored(editor->works()[1].id));
  EXPECT_FALSE(editor->isStored(editor->works()[2].id));

  const int before = f.server.calls().size();
  qvtest::await(PublishedWorksEditor::store(editor, &f.client));
  // methods() has one entry per call, so skipping the count taken before the retry leaves the
  // retry's calls alone.
  const QStringList retry = f.methods().mid(before);
  EXPECT_EQ(retry, (QStringList{"addPublishedWork:Second", "updatePublishedWork:Old", "updatePublishedWork:First"}));
  EXPECT_EQ(f.storedTitles(), (QStringList{"First", "Old", "Second"})) << "each stored once";
}

TEST(ProfileSave, UploadsAPickedPictureThenStoresFieldsAndWorks) {
  WorksFixture f;
  QTemporaryDir dir;
  const QString path = dir.filePath("me.png");
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(path, "PNG"));

  std::vector<QString> saved;
  ProfileSaveCallback save = [&saved](QString pen, std::optional<QString> avatar, QString bio, QString web,
                                      bool isPublic) -> QCoro::Task<void> {
    saved = {pen, avatar.value_or("<none>"), bio, web, isPublic ? "public" : "private"};
    co_return;
  };
  auto editor = std::make_shared<PublishedWorksEditor>(kAuthor, std::vector<PublishedWork>{f.stored("Kept")});
  ProfileEdits edits{.penName = "", .bio = " spaced ", .websiteUrl = "", .isPublic = true,
                     .avatarUrl = std::nullopt, .pickedFile = path};
  qvtest::await(saveProfileEdits(&f.client, save, edits, editor));
  // The picture's address is the one the server gave the stored upload.
  ASSERT_EQ(saved.size(), 5u);
  EXPECT_TRUE(saved[1].endsWith(QStringLiteral(".png"))) << saved[1].toStdString();
  saved[1] = QStringLiteral("<stored>");
  // The bio arrives with its spaces intact: these fields reach the callback as given, unlike the
  // work form's fields, which are trimmed.
  EXPECT_EQ(saved, (std::vector<QString>{"", "<stored>", " spaced ", "", "public"}));
  const auto uploads = f.server.callsOf("fileUpload", "uploadAvatar");
  ASSERT_EQ(uploads.size(), 1);
  EXPECT_EQ(QString::fromStdString(parseJson(uploads[0].raw)["fileName"].get<std::string>()), QStringLiteral("me.png"));
  EXPECT_EQ(f.server.callsOf("social", "updatePublishedWork").size(), 1);
}

TEST(ProfileSave, AFailedUploadStoresNothing) {
  WorksFixture f;
  QTemporaryDir dir;
  const QString path = dir.filePath("me.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  file.close();
  f.server.expect("fileUpload", "uploadAvatar", FakeServer::Reply::statusOnly(500, "no"));
  bool called = false;
  ProfileSaveCallback save = [&called](QString, std::optional<QString>, QString, QString, bool) -> QCoro::Task<void> {
    called = true;
    co_return;
  };
  ProfileEdits edits;
  edits.penName = "Ada";
  edits.pickedFile = path;
  // A null editor is accepted here. The upload comes before the callback, so its failure is thrown
  // to the caller and the callback is never reached.
  EXPECT_ANY_THROW(qvtest::await(saveProfileEdits(&f.client, save, edits, nullptr)));
  EXPECT_FALSE(called);
  // The upload name is the last part of the path, with inner dots kept.
  EXPECT_EQ(avatarUploadName("/home/ada/pics/portrait.final.jpg"), QStringLiteral("portrait.final.jpg"));
}
