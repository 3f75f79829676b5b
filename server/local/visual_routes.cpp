// Screenplays (blocks guarded by their revision token, seasons, episodes and the series bible) and the
// layouts of comic and picture books (saved whole, refused when the document changed elsewhere).

#include "server/local/routes.h"

#include "server/local/access.h"
#include "server/local/record_io.h"
#include "server/local/uploads.h"

#include "client/protocol/screenplay_revision_token.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "client/protocol/definitions/screenplay_bible_entry.h"
#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/screenplay_episode.h"
#include "client/protocol/definitions/screenplay_season.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/picture_book_page.h"
#include "client/protocol/definitions/quest_goal_type.h"
#include "export/screenplay/script_element_type.h"

#include <QImage>
#include <QSet>
#include <QSqlQuery>

namespace qv::server {

namespace {

// These names are used to look up records that storedOf wrote from the C++ types, so the spelling
// has to agree with the kind each type is stored under.
const QString kDocument = QStringLiteral("ScreenplayDocument");
const QString kSeason = QStringLiteral("ScreenplaySeason");
const QString kEpisode = QStringLiteral("ScreenplayEpisode");
const QString kBible = QStringLiteral("ScreenplayBibleEntry");

// Places a record at `to` among its siblings and numbers them all again.
template <class R>
R moveTo(Store& store, const StoredRecord& row, qint64 to) {
  // Siblings are the records of the same kind under the same parent, so a move never leaves its
  // season or project.
  auto siblings = store.children(row.kind, row.parent);
  // The record is taken out first, so `to` counts positions in the list without it. With A, B, C
  // and A moved to 2, the rest is B, C and the result B, C, A.
  std::erase_if(siblings, [&](const StoredRecord& s) { return s.id == row.id; });
  // Out-of-range targets go to the nearest end: -1 becomes the front, and 99 among two remaining
  // siblings becomes 2, the end.
  to = std::clamp<qint64>(to, 0, qint64(siblings.size()));
  siblings.insert(siblings.begin() + to, row);
  R moved{};
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    R each = decode<R>(siblings[i]);
    each.sortOrder = qint64(i);
    if (siblings[i].id == row.id) {
      // Only the moved record gets a new time; siblings that merely change number keep theirs.
      each.updatedAt = serverNow();
      moved = each;
    }
    // The position is written twice, inside the record and as the order handed to the store, and
    // the two have to stay equal.
    rewrite(store, siblings[i], each, qint64(i));
  }
  return moved;
}

// Creates and stores a script with no blocks; callers check write access first. The record is
// filed under the project even when it belongs to an episode, and episodeId is the only link
// between them, which is why other code here finds an episode's script by that field.
ScreenplayDocument newDocument(CallContext& ctx, const QString& projectId, const QString& title,
                               std::optional<Uuid> episodeId) {
  ScreenplayDocument document;
  document.projectId = Uuid::parse(projectId);
  document.episodeId = episodeId;
  document.title = title;
  document.createdAt = serverNow();
  // A present but empty list tells "no blocks yet" apart from nullopt, which episodesOf uses for
  // blocks left out of an answer.
  document.blocks = std::vector<ScreenplayBlock>{};
  ctx.store.put(storedOf(document, projectId, projectId, ctx.me().profileId, document.createdAt.millis()));
  ctx.changed(projectId, QStringLiteral("screenplayDocument"), document.id.toString());
  return document;
}

// A layout is kept as one record per spread (with its pages, panels and elements inside), under the
// document; a save replaces them all. `Doc` carries the change mark the save is checked against.
// The ids of a layout's pages, and of a comic's panels, to tell what a save adds.
template <class Spread>
QSet<QString> pageIdsOf(const std::vector<Spread>& spreads) {
  // Ids are gathered over the whole layout, so a page moved from one spread to another is not
  // taken for a new one.
  QSet<QString> out;
  for (const Spread& spread : spreads) {
    if (!spread.pages) continue;
    for (const auto& page : *spread.pages) out.insert(page.id.toString());
  }
  return out;
}

QSet<QString> panelIdsOf(const std::vector<ComicBookSpread>& spreads) {
  QSet<QString> out;
  for (const ComicBookSpread& spread : spreads) {
    // Missing pages or panels count as empty lists; value_or returns a copy, which lives as long
    // as the loop over it.
    for (const ComicBookPage& page : spread.pages.value_or(std::vector<ComicBookPage>{})) {
      for (const ComicPanel& panel : page.panels.value_or(std::vector<ComicPanel>{})) out.insert(panel.id.toString());
    }
  }
  return out;
}

// Counts the ids in `after` that `before` lacks. With a, b before and b, c, d after the result is
// 2; the removed a is not subtracted, so the count never goes below zero.
std::int64_t addedTo(const QSet<QString>& before, const QSet<QString>& after) {
  std::int64_t added = 0;
  for (const QString& id : after) added += before.contains(id) ? 0 : 1;
  return added;
}

// The scene headings of a script that say something: a scene the author has begun.
QSet<QString> sceneIdsOf(const std::vector<ScreenplayBlock>& blocks) {
  static const QString heading = scriptElementTypeName(ScriptElementType::sceneHeading);
  QSet<QString> out;
  for (const ScreenplayBlock& block : blocks) {
    // A heading first saved blank is counted by the later save that gives it words, because its id
    // enters the set only then.
    if (block.elementType == heading && !block.text.trimmed().isEmpty()) out.insert(block.id.toString());
  }
  return out;
}

// Builds the save handler that both kinds of layout share; the noun only fills the refusal
// message. Write access, the change mark and the decoding of every spread come before the DELETE,
// so a save refused by one of them leaves the stored spreads as they were.
template <class Doc, class Spread>
Handler saveLayout(const char* noun) {
  const QString what = QString::fromLatin1(noun);
  return [what](CallContext& ctx) {
    Doc sent = argument<Doc>(ctx, "document");
    const QString kind = kindOf<Doc>();
    // The id comes from the sent document, but from here on the parent and project are taken from
    // the stored row that passed the access check.
    const StoredRecord row = Access::requireRecord(ctx, kind, sent.id.toString(), Need::write);
    const Doc stored = decode<Doc>(row);
    const Json& spreads = ctx.value("spreads");
    if (!spreads.is_array()) throw CallError::badRequest(QStringLiteral("spreads must be a list"));
    // The client sends back the change mark of the version it loaded; another save since then wins.
    if constexpr (requires { sent.revision; }) {
      // Whether Doc has a revision field decides at compile time which mark is compared. With
      // revision 4 stored, only a save carrying 4 gets through, and it leaves 5 behind.
      if (sent.revision != stored.revision) {
        throw CallError::badRequest(QStringLiteral("This %1 was changed elsewhere").arg(what));
      }
      sent.revision = saturatingAdd(stored.revision, 1);
    } else {
      // Without a revision the times must match exactly; a document that has no updatedAt yet
      // matches a sent one that has none either.
      if (sent.updatedAt != stored.updatedAt) throw CallError::badRequest(QStringLiteral("This %1 was changed elsewhere").arg(what));
    }
    std::vector<Spread> decoded;
    for (const Json& each : spreads) decoded.push_back(fromJson<Spread>(each));
    // The old spreads have to be read before the DELETE below, since the quest counts compare them
    // with the new ones.
    const std::vector<Spread> before = decodeAll<Spread>(ctx.store.children(kindOf<Spread>(), row.id));
    // Comics count new pages and new panels separately, picture books only new pages.
    if constexpr (std::is_same_v<Spread, ComicBookSpread>) {
      countCreationsForQuests(ctx.store, ctx.me().profileId, QuestGoalType::comicPagesCreated,
                              addedTo(pageIdsOf(before), pageIdsOf(decoded)));
      countCreationsForQuests(ctx.store, ctx.me().profileId, QuestGoalType::comicPanelsCreated,
                              addedTo(panelIdsOf(before), panelIdsOf(decoded)));
    } else {
      countCreationsForQuests(ctx.store, ctx.me().profileId, QuestGoalType::storybookPagesCreated,
                              addedTo(pageIdsOf(before), pageIdsOf(decoded)));
    }
    // Kind and parent together limit the deletion to this document's spreads.
    ctx.store.run(QStringLiteral("DELETE FROM records WHERE kind = ? AND parent = ?"), {kindOf<Spread>(), row.id});
    qint64 index = 0;
    for (Spread& spread : decoded) {
      // The spread is tied to the checked document whatever id it was sent with, and the embedded
      // copy of its parent is dropped so that it is not stored inside each spread.
      spread.documentId = sent.id;
      spread.document = std::nullopt;
      // The place in the sent list becomes the stored order, counted from 0.
      ctx.store.put(storedOf(spread, row.id, row.project, ctx.me().profileId, index++));
    }
    // Project and creation time come from the stored version, so a save can neither move the
    // document to another project nor change its age.
    sent.projectId = stored.projectId;
    sent.project = std::nullopt;
    sent.createdAt = stored.createdAt;
    // The time is the version's mark: a save within the millisecond of the one before is stamped a
    // millisecond after it, so that a save from the older version is still told apart.
    Timestamp stamp = serverNow();
    // This also covers a clock that was set back: with 5000 stored and 4200 now, the stamp is
    // 5001.
    if (stored.updatedAt && stamp.millis() <= stored.updatedAt->millis()) stamp = Timestamp::fromMillis(stored.updatedAt->millis() + 1);
    sent.updatedAt = stamp;
    // Spreads live in records of their own, so they are taken off before the document is written
    // and put back afterwards for the answer alone.
    sent.spreads = std::nullopt;
    rewrite(ctx.store, row, sent);
    ctx.changed(row.project, entityTypeOf(kind), row.id);
    sent.spreads = std::move(decoded);
    return toJson(sent);
  };
}

template <class Spread>
Handler spreadsOf(QString documentKind) {
  return [documentKind](CallContext& ctx) {
    // Access is decided on the document, and its checked id then selects the spreads.
    const StoredRecord document = Access::requireRecord(ctx, documentKind, ctx.uuid("documentId"), Need::read);
    return rowsJson(ctx.store.children(kindOf<Spread>(), document.id));
  };
}

// The records of a kind under the project as one JSON array, each without the keys named: the copy of
// its parent and what it holds below it, which the project tree does not carry.
QByteArray listWithout(const Store& store, const QString& kind, const QString& projectId,
                       std::initializer_list<const char*> dropped) {
  Json out = Json::array();
  for (const StoredRecord& row : store.children(kind, projectId)) {
    // Works on the stored JSON without decoding it into a type, so fields that are not named in
    // `dropped` go out as they were saved.
    Json json = row.json();
    for (const char* key : dropped) json.erase(key);
    out.push_back(std::move(json));
  }
  return dumpJson(out);
}

// The episodes of a season in board order, each with its script's record but not the script itself
// (the blocks are read when the script opens).
Json episodesOf(const Store& store, const QString& seasonId) {
  Json out = Json::array();
  for (const StoredRecord& row : store.children(kEpisode, seasonId)) {
    ScreenplayEpisode episode = decode<ScreenplayEpisode>(row);
    // The season is dropped because the caller already knows it; the same goes for the episode and
    // project inside the script below.
    episode.season = std::nullopt;
    // The script is a child of the project, not of the episode, so it is looked up by its
    // episodeId. Should several match, the last one found is shown.
    for (const StoredRecord& doc : store.withField(kDocument, QStringLiteral("episodeId"), row.id)) {
      ScreenplayDocument document = decode<ScreenplayDocument>(doc);
      document.blocks = std::nullopt;
      document.episode = std::nullopt;
      document.project = std::nullopt;
      episode.document = document;
    }
    out.push_back(toJson(episode));
  }
  return out;
}

}  // namespace

