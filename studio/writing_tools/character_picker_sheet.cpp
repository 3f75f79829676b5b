/*
 * Builds a sheet at the foot of the window that lists a project's characters under a search field,
 * and hands the picked one to a waiting coroutine. One render method rebuilds the whole list: at
 * construction, when the search text changes and when the watched data changes. A click on a row
 * stores the character first and then closes the dialog, because the coroutine takes its result
 * from the sheet's stored choice and not from the value the dialog closes with. A press beside the
 * card closes the sheet with nothing stored, which gives an empty result.
 */
#include "studio/writing_tools/character_picker_sheet.h"
#include "platform/text/font_size.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/writing_panels/writing_panel_looks.h"
#include "studio/writing_panels/writing_tool_sources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

// Both sides are case-folded, so " aN " becomes "an" and keeps Anna and Ivan but drops Bea. The
// kept characters stay in the order given, and a filter of spaces alone counts as empty.
std::vector<WorldNode> filterCharacters(const std::vector<WorldNode>& characters, const QString& filter) {
  const QString wanted = filter.trimmed().toCaseFolded();
  if (wanted.isEmpty()) return characters;
  std::vector<WorldNode> kept;
  for (const WorldNode& node : characters)
    if (node.name.toCaseFolded().contains(wanted)) kept.push_back(node);
  return kept;
}

CharacterPickerSheet::CharacterPickerSheet(state::Ref& ref, Uuid projectId, QWidget* parent)
    : OverlayDialog(parent), m_ref(ref.shared_from_this()), m_sources(ref.read(writingToolSourcesProvider)),
      m_projectId(projectId) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("characterPickerSheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The stretch takes the spare height above the card and so pushes the card down to the foot of
  // the sheet.
  outer->addStretch(1);
  m_sheet = new QFrame(this);
  m_sheet->setObjectName(QStringLiteral("characterPickerCard"));
  m_sheet->setAttribute(Qt::WA_StyledBackground, true);
  // The sheet is dark: its texts are light, whatever the light page around it uses.
  m_sheet->setStyleSheet(QStringLiteral("QFrame#characterPickerCard { background: %1; border-top-left-radius: 18px;"
                                        " border-top-right-radius: 18px; }"
                                        "QFrame#characterPickerCard QLabel { color: #F2EBDD; }")
                             .arg(cssColor(theme.interfaceBlue)));
  outer->addWidget(m_sheet);
  auto* column = new QVBoxLayout(m_sheet);
  column->setContentsMargins(20, 10, 20, 16);
  column->setSpacing(10);
  auto* handle = new QFrame(m_sheet);
  handle->setFixedSize(40, 4);
  handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(theme.mist, 0.4)));
  column->addWidget(handle, 0, Qt::AlignHCenter);
  auto* title = plainLabel(QStringLiteral("Interview a character"), m_sheet, QStringLiteral("characterPickerTitle"));
  QFont bold = title->font();
  bold.setBold(true);
  bold = scaledFont(bold, 1.2);
  title->setFont(bold);
  column->addWidget(title);
  m_search = new QLineEdit(m_sheet);
  m_search->setObjectName(QStringLiteral("characterSearch"));
  m_search->setPlaceholderText(QStringLiteral("Search characters…"));
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_filter = text.trimmed();
    render();
  });
  column->addWidget(m_search);
  auto* scroll = new QScrollArea(m_sheet);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* body = new QWidget(scroll);
  m_list = new QVBoxLayout(body);
  m_list->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(body);
  column->addWidget(scroll, 1);
  // The watcher must exist before the first render, which reads the characters through it. A
  // reported change is drawn later from the event loop and not inside the notification; with the
  // sheet as context object, a queued call is dropped if the sheet is destroyed first.
  m_watcher = new state::ProviderWatcher(ref, this, [this] {
    QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
  });
  render();
  // The focus waits for the event loop, since the sheet is not yet shown while its constructor
  // runs.
  QTimer::singleShot(0, m_search, [search = m_search] { search->setFocus(); });
}

QCoro::Task<std::optional<WorldNode>> CharacterPickerSheet::show(QWidget* anchor, state::SharedRef ref, Uuid projectId) {
  auto* sheet = new CharacterPickerSheet(*ref, projectId);
  QPointer<CharacterPickerSheet> guard(sheet);
  // The result sits in a shared holder that is filled while the sheet still exists, so nothing
  // after the wait has to touch the sheet.
  auto chosen = std::make_shared<std::optional<WorldNode>>();
  connect(sheet, &OverlayDialog::finished, sheet, [sheet, chosen](const std::optional<QVariant>&) { *chosen = sheet->chosen(); });
  co_await showOverlayDialog(anchor, sheet);
  co_return *chosen;
}

