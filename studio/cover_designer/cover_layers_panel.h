#pragma once

// "LAYERS": every layer of the cover under its surface's heading, the top of each stack first. A row
// selects its layer; the selected row has the buttons that move it backward or forward, lock or
// unlock, duplicate and (after a question) delete it. The panel keeps nothing of its own: it is drawn
// anew from the controller after every change.

#include "export/cover/cover_composition.h"

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include "studio/theme/theme.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

#include <vector>

namespace qv {

class CoverComposerController;

class CoverLayersPanel : public QWidget {
  Q_OBJECT
 public:
  // The artwork on offer changed (a picture was uploaded); shown from the next rebuild on.
  void setAssets(std::vector<IllustrationAsset> assets) { m_assets = std::move(assets); }
  CoverLayersPanel(const Theme& theme, CoverComposerController* controller, std::vector<IllustrationAsset> assets,
                   QWidget* parent = nullptr);

  // The text of a text layer, the file name of an artwork layer's asset, or "Artwork" without one.
  QString label(const CoverElement& layer) const;
  // Asks "Delete cover layer?" and removes the selected layer when confirmed.
  QCoro::Task<void> deleteSelected();

 private:
  void rebuild();
  QWidget* row(const CoverElement& layer, std::size_t onSurface);

  Theme m_theme;
  CoverComposerController* m_controller;
  std::vector<IllustrationAsset> m_assets;
  QWidget* m_content = nullptr;
};

}  // namespace qv
