/*
 * Lets the author link a board element to something in the project, and keeps such links usable
 * afterwards. EntityLinkSources takes a snapshot of the loaded project and its lists;
 * buildEntityLinkEntries flattens it, filterEntityLinkEntries groups the matches by section, and
 * the dialog shows them and hands back the chosen target. The same snapshot feeds
 * refreshEntityLinkTitles, which updates titles stored on a board, while workspaceTabForEntityLink
 * turns a stored link into a tab to open. Apart from the dialog and the reading of providers,
 * these are plain functions over values.
 */
#include "studio/planning/research_board/entity_link_picker.h"

#include "studio/providers/project_loaders.h"
#include "studio/providers/project_tree_lists.h"
#include "studio/providers/research_board_provider.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

// Entity kinds are stored under the names of tab kinds, so the tab lookup serves both; renaming a
// tab kind would cut off the links already stored.
std::optional<WorkspaceTabKind> tabKindForEntityKind(const QString& kind) { return workspaceTabKindFromName(kind); }

std::optional<WorkspaceTab> workspaceTabForEntityLink(const std::optional<QString>& kind,
                                                      const std::optional<QString>& id,
                                                      const std::optional<QString>& title,
                                                      const std::optional<QString>& worldNodeType) {
  if (!kind || !id) return std::nullopt;
  const std::optional<WorkspaceTabKind> tabKind = tabKindForEntityKind(*kind);
  if (!tabKind) return std::nullopt;
  Uuid target;
  // A stored id that is not a UUID (edited by hand, written by another tool) opens nothing.
  if (!Uuid::tryParse(id->toLower(), target)) return std::nullopt;
  WorkspaceTab tab{*tabKind, target, title.value_or(QStringLiteral("Untitled")), std::nullopt};
  if (worldNodeType) {
    // Matches the stored text against the enum's member names, the reverse of memberName below. An
    // unknown name leaves the type unset and the tab still opens.
    for (const WorldNodeType type : enumValues<WorldNodeType>()) {
      if (QString::fromUtf8(enumName(type).data(), qsizetype(enumName(type).size())) == *worldNodeType) {
        tab.worldNodeType = type;
      }
    }
  }
  return tab;
}

namespace {

// Copies out what the provider holds now, or gives none while it has no value. T has to be named
// by the caller because it appears in no parameter.
template <class T, class P>
std::optional<T> currentValue(state::Ref& ref, const P& provider) {
  const auto& value = ref.read(provider);
  if (!value.value) return std::nullopt;
  return *value.value;
}

QString memberName(WorldNodeType type) {
  const std::string_view name = enumName(type);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

}  // namespace

EntityLinkSources EntityLinkSources::read(state::Ref& ref) {
  EntityLinkSources sources;
  const auto& load = ref.read(initialLoadProvider);
  // Two levels are checked: whether the load has a value, and whether that value contains a
  // project.
  if (load.value && *load.value) sources.project = **load.value;
  // The lists are keyed by the project's id, so without a project there is nothing to ask for.
  if (!sources.project) return sources;
  const ListOwnerId id = sources.project->id;
  // A list without a value stays empty here and does not hold back the others, so the picker can
  // show what has arrived.
  sources.worldNodes = currentValue<std::vector<WorldNode>>(ref, worldNodesProvider(id));
  sources.notes = currentValue<std::vector<Note>>(ref, notesProvider(id));
  sources.plots = currentValue<std::vector<Plot>>(ref, plotsProvider(id));
  sources.boards = currentValue<std::vector<ResearchBoard>>(ref, researchBoardsProvider(id));
  return sources;
}

// Entries come out in reading order: a chapter, then its scenes, then the next chapter. Books and
// drafts are walked through but not offered as targets. An absent list counts as an empty one.
std::vector<EntityLinkEntry> buildEntityLinkEntries(const EntityLinkSources& sources) {
  std::vector<EntityLinkEntry> entries;
  if (!sources.project) return entries;
  // The section names used here must match those in filterEntityLinkEntries, which drops an entry
  // whose section it does not list.
  const QString manuscript = QStringLiteral("Manuscript");
  for (const Book& book : sources.project->books.value_or(std::vector<Book>{})) {
    for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{})) {
      for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{})) {
        entries.push_back({manuscript, {QStringLiteral("chapter"), chapter.id.toString(), chapter.title, std::nullopt}});
        for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{})) {
          entries.push_back({manuscript, {QStringLiteral("scene"), scene.id.toString(), scene.title, std::nullopt}});
        }
      }
    }
  }
  for (const WorldNode& node : sources.worldNodes.value_or(std::vector<WorldNode>{})) {
    // World nodes are the one kind that also carries a type name, which workspaceTabForEntityLink
    // reads back when the link is opened.
    entries.push_back({QStringLiteral("World"),
                       {QStringLiteral("worldNode"), node.id.toString(), node.name, memberName(node.type)}});
  }
  for (const Note& note : sources.notes.value_or(std::vector<Note>{})) {
    entries.push_back({QStringLiteral("Planning"), {QStringLiteral("note"), note.id.toString(), note.name, std::nullopt}});
  }
  for (const Plot& plot : sources.plots.value_or(std::vector<Plot>{})) {
    entries.push_back({QStringLiteral("Planning"), {QStringLiteral("plot"), plot.id.toString(), plot.name, std::nullopt}});
  }
  for (const ResearchBoard& board : sources.boards.value_or(std::vector<ResearchBoard>{})) {
    entries.push_back(
        {QStringLiteral("Boards"), {QStringLiteral("researchBoard"), board.id.toString(), board.name, std::nullopt}});
  }
  return entries;
}

