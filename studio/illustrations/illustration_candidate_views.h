#pragma once

// The two views that show generated pictures: the grid of candidates of the single-page generation
// dialog, and one page's card in the batch dialog. Neither keeps state of its own: the dialogs
// hand them what to show and get the author's actions back.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif
#include "studio/illustrations/batch_illustration_page.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qv {

namespace state {
class Ref;
}

class BusyRing;
class IllustrationImages;
class IllustrationThumbnail;

class CandidateGrid : public QWidget {
 public:
  static constexpr int kMaxTileWidth = 220;
  static constexpr int kSpacing = 12;
  static constexpr double kWidthToHeight = 0.8;

  struct Callbacks {
    std::function<void(const IllustrationAsset&)> onApprove;
    std::function<void(const IllustrationAsset&)> onVariant;
    std::function<void(const IllustrationAsset&)> onReject;
    std::function<void()> onStartOver;
  };

  CandidateGrid(std::shared_ptr<state::Ref> ref, IllustrationImages* images, Callbacks callbacks, QWidget* parent = nullptr);

  void setContent(std::vector<IllustrationAsset> candidates, bool busy);

  // The columns and the tile size for a grid `width` wide.
  static int columnsFor(int width);
  static QSize tileSizeFor(int width);

  BusyRing* ring() const { return m_ring; }
  QPushButton* startOverButton() const { return m_startOver; }
  // The tiles in candidate order; each holds its picture and the three buttons.
  std::vector<QWidget*> tiles() const { return m_tiles; }
  static QToolButton* tileButton(QWidget* tile, const QString& tooltip);
  static IllustrationThumbnail* tilePicture(QWidget* tile);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeTiles();

  std::shared_ptr<state::Ref> m_ref;
  QPointer<IllustrationImages> m_images;
  Callbacks m_callbacks;
  std::vector<IllustrationAsset> m_candidates;
  BusyRing* m_ring;
  QPushButton* m_startOver;
  QScrollArea* m_scroll;
  QWidget* m_sheet;
  std::vector<QWidget*> m_tiles;
};

class PageRow : public QFrame {
 public:
  static constexpr QSize kThumbnailSize{88, 66};

  struct Callbacks {
    // Every edit of the scene description, with its text.
    std::function<void(const QString&)> onChanged;
    std::function<void()> onGenerate;
    std::function<void()> onApprove;
    std::function<void()> onReject;
  };
  struct State {
    bool busy = false;
    std::optional<IllustrationAsset> candidate{};
    std::optional<IllustrationAsset> placed{};
    bool rejected = false;
    std::optional<QString> error{};
  };

  PageRow(std::shared_ptr<state::Ref> ref, BatchIllustrationPage page, IllustrationImages* images, Callbacks callbacks,
          QWidget* parent = nullptr);

  void setState(const State& state);
  const BatchIllustrationPage& page() const { return m_page; }
  QString description() const;

  QPlainTextEdit* field() const { return m_field; }
  QLabel* chip() const { return m_chip; }
  QLabel* check() const { return m_check; }
  QLabel* errorLabel() const { return m_error; }
  BusyRing* ring() const { return m_ring; }
  QWidget* candidateRow() const { return m_candidateRow; }
  IllustrationThumbnail* thumbnail() const { return m_thumbnail; }
  QLabel* placedLabel() const { return m_placed; }
  QLabel* rejectedLabel() const { return m_rejected; }
  QToolButton* button(const QString& tooltip) const;

 private:
  BatchIllustrationPage m_page;
  Callbacks m_callbacks;
  QPlainTextEdit* m_field;
  QLabel* m_chip;
  QLabel* m_check;
  QLabel* m_error;
  BusyRing* m_ring;
  QWidget* m_candidateRow;
  IllustrationThumbnail* m_thumbnail;
  QLabel* m_placed;
  QLabel* m_rejected;
};

}  // namespace qv
