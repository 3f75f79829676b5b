/*
 * Drives the update notifier through a check, a dismissal and a download against fakes for the
 * release server, the preferences and the browser. A check asks for the latest release, then for
 * the download links, and publishes an offer in the notifier's state. Dismissing stores the
 * offered version in the preferences, which later checks consult, and opening hands the offered
 * link to the browser. Because the fakes answer at once, most tests read the state right after the
 * check; one test holds the answer back to destroy the notifier in the middle.
 */
#include "studio/services/update_notifier.h"

#include "platform/core/errors.h"
#include "platform/prefs/memory_preferences.h"
#include "tests/studio/services/update_fakes.h"
#include "tests/support/await_task.h"

#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using testing::FakeReleaseSource;
using testing::FakeUrlOpener;

// A running build 1.4.0 (11) facing release 1.5.0 (20), so a plain check makes an offer and a test
// changes just the part it is about.
struct UpdateFixture {
  FakeReleaseSource releases;
  MemoryPreferences prefs;
  FakeUrlOpener opener;
  std::optional<QString> format = QStringLiteral("deb");
  // Declared last because it is given the members above it: they are built before it and destroyed
  // after it. The lambda reads the format when called, so a test can still change it after
  // construction.
  UpdateNotifier notifier{releases, prefs, opener, RunningBuild{"1.4.0", "11"},
                          [this] { return format; }};

  UpdateFixture() {
    releases.latest = LatestRelease{"1.5.0", 20, "## Fixes", false};
    releases.links.linuxDebUrl = "https://downloads.example.org/studio_1.5.0.deb";
    releases.links.linuxRpmUrl = "https://downloads.example.org/studio-1.5.0.rpm";
  }

  // The fake source answers without suspending, so the task is finished on return and the state
  // can be read at once. With holdLatest set this assertion would fail.
  void check() {
    auto task = notifier.checkForUpdate();
    ASSERT_TRUE(task.isReady());
  }
};

// The machine's format is used twice: it is sent with the request for the latest release, and it
// picks between the deb and rpm links.
TEST(UpdateNotifier, OffersANewerReleaseWithThePackageLinkOfThisMachine) {
  UpdateFixture f;
  f.check();
  EXPECT_EQ(f.releases.askedFormats, (QList<std::optional<QString>>{QString("deb")}));
  EXPECT_EQ(f.notifier.state().status, UpdateStatus::available);
  EXPECT_EQ(f.notifier.state().release,
            (ReleaseInfo{"1.5.0", "https://downloads.example.org/studio_1.5.0.deb", "## Fixes", false}));

  UpdateFixture rpm;
  rpm.format = "rpm";
  rpm.check();
  EXPECT_EQ(rpm.notifier.state().release->downloadUrl,
            "https://downloads.example.org/studio-1.5.0.rpm");
}

// Each row spoils one condition of an offer that would otherwise be made. Failures of the server
// stay silent too: a check the author did not see run leaves no error in the state. The older
// release is marked required and has a higher build, yet neither makes up for its lower version.
TEST(UpdateNotifier, LeavesTheStateAloneWhenNothingIsOffered) {
  struct Case {
    const char* name;
    std::function<void(UpdateFixture&)> arrange;
  };
  const Case cases[] = {
      {"no release", [](UpdateFixture& f) { f.releases.latest.reset(); }},
      {"unknown distribution", [](UpdateFixture& f) { f.format.reset(); }},
      {"no link", [](UpdateFixture& f) { f.releases.links.linuxDebUrl.reset(); }},
      {"empty link", [](UpdateFixture& f) { f.releases.links.linuxDebUrl = ""; }},
      {"same version and build", [](UpdateFixture& f) { f.releases.latest = LatestRelease{"1.4.0", 11, "", false}; }},
      {"older version", [](UpdateFixture& f) { f.releases.latest = LatestRelease{"1.3.9", 99, "", true}; }},
      {"dismissed", [](UpdateFixture& f) { f.prefs.setString("update_dismissed_version", "1.5.0"); }},
      {"server fails", [](UpdateFixture& f) { f.releases.failLatest = true; }},
      {"links fail", [](UpdateFixture& f) { f.releases.failLinks = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateFixture f;
    c.arrange(f);
    // Counting signals also catches a state that changed and was set back, which the comparison of
    // the final state would miss.
    QSignalSpy changes(&f.notifier, &UpdateNotifier::stateChanged);
    f.check();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(f.notifier.state(), UpdateState{});
  }
}

// The notifier goes with the studio's session; an answer that arrives after it ends the check there.
TEST(UpdateNotifier, AnAnswerArrivingAfterTheNotifierWentEndsTheCheck) {
  // The source and the action must outlive the notifier, since the held answer resumes inside the
  // source after the notifier is gone.
  FakeReleaseSource releases;
  releases.latest = LatestRelease{"1.5.0", 20, "", false};
  releases.links.linuxDebUrl = "https://downloads.example.org/studio_1.5.0.deb";
  QAction answer;
  releases.holdLatest = &answer;
  MemoryPreferences prefs;
  FakeUrlOpener opener;
  // Held by pointer so that it can be destroyed alone, while its check is still waiting.
  auto notifier = std::make_unique<UpdateNotifier>(releases, prefs, opener, RunningBuild{"1.4.0", "11"},
                                                   [] { return std::optional<QString>(QStringLiteral("deb")); });
  auto task = notifier->checkForUpdate();
  // Proves that the check is suspended; otherwise the reset below would test nothing.
  ASSERT_FALSE(task.isReady());
  notifier.reset();
  answer.trigger();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return task.isReady(); }));
  EXPECT_EQ(releases.linksAsked, 0) << "nothing more is asked for the gone notifier";
}

