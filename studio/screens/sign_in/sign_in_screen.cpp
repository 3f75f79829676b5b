/*
 * Puts a sign-in form in front of the studio's content and swaps the two as the session comes and
 * goes. The form panel writes its fields into a flow controller and redraws from it on changed;
 * the controller stores a successful sign-in with the session manager, whose signInChanged signal
 * brings the screen into play. The screen then loads the author's profile, demands a new password
 * if the profile asks for one, and only then shows the content. When the session ends it drops the
 * loaded provider values, empties the form and shows it again.
 */
#include "studio/screens/sign_in/sign_in_screen.h"

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/providers/app_session.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/screens/sign_in/password_field.h"
#include "studio/components/snack_bar_host.h"
#include "studio/components/window_buttons.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/screens/sign_in/force_password_change_dialog.h"
#include "studio/screens/sign_in/new_password_fields.h"
#include "studio/screens/startup_screens.h"
#include "studio/services/url_opener.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace qv {

namespace {

constexpr std::chrono::seconds kSignInSnackDuration{5};
constexpr int kFormPanelWidth = 460;

QLabel* formText(const QString& text, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setProperty("formText", role);
  // Wrapping lets long sentences follow the form's width instead of setting a minimum for it.
  label->setWordWrap(true);
  return label;
}

QPushButton* textButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setProperty("buttonKind", "text");
  button->setCursor(Qt::PointingHandCursor);
  // The button can be reached with Tab, but a click on it does not take the focus out of a field.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

QLineEdit* formField(const QString& label, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setPlaceholderText(label);
  // The placeholder disappears once something is typed; the accessible name keeps telling
  // assistive tools what the field is for.
  field->setAccessibleName(label);
  return field;
}

QWidget* buildBrandingPanel(QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("brandingPanel"));
  // A plain QWidget paints a background from a style sheet only with this attribute set.
  panel->setAttribute(Qt::WA_StyledBackground, true);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(56, 52, 56, 52);
  column->setSpacing(0);

  auto* logoRow = new QHBoxLayout;
  logoRow->setSpacing(0);
  auto* logo = new QLabel(panel);
  logo->setPixmap(logoPixmap(44, 28));
  logoRow->addWidget(logo);
  logoRow->addSpacing(12);
  auto* name = new QLabel(QStringLiteral("Quorvanta"), panel);
  name->setObjectName(QStringLiteral("brandName"));
  logoRow->addWidget(name);
  logoRow->addSpacing(10);
  auto* badge = new QLabel(QStringLiteral("STUDIO"), panel);
  badge->setObjectName(QStringLiteral("brandBadge"));
  logoRow->addWidget(badge, 0, Qt::AlignVCenter);
  logoRow->addStretch(1);
  column->addLayout(logoRow);
  column->addStretch(1);

  auto* headline = new QLabel(panel);
  headline->setObjectName(QStringLiteral("brandHeadline"));
  headline->setTextFormat(Qt::RichText);
  headline->setText(QStringLiteral("Where every<br><i style=\"color:#6366F1\">story</i> begins."));
  column->addWidget(headline);
  column->addSpacing(20);
  auto* tagline = new QLabel(QStringLiteral("A professional studio for novelists,\nscreenwriters, and storytellers."), panel);
  tagline->setObjectName(QStringLiteral("brandTagline"));
  column->addWidget(tagline);
  // Spare height is shared one part above the headline to two parts below the tagline: 300 px left
  // over become 100 and 200.
  column->addStretch(2);

  auto* quote = new QFrame(panel);
  quote->setObjectName(QStringLiteral("brandQuote"));
  auto* quoteColumn = new QVBoxLayout(quote);
  quoteColumn->setContentsMargins(18, 0, 0, 0);
  quoteColumn->setSpacing(8);
  auto* quoteText = new QLabel(QStringLiteral("\u201CEvery book begins as a sentence you were brave enough to keep.\u201D"), quote);
  quoteText->setObjectName(QStringLiteral("brandQuoteText"));
  quoteText->setWordWrap(true);
  quoteColumn->addWidget(quoteText);
  auto* attribution = new QLabel(QStringLiteral("\u2014 A note pinned above a writer\u2019s desk"), quote);
  attribution->setObjectName(QStringLiteral("brandQuoteAttribution"));
  quoteColumn->addWidget(attribution);
  column->addWidget(quote);
  column->addSpacing(48);
  return panel;
}

}  // namespace

