/*
 * Generates names from a few choices, through the server or a model the client calls itself, and
 * lists them to copy, mark or add to the project's world. The controls are built once and then
 * only updated, while the body is rebuilt by each render(). Setters and coroutines change the
 * members first and then call render(), which draws either the results or the history. The
 * coroutines copy what they need before they wait and test their QPointer before touching the
 * screen again. An entry is one string, a name with an optional note in brackets, and bareName()
 * and note() take it apart wherever it is shown or used.
 */
#include "studio/tools/name_generator_screen.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/flow_layout.h"
#include "studio/components/snack_bar_host.h"
#include "studio/events/tool_events.h"
#include "studio/providers/action_support.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/providers/world_node_store.h"
#include "studio/services/ai_prompts.h"
#include "studio/services/local_llm_service.h"
#include "studio/services/text_clipboard.h"
#include "studio/settings_controls/tool_platform_dropdown.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/tools/tool_screen_parts.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace name_generator_screen {
namespace {

constexpr int kControlsWidth = 300;
// Applies only to the model called from the client; the server's call is given no limit here.
constexpr int kLocalMaxTokens = 1024;
// Shared by the dropdown and _generate(), which must look up the platform preference under the
// same key for the author's pick to take effect.
const QString kToolKey = QStringLiteral("name_generator");


// The world folder kind and folder names of a name type; none for titles.
std::optional<std::pair<WorldNodeType, QStringList>> worldTarget(const QString& nameType) {
  // The folder names are in lower case because _addToWorld() lowers a folder's name before it
  // looks it up here. A new name in capitals would never match.
  if (nameType == QStringLiteral("Character"))
    return std::pair{WorldNodeType::character, QStringList{"characters", "character"}};
  if (nameType == QStringLiteral("Place"))
    return std::pair{WorldNodeType::location, QStringList{"locations", "location", "places", "place"}};
  if (nameType == QStringLiteral("Organization"))
    return std::pair{WorldNodeType::business, QStringList{"organizations", "organization", "businesses", "business"}};
  return std::nullopt;
}

// Stored results are a JSON array of strings. Elements of another kind are skipped and anything
// but an array gives no names, so ["Aldric (noble)", 3] gives one entry and the history tile
// counts one.
QStringList decodeResults(const QString& text) {
  QStringList names;
  try {
    const Json list = parseJson(text.toUtf8());
    if (!list.is_array()) return names;
    for (const Json& e : list)
      if (e.is_string()) names << jsonToQString(e.get<std::string>());
  } catch (const std::exception&) {
    // Unreadable stored results restore as no names.
  }
  return names;
}


// Drawn in the theme's soft ink unless given a colour.
QToolButton* iconButton(const Theme& theme, const QString& icon, const QString& tip, QWidget* parent, QColor color = {}) {
  return toolIconButton(icon, tip, parent, color.isValid() ? color : theme.softInk);
}

}  // namespace
}  // namespace name_generator_screen

// The order is also the order of the chips, which renderControls() matches by index. "Character"
// is compared by its text in several methods, so renaming it here alone would hide the gender
// choice.
const QStringList& NameGeneratorScreen::nameTypes() {
  static const QStringList list{"Character", "Place", "Organization", "Title"};
  return list;
}
const QStringList& NameGeneratorScreen::genres() {
  static const QStringList list{"Fantasy",   "Dark Fantasy", "Epic Fantasy", "Science Fiction", "Space Opera",
                                "Horror",    "Historical Fiction", "Mystery", "Romance",        "Thriller",
                                "Steampunk", "Cyberpunk",    "Western",      "Mythology"};
  return list;
}
// "Any" is more than a label: historyTitle() leaves it out of the title by comparing this text.
const QStringList& NameGeneratorScreen::genders() {
  static const QStringList list{"Any", "Male", "Female", "Neutral"};
  return list;
}
// The chips offer these values, but m_count may hold another one after restore().
const QList<int>& NameGeneratorScreen::counts() {
  static const QList<int> list{5, 10, 15, 20};
  return list;
}

// Cuts at the first opening bracket and trims, so "Aldric (noble)" becomes "Aldric". An entry
// without a bracket is only trimmed, and one that starts with a bracket gives "".
QString NameGeneratorScreen::bareName(const QString& entry) {
  const qsizetype open = entry.indexOf(QLatin1Char('('));
  return (open < 0 ? entry : entry.left(open)).trimmed();
}

// Takes the text between the first opening and the first closing bracket, so "Aldric (noble)"
// gives "noble". A missing bracket, or a closing one that comes first, means there is no note.
std::optional<QString> NameGeneratorScreen::note(const QString& entry) {
  const qsizetype open = entry.indexOf(QLatin1Char('('));
  const qsizetype close = entry.indexOf(QLatin1Char(')'));
  if (open < 0 || close < 0 || close < open) return std::nullopt;
  return entry.mid(open + 1, close - open - 1);
}

