/*
 * Shows one row per AI platform, in which its key or local model server can be added, checked,
 * switched on or off and removed. The card's rebuild() follows the provider, creates the rows at
 * the first list and afterwards only hands them new statuses, so text being typed survives a
 * reload. ApiKeyRowBase holds the header, the result line and the busy flag; KeyRow and LocalRow
 * add the forms. An operation sets busy, awaits the notifier in a static coroutine holding the row
 * by QPointer, then sets the message and clears busy, which redraws the row.
 */
#include "studio/settings_section/api_keys_settings_card.h"

#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/flow_layout.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/local_llm_service.h"
#include "studio/settings_controls/ai_platform_branding.h"
#include "studio/settings_section/settings_accent_theme.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Green marks success, red-brown marks failure and the Remove button, grey-blue marks neutral
// states and hints.
const QColor kGreen = QColor::fromRgba(0xFF5C8A64u);
const QColor kRedBrown = QColor::fromRgba(0xFF8A4A4Au);
const QColor kGreyBlue = QColor::fromRgba(0xFF9698B4u);
const QString kWebUrlOnly = QStringLiteral("Enter an http:// or https:// URL.");

// Decides both the wording of the status line and which row class the card creates.
bool isLocal(AiPlatform p) { return p == AiPlatform::lmStudio || p == AiPlatform::ollama; }

QString errorText(const std::exception_ptr& e) { return withoutCodeNames(describeException(e)); }

QLabel* fieldLabel(const Theme& theme, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text.toUpper(), parent);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; letter-spacing: 0.8px;").arg(theme.scaled(11)));
  return label;
}

// Without a colour the text keeps the style's own, while the icon still falls back to grey-blue.
QPushButton* textButton(const QString& icon, const QString& text, QWidget* parent, std::optional<QColor> color = std::nullopt) {
  auto* b = new QPushButton(text, parent);
  b->setProperty("actionKind", QStringLiteral("text"));
  b->setCursor(Qt::PointingHandCursor);
  if (!icon.isEmpty()) b->setIcon(materialIcon(icon, color.value_or(kGreyBlue), 16));
  if (color) b->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(cssColor(*color)));
  return b;
}

QPushButton* filledButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setProperty("actionKind", QStringLiteral("primary"));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// The server's error of a check, or `fallback` when it gave none.
QString errorOr(const UserApiKeyStatus& status, const QString& fallback) {
  // An empty error text counts as none, so the result line is not left blank.
  return status.lastError && !status.lastError->isEmpty() ? *status.lastError : fallback;
}

QLineEdit* apiField(const QString& hint, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setPlaceholderText(hint);
  field->setClearButtonEnabled(false);
  return field;
}

}  // namespace

namespace {

// The words of a row's status line: key rows speak of keys, local rows of connections.
struct StatusWords {
  // Filled by position, so the order matters. `invalid` stands alone, while `invalidWithError` is
  // the lead-in put before the server's error.
  QString missing, valid, invalid, invalidWithError, unchecked;
};

// The order of the tests is the rule: not configured wins over disabled, and disabled over the
// result of the last check. For example, an enabled key with isValid false, lastError "expired"
// and hint "ab12" gives "Invalid — expired  ·  ••••ab12".
ApiKeyStatusLine statusLineOf(const UserApiKeyStatus& s, const StatusWords& words, const QString& suffix) {
  // Returns early, so an unconfigured row gets neither an icon nor the suffix.
  if (!s.isConfigured) return {words.missing, {}, kGreyBlue};
  ApiKeyStatusLine line;
  if (!s.isEnabled)
    line = {QStringLiteral("Disabled"), QStringLiteral("pause"), kGreyBlue};
  else if (s.isValid == true)
    line = {words.valid, QStringLiteral("check_circle"), kGreen};
  else if (s.isValid == false)
    line = {s.lastError && !s.lastError->isEmpty() ? words.invalidWithError + QStringLiteral(" \u2014 ") + *s.lastError
                                                   : words.invalid,
            QStringLiteral("error"), kRedBrown};
  else
    line = {words.unchecked, QStringLiteral("help"), kGreyBlue};
  line.text += QStringLiteral("  \u00B7  ") + suffix;
  return line;
}

}  // namespace

// The suffix is four dots and the key hint; without a hint just the dots remain.
ApiKeyStatusLine keyRowStatusLine(const UserApiKeyStatus& s) {
  return statusLineOf(s, {QStringLiteral("Not added"), QStringLiteral("Verified"), QStringLiteral("Invalid key"), QStringLiteral("Invalid"),
                       QStringLiteral("Not verified")},
                      QStringLiteral("\u2022\u2022\u2022\u2022") + s.keyHint.value_or(QString()));
}

// The model's name takes the place of the key hint, as in "Connected  ·  llama3.1", and an absent
// or empty name reads "no model".
ApiKeyStatusLine localRowStatusLine(const UserApiKeyStatus& s) {
  return statusLineOf(s, {QStringLiteral("Not connected"), QStringLiteral("Connected"), QStringLiteral("Unreachable"),
                       QStringLiteral("Unreachable"), QStringLiteral("Not checked")},
                      s.model && !s.model->isEmpty() ? *s.model : QStringLiteral("no model"));
}

