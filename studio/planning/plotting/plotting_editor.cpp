/*
 * Shows one plot as a corkboard, outline, beat grid or canvas and turns the user's commands into
 * writes. Header buttons, the toolbar, the views and the scene inspector start coroutines that ask
 * through a dialog where needed, send the write and report a failure in a snack bar. Changed data
 * comes back through the provider watch: plotLoaded stores it and calls refresh, which redraws the
 * screen from the plot, template, view and selected scene held by the editor. Handlers copy what
 * they need before their first wait and test a guarded pointer afterwards, since the editor can be
 * destroyed while a dialog or a write is pending.
 */
#include "studio/planning/plotting/plotting_editor.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/prefs/preferences.h"
#include "studio/components/resize_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/entity/rename_plot_dialog.h"
#include "studio/components/flow_layout.h"
#include "studio/components/snack_bar_host.h"
#include "studio/planning/plotting/copy_plot_to_book.h"
#include "studio/planning/plotting/edit_scene_dialog.h"
#include "studio/planning/plotting/plot_beat_grid_view.h"
#include "studio/planning/plotting/plot_canvas_view.h"
#include "studio/planning/plotting/plot_corkboard_view.h"
#include "studio/planning/plotting/plot_outline_view.h"
#include "platform/state/clock_provider.h"
#include "studio/planning/plotting/plot_scene_inspector.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/plot_actions.h"
#include "studio/providers/plot_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/thumbnail_service.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace qv::plotting {

namespace {

// The value is read as alpha, red, green, blue, so the leading FF makes the colour opaque.
const QColor kEditorDanger = QColor::fromRgba(0xFF8A4A4A);

// Works only inside a catch block: elsewhere std::current_exception is null and there is no error
// to describe.
QString errorText() { return describeException(std::current_exception()); }

// The text goes in unchanged, so a title that has quotes of its own keeps them inside the added
// pair.
QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Awaits one write; a failure shows `prefix` and the error while the editor is shown.
QCoro::Task<void> renamePlotOver(QPointer<PlottingEditor> self, std::shared_ptr<state::Ref> ref, Plot plot, Uuid projectId) {
  // The dialog needs the editor as its parent, so there is nothing to show once the editor is
  // gone.
  if (!self) co_return;
  auto shown = RenamePlotDialog::show(self.data(), *ref, std::move(plot), projectId);
  co_await std::move(shown);
}

// Turns a write without a result into a yes or no, so that a caller can do its follow-up work only
// after success. The exception ends here and is not passed on.
QCoro::Task<bool> attempt(QPointer<PlottingEditor> self, QString prefix, QCoro::Task<void> write) {
  try {
    co_await std::move(write);
    co_return true;
  } catch (...) {
    // The pointer is empty when the editor was closed during the write. The message is then
    // dropped, but the caller still gets false.
    if (self) self->showError(prefix + errorText());
    co_return false;
  }
}

// The same as attempt for a write that returns a record. An empty result means the write threw and
// the error was already reported, so callers test the result and stay silent.
template <class T>
QCoro::Task<std::optional<T>> attemptValue(QPointer<PlottingEditor> self, QString prefix, QCoro::Task<T> write) {
  try {
    T value = co_await std::move(write);
    co_return std::optional<T>(std::move(value));
  } catch (...) {
    if (self) self->showError(prefix + errorText());
    co_return std::nullopt;
  }
}

// Keeps a dismissed dialog (no value) apart from a blank answer (an empty string). For example "
// Act I " becomes "Act I" and "   " becomes "", which the rename and create handlers ignore but
// setChapterActLabel takes as a wish to clear the label.
std::optional<QString> trimmedAnswer(const std::optional<QString>& answer) {
  if (!answer) return std::nullopt;
  return answer->trimmed();
}

// The parent owns the new view. The handlers are moved in, so each view holds its own set of
// callbacks.
PlotView* makeView(PlottingView view, PlotViewHandlers handlers, state::Ref& ref, QWidget* parent) {
  switch (view) {
    case PlottingView::corkboard: return new CorkboardView(std::move(handlers), ref, parent);
    case PlottingView::outline: return new OutlineView(std::move(handlers), ref, parent);
    case PlottingView::grid: return new BeatGridView(std::move(handlers), ref, parent);
    case PlottingView::canvas: return new PlotCanvasView(std::move(handlers), ref, parent);
  }
  // Reached only by a value outside the four enumerators; the corkboard is the fallback here as in
  // viewName and viewFromString.
  return new CorkboardView(std::move(handlers), ref, parent);
}

// The label is more than a caption: headerButton finds the button again by this exact text, so a
// changed label must be changed in refresh as well.
QPushButton* outlinedButton(const Theme& theme, const QString& label, const QString& icon, QWidget* parent) {
  auto* button = new QPushButton(materialIcon(icon, theme.ink, 16, IconStyle::outlined), label, parent);
  button->setObjectName(QStringLiteral("plotHeaderButton"));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 8px;"
                                       " padding: 8px 12px; color: %2; }"
                                       "QPushButton:disabled { color: %3; }"
                                       "QPushButton:focus { border: 2px solid %4; }")
                            .arg(cssColor(theme.ink, 0.15), cssColor(theme.ink), cssColor(theme.ink, 0.35),
                                 cssColor(theme.accent)));
  return button;
}

// The pill is rich text because its two halves differ in size and weight, so label and value are
// escaped before they go in. The accessible name is built from the unescaped strings, which keeps
// tags and entities out of it.
QLabel* statPill(const Theme& theme, const QString& label, const QString& value, QWidget* parent) {
  auto* pill = new QLabel(parent);
  pill->setObjectName(QStringLiteral("statPill"));
  pill->setTextFormat(Qt::RichText);
  pill->setText(QStringLiteral("<span style='font-size:10px; font-weight:700; letter-spacing:1px; color:%1'>%2"
                               "&nbsp;&nbsp;</span><span style='font-size:14px; font-weight:700'>%3</span>")
                    .arg(cssColor(theme.softInk), label.toHtmlEscaped(), value.toHtmlEscaped()));
  pill->setAccessibleName(label + QStringLiteral("  ") + value);
  pill->setContentsMargins(0, 0, 16, 0);
  return pill;
}

// The dot is a label 8 pixels square with a corner radius of 4, half its side, which makes it a
// circle. The text is set as plain text, and the accessible name repeats it so that the colour is
// not the sole carrier of meaning.
QWidget* statusLegend(const Theme& theme, const QString& status, int count, QWidget* parent) {
  auto* legend = new QWidget(parent);
  legend->setObjectName(QStringLiteral("statusLegend"));
  auto* row = new QHBoxLayout(legend);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* dot = new QLabel(legend);
  dot->setFixedSize(8, 8);
  dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(cssColor(statusColor(theme, status))));
  row->addWidget(dot);
  auto* text = new QLabel(statusLabel(status) + QStringLiteral(" · ") + QString::number(count), legend);
  text->setTextFormat(Qt::PlainText);
  row->addWidget(text);
  legend->setAccessibleName(text->text());
  return legend;
}

}  // namespace

// ---- names

const std::array<PlottingView, 4>& allPlottingViews() {
  // The order here is the order of the tabs in ViewSwitcher. The enumerators also index arrays of
  // four (tabs, icons and built views), so their values must stay within 0 to 3.
  static const std::array<PlottingView, 4> views{PlottingView::corkboard, PlottingView::outline, PlottingView::grid,
                                                 PlottingView::canvas};
  return views;
}

// These strings are stored in the preferences by chooseView and form part of the tabs' object
// names. Renaming one makes an already stored value unknown, and viewFromString then opens the
// corkboard.
QString viewName(PlottingView view) {
  switch (view) {
    case PlottingView::corkboard: return QStringLiteral("corkboard");
    case PlottingView::outline: return QStringLiteral("outline");
    case PlottingView::grid: return QStringLiteral("grid");
    case PlottingView::canvas: return QStringLiteral("canvas");
  }
  return QStringLiteral("corkboard");
}

