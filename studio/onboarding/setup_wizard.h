#pragma once

// The first-run setup wizard: six steps from a welcome over the pen name, the look of the studio, the
// first project and its first book to the AI choice. Each finished step is stored as the profile's setup
// step, so a wizard left half-way opens again where the author stopped.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/project.h"
#endif

#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/overlay_dialog.h"

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace qv {

class AccentColorPicker;
class BusyRing;
class ThemePicker;
namespace state {
class ProviderWatcher;
}

// Where the wizard opens for a stored setup step: 0 at the welcome, otherwise one past the stored
// step held to 0..3, so 1 opens the look, 2 the project and 3 (or more) the book; below 0 the pen name.
int setupWizardStartStep(int savedStep, bool projectKnown);

class SetupWizardDialog : public OverlayDialog {
  Q_OBJECT
 public:
  static constexpr int kSteps = 6;

  SetupWizardDialog(state::Ref& ref, int setupStep, QWidget* parent = nullptr);

  // Shows the wizard over `anchor`'s window; true after the last step, false after "Skip for now".
  static QCoro::Task<bool> show(QWidget* anchor, state::SharedRef ref, int setupStep);

  void fitTo(const QSize& window) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 public:

  int currentStep() const { return m_step; }
  bool isBusy() const { return m_busy; }
  const std::optional<Project>& knownProject() const { return m_project; }
  bool aiChoice() const { return m_aiChoice; }

  QLabel* stepLabel() const { return m_stepLabel; }
  QLabel* titleLabel() const { return m_title; }
  QLineEdit* penNameField() const { return m_penName; }
  QLineEdit* projectNameField() const { return m_projectName; }
  QLineEdit* bookTitleField() const { return m_bookTitle; }
  QLabel* fieldError(int step) const;
  QLabel* projectCreatedLine() const { return m_projectCreated; }
  QLabel* bookIntro() const { return m_bookIntro; }
  QCheckBox* aiSwitch() const { return m_aiSwitch; }
  ThemePicker* themePicker() const { return m_themePicker; }
  AccentColorPicker* accentPicker() const { return m_accentPicker; }
  QPushButton* primaryButton() const { return m_primary; }
  QPushButton* backButton() const { return m_back; }
  QPushButton* skipButton() const { return m_skip; }

  // The primary button (and Enter in a field), "Back" and "Skip for now".
  void _next();
  void _back();
  void _skip();

 private:
  static QCoro::Task<void> runNext(QPointer<SetupWizardDialog> self, state::SharedRef ref, int step);
  void render();
  void goTo(int step);
  bool checkField(int step);
  QString trimmedField(int step) const;
  QWidget* buildWelcome();
  QWidget* buildPenName();
  QWidget* buildAppearance();
  QWidget* buildProject();
  QWidget* buildBook();
  QWidget* buildAi();

  std::shared_ptr<state::Ref> m_ref;
  int m_step = 0;
  bool m_busy = false;
  bool m_aiChoice = false;
  std::optional<Project> m_project;

  QLabel* m_stepLabel = nullptr;
  QLabel* m_title = nullptr;
  std::vector<QWidget*> m_segments;
  QScrollArea* m_scroll = nullptr;
  QStackedWidget* m_pages = nullptr;
  QLineEdit* m_penName = nullptr;
  QLineEdit* m_projectName = nullptr;
  QLineEdit* m_bookTitle = nullptr;
  QLabel* m_penNameError = nullptr;
  QLabel* m_projectError = nullptr;
  QLabel* m_bookError = nullptr;
  QLabel* m_projectCreated = nullptr;
  QLabel* m_bookIntro = nullptr;
  QLabel* m_aiLabel = nullptr;
  QCheckBox* m_aiSwitch = nullptr;
  ThemePicker* m_themePicker = nullptr;
  AccentColorPicker* m_accentPicker = nullptr;
  state::ProviderWatcher* m_watcher = nullptr;
  QPushButton* m_primary = nullptr;
  BusyRing* m_primaryRing = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_skip = nullptr;
};

}  // namespace qv
