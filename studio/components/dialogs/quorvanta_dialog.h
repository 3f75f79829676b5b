#pragma once

#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/theme/theme.h"

#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qv {

namespace state {
class Ref;
}  // namespace state

// The one frame of the studio's dialogs: a card with a title and a close button, a scrolling body and
// an optional row of actions at the right end.
class QuorvantaDialog : public OverlayDialog {
  Q_OBJECT
 public:
  // `actions` absent means no action row. `width` is the preferred card width in logical pixels. The
  // card paints in the theme `ref` serves at each paint.
  QuorvantaDialog(state::Ref& ref, QString title, QWidget* content,
                  std::optional<std::vector<QWidget*>> actions = std::nullopt, int width = 450,
                  QWidget* parent = nullptr);
  // The same card painted in `theme` as it is now, for an opener that holds no Ref.
  QuorvantaDialog(const Theme& theme, QString title, QWidget* content,
                  std::optional<std::vector<QWidget*>> actions = std::nullopt, int width = 450,
                  QWidget* parent = nullptr);

  // A filled primary button, or a text button when not primary; without onPressed it is disabled.
  // A loading primary button shows a progress ring instead of its label and ignores clicks.
  static QPushButton* actionButton(const QString& label, std::function<void()> onPressed = {},
                                   bool isPrimary = true, bool isLoading = false);

  // Gives a text field the theme's field look, whatever local style a dialog body sets, plus the
  // label (as its accessible name and placeholder unless a hint is given) and an optional icon. The
  // look follows the theme `ref` serves whenever the application restyles.
  static void inputDecoration(state::Ref& ref, QLineEdit* field, const QString& label, const QString& hintText = {},
                              const QIcon& prefixIcon = {});
  // The same look in `theme` as it is now, for a caller that holds no Ref.
  static void inputDecoration(const Theme& theme, QLineEdit* field, const QString& label,
                              const QString& hintText = {}, const QIcon& prefixIcon = {});

  // A small picture before the title; none by default.
  void setTitleIcon(const QPixmap& icon);

  void fitTo(const QSize& window) override;

  // The theme the card paints in now.
  const Theme& theme() const;

  QWidget* content() const { return m_content; }
  QScrollArea* bodyArea() const { return m_body; }
  QToolButton* closeButton() const { return m_close; }
  QWidget* card() const { return m_card; }
  bool hasActions() const { return m_actionsRow != nullptr; }
  // The row of actions (the stretch first), for a dialog that makes its buttons after the frame.
  QWidget* actionsRow() const { return m_actionsRow; }

 private:
  QuorvantaDialog(std::shared_ptr<state::Ref> ref, const Theme& fixedTheme, QString title, QWidget* content,
                  std::optional<std::vector<QWidget*>> actions, int width, QWidget* parent);

  std::shared_ptr<state::Ref> m_ref;
  Theme m_fixedTheme;  // painted in while there is no Ref
  int m_preferredWidth;
  QWidget* m_card;
  QLabel* m_titleIcon;
  QLabel* m_title;
  QToolButton* m_close;
  QScrollArea* m_body;
  QWidget* m_content;
  QWidget* m_actionsRow = nullptr;
};

}  // namespace qv
