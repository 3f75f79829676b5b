// The profile card's menu and the dialogs it opens, inside a real window: everything is drawn in
// the window and awaited, without nested event loops.

#include "platform/async/user_action.h"
#include "studio/components/avatar/avatar_circle.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/frame/navigation/profile_card.h"
#include "studio/profile/edit_profile_dialog.h"
#include "studio/profile/published_works_editor.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/picture_host.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QLineEdit>
#include <QMenu>
#include <QWidgetAction>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace qv;
using namespace qvtest;

namespace {

struct WindowFixture : FrameFixture {
  QWidget window;
  WindowFixture() {
    window.resize(1000, 760);
    window.show();
  }
  template <class T>
  T* find() const {
    for (T* found : window.findChildren<T*>())
      if (found->isVisible()) return found;
    return nullptr;
  }
  QAction* menuEntry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
      if (a->text() == text) return a;
    return nullptr;
  }
};

QCoro::Task<void> noProfileSave(QString, std::optional<QString>, QString, QString, bool) { co_return; }

// Shares the answer with the test: a test that stops early leaves the dialog, and this coroutine, behind.
QCoro::Task<void> showAndRecord(QWidget* anchor, state::SharedRef ref, AuthorProfile profile,
                                std::shared_ptr<std::optional<bool>> saved) {
  QCoro::Task<bool> shown = showEditProfileDialog(anchor, std::move(ref), profile, noProfileSave);
  const bool result = co_await std::move(shown);
  *saved = result;
}

AuthorProfile authorWithWorks() {
  AuthorProfile p = profileNamed(kMeId, "Ada");
  std::vector<PublishedWork> works;
  for (const char* title : {"Ember", "Frost"}) {
    PublishedWork w{};
    w.authorId = p.id;
    w.title = QString::fromLatin1(title);
    works.push_back(w);
  }
  p.publishedWorks = works;
  return p;
}



}  // namespace

TEST(ProfileCard, MenuOpensWithoutBlockingAndEditProfileShowsTheDialogInTheWindow) {
  WindowFixture f;
  auto* card = new ProfileCard(f.container.ref(), &f.window);
  card->move(10, 600);
  card->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
  EXPECT_EQ(card->nameText(), QStringLiteral("Unknown"));
  EXPECT_FALSE(card->avatar()->showsImage());

  // Without a profile the menu still opens, and "Edit Profile" does nothing.
  card->_openMenu();
  ASSERT_NE(card->openMenu(), nullptr);  // shown, and this call has returned: no nested loop
  EXPECT_TRUE(card->isMenuOpen());
  // The frame and the arrow change over fully to the open look, and fully back once it closes.
  ASSERT_TRUE(pumpUntil([&] { return card->openLook() == 1.0; }));
  f.menuEntry(card->openMenu(), "Edit Profile")->trigger();
  card->openMenu()->hide();
  ASSERT_TRUE(pumpUntil([&] { return !card->isMenuOpen(); }));
  ASSERT_TRUE(pumpUntil([&] { return card->openLook() == 0.0; }));
  EXPECT_EQ(f.find<EditProfileDialog>(), nullptr);

  // Dismissing the menu only clears the flag.
  f.appContextAuthor = authorWithWorks();
  card->_openMenu();
  ASSERT_NE(card->openMenu(), nullptr);
  QStringList entries;
  for (QAction* a : card->openMenu()->actions()) entries << a->text();
  // The local server's first account, whose owner is its administrator, may also act as another author.
  EXPECT_EQ(entries, (QStringList{"Edit Profile", "Impersonate Author", "Log Out"}));
  card->openMenu()->hide();
  ASSERT_TRUE(pumpUntil([&] { return !card->isMenuOpen(); }));
  EXPECT_EQ(f.find<EditProfileDialog>(), nullptr);

  card->_openMenu();
  f.menuEntry(card->openMenu(), "Edit Profile")->trigger();
  card->openMenu()->hide();
  ASSERT_TRUE(pumpUntil([&] { return f.find<EditProfileDialog>() != nullptr; }));
  EXPECT_FALSE(card->isMenuOpen());  // the card only starts the dialog
  EditProfileDialog* dialog = f.find<EditProfileDialog>();
  EXPECT_EQ(dialog->penNameField()->text(), QStringLiteral("Ada"));
  EXPECT_EQ(DialogHost::of(&f.window)->topDialog(), dialog);
  dialog->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.find<EditProfileDialog>() == nullptr; }));
}

