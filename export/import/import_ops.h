#pragma once

// What the import readers share: the insert operations they write and the titles they cut.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <vector>

namespace qv {

// One Delta insert with the four inline styles the readers keep, the text of a footnote the insert
// marks (the editor's own footnote mark; empty when it marks none) and its raised or lowered place
// (the editor's "script": "super" or "sub"; empty on the line).
struct ImportOp {
  QString insert;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  QString footnote = {};
  QString script = {};

  bool hasStyle() const { return bold || italic || underline || strike || !footnote.isEmpty() || !script.isEmpty(); }
  bool operator==(const ImportOp&) const = default;
};

// The operations as compact JSON: "insert" first, then "attributes" with "bold", "italic", "underline"
// and "strike" (in that order, each true), then "footnote" with its text and "script" with its place,
// only when one is on. A lone surrogate is written as U+FFFD so the text always encodes.
QString writeImportOps(const std::vector<ImportOp>& ops);

// Whether the last operation inserts exactly one line feed.
bool endsWithLineFeed(const std::vector<ImportOp>& ops);

// A title cut for a list: the text whole when it has at most 60 UTF-16 units, else its first 57 and
// "…". The cut never leaves half of a surrogate pair behind.
QString cutImportTitle(const QString& text);

// The first `units` UTF-16 units of `text`, one fewer when the last would be the first half of a
// surrogate pair.
QString cutWithoutSplittingPair(const QString& text, qsizetype units);

// Whether `word` (lower-case ASCII) stands in `text` at `at`, ASCII letters in any case. Other
// characters match only themselves, as a case-insensitive pattern over ASCII words matches them.
bool matchesAsciiNoCase(QStringView text, qsizetype at, QLatin1StringView word);

// The text of the inserts of a stored operation list (as they stand, and with each line feed as a
// blank) and the number of inserted UTF-16 units without line feeds; all empty or zero when the text
// is not a JSON list.
struct ImportOpsText {
  QString joined;
  QString text;
  int characters = 0;
};
ImportOpsText importOpsText(const QString& content);

// What a reader met in a file and could not bring in as the author wrote it.
enum class ImportLoss {
  image,             // a picture
  chart,             // a chart or diagram
  embeddedObject,    // an object of another program (a spreadsheet, an equation editor's object)
  embeddedDocument,  // a document embedded whole that could not be read
  comment,           // a reviewer's or the author's comment
  headerFooter,      // running heads and feet
  tableAsText,       // a table kept as lines of text, its cells separated by tabs
  smallCaps,         // a passage in small capitals, kept in the letters as typed
  binderItem,        // a picture, PDF or web page filed among the texts
  snapshot,          // an earlier version of a text the project keeps beside it
  trashedText,       // a text left in the project's trash
};

// The findings of one import, counted by kind. Readers add to it as they go; the review lists them
// in the author's words before anything is created.
class ImportFindings {
 public:
  void add(ImportLoss loss, int count = 1);
  void merge(const ImportFindings& other);
  int count(ImportLoss loss) const { return m_counts[size_t(loss)]; }
  bool isEmpty() const;
  // One sentence per kind met, in the order of ImportLoss: "3 images were left out".
  QStringList messages() const;
  bool operator==(const ImportFindings&) const = default;

 private:
  static constexpr size_t kKinds = size_t(ImportLoss::trashedText) + 1;
  std::array<int, kKinds> m_counts{};
};

}  // namespace qv
