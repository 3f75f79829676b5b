#pragma once

// The cover settings of the first stored cover format (JSON version 1): paper, bleed, safe margin,
// front and back artwork with their crops, surface colours and a line of spine text. Covers are stored
// in the newer composition format now; this one is still read (and migrated) and it carries the paper
// and bleed into the wrap geometry. Lengths are PostScript points.

#include "export/cover/print_cover_crop.h"
#include "export/cover/print_cover_paper.h"
#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

namespace qv {

struct PrintCoverSpec {
  PrintCoverPaperPreset paperPreset = PrintCoverPaperPreset::kdpWhite;
  std::optional<double> customCaliperPtPerPage{};  // points per page; used by the custom preset only
  double bleedPt = 9;
  double safeMarginPt = 18;
  std::optional<QString> frontAssetId{};
  std::optional<QString> backAssetId{};
  PrintCoverCrop frontCrop{};
  PrintCoverCrop backCrop{};
  QString frontBackground = QStringLiteral("#FFFFFF");  // "#RRGGBB"
  QString backBackground = QStringLiteral("#FFFFFF");
  QString spineBackground = QStringLiteral("#FFFFFF");
  std::optional<QString> spineText{};
  QString spineTextColor = QStringLiteral("#000000");
  double spineFontSizePt = 12;
  bool showBarcodeGuide = true;

  bool operator==(const PrintCoverSpec&) const = default;

  // This spec when it holds together, else an ArgumentError at the first problem, checked in this
  // order: the front crop, then the back crop ("crop"); bleed and safe margin finite and at least 0 and
  // the spine font size finite and above 0 ("spec", "Invalid cover measurements."); with the custom
  // paper a finite caliper above 0 ("customCaliperPtPerPage"); the front, back and spine backgrounds and
  // the spine text colour, in this order, each "#" and six hex digits ("color").
  PrintCoverSpec validated() const;

  // Reads a version-1 object: a "version" other than 1 and a "paperPreset" naming no preset fail; numbers
  // written as text and other values of the wrong kind for a number or a colour take the default; asset
  // ids, crops, "paperPreset" and "showBarcodeGuide" of the wrong kind fail; the spine text is any
  // value's text, trimmed (42 reads as "42"), absent when blank. Colours are put in upper case. The result
  // is validated.
  static PrintCoverSpec fromJson(const Json& object);
  // Every key, absent values as null, "version" 1 first; colours in upper case, the spine text trimmed.
  Json toJson() const;
};

// Over the fifteen fields in their order, the crops through their own hash: equal specs hash alike.
size_t qHash(const PrintCoverSpec& spec, size_t seed = 0) noexcept;

}  // namespace qv