TEST(ProfileCard, TheClickThatOpensTheMenuNeverChoosesARow) {
  WindowFixture f;
  f.appContextAuthor = authorWithWorks();
  auto* card = new ProfileCard(f.container.ref(), &f.window);
  card->setGeometry(10, 600, 240, 56);
  card->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
  auto rowOf = [&](const QString& text) -> QWidget* {
    for (QAction* a : card->openMenu()->actions())
      if (a->text() == text) return static_cast<QWidgetAction*>(a)->defaultWidget();
    return nullptr;
  };

  // The press alone opens nothing; the menu comes with the release, anywhere on the card, its lower
  // edge included.
  for (const QPoint at : {QPoint(120, 28), QPoint(120, 54)}) {
    SCOPED_TRACE(at.y());
    QTest::mousePress(card, Qt::LeftButton, {}, at);
    EXPECT_EQ(card->openMenu(), nullptr);
    QTest::mouseRelease(card, Qt::LeftButton, {}, at);
    ASSERT_NE(card->openMenu(), nullptr);
    // The release of that click, landing on a row with no press of its own there, chooses nothing.
    for (const char* text : {"Edit Profile", "Log Out"}) {
      QWidget* row = rowOf(QString::fromLatin1(text));
      ASSERT_NE(row, nullptr);
      QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(20, 20));
    }
    EXPECT_NE(card->openMenu(), nullptr);
    card->openMenu()->hide();
    ASSERT_TRUE(pumpUntil([&] { return !card->isMenuOpen(); }));
  }
  EXPECT_EQ(f.find<EditProfileDialog>(), nullptr);
  EXPECT_EQ(f.logOuts, 0);

  // A click of its own on a row chooses it.
  card->_openMenu();
  ASSERT_NE(card->openMenu(), nullptr);
  QTest::mouseClick(rowOf(QStringLiteral("Log Out")), Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(pumpUntil([&] { return f.logOuts == 1 && !card->isMenuOpen(); }));
}

TEST(EditProfileDialog, InATallWindowTheWholeProfilePageShowsWithoutScrolling) {
  WindowFixture f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
  state::Ref& ref = f.container.ref();
  struct Case {
    int windowHeight;
    bool pageScrolls;  // unknown (not checked) where the window is short
  };
  for (const Case c : {Case{1100, false}, Case{760, true}}) {
    SCOPED_TRACE(c.windowHeight);
    f.window.resize(1000, c.windowHeight);
    auto saved = std::make_shared<std::optional<bool>>();
    startBackground(QStringLiteral("test"), showAndRecord(&f.window, ref, authorWithWorks(), saved));
    ASSERT_TRUE(pumpUntil([&] { return f.find<EditProfileDialog>() != nullptr; }));
    EditProfileDialog* dialog = f.find<EditProfileDialog>();
    auto* page = qobject_cast<QScrollArea*>(dialog->tabs()->widget(0));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return page->isVisible() && page->viewport()->height() > 0; }));
    QCoreApplication::processEvents();
    // Never lower than the 480 px the pages are given; taller only where the window has the room.
    EXPECT_GE(dialog->tabs()->currentWidget()->height(), 480 - 4);
    if (!c.pageScrolls) {
      EXPECT_EQ(page->verticalScrollBar()->maximum(), 0);
    }
    dialog->cancelButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return saved->has_value(); }));
    EXPECT_FALSE(**saved);
    EXPECT_EQ(f.find<EditProfileDialog>(), nullptr);
  }
}

TEST(EditProfileDialog, DeletingAWorkAsksInTheWindowAndCancelStoresNothing) {
  WindowFixture f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
  auto saved = std::make_shared<std::optional<bool>>();
  auto task = showAndRecord(&f.window, f.container.ref(), authorWithWorks(), saved);
  ASSERT_TRUE(pumpUntil([&] { return f.find<EditProfileDialog>() != nullptr; }));
  EditProfileDialog* dialog = f.find<EditProfileDialog>();
  EXPECT_EQ(dialog->tabs()->tabText(0), QStringLiteral("Profile"));
  EXPECT_EQ(dialog->tabs()->tabText(1), QStringLiteral("Notifications"));

  // Refusing keeps the work; confirming removes just that one.
  dialog->_deleteWork(0);
  ASSERT_TRUE(pumpUntil([&] { return f.find<ConfirmDeleteDialog>() != nullptr; }));
  EXPECT_EQ(DialogHost::of(&f.window)->topDialog(), f.find<ConfirmDeleteDialog>());
  f.find<ConfirmDeleteDialog>()->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.find<ConfirmDeleteDialog>() == nullptr; }));
  EXPECT_EQ(dialog->works().works().size(), 2u);

  dialog->_deleteWork(0);
  ASSERT_TRUE(pumpUntil([&] { return f.find<ConfirmDeleteDialog>() != nullptr; }));
  ConfirmDeleteDialog* confirm = f.find<ConfirmDeleteDialog>();
  EXPECT_EQ(confirm->confirmButton()->text(), QStringLiteral("Delete"));
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return dialog->works().works().size() == 1u; }));
  EXPECT_EQ(dialog->works().works()[0].title, QStringLiteral("Frost"));

  // Cancel closes without a save; nothing reached the server.
  dialog->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return saved->has_value(); }));
  EXPECT_FALSE(**saved);
  EXPECT_TRUE(f.server.callsOf("social", "deletePublishedWork").isEmpty());
}

