/*
 * Groups the remote calls for visual books, screenplays and AI help into classes that each hand a
 * Client and a fixed name to the shared Endpoint base. A call returns a QCoro::Task, so the caller
 * co_awaits it for the decoded result. Book and screenplay classes work from a project id to its
 * documents and then to the contents of one document. Image work starts in generate or variant and
 * goes on by asset id through approval or rejection. The AI text calls mostly take an optional
 * platform and return plain text.
 */
#pragma once

// Endpoints of visual books, screenplays and the AI tools.
// Each method is one authenticated remote call. Its arguments go out under the parameter names and in
// parameter order, an empty optional as null, with the constants a method fills in itself in their places.
// Records are only declared here: include their headers to call.

#include "client/protocol/endpoint.h"
#include "platform/async/task_fwd.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

struct AiChatMessage;
// With no underlying type named, a scoped enum is an int, and that makes it complete here, so
// std::optional<AiPlatform> can be used by value. The definition must keep int as its underlying
// type or the two declarations conflict.
enum class AiPlatform;
struct CharacterSheet;
struct ComicBookDocument;
struct ComicBookSpread;
struct CoverArtGeneratorHistory;
struct IllustrationAsset;
struct IllustrationGenerationResult;
struct NameGeneratorHistory;
struct PictureBookDocument;
struct PictureBookSpread;
struct ScreenplayBibleEntry;
struct ScreenplayBlock;
struct ScreenplayDocument;
struct ScreenplayEpisode;
struct ScreenplaySeason;
struct StyleBible;
struct VisualTrait;

// Document and spreads are read by separate calls but saved together. Arguments taken by const
// reference, here and below, should stay alive until the task has finished: a coroutine keeps only
// the reference, not a copy.
class EndpointComicBook : public Endpoint {
 public:
  explicit EndpointComicBook(Client& caller) : Endpoint(caller, QStringLiteral("comicBook")) {}
  QCoro::Task<std::vector<ComicBookDocument>> getDocumentsForProject(Uuid projectId);
  // The result can be empty, so test it before use.
  QCoro::Task<std::optional<ComicBookDocument>> getDocument(Uuid documentId);
  QCoro::Task<ComicBookDocument> createDocument(const ComicBookDocument& document);
  QCoro::Task<std::vector<ComicBookSpread>> getSpreads(Uuid documentId);
  // Only the document comes back. Call getSpreads if the stored spreads are needed too.
  QCoro::Task<ComicBookDocument> saveDocumentLayout(const ComicBookDocument& document,
                                                    const std::vector<ComicBookSpread>& spreads);
};

class EndpointAiChat : public Endpoint {
 public:
  explicit EndpointAiChat(Client& caller) : Endpoint(caller, QStringLiteral("aiChat")) {}
  // None of the optionals has a default, so a chat tied to no scene or character must pass
  // std::nullopt for each.
  QCoro::Task<QString> chat(const std::vector<AiChatMessage>& history, std::optional<Uuid> sceneId,
                            std::optional<Uuid> characterNodeId, std::optional<AiPlatform> platform);
};

class EndpointAiEditor : public Endpoint {
 public:
  explicit EndpointAiEditor(Client& caller) : Endpoint(caller, QStringLiteral("aiEditor")) {}
  // Sends sceneId as null.
  QCoro::Task<QString> analyzeText(QString text, const std::vector<QString>& focusAreas, QString genreContext,
                                   std::optional<AiPlatform> platform);
};

// Sends only the end of the scene. With 10000 units of text the tail starts at index 4000; if that
// unit is the second half of a surrogate pair, it starts at 4001 and holds 5999 units. A scene of
// 6000 units or fewer goes out whole. The tail function is static, so it can be run without a
// Client.
class EndpointAiGenerate : public Endpoint {
 public:
  explicit EndpointAiGenerate(Client& caller) : Endpoint(caller, QStringLiteral("aiGenerate")) {}

  // How much of the scene goes along as context, in UTF-16 units.
  static constexpr qsizetype kSceneTextLimit = 6000;
  // The last kSceneTextLimit units of a scene's text, one fewer when the cut would fall inside a surrogate
  // pair: half a character cannot be encoded and would reach the model as a replacement character.
  static QString sceneTextTail(QString sceneText);

  // sceneText goes out as sceneTextTail of it.
  QCoro::Task<QString> generate(QString mode, QString selectedText, QString sceneText, Uuid sceneId, QString tone,
                                std::optional<AiPlatform> platform);
};

