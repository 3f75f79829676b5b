/*
 * Builds a page with one centred card whose buttons create a screenplay or season, or import a
 * file. The constructor makes the widgets and connects each button from a single table of label,
 * object name and action. The two create actions run a dialog as a coroutine, and the import
 * actions start importScreenplayFile in the background. They share the ref and project id stored
 * at construction, and the page keeps no other state.
 */
#include "studio/screenplay/screenplay_project_start.h"

#include "platform/async/user_action.h"
#include "platform/text/font_size.h"
#include "studio/components/dialogs/entity/screenplay_dialogs.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/screenplay/screenplay_imports.h"
#include "studio/theme/material_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

// shared_from_this needs a ref that a shared_ptr already owns. Holding the result keeps the ref
// alive as long as the page.
ScreenplayProjectStart::ScreenplayProjectStart(state::Ref& ref, Uuid projectId, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_projectId(projectId) {
  setObjectName(QStringLiteral("screenplayProjectStart"));
  auto* outer = new QVBoxLayout(this);
  outer->addStretch(1);
  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("screenplayStartCard"));
  card->setMaximumWidth(520);
  auto* column = new QVBoxLayout(card);
  column->setSpacing(12);
  auto* icon = new QLabel(card);
  // The icon is drawn once, with the text colour and pixel ratio in force at construction.
  icon->setPixmap(materialIconPixmap(QStringLiteral("theater_comedy"), palette().color(QPalette::WindowText), 56,
                                     IconStyle::outlined, devicePixelRatioF()));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  auto* heading = new QLabel(QStringLiteral("Start your screenplay"), card);
  QFont big = heading->font();
  big = scaledFont(big, 1.5);
  big.setBold(true);
  heading->setFont(big);
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  auto* text = new QLabel(QStringLiteral("Create a standalone script, or create a season first to organize episodes."),
                          card);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);

  // Two buttons a line: the rows keep their height at every width, where a flowing row did not.
  auto* row = new QWidget(card);
  auto* grid = new QGridLayout(row);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(8);
  int placed = 0;
  struct Entry {
    const char* label;
    const char* key;
    bool filled;
    std::function<void()> action;
  };
  // Makes one click handler per format. `kind` is captured by value because the handler outlives
  // this call. importScreenplayFile shows its own failure message, so the handler only has to
  // start it.
  auto import = [this](ScreenplayImportKind kind) {
    return [this, kind] {
      startBackground(QStringLiteral("importing a screenplay"),
                      importScreenplayFile(m_ref, QPointer<QWidget>(this), m_projectId, kind));
    };
  };
  const Entry entries[] = {
      {"New screenplay", "start-new-screenplay", true,
       [this] { startUserAction(this, QStringLiteral("creating a screenplay"), _newScreenplay()); }},
      {"New season", "start-new-season", false,
       [this] { startUserAction(this, QStringLiteral("creating a season"), _newSeason()); }},
      {"Import FDX", "import-fdx-screenplay", false, import(ScreenplayImportKind::fdx)},
      {"Import Fountain", "import-fountain-screenplay", false, import(ScreenplayImportKind::fountain)},
      {"Import Markdown", "import-markdown-screenplay", false, import(ScreenplayImportKind::markdown)},
      {"Import Word", "import-docx-screenplay", false, import(ScreenplayImportKind::docx)},
  };
  for (const Entry& entry : entries) {
    auto* button = new QPushButton(QString::fromUtf8(entry.label), row);
    button->setObjectName(QString::fromLatin1(entry.key));
    // Set before ensurePolished below, because a style sheet rule that selects on a property is
    // matched when the widget is polished.
    button->setProperty("filled", entry.filled);
    button->setDefault(entry.filled);
    button->setCursor(Qt::PointingHandCursor);
    // With the page as context object the connection ends when the page is destroyed, so a handler
    // never runs with a dangling `this`.
    connect(button, &QPushButton::clicked, this, entry.action);
    // Never squeezed below its own height when the wrapped line above takes a second line.
    button->ensurePolished();
    // The size hint is read after polishing, since the style's font and padding change it.
    button->setMinimumHeight(button->sizeHint().height());
    // Fills the grid row by row: the fifth entry, "Import Markdown", has `placed` 4 and lands in
    // row 2, column 0.
    grid->addWidget(button, placed / 2, placed % 2);
    ++placed;
  }
  column->addWidget(row);
  // Centred between stretches, not by alignment: an aligned item gets its height from its size hint,
  // which misses the line the wrapped text gains in a narrower card.
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  // The factors 1, 100 and 1 give the card nearly the whole width until it reaches its maximum of
  // 520; the stretches share the rest. In a row 1000 wide, about 240 is left on each side.
  centred->addWidget(card, 100);
  centred->addStretch(1);
  outer->addLayout(centred);
  outer->addStretch(1);
}

// `key` is the object name from the table, such as "import-fdx-screenplay"; an unknown one gives
// null.
QPushButton* ScreenplayProjectStart::button(const QString& key) const { return findChild<QPushButton*>(key); }

// The page can be destroyed while the dialog is open. The guard and a local copy of the ref are
// therefore taken first, and only locals are used after the wait. A dialog closed without creating
// anything opens no tab.
QCoro::Task<void> ScreenplayProjectStart::_newScreenplay() {
  QPointer<ScreenplayProjectStart> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const std::optional<ScreenplayDocument> created = co_await NewScreenplayDialog::show(this, *ref, m_projectId);
  if (!self || !created) co_return;
  if (const auto opener = ref->read(workspaceTabOpenerProvider))
    opener->openTab(WorkspaceTab{WorkspaceTabKind::screenplayDocument, created->id, created->title, {}});
}

// No member is read once the dialog has completed, so unlike _newScreenplay this has no check that
// the page still exists.
QCoro::Task<void> ScreenplayProjectStart::_newSeason() {
  // Always first in the order: the page does not count the project's seasons. The new season reaches
  // the project tree through the store's refresh.
  co_await NewSeasonDialog::show(this, *m_ref, m_projectId, 0);
}

}  // namespace qv
