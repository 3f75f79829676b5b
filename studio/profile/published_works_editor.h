#pragma once

// The published works of the profile dialog: edited locally in one inline form, stored with the
// dialog's Save (deletes, then adds, then updates).

#include "client/protocol/definitions/published_work.h"
#include "platform/core/uuid.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace qv {

class Client;

// The genre choices of the form, in menu order.
const QStringList& kWorkGenres();

struct WorkForm {
  QString title;
  QString year;
  QString description;
  QString purchaseUrl;
  std::optional<QString> genre;
};

class PublishedWorksEditor {
 public:
  static constexpr int kAdding = -1;

  PublishedWorksEditor(Uuid authorId, std::vector<PublishedWork> works);

  const std::vector<PublishedWork>& works() const { return _works; }
  // Nothing: no form open; kAdding: a new work; otherwise the index of the work being edited.
  std::optional<int> editingIndex() const { return m_editingIndex; }
  bool isFormOpen() const { return m_editingIndex.has_value(); }
  bool isStored(const Uuid& id) const { return _existingIds.count(id.toString()) != 0; }

  WorkForm form;

  void startAddWork();
  void startEditWork(int index);
  // False (form left open, nothing changed) when the title is blank.
  bool commitWork();
  void cancelWork();
  // Removes after the caller's confirmation; nothing goes to the server until Save.
  void deleteWork(int index);

  // Sends the changes, one call after another; the first failure ends it. Works whose add or delete
  // went through count as stored (or gone) from then on, so a retried save neither adds them twice
  // nor deletes them twice.
  static QCoro::Task<void> store(std::shared_ptr<PublishedWorksEditor> editor, Client* client);

 private:
  Uuid m_authorId;
  std::vector<PublishedWork> _works;
  std::set<QString> _existingIds;
  std::vector<Uuid> m_openedIds;  // the stored works in the order the dialog opened with
  std::optional<int> m_editingIndex;
};

// "Genre · Year", whichever are present; empty when neither.
QString workSubtitle(const PublishedWork& work);
// The delete confirmation's message for a work.
QString deleteWorkMessage(const PublishedWork& work);

}  // namespace qv
