#include "server/local/store.h"

#include "server/local/call_error.h"

#include "platform/core/private_files.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <QFileInfo>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv::server {

namespace {

// Each step moves the schema one version on; a database is brought up to the last step when opened.
// Steps are never edited once released: a change is a new step.
const std::vector<std::vector<const char*>>& migrations() {
  static const std::vector<std::vector<const char*>> steps{
      {
          // E-mail addresses are kept in lower case, so UNIQUE compares them as people do.
          "CREATE TABLE accounts(id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE,"
          " salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL, auth_user_id TEXT NOT NULL UNIQUE,"
          " profile_id TEXT NOT NULL UNIQUE, created_at INTEGER NOT NULL)",
          "CREATE TABLE sessions(id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
          " access_hash BLOB NOT NULL UNIQUE, access_expires INTEGER NOT NULL, refresh_hash BLOB NOT NULL UNIQUE,"
          " refresh_expires INTEGER NOT NULL)",
          "CREATE TABLE account_requests(id TEXT PRIMARY KEY, kind TEXT NOT NULL, email TEXT NOT NULL,"
          " code_hash BLOB NOT NULL, token_hash BLOB, expires INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0)",
          // seq keeps the order in which records were made, for records of the same sort order.
          "CREATE TABLE records(kind TEXT NOT NULL, id TEXT NOT NULL, parent TEXT NOT NULL DEFAULT '',"
          " project TEXT NOT NULL DEFAULT '', owner TEXT NOT NULL DEFAULT '', sort INTEGER NOT NULL DEFAULT 0,"
          " seq INTEGER NOT NULL DEFAULT 0, body TEXT NOT NULL, PRIMARY KEY(kind, id))",
          "CREATE INDEX records_by_parent ON records(kind, parent, sort)",
          "CREATE INDEX records_by_seq ON records(seq)",
          "CREATE INDEX records_by_owner ON records(kind, owner)",
          "CREATE INDEX records_by_project ON records(kind, project)",
          "CREATE TABLE scene_texts(scene_id TEXT PRIMARY KEY, content TEXT NOT NULL, updated_at TEXT NOT NULL)",
      },
      {
          // A new record's id is checked against every kind's, which the key (kind first) cannot answer.
          "CREATE INDEX records_by_id ON records(id)",
      },
      {
          // The brakes on guessing outlive a restart: failed sign-ins and codes under an account or an
          // address, and the codes sent in the last hour.
          "CREATE TABLE sign_in_brakes(subject TEXT PRIMARY KEY, failures INTEGER NOT NULL,"
          " last_failure INTEGER NOT NULL, held_until INTEGER NOT NULL)",
          "CREATE TABLE codes_sent(subject TEXT NOT NULL, sent_at INTEGER NOT NULL)",
          "CREATE INDEX codes_sent_by_subject ON codes_sent(subject, sent_at)",
          // Sessions past renewal are swept away by their end.
          "CREATE INDEX sessions_by_refresh_expiry ON sessions(refresh_expires)",
      },
      {
          // Connectors' requests for access, decided by an author, and the tokens they were given. Codes
          // and tokens are kept as their SHA-256 hashes only.
          "CREATE TABLE connector_requests(id TEXT PRIMARY KEY, client_id TEXT NOT NULL, redirect_uri TEXT NOT NULL,"
          " resource TEXT NOT NULL, scopes TEXT NOT NULL, state TEXT NOT NULL, challenge TEXT NOT NULL,"
          " profile_id TEXT NOT NULL DEFAULT '', status TEXT NOT NULL, code_hash BLOB, code_expires INTEGER NOT NULL"
          " DEFAULT 0, expires INTEGER NOT NULL)",
          "CREATE INDEX connector_requests_by_code ON connector_requests(code_hash)",
          "CREATE TABLE connector_tokens(id TEXT PRIMARY KEY, request_id TEXT NOT NULL, profile_id TEXT NOT NULL,"
          " client_id TEXT NOT NULL, scopes TEXT NOT NULL, token_hash BLOB NOT NULL UNIQUE, expires INTEGER NOT NULL)",
      },
  };
  return steps;
}

StoredRecord rowOf(const QSqlQuery& q) {
  StoredRecord r;
  r.kind = q.value(0).toString();
  r.id = q.value(1).toString();
  r.parent = q.value(2).toString();
  r.project = q.value(3).toString();
  r.owner = q.value(4).toString();
  r.sort = q.value(5).toLongLong();
  r.body = q.value(6).toString();
  return r;
}

// A null QString would be bound as SQL NULL; the columns hold empty text instead.
QVariant text(const QString& value) { return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value); }

