/*
 * Tests the update strip from its plain content rules up to the live widget, and the Markdown
 * views that show release notes. In the widget tests the notifier asks a fake release source, its
 * state becomes the strip's row, and the buttons lead back to the notifier, which uses the fake
 * link opener and the preferences. Rows are rebuilt through queued work, so a test has to settle()
 * after a click before it looks at the strip again. The Markdown tests keep outside text from
 * reading local files or opening anything but web links.
 */
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/markdown/markdown_note_body.h"
#include "studio/components/markdown_view.h"
#include "studio/frame/banners/release_notes_dialog.h"
#include "studio/frame/banners/update_banner.h"
#include "studio/frame/banners/update_banner_content.h"

#include "platform/async/fake_clock.h"
#include "platform/prefs/memory_preferences.h"
#include "studio/services/update_notifier.h"
#include "tests/studio/services/update_fakes.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

using Kind = UpdateBannerContent::Kind;
using testing::FakeReleaseSource;
using testing::FakeUrlOpener;

// A state with release 1.5.0 on offer, no progress and no error; the cases vary only the notes and
// whether the release is required.
UpdateState available(const char* notes, bool required) {
  return {UpdateStatus::available,
          ReleaseInfo{"1.5.0", "https://example.org/s.deb", QString::fromUtf8(notes), required}, 0.0,
          std::nullopt};
}

