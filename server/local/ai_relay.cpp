/*
 * Relays the studio's AI calls to a model server and checks authors' keys by listing the models
 * they open. take() decides whether a call belongs here; prompts are then built, m_call looks up
 * which server, model and key to use, and fetch() carries the request. The steps are chained by
 * callbacks, with the answer function moved along until one step uses it up. What the model writes
 * is cleaned or parsed into the form the studio shows. A manuscript is critiqued part by part
 * under one shared Analysis object, and the reports are merged in rounds until one is left.
 */
#include "server/local/ai_relay.h"

#include "server/local/manuscript_analysis.h"
#include "server/local/pinned_address.h"

#include "platform/json/json.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <memory>

namespace qv::server {

namespace ai_relay {
namespace {

// Gives an empty string for a missing key, a null or any other value that is not a string, so
// callers can test for emptiness without checking types first. Callers that must tell "absent"
// from "wrong type", such as editorAnswer, look at the JSON themselves.
QString textOf(const Json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? jsonToQString(it->get<std::string>()) : QString();
}

Json message(const char* role, const QString& content) {
  Json m = Json::object();
  m["role"] = role;
  m["content"] = content.toStdString();
  return m;
}

// The body is a JSON string, quotes and escapes included, even when the text is itself JSON: an
// editor result or a book report goes out as an object written inside a string, so the studio has
// to decode twice.
HttpReply textReply(const QString& text) { return {200, dumpJson(Json(text.toStdString()))}; }

// Unlike textReply, the body is the plain UTF-8 message and not JSON.
HttpReply badRequest(const QString& text) { return {400, text.toUtf8()}; }

// The AI text calls: their tool (under which the author's choice of platform is stored) and what their
// refusal names.
struct AiCall {
  const char* endpoint;
  const char* method;
  const char* toolKey;
  const char* what;
};

// A row must agree with a branch of messagesFor: askModel answers 500 when one of the two knows a
// call and the other does not. toolKey and what are read from here by askModel only; analyze()
// passes its own copies of the last row's values, so a change to that row has to be made there
// too.
const AiCall kAiCalls[] = {
    {"aiGenerate", "generate", "ai_generate", "AI writing"},
    {"aiEditor", "analyzeText", "ai_editor", "The AI editor"},
    {"aiChat", "chat", "ai_chat", "AI chat"},
    {"nameGenerator", "generateNames", "name_generator", "The name generator"},
    // The manuscript analysis runs on the AI editor's choice of platform.
    {"manuscriptAnalysis", "analyzeBook", "ai_editor", "Manuscript analysis"},
};

// A hosted platform takes this many parts of a book's critique at once.
constexpr int kHostedAtOnce = 3;

// Used in both the prompt for a part and the prompt for a merge. Because a merged critique has the
// same shape as the ones it came from, it can be fed into a further round of merging.
const QString kReportShape = QStringLiteral(
    "{\"summary\": \"three to five sentences on the book as a whole\",\n"
    " \"strengths\": [\"what works, one point each\"],\n"
    " \"concerns\": [\"what does not work yet, one point each\"],\n"
    " \"sections\": [{\"title\": \"Structure|Pacing|Character|Dialogue|Prose\", \"assessment\": \"a short paragraph\"}],\n"
    " \"nextSteps\": [\"a concrete revision to make\"]}");

// Both names must match, with case. mayTake() compares the endpoint alone, so it can let through a
// call for which this gives null.
const AiCall* aiCallOf(const QString& endpoint, const QString& method) {
  for (const AiCall& c : kAiCalls) {
    if (endpoint == QLatin1String(c.endpoint) && method == QLatin1String(c.method)) return &c;
  }
  return nullptr;
}

// The same words are spelled out in the editor prompt of messagesFor. A word added to the prompt
// but not here would be replaced by the fallback in editorAnswer.
const char* const kSuggestionTypes[] = {"clarity", "pacing", "dialogue", "style", "grammar", "show_vs_tell"};
const char* const kSeverities[] = {"minor", "moderate", "significant"};

// The value when it is one of `allowed`, else the fallback the studio uses for it.
template <std::size_t N>
QString knownOr(const Json& object, const char* key, const char* const (&allowed)[N], const char* fallback) {
  // Case and surrounding blanks are forgiven: " Pacing " becomes "pacing". A missing value or an
  // unknown one such as "tone" gives the fallback, so a suggestion is not lost over its label.
  const QString value = textOf(object, key).trimmed().toLower();
  for (const char* a : allowed) {
    if (value == QLatin1String(a)) return value;
  }
  return QString::fromLatin1(fallback);
}

// A model server's address as the studio's local model client reads it: trailing slashes and a last "/v1"
// are the same server.
QUrl chatUrlOf(const QString& baseUrl, const QString& path) {
  QString base = baseUrl.trimmed();
  while (base.endsWith(u'/')) base.chop(1);
  if (base.endsWith(QStringLiteral("/v1"))) base.chop(3);
  return QUrl(base + path);
}

// A key travels only encrypted, or to this computer.
bool keepsKeyPrivate(const QUrl& url) {
  // Judged by the address as written, without looking the name up: plain http passes for the name
  // "localhost" and for loopback literals such as 127.0.0.1. Another host name does not parse as
  // an address, so it counts as another computer even if it leads back to this one.
  if (url.scheme() == u"https") return true;
  const QString host = url.host();
  return host == u"localhost" || QHostAddress(host).isLoopback();
}

const QString kKeyOverPlainHttp = QStringLiteral(
    "The API key is not sent over plain http:// to another computer: use an https:// address, or leave the key empty");

// A hosted platform's address with a path added: "https://host/v1" and "/models" give "https://host/v1/models".
QUrl hostedUrlOf(const QUrl& base, const QString& path) {
  // Unlike chatUrlOf, this keeps the whole base path, since a hosted platform's path may be more
  // than "/v1". The paths passed in therefore carry no "/v1" of their own.
  QUrl url = base;
  QString at = url.path();
  while (at.endsWith(u'/')) at.chop(1);
  url.setPath(at + path);
  return url;
}

QString hostedRefusal(const QString& label) {
  return QStringLiteral("This server does not use %1 keys: its AI tools use your local model connections or the "
                        "server's own model")
      .arg(label);
}

// Where the request goes once its host is known to be allowed.
void useAddress(QNetworkRequest& request, const QByteArray& hostHeader, const QString& peerName) {
  // The host header and peer name belong to the address already in the request's URL. The three
  // come from one destinationOf() result and have to be passed on together.
  PinnedAddress{request.url(), hostHeader, peerName}.applyTo(request);
}

}  // namespace
}  // namespace ai_relay

// The names are the keys under which withTarget() and verify() look up what the routes answer as
// "hosted"; a name that is not in the options' map is refused with hostedRefusal. Each base
// address stops where "/chat/completions" or "/models" is to be added.
std::map<QString, AiOptions::HostedPlatform> AiOptions::knownHostedPlatforms() {
  return {
      {QStringLiteral("openAi"), {QUrl(QStringLiteral("https://api.openai.com/v1")), QStringLiteral("gpt-4o-mini")}},
      {QStringLiteral("anthropic"),
       {QUrl(QStringLiteral("https://api.anthropic.com/v1")), QStringLiteral("claude-3-5-haiku-latest")}},
      {QStringLiteral("googleGemini"),
       {QUrl(QStringLiteral("https://generativelanguage.googleapis.com/v1beta/openai")), QStringLiteral("gemini-2.0-flash")}},
  };
}

// The network manager is a child of the relay and is destroyed with it.
AiRelay::AiRelay(AiOptions options, Call call, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_call(std::move(call)), m_network(new QNetworkAccessManager(this)) {}

// Serves two purposes: it builds the prompt, and by giving none it tells take() that the call is
// not an AI call. An empty array is therefore not the same as none: manuscriptAnalysis gives one
// so that take() accepts the call, while its real prompts are made for each part.
std::optional<Json> AiRelay::messagesFor(const QString& endpoint, const QString& method, const Json& args) {
  using namespace ai_relay;
  Json messages = Json::array();
  if (endpoint == u"aiGenerate" && method == u"generate") {
    messages.push_back(message("system", QStringLiteral("You help an author write fiction. Answer with the new text only.")));
    // One arg() call with four texts fills the places in a single pass. With four chained calls, a
    // "%3" standing in the author's scene would be taken for a placeholder and replaced by the
    // next text.
    messages.push_back(message("user", QStringLiteral("Task: %1. Tone: %2.\nScene so far:\n%3\n\nSelected text:\n%4")
                                           .arg(textOf(args, "mode"), textOf(args, "tone"), textOf(args, "sceneText"),
                                                textOf(args, "selectedText"))));
  } else if (endpoint == u"aiEditor" && method == u"analyzeText") {
    QStringList focus;
    if (const auto it = args.find("focusAreas"); it != args.end() && it->is_array()) {
      for (const Json& f : *it) {
        if (f.is_string()) focus << jsonToQString(f.get<std::string>());
      }
    }
    const QString genre = textOf(args, "genreContext").trimmed();
    messages.push_back(message("system", QStringLiteral("You are an expert fiction editor reviewing an author's prose. "
                                                        "You answer with one JSON object and nothing else.")));
    // The excerpt is the same "text" that askModel keeps for editorAnswer, which drops a
    // suggestion whose "original" is not found in it letter for letter. The excerpt is appended
    // with + and not through arg(), so percent signs in the prose stay as they are.
    messages.push_back(message(
        "user",
        (genre.isEmpty() ? QString() : QStringLiteral("Genre and style: ") + genre + u'\n') +
            QStringLiteral("Focus on: ") +
            (focus.isEmpty() ? QStringLiteral("all aspects of the writing") : focus.join(QStringLiteral(", "))) +
            QStringLiteral(
                "\n\nReturn only this JSON object, without Markdown or any other text:\n"
                "{\"summary\": \"two or three sentences on the writing as a whole\",\n"
                " \"suggestions\": [{\"type\": \"clarity|pacing|dialogue|style|grammar|show_vs_tell\",\n"
                "   \"original\": \"a passage copied exactly from the excerpt\",\n"
                "   \"suggested\": \"the improved passage\",\n"
                "   \"explanation\": \"one sentence on why\",\n"
                "   \"severity\": \"minor|moderate|significant\"}]}\n"
                "Give five to twelve of the most useful suggestions. \"original\" must be an exact quote of the "
                "excerpt, since it is found and replaced there.\n\nExcerpt:\n") +
            textOf(args, "text")));
  } else if (endpoint == u"aiChat" && method == u"chat") {
    // With a character looked up for the call (characterNodeId), the model speaks as that character.
    const auto character = args.find("character");
    // The "character" entry is what take() has put into the arguments from the server's record.
    // Without a name the chat falls back to the general prompt, even if notes or other fields are
    // there.
    if (character != args.end() && character->is_object() && !textOf(*character, "name").trimmed().isEmpty()) {
      const QString name = textOf(*character, "name").trimmed();
      QString profile = QStringLiteral("Name: ") + name;
      if (const QString notes = textOf(*character, "notes").trimmed(); !notes.isEmpty()) profile += u'\n' + notes;
      if (const auto fields = character->find("extraFields"); fields != character->end() && fields->is_object()) {
        for (const auto& [key, value] : fields->items()) {
          // Fields that are blank or hold something other than a string are left out of the
          // profile, so the model sees no empty headings.
          const QString text = value.is_string() ? jsonToQString(value.get<std::string>()).trimmed() : QString();
          if (!text.isEmpty()) profile += u'\n' + jsonToQString(key) + QStringLiteral(": ") + text;
        }
      }
      messages.push_back(message(
          "system", QStringLiteral("You are roleplaying as %1, a character in the author's story. Stay in character: "
                                   "speak in the first person, in their voice and with what they know, and never "
                                   "mention being an AI.\n\nCharacter profile:\n%2")
                        .arg(name, profile)));
    } else {
      messages.push_back(message("system", QStringLiteral("You talk with an author about their story.")));
    }
    if (const auto it = args.find("history"); it != args.end() && it->is_array()) {
      for (const Json& m : *it) {
        if (!m.is_object()) continue;
        // A role other than "assistant" becomes "user", including "system": the history sent by
        // the studio cannot add system messages beside the one set above.
        messages.push_back(message(textOf(m, "role") == u"assistant" ? "assistant" : "user", textOf(m, "content")));
      }
    }
  } else if (endpoint == u"manuscriptAnalysis" && method == u"analyzeBook") {
    // Asked part by part: analysisPartMessages.
  } else if (endpoint == u"nameGenerator" && method == u"generateNames") {
    messages.push_back(message("system", QStringLiteral("You invent names for fiction. Answer with the entries only, one a "
                                                        "line: a name, then a short note in parentheses.")));
    messages.push_back(message("user", namePrompt(args)));
  } else {
    // No branch knows the pair of endpoint and method, which makes take() hand the call back to
    // the routes.
    return std::nullopt;
  }
  return messages;
}

// A missing count, zero, a negative number, a fraction such as 2.5 or a number sent as text all
// give 10. The prompt and the cut in namesIn both take their number from here, so the list is cut
// at the number the model was asked for.
qint64 AiRelay::namesAskedIn(const Json& args) {
  const auto count = args.find("count");
  return count != args.end() && count->is_number_integer() && count->get<qint64>() > 0 ? count->get<qint64>() : 10;
}

// Example: count 5, nameType "Character", gender "Female", genre "fantasy" and no setting begin
// the prompt with "Generate exactly 5 unique and evocative character names (female names) for a
// fantasy story." The gender is used for characters only, and "Any" counts as none.
QString AiRelay::namePrompt(const Json& args) {
  using namespace ai_relay;
  const qint64 count = namesAskedIn(args);
  const QString kind = textOf(args, "nameType").trimmed();
  const QString genre = textOf(args, "genre").trimmed();
  const QString gender = textOf(args, "gender").trimmed();
  const QString setting = textOf(args, "setting").trimmed();
  QString subject;
  if (kind.compare(u"Character", Qt::CaseInsensitive) == 0) {
    subject = QStringLiteral("character names");
    if (!gender.isEmpty() && gender.compare(u"Any", Qt::CaseInsensitive) != 0) {
      subject += QStringLiteral(" (%1 names)").arg(gender.toLower());
    }
  } else if (kind.compare(u"Place", Qt::CaseInsensitive) == 0) {
    subject = QStringLiteral("place names (cities, towns, regions, landmarks)");
  } else if (kind.compare(u"Organization", Qt::CaseInsensitive) == 0) {
    subject = QStringLiteral("organization or faction names (guilds, orders, companies, groups)");
  } else if (kind.compare(u"Title", Qt::CaseInsensitive) == 0) {
    subject = QStringLiteral("book or story titles");
  } else {
    // A kind that is not in the list is passed to the model in the author's own words: "Spell"
    // asks for "Spell names".
    subject = kind.isEmpty() ? QStringLiteral("names") : kind + QStringLiteral(" names");
  }
  // The count is filled in first and the three texts together after it, so percent signs in a
  // genre or setting are not read as placeholders. The genre brings its own trailing space and the
  // setting its leading one, which leaves no double blanks when either is empty.
  return QStringLiteral("Generate exactly %1 unique and evocative %2 for a %3story%4.\n\n"
                        "Write one entry a line: the name, then a short note of two to six words in parentheses that "
                        "hints at its character or feel, like this:\nMara Vell (quiet harbour smuggler)\n"
                        "No numbering and no other text.")
      .arg(count)
      .arg(subject, genre.isEmpty() ? QString() : genre + u' ',
           setting.isEmpty() ? QString() : QStringLiteral(" in a %1 setting").arg(setting));
}

// `index` counts from 1 here, while askPart counts its slots from 0. A book of one part is
// announced as whole, so that the model does not treat the ending as missing.
Json AiRelay::analysisPartMessages(const QString& title, const QString& part, int index, int count) {
  using namespace ai_relay;
  Json messages = Json::array();
  messages.push_back(message("system", QStringLiteral("You are an experienced developmental editor of fiction. You answer "
                                                      "with one JSON object and nothing else.")));
  // The title is filled in last: a title that contains "%2" would otherwise have the number of
  // parts written into it.
  const QString which = count > 1 ? QStringLiteral("This is part %1 of %2 of the book \"%3\", in reading order. Critique "
                                                   "this part as part of a longer book: ")
                                        .arg(index)
                                        .arg(count)
                                        .arg(title)
                                  : QStringLiteral("This is the whole book \"%1\". Critique it: ").arg(title);
  messages.push_back(message(
      "user", which +
                  QStringLiteral("its structure, pacing, characters, dialogue and prose, and what the author should revise "
                                 "next.\n\nReturn only this JSON object, without Markdown or any other text:\n") +
                  kReportShape +
                  QStringLiteral("\nGive at most eight entries in each list and refer to characters and events by name.\n\n"
                                 "Text:\n") +
                  part));
  return messages;
}

// The reports must come in reading order, since the prompt lets a later part settle a concern
// raised by an earlier one. They are sent as one JSON list, and the model is told how many there
// are.
Json AiRelay::analysisMergeMessages(const QString& title, const std::vector<Json>& reports) {
  using namespace ai_relay;
  Json list = Json::array();
  for (const Json& r : reports) list.push_back(r);
  Json messages = Json::array();
  messages.push_back(message("system", QStringLiteral("You are an experienced developmental editor of fiction. You answer "
                                                      "with one JSON object and nothing else.")));
  messages.push_back(message(
      "user", QStringLiteral("Below are critiques of %1 consecutive parts of the book \"%2\", in reading order, as a JSON "
                             "list. Merge them into one critique of all these parts together: keep what holds across "
                             "them, join repeated points, and drop what a later part resolves.\n\nReturn only this JSON "
                             "object, without Markdown or any other text:\n")
                      .arg(reports.size())
                      .arg(title) +
                  kReportShape + QStringLiteral("\nGive at most eight entries in each list.\n\nCritiques:\n") +
                  QString::fromUtf8(dumpJson(list))));
  return messages;
}

// Takes everything from the first opening brace to the last closing one, so a Markdown fence or a
// sentence around the object does no harm: "Sure: {...} Done." is read. Two objects in a row make
// one stretch that does not parse and give none, as does text without braces.
std::optional<Json> AiRelay::objectIn(const QString& modelText) {
  const qsizetype first = modelText.indexOf(u'{');
  const qsizetype last = modelText.lastIndexOf(u'}');
  if (first < 0 || last < first) return std::nullopt;
  Json doc;
  try {
    doc = parseJson(modelText.mid(first, last - first + 1).toUtf8());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!doc.is_object()) return std::nullopt;
  return doc;
}

namespace ai_relay {
namespace {

// An entry as the studio shows it: the name, then its note in parentheses ("Mara Vell (quiet smuggler)"),
// with the list marks and emphasis a model adds taken off, and a note set off by a dash put in parentheses.
QString entryOf(QString line) {
  // Emphasis is removed before the list mark is looked for, because a model may write "**1.**
  // Mara". At most three digits count as a mark, so a title that starts with a year, such as
  // "1999: A Memoir", keeps it.
  static const QRegularExpression listMark(QStringLiteral("^(?:\\(?\\d{1,3}[.):]|[-*\u2022\u2013\u2014])\\s*"));
  line.remove(QStringLiteral("**"));
  line = line.trimmed();
  line.remove(listMark);
  // The comma goes before the quotes are tested: in a line like "Mara Vell", copied from a list
  // with its comma, the last character would otherwise not be a quote. After a closing parenthesis
  // a full stop or semicolon is cut, so the entry ends in the parenthesis the next test looks for.
  if (line.endsWith(u',') || line.endsWith(QStringLiteral(").")) || line.endsWith(QStringLiteral(");"))) line.chop(1);
  if (line.size() >= 2 && line.front() == u'"' && line.back() == u'"') line = line.mid(1, line.size() - 2);
  line = line.trimmed();
  // An entry that already ends in a note is left alone, dashes within the note included. The
  // dashes searched for have a blank on both sides, so "Jean-Luc" is not split. "Mara Vell - quiet
  // smuggler" becomes "Mara Vell (quiet smuggler)"; only the first dash of the kind found is
  // replaced.
  if (!line.endsWith(u')')) {
    for (const QString& dash : {QStringLiteral(" \u2014 "), QStringLiteral(" \u2013 "), QStringLiteral(" - ")}) {
      const qsizetype at = line.indexOf(dash);
      if (at <= 0) continue;
      const QString note = line.mid(at + dash.size()).trimmed();
      if (!note.isEmpty()) line = line.left(at).trimmed() + QStringLiteral(" (") + note + u')';
      break;
    }
  }
  return line;
}

// A line around the names rather than a name: "Here are five names:", "Sure!", "Hope these help.", or
// a whole paragraph (a name with its few words of note is far shorter).
bool isChatter(const QString& entry) {
  // Expects an entry already cleaned by entryOf. A name with its note ends in a parenthesis, so
  // punctuation inside the note does not make it chatter.
  constexpr qsizetype kLongestEntry = 200;
  if (entry.size() > kLongestEntry || entry.startsWith(QStringLiteral("```")) || entry.endsWith(u':') ||
      entry.endsWith(u'!') || entry.endsWith(u'?')) {
    return true;
  }
  // Three words or more with a full stop are taken for a sentence, as in "Hope these help."; a
  // short name such as "Mara V." has two and stays.
  return entry.endsWith(u'.') && entry.split(u' ', Qt::SkipEmptyParts).size() >= 3;
}

}  // namespace
}  // namespace ai_relay

// Gives at most `count` entries in the model's order, with no upper limit when `count` is zero or
// less. The result may be shorter than asked, or empty, and the caller answers it as it is.
QStringList AiRelay::namesIn(const QString& modelText, qint64 count) {
  using namespace ai_relay;
  QStringList lines;
  // Asked for lines, a model may still answer with a JSON list of the entries.
  const qsizetype first = modelText.indexOf(u'[');
  const qsizetype last = modelText.lastIndexOf(u']');
  bool listed = false;
  if (first >= 0 && last > first) {
    try {
      const Json list = parseJson(modelText.mid(first, last - first + 1).toUtf8());
      // The bracketed stretch is used only if it is a list of nothing but strings with at least
      // one in it. A list of objects, or brackets that merely occur in a sentence, leaves `listed`
      // false and the text is split into lines instead.
      if (list.is_array() && !list.empty() &&
          std::all_of(list.begin(), list.end(), [](const Json& e) { return e.is_string(); })) {
        for (const Json& e : list) lines << jsonToQString(e.get<std::string>());
        listed = true;
      }
    } catch (const std::exception&) {
      // Not a list after all: read line by line.
    }
  }
  if (!listed) lines = modelText.split(u'\n');
  QStringList entries;
  QSet<QString> seen;
  for (const QString& line : std::as_const(lines)) {
    const QString entry = entryOf(line);
    // Duplicates are compared after cleaning, so "1. Mara" and "- Mara" count as one. Skipped
    // lines do not count towards the limit.
    if (entry.isEmpty() || isChatter(entry) || seen.contains(entry)) continue;
    seen.insert(entry);
    entries << entry;
    if (count > 0 && entries.size() >= count) break;
  }
  return entries;
}

// None means the answer as a whole is unusable and makes send() ask once more. A single bad
// suggestion does not: it is dropped and the rest is kept, so a result may have an empty list of
// suggestions.
std::optional<QString> AiRelay::editorAnswer(const QString& modelText, const QString& excerpt) {
  using namespace ai_relay;
  const std::optional<Json> object = objectIn(modelText);
  if (!object) return std::nullopt;
  const Json& doc = *object;
  const auto summary = doc.find("summary");
  const auto suggestions = doc.find("suggestions");
  const bool hasSummary = summary != doc.end() && summary->is_string();
  const bool hasSuggestions = suggestions != doc.end() && suggestions->is_array();
  // Something else under either name, or neither of them: not the object that was asked for.
  if ((summary != doc.end() && !summary->is_null() && !hasSummary) ||
      (suggestions != doc.end() && !suggestions->is_null() && !hasSuggestions) || (!hasSummary && !hasSuggestions)) {
    return std::nullopt;
  }
  Json out = Json::object();
  const QString summaryText = hasSummary ? jsonToQString(summary->get<std::string>()).trimmed() : QString();
  // A missing, null or blank summary becomes null; the key itself is there in either case.
  out["summary"] = summaryText.isEmpty() ? Json() : Json(summaryText.toStdString());
  Json kept = Json::array();
  if (hasSuggestions) {
    for (const Json& s : *suggestions) {
      if (!s.is_object()) continue;
      const QString original = textOf(s, "original");
      const QString suggested = textOf(s, "suggested");
      // What cannot be found in the excerpt cannot be applied to it.
      if (original.isEmpty() || suggested.isEmpty() || original == suggested || !excerpt.contains(original)) continue;
      Json e = Json::object();
      e["type"] = knownOr(s, "type", kSuggestionTypes, "style").toStdString();
      e["original"] = original.toStdString();
      e["suggested"] = suggested.toStdString();
      e["explanation"] = textOf(s, "explanation").trimmed().toStdString();
      e["severity"] = knownOr(s, "severity", kSeverities, "minor").toStdString();
      kept.push_back(std::move(e));
    }
  }
  out["suggestions"] = std::move(kept);
  return QString::fromUtf8(dumpJson(out));
}

bool AiRelay::mayTake(const QString& endpoint) {
  using namespace ai_relay;
  return endpoint == u"userApiKeys" ||
         std::any_of(std::begin(kAiCalls), std::end(kAiCalls), [&](const AiCall& c) { return endpoint == QLatin1String(c.endpoint); });
}

// Narrower than what take() handles: saving a hosted platform's key is carried out by the routes,
// and take() only adds the check after it, so saveKey is not named here.
bool AiRelay::serves(const QString& endpoint, const QString& method) {
  using namespace ai_relay;
  return (endpoint == u"userApiKeys" && method == u"verifyKey") || aiCallOf(endpoint, method) != nullptr;
}

// False leaves `answer` unmoved, so the caller can still use it for the routes. True means that it
// has been moved from and that the reply comes through it, possibly before this returns. For this
// reason each test that can end in false stands before the first move of `answer`.
bool AiRelay::take(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                   std::function<void(HttpReply)>& answer, QObject* connection) {
  using namespace ai_relay;
  // Only the bodies of the calls this may take are read here; every other call's is read once, by the routes.
  if (!mayTake(endpoint)) return false;
  Json args;
  try {
    args = parseJson(body);
  } catch (const std::exception&) {
    return false;
  }
  if (!args.is_object()) return false;
  const QString method = textOf(args, "method");
  // The second value records whether there was a connection to begin with, so a call made without
  // one can be told apart from a call whose connection has since been destroyed.
  const Asker asker{connection, connection != nullptr};
  if (endpoint == u"userApiKeys") {
    // A key or a model server of the author's is checked from here (a hosted platform's key as soon as it
    // is saved); everything else about keys is the routes'.
    const QString platform = textOf(args, "platform");
    const bool local = platform == u"lmStudio" || platform == u"ollama";
    if (method == u"verifyKey") {
      verify(platform, authorization, asker, std::move(answer));
      return true;
    }
    if (method != u"saveKey" || local) return false;
    // The key is saved first because verify() reads it back through the routes rather than from
    // this body. A refused save is answered as it came; after a successful one the studio gets the
    // outcome of the check in place of the save's reply.
    m_call(endpoint, body, authorization,
           [this, platform, authorization, asker, answer = std::move(answer)](HttpReply saved) mutable {
             if (saved.status != 200) return answer(std::move(saved));
             verify(platform, authorization, asker, std::move(answer));
           });
    return true;
  }
  // The prompt built here is thrown away: only whether there is one matters. askModel builds it
  // again later, when a chat's character has been looked up.
  if (!messagesFor(endpoint, method, args)) return false;
  // The character a chat speaks as is the server's own record of it, never what the call says of it.
  args.erase("character");
  if (endpoint == u"aiChat") {
    const auto node = args.find("characterNodeId");
    if (node != args.end() && !node->is_null()) {
      Json ask = Json::object();
      ask["method"] = "characterProfile";
      ask["nodeId"] = *node;
      // The lookup runs with the caller's own authorization, and a refusal is passed on unchanged.
      // Only after the record has been put in `args` is askModel called, since the prompt is made
      // from it there.
      m_call(kInternalEndpoint, dumpJson(ask), authorization,
             [this, endpoint, method, args, authorization, asker, answer = std::move(answer)](HttpReply found) mutable {
               if (found.status != 200) return answer(std::move(found));
               try {
                 args["character"] = parseJson(found.body);
               } catch (const std::exception&) {
                 return answer({500, {}});
               }
               askModel(endpoint, method, std::move(args), authorization, asker, std::move(answer));
             });
      return true;
    }
  }
  if (endpoint == u"manuscriptAnalysis") {
    analyze(args, authorization, asker, std::move(answer));
    return true;
  }
  askModel(endpoint, method, std::move(args), authorization, asker, std::move(answer));
  return true;
}

// Gathers what send() will need to read the answer: the excerpt for the editor, the count for
// names, neither for plain text. The editor is given two attempts, the others one.
void AiRelay::askModel(const QString& endpoint, const QString& method, Json args, const QByteArray& authorization,
                       Asker asker, std::function<void(HttpReply)> answer) {
  using namespace ai_relay;
  auto messages = messagesFor(endpoint, method, args);
  const AiCall* call = aiCallOf(endpoint, method);
  if (!messages || !call) return answer({500, {}});
  const bool editor = endpoint == u"aiEditor";
  const std::optional<qint64> names =
      endpoint == u"nameGenerator" ? std::optional<qint64>(namesAskedIn(args)) : std::nullopt;
  const QString excerpt = editor ? textOf(args, "text") : QString();
  // Wraps the answer function before it is handed on, so that it also sees failures from the
  // target lookup; those go straight through and are not recorded. On success the reply waits
  // until recordHistory has returned.
  if (names) {
    // The run goes into the author's history, as a run on the author's own machine does through
    // recordHistory; the names are answered whether or not it could be kept.
    answer = [this, args, authorization, reply = std::move(answer)](HttpReply made) mutable {
      if (made.status != 200) return reply(std::move(made));
      Json run = Json::object();
      run["method"] = "recordHistory";
      for (const char* key : {"nameType", "genre", "setting", "gender", "count"}) {
        if (const auto it = args.find(key); it != args.end()) run[key] = *it;
      }
      run["results"] = parseJson(made.body);
      m_call(QStringLiteral("nameGenerator"), dumpJson(run), authorization,
             [made = std::move(made), reply = std::move(reply)](HttpReply) mutable { reply(std::move(made)); });
    };
  }
  withTarget(QString::fromLatin1(call->toolKey), QString::fromLatin1(call->what), args, authorization, std::move(answer),
             [this, editor, names, excerpt, asker, messages = std::move(*messages)](Target target,
                                                                                  std::function<void(HttpReply)> answer) {
               send(std::move(target), editor, names, excerpt, messages, editor ? 2 : 1, asker, std::move(answer));
             });
}

bool AiRelay::mayReach(const QHostAddress& address) const {
  if (!m_options.authorsModelsOnLoopbackOnly) return true;
  // The address and the allowed networks go through plainAddress alike, so both sides are compared
  // in the same form.
  const QHostAddress plain = plainAddress(address);
  if (plain.isLoopback()) return true;
  return std::any_of(m_options.allowedModelNetworks.begin(), m_options.allowedModelNetworks.end(),
                     [&](const std::pair<QHostAddress, int>& network) {
                       return plain.isInSubnet(plainAddress(network.first), network.second);
                     });
}

// Turns an author's address into one that may be connected to, or into a refusal to show. `done`
// may run before this returns, as it does when no restriction is set and no lookup is needed.
// Callers must test `refusal` before using the rest.
void AiRelay::destinationOf(const QUrl& url, std::function<void(Destination)> done) {
  if (!m_options.authorsModelsOnLoopbackOnly) return done(Destination{url, {}, {}, {}});
  // mayReach judges the addresses found by the lookup, not the host name. The pinned URL, host
  // header and peer name then go into the request, so the connection is made to what was judged
  // and not to the result of a second lookup.
  pinAddress(url, this, [this](const QHostAddress& a) { return mayReach(a); },
             [url, done = std::move(done)](std::variant<PinnedAddress, PinFailure> to) {
               Destination out;
               if (const auto* pinned = std::get_if<PinnedAddress>(&to)) {
                 out.url = pinned->url;
                 out.hostHeader = pinned->hostHeader;
                 out.peerName = pinned->peerName;
               } else if (std::get<PinFailure>(to) == PinFailure::notFound) {
                 out.refusal = QStringLiteral("The server did not answer: its address %1 could not be found").arg(url.host());
               } else {
                 out.refusal = QStringLiteral("This server connects only to model servers on its own computer, and %1 is "
                                              "not one (the server's operator can allow other addresses)")
                                   .arg(url.host());
               }
               done(std::move(out));
             });
}

// Uses up exactly one of two ways on: `answer` for a refusal, or `then`, which gets the finished
// target together with `answer`. The key's rule is tested on the address as the author gave it,
// before destinationOf replaces the URL.
void AiRelay::ownServerThen(const Json& found, const QString& path, std::function<void(HttpReply)> answer,
                            std::function<void(Target, std::function<void(HttpReply)>)> then) {
  using namespace ai_relay;
  Target target;
  target.url = chatUrlOf(textOf(found, "baseUrl"), path);
  target.model = textOf(found, "model");
  target.apiKey = textOf(found, "apiKey");
  target.provider = textOf(found, "label");
  if (!target.apiKey.isEmpty() && !keepsKeyPrivate(target.url)) return answer(badRequest(kKeyOverPlainHttp));
  // A copy, because `target` is moved into the callback in the same call, and its URL could be
  // gone by the time destinationOf reads it.
  const QUrl given = target.url;
  destinationOf(given, [target = std::move(target), answer = std::move(answer), then = std::move(then)](Destination to) mutable {
    if (!to.refusal.isEmpty()) return answer(badRequest(to.refusal));
    target.url = to.url;
    target.hostHeader = to.hostHeader;
    target.peerName = to.peerName;
    then(std::move(target), std::move(answer));
  });
}

// Asks the routes, in the caller's name, which model the tool should use. A reply other than 200
// ends the call with that reply, so `then` runs only with an answer that parsed. The platform is
// left out of the question when the call named none.
void AiRelay::lookUp(const QString& toolKey, std::optional<Json> platform, const QByteArray& authorization,
                     std::function<void(HttpReply)> answer,
                     std::function<void(Json, std::function<void(HttpReply)>)> then) {
  using namespace ai_relay;
  Json ask = Json::object();
  ask["method"] = "targetFor";
  ask["toolKey"] = toolKey.toStdString();
  if (platform) ask["platform"] = *platform;
  m_call(kInternalEndpoint, dumpJson(ask), authorization,
         [answer = std::move(answer), then = std::move(then)](HttpReply reply) mutable {
           if (reply.status != 200) return answer(std::move(reply));
           Json found;
           try {
             found = parseJson(reply.body);
           } catch (const std::exception&) {
             return answer({500, {}});
           }
           then(std::move(found), std::move(answer));
         });
}

// Chooses between three targets in this order: the author's key of a hosted platform, the author's
// own model server, and the model set in the server's options. Only the second goes through
// destinationOf, since the other two addresses come from the options and not from an author.
void AiRelay::withTarget(const QString& toolKey, const QString& what, const Json& args, const QByteArray& authorization,
                         std::function<void(HttpReply)> answer,
                         std::function<void(Target, std::function<void(HttpReply)>)> then) {
  using namespace ai_relay;
  std::optional<Json> platform;
  if (const auto it = args.find("platform"); it != args.end()) platform = *it;
  lookUp(toolKey, std::move(platform), authorization, std::move(answer),
         [this, what, then = std::move(then)](Json found, std::function<void(HttpReply)> answer) mutable {
           Target target;
           if (found.is_object() && found.contains("hosted")) {
             // The author's key of a hosted platform, at the address the server's operator set for it.
             const auto hosted = m_options.hostedPlatforms.find(textOf(found, "hosted"));
             if (hosted == m_options.hostedPlatforms.end() || !hosted->second.baseUrl.isValid()) {
               return answer(badRequest(hostedRefusal(textOf(found, "label"))));
             }
             target.url = hostedUrlOf(hosted->second.baseUrl, QStringLiteral("/chat/completions"));
             target.model = hosted->second.model;
             target.apiKey = textOf(found, "apiKey");
             // Read by askParts alone; it matters for a manuscript, where several parts can be
             // under way together. The other targets keep the default.
             target.atOnce = kHostedAtOnce;
             if (!keepsKeyPrivate(target.url)) return answer(badRequest(kKeyOverPlainHttp));
             return then(std::move(target), std::move(answer));
           }
           if (found.is_object() && found.contains("baseUrl")) {
             return ownServerThen(found, QStringLiteral("/v1/chat/completions"), std::move(answer), std::move(then));
           }
           if (!configured()) return answer(badRequest(what + QStringLiteral(" is not available on this server")));
           target.url = m_options.endpoint;
           if (!target.url.path().endsWith(QStringLiteral("/chat/completions"))) {
             target.url.setPath(target.url.path().chopped(target.url.path().endsWith(u'/') ? 1 : 0) +
                                QStringLiteral("/chat/completions"));
           }
           target.model = m_options.model;
           target.apiKey = m_options.apiKey;
           then(std::move(target), std::move(answer));
         });
}

// Calls `done` with the model's text and an empty failure, or with an empty text and the failure.
// Callers must look at the failure first, since an empty text can also be a real answer. Without
// maxTokens the field is left out of the request.
void AiRelay::complete(const Target& target, const Json& messages, std::optional<int> maxTokens, Asker asker,
                       std::function<void(QString, QString)> done) {
  using namespace ai_relay;
  QNetworkRequest request(target.url);
  useAddress(request, target.hostHeader, target.peerName);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  if (!target.apiKey.isEmpty()) request.setRawHeader("Authorization", "Bearer " + target.apiKey.toUtf8());
  Json body = Json::object();
  body["model"] = target.model.toStdString();
  body["messages"] = messages;
  if (maxTokens) body["max_tokens"] = *maxTokens;
  fetch(std::move(request), dumpJson(body), m_options.answerTimeoutMs, kMostAnswerBytes, asker,
        [done = std::move(done)](int, QByteArray reply, QString failure) {
          if (!failure.isEmpty()) return done({}, QStringLiteral("The AI server did not answer: ") + failure);
          QString text;
          try {
            const Json json = parseJson(reply);
            // at() throws for a missing field or an empty "choices", and get() for content that is
            // null or not a string, so these cases end in the same message as broken JSON.
            text = jsonToQString(json.at("choices").at(0).at("message").at("content").get<std::string>());
          } catch (const std::exception&) {
            return done({}, QStringLiteral("The AI server's answer could not be read"));
          }
          done(text, {});
        });
}

// Asks once and shapes the answer by kind: a checked object for the editor, a JSON list for names,
// trimmed text for the rest. Only an editor answer in the wrong shape is asked for again; a
// network failure ends the call at once.
void AiRelay::send(Target target, bool editor, std::optional<qint64> names, QString excerpt, Json messages, int attemptsLeft, Asker asker,
                   std::function<void(HttpReply)> answer) {
  using namespace ai_relay;
  // Copies, because `target` and `messages` are moved into the callback within the same call that
  // takes them by reference.
  const Target to = target;
  const Json asked = messages;
  complete(to, asked, std::nullopt, asker,
           [this, target = std::move(target), editor, names, excerpt = std::move(excerpt), messages = std::move(messages),
            attemptsLeft, asker, answer = std::move(answer)](QString text, QString failure) mutable {
             if (!failure.isEmpty()) return answer(badRequest(failure));
             if (editor) {
               if (const auto object = editorAnswer(text, excerpt)) return answer(textReply(*object));
               if (attemptsLeft <= 1) {
                 return answer(badRequest(QStringLiteral("The AI editor's answer could not be read twice in a row; try again")));
               }
               // Once more, with the answer that missed and what it should have been.
               messages.push_back(message("assistant", text));
               messages.push_back(message("user", QStringLiteral("That was not the JSON object asked for. Answer again with "
                                                                 "only the JSON object, in exactly the shape given.")));
               // The conversation grows with the attempt: system, user, the answer that missed,
               // and the correction. Starting at 2, attemptsLeft is 1 the second time, and another
               // miss ends above with an error.
               return send(std::move(target), editor, names, std::move(excerpt), std::move(messages), attemptsLeft - 1,
                           asker, std::move(answer));
             }
             if (!names) return answer(textReply(text.trimmed()));
             Json list = Json::array();
             for (const QString& entry : namesIn(text, *names)) list.push_back(entry.toStdString());
             answer({200, dumpJson(list)});
           });
}

// The state of one manuscript analysis, held by shared_ptr in the callbacks, so it lives as long
// as a request is still out. `next` is the first part not yet asked, `running` counts the parts
// under way and `finished` those with a report.
struct AiRelay::Analysis {
  Target target;
  QString title;
  QStringList parts;
  std::vector<Json> reports;
  int next = 0;
  int running = 0;
  int finished = 0;
  bool over = false;  // answered (with a failure), or nobody waits any more
  Asker asker;
  std::function<void(HttpReply)> answer;
  // With several parts under way more than one can fail. The first failure is answered and the
  // later ones are ignored, so `answer` is called once.
  void fail(HttpReply reply) {
    if (over) return;
    over = true;
    answer(std::move(reply));
  }
};

void AiRelay::analyze(const Json& args, const QByteArray& authorization, Asker asker, std::function<void(HttpReply)> answer) {
  using namespace ai_relay;
  Json ask = Json::object();
  ask["method"] = "bookText";
  if (const auto it = args.find("bookId"); it != args.end()) ask["bookId"] = *it;
  // The target is settled before the book is fetched: without a usable model the text is not read
  // at all.
  withTarget(QStringLiteral("ai_editor"), QStringLiteral("Manuscript analysis"), args, authorization, std::move(answer),
             [this, ask, authorization, asker](Target target, std::function<void(HttpReply)> answer) mutable {
               m_call(kInternalEndpoint, dumpJson(ask), authorization,
                      [this, target = std::move(target), asker, answer = std::move(answer)](HttpReply reply) mutable {
                        if (reply.status != 200) return answer(std::move(reply));
                        Json book;
                        try {
                          book = parseJson(reply.body);
                        } catch (const std::exception&) {
                          return answer({500, {}});
                        }
                        auto analysis = std::make_shared<Analysis>();
                        analysis->target = std::move(target);
                        analysis->title = textOf(book, "title");
                        analysis->asker = asker;
                        // Moved in before the tests that follow, because fail() answers through
                        // it.
                        analysis->answer = std::move(answer);
                        const int words = ManuscriptAnalysis::wordsPerPart(m_options.contextTokens);
                        analysis->parts = ManuscriptAnalysis::parts(textOf(book, "text"), words);
                        if (analysis->parts.isEmpty() || book.value("words", qint64(0)) <= 0) {
                          return analysis->fail(badRequest(QStringLiteral("This book has no text to analyze yet")));
                        }
                        // A book of exactly kMostParts parts is still accepted. The limit in the
                        // message is multiplied as qint64, so it cannot overflow an int.
                        if (analysis->parts.size() > ManuscriptAnalysis::kMostParts) {
                          return analysis->fail(badRequest(
                              QStringLiteral("This book is too long to analyze at once: at most %1 words")
                                  .arg(qint64(words) * ManuscriptAnalysis::kMostParts)));
                        }
                        // One slot for each part, made up front: reports are stored by index, so
                        // they stay in reading order although the answers may arrive in another.
                        analysis->reports.resize(std::size_t(analysis->parts.size()));
                        askParts(analysis);
                      });
             });
}

// Keeps up to `atOnce` requests out. With five parts and a limit of three, parts 0, 1 and 2 start
// together, and each one that finishes lets the next start.
void AiRelay::askParts(const std::shared_ptr<Analysis>& analysis) {
  // `over` is read again on every pass because a request can fail inside askPart itself: when the
  // studio has gone, fetch() calls back at once. That is also why `next` and `running` are raised
  // before the part is asked.
  while (!analysis->over && analysis->running < analysis->target.atOnce && analysis->next < analysis->parts.size()) {
    const int index = analysis->next++;
    ++analysis->running;
    askPart(analysis, index,
            analysisPartMessages(analysis->title, analysis->parts[index], index + 1, int(analysis->parts.size())), 2);
  }
}

// A second attempt stays within the same slot: `running` and `finished` change only when the part
// has its report, so a retry does not make room for another part.
void AiRelay::askPart(const std::shared_ptr<Analysis>& analysis, int index, Json messages, int attemptsLeft) {
  using namespace ai_relay;
  const Json asked = messages;
  complete(analysis->target, asked, ManuscriptAnalysis::kReplyTokens, analysis->asker,
           [this, analysis, index, messages = std::move(messages), attemptsLeft](QString text, QString failure) mutable {
             if (analysis->over) return;
             if (!failure.isEmpty()) return analysis->fail(badRequest(failure));
             std::optional<Json> report = ManuscriptAnalysis::reportOf(text);
             if (!report && attemptsLeft > 1) {
               messages.push_back(message("assistant", text));
               messages.push_back(message("user", QStringLiteral("That was not the JSON object asked for. Answer again with "
                                                                 "only the JSON object, in exactly the shape given.")));
               return askPart(analysis, index, std::move(messages), attemptsLeft - 1);
             }
             // An answer that is no report twice over still says something about the part.
             analysis->reports[std::size_t(index)] = report ? std::move(*report) : ManuscriptAnalysis::summaryOnly(text);
             --analysis->running;
             if (++analysis->finished < analysis->parts.size()) return askParts(analysis);
             // Reached once, by the answer that completes the count. The reports are moved out,
             // and no later step reads them from the analysis.
             mergeRound(analysis, std::move(analysis->reports));
           });
}

// One report is the final answer, so a book of a single part is answered without a merge.
// Otherwise each group yields one report: seven in groups of 3, 3 and 1 make a next round of
// three. The rounds end only if groups() gives fewer groups than there were reports.
void AiRelay::mergeRound(const std::shared_ptr<Analysis>& analysis, std::vector<Json> reports) {
  using namespace ai_relay;
  if (analysis->over) return;
  if (reports.size() == 1) {
    analysis->over = true;
    return analysis->answer(textReply(QString::fromUtf8(dumpJson(reports.front()))));
  }
  // The groups of this round are merged one after the other; their reports make the next round.
  mergeNext(analysis,
            std::make_shared<const std::vector<std::vector<Json>>>(
                ManuscriptAnalysis::groups(reports, ManuscriptAnalysis::mergeChars(m_options.contextTokens))),
            std::make_shared<std::vector<Json>>());
}

// The size of `merged` doubles as the index of the group to do next, so a group must add exactly
// one report. Working in sequence keeps the merged reports in reading order.
void AiRelay::mergeNext(const std::shared_ptr<Analysis>& analysis,
                        const std::shared_ptr<const std::vector<std::vector<Json>>>& groups,
                        const std::shared_ptr<std::vector<Json>>& merged) {
  if (analysis->over) return;
  if (merged->size() == groups->size()) return mergeRound(analysis, std::move(*merged));
  const std::vector<Json>& group = (*groups)[merged->size()];
  // A lone report is carried over as it is, which saves a request.
  if (group.size() == 1) {
    merged->push_back(group.front());
    return mergeNext(analysis, groups, merged);
  }
  complete(analysis->target, analysisMergeMessages(analysis->title, group), ManuscriptAnalysis::kReplyTokens,
           analysis->asker, [this, analysis, groups, merged](QString text, QString failure) {
             if (analysis->over) return;
             if (!failure.isEmpty()) return analysis->fail(ai_relay::badRequest(failure));
             // A merge whose answer is no report: the critiques joined as they are.
             merged->push_back(
                 ManuscriptAnalysis::reportOf(text).value_or(ManuscriptAnalysis::joined((*groups)[merged->size()])));
             // The group just done was still found by the old size of `merged`; from here on the
             // same expression means the next group.
             mergeNext(analysis, groups, merged);
           });
}

// Looks up the stored key or server, tries it, and has the routes record the outcome. The studio
// gets the routes' reply to recordCheck, so a failed check reaches it through that reply and not
// as an error made here.
void AiRelay::verify(const QString& platform, const QByteArray& authorization, Asker asker,
                     std::function<void(HttpReply)> answer) {
  using namespace ai_relay;
  Json ask = Json::object();
  ask["method"] = "checkTarget";
  ask["platform"] = platform.toStdString();
  m_call(kInternalEndpoint, dumpJson(ask), authorization,
         [this, platform, authorization, asker, answer = std::move(answer)](HttpReply reply) mutable {
           if (reply.status != 200) return answer(std::move(reply));
           Json found;
           try {
             found = parseJson(reply.body);
           } catch (const std::exception&) {
             return answer({500, {}});
           }
           // The version came with the key from checkTarget and goes back with the result, so the
           // record says which stored state was tested even if another key is saved while the
           // platform is being asked.
           const qint64 version = found.value("version", qint64(0));
           // `record` owns the answer function and can be used once, so each branch below returns
           // as it calls it or passes it on.
           auto record = [this, platform, version, authorization, answer = std::move(answer)](bool ok, QString error) mutable {
             Json result = Json::object();
             result["method"] = "recordCheck";
             result["platform"] = platform.toStdString();
             result["ok"] = ok;
             result["error"] = ok ? Json() : Json(error.toStdString());
             result["version"] = version;
             m_call(kInternalEndpoint, dumpJson(result), authorization, std::move(answer));
           };
           const QString key = textOf(found, "apiKey");
           if (found.value("unreadable", false)) {
             return record(false, QStringLiteral("The stored key can no longer be read: save it again"));
           }
           if (found.contains("hosted")) {
             // A hosted platform's key is checked by listing the models it opens, at the operator's address.
             const QString name = textOf(found, "hosted");
             const auto hosted = m_options.hostedPlatforms.find(name);
             if (hosted == m_options.hostedPlatforms.end() || !hosted->second.baseUrl.isValid()) {
               return record(false, hostedRefusal(textOf(found, "label")));
             }
             const QUrl url = hostedUrlOf(hosted->second.baseUrl, QStringLiteral("/models"));
             if (!keepsKeyPrivate(url)) return record(false, kKeyOverPlainHttp);
             QNetworkRequest request(url);
             request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
             // Its own form of the same key, for the platform whose model list asks for it.
             if (name == u"anthropic") {
               request.setRawHeader("x-api-key", key.toUtf8());
               request.setRawHeader("anthropic-version", "2023-06-01");
             }
             return fetch(std::move(request), std::nullopt, m_options.checkTimeoutMs, 1024 * 1024, asker,
                          [record = std::move(record)](int status, QByteArray body, QString failure) mutable {
                            // Comes before the test of `failure`, because fetch() reports a 401 as
                            // a failure too, and the author would be told that the platform did
                            // not answer when it had refused the key.
                            if (status == 401 || status == 403) {
                              return record(false, QStringLiteral("The key was not accepted (HTTP %1)").arg(status));
                            }
                            if (!failure.isEmpty()) return record(false, QStringLiteral("The platform did not answer: ") + failure);
                            try {
                              const Json list = parseJson(body);
                              if (list.is_object() && list.contains("data") && list["data"].is_array()) return record(true, {});
                            } catch (const std::exception&) {
                            }
                            record(false, QStringLiteral("The platform answered, but not with a list of models"));
                          });
           }
           const QUrl url = chatUrlOf(textOf(found, "baseUrl"), QStringLiteral("/v1/models"));
           // Tested before destinationOf, while the URL still has the host the author entered. A
           // server without a key may be reached over plain http.
           if (!key.isEmpty() && !keepsKeyPrivate(url)) return record(false, kKeyOverPlainHttp);
           destinationOf(url, [this, key, asker, record = std::move(record)](Destination to) mutable {
             if (!to.refusal.isEmpty()) return record(false, to.refusal);
             QNetworkRequest request(to.url);
             useAddress(request, to.hostHeader, to.peerName);
             if (!key.isEmpty()) request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
             fetch(std::move(request), std::nullopt, m_options.checkTimeoutMs, 1024 * 1024, asker,
                   [record = std::move(record)](int, QByteArray body, QString failure) mutable {
                     if (!failure.isEmpty()) return record(false, QStringLiteral("The server did not answer: ") + failure);
                     try {
                       const Json list = parseJson(body);
                       // A list with no models in it passes as well; what is asked for is an
                       // object whose "data" is an array.
                       if (list.is_object() && list.contains("data") && list["data"].is_array()) return record(true, {});
                     } catch (const std::exception&) {
                     }
                     record(false, QStringLiteral("The server answered, but not with a list of models"));
                   });
           });
         });
}

// Sends a POST when there is a body and a GET when there is none, and calls `done` with the
// status, the body and a failure. The failure is empty only for status 200, and the body is empty
// whenever there is a failure. With the studio already gone, `done` runs before this returns.
void AiRelay::fetch(QNetworkRequest request, std::optional<QByteArray> body, int timeoutMs, qint64 mostBytes, Asker asker,
                    std::function<void(int, QByteArray, QString)> done) {
  using namespace ai_relay;
  const QString abandoned = QStringLiteral("the studio no longer waits for the answer");
  // Nobody waits for the answer: the model is not asked.
  if (asker.gone()) return done(0, {}, abandoned);
  // A model server's redirect is reported, not followed: the key is for the address the author gave.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(timeoutMs);
  QNetworkReply* reply = body ? m_network->post(request, *body) : m_network->get(request);
  auto tooLarge = std::make_shared<bool>(false);
  connect(reply, &QNetworkReply::readyRead, reply, [reply, tooLarge, mostBytes] {
    // Nothing is read before the reply finishes, so bytesAvailable() is the size received so far.
    // The flag is set before abort(), because aborting makes the reply finish and the handler
    // below needs to know why.
    if (reply->bytesAvailable() > mostBytes) {
      *tooLarge = true;
      reply->abort();
    }
  });
  // The transfer time-out only notices silence; a server that trickles its answer meets this one.
  auto* deadline = new QTimer(reply);
  // Counts from the start of the request to its end, however steadily data arrives. As a child of
  // the reply the timer disappears with it.
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
  deadline->start(timeoutMs);
  // The studio closed the call: the model's work for it stops.
  auto dropped = std::make_shared<bool>(false);
  if (asker.connection) {
    // The reply is the context of this connection, so nothing is called on it once it has been
    // deleted.
    connect(asker.connection, &QObject::destroyed, reply, [reply, dropped] {
      *dropped = true;
      reply->abort();
    });
  }
  connect(reply, &QNetworkReply::finished, this, [reply, tooLarge, dropped, abandoned, done = std::move(done)] {
    reply->deleteLater();
    // Zero when no HTTP answer arrived, for instance when the connection was refused; the Qt error
    // text is used then.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An abort gives the same network error whatever its cause, so the two flags are tested first.
    // What is left under that error is one of the two time limits.
    if (*dropped) return done(status, {}, abandoned);
    if (*tooLarge) return done(status, {}, QStringLiteral("its answer was too long"));
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
      return done(status, {}, QStringLiteral("it took too long to answer"));
    }
    // Success is 200 and nothing else. A redirect, which is not followed, ends here as "HTTP 302",
    // for example.
    if (status != 200) {
      return done(status, {}, status > 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString());
    }
    done(status, reply->readAll(), {});
  });
}

void AiRelay::fetch(QNetworkRequest request, std::optional<QByteArray> body, int timeoutMs, qint64 mostBytes,
                    QPointer<QObject> connection, bool watched,
                    std::function<void(int status, QByteArray body, QString failure)> done) {
  fetch(std::move(request), std::move(body), timeoutMs, mostBytes, Asker{std::move(connection), watched}, std::move(done));
}

QUrl AiRelay::serviceUrl(const QString& baseUrl, const QString& path) { return ai_relay::chatUrlOf(baseUrl, path); }

// None when a key may be sent to this URL, otherwise the message to show. Meant for the URL as
// entered, as in ownServerThen, before its host is replaced by a pinned address.
std::optional<QString> AiRelay::keyRefusal(const QUrl& url) {
  if (ai_relay::keepsKeyPrivate(url)) return std::nullopt;
  return ai_relay::kKeyOverPlainHttp;
}

void AiRelay::aim(QNetworkRequest& request, const QByteArray& hostHeader, const QString& peerName) {
  ai_relay::useAddress(request, hostHeader, peerName);
}

}  // namespace qv::server
