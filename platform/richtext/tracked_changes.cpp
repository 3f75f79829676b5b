/*
 * Turns an edit into tracked insertions and deletions, finds those marks again in a document, and
 * builds the edit that settles one of them. The marks are two run attributes whose value is the
 * author, so the document itself holds the tracking state and nothing is kept between calls.
 * Listed offsets fit the document they were read from; an edit that moves text calls for a new
 * listing.
 */
#include "platform/richtext/tracked_changes.h"

#include "platform/json/json.h"
#include "platform/richtext/rich_text_attributes.h"

#include <algorithm>

namespace qv {

namespace tracked_changes {
namespace {

constexpr char16_t kObjectReplacement = u'\uFFFC';

QString opText(const DeltaOp& op) { return op.isEmbed() ? QString(QChar(kObjectReplacement)) : op.text; }

// A mark that is not a string is compared and shown as its JSON text.
QString markText(const Json& value) {
  if (value.is_string()) return jsonToQString(value.get_ref<const std::string&>());
  return jsonToQString(value.dump());
}

}  // namespace
}  // namespace tracked_changes

// Clips each insert to the wanted range: with runs "abc" and "def", start 2 and count 3 take "c",
// then "de". An embed counts as one character.
QString extractTrackedText(const Delta& before, int start, int count) {
  QString out;
  const int end = start + count;
  int position = 0;
  for (const DeltaOp& op : before.ops()) {
    if (!op.isInsert()) continue;
    const int length = op.length();
    const int from = std::max(start, position);
    const int to = std::min(end, position + length);
    if (from < to) out += tracked_changes::opText(op).mid(from - position, to - from);
    position += length;
    if (position >= end) break;
  }
  return out;
}

// The result applies after the change: inserted text is still there and gets marked, deleted text
// is put back with a mark. For "abcd", retain 1 and delete 2 give retain 1 and insert "bc".
Delta toTrackingDelta(const Delta& change, const Delta& before, const QString& author) {
  const Json name = qStringToStd(author);
  const Attributes inserted = Attributes().with(kTrackedInsertAttribute, name);
  const Attributes deleted = Attributes().with(kTrackedDeleteAttribute, name);
  Delta result;
  bool changed = false;
  // Position in the old document, so inserts do not advance it.
  int pos = 0;
  for (const DeltaOp& op : change.ops()) {
    if (op.isRetain()) {
      result.retain(op.count, op.attributes);
      pos += op.count;
    } else if (op.isInsert()) {
      result.retain(op.length(), inserted);
      changed = true;
    } else {
      const QString text = extractTrackedText(before, pos, op.count);
      if (!text.isEmpty()) {
        result.insert(text, deleted);
        changed = true;
      }
      pos += op.count;
    }
  }
  // A change that only formats yields an empty Delta.
  if (!changed) return {};
  return result.chop();
}

std::vector<TrackedChange> listTrackedChanges(const Delta& document) {
  std::vector<TrackedChange> changes;
  enum class Kind { None, Insert, Delete };
  Kind openKind = Kind::None;
  QString openAuthor;
  int openStart = 0;
  QString buffer;
  int pos = 0;
  // Must run before pos passes the current op, since pos is taken as the run's end.
  const auto close = [&] {
    if (openKind != Kind::None)
      changes.push_back({openStart, pos - openStart, openKind == Kind::Insert, openAuthor, buffer});
    openKind = Kind::None;
    openAuthor.clear();
    buffer.clear();
  };
  for (const DeltaOp& op : document.ops()) {
    if (!op.isInsert()) continue;
    Kind kind = Kind::None;
    QString author;
    const Json* insertMark = op.attributes.find(kTrackedInsertAttribute);
    const Json* deleteMark = op.attributes.find(kTrackedDeleteAttribute);
    // The insertion mark wins when a run carries both.
    if (insertMark && !insertMark->is_null()) {
      kind = Kind::Insert;
      author = tracked_changes::markText(*insertMark);
    } else if (deleteMark && !deleteMark->is_null()) {
      kind = Kind::Delete;
      author = tracked_changes::markText(*deleteMark);
    }
    // Neighbouring runs with the same kind and author join, even if their other formatting
    // differs.
    if (kind != openKind || author != openAuthor) {
      close();
      if (kind != Kind::None) {
        openKind = kind;
        openAuthor = author;
        openStart = pos;
        buffer = tracked_changes::opText(op);
      }
    } else if (kind != Kind::None) {
      buffer += tracked_changes::opText(op);
    }
    pos += op.length();
  }
  // Emits a run that reaches the document's end.
  close();
  return changes;
}

Delta resolveTrackedChange(const TrackedChange& change, bool accept) {
  Delta edit;
  edit.retain(change.offset);
  // Accepting an insertion or rejecting a deletion keeps the text; the other two cases remove it.
  if (change.isInsertion == accept) {
    // Keep the text, drop its mark.
    edit.retain(change.length, Attributes().with(change.isInsertion ? kTrackedInsertAttribute : kTrackedDeleteAttribute,
                                                 Json()));
  } else {
    edit.remove(change.length);
  }
  return edit;
}

bool documentHoldsTrackedChange(const Delta& document, const TrackedChange& change) {
  const auto current = listTrackedChanges(document);
  return std::find(current.begin(), current.end(), change) != current.end();
}

}  // namespace qv
