/*
 * Takes an excerpt, has an AI platform review it or measures its style locally, and shows the
 * findings as cards whose changes can be put into the text. An analysis clears the old results,
 * starts a coroutine, and that coroutine stores either a parsed reply or an error text before
 * redrawing. The screen's members hold the whole state: the input pane's widgets are built once
 * and refreshed from them, while the output pane is emptied and rebuilt on each redraw. Code that
 * changes the state must therefore call the matching render method afterwards.
 */
#include "studio/tools/ai_editor_screen.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/flow_layout.h"
#include "studio/providers/action_support.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/ai_prompts.h"
#include "studio/services/local_llm_service.h"
#include "studio/settings_controls/tool_platform_dropdown.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/tools/tool_screen_parts.h"

#include <nlohmann/json.hpp>

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace ai_editor_screen {
namespace {

constexpr int kInputWidth = 420;
constexpr int kLocalMaxTokens = 4096;
const QString kToolKey = QStringLiteral("ai_editor");
const QColor kGrey = QColor::fromRgba(0xFF9698B4u);
const QColor kAmber = QColor::fromRgba(0xFFB88A3Bu);
const QColor kBrick = QColor::fromRgba(0xFF8A4A4Au);
const QColor kGreen = QColor::fromRgba(0xFF5C8A64u);


// A missing or null field takes the fallback, but an empty string is kept as it is. A field of
// another type, such as a number, throws, and since parseReply does not catch it, the whole reply
// is rejected.
QString textField(const Json& object, const char* key, const QString& fallback) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw TypeError(QStringLiteral("The reply's \"%1\" is not a text").arg(QLatin1String(key)));
  return jsonToQString(it->get<std::string>());
}

// Halves round away from zero, so an average of 16.5 words reads "17".
QString rounded(double value) { return QString::number(qint64(std::llround(value))); }


QLabel* pill(const QString& text, QColor color, QWidget* parent) {
  QLabel* l = plainLabel(text, parent, false);
  // One colour serves both parts: at 12 % opacity behind the text and at full strength for the
  // text itself.
  l->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 8px;")
                       .arg(cssColor(color, 0.12), cssColor(color)));
  return l;
}

// The style report of a text: four metrics, then the over-used words, adverbs and long sentences.
QWidget* styleReportCard(const Theme& theme, const TextStats& s, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("styleReportCard"));
  // The object name in the selector keeps the border on the card; a bare declaration would pass
  // down to the labels and tiles inside it.
  card->setStyleSheet(QStringLiteral("#styleReportCard { border: 1px solid %1; border-radius: 12px; }").arg(cssColor(theme.ink, 0.1)));
  auto* column = new QVBoxLayout(card);
  column->addWidget(captionLabel(theme, QStringLiteral("Style report"), card));
  auto* tiles = new QHBoxLayout;
  const auto tile = [&](const QString& title, const QString& value, const QString& small, bool warn) {
    auto* box = new QFrame(card);
    box->setObjectName(QStringLiteral("styleMetric"));
    box->setProperty("warning", warn);
    box->setStyleSheet(QStringLiteral("#styleMetric { background: %1; border-radius: 10px; }")
                           .arg(warn ? cssColor(kAmber, 0.15) : cssColor(theme.ink, 0.04)));
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(captionLabel(theme, title, box));
    QLabel* v = plainLabel(value, box, false);
    v->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(cssColor(warn ? kAmber : theme.ink)));
    inner->addWidget(v);
    if (!small.isEmpty()) {
      QLabel* sm = plainLabel(small, box, false);
      sm->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(theme.scaled(11)).arg(cssColor(theme.softInk)));
      inner->addWidget(sm);
    }
    tiles->addWidget(box);
  };
  tile(QStringLiteral("Readability"), readabilityBand(s.readingEase), rounded(s.readingEase) + QStringLiteral("/100"), false);
  tile(QStringLiteral("Avg sentence"), rounded(s.avgSentenceLength) + QStringLiteral(" words"), {}, false);
  // Warns above 4 % adverbs: 5 in 100 words turn the tile amber, 4 in 100 do not. The word count
  // is tested first so that an empty text never divides by zero, and the cast keeps the division
  // from truncating to 0.
  tile(QStringLiteral("Adverbs"), QString::number(s.adverbCount), {},
       s.wordCount >= 1 && double(s.adverbCount) / s.wordCount > 0.04);
  // Warns when passive sentences exceed a quarter of all: with 8 sentences, 2 are accepted and 3
  // are not.
  tile(QStringLiteral("Passive voice"), QString::number(s.passiveCount), {}, s.passiveCount > s.sentenceCount * 0.25);
  column->addLayout(tiles);
  // The flag plainSingles chooses both the colour and the wording. With it, a word found once
  // stands alone and one found three times reads "word ×3"; without it the count is shown even for
  // 1. An empty list adds no heading.
  const auto pills = [&](const QString& title, const std::vector<WordFrequency>& words, bool plainSingles) {
    if (words.empty()) return;
    QLabel* t = plainLabel(title, card, false);
    t->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(t);
    auto* box = new QWidget(card);
    auto* flow = new FlowLayout(box, 4, 4);
    for (const WordFrequency& w : words)
      flow->addWidget(pill(plainSingles && w.count < 2 ? w.word : w.word + QStringLiteral(" \u00D7") + QString::number(w.count),
                           plainSingles ? kAmber : theme.info, box));
    column->addWidget(box);
  };
  pills(QStringLiteral("Overused words"), s.overusedWords, false);
  pills(QStringLiteral("Adverbs"), s.topAdverbs, true);
  if (!s.longSentences.isEmpty()) {
    QLabel* t = plainLabel(QStringLiteral("Long sentences (%1)").arg(s.longSentences.size()), card, false);
    t->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(t);
    for (const QString& sentence : s.longSentences) {
      QLabel* l = plainLabel(QStringLiteral("\u201C") + sentence + QStringLiteral("\u201D"), card);
      l->setStyleSheet(QStringLiteral("font-style: italic;"));
      column->addWidget(l);
    }
  }
  return card;
}

}  // namespace
}  // namespace ai_editor_screen

