#pragma once

// The "PAGES" column of the picture-book studio: one tile a spread, in order, each with a miniature
// of its first three pages (illustrations with their crop, text blocks as bars in their colour), the
// spread's number and page count; the selected spread's tile is marked, a click selects a spread,
// and "Add spread" adds a one-page spread. Tiles are kept between updates, so an edit repaints them.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/picture_book_spread.h"
#endif
#include "platform/core/uuid.h"

#include <QColor>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qv {

class IllustrationImages;
namespace state {
class Ref;
}

class SpreadThumbnailRail : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const PictureBookSpread&)> onSelectSpread;
    std::function<void()> onAddSpread;
  };

  SpreadThumbnailRail(std::shared_ptr<state::Ref> ref, IllustrationImages* images, Callbacks callbacks,
                      QWidget* parent = nullptr);
  ~SpreadThumbnailRail() override;

  void setContent(std::vector<PictureBookSpread> spreads, std::optional<Uuid> selectedSpread,
                  QHash<QString, IllustrationAsset> assets);

  // The page count a tile names: the page list's length, or without a list 2 for "facing" and 1
  // otherwise.
  static int pageCount(const PictureBookSpread& spread);
  // "1 page", "n pages".
  static QString pagesText(int count);
  // A colour only for "#" and six hexadecimal digits.
  static std::optional<QColor> _thumbnailColor(const std::optional<QString>& text);

  // The tile of the spread at `index`, keyed "spread-" and the index.
  QWidget* tile(int index) const;
  int tileCount() const { return int(m_tiles.size()); }

 private:
  class Tile;
  std::shared_ptr<state::Ref> m_ref;
  IllustrationImages* m_images;
  Callbacks m_callbacks;
  QVBoxLayout* m_list = nullptr;
  std::vector<Tile*> m_tiles;
  std::vector<PictureBookSpread> m_spreads;
  QHash<QString, IllustrationAsset> m_assets;
};

}  // namespace qv
