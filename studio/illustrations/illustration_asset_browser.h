#pragma once

// A project's illustration library as a panel: a heading row with the upload button (and the AI
// generation buttons when the host offers them), the host's message, and the illustrations newest
// first in two columns of tiles, each with its picture, file name and size, and buttons for its alt
// text and its removal; a click elsewhere on a tile places the illustration. Every action is the
// host's; the browser keeps nothing but what it was last shown.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qv {

namespace state {
class Ref;
}

class BusyRing;
class IllustrationImages;

class IllustrationAssetBrowser : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void()> onUpload;
    std::function<void(const IllustrationAsset&)> onInsert;
    std::function<void(const IllustrationAsset&)> onDelete;
    std::function<void(const IllustrationAsset&)> onEditAltText;
    // The three generation actions: a button only for each one given.
    std::function<void()> onGenerate{};
    std::function<void()> onIllustrateThisPage{};
    std::function<void()> onGenerateAllPages{};
  };

  static constexpr int kColumns = 2;
  static constexpr int kSpacing = 10;
  static constexpr double kTileAspect = 0.78;  // width ÷ height

  IllustrationAssetBrowser(std::shared_ptr<state::Ref> ref, IllustrationImages* images, Callbacks callbacks,
                           QWidget* parent = nullptr);
  ~IllustrationAssetBrowser() override;

  void setContent(std::vector<IllustrationAsset> assets, bool uploading, std::optional<QString> message);

  // The heading row's buttons in their order, by tooltip.
  std::vector<QToolButton*> headingButtons() const;
  QToolButton* uploadButton() const { return m_upload; }
  BusyRing* uploadRing() const { return m_ring; }
  // The empty library's own upload button; hidden while there are illustrations.
  QPushButton* emptyUploadButton() const { return m_emptyUpload; }
  // The tiles, newest first.
  std::vector<QWidget*> tiles() const;
  const std::vector<IllustrationAsset>& shown() const { return m_assets; }

 private:
  class Grid;
  class Tile;
  QToolButton* headingButton(const QString& tooltip, const QString& icon, std::function<void()> run);

  std::shared_ptr<state::Ref> m_ref;
  IllustrationImages* m_images;
  Callbacks m_callbacks;
  std::vector<IllustrationAsset> m_assets;
  QString m_signature;
  QWidget* m_heading = nullptr;
  QToolButton* m_upload = nullptr;
  BusyRing* m_ring = nullptr;
  QLabel* m_message = nullptr;
  QStackedWidget* m_pages = nullptr;
  QPushButton* m_emptyUpload = nullptr;
  Grid* m_grid = nullptr;
  std::vector<QToolButton*> m_headingButtons;
};

}  // namespace qv
