#pragma once

// The Import / Export section of the home page: a header and seven cards, three imports and four
// exports, each opening its dialog without waiting for it.

#include "platform/state/shared_ref.h"

#include <QColor>
#include <QFrame>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace qv {

class HighlightFade;

// One card: an icon tile, the title, the description and the action label with an arrow, all in the
// accent; a hovered card gets an accent border and shadow.
class ImportExportCard : public QFrame {
 public:
  ImportExportCard(const QString& icon, const QString& title, const QString& description, QColor accent,
                   const QString& actionLabel, std::function<void()> onTap, QWidget* parent = nullptr);

  QString title() const { return m_title; }
  // How far the hover look has come: 0 plain, 1 hovered.
  void setHighlight(double strength);
  void tap() { m_onTap(); }

  std::function<void(bool)> onHover;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_title;
  QColor m_accent;
  std::function<void()> m_onTap;
  double m_highlight = 0;
};

class ImportExportSection : public QWidget {
  Q_OBJECT
 public:
  // `helpButton` opens the help topic "import_export"; the section places it in its header and owns it.
  ImportExportSection(state::SharedRef ref, QWidget* helpButton, QWidget* parent = nullptr);

  const std::vector<ImportExportCard*>& cards() const { return m_cards; }
  // The index of the hovered card, or -1.
  int hovered() const { return m_hovered; }
  HighlightFade* hoverFade() const { return m_fade; }
  // The side margin in use: narrower below 600 pixels.
  int sideMargin() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void addCard(QLayout* flow, const QString& icon, const QString& title, const QString& description, QColor accent,
               const QString& actionLabel, std::function<void()> onTap);
  void setHovered(int index, bool on);

  state::SharedRef m_ref;
  QWidget* m_page;
  std::vector<ImportExportCard*> m_cards;
  HighlightFade* m_fade;
  int m_hovered = -1;
};

}  // namespace qv