QUrl accountCreationUrl() { return QUrl(QStringLiteral("https://quorvanta.com/signup")); }

// Falls back to the built-in address unless the configured one, trimmed, parses strictly, names a
// host and uses http or https. A bare host name with no scheme falls back, as does an ftp address;
// a scheme in capitals passes because it is lowered before the comparison.
QUrl accountCreationUrl(const std::optional<QString>& configured) {
  if (!configured) return accountCreationUrl();
  const QUrl url(configured->trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http")) return accountCreationUrl();
  return url;
}

// --- controller ---

SignUpRedirectController::SignUpRedirectController(Client& client, SignInManager& session, UrlOpener& opener,
                                                   ErrorHandler onError, QUrl signUpUrl, QObject* parent)
    : EmailSignInController(client.emailIdp, session, std::move(onError), parent),
      m_opener(opener),
      m_signUpUrl(std::move(signUpUrl)) {}

// Asking for the registration step opens the sign-up page in a browser and leaves the flow alone:
// step and busy state stay as they are and changed is not emitted. If the opener reports failure,
// the signal hands the address to the form, which displays it. The other steps take the base path.
void SignUpRedirectController::navigateTo(EmailFlowStep step) {
  if (step == EmailFlowStep::startRegistration) {
    if (!m_opener.openUrl(m_signUpUrl)) emit signUpNotOpened(m_signUpUrl);
    return;
  }
  EmailSignInController::navigateTo(step);
}

// --- form panel ---

SignInFormPanel::SignInFormPanel(const Theme& theme, Client& client, SignInManager& session, UrlOpener& opener,
                                 std::function<void(std::exception_ptr)> onError, QUrl signUpUrl, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("signInFormPanel"));
  followScopedStyleSheet(this);  // the rules for what the form holds
  // Focus frames in the form's own indigo, whatever the author's accent.
  setProperty("focusRingColor", QColor::fromRgba(0xFF6366F1));
  setAttribute(Qt::WA_StyledBackground, true);
  // Created before the pages, because the builders connect their widgets to it. The panel is its
  // parent and so owns it.
  _controller = new SignUpRedirectController(client, session, opener, std::move(onError), std::move(signUpUrl), this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  outer->addWidget(scroll);
  auto* content = new QWidget;
  auto* centred = new QVBoxLayout(content);
  centred->setContentsMargins(44, 40, 44, 40);
  // This stretch and its twin below the pages centre the form vertically; in a window too low for
  // it the scroll area takes over.
  centred->addStretch(1);
  m_pages = new QStackedWidget(content);
  // The order of these four pages fixes the indices 0 to 3 that render() switches to, so the two
  // must change together.
  m_pages->addWidget(buildLoginPage(theme));
  m_pages->addWidget(buildResetRequestPage());
  m_pages->addWidget(buildResetVerifyPage());
  m_pages->addWidget(buildResetCompletePage());
  centred->addWidget(m_pages);
  centred->addStretch(1);
  scroll->setWidget(content);

  // Connected only after the pages exist: render() reaches into widgets of all four, and an
  // earlier signal would find pointers not yet set. The direct call then brings the widgets in
  // line with the controller's initial state.
  connect(_controller, &EmailSignInController::changed, this, &SignInFormPanel::render);
  render();
}

QWidget* SignInFormPanel::buildLoginPage(const Theme& theme) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(formText(QStringLiteral("Sign in"), "headline", page));
  column->addSpacing(8);
  column->addWidget(formText(QStringLiteral("Welcome back. Sign in to continue writing."), "body", page));
  // Said once a reset has stored the new password, until the author leaves the step.
  m_resetDone = formText(QStringLiteral("Your password has been reset. Sign in with your new password."), "bodyLarge", page);
  m_resetDone->setObjectName(QStringLiteral("passwordResetDone"));
  // finishPasswordReset() shows the line; render() hides it on any step other than log-in, and
  // resetForm() hides it as well.
  m_resetDone->hide();
  column->addSpacing(12);
  column->addWidget(m_resetDone);
  column->addSpacing(16);
  column->addWidget(formText(QStringLiteral("Email"), "fieldLabel", page));
  column->addSpacing(6);
  m_email = formField(QStringLiteral("Email"), page);
  m_email->setPlaceholderText(QStringLiteral("you@example.com"));
  column->addWidget(m_email);
  column->addSpacing(16);
  column->addWidget(formText(QStringLiteral("Password"), "fieldLabel", page));
  column->addSpacing(6);
  m_password = new PasswordField(page);
  m_password->setAccessibleName(QStringLiteral("Password"));
  m_password->setPlaceholderText(QStringLiteral("Password"));
  column->addWidget(m_password);
  column->addSpacing(8);
  m_forgot = textButton(QStringLiteral("Forgot password?"), page);
  column->addWidget(m_forgot, 0, Qt::AlignRight);
  column->addSpacing(16);
  m_signIn = new QPushButton(QStringLiteral("Sign in"), page);
  m_signIn->setCursor(Qt::PointingHandCursor);
  column->addWidget(m_signIn);
  column->addSpacing(24);
  auto* divider = new QFrame(page);
  divider->setProperty("formDivider", true);
  divider->setFixedHeight(1);
  column->addWidget(divider);
  column->addSpacing(16);
  auto* row = new QHBoxLayout;
  // The question and the link read as one sentence, a space apart.
  row->setSpacing(theme.scaled(4));
  row->addWidget(formText(QStringLiteral("New to Quorvanta?"), "small", page));
  m_createAccount = textButton(QStringLiteral("Create an account"), page);
  row->addWidget(m_createAccount);
  row->addStretch(1);
  column->addLayout(row);
  // Where the author can read, select and copy the sign-up page's address when no browser opened it.
  m_signUpAddress = formText(QString(), "small", page);
  m_signUpAddress->setObjectName(QStringLiteral("signUpAddress"));
  m_signUpAddress->setWordWrap(true);
  // As wide as the form, however long the address: it wraps instead of widening the form.
  m_signUpAddress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_signUpAddress->setTextFormat(Qt::PlainText);
  m_signUpAddress->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_signUpAddress->setFocusPolicy(Qt::StrongFocus);
  m_signUpAddress->hide();
  column->addSpacing(8);
  column->addWidget(m_signUpAddress);
  // The address takes the focus as it appears, so it can be selected and copied from the keyboard
  // straight away.
  connect(_controller, &SignUpRedirectController::signUpNotOpened, this, [this](const QUrl& url) {
    m_signUpAddress->setText(QStringLiteral("No browser could be opened. To create an account, open this address in "
                                            "your browser: ") +
                             url.toString());
    m_signUpAddress->show();
    m_signUpAddress->setFocus(Qt::OtherFocusReason);
  });

  connect(m_email, &QLineEdit::textChanged, this, [this](const QString& t) {
    // The new text must reach the controller before navigateTo(), whose changed signal runs
    // render(); with the old value still there, render() would put the old text back. Moving to
    // the current step clears the error, and keyPressEvent() needs that idle state before Enter
    // signs in again.
    _controller->email = t;
    if (_controller->busy() == EmailFlowBusy::error) _controller->navigateTo(_controller->step());
  });
  connect(m_password, &QLineEdit::textChanged, this, [this](const QString& t) {
    _controller->password = t;
    if (_controller->busy() == EmailFlowBusy::error) _controller->navigateTo(_controller->step());
  });
  connect(m_signIn, &QPushButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("signing in"), _controller->login()); });
  connect(m_forgot, &QPushButton::clicked, this, [this] {
    // The address typed for signing in is carried over. Setting it also writes it to the
    // controller through the reset field's own textChanged handler, so the render() that follows
    // finds both in agreement.
    m_resetEmail->setText(m_email->text());
    _controller->navigateTo(EmailFlowStep::requestPasswordReset);
  });
  connect(m_createAccount, &QPushButton::clicked, this,
          [this] { _controller->navigateTo(EmailFlowStep::startRegistration); });
  return page;
}

