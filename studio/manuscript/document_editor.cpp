/*
 * Shows a manuscript as a formatting toolbar, a scrolling page with a block for each rendered
 * scene, and a status bar. The DocumentEditorState owns the rich text editors and knows focus,
 * loading and saving; this view puts those editors into its blocks and refreshes page, toolbar and
 * status when the state signals or a provider changes. Because the editors outlive the blocks,
 * they are detached before a block is deleted. Each editor grows to the height of its text, and
 * the fit, caret and scroll bar handlers share a few flags that keep the caret or the page's end
 * in view while long texts are still being laid out.
 */
#include "studio/manuscript/document_editor.h"
#include "platform/text/font_size.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_attributes.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/manuscript/formatting_toolbar.h"
#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/manuscript/scene_editor_style.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/write_queue_notifier.h"
#include "studio/services/spell_check_providers.h"
#include "studio/services/spell_check_service.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace qv {

namespace document_editor {
namespace {

constexpr int kCardMaxWidth = 950;

// The keypad flag is masked out, then the modifiers must equal Ctrl or Meta alone, so Ctrl+Shift+S
// or Ctrl+Meta+S is not taken as a save.
bool isSaveKey(const QKeyEvent* key) {
  if (key->key() != Qt::Key_S) return false;
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  return mods == Qt::ControlModifier || mods == Qt::MetaModifier;
}

// The chapter in the project tree by its id, or the chapter holding the scene.
std::optional<Chapter> findChapter(const Project& project, const std::optional<Uuid>& chapterId,
                                   const std::optional<Uuid>& sceneId) {
  if (!project.books) return std::nullopt;
  for (const Book& book : *project.books) {
    if (!book.drafts) continue;
    for (const Draft& draft : *book.drafts) {
      if (!draft.chapters) continue;
      for (const Chapter& chapter : *draft.chapters) {
        // Both tests run chapter by chapter in tree order, so with both ids given the first
        // chapter that meets either one is returned, not necessarily the one named by chapterId.
        // The result is a copy and does not follow later changes of the project.
        if (chapterId && chapter.id == *chapterId) return chapter;
        if (sceneId && chapter.scenes) {
          for (const Scene& scene : *chapter.scenes)
            if (scene.id == *sceneId) return chapter;
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace
}  // namespace document_editor

using document_editor::isSaveKey;
using document_editor::kCardMaxWidth;

// The widgets of one scene on the page. Title, failure row and layout are children of `widget` and
// go with it; the editor belongs to the state and is merely placed here, hence the guarded
// pointer. `configured` tells whether _configureEditor has run for the editor now in the block.
struct DocumentEditor::Block {
  QWidget* widget = nullptr;
  QVBoxLayout* layout = nullptr;
  QLabel* title = nullptr;
  QWidget* failure = nullptr;
  QPointer<RichTextEditor> editor;
  bool configured = false;
};

// A state that has been disposed but not yet deleted counts as gone, so callers get null in both
// cases.
DocumentEditorState* DirectEditorRef::currentState() const {
  DocumentEditorState* state = m_state.data();
  return state && !state->isDisposed() ? state : nullptr;
}

// Compares the stored identities without looking at the state itself, so the answer does not
// depend on the state still being alive. A reference of another kind does not match.
bool DirectEditorRef::designatesSame(const DocumentEditorRef& other) const {
  const auto* direct = dynamic_cast<const DirectEditorRef*>(&other);
  return direct && direct->m_identity == m_identity;
}

DocumentEditor::DocumentEditor(state::Ref& ref, DocumentEditorConfig config, QWidget* parent)
    : QWidget(parent), m_ref(ref.root()) {
  setObjectName(QStringLiteral("documentEditor"));
  // Copied out first, because the config is moved into the state on the next line and the callback
  // runs at the very end of the constructor.
  auto onCreated = config.onEditorCreated;
  m_state = new DocumentEditorState(ref, std::move(config), this);
  _build();
  m_watcher = new state::ProviderWatcher(ref, this, [this] {
    m_showSceneNames = m_watcher->ref().read(showSceneNamesProvider);
    _rebuildPage();
    _refreshToolbar();
  });
  m_showSceneNames = m_watcher->watch(showSceneNamesProvider);
  // The value is not needed here: watching it makes the callback above run when the mode changes,
  // and _refreshToolbar then reads it for the icon.
  m_watcher->watch(distractionFreeModeProvider);
  // "Saved offline" turns into "All changes saved" once the queue has sent the scene's text.
  try {
    m_watcher->listen(writeQueueProvider, [this](const auto*, const auto&) { _refreshStatus(); });
  } catch (...) {
    // No offline queue in this studio (no disk cache): the status reads the server's saves only.
  }
  connect(m_state, &DocumentEditorState::layoutChanged, this, [this] {
    _rebuildPage();
    _refreshToolbar();
    _refreshStatus();
  });
  connect(m_state, &DocumentEditorState::statusChanged, this, [this] { _refreshStatus(); });
  connect(m_state, &DocumentEditorState::focusedSceneChanged, this, [this] {
    _refreshToolbar();
    _refreshStatus();
  });
  connect(m_state, &DocumentEditorState::scrollToSceneRequested, this, [this](const Uuid& id) { _scrollToScene(id); });
  _rebuildPage();
  _refreshToolbar();
  _refreshStatus();
  _listenLastUpdated();
  // Called last, when the page, the toolbar and the status bar are filled, so the receiver meets a
  // state whose scenes already have their editors.
  if (onCreated) onCreated(*m_state);
}

DocumentEditor::~DocumentEditor() {
  // Nothing the editor listens to may reach it while it is taken apart.
  qDeleteAll(findChildren<state::ProviderWatcher*>(Qt::FindDirectChildrenOnly));
  // These were among the children just deleted; clearing the pointers keeps them from dangling
  // during the rest of the teardown.
  m_watcher = nullptr;
  m_lastUpdatedWatcher = nullptr;
  // The editors belong to the state: take them out of the blocks before the blocks go.
  for (auto& [id, block] : m_blocks)
    if (block->editor) block->editor->setParent(nullptr);
  // Disposed here, while this object's members still exist, and after the editors have left the
  // blocks that are about to be destroyed.
  m_state->dispose();
}

DocumentEditor* DocumentEditor::forTab(state::Ref& ref, TabTarget target, QString tabKey, DocumentEditorConfig callbacks,
                                       QWidget* parent) {
  DocumentEditorConfig config = std::move(callbacks);
  // A chapter id takes precedence over a scene id: the tab then opens without a single scene set.
  // The scene id is still used by the lookup below to find the chapter that holds it.
  config.sceneId = target.chapterId ? std::nullopt : target.sceneId;
  config.tabKey = tabKey;
  // Takes the target by value, since the listener below keeps using this function long after
  // forTab has returned.
  const auto lookup = [target](const state::AsyncValue<std::optional<Project>>& project) -> std::optional<Chapter> {
    if (!project.value || !*project.value) return std::nullopt;
    return document_editor::findChapter(**project.value, target.chapterId, target.sceneId);
  };
  config.chapter = lookup(ref.read(initialLoadProvider));
  auto* editor = new DocumentEditor(ref, config, parent);
  // The watcher is the editor's child: the listener ends with the editor.
  auto* follower = new state::ProviderWatcher(ref, editor, [] {});
  QPointer<DocumentEditor> guard(editor);
  follower->listen(initialLoadProvider, [guard, lookup](const auto*, const state::AsyncValue<std::optional<Project>>& next) {
    DocumentEditor* editor = guard.data();
    // Loading and error states carry no data and are passed over, so the editor keeps its present
    // chapter until a reload succeeds.
    if (!editor || editor->state().isDisposed() || !next.hasData()) return;
    // Starts from the configuration in force and replaces just the chapter, so the callbacks, the
    // tab key and the scene id stay as they are.
    DocumentEditorConfig fresh = editor->state().config();
    std::optional<Chapter> chapter = lookup(next);
    // A reload that no longer finds the chapter leaves the editor as it was.
    if (!chapter) return;
    fresh.chapter = std::move(chapter);
    editor->reconfigure(std::move(fresh));
  });
  return editor;
}

std::shared_ptr<DocumentEditorRef> DocumentEditor::editorRef() const { return std::make_shared<DirectEditorRef>(m_state); }

void DocumentEditor::reconfigure(DocumentEditorConfig config) {
  // Must be compared before the new configuration is moved into the state; afterwards both sides
  // would be the same. The last-saved listener is tied to one scene id and is restarted only when
  // that id differs.
  const bool sceneChanged = config.sceneId != m_state->config().sceneId;
  m_state->reconfigure(std::move(config));
  if (sceneChanged) _listenLastUpdated();
  _rebuildPage();
  _refreshToolbar();
  _refreshStatus();
}

// ---- frame ----

void DocumentEditor::_build() {
  const Theme& theme = themeOf(m_ref);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* toolbarStrip = new QWidget(this);
  toolbarStrip->setObjectName(QStringLiteral("documentEditorToolbar"));
  toolbarStrip->setFixedHeight(48);
  auto* toolbarRow = new QHBoxLayout(toolbarStrip);
  toolbarRow->setContentsMargins(4, 3, 8, 3);
  m_toolbar = new FormattingToolbar(theme, toolbarStrip);
  // A hidden editor for the toolbar to be bound to while no scene is focused or the focused one
  // has no editor, so the toolbar has a target at any time. _refreshToolbar does the switching.
  m_throwaway = new RichTextEditor(this);
  m_throwaway->hide();
  m_toolbar->setOnFootnote([this] {
    RichTextEditor* editor = m_toolbar->boundEditor();
    if (!editor || editor == m_throwaway) return;
    const auto& seams = *m_ref->read(manuscriptEditorSeamsProvider);
    seams.editFootnote(themeOf(m_ref), this, *editor, m_state->config().readOnly || editor->isReadOnly());
  });
  toolbarRow->addWidget(m_toolbar, 1);
  m_distractionFree = new QToolButton(toolbarStrip);
  m_distractionFree->setObjectName(QStringLiteral("distractionFreeToggle"));
  m_distractionFree->setAutoRaise(true);
  connect(m_distractionFree, &QToolButton::clicked, this,
          [this] { m_ref->notifier(distractionFreeModeProvider).toggle(); });
  toolbarRow->addWidget(m_distractionFree);
  outer->addWidget(toolbarStrip);

  m_page = new QScrollArea(this);
  m_page->setObjectName(QStringLiteral("documentEditorPage"));
  m_page->setFrameShape(QFrame::NoFrame);
  m_page->setWidgetResizable(true);
  m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pageBody = new QWidget(m_page);
  auto* bodyLayout = new QVBoxLayout(m_pageBody);
  bodyLayout->setContentsMargins(24, 24, 24, 24);
  m_card = new QFrame(m_pageBody);
  m_card->setObjectName(QStringLiteral("documentEditorCard"));
  m_card->setMaximumWidth(kCardMaxWidth);
  m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  m_card->setStyleSheet(QStringLiteral("#documentEditorCard { background: white; border-radius: 8px; }"));
  m_column = new QVBoxLayout(m_card);
  m_column->setContentsMargins(24, 16, 24, 32);
  m_column->setSpacing(12);
  m_heading = new QLabel(m_card);
  m_heading->setObjectName(QStringLiteral("chapterHeading"));
  m_heading->setTextFormat(Qt::PlainText);
  m_heading->setAlignment(Qt::AlignCenter);
  // A long title wraps onto more lines: in a narrow split the heading never holds the page wider
  // than its pane, and grows down from its usual 80 px instead.
  m_heading->setWordWrap(true);
  m_heading->setMinimumHeight(80);
  // Ignored leaves the heading's own width hint out of the page's width, while height-for-width
  // lets the layout ask how tall the wrapped title is at the width it gets.
  QSizePolicy headingPolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  headingPolicy.setHeightForWidth(true);
  m_heading->setSizePolicy(headingPolicy);
  // The studio's style sheet gives every widget the text size, over any font set on it: the heading's
  // own style sheet sets its size, 2.2 times the text's.
  m_heading->ensurePolished();
  const QFont headingFont = scaledFont(m_heading->font(), 2.2);
  m_heading->setFont(headingFont);
  // pixelSize() is -1 for a font set in points, so points are converted at 72 to the inch: 22 pt
  // on a 96 dpi screen gives 29.33, rounded to 29 px.
  const double headingPixels = headingFont.pixelSize() > 0 ? headingFont.pixelSize()
                                                           : headingFont.pointSizeF() * m_heading->logicalDpiY() / 72.0;
  m_heading->setStyleSheet(QStringLiteral("QLabel#chapterHeading { font-size: %1px; }").arg(qRound(headingPixels)));
  m_column->addWidget(m_heading);
  m_column->addStretch(1);
  // The card takes the width of the page up to its maximum, centred between two equal margins; an
  // alignment flag would hold it at its hint, a few hundred pixels at any window size.
  auto* cardRow = new QHBoxLayout;
  cardRow->setContentsMargins(0, 0, 0, 0);
  cardRow->setSpacing(0);
  cardRow->addStretch(1);
  // With 1000 parts against 1 on either side, the card takes nearly the whole row until it meets
  // its maximum width; what remains is then split evenly. A row 1350 px wide gives a card of 950
  // px and 200 px on each side.
  cardRow->addWidget(m_card, 1000);
  cardRow->addStretch(1);
  bodyLayout->addLayout(cardRow);
  bodyLayout->addStretch(1);
  m_page->setWidget(m_pageBody);
  outer->addWidget(m_page, 1);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
  outer->addWidget(divider);

  auto* status = new QWidget(this);
  status->setObjectName(QStringLiteral("documentEditorStatusBar"));
  status->setFixedHeight(32);
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(12, 0, 12, 0);
  statusRow->setSpacing(12);
  QFont small = font();
  small = scaledFont(small, 0.85, 7.0);
  m_words = new QLabel(status);
  m_words->setObjectName(QStringLiteral("wordsLabel"));
  m_words->setFont(small);
  m_lastSaved = new QLabel(status);
  m_lastSaved->setObjectName(QStringLiteral("lastSavedLabel"));
  m_lastSaved->setFont(small);
  m_spinner = new BusyRing(theme.interfaceBlue.isValid() ? theme.interfaceBlue : QColor(Qt::blue),
                           12, 1.5, status);
  m_spinner->setObjectName(QStringLiteral("savingSpinner"));
  m_dot = new QWidget(status);
  m_dot->setObjectName(QStringLiteral("saveStateDot"));
  m_dot->setFixedSize(8, 8);
  m_saveState = new QLabel(status);
  m_saveState->setObjectName(QStringLiteral("saveStateLabel"));
  m_saveState->setFont(small);
  statusRow->addWidget(m_words);
  statusRow->addWidget(m_lastSaved);
  statusRow->addWidget(m_spinner);
  statusRow->addStretch(1);
  statusRow->addWidget(m_dot);
  statusRow->addWidget(m_saveState);
  outer->addWidget(status);

  QScrollBar* bar = m_page->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
    // Until the page has taken the height that holds it.
    if (m_caretToShow && _showCaret(*m_caretToShow)) m_caretToShow = nullptr;
    // Heights still coming right: a scene not laid out yet, or a corrected height the page has not
    // taken yet (it may take two of them in two steps).
    const bool settling =
        std::any_of(m_blocks.begin(), m_blocks.end(),
                    [](const auto& entry) { return entry.second->editor && !entry.second->editor->isLaidOut(); }) ||
        maximum < m_pageBody->sizeHint().height() - m_page->viewport()->height();
    // An author who reached the end before a corrected height got to the page is still at its end.
    QScrollBar* page = m_page->verticalScrollBar();
    // m_pageMaximum still holds the maximum from before this change, so this asks whether the page
    // stood at its former end. It has to come before the next line stores the new one. A former
    // maximum of 0 means there was nothing to scroll, which does not count as being at the end.
    if (m_estimateCorrected && m_pageMaximum > 0 && page->value() == m_pageMaximum) m_keepPageAtEnd = true;
    m_pageMaximum = maximum;
    if (!settling) m_estimateCorrected = false;
    if (!m_keepPageAtEnd) return;
    // This comes back through the valueChanged handler below, which leaves m_keepPageAtEnd alone
    // because the value equals the maximum.
    page->setValue(maximum);
    // Held until every scene has its real height on the page.
    m_keepPageAtEnd = settling;
  });
  connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
    // Scrolling done by _showCaret is not the author's, and must not cancel the caret it is trying
    // to show.
    if (m_showingCaret) return;
    // The author (or the page's own scrolling to a scene) moved the page.
    if (value != m_page->verticalScrollBar()->maximum()) m_keepPageAtEnd = false;
    m_caretToShow = nullptr;
  });
  m_scrollAnimation = new QVariantAnimation(this);
  m_scrollAnimation->setDuration(300);
  m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { m_page->verticalScrollBar()->setValue(value.toInt()); });
}

// An error outranks everything, then unsaved changes, then the offline queue. The sign is added by
// hand for zero and above, as QLocale writes one only for negative numbers: 12 reads "Unsaved
// changes (+12)" and 0 reads "(+0)".
QString DocumentEditor::saveStateText(bool dirty, int diff, const std::optional<QString>& error, bool queued) {
  if (error) return QStringLiteral("Not saved: ") + *error;
  if (!dirty) return queued ? QStringLiteral("Saved offline") : QStringLiteral("All changes saved");
  const QString number = QLocale().toString(diff);
  return QStringLiteral("Unsaved changes (") + (diff >= 0 ? QStringLiteral("+") : QString()) + number +
         QStringLiteral(")");
}

void DocumentEditor::_refreshStatus() {
  // Does nothing until _build has made the status bar. With no focused scene the values below fall
  // back to zero words, no label, no spinner and "All changes saved".
  if (!m_words) return;
  const auto id = m_state->focusedSceneId();
  const int words = id ? m_state->wordCount(*id) : 0;
  m_words->setText(QStringLiteral("Words: ") + QLocale().toString(words));
  const auto label = id ? m_state->lastSavedLabel(*id) : std::nullopt;
  m_lastSaved->setVisible(label.has_value());
  if (label) m_lastSaved->setText(QStringLiteral("Last Saved: ") + *label);
  m_spinner->setVisible(id && m_state->isSaving(*id));
  const bool dirty = id && m_state->isDirty(*id);
  const QColor dot = dirty ? QColor::fromRgba(0xFFB88A3B) : QColor::fromRgba(0xFF5C8A64);
  m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(dot.name()));
  m_dot->setProperty("dirty", dirty);
  const std::optional<QString> error = id ? m_state->saveError(*id) : std::nullopt;
  const bool queued = id && m_state->waitsInQueue(*id);
  m_saveState->setText(saveStateText(dirty, id ? m_state->wordCountDiff(*id) : 0, error, queued));
  m_saveState->setToolTip(queued && !dirty && !error
                              ? QStringLiteral("Kept on this computer; sent to the server when it answers again")
                              : QString());
}

