/*
 * Lays out a scene's tracked changes as a header with bulk buttons above a list of cards, and
 * sends the user's choice back to the editor. The panel edits nothing itself: a click runs an
 * operation on the current editor, and the editor's revisionChanged signal leads back to
 * rebuild(), which reads the changes afresh and replaces the widgets. The cards know neither scene
 * nor editor; they only call the two closures that rebuild() gives them. The constructor builds
 * once straight away and subscribes to the editor a turn of the event loop later.
 */
#include "studio/manuscript/track_changes_panel.h"

#include "studio/manuscript/comments_panel.h"
#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace track_changes_panel {
namespace {

// Accept and reject keep these two colours on the bulk buttons and the pills alike, while the rest
// of a card takes its author's colour.
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kRed = QColor::fromRgba(0xFFEF5350);

QPushButton* pill(const QString& label, const QColor& color) {
  auto* button = new QPushButton(label);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                       " padding: 2px 10px; }")
                            .arg(cssColor(color), cssColor(color, 0.12), cssColor(color, 0.6)));
  return button;
}

}  // namespace
}  // namespace track_changes_panel

QString trackedChangeExcerpt(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("(whitespace)");
  constexpr int kMax = 80;
  // The limit applies to the trimmed text and leaves out the ellipsis: 80 units come back whole,
  // 100 come back as 80 plus "…", 81 in all. If the 80th unit is the first half of a pair, 79 are
  // kept.
  if (trimmed.size() <= kMax) return trimmed;
  int cut = kMax;
  if (trimmed.at(cut - 1).isHighSurrogate()) --cut;  // never half a character
  return trimmed.left(cut) + QStringLiteral("\u2026");
}

QString pendingChangesHeader(int count) {
  return QString::number(count) + QStringLiteral(" pending change") + (count == 1 ? QString() : QStringLiteral("s"));
}

// ---- panel ----

TrackChangesPanel::TrackChangesPanel(std::optional<Uuid> sceneId, std::shared_ptr<const DocumentEditorRef> editorRef,
                                     QWidget* parent)
    : QWidget(parent), m_sceneId(sceneId), m_editorRef(std::move(editorRef)) {
  setObjectName(QStringLiteral("trackChangesPanel"));
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(12, 12, 12, 12);
  m_layout->setSpacing(8);
  rebuild();
  // Follows the editor from the first frame on.
  QTimer::singleShot(0, this, [this] { subscribe(); });
}

// Looked up on each call and not stored, because the reference may name another editor, or none,
// by the next click. Callers must handle null.
DocumentEditorState* TrackChangesPanel::editor() const { return m_editorRef ? m_editorRef->currentState() : nullptr; }

// Moves the subscription to the current editor, and does nothing when there is none or it is
// already followed. m_followed is a QPointer, so it turns null when that editor dies and a new
// editor at the same address is not mistaken for it.
void TrackChangesPanel::subscribe() {
  DocumentEditorState* state = editor();
  if (!state || state == m_followed) return;
  // Without this, the previous editor would go on triggering rebuilds. On the first call the
  // connection is still empty and disconnecting it has no effect.
  QObject::disconnect(m_revision);
  m_followed = state;
  // With the panel as context, the connection ends when the panel is destroyed.
  m_revision = connect(state, &DocumentEditorState::revisionChanged, this, [this] { rebuild(); });
}

