/*
 * Builds a screenplay of fixed content, the same on each call. script() appends blocks in reading
 * order through one lambda that numbers them, and takes their text from sentence(), whose seed
 * varies the wording from scene to scene. A scene comes to 13 blocks, so the first holds ids b0 to
 * b12.
 */
#pragma once

// A 120-page script for the screenplay benchmarks: 150 scenes of a heading, action and three short
// exchanges, 1,950 elements.

#include "export/screenplay/script_document.h"

namespace qv::bench {

// Steps of 7 through 16 words reach each word once before repeating: sentence(3, 0) gives "the
// Oswin and."
inline QString sentence(int words, int seed) {
  static const char* pool[] = {"the", "lantern", "swings", "over", "wet", "cobbles", "while", "Oswin", "counts",
                               "coins", "beneath", "a", "crooked", "awning", "and", "waits"};
  QString text;
  for (int i = 0; i < words; ++i) {
    if (i) text += u' ';
    text += QString::fromLatin1(pool[(seed + i * 7) % 16]);
  }
  return text + u'.';
}

inline ScriptDocument script() {
  using T = ScriptElementType;
  std::vector<ScriptBlock> blocks;
  int n = 0;
  const auto add = [&](T type, QString text) { blocks.emplace_back(QStringLiteral("b%1").arg(n++), type, text); };
  for (int scene = 0; scene < 150; ++scene) {
    add(T::sceneHeading, QStringLiteral("INT. CLOCK TOWER %1 - NIGHT").arg(scene));
    add(T::action, sentence(38, scene));
    for (int exchange = 0; exchange < 3; ++exchange) {
      add(T::character, exchange % 2 ? QStringLiteral("IDA") : QStringLiteral("OSWIN"));
      // Only the middle exchange has one, and it must stand between the speaker's name and the
      // speech.
      if (exchange == 1) add(T::parenthetical, QStringLiteral("(under her breath)"));
      add(T::dialogue, sentence(22 + exchange * 5, scene + exchange));
      add(T::action, sentence(16, scene * 3 + exchange));
    }
    add(T::transition, QStringLiteral("CUT TO:"));
  }
  return ScriptDocument(ScriptFormatProfile::screen, std::move(blocks));
}

}  // namespace qv::bench
