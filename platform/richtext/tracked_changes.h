#pragma once

// Tracked insertions and deletions kept inside a document: an inserted run carries the inline mark
// "tracked-insert", a deleted run stays in place with "tracked-delete"; either mark's value is the
// author's name. These functions turn an edit into the marks that record it, list the pending
// changes of a document and build the edits that accept or reject one.

#include "platform/richtext/delta.h"

#include <QString>

#include <vector>

namespace qv {

// One pending change of a document: a run of one kind and one author. Valid until the next edit.
struct TrackedChange {
  int offset = 0;
  int length = 0;
  bool isInsertion = false;
  QString author;  // "" when the mark holds no text
  QString text;    // embeds as U+FFFC
  bool operator==(const TrackedChange&) const = default;
};

// The text of `before` in [start, start + count), embeds as U+FFFC; empty when nothing overlaps.
QString extractTrackedText(const Delta& before, int start, int count);

// The rewrite that records `change` (made to `before`) as tracked by `author`; it applies to the
// document after the change. Retains keep their attributes, an insert becomes a retain marked
// "tracked-insert", a delete puts the deleted text back, plain but for its "tracked-delete" mark.
// Empty when the change inserted and deleted nothing (formatting alone is not tracked).
Delta toTrackingDelta(const Delta& change, const Delta& before, const QString& author);

// The pending changes of a document in document order: neighbouring runs of the same kind and author
// form one change whatever their other formatting; a run with both marks counts as an insertion.
std::vector<TrackedChange> listTrackedChanges(const Delta& document);

// The edit that accepts (keeps an insertion, carries out a deletion) or rejects (removes an insertion,
// restores a deletion) one change at its recorded place.
Delta resolveTrackedChange(const TrackedChange& change, bool accept);

// Whether `document` still holds `change` as one whole run of that kind, author and text at its place.
bool documentHoldsTrackedChange(const Delta& document, const TrackedChange& change);

}  // namespace qv
