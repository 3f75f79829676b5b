#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/published_work.h"
#include "studio/profile/profile_save.h"
#endif

#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QColor>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {

class AvatarCircle;
class PublishedWorksEditor;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// How the profile and works changes are chosen: a picture file (none when cancelled), and a yes
// to removing a work. Both are awaited; the defaults open the file dialog and the in-window
// delete confirmation.
struct ProfileDialogPlatform {
  std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> pickImage;
  std::function<QCoro::Task<bool>(QWidget* parent, QString title, QString message)> confirmDelete;
};

// The label colour of the selected channel on the accent colour: ink on a light accent (relative
// luminance above 0.5), white otherwise.
QColor selectedSegmentTextColor(const QColor& accent, const QColor& ink);

// The "Notifications" page: one row of four channels per event group; each choice is stored at once.
class NotificationSettingsTab : public QWidget {
  Q_OBJECT
 public:
  explicit NotificationSettingsTab(state::Ref& ref, QWidget* parent = nullptr);
  QToolButton* segment(int groupIndex, const QString& label) const;

 signals:
  void messageRequested(const QString& text);

 private:
  void render();
  static QCoro::Task<void> _choose(QPointer<NotificationSettingsTab> self, std::shared_ptr<state::Ref> ref,
                                   int group, int channel);
  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  QVBoxLayout* m_column;
};

// "Edit Profile": pen name, picture, bio, website, public flag and published works, stored together
// on Save; the notification choices on the second page are stored as they are made.
class EditProfileDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  EditProfileDialog(state::Ref& ref, const AuthorProfile& profile, ProfileSaveCallback save,
                    ProfileDialogPlatform platform = {}, QWidget* parent = nullptr);
  ~EditProfileDialog() override;

  QLineEdit* penNameField() const { return m_penName; }
  QPlainTextEdit* bioField() const { return m_bio; }
  QLineEdit* websiteField() const { return m_website; }
  QCheckBox* publicSwitch() const { return m_public; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }
  QToolButton* avatarPicker() const { return m_avatar; }
  AvatarCircle* avatarImage() const { return m_avatarImage; }
  QTabWidget* tabs() const { return m_tabs; }
  void fitTo(const QSize& window) override;
  PublishedWorksEditor& works() const { return *m_works; }
  bool isSaving() const { return m_saving; }
  std::optional<QString> pickedFile() const { return m_pickedFile; }
  std::optional<QString> avatarUrl() const { return m_avatarUrl; }

  // The works section's controls, for the views and their tests.
  QWidget* worksSection() const { return m_worksBox; }
  QLineEdit* workTitleField() const { return m_workTitle; }
  QLineEdit* workYearField() const { return m_workYear; }
  QLineEdit* workDescriptionField() const { return m_workDescription; }
  QLineEdit* workUrlField() const { return m_workUrl; }
  QComboBox* workGenreField() const { return m_workGenre; }

  void _pickAvatar();
  void _save();
  void _startAddWork();
  void _startEditWork(int index);
  void _commitWork();
  void _cancelWork();
  void _deleteWork(int index);

 signals:
  void messageRequested(const QString& text);
  void saved();

 private:
  struct Frame {
    QWidget* content;
    QWidget* actions;
  };
  EditProfileDialog(state::Ref& ref, const AuthorProfile& profile, ProfileSaveCallback save,
                    ProfileDialogPlatform platform, QWidget* parent, Frame frame);
  void renderProfile();
  void renderWorks();
  void readForm();
  static QCoro::Task<void> _runPickAvatar(QPointer<EditProfileDialog> self);
  static QCoro::Task<void> _runDeleteWork(QPointer<EditProfileDialog> self, int index, PublishedWork work);
  static QCoro::Task<void> _runSave(QPointer<EditProfileDialog> self, Client* client, ProfileSaveCallback save,
                                    ProfileEdits edits, std::shared_ptr<PublishedWorksEditor> works);

  std::shared_ptr<state::Ref> m_ref;
  ProfileSaveCallback m_saveCallback;
  ProfileDialogPlatform m_platform;
  std::shared_ptr<PublishedWorksEditor> m_works;
  std::optional<QString> m_avatarUrl;
  std::optional<QString> m_pickedFile;
  bool m_saving = false;

  QTabWidget* m_tabs;
  QWidget* m_profilePage = nullptr;
  QToolButton* m_avatar;
  QLineEdit* m_penName;
  QPlainTextEdit* m_bio;
  QLineEdit* m_website;
  QCheckBox* m_public;
  QPushButton* m_save;
  QPushButton* m_saveBusy;
  QPushButton* m_cancel;
  AvatarCircle* m_avatarImage;
  QWidget* m_worksBox;
  QVBoxLayout* m_worksColumn;
  QLineEdit* m_workTitle = nullptr;
  QLineEdit* m_workYear = nullptr;
  QLineEdit* m_workDescription = nullptr;
  QLineEdit* m_workUrl = nullptr;
  QComboBox* m_workGenre = nullptr;
};

// Shows the dialog over `anchor`'s window; its messages go to the window's snack bar. Completes when
// the dialog closes, with true after a successful save.
QCoro::Task<bool> showEditProfileDialog(QWidget* anchor, state::SharedRef ref, AuthorProfile profile,
                                        ProfileSaveCallback save);

}  // namespace qv
