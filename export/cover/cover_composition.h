#pragma once

// The print cover of a book as the studio stores it (JSON version 2): paper, bleed and safe margin, the
// front, back and spine surfaces with their colours and full-surface artwork, layered text and image
// elements, the barcode-guide switch and, for prose books, the page-count settings. Every value here is
// a plain immutable value: equal when every field is equal, hashed over the same fields. Construction
// and copyWith check nothing; validated() gives a normalised copy or throws an ArgumentError naming the
// field, and the readers are strict in the same way. Lengths are PostScript points; element frames and
// crops are fractions of their box.

#include "export/cover/print_cover_crop.h"
#include "export/cover/print_cover_paper.h"
#include "platform/core/timestamp.h"
#include "platform/json/json_fwd.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace qv {

// A change of an optional field in copyWith: not given (the outer none) keeps the field; a given
// inner none clears it: `{.assetId = cleared<QString>()}`.
template <typename T>
using Clearable = std::optional<std::optional<T>>;
// The change that clears an optional field.
template <typename T>
Clearable<T> cleared() {
  return Clearable<T>(std::optional<T>());
}

// Sets `field` to a given change and keeps it when the change was not given; the copyWith operations
// of the cover values are built from it.
template <typename T, typename U>
void applyChange(T& field, const std::optional<U>& change) {
  if (change) field = *change;
}

enum class CoverSurface { front, back, spine };
enum class CoverElementType { text, image };
enum class CoverTextAlignment { left, center, right };
enum class CoverImageFit { cover, contain };
enum class CoverPageCountMode { automatic, manual };

// True for "#" and six hexadecimal digits in either case.
bool isCoverColor(const QString& text);
// True for the 8-4-4-4-12 hexadecimal form of any UUID version, in either case.
bool isCoverUuid(const QString& text);
// Whether an element turned by `rotationDegrees` stands a quarter turn from upright (90, 270, -90 ...
// within a millionth of a degree): its content is then laid out across the frame's height.
bool isCoverQuarterTurn(double rotationDegrees);

struct CoverSurfaceSpec {
  QString background = QStringLiteral("#FFFFFF");  // "#RRGGBB"
  std::optional<QString> assetId{};                // the surface's full-surface artwork
  PrintCoverCrop crop{};

  bool operator==(const CoverSurfaceSpec&) const = default;

  struct Changes {
    std::optional<QString> background{};
    Clearable<QString> assetId{};
    std::optional<PrintCoverCrop> crop{};
  };
  CoverSurfaceSpec copyWith(const Changes& changes) const;

  // The background in upper case ("color", "Expected #RRGGBB."), the asset id absent or a UUID in lower
  // case ("assetId", "Expected a UUID."), the crop inside the image ("crop").
  CoverSurfaceSpec validated() const;
  // Reads "background" (missing: white; not text: "color"), "assetId" (not text: "Expected a UUID
  // string.") and "crop" (not an object: "Expected an object."), then validates.
  static CoverSurfaceSpec fromJson(const Json& object);
  // {"background", "assetId", "crop"}, the colour in upper case.
  Json toJson() const;
};

// What both kinds of element have: where the element lies and how it is stacked.
struct CoverElementBase {
  QString id;  // UUID, lower case once validated
  CoverSurface surface = CoverSurface::front;
  std::int64_t sortOrder = 0;  // 0 is the bottom layer of its surface
  double x = 0;                // top-left corner as fractions of the surface's trim box; may be negative
  double y = 0;
  double width = 0;  // may exceed 1
  double height = 0;
  double rotationDegrees = 0;
  double opacity = 1;
  bool locked = false;  // the Cover Designer does not move or resize it

  bool operator==(const CoverElementBase&) const = default;
};

struct CoverTextElement : CoverElementBase {
  QString text;  // may hold line feeds; kept untrimmed
  QString fontKey = QStringLiteral("liberationSerif");
  double fontSizePt = 12;
  double lineHeight = 1.2;  // a multiple of the font size
  double letterSpacingPt = 0;
  bool bold = false;
  bool italic = false;
  QString color = QStringLiteral("#000000");
  CoverTextAlignment alignment = CoverTextAlignment::center;

  bool operator==(const CoverTextElement&) const = default;

