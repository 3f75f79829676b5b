#pragma once

// Loading what the author picked for an import: the file or folder is read, then parsed on a
// background worker; the outcome is the sections (or project) to review, or the message the pick view
// shows.

#include "export/import/docx_parser.h"
#include "export/import/markdown_parser.h"
#include "export/import/scrivener_parser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// Picked files larger than this are refused before they are read.
inline constexpr std::int64_t kMaxImportFileBytes = std::int64_t(1024) * 1024 * 1024;

// The whole file; throws Error when it cannot be read or is larger than kMaxImportFileBytes.
QByteArray readImportFile(const QString& path);

struct DocxLoad {
  std::vector<DocxSection> sections;
  QString bookTitle;             // the file's name without ".docx", or "My Book"
  std::optional<QString> error;  // "No content found in the selected file." or "Failed to read file: …"
  ImportFindings findings = {};  // what could not be imported
};
QCoro::Task<DocxLoad> loadDocx(QString path);

struct MarkdownLoad {
  std::vector<ParsedSection> sections;
  std::optional<QString> error;
  ImportFindings findings = {};
};
// One file cut at its headings; several files one section each (exactly one path: as one file).
QCoro::Task<MarkdownLoad> loadMarkdownFiles(QStringList paths);
// Every Markdown file directly in the folder, one section each.
QCoro::Task<MarkdownLoad> loadMarkdownFolder(QString folder);
// The folder's direct files whose path ends in ".md" in any letter case, by path in code-unit order.
// Symbolic links are left out.
QStringList markdownFilesIn(const QString& folder);

struct ScrivenerLoad {
  std::optional<ScrivenerProject> project;
  std::optional<QString> error;
};
// A folder (or a path ending in ".scriv") is read as the project folder; anything else as a ZIP.
QCoro::Task<ScrivenerLoad> loadScrivener(QString path);

}  // namespace qv
