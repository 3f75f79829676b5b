#pragma once

// The word and unit targets of a screenplay, comic book or picture book, with the counts the server
// makes of what the document holds.

#include "client/protocol/definitions/creative_progress_snapshot.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QHashFunctions>

#include <cstddef>
#include <functional>
#include <optional>

namespace qv {

// One document's progress: equal when both fields are, and hashed from both.
struct CreativeProgressTarget {
  CreativeDocumentType documentType;
  Uuid documentId;
  bool operator==(const CreativeProgressTarget&) const = default;
};

std::size_t qHash(const CreativeProgressTarget& target, std::size_t seed = 0) noexcept;

// The key of the target's member in creativeProgressProvider.
QString familyKey(const CreativeProgressTarget& target);

// The document kind the studios name in text ("comicBook", "pictureBook", "screenplay").
std::optional<CreativeDocumentType> creativeDocumentTypeNamed(const QString& kind);

extern const state::Family<state::FutureProvider<CreativeProgressSnapshot>, CreativeProgressTarget> creativeProgressProvider;

class CreativeProgressActions {
 public:
  CreativeProgressActions() = delete;
  // Sends the three values as given (none clears a target). After the server took them, the
  // document's progress, the project list and the project word count reload; a failure reaches the
  // caller and reloads nothing.
  static QCoro::Task<CreativeProgressSnapshot> updateTargets(state::SharedRef ref, CreativeProgressTarget target,
                                                             std::optional<std::int64_t> wordTarget,
                                                             std::optional<std::int64_t> unitTarget, CreativeUnitKind unitKind);
};

}  // namespace qv

template <>
struct std::hash<qv::CreativeProgressTarget> {
  std::size_t operator()(const qv::CreativeProgressTarget& target) const noexcept { return qv::qHash(target); }
};