QString NameGeneratorScreen::historyTime(const std::optional<Timestamp>& at) { return toolHistoryTime(at); }

// A women's list for ancient Rome reads "Character · Fantasy · ancient Rome · Female". The gender
// is named only for characters and only when one was picked; an empty setting is left out.
QString NameGeneratorScreen::historyTitle(const NameGeneratorHistory& entry) {
  QStringList parts{entry.nameType, entry.genre};
  if (entry.setting && !entry.setting->isEmpty()) parts << *entry.setting;
  if (entry.nameType == QStringLiteral("Character") && entry.gender != QStringLiteral("Any")) parts << entry.gender;
  return parts.join(QStringLiteral(" \u00B7 "));
}

// The controls come first because toolPanes() is handed them, and it also fills in m_divider.
// render() comes last, since it touches the widgets of both panes. onBack is called without a
// test, so it must hold a function.
NameGeneratorScreen::NameGeneratorScreen(state::SharedRef ref, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_onBack(std::move(onBack)), m_calls(std::make_unique<CallGroup>()) {
  setObjectName(QStringLiteral("nameGeneratorScreen"));
  buildControls();
  m_body = toolPanes(themeOf(m_ref), this, m_controls, &m_divider, QStringLiteral("nameGeneratorBody"));
  render();
}

// Defaulted where CallGroup is a complete type, which the unique_ptr needs to delete it.
NameGeneratorScreen::~NameGeneratorScreen() = default;

// Runs once, from the constructor. Keeping these widgets for the screen's life lets the text and
// cursor in the setting field outlast each render(), which rebuilds only the body.
void NameGeneratorScreen::buildControls() {
  using namespace name_generator_screen;
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("nameGeneratorControls"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  scroll->setWidget(page);
  m_controls = scroll;
  m_controlsColumn = new QVBoxLayout(page);
  QVBoxLayout* column = m_controlsColumn;
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(8);
  QHBoxLayout* header = toolHeader(themeOf(m_ref), page, QStringLiteral("Name Generator"), [this] { m_onBack(); });
  header->addStretch(1);
  // The way back from the controls to the names in a narrow window; renderControls() hides it in a
  // wide one.
  m_viewResults = flatButton(QStringLiteral("View Results"), page, [this] {
    m_showControls = false;
    render();
  });
  header->addWidget(m_viewResults);
  column->addLayout(header);

  const auto group = [&](const QString& label, QWidget* holder, QVBoxLayout* into) {
    into->addSpacing(8);
    QLabel* caption = plainLabel(label, holder, false);
    caption->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(cssColor(themeOf(m_ref).ink)));
    into->addWidget(caption);
  };
  // The buttons go into out in the order of texts, and renderControls() relies on that when it
  // checks chip i against entry i of the same list.
  const auto chips = [&](QWidget* holder, QVBoxLayout* into, const QStringList& texts, std::vector<QPushButton*>& out,
                         std::function<void(const QString&)> onTap) {
    auto* box = new QWidget(holder);
    auto* flow = new FlowLayout(box, 6, 6);
    for (const QString& t : texts) {
      QPushButton* c = toolChip(themeOf(m_ref), t, box, themeOf(m_ref).info);
      c->setObjectName(QStringLiteral("nameChip"));
      // Handler and text are captured by value, as both are parameters or loop variables that are
      // gone by the time a chip is clicked.
      connect(c, &QPushButton::clicked, this, [onTap, t] { onTap(t); });
      flow->addWidget(c);
      out.push_back(c);
    }
    into->addWidget(box);
  };

  group(QStringLiteral("Name Type"), page, column);
  chips(page, column, nameTypes(), m_typeChips, [this](const QString& t) { setNameType(t); });
  group(QStringLiteral("Genre"), page, column);
  m_genreBox = new QComboBox(page);
  m_genreBox->setObjectName(QStringLiteral("genreBox"));
  m_genreBox->addItems(genres());
  // activated comes only from the author, so the setCurrentIndex() in renderControls() does not
  // lead back into setGenre() and another render().
  connect(m_genreBox, &QComboBox::activated, this, [this](int i) { setGenre(genres().value(i)); });
  column->addWidget(m_genreBox);
  // Caption and chips share one widget, so a single setVisible() hides the whole block for names
  // that are not characters.
  m_genderGroup = new QWidget(page);
  auto* genderColumn = new QVBoxLayout(m_genderGroup);
  genderColumn->setContentsMargins(0, 0, 0, 0);
  group(QStringLiteral("Gender"), m_genderGroup, genderColumn);
  chips(m_genderGroup, genderColumn, genders(), m_genderChips, [this](const QString& g) { setGender(g); });
  column->addWidget(m_genderGroup);
  group(QStringLiteral("Setting / Context"), page, column);
  m_settingField = new QPlainTextEdit(page);
  m_settingField->setObjectName(QStringLiteral("settingField"));
  // Room for two lines of the current font, plus 16 pixels.
  m_settingField->setFixedHeight(fontMetrics().lineSpacing() * 2 + 16);
  // Only the member is updated, with no render(), so typing does not rebuild the body at each key.
  connect(m_settingField, &QPlainTextEdit::textChanged, this, [this] {
    m_setting = m_settingField->toPlainText();  // never trimmed
  });
  column->addWidget(m_settingField);
  group(QStringLiteral("Count"), page, column);
  QStringList countTexts;
  for (int c : counts()) countTexts << QString::number(c);
  // The chips carry text, so each count goes to a string for its label and back to a number on a
  // click.
  chips(page, column, countTexts, m_countChips, [this](const QString& c) { setCount(c.toInt()); });
  m_platform = new ToolPlatformDropdown(*m_ref, kToolKey, false, QMargins(0, 8, 0, 0), page);
  column->addWidget(m_platform);
  column->addSpacing(8);
  m_generate = new QPushButton(page);
  m_generate->setObjectName(QStringLiteral("generateNamesButton"));
  m_generate->setMinimumHeight(40);
  connect(m_generate, &QPushButton::clicked, this, [this] { generate(); });
  column->addWidget(m_generate);
  column->addStretch(1);
}

bool NameGeneratorScreen::narrow() const { return isMobileWidth(width()); }

// After restoring an entry that asked for 12 names, no chip is lit, yet the next generate() still
// asks for 12.
std::optional<int> NameGeneratorScreen::highlightedCount() const {
  if (counts().contains(m_count)) return m_count;
  return std::nullopt;
}

// Hiding the block leaves m_gender as it was: it is still passed to the generator, and it shows
// again when the type returns to Character.
bool NameGeneratorScreen::genderShown() const { return m_nameType == QStringLiteral("Character"); }

QString NameGeneratorScreen::settingHint() const {
  return genderShown() ? QStringLiteral("e.g. ancient Rome, space station")
                       : QStringLiteral("e.g. coastal empire, desert wasteland");
}

QString NameGeneratorScreen::resultsTitle() const {
  return m_results.isEmpty() ? QStringLiteral("Results") : QString::number(m_results.size()) + QStringLiteral(" Names Generated");
}

QString NameGeneratorScreen::resultsSubtitle() const {
  if (m_results.isEmpty()) return {};
  QString text = m_nameType + QStringLiteral(" \u00B7 ") + m_genre;
  if (!m_setting.isEmpty()) text += QStringLiteral(" \u00B7 ") + m_setting;
  return text;
}

QString NameGeneratorScreen::emptyHint() const {
  return narrow() ? QStringLiteral("Configure options above,\nthen tap Generate Names.")
                  : QStringLiteral("Set your genre, type, and options on the left,\nthen click Generate Names.");
}

// Uses the same table as _addToWorld(), so the button appears just for the types that have a
// target there; "Title" has none.
bool NameGeneratorScreen::canAddToWorld() const { return name_generator_screen::worldTarget(m_nameType).has_value(); }

// Like the other setters, stores the value and redraws everything, since the type also decides the
// gender block, the hint, the subtitle and whether names can be added to the world. The names
// already listed are kept.
void NameGeneratorScreen::setNameType(const QString& type) {
  m_nameType = type;
  render();
}
void NameGeneratorScreen::setGenre(const QString& genre) {
  m_genre = genre;
  render();
}
void NameGeneratorScreen::setGender(const QString& gender) {
  m_gender = gender;
  render();
}
void NameGeneratorScreen::setCount(int count) {
  m_count = count;
  render();
}
// Goes through the field and not the member, so the two cannot differ. The textChanged handler
// runs inside setPlainText(), before render() reads the setting.
void NameGeneratorScreen::setSetting(const QString& setting) {
  m_settingField->setPlainText(setting);  // the field copies it into the setting
  render();
}

// Brings the lasting controls in line with the members. It is the only place that does so, which
// is why the setters never touch a chip themselves.
void NameGeneratorScreen::renderControls() {
  for (std::size_t i = 0; i < m_typeChips.size(); ++i) m_typeChips[i]->setChecked(nameTypes()[qsizetype(i)] == m_nameType);
  for (std::size_t i = 0; i < m_genderChips.size(); ++i) m_genderChips[i]->setChecked(genders()[qsizetype(i)] == m_gender);
  const std::optional<int> highlighted = highlightedCount();
  for (std::size_t i = 0; i < m_countChips.size(); ++i)
    m_countChips[i]->setChecked(highlighted && counts()[qsizetype(i)] == *highlighted);
  // A restored genre that is not in the list gives -1, which leaves the box without a selection
  // while m_genre keeps the text.
  m_genreBox->setCurrentIndex(int(genres().indexOf(m_genre)));
  m_genderGroup->setVisible(genderShown());
  m_settingField->setPlaceholderText(settingHint());
  m_viewResults->setVisible(narrow() && !m_results.isEmpty());
  // Disabled for the length of a run; generate() also returns early then, because "Try Again"
  // calls it too.
  m_generate->setEnabled(!m_generating);
  m_generate->setText(m_generating ? QStringLiteral("Generating...") : QStringLiteral("Generate Names"));
  m_generate->setIcon(m_generating ? QIcon() : materialIcon(QStringLiteral("auto_fix_high"), Qt::white, 18));
}

// The one way to redraw the screen. It is called after each change of state, so it must not change
// any state itself beyond m_wasNarrow.
void NameGeneratorScreen::render() {
  // Remembers the layout being drawn, so that resizeEvent() can tell when the window has crossed
  // the width limit.
  m_wasNarrow = narrow();
  renderControls();
  layoutToolPanes(m_controls, m_divider, m_body, narrow(), m_showControls, name_generator_screen::kControlsWidth);
  // The cast relies on the body from toolPanes() having a QVBoxLayout.
  auto* column = static_cast<QVBoxLayout*>(m_body->layout());
  clearLayout(column);
  if (m_showHistory) renderHistory(column);
  else renderResults(column);
}

// Starts the header for both panels. The layout has no parent yet, so the caller must add it to
// its column. "Configure" is offered only when narrow, where the two panes take turns.
QHBoxLayout* NameGeneratorScreen::panelHeader() {
  const Theme& theme = themeOf(m_ref);
  auto* header = new QHBoxLayout;
  if (narrow()) {
    QToolButton* configure = name_generator_screen::iconButton(theme, QStringLiteral("tune"), QStringLiteral("Configure"), m_body);
    connect(configure, &QToolButton::clicked, this, [this] {
      m_showControls = true;
      render();
    });
    header->addWidget(configure);
  }
  return header;
}

// Draws the header first, whatever the state, and then one of four things: the running message,
// the failure with a retry, the opening hint, or the list.
void NameGeneratorScreen::renderResults(QVBoxLayout* column) {
  const Theme& theme = themeOf(m_ref);
  using namespace name_generator_screen;
  const bool small = narrow();
  QHBoxLayout* header = panelHeader();
  auto* titles = new QVBoxLayout;
  QLabel* title = plainLabel(resultsTitle(), m_body, false);
  title->setObjectName(QStringLiteral("resultsTitle"));
  title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme.scaled(18)));
  titles->addWidget(title);
  if (!m_results.isEmpty()) {
    QLabel* sub = plainLabel(resultsSubtitle(), m_body);
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
    titles->addWidget(sub);
  }
  header->addLayout(titles, 1);
  if (!m_results.isEmpty()) {
    if (small) {
      QToolButton* all = iconButton(theme, QStringLiteral("copy_all"), QStringLiteral("Copy all"), m_body);
      connect(all, &QToolButton::clicked, this, [this] { copyAll(); });
      header->addWidget(all);
    } else {
      header->addWidget(flatButton(QStringLiteral("Copy All"), m_body, [this] { copyAll(); }));
    }
  }
  if (small) {
    QToolButton* history = iconButton(theme, QStringLiteral("history"), QStringLiteral("History"), m_body,
                                      m_showHistory ? theme.info : theme.softInk);
    connect(history, &QToolButton::clicked, this, [this] { toggleHistory(); });
    header->addWidget(history);
  } else {
    auto* history = new QPushButton(QStringLiteral("History"), m_body);
    history->setObjectName(QStringLiteral("historyButton"));
    history->setFlat(true);
    connect(history, &QPushButton::clicked, this, [this] { toggleHistory(); });
    header->addWidget(history);
  }
  column->addLayout(header);
  column->addSpacing(12);

  const QColor grey = theme.softInk;
  // Tested before the error and the names, so a running generation hides the list. m_results is
  // untouched meanwhile and is replaced only when new names arrive.
  if (m_generating) {
    addCentredMessage(column, m_body, {}, grey, {QStringLiteral("Crafting names...")});
    return;
  }
  if (m_error) {
    auto* retry = new QPushButton(QStringLiteral("Try Again"), m_body);
    retry->setObjectName(QStringLiteral("tryAgainButton"));
    connect(retry, &QPushButton::clicked, this, [this] { generate(); });
    addCentredMessage(column, m_body, QStringLiteral("error_outline"), grey, {QStringLiteral("Generation failed"), *m_error}, retry);
    return;
  }
  if (m_results.isEmpty()) {
    addCentredMessage(column, m_body, QStringLiteral("badge"), grey, {QStringLiteral("Configure and generate names"), emptyHint()});
    return;
  }
  const bool addable = canAddToWorld();
  for (const QString& entry : m_results) {
    // The mark belongs to the whole entry with its note, so "Mira (sea)" and "Mira (moon)" are
    // marked separately although both show as Mira.
    const bool isSaved = m_saved.contains(entry);
    auto* tile = new HoverTile(QStringLiteral("nameTile"), isSaved || narrow(), m_body);
    tile->setStyleSheet(QStringLiteral("#nameTile { border-radius: 10px; } #nameTile:hover { background: %1; }")
                            .arg(cssColor(theme.info, 0.08)));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 8, 8);
    auto* text = new QVBoxLayout;
    QLabel* name = plainLabel(bareName(entry), tile);
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    text->addWidget(name);
    if (const auto n = note(entry)) {
      QLabel* italic = plainLabel(*n, tile);
      italic->setStyleSheet(QStringLiteral("font-style: italic; color: %1;").arg(cssColor(theme.softInk)));
      text->addWidget(italic);
    }
    row->addLayout(text, 1);
    row->addWidget(tile->actions());
    if (addable) {
      QToolButton* add = iconButton(theme, QStringLiteral("account_tree"), QStringLiteral("Add to World Builder"), tile);
      // The handlers hold their own copy of the entry, since m_results may be replaced while the
      // tile still stands.
      connect(add, &QToolButton::clicked, this, [this, entry] { addToWorld(entry); });
      tile->addAction(add);
    }
    QToolButton* save = iconButton(theme, isSaved ? QStringLiteral("bookmark") : QStringLiteral("bookmark_border"),
                                   isSaved ? QStringLiteral("Unsave") : QStringLiteral("Save"), tile,
                                   isSaved ? theme.info : theme.softInk);
    connect(save, &QToolButton::clicked, this, [this, entry] { toggleSaved(entry); });
    tile->addAction(save);
    QToolButton* copy = iconButton(theme, QStringLiteral("content_copy"), QStringLiteral("Copy name"), tile);
    connect(copy, &QToolButton::clicked, this, [this, entry] { copyName(entry); });
    tile->addAction(copy);
    column->addWidget(tile);
  }
  column->addStretch(1);
}

