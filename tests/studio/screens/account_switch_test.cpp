#include "client/protocol/auth/sign_in_manager.h"
#include "studio/frame/impersonation/impersonation.h"
#include "studio/providers/app_session.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/auto_save_delay_notifier.h"
#include "studio/providers/project_loaders.h"
#include "studio/screens/sign_in/email_sign_in_controller.h"
#include "studio/screens/sign_in/password_field.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "studio/services/url_opener.h"
#include "tests/studio/screens/sign_in_studio.h"
#include "tests/support/await_task.h"
#include "tests/support/recording_url_opener.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

namespace qvtest {
namespace {
using namespace qv;

// The studio over the local server's accounts. Faults: only a failed profile load, from the double in
// front of the server (AccountStudio::faults).
struct AccountStudio : SignInStudio {
  using SignInStudio::SignInStudio;
  bool profileIs(const QString& penName) {
    const auto& profile = container->ref().read(authorProfileProvider);
    return profile.hasData() && profile.value->penName == penName;
  }
  bool currentProjectIs(const QString& name) {
    const auto& project = container->ref().read(initialLoadProvider);
    return project.hasData() && *project.value && (**project.value).name == name;
  }
};
using L = LocalRootViewFixture;

// Every value the account's providers publish, written down as text the moment it is published,
// with the author the studio holds in use at that moment.
struct Published {
  QStringList seen;
  std::vector<state::Subscription> subscriptions;

  template <class V>
  static QString describe(const state::AsyncValue<V>& v, const std::function<QString(const V&)>& text) {
    return v.value ? text(*v.value) : QStringLiteral("<nothing>");
  }

  template <class Studio>
  void watch(Studio& s, std::optional<Uuid> firstProjectId = std::nullopt) {
    auto& ref = s.container->ref();
    auto inUse = [&s] {
      const auto& profile = s.session->appContext.profile;
      return QStringLiteral(" (in use: %1)").arg(profile ? profile->penName.value_or(QString()) : QStringLiteral("nobody"));
    };
    subscriptions.push_back(ref.listen(authorProfileProvider, [this, inUse](const auto*, const auto& v) {
      seen << describe<AuthorProfile>(v, [](const AuthorProfile& p) { return p.penName.value_or(QString()); }) + inUse();
    }));
    subscriptions.push_back(ref.listen(initialLoadProvider, [this, inUse](const auto*, const auto& v) {
      seen << describe<std::optional<Project>>(v, [](const std::optional<Project>& p) {
        return p ? p->name : QStringLiteral("<no project>");
      }) + inUse();
    }));
    subscriptions.push_back(ref.listen(projectListProvider, [this, inUse](const auto*, const auto& v) {
      seen << describe<std::vector<Project>>(v, [](const std::vector<Project>& list) {
        QStringList names;
        for (const Project& p : list) names << p.name;
        return names.join(", ");
      }) + inUse();
    }));
    if (!firstProjectId) return;
    // A member keyed by the first author's own project, as a view left open on it would hold.
    subscriptions.push_back(ref.listen(projectBooksProvider(*firstProjectId), [this, inUse](const auto*, const auto& v) {
      seen << describe<std::vector<Book>>(v, [](const std::vector<Book>& list) {
        QStringList titles;
        for (const Book& b : list) titles << b.title;
        return titles.join(", ");
      }) + inUse();
    }));
  }
};

const QStringList kFirstAuthorsWorld{"Ada Quill", "Salt Roads of Vennick", "The Ferrywoman's Ledger"};

// Nothing of `owner`'s world may be published while anyone else, or nobody, is the author in use. A
// value published while the owner was still in use is the owner's own: a load of theirs that was in
// flight when the recording began may land before the switch (a switch drops it only if it lands after).
void expectNothingOfOutsideTheirTurn(const QString& owner, const QStringList& world, const QStringList& seen) {
  const QString ownTurn = QStringLiteral(" (in use: %1)").arg(owner);
  for (const QString& value : seen) {
    if (value.endsWith(ownTurn)) continue;
    for (const QString& trace : world) {
      EXPECT_FALSE(value.contains(trace)) << value.toStdString();
    }
  }
}

TEST(AccountSwitch, NothingOfTheFirstAuthorIsPublishedWhileTheNextOneSignsIn) {
  AccountStudio s;
  s.signIn(L::kWriterEmail, L::kWriterPassword);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn() && s.currentProjectIs("Salt Roads of Vennick"); }));
  const Uuid firstProject = (**s.container->ref().read(initialLoadProvider).value).id;
  Published published;
  published.watch(s, firstProject);
  (void)s.container->ref().read(projectListProvider);
  ASSERT_TRUE(pumpUntil([&] {
    const auto& books = s.container->ref().read(projectBooksProvider(firstProject));
    return books.hasData() && !books.value->empty();
  }));
  ASSERT_TRUE(published.seen.join("|").contains("The Ferrywoman's Ledger")) << "the recording sees the data";

  published.seen.clear();
  await(s.session->signIn->signOutDevice());
  ASSERT_TRUE(pumpUntil([&] { return !s.screen()->isSignedIn(); }));
  s.signIn(L::kSecondEmail, L::kSecondPassword);
  ASSERT_TRUE(pumpUntil([&] {
    const auto& books = s.container->ref().read(projectBooksProvider(firstProject));
    // The server refuses the second author the first one's project: no list, or an empty one.
    return s.screen()->isSignedIn() && s.profileIs("Wren Ashdown") && s.currentProjectIs("The Copper Orchard") &&
           !books.isLoading();
  }));
  ASSERT_TRUE(pumpUntil([&] { return published.seen.join("|").contains("The Copper Orchard (in use: Wren Ashdown)"); }));

  expectNothingOfOutsideTheirTurn("Ada Quill", kFirstAuthorsWorld, published.seen);
  const auto& books = s.container->ref().read(projectBooksProvider(firstProject));
  EXPECT_TRUE(!books.value || books.value->empty()) << "the first author's books are not kept for the second";
}

