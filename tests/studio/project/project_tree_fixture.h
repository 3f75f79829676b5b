/*
 * Builds project trees from plain numbers and titles, and gives tests two ways to look at the tree
 * made from them. The builders nest from the inside out: scenes go into chapters, chapters and
 * parts into drafts, drafts into books and books into a project. Ids come from uid(), so a test
 * can name a record by its number again later.
 */
#pragma once

// Small builders of invented project records for the project tree's tests.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/project_type.h"
#include "client/protocol/definitions/scene.h"
#include "studio/project/project_tree_model.h"
#include "tests/support/qstring_print.h"

#include <QStringList>

#include <ostream>


namespace qvtest::project_tree {

// Pads the number with zeros to twelve decimal digits, so uid(7) ends in 000000000007. The same
// number gives the same id, so records that must differ need different numbers.
inline qv::Uuid uid(int n) {
  return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline qv::Scene scene(int id, QString title, std::int64_t words = 10) {
  qv::Scene s{};
  s.id = uid(id);
  s.title = std::move(title);
  s.wordCount = words;
  return s;
}

// The chapter number repeats the sort order, and without a part id the chapter stays outside any
// part.
inline qv::Chapter chapter(int id, QString title, std::int64_t sortOrder, std::vector<qv::Scene> scenes = {},
                           std::optional<int> partId = std::nullopt) {
  qv::Chapter c{};
  c.id = uid(id);
  c.title = std::move(title);
  c.sortOrder = sortOrder;
  c.chapterNumber = sortOrder;
  c.scenes = std::move(scenes);
  if (partId) c.partId = uid(*partId);
  return c;
}

inline qv::BookPart part(int id, QString title, std::int64_t sortOrder) {
  qv::BookPart p{};
  p.id = uid(id);
  p.title = std::move(title);
  p.sortOrder = sortOrder;
  return p;
}

inline qv::Draft draft(int id, QString name, std::vector<qv::Chapter> chapters = {}, std::vector<qv::BookPart> parts = {},
                       bool active = false) {
  qv::Draft d{};
  d.id = uid(id);
  d.name = std::move(name);
  d.chapters = std::move(chapters);
  // With no parts given the field stays unset instead of holding an empty list.
  if (!parts.empty()) d.parts = std::move(parts);
  d.isActive = active;
  return d;
}

inline qv::Book book(int id, QString title, std::vector<qv::Draft> drafts = {}) {
  qv::Book b{};
  b.id = uid(id);
  b.title = std::move(title);
  b.drafts = std::move(drafts);
  return b;
}

inline qv::Project project(std::vector<qv::Book> books = {}, qv::ProjectType type = qv::ProjectType::fiction) {
  qv::Project p{};
  p.id = uid(1);
  p.name = QStringLiteral("Harbour Lights");
  p.type = type;
  p.books = std::move(books);
  return p;
}

// "key" for every node in depth-first order, indented by two spaces per level.
inline QStringList outline(const qv::ProjectTreeNode& root, int depth = 0) {
  QStringList lines;
  for (const auto& child : root.children) {
    // Shows the payload's label where there is one and the bare key otherwise.
    lines << QString(depth * 2, QLatin1Char(' ')) + (child.payload ? child.payload->label() : child.key);
    lines << outline(child, depth + 1);
  }
  return lines;
}

// Returns the first match, a parent before its children, or null. The pointer leads into the given
// tree and is valid as long as that tree is.
inline const qv::ProjectTreeNode* find(const qv::ProjectTreeNode& root, const QString& key) {
  if (root.key == key) return &root;
  for (const auto& child : root.children)
    if (const auto* hit = find(child, key)) return hit;
  return nullptr;
}

}  // namespace qvtest::project_tree
