/*
 * Turns a request for pictures into a call to an image model and keeps what comes back. take()
 * recognises the request and finds the model server through AiRelay; then the internal "prepare"
 * route checks the request and writes the prompt, generate() sends it to the model, and the
 * internal "keep" route decodes and stores the pictures. Both internal routes are called through
 * m_call with the asker's authorization, so each works as the author who asked. The steps share no
 * member state: one JSON object grows from step to step (request, prepared, provider, model,
 * pictures), and the answer callback is moved along until a step calls it.
 */
#include "server/local/image_relay.h"

#include "server/local/access.h"
#include "server/local/ai_relay.h"
#include "server/local/call_error.h"
#include "server/local/record_io.h"
#include "server/local/routes.h"
#include "server/local/uploads.h"

#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/cover_art_generator_history.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/illustration_generation_history.h"
#include "client/protocol/definitions/illustration_generation_result.h"
#include "client/protocol/definitions/illustration_provenance.h"
#include "client/protocol/definitions/style_bible.h"
#include "client/protocol/definitions/visual_records.h"
#include "client/protocol/definitions/visual_trait.h"
#include "platform/json/json.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkRequest>
#include <QSqlQuery>

#include <algorithm>
#include <stdexcept>

namespace qv::server {

namespace image_relay {
namespace {

// The first two are endpoints, the third a method; serves() accepts that method under the
// illustration endpoint only.
const QString kIllustration = QStringLiteral("illustration");
const QString kCoverArt = QStringLiteral("coverArtGenerator");
const QString kStatus = QStringLiteral("imageGenerationStatus");

// What the author types or chooses, bounded before it reaches an image model.
constexpr qsizetype kMostPrompt = 4000;
// Lengths are compared with QString::size(), which counts UTF-16 units, so an emoji outside the
// basic plane counts as two.
constexpr qsizetype kMostChoice = 300;
constexpr qsizetype kMostSubject = 1000;
// prepare() refuses a larger count; generate() clamps to the same figure when it builds the
// model's request.
constexpr qint64 kMostCandidates = 4;

// A missing key and a value that is not a string both come back empty, so a caller cannot tell
// them apart and treats both as not given.
QString textOf(const Json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? jsonToQString(it->get<std::string>()) : QString();
}

// The status matters beyond refusing: the status call in take() turns exactly a 400 into its
// readable reason and passes other codes on.
HttpReply badRequest(const QString& text) { return {400, text.toUtf8()}; }

// The author's words for a call the relay gave up on: the routes' own refusals pass on as they came.
HttpReply failed(const QString& why) { return badRequest(QStringLiteral("The image server did not answer: ") + why); }

// The match is exact, so "Portrait" is refused here although sizeFor() would take it.
bool isAspect(const QString& aspect) {
  return aspect == u"square" || aspect == u"portrait" || aspect == u"landscape";
}

// The length is measured after trimming, so blanks around the text do not count. An empty value is
// returned as it is; a caller that needs one must check for it, as prepare() does.
QString choice(const CallContext& ctx, const char* key, qsizetype most) {
  const QString value = ctx.text(key).trimmed();
  if (value.size() > most) {
    throw CallError::badRequest(QStringLiteral("%1 can be at most %2 characters long").arg(QLatin1String(key)).arg(most));
  }
  return value;
}

// Blank text counts as not given and yields nullopt, before its length is looked at.
std::optional<QString> optChoice(const CallContext& ctx, const char* key) {
  const std::optional<QString> value = ctx.optText(key);
  if (!value || value->trimmed().isEmpty()) return std::nullopt;
  // The length here is that of the untrimmed text: 299 letters with two trailing spaces make 301
  // and are refused.
  if (value->size() > kMostChoice) {
    throw CallError::badRequest(QStringLiteral("%1 can be at most %2 characters long").arg(QLatin1String(key)).arg(kMostChoice));
  }
  return value->trimmed();
}

// A null value means no ids and gives an empty list. One bad entry refuses the whole request,
// rather than dropping a reference without telling the author.
std::vector<QString> idList(const CallContext& ctx, const char* key) {
  std::vector<QString> out;
  const Json& list = ctx.value(key);
  if (list.is_null()) return out;
  if (!list.is_array()) throw CallError::badRequest(QStringLiteral("%1 must be a list of ids").arg(QLatin1String(key)));
  for (const Json& id : list) {
    if (!id.is_string()) throw CallError::badRequest(QStringLiteral("%1 must be a list of ids").arg(QLatin1String(key)));
    const QString text = jsonToQString(id.get<std::string>());
    // Parsing is only a check: the id goes on in the spelling the request used, in its original
    // order and with any duplicates.
    Uuid parsed;
    if (!Uuid::tryParse(text, parsed)) throw CallError::badRequest(QStringLiteral("%1 must be a list of ids").arg(QLatin1String(key)));
    out.push_back(text);
  }
  return out;
}

// A record the request names as a reference: one of the same project the caller may read.
StoredRecord referenceOf(const CallContext& ctx, const QString& kind, const QString& id, const QString& projectId) {
  // Read access alone is not enough: an author may be able to read records of several projects, so
  // the project is compared as well. Without that, one project's sheets could end up in another
  // project's prompts.
  const StoredRecord row = Access::requireRecord(ctx, kind, id, Need::read);
  if (row.project != projectId) throw CallError::badRequest(QStringLiteral("A reference is of another project"));
  return row;
}

// Leaves out the whole line, label included, when the field is unset or blank, so the model gets
// no label without content.
void addLine(QStringList& lines, const QString& label, const std::optional<QString>& value) {
  if (value && !value->trimmed().isEmpty()) lines << label + value->trimmed();
}

// The scene as the author wrote it, then what the chosen character sheets and style bibles say.
QString illustrationPrompt(const CallContext& ctx, const QString& projectId, const QString& scene) {
  // The result is one line per fact. The scene "A harbour at dawn" with a sheet "Mara" that has
  // the notes "tall" and the trait hair = red gives: A harbour at dawn / Character "Mara": / -
  // notes: tall / - traits: hair: red.
  QStringList lines{scene};
  for (const QString& id : idList(ctx, "characterSheetIds")) {
    const auto sheet = decode<CharacterSheet>(referenceOf(ctx, QStringLiteral("CharacterSheet"), id, projectId));
    QStringList traits;
    for (const VisualTrait& trait : sheet.traits.value_or(std::vector<VisualTrait>{})) {
      traits << (trait.key + QStringLiteral(": ") + trait.value);
    }
    lines << QStringLiteral("Character \"%1\":").arg(sheet.name);
    addLine(lines, QStringLiteral("- notes: "), sheet.notes);
    if (!traits.isEmpty()) lines << QStringLiteral("- traits: ") + traits.join(QStringLiteral("; "));
    addLine(lines, QStringLiteral("- colours: "), sheet.paletteColors);
    addLine(lines, QStringLiteral("- "), sheet.promptFragments);
  }
  for (const QString& id : idList(ctx, "styleBibleIds")) {
    const auto bible = decode<StyleBible>(referenceOf(ctx, QStringLiteral("StyleBible"), id, projectId));
    lines << QStringLiteral("Style \"%1\":").arg(bible.name);
    addLine(lines, QStringLiteral("- art style: "), bible.artStyle);
    addLine(lines, QStringLiteral("- mood: "), bible.mood);
    addLine(lines, QStringLiteral("- colours: "), bible.paletteColors);
    addLine(lines, QStringLiteral("- notes: "), bible.notes);
    addLine(lines, QStringLiteral("- "), bible.promptFragments);
  }
  return lines.join(u'\n');
}

// The checked request: the prompt and size for the image model and how many pictures to ask for.
Json prepare(CallContext& ctx) {
  // "call" is the method the studio asked for; "method" itself was overwritten with "prepare" by
  // take(), so the router finds this handler.
  const QString call = ctx.text("call");
  Json out = Json::object();
  if (call == u"generateCoverArt") {
    // A cover belongs to no project, so the caller is looked up here instead of through the
    // project check further down.
    ctx.me();
    // coverPrompt() puts all five into its sentence without checking them, so a blank one would
    // leave a gap in the prompt.
    for (const char* key : {"genre", "mood", "artStyle", "colorPalette", "imageSize"}) {
      if (choice(ctx, key, kMostChoice).isEmpty()) throw CallError::badRequest(QStringLiteral("%1 must be chosen").arg(QLatin1String(key)));
    }
    // These three results are dropped: the calls only enforce the length limits, and coverPrompt()
    // reads the same arguments again.
    choice(ctx, "mainSubject", kMostSubject);
    optChoice(ctx, "bookTitle");
    optChoice(ctx, "penName");
    out["prompt"] = ImageRelay::coverPrompt(ctx.args).toStdString();
    out["size"] = ImageRelay::sizeFor(ctx.text("imageSize")).toStdString();
    out["count"] = 1;
    return out;
  }
  const QString projectId = ctx.uuid("projectId");
  // Needed before any model is asked: the pictures will be written to this project, so reading
  // rights are not enough even for a variant.
  Access::requireProject(ctx, projectId, Need::write);
  if (call == u"generate") {
    const QString scene = ctx.text("prompt").trimmed();
    if (scene.isEmpty()) throw CallError::badRequest(QStringLiteral("Describe the scene first."));
    if (scene.size() > kMostPrompt) {
      throw CallError::badRequest(QStringLiteral("A scene prompt can be at most %1 characters long").arg(kMostPrompt));
    }
    const QString aspect = ctx.text("aspectRatio");
    if (!isAspect(aspect)) throw CallError::badRequest(QStringLiteral("aspectRatio must be square, portrait or landscape"));
    const qint64 count = ctx.integerIn("count", 1, kMostCandidates);
    QStringList references;
    // Each reference is checked, but only its id travels on, to be recorded with the pictures.
    // generate() sends the model text alone, so the referenced pictures do not influence the
    // result.
    for (const QString& id : idList(ctx, "referenceAssetIds")) {
      referenceOf(ctx, QStringLiteral("IllustrationAsset"), id, projectId);
      references << id;
    }
    out["prompt"] = illustrationPrompt(ctx, projectId, scene).toStdString();
    // The scene is kept apart from the full prompt because keep() stores them in different places:
    // the request log gets the author's own words, each asset's provenance the text the model was
    // sent.
    out["scene"] = scene.toStdString();
    out["aspectRatio"] = aspect.toStdString();
    out["size"] = ImageRelay::sizeFor(aspect).toStdString();
    out["count"] = count;
    // The ids are joined with commas into one string. Null stands for none; textOf() reads it as
    // empty in keep(), which then leaves the field unset.
    out["referenceAssetIds"] = references.isEmpty() ? Json() : Json(references.join(u',').toStdString());
    return out;
  }
  if (call == u"variant") {
    const auto asset = decode<IllustrationAsset>(
        referenceOf(ctx, QStringLiteral("IllustrationAsset"), ctx.uuid("assetId"), projectId));
    // The variant is built from the prompt stored when the picture was made, and an asset without
    // provenance has none.
    if (!asset.provenance) throw CallError::badRequest(QStringLiteral("Only a generated illustration has variants"));
    // A stored sizeKind outside the three known aspects falls back to square instead of failing.
    const QString aspect = isAspect(asset.provenance->sizeKind) ? asset.provenance->sizeKind : QStringLiteral("square");
    // Starts from the stored prompt, which already holds the character and style lines. Later
    // edits to those sheets therefore do not change what a variant is asked for.
    out["prompt"] = (asset.provenance->prompt +
                     QStringLiteral("\nA new variation of this picture: the same subject and style, another composition."))
                        .toStdString();
    out["scene"] = asset.provenance->prompt.toStdString();
    out["aspectRatio"] = aspect.toStdString();
    out["size"] = ImageRelay::sizeFor(aspect).toStdString();
    out["count"] = 1;
    // keep() copies this into the new asset's provenance, which links the variant to the picture
    // it came from.
    out["parentAssetId"] = asset.id.toString().toStdString();
    if (asset.provenance->referenceAssetIds) out["referenceAssetIds"] = asset.provenance->referenceAssetIds->toStdString();
    return out;
  }
  throw CallError::badRequest(QStringLiteral("Unknown image request"));
}

QByteArray pictureBytes(const QString& base64) {
  // The abort option makes a stray character an error; by default Qt skips it and would return
  // damaged bytes. Characters outside Latin-1 become question marks in toLatin1(), which are not
  // base64 either and fail the same way.
  const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) {
    throw CallError::badRequest(QStringLiteral("The image server's answer could not be read"));
  }
  return decoded.decoded;
}

// A picture of the image model's answer, decoded and checked as every upload is.
QByteArray checkedPicture(const CallContext& ctx, const Json& picture) {
  if (!picture.is_string()) throw CallError::badRequest(QStringLiteral("The image server's answer could not be read"));
  const QByteArray bytes = pictureBytes(jsonToQString(picture.get<std::string>()));
  try {
    // The refusal is replaced by one that names the image server, since the author uploaded
    // nothing. Only CallError is caught; another exception passes through.
    ctx.uploads.checkPicture(bytes);
  } catch (const CallError&) {
    throw CallError::badRequest(QStringLiteral("The image server sent a picture that is too large or cannot be read"));
  }
  return bytes;
}

// Asks the reader for the dimensions instead of decoding the picture into an image. The buffer is
// declared before the reader that points to it and outlives it. A picture whose size cannot be
// told gives an invalid QSize of -1 by -1.
QSize sizeOfPicture(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).size();
}

// Lets the author's covers beyond the newest ImageRelay::kCoverArtHistoryKept go. Only their ids are
// read: each entry holds a whole picture.
void dropOldCovers(Store& store, const QString& author) {
  // Ascending sort means newest first, because keep() stores covers under negated times.
  const QString kind = kindOf<CoverArtGeneratorHistory>();
  QSqlQuery rows = store.run(QStringLiteral("SELECT id FROM records WHERE kind = ? AND owner = ? ORDER BY sort, seq"),
                             {kind, author});
  QStringList older;
  for (int n = 0; rows.next(); ++n) {
    // Rows are counted from 0, so with a limit of 10, rows 0 to 9 stay and the eleventh (n = 10)
    // is the first to go.
    if (n >= ImageRelay::kCoverArtHistoryKept) older << rows.value(0).toString();
  }
  // The ids are gathered and the query finished before the first removal, so no open result set
  // runs over rows that are being deleted.
  rows.finish();
  for (const QString& id : older) store.remove(kind, id);
}

// Keeps what the image model made: a cover in the author's history, illustrations as draft assets of
// the project with how they were made, and a log entry of the request.
Json keep(CallContext& ctx) {
  const QString call = ctx.text("call");
  const Json& request = ctx.object("request");
  const Json& prepared = ctx.object("prepared");
  const Json& pictures = ctx.value("pictures");
  // An empty list is refused here, which also makes pictures.front() valid in the cover branch.
  if (!pictures.is_array() || pictures.empty()) throw CallError::badRequest(QStringLiteral("The image server sent no picture"));
  const QString provider = ctx.text("provider");
  const QString model = ctx.text("model");
  const QString prompt = textOf(prepared, "prompt");
  const Timestamp now = serverNow();
  const QString me = ctx.me().profileId;
  if (call == u"generateCoverArt") {
    // prepare() asks for one cover, so only the first picture is used. It is checked before
    // anything is stored, so an unreadable one leaves the history as it was.
    const QByteArray bytes = checkedPicture(ctx, pictures.front());
    CoverArtGeneratorHistory entry;
    entry.authorId = Uuid::parse(me);
    entry.genre = textOf(request, "genre").trimmed();
    entry.mood = textOf(request, "mood").trimmed();
    entry.artStyle = textOf(request, "artStyle").trimmed();
    entry.colorPalette = textOf(request, "colorPalette").trimmed();
    entry.imageSize = textOf(request, "imageSize").trimmed();
    const auto optional = [&](const char* key) -> std::optional<QString> {
      const QString value = textOf(request, key).trimmed();
      return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    };
    entry.mainSubject = optional("mainSubject");
    entry.bookTitle = optional("bookTitle");
    entry.penName = optional("penName");
    // Anything but the boolean true counts as a front cover, the same reading coverPrompt() used
    // for the prompt.
    const auto back = request.find("isBackCover");
    entry.isBackCover = back != request.end() && back->is_boolean() && back->get<bool>();
    entry.prompt = prompt;
    entry.imageBase64 = QString::fromLatin1(bytes.toBase64());
    entry.createdAt = now;
    // Newest first (before every kept entry, one made in the same millisecond too), and no more than
    // the history keeps.
    qint64 sort = -now.millis();
    // MIN over no rows still returns one row, holding NULL. The null check below is therefore what
    // recognises an author's first cover; toLongLong() alone would read it as 0.
    const auto first = ctx.store.firstRow(QStringLiteral("SELECT MIN(sort) FROM records WHERE kind = ? AND owner = ?"),
                                          {kindOf<CoverArtGeneratorHistory>(), me});
    // A cover made at 1000 ms starts with -1000; if the smallest kept value is -1000 too, it gets
    // -1001 and still comes first. The same holds after the clock steps back: at 900 ms, the
    // smaller of -900 and -1001 is -1001.
    if (first && !first->empty() && !first->front().isNull()) sort = std::min(sort, first->front().toLongLong() - 1);
    ctx.store.put(storedOf(entry, me, QString(), me, sort));
    // Runs after the put, so the new cover counts towards the limit; having the smallest sort
    // value, it is the last one that could be dropped.
    dropOldCovers(ctx.store, me);
    Json answer = Json::object();
    answer["imageBase64"] = entry.imageBase64.toStdString();
    answer["prompt"] = prompt.toStdString();
    // The object is written out as text and returned as a JSON string, so the receiver has to
    // parse twice to reach imageBase64.
    return Json(dumpJson(answer).toStdString());
  }
  const QString projectId = textOf(request, "projectId");
  // prepare() checked this already, but this is a separate call, made after the model has
  // answered, and the author's rights may have changed in between.
  Access::requireProject(ctx, projectId, Need::write);
  IllustrationGenerationHistory log;
  log.projectId = Uuid::parse(projectId);
  log.authorId = Uuid::parse(me);
  log.prompt = textOf(prepared, "scene");
  log.aspectRatio = textOf(prepared, "aspectRatio");
  // The number asked for, not the number received: picturesOf() accepts an answer with fewer
  // pictures.
  log.requestedCount = prepared.value("count", qint64(1));
  log.provider = provider;
  log.model = model;
  log.totalCostEstimateUsd = 0.0;
  log.createdAt = now;
  IllustrationGenerationResult result{log.id, {}, 0.0, false};
  int index = 0;
  for (const Json& picture : pictures) {
    const QByteArray bytes = checkedPicture(ctx, picture);
    const QString name = ctx.uploads.store(bytes, QString());
    const QSize size = sizeOfPicture(bytes);
    IllustrationAsset asset;
    asset.projectId = log.projectId;
    asset.storagePath = ctx.uploadsUrl + name;
    // The index starts at 1 and the extension is whatever follows the last dot of the stored name,
    // so the second picture of a request made at 1700000000000 is called
    // generated_1700000000000_2.png when it was stored as a PNG.
    asset.originalFileName = QStringLiteral("generated_%1_%2.%3").arg(now.millis()).arg(++index).arg(name.section(u'.', -1));
    asset.mimeType = QString::fromLatin1(Uploads::mediaTypeOf(name));
    asset.byteSize = bytes.size();
    asset.pixelWidth = size.width();
    asset.pixelHeight = size.height();
    // Draft marks a candidate: approveAsset moves it to approved, and rejectAsset removes assets
    // in this state only.
    asset.status = QStringLiteral("draft");
    asset.createdAt = now;
    IllustrationProvenance provenance;
    provenance.assetId = asset.id;
    provenance.provider = provider;
    provenance.model = model;
    // A later variant request reads this prompt and the sizeKind below back from the asset, so
    // both must describe what the model was really asked for.
    provenance.prompt = prompt;
    provenance.sizeKind = log.aspectRatio;
    provenance.costEstimateUsd = 0.0;
    provenance.moderationVerdict = QStringLiteral("not_checked");
    if (const QString parent = textOf(prepared, "parentAssetId"); !parent.isEmpty()) provenance.parentAssetId = Uuid::parse(parent);
    if (const QString refs = textOf(prepared, "referenceAssetIds"); !refs.isEmpty()) provenance.referenceAssetIds = refs;
    provenance.createdAt = now;
    asset.provenance = std::move(provenance);
    // All pictures of one request share this sort value, and it grows with time; covers use
    // negated times instead.
    ctx.store.put(storedOf(asset, projectId, projectId, me, now.millis()));
    ctx.changed(projectId, QStringLiteral("illustrationAsset"), asset.id.toString());
    // The move has to come last, since the lines above still read the asset's id and contents.
    result.assets.push_back(std::move(asset));
  }
  // Written after the loop, so a request with a picture that fails its check gets no log entry.
  ctx.store.put(storedOf(log, projectId, projectId, me, now.millis()));
  return toJson(result);
}

// Approving and rejecting both change the project, so both go through this write check.
StoredRecord assetOf(CallContext& ctx) {
  return Access::requireRecord(ctx, QStringLiteral("IllustrationAsset"), ctx.uuid("assetId"), Need::write);
}

}  // namespace
}  // namespace image_relay