void DocumentEditor::_refreshToolbar() {
  const auto id = m_state->focusedSceneId();
  RichTextEditor* editor = id ? m_state->controllerFor(*id) : nullptr;
  m_toolbar->bind(editor ? editor : m_throwaway);
  // A scene whose text failed to load is treated as read-only too, so the toolbar does not offer
  // formatting for a text that is not there.
  m_toolbar->setReadOnly(m_state->config().readOnly || (id && m_state->loadFailed(*id)));
  const bool on = m_ref->read(distractionFreeModeProvider);
  const QColor color = on ? QColor(0x33, 0x33, 0x33) : QColor(0x77, 0x77, 0x77);
  m_distractionFree->setIcon(materialIcon(on ? QStringLiteral("fullscreen_exit") : QStringLiteral("fullscreen"), color, 22));
  m_distractionFree->setToolTip(on ? QStringLiteral("Exit distraction-free") : QStringLiteral("Distraction-free mode"));
}

QLabel* DocumentEditor::sceneTitleLabel(const Uuid& sceneId) const {
  const auto at = m_blocks.find(sceneId);
  return at == m_blocks.end() ? nullptr : at->second->title;
}

QWidget* DocumentEditor::sceneBlock(const Uuid& sceneId) const {
  const auto at = m_blocks.find(sceneId);
  return at == m_blocks.end() ? nullptr : at->second->widget;
}