// Tells just ollama apart, so any other platform gets the second address. Only local rows ask for
// it.
QString defaultLocalBaseUrl(AiPlatform platform) {
  return platform == AiPlatform::ollama ? QStringLiteral("http://127.0.0.1:11434") : QStringLiteral("http://127.0.0.1:1234");
}

// Accepts surrounding blanks and a scheme in any case, but needs a host. A host and port typed
// without a scheme are refused, as the part before the colon is then taken for the scheme.
bool isWebBaseUrl(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// Returns exactly five entries in a fixed order, whatever the server sent. If a platform occurs
// twice the later entry wins, one outside the five is dropped, and a missing one gets an
// unconfigured placeholder. The card can thus show a row for each platform from the first list on.
std::vector<UserApiKeyStatus> statusesByPlatform(const std::vector<UserApiKeyStatus>& statuses) {
  std::map<AiPlatform, UserApiKeyStatus> byPlatform;
  for (const UserApiKeyStatus& s : statuses) byPlatform.insert_or_assign(s.platform, s);
  std::vector<UserApiKeyStatus> out;
  for (AiPlatform p : {AiPlatform::anthropic, AiPlatform::openAi, AiPlatform::googleGemini, AiPlatform::lmStudio,
                       AiPlatform::ollama}) {
    if (const auto it = byPlatform.find(p); it != byPlatform.end()) {
      out.push_back(it->second);
    } else {
      UserApiKeyStatus placeholder{};
      placeholder.platform = p;
      placeholder.isConfigured = false;
      placeholder.isEnabled = false;
      placeholder.serverReachable = false;
      out.push_back(placeholder);
    }
  }
  return out;
}

// --- rows ---

// The header (badge, label, status line, switch), a body of the row's own, and the result line.
class ApiKeyRowBase : public QWidget {
 public:
  // Does not call render(): during base construction the call would not reach the subclass's
  // version, whose widgets do not exist yet. Each subclass renders at the end of its own
  // constructor.
  ApiKeyRowBase(state::SharedRef ref, UserApiKeyStatus status, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)), m_status(std::move(status)) {
    setObjectName(QStringLiteral("apiKeyRow"));
    setProperty("platform", int(m_status.platform));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new AiPlatformBadge(m_status.platform, 40, this));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* label = new QLabel(aiPlatformLabel(m_status.platform), this);
    label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    names->addWidget(label);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(4);
    m_statusIcon = new QLabel(this);
    statusRow->addWidget(m_statusIcon);
    m_statusText = new QLabel(this);
    m_statusText->setObjectName(QStringLiteral("statusLine"));
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setMinimumWidth(40);
    // A long server error must not widen the row, so the label's wish for width is ignored;
    // render() puts the full text in the tooltip.
    m_statusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusRow->addWidget(m_statusText, 1);
    names->addLayout(statusRow);
    header->addLayout(names, 1);
    m_switch = new SettingsSwitch(this);
    m_switch->setObjectName(QStringLiteral("enabledSwitch"));
    m_switch->setAccent(m_ref->read(accentColorProvider));
    m_switch->setThumbWhenOn(Qt::white);
    connect(m_switch, &SettingsSwitch::requested, this, [this](bool on) { runSetEnabled(on); });
    header->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(header);
    // Left empty here for the subclass to fill, between the header and the result line.
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    column->addLayout(m_body);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("resultLine"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);
  }

  AiPlatform platform() const { return m_status.platform; }
  const UserApiKeyStatus& status() const { return m_status; }
  // Changes neither the busy flag, the editing flag nor the message, so a reload that arrives
  // during an operation does not disturb it.
  void setStatus(UserApiKeyStatus status) {
    m_status = std::move(status);
    render();
  }
  // isHidden() asks about the label's own hide, not whether it is on screen, so a message is still
  // reported while the card or a parent is hidden.
  QString message() const { return m_message->isHidden() ? QString() : m_message->text(); }
  bool messageIsError() const { return m_messageIsError; }

 protected:
  // Draws the header from m_status and m_busy alone and may be called at any time. Overrides call
  // it first and then set up their body.
  virtual void render() {
    const Theme& theme = themeOf(m_ref);
    const ApiKeyStatusLine line = isLocal(platform()) ? localRowStatusLine(m_status) : keyRowStatusLine(m_status);
    m_statusText->setText(line.text);
    m_statusText->setToolTip(line.text);
    m_statusText->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(line.color)).arg(theme.scaled(12)));
    m_statusIcon->setVisible(!line.icon.isEmpty());
    if (!line.icon.isEmpty()) m_statusIcon->setPixmap(materialIconPixmap(line.icon, line.color, 14));
    // There is nothing to switch on or off until a key or connection is stored.
    m_switch->setVisible(m_status.isConfigured);
    m_switch->setOn(m_status.isEnabled);
    m_switch->setEnabled(!m_busy);
  }
  // No text hides the line, and an error flag left from a former message is reset by the default.
  void setMessage(std::optional<QString> text, bool isError = false) {
    m_messageIsError = isError;
    m_message->setVisible(text.has_value());
    m_message->setText(text.value_or(QString()));
    m_message->setStyleSheet(QStringLiteral("color: %1; font-size: 12.5px;").arg(cssColor(isError ? kRedBrown : kGreen)));
  }
  void setBusy(bool busy) {
    // Redraws as well, so the tasks below change m_editing before calling setBusy(false) and need
    // no render() of their own.
    m_busy = busy;
    render();
  }
  // Lets a row keep its result line when the switch is used; LocalRow does so.
  virtual bool clearsMessageOnSwitch() const { return true; }

  // The filled "Save" and the text "Cancel" at the end of `line`.
  void addSaveAndCancel(QBoxLayout* line, QWidget* owner) {
    // Creates the buttons and leaves their clicks to the subclass, since saving and cancelling
    // differ between the rows.
    m_save = filledButton(QStringLiteral("Save"), owner);
    m_save->setObjectName(QStringLiteral("saveButton"));
    line->addWidget(m_save);
    m_cancel = textButton({}, QStringLiteral("Cancel"), owner);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    line->addWidget(m_cancel);
  }
  // The buttons of a configured row, wrapping when narrow: two of the row's own, then "Remove".
  void addActions(const QString& icon, const QString& text, const char* name, const QString& icon2, const QString& text2,
                  const char* name2) {
    // m_first and m_remove are connected by the subclass, because each row verifies and removes in
    // its own words.
    m_actions = new QWidget(this);
    auto* flow = new FlowLayout(m_actions, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    m_first = textButton(icon, text, m_actions);
    m_first->setObjectName(QString::fromLatin1(name));
    m_second = textButton(icon2, text2, m_actions);
    m_second->setObjectName(QString::fromLatin1(name2));
    m_remove = textButton(QStringLiteral("delete"), QStringLiteral("Remove"), m_actions, kRedBrown);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    flow->addWidget(m_first);
    flow->addWidget(m_second);
    flow->addWidget(m_remove);
    m_body->addWidget(m_actions);
    // Connected here because in both rows the second button does the same: it opens the form.
    connect(m_second, &QPushButton::clicked, this, [this] {
      m_editing = true;
      setMessage(std::nullopt);
      render();
    });
  }
  void renderActions() {
    // Needs addActions() to have run, as the three pointers are null before it.
    for (QPushButton* b : {m_first, m_second, m_remove}) b->setEnabled(!m_busy);
  }
  // Asks first; only a yes removes the key or connection.
  void removeAfterAsking(QString title, QString text, bool clearMessage) {
    // Checked before the question is asked; the row only becomes busy after a yes.
    if (m_busy) return;
    startUserAction(this, QStringLiteral("removing an AI platform"),
                    removeTask(QPointer<ApiKeyRowBase>(this), m_ref, platform(), std::move(title), std::move(text), clearMessage));
  }
  static QCoro::Task<void> removeTask(QPointer<ApiKeyRowBase> self, state::SharedRef ref, AiPlatform platform, QString title,
                                      QString text, bool clearMessage) {
    // The title and text are taken by value, so they stay valid while the question is open.
    if (!self) co_return;
    const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref), self, title, text, QStringLiteral("Remove"));
    // The row may have been destroyed while the dialog was open, so the pointer is tested again
    // together with the answer.
    if (!yes || !self) co_return;
    if (clearMessage) self->setMessage(std::nullopt);
    self->setBusy(true);
    std::exception_ptr failure;
    try {
      co_await ref->notifier(apiKeysProvider).remove(platform);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    // Closes the form on failure too, so that a row still configured goes back to its action
    // buttons with the error below them.
    self->m_editing = false;
    if (failure) self->setMessage(QStringLiteral("Could not remove: ") + errorText(failure), true);
    self->setBusy(false);
  }

  // Runs one operation of the row: busy while it runs, and the row's own handling of its end.
  template <class Body>
  void run(Body body) {
    startUserAction(this, QStringLiteral("changing an AI key"), body(QPointer<ApiKeyRowBase>(this), m_ref));
  }

  // A second request is ignored while any operation of the row runs. The platform is passed on its
  // own, so the task can finish its call even if the row goes away.
  void runSetEnabled(bool on) {
    if (m_busy) return;
    if (clearsMessageOnSwitch()) setMessage(std::nullopt);
    setBusy(true);
    startUserAction(this, QStringLiteral("switching an AI platform"), setEnabledTask(QPointer<ApiKeyRowBase>(this), m_ref, platform(), on));
  }
  static QCoro::Task<void> setEnabledTask(QPointer<ApiKeyRowBase> self, state::SharedRef ref, AiPlatform platform, bool on) {
    std::exception_ptr failure;
    try {
      co_await ref->notifier(apiKeysProvider).setEnabled(platform, on);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) self->setMessage(QStringLiteral("Could not update: ") + errorText(failure), true);
    // The redraw sets the switch from m_status. After a failure that still holds the former value,
    // unless a new status came in meanwhile, so the switch falls back by itself.
    self->setBusy(false);
  }

  state::SharedRef m_ref;
  UserApiKeyStatus m_status;
  QVBoxLayout* m_body;
  // True while an operation of the row runs; its handlers refuse to start another until it clears.
  bool m_busy = false;
  // Opens the form although something is already stored.
  bool m_editing = false;
  QPushButton* m_save = nullptr;
  QPushButton* m_cancel = nullptr;
  QWidget* m_actions = nullptr;
  QPushButton* m_first = nullptr;   // "Verify" or "Test connection"
  QPushButton* m_second = nullptr;  // "Update key" or "Edit"
  QPushButton* m_remove = nullptr;

 private:
  QLabel* m_statusIcon;
  QLabel* m_statusText;
  SettingsSwitch* m_switch;
  QLabel* m_message;
  bool m_messageIsError = false;
};

