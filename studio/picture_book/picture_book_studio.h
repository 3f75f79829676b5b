#pragma once

// The picture book's workspace tab: it loads the book, its spreads and the project's illustrations,
// then shows the loaded studio, whose frame holds the toolbar with the title and save state, the
// spread rail, the page canvas, and the tool rail with the illustration library (and its AI
// generation for one page or every page), the visual references and Story Assist.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif
#include "platform/core/uuid.h"
#include "platform/state/ref.h"
#ifndef Q_MOC_RUN
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#endif
#include "studio/picture_book/picture_book_studio_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class EditorRightToolbar;
class IllustrationAssetBrowser;
class IllustrationImages;
class PictureBookCanvas;
class PictureBookOutputs;
class PictureBookSelectionInspector;
class SpreadThumbnailRail;
namespace state {
class ProviderWatcher;
}

class LoadedPictureBookStudio : public QWidget {
  Q_OBJECT
 public:
  LoadedPictureBookStudio(state::Ref& ref, PictureBookDocument document, PictureBookSpreads spreads,
                          std::vector<IllustrationAsset> assets, QString tabId, WorkspaceEditorRegistry* editors,
                          QWidget* parent = nullptr);
  ~LoadedPictureBookStudio() override;

  PictureBookStudioState& state() { return *m_state; }
  // A newly loaded document and spread list from the providers.
  void takeReload(PictureBookDocument document, PictureBookSpreads spreads);

  QLabel* statusLabel() const { return m_status; }
  QPushButton* saveButton() const { return m_save; }
  QToolButton* toolButton(const QString& tooltip) const;
  PictureBookCanvas* canvas() const { return m_canvas; }
  PictureBookSelectionInspector* inspector() const { return m_inspector; }
  PictureBookOutputs* outputs() const { return m_outputs; }
  SpreadThumbnailRail* rail() const { return m_rail; }
  IllustrationAssetBrowser* browser() const { return m_browser; }

 private:
  void render();
  QToolButton* addTool(QWidget* row, const QString& icon, const QString& tooltip, std::function<void()> run);

  std::shared_ptr<state::Ref> m_ref;
  QString m_tabId;
  WorkspaceEditorRegistry* m_editors;
  PictureBookStudioState* m_state;
  QLabel* m_title = nullptr;
  QLabel* m_status = nullptr;
  QPushButton* m_save = nullptr;
  SpreadThumbnailRail* m_rail = nullptr;
  QWidget* m_canvasArea = nullptr;
  PictureBookCanvas* m_canvas = nullptr;
  PictureBookSelectionInspector* m_inspector = nullptr;
  IllustrationAssetBrowser* m_browser = nullptr;
  IllustrationImages* m_images = nullptr;
  PictureBookOutputs* m_outputs = nullptr;
  QWidget* m_empty = nullptr;
  EditorRightToolbar* m_tools = nullptr;
  std::vector<QToolButton*> m_buttons;
};

class PictureBookStudio : public QWidget {
  Q_OBJECT
 public:
  PictureBookStudio(state::Ref& ref, Uuid documentId, QString tabId, WorkspaceEditorRegistry* editors,
                    QWidget* parent = nullptr);
  ~PictureBookStudio() override;

  LoadedPictureBookStudio* loaded() const { return m_loaded; }
  // The loading or error text shown instead of the studio, if any.
  QString message() const;

 private:
  void refresh();
  void showPart(QWidget* next);

  state::Ref* m_ref;
  Uuid m_documentId;
  QString m_tabId;
  WorkspaceEditorRegistry* m_editors;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QPointer<QWidget> m_current;
  QPointer<LoadedPictureBookStudio> m_loaded;
  QString m_message;
  bool m_spreadsReloading = false;
};

// Puts the studio into picture book workspace tabs.
void addPictureBookTabContent(WorkspaceTabContentBuilders& builders);

}  // namespace qv