QWidget* DocumentEditor::loadFailureBox(const Uuid& sceneId) const {
  const auto at = m_blocks.find(sceneId);
  return at == m_blocks.end() ? nullptr : at->second->failure;
}

// Judged by the width of the whole window, not of this widget: an editor in a slim split of a wide
// window keeps the wide layout.
bool DocumentEditor::_isNarrow() const {
  const QWidget* top = window();
  return top && isMobileWidth(top->width());
}

void DocumentEditor::_applyNarrow() {
  const bool narrow = _isNarrow();
  // The "applied" property is unset until the first pass, which therefore goes through even if the
  // width class equals the initial m_narrow. Later resizes do work only when the class changes.
  if (narrow == m_narrow && m_card->property("applied").toBool()) return;
  m_narrow = narrow;
  m_card->setProperty("applied", true);
  auto* bodyLayout = static_cast<QVBoxLayout*>(m_pageBody->layout());
  bodyLayout->setContentsMargins(narrow ? 0 : 24, narrow ? 0 : 24, narrow ? 0 : 24, narrow ? 0 : 24);
  m_card->setMaximumWidth(narrow ? QWIDGETSIZE_MAX : kCardMaxWidth);
  m_card->setStyleSheet(narrow ? QString()
                               : QStringLiteral("#documentEditorCard { background: white; border-radius: 8px; }"));
  // Brings the editors already on the page in line; blocks made later get the current width class
  // through applySceneEditorLook in _rebuildPage.
  for (auto& [id, block] : m_blocks)
    if (block->editor) block->editor->document()->setDocumentMargin(narrow ? 12 : 18);
}

void DocumentEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _applyNarrow();
}

// Brings the blocks in line with the scenes the state wants shown: drops those no longer listed,
// creates missing ones, then updates and orders the rest. Blocks that stay are reused, so it can
// run after any change without rebuilding the editors on the page.
void DocumentEditor::_rebuildPage() {
  if (!m_column || m_state->isDisposed()) return;
  const auto scenes = m_state->renderedScenes();
  const auto& config = m_state->config();
  m_heading->setVisible(m_state->isChapterMode() && config.chapter.has_value());
  if (config.chapter)
    m_heading->setText(QString::number(config.chapter->chapterNumber) + QStringLiteral(". ") + config.chapter->title);

  // Blocks of scenes no longer shown go; their editors stay with the state.
  for (auto it = m_blocks.begin(); it != m_blocks.end();) {
    const bool shown = std::any_of(scenes.begin(), scenes.end(), [&](const Scene& s) { return s.id == it->first; });
    if (shown) {
      ++it;
      continue;
    }
    if (it->second->editor) {
      it->second->editor->hide();
      // Without this the delete below would take the editor along as a child of the block's
      // widget, although the state still owns it.
      it->second->editor->setParent(nullptr);
    }
    // Deleting the widget also removes it from the column's layout and destroys the title, the
    // failure row and the retry button inside it.
    delete it->second->widget;
    it = m_blocks.erase(it);
  }

  int index = 1;  // after the heading
  for (const Scene& scene : scenes) {
    auto& entry = m_blocks[scene.id];
    if (!entry) {
      entry = std::make_unique<Block>();
      entry->widget = new QWidget(m_card);
      entry->widget->setObjectName(QStringLiteral("sceneBlock_") + scene.id.toString());
      entry->layout = new QVBoxLayout(entry->widget);
      entry->layout->setContentsMargins(0, 0, 0, 0);
      entry->layout->setSpacing(4);
      entry->title = new QLabel(entry->widget);
      entry->title->setTextFormat(Qt::PlainText);
      entry->title->setAlignment(Qt::AlignCenter);
      entry->title->setStyleSheet(QStringLiteral("color: #6b6b6b;"));  // grey that still reads on the page and the card
      entry->layout->addWidget(entry->title);
      entry->failure = new QWidget(entry->widget);
      entry->failure->setObjectName(QStringLiteral("loadFailure"));
      auto* row = new QHBoxLayout(entry->failure);
      row->setContentsMargins(0, 4, 0, 4);
      auto* text = new QLabel(QStringLiteral("Could not load this scene."), entry->failure);
      text->setTextFormat(Qt::PlainText);
      auto* retry = new QPushButton(QStringLiteral("Retry"), entry->failure);
      retry->setObjectName(QStringLiteral("retryLoad"));
      const Uuid id = scene.id;
      connect(retry, &QPushButton::clicked, this, [this, id] { m_state->retryLoad(id); });
      row->addWidget(text);
      row->addWidget(retry);
      row->addStretch(1);
      entry->layout->addWidget(entry->failure);
    }
    Block& block = *entry;
    RichTextEditor& editor = m_state->ensureController(scene.id);
    // The state may hand out an editor this block does not hold yet, as it does for every new
    // block. Adding it to the layout makes it a child of the block's widget, and show() undoes the
    // hide() from an earlier removal.
    if (block.editor != &editor) {
      block.editor = &editor;
      block.layout->addWidget(&editor);
      editor.show();
      block.configured = false;
    }
    if (!block.configured) {
      _configureEditor(scene.id, editor);
      block.configured = true;
    }
    block.title->setText(scene.title);
    block.title->setVisible(m_state->isChapterMode() && m_showSceneNames);
    block.failure->setVisible(m_state->loadFailed(scene.id));
    applySceneEditorLook(themeOf(m_ref), editor, m_state->config().readOnly, _isNarrow());
    // indexOf gives -1 for a new block, so it is inserted here as well. If the scenes go from A, B
    // to B, A, then B at 2 moves to 1, which pushes A to 2, where it already belongs. The stretch
    // stays behind the last block.
    if (m_column->indexOf(block.widget) != index) {
      m_column->removeWidget(block.widget);
      m_column->insertWidget(index, block.widget);
    }
    ++index;
    if (!m_state->isLoaded(scene.id)) m_state->watchSceneContent(scene.id);
  }
}