// Each name is at once the chip's text, the key kept in m_focusAreas and the value sent with the
// request. Rewording one changes all three.
const QStringList& AiEditorScreen::focusAreaNames() {
  static const QStringList list{"Clarity", "Pacing", "Dialogue", "Style", "Show vs Tell", "Grammar"};
  return list;
}

// Only the first letter is raised, so "pacing" becomes "Pacing". The type "show_vs_tell" needs its
// own case because its underscores would otherwise stay in the label.
QString AiEditorScreen::_typeLabel(const QString& type) {
  if (type == QStringLiteral("show_vs_tell")) return QStringLiteral("Show vs Tell");
  if (type.isEmpty()) return QStringLiteral("Other");
  return type.left(1).toUpper() + type.mid(1);
}

// The comparison is exact and case-sensitive, and a type outside this list gets grey instead of
// failing, since the type comes straight from the reply.
QColor AiEditorScreen::typeColor(const Theme& theme, const QString& type) {
  using namespace ai_editor_screen;
  if (type == QStringLiteral("clarity")) return theme.info;
  if (type == QStringLiteral("pacing")) return kAmber;
  if (type == QStringLiteral("dialogue")) return QColor::fromRgba(0xFF6F8A7Au);
  if (type == QStringLiteral("style")) return QColor::fromRgba(0xFF7A5EA8u);
  if (type == QStringLiteral("grammar")) return kBrick;
  if (type == QStringLiteral("show_vs_tell")) return kGreen;
  return kGrey;
}

// "minor", the value parseReply fills in for a missing severity, has no case of its own and shares
// grey with unknown values.
QColor AiEditorScreen::severityColor(const QString& severity) {
  using namespace ai_editor_screen;
  if (severity == QStringLiteral("significant")) return kBrick;
  if (severity == QStringLiteral("moderate")) return kAmber;
  return kGrey;
}

int AiEditorScreen::_wordCount(const QString& text) {
  // ECMAScript's white space: Unicode spaces, line breaks, the byte-order mark.
  static const QRegularExpression blanks(QStringLiteral("[\\s\\x{FEFF}]+"), QRegularExpression::UseUnicodePropertiesOption);
  // Trimming comes first because split would otherwise return an empty piece for blanks at either
  // end and count it as a word. A run of blanks is one separator, so "  one   two " counts 2.
  const QString trimmed = text.trimmed();
  // Splitting an empty string still yields one empty piece, which would count as 1.
  if (trimmed.isEmpty()) return 0;
  return int(trimmed.split(blanks).size());
}

