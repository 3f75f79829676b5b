/*
 * Builds nested book records from the inside out, scenes into a chapter, chapters into a draft,
 * drafts into a book, and reads a finished archive back for comparison. Each builder
 * value-initialises its record and sets just the fields it is given, so the rest keep their
 * defaults. The child lists are taken by value and moved in, which spares a copy when a test
 * passes a temporary.
 */
#pragma once

// Small records for the project archive's tests, with invented names.

#include "export/project/project_export_generator.h"
#include "platform/archive/zip_archive.h"

#include <QStringList>

#include <initializer_list>
#include <vector>

namespace qv::test {

inline Scene scene(const QString& title, std::int64_t sortOrder) {
  Scene s{};
  s.title = title;
  s.sortOrder = sortOrder;
  return s;
}

inline Chapter chapter(const QString& title, std::int64_t sortOrder, std::vector<Scene> scenes = {}) {
  Chapter c{};
  c.title = title;
  c.sortOrder = sortOrder;
  c.scenes = std::move(scenes);
  return c;
}

inline Draft draft(const QString& name, std::vector<Chapter> chapters) {
  Draft d{};
  d.name = name;
  d.chapters = std::move(chapters);
  return d;
}

inline Book book(const QString& title, std::int64_t sortOrder, std::vector<Draft> drafts) {
  Book b{};
  b.title = title;
  b.sortOrder = sortOrder;
  b.drafts = std::move(drafts);
  return b;
}

// A node without a parentId has no parent. To nest one, create the parent first and pass its id.
inline WorldNode worldNode(const QString& name, WorldNodeType type, std::int64_t sortOrder,
                           std::optional<Uuid> parentId = std::nullopt) {
  WorldNode n{};
  n.name = name;
  n.type = type;
  n.sortOrder = sortOrder;
  n.parentId = parentId;
  return n;
}

inline PlanningFolder planningFolder(const QString& name, PlanningCategory category,
                                     std::optional<Uuid> parentId = std::nullopt) {
  PlanningFolder f{};
  f.name = name;
  f.category = category;
  f.parentId = parentId;
  return f;
}

inline Note note(const QString& name, std::optional<QString> content = std::nullopt,
                 std::optional<Uuid> folderId = std::nullopt) {
  Note n{};
  n.name = name;
  n.content = std::move(content);
  n.folderId = folderId;
  return n;
}

// Every entry name of an archive, in its order.
inline QStringList entryNames(const QByteArray& archive) {
  QStringList names;
  for (const QString& name : ZipReader(archive).entryNames()) names << name;
  return names;
}

// A missing entry gives a marker with its name, so a failed comparison says which entry was
// absent. Reading is capped at 64 MiB.
inline QString entryText(const QByteArray& archive, const QString& name) {
  ZipReader reader(archive);
  const auto index = reader.find(name);
  if (!index) return QStringLiteral("<missing %1>").arg(name);
  return QString::fromUtf8(reader.read(*index, 64 * 1024 * 1024));
}

}  // namespace qv::test