// The same schema in PostgreSQL's words: 64-bit integers and byte arrays.
QString inDialect(QString sql, bool postgres) {
  if (!postgres) return sql;
  return sql.replace(QStringLiteral(" INTEGER"), QStringLiteral(" BIGINT")).replace(QStringLiteral(" BLOB"), QStringLiteral(" BYTEA"));
}

// SQLite's JSON path of a top-level key, bound as a value too: '$."<field>"' with the field's quotes escaped.
QString jsonPath(const QString& field) {
  QString escaped = field;
  escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("\""), QStringLiteral("\\\""));
  return QStringLiteral("$.\"%1\"").arg(escaped);
}

}  // namespace

Json StoredRecord::json() const { return parseJson(body.toUtf8()); }

// The thread that commits a SQLite transaction which wrote something. The commit waits for the disk
// (synchronous = FULL); the store's own thread answers reads on the reader connection meanwhile. The
// connection is never used by two threads at once: every statement of the store waits for the commit
// under way first (awaitCommit).
struct Store::Committer {
  sqlite3* db = nullptr;
  QObject context;  // on the store's thread: where a finished commit is reported
  sqlite3_int64 changesAtBegin = 0;

  std::mutex mutex;
  std::condition_variable wake;
  bool inFlight = false;  // handed to the thread, its outcome not yet taken
  bool finished = false;
  bool stopping = false;
  int result = SQLITE_OK;
  QString error;
  std::function<void(std::optional<QString>)> done;
  // Commits that have finished, with their failure if any, waiting to be told.
  std::vector<std::pair<std::function<void(std::optional<QString>)>, std::optional<QString>>> outcomes;
  std::function<void()> onFinished;  // on the store's thread
  std::thread thread;

  explicit Committer(sqlite3* handle) : db(handle), thread([this] { work(); }) {}
  ~Committer() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    thread.join();
  }

  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || (inFlight && !finished); });
      if (stopping) return;
      lock.unlock();
      char* message = nullptr;
      const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, &message);
      const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
      sqlite3_free(message);
      lock.lock();
      result = rc;
      error = text;
      finished = true;
      wake.notify_all();
      Committer* self = this;
      QMetaObject::invokeMethod(&context, [self] { self->onFinished(); }, Qt::QueuedConnection);
    }
  }
};