void TrackChangesPanel::rebuild() {
  while (QLayoutItem* item = m_layout->takeAt(0)) {
    // Deferred deletion matters here: accepting or rejecting can raise the revision and so run
    // this code inside the click of a button that is being removed. Deleting it at once would
    // destroy the sender while its signal is still being delivered.
    if (QWidget* w = item->widget()) w->deleteLater();
    // The header row is a layout, and its label and buttons belong to the panel, not to the row.
    // Deleting the row alone would leave them on screen, so they are taken out first. One level is
    // emptied, which matches what this method nests.
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) w->deleteLater();
        delete inner;
      }
    }
    delete item;
  }
  // Set again below only for the parts that are built, so a null pointer means that the part is
  // not shown.
  m_placeholder = nullptr;
  m_header = nullptr;
  m_acceptAll = nullptr;
  m_rejectAll = nullptr;
  m_body = nullptr;

  DocumentEditorState* state = editor();
  // Without a scene or an editor there is nothing to read, and the header is left out too; its
  // absence sets this case apart from a scene with no changes.
  if (!m_sceneId || !state) {
    m_placeholder = plainLabel(QStringLiteral("Select a scene to view tracked changes."), nullptr,
                               QStringLiteral("trackChangesPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    m_layout->addWidget(m_placeholder, 1);
    return;
  }
  const Uuid sceneId = *m_sceneId;
  const std::vector<TrackedChange> changes = state->getTrackedChanges(sceneId);
  const int n = int(changes.size());

  auto* header = new QHBoxLayout;
  m_header = plainLabel(pendingChangesHeader(n), nullptr, QStringLiteral("trackChangesHeader"));
  QFont bold = m_header->font();
  bold.setBold(true);
  m_header->setFont(bold);
  header->addWidget(m_header, 1);
  QPointer<TrackChangesPanel> self(this);
  // Wraps an editor operation as a click handler. It holds copies of the scene's id and the
  // operation, but only a guarded pointer to the panel, and looks the editor up at click time, so
  // a click after either has gone does nothing.
  auto act = [self, sceneId](auto operation) {
    return [self, sceneId, operation] {
      if (!self) return;
      if (DocumentEditorState* s = self->editor()) operation(*s, sceneId);
    };
  };
  // With no changes the bulk buttons are not created, and acceptAllButton() and rejectAllButton()
  // return null.
  if (n > 0) {
    m_acceptAll = new ActionButton(QStringLiteral("done_all"), QStringLiteral("Accept all"),
                                   act([](DocumentEditorState& s, const Uuid& id) { s.acceptAllChanges(id); }),
                                   track_changes_panel::kGreen);
    m_rejectAll = new ActionButton(QStringLiteral("close"), QStringLiteral("Reject all"),
                                   act([](DocumentEditorState& s, const Uuid& id) { s.rejectAllChanges(id); }),
                                   track_changes_panel::kRed);
    header->addWidget(m_acceptAll);
    header->addWidget(m_rejectAll);
  }
  m_layout->addLayout(header);

  // The header stays above this placeholder and reads "0 pending changes".
  if (n == 0) {
    m_placeholder = plainLabel(QStringLiteral("No pending changes in this scene."), nullptr,
                               QStringLiteral("trackChangesPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    m_layout->addWidget(m_placeholder, 1);
    return;
  }
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  m_body = new QWidget;
  auto* list = new QVBoxLayout(m_body);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(8);
  // Each closure captures its change by value, because the vector is local and gone by the time a
  // button is clicked.
  for (const TrackedChange& change : changes) {
    list->addWidget(new TrackedChangeItem(
        change, act([change](DocumentEditorState& s, const Uuid& id) { s.acceptChange(id, change); }),
        act([change](DocumentEditorState& s, const Uuid& id) { s.rejectChange(id, change); })));
  }
  list->addStretch(1);
  scroll->setWidget(m_body);
  m_layout->addWidget(scroll, 1);
}

QString TrackChangesPanel::placeholderText() const { return m_placeholder ? m_placeholder->text() : QString(); }

QString TrackChangesPanel::headerText() const { return m_header ? m_header->text() : QString(); }

// Only direct children of the current m_body count. Cards from an earlier build that still await
// deletion hang under the old body and are not returned.
QList<TrackedChangeItem*> TrackChangesPanel::items() const {
  return m_body ? m_body->findChildren<TrackedChangeItem*>(Qt::FindDirectChildrenOnly) : QList<TrackedChangeItem*>();
}

// ---- item ----

TrackedChangeItem::TrackedChangeItem(const TrackedChange& change, std::function<void()> onAccept,
                                     std::function<void()> onReject, QWidget* parent)
    : QFrame(parent), m_change(change), m_color(DocumentEditorState::authorColor(change.author)) {
  setObjectName(QStringLiteral("trackedChangeItem"));
  setAttribute(Qt::WA_StyledBackground, true);
  // The object name in the selector keeps the border off the labels inside, since QLabel derives
  // from QFrame.
  setStyleSheet(QStringLiteral("QFrame#trackedChangeItem { background: %1; border: 1px solid %2; border-radius: 12px; }")
                    .arg(cssColor(m_color, 0.10), cssColor(m_color, 0.35)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(4);

  auto* titleRow = new QHBoxLayout;
  auto* icon = new QLabel;
  icon->setPixmap(materialIcon(change.isInsertion ? QStringLiteral("add") : QStringLiteral("remove"), m_color, 14,
                               IconStyle::round)
                      .pixmap(14, 14));
  titleRow->addWidget(icon);
  m_title = plainLabel((change.isInsertion ? QStringLiteral("Inserted") : QStringLiteral("Deleted")) +
                           QStringLiteral(" by ") + change.author,
                       nullptr, QStringLiteral("trackedChangeTitle"));
  m_title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(cssColor(m_color)));
  titleRow->addWidget(m_title, 1);
  column->addLayout(titleRow);

  // The quotes are added after shortening, so a cut excerpt can reach 83 units: 80, the ellipsis
  // and two quotes. Text of spaces alone shows as "(whitespace)" inside the quotes.
  m_excerpt = plainLabel(QLatin1Char('"') + trackedChangeExcerpt(change.text) + QLatin1Char('"'), nullptr,
                         QStringLiteral("trackedChangeExcerpt"));
  m_excerpt->setWordWrap(true);
  QFont italic = m_excerpt->font();
  italic.setItalic(true);
  // Only deletions are struck through; insertions are plain italic.
  italic.setStrikeOut(!change.isInsertion);
  m_excerpt->setFont(italic);
  column->addWidget(m_excerpt);

  auto* buttons = new QHBoxLayout;
  m_accept = track_changes_panel::pill(QStringLiteral("Accept"), track_changes_panel::kGreen);
  m_reject = track_changes_panel::pill(QStringLiteral("Reject"), track_changes_panel::kRed);
  // Both callbacks are moved into the connections, so the parameters must not be used after this.
  // They are called unchecked and must not be empty.
  connect(m_accept, &QPushButton::clicked, this, [onAccept = std::move(onAccept)] { onAccept(); });
  connect(m_reject, &QPushButton::clicked, this, [onReject = std::move(onReject)] { onReject(); });
  buttons->addWidget(m_accept);
  buttons->addWidget(m_reject);
  buttons->addStretch(1);
  column->addLayout(buttons);
}

// The labels are made in the constructor and kept for the card's life, so no null check is needed
// here, unlike in the panel's own accessors.
QString TrackedChangeItem::title() const { return m_title->text(); }

QString TrackedChangeItem::excerpt() const { return m_excerpt->text(); }

}  // namespace qv