QWidget* SignInFormPanel::buildResetRequestPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(formText(QStringLiteral("Reset your password"), "headline", page));
  column->addSpacing(8);
  column->addWidget(formText(QStringLiteral("Enter your email and we will send you a code."), "body", page));
  column->addSpacing(28);
  m_resetEmail = formField(QStringLiteral("Email"), page);
  column->addWidget(m_resetEmail);
  column->addSpacing(20);
  m_sendCode = new QPushButton(QStringLiteral("Send code"), page);
  column->addWidget(m_sendCode);
  column->addSpacing(12);
  auto* back = textButton(QStringLiteral("Back to sign in"), page);
  column->addWidget(back, 0, Qt::AlignLeft);
  // The reset page shares the controller's email with the log-in page. The log-in field takes over
  // what is typed here at the next render().
  connect(m_resetEmail, &QLineEdit::textChanged, this, [this](const QString& t) { _controller->email = t; });
  connect(m_sendCode, &QPushButton::clicked, this, [this] {
    _controller->email = m_resetEmail->text();
    startUserAction(this, QStringLiteral("requesting a password reset"), _controller->startPasswordReset());
  });
  connect(back, &QPushButton::clicked, this, [this] { _controller->navigateTo(EmailFlowStep::login); });
  return page;
}