void DocumentEditor::_configureEditor(const Uuid& sceneId, RichTextEditor& editor) {
  editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor.setFrameShape(QFrame::NoFrame);
  // The vertical policy is fixed because the height is set by `fit` below, not negotiated by the
  // layout.
  editor.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  applySceneEditorLook(themeOf(m_ref), editor, m_state->config().readOnly, _isNarrow());
  const auto seams = m_ref->read(manuscriptEditorSeamsProvider);
  QPointer<DocumentEditorState> state = m_state;
  editor.setCustomStyleBuilder(sceneEditorStyleBuilder(seams, [state, ref = m_ref, seams] {
    return state && seams->worldNodeLinksVisible(*ref, *state);
  }));
  // Each scene's editor grows with its text; the page scrolls. A long text is laid out in steps
  // after it loads: until then its height is estimated, and set right as the layout goes on.
  QPointer<RichTextEditor> guarded = &editor;
  QPointer<DocumentEditor> self = this;
  // Shared, because `fit` is copied into two connections and both copies must see the same value.
  // It records whether the height last set came from an unfinished layout.
  const auto estimated = std::make_shared<bool>(false);
  const auto fit = [guarded, self, estimated] {
    if (!guarded || !self) return false;
    // Rounded up so that the last line is not cut: a document 100.2 px high gets 101 px with no
    // frame. An empty or tiny text still gets 32 px.
    const int height = std::max(int(std::ceil(guarded->documentHeight())) + 2 * guarded->frameWidth(), 32);
    // An unchanged height ends here, so a resize that makes the layout report its size again does
    // not go round in circles. The result tells the caret handler below whether the height has
    // changed.
    if (guarded->height() == height) return false;
    // A page the author scrolled to its end before the layout got there stays at its end as the
    // estimate gives way to the height laid out.
    const QScrollBar* bar = self->m_page->verticalScrollBar();
    // Checked before the new height is set, while the scroll bar still shows where the author was.
    // A maximum of 0 is left out, since a page that fits entirely is at its end without anyone
    // having scrolled.
    if (*estimated && bar->maximum() > 0 && bar->value() == bar->maximum()) self->m_keepPageAtEnd = true;
    if (*estimated) self->m_estimateCorrected = true;
    *estimated = !guarded->isLaidOut();
    guarded->setFixedHeight(height);
    return true;
  };
  connect(editor.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, &editor, fit);
  fit();
  connect(&editor, &QTextEdit::cursorPositionChanged, this, [this, guarded, fit] {
    // Cursor moves in an editor without focus come from code and not from typing, and must not
    // scroll the page.
    if (!guarded || !guarded->hasFocus()) return;
    // Finding the caret lays the text out as far as the caret (to a place the layout had not reached
    // yet, Ctrl+End in a long text), so the scene's height may be known better now: the page shows
    // the caret again once it has taken that height.
    guarded->cursorRect();
    const bool taller = fit();
    // The caret is remembered for the rangeChanged handler only if it is still out of view and the
    // height has just changed. With the height unchanged no new range is to be expected, so there
    // is nothing to wait for.
    m_caretToShow = _showCaret(*guarded) || !taller ? nullptr : guarded;
  });
  editor.setKeyHandler([this, guarded](QKeyEvent* event) { return guarded && _handleKey(*guarded, event); });
  editor.setTapHandler([this, sceneId, guarded](int offset, QMouseEvent*) {
    return guarded && _handleTap(sceneId, *guarded, offset);
  });
  editor.installEventFilter(this);
  editor.viewport()->installEventFilter(this);
}