void CharacterPickerSheet::fitTo(const QSize& window) {
  // The whole window, so the sheet sits at its foot; the card takes at most 60 % of the height.
  resize(window);
  // In a window 800 px high the card may take 480 px and takes at least 320. At 400 px both limits
  // become 240, so the minimum never exceeds the maximum.
  m_sheet->setMaximumHeight(int(window.height() * 0.6));
  m_sheet->setMinimumHeight(std::min(int(window.height() * 0.6), 320));
}

void CharacterPickerSheet::mousePressEvent(QMouseEvent* event) {
  // The card is a direct child, so its geometry and the position of the press share the sheet's
  // coordinates.
  if (!m_sheet->geometry().contains(event->position().toPoint())) {
    closeWithoutResult();
    return;
  }
  OverlayDialog::mousePressEvent(event);
}

void CharacterPickerSheet::render() {
  const Theme& theme = themeOf(m_ref);
  // The old list is hidden at once, so it is not seen beside the new one, but deleted only from
  // the event loop, which keeps it alive for signals still being delivered.
  if (m_listBody) {
    m_listBody->hide();
    m_listBody->deleteLater();
  }
  m_listBody = new QWidget(m_list->parentWidget());
  auto* rows = new QVBoxLayout(m_listBody);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  m_list->addWidget(m_listBody);
  // Cleared before the early returns below, so that no names are reported while a spinner or an
  // error is shown.
  m_rows.clear();
  const auto characters = m_sources->characterNodes(*m_watcher, m_projectId);
  // The spinner is for the first load; during a reload that still holds a value the list stays up.
  if (characters.isLoading() && !characters.hasValue()) {
    rows->addWidget(new BusyRing(theme.accent, 24, 2.5, m_listBody), 0, Qt::AlignHCenter);
    rows->addStretch(1);
    return;
  }
  if (characters.hasError()) {
    auto* error = plainLabel(userFailureText(QStringLiteral("Could not load characters: "), characters.error), m_listBody,
                             QStringLiteral("characterMessage"));
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(QColor::fromRgba(0xFF8A4A4A))));
    rows->addWidget(error);
    rows->addStretch(1);
    return;
  }
  m_rows = filterCharacters(characters.value ? *characters.value : std::vector<WorldNode>{}, m_filter);
  if (m_rows.empty()) {
    auto* none = plainLabel(QStringLiteral("No matching characters. Add characters in World Building."), m_listBody,
                            QStringLiteral("characterMessage"));
    none->setWordWrap(true);
    rows->addWidget(none);
  }
  for (const WorldNode& node : m_rows) {
    auto* row = new QPushButton(m_listBody);
    row->setObjectName(QStringLiteral("characterRow"));
    row->setProperty("nodeName", node.name);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 8, 6);
    auto* icon = new QLabel(row);
    icon->setPixmap(materialIconPixmap(QStringLiteral("person"), theme.mist, 18, IconStyle::round));
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(plainLabel(node.name, row));
    const QString notes = node.notes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) {
      auto* subtitle = plainLabel(QString(), row, QStringLiteral("characterNotes"));
      // The notes are cut to 320 px for display; the property keeps them whole.
      subtitle->setText(subtitle->fontMetrics().elidedText(notes, Qt::ElideRight, 320));
      subtitle->setProperty("fullText", notes);
      subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.mist, 0.6)));
      texts->addWidget(subtitle);
    }
    line->addLayout(texts, 1);
    row->setMinimumHeight(notes.isEmpty() ? 36 : 52);
    // The handler keeps its own copy, because the next render replaces the vector the loop runs
    // over.
    const WorldNode picked = node;
    connect(row, &QPushButton::clicked, this, [this, picked] {
      // The choice must be stored before closing: the handler of the finished signal reads it. The
      // value true is a mere marker.
      m_chosen = picked;
      closeWith(QVariant(true));
    });
    rows->addWidget(row);
  }
  rows->addStretch(1);
}

QStringList CharacterPickerSheet::rowNames() const {
  QStringList names;
  for (const WorldNode& node : m_rows) names << node.name;
  return names;
}

QString CharacterPickerSheet::message() const {
  // The search covers the current list body alone, so a label in an old body awaiting deletion is
  // not found.
  auto* label = m_listBody ? m_listBody->findChild<QLabel*>(QStringLiteral("characterMessage")) : nullptr;
  return label ? label->text() : QString();
}

void CharacterPickerSheet::choose(const QString& name) {
  if (!m_listBody) return;
  // Takes the same path as a press on the row. The name must match exactly; of several characters
  // with one name the first row found is clicked, and an unknown name does nothing.
  for (QPushButton* row : m_listBody->findChildren<QPushButton*>(QStringLiteral("characterRow")))
    if (row->property("nodeName").toString() == name) {
      row->click();
      return;
    }
}

}  // namespace qv
