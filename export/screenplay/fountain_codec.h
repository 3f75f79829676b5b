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
  // transition, "." heading), and an empty line inside a speech is written as two spaces. Transitions are
  // written as they stand, each line of a lyric after "~". Metadata the markup carries is written back: notes ("[[ ]]"), a heading's
  // scene number ("#12#") and synopsis ("="), the dual-dialogue mark ("^") and the outline a read kept.
  static QString encode(const ScriptDocument& document, const QString& title);
  // The same opened by the whole title page: its fields and every other entry it keeps; the page's
  // title, when it has one, stands for `title`.
  static QString encode(const ScriptDocument& document, const QString& title, const ScreenplayTitlePageData& page);
  // Never fails: every line lands in some block or is skipped. Always a screenplay. Boneyard and the
  // title page are skipped; transitions keep their text as written ("CUT TO:"). Notes ("notes", also
  // across lines), synopses under a heading ("synopsis"), scene numbers ("sceneNumber") and
  // dual-dialogue marks ("dualDialogue") become block metadata; sections, page breaks and other
  // synopses, which the studio has no element for, are kept as written in the next block's
  // "fountainOutline" list (the last block's "fountainOutlineAfter" at the end). Blocks without an id
  // comment get "1", "2", … skipping the ids the comments give, so no id appears twice.
  static ScriptDocument decode(const QString& text);
  // The title page that opens the text, if any: "Title", "Credit", "Author" or "Authors" (the
  // authors), "Contact", "Draft date" and "Revision", each with its indented continuation lines joined
  // by line feeds and emphasis marks around the whole value removed; every other key goes, as written
  // and in file order, into `otherFields`.
  static ScreenplayTitlePageData decodeTitlePage(const QString& text);

  // INT, EXT, EST, INT./EXT or I/E at the start, in any case, followed by an optional "." and the end of a
  // word (ASCII word characters): "INT. HOUSE", "i/e car", not "INTERIOR". `line` is already trimmed.
  static bool isSceneHeading(QStringView line);
};

}  // namespace qv