// Draws the past generations. While a request runs, the list gives way to an empty waiting
// message, even when an earlier list is at hand.
void NameGeneratorScreen::renderHistory(QVBoxLayout* column) {
  const Theme& theme = themeOf(m_ref);
  using namespace name_generator_screen;
  const bool small = narrow();
  QHBoxLayout* header = panelHeader();
  QLabel* title = plainLabel(QStringLiteral("Generation History"), m_body, false);
  title->setObjectName(QStringLiteral("resultsTitle"));
  title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme.scaled(18)));
  header->addWidget(title, 1);
  if (small) {
    QToolButton* close = iconButton(theme, QStringLiteral("close"), QStringLiteral("Close"), m_body);
    connect(close, &QToolButton::clicked, this, [this] { closeHistory(); });
    header->addWidget(close);
  } else {
    header->addWidget(flatButton(QStringLiteral("Close"), m_body, [this] { closeHistory(); }));
  }
  column->addLayout(header);
  column->addSpacing(12);
  if (m_historyLoading) {
    addCentredMessage(column, m_body, {}, theme.softInk, {});
    return;
  }
  if (m_history.empty()) {
    addCentredMessage(column, m_body, QStringLiteral("history"), theme.softInk, {QStringLiteral("No history yet")});
    return;
  }
  for (const NameGeneratorHistory& entry : m_history) {
    auto* tile = new HoverTile(QStringLiteral("historyTile"), small, m_body);
    tile->setStyleSheet(QStringLiteral("#historyTile { border-radius: 10px; border: 1px solid %1; }")
                            .arg(cssColor(theme.ink, 0.1)));
    auto* tileColumn = new QVBoxLayout(tile);
    auto* row = new QHBoxLayout;
    auto* text = new QVBoxLayout;
    QLabel* t = plainLabel(historyTitle(entry), tile);
    t->setStyleSheet(QStringLiteral("font-weight: 700;"));
    text->addWidget(t);
    // Decoded once per tile and used both for the count and for the expanded names, so the two
    // agree. Unreadable results show as 0 names.
    const QStringList names = decodeResults(entry.results);
    QLabel* sub = plainLabel(QString::number(names.size()) + QStringLiteral(" names \u00B7 ") + historyTime(entry.createdAt), tile);
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
    text->addWidget(sub);
    row->addLayout(text, 1);
    row->addWidget(tile->actions());
    QToolButton* restoreButton = iconButton(theme, QStringLiteral("restore"), QStringLiteral("Restore results"), tile, theme.info);
    connect(restoreButton, &QToolButton::clicked, this, [this, entry] { restore(entry); });
    tile->addAction(restoreButton);
    // The open tiles are remembered by id and not by position, so they stay open after a reload or
    // when another entry is deleted.
    const QString key = entry.id.toString();
    const bool expanded = m_expanded.contains(key);
    QToolButton* expand = iconButton(theme, expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                     expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"), tile);
    connect(expand, &QToolButton::clicked, this, [this, key] {
      // remove() tells whether the key was there: if so the tile is now closed, otherwise it is
      // opened.
      if (!m_expanded.remove(key)) m_expanded.insert(key);
      render();
    });
    tile->addAction(expand);
    QToolButton* remove = iconButton(theme, QStringLiteral("delete_outline"), QStringLiteral("Delete"), tile);
    connect(remove, &QToolButton::clicked, this, [this, entry] { deleteEntry(entry); });
    tile->addAction(remove);
    tileColumn->addLayout(row);
    if (expanded) {
      auto* line = new QFrame(tile);
      line->setFrameShape(QFrame::HLine);
      tileColumn->addWidget(line);
      auto* box = new QWidget(tile);
      auto* flow = new FlowLayout(box, 4, 4);
      for (const QString& n : names) {
        // The small labels leave out the notes; restoring the entry brings them back in the
        // results.
        QLabel* c = plainLabel(bareName(n), box, false);
        c->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 10px; padding: 2px 8px;").arg(cssColor(theme.ink, 0.2)));
        flow->addWidget(c);
      }
      tileColumn->addWidget(box);
    }
    column->addWidget(tile);
  }
  column->addStretch(1);
}

