/*
 * Asks the server for a critique of one book, turns its free-form reply into a report and draws it
 * below a row of controls. The controls are rebuilt when a watched provider changes, and both they
 * and the body when an analysis starts or ends or another book is chosen. m_analyzing, m_error and
 * m_report decide what the body shows, so each action sets them before it renders. _analyze()
 * starts run(), a coroutine that may outlast the screen and therefore tests its QPointer after the
 * wait. The reply is read by functions that know nothing of widgets and fall back to prose when
 * its JSON cannot be used.
 */
#include "studio/tools/manuscript_analysis_screen.h"

#include "client/protocol/client.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/state/provider_watcher.h"
#include "platform/text/number_text.h"
#include "studio/providers/action_support.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings_controls/tool_platform_dropdown.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/tools/tool_screen_parts.h"

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace manuscript_analysis_screen {
namespace {

// The platform choice is stored under this key. The dropdown and run() must use the same one, or
// the platform picked on the screen would not be the one the analysis goes to.
const QString kToolKey = QStringLiteral("ai_editor");
const QColor kBrick = QColor::fromRgba(0xFF8A4A4Au);
const QColor kGreen = QColor::fromRgba(0xFF5C8A64u);
const QColor kAmber = QColor::fromRgba(0xFFB88A3Bu);

// A missing key and an explicit null both give the fallback, while any other kind of value throws.
// The throw gives up the whole object, not just this field, because parse() catches it outside
// fromJson().
QString optionalText(const Json& object, const char* key, const QString& fallback) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw TypeError(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
  return jsonToQString(it->get<std::string>());
}

// Lenient about the elements but strict about the container: a missing or null key is an empty
// list, a value that is not an array throws, and inside an array nulls are skipped and other kinds
// are turned into text. So ["Pace", null, true] gives "Pace" and "true".
QStringList strings(const Json& object, const char* key) {
  QStringList out;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return out;
  if (!it->is_array()) throw TypeError(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
  for (const Json& e : *it) {
    if (e.is_null()) continue;
    QString text;
    if (e.is_string()) text = jsonToQString(e.get<std::string>());
    else if (e.is_boolean()) text = e.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    else if (e.is_number_integer()) text = QString::number(e.get<qint64>());
    else if (e.is_number_unsigned()) text = QString::number(e.get<quint64>());
    else if (e.is_number()) text = formatDouble(e.get<double>());
    else text = QString::fromUtf8(dumpJson(e));  // a list or an object shows as its compact JSON
    // Only the test is trimmed, not the stored text: "  " is dropped, while " Slow start " keeps
    // its blanks.
    if (!text.trimmed().isEmpty()) out << text;
  }
  return out;
}

// Builds the report key by key. Each key may be missing, which leaves its part empty, and
// renderBody() then leaves out that part's card.
AnalysisReport fromJson(const Json& object) {
  AnalysisReport r;
  r.summary = optionalText(object, "summary", {});
  r.strengths = strings(object, "strengths");
  r.concerns = strings(object, "concerns");
  if (const auto it = object.find("sections"); it != object.end() && !it->is_null()) {
    if (!it->is_array()) throw TypeError(QStringLiteral("\"sections\" is not a list"));
    for (const Json& e : *it) {
      // A stray element costs only itself, unlike a "sections" value that is not a list, which
      // throws and turns the whole reply into prose.
      if (!e.is_object()) continue;
      AnalysisSection s{optionalText(e, "title", QStringLiteral("Notes")), optionalText(e, "assessment", {})};
      // A heading without an assessment would be an empty card, so it is dropped here. The title
      // alone has a fallback: {"assessment": "Tight"} becomes a section called "Notes".
      if (!s.assessment.isEmpty()) r.sections.push_back(std::move(s));
    }
  }
  r.nextSteps = strings(object, "nextSteps");
  return r;
}


// One tinted card for a list of points, used for strengths, concerns and next steps. The caller
// checks that the list is not empty, since an empty one would still give a card with only its
// heading.
QWidget* listCard(const QString& title, const QString& icon, QColor color, const QStringList& entries, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("analysisListCard"));
  // The selector by object name keeps the background on the card itself; a bare "background" rule
  // would also reach the labels inside it.
  card->setStyleSheet(QStringLiteral("#analysisListCard { background: %1; border-radius: 12px; }").arg(cssColor(color, 0.08)));
  auto* column = new QVBoxLayout(card);
  auto* head = new QHBoxLayout;
  auto* picture = new QLabel(card);
  picture->setPixmap(materialIconPixmap(icon, color, 18, IconStyle::filled, card->devicePixelRatioF()));
  head->addWidget(picture);
  QLabel* label = plainLabel(title.toUpper(), card, false);
  label->setStyleSheet(QStringLiteral("font-weight: 700; letter-spacing: 1px; color: %1;").arg(cssColor(color)));
  head->addWidget(label, 1);
  column->addLayout(head);
  for (const QString& entry : entries) {
    auto* row = new QHBoxLayout;
    auto* dot = new QLabel(card);
    dot->setFixedSize(6, 6);
    // A radius of 3 on the fixed 6 by 6 label makes the square a round bullet.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(cssColor(color)));
    row->addWidget(dot, 0, Qt::AlignTop);
    row->addWidget(plainLabel(entry, card), 1);
    column->addLayout(row);
  }
  return card;
}

}  // namespace
}  // namespace manuscript_analysis_screen