// Scrolls the page to the caret with one caret height of room above and below, and returns whether
// the caret's centre is then really in view. It may not be: the page cannot scroll past its
// present maximum, which lags behind an editor that has just grown.
bool DocumentEditor::_showCaret(RichTextEditor& editor) {
  const QRect caret = editor.cursorRect();
  const QPoint inBody = editor.viewport()->mapTo(m_pageBody, caret.center());
  {
    QScopedValueRollback<bool> showing(m_showingCaret, true);
    m_page->ensureVisible(inBody.x(), inBody.y(), 0, caret.height());
  }
  const QPoint inView = editor.viewport()->mapTo(m_page->viewport(), caret.center());
  return m_page->viewport()->rect().contains(inView);
}

bool DocumentEditor::_handleKey(RichTextEditor& editor, QKeyEvent* event) {
  if (isSaveKey(event)) {
    m_state->saveFocusedSceneNow();
    return true;
  }
  // The keypad flag is left out of the mask, so it does not keep a plain Tab from being
  // recognised.
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier);
  if (event->key() != Qt::Key_Tab || mods != Qt::NoModifier) return false;
  if (m_state->config().readOnly || editor.isReadOnly()) return false;
  // Tab puts four spaces in place of the selection. With 10 to 13 selected the change keeps 10
  // characters, inserts 4 and removes 3, and the caret lands at 14.
  const TextSelection selection = editor.selection();
  const int start = selection.start();
  const int end = selection.end();
  Delta change;
  change.retain(start).insert(QStringLiteral("    "));
  if (end > start) change.remove(end - start);
  editor.compose(change.chop(), ChangeSource::User);
  editor.setSelection({start + 4, start + 4});
  return true;
}