// Goes through the entries once per section, so sections keep the fixed order of the list below
// and entries keep their order within a section. Titles match anywhere and regardless of case:
// "dra" finds "Dragon" and "Hydra".
std::vector<EntityLinkSection> filterEntityLinkEntries(const std::vector<EntityLinkEntry>& entries,
                                                       const QString& query) {
  const QString needle = query.toLower();
  std::vector<EntityLinkSection> sections;
  for (const QString& name : {QStringLiteral("Manuscript"), QStringLiteral("World"), QStringLiteral("Planning"),
                             QStringLiteral("Boards")}) {
    EntityLinkSection section{name.toUpper(), {}};
    for (const EntityLinkEntry& entry : entries) {
      if (entry.section != name) continue;
      if (!needle.isEmpty() && !entry.target.entityTitle.toLower().contains(needle)) continue;
      section.entries.push_back(entry);
    }
    // A section without matches is left out, so no heading stands alone, and an empty result means
    // that nothing matched at all.
    if (!section.entries.empty()) sections.push_back(std::move(section));
  }
  return sections;
}

QString entityLinkEmptyText(const QString& query) {
  if (query.isEmpty()) return QStringLiteral("No entities found.");
  return QStringLiteral("No results for \"") + query + QStringLiteral("\".");
}

// First maps ids to current titles, then goes over the board's links once. The result says whether
// `content` was altered: a link titled "Old" to a note now named "New" is rewritten and gives
// true, and a second run gives false.
bool refreshEntityLinkTitles(const EntityLinkSources& sources, ResearchBoardContent& content) {
  if (!sources.project) return false;
  QHash<QString, QString> titles;
  for (const Book& book : sources.project->books.value_or(std::vector<Book>{})) {
    // Books are included although the picker does not offer them, so a stored link to a book is
    // refreshed too.
    titles.insert(book.id.toString(), book.title);
    for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{})) {
      for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{})) {
        titles.insert(chapter.id.toString(), chapter.title);
        for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{})) {
          titles.insert(scene.id.toString(), scene.title);
        }
      }
    }
  }
  for (const WorldNode& node : sources.worldNodes.value_or(std::vector<WorldNode>{})) titles.insert(node.id.toString(), node.name);
  for (const Note& note : sources.notes.value_or(std::vector<Note>{})) titles.insert(note.id.toString(), note.name);
  for (const Plot& plot : sources.plots.value_or(std::vector<Plot>{})) titles.insert(plot.id.toString(), plot.name);
  for (const ResearchBoard& board : sources.boards.value_or(std::vector<ResearchBoard>{})) {
    titles.insert(board.id.toString(), board.name);
  }
  bool changed = false;
  const QString idKey = QStringLiteral("entityId"), titleKey = QStringLiteral("entityTitle");
  for (CanvasElement& element : content.elements) {
    if (element.type != ElementType::entityLink) continue;
    const std::optional<QString> id = element.properties.string(idKey);
    if (!id) continue;
    const auto found = titles.constFind(*id);
    // The target may be deleted or its list not loaded yet; either way the link keeps the title it
    // has.
    if (found == titles.constEnd()) continue;
    // A link with no stored title differs from the one found, so it is filled in as well.
    if (element.properties.string(titleKey) == *found) continue;
    element.properties.setString(titleKey, *found);
    changed = true;
  }
  return changed;
}

bool refreshEntityLinkTitles(state::Ref& ref, ResearchBoardContent& content) {
  return refreshEntityLinkTitles(EntityLinkSources::read(ref), content);
}

namespace {

QString kindSymbol(const QString& kind) {
  if (kind == u"chapter") return QStringLiteral("📖");
  if (kind == u"scene") return QStringLiteral("📄");
  if (kind == u"worldNode") return QStringLiteral("🌐");
  if (kind == u"note") return QStringLiteral("🗒");
  if (kind == u"plot") return QStringLiteral("〰");
  // Of the kinds the picker offers, research boards are the one left for this symbol.
  return QStringLiteral("▦");
}

}  // namespace