// Gives each list of the project tree as its key with ready JSON text. It makes no access check of
// its own, so the caller has to have made one for projectId.
std::vector<std::pair<const char*, QByteArray>> visualListsOfProject(const Store& store, const QString& projectId) {
  Json seasons = Json::array();
  for (const StoredRecord& row : store.children(kSeason, projectId)) {
    Json season = row.json();
    season.erase("project");
    Json episodes = Json::array();
    for (const StoredRecord& episode : store.children(kEpisode, row.id)) {
      Json json = episode.json();
      // The script record is left out here, unlike in episodesOf, since the project's scripts come
      // in a list of their own under "screenplayDocuments".
      for (const char* key : {"season", "document"}) json.erase(key);
      episodes.push_back(std::move(json));
    }
    season["episodes"] = std::move(episodes);
    seasons.push_back(std::move(season));
  }
  return {
      {"pictureBookDocuments", listWithout(store, QStringLiteral("PictureBookDocument"), projectId, {"project", "spreads"})},
      {"comicBookDocuments", listWithout(store, QStringLiteral("ComicBookDocument"), projectId, {"project", "spreads"})},
      // A script's blocks are read when it opens, not with every load of the project.
      {"screenplayDocuments", listWithout(store, kDocument, projectId, {"project", "episode", "blocks"})},
      {"screenplaySeasons", dumpJson(seasons)},
  };
}