namespace {

// Row of a platform reached with an API key. It shows the entry form or the action buttons, never
// both.
class KeyRow : public ApiKeyRowBase {
 public:
  KeyRow(state::SharedRef ref, UserApiKeyStatus status, QWidget* parent) : ApiKeyRowBase(std::move(ref), std::move(status), parent) {
    setObjectName(QStringLiteral("keyRow"));
    m_entry = new QWidget(this);
    auto* line = new QHBoxLayout(m_entry);
    line->setContentsMargins(0, 0, 0, 0);
    m_key = apiField(QStringLiteral("Paste your ") + aiPlatformLabel(platform()) + QStringLiteral(" API key"), m_entry);
    m_key->setObjectName(QStringLiteral("keyField"));
    // The key is masked on screen, and the hints below ask input methods not to predict,
    // capitalise or treat it as ordinary text.
    m_key->setEchoMode(QLineEdit::Password);
    m_key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    line->addWidget(m_key, 1);
    addSaveAndCancel(line, m_entry);
    m_body->addWidget(m_entry);
    addActions(QStringLiteral("verified"), QStringLiteral("Verify"), "verifyButton", QStringLiteral("edit"),
               QStringLiteral("Update key"), "updateKeyButton");
    connect(m_key, &QLineEdit::returnPressed, this, [this] {
      if (!m_busy) save();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // The typed key is wiped, so it is not waiting in the field when the form is opened again.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
      m_editing = false;
      m_key->clear();
      setMessage(std::nullopt);
      render();
    });
    connect(m_first, &QPushButton::clicked, this, [this] { verify(); });
    connect(m_remove, &QPushButton::clicked, this, [this] {
      removeAfterAsking(QStringLiteral("Remove ") + aiPlatformLabel(platform()) + QStringLiteral(" key?"),
                        QStringLiteral("Your stored key will be deleted. Tools will fall back to the built-in keys until you "
                                       "add a new one."),
                        true);
    });
    // Last, because render() touches the widgets made above.
    render();
  }

