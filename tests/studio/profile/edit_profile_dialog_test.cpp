/*
 * Drives the profile editor dialog and the notification settings tab against a server double. The
 * fixture supplies what the dialog calls out to: a save callback that records what it is given,
 * and a file picker and confirmation that answer from preset fields. Each test sets those fields,
 * acts through widgets or underscore methods, then pumps events, because saves and answers finish
 * later. The checks then compare the recorded saves, the emitted signals and what reached the
 * server or its store.
 */
#include "studio/profile/edit_profile_dialog.h"

#include "platform/json/json.h"
#include "studio/profile/published_works_editor.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "server/local/store.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// The arguments of one save callback call. The members stand in the callback's argument order,
// since callback() fills them by position.
struct SavedProfile {
  QString penName;
  std::optional<QString> avatarUrl;
  QString bio;
  QString websiteUrl;
  bool isPublic = false;
};

// The callbacks hold a pointer to this fixture, so it must outlive the dialog. Each test declares
// it first, which makes it the last to be destroyed.
struct EditorFixture : FrameFixture {
  std::vector<SavedProfile> saves;
  bool failSave = false;
  QStringList confirmed;
  bool confirmAnswer = true;
  std::optional<QString> picked;

  ProfileSaveCallback callback() {
    // This lambda only forwards to store(), which takes the profile by value, so the coroutine
    // keeps its own copy.
    return [this](QString pen, std::optional<QString> avatar, QString bio, QString web, bool isPublic) {
      return store(SavedProfile{pen, avatar, bio, web, isPublic});
    };
  }
  QCoro::Task<void> store(SavedProfile profile) {
    // Recorded before the possible throw, so a refused save still counts. An empty list therefore
    // proves the callback was never called.
    saves.push_back(profile);
    // Thrown inside a coroutine, so the error surfaces where the task is awaited.
    if (failSave) throw Error(QStringLiteral("quota exceeded"));
    co_return;
  }
  ProfileDialogPlatform platform() {
    // Both answers are read when the dialog asks, so a test can change picked or confirmAnswer
    // after building the dialog.
    return {[this](QWidget*) { return ready(picked); },
            [this](QWidget*, const QString&, const QString& message) {
              confirmed << message;
              return ready(confirmAnswer);
            }};
  }
  AuthorProfile profile() {
    AuthorProfile p = profileNamed(kMeId, "Ada");
    p.avatarUrl = QStringLiteral("https://cdn.example/old.png");
    p.bio = QStringLiteral("Writes at night.");
    PublishedWork w{};
    w.authorId = p.id;
    w.title = QStringLiteral("Ember");
    p.publishedWorks = std::vector<PublishedWork>{w};
    return p;
  }
};

}  // namespace

TEST(EditProfileDialog, SavesTheFieldsAsTypedAndSendsEveryWork) {
  EditorFixture f;
  // The author's work is on the local server, which takes the dialog's work saves.
  LocalBacking& backing = LocalBacking::of(f.server);
  backing.actAs(QString::fromLatin1(kMeId));
  backing.route(QStringLiteral("social"), QStringLiteral("updatePublishedWork"), {});
  AuthorProfile profile = f.profile();
  PublishedWork& ember = profile.publishedWorks->front();
  ember.genre = QStringLiteral("Fable");
  // Stored with the genre "Fable"; the later change to "Ghost story" is made only in the local
  // profile, so the store can show it only if the dialog sends the work.
  const auto made = backing.call(QStringLiteral("social"), QStringLiteral("addPublishedWork"),
                                 Json{{"authorId", kMeId}, {"work", toJson(ember)}});
  ASSERT_TRUE(made);
  // Takes over the server's version, whose id is used below to look up the record. ember refers
  // into profile, so the dialog receives this version too.
  ember = fromJson<PublishedWork>(*made);
  ember.genre = QStringLiteral("Ghost story");  // edited since it was stored
  // Closing deletes a dialog later, so it lives on the heap like every shown dialog.
  QPointer<EditProfileDialog> owned = new EditProfileDialog(f.container.ref(), profile, f.callback(), f.platform());
  // The QPointer turns null if the dialog has already been deleted, and deleting null does
  // nothing, so there is no double delete.
  const auto cleanup = qScopeGuard([&] { delete owned.data(); });
  EditProfileDialog& dialog = *owned;
  QSignalSpy saved(&dialog, &EditProfileDialog::saved);
  dialog.penNameField()->clear();
  dialog.websiteField()->setText(QString());
  dialog.saveButton()->click();
  // Nothing has pumped events since the click, so the save is still under way and the controls are
  // locked.
  EXPECT_TRUE(dialog.isSaving());
  EXPECT_FALSE(dialog.saveButton()->isEnabled());
  EXPECT_FALSE(dialog.penNameField()->isEnabled());
  // Tests the pointer first, because a finished save may already have deleted the dialog. From
  // here on the dialog reference is not used.
  ASSERT_TRUE(pumpUntil([&] { return !owned || !owned->isSaving(); }));
  ASSERT_EQ(f.saves.size(), 1u);
  // QString() compares equal to any empty string, so this checks for blank text, not for null.
  EXPECT_EQ(f.saves[0].penName, QString());
  EXPECT_EQ(f.saves[0].avatarUrl, QStringLiteral("https://cdn.example/old.png"));
  EXPECT_EQ(f.saves[0].bio, QStringLiteral("Writes at night."));
  EXPECT_EQ(f.saves[0].websiteUrl, QString());
  EXPECT_EQ(f.server.callsOf("social", "updatePublishedWork").size(), 1);
  EXPECT_EQ(saved.size(), 1);
  const auto stored = backing.store().record(QStringLiteral("PublishedWork"), ember.id.toString());
  ASSERT_TRUE(stored);
  EXPECT_EQ(fromJson<PublishedWork>(stored->json()).genre, QStringLiteral("Ghost story"));
  EXPECT_EQ(fromJson<PublishedWork>(stored->json()).title, QStringLiteral("Ember"));
}

