/*
 * Runs the screenplay editing surface: a toolbar above a scrolling page that has fields for the
 * elements near the visible area. The controller holds the document, the focus and the undo
 * history; buttons, keys and fields send it commands, after which _notify refreshes the toolbar,
 * lays out the page and reports the change. Typing takes a lighter path, with the layout queued
 * and the page count delayed. Fields and measured heights are keyed by element id, because
 * positions shift with edits. Dialogs run as coroutines that check whether the editor still exists
 * when they resume.
 */
#include "studio/screenplay/script_editor.h"

#include "export/screenplay/screenplay_paginator.h"
#include "export/screenplay/script_profile_rules.h"
#include "export/screenplay/script_validation.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/providers/theme_provider.h"
#include "studio/screenplay/script_block_widget.h"
#include "studio/screenplay/script_check_dialog.h"
#include "studio/screenplay/script_editor_controller.h"
#include "studio/screenplay/script_find_dialog.h"
#include "studio/screenplay/script_font.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace qv {

namespace script_editor {
namespace {

constexpr int kToolbarHeight = 48;
constexpr int kGapBelowToolbar = 24;
constexpr int kPageMargin = 48;
// Fields this far outside the visible area are built too, so a short scroll shows no gap.
constexpr int kBuildMargin = 400;

// value is the key that the menu handler and _refreshToolbar compare against, so a new command
// needs a branch in the handler and, if it can be unavailable, one in the enabling loop.
struct CommandItem {
  const char* value;
  const char* text;
};
constexpr CommandItem kCommands[] = {
    {"find", "Find in script  \u2318/Ctrl F"},
    {"check", "Check script"},
    {"undo", "Undo"},
    {"redo", "Redo"},
    {"duplicate", "Duplicate element"},
    {"up", "Move element up  Alt/Option \u2191"},
    {"down", "Move element down  Alt/Option \u2193"},
    {"delete", "Delete element  Ctrl Backspace"},
};

// On macOS Qt reports the Command key as ControlModifier and the Control key as MetaModifier, so
// either of them gives a command there.
bool commandHeld(Qt::KeyboardModifiers modifiers) {
  return modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier);
}

// Qt gives Tab, Enter and Backspace a text too; only printable text is a typed character.
bool carriesTypedCharacter(const QKeyEvent* event) {
  const QString text = event->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

// The field must have a layout. Wrapped text grows taller as the width shrinks, so the height is
// asked for the given width where the layout supports that.
int fieldHeight(QWidget* field, int width) {
  QLayout* layout = field->layout();
  const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
  return std::max(1, height);
}

// The command keys the editor answers itself; a shortcut of the window with the same keys must not
// take them away while the script has the keyboard.
bool isEditorCommand(const QKeyEvent* event) {
  const int key = event->key();
  if (event->modifiers().testFlag(Qt::ControlModifier) && key == Qt::Key_Backspace) return true;
  if (!commandHeld(event->modifiers())) return false;
  return key == Qt::Key_F || key == Qt::Key_S || key == Qt::Key_Return || key == Qt::Key_Enter ||
         key == Qt::Key_D || key == Qt::Key_Z;
}

}  // namespace
}  // namespace script_editor

