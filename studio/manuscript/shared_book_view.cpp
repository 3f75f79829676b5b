/*
 * Builds the binder, editor area and tools rail once, then keeps them in step with one chosen
 * scene. rebuildBinder refills the binder from the draft and chapter providers, both when they
 * change and after a click. Choosing a scene stores it with its chapter, and then the editor, the
 * binder and the rail are brought up to date from those stored values. A single editor serves the
 * whole view: it is created at the first choice and reconfigured afterwards. Other code reaches it
 * through the shared key or through the view's registry. Its unsaved text has to be flushed before
 * the view goes.
 */
#include "studio/manuscript/shared_book_view.h"
#include "platform/text/font_size.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/manuscript/document_editor.h"
#include "studio/manuscript/manuscript_tab_content.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/project_loaders.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/readable_color.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <map>

namespace qv {

namespace shared_book_view {
namespace {

// QLabel guesses the format by default, so a title such as "<b>One</b>" would be shown as bold
// "One". Plain text keeps a title exactly as typed.
QLabel* plainLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* centred(const QString& text, const QString& style = {}) {
  auto* label = plainLabel(text);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  if (!style.isEmpty()) label->setStyleSheet(style);
  return label;
}

// `label` painted on the workspace's interface blue, which lies behind the binder's header and the empty
// editor area, in `ink` made readable there (4.5:1) whatever the palette.
void onInterfaceBlue(QLabel* label, const Theme& theme, const QColor& ink) {
  const QColor ground = theme.interfaceBlue;
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, ground);
  palette.setColor(QPalette::WindowText, readableOn(ink, ground));
  label->setPalette(palette);
  // A child widget does not paint its Window colour unless auto-fill is on. Without this the ink
  // would be chosen for a ground that is not there.
  label->setAutoFillBackground(true);
}

// The view's own registry: the rail finds the one editor under the view's key.
class SharedEditorRegistry final : public WorkspaceEditorRegistry {
 public:
  // A second registration under the same id replaces the first.
  void registerEditor(const QString& tabId, WorkspaceDocumentEditor* editor) override { m_editors[tabId] = editor; }
  // The entry goes only while it still holds this editor, so a late call for a replaced editor
  // leaves its successor registered.
  void unregisterEditor(const QString& tabId, WorkspaceDocumentEditor* editor) override {
    const auto it = m_editors.find(tabId);
    if (it != m_editors.end() && it->second == editor) m_editors.erase(it);
  }
  WorkspaceDocumentEditor* editorStateFor(const QString& tabId) const override {
    const auto it = m_editors.find(tabId);
    return it == m_editors.end() ? nullptr : it->second;
  }
  // Nothing is recorded for dirty tracking: the view flushes its editor itself, in close and in
  // the destructor.
  void registerDirtyAware(const QString&, WorkspaceDirtyAware*) override {}
  void unregisterDirtyAware(const QString&, WorkspaceDirtyAware*) override {}

 private:
  // The pointers are not owned, so an editor must be unregistered before it is destroyed.
  std::map<QString, WorkspaceDocumentEditor*> m_editors;
};

}  // namespace
}  // namespace shared_book_view

// The QPointer inside the key turns null when the editor is deleted, so a ref that outlives the
// editor gives nullptr and not a dangling state.
DocumentEditorState* GlobalKeyEditorRef::currentState() const {
  return m_key && *m_key ? &(*m_key)->state() : nullptr;
}

// Compares the keys, not the editors behind them, so two refs of one view are the same even before
// an editor exists. A ref of another class never matches.
bool GlobalKeyEditorRef::designatesSame(const DocumentEditorRef& other) const {
  const auto* same = dynamic_cast<const GlobalKeyEditorRef*>(&other);
  return same && same->m_key == m_key;
}