// Rebuilding at each step of a resize would be wasteful, so it happens only when the width crosses
// the limit between narrow and wide.
void NameGeneratorScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (narrow() != m_wasNarrow) render();
}

// The flag must be set before _generate() is called, because a QCoro task runs at once up to its
// first wait and may even finish there, resetting the flag itself.
void NameGeneratorScreen::generate() {
  if (m_generating) return;
  m_generating = true;
  m_error.reset();  // the names shown stay until new ones arrive
  render();
  startUserAction(this, QStringLiteral("generating names"), _generate(this));
}

// Produces either entries or a failure text, by one of two routes, and applies it to the screen in
// one place at the end.
QCoro::Task<void> NameGeneratorScreen::_generate(QPointer<NameGeneratorScreen> self) {
  using namespace name_generator_screen;
  state::SharedRef ref = self->m_ref;
  // Copied before any wait, since the controls stay usable during a run. The request, the history
  // record and the event thus all describe the same choices.
  const QString nameType = self->m_nameType, genre = self->m_genre, setting = self->m_setting, gender = self->m_gender;
  const int count = self->m_count;
  std::optional<QStringList> entries;
  std::optional<QString> failure;
  try {
    const std::vector<UserApiKeyStatus> statuses = currentApiKeys(*ref);
    const std::optional<AiPlatform> platform =
        effectivePlatformForTool(statuses, currentToolPlatformPrefs(*ref), kToolKey, false);
    Client& client = actions::clientOf(*ref);
    // On this route the client builds the prompt, calls the model at the address in the key's
    // status and splits the reply into names itself. On the other one the server does the work and
    // returns a finished list.
    if (isClientExecutedPlatform(statuses, platform)) {
      const std::optional<UserApiKeyStatus> status = statusForPlatform(statuses, *platform);
      const QString prompt = AiPrompts::buildNamePrompt(nameType, genre, setting, gender, count);
      const QString reply = co_await LocalLlmService::generateText(status->baseUrl.value_or(QString()), kLocalMaxTokens,
                                                                   status->model.value_or(QString()), prompt,
                                                                   ref->read(clockProvider), self->m_calls.get());
      entries = AiPrompts::parseNames(reply);
      // A try of its own keeps a failed recording away from the outer catch, which would report an
      // error in place of names that were made. Waiting for it also means the reload at the end
      // asks only after the recording has finished.
      try {
        co_await client.nameGenerator.recordHistory(nameType, genre, setting, gender, count,
                                                    std::vector<QString>(entries->begin(), entries->end()));
      } catch (...) {
        qDebug().noquote() << QStringLiteral("Recording the generated names failed; the names are shown");
      }
    } else {
      // The lambda starts the call and ends the scope on return, so the scope is not held across
      // co_await, while other code may use the same client.
      QCoro::Task<std::vector<QString>> generation = [&] {
        Client::CallScope scope(client, *self->m_calls);
        return client.nameGenerator.generateNames(nameType, genre, setting, gender, count, platform);
      }();
      const std::vector<QString> names = co_await std::move(generation);
      entries = QStringList(names.begin(), names.end());
    }
  } catch (...) {
    failure = toolFailureText(std::current_exception());
  }
  if (!self) co_return;  // the screen closed: no event, no history
  if (entries) {
    self->m_results = *entries;
    // A narrow window shows one pane at a time, so it switches to the new names. After a failure
    // it stays where it was.
    if (self->narrow()) self->m_showControls = false;
    actions::fireEvent<NamesGeneratedEvent>(*ref, nameType, genre, int(entries->size()));
  }
  if (failure) self->m_error = failure;
  // Reset on success and failure alike; otherwise the button would stay disabled and generate()
  // would refuse each later call.
  self->m_generating = false;
  self->render();
  // Follows render() because loadHistory() sets its own flag and draws again. It runs even with
  // the panel closed, so the new entry is in m_history already.
  if (entries) self->loadHistory();
}