TEST(AvatarCircle, ShowsALocalPictureAndNeverFetchesANonWebAddress) {
  QTemporaryDir dir;
  const QString path = dir.filePath("me.png");
  QImage picture(8, 8, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(path));

  AvatarImageLoader loader;
  AvatarCircle circle(&loader, 20, AvatarCircle::Placeholder::landscape, Qt::gray);
  EXPECT_FALSE(circle.showsImage());
  circle.setImageUrl(QStringLiteral("file:///etc/passwd"));
  EXPECT_FALSE(circle.showsImage());
  EXPECT_TRUE(loader.hasFailed(QStringLiteral("file:///etc/passwd")));
  circle.setLocalFile(path);
  EXPECT_TRUE(circle.showsImage());
  circle.setLocalFile(std::nullopt);
  EXPECT_FALSE(circle.showsImage());
  EXPECT_EQ(circle.size(), QSize(40, 40));
}

TEST(AvatarImageLoader, DownloadsEachPictureOnceAndShowsIt) {
  PictureHost host(pngBytes());
  AvatarImageLoader loader;
  loader.setAllowedHosts({"127.0.0.1"});
  AvatarCircle first(&loader, 20, AvatarCircle::Placeholder::landscape, Qt::gray);
  AvatarCircle second(&loader, 44, AvatarCircle::Placeholder::person, Qt::gray);
  QSignalSpy ready(&loader, &AvatarImageLoader::imageReady);
  first.setImageUrl(host.url("me.png"));
  second.setImageUrl(host.url("me.png"));
  EXPECT_FALSE(first.showsImage());
  ASSERT_TRUE(pumpUntil([&] { return first.showsImage() && second.showsImage(); }));
  EXPECT_EQ(host.requests, 1);
  EXPECT_EQ(loader.image(host.url("me.png")).size(), QSize(6, 4));

  // A body that is no picture leaves the placeholder.
  PictureHost broken("not a picture");
  first.setImageUrl(broken.url("x.png"));
  ASSERT_TRUE(pumpUntil([&] { return loader.hasFailed(broken.url("x.png")); }));
  EXPECT_FALSE(first.showsImage());
}

TEST(AvatarImageLoader, RefusesAPictureLargerThanTheCapEvenWhenItArrivesWhole) {
  // A real picture followed by padding: it still decodes, but its body is past the cap.
  const QByteArray padded = pngBytes() + QByteArray(AvatarImageLoader::kMaxBytes, '\0');
  PictureHost large(padded);
  PictureHost small(pngBytes() + QByteArray(1024, '\0'));
  AvatarImageLoader loader;
  loader.setAllowedHosts({"127.0.0.1"});
  loader.image(large.url("large.png"));
  loader.image(small.url("small.png"));
  ASSERT_TRUE(pumpUntil([&] { return loader.hasFailed(large.url("large.png")); }));
  ASSERT_TRUE(pumpUntil([&] { return !loader.image(small.url("small.png")).isNull(); }));
}

TEST(AvatarImageLoader, FetchesOnlyFromTheAllowedHostsAndFollowsNoRedirectAway) {
  PictureHost pictures(pngBytes());
  // Answers every request with a redirect to the picture host under another name.
  QTcpServer redirector;
  ASSERT_TRUE(redirector.listen(QHostAddress::LocalHost));
  int redirects = 0;
  const QByteArray elsewhere = QUrl(pictures.url("me.png")).toString().replace("127.0.0.1", "localhost").toUtf8();
  QObject::connect(&redirector, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = redirector.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
        if (!socket->readAll().contains("\r\n\r\n")) return;
        ++redirects;
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + elsewhere + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
      });
    }
  });

  AvatarImageLoader loader;
  loader.setAllowedHosts({"127.0.0.1"});
  const QString lan = QStringLiteral("http://192.168.1.1/admin.png");
  const QString otherName = QString::fromUtf8(elsewhere);
  for (const QString& url : {lan, otherName}) {
    EXPECT_TRUE(loader.image(url).isNull());
    EXPECT_TRUE(loader.hasFailed(url)) << url.toStdString();
  }
  const QString redirected = QStringLiteral("http://127.0.0.1:%1/me.png").arg(redirector.serverPort());
  loader.image(redirected);
  ASSERT_TRUE(pumpUntil([&] { return loader.hasFailed(redirected); }));
  EXPECT_EQ(redirects, 1);
  EXPECT_EQ(pictures.requests, 0);
}