// The controller and the clock belong to the caller and must outlive the editor. _rebuild comes
// after all widgets are created, since it reaches into the toolbar, the menus, the scroll area and
// the page.
ScriptEditor::ScriptEditor(std::shared_ptr<state::Ref> ref, ScriptEditorController& controller, Clock& clock,
                           Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      m_ref(std::move(ref)),
      m_controller(controller),
      m_clock(clock),
      m_callbacks(std::move(callbacks)) {
  using namespace script_editor;
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("script-editor-canvas"));
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kGapBelowToolbar);

  m_toolbar = new QWidget(this);
  m_toolbar->setObjectName(QStringLiteral("script-editor-toolbar"));
  m_toolbar->setFixedHeight(kToolbarHeight);
  auto* bar = new QHBoxLayout(m_toolbar);
  bar->setContentsMargins(12, 0, 12, 0);
  bar->setSpacing(4);
  const QColor iconColor = theme.softInk;
  m_pageIcon = new QLabel(m_toolbar);
  m_pageIcon->setPixmap(materialIconPixmap(QStringLiteral("note"), iconColor, 18));
  m_pageCount = new QLabel(m_toolbar);
  m_pageCount->setObjectName(QStringLiteral("scriptPageEstimate"));
  QPalette countPalette = m_pageCount->palette();
  countPalette.setColor(QPalette::WindowText, iconColor);
  m_pageCount->setPalette(countPalette);
  bar->addWidget(m_pageIcon);
  bar->addWidget(m_pageCount);
  bar->addStretch(1);

  // The tip doubles as the key by which toolbarButton finds the button, so changing one here means
  // changing the lookups in _refreshToolbar too, which expect a button back.
  const auto addButton = [&](const QString& tip, const QString& icon, std::function<void()> run) {
    auto* button = new QToolButton(m_toolbar);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setIcon(materialIcon(icon, iconColor, 20));
    connect(button, &QToolButton::clicked, this, std::move(run));
    bar->addWidget(button);
    m_wideButtons.push_back(button);
    return button;
  };
  addButton(QStringLiteral("Find in script"), QStringLiteral("search"), [this] { _findInScript(); });
  addButton(QStringLiteral("Check script"), QStringLiteral("fact_check"), [this] { _checkScript(); });
  addButton(QStringLiteral("Undo"), QStringLiteral("undo"), [this] { _undo(); });
  addButton(QStringLiteral("Redo"), QStringLiteral("redo"), [this] { _redo(); });

  // Kept out of m_wideButtons, so it stays when the toolbar is narrow; its menu offers the
  // commands of the buttons that are hidden then.
  m_commandButton = new QToolButton(m_toolbar);
  m_commandButton->setObjectName(QStringLiteral("script-command-menu"));
  m_commandButton->setToolTip(QStringLiteral("Script commands"));
  m_commandButton->setAccessibleName(QStringLiteral("Script commands"));
  m_commandButton->setAutoRaise(true);
  m_commandButton->setIcon(materialIcon(QStringLiteral("more_vert"), iconColor, 20));
  m_commandButton->setPopupMode(QToolButton::InstantPopup);
  m_commandMenu = new QMenu(m_commandButton);
  for (const CommandItem& item : kCommands) {
    QAction* action = m_commandMenu->addAction(QString::fromUtf8(item.text));
    action->setData(QString::fromUtf8(item.value));
  }
  connect(m_commandMenu, &QMenu::triggered, this, [this](QAction* action) {
    const QString value = action->data().toString();
    if (value == u"find") _findInScript();
    else if (value == u"check") _checkScript();
    else if (value == u"undo") _undo();
    else if (value == u"redo") _redo();
    else if (value == u"duplicate") _duplicateFocusedElement();
    else if (value == u"up") _moveFocusedElement(-1);
    else if (value == u"down") _moveFocusedElement(1);
    else if (value == u"delete") _deleteFocusedElement();
  });
  m_commandButton->setMenu(m_commandMenu);
  bar->addWidget(m_commandButton);

  addButton(QStringLiteral("Delete current element"), QStringLiteral("delete_outline"),
            [this] { _deleteFocusedElement(); });
  addButton(QStringLiteral("Duplicate current element"), QStringLiteral("content_copy"),
            [this] { _duplicateFocusedElement(); });
  addButton(QStringLiteral("Move element up"), QStringLiteral("arrow_upward"), [this] { _moveFocusedElement(-1); });
  addButton(QStringLiteral("Move element down"), QStringLiteral("arrow_downward"),
            [this] { _moveFocusedElement(1); });

  m_addButton = new QToolButton(m_toolbar);
  m_addButton->setObjectName(QStringLiteral("scriptAddElement"));
  m_addButton->setToolTip(QStringLiteral("Add script element"));
  m_addButton->setAccessibleName(QStringLiteral("Add script element"));
  m_addButton->setAutoRaise(true);
  m_addButton->setIcon(materialIcon(QStringLiteral("add"), iconColor, 20));
  m_addButton->setPopupMode(QToolButton::InstantPopup);
  m_addMenu = new QMenu(m_addButton);
  // The menu takes the studio's menu look from the application style sheet.
  for (ScriptElementType type : kAllScriptElementTypes) {
    QAction* action = m_addMenu->addAction(scriptElementTypeLabel(type));
    connect(action, &QAction::triggered, this, [this, type] { _insertElement(type); });
  }
  m_addButton->setMenu(m_addMenu);
  bar->addWidget(m_addButton);
  column->addWidget(m_toolbar);

  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  // _layoutPage sizes the canvas to the height of the whole script, including elements without a
  // field; a resizable canvas would leave that size to the scroll area.
  m_scroll->setWidgetResizable(false);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_canvas = new QWidget;
  m_page = new QWidget(m_canvas);
  m_page->setObjectName(QStringLiteral("script-editor-page"));
  m_page->setAutoFillBackground(true);
  QPalette pagePalette = m_page->palette();
  pagePalette.setColor(QPalette::Window, theme.editorBackground);
  m_page->setPalette(pagePalette);
  m_emptyLabel = new QLabel(QStringLiteral("Add a script element to begin writing."), m_page);
  m_emptyLabel->setAlignment(Qt::AlignCenter);
  m_emptyLabel->setWordWrap(true);
  m_emptyLabel->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.mist)));  // on the dark page
  QFont italic = m_emptyLabel->font();
  italic.setItalic(true);
  m_emptyLabel->setFont(italic);
  m_scroll->setWidget(m_canvas);
  column->addWidget(m_scroll, 1);
  // Scrolling brings other elements within reach, and the queued layout builds their fields.
  connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _scheduleLayout(); });

  _rebuild();
  // Waits for the event loop, then takes the keyboard unless a widget inside the editor was
  // already given the focus.
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<ScriptEditor>(this)] {
        if (self && !self->focusWidget()) self->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

ScriptEditor::~ScriptEditor() = default;

void ScriptEditor::setShowElementLabels(bool show) {
  if (m_showLabels == show) return;
  m_showLabels = show;
  _rebuild();
}

// Fields hold their own copies of the names, so existing ones learn of new names only through the
// rebuild, where _ensureField passes them on.
void ScriptEditor::setCompletionNames(QStringList characterNames, QStringList locationNames) {
  m_characterNames = std::move(characterNames);
  m_locationNames = std::move(locationNames);
  _rebuild();
}

void ScriptEditor::rebuild() { _rebuild(); }

// The two menu buttons are not in m_wideButtons and are matched by fixed names first. A name that
// matches nothing gives null.
QToolButton* ScriptEditor::toolbarButton(const QString& name) const {
  if (name == u"Script commands") return m_commandButton;
  if (name == u"Add script element") return m_addButton;
  for (QToolButton* button : m_wideButtons) {
    if (button->toolTip() == name) return button;
  }
  return nullptr;
}

// Follows a command to the controller. The rebuild comes first, so a listener finds the editor up
// to date. Moving the focus with the arrow keys ends here too, so onChanged does not prove that
// the text differs.
void ScriptEditor::_notify() {
  _rebuild();
  if (m_callbacks.onChanged) m_callbacks.onChanged();
}

void ScriptEditor::_rebuild() {
  _refreshToolbar();
  _layoutPage();
}

// estimateNow is false while typing, because paginating the whole script for every key would be
// costly; the other parts of the toolbar are refreshed at once either way.
void ScriptEditor::_refreshToolbar(bool estimateNow) {
  const Theme& theme = themeOf(m_ref);
  const ScriptDocument& document = m_controller.document();
  const int focused = m_controller.focusedIndex();
  const int count = int(document.blocks().size());
  const bool hasFocus = m_controller.focusedBlockId().has_value() && focused >= 0;
  // A negative focused index means no element and turns both off. With three elements, index 0
  // allows only down, 1 allows both and 2 only up.
  const bool canUp = focused > 0;
  const bool canDown = focused >= 0 && focused < count - 1;

  // Decided before the estimate and the check colour, which are both skipped in the compact
  // toolbar because their widgets are hidden.
  m_compact = m_toolbar->width() < kCompactBelow;
  m_pageIcon->setVisible(!m_compact);
  m_pageCount->setVisible(!m_compact);
  for (QToolButton* button : m_wideButtons) button->setVisible(!m_compact);
  if (estimateNow) {
    // Drops a count still waiting from earlier typing, which the one made now replaces.
    m_estimateTimer.reset();
    _showPageEstimate();
  } else {
    // Restarted by every keystroke: the count follows once typing pauses.
    m_estimateTimer = m_clock.singleShot(std::chrono::milliseconds(kEstimatePauseMillis), [this] {
      m_estimateTimer.reset();
      _showPageEstimate();
    });
  }
  if (!m_compact) {
    const bool findings = !validateScriptDocument(document).empty();
    const QColor color = findings ? kFindingColor : theme.softInk;
    // This runs on each keystroke, so the icon is drawn again only when its colour changes.
    if (color != m_checkColor) {
      m_checkColor = color;
      toolbarButton(QStringLiteral("Check script"))->setIcon(materialIcon(QStringLiteral("fact_check"), color, 20));
    }
  }
  toolbarButton(QStringLiteral("Undo"))->setEnabled(m_controller.canUndo());
  toolbarButton(QStringLiteral("Redo"))->setEnabled(m_controller.canRedo());
  toolbarButton(QStringLiteral("Delete current element"))->setEnabled(hasFocus);
  toolbarButton(QStringLiteral("Duplicate current element"))->setEnabled(hasFocus);
  toolbarButton(QStringLiteral("Move element up"))->setEnabled(canUp);
  toolbarButton(QStringLiteral("Move element down"))->setEnabled(canDown);

  for (QAction* action : m_commandMenu->actions()) {
    const QString value = action->data().toString();
    bool enabled = true;
    if (value == u"undo") enabled = m_controller.canUndo();
    else if (value == u"redo") enabled = m_controller.canRedo();
    else if (value == u"duplicate" || value == u"delete") enabled = hasFocus;
    else if (value == u"up") enabled = canUp;
    else if (value == u"down") enabled = canDown;
    action->setEnabled(enabled);
  }
}

void ScriptEditor::_showPageEstimate() {
  if (m_compact) return;
  const auto pages = ScreenplayPaginator::paginate(m_controller.document()).size();
  m_pageCount->setText(QStringLiteral("%1 %2").arg(pages).arg(pages == 1 ? QStringLiteral("page")
                                                                         : QStringLiteral("pages")));
}

// Gives an element's height without building its field: the measured one if known, otherwise an
// estimate from the wrapped line count. An error only misplaces the rows below until the field is
// built and measured.
int ScriptEditor::_estimatedHeight(int index) const {
  const ScriptBlock& block = m_controller.document().blocks()[std::size_t(index)];
  if (const auto measured = m_measured.find(block.id()); measured != m_measured.end()) return measured.value();
  const QFontMetrics metrics(scriptFont());
  const ScriptElementLayout placement = ScriptBlockWidget::layoutOf(block.type(), m_controller.rules());
  const int textWidth =
      std::max(1, m_page->width() - int(placement.indent * ScriptBlockWidget::kPixelsPerInch) - 12);
  // With assumed sizes, a page 600 wide and an indent of 2 inches leave 600 - 144 - 12 = 444
  // pixels, and an M 8 wide gives 444 / 8 = 55 characters a line. The floors of 1 prevent a
  // division by zero and an empty line width.
  const int perLine = std::max(1, textWidth / std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))));
  const int lines = ScreenplayPaginator::wrappedLineCount(block.text(), perLine);
  return lines * metrics.height() * kScriptLineHeightPercent / 100 + 12;
}

