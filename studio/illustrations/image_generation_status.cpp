/*
 * Puts one question to the server and turns a blank answer, or any exception raised while awaiting
 * it, into nullopt, so a caller gets a value only when there is text to show.
 */
#include "studio/illustrations/image_generation_status.h"

#include "client/protocol/call_arguments.h"
#include "client/protocol/client.h"

namespace qv {

QCoro::Task<std::optional<QString>> imageGenerationRefusal(Client& client, std::optional<AiPlatform> platform) {
  QCoro::Task<std::optional<QString>> asked = client.call<std::optional<QString>>(
      QStringLiteral("illustration"), QStringLiteral("imageGenerationStatus"), CallArguments().add("platform", platform));
  try {
    std::optional<QString> refusal = co_await std::move(asked);
    if (refusal && refusal->trimmed().isEmpty()) refusal.reset();
    co_return refusal;
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace qv
