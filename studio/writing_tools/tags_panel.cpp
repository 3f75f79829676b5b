/*
 * Builds a fixed frame once and refills two lists inside it on each render(): the scene's tags and
 * the project's remaining ones. Clicks and the name field hand their writes to runWrite(), which
 * reports failures in the error label; on success it leaves the lists alone, and they are redrawn
 * when the watcher reports a change. The name field and error label lie outside the rebuilt
 * widgets, so a half-typed name survives a redraw. The scene id decides whether the lists or the
 * placeholder are visible.
 */
#include "studio/writing_tools/tags_panel.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"
#include "studio/writing_panels/writing_tool_sources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

namespace qv {

namespace tags_panel_detail {
namespace {

// Returns bare declarations without a selector. Callers wrap them in one that names the chip, so
// the border and background do not spread to the label and button inside it.
QString chipStyle(const Theme& theme) {
  return QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px; padding: 2px 8px;")
      .arg(cssColor(theme.interfaceSecondary), cssColor(QColor(Qt::white), 0.12));
}

QString errorOf(const state::AsyncValue<SceneTagList>& value) {
  return describeException(value.error);
}

}  // namespace
}  // namespace tags_panel_detail

TagsPanel::TagsPanel(state::Ref& ref, std::optional<Uuid> sceneId, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_sources(ref.read(writingToolSourcesProvider)),
      m_sceneId(sceneId) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("tagsPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  m_noScene = plainLabel(QStringLiteral("Select a scene to manage tags"), this, QStringLiteral("tagsNoScene"));
  static_cast<QLabel*>(m_noScene)->setAlignment(Qt::AlignCenter);
  static_cast<QLabel*>(m_noScene)->setWordWrap(true);
  outer->addWidget(m_noScene);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  m_content = scroll;
  outer->addWidget(scroll);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  scroll->setWidget(body);

  column->addWidget(new SectionLabel(theme, QStringLiteral("Linked Tags"), body));
  m_linkedSlot = new QVBoxLayout;
  column->addLayout(m_linkedSlot);
  column->addWidget(new SectionLabel(theme, QStringLiteral("Add Tag"), body));
  auto* fieldRow = new QHBoxLayout;
  m_name = new QLineEdit(body);
  m_name->setObjectName(QStringLiteral("tagNameField"));
  m_name->setPlaceholderText(QStringLiteral("Enter tag name..."));
  fieldRow->addWidget(m_name, 1);
  m_add = new QToolButton(body);
  m_add->setObjectName(QStringLiteral("addTagButton"));
  m_add->setToolTip(QStringLiteral("Add tag"));
  m_add->setIcon(materialIcon(QStringLiteral("add"), theme.mist, 18, IconStyle::round));
  fieldRow->addWidget(m_add);
  column->addLayout(fieldRow);
  connect(m_name, &QLineEdit::returnPressed, this, [this] { submitName(m_name->text()); });
  connect(m_add, &QToolButton::clicked, this, [this] { submitName(m_name->text()); });
  m_error = plainLabel(QString(), body, QStringLiteral("tagsError"));
  m_error->setWordWrap(true);
  m_error->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(QColor::fromRgba(0xFFE57373))));
  m_error->hide();
  column->addWidget(m_error);

  // The heading and the list share one widget, so render() can hide both together while there is
  // no project.
  m_projectSection = new QWidget(body);
  auto* projectColumn = new QVBoxLayout(m_projectSection);
  projectColumn->setContentsMargins(0, 0, 0, 0);
  projectColumn->addWidget(new SectionLabel(theme, QStringLiteral("Existing Project Tags"), m_projectSection));
  m_projectSlot = new QVBoxLayout;
  projectColumn->addLayout(m_projectSlot);
  column->addWidget(m_projectSection);
  column->addStretch(1);
  render();
}

void TagsPanel::setSceneId(std::optional<Uuid> sceneId) {
  if (sceneId == m_sceneId) return;
  m_sceneId = sceneId;
  render();
}

// Reads the current value without following it. The result is empty both while nothing has loaded
// and when the load ended without a project.
std::optional<Uuid> TagsPanel::projectId() const {
  const auto& loaded = m_ref->read(initialLoadProvider);
  if (loaded.value && *loaded.value) return (*loaded.value)->id;
  return std::nullopt;
}