// Handlers that only read are registered with reads and those that write with on. Most look up a
// record with its access check, change the decoded copy and write it back, so fields the call does
// not name keep their stored values.
void installVisualRoutes(Router& r) {
  const QString S = QStringLiteral("screenplay");
  r.reads(S, QStringLiteral("getDocument"), [](CallContext& ctx) {
    const auto row = ctx.store.record(kDocument, ctx.uuid("documentId"));
    // An unknown script and one the user may not read both answer null, so the caller cannot tell
    // them apart.
    if (!row || !Access::mayUseProject(ctx.store, ctx.me().profileId, row->project, Need::read)) return Json();
    return row->json();
  });
  r.on(S, QStringLiteral("createDocument"), [](CallContext& ctx) {
    const QString projectId = ctx.uuid("projectId");
    Access::requireProject(ctx, projectId, Need::write);
    // Without an episode id the script stands directly in the project and appears on no season
    // board.
    return toJson(newDocument(ctx, projectId, ctx.text("title"), std::nullopt));
  });
  r.on(S, QStringLiteral("saveBlocks"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kDocument, ctx.uuid("documentId"), Need::write);
    ScreenplayDocument document = decode<ScreenplayDocument>(row);
    // The token names the blocks the client last loaded; any other save since then is not overwritten.
    if (const auto expected = ctx.optText("expectedRevisionToken")) {
      // The token is worked out from the stored blocks alone, so a title page saved in the
      // meantime does not make the blocks count as changed.
      if (*expected != screenplayRevisionToken(document.blocks.value_or(std::vector<ScreenplayBlock>{}))) {
        throw CallError::badRequest(QStringLiteral("This screenplay was changed elsewhere"));
      }
    }
    const Json& sent = ctx.value("blocks");
    if (!sent.is_array()) throw CallError::badRequest(QStringLiteral("blocks must be a list"));
    std::vector<ScreenplayBlock> blocks;
    for (const Json& each : sent) {
      ScreenplayBlock block = fromJson<ScreenplayBlock>(each);
      // Each block is bound to the checked script whatever document it was sent with.
      block.documentId = document.id;
      block.document = std::nullopt;
      // The number of blocks taken so far is this one's position: the third gets 2, whatever
      // sortOrder was sent.
      block.sortOrder = qint64(blocks.size());
      blocks.push_back(std::move(block));
    }
    // Has to run before the new blocks are assigned below, because it still reads the old ones
    // from the document.
    countCreationsForQuests(ctx.store, ctx.me().profileId, QuestGoalType::screenplayScenesCreated,
                            addedTo(sceneIdsOf(document.blocks.value_or(std::vector<ScreenplayBlock>{})), sceneIdsOf(blocks)));
    document.blocks = std::move(blocks);
    document.updatedAt = serverNow();
    rewrite(ctx.store, row, document);
    ctx.changed(row.project, QStringLiteral("screenplayDocument"), row.id);
    return toJson(document);
  });
  r.on(S, QStringLiteral("updateTitlePage"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kDocument, ctx.uuid("documentId"), Need::write);
    ScreenplayDocument document = decode<ScreenplayDocument>(row);
    // A call without titlePageJson clears the title page. The blocks are written back as they were
    // stored.
    document.titlePageJson = ctx.optText("titlePageJson");
    document.updatedAt = serverNow();
    rewrite(ctx.store, row, document);
    ctx.changed(row.project, QStringLiteral("screenplayDocument"), row.id);
    return toJson(document);
  });
  r.on(S, QStringLiteral("createSeason"), [](CallContext& ctx) {
    const QString projectId = ctx.uuid("projectId");
    Access::requireProject(ctx, projectId, Need::write);
    ScreenplaySeason season;
    season.projectId = Uuid::parse(projectId);
    season.name = ctx.text("name");
    // The client's position is taken as sent and the other seasons are not renumbered; moveSeason
    // is what makes the numbers run from 0 without gaps.
    season.sortOrder = ctx.integer("sortOrder");
    season.createdAt = serverNow();
    ctx.store.put(storedOf(season, projectId, projectId, ctx.me().profileId, season.sortOrder));
    return toJson(season);
  });
  r.on(S, QStringLiteral("updateSeason"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kSeason, ctx.uuid("seasonId"), Need::write);
    ScreenplaySeason season = decode<ScreenplaySeason>(row);
    season.name = ctx.text("name");
    season.updatedAt = serverNow();
    rewrite(ctx.store, row, season);
    return toJson(season);
  });
  r.on(S, QStringLiteral("moveSeason"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kSeason, ctx.uuid("seasonId"), Need::write);
    return toJson(moveTo<ScreenplaySeason>(ctx.store, row, ctx.integer("toSortOrder")));
  });
  r.reads(S, QStringLiteral("listSeasons"), [](CallContext& ctx) {
    const QString projectId = ctx.uuid("projectId");
    Access::requireProject(ctx, projectId, Need::read);
    // Each season with its episodes: the studio finds the season board of an open episode by them.
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.children(kSeason, projectId)) {
      ScreenplaySeason season = decode<ScreenplaySeason>(row);
      season.project = std::nullopt;
      Json json = toJson(season);
      // Episodes are added to the JSON after encoding, in the same form getSeasonBoard returns, so
      // both calls have to keep using episodesOf.
      json["episodes"] = episodesOf(ctx.store, row.id);
      out.push_back(std::move(json));
    }
    return out;
  });
  r.reads(S, QStringLiteral("getSeasonBoard"), [](CallContext& ctx) {
    const StoredRecord season = Access::requireRecord(ctx, kSeason, ctx.uuid("seasonId"), Need::read);
    return episodesOf(ctx.store, season.id);
  });
  r.on(S, QStringLiteral("createEpisodeDocument"), [](CallContext& ctx) {
    const StoredRecord season = Access::requireRecord(ctx, kSeason, ctx.uuid("seasonId"), Need::write);
    ScreenplayEpisode episode;
    episode.seasonId = Uuid::parse(season.id);
    episode.code = ctx.text("code");
    episode.title = ctx.text("title");
    episode.sortOrder = ctx.integer("sortOrder");
    episode.createdAt = serverNow();
    // The call names only the season, so the project of the episode, and of its script below,
    // comes from the season's record.
    ctx.store.put(storedOf(episode, season.id, season.project, ctx.me().profileId, episode.sortOrder));
    // Answers with the new script, not the episode; the client learns the episode's id from its
    // episodeId. The title is copied once, and updateEpisode does not change the script's own.
    return toJson(newDocument(ctx, season.project, episode.title, episode.id));
  });
  r.on(S, QStringLiteral("updateEpisode"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kEpisode, ctx.uuid("episodeId"), Need::write);
    ScreenplayEpisode episode = decode<ScreenplayEpisode>(row);
    episode.code = ctx.text("code");
    episode.title = ctx.text("title");
    episode.status = ctx.text("status");
    // The logline and both notes are replaced as a set: one that is left out of the call is
    // cleared, not kept.
    episode.logline = ctx.optText("logline");
    episode.storyNotes = ctx.optText("storyNotes");
    episode.productionNotes = ctx.optText("productionNotes");
    episode.updatedAt = serverNow();
    rewrite(ctx.store, row, episode);
    return toJson(episode);
  });
  r.on(S, QStringLiteral("moveEpisode"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kEpisode, ctx.uuid("episodeId"), Need::write);
    return toJson(moveTo<ScreenplayEpisode>(ctx.store, row, ctx.integer("toSortOrder")));
  });
  r.on(S, QStringLiteral("deleteEpisode"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kEpisode, ctx.uuid("episodeId"), Need::write);
    // The episode's script goes with it.
    for (const StoredRecord& doc : ctx.store.withField(kDocument, QStringLiteral("episodeId"), row.id)) {
      // Removing only the episode would leave its script among the project's scripts, as it is
      // filed under the project and not under the episode.
      ctx.store.remove(kDocument, doc.id);
    }
    ctx.store.remove(kEpisode, row.id);
    return Json();
  });
  r.on(S, QStringLiteral("deleteSeason"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kSeason, ctx.uuid("seasonId"), Need::write);
    // Works from the bottom up, scripts before their episode and episodes before the season,
    // because each level is found through the id of the one above.
    for (const StoredRecord& episode : ctx.store.children(kEpisode, row.id)) {
      for (const StoredRecord& doc : ctx.store.withField(kDocument, QStringLiteral("episodeId"), episode.id)) {
        ctx.store.remove(kDocument, doc.id);
      }
      ctx.store.remove(kEpisode, episode.id);
    }
    ctx.store.remove(kSeason, row.id);
    return Json();
  });
  r.on(S, QStringLiteral("upsertBibleEntry"), [](CallContext& ctx) {
    const QString projectId = ctx.uuid("projectId");
    Access::requireProject(ctx, projectId, Need::write);
    const QString kind = ctx.text("kind");
    const QString name = ctx.text("name");
    std::optional<StoredRecord> existing;
    if (const auto id = ctx.optUuid("id")) {
      // An id that matches no record leaves `existing` empty, and a new entry is made.
      existing = ctx.store.record(kBible, *id);
      // Write access was checked for the sent project only, so an entry of another project must be
      // turned away here; it is reported as not found.
      if (existing && existing->project != projectId) throw CallError::notFound();
    } else {
      // Without an id an entry is known by its kind and name.
      for (const StoredRecord& row : ctx.store.children(kBible, projectId)) {
        const ScreenplayBibleEntry entry = decode<ScreenplayBibleEntry>(row);
        // The kind must match exactly, the name in any case: "anna" updates "Anna" and gives it
        // the new spelling. With several matches the last one is used.
        if (entry.kind == kind && entry.name.compare(name, Qt::CaseInsensitive) == 0) existing = row;
      }
    }
    ScreenplayBibleEntry entry = existing ? decode<ScreenplayBibleEntry>(*existing) : ScreenplayBibleEntry{};
    entry.projectId = Uuid::parse(projectId);
    entry.kind = kind;
    entry.name = name;
    // A missing body empties the text, whereas a missing episodeOriginId below keeps the origin
    // already stored.
    entry.body = ctx.optText("body").value_or(QString());
    if (const auto origin = ctx.optUuid("episodeOriginId")) entry.episodeOriginId = Uuid::parse(*origin);
    if (existing) {
      entry.updatedAt = serverNow();
      rewrite(ctx.store, *existing, entry);
    } else {
      entry.createdAt = serverNow();
      ctx.store.put(storedOf(entry, projectId, projectId, ctx.me().profileId, entry.createdAt.millis()));
    }
    return toJson(entry);
  });

  // Uploads answer the address they are served at.
  const QString F = QStringLiteral("fileUpload");
  for (const char* method : {"uploadAvatar", "uploadCover"}) {
    r.on(F, QString::fromLatin1(method), [](CallContext& ctx) {
      // The stored name is appended directly to uploadsUrl, which therefore has to end with its
      // slash. A refused file throws inside store, so no address is answered for it.
      return Json((ctx.uploadsUrl + ctx.uploads.store(ctx.bytes("fileBytes"), ctx.text("fileName"))).toStdString());
    });
  }
  r.on(F, QStringLiteral("uploadPlanningThumbnail"), [](CallContext& ctx) {
    ctx.uuid("itemId");
    // The fixed name does not decide the kind: a JPEG sent here is still stored as ".jpg", since
    // store goes by the bytes.
    return Json((ctx.uploadsUrl + ctx.uploads.store(ctx.bytes("fileBytes"), QStringLiteral("thumbnail.png"))).toStdString());
  });
  r.on(F, QStringLiteral("uploadResearchBoardImage"), [](CallContext& ctx) {
    // Called only for its refusal: it throws unless the user may write to the board, and the
    // record itself is not needed.
    Access::requireRecord(ctx, QStringLiteral("ResearchBoard"), ctx.uuid("boardId"), Need::write);
    return Json((ctx.uploadsUrl + ctx.uploads.store(ctx.bytes("fileBytes"), ctx.text("fileName"))).toStdString());
  });
  r.on(F, QStringLiteral("uploadPictureBookIllustration"), [](CallContext& ctx) {
    const QString projectId = ctx.uuid("projectId");
    Access::requireProject(ctx, projectId, Need::write);
    const QByteArray bytes = ctx.bytes("fileBytes");
    const QString fileName = ctx.text("fileName");
    // Decoded here for the pixel size recorded below. Qt may read more formats than are kept, so
    // store can still refuse a picture that passes this test.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) throw CallError::badRequest(QStringLiteral("The file is not a picture"));
    const QString name = ctx.uploads.store(bytes, fileName);
    IllustrationAsset asset;
    asset.projectId = Uuid::parse(projectId);
    asset.storagePath = ctx.uploadsUrl + name;
    asset.originalFileName = fileName;
    // The type follows from the stored name, whose extension came from the bytes, and not from the
    // file name the user sent.
    asset.mimeType = QString::fromLatin1(Uploads::mediaTypeOf(name));
    asset.byteSize = bytes.size();
    asset.pixelWidth = image.width();
    asset.pixelHeight = image.height();
    asset.status = QStringLiteral("approved");
    asset.createdAt = serverNow();
    ctx.store.put(storedOf(asset, projectId, projectId, ctx.me().profileId, asset.createdAt.millis()));
    return toJson(asset);
  });
  r.on(QStringLiteral("coverComposition"), QStringLiteral("saveProseCover"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, QStringLiteral("Book"), ctx.uuid("bookId"), Need::write);
    Book book = decode<Book>(row);
    const Json& expected = ctx.value("expectedUpdatedAt");
    // A null mark stands for a book that had no updatedAt when it was loaded, and it matches only
    // a book that still has none.
    const std::optional<Timestamp> sentMark =
        expected.is_null() ? std::nullopt : std::optional<Timestamp>(Protocol::instance().deserialize<Timestamp>(expected));
    if (sentMark != book.updatedAt) throw CallError::badRequest(QStringLiteral("This cover was changed elsewhere"));
    // Has to be set before the loop, which reads it to decide what a missing picture means.
    book.printCoverJson = ctx.optText("printCoverJson");
    for (const auto& [key, path] : {std::pair{"frontPng", &book.frontCoverPath}, std::pair{"backPng", &book.backCoverPath}}) {
      if (ctx.value(key).is_null()) {
        // A side sent as null keeps its present picture while there is a print cover, and loses it
        // when printCoverJson is absent too. Sending only frontPng with a print cover thus
        // replaces the front and leaves the back alone.
        if (!book.printCoverJson) *path = std::nullopt;
        continue;
      }
      *path = ctx.uploadsUrl + ctx.uploads.store(ctx.bytes(key), QStringLiteral("cover.png"));
    }
    // This becomes the mark that the next save of the cover has to send back.
    book.updatedAt = serverNow();
    rewrite(ctx.store, row, book);
    ctx.changed(row.project, QStringLiteral("book"), row.id);
    return toJson(book);
  });

  // Both kinds of book run through the same two templates. The document kind named for getSpreads
  // has to be the one saveLayout stores under, and the type pair settles which change mark and
  // which quest counters apply.
  const QString CB = QStringLiteral("comicBook");
  r.reads(CB, QStringLiteral("getSpreads"), spreadsOf<ComicBookSpread>(QStringLiteral("ComicBookDocument")));
  r.on(CB, QStringLiteral("saveDocumentLayout"), saveLayout<ComicBookDocument, ComicBookSpread>("comic"));
  const QString PB = QStringLiteral("pictureBook");
  r.reads(PB, QStringLiteral("getSpreads"), spreadsOf<PictureBookSpread>(QStringLiteral("PictureBookDocument")));
  // The noun ends up in the refusal: "This picture book was changed elsewhere".
  r.on(PB, QStringLiteral("saveDocumentLayout"), saveLayout<PictureBookDocument, PictureBookSpread>("picture book"));
}

}  // namespace qv::server
