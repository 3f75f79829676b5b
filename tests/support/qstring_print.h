#pragma once

#include <QString>

#include <ostream>

// GoogleTest failures show QString values as their text instead of as bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
