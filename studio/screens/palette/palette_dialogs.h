#pragma once

// The dialogs and actions of other areas that the palette's commands open: entity dialogs, planning
// dialogs, import and export. Each dialog creates its item itself and reports its own errors. The
// palette includes none of them: the studio overrides what its areas serve (studio/app's
// studio_palette_dialogs), and every command nobody serves fails with a NotAvailableError, which the
// palette shows as it stands ("Picture books are not available yet.").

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
  virtual QCoro::Task<void> newProject(QWidget* anchor);
  virtual QCoro::Task<void> newTask(QWidget* anchor);
  virtual QCoro::Task<void> newPictureBook(QWidget* anchor, Uuid projectId);
  virtual QCoro::Task<void> newComicBook(QWidget* anchor, Uuid projectId);
  virtual QCoro::Task<void> newScreenplay(QWidget* anchor, Uuid projectId);
  virtual QCoro::Task<void> newBook(QWidget* anchor, Project project);
  virtual QCoro::Task<void> newDraft(QWidget* anchor, Uuid bookId);
  virtual QCoro::Task<void> newChapter(QWidget* anchor, Uuid draftId);
  virtual QCoro::Task<void> newPart(QWidget* anchor, Uuid draftId);
  virtual QCoro::Task<void> newScene(QWidget* anchor, Uuid chapterId);
  virtual QCoro::Task<void> newMindMap(QWidget* anchor, Uuid projectId);
  virtual QCoro::Task<void> newResearchBoard(QWidget* anchor, Uuid projectId);
  virtual QCoro::Task<void> newNote(QWidget* anchor, Uuid projectId);
  // The new-plot dialog, then the plot made from its request for the project; nothing when the
  // author cancels. Throws when creating fails.
  virtual QCoro::Task<std::optional<CreatedItem>> newPlot(QWidget* anchor, Project project);
  // The new-timeline dialog, then the timeline built for the project (no folder) and stored.
  virtual QCoro::Task<std::optional<CreatedItem>> newTimeline(QWidget* anchor, Project project);
  // The new-world-node dialog with `preselected` chosen; nothing when cancelled.
  virtual QCoro::Task<std::optional<WorldNodeChoice>> chooseWorldNode(QWidget* anchor, WorldNodeType preselected);
  // Stores the node and returns it as stored.
  virtual QCoro::Task<WorldNode> createWorldNode(WorldNode node);
  virtual QCoro::Task<void> importMarkdown(QWidget* anchor);
  virtual QCoro::Task<void> importDocx(QWidget* anchor);
  virtual QCoro::Task<void> importScrivener(QWidget* anchor);
  virtual QCoro::Task<void> exportEpub(QWidget* anchor);
  virtual QCoro::Task<void> exportPdf(QWidget* anchor);
  virtual QCoro::Task<void> exportDocx(QWidget* anchor);
  virtual QCoro::Task<void> exportProject(QWidget* anchor, std::optional<Project> project);
};

// The palette's dialogs: by default every command is not available yet; the start-up installs the
// studio's (studioPaletteDialogsOverride).
extern const state::Provider<std::shared_ptr<PaletteDialogs>> paletteDialogsProvider;

}  // namespace qv
