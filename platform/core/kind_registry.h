#pragma once

// Entries keyed by the name of a kind (an entity kind such as "note", a command such as
// "newMindMap"), filled by each feature from its own folder at start-up, so that the code that serves
// every kind looks its entry up instead of listing the kinds by hand. A later entry for a kind
// replaces the earlier one.

#include <QString>
#include <QStringList>

#include <map>
#include <utility>

namespace qv {

template <class Entry>
class KindRegistry {
 public:
  void add(const QString& kind, Entry entry) { m_entries.insert_or_assign(kind, std::move(entry)); }
  void remove(const QString& kind) { m_entries.erase(kind); }
  // The entry for `kind`, or null when no feature registered one.
  const Entry* find(const QString& kind) const {
    const auto it = m_entries.find(kind);
    return it == m_entries.end() ? nullptr : &it->second;
  }
  bool contains(const QString& kind) const { return m_entries.count(kind) != 0; }
  QStringList kinds() const {
    QStringList out;
    for (const auto& [kind, entry] : m_entries) out << kind;
    return out;
  }

 private:
  std::map<QString, Entry> m_entries;
};

}  // namespace qv