// The wording on the tabs. It may change freely, unlike viewName, because nothing here reads it
// back.
QString viewLabel(PlottingView view) {
  switch (view) {
    case PlottingView::corkboard: return QStringLiteral("Corkboard");
    case PlottingView::outline: return QStringLiteral("Outline");
    case PlottingView::grid: return QStringLiteral("Beat Grid");
    case PlottingView::canvas: return QStringLiteral("Canvas");
  }
  return {};
}

// Compares the whole text with case, so "grid" gives the beat grid while "Grid", "" or a name no
// longer in use gives the corkboard.
PlottingView viewFromString(const QString& text) {
  for (PlottingView view : allPlottingViews())
    if (viewName(view) == text) return view;
  return PlottingView::corkboard;
}

// Counts everything in one pass over borrowed pointers, none of which may be null. Scenes with the
// statuses A, B, A give the entries (A, 2) and (B, 1): the order is that of first appearance, and
// the legends are laid out in it.
PlotStats plotStats(const std::vector<const PlotChapter*>& allChapters) {
  PlotStats stats;
  stats.chapters = int(allChapters.size());
  for (const PlotChapter* chapter : allChapters) {
    // A chapter without a scene list still counts as a chapter, since the total was taken from the
    // size of the input.
    if (!chapter->scenes) continue;
    stats.scenes += int(chapter->scenes->size());
    for (const PlotScene& scene : *chapter->scenes) {
      // A scene without a target adds 0, so the sum covers just the scenes that have one.
      stats.target += scene.targetWordCount.value_or(0);
      // A linear search over a list instead of a map, which would lose the order of first
      // appearance.
      auto it = std::find_if(stats.statuses.begin(), stats.statuses.end(),
                             [&](const auto& entry) { return entry.first == scene.status; });
      if (it == stats.statuses.end()) {
        stats.statuses.emplace_back(scene.status, 1);
      } else {
        ++it->second;
      }
    }
  }
  return stats;
}

// ---- toolbar controls

TemplateSelector::TemplateSelector(std::shared_ptr<state::Ref> ref, StructureTemplate current,
                                   std::function<void(StructureTemplate)> onSelected, QWidget* parent)
    : QToolButton(parent), m_ref(std::move(ref)), m_current(current), m_onSelected(std::move(onSelected)) {
  // The menu is created once and stays attached to the button; rebuildMenu merely replaces its
  // entries. That call also sets the button's text, so it must come after m_menu exists.
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("templateSelector"));
  setToolTip(QStringLiteral("Structure template"));
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setIcon(materialIcon(QStringLiteral("architecture"), theme.ink, 16));
  setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid %1; border-radius: 8px;"
                               " padding: 6px 10px; }"
                               "QToolButton:focus { border: 2px solid %2; }"
                               // The face draws its own expand mark.
                               "QToolButton::menu-indicator { image: none; width: 0; }")
                    .arg(cssColor(theme.ink, 0.15), cssColor(theme.accent)));
  m_menu = new QMenu(this);
  setMenu(m_menu);
  rebuildMenu();
}

// The editor calls this on every refresh, so an unchanged template returns early and does not
// throw away and rebuild the entries. The check for an empty text makes sure the face is filled at
// least once.
void TemplateSelector::setCurrent(StructureTemplate current) {
  if (current == m_current && !text().isEmpty()) return;
  m_current = current;
  rebuildMenu();
}

// The entries are buttons placed inside widget actions, and a click on such a button does not
// close the menu by itself, so it is closed here before the owner is told. The selector does not
// change m_current: the new value comes back through setCurrent.
void TemplateSelector::choose(StructureTemplate t) {
  m_menu->close();
  if (m_onSelected) m_onSelected(t);
}

// Writes the current template on the button's face and builds the entries afresh, because the
// check mark, the bold name and the theme's colours are fixed when an entry is made.
void TemplateSelector::rebuildMenu() {
  const Theme& theme = themeOf(m_ref);
  setText(templateDisplayName(m_current) + QStringLiteral("  \u25BE"));
  m_menu->clear();
  for (StructureTemplate t : allStructureTemplates()) {
    auto* action = new QWidgetAction(m_menu);
    auto* entry = new QPushButton(m_menu);
    entry->setObjectName(QStringLiteral("templateEntry_") + templateName(t));
    entry->setFixedWidth(300);
    entry->setFlat(true);
    // A menu row, not the studio's filled button: transparent, tinted under the pointer.
    entry->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 6px; padding: 0; }"
                                        "QPushButton:hover { background: %1; }")
                             .arg(cssColor(theme.accent, 0.10)));
    auto* layout = new QHBoxLayout(entry);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* check = new QLabel(entry);
    // The column keeps its 20 pixels when it has no check mark, so the names of all entries start
    // at the same place.
    check->setFixedWidth(20);
    if (t == m_current) check->setPixmap(materialIconPixmap(QStringLiteral("check"), theme.accent, 16));
    layout->addWidget(check, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(templateDisplayName(t), entry);
    name->setStyleSheet(t == m_current ? QStringLiteral("font-weight: 700;") : QString());
    auto* description = new QLabel(templateDescription(t), entry);
    description->setWordWrap(true);
    // The description is smaller and softer than the name, which sets the two lines apart.
    description->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(cssColor(theme.softInk)));
    texts->addWidget(name);
    texts->addWidget(description);
    layout->addLayout(texts, 1);
    // The description wraps at the row's width, so the row is as tall as the wrapped text.
    entry->setMinimumHeight(layout->totalHeightForWidth(entry->width()));
    // The template is captured by value: the loop variable is gone by the time the entry is
    // clicked.
    connect(entry, &QPushButton::clicked, this, [this, t] { choose(t); });
    action->setDefaultWidget(entry);
    // The row is drawn by the widget, so the text and data are not painted; they give the action
    // itself a name and the number of its template.
    action->setText(templateDisplayName(t));
    action->setData(int(t));
    m_menu->addAction(action);
  }
}

ViewSwitcher::ViewSwitcher(std::shared_ptr<state::Ref> ref, PlottingView current,
                           std::function<void(PlottingView)> onSelect, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)) {
  // A plain widget paints a background from a style sheet only with the styled background
  // attribute. The selector by object name keeps the white box from being inherited by the tabs.
  setObjectName(QStringLiteral("viewSwitcher"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#viewSwitcher { background: white; border-radius: 8px; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(2);
  // Indexed by the enumerator's value and not by the position in the loop, so this list must
  // follow the order of the enum.
  const std::array<const char*, 4> icons{"grid_view", "format_list_bulleted", "dashboard", "account_tree"};
  for (PlottingView view : allPlottingViews()) {
    auto* tab = new QPushButton(viewLabel(view), this);
    tab->setObjectName(QStringLiteral("viewTab_") + viewName(view));
    // The icon's name is kept on the tab because setCurrent makes the icon again in another colour
    // each time the selection moves.
    tab->setProperty("iconName", QString::fromLatin1(icons[std::size_t(view)]));
    tab->setCursor(Qt::PointingHandCursor);
    // A click just reports the view. The highlight moves when the owner answers with setCurrent,
    // so the tabs cannot run ahead of the view on screen.
    connect(tab, &QPushButton::clicked, this, [onSelect, view] { onSelect(view); });
    m_tabs[std::size_t(view)] = tab;
    row->addWidget(tab);
  }
  // Must follow the loop, because setCurrent reaches into all four slots of m_tabs.
  setCurrent(current);
}

// Restyles all four tabs, so the one that was current loses its look without being remembered.
// With the grid current, its tab gets weight 700 and a tint of 0.12, and the other three get
// weight 500 and no background.
void ViewSwitcher::setCurrent(PlottingView current) {
  const Theme& theme = themeOf(m_ref);
  for (PlottingView view : allPlottingViews()) {
    QPushButton* tab = m_tabs[std::size_t(view)];
    const bool on = view == current;
    const QColor color = on ? accentInk(theme.accent) : theme.softInk;
    // Leaves the state readable on the widget itself, apart from the colours that show it.
    tab->setProperty("current", on);
    tab->setIcon(materialIcon(tab->property("iconName").toString(), color, 16));
    tab->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; padding: 6px 10px; color: %1;"
                                      " background: %2; font-weight: %3; }"
                                      "QPushButton:focus { border: 2px solid %4; }")
                           .arg(cssColor(color), on ? cssColor(theme.accent, 0.12) : QStringLiteral("transparent"),
                                on ? QStringLiteral("700") : QStringLiteral("500"), cssColor(theme.accent)));
  }
}

