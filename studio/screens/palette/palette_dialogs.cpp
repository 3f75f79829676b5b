/*
 * Gives each palette dialog a default that fails with a NotAvailableError naming the feature, and
 * a provider that serves these defaults. The methods open nothing and ignore their arguments; they
 * delegate to two helper coroutines, one for tasks without a result and one for tasks with a
 * value. Because the helpers throw inside a coroutine, the error is kept in the task and reaches
 * the caller at its co_await, like the failure of a real dialog. A subclass can override some
 * methods and leave the others to report themselves as not available.
 */
#include "studio/screens/palette/palette_dialogs.h"

#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_type.h"
#include "platform/core/not_available.h"

namespace qv {

namespace palette_dialogs {
namespace {

// The co_return is not reached, but it makes this function a coroutine. Without it the exception
// would leave the call itself, and a caller that guards only its co_await would miss it.
QCoro::Task<void> notAvailable(QString what) {
  throw NotAvailableError::of(what);
  co_return;
}

// A separate helper because a task with a value needs a co_return that supplies one. T must be
// default-constructible for T{} to compile, although that value is not delivered.
template <class T>
QCoro::Task<T> notAvailableValue(QString what) {
  throw NotAvailableError::of(what);
  co_return T{};
}

}  // namespace
}  // namespace palette_dialogs

using palette_dialogs::notAvailable;
using palette_dialogs::notAvailableValue;

// Each text is the subject of the message the author reads, hence the plurals: "New projects"
// becomes "New projects are not available yet."
QCoro::Task<void> PaletteDialogs::newProject(QWidget*) { return notAvailable(QStringLiteral("New projects")); }
QCoro::Task<void> PaletteDialogs::newTask(QWidget*) { return notAvailable(QStringLiteral("Tasks")); }
QCoro::Task<void> PaletteDialogs::newPictureBook(QWidget*, Uuid) { return notAvailable(QStringLiteral("Picture books")); }
QCoro::Task<void> PaletteDialogs::newComicBook(QWidget*, Uuid) { return notAvailable(QStringLiteral("Comic books")); }
QCoro::Task<void> PaletteDialogs::newScreenplay(QWidget*, Uuid) { return notAvailable(QStringLiteral("Screenplays")); }
// Project is taken by value and only forward-declared in the header, so this definition needs the
// full type from project.h.
QCoro::Task<void> PaletteDialogs::newBook(QWidget*, Project) { return notAvailable(QStringLiteral("New books")); }
QCoro::Task<void> PaletteDialogs::newDraft(QWidget*, Uuid) { return notAvailable(QStringLiteral("New drafts")); }
QCoro::Task<void> PaletteDialogs::newChapter(QWidget*, Uuid) { return notAvailable(QStringLiteral("New chapters")); }
QCoro::Task<void> PaletteDialogs::newPart(QWidget*, Uuid) { return notAvailable(QStringLiteral("New parts")); }
QCoro::Task<void> PaletteDialogs::newScene(QWidget*, Uuid) { return notAvailable(QStringLiteral("New scenes")); }
QCoro::Task<void> PaletteDialogs::newMindMap(QWidget*, Uuid) { return notAvailable(QStringLiteral("Mind maps")); }
QCoro::Task<void> PaletteDialogs::newResearchBoard(QWidget*, Uuid) { return notAvailable(QStringLiteral("Research boards")); }
QCoro::Task<void> PaletteDialogs::newNote(QWidget*, Uuid) { return notAvailable(QStringLiteral("Notes")); }
// Fails instead of returning an empty optional, since an empty result means that the author
// cancelled and the command would end without a word.
QCoro::Task<std::optional<CreatedItem>> PaletteDialogs::newPlot(QWidget*, Project) {
  return notAvailableValue<std::optional<CreatedItem>>(QStringLiteral("Plots"));
}
QCoro::Task<std::optional<CreatedItem>> PaletteDialogs::newTimeline(QWidget*, Project) {
  return notAvailableValue<std::optional<CreatedItem>>(QStringLiteral("Timelines"));
}
// Choosing and creating a world node share one text, so the message is the same whichever of the
// two steps fails first.
QCoro::Task<std::optional<WorldNodeChoice>> PaletteDialogs::chooseWorldNode(QWidget*, WorldNodeType) {
  return notAvailableValue<std::optional<WorldNodeChoice>>(QStringLiteral("World nodes"));
}
QCoro::Task<WorldNode> PaletteDialogs::createWorldNode(WorldNode) {
  return notAvailableValue<WorldNode>(QStringLiteral("World nodes"));
}
QCoro::Task<void> PaletteDialogs::importMarkdown(QWidget*) { return notAvailable(QStringLiteral("Markdown imports")); }
QCoro::Task<void> PaletteDialogs::importDocx(QWidget*) { return notAvailable(QStringLiteral("Word imports")); }
QCoro::Task<void> PaletteDialogs::importScrivener(QWidget*) { return notAvailable(QStringLiteral("Scrivener imports")); }
QCoro::Task<void> PaletteDialogs::exportEpub(QWidget*) { return notAvailable(QStringLiteral("EPUB exports")); }
QCoro::Task<void> PaletteDialogs::exportPdf(QWidget*) { return notAvailable(QStringLiteral("PDF exports")); }
QCoro::Task<void> PaletteDialogs::exportDocx(QWidget*) { return notAvailable(QStringLiteral("Word exports")); }
// The project is optional here, unlike in newBook, so an export can be asked for with no project
// at hand.
QCoro::Task<void> PaletteDialogs::exportProject(QWidget*, std::optional<Project>) {
  return notAvailable(QStringLiteral("Project exports"));
}

// The studio installs its own (studio/app/studio_palette_dialogs); until then every command says it is
// not available yet.
const state::Provider<std::shared_ptr<PaletteDialogs>> paletteDialogsProvider(
    [](state::Ref&) -> std::shared_ptr<PaletteDialogs> { return std::make_shared<PaletteDialogs>(); },
    {.name = QStringLiteral("paletteDialogsProvider")});

}  // namespace qv