  struct Changes {
    std::optional<QString> id{};
    std::optional<CoverSurface> surface{};
    std::optional<std::int64_t> sortOrder{};
    std::optional<double> x{}, y{}, width{}, height{}, rotationDegrees{}, opacity{};
    std::optional<bool> locked{};
    std::optional<QString> text{};
    std::optional<QString> fontKey{};
    std::optional<double> fontSizePt{}, lineHeight{}, letterSpacingPt{};
    std::optional<bool> bold{}, italic{};
    std::optional<QString> color{};
    std::optional<CoverTextAlignment> alignment{};
  };
  CoverTextElement copyWith(const Changes& changes) const;
  CoverTextElement validated() const;
  static CoverTextElement fromJson(const Json& object);
  Json toJson() const;
};

struct CoverImageElement : CoverElementBase {
  QString assetId;  // the project illustration asset shown
  PrintCoverCrop crop{};
  CoverImageFit fit = CoverImageFit::cover;
  std::optional<QString> altTextOverride{};  // replaces the asset's own alternative text

  bool operator==(const CoverImageElement&) const = default;

  struct Changes {
    std::optional<QString> id{};
    std::optional<CoverSurface> surface{};
    std::optional<std::int64_t> sortOrder{};
    std::optional<double> x{}, y{}, width{}, height{}, rotationDegrees{}, opacity{};
    std::optional<bool> locked{};
    std::optional<QString> assetId{};
    std::optional<PrintCoverCrop> crop{};
    std::optional<CoverImageFit> fit{};
    Clearable<QString> altTextOverride{};
  };
  CoverImageElement copyWith(const Changes& changes) const;
  CoverImageElement validated() const;
  static CoverImageElement fromJson(const Json& object);
  Json toJson() const;
};

// The two kinds of element; an element of one kind never equals one of the other.
using CoverElement = std::variant<CoverTextElement, CoverImageElement>;

const CoverElementBase& coverElementBase(const CoverElement& element);
CoverElementType coverElementType(const CoverElement& element);
// Reads "type" first and then the kind's own reader, which validates.
CoverElement coverElementFromJson(const Json& object);
Json coverElementToJson(const CoverElement& element);
CoverElement coverElementValidated(const CoverElement& element);

struct CoverPaginationCache {
  QString inputFingerprint;  // SHA-256 of the pagination inputs: 64 hex digits, lower case once validated
  std::int64_t pageCount = 1;
  Timestamp calculatedAt{};

  bool operator==(const CoverPaginationCache&) const = default;

  CoverPaginationCache validated() const;
  static CoverPaginationCache fromJson(const Json& object);
  // "calculatedAt" as ISO-8601 UTC with milliseconds (microseconds when not zero) and "Z".
  Json toJson() const;
};

struct ProseCoverPagination {
  CoverPageCountMode mode = CoverPageCountMode::automatic;
  std::optional<QString> draftId{};  // the draft whose interior is paginated
  std::optional<std::int64_t> manualPageCount{};
  std::optional<CoverPaginationCache> lastCalculated{};

  bool operator==(const ProseCoverPagination&) const = default;

  struct Changes {
    std::optional<CoverPageCountMode> mode{};
    Clearable<QString> draftId{};
    Clearable<std::int64_t> manualPageCount{};
    Clearable<CoverPaginationCache> lastCalculated{};
  };
  ProseCoverPagination copyWith(const Changes& changes) const;
  // Manual mode needs a count of at least 1; automatic mode must not store one ("Automatic pagination
  // cannot store a manual count."); the draft id absent or a UUID; the cache valid.
  ProseCoverPagination validated() const;
  static ProseCoverPagination fromJson(const Json& object);
  Json toJson() const;
};

struct CoverComposition {
  PrintCoverPaperPreset paperPreset = PrintCoverPaperPreset::kdpWhite;
  std::optional<double> customCaliperPtPerPage{};  // points per page; used by the custom paper only
  double bleedPt = 9;
  double safeMarginPt = 18;
  CoverSurfaceSpec front{};
  CoverSurfaceSpec back{};
  CoverSurfaceSpec spine{};  // never carries artwork
  std::vector<CoverElement> elements{};
  bool showBarcodeGuide = true;
  std::optional<ProseCoverPagination> prosePagination{};

  bool operator==(const CoverComposition&) const = default;

