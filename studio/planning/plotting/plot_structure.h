// Pure pieces every plot editor view shares: the structure templates and their act grouping, scene
// status colours and labels, the short number format, and the lists the editor derives from a plot.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "client/protocol/definitions/plot.h"
#include "studio/theme/theme.h"

namespace qv::plotting {

// Stored in Plot.structureTemplate by member name; the order is the selector's order.
enum class StructureTemplate { threeAct, saveTheCat, herosJourney, custom };

const std::vector<StructureTemplate>& allStructureTemplates();
QString templateName(StructureTemplate t);  // "threeAct", "saveTheCat", "herosJourney", "custom"
QString templateDisplayName(StructureTemplate t);
QString templateDescription(StructureTemplate t);
QStringList templateActLabels(StructureTemplate t);  // empty for custom
// The member whose name equals the text exactly; anything else (and nothing) is three-act.
StructureTemplate templateFromString(const std::optional<QString>& text);

// One act of the outline: a labelled group, "Unassigned", a template act or "All Chapters".
struct ActGroup {
  QString label;
  QString description;
  std::vector<PlotChapter> chapters;
};

// Labelled grouping when any chapter has a non-empty act label, else the template's proportional split
// (empty acts kept). Chapters keep their input order.
std::vector<ActGroup> groupIntoActs(const std::vector<PlotChapter>& chapters, StructureTemplate t);

// The five statuses the status menus offer, in menu order.
const QStringList& sceneStatuses();
// Matched lower-cased; planned and drafted take their colours from the theme's palette.
QColor statusColor(const Theme& theme, const QString& status);
// The entry a status menu shows selected: the status when it is one of the five exactly as written, else
// "outlined" (older or differently capitalised values stay in the record until one is picked).
QString statusMenuValue(const QString& status);
// "" → "—", else the first character upper-cased and the rest as stored.
QString statusLabel(const QString& status);

// 999 → "999", 1000 → "1.0k", 1250 → "1.3k" (the exact binary value rounded), 9999 → "10.0k", 12345 → "12k".
QString fmt(std::int64_t n);

// The sorted lists the editor and its views read from one plot, computed afresh on each call.
class PlotLists {
 public:
  explicit PlotLists(const Plot& plot) : plot_(plot) {}

  std::vector<PlotBook> books() const;
  std::vector<PlotPart> parts() const;
  std::vector<PlotPart> ungroupedParts() const;  // parts in no book
  std::vector<PlotChapter> chapters() const;      // the plot's own chapters (in no book)
  std::vector<PlotChapter> chaptersForBook(const Uuid& bookId) const;
  std::vector<PlotPart> partsForBook(const Uuid& bookId) const;
  std::vector<PlotChapter> allChapters() const;  // plot-level chapters, then each book's
  std::optional<PlotScene> sceneById(const std::optional<Uuid>& id) const;
  // The chapters of allChapters(), in its order, without copying any.
  std::vector<const PlotChapter*> allChapterRefs() const;

 private:
  const Plot& plot_;
};

// A scope (the plot level or one book) splits its chapters into its parts and the rest. A chapter whose
// plotPartId names a part outside the scope (moved book, part deleted elsewhere) belongs to the rest, so
// every view still shows it.
std::vector<PlotChapter> chaptersInPart(const std::vector<PlotChapter>& scopeChapters, const Uuid& partId);
std::vector<PlotChapter> chaptersWithoutPart(const std::vector<PlotChapter>& scopeChapters,
                                             const std::vector<PlotPart>& scopeParts);

}  // namespace qv::plotting
