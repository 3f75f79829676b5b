// The template gallery: which cards can be chosen, the front artwork of Full-Bleed Artwork, what
// "Apply template" hands on, the marking's fade and the template colours.

#include "studio/cover_designer/cover_template_gallery.h"

#include "studio/components/highlight_fade.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace qv::test::cover_template_gallery_test {
namespace {

// Works the template gallery mainly by clicking its cards and buttons and checks what reaches the
// two callbacks it was given. Each test makes its own Gallery, which records the applied
// selections and counts the closes. The assets passed in decide whether the artwork template can
// be used at all, so most tests start with none and one with two. The marking's fade is checked by
// running animation time, and the template colours by parsing texts and by reading a pixel of a
// drawn card.
IllustrationAsset asset(const char* id, const char* name) {
  IllustrationAsset a{};
  a.id = Uuid::parse(std::string_view(id));
  a.originalFileName = QString::fromUtf8(name);
  return a;
}

const char* kHarbour = "9b000000-0000-4000-8000-000000000001";
const char* kMeadow = "9b000000-0000-4000-8000-000000000002";

struct Gallery {
  QWidget window;
  // Grows by one with each apply, so its size tells whether a click applied something and its last
  // entry what was handed on.
  std::vector<CoverTemplateSelection> applied;
  int closed = 0;
  CoverTemplateGallery* gallery;

