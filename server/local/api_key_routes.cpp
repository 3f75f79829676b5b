// One UserApiKey row per author and platform, owned by the author. A hosted platform's key or a model
// server's optional key is stored only sealed (KeyVault), bound to the author and the platform; the row
// keeps a hint of at most four of its last characters for the studio to show. Tool choices are one
// ToolPlatformPreference row per author and tool key.

#include "server/local/api_key_routes.h"

#include "server/local/ai_relay.h"
#include "server/local/key_vault.h"
#include "server/local/record_io.h"
#include "server/local/routes.h"
#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/tool_platform_preference.h"
#include "client/protocol/definitions/user_api_key.h"
#include "client/protocol/definitions/user_api_key_status.h"

#include <QUrl>

#include <algorithm>
#include <iterator>

namespace qv::server {

namespace api_key_routes {
namespace {

const QString kEndpoint = QStringLiteral("userApiKeys");
constexpr qsizetype kMostKey = 4096;
constexpr qsizetype kMostUrl = 2048;
constexpr qsizetype kMostModel = 256;
constexpr qsizetype kMostError = 500;
const char* const kToolKeys[] = {"ai_editor", "ai_generate", "ai_chat", "name_generator", "cover_art"};


bool isLocal(AiPlatform platform) { return platform == AiPlatform::lmStudio || platform == AiPlatform::ollama; }

QString nameOf(AiPlatform platform) {
  const std::string_view name = enumName(platform);
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

AiPlatform platformArg(const CallContext& ctx) {
  const QString name = ctx.text("platform");
  try {
    return enumFromName<AiPlatform>(name.toStdString());
  } catch (const std::exception&) {
    throw CallError::badRequest(QStringLiteral("Unknown AI platform"));
  }
}

// What a sealed key of this row is bound to: a sealed value moved onto another row does not open.
QString boundTo(const QString& profileId, AiPlatform platform) {
  return QStringLiteral("UserApiKey/") + profileId + u'/' + nameOf(platform);
}

// At most four of the key's last characters, and never more than a quarter of it; none for a short key.
std::optional<QString> hintOf(const QString& key) {
  const QString tail = key.right(std::min<qsizetype>(4, key.size() / 4));
  if (tail.isEmpty()) return std::nullopt;
  return tail;
}

struct Row {
  StoredRecord stored;
  UserApiKey key;
};

std::optional<Row> rowOf(const Store& store, const QString& profileId, AiPlatform platform) {
  for (const StoredRecord& row : store.ofOwner(kindOf<UserApiKey>(), profileId)) {
    UserApiKey key = decode<UserApiKey>(row);
    if (key.platform == platform) return Row{row, std::move(key)};
  }
  return std::nullopt;
}

bool configured(const UserApiKey& key) { return isLocal(key.platform) ? key.baseUrl.has_value() : key.encryptedKey.has_value(); }

UserApiKeyStatus statusOf(const UserApiKey& key) {
  UserApiKeyStatus status{key.platform, configured(key), key.isEnabled};
  status.isValid = key.isValid;
  status.keyHint = key.keyHint;
  status.baseUrl = key.baseUrl;
  status.model = key.model;
  status.serverReachable = key.serverReachable;
  status.lastVerifiedAt = key.lastVerifiedAt;
  status.lastError = key.lastError;
  return status;
}

Row& stored(CallContext& ctx, std::optional<Row>& row, AiPlatform platform) {
  if (!row) {
    UserApiKey key;
    key.authorId = Uuid::parse(ctx.me().profileId);
    key.platform = platform;
    key.createdAt = serverNow();
    row = Row{storedOf(key, ctx.me().profileId, QString(), ctx.me().profileId, qint64(platform)), key};
  }
  return *row;
}

Json save(CallContext& ctx, Row& row) {
  row.key.updatedAt = serverNow();
  rewrite(ctx.store, row.stored, row.key);
  return toJson(statusOf(row.key));
}

// A check of a hosted platform's key that does not come through the relay (a call made inside the server)
// reaches no platform; it is recorded as failed, so the studio never counts the key as usable unchecked.
QString hostedRefusal(AiPlatform platform) {
  return QStringLiteral("This server does not use %1 keys: its AI tools use your local model connections or the "
                        "server's own model")
      .arg(aiPlatformLabel(platform));
}

void recordCheck(UserApiKey& key, bool ok, std::optional<QString> error) {
  key.isValid = ok;
  key.lastVerifiedAt = serverNow();
  if (ok) {
    key.lastError.reset();
  } else {
    QString text = error.value_or(QString()).trimmed();
    if (text.isEmpty()) text = QStringLiteral("The connection could not be checked");
    key.lastError = text.left(kMostError);
  }
}

// A model server's base address as the studio gives it: http or https, a host, no user or password in it.
QString checkedBaseUrl(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) throw CallError::badRequest(QStringLiteral("Enter the server's address"));
  if (trimmed.size() > kMostUrl) throw CallError::badRequest(QStringLiteral("The server's address is too long"));
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
    throw CallError::badRequest(QStringLiteral("The server's address must start with http:// or https://"));
  }
  if (!url.userInfo().isEmpty()) {
    throw CallError::badRequest(QStringLiteral("Put the key in the API key field, not in the server's address"));
  }
  return trimmed;
}

std::optional<QString> trimmedKey(const CallContext& ctx, const char* name) {
  const std::optional<QString> key = ctx.optText(name);
  if (!key || key->trimmed().isEmpty()) return std::nullopt;
  if (key->size() > kMostKey) throw CallError::badRequest(QStringLiteral("The key is too long"));
  return key->trimmed();
}

// Where the relay sends one AI text call: the author's local model server for the platform the studio
// chose, or the server's own model (an empty object).
Json targetOf(CallContext& ctx, const KeyVault& vault) {
  const Caller& me = ctx.me();
  std::optional<AiPlatform> platform;
  const auto given = ctx.args.find("platform");
  if (given == ctx.args.end()) {
    // A studio that names no platform: the tool's stored choice while it is usable.
    const QString toolKey = ctx.text("toolKey");
    for (const StoredRecord& row : ctx.store.ofOwner(kindOf<ToolPlatformPreference>(), me.profileId)) {
      const auto preference = decode<ToolPlatformPreference>(row);
      if (preference.toolKey != toolKey) continue;
      const auto key = rowOf(ctx.store, me.profileId, preference.platform);
      if (key && configured(key->key) && key->key.isEnabled && key->key.isValid == true) platform = preference.platform;
    }
  } else if (!given->is_null()) {
    platform = platformArg(ctx);
  }
  Json out = Json::object();
  if (!platform) return out;
  const auto row = rowOf(ctx.store, me.profileId, *platform);
  if (!row || !configured(row->key)) {
    throw CallError::badRequest(
        QStringLiteral("%1 is not set up for your account: add it in Settings, or choose another AI platform")
            .arg(aiPlatformLabel(*platform)));
  }
  if (!row->key.isEnabled) {
    throw CallError::badRequest(QStringLiteral("%1 is switched off in Settings").arg(aiPlatformLabel(*platform)));
  }
  out["label"] = aiPlatformLabel(*platform).toStdString();
  if (isLocal(*platform)) {
    out["baseUrl"] = row->key.baseUrl->toStdString();
    out["model"] = row->key.model.value_or(QString()).toStdString();
  } else {
    // The relay knows where the server reaches a hosted platform.
    out["hosted"] = nameOf(*platform).toStdString();
  }
  if (row->key.encryptedKey) {
    const auto key = vault.open(*row->key.encryptedKey, boundTo(me.profileId, *platform));
    if (!key) {
      throw CallError::badRequest(QStringLiteral("The stored key of %1 can no longer be read: save the connection again")
                                      .arg(aiPlatformLabel(*platform)));
    }
    out["apiKey"] = key->toStdString();
  }
  return out;
}

}  // namespace
}  // namespace api_key_routes