// A scan with two flags: whether the position is inside a string, and whether the previous
// character was a backslash there. Control characters are rewritten only inside strings, since
// line breaks between members are legal JSON and an escape there would break it.
QString _escapeJsonStringControlChars(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool inString = false;
  bool escaped = false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (!inString) {
      out += c;
      if (u == u'"') inString = true;
    } else if (escaped) {
      // The character after a backslash is copied unseen. Without this flag the quote in \" would
      // end the string early, and every later quote would be read the wrong way round.
      out += c;
      escaped = false;
    } else if (u == u'\\') {
      out += c;
      escaped = true;
    } else if (u == u'"') {
      out += c;
      inString = false;
    } else if (u < 32) {
      switch (u) {
        case 8: out += QStringLiteral("\\b"); break;
        case 9: out += QStringLiteral("\\t"); break;
        case 10: out += QStringLiteral("\\n"); break;
        case 12: out += QStringLiteral("\\f"); break;
        case 13: out += QStringLiteral("\\r"); break;
        default: out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Models often wrap their JSON in talk or code fences, hence the cut from the outermost brace to
// the last. In the reply Sure! {"summary":"Good"} Done the braces stand at 6 and 23, so the 18
// characters from 6 on are parsed.
AnalysisReport AnalysisReport::parse(const QString& reply) {
  const qsizetype first = reply.indexOf(QLatin1Char('{'));
  const qsizetype last = reply.lastIndexOf(QLatin1Char('}'));
  // Without an opening brace, or with no closing brace after it, there is nothing to parse and the
  // reply goes straight to the prose report.
  if (first >= 0 && last > first) {
    try {
      const Json doc = parseJson(_escapeJsonStringControlChars(reply.mid(first, last - first + 1)).toUtf8());
      if (doc.is_object()) return manuscript_analysis_screen::fromJson(doc);
    } catch (const std::exception&) {
      // Read as prose below.
    }
  }
  AnalysisReport plain;
  // Built from the whole reply, not the part between the braces, so nothing the model wrote is
  // lost when its JSON cannot be read.
  plain.summary = reply.trimmed();
  return plain;
}

// The order matters: renderControls() needs the controls' column and the watcher, and renderBody()
// needs m_body with its layout. onBack is called without a test, so it must hold a function.
ManuscriptAnalysisScreen::ManuscriptAnalysisScreen(state::SharedRef ref, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_onBack(std::move(onBack)), m_calls(std::make_unique<CallGroup>()) {
  using namespace manuscript_analysis_screen;
  setObjectName(QStringLiteral("manuscriptAnalysisScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  QHBoxLayout* header = toolHeader(themeOf(m_ref), this, QStringLiteral("Manuscript Analysis"), [this] { m_onBack(); });
  header->addStretch(1);
  column->addLayout(header);
  m_controls = new QWidget(this);
  m_controlsColumn = new QVBoxLayout(m_controls);
  m_controlsColumn->setContentsMargins(0, 8, 0, 8);
  column->addWidget(m_controls);
  column->addWidget(toolDivider(themeOf(m_ref), Qt::Horizontal, this));
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  m_body = new QWidget;
  m_body->setObjectName(QStringLiteral("analysisBody"));
  auto* bodyColumn = new QVBoxLayout(m_body);
  bodyColumn->setContentsMargins(0, 16, 0, 16);
  scroll->setWidget(m_body);
  column->addWidget(scroll, 1);
  // Created before the first renderControls(), which reads its providers through it. What is
  // watched there brings later changes back to the same method.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { renderControls(); });
  renderControls();
  renderBody();
}

// Defaulted here and not in the header, where CallGroup and ProviderWatcher are only declared; the
// unique_ptr members need the full types to delete them.
ManuscriptAnalysisScreen::~ManuscriptAnalysisScreen() = default;

// With books A and B listed and C chosen, the answer is A. The stored choice itself is left alone,
// so C counts again if it returns to the list.
std::optional<Uuid> ManuscriptAnalysisScreen::effectiveBook() const {
  if (m_books.empty()) return std::nullopt;
  if (m_selectedBookId)
    for (const Book& b : m_books)
      if (b.id == *m_selectedBookId) return b.id;
  return m_books.front().id;  // a choice no longer listed falls back to the first book
}

// Builds the row anew from the providers' present state. Each state without books to show ends
// early with a bar or a message.
void ManuscriptAnalysisScreen::renderControls() {
  using namespace manuscript_analysis_screen;
  clearLayout(m_controlsColumn);
  // Cleared before any early return, because the accessors hand these out and the widgets of the
  // previous row are no longer part of the screen.
  m_bookBox = nullptr;
  m_analyzeButton = nullptr;
  m_controlsMessage.clear();
  // While the books load: a thin bar.
  const auto loadingBar = [this] {
    auto* bar = new QProgressBar(m_controls);
    // An empty range makes Qt show a busy bar with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    m_controlsColumn->addWidget(bar);
  };
  const auto& project = m_watcher->watch(initialLoadProvider);
  std::optional<Uuid> projectId;
  if (project.hasValue() && *project.value) projectId = (*project.value)->id;
  // A reload that still has its old value does not count as loading here, so the row does not
  // flicker away during a refresh. A project load that failed goes on without a project id.
  if (project.isLoading() && !project.hasValue()) {
    loadingBar();
    return;
  }
  const auto& books = m_watcher->watch(projectBooksProvider(OptionalId(projectId)));
  // An error matters only when there is no earlier list to show.
  if (books.hasError() && !books.hasValue()) {
    m_controlsMessage = userFailureText(QStringLiteral("Could not load books: "), books.error);
    QLabel* l = plainLabel(m_controlsMessage, m_controls);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(kBrick)));
    m_controlsColumn->addWidget(l);
    return;
  }
  if (!books.hasValue()) {
    loadingBar();
    return;
  }
  m_books = *books.value;
  if (m_books.empty()) {
    m_controlsMessage = QStringLiteral("Create a book in your current project to analyze it.");
    m_controlsColumn->addWidget(plainLabel(m_controlsMessage, m_controls));
    return;
  }
  if (!m_selectedBookId) m_selectedBookId = m_books.front().id;  // without a refresh of its own
  const std::optional<Uuid> chosen = effectiveBook();
  auto* row = new QHBoxLayout;
  row->addWidget(plainLabel(QStringLiteral("Book"), m_controls, false));
  m_bookBox = new QComboBox(m_controls);
  m_bookBox->setObjectName(QStringLiteral("analysisBookBox"));
  m_bookBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_bookBox->setMinimumContentsLength(24);
  for (const Book& b : m_books) m_bookBox->addItem(b.title, b.id.toString());
  // setCurrentIndex() does not emit activated, which comes only from the author's own choice. With
  // currentIndexChanged instead, each rebuild would call chooseBook() and wipe the report.
  for (int i = 0; i < m_bookBox->count(); ++i)
    if (chosen && m_bookBox->itemData(i).toString() == chosen->toString()) m_bookBox->setCurrentIndex(i);
  m_bookBox->setEnabled(!m_analyzing);
  connect(m_bookBox, &QComboBox::activated, this, [this](int i) {
    if (i >= 0 && std::size_t(i) < m_books.size()) chooseBook(m_books[std::size_t(i)].id);
  });
  row->addWidget(m_bookBox, 1);
  m_analyzeButton = new QPushButton(m_analyzing ? QStringLiteral("Analyzing\u2026") : QStringLiteral("Analyze"), m_controls);
  m_analyzeButton->setObjectName(QStringLiteral("analyzeBookButton"));
  if (!m_analyzing) m_analyzeButton->setIcon(materialIcon(QStringLiteral("analytics"), Qt::white, 18));
  m_analyzeButton->setEnabled(!m_analyzing && chosen.has_value());
  connect(m_analyzeButton, &QPushButton::clicked, this, [this] { _analyze(); });
  row->addWidget(m_analyzeButton);
  m_controlsColumn->addLayout(row);
  m_controlsColumn->addWidget(new ToolPlatformDropdown(*m_ref, kToolKey, false, QMargins(0, 4, 0, 0), m_controls));
}

// Exactly one state is drawn, tested in this order: running, failed, nothing yet, report. The
// cancel button exists only in the first and is null in the others.
void ManuscriptAnalysisScreen::renderBody() {
  const Theme& theme = themeOf(m_ref);
  using namespace manuscript_analysis_screen;
  // The cast relies on the constructor giving m_body a QVBoxLayout.
  auto* column = static_cast<QVBoxLayout*>(m_body->layout());
  clearLayout(column);
  m_cancelButton = nullptr;
  if (m_analyzing) {
    m_cancelButton = flatButton(QStringLiteral("Cancel"), m_body, [this] { cancelAnalysis(); });
    m_cancelButton->setObjectName(QStringLiteral("cancelAnalysisButton"));
    addCentredMessage(column, m_body, {}, theme.softInk,
                      {QStringLiteral("Reading your manuscript\u2026"), QStringLiteral("This can take up to a minute for a full book.")},
                      m_cancelButton);
    return;
  }
  if (m_error) {
    addCentredMessage(column, m_body, QStringLiteral("error_outline"), kBrick, {*m_error});
    return;
  }
  if (!m_report) {
    addCentredMessage(column, m_body, QStringLiteral("menu_book"), theme.softInk,
                      {QStringLiteral("Pick a book and run an analysis")});
    return;
  }
  const AnalysisReport& r = *m_report;
  if (!r.summary.isEmpty()) column->addWidget(plainLabel(r.summary, m_body));
  if (!r.strengths.isEmpty())
    column->addWidget(listCard(QStringLiteral("Strengths"), QStringLiteral("check_circle"), kGreen, r.strengths, m_body));
  if (!r.concerns.isEmpty())
    column->addWidget(listCard(QStringLiteral("Concerns"), QStringLiteral("warning"), kAmber, r.concerns, m_body));
  for (const AnalysisSection& s : r.sections) {
    auto* card = new QFrame(m_body);
    card->setObjectName(QStringLiteral("analysisSectionCard"));
    card->setStyleSheet(QStringLiteral("#analysisSectionCard { border: 1px solid %1; border-radius: 12px; }").arg(cssColor(theme.ink, 0.1)));
    auto* inner = new QVBoxLayout(card);
    QLabel* title = plainLabel(s.title.toUpper(), card);
    title->setObjectName(QStringLiteral("analysisSectionTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(cssColor(theme.accent)));
    inner->addWidget(title);
    inner->addWidget(plainLabel(s.assessment, card));
    column->addWidget(card);
  }
  if (!r.nextSteps.isEmpty())
    column->addWidget(listCard(QStringLiteral("Next steps"), QStringLiteral("arrow_forward"), theme.accent, r.nextSteps, m_body));
  column->addStretch(1);
}

// Ignored during an analysis, so the reply that arrives belongs to the chosen book. Picking the
// same book again also clears its report.
void ManuscriptAnalysisScreen::chooseBook(const Uuid& bookId) {
  if (m_analyzing) return;
  // Copied before renderControls(), since bookId may refer into m_books, which that call replaces.
  m_selectedBookId = bookId;
  m_report.reset();
  m_error.reset();
  renderControls();
  renderBody();
}

// Report and error are both cleared at the start, so that at most one of them is set when run()
// ends.
void ManuscriptAnalysisScreen::_analyze() {
  const std::optional<Uuid> book = effectiveBook();
  if (!book || m_analyzing) return;
  m_analyzing = true;
  m_error.reset();
  m_report.reset();
  renderControls();
  renderBody();
  // A QCoro task runs at once up to its first wait, so run() is already under way when
  // startUserAction() receives it. The flags and both renders must therefore come first.
  startUserAction(this, QStringLiteral("analyzing the book"), run(this, *book));
}

void ManuscriptAnalysisScreen::cancelAnalysis() {
  // m_analyzing stays true until run() has seen the cancellation, which keeps a second analysis
  // from starting in between.
  if (!m_analyzing) return;
  // The call ends with CallCancelledError from the event loop, and run() then shows the idle body.
  if (m_cancelButton) m_cancelButton->setEnabled(false);
  m_calls->cancel();
}

// Exactly one of three things comes out: a reply, a failure text, or neither after a cancellation,
// which leaves the body at its opening prompt.
QCoro::Task<void> ManuscriptAnalysisScreen::run(QPointer<ManuscriptAnalysisScreen> self, Uuid bookId) {
  using namespace manuscript_analysis_screen;
  // Held as a copy because the screen, and its member with it, may be gone before the coroutine
  // ends.
  state::SharedRef ref = self->m_ref;
  std::optional<QString> reply;
  std::optional<QString> failure;
  try {
    const std::optional<AiPlatform> platform =
        effectivePlatformForTool(currentApiKeys(*ref), currentToolPlatformPrefs(*ref), kToolKey, false);
    Client& client = actions::clientOf(*ref);
    // The lambda makes the call and ends the scope on return, so the scope is not held across
    // co_await, while other code may use the same client.
    QCoro::Task<QString> analysis = [&] {
      Client::CallScope scope(client, *self->m_calls);
      return client.manuscriptAnalysis.analyzeBook(bookId, platform);
    }();
    reply = co_await std::move(analysis);
  } catch (const CallCancelledError&) {
    // The author cancelled: neither a report nor a failure.
  } catch (...) {
    failure = toolFailureText(std::current_exception());
  }
  if (!self) co_return;  // the screen closed: the reply changes nothing
  if (reply) self->m_report = AnalysisReport::parse(*reply);
  if (failure) self->m_error = failure;
  // Reset before rendering, as both methods read it: the button would otherwise stay disabled and
  // the body would go on showing the wait.
  self->m_analyzing = false;
  self->renderControls();
  self->renderBody();
}

}  // namespace qv
