#pragma once

// The studio's own client for local language-model servers (Ollama, LM Studio) that speak the
// OpenAI-compatible chat-completions interface: used when an AI tool runs on such a server that the
// Quorvanta server cannot reach. Every call makes one HTTP request and keeps nothing. A call given the
// asking tool's CallGroup is one of its calls: dropped with them (when the tool closes or the author
// cancels), its request is aborted and the call fails with CallCancelledError.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/ai_platform.h"
#endif

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <optional>

namespace qv {

class CallGroup;
class Clock;

// What testing a local model server's address found.
struct LocalLlmConnection {
  std::optional<QString> error;
  QStringList models;
  bool ok = false;
};

class LocalLlmService {
 public:
  static constexpr std::chrono::seconds kGenerateTimeout{120};
  static constexpr std::chrono::seconds kListTimeout{10};
  // A reply larger than this is refused rather than read into memory.
  static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

  // Trimmed, trailing slashes removed, then one trailing "/v1" removed.
  static QString normalizeBaseUrl(const QString& baseUrl);

  // One chat-completion request with the prompt as the only user message; the reply's first choice's
  // content, unchanged. A status other than 200 fails with "Local model error <status>: <body>"; no
  // answer within kGenerateTimeout fails with a time-out. Never sends an Authorization header.
  static QCoro::Task<QString> generateText(QString baseUrl, int maxTokens, QString model, QString prompt,
                                           Clock* clock, const CallGroup* calls = nullptr);

  // No header for an absent or blank key, else "Authorization: Bearer <trimmed key>".
  static std::map<QByteArray, QByteArray> _authHeaders(const std::optional<QString>& apiKey);

  // The names of the models the server offers ("/api/tags" of Ollama, "/v1/models" of the others),
  // empty names left out. A status other than 200 fails with "HTTP <status>: <body>", no answer within
  // kListTimeout with a time-out. A key is never sent in the clear: with a key, a plain http:// address
  // that is not this computer is refused before anything is sent.
  static QCoro::Task<QStringList> listModels(AiPlatform platform, QString baseUrl, std::optional<QString> apiKey,
                                             Clock* clock, const CallGroup* calls = nullptr);
  // listModels as a result that never throws: ok with the models, or the failure's text (a dropped
  // call too, though its asker has mostly gone).
  static QCoro::Task<LocalLlmConnection> connect(AiPlatform platform, QString baseUrl, std::optional<QString> apiKey,
                                                 Clock* clock, const CallGroup* calls = nullptr);

  // A response body as text: the charset of its Content-Type; JSON without one as UTF-8; anything
  // else (or an unknown charset) as Latin-1. Bytes invalid in that charset throw.
  static QString decodeBody(const QByteArray& body, const QByteArray& contentType);
};

}  // namespace qv
