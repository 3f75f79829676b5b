/*
 * Holds a project's own fields together with optional lists of the records that belong to it, such
 * as books, plots and notes. The struct gives the C++ shape, and QV_RECORD then lists the same
 * fields for the record layer. Only ProjectType is needed complete up front, since it is stored by
 * value with a default.
 */
#pragma once

// Project: one writing project of one author.

#include "client/protocol/definitions/project_type.h"
#include "client/protocol/record.h"

namespace qv {

// Forward declarations break a cycle: SceneTag, for one, holds a Nested<Project>. std::vector may
// name an incomplete element type, but the definition must be there before a list is built, copied
// or destroyed.
struct AuthorProfile;
struct Book;
struct CharacterSheet;
struct ComicBookDocument;
struct CreativeProgress;
struct IllustrationAsset;
struct IllustrationGenerationHistory;
struct MindMap;
struct Note;
struct PictureBookDocument;
struct Plot;
struct ResearchBoard;
struct SceneTag;
struct ScreenplayBibleEntry;
struct ScreenplayDocument;
struct ScreenplaySeason;
struct StorySource;
struct StyleBible;
struct Timeline;
struct WorldNode;
struct WorldNodeTemplate;

struct Project {
  Uuid id = Uuid::mint();
  QString name;
  std::optional<QString> description{};
  std::optional<QString> status{};
  ProjectType type = ProjectType::fiction;
  bool isPinned = false;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  Uuid authorId;
  Nested<AuthorProfile> author{};
  // An empty optional means the list is absent, which differs from a present list with no
  // elements, so test the optional before reading it.
  std::optional<std::vector<Book>> books{};
  std::optional<std::vector<SceneTag>> sceneTags{};
  std::optional<std::vector<WorldNode>> worldNodes{};
  std::optional<std::vector<WorldNodeTemplate>> worldNodeTemplates{};
  std::optional<std::vector<MindMap>> mindMaps{};
  std::optional<std::vector<Timeline>> timelines{};
  std::optional<std::vector<ResearchBoard>> researchBoards{};
  std::optional<std::vector<PictureBookDocument>> pictureBookDocuments{};
  std::optional<std::vector<ComicBookDocument>> comicBookDocuments{};
  std::optional<std::vector<CreativeProgress>> creativeProgress{};
  std::optional<std::vector<IllustrationAsset>> illustrationAssets{};
  std::optional<std::vector<IllustrationGenerationHistory>> generationHistory{};
  std::optional<std::vector<CharacterSheet>> characterSheets{};
  std::optional<std::vector<StyleBible>> styleBibles{};
  std::optional<std::vector<StorySource>> storySources{};
  std::optional<std::vector<Plot>> plots{};
  std::optional<std::vector<Note>> notes{};
  std::optional<std::vector<ScreenplayDocument>> screenplayDocuments{};
  std::optional<std::vector<ScreenplaySeason>> screenplaySeasons{};
  std::optional<std::vector<ScreenplayBibleEntry>> screenplayBibleEntries{};
};

}  // namespace qv

// The wrapper follows the declaration: QV_DEF for a field with an initial value, QV_OPT for an
// optional or Nested one, QV_REQ for the rest. A new field needs an entry here too.
QV_RECORD(qv::Project, "Project", QV_DEF(id), QV_REQ(name), QV_OPT(description), QV_OPT(status), QV_DEF(type),
          QV_DEF(isPinned), QV_REQ(createdAt), QV_OPT(updatedAt), QV_REQ(authorId), QV_OPT(author), QV_OPT(books),
          QV_OPT(sceneTags), QV_OPT(worldNodes), QV_OPT(worldNodeTemplates), QV_OPT(mindMaps), QV_OPT(timelines),
          QV_OPT(researchBoards), QV_OPT(pictureBookDocuments), QV_OPT(comicBookDocuments), QV_OPT(creativeProgress),
          QV_OPT(illustrationAssets), QV_OPT(generationHistory), QV_OPT(characterSheets), QV_OPT(styleBibles),
          QV_OPT(storySources), QV_OPT(plots), QV_OPT(notes), QV_OPT(screenplayDocuments), QV_OPT(screenplaySeasons),
          QV_OPT(screenplayBibleEntries));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
