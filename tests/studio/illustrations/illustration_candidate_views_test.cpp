// The candidate grid of the single-page dialog and the batch dialog's page card: the grid's
// geometry and states, and which one thing a page card shows below its field.

#include "platform/state/container.h"
#include "studio/components/busy_ring.h"
#include "studio/illustrations/illustration_candidate_views.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "studio/services/http_get_service.h"
#include "tests/support/await_task.h"
#include "tests/support/picture_host.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test::candidate_views {
namespace {

// Makes a draft whose id and file name follow from n. The address is given separately, because the
// grid test needs one picture that loads and one that does not.
IllustrationAsset candidate(int n, const QString& url) {
  IllustrationAsset a{};
  a.id = Uuid::parse(QStringLiteral("c0c0c0c0-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0')));
  a.storagePath = url;
  a.originalFileName = QStringLiteral("candidate-%1.png").arg(n);
  a.status = QStringLiteral("draft");
  return a;
}

TEST(CandidateGrid, TilesAreAtMost220WideTwelveApartAndFourFifthsAsWideAsHigh) {
  struct Case {
    int width, columns, tileWidth;
  };
  // The grid takes the fewest columns that keep tiles at 220 or less, with 12 between them, and
  // rounds down. A width of 221 needs two: (221 - 12) / 2 = 104. At 452 two tiles of exactly 220
  // fit, and 453 needs three: (453 - 24) / 3 = 143.
  for (const Case& c : {Case{220, 1, 220}, Case{221, 2, 104}, Case{452, 2, 220}, Case{453, 3, 143}, Case{100, 1, 100}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(CandidateGrid::columnsFor(c.width), c.columns);
    const QSize tile = CandidateGrid::tileSizeFor(c.width);
    EXPECT_EQ(tile.width(), c.tileWidth);
    EXPECT_LE(tile.width(), CandidateGrid::kMaxTileWidth);
    // Width and height are whole pixels, so the ratio of four fifths is checked with a tolerance.
    EXPECT_NEAR(double(tile.width()) / tile.height(), 0.8, 0.01);
  }
}

TEST(CandidateGrid, ShowsTheRingWhileBusyTheStartOverWhenEmptyAndOtherwiseTilesThatAct) {
  QStringList calls;
  // The callbacks write to the local list by reference, so the list is declared before the grid
  // and outlives it.
  CandidateGrid::Callbacks callbacks{
      .onApprove = [&](const IllustrationAsset& a) { calls << "approve " + a.originalFileName; },
      .onVariant = [&](const IllustrationAsset& a) { calls << "variant " + a.originalFileName; },
      .onReject = [&](const IllustrationAsset& a) { calls << "reject " + a.originalFileName; },
      .onStartOver = [&] { calls << QStringLiteral("start over"); }};
  qvtest::PictureHost host(qvtest::pngBytes());
  // Uses the real HTTP service, so the first picture is actually requested from the picture host.
  IllustrationImages images(std::make_shared<HttpGetService>());
  state::Container container;
  CandidateGrid grid(container.ref().shared_from_this(), &images, callbacks);
  grid.resize(480, 600);
  grid.show();

  const std::vector<IllustrationAsset> two = {candidate(1, host.url("one.png")), candidate(2, QStringLiteral("file:///etc/passwd"))};
  // Being busy takes precedence over the content: two candidates are passed in, yet the ring is
  // shown and no tile may be visible.
  grid.setContent(two, true);
  EXPECT_TRUE(grid.ring()->isVisible());
  EXPECT_FALSE(grid.startOverButton()->isVisible());
  for (QWidget* tile : grid.tiles()) EXPECT_FALSE(tile->isVisible());

  // With no candidates and nothing running, starting over is the one action left.
  grid.setContent({}, false);
  EXPECT_FALSE(grid.ring()->isVisible());
  ASSERT_TRUE(grid.startOverButton()->isVisible());
  grid.startOverButton()->click();

  grid.setContent(two, false);
  ASSERT_EQ(grid.tiles().size(), 2u);
  // By the rule tested above, a width of 480 gives more than one column, so both tiles lie in the
  // first row and their horizontal gap can be measured.
  const QRect first = grid.tiles()[0]->geometry(), second = grid.tiles()[1]->geometry();
  EXPECT_EQ(second.left() - first.right() - 1, CandidateGrid::kSpacing);
  // Each tile holds one picture, found by its own type among the tile's widgets.
  for (QWidget* tile : grid.tiles()) EXPECT_EQ(tile->findChildren<IllustrationThumbnail*>().size(), 1);
  // The picture over the web loads; a file address is never fetched and shows its icon, yet its tile
  // still offers its three buttons.
  EXPECT_TRUE(qvtest::pumpUntil([&] { return CandidateGrid::tilePicture(grid.tiles()[0])->showsPicture(); }));
  // Failure is recorded by address in the shared images object, so it is asked there and not on
  // the tile.
  EXPECT_TRUE(qvtest::pumpUntil([&] { return images.failed(two[1].storagePath); }));
  EXPECT_FALSE(CandidateGrid::tilePicture(grid.tiles()[1])->showsPicture());
  // The buttons are taken from the second tile, the one whose picture failed, and are looked up by
  // their tool tips.
  for (const char* tip : {"Approve & place", "Regenerate variant", "Reject"}) {
    QToolButton* button = CandidateGrid::tileButton(grid.tiles()[1], QString::fromLatin1(tip));
    ASSERT_NE(button, nullptr) << tip;
    button->click();
  }
  EXPECT_EQ(calls, (QStringList{"start over", "approve candidate-2.png", "variant candidate-2.png", "reject candidate-2.png"}));
}

// A row is driven wholly by setState and reports back through its callbacks. It gets no picture
// source here, since the test looks at visibility, the field and the calls but not at a loaded
// picture.
TEST(PageRow, ShowsOneThingBelowItsFieldByPrecedenceAndLocksTheFieldWhileBusyOrPlaced) {
  QStringList calls;
  state::Container container;
  PageRow row(container.ref().shared_from_this(), {Uuid::mint(), 3, QStringLiteral("landscape")}, nullptr,
              {.onChanged = [&](const QString& text) { calls << "text " + text; },
               .onGenerate = [&] { calls << QStringLiteral("generate"); },
               .onApprove = [&] { calls << QStringLiteral("approve"); },
               .onReject = [&] { calls << QStringLiteral("reject"); }});
  row.show();
  EXPECT_EQ(row.chip()->text(), QStringLiteral("landscape"));
  const IllustrationAsset art = candidate(1, QStringLiteral("https://art.example/one.png"));
  enum Shown { nothing, ring, candidateRow, placed, rejected };
  struct Case {
    const char* name;
    PageRow::State state;
    Shown shown;
    bool check, fieldEnabled;
  };
  // The cases combine flags to show which one wins: busy before candidate, candidate before
  // placed, placed before rejected. The check mark is separate and appears with a placed picture
  // even while a new candidate is shown. The field is locked when the row is busy or placed, but
  // not after a rejection.
  const Case cases[] = {
      {"pending", {}, nothing, false, true},
      {"busy with a candidate", {.busy = true, .candidate = art}, ring, false, false},
      {"candidate and placed", {.candidate = art, .placed = art}, candidateRow, true, false},
      {"candidate and rejected", {.candidate = art, .rejected = true}, candidateRow, false, true},
      {"placed", {.placed = art, .rejected = true}, placed, true, false},
      {"rejected", {.rejected = true, .error = QStringLiteral("Quota reached")}, rejected, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same row takes all the states in turn, so each call must also clear what the previous
    // one showed.
    row.setState(c.state);
    EXPECT_EQ(row.ring()->isVisible(), c.shown == ring);
    EXPECT_EQ(row.candidateRow()->isVisible(), c.shown == candidateRow);
    EXPECT_EQ(row.placedLabel()->isVisible(), c.shown == placed);
    EXPECT_EQ(row.rejectedLabel()->isVisible(), c.shown == rejected);
    EXPECT_EQ(row.check()->isVisible(), c.check);
    EXPECT_EQ(row.field()->isEnabled(), c.fieldEnabled);
    // The error line is independent of the precedence above: in the last case it stands together
    // with the rejected label.
    EXPECT_EQ(row.errorLabel()->isVisible(), c.state.error.has_value());
  }
  row.setState({.candidate = art});
  EXPECT_EQ(row.thumbnail()->size(), PageRow::kThumbnailSize);
  // "Regenerate" goes through onGenerate, so the host has one path for a first picture and a
  // repeated one.
  for (const char* tip : {"Approve and place", "Regenerate", "Reject"}) row.button(QString::fromLatin1(tip))->click();
  // Setting the text reports the whole new text once. The exact call list below also shows that
  // none of the setState calls above reported a text change.
  row.field()->setPlainText(QStringLiteral("An otter"));
  EXPECT_EQ(calls, (QStringList{"approve", "generate", "reject", "text An otter"}));
}

TEST(IllustrationPickerParts, CostLineAndOrderedToggles) {
  // The amount is rounded to four decimals, so 1.23456 becomes 1.2346. An estimate of zero and a
  // missing one both give an empty text.
  EXPECT_EQ(estimatedCostText(0.04), QStringLiteral("Estimated cost: $0.0400"));
  EXPECT_EQ(estimatedCostText(1.23456), QStringLiteral("Estimated cost: $1.2346"));
  EXPECT_EQ(estimatedCostText(0.0), QString());
  EXPECT_EQ(estimatedCostText(std::nullopt), QString());
  const Uuid a = Uuid::mint(), b = Uuid::mint(), c = Uuid::mint();
  std::vector<Uuid> ids;
  // Toggling appends an id that is absent and removes one that is present. The list goes from b to
  // b, a and then b, a, c; the second b takes the first away and leaves a, c in order.
  for (const Uuid& id : {b, a, c, b}) toggleInOrder(ids, id);
  EXPECT_EQ(ids, (std::vector<Uuid>{a, c}));
}

}  // namespace
}  // namespace qv::test::candidate_views