TEST(AccountSwitch, ViewingAnotherAuthorStartsFromNothingAndSoDoesComingBack) {
  AccountStudio s;
  s.signIn(L::kWriterEmail, L::kWriterPassword);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn() && s.currentProjectIs("Salt Roads of Vennick"); }));
  // The support user's own data may come back while they view someone else, so only what shows the
  // author in use is watched here.
  Published published;
  published.watch(s);

  // The server's administrator finds the second writer through the server's own author search.
  const AuthorProfile profile = s.lookedUpByAdministrator(L::kSecondEmail);
  published.seen.clear();
  // A reload of the support user's own project is in flight while the switch starts: it lands either
  // before the switch, as their own, or after it, where the switch must drop it.
  s.container->ref().invalidate(initialLoadProvider);
  await(startImpersonation(s.container->ref().shared_from_this(), profile));
  ASSERT_TRUE(pumpUntil([&] { return s.profileIs("Wren Ashdown") && s.currentProjectIs("The Copper Orchard"); }));
  expectNothingOfOutsideTheirTurn("Ada Quill", kFirstAuthorsWorld, published.seen);

  published.seen.clear();
  s.container->ref().invalidate(initialLoadProvider);
  stopImpersonation(s.container->ref());
  ASSERT_TRUE(pumpUntil([&] { return s.profileIs("Ada Quill") && s.currentProjectIs("Salt Roads of Vennick"); }));
  expectNothingOfOutsideTheirTurn("Wren Ashdown", {"Wren Ashdown", "The Copper Orchard"}, published.seen);
}

TEST(SignInForm, ASignOutLeavesNothingTypedOrShownForTheNextPerson) {
  AccountStudio s;
  auto* panel = s.screen()->formPanel();
  panel->passwordField()->toggleAction()->trigger();
  ASSERT_TRUE(panel->passwordField()->isTextShown());
  s.signIn(L::kWriterEmail, L::kWriterPassword);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn(); }));

  await(s.session->signIn->signOutDevice());
  ASSERT_TRUE(pumpUntil([&] { return !s.screen()->isSignedIn(); }));
  EXPECT_FALSE(panel->passwordField()->isTextShown()) << "the password is hidden again";
  EXPECT_EQ(panel->passwordField()->text(), "");
  EXPECT_FALSE(panel->passwordField()->isUndoAvailable()) << "undo must not bring the password back";
  EXPECT_EQ(panel->emailField()->text(), "");
  EXPECT_FALSE(panel->emailField()->isUndoAvailable());
  EXPECT_EQ(panel->controller().email, "");
  EXPECT_EQ(panel->controller().password, "");
  EXPECT_EQ(panel->controller().step(), EmailFlowStep::login);
}

