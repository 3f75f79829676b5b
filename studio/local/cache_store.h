#pragma once

#include "platform/async/task_fwd.h"
#include "platform/core/errors.h"
#include "platform/core/uuid.h"
#include "platform/state/provider.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qv {

// A cache write that did not reach the disk. The message is the reason in an author's words ("the
// disk is full"), so that a caller can show it after its own words ("Not saved: the disk is full").
class DiskWriteError : public Error {
 public:
  using Error::Error;
};

// An entry that is on the disk but cannot be read (its permissions, a failing disk). Only the reads
// that must never take such an entry for a missing one raise it (getUtf8Strict).
class DiskReadError : public Error {
 public:
  using Error::Error;
};

// The reason behind a failed file operation (an errno value) in an author's words.
QString diskWriteFailureReason(int error);
QString diskReadFailureReason(int error);

// How the store reaches the disk. Tests put in a layer that fails the way a full disk, a read-only
// folder or an unreadable file does, through CacheFileLayerScope.
class CacheFileLayer {
 public:
  virtual ~CacheFileLayer() = default;
  // Replaces the file's content whole and atomically (private to the author); 0, or the errno of
  // the step that failed, the old content then left as it was.
  virtual int write(const QString& path, const QByteArray& bytes) const;
  // The file's content; nothing with `error` set when it cannot be read (ENOENT when there is no file).
  virtual std::optional<QByteArray> read(const QString& path, int& error) const;
};

// Puts `layer` in for every store while it lives; the previous layer comes back after.
class CacheFileLayerScope {
 public:
  explicit CacheFileLayerScope(const CacheFileLayer& layer);
  ~CacheFileLayerScope();
  CacheFileLayerScope(const CacheFileLayerScope&) = delete;
  CacheFileLayerScope& operator=(const CacheFileLayerScope&) = delete;

 private:
  const CacheFileLayer* m_previous;
};

// The studio's disk mirror of what it loaded, and its offline write queue: one UTF-8 text file per
// key in one directory. Reads never fail (anything unreadable reads as absent). A write that does not
// reach the disk throws DiskWriteError: the caller decides whether that loses the author's work (an
// offline save, the queue) or only a copy that the server still holds (mirror). Writes replace a
// file atomically, so a crash or a full disk mid-write leaves the old text whole.
//
// The file operations are small and run to completion on the calling (UI) thread, so one
// read-change-write cycle of a caller never interleaves with another's.
class CacheStore {
 public:
  explicit CacheStore(QString directory) : m_directory(std::move(directory)) {}

  // The "quorvanta_cache" directory under the application support directory, created when missing.
  // Throws when there is no support directory or the directory cannot be made.
  static QCoro::Task<CacheStore> open();
  // Creates the directory private to the author's account, narrows files already in it the same way
  // and removes temporary files that writes killed midway left behind. False when it cannot be made.
  static bool prepareDirectory(const QString& directory);

  const QString& directory() const { return m_directory; }

  // Absent when there is no file or it cannot be read. A file that is not UTF-8 text, or JSON nested
  // deeper than the studio reads, is moved aside (see keepAside) so that the next put cannot
  // destroy it.
  QCoro::Task<std::optional<QString>> get(QString key) const;
  // Throws DiskWriteError when the text did not reach the disk; the old entry is then unchanged.
  QCoro::Task<void> put(QString key, QString text) const;
  // The same entry as its UTF-8 bytes, for callers that parse or dump JSON themselves: a large entry
  // then skips two conversions of its whole text. The same checks as get and put.
  QCoro::Task<std::optional<QByteArray>> getUtf8(QString key) const;
  QCoro::Task<void> putUtf8(QString key, QByteArray utf8) const;
  // As getUtf8, but an entry that is there and cannot be read throws DiskReadError instead of
  // reading as absent, and the file stays where it is: for an entry that a later write would
  // otherwise replace with less than it holds (the write queue).
  QCoro::Task<std::optional<QByteArray>> getUtf8Strict(QString key) const;
  // A copy of what the server holds (a loader's result, a write the server took): a failed write is
  // logged, and the entry is removed so that a stale copy is never served in its place.
  QCoro::Task<void> mirror(QString key, QString text) const;
  QCoro::Task<void> remove(QString key) const;
  // Every entry except "op_queue" (and files kept aside) gets each oldText replaced by newText.
  QCoro::Task<void> replaceAllContent(QString oldText, QString newText) const;
  // Total bytes of the files in the directory; 0 when it cannot be listed.
  QCoro::Task<qint64> cacheSize() const;
  // The keys of the entries whose keys start with the prefix (letters, digits and "_" only), in no
  // particular order; none when the directory cannot be listed.
  QCoro::Task<QStringList> keysStartingWith(QString prefix) const;
  // Deletes every file except the queue, the author's unsaved texts, profiles, current projects and
  // project lists.
  QCoro::Task<void> clearContentCache() const;

  // Renames the key's file to "<name>.<UTC time>.unreadable" and returns the new path (empty when
  // there was no file or the rename failed). Such names never collide with an entry's file.
  QString keepAside(const QString& key) const;

  QString _file(const QString& key) const;
  static QString fileName(const QString& key);

 private:
  QString m_directory;
};

// The cache keys: a fixed prefix and an id's text.
struct CK {
  static QString profile(const Uuid& authUserId) { return "profile_" + authUserId.toString(); }
  static QString currentProject(const Uuid& profileId) { return "current_project_" + profileId.toString(); }
  static QString projectList(const Uuid& profileId) { return "project_list_" + profileId.toString(); }
  static QString sceneContent(const Uuid& sceneId) { return "scene_" + sceneId.toString(); }
  static QString worldNodes(const Uuid& projectId) { return "world_nodes_" + projectId.toString(); }
  static QString worldNodeTemplates(const Uuid& projectId) {
    return "world_node_templates_" + projectId.toString();
  }
  static QString timelines(const Uuid& projectId) { return "timelines_" + projectId.toString(); }
  static QString plots(const Uuid& projectId) { return "plots_" + projectId.toString(); }
  static QString plot(const Uuid& plotId) { return "plot_" + plotId.toString(); }
  static QString researchBoards(const Uuid& projectId) { return "research_boards_" + projectId.toString(); }
  static QString mindMaps(const Uuid& projectId) { return "mind_maps_" + projectId.toString(); }
  static QString notes(const Uuid& projectId) { return "notes_" + projectId.toString(); }
  static QString planningFolders(const Uuid& projectId) { return "planning_folders_" + projectId.toString(); }
  static QString screenplayDocument(const Uuid& documentId) {
    return "screenplay_document_" + documentId.toString();
  }
  static QString tasks(const Uuid& profileId) { return "tasks_" + profileId.toString(); }
  static QString opQueue() { return QStringLiteral("op_queue"); }
};

// The one CacheStore; start-up installs the opened store as an override of the root container.
extern const state::Provider<CacheStore> cacheStoreProvider;

}  // namespace qv
