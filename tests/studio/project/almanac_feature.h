#pragma once

// The almanac: a feature the studio does not have, written the way a feature of the studio is, in
// files of its own with one register function. It brings a list of its own (refreshed by server
// notices of its kind), a palette command, a kind the project tree makes and lists, and an entry on
// the tree's scene rows; nothing outside these files is edited for it.

#include "client/protocol/definitions/project_entity_update.h"
#include "platform/state/provider.h"
#include "platform/state/provider_watcher.h"
#include "platform/state/ref.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/frame/workspace_tabs/tree_kind_registry.h"
#include "studio/providers/project_update_rules.h"

#include <QStringList>

namespace qvtest::almanac {

struct AlmanacFeature {
  qv::UpdateTarget list = qv::newUpdateTarget();
  QStringList calls;  // what each of its parts did, as "part detail"
  std::vector<qv::TreeCreatedItem> shelf;  // the project's almanacs as the server keeps them
  // The almanacs as the studio has loaded them: read again after a notice of their kind.
  qv::state::Provider<std::vector<qv::TreeCreatedItem>> almanacs{[this](qv::state::Ref&) { return shelf; },
                                                                  {.name = QStringLiteral("almanacsProvider")}};

  void registerItself() {
    qv::UpdateTargetRefresh refresh;
    refresh.invalidate = [this](qv::state::Ref& ref, std::optional<qv::Uuid> member) {
      calls << (member ? "refresh " + member->toString() : QStringLiteral("refresh all"));
      ref.invalidate(almanacs);
    };
    refresh.awaitFresh = [](std::shared_ptr<qv::state::Ref>, std::optional<qv::Uuid>) -> QCoro::Task<void> {
      co_return;
    };
    qv::installUpdateTargetRefresh(list, std::move(refresh));
    qv::registerProjectUpdateRule(QStringLiteral("almanac"), qv::projectListRule(list, QStringLiteral("Almanac")));

    qv::PaletteCommand command;
    command.key = QStringLiteral("newAlmanac");
    command.title = QStringLiteral("New Almanac");
    command.description = QStringLiteral("Start a yearly almanac");
    command.action = qv::PaletteAction::run;
    command.unavailableAs = QStringLiteral("Almanacs");
    qv::registerPaletteCommand(command, [this](qv::PaletteCommandContext context) -> QCoro::Task<void> {
      calls << "palette " + context.target.toString();
      context.created(qv::PaletteCreated{qv::Uuid::mint(), QStringLiteral("Tide Almanac")});
      co_return;
    });

    qv::TreeKind kind;
    kind.kind = QStringLiteral("almanac");
    kind.newLabel = QStringLiteral("New Almanac");
    kind.icon = QStringLiteral("event");
    kind.doing = QStringLiteral("creating almanac");
    kind.tabKind = qv::WorkspaceTabKind::note;
    kind.unavailableAs = QStringLiteral("Almanacs");
    kind.create = [this](QPointer<QWidget>, std::shared_ptr<qv::state::Ref>,
                         qv::Uuid projectId) -> QCoro::Task<std::optional<qv::TreeCreatedItem>> {
      calls << "tree " + projectId.toString();
      co_return qv::TreeCreatedItem{qv::Uuid::mint(), QStringLiteral("Tide Almanac")};
    };
    kind.rows = [this](qv::state::ProviderWatcher& watcher, qv::Uuid) -> std::optional<std::vector<qv::TreeCreatedItem>> {
      return watcher.watch(almanacs);
    };
    qv::registerTreeKind(std::move(kind));

    qv::registerTreeMenuEntry(
        QStringLiteral("scene"),
        {QStringLiteral("Add to Almanac"), QStringLiteral("event"), QStringLiteral("adding the scene to the almanac"),
         [this](QPointer<QWidget>, std::shared_ptr<qv::state::Ref>, qv::Uuid id) -> QCoro::Task<void> {
           calls << "scene " + id.toString();
           co_return;
         }});
    registerRowEntry();
  }

  // An entry on its own rows.
  void registerRowEntry() {
    qv::registerTreeMenuEntry(
        QStringLiteral("almanac"),
        {QStringLiteral("Print Almanac"), QStringLiteral("print"), QStringLiteral("printing the almanac"),
         [this](QPointer<QWidget>, std::shared_ptr<qv::state::Ref>, qv::Uuid id) -> QCoro::Task<void> {
           calls << "print " + id.toString();
           co_return;
         }});
  }

  void unregisterItself() {
    qv::unregisterTreeMenuEntry(QStringLiteral("almanac"), QStringLiteral("Print Almanac"));
    qv::uninstallUpdateTargetRefresh(list);
    qv::unregisterProjectUpdateRule(QStringLiteral("almanac"));
    qv::unregisterPaletteCommand(QStringLiteral("newAlmanac"));
    qv::unregisterTreeKind(QStringLiteral("almanac"));
    qv::unregisterTreeMenuEntry(QStringLiteral("scene"), QStringLiteral("Add to Almanac"));
  }
};

}  // namespace qvtest::almanac
