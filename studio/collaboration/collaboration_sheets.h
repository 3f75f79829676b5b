#pragma once

// The team dialogs and the team sheets the collaboration page opens, and the small pieces the page
// and the sheets draw alike.

#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/theme/material_icons.h"

#include <QColor>
#include <QString>

#include <exception>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace qv {

namespace state {
class ProviderWatcher;
}  // namespace state

struct Team;
struct Theme;
enum class TeamMemberRole;

namespace collaboration {

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& css = {});
QLabel* elidedLabel(const QString& text, QWidget* parent, const QString& css = {});
QLabel* iconLabel(const QString& icon, const QColor& color, int size, QWidget* parent, IconStyle style);
QLabel* roleBadge(const Theme& theme, TeamMemberRole role, QWidget* parent);
QWidget* sectionCaptionRow(const Theme& theme, const QString& icon, const QString& title, QWidget* parent, QWidget* trailing);
QLabel* errorState(const Theme& theme, const QString& prefix, const std::exception_ptr& error, QWidget* parent);
QWidget* loadingState(const Theme& theme, QWidget* parent);
QPushButton* outlinedButton(const Theme& theme, const QString& text, const QString& icon, QWidget* parent, QColor color);
QPushButton* filledButton(const Theme& theme, const QString& text, QWidget* parent, const QString& icon);
void clearLayout(QLayout* layout);

}  // namespace collaboration

// The create, edit and invite dialogs: one form each, checked only when sent, busy while the call runs.
class TeamFormDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  enum class Kind { create, edit, invite };
  // `team` is the team edited or invited to (unused for create).
  TeamFormDialog(state::SharedRef ref, Kind kind, const Team* team, QWidget* parent = nullptr);

  Kind kind() const { return m_kind; }
  QLineEdit* nameField() const { return m_name; }
  QLineEdit* descriptionField() const { return m_description; }
  QLineEdit* identifierField() const { return m_identifier; }
  QComboBox* roleField() const { return m_role; }
  QLabel* fieldError() const { return m_error; }
  QPushButton* primaryButton() const { return m_primary; }
  QPushButton* cancelButton() const { return m_cancel; }
  bool isBusy() const { return m_busy; }

  void submit();

 private:
  static QCoro::Task<void> send(QPointer<TeamFormDialog> self, state::SharedRef ref, Kind kind, QString teamId,
                                QString teamName, QString first, std::optional<QString> second, int role);
  void setBusy(bool busy);

  state::SharedRef m_ref;
  Kind m_kind;
  QString m_teamId;
  QString m_teamName;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_description = nullptr;
  QLineEdit* m_identifier = nullptr;
  QComboBox* m_role = nullptr;
  QLabel* m_error = nullptr;
  QPushButton* m_primary = nullptr;
  QPushButton* m_cancel = nullptr;
  QWidget* m_ring = nullptr;
  bool m_busy = false;
};

// A sheet rising from the bottom of the window with a drag handle; its height is a share of the
// window's, dragged between a smallest and a largest share.
class TeamSheet : public OverlayDialog {
  Q_OBJECT
 public:
  TeamSheet(double initial, double smallest, double largest, QWidget* parent = nullptr);

  double heightShare() const { return m_share; }
  void setHeightShare(double share);
  QWidget* handle() const { return m_handle; }
  QWidget* body() const { return m_body; }
  void fitTo(const QSize& window) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

  QWidget* m_card;
  QWidget* m_handle;
  QScrollArea* m_scroll;
  QWidget* m_body;

 private:
  void place();
  double m_share;
  double m_smallest;
  double m_largest;
  int m_dragFrom = -1;
  double m_shareFrom = 0;
};

// What a member sees of another author's team: its members, its projects and "Leave Team".
class TeamViewSheet : public TeamSheet {
  Q_OBJECT
 public:
  TeamViewSheet(state::SharedRef ref, const Team& team, QWidget* parent = nullptr);
};

// The owner's sheet of a team; it follows the owned teams as they reload.
class TeamManageSheet : public TeamSheet {
  Q_OBJECT
 public:
  TeamManageSheet(state::SharedRef ref, const Team& team, QWidget* parent = nullptr);
  ~TeamManageSheet() override;

  const Team& team() const;

 private:
  void follow();
  void render();

  state::SharedRef m_ref;
  std::unique_ptr<Team> m_team;
  state::ProviderWatcher* m_watcher;
};

void showCreateTeamDialog(QWidget* anchor, const state::SharedRef& ref);
void showTeamManageSheet(QWidget* anchor, const state::SharedRef& ref, const Team& team);
void showTeamViewSheet(QWidget* anchor, const state::SharedRef& ref, const Team& team);

}  // namespace qv
