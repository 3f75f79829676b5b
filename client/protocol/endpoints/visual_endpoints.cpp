/*
 * Sends requests about comics, picture books, illustrations, screenplays, AI writing help,
 * generators and file uploads to the server as named remote calls, and returns the client's task
 * with the typed reply. Values pass through unmodified with one exception: the scene text of a
 * generate request is first cut by sceneTextTail. Where the server expects a parameter that the
 * C++ signature does not offer, addNull fills its place so that the argument list stays complete.
 * Screenplay writes take their time from the caller, except for the deletions, which send none.
 */
#include "client/protocol/endpoints/visual_endpoints.h"

#include "client/protocol/client_call.h"
#include "client/protocol/definitions/ai_chat_message.h"
#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/cover_art_generator_history.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/illustration_generation_result.h"
#include "client/protocol/definitions/name_generator_history.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "client/protocol/definitions/screenplay_bible_entry.h"
#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/screenplay_episode.h"
#include "client/protocol/definitions/screenplay_season.h"
#include "client/protocol/definitions/style_bible.h"
#include "client/protocol/definitions/visual_trait.h"

namespace qv {

// An empty vector means no documents came back. Spreads are not part of this result's type;
// getSpreads fetches them per document.
QCoro::Task<std::vector<ComicBookDocument>> EndpointComicBook::getDocumentsForProject(Uuid projectId) {
  return caller().call<std::vector<ComicBookDocument>>(Endpoint::name(), QStringLiteral("getDocumentsForProject"),
                                                       CallArguments().add("projectId", projectId));
}

// The optional lets the reply say that there is no such document without the call failing, so
// callers must test it before use.
QCoro::Task<std::optional<ComicBookDocument>> EndpointComicBook::getDocument(Uuid documentId) {
  return caller().call<std::optional<ComicBookDocument>>(Endpoint::name(), QStringLiteral("getDocument"),
                                                         CallArguments().add("documentId", documentId));
}

// Returns the document from the reply. Continue with that one, since the argument is const and
// cannot pick up anything the server fills in.
QCoro::Task<ComicBookDocument> EndpointComicBook::createDocument(const ComicBookDocument& document) {
  return caller().call<ComicBookDocument>(Endpoint::name(), QStringLiteral("createDocument"),
                                          CallArguments().add("document", document));
}

QCoro::Task<std::vector<ComicBookSpread>> EndpointComicBook::getSpreads(Uuid documentId) {
  return caller().call<std::vector<ComicBookSpread>>(Endpoint::name(), QStringLiteral("getSpreads"),
                                                     CallArguments().add("documentId", documentId));
}

// The document and its spreads travel in one call, so the layout is not split over separate
// requests. Only the document comes back; a caller that needs the stored spreads reads them with
// getSpreads.
QCoro::Task<ComicBookDocument> EndpointComicBook::saveDocumentLayout(const ComicBookDocument& document,
                                                                     const std::vector<ComicBookSpread>& spreads) {
  // The vector goes out in its given order, and an empty one is sent too instead of being skipped.
  return caller().call<ComicBookDocument>(Endpoint::name(), QStringLiteral("saveDocumentLayout"),
                                          CallArguments().add("document", document).add("spreads", spreads));
}

// The full history is supplied by the caller on each call, as nothing is remembered here between
// turns. The reply is the answer text alone, so the caller has to append both its own message and
// the answer before asking again. Scene, character and platform may be left empty and then go out
// as null.
QCoro::Task<QString> EndpointAiChat::chat(const std::vector<AiChatMessage>& history, std::optional<Uuid> sceneId,
                                          std::optional<Uuid> characterNodeId, std::optional<AiPlatform> platform) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("chat"),
                                CallArguments()
                                    .add("history", history)
                                    .add("sceneId", sceneId)
                                    .add("characterNodeId", characterNodeId)
                                    .add("platform", platform));
}

// The server's parameter list ends with a scene id that this signature does not offer, so it is
// sent as null. The text itself goes out whole, with no cut like the one generate applies to scene
// text.
QCoro::Task<QString> EndpointAiEditor::analyzeText(QString text, const std::vector<QString>& focusAreas,
                                                   QString genreContext, std::optional<AiPlatform> platform) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("analyzeText"),
                                CallArguments()
                                    .add("text", text)
                                    .add("focusAreas", focusAreas)
                                    .add("genreContext", genreContext)
                                    .add("platform", platform)
                                    .addNull("sceneId"));
}