bool DocumentEditor::_handleTap(const Uuid& sceneId, RichTextEditor& editor, int offset) {
  const auto seams = m_ref->read(manuscriptEditorSeamsProvider);
  const std::optional<TappedMark> mark = tappedMark(editor.delta(), offset);
  if (!mark) return false;
  if (mark->kind == TappedMark::WorldNode) {
    // A link mark without ids leaves the tap unhandled. One with several ids opens the first, and
    // one whose first id cannot be read still uses up the tap.
    if (mark->ids.isEmpty()) return false;
    // Ids are not checked when marks are read: one that is no id opens nothing.
    Uuid id;
    if (m_state->config().onOpenWorldNode && Uuid::tryParse(mark->ids.front(), id)) m_state->config().onOpenWorldNode(id);
    return true;
  }
  seams->showFootnote(themeOf(m_ref), this, mark->text);
  Q_UNUSED(sceneId);
  return true;
}

bool DocumentEditor::event(QEvent* e) {
  // Ctrl+S and Meta+S belong to the editor anywhere inside its frame, ahead of window shortcuts.
  if (e->type() == QEvent::ShortcutOverride && isSaveKey(static_cast<QKeyEvent*>(e))) {
    // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead of firing a
    // shortcut; the branch below then does the saving.
    e->accept();
    return true;
  }
  if (e->type() == QEvent::KeyPress && isSaveKey(static_cast<QKeyEvent*>(e))) {
    m_state->saveFocusedSceneNow();
    e->accept();
    return true;
  }
  return QWidget::event(e);
}