QWidget* SignInFormPanel::buildResetVerifyPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(formText(QStringLiteral("Check your email"), "headline", page));
  column->addSpacing(8);
  m_codeIntro = formText(QString(), "body", page);
  // The sentence contains the address as the author typed it; plain text keeps characters such as
  // angle brackets from being read as markup.
  m_codeIntro->setTextFormat(Qt::PlainText);
  column->addWidget(m_codeIntro);
  column->addSpacing(28);
  m_code = formField(QStringLiteral("Verification code"), page);
  column->addWidget(m_code);
  column->addSpacing(20);
  m_verify = new QPushButton(QStringLiteral("Verify code"), page);
  column->addWidget(m_verify);
  column->addSpacing(12);
  auto* back = textButton(QStringLiteral("Back to sign in"), page);
  column->addWidget(back, 0, Qt::AlignLeft);
  connect(m_code, &QLineEdit::textChanged, this, [this](const QString& t) { _controller->verificationCode = t; });
  connect(m_verify, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("verifying the code"), _controller->verifyPasswordResetCode());
  });
  connect(back, &QPushButton::clicked, this, [this] { _controller->navigateTo(EmailFlowStep::login); });
  return page;
}

QWidget* SignInFormPanel::buildResetCompletePage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(formText(QStringLiteral("Choose a new password"), "headline", page));
  column->addSpacing(28);
  m_newPassword = new NewPasswordFields(page);
  column->addWidget(m_newPassword);
  column->addSpacing(20);
  m_setNewPassword = new QPushButton(QStringLiteral("Set new password"), page);
  column->addWidget(m_setNewPassword);
  column->addSpacing(12);
  auto* back = textButton(QStringLiteral("Back to sign in"), page);
  column->addWidget(back, 0, Qt::AlignLeft);
  // Shared by the button and by Return in the confirmation field. Return does not depend on the
  // button being enabled, so validity and a call in progress are checked here too.
  const auto submit = [this] {
    if (!m_newPassword->isValid() || _controller->busy() == EmailFlowBusy::loading) return;
    startUserAction(this, QStringLiteral("resetting the password"), finishPasswordReset());
  };
  connect(m_newPassword, &NewPasswordFields::changed, this, [this] {
    // The copy must come before render(), which empties the password fields whenever the
    // controller's newPassword is empty. The other way round, the first character typed would be
    // wiped at once.
    _controller->newPassword = m_newPassword->password();
    render();
  });
  connect(m_newPassword->confirmationField(), &QLineEdit::returnPressed, this, submit);
  connect(m_setNewPassword, &QPushButton::clicked, this, submit);
  connect(back, &QPushButton::clicked, this, [this] { _controller->navigateTo(EmailFlowStep::login); });
  return page;
}