// Keeps the end of a long text and drops the beginning. Sizes count UTF-16 units, as QString does,
// so a character outside the basic plane counts as two. The result is never longer than the limit
// and may be one unit shorter when the cut would fall inside such a character.
QString EndpointAiGenerate::sceneTextTail(QString sceneText) {
  // A text of exactly the limit is returned whole. Past this line the text is longer than the
  // limit, so start is at least 1 and reading the unit before it stays in range.
  if (sceneText.size() <= kSceneTextLimit) return sceneText;
  // This is the count of units to drop: a text 3 units over the limit gives start = 3 and keeps
  // units 3 to the end.
  qsizetype start = sceneText.size() - kSceneTextLimit;
  // Moves the cut past a split surrogate pair. If unit 2 is a high surrogate and unit 3 its low
  // half, a start of 3 would leave half a character at the front; start becomes 4 and the whole
  // character is dropped. A low surrogate without its partner is left as it was. Reading unit
  // start needs a limit of at least 1.
  if (sceneText.at(start).isLowSurrogate() && sceneText.at(start - 1).isHighSurrogate()) ++start;
  return sceneText.mid(start);
}

// Only the scene text is shortened; the selected text is sent in full however long it is. Mode and
// tone are plain texts that are not checked here.
QCoro::Task<QString> EndpointAiGenerate::generate(QString mode, QString selectedText, QString sceneText, Uuid sceneId,
                                                  QString tone, std::optional<AiPlatform> platform) {
  // sceneText is moved into the helper because it is not needed again, and no other argument in
  // the chain reads it. The cut happens while the arguments are packed, before the task is
  // returned.
  return caller().call<QString>(Endpoint::name(), QStringLiteral("generate"),
                                CallArguments()
                                    .add("mode", mode)
                                    .add("selectedText", selectedText)
                                    .add("sceneText", sceneTextTail(std::move(sceneText)))
                                    .add("sceneId", sceneId)
                                    .add("tone", tone)
                                    .add("platform", platform));
}

// The first six parameters are all QStrings, so a swapped pair compiles and reaches the server
// under the wrong key; check the order at the call site. The last four are optional, and for
// isBackCover an empty value is distinct from false: it goes out as null.
QCoro::Task<QString> EndpointCoverArtGenerator::generateCoverArt(QString genre, QString mood, QString artStyle,
                                                                 QString colorPalette, QString mainSubject,
                                                                 QString imageSize, std::optional<QString> bookTitle,
                                                                 std::optional<QString> penName,
                                                                 std::optional<bool> isBackCover,
                                                                 std::optional<AiPlatform> platform) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("generateCoverArt"),
                                CallArguments()
                                    .add("genre", genre)
                                    .add("mood", mood)
                                    .add("artStyle", artStyle)
                                    .add("colorPalette", colorPalette)
                                    .add("mainSubject", mainSubject)
                                    .add("imageSize", imageSize)
                                    .add("bookTitle", bookTitle)
                                    .add("penName", penName)
                                    .add("isBackCover", isBackCover)
                                    .add("platform", platform));
}

// Takes no author argument; whose history it is follows from the authenticated call.
QCoro::Task<std::vector<CoverArtGeneratorHistory>> EndpointCoverArtGenerator::getHistory() {
  return caller().call<std::vector<CoverArtGeneratorHistory>>(Endpoint::name(), QStringLiteral("getHistory"),
                                                              CallArguments());
}

// Expects the id of one history entry. There is no result to inspect, so a list on screen has to
// be updated by the caller.
QCoro::Task<> EndpointCoverArtGenerator::deleteHistory(Uuid historyId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteHistory"),
                             CallArguments().add("historyId", historyId));
}

// The bytes go in with addByteList so that they are sent as a byte list and not as whatever add
// would make of a QByteArray. The file name is passed on as given, without being checked against
// the contents.
QCoro::Task<QString> EndpointFileUpload::uploadAvatar(const QByteArray& fileBytes, QString fileName) {
  return caller().call<QString>(
      Endpoint::name(), QStringLiteral("uploadAvatar"),
      CallArguments().addByteList("fileBytes", fileBytes).add("fileName", fileName));
}

