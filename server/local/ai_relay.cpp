#include "server/local/ai_relay.h"

#include "platform/json/json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace qv::server {

namespace {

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

HttpReply textReply(const QString& text) { return {200, dumpJson(Json(text.toStdString()))}; }

HttpReply badRequest(const QString& text) { return {400, text.toUtf8()}; }

}  // namespace

AiRelay::AiRelay(AiOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this)) {}

std::optional<Json> AiRelay::messagesFor(const QString& endpoint, const QString& method, const Json& args) {
  Json messages = Json::array();
  if (endpoint == u"aiGenerate" && method == u"generate") {
    messages.push_back(message("system", QStringLiteral("You help an author write fiction. Answer with the new text only.")));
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
    messages.push_back(message("system", QStringLiteral("You are an editor reviewing an author's prose.")));
    messages.push_back(message("user", QStringLiteral("Genre: %1. Look at: %2.\n\n%3")
                                           .arg(textOf(args, "genreContext"), focus.join(QStringLiteral(", ")),
                                                textOf(args, "text"))));
  } else if (endpoint == u"aiChat" && method == u"chat") {
    messages.push_back(message("system", QStringLiteral("You talk with an author about their story.")));
    if (const auto it = args.find("history"); it != args.end() && it->is_array()) {
      for (const Json& m : *it) {
        if (!m.is_object()) continue;
        messages.push_back(message(textOf(m, "role") == u"assistant" ? "assistant" : "user", textOf(m, "content")));
      }
    }
  } else if (endpoint == u"nameGenerator" && method == u"generateNames") {
    const auto count = args.find("count");
    messages.push_back(message("system", QStringLiteral("You invent names for fiction. Answer with one name a line, nothing else.")));
    messages.push_back(message("user", QStringLiteral("%1 %2 names (%3, gender: %4), setting: %5.")
                                           .arg(count != args.end() && count->is_number_integer() ? count->get<qint64>() : 10)
                                           .arg(textOf(args, "genre"), textOf(args, "nameType"), textOf(args, "gender"),
                                                textOf(args, "setting"))));
  } else {
    return std::nullopt;
  }
  return messages;
}

void AiRelay::ask(const QString& endpoint, const QString& method, const Json& args,
                  std::function<void(HttpReply)> answer) {
  const auto messages = messagesFor(endpoint, method, args);
  if (!messages || !configured()) {
    answer(badRequest(QStringLiteral("AI writing is not available on this server")));
    return;
  }
  QUrl url = m_options.endpoint;
  if (!url.path().endsWith(QStringLiteral("/chat/completions"))) {
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + QStringLiteral("/chat/completions"));
  }
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  if (!m_options.apiKey.isEmpty()) request.setRawHeader("Authorization", "Bearer " + m_options.apiKey.toUtf8());
  request.setTransferTimeout(120000);
  Json body = Json::object();
  body["model"] = m_options.model.toStdString();
  body["messages"] = *messages;
  QNetworkReply* reply = m_network->post(request, dumpJson(body));
  const bool names = endpoint == u"nameGenerator";
  connect(reply, &QNetworkReply::finished, this, [reply, answer, names] {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
      answer(badRequest(QStringLiteral("The AI server did not answer: ") + reply->errorString()));
      return;
    }
    QString text;
    try {
      const Json json = parseJson(reply->readAll());
      text = jsonToQString(json.at("choices").at(0).at("message").at("content").get<std::string>());
    } catch (const std::exception&) {
      answer(badRequest(QStringLiteral("The AI server's answer could not be read")));
      return;
    }
    if (!names) {
      answer(textReply(text.trimmed()));
      return;
    }
    Json list = Json::array();
    for (QString line : text.split(u'\n')) {
      line = line.trimmed();
      while (!line.isEmpty() && (line.front().isDigit() || line.front() == u'.' || line.front() == u'-' || line.front() == u'*')) {
        line.remove(0, 1);
      }
      if (!line.trimmed().isEmpty()) list.push_back(line.trimmed().toStdString());
    }
    answer({200, dumpJson(list)});
  });
}

}  // namespace qv::server
