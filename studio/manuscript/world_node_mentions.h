#pragma once

// Finding the names of world nodes in a scene's text, and the value of the "worldNode" mark that
// records which nodes a run names.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/world_node.h"
#endif
#include "platform/core/uuid.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

struct WorldNodeMentionMatch {
  int start = 0;  // document position of the first character
  int length = 0;
  std::vector<Uuid> nodeIds;  // at least one, in the order the nodes claimed the run
  QString matchedText;        // as written in the text
  bool operator==(const WorldNodeMentionMatch&) const = default;
};

// Every mention of `nodes` in `text`, ordered by start; no two overlap. Longer names claim first; per
// node its name, then its words of three or more letters other than "the", then its tags. The search
// ignores case and wants no ASCII letter, digit or "_" on either side. A span two nodes name exactly
// belongs to both.
std::vector<WorldNodeMentionMatch> findWorldNodeMentionMatches(const QString& text, const std::vector<WorldNode>& nodes);

// One id as its text; several as a JSON array of id texts.
QString encodeWorldNodeIds(const std::vector<Uuid>& ids);
// The ids a mark value names, lower-cased; none for a blank value or an array text that does not read.
QStringList decodeWorldNodeIds(const QString& value);

// The nodes that can be mentioned: depth first, each node that is not a folder, then those among its
// children (folders give only their descendants).
std::vector<WorldNode> flattenWorldNodes(const std::vector<WorldNode>& nodes);

}  // namespace qv