QCoro::Task<QString> EndpointFileUpload::uploadCover(const QByteArray& fileBytes, QString fileName) {
  return caller().call<QString>(
      Endpoint::name(), QStringLiteral("uploadCover"),
      CallArguments().addByteList("fileBytes", fileBytes).add("fileName", fileName));
}

// Differs from the other uploads in returning a full asset record instead of a text, and in being
// tied to a project.
QCoro::Task<IllustrationAsset> EndpointFileUpload::uploadPictureBookIllustration(const QByteArray& fileBytes,
                                                                                 QString fileName, Uuid projectId) {
  return caller().call<IllustrationAsset>(Endpoint::name(), QStringLiteral("uploadPictureBookIllustration"),
                                          CallArguments()
                                              .addByteList("fileBytes", fileBytes)
                                              .add("fileName", fileName)
                                              .add("projectId", projectId));
}

// The item id is a text and not a Uuid, and no file name goes with the bytes.
QCoro::Task<QString> EndpointFileUpload::uploadPlanningThumbnail(const QByteArray& fileBytes, QString itemId) {
  return caller().call<QString>(
      Endpoint::name(), QStringLiteral("uploadPlanningThumbnail"),
      CallArguments().addByteList("fileBytes", fileBytes).add("itemId", itemId));
}

// Board and image ids are texts, like the planning item id, and stand next to the file name. All
// three have the same type, so their order at the call site matters.
QCoro::Task<QString> EndpointFileUpload::uploadResearchBoardImage(const QByteArray& fileBytes, QString boardId,
                                                                  QString imageId, QString fileName) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("uploadResearchBoardImage"),
                                CallArguments()
                                    .addByteList("fileBytes", fileBytes)
                                    .add("boardId", boardId)
                                    .add("imageId", imageId)
                                    .add("fileName", fileName));
}

// Combines a prompt with three lists of ids that refer to stored records. The lists share one
// type, so the compiler does not notice character sheets passed as style bibles. Count is sent
// without a range check.
QCoro::Task<IllustrationGenerationResult> EndpointIllustration::generate(Uuid projectId, QString prompt,
                                                                         QString aspectRatio, std::int64_t count,
                                                                         const std::vector<Uuid>& characterSheetIds,
                                                                         const std::vector<Uuid>& styleBibleIds,
                                                                         const std::vector<Uuid>& referenceAssetIds) {
  // negativePrompt and platform are sent as null in the middle of the list, between count and
  // characterSheetIds, and sceneId as null at the end. Dropping one of them would change the
  // argument list the server is given.
  return caller().call<IllustrationGenerationResult>(Endpoint::name(), QStringLiteral("generate"),
                                                     CallArguments()
                                                         .add("projectId", projectId)
                                                         .add("prompt", prompt)
                                                         .add("aspectRatio", aspectRatio)
                                                         .add("count", count)
                                                         .addNull("negativePrompt")
                                                         .addNull("platform")
                                                         .add("characterSheetIds", characterSheetIds)
                                                         .add("styleBibleIds", styleBibleIds)
                                                         .add("referenceAssetIds", referenceAssetIds)
                                                         .addNull("sceneId"));
}

// Starts from an existing asset and takes no prompt. The result has the same type as that of
// generate, so callers can treat both alike. The seedVariant parameter is not offered to callers
// and goes out as null.
QCoro::Task<IllustrationGenerationResult> EndpointIllustration::variant(Uuid projectId, Uuid assetId) {
  return caller().call<IllustrationGenerationResult>(
      Endpoint::name(), QStringLiteral("variant"),
      CallArguments().add("projectId", projectId).add("assetId", assetId).addNull("seedVariant"));
}

// Hands back the asset record after the decision, while rejectAsset returns nothing; a caller has
// to drop or refresh a rejected asset on its own.
QCoro::Task<IllustrationAsset> EndpointIllustration::approveAsset(Uuid assetId) {
  return caller().call<IllustrationAsset>(Endpoint::name(), QStringLiteral("approveAsset"),
                                          CallArguments().add("assetId", assetId));
}

