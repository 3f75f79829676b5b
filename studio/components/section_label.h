#pragma once

// The label over a part of a page: its text in upper case (small, heavy, letter-spaced, faint), a
// faint rule filling the width and, when given, a button at the right end.

#include <QString>

class QWidget;

namespace qv {

struct Theme;

QWidget* makeSectionLabel(const Theme& theme, const QString& text, QWidget* parent, QWidget* trailing = nullptr);

}  // namespace qv
