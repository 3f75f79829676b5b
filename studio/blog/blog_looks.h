#pragma once

// The looks the blog page and the post editor share: the status chip of a post and a button that
// shows a small ring in place of its label while its work runs.

#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace qv {

struct Theme;

// "Published" in green or "Draft" in orange.
void styleBlogStatusChip(QLabel* chip, bool published);
// The label, or while busy the ring (a child of the button) centred in its place.
void showButtonBusy(QPushButton* button, QWidget* ring, const QString& label, bool busy);

// A button drawn as an outline in the primary colour (Publish, Buy).
void styleOutlinedButton(const Theme& theme, QPushButton* button);
// A text area of a few lines in the look of the studio's single-line fields.
void styleTextArea(const Theme& theme, QPlainTextEdit* area);

}  // namespace qv
