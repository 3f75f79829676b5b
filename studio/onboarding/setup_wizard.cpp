/*
 * Builds a dialog of six stacked pages whose index is the step number, and keeps what it shows in
 * four values: the step, the busy flag, the known project and the AI choice. render() turns those
 * values into texts, visibility and enabled states, so a change to one of them is followed by a
 * render(). The primary button and Enter both reach _next(), which marks the wizard busy and
 * starts runNext(), a coroutine that checks the field, writes to the server, stores the step and
 * only then turns the page. The dialog can be destroyed while a write is awaited, so runNext()
 * holds it weakly and tests it after each wait before touching it. Closing carries a bool, which
 * show() hands to its caller.
 */
#include "studio/onboarding/setup_wizard.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "platform/state/ref.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/app_session.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings_controls/appearance_pickers.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// Colour of the decorative parts: the emblem, the progress segments and the sparkle beside the AI
// switch.
const QColor kIndigo = QColor::fromRgba(0xFF6366F1);
// The indigo of small type, a shade deeper so it reads on the light card.
const QColor kIndigoInk = QColor::fromRgba(0xFF4F46E5);

// Heading and primary button label of one step, held as UTF-8 literals that render() converts.
struct StepText {
  const char* title;
  const char* primary;
};

// Indexed by step number, so the order must match the order in which the constructor adds the
// pages. Entry 3, for example, heads the page that buildProject() returns.
constexpr StepText kStepTexts[SetupWizardDialog::kSteps] = {
    {"Welcome to Quorvanta", "Get started"}, {"Confirm your pen name", "Next"},
    {"Make it yours", "Next"},               {"Create your first project", "Next"},
    {"Add your first book", "Next"},         {"Writing with AI", "Finish"},
};

// Plain text format matters for the book intro, which contains the project's name: a name such as
// "<b>Arvia</b>" is shown as typed instead of being read as markup.
QLabel* bodyText(const Theme& theme, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color:%1;font-size:14px;").arg(cssColor(theme.ink)));
  return label;
}

// Starts hidden, so it takes no room in the column until checkField() has a message to show.
QLabel* errorLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color:#B3261E;font-size:12px;"));
  label->hide();
  return label;
}

// Starts hidden; render() shows and fills it once a project is known. Plain text keeps markup in a
// project name from being interpreted.
QLabel* createdLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color:#2E7D32;font-size:13px;"));
  label->hide();
  return label;
}

// Finishes a page made by pageWith(), whose layout is known to be a QVBoxLayout; the static cast
// relies on that. The closing stretch pushes the field and its lines to the top of the page. The
// page is returned so that a builder can end with this call.
QWidget* fieldColumn(QWidget* page, QLineEdit* field, QLabel* error, QLabel* created = nullptr) {
  auto* column = static_cast<QVBoxLayout*>(page->layout());
  column->addWidget(field);
  column->addWidget(error);
  if (created) column->addWidget(created);
  column->addStretch(1);
  return page;
}

// The page's layout is a QVBoxLayout, which fieldColumn() and the builders count on when they cast
// it back.
QWidget* pageWith(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(12);
  return page;
}

// The profile in use, as the global app context holds it.
std::optional<AuthorProfile> profileInUse(state::Ref& ref) { return appContextAuthor(ref); }

}  // namespace

// Maps the last finished step to the one to open. A stored 1 opens step 2, a stored 2 opens step
// 3, and a stored 3 opens step 4 when a project is known and step 3 when not. A stored 5 is held
// to 3 first and so opens step 4, while -1 is held to 0 and opens step 1. The AI step is therefore
// not a starting point; it is reached by passing the book step.
int setupWizardStartStep(int savedStep, bool projectKnown) {
  // Zero has to leave before the clamp, which would otherwise turn it into step 1 and pass over
  // the welcome.
  if (savedStep == 0) return 0;
  const int start = std::clamp(savedStep, 0, 3) + 1;
  // The book step needs a project to add the book to.
  if (start == 4 && !projectKnown) return 3;
  return start;
}

