/*
 * Builds ready-made cover compositions from a title, a creator line and an optional artwork id.
 * CoverTemplates::all holds a table whose entries each point to one builder, and
 * CoverTemplate::buildComposition runs that builder and validates what it returns. A builder picks
 * surface colours and a constant table of layer looks, has fourLayers turn these into text
 * elements, and passes everything to _preserveTechnical, which joins it to the print settings of
 * the base cover. Blank skips the layers. The only state is constant tables, so results depend on
 * the input and on the ids its newId hands out.
 */
#include "export/cover/cover_templates.h"

#include "platform/core/errors.h"

namespace qv {

namespace cover_templates {
namespace {

// A reference to the header's placeholder, so the back layer and code comparing against that
// constant use one text.
const QString& kBackDescription = CoverTemplates::kDescriptionPlaceholder;
const QString kBullet = QStringLiteral("  \u2022  ");
const QString kBar = QStringLiteral("  |  ");

// How one layer looks and where it lies.
struct Layer {
  const char* fontKey;
  double fontSizePt;
  double lineHeight;
  double letterSpacingPt;
  bool bold;
  const char* color;
  CoverTextAlignment alignment;
  // Position and size are fractions of the surface the layer lies on, so one look fits every trim
  // size: on a front 432 pt wide, x 0.1 and width 0.8 start the box at 43.2 pt and make it 345.6
  // pt wide.
  double x, y, width, height, rotationDegrees;
};

// The four layers of a template, in the order they are made.
struct Layers {
  // The builders fill this by position, so their rows must keep this order; swapped rows would
  // still compile and give a layer another's look.
  Layer title, creator, spine, back;
};

CoverTextElement text(const CoverTemplateInput& input, CoverSurface surface, std::int64_t sortOrder,
                      const QString& content, const Layer& look) {
  CoverTextElement e;
  // Calls the caller's function, which must be set for every template that has layers; an empty
  // std::function throws std::bad_function_call here.
  e.id = input.newId();
  e.surface = surface;
  e.sortOrder = sortOrder;
  e.x = look.x;
  e.y = look.y;
  e.width = look.width;
  e.height = look.height;
  e.rotationDegrees = look.rotationDegrees;
  e.text = content;
  e.fontKey = QString::fromLatin1(look.fontKey);
  e.fontSizePt = look.fontSizePt;
  e.lineHeight = look.lineHeight;
  e.letterSpacingPt = look.letterSpacingPt;
  e.bold = look.bold;
  e.color = QString::fromLatin1(look.color);
  e.alignment = look.alignment;
  return e;
}

// A surface of one flat colour: no artwork, and the last member left at its default.
CoverSurfaceSpec plain(const char* background) { return {QString::fromLatin1(background), std::nullopt, {}}; }

// The four text layers every template but Blank has; a null `separator` gives the title alone.
std::vector<CoverElement> fourLayers(const CoverTemplateInput& input, const Layers& look, const QString* separator) {
  // The order of these calls decides which layer gets which id from newId. The sort order counts
  // per surface, which is why it starts again at 0 on the spine and the back.
  std::vector<CoverElement> out;
  out.push_back(text(input, CoverSurface::front, 0, input.resolvedTitle(), look.title));
  out.push_back(text(input, CoverSurface::front, 1, input.resolvedCreator(), look.creator));
  // The resolved texts are joined, so placeholders reach the spine too: with no title and no
  // creator, Classic gives "BOOK TITLE  •  AUTHOR NAME".
  const QString spine = separator ? input.resolvedTitle() + *separator + input.resolvedCreator() : input.resolvedTitle();
  out.push_back(text(input, CoverSurface::spine, 0, spine, look.spine));
  out.push_back(text(input, CoverSurface::back, 0, kBackDescription, look.back));
  return out;
}

constexpr auto kCenter = CoverTextAlignment::center;
constexpr auto kLeft = CoverTextAlignment::left;

}  // namespace
}  // namespace cover_templates

QString coverTemplateKeyText(CoverTemplateKey key) {
  // The length is passed along because a string view need not end in a null character.
  return QStringLiteral("CoverTemplateKey.") + QLatin1StringView(enumName(key).data(), qsizetype(enumName(key).size()));
}

QString CoverTemplateInput::resolvedTitle() const {
  const QString trimmed = title.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("BOOK TITLE") : trimmed;
}

QString CoverTemplateInput::resolvedCreator() const {
  // A missing creator and one of spaces only both end as an empty string here, so a single test
  // covers both.
  const QString trimmed = creator ? creator->trimmed() : QString();
  return trimmed.isEmpty() ? QStringLiteral("AUTHOR NAME") : trimmed;
}

CoverComposition CoverTemplate::buildComposition(const CoverTemplateInput& input) const {
  return builder(input).validated();
}

const std::vector<CoverTemplate>& CoverTemplates::all() {
  using cover_templates::kCenter;
  using cover_templates::kLeft;
  // Built once, on the first call, and shared afterwards, so references from all() and byKey stay
  // good. The two flags in each row are requiresArtwork, then isBlank. The colours only describe
  // the template: the builders carry their own literals, so a changed front or title colour must
  // be changed in both places.
  static const std::vector<CoverTemplate> templates = {
      {CoverTemplateKey::classic, QStringLiteral("Classic"),
       QStringLiteral("Restrained serif typography with centered title and back description."), false, false,
       QStringLiteral("#FAF8F5"), QStringLiteral("#1A1A1A"), QStringLiteral("#4B5563"), kCenter, &_buildClassic},
      {CoverTemplateKey::modern, QStringLiteral("Modern"),
       QStringLiteral("Asymmetric sans-serif typography with high contrast and dark surfaces."), false, false,
       QStringLiteral("#0F172A"), QStringLiteral("#F8FAFC"), QStringLiteral("#94A3B8"), kLeft, &_buildModern},
      {CoverTemplateKey::boldColor, QStringLiteral("Bold Color"),
       QStringLiteral("Saturated crimson front cover with oversized high-contrast title text."), false, false,
       QStringLiteral("#BE123C"), QStringLiteral("#FFFFFF"), QStringLiteral("#FDE047"), kLeft, &_buildBoldColor},
      {CoverTemplateKey::fullBleedArtwork, QStringLiteral("Full-Bleed Artwork"),
       QStringLiteral("Uses selected illustration for the front cover with overlaid text."), true, false,
       QStringLiteral("#18181B"), QStringLiteral("#FFFFFF"), QStringLiteral("#F1F5F9"), kCenter,
       &_buildFullBleedArtwork},
      {CoverTemplateKey::blank, QStringLiteral("Blank"),
       QStringLiteral("Empty visual canvas preserving paper and print settings."), false, true,
       QStringLiteral("#FFFFFF"), QStringLiteral("#000000"), QStringLiteral("#6B7280"), kCenter, &_buildBlank},
  };
  return templates;
}

const CoverTemplate& CoverTemplates::byKey(CoverTemplateKey key) {
  for (const CoverTemplate& t : all()) {
    if (t.key == key) return t;
  }
  // Reached only by a value outside the enum; it then yields Classic, the first entry, so the
  // returned reference is always valid.
  return all().front();  // every key has its template
}

CoverComposition CoverTemplates::_buildClassic(const CoverTemplateInput& input) {
  using namespace cover_templates;
  // Rows are title, creator, spine and back. The spine row is turned by 90 degrees so that its
  // line runs along the narrow spine.
  static const Layers look{
      {"liberationSerif", 32, 1.2, 0, true, "#1A1A1A", kCenter, 0.1, 0.22, 0.8, 0.26, 0},
      {"liberationSerif", 18, 1.2, 0, false, "#333333", kCenter, 0.1, 0.68, 0.8, 0.14, 0},
      {"liberationSerif", 13, 1.2, 0, false, "#1A1A1A", kCenter, 0.05, 0.1, 0.9, 0.8, 90},
      {"liberationSerif", 13, 1.4, 0, false, "#2C2C2C", kLeft, 0.12, 0.18, 0.76, 0.55, 0},
  };
  return _preserveTechnical(input.base, plain("#FAF8F5"), plain("#FAF8F5"), plain("#FAF8F5"),
                            fourLayers(input, look, &kBullet));
}

CoverComposition CoverTemplates::_buildModern(const CoverTemplateInput& input) {
  using namespace cover_templates;
  static const Layers look{
      {"liberationSans", 36, 1.2, 1, true, "#F8FAFC", kLeft, 0.1, 0.14, 0.8, 0.36, 0},
      {"liberationSans", 15, 1.2, 1.5, false, "#94A3B8", kLeft, 0.1, 0.76, 0.8, 0.12, 0},
      {"liberationSans", 12, 1.2, 0, false, "#E2E8F0", kCenter, 0.05, 0.1, 0.9, 0.8, 90},
      {"liberationSans", 13, 1.4, 0, false, "#CBD5E1", kLeft, 0.12, 0.18, 0.76, 0.55, 0},
  };
  return _preserveTechnical(input.base, plain("#0F172A"), plain("#0F172A"), plain("#0F172A"),
                            fourLayers(input, look, &kBar));
}

CoverComposition CoverTemplates::_buildBoldColor(const CoverTemplateInput& input) {
  using namespace cover_templates;
  static const Layers look{
      {"liberationSans", 44, 1.2, 0, true, "#FFFFFF", kLeft, 0.08, 0.15, 0.84, 0.45, 0},
      {"liberationSans", 18, 1.2, 0, true, "#FDE047", kLeft, 0.08, 0.74, 0.84, 0.14, 0},
      {"liberationSans", 13, 1.2, 0, true, "#FFFFFF", kCenter, 0.05, 0.1, 0.9, 0.8, 90},
      {"liberationSans", 13, 1.4, 0, false, "#E4E4E7", kLeft, 0.12, 0.18, 0.76, 0.55, 0},
  };
  // The null separator leaves the creator off the spine, though the front still shows it. Only the
  // front is crimson; the back comes before the spine in the arguments, and both are dark here.
  return _preserveTechnical(input.base, plain("#BE123C"), plain("#18181B"), plain("#18181B"),
                            fourLayers(input, look, nullptr));
}

CoverComposition CoverTemplates::_buildFullBleedArtwork(const CoverTemplateInput& input) {
  using namespace cover_templates;
  // The trimmed id is also what the front surface stores. The check comes before any layer is
  // made, so a refused call uses up no ids.
  const QString artwork = input.artworkAssetId ? input.artworkAssetId->trimmed() : QString();
  if (artwork.isEmpty()) {
    throw ArgumentError(QStringLiteral("Full-Bleed Artwork requires a selected illustration asset."));
  }
  static const Layers look{
      {"liberationSans", 32, 1.2, 0, true, "#FFFFFF", kCenter, 0.1, 0.12, 0.8, 0.28, 0},
      {"liberationSans", 16, 1.2, 0, true, "#F1F5F9", kCenter, 0.1, 0.78, 0.8, 0.12, 0},
      {"liberationSans", 12, 1.2, 0, false, "#FFFFFF", kCenter, 0.05, 0.1, 0.9, 0.8, 90},
      {"liberationSans", 13, 1.4, 0, false, "#E2E8F0", kLeft, 0.12, 0.18, 0.76, 0.55, 0},
  };
  // The front keeps a background colour besides its artwork, the same dark one as the back and
  // spine.
  const CoverSurfaceSpec front{QStringLiteral("#18181B"), artwork, {}};
  return _preserveTechnical(input.base, front, plain("#18181B"), plain("#18181B"), fourLayers(input, look, &kBullet));
}

CoverComposition CoverTemplates::_buildBlank(const CoverTemplateInput& input) {
  using namespace cover_templates;
  // With no layers newId is never called, so it may be left unset for this template.
  return _preserveTechnical(input.base, plain("#FFFFFF"), plain("#FFFFFF"), plain("#FFFFFF"), {});
}

CoverComposition CoverTemplates::_preserveTechnical(const CoverComposition& base, const CoverSurfaceSpec& front,
                                                    const CoverSurfaceSpec& back, const CoverSurfaceSpec& spine,
                                                    std::vector<CoverElement> elements) {
  // Starts from a default composition rather than a copy of the base, so nothing visual leaks
  // through. A print setting added to CoverComposition must be copied here as well, or applying a
  // template resets it to its default.
  CoverComposition out;
  out.paperPreset = base.paperPreset;
  out.customCaliperPtPerPage = base.customCaliperPtPerPage;
  out.bleedPt = base.bleedPt;
  out.safeMarginPt = base.safeMarginPt;
  out.showBarcodeGuide = base.showBarcodeGuide;
  out.prosePagination = base.prosePagination;
  out.front = front;
  out.back = back;
  out.spine = spine;
  out.elements = std::move(elements);
  return out;
}

bool CoverTemplates::isVisuallyBlank(const CoverComposition& c) {
  const auto white = [](const CoverSurfaceSpec& s) {
    // Compares text, not colour values: "#ffffff" counts as white, another spelling of white does
    // not. Print settings play no part, so a fresh Blank cover passes whatever its base was.
    return !s.assetId && s.background.compare(QLatin1StringView("#FFFFFF"), Qt::CaseInsensitive) == 0;
  };
  return c.elements.empty() && white(c.front) && white(c.back) && white(c.spine);
}

}  // namespace qv
