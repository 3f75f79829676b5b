#pragma once

// The checks a picture book passes before it is printed or written as an e-book: frames on the page,
// text inside the safe area, placed illustrations present and readable, their alternative text and
// print resolution; the e-book check adds the title, the pages and the digital cover. The checks only
// read the book, its illustrations and their downloaded bytes; findings come in reading order with
// fixed messages, and only the blocking ones stop a writer.

#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "export/fixed_layout/comic_book_preflight.h"
#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace qv {

// The readers every picture-book output shares.
namespace picture_book_output {

// A copy sorted by sort order, equal orders keeping their place; none reads as empty.
template <typename T>
std::vector<T> inReadingOrder(const std::optional<std::vector<T>>& items) {
  std::vector<T> sorted = items.value_or(std::vector<T>{});
  std::stable_sort(sorted.begin(), sorted.end(), [](const T& a, const T& b) { return a.sortOrder < b.sortOrder; });
  return sorted;
}

// A stored JSON text as an object; anything else reads as an empty one. A number too large for a
// double reads as infinite.
Json objectOf(const QString& text);
// The element payload (without its provenance); anything unreadable reads as an empty object.
Json payloadOf(const QString& text);
// The key's value when `object` holds it as an object, else an empty object.
Json objectAt(const Json& object, const char* key);
// The key's number, else the fallback; never clamped.
double numberAt(const Json& object, const char* key, double fallback);

}  // namespace picture_book_output

// One finding. `spreadIndex` is the spread's position in reading order and `pageIndex` the page's
// position in the whole book; both are -1 for a finding about the whole document, which names no
// element.
struct PictureBookPreflightIssue {
  QString code;
  QString message;
  int spreadIndex = -1;
  int pageIndex = -1;
  bool blocking = false;
  std::optional<Uuid> elementId{};

  bool operator==(const PictureBookPreflightIssue&) const = default;
};

bool hasBlockingIssue(const std::vector<PictureBookPreflightIssue>& issues);

// What every check and writer of a picture book reads: the illustrations and their downloaded bytes
// by asset id (UUID text; only the downloads that succeeded have bytes), the document and its spreads
// with their pages and elements.
struct PictureBookOutputSources {
  QHash<QString, QByteArray> assetBytes;
  QHash<QString, IllustrationAsset> assets;
  PictureBookDocument document;
  std::vector<PictureBookSpread> spreads;
};

// The print checks, element by element in reading order. Never throws for bad data. When `decoded`
// is given it receives the pictures decoded on the way (each asset once), for the writer to reuse.
std::vector<PictureBookPreflightIssue> pictureBookPrintPreflight(const PictureBookOutputSources& sources,
                                                                 ComicBookDecodedImages* decoded = nullptr);
// The print checks, then the title, the pages and the digital cover.
std::vector<PictureBookPreflightIssue> pictureBookEpubPreflight(const PictureBookOutputSources& sources,
                                                                ComicBookDecodedImages* decoded = nullptr);

struct PictureBookAccessibilityAuditResult {
  std::vector<PictureBookPreflightIssue> issues;

  int missingAltTextCount() const;
  int missingCoverAltTextCount() const;
};

class PictureBookAccessibilityAudit {
 public:
  PictureBookAccessibilityAudit() = delete;

  // The e-book findings about alternative text, in their order.
  static PictureBookAccessibilityAuditResult run(const PictureBookOutputSources& sources);
};

}  // namespace qv