// The Cancel button is created for the base class before the dialog itself exists, so it starts
// with an empty action and is connected in the body. The content widget is likewise made here and
// reached through content() afterwards.
EntityLinkPickerDialog::EntityLinkPickerDialog(state::Ref& ref, QWidget* parent)
    : QuorvantaDialog(ref, QStringLiteral("Link to Project Entity"), new QWidget,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false)}, 460,
                      parent),
      m_ref(ref.shared_from_this()) {
  auto* layout = new QVBoxLayout(content());
  m_search = new QLineEdit(content());
  m_search->setObjectName(QStringLiteral("entitySearch"));
  QuorvantaDialog::inputDecoration(ref, m_search, QStringLiteral("Search..."), QStringLiteral("Search..."));
  layout->addWidget(m_search);
  m_list = new QListWidget(content());
  m_list->setMinimumHeight(400);
  layout->addWidget(m_list, 1);
  m_empty = new QLabel(content());
  m_empty->setAlignment(Qt::AlignCenter);
  m_empty->setObjectName(QStringLiteral("entityEmpty"));
  layout->addWidget(m_empty);
  // Finds Cancel by the property that marks secondary buttons. Any further secondary button in the
  // dialog would close it as well.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (button->property("actionKind").toString() == u"secondary") {
      connect(button, &QPushButton::clicked, this, [this] { closeWithoutResult(); });
    }
  }
  connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = m_list->row(item);
    // Headings hold -1 in m_rowEntry and must not be picked; the bounds check covers a row without
    // a counterpart there.
    if (row < 0 || row >= int(m_rowEntry.size()) || m_rowEntry[std::size_t(row)] < 0) return;
    *m_picked = m_rows[std::size_t(m_rowEntry[std::size_t(row)])].target;
    // The `true` merely says that something was chosen. The target itself travels through
    // m_picked, so it has to be written before the dialog closes.
    closeWith(true);
  });
  // The lists may still be loading: the rows appear as each one arrives.
  const auto again = [this](const auto*, const auto&) { rebuild(); };
  // The callback ignores its arguments because rebuild reads the sources afresh.
  m_subscriptions.push_back(m_ref->listen(initialLoadProvider, again));
  const auto& load = m_ref->read(initialLoadProvider);
  if (load.value && *load.value) {
    const ListOwnerId id = (**load.value).id;
    m_subscriptions.push_back(m_ref->listen(worldNodesProvider(id), again));
    m_subscriptions.push_back(m_ref->listen(notesProvider(id), again));
    m_subscriptions.push_back(m_ref->listen(plotsProvider(id), again));
    m_subscriptions.push_back(m_ref->listen(researchBoardsProvider(id), again));
  }
  // Fills the dialog from what is loaded already, without waiting for a notification.
  rebuild();
  m_search->setFocus();
}

EntityLinkPickerDialog::~EntityLinkPickerDialog() = default;

// Runs on each search edit and on provider changes, and starts from nothing each time. The list,
// m_rows and m_rowEntry are cleared together because a click is resolved through all three;
// leaving one stale would pick the wrong entity.
void EntityLinkPickerDialog::rebuild() {
  m_list->clear();
  m_rows.clear();
  m_rowEntry.clear();
  const EntityLinkSources sources = EntityLinkSources::read(*m_ref);
  // Checked before the filter so that a missing project gets its own message instead of "No
  // entities found."
  if (!sources.project) {
    m_list->hide();
    m_empty->setText(QStringLiteral("No project loaded."));
    m_empty->show();
    return;
  }
  const QString query = m_search->text();
  const std::vector<EntityLinkSection> sections = filterEntityLinkEntries(buildEntityLinkEntries(sources), query);
  if (sections.empty()) {
    m_list->hide();
    m_empty->setText(entityLinkEmptyText(query));
    m_empty->show();
    return;
  }
  m_empty->hide();
  m_list->show();
  // m_rowEntry gains one number per visible row, and m_rows one entry per selectable row. Two
  // manuscript entries and one world entry give -1, 0, 1, -1, 2, so a click on row 4 leads to
  // m_rows[2].
  for (const EntityLinkSection& section : sections) {
    auto* header = new QListWidgetItem(section.label, m_list);
    header->setFlags(Qt::NoItemFlags);
    QFont font = header->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    header->setFont(font);
    m_rowEntry.push_back(-1);
    for (const EntityLinkEntry& entry : section.entries) {
      // Passing the list to the constructor appends the item and gives the list ownership, so
      // clear() deletes it later.
      new QListWidgetItem(kindSymbol(entry.target.entityKind) + QStringLiteral("  ") + entry.target.entityTitle, m_list);
      // The index is taken before the entry is pushed; swapping these two lines would shift it by
      // one.
      m_rowEntry.push_back(int(m_rows.size()));
      m_rows.push_back(entry);
    }
  }
}

QCoro::Task<std::optional<EntityLinkTarget>> showEntityLinkPicker(QWidget* anchor, state::SharedRef ref) {
  if (!anchor) co_return std::nullopt;
  auto* dialog = new EntityLinkPickerDialog(*ref);
  // Fetched before the wait, so the result can be read afterwards without touching the dialog,
  // which may be gone once it has closed.
  const auto picked = dialog->picked();
  auto shown = showOverlayDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  // No answer means the dialog was closed without a choice, and then `picked` holds nothing worth
  // returning.
  if (!answer) co_return std::nullopt;
  co_return *picked;
}

}  // namespace qv
