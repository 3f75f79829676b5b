#pragma once

// Linking board elements to the project's items: the "Link to Project Entity" picker, the tab kind
// that opens a stored link, and bringing stored link titles up to date with the items' names.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/research_board.h"
#include "client/protocol/definitions/world_node.h"
#endif
#include "platform/state/ref.h"
#include "platform/state/shared_ref.h"
#include "studio/frame/workspace_tabs/workspace_tab.h"
#include "studio/frame/workspace_tabs/workspace_tab_kind.h"
#include "studio/planning/research_board/research_board_entity_link.h"
#include "studio/planning/research_board/research_board_models.h"

#include "studio/components/dialogs/quorvanta_dialog.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;
class QLabel;

namespace qv {

// The tab kind whose member name is exactly `kind` (letter case and blanks count); none otherwise.
std::optional<WorkspaceTabKind> tabKindForEntityKind(const QString& kind);

// The tab that opens a stored link: none without a kind that names a tab kind, or without an id that
// is a UUID. The title falls back to "Untitled"; a world-node type this studio does not know is
// left out.
std::optional<WorkspaceTab> workspaceTabForEntityLink(const std::optional<QString>& kind,
                                                      const std::optional<QString>& id,
                                                      const std::optional<QString>& title,
                                                      const std::optional<QString>& worldNodeType);

struct EntityLinkEntry {
  QString section;  // "Manuscript", "World", "Planning" or "Boards"
  EntityLinkTarget target;
};

// What the picker and the title refresh read; a list that has not loaded is none.
struct EntityLinkSources {
  std::optional<Project> project;
  std::optional<std::vector<WorldNode>> worldNodes;
  std::optional<std::vector<Note>> notes;
  std::optional<std::vector<Plot>> plots;
  std::optional<std::vector<ResearchBoard>> boards;

  // The current values, read without watching.
  static EntityLinkSources read(state::Ref& ref);
};

// Every pickable item in section order: each draft's chapters, each followed by its scenes (all
// drafts of all books), then world nodes, notes, plots and boards, in list order.
std::vector<EntityLinkEntry> buildEntityLinkEntries(const EntityLinkSources& sources);

struct EntityLinkSection {
  QString label;  // the section name in capitals
  std::vector<EntityLinkEntry> entries;
};
// The entries whose lower-cased title holds the lower-cased query (not trimmed), by section;
// sections without entries are left out.
std::vector<EntityLinkSection> filterEntityLinkEntries(const std::vector<EntityLinkEntry>& entries,
                                                       const QString& query);
// "No results for \"<query>\"." with a query, "No entities found." without.
QString entityLinkEmptyText(const QString& query);

// Sets each entity link's "entityTitle" to the current title of its item; links to items that are
// gone keep theirs. True when a title changed; false without touching anything when no project is
// loaded.
bool refreshEntityLinkTitles(const EntityLinkSources& sources, ResearchBoardContent& content);
bool refreshEntityLinkTitles(state::Ref& ref, ResearchBoardContent& content);

// The picker dialog: a search field over the sectioned list; a row closes it with its target.
class EntityLinkPickerDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  explicit EntityLinkPickerDialog(state::Ref& ref, QWidget* parent = nullptr);
  ~EntityLinkPickerDialog() override;

  QLineEdit* searchField() const { return m_search; }
  QListWidget* list() const { return m_list; }
  QLabel* emptyLabel() const { return m_empty; }
  // Shared so it outlives the dialog, which deletes itself when it closes.
  std::shared_ptr<std::optional<EntityLinkTarget>> picked() const { return m_picked; }
  void rebuild();

 private:
  std::shared_ptr<state::Ref> m_ref;
  QLineEdit* m_search = nullptr;
  QListWidget* m_list = nullptr;
  QLabel* m_empty = nullptr;
  std::vector<state::Subscription> m_subscriptions;
  std::vector<EntityLinkEntry> m_rows;  // by row, none for headers
  std::vector<int> m_rowEntry;
  std::shared_ptr<std::optional<EntityLinkTarget>> m_picked = std::make_shared<std::optional<EntityLinkTarget>>();
};

// Opens the picker over `anchor`; the picked target, or nothing when cancelled.
QCoro::Task<std::optional<EntityLinkTarget>> showEntityLinkPicker(QWidget* anchor, state::SharedRef ref);

}  // namespace qv