Store::Store(const QString& path) : m_connection(QStringLiteral("qv-store-") + Uuid::mint().toString()), m_path(path) {
  m_postgres = path.startsWith(QStringLiteral("postgresql://"));
  if (m_postgres) {
    // postgresql://user:password@host:port/database, or ?host=<socket folder> for a local socket.
    const QUrl url(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    const QString socket = QUrlQuery(url).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    db.setHostName(socket.isEmpty() ? url.host() : socket);
    if (url.port() > 0) db.setPort(url.port());
    db.setDatabaseName(url.path().mid(1));
    db.setUserName(url.userName(QUrl::FullyDecoded));
    db.setPassword(url.password(QUrl::FullyDecoded));
    if (!db.open()) throw StoreError(QStringLiteral("Could not open the database: ") + db.lastError().text());
    m_db = db;
    migrate();
    return;
  }
  if (!path.isEmpty() && QFileInfo::exists(path) && !QFileInfo(path).isWritable()) {
    throw StoreError(QStringLiteral("The database %1 is read-only: the server needs to write to it").arg(path));
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
  if (path.isEmpty()) {
    db.setDatabaseName(QStringLiteral(":memory:"));
  } else {
    makePrivateFolder(QFileInfo(path).absolutePath());
    db.setDatabaseName(path);
  }
  if (!db.open()) throw StoreError(QStringLiteral("Could not open the database: ") + db.lastError().text());
  m_db = db;
  if (!path.isEmpty()) makeFilePrivate(path);
  try {
    run(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (!path.isEmpty()) {
      run(QStringLiteral("PRAGMA journal_mode = WAL"));
      // Every acknowledged write reaches the disk before its answer goes out.
      run(QStringLiteral("PRAGMA synchronous = FULL"));
    }
    run(QStringLiteral("PRAGMA busy_timeout = 5000"));
    migrate();
    if (!path.isEmpty()) {
      // A file the server can read but not write (its permissions, its folder's, a read-only disk) would
      // answer every change with a failure: the server refuses to start on it instead.
      run(QStringLiteral("BEGIN IMMEDIATE"));
      try {
        run(QStringLiteral("UPDATE schema_version SET version = version"));
      } catch (const StoreError&) {
        run(QStringLiteral("ROLLBACK"));
        throw;
      }
      run(QStringLiteral("ROLLBACK"));
    }
  } catch (const StoreError& e) {
    if (path.isEmpty()) throw;
    throw StoreError(QStringLiteral("The database %1 cannot be written (%2): the server needs to write to it")
                         .arg(path, e.message()));
  }
  // A file's commits wait for the disk; they can do so on a thread of their own when the library allows
  // a connection to move between threads. A database in memory commits at once anyway. The handle is
  // only used when the driver runs the library this program links (the same version), not a copy of
  // its own.
  const QVariant handle = m_db.driver()->handle();
  const bool sameLibrary = [this] {
    QSqlQuery version = run(QStringLiteral("SELECT sqlite_version()"));
    return version.next() && version.value(0).toString() == QString::fromLatin1(sqlite3_libversion());
  }();
  if (!path.isEmpty() && sameLibrary && sqlite3_threadsafe() != 0 && handle.isValid() &&
      qstrcmp(handle.typeName(), "sqlite3*") == 0) {
    if (sqlite3* db = *static_cast<sqlite3* const*>(handle.constData())) {
      m_committer = std::make_unique<Committer>(db);
      m_committer->onFinished = [this] { deliverCommits(false); };
    }
  }
}

Store::Store(ReaderOf of) : m_connection(QStringLiteral("qv-store-") + Uuid::mint().toString()), m_path(of.writer.m_path) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
  db.setDatabaseName(m_path);
  if (!db.open()) throw StoreError(QStringLiteral("Could not open the database: ") + db.lastError().text());
  m_db = db;
  m_reader = true;
  m_generations = of.writer.m_generations;
  // A call that was taken for a reader but writes fails instead of writing past the writer's transaction:
  // refused here, and by SQLite should a statement pass for a query.
  run(QStringLiteral("PRAGMA query_only = ON"));
  run(QStringLiteral("PRAGMA busy_timeout = 5000"));
  m_readsOnly = true;
}

std::unique_ptr<Store> Store::openReader() const {
  // Without a commit thread every call waits for the one before it anyway.
  if (!m_committer) return nullptr;
  return std::unique_ptr<Store>(new Store(ReaderOf{*this}));
}

Store::~Store() {
  settle();
  m_committer.reset();
  // Every query and handle on the connection goes before the connection itself.
  m_prepared.clear();
  m_db.close();
  m_db = QSqlDatabase();
  QSqlDatabase::removeDatabase(m_connection);
}

int Store::latestSchemaVersion() { return int(migrations().size()); }

int Store::schemaVersion() const {
  QSqlQuery q = run(QStringLiteral("SELECT version FROM schema_version"));
  return q.next() ? q.value(0).toInt() : 0;
}

void Store::migrate() {
  run(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)"));
  int version = schemaVersion();
  if (version == 0 && !run(QStringLiteral("SELECT 1 FROM schema_version")).next()) {
    run(QStringLiteral("INSERT INTO schema_version(version) VALUES (0)"));
  }
  if (version > latestSchemaVersion()) {
    throw StoreError(QStringLiteral("The database was written by a newer version of the server"));
  }
  for (; version < latestSchemaVersion(); ++version) {
    begin();
    try {
      for (const char* sql : migrations()[std::size_t(version)]) run(inDialect(QString::fromLatin1(sql), m_postgres));
      run(QStringLiteral("UPDATE schema_version SET version = ?"), {version + 1});
      commit();
    } catch (...) {
      rollback();
      throw;
    }
  }
}

void Store::refuseChangeWhileReading(const QString& sql) const {
  if (!m_readsOnly) return;
  // What may run while reading: queries, pragmas without a value (they only ask), and the statements that
  // begin, end or mark a transaction.
  static const QStringList kReads{QStringLiteral("SELECT"),  QStringLiteral("BEGIN"),     QStringLiteral("COMMIT"),
                                  QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
                                  QStringLiteral("END")};
  const QStringView head = QStringView(sql).trimmed();
  const bool asks = head.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive) && !head.contains(u'=') && !head.contains(u'(');
  if (asks || std::any_of(kReads.begin(), kReads.end(), [head](const QString& word) { return head.startsWith(word, Qt::CaseInsensitive); })) {
    return;
  }
  throw ReadOnlyBreach(QStringLiteral("A call that only reads tried to change the database: ") + head.left(60).toString());
}

QSqlQuery Store::run(const QString& sql, const std::vector<QVariant>& values) const {
  refuseChangeWhileReading(sql);
  awaitCommit();
  // A statement of its own may change records of any kind.
  static const QStringList kLeavesRecords{QStringLiteral("SELECT"), QStringLiteral("PRAGMA"), QStringLiteral("BEGIN"),
                                          QStringLiteral("COMMIT"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
  const QStringView head = QStringView(sql).trimmed();
  if (std::none_of(kLeavesRecords.begin(), kLeavesRecords.end(),
                   [head](const QString& word) { return head.startsWith(word, Qt::CaseInsensitive); })) {
    std::lock_guard lock(m_generations->mutex);
    ++m_generations->counts.every;
  }
  QSqlQuery q(m_db);
  // A statement without values runs as it is: PostgreSQL prepares only queries and changes, not the
  // schema's statements or the transaction's.
  if (values.empty()) {
    if (!q.exec(sql)) throw StoreError(QStringLiteral("Database statement failed: ") + q.lastError().text());
    return q;
  }
  if (!q.prepare(sql)) throw StoreError(QStringLiteral("Database statement failed: ") + q.lastError().text());
  bind(q, values);
  if (!q.exec()) throw StoreError(QStringLiteral("Database statement failed: ") + q.lastError().text());
  return q;
}

void Store::bind(QSqlQuery& q, const std::vector<QVariant>& values) const {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const QVariant& v = values[i];
    // PostgreSQL's text cannot hold a NUL character: such input is refused, never cut short.
    if (m_postgres && v.typeId() == QMetaType::QString && v.toString().contains(QChar(0))) {
      throw CallError::badRequest(QStringLiteral("Text with a NUL character cannot be stored"));
    }
    q.bindValue(int(i), v);
  }
}

QSqlQuery& Store::cached(const QString& sql, const std::vector<QVariant>& values, int* columns) const {
  // Parsing and planning a statement costs more than running it against an index; the calls repeat a
  // handful of statements, so each is prepared once per connection.
  refuseChangeWhileReading(sql);
  awaitCommit();
  Prepared& prepared = m_prepared[sql];
  std::shared_ptr<QSqlQuery>& slot = prepared.query;
  if (!slot) {
    auto q = std::make_shared<QSqlQuery>(m_db);
    // Rows are read once, in order: the driver then keeps only the current one rather than copying every
    // row it has passed into a cache.
    q->setForwardOnly(true);
    if (!q->prepare(sql)) throw StoreError(QStringLiteral("Database statement failed: ") + q->lastError().text());
    slot = std::move(q);
  }
  QSqlQuery& q = *slot;
  q.finish();
  bind(q, values);
  if (!q.exec()) throw StoreError(QStringLiteral("Database statement failed: ") + q.lastError().text());
  if (columns) {
    if (prepared.columns < 0) prepared.columns = q.record().count();
    *columns = prepared.columns;
  }
  return q;
}

std::optional<std::vector<QVariant>> Store::firstRow(const QString& sql, const std::vector<QVariant>& values) const {
  int columns = 0;
  QSqlQuery& q = cached(sql, values, &columns);
  if (!q.next()) {
    q.finish();
    return std::nullopt;
  }
  std::vector<QVariant> row;
  row.reserve(std::size_t(columns));
  for (int i = 0; i < columns; ++i) row.push_back(q.value(i));
  q.finish();
  return row;
}

void Store::control(const QString& sql) {
  // Every call begins and ends a transaction: SQLite keeps those statements prepared too (PostgreSQL
  // prepares no transaction statements, so they run as they are there).
  if (m_postgres) {
    run(sql);
    return;
  }
  cached(sql, {}).finish();
}

void Store::begin() {
  if (m_reader) {
    std::lock_guard lock(m_generations->mutex);
    m_begunAt = m_generations->counts;
  }
  // A reader takes its snapshot at its first read and never holds the writer's lock.
  control(m_postgres || m_reader ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
  if (m_committer) m_committer->changesAtBegin = sqlite3_total_changes64(m_committer->db);
}
void Store::commit() {
  control(QStringLiteral("COMMIT"));
  m_begunAt.reset();
  settledWrites(true);
}
void Store::mark() { control(QStringLiteral("SAVEPOINT call")); }
void Store::keepMark() { control(QStringLiteral("RELEASE call")); }
void Store::undoToMark() {
  control(QStringLiteral("ROLLBACK TO call"));
  control(QStringLiteral("RELEASE call"));
  settledWrites(false);
}

quint64 Store::generation(const QString& kind) const {
  std::lock_guard lock(m_generations->mutex);
  return m_generations->counts.of(kind);
}

void Store::touched(const QString& kind) {
  {
    std::lock_guard lock(m_generations->mutex);
    ++m_generations->counts.ofKind[kind];
  }
  m_written.insert(kind);
}

void Store::settledWrites(bool transactionEnded) const {
  if (!m_written.isEmpty()) {
    std::lock_guard lock(m_generations->mutex);
    for (const QString& kind : std::as_const(m_written)) ++m_generations->counts.ofKind[kind];
  }
  if (transactionEnded) m_written.clear();
}

std::shared_ptr<const void> Store::derivedValue(const QString& kind, QLatin1String type,
                                                const std::function<std::shared_ptr<const void>()>& make) const {
  const QString key = kind + QLatin1Char('\n') + type;
  const quint64 now = m_begunAt ? m_begunAt->of(kind) : generation(kind);
  if (const auto it = m_derived.constFind(key); it != m_derived.cend() && it->generation == now && it->value) {
    return it->value;
  }
  std::shared_ptr<const void> value = make();
  // Worked out before anything changed again; otherwise it is made afresh next time.
  if (generation(kind) == now) m_derived.insert(key, Derived{now, value});
  return value;
}

void Store::commitThen(std::function<void(std::optional<QString>)> done) {
  if (m_committer && sqlite3_total_changes64(m_committer->db) != m_committer->changesAtBegin) {
    {
      std::lock_guard lock(m_committer->mutex);
      m_committer->inFlight = true;
      m_committer->finished = false;
      m_committer->done = std::move(done);
    }
    m_committer->wake.notify_all();
    return;
  }
  try {
    commit();
  } catch (const StoreError& e) {
    rollback();
    done(e.message());
    return;
  }
  done(std::nullopt);
}

void Store::awaitCommit(bool wait) const {
  if (!m_committer) return;
  Committer& c = *m_committer;
  std::unique_lock lock(c.mutex);
  if (!c.inFlight || (!wait && !c.finished)) return;
  c.wake.wait(lock, [&c] { return c.finished; });
  std::optional<QString> failure;
  if (c.result != SQLITE_OK) {
    failure = QStringLiteral("Database statement failed: ") + c.error;
    // A commit that failed may have left the transaction open; nothing of it is kept.
    sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // Committed or gone: a reader's snapshot may now differ from what it worked out before.
  settledWrites(true);
  c.outcomes.emplace_back(std::move(c.done), std::move(failure));
  c.done = nullptr;
  c.inFlight = false;
  c.finished = false;
}

void Store::deliverCommits(bool wait) {
  if (!m_committer) return;
  awaitCommit(wait);
  // Told one by one: a `done` may begin the next call and its commit.
  while (!m_committer->outcomes.empty()) {
    auto [done, failure] = std::move(m_committer->outcomes.front());
    m_committer->outcomes.erase(m_committer->outcomes.begin());
    if (done) done(std::move(failure));
  }
}

bool Store::settle() {
  if (!committing()) return false;
  deliverCommits(true);
  return true;
}

bool Store::committing() const {
  if (!m_committer) return false;
  std::lock_guard lock(m_committer->mutex);
  return m_committer->inFlight || !m_committer->outcomes.empty();
}
void Store::rollback() {
  try {
    control(QStringLiteral("ROLLBACK"));
  } catch (const StoreError&) {
    // Nothing was open (the failure came before BEGIN took hold).
  }
  m_begunAt.reset();
  settledWrites(true);
}

std::vector<StoredRecord> Store::select(const QString& where, const std::vector<QVariant>& values) const {
  QSqlQuery& q = cached(QStringLiteral("SELECT kind, id, parent, project, owner, sort, body FROM records WHERE ") + where,
                        values);
  std::vector<StoredRecord> out;
  while (q.next()) out.push_back(rowOf(q));
  q.finish();
  return out;
}

std::optional<StoredRecord> Store::record(const QString& kind, const QString& id) const {
  auto rows = select(QStringLiteral("kind = ? AND id = ?"), {kind, text(id)});
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::optional<QString> Store::ownerOf(const QString& kind, const QString& id) const {
  const auto row = firstRow(QStringLiteral("SELECT owner FROM records WHERE kind = ? AND id = ?"), {kind, text(id)});
  if (!row) return std::nullopt;
  return (*row)[0].toString();
}

bool Store::idInUse(const QString& id) const {
  return firstRow(QStringLiteral("SELECT 1 FROM records WHERE id = ? LIMIT 1"), {text(id)}).has_value();
}

std::vector<StoredRecord> Store::children(const QString& kind, const QString& parent) const {
  return select(QStringLiteral("kind = ? AND parent = ? ORDER BY sort, seq"), {kind, text(parent)});
}

std::vector<StoredRecord> Store::ofOwner(const QString& kind, const QString& owner) const {
  return select(QStringLiteral("kind = ? AND owner = ? ORDER BY sort, seq"), {kind, text(owner)});
}

std::vector<StoredRecord> Store::ofOwnerFrom(const QString& kind, const QString& owner, qint64 leastSort) const {
  return select(QStringLiteral("kind = ? AND owner = ? AND sort >= ? ORDER BY sort, seq"), {kind, text(owner), leastSort});
}

std::vector<StoredRecord> Store::ofProject(const QString& kind, const QString& project) const {
  return select(QStringLiteral("kind = ? AND project = ? ORDER BY sort, seq"), {kind, text(project)});
}

std::vector<StoredRecord> Store::ofKind(const QString& kind) const {
  return select(QStringLiteral("kind = ? ORDER BY sort, seq"), {kind});
}

QHash<QString, std::vector<QByteArray>> Store::grandchildBodies(const QString& kind, const QString& parentKind,
                                                                const QString& grandparent) const {
  // The text's own bytes (UTF-8), not a copy converted to UTF-16 and back.
  QSqlQuery& q = cached(m_postgres ? QStringLiteral("SELECT r.parent, convert_to(r.body, 'UTF8') FROM records r JOIN records p ON"
                                                    " p.kind = ? AND p.id = r.parent WHERE p.parent = ? AND r.kind = ?"
                                                    " ORDER BY r.parent, r.sort, r.seq")
                                   // The parents first (CROSS JOIN keeps SQLite's loops in this order): left
                                   // to itself, the planner walks every record of the children's kind on the
                                   // server and looks up each one's parent.
                                   : QStringLiteral("SELECT r.parent, CAST(r.body AS BLOB) FROM records p CROSS JOIN records r"
                                                    " ON r.kind = ? AND r.parent = p.id WHERE p.kind = ? AND p.parent = ?"
                                                    " ORDER BY r.parent, r.sort, r.seq"),
                        m_postgres ? std::vector<QVariant>{parentKind, text(grandparent), kind}
                                   : std::vector<QVariant>{kind, parentKind, text(grandparent)});
  QHash<QString, std::vector<QByteArray>> out;
  while (q.next()) out[q.value(0).toString()].push_back(q.value(1).toByteArray());
  q.finish();
  return out;
}

std::vector<qint64> Store::sumsOfChildren(const QString& kind, const QString& parent, const QStringList& fields) const {
  if (fields.isEmpty()) return {};
  // The statement's text depends on the number of fields only; the fields go in as bound values.
  QStringList sums;
  std::vector<QVariant> values;
  for (const QString& field : fields) {
    sums << (m_postgres ? QStringLiteral("COALESCE(SUM((body::jsonb ->> ?)::numeric), 0)::float8")
                        : QStringLiteral("TOTAL(json_extract(body, ?))"));
    values.emplace_back(m_postgres ? field : jsonPath(field));
  }
  values.emplace_back(kind);
  values.emplace_back(text(parent));
  const auto row =
      firstRow(QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) + QStringLiteral(" FROM records WHERE kind = ? AND parent = ?"),
               values);
  // Summed as floating-point numbers (SQLite's TOTAL, PostgreSQL's numeric), so that stored counts
  // however large cannot overflow a sum; each sum is held inside the 64-bit range.
  std::vector<qint64> out;
  constexpr double kMost = double(qint64(1) << 62);
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const double sum = row ? (*row)[std::size_t(i)].toDouble() : 0;
    out.push_back(sum >= kMost ? qint64(1) << 62 : sum <= -kMost ? -(qint64(1) << 62) : qint64(sum));
  }
  return out;
}

std::vector<StoredRecord> Store::withField(const QString& kind, const QString& field, const QString& value) const {
  if (m_postgres) {
    return select(QStringLiteral("kind = ? AND (body::jsonb ->> ?) = ? ORDER BY sort, seq"), {kind, field, text(value)});
  }
  return select(QStringLiteral("kind = ? AND json_extract(body, ?) = ? ORDER BY sort, seq"),
                {kind, jsonPath(field), text(value)});
}

void Store::put(const StoredRecord& r) {
  QSqlQuery& q = cached(QStringLiteral("INSERT INTO records(kind, id, parent, project, owner, sort, seq, body) VALUES (?, ?, ?, ?, ?, ?,"
                     " (SELECT COALESCE(MAX(seq), 0) + 1 FROM records), ?)"
                     " ON CONFLICT(kind, id) DO UPDATE SET parent = excluded.parent, project = excluded.project,"
                     " owner = excluded.owner, sort = excluded.sort, body = excluded.body"),
      {r.kind, text(r.id), text(r.parent), text(r.project), text(r.owner), r.sort, text(r.body)});
  q.finish();
  touched(r.kind);
}

bool Store::remove(const QString& kind, const QString& id) {
  QSqlQuery& q = cached(QStringLiteral("DELETE FROM records WHERE kind = ? AND id = ?"), {kind, text(id)});
  const bool removed = q.numRowsAffected() > 0;
  q.finish();
  touched(kind);
  return removed;
}

std::optional<Store::SceneText> Store::sceneText(const QString& sceneId) const {
  const auto row = firstRow(QStringLiteral("SELECT content, updated_at FROM scene_texts WHERE scene_id = ?"), {text(sceneId)});
  if (!row) return std::nullopt;
  return SceneText{(*row)[0].toString(), (*row)[1].toString()};
}

void Store::putSceneText(const QString& sceneId, const QString& content, const QString& updatedAt) {
  QSqlQuery& q = cached(QStringLiteral("INSERT INTO scene_texts(scene_id, content, updated_at) VALUES (?, ?, ?)"
                     " ON CONFLICT(scene_id) DO UPDATE SET content = excluded.content, updated_at = excluded.updated_at"),
      {text(sceneId), text(content), text(updatedAt)});
  q.finish();
}

void Store::removeSceneText(const QString& sceneId) {
  run(QStringLiteral("DELETE FROM scene_texts WHERE scene_id = ?"), {text(sceneId)});
}

QString Store::integrityCheck() const {
  // PostgreSQL keeps its own files whole; there is nothing of SQLite's check to ask it.
  if (m_postgres) return QStringLiteral("ok");
  QSqlQuery q = run(QStringLiteral("PRAGMA integrity_check"));
  return q.next() ? q.value(0).toString() : QString();
}

}  // namespace qv::server
