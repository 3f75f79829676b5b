#pragma once

// The studio's own client for local language-model servers (Ollama, LM Studio) that speak the
// OpenAI-compatible chat-completions interface: used when an AI tool runs on such a server that the
// Quorvanta server cannot reach. Every call makes one HTTP request and keeps nothing.

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace qv {

class Clock;

class LocalLlmService {
 public:
  static constexpr std::chrono::seconds kGenerateTimeout{120};
  // A reply larger than this is refused rather than read into memory.
  static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

  // Trimmed, trailing slashes removed, then one trailing "/v1" removed.
  static QString normalizeBaseUrl(const QString& baseUrl);

  // One chat-completion request with the prompt as the only user message; the reply's first choice's
  // content, unchanged. A status other than 200 fails with "Local model error <status>: <body>"; no
  // answer within kGenerateTimeout fails with a time-out. Never sends an Authorization header.
  static QCoro::Task<QString> generateText(QString baseUrl, int maxTokens, QString model, QString prompt,
                                           Clock* clock);

  // A response body as text: the charset of its Content-Type; JSON without one as UTF-8; anything
  // else (or an unknown charset) as Latin-1. Bytes invalid in that charset throw.
  static QString decodeBody(const QByteArray& body, const QByteArray& contentType);
};

}  // namespace qv
