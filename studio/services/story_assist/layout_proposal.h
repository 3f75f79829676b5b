#pragma once

// What Story Assist proposes before anything touches the book: pages with panels (comic) or free
// elements (picture book), art placeholders, the story text in balloons, captions or text blocks, a
// trace from each placed text to its source line, and warnings. Values with deep equality; every
// frame is a fraction of the trim page.

#include "export/fixed_layout/normalized_rect.h"
#include "platform/json/json_fwd.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// Page geometry in points, as the studios hand it in.
struct PageSizeMetrics {
  double widthPt = 0;
  double heightPt = 0;
  double safeMarginPt = 0;

  bool operator==(const PageSizeMetrics&) const = default;
  std::size_t hash() const;
  // The margin as page fractions, x and y within 0..0.49, the size 1 - 2x by 1 - 2y; not clamped
  // further (a frame of 0.02 width is possible).
  NormalizedRect safeArea() const;
};

struct ProposalSourceRef {
  QString beatKind;
  QString body;
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> panel;

  bool operator==(const ProposalSourceRef&) const = default;
  std::size_t hash() const;
  // {"beatKind", "body", then "page" and "panel" when present}.
  Json toJson() const;
};

struct ProposalElement {
  QString id;
  QString kind;  // "artwork", "balloon", "caption", "sfx", "image" or "text"
  NormalizedRect frame;
  std::optional<ProposalSourceRef> sourceRef;
  std::optional<QString> delta;  // text blocks: a JSON list of Delta operations
  std::optional<QString> text;  // balloons and captions
  bool isPlaceholder = false;
  std::optional<QString> assetId;
  // "note" or "speaker". A map keyed in sorted order: equal maps compare equal (also nested ones)
  // whatever order their keys were added in.
  QVariantMap payload;

  bool operator==(const ProposalElement& other) const = default;
  std::size_t hash() const;
};

struct ProposalPanel {
  QString id;
  int index = 0;
  NormalizedRect frame;
  std::vector<ProposalElement> elements;  // the artwork placeholder first, then text in reading order

  bool operator==(const ProposalPanel&) const = default;
  std::size_t hash() const;
};

struct ProposalPage {
  int pageNumber = 1;
  QString bookKind;  // "comic" or "picture-book"
  std::vector<ProposalElement> elements;  // picture-book pages
  std::vector<ProposalPanel> panels;  // comic pages, in reading order
  QStringList warnings;

  bool operator==(const ProposalPage&) const = default;
  std::size_t hash() const;  // without the warnings
};

struct LayoutProposal {
  std::vector<ProposalPage> pages;
  int revision = 1;
  QString sourceDigest;
  QStringList warnings;

  bool operator==(const LayoutProposal&) const = default;
  std::size_t hash() const;

  // Artwork placeholders in the panels plus image placeholders on picture-book pages.
  int artPlaceholderCount() const;
};

}  // namespace qv
