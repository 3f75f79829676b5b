#include "studio/frame/title_bar/project_selector.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/team_provider.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace qv {

namespace project_selector {
namespace {

// The selector's box: the current name cut with an ellipsis when the bar is short of room, and a
// drop-down arrow at its right end.
class ProjectSelectorBox : public QComboBox {
 public:
  ProjectSelectorBox(std::shared_ptr<state::Ref> ref, QWidget* parent) : QComboBox(parent), m_ref(std::move(ref)) {}

  QSize minimumSizeHint() const override {
    return {themeOf(m_ref).scaled(120), QComboBox::minimumSizeHint().height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // With no project chosen the box says so, as a plain combo box shows its placeholder.
    if (currentIndex() < 0 && !placeholderText().isEmpty()) opt.currentText = placeholderText();
    const int iconRoom = opt.currentIcon.isNull() ? 0 : opt.iconSize.width() + 4;
    opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, std::max(0, field.width() - iconRoom - 2));
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    const int side = theme.scaled(18);
    const QPointF at(width() - side - theme.scaled(4), (height() - side) / 2.0);
    painter.drawPixmap(at, materialIconPixmap(QStringLiteral("arrow_drop_down"), m_arrow, side, IconStyle::filled,
                                              devicePixelRatioF()));
  }

 public:
  QColor m_arrow = QColor::fromRgba(0xFFF2EBDD);

 private:
  std::shared_ptr<state::Ref> m_ref;
};

}  // namespace
}  // namespace project_selector

std::vector<ProjectSelectorEntry> projectSelectorEntries(const std::vector<Project>& own,
                                                          const std::vector<Project>& team) {
  std::vector<ProjectSelectorEntry> entries;
  const bool grouped = !team.empty();
  if (grouped) entries.push_back({ProjectSelectorEntry::Kind::header, QStringLiteral("MY PROJECTS"), std::nullopt});
  for (const Project& p : own) entries.push_back({ProjectSelectorEntry::Kind::own, p.name, p.id});
  if (grouped) {
    entries.push_back({ProjectSelectorEntry::Kind::header, QStringLiteral("TEAM PROJECTS"), std::nullopt});
    for (const Project& p : team) entries.push_back({ProjectSelectorEntry::Kind::team, p.name, p.id});
  }
  return entries;
}

ProjectSelector::ProjectSelector(state::Ref& ref, QWidget* parent, ProjectSelectorLook look)
    : QWidget(parent), m_look(look) {
  const Theme& theme = themeOf(ref);
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* box = new project_selector::ProjectSelectorBox(ref.shared_from_this(), this);
  m_combo = box;
  // Shown while no project is the current one (none yet, or the current one gone).
  m_combo->setPlaceholderText(QStringLiteral("No project selected"));
  // Setting the size builds the box's list, which otherwise waits until the list first opens: set only
  // where the style's own size for small icons is another.
  if (m_combo->iconSize() != QSize(16, 16)) m_combo->setIconSize(QSize(16, 16));
  m_combo->setFixedHeight(theme.scaled(28));
  if (look == ProjectSelectorLook::titleBar) {
    // A compact box with a faint white fill and border; the open list on the interface blue.
    m_combo->setStyleSheet(
        QStringLiteral("QComboBox#projectSelector { background: rgba(255,255,255,0.05); border: 1px solid "
                       "rgba(255,255,255,0.10); border-radius: 4px; padding: 0 %1px; color: #F2EBDD; font-size: 14px; "
                       "combobox-popup: 0; }"
                       "QComboBox#projectSelector::drop-down { border: none; width: %2px; }"
                       "QComboBox#projectSelector::down-arrow { image: none; width: 0; height: 0; }")
            .arg(theme.scaled(12))
            .arg(theme.scaled(22)));
  } else {
    // On the light page: the page's surface, a faint ink border and the ink itself.
    const QuorvantaTheme page = QuorvantaTheme::lightEditorial(theme);
    const QColor ink = readableOn(page.ink, page.surface);
    box->m_arrow = ink;
    m_combo->setStyleSheet(
        QStringLiteral("QComboBox#projectSelector { background: %3; border: 1px solid %4; border-radius: 4px;"
                       " padding: 0 %1px; color: %5; font-size: 14px; combobox-popup: 0; }"
                       "QComboBox#projectSelector::drop-down { border: none; width: %2px; }"
                       "QComboBox#projectSelector::down-arrow { image: none; width: 0; height: 0; }")
            .arg(theme.scaled(12))
            .arg(theme.scaled(22))
            .arg(page.surface.name(), cssColor(ink, 0.25), ink.name()));
  }
  m_combo->setObjectName(QStringLiteral("projectSelector"));
  // Wide enough for the current project's whole name, never less than 16 characters, where the bar
  // has the room; the list opens under the box.
  m_combo->setMinimumContentsLength(16);
  m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  row->addWidget(m_combo);
  connect(m_combo, &QComboBox::activated, this, &ProjectSelector::onActivated);
  // The selected id follows every profile the provider delivers.
  m_watcher->listen(
      sessionAuthorProvider,
      [this](const auto*, const state::AsyncValue<AuthorProfile>& next) {
        if (next.hasData()) m_selectedId = next.value->currentProjectId;
        render();
      },
      true);
  render();
}

