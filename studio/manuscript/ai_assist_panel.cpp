/*
 * Lets the writer generate text for one scene and put it into the editor. The constructor builds
 * the widgets once; after that the handlers change the state fields (mode, tone, busy, error,
 * result) and call render(), which copies them to the widgets. A run reads the editor and the
 * request field, passes aiAssistCheck, then asks either a model called from this process or the
 * server, and stores a result or an error. The result stays in the panel until insert() hands it
 * to the editor or a new run clears it. Runs are coroutines that can outlast the panel, so they
 * hold it through a QPointer and check it after waiting.
 */
#include "studio/manuscript/ai_assist_panel.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/ref.h"
#include "studio/components/busy_ring.h"
#include "studio/components/flow_layout.h"
#include "studio/components/snack_bar_host.h"
#include "studio/events/manuscript_events.h"
#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/action_support.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/ai_prompts.h"
#include "studio/services/local_llm_service.h"
#include "studio/services/text_clipboard.h"
#include "studio/settings_controls/tool_platform_dropdown.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace ai_assist_panel {
namespace {

const QColor kError = QColor::fromRgba(0xFF8A4A4A);
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);
// The platform dropdown and _generate both use this key, so the choice made in the panel is the
// one a run looks up.
const QString kToolKey = QStringLiteral("ai_generate");

// Both variants share border width, radius and padding and differ only in colour, so a button
// keeps its size when it is selected.
QString tinted(const Theme& theme, bool selected) {
  return selected ? QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; padding: 6px; }")
                        .arg(cssColor(theme.accent, 0.2), cssColor(theme.accent, 0.6))
                  : QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; padding: 6px; }")
                        .arg(cssColor(theme.interfaceSecondary), cssColor(QColor(Qt::white), 0.08));
}

}  // namespace
}  // namespace ai_assist_panel

// The order matters: render() pairs tile i with entry i, and _mode() falls back to the first
// entry. The keys are also compared as literals in aiAssistCheck and render() and are sent with
// the request, so a renamed key must change in those places too. The closing flag makes insert()
// replace the selection instead of adding text.
const std::vector<AiGenMode>& aiGenModes() {
  static const std::vector<AiGenMode> modes = {
      {QStringLiteral("continue"), QStringLiteral("Continue"), QStringLiteral("play_arrow"),
       QStringLiteral("Writes the next few sentences from your cursor."), false},
      {QStringLiteral("expand"), QStringLiteral("Expand"), QStringLiteral("unfold_more"),
       QStringLiteral("Enriches the selected passage with more detail."), true},
      {QStringLiteral("describe"), QStringLiteral("Describe"), QStringLiteral("visibility"),
       QStringLiteral("Describes the selection, or the subject you type below."), false},
      {QStringLiteral("brainstorm"), QStringLiteral("Brainstorm"), QStringLiteral("lightbulb"),
       QStringLiteral("Lists ideas for the request you type below."), false},
  };
  return modes;
}

// A tone's label is also its value: it is compared with m_tone and sent with the request, so
// rewording a label changes what the model is told.
const QStringList& aiTones() {
  static const QStringList tones = {QStringLiteral("Neutral"), QStringLiteral("Tense"),   QStringLiteral("Wistful"),
                                    QStringLiteral("Lighthearted"), QStringLiteral("Ominous"), QStringLiteral("Romantic")};
  return tones;
}

// Returns the message to show, or nothing when the run may go ahead. The request arrives with the
// selection already filled in for an empty field, so "describe" with "the old pier" selected and
// nothing typed passes.
std::optional<QString> aiAssistCheck(const QString& modeKey, const std::optional<QString>& selection,
                                     const QString& sceneText, const QString& request) {
  // Tests the selection itself, not the request, because this mode's result replaces the selected
  // passage and typed text cannot stand in for it.
  if (modeKey == QStringLiteral("expand") && (!selection || selection->isEmpty()))
    return QStringLiteral("Select the passage you want to expand.");
  if (modeKey == QStringLiteral("describe") && request.isEmpty())
    return QStringLiteral("Select a subject or type what to describe.");
  if (modeKey == QStringLiteral("brainstorm") && request.isEmpty()) return QStringLiteral("Type what you want ideas for.");
  // A scene of only spaces and line breaks counts as empty, but a typed prompt is enough on its
  // own.
  if (modeKey == QStringLiteral("continue") && sceneText.trimmed().isEmpty() && request.isEmpty())
    return QStringLiteral("Write something first, or type a prompt.");
  return std::nullopt;
}