QString ImageRelay::unavailableText() { return QStringLiteral("Image generation is not available on this server"); }

ImageRelay::ImageRelay(ImageOptions options, AiRelay& text, Call call, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_text(text), m_call(std::move(call)) {}

bool ImageRelay::serves(const QString& endpoint, const QString& method) {
  using namespace image_relay;
  if (endpoint == kIllustration) return method == u"generate" || method == u"variant" || method == kStatus;
  return endpoint == kCoverArt && method == u"generateCoverArt";
}

// Anything but portrait or landscape, in any letter case, becomes a square. That includes cover
// formats, which prepare() checks only for length and presence.
QString ImageRelay::sizeFor(const QString& aspect) {
  const QString a = aspect.toLower();
  if (a == u"portrait") return QStringLiteral("1024x1536");
  if (a == u"landscape") return QStringLiteral("1536x1024");
  return QStringLiteral("1024x1024");
}

// Fantasy, Dark, Oil Painting, Blue and Portrait give "A book cover for a Fantasy book: dark mood,
// oil painting style, blue colour palette, portrait format", then the closing sentence. The genre
// keeps its capitals; the other four are lower-cased.
QString ImageRelay::coverPrompt(const Json& args) {
  using namespace image_relay;
  const bool back = args.contains("isBackCover") && args["isBackCover"].is_boolean() && args["isBackCover"].get<bool>();
  const QString format = textOf(args, "imageSize").trimmed().toLower();
  QString prompt = back ? QStringLiteral("The back cover of a %1 book, matching its front cover: ")
                        : QStringLiteral("A book cover for a %1 book: ");
  // The genre is filled in before the next part is added, because that part numbers its own
  // placeholders from %1 again.
  prompt = prompt.arg(textOf(args, "genre").trimmed());
  // The four values go into one arg() call, which replaces all markers in a single pass; chained
  // calls would also replace a "%2" that an author typed into the mood.
  prompt += QStringLiteral("%1 mood, %2 style, %3 colour palette, %4 format")
                .arg(textOf(args, "mood").trimmed().toLower(), textOf(args, "artStyle").trimmed().toLower(),
                     textOf(args, "colorPalette").trimmed().toLower(), format);
  const QString subject = textOf(args, "mainSubject").trimmed();
  if (!subject.isEmpty()) prompt += QStringLiteral(". Subject: ") + subject;
  const QString title = textOf(args, "bookTitle").trimmed();
  if (!title.isEmpty()) {
    prompt += QStringLiteral(". The book is called \"%1\"").arg(title);
    // The pen name is used only together with a title, as it continues that sentence.
    const QString pen = textOf(args, "penName").trimmed();
    if (!pen.isEmpty()) prompt += QStringLiteral(", by %1").arg(pen);
  }
  prompt += back ? QStringLiteral(". A calm, uncluttered composition that leaves room for the blurb; no lettering.")
                 : QStringLiteral(". A striking composition that leaves room for the title; no lettering.");
  return prompt;
}

// Expects an object like {"data": [{"b64_json": "..."}]}. The exception texts are written to
// follow "The image server did not answer: ", which failed() puts before them in generate().
std::vector<QString> ImageRelay::picturesOf(const QByteArray& answer, int most) {
  using namespace image_relay;
  Json json;
  try {
    json = parseJson(answer);
  } catch (const std::exception&) {
    throw std::runtime_error("its answer is not JSON");
  }
  const auto data = json.is_object() ? json.find("data") : json.end();
  // The object test comes first again because for other JSON the iterator is only a placeholder
  // and must not be dereferenced.
  if (!json.is_object() || data == json.end() || !data->is_array()) throw std::runtime_error("its answer holds no pictures");
  std::vector<QString> out;
  for (const Json& item : *data) {
    // Stops before looking at the next item, so surplus pictures are ignored even when they are
    // malformed.
    if (int(out.size()) >= most) break;
    const QString base64 = item.is_object() ? textOf(item, "b64_json") : QString();
    if (base64.isEmpty()) throw std::runtime_error("its answer holds a picture without its data (b64_json)");
    out.push_back(base64);
  }
  if (out.empty()) throw std::runtime_error("its answer holds no pictures");
  return out;
}

// False means the request is not for this class, and `answer` is then untouched for the caller to
// use. Once true is returned, `answer` has been moved from and the reply comes through the chain
// started here.
bool ImageRelay::take(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                      std::function<void(HttpReply)>& answer, QObject* connection) {
  using namespace image_relay;
  if (endpoint != kIllustration && endpoint != kCoverArt) return false;
  Json args;
  try {
    args = parseJson(body);
  } catch (const std::exception&) {
    return false;
  }
  if (!args.is_object()) return false;
  const QString method = textOf(args, "method");
  if (!serves(endpoint, method)) return false;
  const bool cover = endpoint == kCoverArt;
  // Illustrations name no platform: they use the server's image model. A cover uses the platform the
  // studio names, or the author's choice for the tool when it names none.
  std::optional<Json> platform;
  // Null and unset differ: null asks for the server's own model, while an unset platform lets the
  // look-up use the author's choice for the tool.
  if (!cover) platform = Json();
  else if (const auto it = args.find("platform"); it != args.end()) platform = *it;
  const QString toolKey = cover ? QStringLiteral("cover_art") : QStringLiteral("illustration");
  if (method == kStatus) {
    // Null when pictures can be made with the platform named (none: the server's own model), else why not;
    // only a missing sign-in stays a failure.
    const auto named = args.find("platform");
    // A platform left out becomes null here, not unset, so the status describes the server's own
    // model.
    platform = named != args.end() ? *named : Json();
    targetThen(toolKey, platform, authorization,
               [answer = std::move(answer)](HttpReply reply) {
                 // On a server with no image model, targetThen() answers 400 with
                 // unavailableText(); the studio then gets a 200 with that sentence as a JSON
                 // string. Other codes pass unchanged.
                 if (reply.status != 400) return answer(std::move(reply));
                 answer({200, dumpJson(Json(reply.body.toStdString()))});
               },
               [](Target, std::function<void(HttpReply)> done) { done({200, "null"}); });
    return true;
  }
  const QPointer<QObject> asker(connection);
  // The pointer becomes null when the connection closes, and is null from the start when none was
  // given. This flag keeps the two cases apart.
  const bool watched = connection != nullptr;
  targetThen(toolKey, platform, authorization, std::move(answer),
             [this, args = std::move(args), method, authorization, asker, watched](Target target,
                                                                                  std::function<void(HttpReply)> done) mutable {
               // Works on a copy, since the untouched arguments are needed later as keepAsk's
               // "request". A request with the method "generate" becomes method "prepare" with
               // call "generate"; a "call" sent by the client is overwritten.
               Json ask = args;
               ask["method"] = "prepare";
               ask["call"] = method.toStdString();
               m_call(kInternalEndpoint, dumpJson(ask), authorization,
                      [this, target = std::move(target), args = std::move(args), method, authorization, asker,
                       watched, done = std::move(done)](HttpReply reply) mutable {
                        // A refusal from prepare() reaches the author as it is, and no model is
                        // asked.
                        if (reply.status != 200) return done(std::move(reply));
                        Json prepared;
                        try {
                          prepared = parseJson(reply.body);
                        } catch (const std::exception&) {
                          return done({500, {}});
                        }
                        Json keepAsk = Json::object();
                        keepAsk["method"] = "keep";
                        keepAsk["call"] = method.toStdString();
                        keepAsk["request"] = std::move(args);
                        keepAsk["prepared"] = std::move(prepared);
                        generate(std::move(target), std::move(keepAsk), authorization, asker, watched,
                                 std::move(done));
                      });
             });
  return true;
}

// Either `answer` is called with a refusal, or it is handed on to `then` together with the target,
// which from there on owes the reply.
void ImageRelay::targetThen(const QString& toolKey, std::optional<Json> platform, const QByteArray& authorization,
                            std::function<void(HttpReply)> answer,
                            std::function<void(Target, std::function<void(HttpReply)>)> then) {
  using namespace image_relay;
  // The same look-up as the text calls: the author's model server for the platform named (or chosen for
  // the tool).
  m_text.lookUp(toolKey, std::move(platform), authorization, std::move(answer),
         [this, then = std::move(then)](Json found, std::function<void(HttpReply)> answer) mutable {
           Target target;
           // A base URL in the result means the author's own model server; otherwise the server's
           // configured image model is used, if there is one.
           if (found.is_object() && found.contains("baseUrl")) {
             return m_text.ownServerThen(found, QStringLiteral("/v1/images/generations"), std::move(answer),
                                         std::move(then));
           }
           if (!configured()) return answer(badRequest(unavailableText()));
           target.url = m_options.endpoint;
           // The configured endpoint may be a base address or the full route. A path of "/v1/"
           // loses its slash and becomes "/v1/images/generations"; one that already ends in the
           // route is left alone.
           if (!target.url.path().endsWith(QStringLiteral("/images/generations"))) {
             QString path = target.url.path();
             while (path.endsWith(u'/')) path.chop(1);
             target.url.setPath(path + QStringLiteral("/images/generations"));
           }
           target.model = m_options.model;
           target.apiKey = m_options.apiKey;
           target.provider = QStringLiteral("server");
           then(std::move(target), std::move(answer));
         });
}

void ImageRelay::generate(Target target, Json keepAsk, const QByteArray& authorization, QPointer<QObject> connection,
                          bool watched, std::function<void(HttpReply)> answer) {
  using namespace image_relay;
  // This refers into keepAsk, so it must be read before keepAsk gains new keys and is moved into
  // the callback below.
  const Json& prepared = keepAsk["prepared"];
  const int count = int(std::clamp<qint64>(prepared.value("count", qint64(1)), 1, kMostCandidates));
  QNetworkRequest request(target.url);
  AiRelay::aim(request, target.hostHeader, target.peerName);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  if (!target.apiKey.isEmpty()) request.setRawHeader("Authorization", "Bearer " + target.apiKey.toUtf8());
  Json body = Json::object();
  // Without a configured model the field is left out, so the choice is the model server's; the
  // record then says "default".
  if (!target.model.isEmpty()) body["model"] = target.model.toStdString();
  body["prompt"] = prepared.value("prompt", std::string());
  body["n"] = count;
  body["size"] = prepared.value("size", std::string("1024x1024"));
  // Asks for the picture data inside the answer, the only form picturesOf() reads; an answer with
  // links instead would be refused.
  body["response_format"] = "b64_json";
  keepAsk["provider"] = target.provider.toStdString();
  keepAsk["model"] = target.model.isEmpty() ? std::string("default") : target.model.toStdString();
  m_text.fetch(std::move(request), dumpJson(body), m_options.answerTimeoutMs, m_options.mostAnswerBytes,
               std::move(connection), watched,
               [this, count, keepAsk = std::move(keepAsk), authorization, answer = std::move(answer)](
                   int, QByteArray reply, QString failure) mutable {
                 // The failure text alone decides whether the fetch worked; the callback's first
                 // argument is not used.
                 if (!failure.isEmpty()) return answer(failed(failure));
                 std::vector<QString> pictures;
                 try {
                   pictures = picturesOf(reply, count);
                 } catch (const std::runtime_error& e) {
                   return answer(failed(QString::fromUtf8(e.what())));
                 }
                 // Frees the raw answer before the same base64 is copied into the list and once
                 // more into the dumped request, as a picture can be many megabytes.
                 reply.clear();
                 Json list = Json::array();
                 for (const QString& p : pictures) list.push_back(p.toStdString());
                 keepAsk["pictures"] = std::move(list);
                 // keep()'s reply goes straight to the waiting author, so what it returns or
                 // refuses is the final answer of the whole request.
                 m_call(kInternalEndpoint, dumpJson(keepAsk), authorization, std::move(answer));
               });
}

void installImageRoutes(Router& r) {
  using namespace image_relay;
  // prepare() only reads the store, while keep() writes to it, hence the two kinds of
  // registration.
  r.reads(ImageRelay::kInternalEndpoint, QStringLiteral("prepare"), prepare);
  r.on(ImageRelay::kInternalEndpoint, QStringLiteral("keep"), keep);

  r.on(kIllustration, QStringLiteral("approveAsset"), [](CallContext& ctx) {
    const StoredRecord row = assetOf(ctx);
    IllustrationAsset asset = decode<IllustrationAsset>(row);
    // Approving twice does no harm: the second call writes nothing, announces no change and
    // returns the asset as it stands.
    if (asset.status != u"approved") {
      asset.status = QStringLiteral("approved");
      asset.updatedAt = serverNow();
      rewrite(ctx.store, row, asset);
      ctx.changed(row.project, QStringLiteral("illustrationAsset"), row.id);
    }
    return toJson(asset);
  });

  r.on(kIllustration, QStringLiteral("rejectAsset"), [](CallContext& ctx) {
    const StoredRecord row = assetOf(ctx);
    const IllustrationAsset asset = decode<IllustrationAsset>(row);
    // A picture the author approved or uploaded may be on a page: only a candidate goes.
    if (asset.status != u"draft") throw CallError::badRequest(QStringLiteral("Only a generated candidate can be rejected"));
    // The row's project and id are still used after the removal; they come from the copy read at
    // the start.
    ctx.store.remove(row.kind, row.id);
    ctx.changed(row.project, QStringLiteral("illustrationAsset"), row.id);
    return Json();
  });
}

}  // namespace qv::server
