#pragma once

// What the tool screens of the Tools section share: the header with its back arrow, the failure text
// an author reads, and small label helpers.

#include <QColor>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;
class QToolButton;
class QWidget;

namespace qv {

struct Theme;

class Timestamp;

// The text of a failed tool run: a server's answer as it stands; the studio's own failures (a local
// model's error, an unreadable reply) read "Exception: " and the message.
QString toolFailureText(const std::exception_ptr& error);

// A row with a back arrow running `onBack` and `title` in the heading font; the caller adds the rest.
QHBoxLayout* toolHeader(const Theme& theme, QWidget* parent, const QString& title, std::function<void()> onBack, QToolButton** backButton = nullptr);

// A label that shows its text as plain text (model and author texts never read as markup).
QLabel* plainLabel(const QString& text, QWidget* parent, bool wrap = true);
// A thin divider line between panes (vertical) or above a body (horizontal).
QWidget* toolDivider(const Theme& theme, Qt::Orientation orientation, QWidget* parent);
// A flat text button that runs `onClick`.
QPushButton* flatButton(const QString& text, QWidget* parent, std::function<void()> onClick);
// A small spinner-like busy indicator.
QWidget* busyIndicator(QWidget* parent, int size = 28);
// Empties a layout that a view rebuilds: its widgets are hidden at once and deleted once control
// has returned to the event loop (one of them may be the button whose click asked for the rebuild).
void clearLayout(QLayout* layout);
// A selectable chip, filled with `fill` (darkened where white text on it would be faint) while checked.
QPushButton* toolChip(const Theme& theme, const QString& text, QWidget* parent, const QColor& fill);
// A block centred in a view's body: the busy indicator (for an empty `icon`) or the icon, each line,
// then `action` when given, with room above and below.
void addCentredMessage(QVBoxLayout* column, QWidget* parent, const QString& icon, const QColor& iconColor,
                       const QStringList& lines, QWidget* action = nullptr);
// A result or history tile whose action buttons show while the pointer is over it or the keyboard
// is in it, and always when pinned (a saved name, a narrow window).
class HoverTile : public QFrame {
 public:
  HoverTile(const QString& name, bool pinned, QWidget* parent);
  QWidget* actions() const { return m_actions; }
  void addAction(QWidget* button);
  // Called with true while the tile is lifted (pointer or focus in it), false when it settles.
  std::function<void(bool)> onLifted;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  bool m_pinned;
  QWidget* m_actions = nullptr;
};

// An icon button with a tooltip (also its accessible name).
QToolButton* toolIconButton(const QString& icon, const QString& tip, QWidget* parent, const QColor& color);

// "MMM d, yyyy · h:mm AM" in local time for a history entry; "" without a time.
QString toolHistoryTime(const std::optional<Timestamp>& at);

// The two panes of a generator screen on `screen`: `controls` on the left, a divider, and a
// scrolling body on the right whose widget (named `bodyName`, with a column layout) is returned.
QWidget* toolPanes(const Theme& theme, QWidget* screen, QWidget* controls, QWidget** divider, const QString& bodyName);
// Lays the panes out: side by side with the controls `controlsWidth` wide, or on a narrow window
// one of them filling it (the controls while `showControls`).
void layoutToolPanes(QWidget* controls, QWidget* divider, QWidget* body, bool narrow, bool showControls, int controlsWidth);

// Small capitals caption ("FOCUS AREAS").
QLabel* captionLabel(const Theme& theme, const QString& text, QWidget* parent);

}  // namespace qv
