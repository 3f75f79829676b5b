// The editor of one plot inside its workspace tab: the header with the creation buttons, the template
// selector and view switcher, the statistics strip, the four views (each built when first shown, then
// kept) and the scene inspector. Every edit is one handler here that asks the author, writes through the plot actions and
// reports a failure in a snack bar; the editor keeps no copy of its own: the actions reload the plot
// and the views are handed the fresh one.
#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_book.h"
#include "client/protocol/definitions/plot_chapter.h"
#include "client/protocol/definitions/plot_part.h"
#include "client/protocol/definitions/plot_scene.h"
#include "platform/state/ref.h"
#include "studio/planning/plotting/plot_structure.h"
#include "studio/planning/plotting/plot_view_handlers.h"
#endif
#include "platform/state/provider_core.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"
#include "studio/planning/plotting/plot_editor_dialogs.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace qv::plotting {

// The views in stack order; the member name is what "plotting_last_view" stores.
enum class PlottingView { corkboard, outline, grid, canvas };
inline constexpr const char* kLastViewKey = "plotting_last_view";
const std::array<PlottingView, 4>& allPlottingViews();
QString viewName(PlottingView view);   // "corkboard", "outline", "grid", "canvas"
QString viewLabel(PlottingView view);  // "Corkboard", "Outline", "Beat Grid", "Canvas"
// The member with that exact name; any other text is the corkboard.
PlottingView viewFromString(const QString& text);

// The strip's numbers over the plot's chapters (plot level first, then each book's).
struct PlotStats {
  int chapters = 0;
  int scenes = 0;
  std::int64_t target = 0;  // scene targets only
  std::vector<std::pair<QString, int>> statuses;  // exact status text, in order of first occurrence
};
PlotStats plotStats(const std::vector<const PlotChapter*>& allChapters);

// The questions the editor asks. An entry left empty gets the standard dialog over the editor; tests
// script them. None of them writes anything (renamePlot excepted: that dialog saves on its own).
struct PlottingEditorAsks {
  std::function<QCoro::Task<std::optional<QString>>(QString label, QString title, QString initialValue,
                                                    QString submitLabel)>
      text;
  std::function<QCoro::Task<std::optional<NewChapterData>>(QStringList actLabels)> newChapter;
  std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> current, QStringList labels)> actLabel;
  std::function<QCoro::Task<std::optional<MovePartChoice>>(std::optional<Uuid> current, std::vector<PlotPart> parts)>
      movePart;
  std::function<QCoro::Task<bool>(QString title, QString message)> confirmDelete;
  // The scene dialog answers the edited scene; `onDelete` is the dialog's own delete button. Left
  // empty, scene editing is not offered.
  std::function<QCoro::Task<std::optional<PlotScene>>(PlotScene scene, std::function<void()> onDelete)> editScene;
  std::function<QCoro::Task<void>(Plot plot)> renamePlot;
  std::function<QCoro::Task<std::optional<Draft>>()> pickDraft;
  std::function<QCoro::Task<std::optional<bool>>(int count, QString draftName)> existingChapters;
  // Captures `area` for the plot's thumbnail; the stored path goes to `onStored`.
  std::function<void(Uuid plotId, QWidget* area, std::function<void(QString)> onStored)> captureThumbnail;
};

// The structure template menu: the face shows the current template; the menu lists all four with
// their descriptions. Choosing any entry, the current one too, calls `onSelected`.
class TemplateSelector : public QToolButton {
  Q_OBJECT
 public:
  TemplateSelector(std::shared_ptr<state::Ref> ref, StructureTemplate current,
                   std::function<void(StructureTemplate)> onSelected, QWidget* parent = nullptr);
  void setCurrent(StructureTemplate current);
  StructureTemplate current() const { return m_current; }
  // What a tap on the entry does.
  void choose(StructureTemplate t);
  QMenu* entries() const { return m_menu; }

 private:
  void rebuildMenu();

  std::shared_ptr<state::Ref> m_ref;
  StructureTemplate m_current;
  std::function<void(StructureTemplate)> m_onSelected;
  QMenu* m_menu;
};

// Four tabs; a tap on any, the current one too, calls `onSelect`.
class ViewSwitcher : public QWidget {
  Q_OBJECT
 public:
  ViewSwitcher(std::shared_ptr<state::Ref> ref, PlottingView current, std::function<void(PlottingView)> onSelect,
               QWidget* parent = nullptr);
  void setCurrent(PlottingView current);
  QPushButton* tab(PlottingView view) const { return m_tabs[std::size_t(view)]; }

 private:
  std::shared_ptr<state::Ref> m_ref;
  std::array<QPushButton*, 4> m_tabs{};
};