QCoro::Task<void> SignInFormPanel::finishPasswordReset() {
  // The panel may be destroyed while the reset is awaited, so the guard is tested before the
  // controller or the label is touched.
  QPointer<SignInFormPanel> self(this);
  co_await _controller->finishPasswordReset();
  // A stored password brings the flow back to the log-in step; a refusal stays where it was.
  if (self && _controller->step() == EmailFlowStep::login) m_resetDone->show();
}

// Brings the whole panel in line with the controller's state. It runs on each changed signal and
// on edits of the new password, so it must give the same result however often it is called.
void SignInFormPanel::render() {
  const bool loading = _controller->busy() == EmailFlowBusy::loading;
  switch (_controller->step()) {
    case EmailFlowStep::requestPasswordReset: m_pages->setCurrentIndex(1); break;
    case EmailFlowStep::verifyPasswordReset: m_pages->setCurrentIndex(2); break;
    case EmailFlowStep::completePasswordReset: m_pages->setCurrentIndex(3); break;
    // Log-in lands here, and so would the registration steps, which have no page in this form.
    default: m_pages->setCurrentIndex(0); break;
  }
  // The fields show what the flow holds, so what is sent is what the author sees: a finished reset
  // forgets the passwords and comes back to the log-in step with the address it was made for.
  for (auto [field, value] : std::initializer_list<std::pair<QLineEdit*, const QString*>>{
           {m_email, &_controller->email},
           {m_resetEmail, &_controller->email},
           {m_password, &_controller->password},
           {m_code, &_controller->verificationCode}}) {
    // Written only when different, since setText() moves the cursor to the end and drops the undo
    // history. A real write fires textChanged, whose handler stores the same value back, so the
    // exchange settles at once.
    if (field->text() != *value) field->setText(*value);
  }
  // The new password flows from the fields to the controller; only its being emptied comes back
  // this way. clear() re-enters render() through changed, but the password field is already empty
  // by then, so it is not called a second time.
  if (_controller->newPassword.isEmpty() && !m_newPassword->password().isEmpty()) m_newPassword->clear();
  if (_controller->step() != EmailFlowStep::login) m_resetDone->hide();
  m_codeIntro->setText(QStringLiteral("Enter the code we sent to %1.").arg(_controller->email.trimmed()));
  for (QWidget* w : std::initializer_list<QWidget*>{m_email, m_password, m_signIn, m_resetEmail, m_sendCode, m_code,
                                                    m_verify, m_newPassword}) {
    w->setEnabled(!loading);
  }
  // Runs after the loop because this button also depends on the rules and the confirmation, not
  // just on loading.
  m_setNewPassword->setEnabled(!loading && m_newPassword->isValid());
  m_signIn->setText(loading ? QStringLiteral("Signing in\u2026") : QStringLiteral("Sign in"));
}

void SignInFormPanel::resetForm() {
  // The next person at this desk finds the form as it first showed: nothing typed by the last one, no
  // password in clear. setText (not clear()) also drops each field's undo history, which would bring
  // the text back. The fields go first: their change handlers write into the controller, which
  // reset() then clears.
  for (QLineEdit* field : std::initializer_list<QLineEdit*>{m_email, m_password, m_resetEmail, m_code}) {
    field->setText(QString());
  }
  m_password->setTextShown(false);
  m_newPassword->clear();
  m_resetDone->hide();
  // reset() keeps the address, so it is cleared separately. It goes first so that the render() set
  // off by reset() has an empty value to show.
  _controller->email.clear();
  _controller->reset();
}