// The project, the AI choice and the step are settled before any widget is built, because the
// start step depends on the project and buildAi() reads the choice. render() comes last, since it
// dereferences widgets from every page and from the footer.
SetupWizardDialog::SetupWizardDialog(state::Ref& ref, int setupStep, QWidget* parent)
    : OverlayDialog(parent), m_ref(ref.shared_from_this()) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("setupWizardDialog"));
  // Only the wizard's own buttons close it.
  setDismissible(false);
  // The rounded card is painted by paintEvent(), so the area outside its corners has to stay
  // see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  // Two levels are tested: the load must have finished with a value, and that value must hold a
  // project. In either other case m_project stays empty and the wizard will create one.
  const state::AsyncValue<std::optional<Project>>& loaded = ref.read(initialLoadProvider);
  if (loaded.hasValue() && *loaded.value) m_project = **loaded.value;
  const std::optional<AuthorProfile> profile = profileInUse(ref);
  // Without a profile the choice starts as off.
  m_aiChoice = profile && profile->aiEnabled;
  m_step = setupWizardStartStep(setupStep, m_project.has_value());

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(28, 24, 28, 20);
  outer->setSpacing(10);
  m_stepLabel = new QLabel(this);
  m_stepLabel->setStyleSheet(
      QStringLiteral("color:%1;font-size:11px;font-weight:600;letter-spacing:1.5px;").arg(kIndigoInk.name()));
  outer->addWidget(m_stepLabel);
  m_title = new QLabel(this);
  m_title->setObjectName(QStringLiteral("setupWizardTitle"));
  m_title->setStyleSheet(QStringLiteral("QLabel#setupWizardTitle { font-family:\"%1\"; font-size:24px;"
                                        " font-weight:700; color:%2; }")
                             .arg(headingFontFamily(), cssColor(theme.inkBlack)));
  outer->addWidget(m_title);
  auto* bar = new QHBoxLayout;
  bar->setSpacing(6);
  // Six bars share the width equally through a stretch of 1 each. They get no colour here;
  // render() colours them by step.
  for (int i = 0; i < kSteps; ++i) {
    auto* segment = new QWidget(this);
    segment->setAttribute(Qt::WA_StyledBackground, true);
    segment->setFixedHeight(4);
    bar->addWidget(segment, 1);
    m_segments.push_back(segment);
  }
  outer->addLayout(bar);

  auto* scroll = m_scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Created without a parent because the scroll area takes ownership in setWidget() below. It must
  // exist before the builders run, as they use it as the parent of their pages.
  m_pages = new QStackedWidget;
  // The order of these calls fixes the page indexes, and render() selects a page by m_step. A page
  // added in between shifts the later ones, so the step texts, the field lookups and the cases in
  // runNext() have to move with it.
  m_pages->addWidget(buildWelcome());
  m_pages->addWidget(buildPenName());
  m_pages->addWidget(buildAppearance());
  m_pages->addWidget(buildProject());
  m_pages->addWidget(buildBook());
  m_pages->addWidget(buildAi());
  scroll->setWidget(m_pages);
  // The card shows through the body.
  scroll->viewport()->setAutoFillBackground(false);
  // This has to follow setWidget(), which switches the widget's background filling on.
  m_pages->setAutoFillBackground(false);
  outer->addWidget(scroll, 1);

  auto* footer = new QHBoxLayout;
  m_back = QuorvantaDialog::actionButton(QStringLiteral("Back"), [this] { _back(); }, false);
  m_back->setObjectName(QStringLiteral("setupWizardBack"));
  footer->addWidget(m_back);
  m_skip = new QPushButton(QStringLiteral("Skip for now"), this);
  m_skip->setObjectName(QStringLiteral("setupWizardSkip"));
  m_skip->setFlat(true);
  m_skip->setCursor(Qt::PointingHandCursor);
  connect(m_skip, &QPushButton::clicked, this, [this] { _skip(); });
  footer->addWidget(m_skip);
  footer->addStretch(1);
  m_primary = QuorvantaDialog::actionButton(QStringLiteral("Get started"), [this] { _next(); });
  m_primary->setObjectName(QStringLiteral("setupWizardPrimary"));
  // The label is emptied while the wizard is busy; the minimum width keeps the button from
  // shrinking to the size of the ring.
  m_primary->setMinimumWidth(120);
  // The ring sits in a layout of its own inside the button, so it stays centred where the label
  // was.
  auto* ringRow = new QHBoxLayout(m_primary);
  ringRow->setContentsMargins(0, 0, 0, 0);
  m_primaryRing = new BusyRing(QColor(Qt::white), 18, 2, m_primary);
  m_primaryRing->hide();
  ringRow->addWidget(m_primaryRing, 0, Qt::AlignCenter);
  footer->addWidget(m_primary);
  outer->addLayout(footer);
  // A wizard is for the author signed in: when the session ends under it, it closes as skipped.
  m_watcher->listen(authorProfileProvider, [this](const auto*, const auto&) {
    // The new value is not used; any change of the profile only prompts a check of whether someone
    // is still signed in. A write may be in flight when this closes the wizard, which is one
    // reason runNext() tests its pointer after waiting.
    if (nobodySignedIn(*m_ref)) closeWith(false);
  });
  render();
}