 protected:
  void render() override {
    ApiKeyRowBase::render();
    // With no stored key the form is the only useful body; with one it appears on request.
    const bool entry = !m_status.isConfigured || m_editing;
    m_entry->setVisible(entry);
    m_actions->setVisible(!entry);
    m_key->setEnabled(!m_busy);
    showButtonBusy(m_save, QStringLiteral("Save"), m_busy);
    // Without m_editing there is no earlier view to go back to, so a row waiting for its first key
    // has no Cancel.
    m_cancel->setVisible(m_editing);
    m_cancel->setEnabled(!m_busy);
    renderActions();
  }

 private:
  void save() {
    if (m_busy) return;
    // Pasted keys often bring blanks or a line end along; a key of nothing else counts as empty.
    const QString key = m_key->text().trimmed();
    if (key.isEmpty()) {
      setMessage(QStringLiteral("Enter an API key first."), true);
      return;
    }
    setMessage(std::nullopt);
    setBusy(true);
    startUserAction(this, QStringLiteral("saving an AI key"), saveTask(QPointer<KeyRow>(this), m_ref, platform(), key));
  }
  // Ends in one of three ways: stored and verified, stored but not verified, or not stored. An
  // absent `answered` means the call threw, in which case `failure` is set.
  static QCoro::Task<void> saveTask(QPointer<KeyRow> self, state::SharedRef ref, AiPlatform platform, QString key) {
    std::optional<UserApiKeyStatus> answered;
    std::exception_ptr failure;
    try {
      answered = co_await ref->notifier(apiKeysProvider).save(platform, key);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (answered) {
      // Once the server has answered, the key is stored and the field is cleared. After a failure
      // the text stays, so the author can try again without pasting it anew.
      self->m_key->clear();
      if (answered->isValid == true) {
        // Only a verified key closes an opened form; otherwise it stays ready for another key.
        self->m_editing = false;
        self->setMessage(QStringLiteral("Saved and verified."));
      } else {
        self->setMessage(errorOr(*answered, QStringLiteral("Saved, but the key could not be verified.")), true);
      }
    } else {
      self->setMessage(QStringLiteral("Could not save: ") + errorText(failure), true);
    }
    self->setBusy(false);
  }
  // Checks the key the server has stored: just the platform is sent, and text in the key field
  // plays no part.
  void verify() {
    if (m_busy) return;
    setMessage(std::nullopt);
    setBusy(true);
    startUserAction(this, QStringLiteral("checking an AI key"), verifyTask(QPointer<KeyRow>(this), m_ref, platform()));
  }
  static QCoro::Task<void> verifyTask(QPointer<KeyRow> self, state::SharedRef ref, AiPlatform platform) {
    std::optional<UserApiKeyStatus> answered;
    std::exception_ptr failure;
    try {
      answered = co_await ref->notifier(apiKeysProvider).verify(platform);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    // No answer means the check itself failed, which is worded differently from an answer saying
    // the key is not valid.
    if (!answered)
      self->setMessage(QStringLiteral("Could not verify: ") + errorText(failure), true);
    else if (answered->isValid == true)
      self->setMessage(QStringLiteral("Key verified."));
    else
      self->setMessage(errorOr(*answered, QStringLiteral("Key is not valid.")), true);
    self->setBusy(false);
  }
  QWidget* m_entry;
  QLineEdit* m_key;
};

// Row of a model server the author runs. Connecting is a trial from this device that fills the
// model list and stores nothing; saving sends the form together with the result of that trial.
class LocalRow : public ApiKeyRowBase {
 public:
  LocalRow(state::SharedRef ref, UserApiKeyStatus status, QWidget* parent) : ApiKeyRowBase(std::move(ref), std::move(status), parent) {
    const Theme& theme = themeOf(m_ref);
    setObjectName(QStringLiteral("localRow"));
    // The fields start from the status once; later reloads change only the header and which body shows.
    if (m_status.model && !m_status.model->isEmpty()) {
      // The stored model makes a list of one, so the box has an entry before any server was asked.
      m_models = {*m_status.model};
      m_selectedModel = *m_status.model;
    }
    m_serverReachable = m_status.serverReachable;
    // An unconfigured row counts as being edited from the start, which is why render() cannot
    // decide on Cancel by m_editing as KeyRow does.
    m_editing = !m_status.isConfigured;

    m_form = new QWidget(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    form->addWidget(fieldLabel(themeOf(m_ref), QStringLiteral("Server URL"), m_form));
    auto* urlRow = new QHBoxLayout;
    m_url = apiField(defaultLocalBaseUrl(platform()), m_form);
    m_url->setObjectName(QStringLiteral("urlField"));
    // The default address is real text here, not just the placeholder, so Connect works without
    // typing.
    m_url->setText(m_status.baseUrl && !m_status.baseUrl->isEmpty() ? *m_status.baseUrl : defaultLocalBaseUrl(platform()));
    urlRow->addWidget(m_url, 1);
    m_connect = new QPushButton(QStringLiteral("Connect"), m_form);
    m_connect->setObjectName(QStringLiteral("connectButton"));
    m_connect->setProperty("actionKind", QStringLiteral("outlined"));
    urlRow->addWidget(m_connect);
    form->addLayout(urlRow);
    form->addWidget(fieldLabel(themeOf(m_ref), QStringLiteral("Model"), m_form));
    auto* modelRow = new QHBoxLayout;
    m_modelCombo = new QComboBox(m_form);
    m_modelCombo->setObjectName(QStringLiteral("modelList"));
    m_modelCombo->setPlaceholderText(QStringLiteral("Select a model"));
    m_modelCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    modelRow->addWidget(m_modelCombo, 1);
    m_modelField = apiField(QStringLiteral("e.g. llama3.1"), m_form);
    m_modelField->setObjectName(QStringLiteral("modelField"));
    m_modelField->setText(m_status.model.value_or(QString()));
    modelRow->addWidget(m_modelField, 1);
    m_typeManually = textButton({}, QStringLiteral("Type manually"), m_form);
    m_typeManually->setObjectName(QStringLiteral("typeManually"));
    modelRow->addWidget(m_typeManually);
    m_chooseFromList = textButton({}, QStringLiteral("Choose from list"), m_form);
    m_chooseFromList->setObjectName(QStringLiteral("chooseFromList"));
    modelRow->addWidget(m_chooseFromList);
    form->addLayout(modelRow);
    m_reachable = new QCheckBox(QStringLiteral("Quorvanta server can reach this URL"), m_form);
    m_reachable->setObjectName(QStringLiteral("serverReachableBox"));
    // Set before the toggled handler is connected; m_serverReachable already holds the same value.
    m_reachable->setChecked(m_serverReachable);
    form->addWidget(m_reachable);
    auto* reachHint = new QLabel(QStringLiteral("Enable only for a LAN/self-hosted server (not localhost). When off, requests run from this device."), m_form);
    reachHint->setWordWrap(true);
    reachHint->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(kGreyBlue)).arg(theme.scaled(12)));
    form->addWidget(reachHint);
    form->addWidget(fieldLabel(themeOf(m_ref), QStringLiteral("API key (optional)"), m_form));
    m_apiKey = apiField(QString(), m_form);
    m_apiKey->setObjectName(QStringLiteral("localKeyField"));
    m_apiKey->setEchoMode(QLineEdit::Password);
    form->addWidget(m_apiKey);
    auto* helper = new QLabel(QStringLiteral("Only if your server requires one."), m_form);
    helper->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(kGreyBlue)).arg(theme.scaled(12)));
    form->addWidget(helper);
    auto* saveRow = new QHBoxLayout;
    addSaveAndCancel(saveRow, m_form);
    saveRow->addStretch(1);
    form->addLayout(saveRow);
    m_body->addWidget(m_form);
    addActions(QStringLiteral("network_check"), QStringLiteral("Test connection"), "testButton", QStringLiteral("edit"),
               QStringLiteral("Edit"), "editButton");

