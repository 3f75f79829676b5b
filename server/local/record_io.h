#pragma once

// Reading and writing typed records through the client's record codec, so the store holds exactly the
// wire form the studio decodes. Heavy (the codec's templates): include it only in route sources.

#include "server/local/call_context.h"
#include "server/local/call_error.h"
#include "server/local/store.h"

#include "client/protocol/record.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"

#include <QDateTime>

namespace qv {
struct AuthorProfile;
}

namespace qv::server {

inline Timestamp serverNow() { return Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch()); }

template <class R>
QString kindOf() {
  return QString::fromLatin1(RecordTraits<R>::className.data(), qsizetype(RecordTraits<R>::className.size()));
}

// The entity type a project update names: the kind with a lower-case first letter ("bookPart").
inline QString entityTypeOf(const QString& kind) { return kind.left(1).toLower() + kind.mid(1); }

template <class R>
R decode(const StoredRecord& record) {
  return fromJson<R>(record.json());
}

// A record argument of the call, decoded by its type: a malformed one is a 400.
template <class R>
R argument(const CallContext& ctx, const char* key) {
  try {
    return fromJson<R>(ctx.object(key));
  } catch (const CallError&) {
    throw;
  } catch (const std::exception& e) {
    throw CallError::badRequest(QStringLiteral("Invalid %1: %2").arg(QLatin1String(key), QString::fromUtf8(e.what())));
  }
}

template <class R>
StoredRecord storedOf(const R& record, const QString& parent, const QString& project, const QString& owner,
                      qint64 sort) {
  StoredRecord out;
  out.kind = kindOf<R>();
  out.id = record.id.toString();
  out.parent = parent;
  out.project = project;
  out.owner = owner;
  out.sort = sort;
  out.body = QString::fromUtf8(dumpJson(toJson(record)));
  return out;
}

// What the server keeps with an author's stored profile beyond the record's own fields (the record does not
// carry them, so writing a profile back must not drop them).
inline constexpr const char* kServerProfileKeys[] = {"timeZone"};

// Writes the record back under its existing row, keeping parent, project and owner; gives back the row
// as stored now.
template <class R>
StoredRecord rewrite(Store& store, const StoredRecord& row, const R& record, std::optional<qint64> sort = std::nullopt) {
  StoredRecord out = row;
  Json json = toJson(record);
  if constexpr (std::is_same_v<R, AuthorProfile>) {
    const Json before = row.json();
    for (const char* key : kServerProfileKeys) {
      if (const auto it = before.find(key); it != before.end() && !json.contains(key)) json[key] = *it;
    }
  }
  out.body = QString::fromUtf8(dumpJson(json));
  if (sort) out.sort = *sort;
  store.put(out);
  return out;
}

template <class R>
std::vector<R> decodeAll(const std::vector<StoredRecord>& rows) {
  std::vector<R> out;
  out.reserve(rows.size());
  for (const StoredRecord& row : rows) out.push_back(decode<R>(row));
  return out;
}

template <class R>
Json listJson(const std::vector<R>& records) {
  Json out = Json::array();
  for (const R& r : records) out.push_back(toJson(r));
  return out;
}

inline Json rowsJson(const std::vector<StoredRecord>& rows) {
  Json out = Json::array();
  for (const StoredRecord& row : rows) out.push_back(row.json());
  return out;
}

}  // namespace qv::server