// Turns the reply into an optional summary and the usable suggestions. A missing summary stays
// unset and a missing list stays empty, but a wrong type for either throws, and run shows that as
// a failed analysis.
std::pair<std::optional<QString>, std::vector<AiEditorSuggestion>> AiEditorScreen::parseReply(const QString& jsonText) {
  using ai_editor_screen::textField;
  const Json doc = parseJson(jsonText.toUtf8());
  if (!doc.is_object()) throw TypeError(QStringLiteral("The reply is not a JSON object"));
  std::optional<QString> summary;
  if (const auto it = doc.find("summary"); it != doc.end() && !it->is_null()) {
    if (!it->is_string()) throw TypeError(QStringLiteral("The reply's summary is not a text"));
    summary = jsonToQString(it->get<std::string>());
  }
  std::vector<AiEditorSuggestion> kept;
  if (const auto it = doc.find("suggestions"); it != doc.end() && !it->is_null()) {
    if (!it->is_array()) throw TypeError(QStringLiteral("The reply's suggestions are not a list"));
    for (const Json& e : *it) {
      // Tolerated, unlike a wrongly typed field: an entry that is no object is dropped and the
      // rest of the list survives.
      if (!e.is_object()) continue;
      AiEditorSuggestion s;
      s.type = textField(e, "type", QStringLiteral("style"));
      s.original = textField(e, "original", {});
      s.suggested = textField(e, "suggested", {});
      s.explanation = textField(e, "explanation", {});
      s.severity = textField(e, "severity", QStringLiteral("minor"));
      // Both texts are needed to apply a suggestion. An empty original would match at position 0
      // of the excerpt and insert text there, and an empty replacement would simply delete the
      // passage.
      if (s.original.isEmpty() || s.suggested.isEmpty()) continue;
      kept.push_back(std::move(s));
    }
  }
  return {summary, kept};
}

// Without stats, or with stats of zero words, the line is an invitation instead of a row of zeros.
// Otherwise it reads like "… readability · 120 words · avg 15 words/sentence".
QString AiEditorScreen::statsSubtitle(const std::optional<TextStats>& stats) {
  if (!stats || stats->wordCount == 0) return QStringLiteral("Instant on-device style stats.");
  return readabilityBand(stats->readingEase) + QStringLiteral(" readability \u00B7 ") + QString::number(stats->wordCount) +
         QStringLiteral(" words \u00B7 avg ") + ai_editor_screen::rounded(stats->avgSentenceLength) +
         QStringLiteral(" words/sentence");
}