    connect(m_connect, &QPushButton::clicked, this, [this] { connectServer(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Only closes the form. What was typed stays in the fields, and verify() reads the address and
    // key from them.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
      m_editing = false;
      setMessage(std::nullopt);
      render();
    });
    connect(m_first, &QPushButton::clicked, this, [this] { verify(); });
    connect(m_remove, &QPushButton::clicked, this, [this] {
      // The message stays while the connection goes.
      removeAfterAsking(QStringLiteral("Remove ") + aiPlatformLabel(platform()) + QStringLiteral(" connection?"),
                        QStringLiteral("The stored connection will be deleted. Tools fall back to the built-in keys until "
                                       "you reconnect."),
                        false);
    });
    connect(m_typeManually, &QPushButton::clicked, this, [this] {
      m_manualModel = true;
      render();
    });
    connect(m_chooseFromList, &QPushButton::clicked, this, [this] {
      m_manualModel = false;
      render();
    });
    // activated is sent for the user's choice only, so refilling the box in render() cannot
    // overwrite the chosen model.
    connect(m_modelCombo, &QComboBox::activated, this, [this](int index) { m_selectedModel = m_modelCombo->itemText(index); });
    connect(m_reachable, &QCheckBox::toggled, this, [this](bool on) { m_serverReachable = on; });
    render();
  }