// Renders before loading, because loadHistory() returns without drawing when a request is already
// under way. Opening asks the server each time.
void NameGeneratorScreen::toggleHistory() {
  m_showHistory = !m_showHistory;
  render();
  if (m_showHistory) loadHistory();
}

void NameGeneratorScreen::closeHistory() {
  m_showHistory = false;
  render();
}

// The flag is raised before the task is created, since the task runs at once and clears the flag
// when it ends.
void NameGeneratorScreen::loadHistory() {
  if (m_historyLoading) return;  // one request at a time
  m_historyLoading = true;
  render();
  startBackground(QStringLiteral("loading the name history"), _loadHistory(this));
}

QCoro::Task<void> NameGeneratorScreen::_loadHistory(QPointer<NameGeneratorScreen> self) {
  state::SharedRef ref = self->m_ref;
  std::optional<std::vector<NameGeneratorHistory>> list;
  try {
    list = co_await actions::clientOf(*ref).nameGenerator.getHistory();
  } catch (...) {
    // The panel keeps what it had.
  }
  if (!self) co_return;
  if (list) self->m_history = std::move(*list);
  // Cleared after a failure too, or no later request could start.
  self->m_historyLoading = false;
  self->render();
}

// Puts the choices and names of a past generation back without asking the model. The whole entry
// is read before render(), which rebuilds the tile whose button holds it.
void NameGeneratorScreen::restore(const NameGeneratorHistory& entry) {
  const QStringList names = name_generator_screen::decodeResults(entry.results);
  m_nameType = entry.nameType;
  m_genre = entry.genre;
  m_gender = entry.gender;
  // Blocks textChanged, so the handler does not copy the text into m_setting and the line after
  // the next must set it. An entry without a setting clears both.
  const QSignalBlocker block(m_settingField);
  m_settingField->setPlainText(entry.setting.value_or(QString()));
  m_setting = entry.setting.value_or(QString());
  m_count = int(entry.numRequested);
  m_results = names;
  m_showHistory = false;
  render();
}

