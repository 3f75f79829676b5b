#pragma once

// The looks the backup views share: the colours that carry a meaning and the small-caps labels.

#include <QColor>
#include <QString>

class QLabel;
class QLayout;
class QWidget;

namespace qv {

struct Theme;

inline QColor backupErrorColor() { return QColor::fromRgba(0xFF8A4A4A); }
inline QColor backupSuccessColor() { return QColor::fromRgba(0xFF5C8A64); }
inline QColor backupMutedColor() { return QColor::fromRgba(0xFF9698B4); }
inline QColor backupLineColor() { return QColor::fromRgba(0xFFE4D9C8); }

// A section or field label: its text in capitals, small and bold, in the palette's soft ink at 60 %.
QLabel* backupSectionLabel(const Theme& theme, const QString& text, QWidget* parent = nullptr);
// Plain text (never read as markup) in `color`, wrapping unless told.
QLabel* backupPlainLabel(const QString& text, const QColor& color, QWidget* parent = nullptr, bool wrap = true);
// A one-pixel line in the line colour.
QWidget* backupDivider();
// Empties a layout a view renders again: its widgets are hidden at once and deleted once control is
// back in the event loop (one may hold the button whose click asked for the render).
void clearBackupLayout(QLayout* layout);
// Sets a label's text colour.
void setBackupTextColor(QWidget* widget, const QColor& color);
// The widget's font at `factor` of its size, whether the size is set in points or in pixels.
void scaleBackupFont(QWidget* widget, double factor);

}  // namespace qv