// ---- the editor

PlottingEditor::PlottingEditor(state::Ref& ref, Uuid projectId, Plot plot, std::function<void()> onClose,
                               QString tabId, WorkspaceEditorRegistry* registry, PlottingEditorAsks asks,
                               QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_projectId(projectId),
      m_tabPlot(std::move(plot)),
      m_onClose(std::move(onClose)),
      m_tabId(std::move(tabId)),
      m_registry(registry),
      m_asks(std::move(asks)) {
  // The reference passed in is turned into a shared one, which requires that its owner already
  // holds it in a shared pointer. Handlers copy that pointer and can finish their work after the
  // editor is gone.
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("plottingEditor"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#plottingEditor { background: #F7F7FC; }"));
  // Done before any button or view exists, so that no command can reach an empty ask.
  fillStandardAsks();
  // Must come before buildToolbar, which hands this template to the selector.
  m_template = templateFromString(m_tabPlot.structureTemplate);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* main = new QWidget(this);
  // The layout has to be in place before buildHeader and buildToolbar run, because both add their
  // row through the layout of the widget they are given.
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  outer->addWidget(main, 1);
  buildHeader(main);
  buildToolbar(main);
  auto* line = new QFrame(main);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.mist)));
  column->addWidget(line);
  m_stats = new QWidget(main);
  m_stats->setObjectName(QStringLiteral("plotStatsStrip"));
  auto* statsRow = new QHBoxLayout(m_stats);
  statsRow->setContentsMargins(24, 8, 24, 8);
  column->addWidget(m_stats);

  // This widget is also what saveThumbnail captures: it holds the views or the empty state,
  // without the header, the toolbar or the inspector.
  m_area = new QWidget(main);
  m_area->setObjectName(QStringLiteral("plotViewArea"));
  auto* areaLayout = new QVBoxLayout(m_area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  // Two stacks are nested: this one chooses between the empty state and the views, and the inner
  // one chooses among the views built so far.
  m_areaStack = new QStackedWidget(m_area);
  areaLayout->addWidget(m_areaStack);
  column->addWidget(m_area, 1);

  m_empty = new QWidget(m_areaStack);
  m_empty->setObjectName(QStringLiteral("plotEmptyState"));
  auto* emptyColumn = new QVBoxLayout(m_empty);
  emptyColumn->addStretch(1);
  auto* icon = new QLabel(m_empty);
  icon->setPixmap(materialIconPixmap(QStringLiteral("schema"), theme.softInk, 64, IconStyle::outlined));
  emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
  auto* emptyTitle = new QLabel(QStringLiteral("This plot is empty."), m_empty);
  emptyTitle->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600;"));
  emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
  auto* emptyHint = new QLabel(QStringLiteral("Add your first chapter to start outlining."), m_empty);
  emptyHint->setStyleSheet(QStringLiteral("font-size: 14px;"));
  emptyColumn->addWidget(emptyHint, 0, Qt::AlignHCenter);
  auto* addChapter = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, 16), QStringLiteral("Add Chapter"),
                                     m_empty);
  addChapter->setObjectName(QStringLiteral("plotEmptyAddChapter"));
  paintFilledButton(theme, addChapter, theme.accent);
  // The new chapter is given no book, as from the New Chapter button in the header.
  connect(addChapter, &QPushButton::clicked, this, [this] { fire(createChapter(std::nullopt)); });
  emptyColumn->addWidget(addChapter, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  m_areaStack->addWidget(m_empty);

  // Each view is built when it is first shown (refresh) and kept from then on.
  m_views = new QStackedWidget(m_areaStack);
  m_views->setObjectName(QStringLiteral("plotViewStack"));
  m_areaStack->addWidget(m_views);

  // The inspector sits beside the main column, not inside it, and gets the same callbacks as the
  // views, so an edit started there runs through the same handlers.
  auto* inspector = new SceneInspectorPanel(m_ref, viewHandlers(), [this] { clearSelection(); }, this);
  m_inspector = inspector;
  outer->addWidget(m_inspector);

  // Started after the widgets exist, because plotLoaded ends in refresh, which writes to the
  // header, toolbar, statistics and inspector. The handle is kept in a member, as the watch is
  // replaced when the tab gets another plot.
  m_plotWatch = m_ref->listen(
      plotProvider(m_tabPlot.id), [this](const auto*, const auto& next) { plotLoaded(next); }, true);
  // The registry is optional. The destructor takes the entry out with the same id and pointer, so
  // the registry is not left with a pointer to a destroyed editor.
  if (m_registry) m_registry->registerDirtyAware(m_tabId, this);
  // The stored view is read before the first build, so that no other view is built for nothing.
  loadView();
  refresh();
}

PlottingEditor::~PlottingEditor() {
  if (m_registry) m_registry->unregisterDirtyAware(m_tabId, this);
}

// Fills in just the asks the caller left empty, so a caller can replace single dialogs and keep
// the others. The functions capture a guarded pointer, the shared reference and the project id
// instead of the editor itself.
void PlottingEditor::fillStandardAsks() {
  QPointer<PlottingEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid projectId = m_projectId;
  if (!m_asks.text)
    m_asks.text = [self, ref](QString label, QString title, QString initial, QString submit) {
      return promptForText(self.data(), ref, label, title, initial, submit);
    };
  if (!m_asks.newChapter)
    m_asks.newChapter = [self, ref](QStringList labels) { return NewChapterDialog::show(self.data(), ref, labels); };
  if (!m_asks.actLabel)
    m_asks.actLabel = [self, ref](std::optional<QString> current, QStringList labels) {
      return ActLabelPickerDialog::show(self.data(), ref, current, labels);
    };
  if (!m_asks.movePart)
    m_asks.movePart = [self, ref](std::optional<Uuid> current, std::vector<PlotPart> parts) {
      return MovePartDialog::show(self.data(), ref, current, std::move(parts));
    };
  if (!m_asks.confirmDelete)
    m_asks.confirmDelete = [self, ref](QString title, QString message) {
      // The theme is looked up when the question is asked, so the dialog follows a theme that
      // changed after the editor was built.
      return ConfirmDeleteDialog::run(themeOf(ref), self.data(), title, message);
    };
  if (!m_asks.renamePlot)
    m_asks.renamePlot = [self, ref, projectId](Plot plot) {
      return renamePlotOver(self, ref, std::move(plot), projectId);
    };
  if (!m_asks.editScene)
    m_asks.editScene = [self, ref, projectId](PlotScene scene, std::function<void()> onDelete) {
      return EditSceneDialog::show(self.data(), *ref, projectId, std::move(scene), std::move(onDelete));
    };
  if (!m_asks.pickDraft)
    m_asks.pickDraft = [self, ref, projectId]() { return CopyPlotToBookDialog::show(self.data(), *ref, projectId); };
  if (!m_asks.existingChapters)
    m_asks.existingChapters = [self, ref](int count, QString name) {
      return promptExistingChapters(self.data(), ref, count, name);
    };
  if (!m_asks.captureThumbnail)
    m_asks.captureThumbnail = [ref](Uuid plotId, QWidget* area, std::function<void(QString)> onStored) {
      std::shared_ptr<ThumbnailService> service;
      try {
        // Reading the service can throw, and the service can be null. Both end the capture
        // quietly, because a thumbnail is no part of the edit that asked for it.
        service = ref->read(thumbnailServiceProvider);
      } catch (...) {
        return;  // no session: nothing to upload to
      }
      if (!service) return;
      // Wraps the plain callback in the coroutine form the service takes. It does not suspend: the
      // callback runs to its end and the task is finished.
      ThumbnailService::OnUploaded uploaded = [onStored](QString path) -> QCoro::Task<void> {
        onStored(std::move(path));
        co_return;
      };
      // Runs in the background, so nobody waits for the upload. The area travels as a guarded
      // pointer because it may be destroyed in the meantime.
      startBackground(QStringLiteral("capturing plot thumbnail"),
                      service->capture(plotId, QPointer<QWidget>(area), std::move(uploaded)));
    };
}