QWidget* SetupWizardDialog::buildWelcome() {
  auto* page = pageWith(m_pages);
  auto* column = static_cast<QVBoxLayout*>(page->layout());
  column->addStretch(1);
  auto* emblem = new QLabel(page);
  emblem->setFixedSize(72, 72);
  emblem->setAlignment(Qt::AlignCenter);
  emblem->setPixmap(materialIconPixmap(QStringLiteral("menu_book"), kIndigo, 36));
  emblem->setStyleSheet(QStringLiteral("background:%1;border-radius:36px;").arg(cssColor(kIndigo, 0.12)));
  column->addWidget(emblem, 0, Qt::AlignHCenter);
  auto* headline = new QLabel(QStringLiteral("A focused home for your stories"), page);
  headline->setAlignment(Qt::AlignCenter);
  headline->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
  column->addWidget(headline);
  auto* text = bodyText(themeOf(m_ref), QStringLiteral("Let's personalize your writing space and create the first home for your work. "
                                       "It only takes a minute, and you can change everything later in Settings."),
                        page);
  text->setAlignment(Qt::AlignCenter);
  text->setMaximumWidth(500);
  // Centred by stretches, not by an alignment flag: an aligned label is given its one-line size and
  // its wrapped lines are cut off.
  auto* centred = new QHBoxLayout;
  // The factors are 1, 100 and 1, so the text takes nearly the whole width until its maximum of
  // 500 stops it, and the side stretches share the rest. Spacing aside, a row of 600 leaves 50 on
  // each side.
  centred->addStretch(1);
  centred->addWidget(text, 100);
  centred->addStretch(1);
  column->addLayout(centred);
  column->addStretch(1);
  return page;
}

QWidget* SetupWizardDialog::buildPenName() {
  const Theme& theme = themeOf(m_ref);
  auto* page = pageWith(m_pages);
  page->layout()->addWidget(bodyText(themeOf(m_ref),
      QStringLiteral("This is the name readers and collaborators will see. You can change it later in Settings."), page));
  m_penName = new QLineEdit(page);
  m_penName->setObjectName(QStringLiteral("setupWizardPenName"));
  QuorvantaDialog::inputDecoration(*m_ref, m_penName, QStringLiteral("Pen name"), QStringLiteral("e.g., Mara Quillfeather"),
                                   materialIcon(QStringLiteral("person"), theme.softInk, 18));
  // The field starts with the pen name already on the profile, or empty when there is none, so the
  // author can confirm it with one press.
  if (const auto profile = profileInUse(*m_ref)) m_penName->setText(profile->penName.value_or(QString()));
  // Enter takes the same path as the primary button, so the busy guard in _next() covers both.
  connect(m_penName, &QLineEdit::returnPressed, this, [this] { _next(); });
  m_penNameError = errorLine(page);
  return fieldColumn(page, m_penName, m_penNameError);
}