TEST(ProfileAutoSaveDelay, TheProfilesDelayReachesTheEditorsFromTheServerAndFromTheStoredCopy) {
  AccountStudio s(nullptr, AccountStudio::faults);
  {
    auto writer = s.LocalRootViewFixture::signIn(L::kWriterEmail, L::kWriterPassword);
    await(writer->client->author.setAutoSaveDelay(writer->profile.id, 7));
  }
  s.signIn(L::kWriterEmail, L::kWriterPassword);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn() && s.profileIs("Ada Quill"); }));
  EXPECT_EQ(s.container->ref().read(autoSaveDelayProvider), 7);
  EXPECT_EQ(autoSaveDelaySeconds(s.container->ref()), 7);
  EXPECT_EQ(s.prefs.getInt(QStringLiteral("auto_save_delay_seconds")), 7);

  // The server fails: the stored profile's delay wins over a local change made meanwhile.
  s.container->ref().notifier(autoSaveDelayProvider).syncFromProfile(3);
  s.faultDouble->expect("author", "getAuthorProfile", FakeServer::Reply::statusOnly(500));
  s.container->ref().invalidate(authorProfileProvider);
  await(s.container->future(authorProfileProvider));
  EXPECT_EQ(s.container->ref().read(autoSaveDelayProvider), 7);
}

template <class W>
W* named(QWidget* panel, const QString& accessibleName) {
  for (W* w : panel->findChildren<W*>()) {
    if (w->accessibleName() == accessibleName && w->isVisible()) return w;
  }
  return nullptr;
}

QPushButton* buttonWith(QWidget* panel, const QString& text) {
  for (QPushButton* b : panel->findChildren<QPushButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

// The form's own pages, clicked through against the local server: a forgotten password is reset with
// the e-mailed code, and the new one signs in.
TEST(PasswordReset, TheFormResetsAForgottenPasswordAndTheNewOneSignsIn) {
  AccountStudio s;
  auto* panel = s.screen()->formPanel();
  ASSERT_TRUE(pumpUntil([&] { return panel->isVisible(); }));
  panel->emailField()->setText(QString::fromLatin1(L::kSecondEmail));
  QTest::mouseClick(panel->forgotPasswordButton(), Qt::LeftButton);
  ASSERT_EQ(panel->controller().step(), EmailFlowStep::requestPasswordReset);
  QTest::mouseClick(buttonWith(panel, "Send code"), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return panel->controller().step() == EmailFlowStep::verifyPasswordReset; }));

  QLineEdit* code = named<QLineEdit>(panel, "Verification code");
  ASSERT_TRUE(code);
  ASSERT_TRUE(s.codes.count(QString::fromLatin1(L::kSecondEmail))) << "the server sent a code";
  code->setText(s.codes.at(QString::fromLatin1(L::kSecondEmail)));
  QTest::mouseClick(buttonWith(panel, "Verify code"), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return panel->controller().step() == EmailFlowStep::completePasswordReset; }));

  PasswordField* fresh = named<PasswordField>(panel, "New password");
  ASSERT_TRUE(fresh);
  fresh->setText(QStringLiteral("Harbour#Light77"));
  PasswordField* confirmation = named<PasswordField>(panel, "Confirm password");
  ASSERT_TRUE(confirmation);
  confirmation->setText(QStringLiteral("Harbour#Light77"));
  QTest::mouseClick(buttonWith(panel, "Set new password"), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return panel->controller().step() == EmailFlowStep::login; }));
  EXPECT_TRUE(s.takesPassword(L::kSecondEmail, QStringLiteral("Harbour#Light77")));
  EXPECT_FALSE(s.takesPassword(L::kSecondEmail, QString::fromLatin1(L::kSecondPassword)));

  s.signIn(L::kSecondEmail, "Harbour#Light77");
  EXPECT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn(); }));
}

// Registration happens on the web site, but the local server answers it all the same, so a client of
// the sign-in module can go through it.
TEST(PasswordReset, AWrongCodeIsRefusedAndRegistrationCompletesWithTheRightOne) {
  AccountStudio s;
  EmailSignInController& flow = s.screen()->formPanel()->controller();
  flow.email = QStringLiteral("newcomer@quorvanta.test");
  await(flow.startRegistration());
  ASSERT_EQ(flow.step(), EmailFlowStep::verifyRegistration);
  const QString sent = s.codes.at(QStringLiteral("newcomer@quorvanta.test"));
  flow.verificationCode = sent == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  await(flow.verifyRegistrationCode());
  EXPECT_EQ(flow.busy(), EmailFlowBusy::error);
  EXPECT_EQ(flow.step(), EmailFlowStep::verifyRegistration);
  flow.verificationCode = sent;
  await(flow.verifyRegistrationCode());
  ASSERT_EQ(flow.step(), EmailFlowStep::completeRegistration);
  flow.newPassword = QStringLiteral("Fresh#Quill2032");
  await(flow.finishRegistration());
  EXPECT_EQ(flow.busy(), EmailFlowBusy::signedIn);
  EXPECT_TRUE(s.session->signIn->current().has_value());
  EXPECT_TRUE(s.takesPassword("newcomer@quorvanta.test", QStringLiteral("Fresh#Quill2032"))) << "the server holds the account";
}

}  // namespace
}  // namespace qvtest
