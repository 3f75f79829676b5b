#pragma once

#include "export/screenplay/fdx_codec.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace qv {

// The labels the import review offers for each element kind, in the kinds' menu order.
QString fdxResolveLabel(ScriptElementType type);

// What the Final Draft import review knows and decides, apart from its widgets: the file read for the
// preview, the author's choice for each unknown style, and the import's progress.
class FdxImportReviewState {
 public:
  // Reads the file at once; a file that cannot be read leaves a parse error and nothing to import.
  explicit FdxImportReviewState(const QString& xml);

  const std::optional<QString>& parseError() const { return m_parseError; }
  // "42 script blocks / 1 unresolved import style"; empty with a parse error.
  QString summary() const;
  const std::vector<FdxUnresolvedParagraph>& unresolved() const { return m_unresolved; }

  // Choices are kept per block id: rows that share an id share one choice.
  void resolve(std::size_t row, ScriptElementType type);
  std::optional<ScriptElementType> resolutionFor(std::size_t row) const;
  const std::map<QString, QString>& resolutions() const { return m_resolutions; }

  // No parse error, no import running, and every unknown style has a choice.
  bool canImport() const;
  bool importing() const { return m_importing; }
  const std::optional<QString>& importError() const { return m_importError; }

  // Marks the import as running and returns the choices to send: a copy later picks do not change.
  std::map<QString, QString> beginImport();
  void importFailed(const QString& error);
  void importEnded() { m_importing = false; }

 private:
  std::optional<ScriptDocument> m_document;
  std::vector<FdxUnresolvedParagraph> m_unresolved;
  std::optional<QString> m_parseError;
  std::map<QString, QString> m_resolutions;  // block id -> element kind name
  bool m_importing = false;
  std::optional<QString> m_importError;
};

}  // namespace qv
