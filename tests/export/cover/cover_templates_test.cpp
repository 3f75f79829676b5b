// The five starter designs of the Cover Designer: their descriptors, the layers each builds in its
// order, the print settings they keep and the check for a blank cover.

#include "export/cover/cover_templates.h"
#include "platform/core/errors.h"
#include "tests/export/cover/cover_composition_support.h"
#include "tests/export/cover/cover_error_support.h"

#include <gtest/gtest.h>

namespace qv::test::cover_templates_test {
namespace {

// Hands out 00000001-0000-4000-8000-000000000000, ...02-..., in turn.
struct CountingIds {
  // Holds the number of ids given out so far. It is raised before use, so CountingIds{3}() gives
  // the fourth id, which starts with 00000004.
  int asked = 0;
  QString operator()() { return QStringLiteral("%1-0000-4000-8000-000000000000").arg(++asked, 8, 10, QLatin1Char('0')); }
};

// A base whose print settings are set to distinctive values, so a template that fell back to
// defaults would be noticed. It also carries a front colour, picture, crop and a text layer, which
// belong to the old design and must not survive a build.
CoverComposition technicalBase() {
  CoverComposition base;
  base.paperPreset = PrintCoverPaperPreset::custom;
  base.customCaliperPtPerPage = 0.3;
  base.bleedPt = 4.5;
  base.safeMarginPt = 27;
  base.showBarcodeGuide = false;
  base.prosePagination = ProseCoverPagination{CoverPageCountMode::manual, std::nullopt, 212, std::nullopt};
  base.front = {QStringLiteral("#123456"), kFrontArt, {0.1, 0.1, 0.5, 0.5}};
  base.elements = {textElement(QStringLiteral("eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee"), CoverSurface::back, 0)};
  return base;
}

// The counter is shared through a pointer because the callback may be copied along with the input;
// the test can then still read how many ids were asked for. The default title has spaces around it
// so that trimming is exercised.
CoverTemplateInput input(std::shared_ptr<CountingIds> ids, QString title = QStringLiteral("  The Lantern Keeper "),
                         std::optional<QString> creator = QStringLiteral("Ilse Varga"),
                         std::optional<QString> artwork = std::nullopt) {
  return {std::move(title), std::move(creator), std::move(artwork), [ids] { return (*ids)(); }, technicalBase()};
}

// Both steps are checked: a missing layer or one that is not text throws, and the test fails
// instead of reading invalid memory.
const CoverTextElement& layer(const CoverComposition& c, std::size_t index) {
  return std::get<CoverTextElement>(c.elements.at(index));
}

TEST(CoverTemplates, FiveDescriptorsInTheirOrder) {
  const auto& all = CoverTemplates::all();
  ASSERT_EQ(all.size(), 5u);
  struct Expected {
    CoverTemplateKey key;
    const char* keyText;
    const char* name;
    bool requiresArtwork, isBlank;
    const char *front, *title, *secondary;
    CoverTextAlignment alignment;
  };
  const Expected expected[] = {
      {CoverTemplateKey::classic, "CoverTemplateKey.classic", "Classic", false, false, "#FAF8F5", "#1A1A1A", "#4B5563",
       CoverTextAlignment::center},
      {CoverTemplateKey::modern, "CoverTemplateKey.modern", "Modern", false, false, "#0F172A", "#F8FAFC", "#94A3B8",
       CoverTextAlignment::left},
      {CoverTemplateKey::boldColor, "CoverTemplateKey.boldColor", "Bold Color", false, false, "#BE123C", "#FFFFFF",
       "#FDE047", CoverTextAlignment::left},
      {CoverTemplateKey::fullBleedArtwork, "CoverTemplateKey.fullBleedArtwork", "Full-Bleed Artwork", true, false,
       "#18181B", "#FFFFFF", "#F1F5F9", CoverTextAlignment::center},
      {CoverTemplateKey::blank, "CoverTemplateKey.blank", "Blank", false, true, "#FFFFFF", "#000000", "#6B7280",
       CoverTextAlignment::center},
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    const CoverTemplate& t = all[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(t.key, e.key);
    EXPECT_EQ(coverTemplateKeyText(t.key), e.keyText);
    EXPECT_EQ(t.name, e.name);
    EXPECT_EQ(t.requiresArtwork, e.requiresArtwork);
    EXPECT_EQ(t.isBlank, e.isBlank);
    EXPECT_EQ(t.frontColor, e.front);
    EXPECT_EQ(t.titleColor, e.title);
    EXPECT_EQ(t.secondaryColor, e.secondary);
    EXPECT_EQ(t.alignment, e.alignment);
    // Compares addresses, not values: byKey must hand out the very entry held in all(), not a copy
    // of it.
    EXPECT_EQ(&CoverTemplates::byKey(e.key), &t);
  }
  EXPECT_EQ(all[1].description, "Asymmetric sans-serif typography with high contrast and dark surfaces.");
  EXPECT_EQ(all[3].description, "Uses selected illustration for the front cover with overlaid text.");
}

TEST(CoverTemplates, EveryTemplateBuildsAValidCoverKeepingThePrintSettings) {
  for (const CoverTemplate& t : CoverTemplates::all()) {
    SCOPED_TRACE(t.name.toStdString());
    auto ids = std::make_shared<CountingIds>();
    // Every template gets an artwork id, though one alone uses it. The id has spaces around it and
    // capital letters, and must still be accepted.
    const CoverComposition c = t.buildComposition(
        input(ids, QStringLiteral("Moth"), QStringLiteral("Ilse Varga"), QStringLiteral(" 0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D ")));
    const CoverComposition base = technicalBase();
    EXPECT_EQ(c.paperPreset, base.paperPreset);
    EXPECT_EQ(c.customCaliperPtPerPage, base.customCaliperPtPerPage);
    EXPECT_EQ(c.bleedPt, base.bleedPt);
    EXPECT_EQ(c.safeMarginPt, base.safeMarginPt);
    EXPECT_EQ(c.showBarcodeGuide, base.showBarcodeGuide);
    EXPECT_EQ(c.prosePagination, base.prosePagination);
    // The base's crop of {0.1, 0.1, 0.5, 0.5} belonged to its old picture, so a build returns to
    // the default crop.
    EXPECT_EQ(c.front.crop, PrintCoverCrop{});
    EXPECT_FALSE(c.back.assetId);
    EXPECT_FALSE(c.spine.assetId);
    EXPECT_EQ(c.front.assetId.has_value(), t.key == CoverTemplateKey::fullBleedArtwork);
    if (t.isBlank) {
      EXPECT_TRUE(c.elements.empty());
      // A design without layers must not use up ids.
      EXPECT_EQ(ids->asked, 0);
      EXPECT_TRUE(CoverTemplates::isVisuallyBlank(c));
      continue;
    }
    // Title and creator on the front (0, 1), the spine line (0) and the description on the back (0),
    // each id asked for just before its layer.
    ASSERT_EQ(c.elements.size(), 4u);
    const CoverSurface surfaces[] = {CoverSurface::front, CoverSurface::front, CoverSurface::spine, CoverSurface::back};
    const std::int64_t orders[] = {0, 1, 0, 0};
    for (std::size_t i = 0; i < 4; ++i) {
      const CoverTextElement& e = layer(c, i);
      // Layer 0 must hold the first id handed out and layer 3 the fourth. This fails if a builder
      // creates its layers in another order or asks for an id it does not use.
      EXPECT_EQ(e.id, CountingIds{int(i)}());
      EXPECT_EQ(e.surface, surfaces[i]);
      EXPECT_EQ(e.sortOrder, orders[i]);
      EXPECT_EQ(e.opacity, 1);
      EXPECT_FALSE(e.locked || e.italic);
    }
    EXPECT_EQ(ids->asked, 4);
    EXPECT_EQ(layer(c, 0).text, "Moth");
    EXPECT_EQ(layer(c, 1).text, "Ilse Varga");
    EXPECT_EQ(layer(c, 2).rotationDegrees, 90);
    EXPECT_EQ(layer(c, 3).text, "Add your book description");
    EXPECT_FALSE(CoverTemplates::isVisuallyBlank(c));
  }
}

TEST(CoverTemplates, LayersFollowTheirDesign) {
  auto ids = std::make_shared<CountingIds>();
  const CoverComposition classic = CoverTemplates::_buildClassic(input(ids));
  EXPECT_EQ(classic.front.background, "#FAF8F5");
  EXPECT_EQ(classic.spine.background, "#FAF8F5");
  CoverTextElement title = layer(classic, 0);
  // Starts as a copy of the built layer, so any field not set below compares equal and goes
  // unchecked.
  CoverTextElement expected = title;
  // Assigns just the shared element part, leaving the text fields for the lines after it. The id
  // is taken from the built layer because this test is about the design, not the numbering. The
  // box starts at 0.1 and is 0.8 wide, which leaves 0.1 free on the right as well.
  static_cast<CoverElementBase&>(expected) = {title.id, CoverSurface::front, 0, 0.1, 0.22, 0.8, 0.26, 0, 1, false};
  // The input was "  The Lantern Keeper ", so this also checks that the title is trimmed.
  expected.text = QStringLiteral("The Lantern Keeper");
  expected.fontKey = QStringLiteral("liberationSerif");
  expected.fontSizePt = 32;
  expected.lineHeight = 1.2;
  expected.letterSpacingPt = 0;
  expected.bold = true;
  expected.italic = false;
  expected.color = QStringLiteral("#1A1A1A");
  expected.alignment = CoverTextAlignment::center;
  EXPECT_EQ(title, expected);
  EXPECT_EQ(layer(classic, 3).lineHeight, 1.4);
  // The description stays left-aligned although the template's own alignment is centred.
  EXPECT_EQ(layer(classic, 3).alignment, CoverTextAlignment::left);

  // The same counter goes on from the classic build, so ids keep rising across the covers in this
  // test.
  const CoverComposition modern = CoverTemplates::_buildModern(input(ids));
  EXPECT_EQ(layer(modern, 1).letterSpacingPt, 1.5);
  EXPECT_EQ(layer(modern, 1).color, "#94A3B8");
  EXPECT_EQ(layer(modern, 0).fontKey, "liberationSans");

  const CoverComposition bold = CoverTemplates::_buildBoldColor(input(ids));
  EXPECT_EQ(bold.front.background, "#BE123C");
  EXPECT_EQ(bold.back.background, "#18181B");
  EXPECT_EQ(layer(bold, 0).fontSizePt, 44);
  EXPECT_TRUE(layer(bold, 1).bold);
  EXPECT_EQ(layer(bold, 1).color, "#FDE047");

  // The artwork id is stored without its surrounding spaces. Comparing the whole surface also
  // shows that the base's colour and crop are gone.
  const CoverComposition art =
      CoverTemplates::_buildFullBleedArtwork(input(ids, {}, {}, QStringLiteral("  ") + kBackArt + QStringLiteral(" ")));
  EXPECT_EQ(art.front, (CoverSurfaceSpec{QStringLiteral("#18181B"), kBackArt, {}}));
  EXPECT_EQ(layer(art, 1).y, 0.78);
}

TEST(CoverTemplates, SpineLinesAndFallbackTexts) {
  struct Case {
    CoverTemplateKey key;
    const char* title;
    std::optional<QString> creator;
    const char* spine;
  };
  // Classic and full-bleed join title and creator with a bullet, modern uses a bar, and bold
  // colour prints the title alone. Blank titles and missing or whitespace-only creators are
  // replaced before the line is joined, so the spine shows the fallback texts too.
  const Case cases[] = {
      {CoverTemplateKey::classic, "Moth", QStringLiteral("Ilse Varga"), "Moth  \u2022  Ilse Varga"},
      {CoverTemplateKey::modern, "Moth", QStringLiteral("Ilse Varga"), "Moth  |  Ilse Varga"},
      {CoverTemplateKey::boldColor, "Moth", QStringLiteral("Ilse Varga"), "Moth"},
      {CoverTemplateKey::fullBleedArtwork, "Moth", QStringLiteral("Ilse Varga"), "Moth  \u2022  Ilse Varga"},
      {CoverTemplateKey::classic, "   ", std::nullopt, "BOOK TITLE  \u2022  AUTHOR NAME"},
      {CoverTemplateKey::modern, "", QStringLiteral(" \t"), "BOOK TITLE  |  AUTHOR NAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spine);
    // Artwork is supplied in every case because the full-bleed template refuses to build without
    // it; the others ignore it.
    const CoverComposition built = CoverTemplates::byKey(c.key).buildComposition(
        input(std::make_shared<CountingIds>(), QString::fromUtf8(c.title), c.creator, kBackArt));
    EXPECT_EQ(layer(built, 2).text, QString::fromUtf8(c.spine));
    // The first character is enough to choose the expected title: 'M' for a real one, a space or
    // the terminating zero for the two blank ones.
    EXPECT_EQ(layer(built, 0).text, c.title[0] == 'M' ? QStringLiteral("Moth") : QStringLiteral("BOOK TITLE"));
  }
}

TEST(CoverTemplates, FullBleedNeedsArtworkAndValidationGuardsTheRest) {
  // A whitespace-only id counts as no selection and gives the same message as a missing one. The
  // error names no field, unlike the malformed id further down, which gets past this check and
  // fails validation under "assetId".
  for (const std::optional<QString>& artwork : {std::optional<QString>(), std::optional(QStringLiteral("   "))}) {
    const auto error = argumentErrorOf([&] {
      CoverTemplates::byKey(CoverTemplateKey::fullBleedArtwork).buildComposition(input(std::make_shared<CountingIds>(), {}, {}, artwork));
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Full-Bleed Artwork requires a selected illustration asset.");
    EXPECT_TRUE(error->field().isEmpty());
  }
  const auto notAUuid = argumentErrorOf([] {
    CoverTemplates::byKey(CoverTemplateKey::fullBleedArtwork)
        .buildComposition(input(std::make_shared<CountingIds>(), {}, {}, QStringLiteral("lighthouse.png")));
  });
  ASSERT_TRUE(notAUuid);
  EXPECT_EQ(notAUuid->field(), "assetId");

  CoverTemplateInput badBase = input(std::make_shared<CountingIds>());
  // The blank template adds no layers, yet its result is still validated, so a negative bleed
  // taken over from the base is refused.
  badBase.base.bleedPt = -1;
  const CoverComposition before = badBase.base;
  EXPECT_THROW(CoverTemplates::byKey(CoverTemplateKey::blank).buildComposition(badBase), ArgumentError);
  // A refused build must leave the caller's input as it was.
  EXPECT_EQ(badBase.base, before);
}

TEST(CoverTemplates, VisuallyBlankCovers) {
  CoverComposition c;
  EXPECT_TRUE(CoverTemplates::isVisuallyBlank(c));
  // White is recognised whatever the case of its hex digits.
  c.front.background = QStringLiteral("#ffffff");
  c.spine.background = QStringLiteral("#FfFfFf");
  EXPECT_TRUE(CoverTemplates::isVisuallyBlank(c));
  c.front.crop = {0, 0, 0.5, 0.5};  // a crop alone shows nothing
  EXPECT_TRUE(CoverTemplates::isVisuallyBlank(c));
  // Each of these three covers changes one thing on an otherwise blank cover: a back colour one
  // step off white, a spine picture, and a text layer. Any one of them is enough to make it not
  // blank. Since copyWith returns a new cover, the changes do not add up.
  EXPECT_FALSE(CoverTemplates::isVisuallyBlank(c.copyWith({.back = CoverSurfaceSpec{QStringLiteral("#FFFFFE")}})));
  EXPECT_FALSE(CoverTemplates::isVisuallyBlank(c.copyWith({.spine = CoverSurfaceSpec{.assetId = kBackArt}})));
  EXPECT_FALSE(CoverTemplates::isVisuallyBlank(
      c.copyWith({.elements = std::vector<CoverElement>{textElement(kBackArt, CoverSurface::back, 0)}})));

  // The base has a coloured front, a picture and a text layer, so the result is blank only if the
  // template discards all three.
  const CoverComposition blank =
      CoverTemplates::byKey(CoverTemplateKey::blank).buildComposition(input(std::make_shared<CountingIds>()));
  EXPECT_TRUE(CoverTemplates::isVisuallyBlank(blank));
}

TEST(CoverTemplates, PreserveTechnicalTakesOnlyThePrintSettings) {
  const CoverComposition base = technicalBase();
  const CoverSurfaceSpec red{QStringLiteral("#FF0000")};
  const CoverComposition c = CoverTemplates::_preserveTechnical(base, red, red, red, {});
  // Starting from the full base means that any print setting _preserveTechnical fails to carry
  // over shows up as a difference. The surfaces and layers are the parts expected to come from the
  // arguments.
  CoverComposition expected = base;
  expected.front = expected.back = expected.spine = red;
  expected.elements.clear();
  EXPECT_EQ(c, expected);
}

}  // namespace
}  // namespace qv::test::cover_templates_test