bool DocumentEditor::eventFilter(QObject* watched, QEvent* e) {
  // The scene editors and their viewports get the same override, but the key press that follows is
  // saved by _handleKey.
  if (e->type() == QEvent::ShortcutOverride && isSaveKey(static_cast<QKeyEvent*>(e))) {
    e->accept();
    return true;
  }
  if (e->type() == QEvent::ContextMenu && watched->isWidgetType()) {
    // A right-click reaches the page's viewport, the menu key the editor itself.
    auto* widget = static_cast<QWidget*>(watched);
    auto* editor = qobject_cast<RichTextEditor*>(widget);
    if (!editor) editor = qobject_cast<RichTextEditor*>(widget->parentWidget());
    if (editor && (widget == editor || widget == editor->viewport())) {
      auto* menuEvent = static_cast<QContextMenuEvent*>(e);
      // Both forms are in viewport coordinates: the caret's centre when the menu key was used, the
      // mouse position otherwise. The coroutine needs the local point to find the word and the
      // global one to place the menu.
      const QPoint local = widget == editor ? editor->cursorRect().center() : menuEvent->pos();
      const QPoint global = editor->viewport()->mapToGlobal(local);
      startBackground(QStringLiteral("opening the menu"), _showContextMenu(this, editor, local, global));
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// Runs as a coroutine because the suggestions are awaited. Both pointers are guarded and passed by
// value, as the view or the editor may be gone by the time the answer arrives.
QCoro::Task<void> DocumentEditor::_showContextMenu(QPointer<DocumentEditor> self, QPointer<RichTextEditor> editor,
                                                   QPoint local, QPoint global) {
  if (!self || !editor) co_return;
  const int offset = editor->cursorForPosition(local).position();
  std::optional<TextRange> misspelled;
  for (const TextRange& range : editor->spellingRanges())
    if (offset >= range.start && offset <= range.start + range.length) misspelled = range;
  QString word;
  QStringList suggestions;
  if (misspelled && !editor->isReadOnly()) {
    // Kept beyond the lookup: the menu actions compare it with the text again before replacing
    // anything, and inCaseOf takes its capitals as the pattern.
    word = plainText(editor->delta()).mid(misspelled->start, misspelled->length);
    try {
      if (const auto service = self->m_ref->read(spellCheckServiceProvider)) {
        auto asking = service->suggestions(word);
        suggestions = co_await std::move(asking);
      }
    } catch (...) {
      // The menu opens without suggestions.
    }
    // Either object may have been destroyed during the wait, so both are checked again before the
    // menu is built.
    if (!self || !editor) co_return;
  }
  QMenu* menu = editor->createStandardContextMenu();
  // The menu from createStandardContextMenu belongs to the caller, and popup() returns at once, so
  // it has to delete itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (misspelled && !editor->isReadOnly()) {
    // Everything added goes before this action, which keeps the suggestions in the order the
    // service gave them, above the standard entries. If the menu were empty this is null, and Qt
    // appends instead.
    QAction* first = menu->actions().value(0);
    if (suggestions.isEmpty()) {
      auto* none = new QAction(QStringLiteral("No suggestions"), menu);
      none->setEnabled(false);
      menu->insertAction(first, none);
    }
    for (const QString& listed : suggestions.mid(0, 5)) {
      const QString suggestion = inCaseOf(word, listed);
      auto* action = new QAction(suggestion, menu);
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
      const TextRange range = *misspelled;
      QObject::connect(action, &QAction::triggered, editor, [editor, range, word, suggestion] {
        // Only while the word still stands where it was found.
        if (!editor || editor->isReadOnly() || plainText(editor->delta()).mid(range.start, range.length) != word) return;
        // Insertion and removal form one change. For "teh" at 10 replaced by "the", it keeps 10,
        // inserts 3 and removes 3, and the caret goes to 13, right behind the new word.
        editor->compose(Delta().retain(range.start).insert(suggestion).remove(range.length), ChangeSource::User);
        const int caret = range.start + int(suggestion.size());
        editor->setSelection({caret, caret});
      });
      menu->insertAction(first, action);
    }
    menu->insertSeparator(first);
  }
  self->m_contextMenu = menu;
  menu->popup(global);
}

// Gives a suggestion the capitals of the word it replaces: "TEH" with "the" gives "THE", and "Teh"
// gives "The". A single capital letter counts as a capitalised word, not as all capitals, so "A"
// with "an" gives "An". Leading marks such as an apostrophe are skipped when looking for the first
// letter, and a word without letters leaves the suggestion as it is.
QString DocumentEditor::inCaseOf(const QString& word, const QString& suggestion) {
  if (suggestion.isEmpty()) return suggestion;
  const auto isUpper = [](QChar c) { return c.isUpper(); };
  const auto isLetter = [](QChar c) { return c.isLetter(); };
  const qsizetype letters = std::count_if(word.begin(), word.end(), isLetter);
  if (letters > 1 && std::count_if(word.begin(), word.end(), isUpper) == letters) return suggestion.toUpper();
  const auto firstLetter = std::find_if(word.begin(), word.end(), isLetter);
  if (firstLetter == word.end() || !firstLetter->isUpper()) return suggestion;
  return suggestion.left(1).toUpper() + suggestion.mid(1);
}

void DocumentEditor::_scrollToScene(const Uuid& sceneId) {
  QPointer<DocumentEditor> self = this;
  // After the frame, when the block is laid out.
  QMetaObject::invokeMethod(
      this,
      [self, sceneId] {
        if (!self || self->m_state->isDisposed()) return;
        QWidget* block = self->sceneBlock(sceneId);
        if (!block || !block->isVisible()) return;
        // Limited to the scroll range, because a short last scene cannot be brought to the top of
        // the page; the animation would otherwise run towards a value the bar does not reach.
        const int target = std::min(block->mapTo(self->m_pageBody, QPoint(0, 0)).y(),
                                    self->m_page->verticalScrollBar()->maximum());
        // A scroll still under way is stopped first, and the new one sets out from where the page
        // stands now, so a second request does not make it jump.
        self->m_scrollAnimation->stop();
        self->m_scrollAnimation->setStartValue(self->m_page->verticalScrollBar()->value());
        self->m_scrollAnimation->setEndValue(target);
        self->m_scrollAnimation->start();
      },
      Qt::QueuedConnection);
}

// Follows the server's last-updated time of the single scene in the configuration. The former
// listener is deleted first, so a changed scene id does not leave two of them setting labels.
// Without a scene id, as in a chapter tab, nothing is listened to.
void DocumentEditor::_listenLastUpdated() {
  delete m_lastUpdatedWatcher;
  m_lastUpdatedWatcher = nullptr;
  const auto sceneId = m_state->config().sceneId;
  if (!sceneId) return;
  m_lastUpdatedWatcher = new state::ProviderWatcher(*m_ref, this, [] {});
  QPointer<DocumentEditor> self = this;
  const Uuid id = *sceneId;
  m_lastUpdatedWatcher->listen(
      sceneLastUpdatedProvider(id),
      [self, id](const auto*, const state::AsyncValue<std::optional<QString>>& next) {
        if (!self || !next.hasData()) return;
        std::optional<QString> label;
        // Data without a time, like a time that cannot be parsed, clears the label, and
        // _refreshStatus then hides it.
        if (*next.value) {
          const QString stamp = **next.value;
          try {
            label = DocumentEditorState::formatDateTime(Timestamp::parseIso(QStringView(stamp)));
          } catch (...) {
            label.reset();
          }
        }
        self->m_state->setLastSavedLabel(id, label);
      },
      /*fireImmediately=*/true);
}

}  // namespace qv