QCoro::Task<> EndpointIllustration::rejectAsset(Uuid assetId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("rejectAsset"), CallArguments().add("assetId", assetId));
}

QCoro::Task<std::vector<CharacterSheet>> EndpointIllustration::listCharacterSheets(Uuid projectId) {
  return caller().call<std::vector<CharacterSheet>>(Endpoint::name(), QStringLiteral("listCharacterSheets"),
                                                    CallArguments().add("projectId", projectId));
}

// Traits travel beside the sheet as a separate argument. They have to be passed on each save,
// since the call does not take them from the sheet or leave them out when the vector is empty.
QCoro::Task<CharacterSheet> EndpointIllustration::saveCharacterSheet(Uuid projectId, const CharacterSheet& sheet,
                                                                     const std::vector<VisualTrait>& traits) {
  return caller().call<CharacterSheet>(
      Endpoint::name(), QStringLiteral("saveCharacterSheet"),
      CallArguments().add("projectId", projectId).add("sheet", sheet).add("traits", traits));
}

// Sends the project as well as the sheet, project first. Both are Uuids, so swapped arguments
// compile.
QCoro::Task<> EndpointIllustration::deleteCharacterSheet(Uuid projectId, Uuid sheetId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteCharacterSheet"),
                             CallArguments().add("projectId", projectId).add("sheetId", sheetId));
}

QCoro::Task<std::vector<StyleBible>> EndpointIllustration::listStyleBibles(Uuid projectId) {
  return caller().call<std::vector<StyleBible>>(Endpoint::name(), QStringLiteral("listStyleBibles"),
                                                CallArguments().add("projectId", projectId));
}

// Creating and changing go through this one call; whether the record is new is for the server to
// tell from its contents. The returned record is the one to keep.
QCoro::Task<StyleBible> EndpointIllustration::saveStyleBible(Uuid projectId, const StyleBible& bible) {
  return caller().call<StyleBible>(Endpoint::name(), QStringLiteral("saveStyleBible"),
                                   CallArguments().add("projectId", projectId).add("bible", bible));
}

QCoro::Task<> EndpointIllustration::deleteStyleBible(Uuid projectId, Uuid bibleId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteStyleBible"),
                             CallArguments().add("projectId", projectId).add("bibleId", bibleId));
}

// Only the book's id goes out, not its text, so the analysis works from what the server holds.
// Edits that have not been saved there are not covered.
QCoro::Task<QString> EndpointManuscriptAnalysis::analyzeBook(Uuid bookId, std::optional<AiPlatform> platform) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("analyzeBook"),
                                CallArguments().add("bookId", bookId).add("platform", platform));
}

// Count is a request, not a promise: the reply is returned as it comes, so callers should use the
// size of the vector instead of assuming count names.
QCoro::Task<std::vector<QString>> EndpointNameGenerator::generateNames(QString nameType, QString genre, QString setting,
                                                                       QString gender, std::int64_t count,
                                                                       std::optional<AiPlatform> platform) {
  return caller().call<std::vector<QString>>(Endpoint::name(), QStringLiteral("generateNames"),
                                             CallArguments()
                                                 .add("nameType", nameType)
                                                 .add("genre", genre)
                                                 .add("setting", setting)
                                                 .add("gender", gender)
                                                 .add("count", count)
                                                 .add("platform", platform));
}

// Takes the same five inputs as generateNames plus the names it produced, but not the platform.
// generateNames does not call this, so a caller that wants an entry makes the second call itself
// after the names have arrived.
QCoro::Task<> EndpointNameGenerator::recordHistory(QString nameType, QString genre, QString setting, QString gender,
                                                   std::int64_t count, const std::vector<QString>& results) {
  // The results go out as given, so an empty vector would still be sent as an entry without names.
  return caller().call<void>(Endpoint::name(), QStringLiteral("recordHistory"),
                             CallArguments()
                                 .add("nameType", nameType)
                                 .add("genre", genre)
                                 .add("setting", setting)
                                 .add("gender", gender)
                                 .add("count", count)
                                 .add("results", results));
}