// Lets a signal handler, which cannot wait, start a coroutine and return at once.
void PlottingEditor::fire(QCoro::Task<void> task) {
  startBackground(QStringLiteral("running a plot edit"), std::move(task));
}

// Takes tasks that yield a value, such as createPart, when they are started from a button; nobody
// reads the value there. For a task without a value the plain overload above is the better match.
template <class T>
void PlottingEditor::fire(QCoro::Task<T> task) {
  startBackground(QStringLiteral("running a plot edit"), std::move(task));
}

// The callbacks hold the bare editor pointer, which fits receivers that are the editor's own child
// widgets. They receive records by reference, but the handlers take them by value, so each
// coroutine owns its copy and a reload that replaces the view's records does not disturb it.
PlotViewHandlers PlottingEditor::viewHandlers() {
  PlotViewHandlers h;
  h.selectScene = [this](const Uuid& id) { selectScene(id); };
  h.createScene = [this](const std::optional<PlotChapter>& c) { fire(createScene(c)); };
  h.editScene = [this](const PlotScene& s) { fire(editScene(s)); };
  h.deleteScene = [this](const PlotScene& s) { fire(deleteScene(s)); };
  h.updateSceneStatus = [this](const PlotScene& s, const QString& status) { fire(updateSceneStatus(s, status)); };
  h.createChapter = [this](const std::optional<Uuid>& book) { fire(createChapter(book)); };
  h.renameChapter = [this](const PlotChapter& c) { fire(renameChapter(c)); };
  h.setChapterActLabel = [this](const PlotChapter& c) { fire(setChapterActLabel(c)); };
  h.deleteChapter = [this](const PlotChapter& c) { fire(deleteChapter(c)); };
  h.moveChapterToPart = [this](const PlotChapter& c) { fire(moveChapterToPart(c)); };
  h.renameBook = [this](const PlotBook& b) { fire(renameBook(b)); };
  h.deleteBook = [this](const PlotBook& b) { fire(deleteBook(b)); };
  h.createPart = [this](const std::optional<Uuid>& book) { fire(createPart(book)); };
  h.addChapterToPart = [this](const PlotPart& p) { fire(addChapterToPart(p)); };
  h.renamePart = [this](const PlotPart& p) { fire(renamePart(p)); };
  h.deletePart = [this](const PlotPart& p) { fire(deletePart(p)); };
  return h;
}

// Expects that the widget passed in already has a layout. Besides the labels it fills
// m_headerButtons, in which refresh later looks for the buttons it enables and disables.
void PlottingEditor::buildHeader(QWidget* into) {
  const Theme& theme = themeOf(m_ref);
  // The name, badge and options menu on the first line; the description under them, and the actions
  // on lines of their own that wrap, so a long name or a narrow window never squeezes the name.
  auto* header = new QWidget(into);
  header->setObjectName(QStringLiteral("plotHeader"));
  auto* texts = new QVBoxLayout(header);
  texts->setContentsMargins(24, 20, 24, 12);
  auto* nameRow = new QHBoxLayout;
  m_name = new QLabel(header);
  m_name->setObjectName(QStringLiteral("plotName"));
  m_name->setTextFormat(Qt::PlainText);
  m_name->setStyleSheet(QStringLiteral("font-size: 40px; font-weight: 600;"));
  m_name->setMinimumWidth(80);
  // With the Ignored policy a long name does not widen the window: the label takes the width that
  // is left, down to the minimum of 80.
  m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  nameRow->addWidget(m_name, 1);
  auto* badge = new QLabel(QStringLiteral("PLOT"), header);
  badge->setObjectName(QStringLiteral("plotBadge"));
  badge->setStyleSheet(QStringLiteral("font-size: 10px; font-weight: 700; padding: 2px 6px; border-radius: 4px;"
                                      " background: %1;")
                           .arg(cssColor(theme.accent, 0.12)));
  nameRow->addWidget(badge, 0, Qt::AlignVCenter);
  nameRow->addStretch(0);
  texts->addLayout(nameRow);
  m_description = new QLabel(header);
  m_description->setObjectName(QStringLiteral("plotDescription"));
  m_description->setTextFormat(Qt::PlainText);
  m_description->setWordWrap(true);
  // Caps the description at two lines and 4 spare pixels: with a line spacing of 17 that is 38. A
  // longer text wraps but is cut off at this height.
  m_description->setMaximumHeight(m_description->fontMetrics().lineSpacing() * 2 + 4);
  texts->addWidget(m_description);
  auto* actions = new QWidget(header);
  actions->setObjectName(QStringLiteral("plotHeaderActions"));
  auto* row = new FlowLayout(actions, 8, 8);
  texts->addWidget(actions);

  // The captures by reference hold because the helper is called just while this function runs. The
  // click callback is moved into the connection and lives there.
  auto add = [&](const QString& label, const QString& icon, std::function<void()> onClick) {
    QPushButton* button = outlinedButton(theme, label, icon, actions);
    connect(button, &QPushButton::clicked, this, std::move(onClick));
    m_headerButtons.push_back(button);
    row->addWidget(button);
    return button;
  };
  add(QStringLiteral("New Book"), QStringLiteral("menu_book"), [this] { fire(createBook()); });
  add(QStringLiteral("New Part"), QStringLiteral("segment"), [this] { fire(createPart(std::nullopt)); });
  add(QStringLiteral("New Chapter"), QStringLiteral("note_add"), [this] { fire(createChapter(std::nullopt)); });
  add(QStringLiteral("New Scene"), QStringLiteral("add"), [this] { fire(createScene(std::nullopt)); });
  QPushButton* copy = add(QStringLiteral("Copy to Book"), QStringLiteral("content_copy"), [this] { fire(copyToBook()); });
  // The ring is a child of the copy button and takes the place of its icon, which refresh removes
  // while a copy runs. It starts at 12 pixels, the button's side padding, and is centred
  // vertically: a button 34 high puts it at (34 - 14) / 2 = 10.
  m_copySpinner = new BusyRing(theme.ink, 14, 2.0, copy);
  m_copySpinner->move(12, (copy->sizeHint().height() - 14) / 2);
  m_copySpinner->hide();

  m_options = new QToolButton(header);
  m_options->setObjectName(QStringLiteral("plotOptions"));
  m_options->setText(QStringLiteral("\u22EE"));
  m_options->setToolTip(QStringLiteral("Plot options"));
  m_options->setPopupMode(QToolButton::InstantPopup);
  // The three dots are the whole face of the button, so the style's own menu arrow is hidden.
  m_options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  auto* menu = new QMenu(m_options);
  QAction* rename = menu->addAction(materialIcon(QStringLiteral("edit"), theme.ink, 16),
                                    QStringLiteral("Rename"));
  QAction* remove = menu->addAction(materialIcon(QStringLiteral("delete"), kEditorDanger, 16), QStringLiteral("Delete"));
  connect(rename, &QAction::triggered, this, [this] { fire(renamePlot()); });
  connect(remove, &QAction::triggered, this, [this] { fire(deletePlot()); });
  // The menu opens on the press itself because of the instant popup mode set above; the button
  // needs no click handler.
  m_options->setMenu(menu);
  nameRow->addWidget(m_options, 0, Qt::AlignVCenter);
  into->layout()->addWidget(header);
}