  // Server list without duplicates, in its order, with the chosen model added at the end if it is
  // missing: models a, b, a and choice c give a, b, c. This keeps a stored model selectable when
  // the list does not name it.
  QStringList modelItems() const {
    QStringList items;
    for (const QString& m : m_models)
      if (!items.contains(m)) items << m;
    if (m_selectedModel && !m_selectedModel->isEmpty() && !items.contains(*m_selectedModel)) items << *m_selectedModel;
    return items;
  }
  // With nothing to list, the text field is the only way to name a model, even if typing was not
  // asked for.
  bool modelFieldShown() const { return m_manualModel || modelItems().isEmpty(); }
  // Reads whichever of the two inputs is visible, so a value left in the hidden one is not saved
  // by mistake.
  QString effectiveModel() const {
    return modelFieldShown() ? m_modelField->text().trimmed() : m_selectedModel.value_or(QString()).trimmed();
  }
  // Blank means that no key was given, which is passed on as an absent value and not as an empty
  // key.
  std::optional<QString> keyOrNull() const {
    const QString key = m_apiKey->text().trimmed();
    return key.isEmpty() ? std::nullopt : std::optional<QString>(key);
  }

 protected:
  bool clearsMessageOnSwitch() const override { return false; }
  void render() override {
    ApiKeyRowBase::render();
    const bool form = !m_status.isConfigured || m_editing;
    m_form->setVisible(form);
    m_actions->setVisible(!form);
    // The address is locked during a connection attempt too, so that the result belongs to the
    // address shown.
    m_url->setEnabled(!m_busy && !m_connecting);
    showButtonBusy(m_connect, QStringLiteral("Connect"), m_connecting, QColor::fromRgba(m_ref->read(accentColorProvider)));
    m_connect->setEnabled(!m_busy && !m_connecting);
    const QStringList items = modelItems();
    const bool typed = modelFieldShown();
    m_modelCombo->setVisible(!typed);
    m_typeManually->setVisible(!typed);
    m_modelField->setVisible(typed);
    // Offered only if there is a list to go back to; with m_models empty the button would lead
    // nowhere.
    m_chooseFromList->setVisible(typed && !m_models.isEmpty());
    {
      // Clearing and refilling moves the current index several times; the box stays silent until
      // the final one is set.
      const QSignalBlocker quiet(m_modelCombo);
      m_modelCombo->clear();
      m_modelCombo->addItems(items);
      // Index -1 selects nothing and lets the placeholder show. indexOf() gives the same -1 if the
      // choice is not listed.
      m_modelCombo->setCurrentIndex(m_selectedModel ? int(items.indexOf(*m_selectedModel)) : -1);
    }
    m_modelCombo->setEnabled(!m_busy);
    m_modelField->setEnabled(!m_busy);
    m_reachable->setEnabled(!m_busy);
    m_apiKey->setEnabled(!m_busy);
    showButtonBusy(m_save, QStringLiteral("Save"), m_busy);
    // Tied to the stored connection, since without one there are no action buttons to return to.
    m_cancel->setVisible(m_status.isConfigured);
    m_cancel->setEnabled(!m_busy);
    renderActions();
  }

 private:
  Clock* clock() const { return m_ref->read(clockProvider); }