// Notes decide whether What's New is offered, a required release loses Later, and an available
// state without a release shows no row at all.
TEST(UpdateBannerContent, RowsFollowTheState) {
  struct Case {
    const char* name;
    UpdateState state;
    // Filled by position: kind, text, What's New, Later, progress bar, progress. A progress of 0.0
    // counts as unknown and gives neither a percentage nor a bar, while 0.425 is 42.5 % and reads
    // as 43%.
    UpdateBannerContent content;
  };
  const Case cases[] = {
      {"idle", UpdateState{}, {}},
      {"available with notes", available("- fixes", false),
       {Kind::available, "Quorvanta Studio 1.5.0 is available", true, true, false, 0.0}},
      {"empty notes: no What's New", available("", false),
       {Kind::available, "Quorvanta Studio 1.5.0 is available", false, true, false, 0.0}},
      {"required: no Later", available("x", true),
       {Kind::available, "Quorvanta Studio 1.5.0 is available", true, false, false, 0.0}},
      {"available without a release", {UpdateStatus::available, std::nullopt, 0.0, std::nullopt}, {}},
      {"downloading, unknown progress", {UpdateStatus::downloading, std::nullopt, 0.0, std::nullopt},
       {Kind::downloading, "Downloading update\u2026", false, false, false, 0.0}},
      {"downloading, rounds half up", {UpdateStatus::downloading, std::nullopt, 0.425, std::nullopt},
       {Kind::downloading, "Downloading update\u2026 43%", false, false, true, 0.425}},
      {"downloading, done", {UpdateStatus::downloading, std::nullopt, 1.0, std::nullopt},
       {Kind::downloading, "Downloading update\u2026 100%", false, false, true, 1.0}},
      {"error", {UpdateStatus::error, std::nullopt, 0.0, QString("No browser")},
       {Kind::error, "Update failed: No browser", false, false, false, 0.0}},
      {"error without text", {UpdateStatus::error, std::nullopt, 0.0, std::nullopt},
       {Kind::error, "Update failed: Unknown error", false, false, false, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto content = updateBannerContent(c.state);
    EXPECT_EQ(content.kind, c.content.kind);
    EXPECT_EQ(content.text, c.content.text);
    EXPECT_EQ(content.showWhatsNew, c.content.showWhatsNew);
    EXPECT_EQ(content.showLater, c.content.showLater);
    EXPECT_EQ(content.showProgressBar, c.content.showProgressBar);
  }
  EXPECT_EQ(releaseNotesTitle("1.5.0"), "What's new in Quorvanta Studio 1.5.0");
}

TEST(UpdateBannerStyle, TintsAndPicksReadableButtonText) {
  // Each channel moves 12 % of the way from the base to the tint and drops the fraction: red goes
  // from 19 towards 99, 19 + 0.12 × 80 = 28.6, giving 28.
  EXPECT_EQ(blendOver(QColor::fromRgba(0xFF6366F1), 0.12, QColor::fromRgba(0xFF13141F)),
            QColor(28, 29, 56));
  EXPECT_TRUE(isDarkColor(QColor::fromRgba(0xFF6366F1)));
  EXPECT_TRUE(isDarkColor(QColor::fromRgba(0xFF8A4A4A)));
  EXPECT_FALSE(isDarkColor(QColor::fromRgba(0xFFF7F7FC)));
  EXPECT_FALSE(isDarkColor(QColor::fromRgba(0xFFFFC107)));
}

// Lets queued work run and replaced widgets go.
void settle() {
  // The order matters: queued work runs first and may call deleteLater() on old widgets.
  // processEvents() does not carry out such deletions when no event loop is running, so they are
  // sent explicitly; otherwise button() could still find a replaced button.
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Member order is part of the set-up: the notifier refers to the source, preferences and opener,
// and the banner to the notifier, clock and opener. Declared last, the banner is destroyed first.
struct BannerFixture {
  FakeReleaseSource releases;
  MemoryPreferences prefs;
  FakeUrlOpener opener;
  FakeClock clock;
  // Runs as version 1.4.0 installed from a "deb" package, so the 1.5.0 release below is newer and
  // its Debian link is the one opened.
  UpdateNotifier notifier{releases, prefs, opener, RunningBuild{"1.4.0", "1"},
                          [] { return std::optional<QString>("deb"); }};
  UpdateBanner banner{notifier, clock, opener};

  BannerFixture() {
    releases.latest = LatestRelease{"1.5.0", 2, "Notes", false};
    releases.links.linuxDebUrl = "https://example.org/s.deb";
  }

  // Finds a button by its label among those the strip currently has; null means the row does not
  // offer it, which several tests check for.
  QPushButton* button(const QString& label) {
    for (auto* b : banner.findChildren<QPushButton*>()) {
      if (b->text() == label) return b;
    }
    return nullptr;
  }
  // A strip without a row has no label, and reads as an empty string here.
  QString text() {
    auto* label = banner.findChild<QLabel*>("bannerText");
    return label ? label->text() : QString();
  }
};

TEST(UpdateBanner, ChecksWhenFirstShownAndEverySixHours) {
  BannerFixture f;
  EXPECT_EQ(f.text(), QString());
  f.banner.show();
  EXPECT_EQ(f.releases.askedFormats.size(), 0);  // runs once the current work has finished
  QApplication::processEvents();
  EXPECT_EQ(f.releases.askedFormats.size(), 1);
  EXPECT_EQ(f.text(), "Quorvanta Studio 1.5.0 is available");

  // One check on first show plus one after each six hours makes three.
  f.clock.advance(6h);
  f.clock.advance(6h);
  EXPECT_EQ(f.releases.askedFormats.size(), 3);

  f.banner.hide();
  f.banner.show();  // shown again: no second schedule
  settle();
  // Just the six-hour timer is pending; a second schedule from showing again would make it two.
  EXPECT_EQ(f.clock.pendingTimers(), 1);
}

TEST(UpdateBanner, ButtonsDownloadAndSkip) {
  BannerFixture f;
  f.banner.show();
  settle();
  ASSERT_NE(f.button("What's New"), nullptr);
  ASSERT_NE(f.button("Later"), nullptr);

  QTest::mouseClick(f.button("Download"), Qt::LeftButton);
  EXPECT_EQ(f.opener.opened, QList<QUrl>{QUrl("https://example.org/s.deb")});
  settle();
  // Opening the link does not end the offer: the row is there again afterwards, until the release
  // is skipped.
  EXPECT_EQ(f.text(), "Quorvanta Studio 1.5.0 is available");

  QTest::mouseClick(f.button("Later"), Qt::LeftButton);
  settle();
  // Later remembers the version it skipped in the preferences, and the row goes away.
  EXPECT_EQ(f.prefs.getString("update_dismissed_version"), QString("1.5.0"));
  EXPECT_EQ(f.button("Download"), nullptr);
  EXPECT_EQ(f.text(), QString());
}

TEST(UpdateBanner, ARequiredReleaseCannotBeSkippedAndAFailureCanBeDismissed) {
  BannerFixture f;
  // The last two values are the empty notes and the required flag; together they leave Download as
  // the way on.
  f.releases.latest = LatestRelease{"2.0.0", 1, "", true};
  f.opener.succeed = false;
  f.banner.show();
  settle();
  EXPECT_EQ(f.button("Later"), nullptr);
  EXPECT_EQ(f.button("What's New"), nullptr);

  QTest::mouseClick(f.button("Download"), Qt::LeftButton);
  settle();
  EXPECT_EQ(f.text(), "Update failed: Could not open the download link.");
  ASSERT_NE(f.button("Dismiss"), nullptr);
  QTest::mouseClick(f.button("Dismiss"), Qt::LeftButton);
  settle();
  EXPECT_EQ(f.text(), QString());
  // Dismiss has to put the notifier itself back to its initial state, not just hide the row.
  EXPECT_EQ(f.notifier.state(), UpdateState{});
}

TEST(UpdateBanner, WhatsNewShowsTheNotesInsideTheWindowUntilClosed) {
  BannerFixture f;
  f.releases.latest = LatestRelease{"1.5.0", 2, "## Faster\n\nScenes open *quicker*.", false};
  f.banner.resize(900, 600);
  f.banner.show();
  settle();
  // The click returns at once: the notes open in the window, not in a loop of their own.
  QTest::mouseClick(f.button("What's New"), Qt::LeftButton);
  auto* dialog = f.banner.findChild<ReleaseNotesDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(DialogHost::of(&f.banner)->topDialog(), dialog);
  EXPECT_EQ(dialog->findChild<QLabel*>("quorvantaDialogTitle")->text(), "What's new in Quorvanta Studio 1.5.0");
  // The asterisks around "quicker" are gone, which shows that the notes were rendered as Markdown
  // and not put in as plain text.
  EXPECT_TRUE(dialog->notesView()->toPlainText().contains("Scenes open quicker."));
  EXPECT_LE(dialog->notesView()->maximumWidth(), 480);
  ASSERT_NE(dialog->closeAction(), nullptr);

  QTest::mouseClick(dialog->closeAction(), Qt::LeftButton);
  settle();
  EXPECT_EQ(f.banner.findChild<ReleaseNotesDialog*>(), nullptr);
  EXPECT_EQ(f.text(), "Quorvanta Studio 1.5.0 is available");  // reading the notes skips nothing
}

// Moves the strip's resize on to `fraction` of its course; at 1 it has finished.
void advanceResize(UpdateBanner& banner, double fraction) {
  // Looked up by object name. If it is missing, the ASSERT leaves this helper only and the calling
  // test goes on.
  auto* resize = banner.findChild<QPropertyAnimation*>("stripSizeAnimation");
  ASSERT_NE(resize, nullptr);
  // Sets the animation's time directly, so the test does not wait for real time; a finished
  // animation is left alone, since setting its time again could move the strip.
  if (resize->state() == QAbstractAnimation::Running) resize->setCurrentTime(qRound(resize->duration() * fraction));
  QApplication::processEvents();  // the column lays the strip out again
}

// The strip sits in a column with a stretch below it, so its height comes from the layout and the
// animation as it does in the application window.
TEST(UpdateBanner, TheStripEndsAsHighAsItsContentWhenTheContentChangesOnTheWay) {
  // Declared before the fixture so that it is destroyed after it. The banner is a plain member,
  // and a parent window destroyed first would try to delete it as a child.
  QWidget window;  // outlives the banner, which it holds
  BannerFixture f;
  f.opener.succeed = false;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(&f.banner);
  column->addStretch(1);
  window.resize(800, 300);
  window.show();
  settle();  // the first check finds the release
  ASSERT_EQ(f.text(), "Quorvanta Studio 1.5.0 is available");
  advanceResize(f.banner, 0.5);
  EXPECT_GT(f.banner.height(), 0);
  EXPECT_LT(f.banner.height(), f.banner.sizeHint().height());

  // Halfway up, the link fails to open: the failure row takes over and the strip ends fully open.
  f.notifier.openDownload();
  settle();
  ASSERT_EQ(f.text(), "Update failed: Could not open the download link.");
  advanceResize(f.banner, 1);
  EXPECT_EQ(f.banner.height(), f.banner.sizeHint().height());
  EXPECT_TRUE(f.banner.rect().contains(f.button("Dismiss")->geometry()));
  // Content that grows once the strip is open (a larger text size) is not cut off.
  const int settled = f.banner.height();
  auto* text = f.banner.findChild<QLabel*>("bannerText");
  QFont large = text->font();
  large.setPixelSize(40);
  text->setFont(large);
  settle();
  settle();
  // QWIDGETSIZE_MAX is Qt's "no limit". A cap left over from the animation would clip the label
  // once its font grows to 40 pixels.
  EXPECT_EQ(f.banner.maximumHeight(), QWIDGETSIZE_MAX);
  EXPECT_GT(f.banner.height(), settled);
  EXPECT_EQ(f.banner.height(), f.banner.sizeHint().height());

  // Dismissed, it shrinks to nothing.
  QTest::mouseClick(f.button("Dismiss"), Qt::LeftButton);
  // Lets the strip take in the dismissal and start shrinking; only then is there a running
  // animation to move to its end.
  settle();
  advanceResize(f.banner, 1);
  EXPECT_EQ(f.banner.height(), 0);
}

TEST(MarkdownView, OpensOnlyWebLinksAndLoadsNoLocalFiles) {
  QTemporaryDir dir;
  const QString picture = dir.filePath("secret.png");
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture));

  FakeUrlOpener opener;
  MarkdownView view(opener);
  // Makes the bare name "secret.png" resolvable, so that its refusal below is due to the view and
  // not to a file that could not be found.
  view.setSearchPaths({dir.path()});
  view.setMarkdownText(QStringLiteral("![a](%1) ![b](secret.png) <img src=\"%1\">\n\n[web](https://example.org)")
                           .arg(QUrl::fromLocalFile(picture).toString()));
  // Raw HTML is shown as the text it is, not interpreted.
  EXPECT_TRUE(view.document()->toPlainText().contains("<img src="));
  // A plain document would read the file.
  QTextDocument plain;
  // The control: an ordinary document does load this file, so the path is good and the refusals
  // below mean something.
  ASSERT_TRUE(plain.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isValid());
  for (const QUrl& url : {QUrl::fromLocalFile(picture), QUrl("secret.png"), QUrl("qrc:/x.png")}) {
    SCOPED_TRACE(url.toString().toStdString());
    // Both ways to a resource are tried, through the document and by asking the view directly.
    EXPECT_FALSE(view.document()->resource(QTextDocument::ImageResource, url).isValid());
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, url).isValid());
  }

  const QUrl links[] = {QUrl("https://example.org/notes"), QUrl("http://example.org/"),
                        QUrl("file:///etc/passwd"), QUrl("javascript:alert(1)"),
                        QUrl("qrc:/icons/x.svg"), QUrl("relative/page.html"), QUrl("HTTPS://EXAMPLE.ORG/a")};
  // Emits the signal a click would send. Just http and https links reach the opener, in the order
  // given; the upper-case one passes because QUrl lowers the scheme.
  for (const QUrl& url : links) emit view.anchorClicked(url);
  EXPECT_EQ(opener.opened, (QList<QUrl>{QUrl("https://example.org/notes"), QUrl("http://example.org/"),
                                         QUrl("HTTPS://EXAMPLE.ORG/a")}));
  EXPECT_TRUE(view.source().isEmpty());  // nothing navigated inside the view
}

