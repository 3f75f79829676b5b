#pragma once

// The comic book's workspace tab: it loads the book and its spreads, then shows the loaded studio,
// made once per tab and never rebuilt from the reloads that follow its own saves. The loaded studio's
// frame holds the top bar, the status banner, the page rail, the canvas area and the tool rail with
// its six panels.

#include "platform/core/uuid.h"
#include "platform/state/ref.h"
#ifndef Q_MOC_RUN
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#endif
#include "studio/comic_book/comic_book_studio_state.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class ComicPageRail;
class ComicReadingOrderPanel;
class EditorRightToolbar;
namespace state {
class ProviderWatcher;
}

class LoadedComicBookStudio : public QWidget {
  Q_OBJECT
 public:
  LoadedComicBookStudio(state::Ref& ref, ComicBookDocument document, ComicSpreads spreads, QString tabId,
                        WorkspaceEditorRegistry* editors, QWidget* parent = nullptr);
  ~LoadedComicBookStudio() override;

  ComicBookStudioState& state() { return *m_state; }

  // A control of the top bar by its tooltip; null when there is none.
  QToolButton* toolButton(const QString& tooltip) const;
  QPushButton* saveButton() const { return m_save; }
  QWidget* banner() const { return m_banner; }
  QLabel* bannerText() const { return m_bannerText; }
  QPushButton* bannerAction() const { return m_bannerAction; }
  ComicPageRail* pageRail() const { return m_rail; }
  EditorRightToolbar* toolRail() const { return m_tools; }
  QWidget* addFirstSpread() const { return m_addFirst; }
  QWidget* canvas() const { return m_canvas; }
  // The panels of the tool rail by id.
  QWidget* panel(const QString& id) const;
  ComicReadingOrderPanel* readingOrder() const { return m_order; }

 protected:
  // A studio too narrow for the page rail, some canvas and an open tool panel closes the panel once
  // as it narrows; the rail's buttons open it again.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void renderPanelList();
  QToolButton* addTool(QWidget* bar, const QString& icon, const QString& tooltip, std::function<void()> run);

  std::shared_ptr<state::Ref> m_ref;
  QString m_tabId;
  WorkspaceEditorRegistry* m_editors;
  ComicBookStudioState* m_state = nullptr;
  state::ProviderWatcher* m_watcher = nullptr;
  std::map<QString, QToolButton*> m_buttons;
  QPushButton* m_save = nullptr;
  QWidget* m_banner = nullptr;
  QLabel* m_bannerText = nullptr;
  QPushButton* m_bannerAction = nullptr;
  ComicPageRail* m_rail = nullptr;
  QWidget* m_addFirst = nullptr;
  QWidget* m_canvas = nullptr;
  EditorRightToolbar* m_tools = nullptr;
  std::map<QString, QWidget*> m_panels;
  QWidget* m_panelList = nullptr;
  QWidget* m_panelInspector = nullptr;
  QWidget* m_panelDivider = nullptr;
  ComicReadingOrderPanel* m_order = nullptr;
  QLabel* m_orderEmpty = nullptr;
  QWidget* m_elementInspector = nullptr;
  QLabel* m_selectionEmpty = nullptr;
  QString m_panelListKey;
  bool m_narrow = false;
};

class ComicBookStudio : public QWidget {
  Q_OBJECT
 public:
  ComicBookStudio(state::Ref& ref, Uuid documentId, QString tabId, WorkspaceEditorRegistry* editors,
                  QWidget* parent = nullptr);
  ~ComicBookStudio() override;

  LoadedComicBookStudio* loaded() const { return m_loaded; }
  // The loading or error text shown instead of the studio; empty while the spinner or the studio shows.
  QString message() const { return m_message; }

 private:
  void refresh();
  void showPart(QWidget* next);

  state::Ref* m_ref;
  Uuid m_documentId;
  QString m_tabId;
  WorkspaceEditorRegistry* m_editors;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QPointer<QWidget> m_current;
  QPointer<LoadedComicBookStudio> m_loaded;
  QString m_message;
};

// Puts the studio into comic book workspace tabs.
void addComicBookTabContent(WorkspaceTabContentBuilders& builders);

}  // namespace qv