// index must be a valid position in the document. An existing field is updated in place and not
// replaced, so a rebuild does not destroy the widget that has the keyboard.
ScriptBlockWidget* ScriptEditor::_ensureField(int index) {
  const ScriptBlock& block = m_controller.document().blocks()[std::size_t(index)];
  ScriptBlockWidget::Inputs inputs{block, &m_controller.rules(), m_controller.focusedBlockId() == block.id(),
                                   m_showLabels, m_characterNames, m_locationNames};
  if (ScriptBlockWidget* field = m_fields.value(block.id())) {
    field->setInputs(std::move(inputs));
    return field;
  }
  // The callbacks capture the id and not the index, because the element may move while its field
  // lives.
  const QString id = block.id();
  ScriptBlockWidget::Callbacks callbacks;
  // Avoids the full rebuild of _notify for every key. The text is stored first, since the loop
  // below reads the block back from the document.
  callbacks.onTextChanged = [this, id](const QString& text) {
    m_controller.replaceText(id, text);
    // The field keeps its text; it only follows the stored block (capitals) and the toolbar recounts.
    if (ScriptBlockWidget* field = m_fields.value(id)) {
      for (const ScriptBlock& b : m_controller.document().blocks()) {
        if (b.id() != id) continue;
        // Changes only the block in a copy of the inputs, so the names, the label setting and the
        // focus flag stay as they were.
        auto next = field->inputs();
        next.block = b;
        field->setInputs(std::move(next));
        break;
      }
    }
    _refreshToolbar(false);
    _scheduleLayout();
    if (m_callbacks.onChanged) m_callbacks.onChanged();
  };
  callbacks.onFocus = [this, id] { _focusElement(id); };
  callbacks.onTypeSelected = [this, id](ScriptElementType type) {
    m_controller.changeType(id, type);
    _notify();
  };
  callbacks.onSubmitted = [this, id](const QString&) { _submitElement(id); };
  callbacks.onSuggestionPicked = [this, id](const QString& name) {
    m_controller.replaceText(id, name);
    _notify();
  };
  auto* field = new ScriptBlockWidget(m_ref, std::move(inputs), std::move(callbacks), m_page);
  // Qt runs an event filter before the watched object, so _handleKey sees a field's key presses
  // before the text editor does.
  field->textField()->installEventFilter(this);
  m_fields.insert(id, field);
  // Qt keeps a child hidden when it is added to a parent that is already visible, so it has to be
  // shown explicitly.
  field->show();
  return field;
}

