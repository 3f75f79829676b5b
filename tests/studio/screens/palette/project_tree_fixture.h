#pragma once

// A small manuscript tree for the palette's tests, with ids that read well in failures.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"

#include <map>
#include <string>

namespace qv::testing {

// Stable ids by name: id("draftB") is the same UUID within a test run.
inline Uuid id(const std::string& name) {
  static std::map<std::string, Uuid> ids;
  auto [it, inserted] = ids.try_emplace(name, Uuid());
  if (inserted) it->second = Uuid::mint();
  return it->second;
}

inline Scene scene(const std::string& name, const std::string& chapter) {
  Scene s{};
  s.id = id(name);
  s.chapterId = id(chapter);
  s.title = QString::fromStdString(name);
  return s;
}

inline Chapter chapter(const std::string& name, const std::string& draft, std::vector<Scene> scenes = {}) {
  Chapter c{};
  c.id = id(name);
  c.draftId = id(draft);
  c.title = QString::fromStdString(name);
  c.scenes = std::move(scenes);
  return c;
}

inline Draft draft(const std::string& name, bool active, std::vector<Chapter> chapters = {}) {
  Draft d{};
  d.id = id(name);
  d.isActive = active;
  d.chapters = std::move(chapters);
  return d;
}

inline Book book(const std::string& name, std::optional<std::vector<Draft>> drafts) {
  Book b{};
  b.id = id(name);
  b.title = QString::fromStdString(name);
  b.drafts = std::move(drafts);
  return b;
}

inline Project project(std::optional<std::vector<Book>> books) {
  Project p{};
  p.id = id("project");
  p.name = QStringLiteral("Project");
  p.books = std::move(books);
  return p;
}

// bookEmpty has no drafts; bookMain holds draftOld (inactive: chapter1 with scene1 and scene2) and
// draftNew (active: chapter2 with scene3, then chapter3); bookOther holds draftSolo with chapter4.
inline Project sampleProject() {
  return project(std::vector<Book>{
      book("bookEmpty", std::nullopt),
      book("bookMain", std::vector<Draft>{
                           draft("draftOld", false,
                                 {chapter("chapter1", "draftOld",
                                          {scene("scene1", "chapter1"), scene("scene2", "chapter1")})}),
                           draft("draftNew", true,
                                 {chapter("chapter2", "draftNew", {scene("scene3", "chapter2")}),
                                  chapter("chapter3", "draftNew")})}),
      book("bookOther", std::vector<Draft>{draft("draftSolo", false, {chapter("chapter4", "draftSolo")})}),
  });
}

}  // namespace qv::testing