// Besides the pickers this creates m_watcher, which the constructor uses again after the pages are
// built. It must therefore run before the constructor listens to the profile.
QWidget* SetupWizardDialog::buildAppearance() {
  auto* page = pageWith(m_pages);
  auto* column = static_cast<QVBoxLayout*>(page->layout());
  column->addWidget(bodyText(themeOf(m_ref), QStringLiteral("Pick a color scheme. Changes preview instantly."), page));
  // The settings page's own pickers: each applies a choice at once, and the new value comes back here.
  m_themePicker = new ThemePicker(m_ref, m_ref->read(themePaletteProvider), page);
  column->addWidget(m_themePicker);
  auto* accent = new QLabel(QStringLiteral("Accent color"), page);
  accent->setStyleSheet(QStringLiteral("font-size:13px;font-weight:600;"));
  column->addWidget(accent);
  m_accentPicker = new AccentColorPicker(m_ref, m_ref->read(accentColorProvider), page);
  column->addWidget(m_accentPicker);
  column->addStretch(1);
  m_watcher = new state::ProviderWatcher(*m_ref, this, [] {});
  // The highlighted choice follows the provider and not the click, so a change of palette made
  // elsewhere is shown here too.
  m_watcher->listen(themePaletteProvider, [this](const QuorvantaPalette*, const QuorvantaPalette& next) {
    m_themePicker->setSelected(next);
  });
  m_watcher->listen(accentColorProvider, [this](const Argb*, const Argb& next) { m_accentPicker->setCurrent(next); });
  return page;
}

QWidget* SetupWizardDialog::buildProject() {
  const Theme& theme = themeOf(m_ref);
  auto* page = pageWith(m_pages);
  page->layout()->addWidget(bodyText(themeOf(m_ref), QStringLiteral("A project holds your books, notes, and world-building. Give your "
                                                    "first one a name — you can add more later."),
                                     page));
  m_projectName = new QLineEdit(page);
  m_projectName->setObjectName(QStringLiteral("setupWizardProjectName"));
  QuorvantaDialog::inputDecoration(*m_ref, m_projectName, QStringLiteral("Project name"),
                                   QStringLiteral("e.g., The Chronicles of Arvia"),
                                   materialIcon(QStringLiteral("menu_book"), theme.softInk, 18));
  connect(m_projectName, &QLineEdit::returnPressed, this, [this] { _next(); });
  m_projectError = errorLine(page);
  // Only this page has a confirmation line. A project that was already loaded when the wizard
  // opened is shown in it the same way as one created here.
  m_projectCreated = createdLine(page);
  return fieldColumn(page, m_projectName, m_projectError, m_projectCreated);
}

QWidget* SetupWizardDialog::buildBook() {
  const Theme& theme = themeOf(m_ref);
  auto* page = pageWith(m_pages);
  // Left empty because the project's name may become known only at the step before; render()
  // writes the sentence.
  m_bookIntro = bodyText(themeOf(m_ref), QString(), page);
  page->layout()->addWidget(m_bookIntro);
  m_bookTitle = new QLineEdit(page);
  m_bookTitle->setObjectName(QStringLiteral("setupWizardBookTitle"));
  QuorvantaDialog::inputDecoration(*m_ref, m_bookTitle, QStringLiteral("Book title"), QStringLiteral("e.g., The Awakening"),
                                   materialIcon(QStringLiteral("book"), theme.softInk, 18));
  connect(m_bookTitle, &QLineEdit::returnPressed, this, [this] { _next(); });
  m_bookError = errorLine(page);
  return fieldColumn(page, m_bookTitle, m_bookError);
}