  struct Changes {
    std::optional<PrintCoverPaperPreset> paperPreset{};
    Clearable<double> customCaliperPtPerPage{};
    std::optional<double> bleedPt{};
    std::optional<double> safeMarginPt{};
    std::optional<CoverSurfaceSpec> front{}, back{}, spine{};
    std::optional<std::vector<CoverElement>> elements{};
    std::optional<bool> showBarcodeGuide{};
    Clearable<ProseCoverPagination> prosePagination{};
  };
  CoverComposition copyWith(const Changes& changes) const;

  const CoverSurfaceSpec& surfaceSpec(CoverSurface surface) const;

  // A normalised copy (ids in lower case, colours in upper case, alternative text trimmed) that holds
  // together, checked in this order: bleed and safe margin finite and at least 0 ("composition",
  // "Invalid measurements."); the custom caliper present, finite and above 0 with custom paper, and
  // finite and above 0 when given with another ("customCaliperPtPerPage"); the three surfaces; no
  // spine artwork ("spine.assetId"); every element; unique ids ignoring case ("element.id",
  // "Duplicate ID."); the orders of each surface exactly 0, 1, 2 ... ("front.sortOrder", "Orders must
  // be unique and contiguous from zero."); the prose pagination.
  CoverComposition validated() const;

  // Reads version 2, or version 1 (no "version", null or 1) through its migration; any other version
  // fails under "version". The first problem found is thrown; keys it does not know are ignored.
  static CoverComposition fromJson(const Json& object);
  // The version-2 object, every key written (absent values as null); not validated.
  Json toJson() const;

  // The distinct asset ids in use: front, back and spine artwork, then each image element's, in list
  // order, each at its first place.
  std::vector<QString> assetIds() const;
};

// The id the spine text of a version-1 cover takes when it is migrated: a name-based UUID (version
// digit 5, variant digit a) from four FNV-1a hashes of the object's canonical JSON, so the same stored
// object gives the same id on every load whatever its key order.
QString coverStableElementId(const Json& versionOneObject);

// One composition as it travels in the print-cover text of a comic or picture-book document.
struct FixedLayoutPrintCoverValue {
  CoverComposition composition{};

  bool operator==(const FixedLayoutPrintCoverValue&) const = default;

  // None for no text or blank text; malformed JSON or JSON that is not an object throws FormatError
  // ("Print-cover settings must be an object."); the composition's errors propagate.
  static std::optional<FixedLayoutPrintCoverValue> fromJsonString(const std::optional<QString>& text);
  // The validated composition as compact version-2 JSON.
  QString toJsonString() const;
};

size_t qHash(const CoverSurfaceSpec& value, size_t seed = 0) noexcept;
size_t qHash(const CoverTextElement& value, size_t seed = 0) noexcept;
size_t qHash(const CoverImageElement& value, size_t seed = 0) noexcept;
size_t qHash(const CoverElement& value, size_t seed = 0) noexcept;
size_t qHash(const CoverPaginationCache& value, size_t seed = 0) noexcept;
size_t qHash(const ProseCoverPagination& value, size_t seed = 0) noexcept;
size_t qHash(const CoverComposition& value, size_t seed = 0) noexcept;

}  // namespace qv

template <>
struct qv::EnumTraits<qv::CoverSurface> {
  static constexpr std::string_view name = "CoverSurface";
  static constexpr auto members = std::to_array<std::string_view>({"front", "back", "spine"});
};
template <>
struct qv::EnumTraits<qv::CoverElementType> {
  static constexpr std::string_view name = "CoverElementType";
  static constexpr auto members = std::to_array<std::string_view>({"text", "image"});
};
template <>
struct qv::EnumTraits<qv::CoverTextAlignment> {
  static constexpr std::string_view name = "CoverTextAlignment";
  static constexpr auto members = std::to_array<std::string_view>({"left", "center", "right"});
};
template <>
struct qv::EnumTraits<qv::CoverImageFit> {
  static constexpr std::string_view name = "CoverImageFit";
  static constexpr auto members = std::to_array<std::string_view>({"cover", "contain"});
};
template <>
struct qv::EnumTraits<qv::CoverPageCountMode> {
  static constexpr std::string_view name = "CoverPageCountMode";
  static constexpr auto members = std::to_array<std::string_view>({"automatic", "manual"});
};