// Runs before the stored view is loaded, so the switcher starts with the initial view. The refresh
// at the end of the constructor gives it the right one.
void PlottingEditor::buildToolbar(QWidget* into) {
  auto* bar = new QWidget(into);
  bar->setObjectName(QStringLiteral("plotToolbar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(24, 4, 24, 12);
  m_templateSelector = new TemplateSelector(m_ref, m_template, [this](StructureTemplate t) { fire(updateTemplate(t)); }, bar);
  row->addWidget(m_templateSelector);
  row->addStretch(1);
  m_viewSwitcher = new ViewSwitcher(m_ref, m_view, [this](PlottingView v) { chooseView(v); }, bar);
  row->addWidget(m_viewSwitcher);
  // Where the picker and the view tabs do not both fit whole on one line, the tabs go below it.
  new ResizeWatcher(bar, [bar, row, picker = m_templateSelector, views = m_viewSwitcher] {
    const QMargins m = row->contentsMargins();
    // Adds up what one line takes. With margins of 24 on both sides, a picker of 180, a spacing of
    // 6 and tabs of 360 the sum is 594, so a bar 580 wide puts the tabs below and one 600 wide
    // keeps them beside the picker.
    const int needed = m.left() + picker->sizeHint().width() + row->spacing() + views->sizeHint().width() + m.right();
    const auto direction = bar->width() < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Turning the row changes the height of the bar and can bring another resize. The width gives
    // the same direction again, so this return ends the chain.
    if (row->direction() == direction) return;
    row->setDirection(direction);
    // In a column both widgets would be stretched to the full width, so they are aligned left
    // there. In a row the alignment is cleared again.
    const Qt::Alignment align = direction == QBoxLayout::TopToBottom ? Qt::AlignLeft : Qt::Alignment();
    row->setAlignment(picker, align);
    row->setAlignment(views, align);
  });
  into->layout()->addWidget(bar);
}

// Compares the exact text and returns null for an unknown label, so callers test the result.
QPushButton* PlottingEditor::headerButton(const QString& label) const {
  for (QPushButton* b : m_headerButtons)
    if (b->text() == label) return b;
  return nullptr;
}

// The optional is nested: the outer level is empty until something has loaded, the inner one when
// the provider loaded but found no plot. In both cases the plot given by the tab is used. The
// result is a copy, so a handler can hold on to it across its waits.
Plot PlottingEditor::plot() const {
  if (m_storePlot && *m_storePlot) return **m_storePlot;
  return m_tabPlot;
}

// Looks the scene up in the current plot each time, so a selected scene that has vanished in a
// reload gives no value instead of an old record.
std::optional<PlotScene> PlottingEditor::selectedScene() const {
  const Plot current = plot();
  return PlotLists(current).sceneById(m_selectedSceneId);
}

void PlottingEditor::plotLoaded(const state::AsyncValue<std::optional<Plot>>& value) {
  if (!value.hasValue()) return;  // while it reloads the previous plot stays in use
  // Taken before the store value is replaced, since the tests below compare the plot shown so far
  // with the new one.
  const Plot before = plot();
  m_storePlot = *value.value;
  const Plot after = plot();
  // Another plot has other scenes, so the selection cannot carry over.
  if (after.id != before.id) {
    m_template = templateFromString(after.structureTemplate);
    m_selectedSceneId.reset();
  } else if (after.structureTemplate != before.structureTemplate) {
    // The template follows the plot just when the stored value itself changed. If the user picks B
    // while A is stored, a reload that still says A leaves B in place, and the later reload with B
    // changes nothing on screen.
    m_template = templateFromString(after.structureTemplate);
  }
  refresh();
}

// Takes a newer record from the tab. With the same id the loaded plot, if there is one, still wins
// in plot(), so the new record serves as the fallback.
void PlottingEditor::setTabPlot(const Plot& next) {
  const Plot before = m_tabPlot;
  m_tabPlot = next;
  if (next.id != before.id) {
    m_template = templateFromString(next.structureTemplate);
    m_selectedSceneId.reset();
    // Without this, plot() would go on returning the previous plot until the new one has loaded.
    m_storePlot.reset();
    // Assigning the new watch replaces the old one, so the editor follows the new id from here on.
    m_plotWatch = m_ref->listen(
        plotProvider(next.id), [this](const auto*, const auto& value) { plotLoaded(value); }, true);
  } else if (next.structureTemplate != before.structureTemplate) {
    m_template = templateFromString(next.structureTemplate);
  }
  refresh();
}

// Leaves m_view as it is when there is no store, no value or a store that throws; an unknown value
// gives the corkboard.
void PlottingEditor::loadView() {
  Preferences* prefs = nullptr;
  try {
    prefs = m_ref->read(preferencesProvider);
  } catch (...) {
    return;  // no store: the corkboard stays
  }
  if (!prefs) return;
  const std::optional<QString> stored = prefs->getString(QString::fromLatin1(kLastViewKey));
  if (!stored) return;
  m_view = viewFromString(*stored);
}

PlotView* PlottingEditor::viewWidget(PlottingView view) {
  // A reference to the slot, so the assignment below is what remembers the view for the next call.
  PlotView*& built = m_viewWidgets[std::size_t(view)];
  if (!built) {
    built = makeView(view, viewHandlers(), *m_ref, m_views);
    m_views->addWidget(built);
  }
  return built;
}

// The view changes first and is saved afterwards, so a failing store cannot hold up the switch.
// The selected scene is kept.
void PlottingEditor::chooseView(PlottingView view) {
  m_view = view;
  refresh();
  try {
    if (Preferences* prefs = m_ref->read(preferencesProvider)) prefs->setString(QString::fromLatin1(kLastViewKey), viewName(view));
  } catch (...) {
    // Remembering the view is a convenience; a store that cannot be written changes nothing now.
  }
}

// Works as a toggle: a second click on the selected scene clears the selection and so hides the
// inspector, while a click on another scene moves it there.
void PlottingEditor::selectScene(const Uuid& sceneId) {
  if (m_selectedSceneId && *m_selectedSceneId == sceneId) {
    m_selectedSceneId.reset();
  } else {
    m_selectedSceneId = sceneId;
  }
  refresh();
}

// The inspector's close callback, also used after a delete has removed the selected scene.
void PlottingEditor::clearSelection() {
  m_selectedSceneId.reset();
  refresh();
}

// Needs a living editor, because the snack bar host is found from this widget; coroutines test
// their guarded pointer before they call it.
void PlottingEditor::showError(const QString& message) {
  SnackBarHost::showMessage(this, message, SnackBarHost::kDefaultDuration, QStringLiteral("error"));
}

// Called after edits that succeeded. The capture ends later, so the callback reads the plot again
// then and sets the path on that record; a record kept from the start would write back values that
// are out of date by then.
void PlottingEditor::saveThumbnail() {
  QPointer<PlottingEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid projectId = m_projectId;
  m_asks.captureThumbnail(plot().id, m_area, [self, ref, projectId](QString path) {
    if (!self) return;
    Plot current = self->plot();
    current.thumbnailPath = std::move(path);
    startBackground(QStringLiteral("saving plot thumbnail"), PlotActions::updatePlot(*ref, projectId, std::move(current)));
  });
}

// Brings all widgets in line with the editor's fields. It changes none of these fields itself, so
// handlers set their field first and then call it, as often as they like.
void PlottingEditor::refresh() {
  const Theme& theme = themeOf(m_ref);
  const Plot current = plot();
  const PlotLists lists(current);
  // These are pointers, not copies, so the plot and the lists above must live as long as they are
  // used.
  const std::vector<const PlotChapter*> all = lists.allChapterRefs();
  m_name->setText(current.name);
  m_description->setText(current.description.value_or(QStringLiteral("Structure your narrative beat by beat.")));
  // A scene belongs to a chapter, so the button is off while the plot has none.
  if (QPushButton* scene = headerButton(QStringLiteral("New Scene"))) scene->setEnabled(!all.empty());
  if (QPushButton* copy = headerButton(QStringLiteral("Copy to Book"))) {
    // Being off during a copy keeps a second one from being started on top of it. The icon makes
    // way for the ring at the same time.
    copy->setEnabled(!m_copying && !all.empty());
    copy->setIcon(m_copying ? QIcon() : materialIcon(QStringLiteral("content_copy"), theme.ink, 16,
                                                     IconStyle::outlined));
    m_copySpinner->setVisible(m_copying);
  }
  m_templateSelector->setCurrent(m_template);
  m_viewSwitcher->setCurrent(m_view);
  refreshStats(plotStats(all));

  // A plot counts as empty only when it has neither chapters nor books. One that has a book but no
  // chapter yet shows its view, so that the book can be seen and filled.
  const bool empty = (!current.chapters || current.chapters->empty()) && (!current.books || current.books->empty());
  m_areaStack->setCurrentWidget(empty ? m_empty : static_cast<QWidget*>(m_views));
  // Only the view in sight takes the plot; a kept view takes it again when it comes back into sight.
  if (!empty) {
    // This is where a view is first built; later calls get the kept widget.
    PlotView* shown = viewWidget(m_view);
    m_views->setCurrentWidget(shown);
    shown->showPlot(current, m_template, m_selectedSceneId);
  }

  const std::optional<PlotScene> selected = lists.sceneById(m_selectedSceneId);
  // The cast holds because the constructor stores a SceneInspectorPanel in this member. Without a
  // selected scene the panel is given no value and is hidden by the next line.
  static_cast<SceneInspectorPanel*>(m_inspector)->showScene(selected);
  // On the canvas the panel stays hidden although the selection remains, so it is back when the
  // user returns to another view.
  m_inspector->setVisible(selected.has_value() && m_view != PlottingView::canvas);
}

void PlottingEditor::refreshStats(const PlotStats& stats) {
  const Theme& theme = themeOf(m_ref);
  QLayout* row = m_stats->layout();
  // Taking an item out of a layout passes it to the caller, so it is deleted here. Spacers have no
  // widget, and labels are deleted later, from the event loop, since a refresh can run inside a
  // widget's own signal.
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  row->addWidget(statPill(theme, QStringLiteral("Chapters"), QString::number(stats.chapters), m_stats));
  row->addWidget(statPill(theme, QStringLiteral("Scenes"), QString::number(stats.scenes), m_stats));
  // Hidden when no scene has a target, as a sum of 0 words would say nothing.
  if (stats.target >= 1)
    row->addWidget(statPill(theme, QStringLiteral("Target"), fmt(stats.target) + QStringLiteral(" words"), m_stats));
  static_cast<QHBoxLayout*>(row)->addStretch(1);
  bool first = true;
  for (const auto& [status, count] : stats.statuses) {
    // The gap goes between legends: three statuses get two gaps, and none stands before the first.
    if (!first) static_cast<QHBoxLayout*>(row)->addSpacing(12);
    first = false;
    row->addWidget(statusLegend(theme, status, count, m_stats));
  }
}

// ---- handlers

QCoro::Task<void> PlottingEditor::createBook() {
  // The pattern of the handlers that ask: guard the editor, copy the reference, plot and ids, ask,
  // test the pointer, then write. After the wait, members may be read only once the pointer has
  // been tested.
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  const int books = int(PlotLists(current).books().size());
  // The number is a suggestion shown by the dialog: a plot with two books gives "Book 3". The
  // initial text is empty, so the suggestion is not taken over as a title by itself.
  auto asking = m_asks.text(QStringLiteral("Book %1").arg(books + 1), QStringLiteral("New Book"), QString(),
                            QStringLiteral("Create"));
  const std::optional<QString> title = trimmedAnswer(co_await std::move(asking));
  // A closed editor, a dismissed dialog and a blank title all end without a write and without a
  // message.
  if (!self || !title || title->isEmpty()) co_return;
  NewPlotBookRequest request{};
  request.plotId = current.id;
  request.title = *title;
  co_await attemptValue(self, QStringLiteral("Could not create book: "),
                        PlotBookActions::createBook(*ref, projectId, std::move(request)));
}

// Shared by books, parts and chapters: any record with a title will do, and the caller passes the
// write as a function. The noun serves both the dialog's wording and the error, where it is put in
// lower case.
template <class Item>
QCoro::Task<void> PlottingEditor::renameTitled(Item item, QString noun, std::function<QCoro::Task<Item>(Item renamed)> update) {
  QPointer<PlottingEditor> self(this);
  auto asking = m_asks.text(noun + QStringLiteral(" title"), QStringLiteral("Rename ") + noun, item.title,
                            QStringLiteral("Rename"));
  const std::optional<QString> title = trimmedAnswer(co_await std::move(asking));
  // An unchanged title is treated like a dismissed dialog, which saves a write and the reload
  // after it.
  if (!self || !title || title->isEmpty() || *title == item.title) co_return;
  Item renamed = item;
  renamed.title = *title;
  co_await attemptValue(self, QStringLiteral("Could not rename ") + noun.toLower() + QStringLiteral(": "),
                        update(std::move(renamed)));
}

// No coroutine itself: it hands on the task from renameTitled. The lambda carries the ids and the
// reference by value because it runs after the dialog, when this call has long returned.
QCoro::Task<void> PlottingEditor::renameBook(PlotBook book) {
  const auto ref = m_ref;
  const Uuid projectId = m_projectId, plotId = plot().id;
  return renameTitled<PlotBook>(std::move(book), QStringLiteral("Book"), [ref, projectId, plotId](PlotBook renamed) {
    return PlotBookActions::updateBook(*ref, projectId, plotId, std::move(renamed));
  });
}

QCoro::Task<void> PlottingEditor::deleteBook(PlotBook book) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  // Counted before the question, so that the warning can name the number. With 3 chapters the
  // message ends by saying that all 3 and their scenes will go; with none it is just the question.
  const std::size_t chapters = PlotLists(current).chaptersForBook(book.id).size();
  QString message = QStringLiteral("Delete ") + quoted(book.title) + QStringLiteral("?");
  if (chapters > 0)
    message += QStringLiteral(" This will permanently delete all %1 chapter(s) and their scenes.").arg(chapters);
  auto asking = m_asks.confirmDelete(QStringLiteral("Delete Book"), message);
  // The answer is awaited first and the pointer tested second, so the test sees whether the editor
  // outlived the dialog.
  if (!co_await std::move(asking) || !self) co_return;
  co_await attempt(self, QStringLiteral("Could not delete book: "),
                   PlotBookActions::deleteBook(*ref, projectId, current.id, book.id));
}

// Returns the new part because moveChapterToPart needs its id. No value stands for a dismissed
// dialog as well as a failed write, and in the second case the error has already been shown.
QCoro::Task<std::optional<PlotPart>> PlottingEditor::createPart(std::optional<Uuid> plotBookId) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  const PlotLists lists(current);
  // Parts are numbered within their own scope: a book with two parts suggests "Part 3", while the
  // first part outside the books suggests "Part 1".
  const std::size_t inScope = plotBookId ? lists.partsForBook(*plotBookId).size() : lists.ungroupedParts().size();
  auto asking = m_asks.text(QStringLiteral("Part %1").arg(inScope + 1), QStringLiteral("New Part"), QString(),
                            QStringLiteral("Create"));
  const std::optional<QString> title = trimmedAnswer(co_await std::move(asking));
  if (!self || !title || title->isEmpty()) co_return std::nullopt;
  NewPlotPartRequest request{};
  request.plotId = current.id;
  request.plotBookId = plotBookId;
  request.title = *title;
  auto write = attemptValue(self, QStringLiteral("Could not create part: "),
                            PlotPartActions::createPart(*ref, projectId, std::move(request)));
  std::optional<PlotPart> part = co_await std::move(write);
  if (part && self) self->saveThumbnail();
  co_return part;
}