// Builds the fixed widgets and connects them; nothing here fills the output pane or sets the
// changing texts, which is left to the render call at the end.
AiEditorScreen::AiEditorScreen(state::SharedRef ref, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_onBack(std::move(onBack)), m_calls(std::make_unique<CallGroup>()) {
  const Theme& theme = themeOf(m_ref);
  using namespace ai_editor_screen;
  setObjectName(QStringLiteral("aiEditorScreen"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_input = new QWidget(this);
  m_input->setObjectName(QStringLiteral("aiEditorInput"));
  auto* column = new QVBoxLayout(m_input);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(8);
  QHBoxLayout* header = toolHeader(theme, m_input, QStringLiteral("AI Editor"), [this] { m_onBack(); });
  header->addStretch(1);
  m_viewResults = flatButton(QStringLiteral("View Results"), m_input, [this] {
    m_showInput = false;
    render();
  });
  header->addWidget(m_viewResults);
  m_wordCountLabel = plainLabel(QString(), m_input, false);
  m_wordCountLabel->setObjectName(QStringLiteral("excerptWordCount"));
  m_wordCountLabel->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
  header->addWidget(m_wordCountLabel);
  column->addLayout(header);
  m_excerpt = new QPlainTextEdit(m_input);
  m_excerpt->setObjectName(QStringLiteral("excerptField"));
  QFont serif(QStringLiteral("Lora"));
  serif.setStyleHint(QFont::Serif);
  serif.setPixelSize(theme.scaled(15));
  m_excerpt->setFont(serif);
  m_excerpt->setPlaceholderText(
      QStringLiteral("Paste your excerpt here \u2014 a scene, chapter opening, or any passage you want feedback on."));
  // Editing refreshes only the word count and the buttons. Suggestions stay on show, which is why
  // applying one has to search for its passage again.
  connect(m_excerpt, &QPlainTextEdit::textChanged, this, [this] { renderInputState(); });
  column->addWidget(m_excerpt, 1);
  column->addWidget(captionLabel(theme, QStringLiteral("Focus Areas"), m_input));
  auto* chips = new QWidget(m_input);
  auto* flow = new FlowLayout(chips, 6, 6);
  for (const QString& area : focusAreaNames()) {
    QPushButton* c = toolChip(theme, area, chips, theme.accent);
    c->setObjectName(QStringLiteral("focusChip"));
    // The handler hangs on clicked, which setChecked does not emit, so renderInputState can set
    // the chips from m_focusAreas without toggling the areas again.
    connect(c, &QPushButton::clicked, this, [this, area] { toggleFocusArea(area); });
    flow->addWidget(c);
    m_focusChips.push_back(c);
  }
  column->addWidget(chips);
  column->addWidget(captionLabel(theme, QStringLiteral("Genre / Style Context (optional)"), m_input));
  m_genre = new QLineEdit(m_input);
  m_genre->setObjectName(QStringLiteral("genreContextField"));
  m_genre->setPlaceholderText(QStringLiteral("e.g. literary fantasy, fast-paced thriller"));
  column->addWidget(m_genre);
  column->addWidget(new ToolPlatformDropdown(*m_ref, kToolKey, false, QMargins(0, 4, 0, 4), m_input));
  m_quick = new QPushButton(QStringLiteral("Quick style check (no AI)"), m_input);
  m_quick->setObjectName(QStringLiteral("quickStyleCheckButton"));
  m_quick->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; }"
                                        "QPushButton:disabled { color: %2; border-color: %2; }")
                             .arg(cssColor(accentInk(theme.accent)), cssColor(theme.ink, 0.3)));
  connect(m_quick, &QPushButton::clicked, this, [this] { _quickStyleCheck(); });
  column->addWidget(m_quick);
  m_analyze = new QPushButton(m_input);
  m_analyze->setObjectName(QStringLiteral("analyzeTextButton"));
  m_analyze->setMinimumHeight(40);
  connect(m_analyze, &QPushButton::clicked, this, [this] { _analyze(); });
  column->addWidget(m_analyze);
  row->addWidget(m_input);
  m_divider = toolDivider(theme, Qt::Vertical, this);
  row->addWidget(m_divider);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("aiEditorOutputScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  m_output = new QWidget;
  m_output->setObjectName(QStringLiteral("aiEditorOutput"));
  auto* out = new QVBoxLayout(m_output);
  out->setContentsMargins(24, 20, 24, 20);
  // The scroll area takes ownership of the output widget, which was created without a parent, and
  // places it inside its viewport. The method render relies on that nesting.
  scroll->setWidget(m_output);
  row->addWidget(scroll, 1);
  // The loading and empty lines name the platform the author chose.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { renderOutput(); });
  // Has to come after the watcher is created: render ends in renderOutput, which calls
  // platformName, and that dereferences m_watcher.
  render();
}

AiEditorScreen::~AiEditorScreen() = default;

bool AiEditorScreen::narrow() const { return isMobileWidth(width()); }

// Finds the platform this tool would use now and subscribes to both providers on the way, so a
// change in either redraws the output. While keys or preferences are loading or have failed, they
// count as empty, and with no platform found the callers fall back to neutral wording.
std::optional<QString> AiEditorScreen::platformName() const {
  const auto& keys = m_watcher->watch(apiKeysProvider);
  const auto& prefs = m_watcher->watch(toolPlatformPrefsProvider);
  const std::vector<UserApiKeyStatus> statuses = keys.hasValue() && !keys.hasError() ? *keys.value : std::vector<UserApiKeyStatus>{};
  const ToolPlatformPrefs choices = prefs.hasValue() && !prefs.hasError() ? *prefs.value : ToolPlatformPrefs{};
  const auto platform = effectivePlatformForTool(statuses, choices, ai_editor_screen::kToolKey, false);
  if (!platform) return std::nullopt;
  return aiPlatformLabel(*platform);
}

QString AiEditorScreen::loadingLine() const {
  const auto name = platformName();
  return name ? *name + QStringLiteral(" is analyzing your text.") : QStringLiteral("Analyzing your text\u2026");
}

QString AiEditorScreen::emptyLine() const {
  if (narrow()) return QStringLiteral("Paste text above and tap Analyze.");
  const auto name = platformName();
  return name.value_or(QStringLiteral("The AI")) + QStringLiteral(" will review your excerpt and surface\nspecific, actionable improvements.");
}

// The summary tells the two kinds of result apart: run stores the one from the reply, while
// _quickStyleCheck resets it. An empty summary text still counts as present.
QString AiEditorScreen::resultsTitle() const {
  if (!m_summary) return QStringLiteral("Style Report");
  return QString::number(m_suggestions.size()) + QStringLiteral(" Suggestions");
}

QString AiEditorScreen::resultsSubtitle() const { return m_summary ? *m_summary : statsSubtitle(m_stats); }

// Counts the suggestions not yet applied and returns nothing at zero, which leaves the button out.
// Three suggestions with one applied give "Apply All (2)".
std::optional<QString> AiEditorScreen::applyAllLabel() const {
  const auto open = std::count_if(m_suggestions.begin(), m_suggestions.end(), [](const auto& s) { return !s.applied; });
  if (open == 0) return std::nullopt;
  return QStringLiteral("Apply All (%1)").arg(open);
}

// A vector instead of a map keeps the types in the order they first appear, so the chips follow
// the reply: pacing, style, pacing gives pacing 2, style 1.
std::vector<std::pair<QString, int>> AiEditorScreen::_typeCounts() const {
  std::vector<std::pair<QString, int>> counts;
  for (const AiEditorSuggestion& s : m_suggestions) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == s.type; });
    if (it == counts.end()) counts.push_back({s.type, 1});
    else ++it->second;
  }
  return counts;
}