class PlottingEditor : public QWidget, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  PlottingEditor(state::Ref& ref, Uuid projectId, Plot plot, std::function<void()> onClose, QString tabId,
                 WorkspaceEditorRegistry* registry, PlottingEditorAsks asks = {}, QWidget* parent = nullptr);
  ~PlottingEditor() override;

  // The tab handed over a (possibly different) plot record.
  void setTabPlot(const Plot& plot);

  // Every change is written by the handler that made it: nothing is ever pending.
  bool hasUnsavedChanges() const override { return false; }
  void flushPendingSaves() override {}

  // The plot in use: the plot store's value when it has one, else the tab's record.
  Plot plot() const;
  PlottingView view() const { return m_view; }
  StructureTemplate structureTemplate() const { return m_template; }
  std::optional<Uuid> selectedSceneId() const { return m_selectedSceneId; }
  std::optional<PlotScene> selectedScene() const;
  bool copying() const { return m_copying; }

  // Handlers. Each reads the plot once at its start, asks, writes and reports its own failure.
  QCoro::Task<void> createBook();
  QCoro::Task<void> renameBook(PlotBook book);
  QCoro::Task<void> deleteBook(PlotBook book);
  QCoro::Task<std::optional<PlotPart>> createPart(std::optional<Uuid> plotBookId);
  QCoro::Task<void> renamePart(PlotPart part);
  QCoro::Task<void> deletePart(PlotPart part);
  QCoro::Task<void> addChapterToPart(PlotPart part);
  QCoro::Task<void> createChapter(std::optional<Uuid> plotBookId);
  QCoro::Task<void> renameChapter(PlotChapter chapter);
  QCoro::Task<void> deleteChapter(PlotChapter chapter);
  QCoro::Task<void> setChapterActLabel(PlotChapter chapter);
  QCoro::Task<void> moveChapterToPart(PlotChapter chapter);
  QCoro::Task<void> createScene(std::optional<PlotChapter> chapter);
  QCoro::Task<void> editScene(PlotScene scene);
  QCoro::Task<void> deleteScene(PlotScene scene);
  QCoro::Task<void> updateSceneStatus(PlotScene scene, QString status);
  QCoro::Task<void> updateTemplate(StructureTemplate t);
  QCoro::Task<void> renamePlot();
  QCoro::Task<void> deletePlot();
  QCoro::Task<void> copyToBook();
  void selectScene(const Uuid& sceneId);
  void clearSelection();
  void chooseView(PlottingView view);
  void showError(const QString& message);
  void saveThumbnail();

  // What the views are handed: every entry runs one handler above.
  PlotViewHandlers viewHandlers();

  // Parts of the screen, for tests.
  QPushButton* headerButton(const QString& label) const;
  QToolButton* optionsButton() const { return m_options; }
  TemplateSelector* templateSelector() const { return m_templateSelector; }
  ViewSwitcher* viewSwitcher() const { return m_viewSwitcher; }
  QWidget* statsStrip() const { return m_stats; }
  QWidget* emptyState() const { return m_empty; }
  QStackedWidget* viewStack() const { return m_views; }
  // The view, built now if it was not yet (views are built when first shown, then kept).
  PlotView* viewWidget(PlottingView view);
  bool isViewBuilt(PlottingView view) const { return m_viewWidgets[std::size_t(view)] != nullptr; }
  QWidget* inspector() const { return m_inspector; }
  QWidget* viewArea() const { return m_area; }
  QLabel* nameLabel() const { return m_name; }
  QLabel* descriptionLabel() const { return m_description; }

 private:
  // Asks for a new title of a book, part or chapter (`noun`, as the dialog names it) and saves a
  // real change through `update`.
  template <class Item>
  QCoro::Task<void> renameTitled(Item item, QString noun, std::function<QCoro::Task<Item>(Item renamed)> update);
  void buildHeader(QWidget* into);
  void buildToolbar(QWidget* into);
  void refresh();
  void refreshStats(const PlotStats& stats);
  void loadView();
  void fillStandardAsks();
  void plotLoaded(const state::AsyncValue<std::optional<Plot>>& value);
  // Runs a handler from a tap: the handler reports its own failures.
  void fire(QCoro::Task<void> task);
  template <class T>
  void fire(QCoro::Task<T> task);

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  Plot m_tabPlot;
  std::optional<std::optional<Plot>> m_storePlot;  // the store's latest answer, once it gave one
  std::function<void()> m_onClose;
  QString m_tabId;
  WorkspaceEditorRegistry* m_registry;
  PlottingEditorAsks m_asks;

  PlottingView m_view = PlottingView::corkboard;
  StructureTemplate m_template = StructureTemplate::threeAct;
  std::optional<Uuid> m_selectedSceneId;
  bool m_copying = false;
  state::Subscription m_plotWatch;

  QLabel* m_name = nullptr;
  QLabel* m_description = nullptr;
  std::vector<QPushButton*> m_headerButtons;
  QWidget* m_copySpinner = nullptr;
  QToolButton* m_options = nullptr;
  TemplateSelector* m_templateSelector = nullptr;
  ViewSwitcher* m_viewSwitcher = nullptr;
  QWidget* m_stats = nullptr;
  QWidget* m_area = nullptr;  // what the thumbnail captures
  QStackedWidget* m_areaStack = nullptr;
  QWidget* m_empty = nullptr;
  QStackedWidget* m_views = nullptr;
  std::array<PlotView*, 4> m_viewWidgets{};
  QWidget* m_inspector = nullptr;
};

}  // namespace qv::plotting