QWidget* SetupWizardDialog::buildAi() {
  const Theme& theme = themeOf(m_ref);
  auto* page = pageWith(m_pages);
  auto* column = static_cast<QVBoxLayout*>(page->layout());
  column->addWidget(bodyText(themeOf(m_ref), QStringLiteral("Quorvanta can help you draft, brainstorm and critique with AI, and chat "
                                            "with your story bible. It's entirely optional."),
                             page));
  auto* frame = new QFrame(page);
  frame->setObjectName(QStringLiteral("setupWizardAiRow"));
  frame->setStyleSheet(QStringLiteral("QFrame#setupWizardAiRow { border:1px solid %1; border-radius:12px; }")
                           .arg(cssColor(theme.ink, 0.14)));
  auto* row = new QHBoxLayout(frame);
  auto* sparkle = new QLabel(frame);
  sparkle->setPixmap(materialIconPixmap(QStringLiteral("auto_awesome"), kIndigo, 20));
  row->addWidget(sparkle);
  m_aiLabel = new QLabel(frame);
  row->addWidget(m_aiLabel, 1);
  m_aiSwitch = new QCheckBox(frame);
  m_aiSwitch->setObjectName(QStringLiteral("setupWizardAiSwitch"));
  m_aiSwitch->setAccessibleName(QStringLiteral("AI features"));
  m_aiSwitch->setChecked(m_aiChoice);
  // Connected after setChecked() on purpose: a stored choice of "on" would otherwise emit toggled
  // during construction and call render() while the footer widgets are still null.
  connect(m_aiSwitch, &QCheckBox::toggled, this, [this](bool on) {
    m_aiChoice = on;
    render();
  });
  row->addWidget(m_aiSwitch);
  column->addWidget(frame);
  column->addWidget(bodyText(themeOf(m_ref), QStringLiteral("Leave this off and every AI feature stays hidden, and nothing you write is "
                                            "ever sent to an AI provider. You can change your mind any time in Settings."),
                             page));
  column->addStretch(1);
  return page;
}

// Rebuilds the visible state from the members alone, so it can be called repeatedly and in any
// step. It needs all pages and the footer to exist.
void SetupWizardDialog::render() {
  m_stepLabel->setText(QStringLiteral("Step %1 of %2").arg(m_step + 1).arg(kSteps));
  m_title->setText(QString::fromUtf8(kStepTexts[m_step].title));
  for (int i = 0; i < kSteps; ++i) {
    // Segments up to and including the current step are solid and the rest are at 15 percent. At
    // step 2, segments 0 to 2 are solid and 3 to 5 are faint.
    m_segments[std::size_t(i)]->setStyleSheet(
        QStringLiteral("background:%1;border-radius:2px;").arg(i <= m_step ? kIndigo.name() : cssColor(kIndigo, 0.15)));
  }
  m_pages->setCurrentIndex(m_step);
  m_penName->setEnabled(!m_busy);
  // Once a project is known its name is locked, because runNext() will not create or rename one
  // from this field any more.
  m_projectName->setEnabled(!m_busy && !m_project);
  m_projectCreated->setVisible(m_project.has_value());
  if (m_project) m_projectCreated->setText(QStringLiteral("✓ Created \"%1\".").arg(m_project->name));
  m_bookTitle->setEnabled(!m_busy);
  m_bookIntro->setText(QStringLiteral("Add your first book to %1. We'll set up an outline to get you started.")
                           .arg(m_project ? QStringLiteral("\"%1\"").arg(m_project->name) : QStringLiteral("your project")));
  m_aiSwitch->setEnabled(!m_busy);
  m_aiLabel->setText(m_aiChoice ? QStringLiteral("AI features on") : QStringLiteral("AI features off"));
  // Hidden on the welcome page, which matches the guard in _back().
  m_back->setVisible(m_step >= 1);
  m_back->setEnabled(!m_busy);
  // Hidden on the last step, which matches the guard in _skip(); the wizard is left there through
  // "Finish" or by going back.
  m_skip->setVisible(m_step <= 4);
  m_skip->setEnabled(!m_busy);
  m_primary->setText(m_busy ? QString() : QString::fromUtf8(kStepTexts[m_step].primary));
  m_primary->setProperty("loading", m_busy);
  m_primaryRing->setVisible(m_busy);
}