// The same texts, in the same order, as the chips renderOutput builds for itself; a change of
// wording has to be made in both places.
QStringList AiEditorScreen::filterChips() const {
  if (m_suggestions.empty()) return {};
  QStringList chips{QStringLiteral("All %1").arg(m_suggestions.size())};
  for (const auto& [type, count] : _typeCounts()) chips << _typeLabel(type) + QStringLiteral(" %1").arg(count);
  return chips;
}

// The pointers lead into m_suggestions, not to copies, and renderOutput works out each index from
// them. They are valid only until that vector is changed, so they must not be kept beyond one
// redraw.
std::vector<const AiEditorSuggestion*> AiEditorScreen::_visibleSuggestions() const {
  std::vector<const AiEditorSuggestion*> out;
  for (const AiEditorSuggestion& s : m_suggestions)
    if (!m_filter || s.type == *m_filter) out.push_back(&s);
  return out;
}

void AiEditorScreen::toggleFocusArea(const QString& area) {
  // removeOne reports whether the area was there, so one call covers both directions. New areas go
  // to the end, and the request lists them in the order they were chosen.
  if (!m_focusAreas.removeOne(area)) m_focusAreas << area;
  renderInputState();
}

// An unset type shows all suggestions. Only the output pane is redrawn, because nothing in the
// input pane depends on the filter.
void AiEditorScreen::setFilter(std::optional<QString> type) {
  if (m_filter == type) return;
  m_filter = std::move(type);
  renderOutput();
}

void AiEditorScreen::_analyze() {
  const QString excerpt = m_excerpt->toPlainText().trimmed();
  // The loading flag admits one analysis at a time, whichever button starts it. Two running at
  // once would overwrite each other's results.
  if (excerpt.isEmpty() || m_loading) return;
  m_loading = true;
  m_error.reset();
  m_summary.reset();
  m_filter.reset();
  m_suggestions.clear();
  // The stats are measured from the very text that is sent, before the request starts, so the
  // style report is ready when the reply arrives and does not depend on it.
  m_stats = TextStats::analyze(excerpt);
  render();
  // The excerpt, areas and genre are handed over as values. Edits made while the request runs do
  // not alter it, though they do affect whether a suggestion can still be found later.
  startUserAction(this, QStringLiteral("analyzing the excerpt"), run(this, excerpt, m_focusAreas, m_genre->text().trimmed()));
}

// Carries one analysis from platform choice to redraw. The parameters are taken by value because
// they must survive each suspension, and the QPointer turns null if the screen is destroyed in the
// meantime.
QCoro::Task<void> AiEditorScreen::run(QPointer<AiEditorScreen> self, QString excerpt, QStringList focus, QString genre) {
  using namespace ai_editor_screen;
  // A copy in the coroutine's own frame, so that it does not depend on the screen still existing
  // after a wait.
  state::SharedRef ref = self->m_ref;
  std::optional<std::pair<std::optional<QString>, std::vector<AiEditorSuggestion>>> parsed;
  std::optional<QString> failure;
  try {
    const std::vector<UserApiKeyStatus> statuses = currentApiKeys(*ref);
    const std::optional<AiPlatform> platform =
        effectivePlatformForTool(statuses, currentToolPlatformPrefs(*ref), kToolKey, false);
    QString jsonText;
    // A client-executed platform is called directly from here, with the prompt built locally and
    // the JSON object cut out of the model's reply. For other platforms the client's analyzeText
    // gets the raw inputs and its answer goes to parseReply unchanged.
    if (isClientExecutedPlatform(statuses, platform)) {
      const std::optional<UserApiKeyStatus> status = statusForPlatform(statuses, *platform);
      const QString prompt = AiPrompts::buildEditorPrompt(excerpt, focus, genre, QString());
      const QString reply = co_await LocalLlmService::generateText(status->baseUrl.value_or(QString()), kLocalMaxTokens,
                                                                   status->model.value_or(QString()), prompt,
                                                                   ref->read(clockProvider), self->m_calls.get());
      jsonText = AiPrompts::extractJsonObject(reply);
    } else {
      Client& client = actions::clientOf(*ref);
      // The lambda closes the CallScope as soon as the task has been created, so the scope is not
      // held open across the wait that follows.
      QCoro::Task<QString> analysis = [&] {
        Client::CallScope scope(client, *self->m_calls);
        return client.aiEditor.analyzeText(excerpt, std::vector<QString>(focus.begin(), focus.end()), genre, platform);
      }();
      jsonText = co_await std::move(analysis);
    }
    parsed = parseReply(jsonText);
  } catch (...) {
    // Catches failures of the request and of parseReply alike. Since parsed is assigned in the
    // last step of the try block, it is still empty here, and exactly one of the two results is
    // set.
    failure = toolFailureText(std::current_exception());
  }
  if (!self) co_return;  // the screen closed: the answer changes nothing
  if (parsed) {
    self->m_summary = parsed->first;
    self->m_suggestions = std::move(parsed->second);
    // In the narrow layout only a success switches to the results. After a failure the visible
    // pane stays as it was, and the "View Results" button leads to the error.
    if (self->narrow()) self->m_showInput = false;
  }
  if (failure) self->m_error = failure;
  // Must be cleared before the redraw, as renderOutput shows the loading message and stops while
  // this flag is set.
  self->m_loading = false;
  self->render();
}

