#pragma once

// The open nodes of a tree (and the collapsed sections of the project tree), kept per scope and
// project in the preference store under "tree_expansion_" + scope + "_" + project id as a JSON
// array of strings.

#include "platform/core/uuid.h"

#include <QSet>
#include <QString>

namespace qv {

class Preferences;

class TreeExpansionService {
 public:
  TreeExpansionService() = delete;
  static QString key(const QString& scope, const Uuid& projectId);
  static void save(Preferences& prefs, const QString& scope, const Uuid& projectId, const QSet<QString>& keys);
  // The stored set; empty when absent or when the stored value is not a JSON array of strings.
  static QSet<QString> load(const Preferences& prefs, const QString& scope, const Uuid& projectId);
};

}  // namespace qv