void installApiKeyRoutes(Router& r, std::shared_ptr<const KeyVault> vault) {
  using namespace api_key_routes;
  r.reads(kEndpoint, QStringLiteral("listKeys"), [](CallContext& ctx) {
    std::vector<UserApiKey> keys = decodeAll<UserApiKey>(ctx.store.ofOwner(kindOf<UserApiKey>(), ctx.me().profileId));
    std::sort(keys.begin(), keys.end(), [](const UserApiKey& a, const UserApiKey& b) { return a.platform < b.platform; });
    Json out = Json::array();
    for (const UserApiKey& key : keys) out.push_back(toJson(statusOf(key)));
    return out;
  });

  r.on(kEndpoint, QStringLiteral("saveKey"), [vault](CallContext& ctx) {
    const AiPlatform platform = platformArg(ctx);
    if (isLocal(platform)) {
      throw CallError::badRequest(
          QStringLiteral("%1 is a model server: save its address as a connection").arg(aiPlatformLabel(platform)));
    }
    const std::optional<QString> key = trimmedKey(ctx, "key");
    if (!key) throw CallError::badRequest(QStringLiteral("Enter an API key"));
    std::optional<Row> row = rowOf(ctx.store, ctx.me().profileId, platform);
    Row& r = stored(ctx, row, platform);
    r.key.encryptedKey = vault->seal(*key, boundTo(ctx.me().profileId, platform));
    r.key.keyHint = hintOf(*key);
    // Not checked yet: the relay checks a new key with the platform before it answers the save.
    r.key.isValid.reset();
    r.key.lastError.reset();
    r.key.lastVerifiedAt.reset();
    return save(ctx, r);
  });

  // A local connection is checked over the network by the relay; this answers the hosted platforms (and
  // in-process calls that bypass the relay) without one.
  r.on(kEndpoint, QStringLiteral("verifyKey"), [](CallContext& ctx) {
    const AiPlatform platform = platformArg(ctx);
    std::optional<Row> row = rowOf(ctx.store, ctx.me().profileId, platform);
    if (!row || !configured(row->key)) {
      throw CallError::badRequest(QStringLiteral("There is nothing stored for %1 to check").arg(aiPlatformLabel(platform)));
    }
    if (isLocal(platform)) return toJson(statusOf(row->key));
    recordCheck(row->key, false, hostedRefusal(platform));
    return save(ctx, *row);
  });

  r.on(kEndpoint, QStringLiteral("setEnabled"), [](CallContext& ctx) {
    const AiPlatform platform = platformArg(ctx);
    const bool enabled = ctx.boolean("enabled");
    std::optional<Row> row = rowOf(ctx.store, ctx.me().profileId, platform);
    if (!row) throw CallError::badRequest(QStringLiteral("There is nothing stored for %1").arg(aiPlatformLabel(platform)));
    row->key.isEnabled = enabled;
    return save(ctx, *row);
  });

  r.on(kEndpoint, QStringLiteral("deleteKey"), [](CallContext& ctx) {
    const AiPlatform platform = platformArg(ctx);
    if (const auto row = rowOf(ctx.store, ctx.me().profileId, platform)) ctx.store.remove(row->stored.kind, row->stored.id);
    return Json();
  });

  r.on(kEndpoint, QStringLiteral("saveLocalConnection"), [vault](CallContext& ctx) {
    const AiPlatform platform = platformArg(ctx);
    if (!isLocal(platform)) {
      throw CallError::badRequest(QStringLiteral("%1 takes an API key, not a server address").arg(aiPlatformLabel(platform)));
    }
    const QString baseUrl = checkedBaseUrl(ctx.text("baseUrl"));
    const QString model = ctx.text("model").trimmed();
    if (model.isEmpty()) throw CallError::badRequest(QStringLiteral("Select or enter a model name"));
    if (model.size() > kMostModel) throw CallError::badRequest(QStringLiteral("The model name is too long"));
    const std::optional<QString> key = trimmedKey(ctx, "apiKey");
    const bool serverReachable = ctx.boolean("serverReachable");
    const bool clientVerified = ctx.boolean("clientVerified");
    const std::optional<QString> clientError = ctx.optText("clientError");
    std::optional<Row> row = rowOf(ctx.store, ctx.me().profileId, platform);
    Row& r = stored(ctx, row, platform);
    // The studio never shows a stored key, so a connection saved again with the key field left empty keeps
    // its key, as long as it still names the same server; a key never goes on to another address.
    if (key) {
      r.key.encryptedKey = vault->seal(*key, boundTo(ctx.me().profileId, platform));
      r.key.keyHint = hintOf(*key);
    } else if (r.key.baseUrl != baseUrl) {
      r.key.encryptedKey.reset();
      r.key.keyHint.reset();
    }
    r.key.baseUrl = baseUrl;
    r.key.model = model;
    r.key.serverReachable = serverReachable;
    // A server this one can reach is checked from here next (the studio asks for it); otherwise the
    // studio's own attempt is what is known.
    r.key.isValid.reset();
    r.key.lastError.reset();
    r.key.lastVerifiedAt.reset();
    if (!serverReachable && clientVerified) recordCheck(r.key, true, std::nullopt);
    if (!serverReachable && !clientVerified && clientError) recordCheck(r.key, false, clientError);
    return save(ctx, r);
  });

  r.on(kEndpoint, QStringLiteral("setLocalVerified"), [](CallContext& ctx) {
    const AiPlatform platform = platformArg(ctx);
    if (!isLocal(platform)) {
      throw CallError::badRequest(QStringLiteral("A %1 key is checked by the server, not by the studio").arg(aiPlatformLabel(platform)));
    }
    const bool ok = ctx.boolean("ok");
    const std::optional<QString> error = ctx.optText("error");
    std::optional<Row> row = rowOf(ctx.store, ctx.me().profileId, platform);
    if (!row || !configured(row->key)) {
      throw CallError::badRequest(QStringLiteral("There is nothing stored for %1 to check").arg(aiPlatformLabel(platform)));
    }
    recordCheck(row->key, ok, error);
    return save(ctx, *row);
  });

  r.reads(kEndpoint, QStringLiteral("getToolPreferences"), [](CallContext& ctx) {
    return rowsJson(ctx.store.ofOwner(kindOf<ToolPlatformPreference>(), ctx.me().profileId));
  });

  r.on(kEndpoint, QStringLiteral("setToolPreference"), [](CallContext& ctx) {
    const QString toolKey = ctx.text("toolKey");
    if (std::none_of(std::begin(kToolKeys), std::end(kToolKeys), [&](const char* k) { return toolKey == QLatin1String(k); })) {
      throw CallError::badRequest(QStringLiteral("Unknown AI tool"));
    }
    const AiPlatform platform = platformArg(ctx);
    for (const StoredRecord& row : ctx.store.ofOwner(kindOf<ToolPlatformPreference>(), ctx.me().profileId)) {
      ToolPlatformPreference preference = decode<ToolPlatformPreference>(row);
      if (preference.toolKey != toolKey) continue;
      preference.platform = platform;
      preference.updatedAt = serverNow();
      rewrite(ctx.store, row, preference);
      return Json();
    }
    ToolPlatformPreference preference;
    preference.authorId = Uuid::parse(ctx.me().profileId);
    preference.toolKey = toolKey;
    preference.platform = platform;
    preference.updatedAt = serverNow();
    ctx.store.put(storedOf(preference, ctx.me().profileId, QString(), ctx.me().profileId, preference.updatedAt->millis()));
    return Json();
  });

  // The relay's own calls.
  r.reads(AiRelay::kInternalEndpoint, QStringLiteral("targetFor"),
          [vault](CallContext& ctx) { return targetOf(ctx, *vault); });

  r.reads(AiRelay::kInternalEndpoint, QStringLiteral("checkTarget"), [vault](CallContext& ctx) {
    const AiPlatform platform = platformArg(ctx);
    const auto row = rowOf(ctx.store, ctx.me().profileId, platform);
    if (!row || !configured(row->key)) {
      throw CallError::badRequest(QStringLiteral("There is nothing stored for %1 to check").arg(aiPlatformLabel(platform)));
    }
    Json out = Json::object();
    out["label"] = aiPlatformLabel(platform).toStdString();
    if (isLocal(platform)) out["baseUrl"] = row->key.baseUrl->toStdString();
    else out["hosted"] = nameOf(platform).toStdString();
    out["version"] = row->key.updatedAt ? row->key.updatedAt->millis() : 0;
    if (row->key.encryptedKey) {
      const auto key = vault->open(*row->key.encryptedKey, boundTo(ctx.me().profileId, platform));
      if (key) out["apiKey"] = key->toStdString();
      else out["unreadable"] = true;
    }
    return out;
  });

  r.on(AiRelay::kInternalEndpoint, QStringLiteral("recordCheck"), [](CallContext& ctx) {
    const AiPlatform platform = platformArg(ctx);
    std::optional<Row> row = rowOf(ctx.store, ctx.me().profileId, platform);
    if (!row || !configured(row->key)) {
      throw CallError::badRequest(QStringLiteral("There is nothing stored for %1 to check").arg(aiPlatformLabel(platform)));
    }
    // A connection saved again while it was being checked keeps its own state: the check was of the old one.
    const qint64 version = row->key.updatedAt ? row->key.updatedAt->millis() : 0;
    if (version != ctx.integer("version")) return toJson(statusOf(row->key));
    recordCheck(row->key, ctx.boolean("ok"), ctx.optText("error"));
    // The check is stamped by lastVerifiedAt; updatedAt stays the connection's own.
    rewrite(ctx.store, row->stored, row->key);
    return toJson(statusOf(row->key));
  });
}

}  // namespace qv::server