AiAssistPanel::AiAssistPanel(state::Ref& ref, std::optional<Uuid> sceneId,
                             std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_calls(std::make_unique<CallGroup>()),
      m_sceneId(sceneId),
      m_editorRef(std::move(editorRef)) {
  const Theme& theme = themeOf(m_ref);
  using namespace ai_assist_panel;
  setObjectName(QStringLiteral("aiAssistPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Without a scene the controls are never created, so code that touches them has to test
  // m_sceneId first, as render() does.
  if (!m_sceneId) {
    QLabel* none = plainLabel(QStringLiteral("Open a scene to use AI Assist."), this, QStringLiteral("aiAssistNoScene"));
    none->setAlignment(Qt::AlignCenter);
    outer->addWidget(none);
    return;
  }
  // The widgets start without a parent and get their owner from the layouts: content passes to the
  // scroll area in setWidget, and the scroll area to the panel in outer->addWidget.
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(8);

  column->addWidget(new SectionLabel(theme, QStringLiteral("Mode")));
  auto* grid = new QGridLayout;
  grid->setSpacing(6);
  int index = 0;
  for (const AiGenMode& mode : aiGenModes()) {
    auto* tile = new QPushButton(materialIcon(mode.icon, theme.ink, 18, IconStyle::round), mode.label);
    tile->setObjectName(QStringLiteral("aiMode_") + mode.key);
    tile->setCursor(Qt::PointingHandCursor);
    const QString key = mode.key;
    connect(tile, &QPushButton::clicked, this, [this, key] { selectMode(key); });
    // Fills two columns row by row: index 3, the fourth mode, lands in row 1, column 1.
    grid->addWidget(tile, index / 2, index % 2);
    m_modeTiles.push_back(tile);
    ++index;
  }
  column->addLayout(grid);
  m_description = plainLabel(QString(), nullptr, QStringLiteral("aiModeDescription"));
  m_description->setWordWrap(true);
  m_description->setStyleSheet(QStringLiteral("color: %1; font-size: small;").arg(cssColor(theme.mist, 0.7)));
  column->addWidget(m_description);

  m_requestLabel = new SectionLabel(theme, QString());
  column->addWidget(m_requestLabel);
  m_request = new QPlainTextEdit;
  m_request->setObjectName(QStringLiteral("aiRequest"));
  // Tab moves on to the next control instead of typing a tab character, so the panel can be used
  // from the keyboard.
  m_request->setTabChangesFocus(true);
  // The field is between one and three text lines high: with a line spacing of 16 it gets 28 to 60
  // pixels, and longer text scrolls.
  const int line = QFontMetrics(m_request->font()).lineSpacing();
  m_request->setMinimumHeight(line + 12);
  m_request->setMaximumHeight(line * 3 + 12);
  column->addWidget(m_request);

  column->addWidget(new SectionLabel(theme, QStringLiteral("Tone")));
  auto* tones = new QWidget;
  auto* flow = new FlowLayout(tones, 6);
  for (const QString& tone : aiTones()) {
    auto* chip = new QPushButton(tone);
    chip->setObjectName(QStringLiteral("aiTone"));
    chip->setCursor(Qt::PointingHandCursor);
    connect(chip, &QPushButton::clicked, this, [this, tone] { selectTone(tone); });
    flow->addWidget(chip);
    m_toneChips.push_back(chip);
  }
  column->addWidget(tones);

  column->addWidget(new ToolPlatformDropdown(*m_ref, kToolKey, false, QMargins(0, 0, 0, 10)));

  m_generate = new QPushButton;
  m_generate->setObjectName(QStringLiteral("aiGenerate"));
  connect(m_generate, &QPushButton::clicked, this, &AiAssistPanel::generate);
  column->addWidget(m_generate);

  m_errorBox = plainLabel(QString(), nullptr, QStringLiteral("aiError"));
  m_errorBox->setWordWrap(true);
  m_errorBox->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 8px; padding: 8px; }")
                                .arg(cssColor(kError, 0.25), cssColor(kError)));
  column->addWidget(m_errorBox);

  m_resultBox = new QWidget;
  auto* result = new QVBoxLayout(m_resultBox);
  result->setContentsMargins(0, 0, 0, 0);
  result->addWidget(new SectionLabel(theme, QStringLiteral("Result")));
  m_resultText = plainLabel(QString(), nullptr, QStringLiteral("aiResult"));
  m_resultText->setWordWrap(true);
  // Selectable text lets the user take part of the result; the Copy button takes the whole.
  m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_resultText->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 8px; }")
                                  .arg(cssColor(theme.interfaceSecondary)));
  result->addWidget(m_resultText);
  auto* actions = new QHBoxLayout;
  m_insert = new QPushButton;
  m_insert->setObjectName(QStringLiteral("aiInsert"));
  m_insert->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 6px; }")
                              .arg(cssColor(kGreen)));
  connect(m_insert, &QPushButton::clicked, this, &AiAssistPanel::insert);
  actions->addWidget(m_insert, 1);
  m_regenerate = new QToolButton;
  m_regenerate->setToolTip(QStringLiteral("Regenerate"));
  m_regenerate->setIcon(materialIcon(QStringLiteral("refresh"), theme.mist, 18, IconStyle::round));
  // Regenerate is an ordinary new run: it reads the mode, tone, request and editor again, so it
  // may work from other input than the result it replaces.
  connect(m_regenerate, &QToolButton::clicked, this, &AiAssistPanel::generate);
  actions->addWidget(m_regenerate);
  m_copy = new QToolButton;
  m_copy->setToolTip(QStringLiteral("Copy"));
  m_copy->setIcon(materialIcon(QStringLiteral("content_copy"), theme.mist, 18, IconStyle::round));
  connect(m_copy, &QToolButton::clicked, this, &AiAssistPanel::copyResult);
  actions->addWidget(m_copy);
  result->addLayout(actions);
  column->addWidget(m_resultBox);
  column->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  // The texts and visibility left open above are set here from the initial state, which also hides
  // the empty error and result boxes.
  render();
}

