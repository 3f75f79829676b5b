#pragma once

// A card of a home section's landing (the Import / Export formats, the AI tools): an icon tile, the
// title, the description and an action line with an arrow, all keyed to an accent. Hovered it takes
// the accent's border and soft shadow; offline (for cards that need the network) it lies flat, shows
// a grey "Offline" badge and a grey footer in place of its action, and ignores taps.

#include <QColor>
#include <QFrame>

#include <functional>
#include <memory>

class QLabel;

namespace qv {

namespace state {
class Ref;
}

class SectionCard : public QFrame {
 public:
  struct Look {
    int width = 300;       // the card itself, without the room for its shadow
    int tileSize = 44;     // the square icon tile
    int iconSize = 24;
    bool whiteWhenLifted = false;  // the face turns white while hovered
  };
  static constexpr int kShadow = 6;  // room around a card for its hover shadow

  SectionCard(std::shared_ptr<state::Ref> ref, const QString& icon, const QString& title, const QString& description,
              QColor accent, const QString& actionLabel, std::function<void()> onTap, Look look,
              QWidget* parent = nullptr);

  QString title() const { return m_title; }
  // How far the hover look has come: 0 plain, 1 hovered.
  void setHighlight(double strength);
  double highlight() const { return m_highlight; }
  void tap();

  void setOffline(bool offline, const QString& offlineFooter = {});
  bool isOffline() const { return m_offline; }
  QString footerText() const;
  bool badgeShown() const;

  std::function<void(bool)> onHover;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void styleFooter();

  std::shared_ptr<state::Ref> m_ref;
  QString m_title;
  QColor m_accent;
  QString m_actionLabel;
  std::function<void()> m_onTap;
  Look m_look;
  bool m_offline = false;
  double m_highlight = 0;
  QWidget* m_badge = nullptr;
  QLabel* m_footer = nullptr;
};

}  // namespace qv
