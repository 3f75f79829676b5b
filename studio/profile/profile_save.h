#pragma once

// The profile dialog's Save: settle the avatar (uploading a newly picked picture), store the fields
// through the opener's callback, then store the published works.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class Client;
class PublishedWorksEditor;

using ProfileSaveCallback = std::function<QCoro::Task<void>(QString penName, std::optional<QString> avatarUrl,
                                                             QString bio, QString websiteUrl, bool isPublic)>;

struct ProfileEdits {
  QString penName;
  QString bio;
  QString websiteUrl;
  bool isPublic = false;
  std::optional<QString> avatarUrl;   // the stored picture, unless a new one was picked
  std::optional<QString> pickedFile;  // a local picture to upload
};

// The file name sent with an avatar: the path's last segment.
QString avatarUploadName(const QString& path);

// Throws on the first failure; what was stored before it stays stored.
QCoro::Task<void> saveProfileEdits(Client* client, ProfileSaveCallback save, ProfileEdits edits,
                                   std::shared_ptr<PublishedWorksEditor> works);

}  // namespace qv
