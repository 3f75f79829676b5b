#pragma once

#include "export/screenplay/screenplay_title_page_data.h"
#include "export/screenplay/script_document.h"

#include <QString>
#include <QStringView>

namespace qv {

// Fountain plain text to and from a script. Pure and synchronous: files, encodings and the server import
// belong to the callers. Every block is written after a comment line "/* @quorvanta:<id> */", so a script
// exported and read back keeps its block ids.
class FountainCodec {
 public:
  // The Fountain text, ending in exactly one line feed. A non-blank title opens it with a "Title:" line.
  // A line another reader would take for a different element is forced ("!" action, "@" cue, ">"
  // transition, "." heading), and an empty line inside a speech is written as two spaces.
  static QString encode(const ScriptDocument& document, const QString& title);
  // Never fails: every line lands in some block or is skipped. Always a screenplay. Boneyard, sections,
  // page breaks and the title page are skipped; notes ("notes"), synopses under a heading ("synopsis"),
  // scene numbers ("sceneNumber") and dual-dialogue marks ("dualDialogue") become block metadata. Blocks
  // without an id comment get "1", "2", … skipping the ids the comments give, so no id appears twice.
  static ScriptDocument decode(const QString& text);
  // The title page that opens the text, if any: "Title", "Credit" (with "Author"/"Authors" on the lines
  // after it), "Contact", "Draft date" and "Revision", each with its indented continuation lines joined
  // by line feeds and emphasis marks around the whole value removed. Other keys are left out.
  static ScreenplayTitlePageData decodeTitlePage(const QString& text);

  // INT, EXT, EST, INT./EXT or I/E at the start, in any case, followed by an optional "." and the end of a
  // word (ASCII word characters): "INT. HOUSE", "i/e car", not "INTERIOR". `line` is already trimmed.
  static bool isSceneHeading(QStringView line);
};

}  // namespace qv