void NameGeneratorScreen::deleteEntry(const NameGeneratorHistory& entry) {
  startUserAction(this, QStringLiteral("deleting the history entry"), _delete(this, entry));
}

// The entry comes by value, as the dialog may stay open for long and a reload can replace
// m_history meanwhile.
QCoro::Task<void> NameGeneratorScreen::_delete(QPointer<NameGeneratorScreen> self, NameGeneratorHistory entry) {
  const bool confirmed = co_await ConfirmDeleteDialog::run(themeOf(self->m_ref),
      self, QStringLiteral("Delete history entry?"),
      QStringLiteral("This generated-name history entry will be permanently removed."));
  // The dialog is itself a wait, so the screen may be gone even when the answer was yes; nothing
  // is deleted then.
  if (!confirmed || !self) co_return;
  state::SharedRef ref = self->m_ref;
  try {
    co_await actions::clientOf(*ref).nameGenerator.deleteHistory(entry.id);
  } catch (...) {
    co_return;  // the entry stays
  }
  if (!self) co_return;
  // Taken out of the list only after the server has deleted it, which spares a reload. Matching by
  // id still works if the list was replaced during the call and does nothing if the entry is no
  // longer there.
  std::erase_if(self->m_history, [&](const NameGeneratorHistory& h) { return h.id == entry.id; });
  self->render();
}

