#pragma once

#include <QString>
#include <QStringView>

namespace qv {

// What a JSON string writer does with half of a surrogate pair standing alone, which has no UTF-8
// form: write U+FFFD in its place (one unit for one, so offsets into the text stay where they were),
// or write it as a \uXXXX escape (so two texts that differ only there still differ).
enum class LoneSurrogate { replace, escape };

// Appends `text` to `out` as a JSON string literal, quotes included: the quote, the backslash and
// control characters escaped, everything else (surrogate pairs too) as it stands.
void appendJsonString(QString& out, QStringView text, LoneSurrogate lone);

}  // namespace qv
