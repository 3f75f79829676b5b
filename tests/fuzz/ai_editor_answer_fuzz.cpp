// Mutated model answers for the AI editor's reader on the local server. An input is the excerpt the
// author sent, a line holding only "----", then what the model answered. Whatever the model says, the
// reader answers nothing or one object the studio can show: a summary text or null, and suggestions
// whose original text is in the excerpt, each with a known type and severity.

#include "server/local/ai_relay.h"
#include "platform/json/json.h"
#include "tests/fuzz/fuzz_driver.h"

#include <QCoreApplication>

#include <set>
#include <string>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  const std::set<std::string> types{"clarity", "pacing", "dialogue", "style", "grammar", "show_vs_tell"};
  const std::set<std::string> severities{"minor", "moderate", "significant"};
  return qvfuzz::runFuzz("ai-editor-answer", options, seeds, [&](const QByteArray& input) {
    const qsizetype split = input.indexOf("\n----\n");
    const QString excerpt = QString::fromUtf8(split < 0 ? QByteArray() : input.left(split));
    const QString model = QString::fromUtf8(split < 0 ? input : input.mid(split + 6));
    std::optional<QString> answer;
    try {
      answer = qv::server::AiRelay::editorAnswer(model, excerpt);
    } catch (const std::exception&) {
      qvfuzz::fuzzFail("reading a model's answer threw", input);
    }
    if (!answer) return;
    qv::Json doc;
    try {
      doc = qv::parseJson(answer->toUtf8());
    } catch (const std::exception&) {
      qvfuzz::fuzzFail("the answer is not JSON", input);
    }
    if (!doc.is_object() || !doc.contains("summary") || !doc.contains("suggestions"))
      qvfuzz::fuzzFail("the answer is not the editor's object", input);
    if (!doc["summary"].is_null() && !doc["summary"].is_string()) qvfuzz::fuzzFail("the summary is not a text", input);
    if (!doc["suggestions"].is_array()) qvfuzz::fuzzFail("the suggestions are not a list", input);
    for (const qv::Json& s : doc["suggestions"]) {
      for (const char* key : {"type", "original", "suggested", "explanation", "severity"}) {
        if (!s.contains(key) || !s[key].is_string()) qvfuzz::fuzzFail("a suggestion lacks a text", input);
      }
      const QString original = qv::jsonToQString(s["original"].get<std::string>());
      if (original.isEmpty() || !excerpt.contains(original)) qvfuzz::fuzzFail("a suggestion is not in the excerpt", input);
      if (s["original"] == s["suggested"]) qvfuzz::fuzzFail("a suggestion changes nothing", input);
      if (!types.contains(s["type"].get<std::string>())) qvfuzz::fuzzFail("an unknown type", input);
      if (!severities.contains(s["severity"].get<std::string>())) qvfuzz::fuzzFail("an unknown severity", input);
    }
  });
}