// The marks live only in m_saved: nothing here sends them to the server, and new or restored
// results do not clear them. The set changes before render(), which picks each bookmark icon from
// it.
void NameGeneratorScreen::toggleSaved(const QString& entry) {
  if (!m_saved.remove(entry)) m_saved.insert(entry);
  render();
}

// Copies the name without its note: "Aldric (noble)" puts Aldric on the clipboard, and the message
// quotes the same text.
void NameGeneratorScreen::copyName(const QString& entry) {
  const QString name = bareName(entry);
  startUserAction(this, QStringLiteral("copying the name"),
                  _copy(this, name, QStringLiteral("Copied \"") + name + QLatin1Char('"')));
}

// One bare name per line, in the order listed and whether marked or not.
void NameGeneratorScreen::copyAll() {
  QStringList names;
  for (const QString& e : m_results) names << bareName(e);
  startUserAction(this, QStringLiteral("copying the names"),
                  _copy(this, names.join(QLatin1Char('\n')), QStringLiteral("All names copied to clipboard")));
}

// Text and message are taken by value, since a coroutine's reference parameters could dangle after
// the wait.
QCoro::Task<void> NameGeneratorScreen::_copy(QPointer<NameGeneratorScreen> self, QString text, QString message) {
  std::shared_ptr<TextClipboard> clipboard = self->m_ref->read(textClipboardProvider);
  co_await clipboard->setText(text);
  // Shown only once the clipboard call has ended, and only if the screen is still there to carry
  // it. When setText() throws, this line is not reached.
  if (self) SnackBarHost::showMessage(self, message, std::chrono::seconds(1), {}, 280);
}

