#pragma once

#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_type.h"
#include "platform/core/not_available.h"
#include "studio/screens/palette/palette_dialogs.h"
#include "studio/screens/palette/workspace_tab_kind.h"

#include <QStringList>

#include <stdexcept>

namespace qv::testing {

// Records which dialog each command opened and with what target.
class FakePaletteDialogs : public PaletteDialogs {
 public:
  QStringList opened;
  std::optional<WorldNodeChoice> worldNodeChoice;
  std::optional<WorldNodeType> preselected;
  std::optional<CreatedItem> plot;
  bool failCreating = false;
  // Commands (by their first word in `opened`) whose area has not installed its dialogs.
  QStringList unavailable;

  static QCoro::Task<void> done() { co_return; }
  static QCoro::Task<void> notYet(QString what) {
    throw NotAvailableError::of(what);
    co_return;
  }
  QCoro::Task<void> note(QString what) {
    opened << what;
    if (unavailable.contains(what.section(' ', 0, 0))) return notYet(what.section(' ', 0, 0));
    return done();
  }
  static QString id(const Uuid& id) { return id.toString(); }

  QCoro::Task<void> newProject(QWidget*) override { return note("newProject"); }
  QCoro::Task<void> newTask(QWidget*) override { return note("newTask"); }
  QCoro::Task<void> newPictureBook(QWidget*, Uuid p) override { return note("newPictureBook " + id(p)); }
  QCoro::Task<void> newComicBook(QWidget*, Uuid p) override { return note("newComicBook " + id(p)); }
  QCoro::Task<void> newScreenplay(QWidget*, Uuid p) override { return note("newScreenplay " + id(p)); }
  QCoro::Task<void> newBook(QWidget*, Project p) override { return note("newBook " + id(p.id)); }
  QCoro::Task<void> newDraft(QWidget*, Uuid b) override { return note("newDraft " + id(b)); }
  QCoro::Task<void> newChapter(QWidget*, Uuid d) override { return note("newChapter " + id(d)); }
  QCoro::Task<void> newPart(QWidget*, Uuid d) override { return note("newPart " + id(d)); }
  QCoro::Task<void> newScene(QWidget*, Uuid c) override { return note("newScene " + id(c)); }
  QCoro::Task<void> newMindMap(QWidget*, Uuid p) override { return note("newMindMap " + id(p)); }
  QCoro::Task<void> newResearchBoard(QWidget*, Uuid p) override { return note("newResearchBoard " + id(p)); }
  QCoro::Task<void> newNote(QWidget*, Uuid p) override { return note("newNote " + id(p)); }
  static QCoro::Task<std::optional<CreatedItem>> created(std::optional<CreatedItem> item, bool fail) {
    if (fail) throw std::runtime_error("server down");
    co_return item;
  }
  QCoro::Task<std::optional<CreatedItem>> newPlot(QWidget*, Project) override {
    opened << "newPlot";
    return created(plot, failCreating);
  }
  QCoro::Task<std::optional<CreatedItem>> newTimeline(QWidget*, Project) override {
    opened << "newTimeline";
    return created(plot, failCreating);
  }
  static QCoro::Task<std::optional<WorldNodeChoice>> chosen(std::optional<WorldNodeChoice> c) { co_return c; }
  QCoro::Task<std::optional<WorldNodeChoice>> chooseWorldNode(QWidget*, WorldNodeType type) override {
    preselected = type;
    opened << "chooseWorldNode";
    return chosen(worldNodeChoice);
  }
  static QCoro::Task<WorldNode> stored(WorldNode node, bool fail) {
    if (fail) throw std::runtime_error("name taken");
    co_return node;
  }
  QCoro::Task<WorldNode> createWorldNode(WorldNode node) override {
    opened << "createWorldNode " + node.name;
    return stored(std::move(node), failCreating);
  }
  QCoro::Task<void> importMarkdown(QWidget*) override { return note("importMarkdown"); }
  QCoro::Task<void> importDocx(QWidget*) override { return note("importDocx"); }
  QCoro::Task<void> importScrivener(QWidget*) override { return note("importScrivener"); }
  QCoro::Task<void> exportEpub(QWidget*) override { return note("exportEpub"); }
  QCoro::Task<void> exportPdf(QWidget*) override { return note("exportPdf"); }
  QCoro::Task<void> exportDocx(QWidget*) override { return note("exportDocx"); }
  QCoro::Task<void> exportProject(QWidget*, std::optional<Project> p) override {
    return note(p ? "exportProject " + id(p->id) : QString("exportProject none"));
  }
};

class FakeWorkspace : public PaletteWorkspace {
 public:
  std::optional<ActiveWorkspaceTab> active;
  QStringList opened;
  std::optional<ActiveWorkspaceTab> activeTab() const override { return active; }
  void openTab(WorkspaceTabKind kind, QString targetId, QString title, std::optional<WorldNodeType>) override {
    opened << QString::number(int(kind)) + " " + targetId + " " + title;
  }
};

}  // namespace qv::testing