QCoro::Task<std::vector<NameGeneratorHistory>> EndpointNameGenerator::getHistory() {
  return caller().call<std::vector<NameGeneratorHistory>>(Endpoint::name(), QStringLiteral("getHistory"),
                                                          CallArguments());
}

// Removes one entry by its own id, as obtained from the history, and not by the inputs that
// produced it.
QCoro::Task<> EndpointNameGenerator::deleteHistory(Uuid historyId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteHistory"),
                             CallArguments().add("historyId", historyId));
}

// Picture books mirror the comic book calls method for method up to saveDocumentLayout, with their
// own record types. A change to one group usually has to be weighed for the other.
QCoro::Task<std::vector<PictureBookDocument>> EndpointPictureBook::getDocumentsForProject(Uuid projectId) {
  return caller().call<std::vector<PictureBookDocument>>(Endpoint::name(), QStringLiteral("getDocumentsForProject"),
                                                         CallArguments().add("projectId", projectId));
}

// Empty when the reply holds no document, as with the comic book version.
QCoro::Task<std::optional<PictureBookDocument>> EndpointPictureBook::getDocument(Uuid documentId) {
  return caller().call<std::optional<PictureBookDocument>>(Endpoint::name(), QStringLiteral("getDocument"),
                                                           CallArguments().add("documentId", documentId));
}

QCoro::Task<PictureBookDocument> EndpointPictureBook::createDocument(const PictureBookDocument& document) {
  return caller().call<PictureBookDocument>(Endpoint::name(), QStringLiteral("createDocument"),
                                            CallArguments().add("document", document));
}

QCoro::Task<std::vector<PictureBookSpread>> EndpointPictureBook::getSpreads(Uuid documentId) {
  return caller().call<std::vector<PictureBookSpread>>(Endpoint::name(), QStringLiteral("getSpreads"),
                                                       CallArguments().add("documentId", documentId));
}

// As with comics, document and spreads are sent together and the document alone is returned.
QCoro::Task<PictureBookDocument> EndpointPictureBook::saveDocumentLayout(
    const PictureBookDocument& document, const std::vector<PictureBookSpread>& spreads) {
  return caller().call<PictureBookDocument>(Endpoint::name(), QStringLiteral("saveDocumentLayout"),
                                            CallArguments().add("document", document).add("spreads", spreads));
}

// Assets are listed by project and not by document, so the result is not limited to the pictures
// one book uses.
QCoro::Task<std::vector<IllustrationAsset>> EndpointPictureBook::getAssetsForProject(Uuid projectId) {
  return caller().call<std::vector<IllustrationAsset>>(Endpoint::name(), QStringLiteral("getAssetsForProject"),
                                                       CallArguments().add("projectId", projectId));
}

// Changes a single text on the asset without sending the whole record, so other fields held by the
// caller cannot overwrite the stored ones.
QCoro::Task<IllustrationAsset> EndpointPictureBook::updateAssetAltText(Uuid assetId, QString altText) {
  return caller().call<IllustrationAsset>(Endpoint::name(), QStringLiteral("updateAssetAltText"),
                                          CallArguments().add("assetId", assetId).add("altText", altText));
}

// The bool is the server's answer and is passed on unread; a finished call that yields false is
// possible and should be handled.
QCoro::Task<bool> EndpointPictureBook::deleteAsset(Uuid assetId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteAsset"), CallArguments().add("assetId", assetId));
}

QCoro::Task<std::optional<ScreenplayDocument>> EndpointScreenplay::getDocument(Uuid documentId) {
  return caller().call<std::optional<ScreenplayDocument>>(Endpoint::name(), QStringLiteral("getDocument"),
                                           CallArguments().add("documentId", documentId));
}

// Takes a project and a title instead of a prepared record, unlike the comic and picture book
// versions. The time is the caller's, so a test or a repeated call can send a fixed value.
QCoro::Task<ScreenplayDocument> EndpointScreenplay::createDocument(Uuid projectId, QString title, Timestamp now) {
  return caller().call<ScreenplayDocument>(
      Endpoint::name(), QStringLiteral("createDocument"),
      CallArguments().add("projectId", projectId).add("title", title).add("now", now));
}

