#pragma once
// Scripts written out in the screenplay tests: blocks by id, type and text, and the ids an editor shows.

#include "export/screenplay/script_document.h"
#include "platform/json/json.h"
#include "studio/screenplay/script_editor_controller.h"

#include <QStringList>

#include <vector>

namespace qv::test {

inline ScriptBlock el(const char* id, ScriptElementType type, const QString& text, const char* metadata = "{}") {
  return ScriptBlock(QString::fromUtf8(id), type, text, parseJson(metadata));
}

inline ScriptDocument scriptOf(std::vector<ScriptBlock> blocks) {
  return ScriptDocument(ScriptFormatProfile::screen, std::move(blocks));
}

inline QStringList idsOf(const ScriptDocument& document) {
  QStringList ids;
  for (const ScriptBlock& block : document.blocks()) ids << block.id();
  return ids;
}

inline QStringList idsOf(const ScriptEditorController& c) { return idsOf(c.document()); }

// `count` words of four letters, one space apart.
inline QString words(int count) {
  QStringList all;
  for (int i = 0; i < count; ++i) all << QStringLiteral("tide");
  return all.join(u' ');
}

}  // namespace qv::test