// Runs at once, without a request or a loading phase. Clearing the summary and suggestions of an
// earlier analysis is what turns the output into a pure style report; the stats alone then fill
// it.
void AiEditorScreen::_quickStyleCheck() {
  const QString excerpt = m_excerpt->toPlainText().trimmed();
  if (excerpt.isEmpty()) return;
  m_error.reset();
  m_summary.reset();
  m_suggestions.clear();
  m_filter.reset();
  m_stats = TextStats::analyze(excerpt);
  if (narrow()) m_showInput = false;
  render();
}

// Replaces the first occurrence of the original passage in the text as it stands now: "very big"
// to "huge" turns "a very big dog" into "a huge dog". If the passage occurs twice, the second one
// is left alone.
void AiEditorScreen::_applySuggestion(std::size_t index) {
  if (index >= m_suggestions.size()) return;
  AiEditorSuggestion& s = m_suggestions[index];
  QString text = m_excerpt->toPlainText();
  const qsizetype at = text.indexOf(s.original);
  if (at < 0) return;  // edited away meanwhile: nothing happens
  text.replace(at, s.original.size(), s.suggested);
  s.applied = true;
  // Holds just for the redraw below, which starts the fade for this card. It is emptied right
  // after, so a later redraw shows the card already faded instead of playing the animation again.
  m_justApplied = {index};
  m_excerpt->setPlainText(text);
  renderOutput();
  m_justApplied.clear();
}

// Applies the open suggestions in list order, including those the current filter hides. Each
// search runs on the text already changed by the ones before it, so a passage that an earlier
// replacement altered is not found and its suggestion stays open.
void AiEditorScreen::_applyAll() {
  QString text = m_excerpt->toPlainText();
  for (std::size_t i = 0; i < m_suggestions.size(); ++i) {
    AiEditorSuggestion& s = m_suggestions[i];
    if (s.applied) continue;
    const qsizetype at = text.indexOf(s.original);
    if (at < 0) continue;
    text.replace(at, s.original.size(), s.suggested);
    s.applied = true;
    m_justApplied.insert(i);
  }
  // Set once after the loop, so textChanged refreshes the input pane a single time instead of once
  // per replacement.
  m_excerpt->setPlainText(text);
  renderOutput();
  m_justApplied.clear();
}

void AiEditorScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Redraws only when the width crosses the mobile limit. Doing it for each resize event would
  // rebuild the whole output pane continually while the window is dragged.
  if (narrow() != m_wasNarrow) render();
}

void AiEditorScreen::render() {
  m_wasNarrow = narrow();
  const bool small = narrow();
  if (small) {
    // Both limits have to be lifted, because setFixedWidth in the wide layout sets the minimum and
    // the maximum together.
    m_input->setMinimumWidth(0);
    m_input->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    m_input->setFixedWidth(ai_editor_screen::kInputWidth);
  }
  m_input->setVisible(!small || m_showInput);
  m_divider->setVisible(!small);
  // Two steps up from the output widget are the viewport and then the scroll area, and it is the
  // scroll area that must be hidden. In the narrow layout exactly one pane is visible, in the wide
  // one both are.
  m_output->parentWidget()->parentWidget()->setVisible(!small || !m_showInput);
  renderInputState();
  renderOutput();
}

