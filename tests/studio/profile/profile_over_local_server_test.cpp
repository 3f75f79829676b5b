// The Edit Profile dialog over the real local server: works added in it are stored, and the dialog opened
// again on the profile the studio reads back lists them.

#include "studio/profile/edit_profile_dialog.h"

#include "client/protocol/definitions/published_work.h"
#include "studio/profile/published_works_editor.h"
#include "tests/studio/project/studio_over_local_server.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>

namespace qvtest {
namespace {

using namespace qv;

class ProfileOverLocalServer : public StudioOverLocalServer {
 protected:
  // The profile as the studio reads it after signing in or reloading it.
  AuthorProfile profileFromServer() {
    const auto profile = await(client().author.getAuthorProfile(author->profile.authUserId));
    EXPECT_TRUE(profile.has_value());
    return profile.value_or(AuthorProfile{});
  }

  ProfileSaveCallback saveToServer() {
    Client* c = &client();
    const Uuid id = author->profile.id;
    return [c, id](QString pen, std::optional<QString> avatar, QString bio, QString web, bool isPublic) {
      return c->author.updateProfile(id, pen, avatar, std::optional<QString>(bio), std::optional<QString>(web), isPublic);
    };
  }

  // The titles of the work rows the dialog shows, top to bottom.
  static QStringList shownWorkTitles(const EditProfileDialog& dialog) {
    // Rows of earlier renderings are only marked for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList titles;
    for (const QWidget* row : dialog.worksSection()->findChildren<QWidget*>(QStringLiteral("workRow"))) {
      const auto labels = row->findChildren<QLabel*>();
      if (!labels.isEmpty()) titles << labels.front()->text();
    }
    return titles;
  }

  static void addWork(EditProfileDialog& dialog, const QString& title, const QString& genre) {
    auto* add = dialog.worksSection()->findChild<QPushButton*>(QStringLiteral("addWork"));
    ASSERT_NE(add, nullptr);
    add->click();
    ASSERT_NE(dialog.workTitleField(), nullptr);
    dialog.workTitleField()->setText(title);
    QComboBox* genres = dialog.workGenreField();
    const int index = genres->findText(genre);
    ASSERT_GE(index, 0);
    genres->setCurrentIndex(index);
    emit genres->activated(index);
    auto* commit = dialog.worksSection()->findChild<QPushButton*>(QStringLiteral("saveWork"));
    ASSERT_NE(commit, nullptr);
    commit->click();
  }
};

TEST_F(ProfileOverLocalServer, WorksAddedInTheDialogAreListedWhenItOpensAgain) {
  restart();
  {
    QPointer<EditProfileDialog> owned = new EditProfileDialog(ref(), profileFromServer(), saveToServer(), {}, window.get());
    const auto cleanup = qScopeGuard([&] { delete owned.data(); });
    QSignalSpy saved(owned.data(), &EditProfileDialog::saved);
    QSignalSpy messages(owned.data(), &EditProfileDialog::messageRequested);
    owned->penNameField()->setText(QStringLiteral("Wren Ashby"));
    addWork(*owned, QStringLiteral("The Lamplighter's Tide"), QStringLiteral("Fantasy"));
    addWork(*owned, QStringLiteral("Rooks Over Calder"), QStringLiteral("Mystery"));
    ASSERT_EQ(shownWorkTitles(*owned), (QStringList{QStringLiteral("The Lamplighter's Tide"), QStringLiteral("Rooks Over Calder")}));
    owned->saveButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return saved.size() == 1 || !messages.isEmpty(); }));
    ASSERT_TRUE(messages.isEmpty()) << messages.front().front().toString().toStdString();
  }

  // What the server keeps, and the dialog opened again on the profile read back.
  const AuthorProfile reread = profileFromServer();
  ASSERT_TRUE(reread.publishedWorks.has_value());
  ASSERT_EQ(reread.publishedWorks->size(), 2u);
  EXPECT_EQ(reread.publishedWorks->at(1).genre, QStringLiteral("Mystery"));
  QPointer<EditProfileDialog> reopened = new EditProfileDialog(ref(), reread, saveToServer(), {}, window.get());
  const auto cleanup = qScopeGuard([&] { delete reopened.data(); });
  EXPECT_EQ(reopened->penNameField()->text(), QStringLiteral("Wren Ashby"));
  EXPECT_EQ(shownWorkTitles(*reopened), (QStringList{QStringLiteral("The Lamplighter's Tide"), QStringLiteral("Rooks Over Calder")}));
  ASSERT_EQ(reopened->works().works().size(), 2u);
  EXPECT_EQ(reopened->works().works().front().genre, QStringLiteral("Fantasy"));

  // Saving the reopened dialog unchanged stores no second copy of either work.
  QSignalSpy saved(reopened.data(), &EditProfileDialog::saved);
  reopened->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return saved.size() == 1; }));
  const AuthorProfile again = profileFromServer();
  ASSERT_TRUE(again.publishedWorks.has_value());
  EXPECT_EQ(again.publishedWorks->size(), 2u);
}

}  // namespace
}  // namespace qvtest
