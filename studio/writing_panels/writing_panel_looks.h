#pragma once

// The looks the writing panels share: the card, the highlighted card, the small upper-case section
// label and the panel header with its close button.

#include <QFrame>
#include <QLabel>
#include <QString>

#include <functional>

class QToolButton;

namespace qv {

struct Theme;

// Rounded card (radius 18) on interfaceSecondary with a faint light border.
void _cardDecoration(const Theme& theme, QFrame* card);
// The same card with an accent border and glow, for the card that has the attention.
void _highlightedCardDecoration(const Theme& theme, QFrame* card);
// Part way between the two while the attention moves: 0 is the plain card, 1 the highlighted one.
void _cardDecorationBetween(const Theme& theme, QFrame* card, double highlight);

// A small, bold, dimmed heading in upper case.
class SectionLabel : public QLabel {
 public:
  SectionLabel(const Theme& theme, const QString& text, QWidget* parent = nullptr);
};

// A 58-high bar: the title in the primary colour and a "Close" button with a right chevron.
class PanelHeader : public QFrame {
 public:
  PanelHeader(const Theme& theme, const QString& title, std::function<void()> onClose, QWidget* parent = nullptr);
  QLabel* title() const { return m_title; }
  QToolButton* closeButton() const { return m_close; }

 private:
  QLabel* m_title;
  QToolButton* m_close;
};

// A label for text that comes from the author or the server: never read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& objectName = {});
// The same with a style sheet of its own (none when empty).
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& objectName, const QString& styleSheet);

}  // namespace qv