// The plot id is taken when the rename is asked for, so the write goes to that plot even if the
// tab shows another one by the time the dialog closes.
QCoro::Task<void> PlottingEditor::renamePart(PlotPart part) {
  const auto ref = m_ref;
  const Uuid projectId = m_projectId, plotId = plot().id;
  return renameTitled<PlotPart>(std::move(part), QStringLiteral("Part"), [ref, projectId, plotId](PlotPart renamed) {
    return PlotPartActions::updatePart(*ref, projectId, plotId, std::move(renamed));
  });
}

QCoro::Task<void> PlottingEditor::deletePart(PlotPart part) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  // The wording differs from the other deletes because the chapters of a part are kept and become
  // ungrouped, so it warns of no lost scenes.
  auto asking = m_asks.confirmDelete(
      QStringLiteral("Delete Part"),
      QStringLiteral("Delete ") + quoted(part.title) +
          QStringLiteral("? Its chapters will be kept and moved back to ungrouped — no scenes are lost."));
  if (!co_await std::move(asking) || !self) co_return;
  co_await attempt(self, QStringLiteral("Could not delete part: "),
                   PlotPartActions::deletePart(*ref, projectId, current.id, part.id));
}

namespace {

// The new-chapter write: the chapter, then its act label when one was chosen.
QCoro::Task<PlotChapter> createChapterWithLabel(std::shared_ptr<state::Ref> ref, Uuid projectId,
                                                NewPlotChapterRequest request, std::optional<QString> actLabel) {
  // Copied first because the request is moved into the call below, while the second write still
  // needs the id.
  const Uuid plotId = request.plotId;
  PlotChapter created = co_await PlotActions::createChapter(*ref, projectId, std::move(request));
  // The label is set by a second write on the record that came back from the first, so it carries
  // the new chapter's id. Without a label, or with an empty one, there is a single write.
  if (actLabel && !actLabel->isEmpty()) {
    created.actLabel = actLabel;
    created = co_await PlotActions::updateChapter(*ref, projectId, plotId, created);
  }
  co_return created;
}

}  // namespace