  // Uses m_connecting beside m_busy, because a trial locks just the address and the Connect
  // button. The other fields and Save stay usable while it runs.
  void connectServer() {
    if (m_busy || m_connecting) return;
    const QString url = m_url->text().trimmed();
    if (url.isEmpty()) {
      setMessage(QStringLiteral("Enter a base URL first."), true);
      return;
    }
    if (!isWebBaseUrl(url)) {
      setMessage(kWebUrlOnly, true);
      return;
    }
    m_connecting = true;
    setMessage(std::nullopt);
    render();
    startUserAction(this, QStringLiteral("connecting to the model server"),
                    connectTask(QPointer<LocalRow>(this), platform(), url, keyOrNull(), clock()));
  }
  // Asks the model server directly from this device and touches no provider, so the outcome lives
  // in the row until it is saved.
  static QCoro::Task<void> connectTask(QPointer<LocalRow> self, AiPlatform platform, QString url,
                                       std::optional<QString> key, Clock* clock) {
    const LocalLlmConnection found = co_await LocalLlmService::connect(platform, url, key, clock);
    if (!self) co_return;
    self->m_connecting = false;
    if (!found.ok) {
      // Both values are remembered for save(), which reports them along with the connection.
      self->m_clientVerified = false;
      self->m_clientError = found.error.value_or(QString());
      self->setMessage(QStringLiteral("Couldn't reach the server: ") + found.error.value_or(QString()), true);
    } else {
      self->m_models = found.models;
      self->m_clientVerified = true;
      self->m_clientError.reset();
      // A server that answers without any model switches to typing; one with models switches back
      // to the list.
      self->m_manualModel = found.models.isEmpty();
      // Keeps the choice if the server still lists it, else takes the first: with b chosen, a and
      // b found keeps b, while a and c found gives a.
      if (!found.models.isEmpty() && (!self->m_selectedModel || !found.models.contains(*self->m_selectedModel)))
        self->m_selectedModel = found.models.first();
      self->setMessage(QStringLiteral("Connected \u2014 %1 model(s) found.").arg(found.models.size()));
    }
    self->render();
  }

  // Checks the address, its form and then the model, and stops at the first that is wrong. Nothing
  // is sent and the row does not become busy until all three pass.
  void save() {
    if (m_busy) return;
    const QString url = m_url->text().trimmed();
    if (url.isEmpty()) {
      setMessage(QStringLiteral("Enter a base URL."), true);
      return;
    }
    if (!isWebBaseUrl(url)) {
      setMessage(kWebUrlOnly, true);
      return;
    }
    const QString model = effectiveModel();
    if (model.isEmpty()) {
      setMessage(QStringLiteral("Select or enter a model name."), true);
      return;
    }
    setMessage(std::nullopt);
    setBusy(true);
    // The values are read from the form now and handed over, so later typing cannot change what is
    // stored. A remembered error is sent only when the last trial did not succeed.
    startUserAction(this, QStringLiteral("saving the model server"),
                    saveTask(QPointer<LocalRow>(this), m_ref, platform(), url, model, keyOrNull(), m_serverReachable,
                             m_clientVerified, m_clientVerified ? std::nullopt : m_clientError));
  }
  static QCoro::Task<void> saveTask(QPointer<LocalRow> self, state::SharedRef ref, AiPlatform platform, QString url,
                                    QString model, std::optional<QString> key, bool reachable, bool verified,
                                    std::optional<QString> clientError) {
    std::optional<UserApiKeyStatus> saved;
    std::exception_ptr failure;
    try {
      saved = co_await ref->notifier(apiKeysProvider)
                  .saveLocalConnection(platform, url, model, key, reachable, verified, clientError);
    } catch (...) {
      failure = std::current_exception();
    }
    // If the server can reach the address it checks the connection itself, and its answer replaces
    // the one from saving. If that check throws, `saved` keeps the first answer.
    if (saved && reachable) {
      try {
        saved = co_await ref->notifier(apiKeysProvider).verify(platform);
      } catch (...) {
        // The server's own check is a bonus: the saved connection stands.
      }
    }
    // Tested only after both calls, so a row that has gone does not cut the server's check short.
    if (!self) co_return;
    if (saved) {
      // The form closes even if the connection is not reachable yet, because it has been stored.
      self->m_editing = false;
      if (saved->isValid == true)
        self->setMessage(QStringLiteral("Saved and connected."));
      else
        self->setMessage(errorOr(*saved, QStringLiteral("Saved, but not reachable yet.")), true);
    } else {
      self->setMessage(QStringLiteral("Could not save: ") + errorText(failure), true);
    }
    self->setBusy(false);
  }

  // The stored setting decides who does the test, not the box in the form, which may hold an
  // unsaved change. The address matters only when this device does the test, so it is checked only
  // then.
  void verify() {
    if (m_busy) return;
    const QString url = m_url->text().trimmed();
    if (!m_status.serverReachable && !isWebBaseUrl(url)) {
      setMessage(kWebUrlOnly, true);
      return;
    }
    setMessage(std::nullopt);
    setBusy(true);
    startUserAction(this, QStringLiteral("testing the model server"),
                    verifyTask(QPointer<LocalRow>(this), m_ref, platform(), m_status.serverReachable, url, keyOrNull(), clock()));
  }
  // Either the server tests the stored connection, or this device tests the given address and
  // reports the result to the provider. Both ways share one catch and one end of the busy state.
  static QCoro::Task<void> verifyTask(QPointer<LocalRow> self, state::SharedRef ref, AiPlatform platform, bool byServer,
                                      QString url, std::optional<QString> key, Clock* clock) {
    try {
      if (byServer) {
        const UserApiKeyStatus answered = co_await ref->notifier(apiKeysProvider).verify(platform);
        if (self) {
          if (answered.isValid == true)
            self->setMessage(QStringLiteral("Connected."));
          else
            self->setMessage(errorOr(answered, QStringLiteral("Not reachable.")), true);
        }
      } else {
        const LocalLlmConnection found = co_await LocalLlmService::connect(platform, url, key, clock);
        // Reported even if the row is gone by now, so that the stored status matches the test. An
        // error is sent only with a failed one.
        co_await ref->notifier(apiKeysProvider).setLocalVerified(platform, found.ok, found.ok ? std::nullopt : found.error);
        if (self) {
          if (found.ok) {
            // A successful test also renews the model list; the chosen model is left as it is.
            self->m_models = found.models;
            self->setMessage(QStringLiteral("Connected."));
          } else {
            self->setMessage(QStringLiteral("Couldn't reach: ") + found.error.value_or(QString()), true);
          }
        }
      }
    } catch (...) {
      if (self) self->setMessage(QStringLiteral("Could not verify: ") + errorText(std::current_exception()), true);
    }
    // Outside the try block, so the row becomes usable again after a failure as well.
    if (self) self->setBusy(false);
  }