TEST(EditProfileDialog, AFailedSaveSaysSoAndKeepsTheEdits) {
  EditorFixture f;
  f.failSave = true;
  // Closing deletes a dialog later, so it lives on the heap like every shown dialog.
  QPointer<EditProfileDialog> owned = new EditProfileDialog(f.container.ref(), f.profile(), f.callback(), f.platform());
  const auto cleanup = qScopeGuard([&] { delete owned.data(); });
  EditProfileDialog& dialog = *owned;
  QSignalSpy messages(&dialog, &EditProfileDialog::messageRequested);
  QSignalSpy saved(&dialog, &EditProfileDialog::saved);
  dialog.penNameField()->setText(QStringLiteral("Ada L."));
  dialog._save();
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
  EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Failed to save profile: quota exceeded"));
  EXPECT_EQ(saved.size(), 0);
  EXPECT_FALSE(dialog.isSaving());
  EXPECT_TRUE(dialog.saveButton()->isEnabled());
  EXPECT_EQ(dialog.penNameField()->text(), QStringLiteral("Ada L."));
  // The refused profile save also keeps the works from being sent.
  EXPECT_TRUE(f.server.callsOf("social", "updatePublishedWork").isEmpty());
}

TEST(EditProfileDialog, PickingAPictureClearsTheUrlAndAFailedUploadStoresNothing) {
  EditorFixture f;
  QTemporaryDir dir;
  QFile file(dir.filePath("portrait.jpg"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("jpeg");
  file.close();
  f.picked = file.fileName();
  // The upload is refused before the profile callback gets its turn, which is why saves stays
  // empty below.
  f.server.expect("fileUpload", "uploadAvatar", FakeServer::Reply::statusOnly(500, "no"));
  // Closing deletes a dialog later, so it lives on the heap like every shown dialog.
  QPointer<EditProfileDialog> owned = new EditProfileDialog(f.container.ref(), f.profile(), f.callback(), f.platform());
  const auto cleanup = qScopeGuard([&] { delete owned.data(); });
  EditProfileDialog& dialog = *owned;
  QSignalSpy messages(&dialog, &EditProfileDialog::messageRequested);
  dialog.avatarPicker()->click();
  ASSERT_TRUE(pumpUntil([&] { return dialog.pickedFile().has_value(); }));
  EXPECT_FALSE(dialog.avatarUrl().has_value());
  EXPECT_EQ(dialog.pickedFile(), file.fileName());
  dialog._save();
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
  EXPECT_TRUE(f.saves.empty());
}

TEST(EditProfileDialog, WorkFormRefusesABlankTitleAndDeletesOnlyWhenConfirmed) {
  EditorFixture f;
  // Closing deletes a dialog later, so it lives on the heap like every shown dialog.
  QPointer<EditProfileDialog> owned = new EditProfileDialog(f.container.ref(), f.profile(), f.callback(), f.platform());
  const auto cleanup = qScopeGuard([&] { delete owned.data(); });
  EditProfileDialog& dialog = *owned;
  dialog._startAddWork();
  ASSERT_NE(dialog.workTitleField(), nullptr);
  // Spaces alone count as a blank title: the form stays open and the next title goes into it.
  dialog.workTitleField()->setText(QStringLiteral("   "));
  dialog._commitWork();
  EXPECT_TRUE(dialog.works().isFormOpen());
  dialog.workTitleField()->setText(QStringLiteral("Frost"));
  dialog.workYearField()->setText(QStringLiteral("2019"));
  dialog._commitWork();
  // Ember from the fixture plus Frost, which is added at the end.
  ASSERT_EQ(dialog.works().works().size(), 2u);
  EXPECT_EQ(dialog.works().works()[1].year, 2019);

  f.confirmAnswer = false;
  dialog._deleteWork(0);
  ASSERT_TRUE(pumpUntil([&] { return !f.confirmed.isEmpty(); }));
  // The message is recorded when the question is asked, before the dialog has handled the answer.
  // Flushing gives a wrong deletion time to show.
  flushEvents();
  EXPECT_EQ(dialog.works().works().size(), 2u);
  EXPECT_EQ(f.confirmed, QStringList{"\"Ember\" will be removed from your public profile."});
  f.confirmAnswer = true;
  dialog._deleteWork(0);
  ASSERT_TRUE(pumpUntil([&] { return dialog.works().works().size() == 1u; }));
  EXPECT_EQ(dialog.works().works()[0].title, QStringLiteral("Frost"));
}

TEST(NotificationSettingsTab, StoresAChoiceAndPutsItBackWithAMessageWhenRefused) {
  EditorFixture f;
  LocalBacking& backing = LocalBacking::of(f.server);
  backing.actAs(QString::fromLatin1(kMeId));
  for (const char* method : {"getPreferences", "setPreference"})
    backing.route(QStringLiteral("notificationPreferences"), QString::fromLatin1(method), {});
  f.signIn(profileNamed(kMeId, "Ada"));
  // This refusal answers a single call; the next setPreference goes through the route to the local
  // store.
  f.server.expect("notificationPreferences", "setPreference", FakeServer::Reply::statusOnly(500, "down"));
  NotificationSettingsTab tab(f.container.ref());
  QSignalSpy messages(&tab, &NotificationSettingsTab::messageRequested);
  ASSERT_TRUE(pumpUntil([&] { return tab.segment(3, "Off") != nullptr; }));
  // With nothing stored, all four groups start on "Both".
  for (int group = 0; group < 4; ++group) EXPECT_TRUE(tab.segment(group, "Both")->isChecked()) << group;

  tab.segment(3, "Off")->click();
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
  EXPECT_TRUE(messages[0][0].toString().startsWith("Could not save notification setting: "));
  // A separate wait, as the message may arrive before the segment changes back.
  ASSERT_TRUE(pumpUntil([&] { return tab.segment(3, "Both")->isChecked(); })) << "the refused choice goes back";
  EXPECT_TRUE(tab.segment(3, "Both")->isChecked());
  EXPECT_EQ(f.server.callsOf("notificationPreferences", "setPreference").size(), 1);
  EXPECT_TRUE(backing.store().ofKind(QStringLiteral("UserNotificationPreference")).empty());

  // The next choice is stored.
  tab.segment(3, "Off")->click();
  ASSERT_TRUE(pumpUntil([&] { return !backing.store().ofKind(QStringLiteral("UserNotificationPreference")).empty(); }));
  // "Off" is stored as the channel "none".
  EXPECT_EQ(backing.store().ofKind(QStringLiteral("UserNotificationPreference"))[0].json().value("channel", std::string()), "none");
  EXPECT_TRUE(tab.segment(3, "Off")->isChecked());
}

TEST(NotificationSettingsTab, SelectedLabelIsInkOnALightAccentAndWhiteOnADarkOne) {
  const QColor ink(20, 20, 30);
  // Red, green and blue of 245, 230, 154 make a light accent, which keeps the ink; 58, 46, 122
  // below is dark and gets white.
  EXPECT_EQ(selectedSegmentTextColor(QColor(0xF5, 0xE6, 0x9A), ink), ink);
  EXPECT_EQ(selectedSegmentTextColor(QColor(0x3A, 0x2E, 0x7A), ink), QColor(Qt::white));
}