// An empty book id makes a chapter outside the plot's books. The act labels offered come from the
// template shown at this moment.
QCoro::Task<void> PlottingEditor::createChapter(std::optional<Uuid> plotBookId) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  auto asking = m_asks.newChapter(templateActLabels(m_template));
  const std::optional<NewChapterData> data = co_await std::move(asking);
  if (!self || !data || data->title.trimmed().isEmpty()) co_return;
  NewPlotChapterRequest request{};
  request.plotId = current.id;
  request.plotBookId = plotBookId;
  request.title = data->title.trimmed();
  auto write = attemptValue(self, QStringLiteral("Could not create chapter: "),
                            createChapterWithLabel(ref, projectId, std::move(request), data->actLabel));
  // The thumbnail is renewed only when a chapter was really created; after a failure the picture
  // would show nothing new.
  if (co_await std::move(write) && self) self->saveThumbnail();
}

QCoro::Task<void> PlottingEditor::addChapterToPart(PlotPart part) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  auto asking = m_asks.newChapter(templateActLabels(m_template));
  const std::optional<NewChapterData> data = co_await std::move(asking);
  if (!self || !data || data->title.trimmed().isEmpty()) co_return;
  NewPlotChapterRequest request{};
  request.plotId = current.id;
  // The book is taken from the part, so a chapter cannot end up in a part of one book and under
  // another book.
  request.plotBookId = part.plotBookId;
  request.plotPartId = part.id;
  request.title = data->title.trimmed();
  auto write = attemptValue(self, QStringLiteral("Could not create chapter: "),
                            createChapterWithLabel(ref, projectId, std::move(request), data->actLabel));
  if (co_await std::move(write) && self) self->saveThumbnail();
}

QCoro::Task<void> PlottingEditor::moveChapterToPart(PlotChapter chapter) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  const PlotLists lists(current);
  // Offers just the parts in the chapter's own scope, those of its book or the ungrouped ones, so
  // a move does not carry a chapter into another book.
  std::vector<PlotPart> scope = chapter.plotBookId ? lists.partsForBook(*chapter.plotBookId) : lists.ungroupedParts();
  auto asking = m_asks.movePart(chapter.plotPartId, std::move(scope));
  const std::optional<MovePartChoice> choice = co_await std::move(asking);
  if (!self || !choice) co_return;
  std::optional<Uuid> target = choice->partId;
  // Creating a part asks for its title in a dialog of its own. If that is dismissed or the write
  // fails, the chapter stays where it is.
  if (choice->createNew) {
    auto creating = self->createPart(chapter.plotBookId);
    const std::optional<PlotPart> part = co_await std::move(creating);
    if (!self || !part) co_return;
    target = part->id;
  }
  // Two empty values are equal too, so choosing no part for a chapter that has none also ends
  // without a write.
  if (target == chapter.plotPartId) co_return;
  auto write = attempt(self, QStringLiteral("Could not move chapter: "),
                       PlotPartActions::assignChapterToPart(*ref, projectId, current.id, chapter.id, target));
  if (co_await std::move(write) && self) self->saveThumbnail();
}

// Sends the whole chapter record with the new title, through the same update that sets act labels.
QCoro::Task<void> PlottingEditor::renameChapter(PlotChapter chapter) {
  const auto ref = m_ref;
  const Uuid projectId = m_projectId, plotId = plot().id;
  return renameTitled<PlotChapter>(std::move(chapter), QStringLiteral("Chapter"), [ref, projectId, plotId](PlotChapter renamed) {
    return PlotActions::updateChapter(*ref, projectId, plotId, std::move(renamed));
  });
}

QCoro::Task<void> PlottingEditor::deleteChapter(PlotChapter chapter) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  auto asking = m_asks.confirmDelete(QStringLiteral("Delete Chapter"),
                                     QStringLiteral("Are you sure you want to delete ") + quoted(chapter.title) +
                                         QStringLiteral("? All scenes within this chapter will also be deleted."));
  // Asking comes before the write, and the write before any change on screen, so a refused or
  // failed delete leaves the editor as it was.
  if (!co_await std::move(asking) || !self) co_return;
  auto write = attempt(self, QStringLiteral("Could not delete chapter: "),
                       PlotActions::deleteChapter(*ref, projectId, current.id, chapter.id));
  if (!co_await std::move(write) || !self) co_return;
  if (self->m_selectedSceneId && chapter.scenes) {
    for (const PlotScene& scene : *chapter.scenes)
      if (scene.id == *self->m_selectedSceneId) self->clearSelection();
  }
  self->saveThumbnail();
}

QCoro::Task<void> PlottingEditor::setChapterActLabel(PlotChapter chapter) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  const QStringList labels = templateActLabels(m_template);
  std::optional<QString> answer;
  // A template with labels of its own offers them in a picker; without any, the user types one
  // freely, starting from the present label.
  if (!labels.isEmpty()) {
    auto asking = m_asks.actLabel(chapter.actLabel, labels);
    answer = co_await std::move(asking);
  } else {
    auto asking = m_asks.text(QStringLiteral("e.g., Act I, Setup, Departure"), QStringLiteral("Set Act Label"),
                              chapter.actLabel.value_or(QString()), QStringLiteral("Save"));
    answer = co_await std::move(asking);
  }
  answer = trimmedAnswer(answer);
  if (!self || !answer) co_return;
  PlotChapter labelled = chapter;
  // A blank answer removes the label: "   " is trimmed to "" and stored as no value. A dismissed
  // dialog has already returned above and leaves the label alone.
  labelled.actLabel = answer->isEmpty() ? std::nullopt : answer;
  co_await attemptValue(self, QStringLiteral("Could not set act label: "),
                        PlotActions::updateChapter(*ref, projectId, current.id, std::move(labelled)));
}

