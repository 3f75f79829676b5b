/*
 * Parses a Final Draft file once for review, then tracks the choices made for its unknown styles
 * and whether an import may start or is running. Choices are stored by block id while callers
 * speak in rows, so a row is first turned into its id. beginImport() locks the state until
 * importFailed() or importEnded() releases it.
 */
#include "studio/import_export/fdx_import_review_state.h"

#include "platform/async/user_action.h"

#include <set>

namespace qv {

QString fdxResolveLabel(ScriptElementType type) {
  switch (type) {
    case ScriptElementType::sceneHeading: return QStringLiteral("Scene Heading");
    case ScriptElementType::action: return QStringLiteral("Action");
    case ScriptElementType::character: return QStringLiteral("Character");
    case ScriptElementType::dialogue: return QStringLiteral("Dialogue");
    case ScriptElementType::parenthetical: return QStringLiteral("Parenthetical");
    case ScriptElementType::transition: return QStringLiteral("Transition");
    case ScriptElementType::shot: return QStringLiteral("Shot");
    case ScriptElementType::centeredText: return QStringLiteral("Centered Text");
    case ScriptElementType::act: return QStringLiteral("Act");
    case ScriptElementType::scene: return QStringLiteral("Scene");
    case ScriptElementType::stageDirection: return QStringLiteral("Stage Direction");
    case ScriptElementType::songLyric: return QStringLiteral("Song / Lyric");
  }
  return {};
}

FdxImportReviewState::FdxImportReviewState(const QString& xml) {
  try {
    FdxImportReview review = FdxCodec::decodeWithReview(xml);
    m_document = std::move(review.document);
    m_unresolved = std::move(review.unresolved);
  } catch (...) {
    // Nothing is assigned when decoding throws, so the document stays empty, summary() returns an
    // empty text and canImport() stays false.
    m_parseError = userFailureText(QStringLiteral("Could not read this FDX file: "), std::current_exception());
  }
}

QString FdxImportReviewState::summary() const {
  if (!m_document) return {};
  // Counts the rows as read, not the choices still to make, so the number does not fall as styles
  // are resolved; 1 gives "style", 0 or 2 "styles".
  const std::size_t open = m_unresolved.size();
  return QStringLiteral("%1 script blocks / %2 unresolved import style%3")
      .arg(m_document->blocks().size())
      .arg(open)
      .arg(open == 1 ? QString() : QStringLiteral("s"));
}

void FdxImportReviewState::resolve(std::size_t row, ScriptElementType type) {
  if (row >= m_unresolved.size()) return;
  m_resolutions[m_unresolved[row].blockId] = scriptElementTypeName(type);
}

std::optional<ScriptElementType> FdxImportReviewState::resolutionFor(std::size_t row) const {
  if (row >= m_unresolved.size()) return std::nullopt;
  const auto found = m_resolutions.find(m_unresolved[row].blockId);
  if (found == m_resolutions.end()) return std::nullopt;
  return scriptElementTypeFromName(found->second);
}

bool FdxImportReviewState::canImport() const {
  if (m_parseError || m_importing) return false;
  // Counted over distinct block ids: two rows sharing an id need one choice, not two.
  std::set<QString> ids;
  for (const FdxUnresolvedParagraph& p : m_unresolved) ids.insert(p.blockId);
  // Rows with ids a, a and b need choices for a and b; with no unresolved rows the loop is empty
  // and the import may start.
  for (const QString& id : ids) {
    if (!m_resolutions.contains(id)) return false;
  }
  return true;
}

std::map<QString, QString> FdxImportReviewState::beginImport() {
  m_importing = true;
  // A new attempt clears the last failure, so the old message is not shown while it runs.
  m_importError.reset();
  return m_resolutions;
}

void FdxImportReviewState::importFailed(const QString& error) {
  m_importError = QStringLiteral("Import failed: ") + error;
  m_importing = false;
}

}  // namespace qv