class EndpointCoverArtGenerator : public Endpoint {
 public:
  explicit EndpointCoverArtGenerator(Client& caller) : Endpoint(caller, QStringLiteral("coverArtGenerator")) {}
  // isBackCover: true only for the back cover made after the front; none otherwise.
  QCoro::Task<QString> generateCoverArt(QString genre, QString mood, QString artStyle, QString colorPalette,
                                        QString mainSubject, QString imageSize, std::optional<QString> bookTitle,
                                        std::optional<QString> penName, std::optional<bool> isBackCover,
                                        std::optional<AiPlatform> platform);
  // No call in this class records an entry, unlike the name generator, where the client sends its
  // results with recordHistory.
  QCoro::Task<std::vector<CoverArtGeneratorHistory>> getHistory();
  QCoro::Task<void> deleteHistory(Uuid historyId);
};

// Each upload takes the whole file as one byte array, so the file is in memory before the call
// starts.
class EndpointFileUpload : public Endpoint {
 public:
  explicit EndpointFileUpload(Client& caller) : Endpoint(caller, QStringLiteral("fileUpload")) {}
  QCoro::Task<QString> uploadAvatar(const QByteArray& fileBytes, QString fileName);
  QCoro::Task<QString> uploadCover(const QByteArray& fileBytes, QString fileName);
  // Returns a full asset record where the other uploads return a string. It is the same type that
  // EndpointPictureBook lists for a project.
  QCoro::Task<IllustrationAsset> uploadPictureBookIllustration(const QByteArray& fileBytes, QString fileName,
                                                               Uuid projectId);
  // Takes no file name. The item is named by a string id, not a Uuid.
  QCoro::Task<QString> uploadPlanningThumbnail(const QByteArray& fileBytes, QString itemId);
  // Three strings stand side by side, so swapping the board, image and file names still compiles.
  QCoro::Task<QString> uploadResearchBoardImage(const QByteArray& fileBytes, QString boardId, QString imageId,
                                                QString fileName);
};

class EndpointIllustration : public Endpoint {
 public:
  explicit EndpointIllustration(Client& caller) : Endpoint(caller, QStringLiteral("illustration")) {}
  // Sends negativePrompt, platform and sceneId as null.
  QCoro::Task<IllustrationGenerationResult> generate(Uuid projectId, QString prompt, QString aspectRatio,
                                                     std::int64_t count, const std::vector<Uuid>& characterSheetIds,
                                                     const std::vector<Uuid>& styleBibleIds,
                                                     const std::vector<Uuid>& referenceAssetIds);
  // Sends seedVariant as null.
  QCoro::Task<IllustrationGenerationResult> variant(Uuid projectId, Uuid assetId);
  // Returns the asset, while rejectAsset returns nothing; a caller that shows the asset can
  // replace its copy with this result.
  QCoro::Task<IllustrationAsset> approveAsset(Uuid assetId);
  QCoro::Task<void> rejectAsset(Uuid assetId);
  QCoro::Task<std::vector<CharacterSheet>> listCharacterSheets(Uuid projectId);
  // The traits travel beside the sheet as their own argument, so pass both even when only one has
  // changed.
  QCoro::Task<CharacterSheet> saveCharacterSheet(Uuid projectId, const CharacterSheet& sheet,
                                                 const std::vector<VisualTrait>& traits);
  // Both ids have the same type and the project comes first; the compiler will not notice a swap.
  QCoro::Task<void> deleteCharacterSheet(Uuid projectId, Uuid sheetId);
  QCoro::Task<std::vector<StyleBible>> listStyleBibles(Uuid projectId);
  QCoro::Task<StyleBible> saveStyleBible(Uuid projectId, const StyleBible& bible);
  QCoro::Task<void> deleteStyleBible(Uuid projectId, Uuid bibleId);
};

class EndpointManuscriptAnalysis : public Endpoint {
 public:
  explicit EndpointManuscriptAnalysis(Client& caller) : Endpoint(caller, QStringLiteral("manuscriptAnalysis")) {}
  // Only the book's id goes out, not its text, so edits that exist only on the client are not part
  // of the request.
  QCoro::Task<QString> analyzeBook(Uuid bookId, std::optional<AiPlatform> platform);
};

class EndpointNameGenerator : public Endpoint {
 public:
  explicit EndpointNameGenerator(Client& caller) : Endpoint(caller, QStringLiteral("nameGenerator")) {}
  // Generating and recording are two calls. Await the names first, then pass the same first five
  // arguments to recordHistory with the names as results; the platform is not recorded.
  QCoro::Task<std::vector<QString>> generateNames(QString nameType, QString genre, QString setting, QString gender,
                                                  std::int64_t count, std::optional<AiPlatform> platform);
  QCoro::Task<void> recordHistory(QString nameType, QString genre, QString setting, QString gender, std::int64_t count,
                              const std::vector<QString>& results);
  QCoro::Task<std::vector<NameGeneratorHistory>> getHistory();
  QCoro::Task<void> deleteHistory(Uuid historyId);
};