// Signs in on Return or Enter when both log-in fields have text. Requiring the idle state blocks a
// second call while one is loading or after it succeeded, and after a failure until an edit has
// cleared the error. Other keys, and Enter on the remaining steps, take the default path.
void SignInFormPanel::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && _controller->step() == EmailFlowStep::login && !m_email->text().isEmpty() &&
      !m_password->text().isEmpty() && _controller->busy() == EmailFlowBusy::idle) {
    startUserAction(this, QStringLiteral("signing in"), _controller->login());
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SignInFormPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_controller->step() == EmailFlowStep::login) {
    // A zero timer sets the focus once the event loop runs again, after the show event has been
    // handled. With the field as its context, the timer is dropped if the field is destroyed
    // first.
    QTimer::singleShot(0, m_email, [email = m_email] {
      email->setFocus(Qt::OtherFocusReason);
      // Scripts that drive the studio start typing after this line.
      qInfo("Sign-in form ready");
    });
  }
}

// --- screen ---

SignInScreen::SignInScreen(state::Ref& ref, QWidget* child, UrlOpener& opener, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_watcher(new state::ProviderWatcher(ref, this, [] {})),
      m_client(clientOf(ref)),
      m_session(*sessionOf(ref).signIn),
      m_opener(opener),
      m_child(child) {
  setObjectName(QStringLiteral("signInScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_stack = new QStackedWidget(this);
  outer->addWidget(m_stack);

  // The content is the first page, so a studio that starts signed in shows it without switching
  // pages; the checking page, the form and the window buttons are built when first needed.
  m_stack->addWidget(child);
  // No page may hold the window wider than it is: below 600 px the narrow layouts take over, which
  // they could never do if the desktop layouts' minimum widths (kept by hidden pages too) held.
  child->setSizePolicy(QSizePolicy::Ignored, child->sizePolicy().verticalPolicy());

  connect(&m_session, &SignInManager::signInChanged, this, &SignInScreen::_onAuthChanged);
  m_watcher->listen(authorProfileProvider, [this](const auto*, const auto&) { onProfileLoaded(); }, true);
  // A session that already exists shows the content at once, without the checking page;
  // completeSignIn() is for sign-ins that arrive later.
  _signedIn = m_session.current().has_value();
  render();
}

SignInScreen::~SignInScreen() = default;

void SignInScreen::ensureFormPage() {
  // Built when first shown: a studio that starts over a stored sign-in never needs it, and it costs
  // the first home frame its branding picture and form.
  if (m_formPage) return;
  m_formPage = new QWidget;
  m_formPage->setObjectName(QStringLiteral("signInFormPage"));
  auto* row = new QHBoxLayout(m_formPage);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_branding = buildBrandingPanel(m_formPage);
  m_branding->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // takes what the form leaves
  row->addWidget(m_branding, 1);
  m_formPanel = new SignInFormPanel(
      themeOf(m_ref), m_client, m_session, m_opener,
      [this](std::exception_ptr error) {
        // Starts from the general description and replaces it with the sign-in wording when the
        // error derives from std::exception. Anything else thrown keeps the general text.
        QString text = describeException(error);
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          text = signInFailureText(e);
        } catch (...) {
        }
        _showSnack(QStringLiteral("Authentication failed: ") + text);
      },
      accountCreationUrl(sessionOf(*m_ref).config.signUpUrl), m_formPage);
  row->addWidget(m_formPanel);
  m_formPage->setSizePolicy(QSizePolicy::Ignored, m_formPage->sizePolicy().verticalPolicy());
  // Inserting at the front moves the content to a later index. render() therefore selects pages by
  // widget and not by number.
  m_stack->insertWidget(0, m_formPage);

}

void SignInScreen::ensureCheckingPage() {
  if (m_checkingPage) return;
  m_checkingPage = new QWidget;
  m_checkingPage->setObjectName(QStringLiteral("signInChecking"));
  m_checkingPage->setAttribute(Qt::WA_StyledBackground, true);
  auto* checking = new QVBoxLayout(m_checkingPage);
  checking->addWidget(new BusyRing(QColor::fromRgba(0xFF6366F1), 32, 3, m_checkingPage), 0, Qt::AlignCenter);
  m_checkingPage->setSizePolicy(QSizePolicy::Ignored, m_checkingPage->sizePolicy().verticalPolicy());
  m_stack->addWidget(m_checkingPage);
}

// Chooses the page from two flags: signed in wins over checking, and the form is what remains.
// Pages are built on the way if missing. It also runs on each resize, so it must stay cheap and
// repeatable.
void SignInScreen::render() {
  if (_signedIn) {
    m_stack->setCurrentWidget(m_child);
  } else if (_checking) {
    ensureCheckingPage();
    m_stack->setCurrentWidget(m_checkingPage);
  } else {
    ensureFormPage();
    m_stack->setCurrentWidget(m_formPage);
  }
  if (m_formPage) {
    // Narrow windows drop the branding and give the form their full width: at 400 px the form is
    // 400 wide, at 1200 px it is 460 and the branding gets the other 740. The lower bound of 1
    // covers a screen that has no width yet.
    m_branding->setVisible(!isMobileWidth(width()));
    m_formPanel->setFixedWidth(qMin(kFormPanelWidth, qMax(1, width())));
  }
  // The content brings its own window buttons; the sign-in's own are built when first shown.
  if (!_signedIn && !m_windowButtons) m_windowButtons = new WindowButtons(this);
  if (m_windowButtons) {
    m_windowButtons->setVisible(!_signedIn);
    placeWindowButtons();
  }
}

void SignInScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  render();
}

void SignInScreen::placeWindowButtons() {
  m_windowButtons->adjustSize();
  m_windowButtons->move(width() - m_windowButtons->width(), 0);
  // The page stack fills the whole screen, so the buttons are lifted above it to stay visible and
  // clickable.
  m_windowButtons->raise();
}

void SignInScreen::_showSnack(const QString& text) {
  SnackBarHost::showMessage(this, text, kSignInSnackDuration, QStringLiteral("signIn"));
}

// Reacts to changes between signed in and signed out; a change that leaves an already signed-in
// author signed in does nothing. A new sign-in starts completeSignIn(), unless a check is still
// running. An ended session resets the flags, the providers and the form before the page is
// switched.
void SignInScreen::_onAuthChanged() {
  const bool signedInNow = m_session.current().has_value();
  if (signedInNow && !_signedIn) {
    if (!_checking) startBackground(QStringLiteral("completing the sign-in"), completeSignIn());
    return;
  }
  if (!signedInNow) {
    // Kept before the flag is cleared, because only an author who was inside the studio is told
    // that the session expired. One who leaves during the sign-in checks was not yet counted as
    // signed in.
    const bool wasSignedIn = _signedIn;
    _signedIn = false;
    _checking = false;
    // Nothing of the account that ended stays behind for the next one: not the author viewed by
    // impersonation, not a loaded value, not the author in use.
    invalidateAllProviders(*m_ref, [this] {
      if (m_ref->read(impersonatedProfileProvider)) m_ref->notifier(impersonatedProfileProvider).stop();
    });
    // The form kept its state while hidden, the finished sign-in included; it must take a new one.
    if (m_formPanel) m_formPanel->resetForm();
    render();
    // A sign-out the author chose (the profile menu's Log Out, or "Sign out instead") is no expiry.
    const bool quiet = m_quietSignOut || sessionOf(*m_ref).signOutChosen;
    // The flag counts for one sign-out only; left set, it would silence the message at a later
    // real expiry.
    m_quietSignOut = false;
    if (wasSignedIn && !quiet) {
      QPointer<SignInScreen> self(this);
      // The message waits for the next turn of the event loop, when this handler has finished and
      // the form page is current.
      QTimer::singleShot(0, this, [self] {
        if (self) self->_showSnack(QString::fromLatin1(kSessionExpiredMessage));
      });
    }
  }
}

// Runs the steps between a stored sign-in and the content: checking page, profile check, then a
// fresh start for the providers. _signedIn stays false throughout, which keeps onProfileLoaded()
// from opening a password dialog of its own meanwhile.
QCoro::Task<void> SignInScreen::completeSignIn() {
  QPointer<SignInScreen> self(this);
  _checking = true;
  render();
  const bool goOn = co_await _checkMustChangePassword();
  // A false answer means the password was not changed. The check has already cleared _checking by
  // then, so the form is the page on show and nothing is left to undo.
  if (!self || !goOn) co_return;
  // Values loaded before this sign-in are dropped before the content appears, so it does not open
  // on them.
  invalidateAllProviders(*m_ref);
  // The session is read again instead of assumed, since it may have ended while the check was
  // awaited.
  _signedIn = m_session.current().has_value();
  _checking = false;
  render();
}

// Returns true when the sign-in may go on: there is no session to check, the profile is missing or
// cannot be loaded, it makes no demand, or the new password was set. False means the dialog ended
// without a new password or the screen is gone.
QCoro::Task<bool> SignInScreen::_checkMustChangePassword() {
  QPointer<SignInScreen> self(this);
  if (!m_session.current()) co_return true;
  // Copied before the first await, because the session can change or end while the profile loads
  // or the dialog is open.
  const Uuid authUserId = m_session.current()->authUserId;
  std::optional<AuthorProfile> profile;
  try {
    profile = co_await m_client.author.getAuthorProfile(authUserId);
  } catch (...) {
    co_return true;  // a failing profile load lets the sign-in go on
  }
  if (!profile || !profile->mustChangePassword) co_return true;
  if (!self) co_return false;
  // With _checking off and _signedIn still false, render() puts the form behind the dialog in
  // place of the spinner.
  _checking = false;
  render();
  const bool changed = co_await showPasswordDialog();
  // Remembers the author, so that a profile loaded later that still carries the demand does not
  // make onProfileLoaded() ask a second time.
  if (changed) m_passwordChangedFor = authUserId;
  co_return changed;
}

// Both ways of demanding a password come through here. The open flag spans the whole await, so a
// profile that loads meanwhile does not put a second dialog on top.
QCoro::Task<bool> SignInScreen::showPasswordDialog() {
  QPointer<SignInScreen> self(this);
  m_passwordDialogOpen = true;
  auto* dialog = new ForcePasswordChangeDialog(m_client, m_session);
  // Its own sign-out leads back to the form without the session-expired message.
  connect(dialog->signOutButton(), &QPushButton::clicked, this, [this] { m_quietSignOut = true; });
  const std::optional<QVariant> result = co_await showOverlayDialog(this, dialog);
  if (!self) co_return false;
  m_passwordDialogOpen = false;
  // A dialog that closed without a result counts as a password not changed, the same as an
  // explicit false.
  co_return result && result->toBool();
}

// A restored session skips the interactive checks, so the profile's demand is honoured whenever the
// profile loads with it, unless someone is impersonating that author.
void SignInScreen::onProfileLoaded() {
  const auto& profile = m_ref->read(authorProfileProvider);
  // Before _signedIn is set the demand belongs to _checkMustChangePassword(), so this path covers
  // only content already on show.
  if (!profile.hasData() || !_signedIn || m_passwordDialogOpen) return;
  if (m_ref->read(impersonatedProfileProvider)) return;
  const AuthorProfile& p = *profile.value;
  // The id comparison skips an author who has just set a password here while the loaded profile
  // still says otherwise. A different author signing in later is asked as usual.
  if (!p.mustChangePassword || m_passwordChangedFor == p.authUserId) return;
  startBackground(QStringLiteral("asking for a new password"), enforcePasswordChange());
}

// Asks over the running studio. If the author signs out instead, nothing is done here: the
// session's own change signal takes _onAuthChanged() back to the form.
QCoro::Task<void> SignInScreen::enforcePasswordChange() {
  QPointer<SignInScreen> self(this);
  const auto current = m_session.current();
  if (!current) co_return;
  // The id is taken before the dialog opens, so the change is recorded for the author who was
  // asked, whoever is signed in when it closes.
  const Uuid authUserId = current->authUserId;
  const bool changed = co_await showPasswordDialog();
  if (self && changed) m_passwordChangedFor = authUserId;
}

}  // namespace qv
