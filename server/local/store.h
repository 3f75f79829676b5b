#pragma once

// The local server's database: one SQLite file (or memory, for tests) through Qt SQL. Records are kept as
// their JSON wire form beside the columns calls look them up by: kind, id, parent, project, owner and
// sort order. Every statement takes its values as bound parameters; SQL text is never built from input.

#include "platform/json/json_fwd.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <vector>

class QSqlQuery;

namespace qv::server {

// One stored record.
struct StoredRecord {
  QString kind;     // the record's wire class name ("Chapter")
  QString id;
  QString parent;   // the id of what lists it ("draftId" of a chapter); empty when none
  QString project;  // the project it belongs to; empty for account-wide records
  QString owner;    // the author profile that made it
  qint64 sort = 0;
  QString body;     // the record JSON, as text

  Json json() const;
};

class Store {
 public:
  // `path` empty opens a private database in memory, gone with the store; a "postgresql://" URL opens
  // that PostgreSQL database (for a team sharing one server); anything else is a SQLite file.
  explicit Store(const QString& path);
  ~Store();
  // A second connection to the same SQLite file that only reads, for calls that change nothing: they go
  // on while a commit waits for the disk. None for a database in memory or on PostgreSQL, or when commits
  // cannot run on a thread of their own.
  std::unique_ptr<Store> openReader() const;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  int schemaVersion() const;
  static int latestSchemaVersion();

  // One transaction: everything a call writes is kept together or not at all.
  void begin();
  void commit();
  void rollback();
  // Ends the transaction and tells `done` how it went: nothing, or why it was not kept (it has been rolled
  // back then). A transaction that wrote to a SQLite file commits on a thread of its own, so waiting for the
  // disk holds up no reader, and `done` comes later from this thread's event loop; every other statement
  // of this store waits for that commit first. Otherwise `done` is called before this returns.
  void commitThen(std::function<void(std::optional<QString> failure)> done);
  // A savepoint inside the transaction, for one of several calls that share it: kept, or undone alone.
  void mark();
  void keepMark();
  void undoToMark();
  // Waits for a commit begun by commitThen and calls its `done`; false when none was under way.
  bool settle();
  // Whether a commit begun by commitThen has not been told yet.
  bool committing() const;

  std::optional<StoredRecord> record(const QString& kind, const QString& id) const;
  // The owner column of one record, without its JSON; nothing when there is no such record.
  std::optional<QString> ownerOf(const QString& kind, const QString& id) const;
  // Whether a record of any kind has this id.
  bool idInUse(const QString& id) const;
  // The records of a kind under a parent, by sort order then creation.
  std::vector<StoredRecord> children(const QString& kind, const QString& parent) const;
  std::vector<StoredRecord> ofOwner(const QString& kind, const QString& owner) const;
  // The same, only those whose sort order is at least `leastSort`.
  std::vector<StoredRecord> ofOwnerFrom(const QString& kind, const QString& owner, qint64 leastSort) const;
  std::vector<StoredRecord> ofProject(const QString& kind, const QString& project) const;
  std::vector<StoredRecord> ofKind(const QString& kind) const;
  // Records whose JSON has `value` (text) under the top-level key `field`.
  std::vector<StoredRecord> withField(const QString& kind, const QString& field, const QString& value) const;
  // The JSON texts of the records of a kind whose parents are the `parentKind` records under `grandparent`,
  // by parent id, each list in the order children() gives: a level of the tree in one statement, read as
  // the stored text and nothing else.
  QHash<QString, std::vector<QByteArray>> grandchildBodies(const QString& kind, const QString& parentKind,
                                                           const QString& grandparent) const;
  // The sums of whole-number fields over the records of a kind under a parent (0 where one is absent), in
  // the order of `fields`, from one pass over them.
  std::vector<qint64> sumsOfChildren(const QString& kind, const QString& parent, const QStringList& fields) const;
  void put(const StoredRecord& record);
  bool remove(const QString& kind, const QString& id);

  // A number that moves whenever the records of `kind` may have changed: written or removed through this
  // store, a transaction that wrote them committed, rolled back or undone to its mark, any statement run()
  // that is not a query; for a reader, the same through the store it was opened from.
  quint64 generation(const QString& kind) const;
  // A value worked out by `make` from the records of `kind` only, kept with this store while their
  // generation stays, so that what rarely changes is not read and decoded again on every call.
  template <class T, class Make>
  std::shared_ptr<const T> derived(const QString& kind, Make&& make) const {
    return std::static_pointer_cast<const T>(derivedValue(kind, QLatin1String(typeid(T).name()), [&make] {
      return std::shared_ptr<const void>(std::make_shared<const T>(make()));
    }));
  }