// The token is sent as given, or as null when empty. Nothing here compares it with anything, so
// detecting that the document has changed in the meantime is up to the server, and a caller that
// passes no token gives it nothing to compare.
QCoro::Task<ScreenplayDocument> EndpointScreenplay::saveBlocks(Uuid documentId,
                                                               const std::vector<ScreenplayBlock>& blocks,
                                                               Timestamp now,
                                                               std::optional<QString> expectedRevisionToken) {
  // The blocks are sent as one list in the given order. This is the complete vector the caller
  // passed, with no comparison against an earlier save.
  return caller().call<ScreenplayDocument>(Endpoint::name(), QStringLiteral("saveBlocks"),
                                           CallArguments()
                                               .add("documentId", documentId)
                                               .add("blocks", blocks)
                                               .add("now", now)
                                               .add("expectedRevisionToken", expectedRevisionToken));
}

// The title page is handed over as ready-made JSON text that is not parsed or checked here. An
// empty optional goes out as null, which differs from passing an empty text.
QCoro::Task<ScreenplayDocument> EndpointScreenplay::updateTitlePage(Uuid documentId, std::optional<QString> titlePageJson,
                                                                    Timestamp now) {
  return caller().call<ScreenplayDocument>(
      Endpoint::name(), QStringLiteral("updateTitlePage"),
      CallArguments().add("documentId", documentId).add("titlePageJson", titlePageJson).add("now", now));
}

// The file's contents are passed as text, not as a path or bytes, so the caller has to read and
// decode it first. Resolutions are a vector of pairs and not a map, which keeps their order and
// permits the same first value twice.
QCoro::Task<ScreenplayDocument> EndpointScreenplay::importFdx(
    Uuid projectId, QString xml, const std::vector<std::pair<QString, QString>>& resolutions, Timestamp now) {
  return caller().call<ScreenplayDocument>(
      Endpoint::name(), QStringLiteral("importFdx"),
      CallArguments().add("projectId", projectId).add("xml", xml).add("resolutions", resolutions).add("now", now));
}

// The whole export arrives as one text in the reply; writing it to a file is the caller's task. An
// unknown format is not caught here.
QCoro::Task<QString> EndpointScreenplay::exportScript(Uuid documentId, QString format) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("exportScript"),
                                CallArguments().add("documentId", documentId).add("format", format));
}

QCoro::Task<std::vector<ScreenplaySeason>> EndpointScreenplay::listSeasons(Uuid projectId) {
  return caller().call<std::vector<ScreenplaySeason>>(Endpoint::name(), QStringLiteral("listSeasons"),
                                                      CallArguments().add("projectId", projectId));
}

// The caller chooses the position; it is not derived from the seasons that already exist. The
// Endpoint:: qualifier is needed because the name parameter hides the inherited name().
QCoro::Task<ScreenplaySeason> EndpointScreenplay::createSeason(Uuid projectId, QString name, std::int64_t sortOrder,
                                                               Timestamp now) {
  return caller().call<ScreenplaySeason>(
      Endpoint::name(), QStringLiteral("createSeason"),
      CallArguments().add("projectId", projectId).add("name", name).add("sortOrder", sortOrder).add("now", now));
}

// Changes the name alone. The position is not among the arguments and has its own call,
// moveSeason.
QCoro::Task<ScreenplaySeason> EndpointScreenplay::updateSeason(Uuid seasonId, QString name, Timestamp now) {
  return caller().call<ScreenplaySeason>(Endpoint::name(), QStringLiteral("updateSeason"),
                                         CallArguments().add("seasonId", seasonId).add("name", name).add("now", now));
}

// Sends the target position and not an offset: to go from position 2 to 5 the caller passes 5, not
// 3. The reply describes the moved season only, so the order of the others has to be read again
// with listSeasons.
QCoro::Task<ScreenplaySeason> EndpointScreenplay::moveSeason(Uuid seasonId, std::int64_t toSortOrder, Timestamp now) {
  return caller().call<ScreenplaySeason>(
      Endpoint::name(), QStringLiteral("moveSeason"),
      CallArguments().add("seasonId", seasonId).add("toSortOrder", toSortOrder).add("now", now));
}