// The step is held to 0..5, so it can index kStepTexts and the pages without a further check.
void SetupWizardDialog::goTo(int step) {
  m_step = std::clamp(step, 0, kSteps - 1);
  render();
  QLineEdit* field = m_step == 1 ? m_penName : m_step == 3 ? m_projectName : m_step == 4 ? m_bookTitle : nullptr;
  if (field && field->isEnabled()) field->setFocus(Qt::OtherFocusReason);
}

// Null for the steps without a text field: the welcome, the look and the AI choice. checkField()
// dereferences the result, so it may be called only for steps 1, 3 and 4.
QLabel* SetupWizardDialog::fieldError(int step) const {
  return step == 1 ? m_penNameError : step == 3 ? m_projectError : step == 4 ? m_bookError : nullptr;
}

// Meant for steps 1, 3 and 4; any other number reads the book title. runNext() takes its values
// from here too, so what is checked and what is sent are trimmed alike.
QString SetupWizardDialog::trimmedField(int step) const {
  const QLineEdit* field = step == 1 ? m_penName : step == 3 ? m_projectName : m_bookTitle;
  return field->text().trimmed();
}

// A field of nothing but spaces counts as empty. A passing check also clears the message left by
// an earlier press.
bool SetupWizardDialog::checkField(int step) {
  QLabel* error = fieldError(step);
  const bool ok = !trimmedField(step).isEmpty();
  const QString message = step == 1   ? QStringLiteral("Please enter a pen name")
                          : step == 3 ? QStringLiteral("Please enter a name")
                                      : QStringLiteral("Please enter a title");
  error->setText(ok ? QString() : message);
  error->setVisible(!ok);
  return ok;
}

void SetupWizardDialog::_next() {
  if (m_busy) return;
  // Must be set before runNext() is called. A QCoro task runs at once up to its first real wait,
  // so the welcome step or a failed check finishes inside the call and clears the flag; setting it
  // afterwards would leave the wizard busy for good.
  m_busy = true;
  render();
  // A failed write ends the press and stays on the step; it goes to the log, not on screen.
  startBackground(QStringLiteral("saving the setup step"), runNext(this, m_ref, m_step));
}

// Only turns the page: nothing is written, and the stored setup step is left as it is.
void SetupWizardDialog::_back() {
  if (m_busy || m_step < 1) return;
  goTo(m_step - 1);
}

// Closes with false and stores nothing, so the setup step saved by the last finished page still
// decides where the wizard opens next.
void SetupWizardDialog::_skip() {
  if (m_busy || m_step > 4) return;
  closeWith(false);
}

