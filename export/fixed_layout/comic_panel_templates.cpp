/*
 * Builds the panels of a fixed arrangement from a table of frames. Each frame gets a new id, and
 * only the id and the top-left corner go to `sortReadingOrder`; the frames wait in a hash under
 * the same ids and are joined to them again afterwards. The place in the sorted list becomes both
 * the paint order and the reading number.
 */
#include "export/fixed_layout/comic_panel_templates.h"

#include "platform/core/uuid.h"

#include <QHash>

namespace qv {

namespace comic_panel_templates {
namespace {

// Thirds are 0.293, 0.294 and 0.293 so that three of them and two gutters fill 0.94.
std::vector<NormalizedRect> rectanglesOf(ComicPanelTemplate panelTemplate) {
  // Two columns add up as 0.03 + 0.455 + 0.03 + 0.455 = 0.97, leaving the 0.03 margin. For thirds,
  // 0.03 + 0.293 + 0.03 starts the second at 0.353, and 0.353 + 0.294 + 0.03 starts the third at
  // 0.677.
  switch (panelTemplate) {
    case ComicPanelTemplate::single:
      return {{0.03, 0.03, 0.94, 0.94}};
    case ComicPanelTemplate::horizontalHalves:
      return {{0.03, 0.03, 0.94, 0.455}, {0.03, 0.515, 0.94, 0.455}};
    case ComicPanelTemplate::verticalHalves:
      return {{0.03, 0.03, 0.455, 0.94}, {0.515, 0.03, 0.455, 0.94}};
    case ComicPanelTemplate::horizontalThirds:
      return {{0.03, 0.03, 0.94, 0.293}, {0.03, 0.353, 0.94, 0.294}, {0.03, 0.677, 0.94, 0.293}};
    case ComicPanelTemplate::verticalThirds:
      return {{0.03, 0.03, 0.293, 0.94}, {0.353, 0.03, 0.294, 0.94}, {0.677, 0.03, 0.293, 0.94}};
    case ComicPanelTemplate::fourGrid:
      return {{0.03, 0.03, 0.455, 0.455},
              {0.515, 0.03, 0.455, 0.455},
              {0.03, 0.515, 0.455, 0.455},
              {0.515, 0.515, 0.455, 0.455}};
    case ComicPanelTemplate::sixGrid:
      return {{0.03, 0.03, 0.455, 0.293},  {0.515, 0.03, 0.455, 0.293},  {0.03, 0.353, 0.455, 0.294},
              {0.515, 0.353, 0.455, 0.294}, {0.03, 0.677, 0.455, 0.293}, {0.515, 0.677, 0.455, 0.293}};
    case ComicPanelTemplate::splashInsets:
      // A full-page panel with two insets on top of it, near the top-left and bottom-right corners.
      return {{0.03, 0.03, 0.94, 0.94}, {0.08, 0.08, 0.36, 0.25}, {0.56, 0.67, 0.36, 0.25}};
  }
  // Reached only by a value outside the enum; `create` then returns no panels.
  return {};
}

}  // namespace
}  // namespace comic_panel_templates

std::vector<ComicPanelData> ComicPanelTemplates::create(ComicPanelTemplate panelTemplate,
                                                        ReadingDirection direction) {
  const std::vector<NormalizedRect> rectangles = comic_panel_templates::rectanglesOf(panelTemplate);
  QHash<QString, NormalizedRect> frames;
  std::vector<ReadingOrderItem> items;
  items.reserve(rectangles.size());
  for (const NormalizedRect& rect : rectangles) {
    // The id is the only link from a sorted item back to its frame.
    const QString id = Uuid::mint().toString();
    frames.insert(id, rect);
    items.push_back({id, rect.x, rect.y});
  }
  std::vector<ComicPanelData> panels;
  panels.reserve(items.size());
  for (const ReadingOrderItem& item : sortReadingOrder(items, direction)) {
    ComicPanelData panel;
    panel.id = item.id;
    // Read before the push, so the first panel gets 0 and the second 1.
    panel.sortOrder = std::int64_t(panels.size());
    panel.readingOrder = panel.sortOrder;
    panel.frame = frames.value(item.id);
    panels.push_back(std::move(panel));
  }
  return panels;
}

}  // namespace qv
