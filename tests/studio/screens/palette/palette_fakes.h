/*
 * Replaces the studio features that palette commands start with runs that record their calls.
 * Building a FakePaletteFeatures registers one run per command key; running a command appends to
 * `opened`, then the run finishes, throws, or hands a created item back through the context's
 * `created`. Tests steer the outcome through the public fields, which are read when a command
 * runs, so they can change between commands. FakeWorkspace does the same for tabs: it reports a
 * tab set by the test and lists those it was asked to open.
 */
#pragma once

#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_type.h"
#include "platform/core/not_available.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/screens/palette/workspace_tab_kind.h"

#include <QStringList>

#include <functional>

#include <stdexcept>

namespace qv::testing {

// What the author picks in the world-node dialog.
struct WorldNodeChoice {
  QString name;
  WorldNodeType type = WorldNodeType::character;
};

// Answers every fixed command the way the studio's features do, recording what each opened and for
// which target, in place of the features' own runs; puts those back when it goes.
class FakePaletteFeatures {
  // Declared first, so the scope is in force before the constructor body registers its runs and
  // ends after the other members are gone.
  PaletteCommandsScope m_scope{true};

 public:
  QStringList opened;
  std::optional<WorldNodeChoice> worldNodeChoice;
  std::optional<WorldNodeType> preselected;
  // Reported as the new item by both newPlot and newTimeline; left empty, those commands finish
  // without reporting anything.
  std::optional<PaletteCreated> plot;
  bool failCreating = false;
  // Commands (by their first word in `opened`) whose area says it is not available yet.
  QStringList unavailable;

  FakePaletteFeatures() {
    // The lambdas keep the bare pointer, which is sound because string literals last for the whole
    // program. An entry reads like "newScene <target id>".
    for (const char* key : {"newPictureBook", "newComicBook", "newScreenplay", "newDraft", "newChapter", "newPart",
                            "newScene", "newMindMap", "newResearchBoard", "newNote"})
      answer(key, [this, key](const PaletteCommandContext& c) { return note(key + (" " + id(c.target))); });
    for (const char* key :
         {"newProject", "newTask", "importMarkdown", "importDocx", "importScrivener", "exportEpub", "exportPdf", "exportDocx"})
      answer(key, [this, key](const PaletteCommandContext&) { return note(key); });
    answer("newBook", [this](const PaletteCommandContext& c) { return note("newBook " + id(c.project->id)); });
    // newBook needs a project in its context, while this command may run without one and then
    // records "exportProject none".
    answer("exportProject", [this](const PaletteCommandContext& c) {
      return note(c.project ? "exportProject " + id(c.project->id) : QString("exportProject none"));
    });
    answer("newPlot", [this](const PaletteCommandContext& c) {
      opened << "newPlot";
      return created(c, plot, failCreating, "server down");
    });
    answer("newTimeline", [this](const PaletteCommandContext& c) {
      opened << "newTimeline";
      return created(c, plot, failCreating, "server down");
    });
    // An empty `worldNodeChoice` plays a dismissed dialog: "chooseWorldNode" is recorded, but no
    // creation follows.
    answer("newWorldNode", [this](const PaletteCommandContext& c) {
      preselected = c.command->worldNodeType;
      opened << "chooseWorldNode";
      if (!worldNodeChoice) return done();
      opened << "createWorldNode " + worldNodeChoice->name;
      return created(c, PaletteCreated{Uuid::mint(), worldNodeChoice->name, worldNodeChoice->type}, failCreating,
                     "name taken");
    });
  }
  // The registered runs hold `this`, so a copy would leave them writing to the first object.
  FakePaletteFeatures(const FakePaletteFeatures&) = delete;
  FakePaletteFeatures& operator=(const FakePaletteFeatures&) = delete;

  static QCoro::Task<void> done() { co_return; }
  // The co_return after the throw makes this a coroutine, so the error travels in the task and
  // surfaces where it is awaited, not at the call.
  static QCoro::Task<void> notYet(QString what) {
    throw NotAvailableError::of(what);
    co_return;
  }
  static QCoro::Task<void> failing(QString why) {
    throw std::runtime_error(why.toStdString());
    co_return;
  }
  // Records before it decides, so an unavailable command still shows in `opened`. For "newScene
  // 12" the word looked up is "newScene".
  QCoro::Task<void> note(QString what) {
    opened << what;
    if (unavailable.contains(what.section(' ', 0, 0))) return notYet(what.section(' ', 0, 0));
    return done();
  }
  // Failure wins over an item, so `created` is not called for a failing run.
  static QCoro::Task<void> created(const PaletteCommandContext& c, std::optional<PaletteCreated> item, bool fail,
                                   const char* why) {
    if (fail) return failing(QString::fromUtf8(why));
    if (item) c.created(*item);
    return done();
  }
  static QString id(const Uuid& id) { return id.toString(); }

 private:
  static void answer(const QString& key, std::function<QCoro::Task<void>(const PaletteCommandContext&)> run) {
    // The context lasts only until `run` returns. The runs therefore read it right away, and the
    // coroutines they start take values instead of references to it.
    registerPaletteCommandRun(key, [run](PaletteCommandContext c) { return run(c); });
  }
};

class FakeWorkspace : public PaletteWorkspace {
 public:
  std::optional<ActiveWorkspaceTab> active;
  QStringList opened;
  std::optional<ActiveWorkspaceTab> activeTab() const override { return active; }
  // An entry is the kind's enum number, the id and the title; the world-node type is not recorded.
  void openTab(WorkspaceTabKind kind, QString targetId, QString title, std::optional<WorldNodeType>) override {
    opened << QString::number(int(kind)) + " " + targetId + " " + title;
  }
};

}  // namespace qv::testing
