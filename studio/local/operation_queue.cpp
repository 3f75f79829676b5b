#include "studio/local/operation_queue.h"

#include "platform/json/json.h"

#include <QHash>

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

void addIfReadable(const Json& element, OperationQueue::Parsed& out) {
  try {
    out.entries.push_back(OperationEntry::fromJson(element));
  } catch (const std::exception&) {
    out.whole = false;
  }
}

// Finds the complete top-level objects of a damaged list (a write cut short, a stray byte), so the
// entries before the damage survive.
void salvageObjects(const QByteArray& bytes, OperationQueue::Parsed& out) {
  int depth = 0;
  bool inString = false, escaped = false;
  qsizetype start = -1;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (c == '{' && depth == 1) start = i;
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
      if (c == '}' && depth == 1 && start >= 0) {
        try {
          addIfReadable(parseJson(QByteArrayView(bytes).sliced(start, i - start + 1)), out);
        } catch (const std::exception&) {
        }
        start = -1;
      }
      if (depth < 1) depth = 1;  // a stray closer: keep scanning at list level
    }
  }
}

// The bytes this process last stored per queue file. While the file still holds exactly those bytes
// it is a list of readable entries, so an enqueue can add one entry to the text without reading back
// every entry: the stored bytes are the same as after a full load and save.
QHash<QString, QByteArray>& storedTexts() {
  static QHash<QString, QByteArray> texts;
  return texts;
}

// The stored queue's bytes, nothing when there is none. A queue file that is there but cannot be
// read is not an empty queue: the next save would replace every entry in it, so the read fails
// and the file stays as it is, to be read again by the next load.
QCoro::Task<std::optional<QByteArray>> readStored(const CacheStore& cache) {
  try {
    co_return co_await cache.getUtf8Strict(CK::opQueue());
  } catch (const DiskReadError& e) {
    throw DiskReadError(QStringLiteral("the offline changes waiting to be sent cannot be read (%1)").arg(e.message()));
  }
}

}  // namespace

OperationQueue::Parsed OperationQueue::parse(const QString& text) {
  Parsed out;
  const QByteArray bytes = text.toUtf8();
  Json json;
  try {
    json = parseJson(bytes);
  } catch (const std::exception&) {
    out.whole = false;
    salvageObjects(bytes, out);
    return out;
  }
  if (!json.is_array()) {
    out.whole = false;
    return out;
  }
  for (const Json& element : json) addIfReadable(element, out);
  return out;
}

QCoro::Task<std::vector<OperationEntry>> OperationQueue::load() const {
  const auto bytes = co_await readStored(m_cache);
  if (!bytes) co_return {};
  Parsed parsed = parse(QString::fromUtf8(*bytes));
  if (!parsed.whole) {
    m_cache.keepAside(CK::opQueue());
    co_await _save(parsed.entries);
  }
  co_return std::move(parsed.entries);
}

QCoro::Task<void> OperationQueue::enqueue(OperationEntry entry) const {
  const QString key = CK::opQueue(), path = m_cache._file(key);
  const auto bytes = co_await readStored(m_cache);
  if (bytes && bytes->endsWith(']') && storedTexts().value(path) == *bytes) {
    QByteArray next = bytes->chopped(1);
    if (next != "[") next += ',';
    next += dumpJson(entry.toJson()) + ']';
    // A write that fails throws and leaves the stored list as it was.
    co_await m_cache.putUtf8(key, next);
    storedTexts().insert(path, next);
    co_return;
  }
  auto entries = co_await load();
  entries.push_back(std::move(entry));
  co_await _save(std::move(entries));
}

QCoro::Task<void> OperationQueue::remove(QString id) const {
  auto entries = co_await load();
  std::erase_if(entries, [&](const OperationEntry& e) { return e.id == id; });
  co_await _save(std::move(entries));
}

QCoro::Task<void> OperationQueue::clear() const {
  const QString key = CK::opQueue();
  co_await m_cache.remove(key);
}

QCoro::Task<void> OperationQueue::_save(std::vector<OperationEntry> entries) const {
  Json list = Json::array();
  for (const auto& entry : entries) list.push_back(entry.toJson());
  const QString key = CK::opQueue();
  QByteArray bytes = dumpJson(list);
  co_await m_cache.putUtf8(key, bytes);
  storedTexts().insert(m_cache._file(key), std::move(bytes));
}

QString OperationQueue::_dedupeKey(const OperationEntry& entry) {
  const Json& payload = entry.payloadJson();
  QString id;
  for (const char* key : {"id", "sceneId"}) {
    auto it = payload.find(key);
    if (it != payload.end() && !it->is_null()) {
      id = it->is_string() ? jsonToQString(it->get<std::string>()) : jsonToQString(it->dump());
      break;
    }
  }
  return opTypeName(entry.type) + QLatin1Char(':') + id;
}

std::vector<OperationEntry> OperationQueue::compact(const std::vector<OperationEntry>& entries) {
  // Entries whose record cannot be told (no "id", no "sceneId") are never merged: they might be
  // writes to different records.
  std::vector<QString> keys(entries.size());
  QHash<QString, std::size_t> last;
  last.reserve(qsizetype(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!isLastWriterWins(entries[i].type)) continue;
    QString key = _dedupeKey(entries[i]);
    if (key.endsWith(QLatin1Char(':'))) continue;
    last.insert(key, i);
    keys[i] = std::move(key);
  }
  std::vector<OperationEntry> kept;
  kept.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (keys[i].isEmpty() || last.value(keys[i]) == i) kept.push_back(entries[i]);
  return kept;
}

}  // namespace qv