void TagsPanel::render() {
  const Theme& theme = themeOf(m_ref);
  using namespace tags_panel_detail;
  // A fresh watcher: the lists of an earlier scene are no longer followed.
  delete m_watcher;
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] {
    // Queued because render() deletes the watcher: a direct call would destroy it while its own
    // callback is still running.
    QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
  });
  m_noScene->setVisible(!m_sceneId);
  m_content->setVisible(m_sceneId.has_value());
  // deleteLater() leaves the old lists alive until the event loop runs, so they are hidden at once
  // to keep them from showing beside the new ones.
  for (QWidget* old : {m_linked, m_projectTags}) {
    if (!old) continue;
    old->hide();
    old->deleteLater();
  }
  // Both members are replaced even without a scene, so the getters then search empty widgets and
  // not the previous scene's chips.
  m_linked = new QWidget(this);
  m_projectTags = new QWidget(this);
  m_linkedSlot->addWidget(m_linked);
  m_projectSlot->addWidget(m_projectTags);
  if (!m_sceneId) return;

  auto* linkedColumn = new QVBoxLayout(m_linked);
  linkedColumn->setContentsMargins(0, 0, 0, 0);
  linkedColumn->setSpacing(6);
  const auto linked = m_sources->sceneTags(*m_watcher, m_sceneId);
  // The ring appears only on a first load. A reload that still holds a value falls through and
  // keeps the chips on screen.
  if (linked.isLoading() && !linked.hasValue()) {
    linkedColumn->addWidget(new BusyRing(theme.accent, 22, 2.5, m_linked), 0, Qt::AlignHCenter);
  } else if (linked.hasError()) {
    linkedColumn->addWidget(plainLabel(QStringLiteral("Error: ") + errorOf(linked), m_linked, QStringLiteral("linkedMessage")));
  } else if (!linked.value || linked.value->empty()) {
    linkedColumn->addWidget(plainLabel(QStringLiteral("No tags linked to this scene."), m_linked, QStringLiteral("linkedMessage")));
  } else {
    for (const SceneTag& tag : *linked.value) {
      auto* chip = new QFrame(m_linked);
      chip->setObjectName(QStringLiteral("linkedTag"));
      // The name is kept as a property so that unlink() and linkedTags() can find a chip without
      // reading its label.
      chip->setProperty("tagName", tag.name);
      chip->setStyleSheet(QStringLiteral("QFrame#linkedTag { %1 }").arg(chipStyle(theme)));
      auto* row = new QHBoxLayout(chip);
      row->setContentsMargins(8, 2, 2, 2);
      row->addWidget(plainLabel(tag.name, chip), 1);
      auto* remove = new QToolButton(chip);
      remove->setObjectName(QStringLiteral("removeTag"));
      remove->setToolTip(QStringLiteral("Remove tag"));
      remove->setAutoRaise(true);
      remove->setIcon(materialIcon(QStringLiteral("close"), theme.mist, 14, IconStyle::round));
      // Copied for the click handler, which runs long after the loop's tag is gone. The scene id
      // is read at click time instead.
      const Uuid tagId = tag.id;
      connect(remove, &QToolButton::clicked, this, [this, tagId] {
        if (!m_sceneId) return;
        runWrite(this, m_sources->removeTagFromScene(*m_ref, *m_sceneId, tagId), QString());
      });
      row->addWidget(remove);
      linkedColumn->addWidget(chip, 0, Qt::AlignLeft);
    }
  }

  const std::optional<Uuid> project = projectId();
  // projectId() does not subscribe, so the load is watched here, ahead of the early return.
  // Otherwise a panel drawn before the project arrived would not be redrawn for it.
  m_watcher->watch(initialLoadProvider);
  m_projectSection->setVisible(project.has_value());
  if (!project) return;
  auto* projectColumn = new QVBoxLayout(m_projectTags);
  projectColumn->setContentsMargins(0, 0, 0, 0);
  projectColumn->setSpacing(6);
  const auto all = m_sources->projectTags(*m_watcher, *project);
  // Until the project's tags are known the list stays blank, so the "no other tags" message is not
  // shown too early.
  if (!all.hasData() || !all.value) return;
  // Tags already linked are left out of the second list. With project tags A, B and C and B
  // linked, it offers A and C; with all three linked, shown stays 0 and the message appears.
  std::set<Uuid> linkedIds;
  if (linked.value)
    for (const SceneTag& tag : *linked.value) linkedIds.insert(tag.id);
  int shown = 0;
  for (const SceneTag& tag : *all.value) {
    if (linkedIds.count(tag.id)) continue;
    auto* chip = new QPushButton(m_projectTags);
    chip->setObjectName(QStringLiteral("projectTag"));
    chip->setText(tag.name);  // a button's text is never read as markup
    chip->setProperty("tagName", tag.name);
    chip->setStyleSheet(QStringLiteral("QPushButton#projectTag { %1 }").arg(chipStyle(theme)));
    const Uuid tagId = tag.id;
    connect(chip, &QPushButton::clicked, this, [this, tagId] {
      if (!m_sceneId) return;
      runWrite(this, m_sources->addTagToScene(*m_ref, *m_sceneId, tagId), QString());
    });
    projectColumn->addWidget(chip, 0, Qt::AlignLeft);
    ++shown;
  }
  if (shown == 0)
    projectColumn->addWidget(
        plainLabel(QStringLiteral("No other project tags available."), m_projectTags, QStringLiteral("projectMessage")));
}

