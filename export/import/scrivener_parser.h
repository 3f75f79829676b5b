#pragma once

#include "export/import/import_ops.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

struct ScrivenerScene {
  QString title;
  QString content;                  // JSON list of Delta inserts ending with "\n"
  std::optional<QString> synopsis;  // trimmed, never empty
  std::optional<QString> notes = {};  // the document's notes as plain text, trimmed, never empty
};

struct ScrivenerChapter {
  QString title;
  std::vector<ScrivenerScene> scenes;  // at least one
};

struct ScrivenerProject {
  QString title;
  std::vector<ScrivenerChapter> chapters;
  std::vector<ScrivenerScene> frontMatter;  // titles unique ignoring case
  std::vector<ScrivenerScene> research;
  ImportFindings findings = {};  // what of the project could not come in
};

// Reads a Scrivener project, as its ".scriv" folder or as a ZIP archive holding one, into chapters
// and scenes (text documents as rich text, with their synopses), front-matter texts and research
// texts. Texts standing loose in the draft form chapters where they stand; a folder's own text is
// its first scene; texts outside the draft, front matter and trash are kept with the research.
// Footnotes, inline or linked, become the editor's footnote marks; a document's notes are kept with
// it; comments, pictures, other non-text items and snapshots (earlier versions of texts) are counted
// in the findings. Both the current file layout ("Files/Data/<UUID>/") and the older one
// ("Files/Docs/<ID>.rtf") are read.
// Only reads; runs on a background worker.
class ScrivenerParser {
 public:
  // Files larger than these are refused rather than read.
  static constexpr std::int64_t kMaxProjectFileBytes = std::int64_t(256) * 1024 * 1024;
  static constexpr std::int64_t kMaxContentFileBytes = std::int64_t(64) * 1024 * 1024;
  // Binder items nested deeper than this are left out.
  static constexpr int kMaxBinderDepth = 256;

  // The project in a ZIP archive; `title` names the book, else the project file's name does. None
  // when the archive holds no usable project. Throws FormatError for bytes that are no archive, a
  // file past its cap and text that cannot be converted.
  static std::optional<ScrivenerProject> parse(const QByteArray& bytes, const std::optional<QString>& title);
  // The project in a folder (the ".scriv" folder). None when it holds no usable project. Throws
  // FormatError for an unreadable file, a project file that is not UTF-8 and a file past its cap.
  static std::optional<ScrivenerProject> parseDirectory(const QString& path);

  // A file name without a final ".scrivx", ".scriv" or ".zip" (any letter case), trimmed;
  // "Untitled" when nothing is left.
  static QString titleFromPath(const QString& path);
};

}  // namespace qv