// m_key is declared before m_editorRef, so its default initializer has already run when the ref
// copies it. Declaring them the other way round would hand the ref a key that is not yet
// constructed.
SharedBookView::SharedBookView(state::Ref& ref, BookCollaborator collaboration, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_collaboration(std::move(collaboration)),
      m_editorRef(std::make_shared<GlobalKeyEditorRef>(m_key)),
      m_registry(std::make_unique<shared_book_view::SharedEditorRegistry>()) {
  using namespace shared_book_view;
  setObjectName(QStringLiteral("sharedBookView"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Without a book only this message is built. m_binderList stays null, which rebuildBinder and
  // binderTexts test for, and neither the watcher nor the rail is created.
  if (!m_collaboration.book) {
    outer->addWidget(centred(QStringLiteral("Book data unavailable.")));
    return;
  }
  const Book& book = *m_collaboration.book;

  auto* split = new QSplitter(Qt::Horizontal);
  split->setChildrenCollapsible(false);
  m_binder = new QWidget;
  m_binder->setObjectName(QStringLiteral("sharedBinder"));
  m_binder->setMinimumWidth(kBinderMinWidth);
  m_binder->setMaximumWidth(kBinderMaxWidth);
  auto* binderColumn = new QVBoxLayout(m_binder);
  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  auto* caption = plainLabel(QStringLiteral("Shared Book"));
  caption->setObjectName(QStringLiteral("sharedBookCaption"));
  QFont small = caption->font();
  small.setBold(true);
  small = scaledFont(small, 0.8);
  small.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  caption->setFont(small);
  const Theme& theme = themeOf(m_ref);
  onInterfaceBlue(caption, theme, theme.mist);
  titles->addWidget(caption);
  auto* title = plainLabel(book.title);
  title->setObjectName(QStringLiteral("sharedBookTitle"));
  onInterfaceBlue(title, theme, QColor::fromRgba(0xFFF2EBDD));
  title->setWordWrap(true);
  // Caps the wrapped title at two lines: a line spacing of 18 gives 18 * 2 + 2 = 38 pixels, and
  // further lines are cut off.
  title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
  titles->addWidget(title);
  header->addLayout(titles, 1);
  auto* back = new QToolButton;
  back->setObjectName(QStringLiteral("backToMyBooks"));
  back->setIcon(studioIcon(QStringLiteral("close")));
  back->setToolTip(QStringLiteral("Back to my books"));
  back->setAccessibleName(QStringLiteral("Back to my books"));
  connect(back, &QToolButton::clicked, this, &SharedBookView::close);
  header->addWidget(back, 0, Qt::AlignTop);
  binderColumn->addLayout(header);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  m_binderList = new QVBoxLayout(list);
  m_binderList->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(list);
  binderColumn->addWidget(scroll, 1);
  split->addWidget(m_binder);

  m_editorArea = new QStackedWidget;
  auto* placeholder = centred(QStringLiteral("Select a scene to start reading or editing."));
  placeholder->setObjectName(QStringLiteral("sharedEditorPlaceholder"));
  onInterfaceBlue(placeholder, theme, theme.mist);
  m_editorArea->addWidget(placeholder);
  split->addWidget(m_editorArea);
  // Only the editor side stretches, so widening the window leaves the binder at the width the user
  // gave it.
  split->setStretchFactor(1, 1);
  split->setSizes({kBinderWidth, 900});
  outer->addWidget(split, 1);

  // The builder is optional. Without one m_rail.update stays empty, which is why each later call
  // tests it first.
  if (const auto builder = m_ref->read(writingRailBuilderProvider)) {
    m_rail = builder(*m_ref, railConfig(), this);
    if (m_rail.widget) outer->addWidget(m_rail.widget);
  }

  // The watcher must exist before the first rebuildBinder, which reads its providers through it.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { rebuildBinder(); });
  rebuildBinder();
}

SharedBookView::~SharedBookView() {
  // Disposing the editor saves nothing: what is unsaved goes now.
  if (DocumentEditor* e = editor()) {
    e->flushPendingSaves();
    // The destructor body runs before members and child widgets are destroyed, so both the editor
    // and its adapter still exist here. The key depends only on the collaboration's id and is
    // therefore the one showEditor registered under.
    if (m_workspaceEditor) m_registry->unregisterEditor(railConfig().key, m_workspaceEditor.get());
  }
}

// Null until the first scene is chosen, and again once the editor has been deleted.
DocumentEditor* SharedBookView::editor() const { return m_key ? m_key->data() : nullptr; }

// A fresh snapshot of the current choice, made for the rail's construction and for each update.
// Whatever should show in it must be stored in the members first.
WritingRailConfig SharedBookView::railConfig() {
  WritingRailConfig config;
  config.key = QStringLiteral("shared:") + m_collaboration.id.toString();
  config.initialTool = WritingTool::comments;
  config.panelInitiallyOpen = true;
  config.railInitiallyCollapsed = false;
  config.sceneId = m_sceneId;
  config.chapter = m_chapter;
  // Names the registry and the key instead of an editor, so it can be made while no scene has been
  // chosen.
  config.editorRef = WorkspaceEditorRef(m_registry.get(), config.key);
  config.openWorldNodeRequest = m_worldNodeRequest;
  return config;
}

// Empties the list and fills it again from the state of the providers. While drafts load, fail or
// are absent, a single ring or message takes the place of the whole list.
void SharedBookView::rebuildBinder() {
  const Theme& theme = themeOf(m_ref);
  using namespace shared_book_view;
  if (!m_binderList || !m_collaboration.book) return;
  // A rebuild may be running inside the click of one of these buttons, so the widgets are deleted
  // later: an immediate delete would destroy the sender and the values its handler captured.
  // takeAt hands over the layout item, which has to be deleted separately.
  while (QLayoutItem* item = m_binderList->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const auto& drafts = m_watcher->watch(bookDraftsProvider(m_collaboration.book->id));
  // The ring appears only when there is nothing to show yet; during a reload the earlier drafts
  // stay listed.
  if (drafts.isLoading() && !drafts.hasValue()) {
    m_binderList->addWidget(new BusyRing(theme.accent, 24, 2.5), 0, Qt::AlignCenter);
    return;
  }
  if (drafts.hasError()) {
    m_binderList->addWidget(centred(userFailureText(QStringLiteral("Error: "), drafts.error), QStringLiteral("color: #C62828;")));
    return;
  }
  std::vector<Draft> kept;
  for (const Draft& d : *drafts.value)
    if (d.isActive) kept.push_back(d);
  // When no draft is active the first one stands in: of two inactive drafts, only the first is
  // listed.
  if (kept.empty() && !drafts.value->empty()) kept.push_back(drafts.value->front());
  if (kept.empty()) {
    m_binderList->addWidget(centred(QStringLiteral("No drafts found.")));
    return;
  }
  // Set only while nothing has been chosen, so later rebuilds keep the draft the user opened.
  if (!m_expandedDraft) m_expandedDraft = kept.front().id;
  for (const Draft& draft : kept) {
    const bool expanded = draft.id == *m_expandedDraft;
    auto* head = new QPushButton(studioIcon(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right")),
                                 draft.name);
    head->setFlat(true);
    // The arrow is an icon without text, so the line is also kept as a property for binderTexts to
    // read, for example "v First draft".
    head->setProperty("binderLine", QString((expanded ? QStringLiteral("v ") : QStringLiteral("> ")) + draft.name));
    // Copied for the handler, because `draft` belongs to a local vector that is gone when the
    // click comes.
    const Uuid id = draft.id;
    connect(head, &QPushButton::clicked, this, [this, id] { expandDraft(id); });
    m_binderList->addWidget(head);
    // Chapters are watched for the open draft only; a closed one asks for its chapters when it is
    // opened.
    if (!expanded) continue;
    const auto& chapters = m_watcher->watch(draftChaptersAndScenesProvider(draft.id));
    // From here on a ring or message concerns this draft alone, so the loop continues and the
    // drafts after it are still listed.
    if (chapters.isLoading() && !chapters.hasValue()) {
      m_binderList->addWidget(new BusyRing(theme.accent, 16, 2.0), 0, Qt::AlignLeft);
      continue;
    }
    if (chapters.hasError()) {
      auto* failed = plainLabel(QStringLiteral("Error loading chapters"));
      failed->setStyleSheet(QStringLiteral("color: #C62828;"));
      m_binderList->addWidget(failed);
      continue;
    }
    if (chapters.value->empty()) {
      m_binderList->addWidget(plainLabel(QStringLiteral("No chapters yet.")));
      continue;
    }
    for (const Chapter& chapter : *chapters.value) {
      auto* caption = plainLabel(chapter.title);
      QFont bold = caption->font();
      bold.setBold(true);
      bold = scaledFont(bold, 0.9);
      caption->setFont(bold);
      caption->setProperty("binderLine", QString(QStringLiteral("# ") + chapter.title));
      m_binderList->addWidget(caption);
      // A chapter without a scene list shows just its title. value_or returns a temporary, which
      // the range-for keeps alive for the whole loop.
      for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{})) {
        // The comparison is false while no scene is chosen, as an empty optional equals no id.
        const bool chosen = m_sceneId == scene.id;
        auto* row = new QPushButton(studioIcon(QStringLiteral("description")), scene.title);
        row->setFlat(true);
        row->setStyleSheet(chosen ? QStringLiteral("QPushButton { text-align: left; background: rgba(242, 235, 221, 153);"
                                                   " font-weight: 600; }")
                                  : QStringLiteral("QPushButton { text-align: left; color: #6B6358; }"));
        row->setProperty("binderLine", QString((chosen ? QStringLiteral("* ") : QStringLiteral("- ")) + scene.title));
        // Scene and chapter are captured by value: the provider may replace its list before the
        // row is clicked.
        connect(row, &QPushButton::clicked, this, [this, scene, chapter] { chooseScene(scene, chapter); });
        m_binderList->addWidget(row);
      }
    }
  }
  m_binderList->addStretch(1);
}

// The property wins over a label's own text, so a chapter gives "# One" and not "One". Messages
// have no property and give their label text; stretches and widgets with neither are left out.
QStringList SharedBookView::binderTexts() const {
  QStringList out;
  if (!m_binderList) return out;
  for (int i = 0; i < m_binderList->count(); ++i) {
    QWidget* w = m_binderList->itemAt(i)->widget();
    if (!w) continue;
    const QVariant line = w->property("binderLine");
    if (line.isValid()) {
      out << line.toString();
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      out << label->text();
    }
  }
  return out;
}

void SharedBookView::expandDraft(const Uuid& draftId) {
  if (m_expandedDraft == draftId) return;  // the open draft stays open
  // One id holds the open draft, so opening a draft closes the one before it.
  m_expandedDraft = draftId;
  rebuildBinder();
}

// The choice is stored first because all three steps read it. The editor comes before the rail, so
// at the first choice it is already registered when the rail is updated.
void SharedBookView::chooseScene(const Scene& scene, const Chapter& chapter) {
  m_sceneId = scene.id;
  m_chapter = chapter;
  showEditor();
  rebuildBinder();
  if (m_rail.update) m_rail.update(railConfig());
}

void SharedBookView::showEditor() {
  DocumentEditorConfig config;
  config.sceneId = m_sceneId;
  config.chapter = m_chapter;
  // A viewer gets read-only without tracking, an editor gets tracking without read-only, and the
  // other roles get neither.
  config.readOnly = readOnly();
  config.trackChanges = trackChanges();
  // The callback is kept with the editor's configuration, so it holds the view weakly and does
  // nothing once the view is gone.
  QPointer<SharedBookView> self(this);
  config.onOpenWorldNode = [self](const Uuid& nodeId) {
    if (!self) return;
    // Stored before the update, since railConfig copies the request from this member.
    self->m_worldNodeRequest = nodeId;
    if (self->m_rail.update) self->m_rail.update(self->railConfig());
    emit self->worldNodeRequested(nodeId);
  };
  if (DocumentEditor* existing = editor()) {
    existing->reconfigure(std::move(config));  // the one editor follows the choice
    return;
  }
  auto* created = new DocumentEditor(*m_ref, std::move(config));
  *m_key = created;
  // The stack becomes the editor's parent and owns it; the key only points to it. The placeholder
  // stays in the stack behind it.
  m_editorArea->addWidget(created);
  m_editorArea->setCurrentWidget(created);
  // The adapter points into the editor's state and the registry points to the adapter, so this
  // member has to hold it for as long as it is registered.
  m_workspaceEditor = std::make_unique<ManuscriptWorkspaceEditor>(&created->state());
  // Done once: a later choice reconfigures the same editor, and the key does not change with the
  // scene.
  m_registry->registerEditor(railConfig().key, m_workspaceEditor.get());
}

void SharedBookView::close() {
  // The editor's unsaved scenes are saved before the view goes: disposing it saves nothing.
  if (DocumentEditor* e = editor()) e->flushPendingSaves();
  m_ref->invalidate(activeSharedCollaborationProvider);
}

state::Override sharedBookViewBuilderOverride() {
  return sharedBookViewBuilderProvider.overrideWithValue(
      [](state::Ref& ref, const BookCollaborator& collaboration, QWidget* parent) -> QWidget* {
        return new SharedBookView(ref, collaboration, parent);
      });
}

}  // namespace qv