// The document and spread calls mirror those of EndpointComicBook with their own record types, and
// asset calls are added.
class EndpointPictureBook : public Endpoint {
 public:
  explicit EndpointPictureBook(Client& caller) : Endpoint(caller, QStringLiteral("pictureBook")) {}
  QCoro::Task<std::vector<PictureBookDocument>> getDocumentsForProject(Uuid projectId);
  QCoro::Task<std::optional<PictureBookDocument>> getDocument(Uuid documentId);
  QCoro::Task<PictureBookDocument> createDocument(const PictureBookDocument& document);
  QCoro::Task<std::vector<PictureBookSpread>> getSpreads(Uuid documentId);
  QCoro::Task<PictureBookDocument> saveDocumentLayout(const PictureBookDocument& document,
                                                      const std::vector<PictureBookSpread>& spreads);
  QCoro::Task<std::vector<IllustrationAsset>> getAssetsForProject(Uuid projectId);
  QCoro::Task<IllustrationAsset> updateAssetAltText(Uuid assetId, QString altText);
  // Gives a bool where other deletes give nothing, so look at the value as well as at whether the
  // call threw.
  QCoro::Task<bool> deleteAsset(Uuid assetId);
};

// Seasons belong to a project and episodes to a season, while the script text is saved as blocks
// of a document. To guard a save against newer changes, compute the token from the blocks as
// loaded and pass it to saveBlocks; leaving out the argument means no check. The caller supplies
// the time as now.
class EndpointScreenplay : public Endpoint {
 public:
  explicit EndpointScreenplay(Client& caller) : Endpoint(caller, QStringLiteral("screenplay")) {}
  // None when the server has no such document.
  QCoro::Task<std::optional<ScreenplayDocument>> getDocument(Uuid documentId);
  QCoro::Task<ScreenplayDocument> createDocument(Uuid projectId, QString title, Timestamp now);
  // expectedRevisionToken: screenplayRevisionToken of the blocks as last loaded; none skips the check.
  QCoro::Task<ScreenplayDocument> saveBlocks(Uuid documentId, const std::vector<ScreenplayBlock>& blocks, Timestamp now,
                                             std::optional<QString> expectedRevisionToken = std::nullopt);
  // titlePageJson: none clears the title page (sent as null).
  QCoro::Task<ScreenplayDocument> updateTitlePage(Uuid documentId, std::optional<QString> titlePageJson, Timestamp now);
  // The resolutions are a list of pairs, so their order is kept and a repeated first value is not
  // merged.
  QCoro::Task<ScreenplayDocument> importFdx(Uuid projectId, QString xml,
                                            const std::vector<std::pair<QString, QString>>& resolutions, Timestamp now);
  QCoro::Task<QString> exportScript(Uuid documentId, QString format);
  QCoro::Task<std::vector<ScreenplaySeason>> listSeasons(Uuid projectId);
  QCoro::Task<ScreenplaySeason> createSeason(Uuid projectId, QString name, std::int64_t sortOrder, Timestamp now);
  // Changes the name only; the position goes through moveSeason.
  QCoro::Task<ScreenplaySeason> updateSeason(Uuid seasonId, QString name, Timestamp now);
  QCoro::Task<ScreenplaySeason> moveSeason(Uuid seasonId, std::int64_t toSortOrder, Timestamp now);
  QCoro::Task<void> deleteSeason(Uuid seasonId);
  QCoro::Task<std::vector<ScreenplayEpisode>> getSeasonBoard(Uuid seasonId);
  // Returns the new document, not the episode. Call getSeasonBoard for the season to get the
  // episode record.
  QCoro::Task<ScreenplayDocument> createEpisodeDocument(Uuid seasonId, QString code, QString title,
                                                        std::int64_t sortOrder, Timestamp now);
  // No text field is optional, so to change one, pass the current values of the other five. All
  // six are strings in a row, and their order is not checked by the compiler.
  QCoro::Task<ScreenplayEpisode> updateEpisode(Uuid episodeId, QString code, QString title, QString status,
                                               QString logline, QString storyNotes, QString productionNotes,
                                               Timestamp now);
  // Takes no season id, so it states a new position but no other season.
  QCoro::Task<ScreenplayEpisode> moveEpisode(Uuid episodeId, std::int64_t toSortOrder, Timestamp now);
  QCoro::Task<void> deleteEpisode(Uuid episodeId);
  QCoro::Task<std::vector<ScreenplayBibleEntry>> listBibleEntries(Uuid projectId);
  // Sends id and episodeOriginId as null.
  QCoro::Task<ScreenplayBibleEntry> upsertBibleEntry(Uuid projectId, QString kind, QString name, QString body,
                                                     Timestamp now);
};

class EndpointStoryAssist : public Endpoint {
 public:
  explicit EndpointStoryAssist(Client& caller) : Endpoint(caller, QStringLiteral("storyAssist")) {}
};

}  // namespace qv