// Static, with a weak pointer and a shared ref, so that the work can finish after the dialog is
// gone. Up to the first co_await `self` is valid, because the body starts within _next(); after
// each one it has to be tested. The step is passed by value and stays fixed for the whole press.
QCoro::Task<void> SetupWizardDialog::runNext(QPointer<SetupWizardDialog> self, state::SharedRef ref, int step) {
  // Every way out of a press ends the busy state of a wizard still open.
  struct EndBusy {
    QPointer<SetupWizardDialog> dialog;
    // Runs on co_return and also when an awaited call throws, so a failed write gives the buttons
    // back. The pointer is tested because the dialog may have been destroyed during the wait.
    ~EndBusy() {
      if (dialog) {
        dialog->m_busy = false;
        dialog->render();
      }
    }
  } endBusy{self};
  const auto saveStep = [ref](std::int64_t n) { return AuthorActions::setSetupStep(ref, n); };
  switch (step) {
    // The welcome stores no step, so a wizard left on the pen name page opens at the welcome
    // again.
    case 0:
      self->goTo(1);
      co_return;
    case 1: {
      if (!self->checkField(1)) co_return;
      // Copied before the wait, since the field may be gone once the server has answered.
      const QString penName = self->trimmedField(1);
      // The update takes the whole profile, so the other fields are passed back as they are and
      // only the pen name changes. With no profile in use the write is left out and the step is
      // still stored.
      if (const auto profile = profileInUse(*ref)) {
        auto call = ref->read(serverClientProvider)->author.updateProfile(profile->id, penName, profile->avatarUrl, profile->bio,
                                                         profile->websiteUrl, profile->isPublic);
        co_await std::move(call);
        ref->invalidate(authorProfileProvider);
      }
      // Stored after the profile write: if that throws, this line is not reached and the stored
      // step does not claim work that failed.
      co_await saveStep(1);
      if (self) self->goTo(2);
      co_return;
    }
    case 2:
      // The look has nothing to save here, since the pickers apply each choice as it is made.
      co_await saveStep(2);
      if (self) self->goTo(3);
      co_return;
    case 3: {
      // A project already known is kept. If creating it succeeded but storing the step failed, the
      // next press skips the creation and only stores the step, so no second project appears.
      if (!self->m_project) {
        if (!self->checkField(3)) co_return;
        NewProjectRequest request;
        if (const auto profile = profileInUse(*ref)) request.authorProfile = *profile;
        request.name = self->trimmedField(3);
        request.type = ProjectType::fiction;
        std::exception_ptr failure;
        std::optional<Project> created;
        try {
          created = co_await ProjectActions::createProject(ref, std::move(request));
        } catch (...) {
          // The exception is held until the wizard is known to be open, because the message is
          // shown over it. If the wizard is gone, the press ends without a message.
          failure = std::current_exception();
        }
        if (!self) co_return;
        if (failure) {
          SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Error creating project: "), failure));
          co_return;
        }
        self->m_project = std::move(created);
      }
      co_await saveStep(3);
      if (self) self->goTo(4);
      co_return;
    }
    case 4: {
      if (!self->checkField(4)) co_return;
      if (!self->m_project) co_return;
      // Every press makes a book: back and on again adds another one to the project.
      NewBookRequest request;
      request.project = *self->m_project;
      request.title = self->trimmedField(4);
      // Taken from the wizard's own project and not from the request, which is moved away in the
      // same call.
      const Uuid projectId = self->m_project->id;
      std::exception_ptr failure;
      try {
        co_await ProjectActions::createBook(ref, std::move(request), projectId);
      } catch (...) {
        failure = std::current_exception();
      }
      if (!self) co_return;
      if (failure) {
        SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Error creating book: "), failure));
        co_return;
      }
      co_await saveStep(4);
      if (self) self->goTo(5);
      co_return;
    }
    default: {
      // Read before the wait, so the value sent is the one showing when "Finish" was pressed.
      const bool enabled = self->m_aiChoice;
      // The choice is written whether it is on or off, so turning AI off here also replaces a
      // stored "on".
      if (const auto profile = profileInUse(*ref)) {
        auto call = ref->read(serverClientProvider)->author.setAiEnabled(profile->id, enabled);
        co_await std::move(call);
        ref->invalidate(authorProfileProvider);
      }
      if (self) self->closeWith(true);
      co_return;
    }
  }
}

// A mobile screen or width gets the whole window. Otherwise the size is at most 720 by 560, with
// 32 kept free across and 80 down: a window of 1000 by 600 gives 720 by 520. The outer max keeps
// the size from going negative in a tiny window.
void SetupWizardDialog::fitTo(const QSize& window) {
  if (isMobileScreen(this) || isMobileWidth(window.width())) {
    resize(window);
  } else {
    resize(std::max(0, std::min(720, window.width() - 32)), std::max(0, std::min(560, window.height() - 80)));
  }
  // The dialog is first laid out at its own small size, where the pages do not fit and the body takes
  // a scroll bar; the bar would go only once the event loop turns again, after a frame has shown it
  // over a page with nothing to scroll. The body is laid out at the new size now and its bars decided
  // from that at once.
  if (QLayout* column = layout()) column->activate();
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// The overlay may end without a result, and that counts as false, the same as skipping.
QCoro::Task<bool> SetupWizardDialog::show(QWidget* anchor, state::SharedRef ref, int setupStep) {
  auto* dialog = new SetupWizardDialog(*ref, setupStep);
  const std::optional<QVariant> result = co_await showOverlayDialog(anchor, dialog);
  co_return result && result->toBool();
}

void SetupWizardDialog::paintEvent(QPaintEvent*) { paintDialogCard(this, 16); }

}  // namespace qv
