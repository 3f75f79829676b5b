// Progress targets and review of screenplays, comics and picture books: word and unit counts against the
// author's targets, review threads with replies, and stored revisions with their digests.

#include "server/local/routes.h"

#include "server/local/access.h"
#include "server/local/record_io.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/creative_progress.h"
#include "client/protocol/definitions/creative_progress_snapshot.h"
#include "client/protocol/definitions/creative_review_thread.h"
#include "client/protocol/definitions/creative_revision.h"
#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace qv::server {

namespace {

// The three kinds of record these routes store. Progress rows hang under their document's id,
// threads and revisions under the asset id of their target, and every lookup here goes through
// that parent, so a record written under another parent would no longer be found.
const QString kProgress = QStringLiteral("CreativeProgress");
const QString kThread = QStringLiteral("CreativeReviewThread");
const QString kRevision = QStringLiteral("CreativeRevision");

// The record kind a document id is looked up under. The empty string after the switch is reached
// only by a value outside the enum.
QString documentKindOf(CreativeDocumentType type) {
  switch (type) {
    case CreativeDocumentType::screenplay: return QStringLiteral("ScreenplayDocument");
    case CreativeDocumentType::comicBook: return QStringLiteral("ComicBookDocument");
    case CreativeDocumentType::pictureBook: return QStringLiteral("PictureBookDocument");
  }
  return {};
}

// Counts runs of letters and digits, where an apostrophe or hyphen between two runs joins them:
// "don't" and "well-known" are one word each, "3.5" is two, and a dash with spaces around it is
// none.
qint64 wordsIn(const QString& text) {
  // One per thread: the calls that only read count on a thread of their own.
  static thread_local const QRegularExpression kWord(QStringLiteral("[\\p{L}\\p{N}]+(?:['’-][\\p{L}\\p{N}]+)*"));
  qint64 count = 0;
  // The step moves the iterator on; the match itself is not needed.
  for (auto it = kWord.globalMatch(text); it.hasNext(); it.next()) ++count;
  return count;
}

// Words of the "text" values inside a layout's element payloads (JSON texts of their own).
void countLayout(const Json& node, qint64& words, qint64& pages, qint64& panels) {
  // Walks the whole tree and adds to the three totals without resetting them, so the caller starts
  // them at zero and can sum several spreads. Pages and panels are both tallied whatever the
  // document is; snapshot() picks the one it needs.
  if (node.is_object()) {
    const auto kind = node.find("__className__");
    if (kind != node.end() && kind->is_string()) {
      const std::string& name = kind->get_ref<const std::string&>();
      if (name == "ComicBookPage" || name == "PictureBookPage") ++pages;
      if (name == "ComicPanel") ++panels;
    }
    const auto payload = node.find("payloadJson");
    // The payload is a string, which the walk below passes over as a leaf, so its words have to be
    // counted here. Only a "text" at the top level of the payload counts, not one nested deeper.
    if (payload != node.end() && payload->is_string()) {
      try {
        const Json inner = parseJson(QByteArray::fromStdString(payload->get<std::string>()));
        const auto text = inner.is_object() ? inner.find("text") : inner.end();
        if (inner.is_object() && text != inner.end() && text->is_string()) words += wordsIn(jsonToQString(text->get<std::string>()));
      } catch (const std::exception&) {
        // A payload that is not JSON holds no words to count.
      }
    }
    for (const auto& [key, value] : node.items()) countLayout(value, words, pages, panels);
  } else if (node.is_array()) {
    for (const Json& each : node) countLayout(each, words, pages, panels);
  }
}

// Only the targets are stored; the counts are worked out anew from the document at each call, so
// they follow its edits without any upkeep.
Json snapshot(const CallContext& ctx, CreativeDocumentType type, const StoredRecord& document) {
  CreativeProgressSnapshot out;
  out.documentType = type;
  out.documentId = Uuid::parse(document.id);
  // The unit when no targets are stored yet; a stored row replaces it below. Without a row both
  // targets stay unset.
  out.unitKind = type == CreativeDocumentType::comicBook ? CreativeUnitKind::panels : CreativeUnitKind::pages;
  for (const StoredRecord& row : ctx.store.children(kProgress, document.id)) {
    const CreativeProgress targets = decode<CreativeProgress>(row);
    out.wordTarget = targets.wordTarget;
    out.unitTarget = targets.unitTarget;
    out.unitKind = targets.unitKind;
  }
  qint64 words = 0, pages = 0, panels = 0;
  // A screenplay holds its blocks in its own record and brings its page count along, so panels
  // stay at zero. The other two kinds keep their content in spread records under the document,
  // which are walked one by one.
  if (type == CreativeDocumentType::screenplay) {
    const ScreenplayDocument script = decode<ScreenplayDocument>(document);
    for (const ScreenplayBlock& block : script.blocks.value_or(std::vector<ScreenplayBlock>{})) words += wordsIn(block.text);
    pages = script.pageCount;
  } else {
    const QString spreadKind = type == CreativeDocumentType::comicBook ? QStringLiteral("ComicBookSpread")
                                                                       : QStringLiteral("PictureBookSpread");
    for (const StoredRecord& spread : ctx.store.children(spreadKind, document.id)) countLayout(spread.json(), words, pages, panels);
  }
  out.wordCount = words;
  // A comic with two pages of five and four panels reports 9 when the unit is panels, and 2
  // otherwise.
  out.unitCount = out.unitKind == CreativeUnitKind::panels ? panels : pages;
  return toJson(out);
}

// A target's thread or revision list: those of the same asset, and of the same node unless the whole
// document is asked for.
bool sameTarget(const CreativeTarget& asked, const CreativeTarget& stored) {
  // Not symmetric: asking for the document also gives the notes on its nodes, while asking for one
  // node leaves out those on the document. The project is not compared here, so callers check it
  // themselves.
  if (asked.assetId != stored.assetId) return false;
  if (asked.nodeType == CreativeNodeType::document) return true;
  return asked.nodeType == stored.nodeType && asked.nodeId == stored.nodeId;
}

// Empty when the author has no profile record or no pen name.
QString penNameOf(const CallContext& ctx) {
  const auto row = ctx.store.record(QStringLiteral("AuthorProfile"), ctx.me().profileId);
  return row ? decode<AuthorProfile>(*row).penName.value_or(QString()) : QString();
}

// The common end of createThread and reply. Author, pen name and time are set here over whatever
// the draft held, so a caller cannot write in another's name; the target and parentId must be set
// before. Nothing is stored if access is refused or the body is only white space.
Json storeThread(CallContext& ctx, CreativeReviewThread thread) {
  Access::requireProject(ctx, thread.target.projectId.toString(), Need::write);
  thread.authorProfileId = Uuid::parse(ctx.me().profileId);
  thread.authorPenName = penNameOf(ctx);
  thread.createdAt = serverNow();
  if (thread.body.trimmed().isEmpty()) throw CallError::badRequest(QStringLiteral("A review note needs some text"));
  const QString project = thread.target.projectId.toString();
  ctx.store.put(storedOf(thread, thread.target.assetId.toString(), project, ctx.me().profileId, thread.createdAt.millis()));
  return toJson(thread);
}

}  // namespace