void AiEditorScreen::renderInputState() {
  const QString text = m_excerpt->toPlainText();
  const bool results = m_summary || m_error;
  m_viewResults->setVisible(narrow() && results);
  // In the narrow header the count gives way to the "View Results" button once there is a summary
  // or an error; with no text it is hidden as well.
  m_wordCountLabel->setVisible(!(narrow() && results) && !text.isEmpty());
  m_wordCountLabel->setText(QString::number(_wordCount(text)) + QStringLiteral(" words"));
  for (QPushButton* c : m_focusChips) c->setChecked(m_focusAreas.contains(c->text()));
  // Text made up of blanks alone keeps both buttons off, matching the trimmed check in their
  // handlers. During an analysis this is also what stops a quick check from replacing the stats.
  const bool ready = !m_loading && !text.trimmed().isEmpty();
  m_quick->setEnabled(ready);
  m_analyze->setEnabled(ready);
  m_analyze->setText(m_loading ? QStringLiteral("Analyzing...") : QStringLiteral("Analyze Text"));
}

// Rebuilds the pane from the members, with the first matching state winning: loading, then error,
// then nothing to show yet, then results. As the widgets are new each time, a reason that was
// unfolded is closed again after a redraw.
void AiEditorScreen::renderOutput() {
  const Theme& theme = themeOf(m_ref);
  using namespace ai_editor_screen;
  auto* column = static_cast<QVBoxLayout*>(m_output->layout());
  clearLayout(column);
  platformName();  // watched from the start, so a change of platform rewrites the lines that name it
  const QColor grey = theme.softInk;
  if (m_loading) {
    addCentredMessage(column, m_output, {}, grey, {QStringLiteral("Reading your excerpt..."), loadingLine()});
    return;
  }
  if (m_error) {
    auto* retry = new QPushButton(QStringLiteral("Try Again"), m_output);
    retry->setObjectName(QStringLiteral("tryAgainButton"));
    connect(retry, &QPushButton::clicked, this, [this] { _analyze(); });
    addCentredMessage(column, m_output, QStringLiteral("error_outline"), grey, {QStringLiteral("Analysis failed"), *m_error}, retry);
    return;
  }
  if (!m_summary && !m_stats) {
    addCentredMessage(column, m_output, QStringLiteral("auto_fix_high"), grey,
                      {QStringLiteral("Paste text and click Analyze"), emptyLine()});
    return;
  }
  auto* header = new QHBoxLayout;
  if (narrow()) {
    auto* edit = new QToolButton(m_output);
    edit->setIcon(materialIcon(QStringLiteral("edit"), theme.softInk, 18));
    edit->setToolTip(QStringLiteral("Edit text"));
    edit->setAccessibleName(QStringLiteral("Edit text"));
    edit->setAutoRaise(true);
    connect(edit, &QToolButton::clicked, this, [this] {
      m_showInput = true;
      render();
    });
    header->addWidget(edit);
  }
  auto* titles = new QVBoxLayout;
  QLabel* title = plainLabel(resultsTitle(), m_output, false);
  title->setObjectName(QStringLiteral("resultsTitle"));
  title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme.scaled(18)));
  titles->addWidget(title);
  QLabel* sub = plainLabel(resultsSubtitle(), m_output);
  sub->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
  titles->addWidget(sub);
  header->addLayout(titles, 1);
  if (const auto label = applyAllLabel()) {
    auto* all = new QPushButton(*label, m_output);
    all->setObjectName(QStringLiteral("applyAllButton"));
    all->setFlat(true);
    connect(all, &QPushButton::clicked, this, [this] { _applyAll(); });
    header->addWidget(all, 0, Qt::AlignTop);
  }
  column->addLayout(header);
  if (!m_suggestions.empty()) {
    auto* box = new QWidget(m_output);
    auto* flow = new FlowLayout(box, 6, 6);
    const auto addChip = [&](const QString& text, std::optional<QString> type) {
      QPushButton* c = toolChip(themeOf(m_ref), text, box, themeOf(m_ref).accent);
      c->setObjectName(QStringLiteral("filterChip"));
      // Two unset optionals compare equal, so the "All" chip is checked when no filter is set.
      c->setChecked(m_filter == type);
      connect(c, &QPushButton::clicked, this, [this, type] { setFilter(type); });
      flow->addWidget(c);
    };
    addChip(QStringLiteral("All %1").arg(m_suggestions.size()), std::nullopt);
    for (const auto& [type, count] : _typeCounts()) addChip(_typeLabel(type) + QStringLiteral(" %1").arg(count), type);
    column->addWidget(box);
  }
  column->addWidget(toolDivider(theme, Qt::Horizontal, m_output));
  if (m_stats && m_stats->wordCount != 0) column->addWidget(styleReportCard(theme, *m_stats, m_output));
  const auto visible = _visibleSuggestions();
  // The message needs a summary, because a style check has no suggestions by nature and should not
  // report their absence. It also appears when a reply contained no usable suggestion.
  if (!m_summary || !visible.empty()) {
    for (const AiEditorSuggestion* s : visible) {
      // The position in the full list, not among the visible cards. With pacing and style
      // suggestions and a filter on style, the first visible card has index 1, which is what
      // _applySuggestion expects.
      const std::size_t index = std::size_t(s - m_suggestions.data());
      auto* card = new QFrame(m_output);
      card->setObjectName(QStringLiteral("suggestionCard"));
      card->setStyleSheet(QStringLiteral("#suggestionCard { border: 1px solid %1; border-radius: 12px; background: %2; }")
                              .arg(cssColor(theme.ink, 0.1), s->applied ? cssColor(theme.ink, 0.04) : QStringLiteral("transparent")));
      auto* inner = new QVBoxLayout(card);
      auto* top = new QHBoxLayout;
      const QColor color = typeColor(theme, s->type);
      top->addWidget(pill(_typeLabel(s->type).toUpper(), color, card));
      auto* dot = new QLabel(card);
      dot->setFixedSize(10, 10);
      dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(cssColor(severityColor(s->severity))));
      dot->setToolTip((s->severity.isEmpty() ? QString() : s->severity.left(1).toUpper() + s->severity.mid(1)) +
                      QStringLiteral(" severity"));
      top->addWidget(dot);
      top->addStretch(1);
      if (s->applied) {
        auto* check = new QLabel(card);
        check->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), kGreen, 18, IconStyle::filled, devicePixelRatioF()));
        top->addWidget(check);
      } else {
        auto* apply = new QPushButton(QStringLiteral("Apply"), card);
        apply->setObjectName(QStringLiteral("applyButton"));
        apply->setFlat(true);
        apply->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(cssColor(kGreen)));
        // Captures the index instead of the pointer, since the pointer is good for this redraw
        // only; _applySuggestion checks the index against the current list.
        connect(apply, &QPushButton::clicked, this, [this, index] { _applySuggestion(index); });
        top->addWidget(apply);
      }
      auto* more = new QToolButton(card);
      more->setCheckable(true);
      more->setAutoRaise(true);
      more->setIcon(materialIcon(QStringLiteral("expand_more"), theme.softInk, 18));
      more->setToolTip(QStringLiteral("Show the reason"));
      top->addWidget(more);
      inner->addLayout(top);
      const auto block = [&](const QString& label, const QString& text, QColor tint) {
        auto* b = new QFrame(card);
        b->setObjectName(QStringLiteral("suggestionBlock"));
        b->setStyleSheet(QStringLiteral("#suggestionBlock { background: %1; border-radius: 8px; }").arg(cssColor(tint, 0.1)));
        auto* bl = new QVBoxLayout(b);
        bl->addWidget(captionLabel(themeOf(m_ref), label, b));
        bl->addWidget(plainLabel(text, b));
        inner->addWidget(b);
      };
      block(QStringLiteral("Original"), s->original, kBrick);
      block(QStringLiteral("Suggested"), s->suggested, kGreen);
      QLabel* why = plainLabel(s->explanation, card);
      why->setStyleSheet(QStringLiteral("font-style: italic; color: %1;").arg(cssColor(theme.softInk)));
      why->setVisible(false);
      inner->addWidget(why);
      // The button's checked state is passed straight to setVisible, so no member has to remember
      // which reasons are open.
      connect(more, &QToolButton::toggled, why, &QWidget::setVisible);
      if (s->applied) {
        // A card just applied fades to 45 % over 200 ms; one applied earlier stands faded.
        auto* fade = new QGraphicsOpacityEffect(card);
        card->setGraphicsEffect(fade);
        // Filled only while an apply method is redrawing, so the other redraws take the branch
        // without animation.
        if (m_justApplied.count(index)) {
          auto* animation = new QPropertyAnimation(fade, "opacity", fade);
          animation->setDuration(200);
          animation->setStartValue(1.0);
          animation->setEndValue(0.45);
          // The animation deletes itself at the end, and as a child of the effect it also goes
          // when the card is removed in the middle of the fade.
          animation->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
          fade->setOpacity(0.45);
        }
      }
      column->addWidget(card);
    }
  } else {
    QLabel* none = plainLabel(QStringLiteral("No suggestions for this filter."), m_output);
    none->setObjectName(QStringLiteral("noSuggestions"));
    column->addWidget(none);
  }
  // Takes up the leftover height so that a few cards stay at the top instead of being spread over
  // the pane.
  column->addStretch(1);
}

}  // namespace qv