// Whether a document, drawn at 300 × 200, shows any pixel of the colour.
bool drawsColour(QTextDocument& document, QColor colour) {
  // Wraps the text to the canvas width, so the content is laid out within the picture that is
  // searched.
  document.setTextWidth(300);
  QImage canvas(300, 200, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&canvas);
    document.documentLayout()->draw(&painter, QAbstractTextDocumentLayout::PaintContext());
  }
  // Compares exact colours, which works because the test pictures are one flat red on a white
  // canvas.
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.pixelColor(x, y) == colour) return true;
  return false;
}

// Goes a step further than asking for resources: it draws each document and looks for the
// picture's red, so a read by any route would show up.
TEST(MarkdownView, APictureThatNamesALocalFileIsNeverReadFromTheDisk) {
  QTemporaryDir dir;
  const QString picture = dir.filePath("private.png");
  QImage image(24, 24, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture));
  // Names the same file twice, as a bare path and as a file URL, since the two can be resolved
  // differently.
  const QString markdown =
      QStringLiteral("Plan:\n\n![a](%1)\n\n![b](%2)").arg(picture, QUrl::fromLocalFile(picture).toString());

  // Qt's own picture handler reads the path when no resource answers.
  struct RefusingResources : QTextDocument {
    QVariant loadResource(int, const QUrl&) override { return {}; }
  } resourcesOnly;
  resourcesOnly.setMarkdown(markdown);
  // Proves that refusing in loadResource() alone is not enough, and that drawsColour() does find
  // the red when the file is read.
  ASSERT_TRUE(drawsColour(resourcesOnly, Qt::red)) << "the fixture shows the fault it guards against";

  ResourceFreeTextDocument document;
  document.setOutsideMarkdown(markdown);
  EXPECT_FALSE(drawsColour(document, Qt::red));

  FakeUrlOpener opener;
  MarkdownView view(opener);
  // The same Markdown through the view that shows release notes, drawn from the document it really
  // uses.
  view.setMarkdownText(markdown);
  EXPECT_FALSE(drawsColour(*view.document(), Qt::red));

  MarkdownRenderView note;
  note.setMarkdown(markdown);
  // Set a second time with a paragraph added, so that replacing text already shown is covered as
  // well as the first load.
  note.setMarkdown(markdown + QStringLiteral("\n\nagain"));
  EXPECT_FALSE(drawsColour(*note.document(), Qt::red));
}

}  // namespace
}  // namespace qv