// Defined where CallGroup is a complete type, which the unique_ptr needs in order to delete it.
AiAssistPanel::~AiAssistPanel() = default;

// An unknown key gives the first mode. The reference points into the static list, so it stays
// valid when m_modeKey changes.
const AiGenMode& AiAssistPanel::_mode() const {
  for (const AiGenMode& mode : aiGenModes())
    if (mode.key == m_modeKey) return mode;
  return aiGenModes().front();
}

// Looked up again at each use, not stored, since the editor can be null at one moment and present
// at another. Callers must test for null.
DocumentEditorState* AiAssistPanel::editor() const { return m_editorRef ? m_editorRef->currentState() : nullptr; }

void AiAssistPanel::render() {
  const Theme& theme = themeOf(m_ref);
  if (!m_sceneId) return;
  using ai_assist_panel::tinted;
  const AiGenMode& mode = _mode();
  for (std::size_t i = 0; i < m_modeTiles.size(); ++i) {
    // Relies on the constructor having added the tiles in the order of aiGenModes().
    m_modeTiles[i]->setStyleSheet(tinted(theme, aiGenModes()[i].key == m_modeKey));
    m_modeTiles[i]->setProperty("selected", aiGenModes()[i].key == m_modeKey);
  }
  for (QPushButton* chip : m_toneChips) {
    chip->setStyleSheet(tinted(theme, chip->text() == m_tone));
    chip->setProperty("selected", chip->text() == m_tone);
  }
  m_description->setText(mode.description);
  const bool brainstorm = m_modeKey == QStringLiteral("brainstorm");
  // "Expand" works on the selected passage, so it offers no field.
  const bool hasField = m_modeKey != QStringLiteral("expand");
  m_requestLabel->setText((brainstorm ? QStringLiteral("Request") : QStringLiteral("Subject (optional)")).toUpper());
  m_requestLabel->setVisible(hasField);
  m_request->setVisible(hasField);  // hidden, it keeps its text
  m_request->setPlaceholderText(brainstorm ? QStringLiteral("e.g. ways this scene could end")
                                           : QStringLiteral("e.g. the abandoned lighthouse"));
  // Generate and Regenerate are locked during a run. Insert and Copy need no lock, because the run
  // has cleared m_result and their box is hidden.
  m_generate->setEnabled(!m_busy);
  m_generate->setText(m_busy ? QStringLiteral("Writing\u2026") : QStringLiteral("Generate"));
  m_generate->setIcon(m_busy ? QIcon() : materialIcon(QStringLiteral("auto_awesome"), theme.ink, 18, IconStyle::round));
  m_errorBox->setText(m_error.value_or(QString()));
  m_errorBox->setVisible(m_error.has_value());
  // Depends on a result being present, not on its text: an empty reply still shows the box, and
  // insert() then does nothing.
  m_resultBox->setVisible(m_result.has_value());
  m_resultText->setText(m_result.value_or(QString()));
  // Follows the mode selected now, not the one that produced the result. insert() reads the same
  // mode, so the label and the action agree.
  m_insert->setText(mode.replacesSelection ? QStringLiteral("Replace") : QStringLiteral("Insert"));
  m_insert->setIcon(materialIcon(mode.replacesSelection ? QStringLiteral("find_replace") : QStringLiteral("playlist_add"),
                                 Qt::white, 18, IconStyle::round));
  m_regenerate->setEnabled(!m_busy);
}

