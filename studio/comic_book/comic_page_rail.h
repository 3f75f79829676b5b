#pragma once

// The strip at the left of the comic studio listing the book's spreads in their order: the selected
// one highlighted, a click selecting, a drag reordering, and "Add spread" below. It keeps no state:
// every change goes to the studio through its callbacks.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/comic_book_spread.h"
#endif
#include "platform/core/uuid.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace qv {

namespace state {
class Ref;
}

class HighlightFade;
class ReorderColumn;

class ComicPageRail : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHighlightMs = 120;

  struct Callbacks {
    std::function<void(const ComicBookSpread&)> onSelectSpread;
    std::function<void()> onAddSpread;
    std::function<void(std::vector<ComicBookSpread>)> onReorder;
  };

  ComicPageRail(std::shared_ptr<state::Ref> ref, Callbacks callbacks, QWidget* parent = nullptr);

  void setSpreads(const std::vector<ComicBookSpread>& spreads, std::optional<Uuid> selectedSpreadId);

  // The spreads in ascending sortOrder with the one at `from` moved to `to`, renumbered from 0.
  static std::vector<ComicBookSpread> reordered(const std::vector<ComicBookSpread>& spreads, int from, int to);

  ReorderColumn* tiles() const { return m_tiles; }
  QPushButton* addButton() const { return m_add; }
  // The position of the highlighted tile; none when no spread is selected.
  std::optional<int> highlightedTile() const { return m_highlighted; }
  HighlightFade* fade() const { return m_fade; }

 private:
  std::shared_ptr<state::Ref> m_ref;
  Callbacks m_callbacks;
  std::vector<ComicBookSpread> m_sorted;
  std::optional<int> m_highlighted;
  QString m_key;
  ReorderColumn* m_tiles = nullptr;
  QPushButton* m_add = nullptr;
  HighlightFade* m_fade = nullptr;
};

}  // namespace qv