std::optional<Uuid> ProjectSelector::shownProjectId() const {
  const QVariant data = m_combo->currentData();
  if (!data.isValid()) return std::nullopt;
  return Uuid::parse(data.toString());
}

// The open list on the interface blue (on the page: the page's surface), its names (and the group headings) in ink that reads there: set
// through the list's palette, which the style's item painting takes, where a style sheet on the list
// left the rows light on the style's own white.
void ProjectSelector::paintList(const Theme& theme) {
  QAbstractItemView* list = m_combo->view();
  const bool onPage = m_look == ProjectSelectorLook::page;
  const QuorvantaTheme page = QuorvantaTheme::lightEditorial(theme);
  const QColor ground = onPage ? page.surface : theme.interfaceBlue;
  const QColor ink = readableOn(onPage ? page.ink : QColor::fromRgba(0xFFF2EBDD), ground);
  const QColor selected = onPage ? ground.darker(110) : ground.lighter(135);
  QPalette palette = list->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, ground);
    palette.setColor(group, QPalette::Window, ground);
    palette.setColor(group, QPalette::Text, ink);
    palette.setColor(group, QPalette::WindowText, ink);
    palette.setColor(group, QPalette::Highlight, selected);
    palette.setColor(group, QPalette::HighlightedText, readableOn(ink, selected));
  }
  // The group headings are disabled rows: muted, yet readable.
  palette.setColor(QPalette::Disabled, QPalette::Base, ground);
  palette.setColor(QPalette::Disabled, QPalette::Window, ground);
  const QColor heading = readableOn(onPage ? page.softInk : theme.mist, ground);
  palette.setColor(QPalette::Disabled, QPalette::Text, heading);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, heading);
  if (palette == list->palette()) return;
  list->setPalette(palette);
  list->window()->setPalette(palette);
}

void ProjectSelector::render() {
  paintList(m_watcher->watch(themeProvider));
  const auto& own = m_watcher->watch(projectListProvider);
  if (own.hasData()) m_lastOwn = *own.value;
  const auto& team = m_watcher->watch(teamSharedProjectsProvider);
  if (team.hasData()) m_lastTeam = *team.value;
  const auto& profile = m_watcher->watch(sessionAuthorProvider);

  std::optional<Uuid> shown = m_selectedId;
  if (!shown && profile.value) shown = profile.value->currentProjectId;

  m_rendering = true;
  m_combo->clear();
  auto* model = qobject_cast<QStandardItemModel*>(m_combo->model());
  int current = -1;
  for (const ProjectSelectorEntry& entry : projectSelectorEntries(m_lastOwn, m_lastTeam)) {
    if (entry.kind == ProjectSelectorEntry::Kind::header) {
      m_combo->addItem(entry.text);
      if (model) model->item(m_combo->count() - 1)->setEnabled(false);
      continue;
    }
    const QString icon = entry.kind == ProjectSelectorEntry::Kind::team ? QStringLiteral("group") : QStringLiteral("menu_book");
    m_combo->addItem(materialIcon(icon, QColor::fromRgba(0xFFF2EBDD), 16), entry.text, entry.projectId->toString());
    if (shown && *entry.projectId == *shown) current = m_combo->count() - 1;
  }
  m_combo->setCurrentIndex(current);
  m_rendering = false;
}

void ProjectSelector::onActivated(int index) {
  if (m_rendering) return;
  const QVariant data = m_combo->itemData(index);
  if (!data.isValid()) return;
  startUserAction(this, QStringLiteral("updating active project"),
                  _callSetActiveProject(this, m_watcher->ref().shared_from_this(), Uuid::parse(data.toString())));
}

QCoro::Task<void> ProjectSelector::_callSetActiveProject(QPointer<ProjectSelector> self,
                                                         std::shared_ptr<state::Ref> ref, Uuid id) {
  // Own projects first, then team projects; an id in neither sends nothing.
  std::optional<Project> found;
  for (const auto* list : {&self->m_lastOwn, &self->m_lastTeam})
    for (const Project& p : *list)
      if (!found && p.id == id) found = p;
  if (!found) co_return;
  std::exception_ptr failure;
  try {
    FrameActions actions = ref->read(frameActionsProvider);
    QCoro::Task<void> call = actions.setActiveProject(*ref, *found);
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) emit self->messageRequested(userFailureText(QStringLiteral("Failed to update active project: "), failure));
  self->m_selectedId = id;
  self->render();
}

}  // namespace qv