void NameGeneratorScreen::addToWorld(const QString& entry) {
  startUserAction(this, QStringLiteral("adding the name to the world"), _addToWorld(this, bareName(entry)));
}

// Adds a name as a node of the current project, under a fitting folder if there is one. Project
// and type are read before the first wait, and the screen is not touched again until the message,
// so the node is still created if the screen closes meanwhile.
QCoro::Task<void> NameGeneratorScreen::_addToWorld(QPointer<NameGeneratorScreen> self, QString name) {
  using namespace name_generator_screen;
  state::SharedRef ref = self->m_ref;
  const auto& loaded = ref->read(initialLoadProvider);
  if (!loaded.hasValue() || !*loaded.value) co_return;  // no project: nothing to add to
  // Copied out at once, because loaded refers to the provider's own state, which may change during
  // the waits.
  const Uuid projectId = (*loaded.value)->id;
  const auto target = worldTarget(self->m_nameType);
  if (!target) co_return;
  std::vector<WorldNode> nodes;
  try {
    nodes = co_await actions::clientOf(*ref).world.getAllNodes(projectId);
  } catch (...) {
    co_return;  // without the world's nodes the name is not added
  }
  // Points into nodes, which must not be changed from here on, since folder is read again for the
  // final message.
  const WorldNode* folder = nullptr;
  for (const WorldNode& n : nodes) {
    // The first match in the server's order wins, at any depth and in any case: a folder called
    // "Characters" or "CHARACTER" will do.
    if (n.type == WorldNodeType::folder && target->second.contains(n.name.toLower())) {
      folder = &n;
      break;
    }
  }
  // Without a matching folder the node gets no parent and goes to the top level; no folder is
  // created for it.
  const std::optional<Uuid> parentId = folder ? std::optional<Uuid>(folder->id) : std::nullopt;
  // Places the node after its siblings: with three nodes under the same parent, numbered 0 to 2,
  // it gets 3. Without a folder the top-level nodes are counted, as two empty ids compare equal.
  const std::int64_t sortOrder = std::count_if(nodes.begin(), nodes.end(), [&](const WorldNode& n) { return n.parentId == parentId; });
  WorldNode node{};
  // The id is made here, before the node is sent, so the node is complete when createNode()
  // receives it.
  node.id = Uuid::mint();
  node.projectId = projectId;
  node.parentId = parentId;
  node.name = name;
  node.type = target->first;
  node.sortOrder = sortOrder;
  // Read from the provider and not from the system directly, so that a replaced clock decides this
  // time too.
  node.createdAt = ref->read(clockProvider)->now();
  const QString folderName = folder ? folder->name : QString();
  std::optional<QString> failure;
  try {
    co_await WorldBuilderActions::createNode(ref, node);
  } catch (...) {
    // Kept as text and shown below, after the check that the screen still exists.
    failure = describeException(std::current_exception());
  }
  if (!self) co_return;
  if (failure) {
    SnackBarHost::showMessage(self, QStringLiteral("Failed to create node: ") + *failure, std::chrono::seconds(2), {},
                              320);
    co_return;
  }
  // Names the folder as it is written in the world, so the author can find the node: "Aldric"
  // added under "Characters", or in World Builder when it has no folder.
  SnackBarHost::showMessage(self,
                            QLatin1Char('"') + name + QStringLiteral("\" added ") +
                                (folder ? QStringLiteral("under \"") + folderName + QLatin1Char('"')
                                        : QStringLiteral("in World Builder")),
                            std::chrono::seconds(2), {}, 340);
}

}  // namespace qv
