/*
 * Runs the save as awaited steps, avatar upload, profile callback, then works, so an exception in
 * one keeps the later ones from running.
 */
#include "studio/profile/profile_save.h"

#include "client/protocol/client.h"
#include "platform/core/errors.h"
#include "studio/profile/published_works_editor.h"

#include <QFile>

namespace qv {

// "/a/b.png" gives "b.png"; without a slash lastIndexOf returns -1, so mid(0) keeps the whole
// path.
QString avatarUploadName(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QCoro::Task<void> saveProfileEdits(Client* client, ProfileSaveCallback save, ProfileEdits edits,
                                   std::shared_ptr<PublishedWorksEditor> works) {
  std::optional<QString> avatarUrl = edits.avatarUrl;
  if (edits.pickedFile) {
    QFile file(*edits.pickedFile);
    if (!file.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read ") + *edits.pickedFile);
    const QByteArray bytes = file.readAll();
    const QString name = avatarUploadName(*edits.pickedFile);
    QString uploaded = co_await client->fileUpload.uploadAvatar(bytes, name);
    avatarUrl = uploaded;
  }
  co_await save(edits.penName, avatarUrl, edits.bio, edits.websiteUrl, edits.isPublic);
  // A null editor skips this step, leaving just the profile fields stored.
  if (works) co_await PublishedWorksEditor::store(works, client);
}

}  // namespace qv