QCoro::Task<> EndpointScreenplay::deleteSeason(Uuid seasonId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteSeason"),
                             CallArguments().add("seasonId", seasonId));
}

// Despite its name the result is a plain list of episodes, with no board record around it.
QCoro::Task<std::vector<ScreenplayEpisode>> EndpointScreenplay::getSeasonBoard(Uuid seasonId) {
  return caller().call<std::vector<ScreenplayEpisode>>(Endpoint::name(), QStringLiteral("getSeasonBoard"),
                                                       CallArguments().add("seasonId", seasonId));
}

// Called with a season, but the reply is the screenplay document and not the episode. The
// episode's own record, whose id updateEpisode and moveEpisode need, can be read through
// getSeasonBoard.
QCoro::Task<ScreenplayDocument> EndpointScreenplay::createEpisodeDocument(Uuid seasonId, QString code, QString title,
                                                                          std::int64_t sortOrder, Timestamp now) {
  return caller().call<ScreenplayDocument>(Endpoint::name(), QStringLiteral("createEpisodeDocument"),
                                           CallArguments()
                                               .add("seasonId", seasonId)
                                               .add("code", code)
                                               .add("title", title)
                                               .add("sortOrder", sortOrder)
                                               .add("now", now));
}

// Every field is required, so a caller changing one of them must pass the current values of the
// rest; there is no way to leave one out. Six adjacent QStrings make the order easy to get wrong:
// code, title, status, logline, story notes, production notes.
QCoro::Task<ScreenplayEpisode> EndpointScreenplay::updateEpisode(Uuid episodeId, QString code, QString title,
                                                                 QString status, QString logline, QString storyNotes,
                                                                 QString productionNotes, Timestamp now) {
  return caller().call<ScreenplayEpisode>(Endpoint::name(), QStringLiteral("updateEpisode"),
                                          CallArguments()
                                              .add("episodeId", episodeId)
                                              .add("code", code)
                                              .add("title", title)
                                              .add("status", status)
                                              .add("logline", logline)
                                              .add("storyNotes", storyNotes)
                                              .add("productionNotes", productionNotes)
                                              .add("now", now));
}

// Takes an absolute position, like moveSeason. No season is sent, so this call cannot name a
// different one as the target.
QCoro::Task<ScreenplayEpisode> EndpointScreenplay::moveEpisode(Uuid episodeId, std::int64_t toSortOrder,
                                                               Timestamp now) {
  return caller().call<ScreenplayEpisode>(
      Endpoint::name(), QStringLiteral("moveEpisode"),
      CallArguments().add("episodeId", episodeId).add("toSortOrder", toSortOrder).add("now", now));
}

// The one argument is the episode's id, not that of its screenplay document, and the reply has no
// content.
QCoro::Task<> EndpointScreenplay::deleteEpisode(Uuid episodeId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteEpisode"),
                             CallArguments().add("episodeId", episodeId));
}

// Entries are listed for a whole project, across all kinds; filtering by kind is left to the
// caller.
QCoro::Task<std::vector<ScreenplayBibleEntry>> EndpointScreenplay::listBibleEntries(Uuid projectId) {
  return caller().call<std::vector<ScreenplayBibleEntry>>(Endpoint::name(), QStringLiteral("listBibleEntries"),
                                                          CallArguments().add("projectId", projectId));
}

// Callers cannot point at an existing entry by id, since the method takes none. Whether the entry
// is added or replaced is therefore for the server to decide from the remaining values, and the
// returned record shows the outcome.
QCoro::Task<ScreenplayBibleEntry> EndpointScreenplay::upsertBibleEntry(Uuid projectId, QString kind, QString name,
                                                                       QString body, Timestamp now) {
  // Two of the server's parameters are filled with null: id right after the project, and
  // episodeOriginId between body and now. Both have to stay in these places to keep the argument
  // order.
  return caller().call<ScreenplayBibleEntry>(Endpoint::name(), QStringLiteral("upsertBibleEntry"),
                                             CallArguments()
                                                 .add("projectId", projectId)
                                                 .addNull("id")
                                                 .add("kind", kind)
                                                 .add("name", name)
                                                 .add("body", body)
                                                 .addNull("episodeOriginId")
                                                 .add("now", now));
}

}  // namespace qv