  // Models from the last successful connection or test, or just the stored model before that.
  QStringList m_models;
  std::optional<QString> m_selectedModel;
  // The author asked to type the name, or the server listed no models.
  bool m_manualModel = false;
  // Follows the check box and is sent by save(); m_status.serverReachable is what is stored at
  // present.
  bool m_serverReachable = false;
  // Result of the last Connect in this row, false before the first. Testing a stored connection
  // does not change it.
  bool m_clientVerified = false;
  // Error of the last Connect that failed, absent before one and after a success.
  std::optional<QString> m_clientError;
  bool m_connecting = false;
  QWidget* m_form;
  QLineEdit* m_url;
  QPushButton* m_connect;
  QComboBox* m_modelCombo;
  QLineEdit* m_modelField;
  QPushButton* m_typeManually;
  QPushButton* m_chooseFromList;
  QCheckBox* m_reachable;
  QLineEdit* m_apiKey;
};

}  // namespace

// --- card ---

ApiKeysSettingsCard::ApiKeysSettingsCard(state::SharedRef ref, QWidget* parent) : QWidget(parent), m_ref(std::move(ref)) {
  setObjectName(QStringLiteral("apiKeysSettingsCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  m_loading = new BusyRing(QColor::fromRgba(0xFF6366F1u), 20, 2, this);
  column->addWidget(m_loading, 0, Qt::AlignHCenter);
  m_stateLabel = new QLabel(this);
  m_stateLabel->setObjectName(QStringLiteral("apiKeysError"));
  m_stateLabel->setTextFormat(Qt::PlainText);
  m_stateLabel->setWordWrap(true);
  m_stateLabel->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(kRedBrown)));
  m_stateLabel->hide();
  column->addWidget(m_stateLabel);
  m_rows = new QVBoxLayout;
  m_rows->setSpacing(0);
  column->addLayout(m_rows);
  // Comes before the first rebuild(), which reads the provider through the watcher.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { rebuild(); });
  rebuild();
}

ApiKeysSettingsCard::~ApiKeysSettingsCard() = default;

// Gives null until the first list has arrived, as the rows are created then.
QWidget* ApiKeysSettingsCard::row(AiPlatform platform) const {
  const auto it = m_rowOf.find(platform);
  return it == m_rowOf.end() ? nullptr : it->second;
}

// Shows one of three states: spinner, error or rows. An error wins even if the provider still
// holds a list.
void ApiKeysSettingsCard::rebuild() {
  const auto& value = m_watcher->watch(apiKeysProvider);
  const bool hasList = value.hasValue() && !value.hasError();
  m_loading->setVisible(!hasList && !value.hasError());
  m_stateLabel->setVisible(value.hasError());
  if (value.hasError())
    m_stateLabel->setText(QStringLiteral("Could not load API keys: ") + withoutCodeNames(describeException(value.error)));
  // Rows are hidden rather than deleted while there is no list, so their forms come back with what
  // was typed.
  for (auto& [platform, row] : m_rowOf) row->setVisible(hasList);
  for (QWidget* d : m_dividers) d->setVisible(hasList);
  if (!hasList) return;
  bool first = m_rowOf.empty();
  for (const UserApiKeyStatus& status : statusesByPlatform(*value.value)) {
    const auto it = m_rowOf.find(status.platform);
    if (it != m_rowOf.end()) {
      // An existing row is updated in place and keeps its position; the fixed order of
      // statusesByPlatform() makes that right.
      it->second->setStatus(status);
      continue;
    }
    // A line goes before each row except the very first, so five rows get four dividers.
    if (!first || !m_rowOf.empty()) {
      auto* divider = new QFrame(this);
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(QColor(0, 0, 0), 0.08)));
      m_rows->addWidget(divider);
      m_dividers.push_back(divider);
    }
    // The casts give both branches the same pointer type, which the conditional expression needs.
    ApiKeyRowBase* row = isLocal(status.platform) ? static_cast<ApiKeyRowBase*>(new LocalRow(m_ref, status, this))
                                                  : static_cast<ApiKeyRowBase*>(new KeyRow(m_ref, status, this));
    m_rows->addWidget(row);
    m_rowOf[status.platform] = row;
  }
}

}  // namespace qv
