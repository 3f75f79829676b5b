#pragma once

// The PDF writers' fonts: one cache for the whole process, from file name to parsed font. A file is
// asked of the loader only the first time some export needs it; entries are never removed, so later
// exports (and other threads) share them. A load that fails is not kept: the next export asks again.

#include "export/pdf/pdf_font.h"

#include <QString>

#include <memory>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class FontBytesLoader;

class PdfFontCache {
 public:
  // The font of `fileName`, loaded through `loader` unless an earlier call already did (or is doing
  // it: a second caller waits for the first load). Throws the loader's error, or Error when the bytes
  // are no font. Called on the thread that runs the caller's event loop; the fonts it returns may be
  // used on any thread.
  static QCoro::Task<std::shared_ptr<const PdfFont>> font(std::shared_ptr<FontBytesLoader> loader, QString fileName);
  // A system font (as fontconfig ranks them for the character) whose file draws `code`, loaded and kept
  // like the others under its file name; none when no installed font has it or none could be read.
  static QCoro::Task<std::shared_ptr<const PdfFont>> systemFontFor(char32_t code);
};

}  // namespace qv