// Requests made before the event loop turns again are merged into one layout pass.
void ScriptEditor::_scheduleLayout() {
  if (m_layoutQueued) return;
  m_layoutQueued = true;
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<ScriptEditor>(this)] {
        if (!self) return;
        // Cleared before the layout, so that a scroll change caused by the pass itself can queue
        // another one.
        self->m_layoutQueued = false;
        self->_layoutPage();
      },
      Qt::QueuedConnection);
}

// Places the page and builds the fields of the elements near the visible area; fields of elements
// out of reach are released, except the focused one, which keeps the keyboard.
void ScriptEditor::_layoutPage() {
  using namespace script_editor;
  // A field that takes the focus during the pass can lead back here through _focusElement; a
  // nested pass would change m_fields and m_rows under the running loops.
  if (m_laying) return;
  m_laying = true;
  const auto& blocks = m_controller.document().blocks();
  const int viewportWidth = m_scroll->viewport()->width();
  const int viewportHeight = m_scroll->viewport()->height();
  // A viewport 648 wide gives a page of 600 at x = 24, if the maximum allows it. A viewport
  // narrower than the margin gives width 0, not a negative one.
  const int pageWidth = std::clamp(viewportWidth - kPageMargin, 0, kMaxPageWidth);
  const int pageX = (viewportWidth - pageWidth) / 2;
  // Wrapping depends on the width, so heights measured at the old width no longer hold. The resize
  // has to precede the row loop, because _estimatedHeight reads the page width.
  if (m_page->width() != pageWidth) {
    m_page->resize(pageWidth, m_page->height());
    m_measured.clear();
  }

  // Forget fields and sizes of elements that are gone.
  QHash<QString, int> present;
  for (std::size_t i = 0; i < blocks.size(); ++i) present.insert(blocks[i].id(), int(i));
  for (auto it = m_fields.begin(); it != m_fields.end();) {
    if (!present.contains(it.key())) {
      // Deletion is deferred because the pass may have been started by an event of this very
      // field, such as the key press that undid its insertion. Hiding takes it off the page at
      // once.
      it.value()->deleteLater();
      it.value()->hide();
      m_measured.remove(it.key());
      it = m_fields.erase(it);
    } else {
      ++it;
    }
  }

  // With the scroll bar at 1000 and a viewport 600 high, the range is 600 to 2000: a row from 580
  // to 620 gets a field, one from 550 to 590 does not.
  const int top = m_scroll->verticalScrollBar()->value() - kBuildMargin;
  const int bottom = m_scroll->verticalScrollBar()->value() + viewportHeight + kBuildMargin;
  const auto focusedId = m_controller.focusedBlockId();
  // Rows run parallel to the blocks; _scrollIntoView finds positions by the same index.
  m_rows.assign(blocks.size(), Row{});
  int y = 0;
  QSet<QString> keep;
  for (int i = 0; i < int(blocks.size()); ++i) {
    // The estimate decides whether the row is near. If a field is built, its real height replaces
    // the estimate before y moves on to the next row.
    int height = _estimatedHeight(i);
    const bool near = y + height >= top && y <= bottom;
    const bool focused = focusedId == blocks[std::size_t(i)].id();
    if (near || focused) {
      ScriptBlockWidget* field = _ensureField(i);
      field->setGeometry(0, y, pageWidth, script_editor::fieldHeight(field, pageWidth));
      // The text's height follows the width the field has just been given.
      height = script_editor::fieldHeight(field, pageWidth);
      if (height != field->height()) field->setGeometry(0, y, pageWidth, height);
      m_measured.insert(blocks[std::size_t(i)].id(), height);
      keep.insert(blocks[std::size_t(i)].id());
    }
    m_rows[std::size_t(i)] = Row{y, height};
    y += height;
  }
  for (auto it = m_fields.begin(); it != m_fields.end();) {
    // The height stays in m_measured, so releasing a field does not shift the rows below it.
    if (!keep.contains(it.key())) {
      it.value()->hide();
      it.value()->deleteLater();
      it = m_fields.erase(it);
    } else {
      ++it;
    }
  }

  // An empty script still gets a page as high as the viewport, and at least 80, to hold the hint.
  const int pageHeight = blocks.empty() ? std::max(viewportHeight, 80) : y;
  m_page->setGeometry(pageX, 0, pageWidth, pageHeight);
  m_emptyLabel->setVisible(blocks.empty());
  if (blocks.empty()) m_emptyLabel->setGeometry(0, 0, pageWidth, std::min(pageHeight, 120));
  m_canvas->resize(viewportWidth, pageHeight);
  m_laying = false;
}

void ScriptEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _refreshToolbar();
  _layoutPage();
}

// Serves keys that arrive at the editor itself, as when the script is empty and no field can take
// them; the keys of a field come through eventFilter.
bool ScriptEditor::event(QEvent* event) {
  // Overrides not taken by a field reach the editor as their parent.
  if (event->type() == QEvent::ShortcutOverride && script_editor::isEditorCommand(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  // Tab and Shift+Tab must reach the key rules before Qt's focus chain takes them.
  if (event->type() == QEvent::KeyPress && _handleKey(static_cast<QKeyEvent*>(event))) return true;
  return QWidget::event(event);
}

bool ScriptEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && qobject_cast<QTextEdit*>(watched)) {
    // A handled key is kept from the text editor; others, such as typed characters, go on to it.
    if (_handleKey(static_cast<QKeyEvent*>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Returns true when the key is used up. Command keys are tested before the typed-character check,
// because a key with a modifier may carry text as well; Tab, the arrows and Backspace are tested
// after it.
bool ScriptEditor::_handleKey(QKeyEvent* event) {
  using namespace script_editor;
  // Repeats are left to the focused widget, so holding a key down runs its command once.
  if (event->isAutoRepeat()) return false;
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool command = commandHeld(mods);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  const bool alt = mods.testFlag(Qt::AltModifier);

  // An empty script has no element to type into: the first key starts an element of the profile's
  // first kind and goes into it, instead of vanishing.
  if (m_controller.document().blocks().empty() && !command && !event->text().isEmpty() &&
      event->text().front().isPrint()) {
    // Takes the first entry of the profile's cycle, which therefore must not be empty.
    m_controller.insertBlockAt(0, m_controller.rules().cycle().front());
    _notify();
    const auto id = m_controller.focusedBlockId();
    if (ScriptBlockWidget* field = id ? fieldFor(*id) : nullptr) {
      field->textField()->setFocus();
      // The copy passes through eventFilter into this method again. The script is no longer empty
      // by then, so it stops at the typed-character check and reaches the field.
      QKeyEvent again(QEvent::KeyPress, key, mods, event->text());
      QApplication::sendEvent(field->textField(), &again);
    }
    return true;
  }

  // Qt normally delivers Shift+Tab as Key_Backtab; Tab with the shift flag is accepted as well.
  if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift)) {
    m_controller.cycleTypeBackward();
    _notify();
    return true;
  }
  if (command && key == Qt::Key_F) {
    _findInScript();
    return true;
  }
  if (command && key == Qt::Key_S) {
    if (m_callbacks.onSave) m_callbacks.onSave();
    return true;
  }
  if (command && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    // With no focused element nothing is inserted, yet the key still counts as handled and does
    // not reach the text.
    if (const auto id = m_controller.focusedBlockId(); id && m_controller.focusedIndex() >= 0) {
      m_controller.insertNewBlockAfter(*id);
      _notify();
    }
    return true;
  }
  if (command && key == Qt::Key_D) {
    _duplicateFocusedElement();
    return true;
  }
  if (command && key == Qt::Key_Z) {
    shift ? _redo() : _undo();
    return true;
  }
  if (carriesTypedCharacter(event)) return false;
  if (key == Qt::Key_Tab) {
    m_controller.cycleTypeForward();
    _notify();
    return true;
  }
  // Plain arrows move between elements, not between the lines of one; with Alt they move the
  // element itself.
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    const int delta = key == Qt::Key_Up ? -1 : 1;
    if (alt) {
      _moveFocusedElement(delta);
    } else {
      m_controller.moveFocus(delta);
      _notify();
      if (const auto id = m_controller.focusedBlockId()) _scrollIntoView(*id, false);
    }
    return true;
  }
  if (key == Qt::Key_Backspace && mods.testFlag(Qt::ControlModifier)) {
    _deleteFocusedElement();
    return true;
  }
  return false;
}

void ScriptEditor::_undo() {
  // The shortcut gets here even while the button is disabled; without this test an undo with
  // nothing to undo would still be reported as a change.
  if (!m_controller.canUndo()) return;
  m_controller.undo();
  _notify();
}

void ScriptEditor::_redo() {
  if (!m_controller.canRedo()) return;
  m_controller.redo();
  _notify();
}

void ScriptEditor::_duplicateFocusedElement() {
  const auto id = m_controller.focusedBlockId();
  if (!id || m_controller.focusedIndex() < 0) return;
  m_controller.duplicateBlock(*id);
  _notify();
}

// delta is -1 for up and 1 for down. The keys reach this at the first and last element too, where
// the buttons are disabled, so the limits are left to moveBlock.
void ScriptEditor::_moveFocusedElement(int delta) {
  const auto id = m_controller.focusedBlockId();
  if (!id || m_controller.focusedIndex() < 0) return;
  m_controller.moveBlock(*id, delta);
  _notify();
  _scrollIntoView(*id, false);
}

void ScriptEditor::_deleteFocusedElement() {
  const auto id = m_controller.focusedBlockId();
  if (!id || m_controller.focusedIndex() < 0) return;
  startUserAction(this, QStringLiteral("deleting the element"), _confirmDelete(*id));
}

// id is taken by value because the caller's copy is gone once the coroutine suspends; a reference
// would dangle when the dialog answers.
QCoro::Task<void> ScriptEditor::_confirmDelete(QString id) {
  QPointer<ScriptEditor> self(this);
  const bool confirmed = co_await ConfirmDeleteDialog::run(themeOf(m_ref), this, QStringLiteral("Delete screenplay element?"),
                                                           QStringLiteral("This element will be removed from the screenplay."));
  // The editor may have been destroyed while the dialog was open, so self is tested before any
  // member is used.
  if (!self || !confirmed) co_return;
  // The element that was focused when the command was given, wherever the focus is now.
  m_controller.removeBlock(id);
  _notify();
}

void ScriptEditor::_insertElement(ScriptElementType type) {
  // Inserts behind the focused element: index 2 gives position 3, while -1, with nothing focused,
  // gives 0, the start of the script.
  m_controller.insertBlockAt(m_controller.focusedIndex() + 1, type);
  _notify();
  if (const auto id = m_controller.focusedBlockId()) _scrollIntoView(*id, false);
}

void ScriptEditor::_submitElement(const QString& id) {
  m_controller.insertNewBlockAfter(id);
  _notify();
}

// Uses _rebuild and not _notify, so focusing an element this way is not reported through
// onChanged.
void ScriptEditor::_focusElement(const QString& id) {
  m_controller.focusBlock(id);
  _rebuild();
  _scrollIntoView(id, true);
}

void ScriptEditor::_findInScript() { startUserAction(this, QStringLiteral("finding in the script"), _runFind()); }

void ScriptEditor::_checkScript() { startUserAction(this, QStringLiteral("checking the script"), _runCheck()); }

// No result means the dialog was closed without a choice, and the focus stays where it was;
// otherwise the result is the id of the chosen element. _runCheck works the same way.
QCoro::Task<void> ScriptEditor::_runFind() {
  QPointer<ScriptEditor> self(this);
  auto* dialog = new ScriptFindDialog(themeOf(m_ref), m_controller.document().blocks());
  const std::optional<QVariant> chosen = co_await showOverlayDialog(this, dialog);
  if (!self || !chosen) co_return;
  _focusElement(chosen->toString());
}

QCoro::Task<void> ScriptEditor::_runCheck() {
  QPointer<ScriptEditor> self(this);
  auto* dialog = new ScriptCheckDialog(themeOf(m_ref), validateScriptDocument(m_controller.document()));
  const std::optional<QVariant> chosen = co_await showOverlayDialog(this, dialog);
  if (!self || !chosen) co_return;
  _focusElement(chosen->toString());
}

// An id that has left the script by the time the queued call runs matches no block, and nothing
// scrolls.
void ScriptEditor::_scrollIntoView(const QString& id, bool animated) {
  // After the frame of the rebuild, when the rows hold their measured places.
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<ScriptEditor>(this), id, animated] {
        if (!self || !self->isVisible()) return;
        // Brings m_rows in line with the blocks without waiting for a queued layout. The second
        // bound of the loop covers a pass that returned early and left the rows as they were.
        self->_layoutPage();
        const auto& blocks = self->m_controller.document().blocks();
        for (std::size_t i = 0; i < blocks.size() && i < self->m_rows.size(); ++i) {
          if (blocks[i].id() != id) continue;
          QScrollBar* bar = self->m_scroll->verticalScrollBar();
          const Row row = self->m_rows[i];
          const int viewport = self->m_scroll->viewport()->height();
          // With the bar at 1000 and a viewport of 600, a row from 1580 to 1620 moves the bar to
          // 1620 - 600 = 1020; a row fully in sight leaves it alone.
          if (!animated) {
            // Keyboard moves only bring an element into sight.
            if (row.y < bar->value()) bar->setValue(row.y);
            else if (row.y + row.height > bar->value() + viewport) bar->setValue(row.y + row.height - viewport);
            return;
          }
          // Puts the element a quarter of the way down, with some context above: y = 2000 and a
          // viewport of 600 give 2000 - 150 = 1850, held within the range of the bar.
          self->_animateScrollTo(std::clamp(row.y - viewport / 4, bar->minimum(), bar->maximum()));
          return;
        }
      },
      Qt::QueuedConnection);
}

void ScriptEditor::_animateScrollTo(int target) {
  QScrollBar* bar = m_scroll->verticalScrollBar();
  const int start = bar->value();
  const std::int64_t began = m_clock.monotonicMillis();
  // Stops a scroll in progress even if the bar is already at the new target; otherwise the old
  // animation would carry it away again.
  m_scrollTimer.reset();
  if (start == target) return;
  const QEasingCurve curve(QEasingCurve::OutCubic);
  m_scrollTimer = m_clock.repeating(std::chrono::milliseconds(16), [this, start, target, began,
                                                                                        curve] {
    // Progress follows the elapsed time and not the number of ticks, so late ticks do not lengthen
    // the scroll.
    const double progress =
        std::min(1.0, double(m_clock.monotonicMillis() - began) / double(kScrollMillis));
    // From 100 to 500, half the time covers 1 - 0.5 * 0.5 * 0.5 = 0.875 of the way, which gives
    // 100 + 350 = 450. Each step also triggers a queued layout, so fields appear along the way.
    m_scroll->verticalScrollBar()->setValue(start + int(std::lround((target - start) * curve.valueForProgress(progress))));
    if (progress >= 1.0) m_scrollTimer.reset();
  });
}

}  // namespace qv
