#pragma once

#include "export/import/import_ops.h"
#include "export/import/section_kind.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

// One section of imported Markdown.
struct ParsedSection {
  QString id;       // position among the sections of one parse: "0", "1", …
  QString title;
  QString content;  // the section's Markdown, trimmed (may be empty)
  SectionKind kind = SectionKind::scene;

  // Words of the content once every markup character is removed.
  int wordCount() const;
};

// One file handed to parseFiles: its name with the extension, without folders, and its whole text.
struct MarkdownFile {
  QString name;
  QString content;
};

// Read Markdown: its sections and what of it could not come in.
struct MarkdownImport {
  std::vector<ParsedSection> sections;
  ImportFindings findings = {};
};

// Reads Markdown for the import, line by line: headings written with number signs, horizontal rules,
// front matter and emphasis; everything else is text. Never throws on any text.
class MarkdownParser {
 public:
  // One text cut into sections at its headings and rules, after a leading front-matter block.
  // `fileName` is the last fallback title.
  static std::vector<ParsedSection> parseFile(const QString& text, const QString& fileName);
  // One section per file, in order; a file whose name looks like a chapter's is proposed as one.
  static std::vector<ParsedSection> parseFiles(const std::vector<MarkdownFile>& files);
  // parseFile and parseFiles with what could not be imported: pictures (their markup stays as text)
  // and tables (kept as their lines), outside code.
  static MarkdownImport readFile(const QString& text, const QString& fileName);
  static MarkdownImport readFiles(const std::vector<MarkdownFile>& files);
  static ImportFindings findingsOf(const QString& text);
  // A section's text cut into scene texts at horizontal rules; never empty.
  static QStringList splitOnHr(const QString& text);
  // Markdown as a JSON list of Delta inserts (paragraphs, lines, bold, italic, strike) ending with "\n".
  static QString toQuillDelta(const QString& markdown);
  // The text with every markup character (* _ ~ ` > # [ ] ( )) removed.
  static QString stripMarkup(QStringView text);
};

}  // namespace qv
