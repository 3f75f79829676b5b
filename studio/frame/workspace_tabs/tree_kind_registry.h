#pragma once

// The item kinds a feature adds to the project tree from its own folder: each feature's register
// function (called once by studio/app at start-up) adds its kind here with the dialog that makes one,
// and the tree offers "New …" for it beside New Book in the books section, then opens the new item's
// tab. A registration under "pictureBook" or "comicBook" answers the tree's own New Picture Book or
// New Comic Book ahead of the picture or comic book steps registered with the tree
// (project_tree_services.h).

#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/frame/workspace_tabs/workspace_tab_kind.h"

#include <QPointer>
#include <QRgb>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qv {

namespace state {
class ProviderWatcher;
}

struct TreeKind {
  QString kind;      // the kind's name ("almanac")
  QString newLabel;  // the entry ("New Almanac")
  QString icon;      // a Material icon of the studio's set
  QString doing;     // what a failure names ("creating almanac")
  WorkspaceTabKind tabKind = WorkspaceTabKind::book;
  // Asks for and makes the item of the project; nothing when the author cancels. Throws when making
  // it fails.
  std::function<QCoro::Task<std::optional<TreeCreatedItem>>(QPointer<QWidget> anchor, std::shared_ptr<state::Ref> ref,
                                                            Uuid projectId)>
      create;
  // What the kind's entry says once the kind is gone ("Almanacs" for "Almanacs are not available
  // yet."); empty: the entry's label, as one thing.
  QString unavailableAs{};
  // The project's items of the kind, listed in the books section after the tree's own and opening in
  // `tabKind`: read through `watcher`, so the tree is built again when they change; none while they
  // load. Without it the kind shows no rows.
  std::function<std::optional<std::vector<TreeCreatedItem>>(state::ProviderWatcher& watcher, Uuid projectId)>
      rows{};
  QRgb color = 0x818CF8;  // the colour of its rows' icon
};

// Adds the kind, or replaces what was registered under its name.
void registerTreeKind(TreeKind kind);
// Undoes a registration (for tests).
void unregisterTreeKind(const QString& kind);
// The kind registered under that name, or null.
const TreeKind* registeredTreeKind(const QString& kind);
// Every registered kind in the order of their names.
std::vector<const TreeKind*> registeredTreeKinds();

// An entry a feature adds to the context menu of the tree's rows of one kind, after the tree's own.
// Rows go by their kind's name in the tree ("scene", "comicBook", "mindMap").
struct TreeMenuAddition {
  QString label;
  QString icon;   // a Material icon of the studio's set
  QString doing;  // what a failure names ("sending scene to the almanac")
  // Runs for the row's item.
  std::function<QCoro::Task<void>(QPointer<QWidget> anchor, std::shared_ptr<state::Ref> ref, Uuid id)> run;
};

// Adds the entry to the rows of `rowKind`, or replaces the one of the same label there.
void registerTreeMenuEntry(const QString& rowKind, TreeMenuAddition entry);
// Undoes a registration (for tests).
void unregisterTreeMenuEntry(const QString& rowKind, const QString& label);
// The entries registered for the rows of `rowKind`, in the order of their labels.
std::vector<const TreeMenuAddition*> registeredTreeMenuEntries(const QString& rowKind);

}  // namespace qv