void TagsPanel::submitName(const QString& text) {
  // Names are kept trimmed; a blank one is not a tag.
  const QString name = text.trimmed();
  const std::optional<Uuid> project = projectId();
  if (name.isEmpty() || !project || !m_sceneId) return;
  // Cleared before the write starts, so a second press of Enter finds a blank field and does not
  // create the tag twice. The name is passed on to runWrite() so that a failure can put it back.
  // When the check above fails, the typed text stays.
  m_name->clear();
  m_error->hide();
  runWrite(this, m_sources->createAndLinkTag(*m_ref, *project, *m_sceneId, name), name);
}

// Awaits a write and shows its failure. It is static and takes its arguments by value because the
// panel may be destroyed during the wait: self then turns null and is checked before the panel is
// touched. Callers drop the returned task, which QCoro lets run on to its end.
QCoro::Task<void> TagsPanel::runWrite(QPointer<TagsPanel> self, QCoro::Task<void> write, QString typedName) {
  try {
    co_await std::move(write);
  } catch (...) {
    const QString message = describeException(std::current_exception());
    if (!self) co_return;
    self->m_error->setText(QStringLiteral("Error: ") + message);
    self->m_error->show();
    // Restores the name only into an empty field, so text typed during the wait is not
    // overwritten. Chip clicks pass an empty name and restore nothing.
    if (!typedName.isEmpty() && self->m_name->text().isEmpty()) self->m_name->setText(typedName);
  }
}

// Clicks the chip's own button, so the write takes the same path as a user's click. The name must
// match exactly; only the first match is used, and an unknown name does nothing.
void TagsPanel::unlink(const QString& name) {
  for (QFrame* chip : m_linked->findChildren<QFrame*>(QStringLiteral("linkedTag")))
    if (chip->property("tagName").toString() == name) {
      if (auto* remove = chip->findChild<QToolButton*>(QStringLiteral("removeTag"))) remove->click();
      return;
    }
}

void TagsPanel::link(const QString& name) {
  for (QPushButton* chip : m_projectTags->findChildren<QPushButton*>(QStringLiteral("projectTag")))
    if (chip->property("tagName").toString() == name) {
      chip->click();
      return;
    }
}

QStringList TagsPanel::linkedTags() const {
  QStringList names;
  if (m_linked)
    for (QFrame* chip : m_linked->findChildren<QFrame*>(QStringLiteral("linkedTag"))) names << chip->property("tagName").toString();
  return names;
}

QStringList TagsPanel::otherProjectTags() const {
  QStringList names;
  if (m_projectTags)
    for (QPushButton* chip : m_projectTags->findChildren<QPushButton*>(QStringLiteral("projectTag")))
      names << chip->property("tagName").toString();
  return names;
}

QString TagsPanel::linkedMessage() const {
  auto* label = m_linked ? m_linked->findChild<QLabel*>(QStringLiteral("linkedMessage")) : nullptr;
  return label ? label->text() : QString();
}

QString TagsPanel::projectMessage() const {
  auto* label = m_projectTags ? m_projectTags->findChild<QLabel*>(QStringLiteral("projectMessage")) : nullptr;
  return label ? label->text() : QString();
}

// isHidden() reports the label's own state. isVisible() would also be false whenever the panel
// itself is not on screen, and the text would then be lost to hosts that ask early.
QString TagsPanel::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }
bool TagsPanel::projectSectionShown() const { return !m_projectSection->isHidden(); }
QString TagsPanel::placeholderText() const { return m_noScene->isHidden() ? QString() : static_cast<QLabel*>(m_noScene)->text(); }

}  // namespace qv
