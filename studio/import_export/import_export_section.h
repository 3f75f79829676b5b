#pragma once

// The Import / Export section of the home page: a header and seven cards, three imports and four
// exports, each opening its dialog without waiting for it.

#include "platform/state/shared_ref.h"
#include "studio/components/section_card.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace qv {

class HighlightFade;

// One card: an icon tile, the title, the description and the action label with an arrow, all in the
// accent; a hovered card gets an accent border and shadow.
using ImportExportCard = SectionCard;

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