  explicit Gallery(std::vector<IllustrationAsset> assets) {
    // Both callbacks capture this, so the fixture must stay where it was built; its QWidget member
    // already keeps it from being copied. The window is the gallery's parent and deletes it.
    gallery = new CoverTemplateGallery(
        Theme::classic(), std::move(assets), [this](const CoverTemplateSelection& s) { applied.push_back(s); }, [this] { ++closed; },
        &window);
    window.resize(420, 900);
    // The window has no layout that would size the gallery, so it is done by hand.
    gallery->resize(420, 900);
    window.show();
  }
  // Sends a mouse event instead of calling select(), so it matters whether the card is enabled.
  void tap(CoverTemplateKey key) const { QTest::mouseClick(gallery->card(key), Qt::LeftButton); }
  // Needs at least one apply before it, since back() on an empty vector is undefined.
  QString keyOfLastApply() const { return coverTemplateKeyText(applied.back().coverTemplate.key); }
};

TEST(CoverTemplateGallery, CardsInOrderWithTheirNamesAndTheHeader) {
  Gallery g({});
  const char* names[] = {"cover-template-card-classic", "cover-template-card-modern", "cover-template-card-boldColor",
                         "cover-template-card-fullBleedArtwork", "cover-template-card-blank"};
  // The index runs through both lists, so names must match CoverTemplates::all() in number and in
  // order.
  for (std::size_t i = 0; i < CoverTemplates::all().size(); ++i) {
    EXPECT_EQ(g.gallery->card(CoverTemplates::all()[i].key)->objectName(), QString::fromLatin1(names[i]));
  }
  const auto cards = g.gallery->findChildren<CoverTemplateCard*>();
  ASSERT_EQ(cards.size(), 5);
  for (int i = 1; i < 5; ++i) EXPECT_GT(cards[i]->y(), cards[i - 1]->y()) << "shown in the templates' order";
  EXPECT_EQ(g.gallery->closeButton()->toolTip(), "Close gallery");
  EXPECT_EQ(g.gallery->applyButton()->objectName(), "cover-apply-template-button");
  EXPECT_EQ(g.gallery->card(CoverTemplateKey::classic)->schematic()->size(), QSize(48, 68));
  bool heading = false;
  for (QLabel* l : g.gallery->findChildren<QLabel*>()) heading = heading || l->text() == "TEMPLATES & PRESETS";
  EXPECT_TRUE(heading);

  QTest::mouseClick(g.gallery->closeButton(), Qt::LeftButton);
  g.gallery->cancelButton()->click();
  // The close button and the cancel button share one callback, hence two, and neither of them
  // applies anything.
  EXPECT_EQ(g.closed, 2);
  EXPECT_TRUE(g.applied.empty());
}

TEST(CoverTemplateGallery, WithoutAssetsFullBleedIsInertAndTheOthersApply) {
  Gallery g({});
  CoverTemplateCard* fullBleed = g.gallery->card(CoverTemplateKey::fullBleedArtwork);
  EXPECT_FALSE(fullBleed->isEnabled());
  EXPECT_TRUE(fullBleed->graphicsEffect()) << "dimmed";
  ASSERT_TRUE(fullBleed->warning());
  EXPECT_EQ(fullBleed->warning()->text(), "Upload or add illustration assets to use this template");
  // With nothing to choose from, the selector is not even created.
  EXPECT_FALSE(g.gallery->artworkSelector());

  // Both ways in are tried, the click and the direct call. Neither may move the choice away from
  // Classic, which stays ready to apply.
  g.tap(CoverTemplateKey::fullBleedArtwork);
  g.gallery->select(CoverTemplateKey::fullBleedArtwork);
  EXPECT_EQ(g.gallery->selectedKey(), CoverTemplateKey::classic);
  EXPECT_TRUE(g.gallery->applyButton()->isEnabled());

  g.tap(CoverTemplateKey::modern);
  EXPECT_EQ(g.gallery->selectedKey(), CoverTemplateKey::modern);
  EXPECT_TRUE(g.gallery->card(CoverTemplateKey::modern)->checkMark()->isVisibleTo(g.gallery));
  EXPECT_FALSE(g.gallery->card(CoverTemplateKey::classic)->checkMark()->isVisibleTo(g.gallery));
  g.gallery->applyButton()->click();
  ASSERT_EQ(g.applied.size(), 1u);
  EXPECT_EQ(g.keyOfLastApply(), "CoverTemplateKey.modern");
  EXPECT_FALSE(g.applied.back().artworkAssetId);
}

TEST(CoverTemplateGallery, FullBleedTakesTheChosenArtworkAndOnlyItCarriesAnId) {
  Gallery g({asset(kHarbour, "harbour-at-dawn.png"), asset(kMeadow, "meadow-study.png")});
  // This pointer is used to the end of the test, so the gallery has to hide and show the selector
  // and not rebuild it when the card changes.
  QComboBox* selector = g.gallery->artworkSelector();
  ASSERT_TRUE(selector);
  EXPECT_EQ(selector->objectName(), "cover-template-artwork-selector");
  EXPECT_EQ(selector->itemText(0), "harbour-at-dawn.png");
  EXPECT_FALSE(selector->isVisibleTo(g.gallery)) << "shown only on the selected artwork card";

  g.tap(CoverTemplateKey::fullBleedArtwork);
  EXPECT_EQ(g.gallery->selectedKey(), CoverTemplateKey::fullBleedArtwork);
  EXPECT_TRUE(selector->isVisibleTo(g.gallery));
  EXPECT_TRUE(g.gallery->card(CoverTemplateKey::fullBleedArtwork)->isAncestorOf(selector));
  EXPECT_EQ(selector->currentText(), "harbour-at-dawn.png") << "the first asset is preselected";
  EXPECT_TRUE(g.gallery->applyButton()->isEnabled());

  selector->setCurrentIndex(1);
  // Qt sends activated only when a user makes the choice, not for setCurrentIndex, so it is
  // emitted by hand to play that part.
  emit selector->activated(1);
  g.gallery->applyButton()->click();
  ASSERT_EQ(g.applied.size(), 1u);
  EXPECT_EQ(g.keyOfLastApply(), "CoverTemplateKey.fullBleedArtwork");
  EXPECT_EQ(g.applied.back().artworkAssetId, QString::fromLatin1(kMeadow));

  // Another template after the artwork was chosen: no id travels with it.
  g.tap(CoverTemplateKey::boldColor);
  EXPECT_FALSE(selector->isVisibleTo(g.gallery));
  g.gallery->applyButton()->click();
  EXPECT_EQ(g.keyOfLastApply(), "CoverTemplateKey.boldColor");
  // The selector still holds an artwork here, so the id must be left out because of the template
  // and not because nothing was chosen.
  EXPECT_FALSE(g.applied.back().artworkAssetId);
  // Back to Full-Bleed: the earlier choice stands.
  g.tap(CoverTemplateKey::fullBleedArtwork);
  EXPECT_EQ(selector->currentText(), "meadow-study.png");
}

TEST(CoverTemplateGallery, TheMarkFadesOverAHundredAndFiftyMilliseconds) {
  Gallery g({});
  HighlightFade* fade = g.gallery->marking();
  EXPECT_EQ(fade->animation()->duration(), 150);
  // Strengths are numbered in the templates' order, 0 for Classic and 4 for Blank, and 1.0 is
  // fully marked.
  EXPECT_DOUBLE_EQ(fade->strength(0), 1.0) << "Classic is marked when the gallery opens";
  g.tap(CoverTemplateKey::blank);
  EXPECT_TRUE(fade->isRunning());
  // Runs exactly the fade's duration, so the old mark must be fully gone and the new one fully
  // there.
  ASSERT_TRUE(qvtest::runAnimationsFor(std::chrono::milliseconds(150)));
  EXPECT_DOUBLE_EQ(fade->strength(4), 1.0);
  EXPECT_DOUBLE_EQ(fade->strength(0), 0.0);
}

TEST(CoverTemplateGallery, TemplateColoursAndTheirPreview) {
  struct Case {
    const char* text;
    QRgb expected;
  };
  // The expected values are ARGB with full alpha. A # counts for nothing wherever it stands and
  // letter case does not matter, so "##BE#12#3C" reads as BE123C. "#nothex" has the right length
  // but is not hexadecimal, and it gives white too.
  const Case cases[] = {
      {"#BE123C", 0xFFBE123C}, {"be123c", 0xFFBE123C}, {"##BE#12#3C", 0xFFBE123C},
      {"#nothex", 0xFFFFFFFF}, {"#FFBE123C", 0xFFFFFFFF},  // too long to read: white
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoverTemplateGallery::_parseColor(QString::fromLatin1(c.text)).rgba(), c.expected) << c.text;
  }

  Gallery g({});
  const QImage bold = g.gallery->card(CoverTemplateKey::boldColor)->schematic()->grab().toImage();
  // Taken three pixels in from the lower right corner, off the outermost edge, and measured on the
  // grabbed image, so it also holds when the screen is scaled.
  EXPECT_EQ(bold.pixelColor(bold.width() - 3, bold.height() - 3), QColor(0xBE, 0x12, 0x3C)) << "filled by the front colour";
}

}  // namespace
}  // namespace qv::test::cover_template_gallery_test