// The error is cleared because it may be a demand of the mode just left, such as a missing
// selection. The result stays, and a run in progress goes on with its own copy of the key.
void AiAssistPanel::selectMode(const QString& key) {
  m_modeKey = key;
  m_error.reset();
  render();
}

void AiAssistPanel::selectTone(const QString& tone) {
  m_tone = tone;
  render();
}

void AiAssistPanel::generate() {
  if (m_busy) return;
  // A QCoro task starts as soon as it is called, so the checks and the setting of m_busy have
  // already run when startUserAction receives it.
  startUserAction(this, QStringLiteral("generating"), _generate(this));
}

// Takes a QPointer instead of using this, because the panel may be deleted while the coroutine
// waits; the pointer then turns null. Test it after every co_await before touching a member.
QCoro::Task<void> AiAssistPanel::_generate(QPointer<AiAssistPanel> self) {
  if (!self || self->m_busy) co_return;
  // This raw pointer is used only before the first co_await. The selection and text are copied
  // out, so later edits or a closed editor do not affect the run.
  DocumentEditorState* state = self->editor();
  if (!state || !self->m_sceneId) {
    self->m_error = QStringLiteral("Open a scene to use AI Assist.");
    self->render();
    co_return;
  }
  const std::optional<QString> selection = state->getCurrentSelection().text;
  QString sceneText = state->getPlainText().value_or(QString());
  QString request = self->m_request->toPlainText().trimmed();
  if (request.isEmpty()) request = selection.value_or(QString());
  const QString modeKey = self->m_modeKey;
  if (const auto refusal = aiAssistCheck(modeKey, selection, sceneText, request)) {
    self->m_error = *refusal;  // an earlier result stays
    self->render();
    co_return;
  }
  // Done after the check, which sees the full text, and before the branch, so both the local
  // prompt and the server call get the same excerpt.
  sceneText = EndpointAiGenerate::sceneTextTail(sceneText);
  // Set before the first co_await, so a second click is turned away by the guards. From here on,
  // each path that leaves the panel alive must reach the reset at the end, or the buttons stay
  // disabled.
  self->m_busy = true;
  self->m_error.reset();
  self->m_result.reset();
  self->render();

  // The copied shared_ptr keeps the Ref alive across the waits even if the panel goes. The tone is
  // copied too, so choosing another one during the run affects only the next.
  std::shared_ptr<state::Ref> ref = self->m_ref;
  const Uuid sceneId = *self->m_sceneId;
  const QString tone = self->m_tone;
  // After the try block exactly one of these is set: the reply by its last step, or the failure by
  // the handler.
  std::optional<QString> reply;
  std::optional<QString> failure;
  try {
    const std::vector<UserApiKeyStatus> statuses = currentApiKeys(*ref);
    const ToolPlatformPrefs prefs = currentToolPlatformPrefs(*ref);
    const std::optional<AiPlatform> platform =
        effectivePlatformForTool(statuses, prefs, ai_assist_panel::kToolKey, false);
    // For a platform run from the client, the prompt is built here and sent by LocalLlmService.
    // Otherwise the separate parts go to the server along with the scene id and the platform.
    if (isClientExecutedPlatform(statuses, platform)) {
      const std::optional<UserApiKeyStatus> status = statusForPlatform(statuses, *platform);
      // Only this path loads the scene's linked world nodes, because the prompt with their details
      // is put together here.
      const std::vector<WorldNode> nodes = co_await ref->future(linkedWorldNodesProvider(std::optional<Uuid>(sceneId)));
      if (!self) co_return;  // closed meanwhile: nothing is asked
      const QString prompt =
          AiPrompts::buildGeneratePrompt(modeKey, request, sceneText, AiPrompts::buildBibleBlock(nodes), tone);
      reply = co_await LocalLlmService::generateText(status->baseUrl.value_or(QString()), kLocalMaxTokens,
                                                     status->model.value_or(QString()), prompt, ref->read(clockProvider),
                                                     self->m_calls.get());
    } else {
      Client& client = *ref->read(serverClientProvider);
      // The lambda runs at once, so the CallScope covers only the start of the call and ends
      // before the co_await. Held across the wait, it would still be in place while other code
      // uses the same client.
      QCoro::Task<QString> call = [&] {
        Client::CallScope scope(client, *self->m_calls);
        return client.aiGenerate.generate(modeKey, request, sceneText, sceneId, tone, platform);
      }();
      reply = co_await std::move(call);
    }
  } catch (...) {
    failure = describeException(std::current_exception());
  }
  if (!self) co_return;  // the panel went away: the answer is dropped
  if (reply) self->m_result = reply->trimmed();
  if (failure) self->m_error = failure;
  self->m_busy = false;
  self->render();
}