// Handlers registered with reads() must not write to the store: such calls may run on a thread of
// their own. The handlers capture nothing and take all they need from the call's context.
void installCreativeRoutes(Router& r) {
  const QString P = QStringLiteral("creativeProgress");
  r.reads(P, QStringLiteral("getCreativeProgress"), [](CallContext& ctx) {
    const auto type = Protocol::instance().deserialize<CreativeDocumentType>(ctx.value("documentType"));
    const StoredRecord document = Access::requireRecord(ctx, documentKindOf(type), ctx.uuid("documentId"), Need::read);
    return snapshot(ctx, type, document);
  });
  r.on(P, QStringLiteral("updateCreativeProgressTargets"), [](CallContext& ctx) {
    const auto type = Protocol::instance().deserialize<CreativeDocumentType>(ctx.value("documentType"));
    const StoredRecord document = Access::requireRecord(ctx, documentKindOf(type), ctx.uuid("documentId"), Need::write);
    const auto unitKind = Protocol::instance().deserialize<CreativeUnitKind>(ctx.value("unitKind"));
    // Null clears the target, while 0 is kept as a target of zero. A negative value throws before
    // anything is stored, so the old targets stay as they were.
    auto target = [&](const char* key) -> std::optional<std::int64_t> {
      if (ctx.value(key).is_null()) return std::nullopt;
      const qint64 value = ctx.integer(key);
      if (value < 0) throw CallError::badRequest(QStringLiteral("A target cannot be negative"));
      return value;
    };
    const auto rows = ctx.store.children(kProgress, document.id);
    // Starting from the stored row keeps the fields not set below, such as its creation time.
    CreativeProgress progress = rows.empty() ? CreativeProgress{} : decode<CreativeProgress>(rows.front());
    progress.projectId = Uuid::parse(document.project);
    progress.documentType = type;
    progress.documentId = Uuid::parse(document.id);
    progress.wordTarget = target("wordTarget");
    progress.unitTarget = target("unitTarget");
    progress.unitKind = unitKind;
    if (rows.empty()) {
      progress.createdAt = serverNow();
      ctx.store.put(storedOf(progress, document.id, document.project, ctx.me().profileId, 0));
    } else {
      progress.updatedAt = serverNow();
      rewrite(ctx.store, rows.front(), progress);
    }
    // Reads the targets back from the store, so it has to follow the write.
    return snapshot(ctx, type, document);
  });

  const QString R = QStringLiteral("creativeReview");
  r.reads(R, QStringLiteral("listThreads"), [](CallContext& ctx) {
    const CreativeTarget target = argument<CreativeTarget>(ctx, "target");
    Access::requireProject(ctx, target.projectId.toString(), Need::read);
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.children(kThread, target.assetId.toString())) {
      // Access was checked for the project the caller named, but the rows were found by asset id
      // alone. Without the project comparison, a target pairing one's own project with another's
      // asset would list that asset's notes.
      if (row.project == target.projectId.toString() && sameTarget(target, decode<CreativeReviewThread>(row).target)) {
        out.push_back(row.json());
      }
    }
    return out;
  });
  r.on(R, QStringLiteral("createThread"), [](CallContext& ctx) {
    CreativeReviewThread thread = argument<CreativeReviewThread>(ctx, "draft");
    // A fresh id keeps a draft from replacing an existing thread, and the cleared fields make it
    // start as an open thread of its own, not a reply.
    thread.id = Uuid::mint();
    thread.parentId = std::nullopt;
    thread.resolvedAt = std::nullopt;
    return storeThread(ctx, std::move(thread));
  });
  r.on(R, QStringLiteral("reply"), [](CallContext& ctx) {
    const StoredRecord parent = Access::requireRecord(ctx, kThread, ctx.uuid("parentId"), Need::write);
    CreativeReviewThread reply;
    // Taken from the parent, not from the caller, so a reply is listed wherever its parent is.
    reply.target = decode<CreativeReviewThread>(parent).target;
    reply.parentId = Uuid::parse(parent.id);
    reply.body = ctx.text("body");
    return storeThread(ctx, std::move(reply));
  });
  r.on(R, QStringLiteral("resolve"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kThread, ctx.uuid("threadId"), Need::write);
    CreativeReviewThread thread = decode<CreativeReviewThread>(row);
    // Resolving again moves the time to now, and false opens the thread again. Only this record
    // changes; its replies keep their own state.
    thread.resolvedAt = ctx.boolean("resolved") ? std::optional<Timestamp>(serverNow()) : std::nullopt;
    thread.updatedAt = serverNow();
    rewrite(ctx.store, row, thread);
    return toJson(thread);
  });
  r.reads(R, QStringLiteral("listRevisions"), [](CallContext& ctx) {
    const CreativeTarget target = argument<CreativeTarget>(ctx, "target");
    Access::requireProject(ctx, target.projectId.toString(), Need::read);
    Json out = Json::array();
    auto rows = ctx.store.children(kRevision, target.assetId.toString());
    std::reverse(rows.begin(), rows.end());  // newest first
    for (const StoredRecord& row : rows) {
      // The same project check as in listThreads, for the same reason.
      if (row.project == target.projectId.toString() && sameTarget(target, decode<CreativeRevision>(row).target)) {
        out.push_back(row.json());
      }
    }
    return out;
  });
  r.on(R, QStringLiteral("createRevision"), [](CallContext& ctx) {
    CreativeRevision revision;
    revision.target = argument<CreativeTarget>(ctx, "target");
    const QString project = revision.target.projectId.toString();
    Access::requireProject(ctx, project, Need::write);
    revision.title = ctx.text("title");
    revision.payload = ctx.text("payload");
    revision.summary = ctx.optText("summary");
    revision.notes = ctx.optText("notes");
    revision.kind = Protocol::instance().deserialize<CreativeRevisionKind>(ctx.value("kind"));
    // Covers the payload's UTF-8 bytes only, so two revisions with equal payloads share a digest
    // even if title or notes differ. The text is "sha256:" and 64 hex digits.
    revision.digest = QStringLiteral("sha256:") +
                      QString::fromLatin1(QCryptographicHash::hash(revision.payload.toUtf8(), QCryptographicHash::Sha256).toHex());
    revision.authorProfileId = Uuid::parse(ctx.me().profileId);
    revision.createdAt = serverNow();
    const QString asset = revision.target.assetId.toString();
    // Read before the new revision is stored, or it would find itself as its own parent. The rows
    // come oldest first, so the last one is the latest; it may belong to another node of the
    // asset. The first revision has no parent.
    const auto earlier = ctx.store.children(kRevision, asset);
    if (!earlier.empty()) revision.parentId = Uuid::parse(earlier.back().id);
    ctx.store.put(storedOf(revision, asset, project, ctx.me().profileId, revision.createdAt.millis()));
    return toJson(revision);
  });
}

}  // namespace qv::server