// The stored version blocks an offer on an exact match, and a required release overrides even
// that. Here 1.5.0 is dismissed, so 1.5.1 is offered without being required.
TEST(UpdateNotifier, ADismissedVersionReturnsWhenRequiredOrSuperseded) {
  UpdateFixture f;
  f.prefs.setString("update_dismissed_version", "1.5.0");
  f.releases.latest->isRequired = true;
  f.check();
  EXPECT_EQ(f.notifier.state().status, UpdateStatus::available);

  UpdateFixture later;
  later.prefs.setString("update_dismissed_version", "1.5.0");
  later.releases.latest->version = "1.5.1";
  later.check();
  EXPECT_EQ(later.notifier.state().status, UpdateStatus::available);
}

TEST(UpdateNotifier, DismissStoresTheVersionAndClearsTheState) {
  UpdateFixture f;
  f.check();
  f.notifier.dismiss();
  EXPECT_EQ(f.prefs.getString("update_dismissed_version"), QString("1.5.0"));
  EXPECT_EQ(f.notifier.state(), UpdateState{});
  f.check();  // the same release is not offered again
  EXPECT_EQ(f.notifier.state(), UpdateState{});
}

TEST(UpdateNotifier, DismissHidesTheOfferEvenWhenTheVersionCannotBeStored) {
  UpdateFixture f;
  f.check();
  // Set after the check, so that the write made by the dismissal is the one that fails.
  f.prefs.setFailWrites(true);
  EXPECT_NO_THROW(f.notifier.dismiss());
  EXPECT_EQ(f.notifier.state(), UpdateState{});
  // Nothing was remembered, so the next start offers the release again.
  f.prefs.setFailWrites(false);
  EXPECT_EQ(f.prefs.getString("update_dismissed_version"), std::nullopt);
  f.check();
  EXPECT_EQ(f.notifier.state().status, UpdateStatus::available);
}

TEST(UpdateNotifier, OpenDownloadHandsOnlyWebLinksToTheBrowser) {
  UpdateFixture f;
  f.check();
  f.notifier.openDownload();
  EXPECT_EQ(f.opener.opened, QList<QUrl>{QUrl("https://downloads.example.org/studio_1.5.0.deb")});
  EXPECT_EQ(f.notifier.state().status, UpdateStatus::available);  // opening never hides the banner

  // The last link has a web scheme but no host, and "studio.deb" has no scheme at all.
  for (const char* link : {"file:///usr/bin/sh", "javascript:alert(1)", "ftp://example.org/x.deb",
                           "studio.deb", "http://"}) {
    SCOPED_TRACE(link);
    UpdateFixture g;
    g.releases.links.linuxDebUrl = QString::fromUtf8(link);
    // The check offers any link that is not empty; its form is judged when the download is opened.
    g.check();
    g.notifier.openDownload();
    EXPECT_TRUE(g.opener.opened.isEmpty());
    EXPECT_EQ(g.notifier.state().status, UpdateStatus::error);
    EXPECT_EQ(g.notifier.state().error, QString("Could not open the download link."));
    // The release stays beside the error, so the offer can still be dismissed or tried again.
    EXPECT_TRUE(g.notifier.state().release.has_value());
  }
}

TEST(UpdateNotifier, AFailedOpenShowsTheErrorAndDismissClearsIt) {
  UpdateFixture f;
  f.check();
  f.opener.succeed = false;
  f.notifier.openDownload();
  EXPECT_EQ(f.notifier.state().status, UpdateStatus::error);
  EXPECT_EQ(f.notifier.state().error, QString("Could not open the download link."));

  // A later check offers the release again over the error, with the error cleared.
  f.check();
  EXPECT_EQ(f.notifier.state().status, UpdateStatus::available);
  EXPECT_EQ(f.notifier.state().error, std::nullopt);

  // The opener still fails, so this dismissal starts from the error state and must store the
  // version all the same.
  f.notifier.openDownload();
  f.notifier.dismiss();
  EXPECT_EQ(f.notifier.state(), UpdateState{});
  EXPECT_EQ(f.prefs.getString("update_dismissed_version"), QString("1.5.0"));
}

// No check has run, so there is no link to open, and that is not reported as an error.
TEST(UpdateNotifier, OpenDownloadWithoutAReleaseDoesNothing) {
  UpdateFixture f;
  f.notifier.openDownload();
  EXPECT_TRUE(f.opener.opened.isEmpty());
  EXPECT_EQ(f.notifier.state(), UpdateState{});
}

}  // namespace
}  // namespace qv