QCoro::Task<void> PlottingEditor::createScene(std::optional<PlotChapter> chapter) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  std::optional<PlotChapter> target = chapter;
  // The header button names no chapter, so the scene goes into the first entry of chapters(). A
  // view passes the chapter it belongs to.
  if (!target) {
    const std::vector<PlotChapter> own = PlotLists(current).chapters();
    if (!own.empty()) target = own.front();
  }
  if (!target) {
    // Nothing has been awaited yet, so the editor can be used directly here.
    showError(QStringLiteral("Create a chapter first."));
    co_return;
  }
  auto asking = m_asks.text(QStringLiteral("Scene title"), QStringLiteral("New Scene"), QString(),
                            QStringLiteral("Create"));
  const std::optional<QString> title = trimmedAnswer(co_await std::move(asking));
  if (!self || !title || title->isEmpty()) co_return;
  NewPlotSceneRequest request{};
  request.plotChapterId = target->id;
  request.title = *title;
  auto write = attemptValue(self, QStringLiteral("Could not create scene: "),
                            PlotActions::createScene(*ref, projectId, current.id, std::move(request)));
  if (co_await std::move(write) && self) self->saveThumbnail();
}

QCoro::Task<void> PlottingEditor::editScene(PlotScene scene) {
  if (!m_asks.editScene) co_return;
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  // Given to the dialog so that a scene can be deleted from there. The delete runs as a task of
  // its own, and the guarded pointer makes it do nothing once the editor is gone.
  std::function<void()> onDelete = [self, scene] {
    if (self) self->fire(self->deleteScene(scene));
  };
  auto asking = m_asks.editScene(scene, std::move(onDelete));
  const std::optional<PlotScene> edited = co_await std::move(asking);
  // No value means that the dialog closed without anything to save.
  if (!self || !edited) co_return;
  auto write = attemptValue(self, QStringLiteral("Could not save scene: "),
                            PlotActions::updateScene(*ref, projectId, current.id, *edited));
  if (co_await std::move(write) && self) self->saveThumbnail();
}

// Asks no question itself; whoever offers the delete calls it when the decision has been made.
QCoro::Task<void> PlottingEditor::deleteScene(PlotScene scene) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  auto write = attempt(self, QStringLiteral("Could not delete scene: "),
                       PlotActions::deleteScene(*ref, projectId, current.id, scene.id));
  if (!co_await std::move(write) || !self) co_return;
  // An empty selection never equals an id, so nothing happens unless this very scene was selected.
  // As it comes after the write, a failed delete leaves the scene selected.
  if (self->m_selectedSceneId == scene.id) self->clearSelection();
  self->saveThumbnail();
}

QCoro::Task<void> PlottingEditor::updateSceneStatus(PlotScene scene, QString status) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  // The update sends a whole scene, so the status is changed on a copy and the other fields go
  // back as the view passed them.
  PlotScene changed = scene;
  changed.status = status;
  auto write = attemptValue(self, QStringLiteral("Could not update scene: "),
                            PlotActions::updateScene(*ref, projectId, current.id, std::move(changed)));
  if (co_await std::move(write) && self) self->saveThumbnail();
}

QCoro::Task<void> PlottingEditor::updateTemplate(StructureTemplate t) {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Uuid projectId = m_projectId;
  // The choice is shown before the write is sent, so the selector and the view do not wait for the
  // server.
  m_template = t;
  refresh();
  Plot changed = plot();
  // The plot still carries the old template at this point, so the new one is set on the copy that
  // is sent. When it comes back, plotLoaded sees the stored value change and takes it over.
  changed.structureTemplate = templateName(t);
  co_await attemptValue(self, QStringLiteral("Could not save template: "),
                        PlotActions::updatePlot(*ref, projectId, std::move(changed)));
}

// The dialog is given the whole plot and there is no answer to handle, so no write follows here.
QCoro::Task<void> PlottingEditor::renamePlot() {
  auto asking = m_asks.renamePlot(plot());
  co_await std::move(asking);
}

QCoro::Task<void> PlottingEditor::deletePlot() {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  const Uuid projectId = m_projectId;
  auto asking = m_asks.confirmDelete(
      QStringLiteral("Delete Plot"),
      QStringLiteral("Are you sure you want to delete ") + quoted(current.name) +
          QStringLiteral("? All chapters and scenes within this plot will be permanently deleted."));
  if (!co_await std::move(asking) || !self) co_return;
  auto write = attempt(self, QStringLiteral("Could not delete plot: "), PlotActions::deletePlot(*ref, projectId, current.id));
  // The tab is closed only after the plot is really gone. The callback is optional, and the
  // pointer is tested first because the callback is a member of the editor.
  if (co_await std::move(write) && self && self->m_onClose) self->m_onClose();
}

QCoro::Task<void> PlottingEditor::copyToBook() {
  QPointer<PlottingEditor> self(this);
  const auto ref = m_ref;
  const Plot current = plot();
  // The window keeps the snack bar host; messages go there while the editor is shown.
  const std::vector<PlotChapter> chapters = PlotLists(current).chapters();
  // Tested before the dialog, so that the user does not pick a draft for a copy that cannot start.
  if (!isOnlineNow(*ref)) {
    SnackBarHost::showMessage(this, QStringLiteral("Copying a plot into a draft needs a connection to the server."));
    co_return;
  }
  if (chapters.empty()) {
    SnackBarHost::showMessage(this, QStringLiteral("Nothing to copy: only chapters outside the plot's books are copied."));
    co_return;
  }
  auto picking = m_asks.pickDraft();
  const std::optional<Draft> draft = co_await std::move(picking);
  if (!self || !draft) co_return;

  Client* client = ref->read(serverClientProvider);
  std::vector<Chapter> existing;
  try {
    // The draft's present chapters are fetched first, because they decide whether the next
    // question has to be asked at all.
    existing = co_await client->projects.getChaptersAndScenesForDraft(draft->id);
  } catch (...) {
    if (self) self->showError(QStringLiteral("Error copying plot: ") + errorText());
    co_return;
  }
  if (!self) co_return;
  bool replace = false;
  // An empty draft needs no question. Otherwise no answer cancels the copy, true hands the
  // existing chapters over for replacement and false leaves them out.
  if (!existing.empty()) {
    auto asking = self->m_asks.existingChapters(int(existing.size()), draft->name);
    const std::optional<bool> answer = co_await std::move(asking);
    if (!self || !answer) co_return;
    replace = *answer;
  }
  // Set after the last question, so the ring and the disabled button appear for the copy itself
  // and not while a dialog is open.
  self->m_copying = true;
  self->refresh();
  auto copying = copyPlotChapters(ref, *client, chapters, *draft, replace ? existing : std::vector<Chapter>{});
  const CopyOutcome outcome = co_await std::move(copying);
  // Comes before the pointer test, so the project data is loaded again even if the editor was
  // closed meanwhile. It also runs after an error, when some chapters may already have been
  // created.
  ref->invalidate(initialLoadProvider);
  if (!self) co_return;
  if (outcome.error) {
    self->showError(QStringLiteral("Error copying plot: ") + *outcome.error);
  } else {
    // The count is filled in first and the name last, so a percent sign with a digit in a draft's
    // name is not mistaken for a placeholder.
    SnackBarHost::showMessage(self, QStringLiteral("Copied %1 chapter(s) to %2.").arg(outcome.chaptersCreated).arg(quoted(draft->name)));
  }
  // Followed by a refresh, which hides the ring, brings the icon back and turns the button on
  // again.
  self->m_copying = false;
  self->refresh();
}

}  // namespace qv::plotting
