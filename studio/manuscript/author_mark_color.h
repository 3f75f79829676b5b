#pragma once

class QColor;
class QString;

namespace qv {

// The colour of an author's tracked-change marks: one of six, the same for the same name every time
// (the first for an unnamed author).
QColor authorMarkColor(const QString& author);

}  // namespace qv
