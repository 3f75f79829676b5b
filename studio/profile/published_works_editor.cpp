/*
 * Keeps a local list of works that one shared form edits, and later sends the differences to the
 * server. Starting an add or edit fills the form and sets the editing index; committing copies the
 * form back into the list and clears that index. Until store runs, changes stay in memory. It
 * compares the list with the ids known to be stored to decide which works to delete, add or
 * update, and adjusts those ids after each successful add or delete.
 */
#include "studio/profile/published_works_editor.h"

#include "client/protocol/client.h"

namespace qv {

const QStringList& kWorkGenres() {
  static const QStringList genres{
      QStringLiteral("Fantasy"),          QStringLiteral("Science Fiction"),      QStringLiteral("Mystery"),
      QStringLiteral("Thriller"),         QStringLiteral("Horror"),               QStringLiteral("Romance"),
      QStringLiteral("Historical Fiction"), QStringLiteral("Literary Fiction"),   QStringLiteral("Contemporary Fiction"),
      QStringLiteral("Young Adult"),      QStringLiteral("Middle Grade"),         QStringLiteral("Children's"),
      QStringLiteral("Biography / Memoir"), QStringLiteral("Non-Fiction"),        QStringLiteral("Self-Help"),
      QStringLiteral("Business"),         QStringLiteral("Science"),              QStringLiteral("History"),
      QStringLiteral("Poetry"),           QStringLiteral("Other")};
  return genres;
}

namespace {

std::optional<QString> nonBlank(const QString& text) {
  QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Surrounding spaces are ignored, so " 1999 " gives 1999, while blank text or "19a" gives no
// value.
std::optional<std::int64_t> wholeNumber(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

PublishedWorksEditor::PublishedWorksEditor(Uuid authorId, std::vector<PublishedWork> works)
    : m_authorId(authorId), _works(std::move(works)) {
  // The set changes as works are stored or deleted, while the vector stays fixed and gives store
  // its order of deletion.
  for (const PublishedWork& work : _works) {
    _existingIds.insert(work.id.toString());
    m_openedIds.push_back(work.id);
  }
}

void PublishedWorksEditor::startAddWork() {
  form = WorkForm{};
  m_editingIndex = kAdding;
}

void PublishedWorksEditor::startEditWork(int index) {
  if (index < 0 || index >= int(_works.size())) return;
  const PublishedWork& work = _works[size_t(index)];
  form.title = work.title;
  form.genre = work.genre;
  form.year = work.year ? QString::number(*work.year) : QString();
  form.description = work.description.value_or(QString());
  form.purchaseUrl = work.purchaseUrl.value_or(QString());
  m_editingIndex = index;
}

bool PublishedWorksEditor::commitWork() {
  if (!m_editingIndex) return false;
  const QString title = form.title.trimmed();
  if (title.isEmpty()) return false;
  PublishedWork work{.authorId = m_authorId, .title = title};
  work.genre = form.genre;
  work.year = wholeNumber(form.year);
  work.description = nonBlank(form.description);
  work.purchaseUrl = nonBlank(form.purchaseUrl);
  if (*m_editingIndex == kAdding) {
    // The id is minted locally, so store can recognise the work as new because the id is not yet
    // among the stored ones.
    work.id = Uuid::mint();
    work.sortOrder = 0;
    _works.push_back(std::move(work));
  } else {
    // A reference into the list, so the fields to preserve must be copied before the assignment
    // below overwrites that element.
    const PublishedWork& old = _works[size_t(*m_editingIndex)];
    work.id = old.id;
    work.authorId = old.authorId;
    work.sortOrder = old.sortOrder;
    _works[size_t(*m_editingIndex)] = std::move(work);
  }
  m_editingIndex.reset();
  return true;
}

void PublishedWorksEditor::cancelWork() { m_editingIndex.reset(); }

void PublishedWorksEditor::deleteWork(int index) {
  if (index < 0 || index >= int(_works.size())) return;
  _works.erase(_works.begin() + index);
  // With no form open, or with kAdding (-1), neither branch applies, since index is at least 0
  // here. Editing 3 and deleting 1 moves the edit to 2.
  if (m_editingIndex == index) {
    m_editingIndex.reset();
  } else if (m_editingIndex && *m_editingIndex > index) {
    // The form stays on the same work, which moved up by one.
    *m_editingIndex -= 1;
  }
}

// The coroutine holds its own shared_ptr, which keeps the editor alive across every suspension.
QCoro::Task<void> PublishedWorksEditor::store(std::shared_ptr<PublishedWorksEditor> editor, Client* client) {
  std::set<QString> kept;
  for (const PublishedWork& work : editor->_works) kept.insert(work.id.toString());
  const std::vector<Uuid> opened = editor->m_openedIds;
  for (const Uuid& id : opened) {
    const QString key = id.toString();
    // Skips works still in the list and those an earlier run already deleted.
    if (kept.count(key) || !editor->_existingIds.count(key)) continue;
    co_await client->social.deletePublishedWork(id);
    editor->_existingIds.erase(key);
  }
  // Iterating over a copy keeps the loops valid even if the editor's list changes while a call is
  // awaited.
  const std::vector<PublishedWork> works = editor->_works;
  // Works added by this run are not updated by it as well; a retry updates them.
  const std::set<QString> storedBefore = editor->_existingIds;
  for (const PublishedWork& work : works) {
    if (storedBefore.count(work.id.toString())) continue;
    const Uuid authorId = editor->m_authorId;
    PublishedWork added = co_await client->social.addPublishedWork(authorId, work);
    (void)added;
    // Reached only once the add has succeeded; after a throw the id stays out, so a retry adds the
    // work again.
    editor->_existingIds.insert(work.id.toString());
  }
  for (const PublishedWork& work : works) {
    if (!storedBefore.count(work.id.toString())) continue;
    PublishedWork updated = co_await client->social.updatePublishedWork(work);
    (void)updated;
  }
  co_return;
}

QString workSubtitle(const PublishedWork& work) {
  QStringList parts;
  if (work.genre && !work.genre->isEmpty()) parts << *work.genre;
  if (work.year) parts << QString::number(*work.year);
  return parts.join(QStringLiteral(" · "));
}

QString deleteWorkMessage(const PublishedWork& work) {
  return QStringLiteral("\"") + work.title + QStringLiteral("\" will be removed from your public profile.");
}

}  // namespace qv
