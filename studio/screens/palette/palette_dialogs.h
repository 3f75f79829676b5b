#pragma once

// The dialogs and actions of other areas that the palette's commands open: entity dialogs, planning
// dialogs, import and export. Each dialog creates its item itself and reports its own errors. Until
// an area installs its dialogs here, its commands do nothing.

#include "client/protocol/definitions/world_node_type.h"
#include "platform/core/uuid.h"
#include "platform/state/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace qv {

struct Project;
struct WorldNode;

// A plot or timeline just made: what its tab needs.
struct CreatedItem {
  Uuid id;
  QString title;
};

struct WorldNodeChoice {
  QString name;
  WorldNodeType type = WorldNodeType::character;
};

class PaletteDialogs {
 public:
  virtual ~PaletteDialogs() = default;
  // `anchor` is the home page: dialogs open over its window.
  virtual QCoro::Task<void> newProject(QWidget* anchor) = 0;
  virtual QCoro::Task<void> newTask(QWidget* anchor) = 0;
  virtual QCoro::Task<void> newPictureBook(QWidget* anchor, Uuid projectId) = 0;
  virtual QCoro::Task<void> newComicBook(QWidget* anchor, Uuid projectId) = 0;
  virtual QCoro::Task<void> newScreenplay(QWidget* anchor, Uuid projectId) = 0;
  virtual QCoro::Task<void> newBook(QWidget* anchor, Project project) = 0;
  virtual QCoro::Task<void> newDraft(QWidget* anchor, Uuid bookId) = 0;
  virtual QCoro::Task<void> newChapter(QWidget* anchor, Uuid draftId) = 0;
  virtual QCoro::Task<void> newPart(QWidget* anchor, Uuid draftId) = 0;
  virtual QCoro::Task<void> newScene(QWidget* anchor, Uuid chapterId) = 0;
  virtual QCoro::Task<void> newMindMap(QWidget* anchor, Uuid projectId) = 0;
  virtual QCoro::Task<void> newResearchBoard(QWidget* anchor, Uuid projectId) = 0;
  virtual QCoro::Task<void> newNote(QWidget* anchor, Uuid projectId) = 0;
  // The new-plot dialog, then the plot made from its request for the project; nothing when the
  // author cancels. Throws when creating fails.
  virtual QCoro::Task<std::optional<CreatedItem>> newPlot(QWidget* anchor, Project project) = 0;
  // The new-timeline dialog, then the timeline built for the project (no folder) and stored.
  virtual QCoro::Task<std::optional<CreatedItem>> newTimeline(QWidget* anchor, Project project) = 0;
  // The new-world-node dialog with `preselected` chosen; nothing when cancelled.
  virtual QCoro::Task<std::optional<WorldNodeChoice>> chooseWorldNode(QWidget* anchor, WorldNodeType preselected) = 0;
  // Stores the node and returns it as stored.
  virtual QCoro::Task<WorldNode> createWorldNode(WorldNode node) = 0;
  virtual QCoro::Task<void> importMarkdown(QWidget* anchor) = 0;
  virtual QCoro::Task<void> importDocx(QWidget* anchor) = 0;
  virtual QCoro::Task<void> importScrivener(QWidget* anchor) = 0;
  virtual QCoro::Task<void> exportEpub(QWidget* anchor) = 0;
  virtual QCoro::Task<void> exportPdf(QWidget* anchor) = 0;
  virtual QCoro::Task<void> exportDocx(QWidget* anchor) = 0;
  virtual QCoro::Task<void> exportProject(QWidget* anchor, std::optional<Project> project) = 0;
};

// The studio's palette dialogs: the entity dialogs answer newProject, newScreenplay, newBook,
// newDraft, newChapter, newPart and newScene, the New Plot dialog newPlot; the other areas' commands
// do nothing until they install their dialogs here.
extern const state::Provider<std::shared_ptr<PaletteDialogs>> paletteDialogsProvider;

}  // namespace qv
