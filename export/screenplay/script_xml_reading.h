#pragma once

#include <QString>

class QXmlStreamReader;

namespace qv {

// Element nesting deeper than this is refused: no script needs it, and readers that keep one entry per
// open element would otherwise grow with a hostile file.
inline constexpr int kMaxScriptXmlDepth = 512;

// Counts open elements while a script file is streamed; enter() throws FormatError past the limit.
class ScriptXmlDepth {
 public:
  void enter(const QXmlStreamReader& reader);
  void leave() { --m_depth; }

 private:
  int m_depth = 0;
};

// Throws FormatError with the reader's message and position when it stopped on an error. External
// entities are never resolved (the reader has no resolver); a reference to one adds no text.
void throwIfScriptXmlError(const QXmlStreamReader& reader);

}  // namespace qv