void AiAssistPanel::insert() {
  if (!m_result || m_result->isEmpty()) return;
  const AiGenMode& mode = _mode();  // the mode selected now
  // Added text begins with two line breaks, so the draft "Rain fell." goes in as a paragraph of
  // its own; a replacement takes the place of the selection as it is.
  const QString text = mode.replacesSelection ? *m_result : QStringLiteral("\n\n") + *m_result;
  DocumentEditorState* state = editor();
  if (!state) return;
  // When the editor does not take the text, the result stays in the panel for another try and no
  // acceptance event is fired.
  if (!state->insertGeneratedText(text, mode.replacesSelection)) return;
  actions::fireEvent<AiDraftAcceptedEvent>(*m_ref, mode.key);
  m_result.reset();
  render();
  SnackBarHost::showMessage(this, QStringLiteral("Inserted into scene."), std::chrono::seconds(1));
}

void AiAssistPanel::copyResult() {
  if (!m_result) return;
  // The text is passed as a copy, so a new run that clears m_result cannot change what is being
  // copied.
  startUserAction(this, QStringLiteral("copying"), _copy(this, *m_result));
}

// The panel is still alive on the first line because the task starts inside copyResult(). After
// the wait it may be gone, so the message is shown only if it is not.
QCoro::Task<void> AiAssistPanel::_copy(QPointer<AiAssistPanel> self, QString text) {
  std::shared_ptr<TextClipboard> clipboard = self->m_ref->read(textClipboardProvider);
  co_await clipboard->setText(text);
  if (self) SnackBarHost::showMessage(self, QStringLiteral("Copied."), std::chrono::seconds(1));
}

}  // namespace qv
