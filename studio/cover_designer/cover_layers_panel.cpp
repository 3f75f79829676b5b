/*
 * Draws the list of cover layers, grouped by surface, and turns clicks on it into controller
 * calls. Each change signal leads to rebuild, which reads the layers again and makes new rows, so
 * a click handler calls the controller and updates no widget itself. The rows carry the layer's id
 * into their handlers, while duplicating and deleting act on the controller's selection. Deleting
 * runs as a coroutine that waits for the user's answer.
 */
#include "studio/cover_designer/cover_layers_panel.h"

#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/icon_tool_button.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/cover_designer/cover_element_inspector.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// fromUtf8 is given a bare pointer here and reads up to a terminating zero, so enumName has to
// return zero-terminated text. The result also ends up in object names, not just in what the user
// reads.
QString surfaceName(CoverSurface surface) { return QString::fromUtf8(enumName(surface).data()); }

}  // namespace

// The heading is made once and stays; what rebuild replaces is the m_content widget below it. The
// first rebuild is called directly, as no change signal has come yet.
CoverLayersPanel::CoverLayersPanel(const Theme& theme, CoverComposerController* controller,
                                   std::vector<IllustrationAsset> assets, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_controller(controller), m_assets(std::move(assets)) {
  setObjectName(QStringLiteral("cover-layers-panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(coverSectionHeading(QStringLiteral("LAYERS")));
  connect(m_controller, &CoverComposerController::changed, this, &CoverLayersPanel::rebuild);
  rebuild();
}

// Returns a text layer's text whole, line breaks included; row flattens and shortens it for
// display. The asset is looked up by id, and the fallback also covers an asset that is not in the
// list this panel was given.
QString CoverLayersPanel::label(const CoverElement& layer) const {
  if (const auto* text = std::get_if<CoverTextElement>(&layer)) return text->text;
  const QString& assetId = std::get<CoverImageElement>(layer).assetId;
  for (const IllustrationAsset& asset : m_assets) {
    if (asset.id.toString() == assetId) return asset.originalFileName;
  }
  return QStringLiteral("Artwork");
}

void CoverLayersPanel::rebuild() {
  // The old rows go after this turn of the event loop: a button of theirs may be what changed the cover.
  if (m_content) {
    // Hidden at once because the deletion comes later: until then the old content is still in the
    // layout, and a hidden widget takes up no room there. A second rebuild in the same turn treats
    // the content made by the first one likewise.
    m_content->hide();
    m_content->deleteLater();
  }
  m_content = new QWidget;
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  for (const CoverSurface surface : {CoverSurface::front, CoverSurface::back, CoverSurface::spine}) {
    QLabel* heading = coverSectionHeading(surfaceName(surface).toUpper());
    heading->setObjectName(QStringLiteral("cover-layers-heading-") + surfaceName(surface));
    column->addWidget(heading);
    // A copy of the list, so reversing it below changes the order on screen and not the cover's.
    std::vector<CoverElement> layers = m_controller->elementsFor(surface);
    if (layers.empty()) {
      auto* none = new QLabel(QStringLiteral("No ") + surfaceName(surface) + QStringLiteral(" layers"));
      none->setObjectName(QStringLiteral("cover-layers-empty-") + surfaceName(surface));
      none->setProperty("textRole", QStringLiteral("muted"));
      column->addWidget(none);
      continue;
    }
    std::reverse(layers.begin(), layers.end());  // the top of the stack first
    for (const CoverElement& layer : layers) column->addWidget(row(layer, layers.size()));
  }
  layout()->addWidget(m_content);
  // A child added to a window already on screen starts hidden, and the layout would show it only
  // on a later turn of the event loop. Showing it here avoids a moment with an empty panel.
  m_content->show();
}

// Builds one row: a button that selects the layer, a lock mark if it is locked and, for the
// selected layer, the action buttons. `onSurface` is the number of layers on the same surface and
// tells whether this one can still move forward.
QWidget* CoverLayersPanel::row(const CoverElement& layer, std::size_t onSurface) {
  const CoverElementBase& base = coverElementBase(layer);
  const bool selected = m_controller->selectedElementId() == base.id;
  auto* box = new QWidget;
  // The style sheet below addresses the box by this name, so the two must be built from the same
  // id. Selecting by name keeps the border off the widgets inside the box.
  box->setObjectName(QStringLiteral("cover-layer-") + base.id);
  box->setProperty("selected", selected);
  // Has Qt paint the style sheet's border and background on a plain QWidget.
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(selected ? QStringLiteral("QWidget#cover-layer-%1 { border: 2px solid palette(highlight); "
                                               "background: rgba(60, 90, 200, 0.08); border-radius: 6px; }")
                                    .arg(base.id)
                              : QStringLiteral("QWidget#cover-layer-%1 { border: 1px solid palette(mid); "
                                               "border-radius: 6px; }")
                                    .arg(base.id));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(6, 4, 6, 4);

  const QString text = label(layer);
  auto* line = new QPushButton;
  line->setObjectName(QStringLiteral("cover-layer-line"));
  line->setFlat(true);
  line->setCheckable(true);
  line->setChecked(selected);
  // Made from the full text, so a screen reader gets all of it where the button shows a shortened
  // line.
  line->setAccessibleName(text + QStringLiteral(" ") + surfaceName(base.surface) + QStringLiteral(" layer"));
  const bool isText = std::holds_alternative<CoverTextElement>(layer);
  // Line breaks become spaces so that the row stays one line high, and text wider than 300 pixels
  // ends in an ellipsis.
  const QString shown = line->fontMetrics().elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                       Qt::ElideRight, 300);
  const QColor ink = palette().color(QPalette::WindowText);
  line->setIcon(materialIconPixmap(isText ? QStringLiteral("title") : QStringLiteral("image"), ink, 18));
  line->setText(shown);
  auto* head = new QHBoxLayout;
  head->addWidget(line, 1);
  if (base.locked) {
    auto* lock = new QLabel;
    lock->setObjectName(QStringLiteral("cover-layer-lock-mark"));
    lock->setPixmap(materialIconPixmap(QStringLiteral("lock"), ink, 16));
    lock->setAccessibleName(QStringLiteral("Locked"));
    head->addWidget(lock);
  }
  QFont font = line->font();
  font.setBold(selected);
  line->setFont(font);
  line->setStyleSheet(QStringLiteral("text-align: left;"));
  // The handlers need a copy of their own: `base` refers into the list that rebuild drops when it
  // returns, long before a click.
  const QString id = base.id;
  connect(line, &QPushButton::clicked, this, [this, id] {
    m_controller->selectElement(id);
  });
  column->addLayout(head);
  // Rows that are not selected end here. The buttons below can therefore call duplicateSelected
  // and deleteSelected without an id, since this row's layer is the selected one.
  if (!selected) return box;

  auto* actions = new QHBoxLayout;
  // The lambda captures local variables by reference and is used within this function alone; `act`
  // is copied into the connection, so its own captures must outlive the call.
  const auto button = [&](const QString& icon, const QString& tip, bool enabled, auto act) {
    QToolButton* b = iconToolButton(m_theme, icon, tip, 18, box);
    b->setEnabled(enabled);
    connect(b, &QToolButton::clicked, this, act);
    actions->addWidget(b);
    return b;
  };
  // sortOrder counts from 0 at the bottom of the surface's stack, so the lowest layer cannot move
  // backward.
  button(QStringLiteral("arrow_downward"), QStringLiteral("Move layer backward"), base.sortOrder > 0,
         [this, id] { m_controller->moveElement(id, -1); });
  // With three layers the orders are 0, 1 and 2: order 1 can move forward as 1 < 2, order 2
  // cannot. A single layer has both buttons disabled. The count is cast to a signed type to match
  // sortOrder.
  button(QStringLiteral("arrow_upward"), QStringLiteral("Move layer forward"),
         base.sortOrder < std::int64_t(onSurface) - 1, [this, id] { m_controller->moveElement(id, +1); });
  button(base.locked ? QStringLiteral("lock_open") : QStringLiteral("lock"),
         base.locked ? QStringLiteral("Unlock layer") : QStringLiteral("Lock layer"), true,
         [this, id] { m_controller->toggleLock(id); });
  button(QStringLiteral("content_copy"), QStringLiteral("Duplicate layer"), true,
         [this] { m_controller->duplicateSelected(); });
  actions->addStretch(1);
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle being kept.
  button(QStringLiteral("delete"), QStringLiteral("Delete layer"), true, [this] { deleteSelected(); });
  column->addLayout(actions);
  return box;
}

QCoro::Task<void> CoverLayersPanel::deleteSelected() {
  // The panel may be destroyed while the question is open. The QPointer then turns null, so after
  // the co_await members are reached through `self` and only once it has been tested.
  const QPointer<CoverLayersPanel> self(this);
  QCoro::Task<bool> asking = ConfirmDeleteDialog::run(m_theme, this, QStringLiteral("Delete cover layer?"),
                                                      QStringLiteral("This layer will be removed from the cover."));
  const bool yes = co_await std::move(asking);
  if (yes && self) self->m_controller->removeSelected();
}

}  // namespace qv