  // Scene texts, with the stamp of their last save as the server writes it.
  struct SceneText {
    QString content;
    QString updatedAt;
  };
  std::optional<SceneText> sceneText(const QString& sceneId) const;
  void putSceneText(const QString& sceneId, const QString& content, const QString& updatedAt);
  void removeSceneText(const QString& sceneId);

  // While on, a statement that would change the database is refused (ReadOnlyBreach) before it runs:
  // queries, pragmas that only ask and the statements of transactions and savepoints go on. A reader is
  // always so; the writer is for the length of a call that only reads, which a database in memory or on
  // PostgreSQL runs on the writer, so that a write slipped into such a call fails wherever it runs.
  void setReadsOnly(bool on) { m_readsOnly = on || m_reader; }
  bool readsOnly() const { return m_readsOnly; }

  // A statement with bound values; throws StoreError when it fails.
  QSqlQuery run(const QString& sql, const std::vector<QVariant>& values = {}) const;
  // The first row of a query (its columns' values), or nothing; the statement is prepared once and kept.
  std::optional<std::vector<QVariant>> firstRow(const QString& sql, const std::vector<QVariant>& values) const;
  QString integrityCheck() const;

 private:
  struct Committer;
  struct ReaderOf {
    const Store& writer;
  };
  explicit Store(ReaderOf of);
  void migrate();
  // Takes the outcome of the commit under way, if any, for delivery: waiting for it, or only when it has
  // finished.
  void awaitCommit(bool wait = true) const;
  // Calls the `done` of every commit that has finished (with `wait`, of the one under way too).
  void deliverCommits(bool wait);
  // A statement that begins or ends a transaction.
  void control(const QString& sql);
  std::vector<StoredRecord> select(const QString& where, const std::vector<QVariant>& values) const;
  // The statement prepared once for this SQL text, run with the values. Its rows must be read before the
  // next call of the store: the same query object serves the next run of that text.
  // `columns`, when given, is told the number of columns of its rows.
  QSqlQuery& cached(const QString& sql, const std::vector<QVariant>& values, int* columns = nullptr) const;
  void bind(QSqlQuery& q, const std::vector<QVariant>& values) const;
  // Throws ReadOnlyBreach for a statement that may change the database while readsOnly().
  void refuseChangeWhileReading(const QString& sql) const;

  std::shared_ptr<const void> derivedValue(const QString& kind, QLatin1String type,
                                           const std::function<std::shared_ptr<const void>()>& make) const;
  // The records of a kind changed (or may have): moves their generation.
  void touched(const QString& kind);
  // The transaction ended or went back to its mark: what it wrote may be other than what was seen.
  void settledWrites(bool transactionEnded) const;

  // Shared by a writer and its readers, which may run on other threads: every use holds the mutex.
  struct Counts {
    QHash<QString, quint64> ofKind;
    quint64 every = 0;
    quint64 of(const QString& kind) const { return every + ofKind.value(kind); }
  };
  struct Generations {
    mutable std::mutex mutex;
    Counts counts;
  };
  struct Derived {
    quint64 generation = 0;
    std::shared_ptr<const void> value;
  };

  QString m_connection;
  QString m_path;
  // Shared by a writer and its readers, so the readers' derived values follow the writer's commits.
  std::shared_ptr<Generations> m_generations = std::make_shared<Generations>();
  // A reader's: the generations as they stood when its transaction began, before its snapshot was taken.
  // A value it works out from that snapshot is as old as these at most (a commit counts once it is
  // visible), so it is kept under them, and only while nothing has moved since.
  std::optional<Counts> m_begunAt;
  // The kinds written in the open transaction.
  mutable QSet<QString> m_written;
  mutable QHash<QString, Derived> m_derived;
  bool m_postgres = false;
  bool m_reader = false;
  bool m_readsOnly = false;
  // Set on a SQLite file whose library allows a commit from another thread.
  std::unique_ptr<Committer> m_committer;
  // The open connection, kept rather than looked up by name on every statement.
  QSqlDatabase m_db;
  struct Prepared {
    std::shared_ptr<QSqlQuery> query;
    int columns = -1;  // of its rows, once asked (the driver builds a whole record to tell)
  };
  mutable QHash<QString, Prepared> m_prepared;
};

}  // namespace qv::server
