#pragma once

// The Cover Designer's five starter designs: Classic, Modern, Bold Color, Full-Bleed Artwork and Blank.
// A template replaces every visual part of a cover (surface colours and artwork, every layer) and
// keeps its print settings (paper, caliper, bleed, safe margin, barcode guide, prose pagination).

#include "export/cover/cover_composition.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qv {

enum class CoverTemplateKey { classic, modern, boldColor, fullBleedArtwork, blank };

// "CoverTemplateKey." followed by the member name: "CoverTemplateKey.boldColor".
QString coverTemplateKeyText(CoverTemplateKey key);

// What one application of a template is built from.
struct CoverTemplateInput {
  QString title;
  std::optional<QString> creator{};
  std::optional<QString> artworkAssetId{};  // the front artwork of Full-Bleed Artwork
  std::function<QString()> newId;           // a fresh element id, asked once per layer
  CoverComposition base{};                  // the cover replaced; its print settings carry over

  // The trimmed title, or "BOOK TITLE" when nothing is left.
  QString resolvedTitle() const;
  // The trimmed creator, or "AUTHOR NAME" when there is none or nothing is left.
  QString resolvedCreator() const;
};

// The constant description of one template, as the gallery shows it.
struct CoverTemplate {
  CoverTemplateKey key;
  QString name;
  QString description;
  bool requiresArtwork;
  bool isBlank;  // no layers
  QString frontColor;
  QString titleColor;
  QString secondaryColor;
  CoverTextAlignment alignment;
  CoverComposition (*builder)(const CoverTemplateInput&);

  // The builder's cover, validated: an invalid base or artwork id throws the validation's error.
  CoverComposition buildComposition(const CoverTemplateInput& input) const;
};

class CoverTemplates {
 public:
  // The back text the templates start with: the author's reminder to write one, never a description.
  static inline const QString kDescriptionPlaceholder = QStringLiteral("Add your book description");

  CoverTemplates() = delete;

  // The five in the order the gallery shows them.
  static const std::vector<CoverTemplate>& all();
  static const CoverTemplate& byKey(CoverTemplateKey key);

  // Four text layers, each asking `newId` just before it is made: the title (front, order 0), the
  // creator line (front, 1), the spine line (spine, 0) and the back description (back, 0).
  static CoverComposition _buildClassic(const CoverTemplateInput& input);
  static CoverComposition _buildModern(const CoverTemplateInput& input);
  static CoverComposition _buildBoldColor(const CoverTemplateInput& input);
  // Throws ArgumentError "Full-Bleed Artwork requires a selected illustration asset." without a field
  // name when the artwork id is missing or blank.
  static CoverComposition _buildFullBleedArtwork(const CoverTemplateInput& input);
  // No layers, white surfaces.
  static CoverComposition _buildBlank(const CoverTemplateInput& input);

  // A new composition of the given surfaces and layers with the paper, caliper, bleed, safe margin,
  // barcode guide and prose pagination of `base`.
  static CoverComposition _preserveTechnical(const CoverComposition& base, const CoverSurfaceSpec& front,
                                             const CoverSurfaceSpec& back, const CoverSurfaceSpec& spine,
                                             std::vector<CoverElement> elements);

  // No layers, no artwork on any surface, and all three backgrounds "#FFFFFF" in either letter case.
  static bool isVisuallyBlank(const CoverComposition& composition);
};

}  // namespace qv

template <>
struct qv::EnumTraits<qv::CoverTemplateKey> {
  static constexpr std::string_view name = "CoverTemplateKey";
  static constexpr auto members =
      std::to_array<std::string_view>({"classic", "modern", "boldColor", "fullBleedArtwork", "blank"});
};
