/*
 * Shows a draft's chapters as sections of scene cards and sends card edits to the server.
 * CorkboardView::render() watches the draft's chapters provider and picks one of three stacked
 * pages: the ring, a message or the board. Data flows one way: a card's _save or _setStatus calls
 * the server and then invalidates that provider, and the reload comes back through render() and
 * showBoard() into SceneCard::setScene(). The board's widgets are rebuilt on each such pass, but
 * cards are carried over by scene id, so an open editor and its text survive. The watcher must
 * exist before the first render().
 */
#include "studio/project/corkboard_view.h"
#include "platform/text/font_size.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/components/busy_ring.h"
#include "studio/components/flow_layout.h"
#include "studio/components/snack_bar_host.h"
#include "studio/project/corkboard_model.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/theme/material_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace corkboard_view {
namespace {

// Inside its padding a card has 260 - 2 * 12 = 236 pixels for text; render() measures titles and
// synopses against that, so width and padding must change together with what is laid out there.
constexpr int kCardWidth = 260;
constexpr int kCardPadding = 12;
constexpr int kCardGap = 14;
constexpr int kSectionGap = 28;
constexpr int kSynopsisLines = 5;
constexpr QRgb kBoardBackground = 0xFFEDEEF8;
constexpr QRgb kErrorInk = 0xFF8A4A4A;

// Builds the style sheet form of a colour with its own alpha, ignoring the alpha inside `color`:
// white at 0.5 gives "rgba(255, 255, 255, 0.5)".
QString rgba(const QColor& color, double alpha) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// A row or area that acts on a click, or on Enter or Space when it has the keyboard focus.
class Clickable : public QFrame {
 public:
  // The strong focus policy lets the area be reached by Tab as well as by click, which
  // keyPressEvent() relies on. `onClick` is called without a check, so it must not be empty.
  Clickable(std::function<void()> onClick, QWidget* parent) : QFrame(parent), m_onClick(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  // Acts on release, and only while the pointer is still inside, so a press can be called off by
  // dragging away before letting go.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onClick();
  }
  // Both Return and the keypad's Enter count. Other keys go on to QFrame, which lets them travel
  // up to the parent widgets.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
      m_onClick();
    else
      QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> m_onClick;
};

// `text` wrapped at `width`, cut after `maxLines` lines with an ellipsis.
QString elideToLines(const QString& text, const QFont& font, int width, int maxLines) {
  // Newlines become line separators because QTextLayout breaks lines at those and not at '\n'.
  // Both are one character, so positions in `flowing` are also positions in `text`.
  QString flowing = text;
  flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(flowing, font);
  layout.beginLayout();
  int lines = 0;
  int cutAt = -1;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // Only the last permitted line decides. With maxLines 5, the fifth line's start becomes the
    // cut, unless that line already reaches the end of the text, in which case nothing is cut. A
    // text with fewer lines leaves the loop through the invalid line, with cutAt still -1.
    if (++lines == maxLines) {
      cutAt = line.textStart();
      if (line.textStart() + line.textLength() >= flowing.size()) cutAt = -1;
      break;
    }
  }
  layout.endLayout();
  if (cutAt < 0) return text;
  // Everything from the last permitted line on is joined into one line, its breaks turned into
  // spaces, and elided to the width. The lines before it keep their own breaks, which the label
  // then wraps again.
  QString last = flowing.mid(cutAt);
  last.replace(QChar::LineSeparator, QLatin1Char(' '));
  QString kept = flowing.left(cutAt);
  kept.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return kept + QFontMetrics(font).elidedText(last, Qt::ElideRight, width);
}

}  // namespace
}  // namespace corkboard_view

namespace corkboard {

SceneCard::SceneCard(std::shared_ptr<state::Ref> ref, Uuid draftId, Scene scene,
                     std::function<void(const Scene&)> openScene, QWidget* parent)
    : QFrame(parent),
      m_ref(std::move(ref)),
      m_draftId(draftId),
      m_scene(std::move(scene)),
      m_openScene(std::move(openScene)) {
  // Read through the member: the `ref` parameter was moved from in the initializer list and is
  // empty by now.
  const Theme& theme = themeOf(m_ref);
  using namespace corkboard_view;
  setObjectName(QStringLiteral("sceneCard"));
  setFixedWidth(kCardWidth);
  // The #sceneCard selector keeps the background and border to the card itself; without it the
  // labels and buttons inside would inherit them.
  setStyleSheet(QStringLiteral("#sceneCard { background: white; border-radius: 10px; border: 1px solid %1; }")
                    .arg(rgba(theme.mist, 1.0)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
  column->setSpacing(8);

  // `this->` is needed: the constructor's parameter openScene hides the method of that name, and
  // it has already been moved from.
  m_titleRow = new Clickable([this] { this->openScene(); }, this);
  m_titleRow->setObjectName(QStringLiteral("sceneCardTitleRow"));
  m_titleRow->setToolTip(QStringLiteral("Open scene"));
  auto* titleLine = new QHBoxLayout(m_titleRow);
  titleLine->setContentsMargins(0, 0, 0, 0);
  titleLine->setSpacing(6);
  m_title = new QLabel(m_titleRow);
  m_title->setTextFormat(Qt::PlainText);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  titleLine->addWidget(m_title, 1);
  auto* openIcon = new QLabel(m_titleRow);
  openIcon->setPixmap(materialIconPixmap(QStringLiteral("open_in_new"), theme.softInk, 14,
                                         IconStyle::filled, devicePixelRatioF()));
  titleLine->addWidget(openIcon);
  column->addWidget(m_titleRow);

  // The display area and m_editor below share one place in the column; render() shows one of them
  // at a time according to m_editing.
  m_display = new Clickable([this] { startEditing(); }, this);
  m_display->setObjectName(QStringLiteral("sceneCardSynopsis"));
  m_display->setMinimumHeight(66);
  auto* displayLayout = new QVBoxLayout(m_display);
  displayLayout->setContentsMargins(0, 0, 0, 0);
  m_synopsis = new QLabel(m_display);
  m_synopsis->setTextFormat(Qt::PlainText);
  m_synopsis->setWordWrap(true);
  m_synopsis->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  displayLayout->addWidget(m_synopsis, 1);
  column->addWidget(m_display);

  // The editor starts with its button row only. startEditing() puts the text field above it on
  // first use, so cards that are never edited don't carry a QPlainTextEdit.
  m_editor = new QWidget(this);
  auto* editorColumn = new QVBoxLayout(m_editor);
  editorColumn->setContentsMargins(0, 0, 0, 0);
  editorColumn->setSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), m_editor);
  m_cancel->setFlat(true);
  connect(m_cancel, &QPushButton::clicked, this, &SceneCard::cancelEditing);
  buttons->addWidget(m_cancel);
  m_save = new QPushButton(QStringLiteral("Save"), m_editor);
  connect(m_save, &QPushButton::clicked, this, &SceneCard::saveSynopsis);
  // The ring sits in a layout on the button itself. While saving, render() blanks the button's
  // label and shows the ring in its middle.
  auto* ringHolder = new QHBoxLayout(m_save);
  ringHolder->setContentsMargins(0, 0, 0, 0);
  m_saveRing = new BusyRing(theme.interfaceBlue, 14, 2.0, m_save);
  ringHolder->addWidget(m_saveRing, 0, Qt::AlignCenter);
  m_saveRing->hide();
  buttons->addWidget(m_save);
  editorColumn->addLayout(buttons);
  m_editor->hide();
  column->addWidget(m_editor);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(6);
  m_chip = new QToolButton(this);
  m_chip->setObjectName(QStringLiteral("sceneStatusChip"));
  m_chip->setToolTip(QStringLiteral("Set status"));
  // InstantPopup opens the menu on a plain click, without the long press or separate arrow of the
  // other modes.
  m_chip->setPopupMode(QToolButton::InstantPopup);
  m_chip->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* menu = new QMenu(m_chip);
  // The menu shows the label but hands chooseStatus() the stored status, so a change to the
  // label's wording cannot reach the server.
  for (const QString& status : statusChoices())
    menu->addAction(statusLabel(status), this, [this, status] { chooseStatus(status); });
  m_chip->setMenu(menu);
  footer->addWidget(m_chip);
  footer->addStretch(1);
  m_words = new QLabel(this);
  m_words->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(rgba(theme.softInk, 1.0)));
  footer->addWidget(m_words);
  column->addLayout(footer);
  // Must come last, because render() touches all the widgets made above.
  render();
}

// Called by the board on a reload. It leaves m_editing, m_saving and the field alone, so a reload
// caused by another card does not disturb an edit or a running save here.
void SceneCard::setScene(Scene scene) {
  m_scene = std::move(scene);
  render();
}

// Brings the widgets in line with m_scene, m_editing and m_saving. Methods change those first and
// then call this, instead of touching widgets one by one. The field's text is not part of it:
// rendering must not overwrite what is being typed.
void SceneCard::render() {
  const Theme& theme = themeOf(m_ref);
  using namespace corkboard_view;
  // The title gets 260 - 24 - 20 = 216 pixels; the 20 are the open icon's 14 plus the row's
  // spacing of 6.
  m_title->setText(QFontMetrics(m_title->font())
                       .elidedText(m_scene.title, Qt::ElideRight, kCardWidth - 2 * kCardPadding - 20));
  // The label holds the shortened title, so the full one is kept as a property for titleText() to
  // read. The synopsis label does the same for shownSynopsisText().
  m_title->setProperty("fullText", m_scene.title);
  const QString synopsis = shownSynopsis(m_scene);
  const bool placeholder = synopsis.isEmpty();
  // The italic setting is decided before the text is cut, since elideToLines() measures with this
  // very font.
  QFont font = m_synopsis->font();
  font.setItalic(placeholder);
  m_synopsis->setFont(font);
  m_synopsis->setProperty("fullText", placeholder ? QStringLiteral("Add a synopsis…") : synopsis);
  m_synopsis->setText(placeholder ? QStringLiteral("Add a synopsis…")
                                  : elideToLines(synopsis, font, kCardWidth - 2 * kCardPadding, kSynopsisLines));
  m_synopsis->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(theme.ink, placeholder ? 0.72 : 0.85)));
  m_display->setVisible(!m_editing);
  m_editor->setVisible(m_editing);
  // Both buttons are locked during a save, matching the m_saving checks in cancelEditing() and
  // saveSynopsis().
  m_cancel->setEnabled(!m_saving);
  m_save->setEnabled(!m_saving);
  m_save->setText(m_saving ? QString() : QStringLiteral("Save"));
  m_saveRing->setVisible(m_saving);

  m_chipColor = statusColor(m_scene.status, theme.info);
  m_chip->setText(statusLabel(m_scene.status) + QStringLiteral(" ▾"));
  // The label ends in its own "▾", so the style sheet hides Qt's menu indicator, which would
  // otherwise be a second arrow.
  m_chip->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 10px;"
                                       " padding: 2px 8px; color: %3; font-size: 11px; font-weight: bold; }"
                                       " QToolButton::menu-indicator { image: none; width: 0; }")
                            .arg(rgba(m_chipColor, 0.12), rgba(m_chipColor, 0.30), accentInk(m_chipColor).name()));
  m_words->setText(wordsLabel(m_scene.wordCount));
}

QString SceneCard::titleText() const { return m_title->property("fullText").toString(); }
QString SceneCard::shownSynopsisText() const { return m_synopsis->property("fullText").toString(); }
bool SceneCard::showsPlaceholder() const { return shownSynopsis(m_scene).isEmpty(); }
QString SceneCard::wordsText() const { return m_words->text(); }

void SceneCard::openScene() {
  if (m_openScene) m_openScene(m_scene);
}

void SceneCard::startEditing() {
  if (!m_field) {
    // Made once, with the synopsis of this moment; it keeps its text for the life of the card.
    m_field = new QPlainTextEdit(m_editor);
    m_field->setObjectName(QStringLiteral("sceneSynopsisField"));
    m_field->setPlaceholderText(QStringLiteral("Summarize this scene…"));
    // Filled with the summary as stored, untrimmed; a scene without one gives an empty field that
    // shows its placeholder text.
    m_field->setPlainText(m_scene.summary.value_or(QString()));
    const int line = m_field->fontMetrics().lineSpacing();
    // The field may be between three and five text lines high plus 12 pixels: at a line spacing of
    // 16 that is 60 to 92 pixels. Longer texts scroll.
    m_field->setMinimumHeight(3 * line + 12);
    m_field->setMaximumHeight(5 * line + 12);
    // Index 0 puts the field above the button row, which the constructor added first.
    static_cast<QVBoxLayout*>(m_editor->layout())->insertWidget(0, m_field);
  }
  m_editing = true;
  render();
  // After render(), so the editor is already marked visible when its field asks for the keyboard
  // focus.
  m_field->setFocus(Qt::OtherFocusReason);
}

// Drops what was typed by putting the shown synopsis back into the field, since the same field is
// reused by the next startEditing(). During a save it does nothing: the text is already on its
// way.
void SceneCard::cancelEditing() {
  if (m_saving) return;
  m_editing = false;
  if (m_field) m_field->setPlainText(shownSynopsis(m_scene));
  render();
}

// Does nothing before the first edit or while a save is running, so a second call cannot send the
// text twice. An emptied field is saved as an empty string, which is how a synopsis is cleared.
void SceneCard::saveSynopsis() {
  if (!m_field || m_saving) return;
  m_saving = true;
  render();
  _save(m_field->toPlainText().trimmed());
}

// Sends the synopsis alone, with no status. Success closes the editor; failure leaves it open with
// the typed text, so the user can try again. In both cases m_saving is cleared and the buttons
// come back, as long as the card still exists.
QCoro::Task<void> SceneCard::_save(QString text) {
  // The card may be deleted while the request runs, for example when a reload no longer has its
  // scene. `self` then turns null, and what is needed after the await is copied out of the members
  // here.
  QPointer<SceneCard> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid sceneId = m_scene.id;
  const Uuid draftId = m_draftId;
  std::exception_ptr failure;
  try {
    // Reading the client and making the call are inside the try as well, so a throw before the
    // first suspension is reported like a failed request and cannot leave m_saving set.
    auto call = ref->read(serverClientProvider)->projects.updateSceneSynopsis(sceneId, text, std::nullopt);
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // Done through the copied ref and draft id, so the board reloads even when this card is gone
    // by now.
    ref->invalidate(draftChaptersAndScenesProvider(draftId));
    if (self) self->m_editing = false;
  } else if (self) {
    SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Could not save synopsis: "), failure));
  }
  if (!self) co_return;
  m_saving = false;
  render();
}

void SceneCard::chooseStatus(QString status) { _setStatus(std::move(status)); }

// Works as _save() does, but sends the status alone and keeps no busy state, so the chip stays
// usable meanwhile. It does not touch m_scene: the chip changes when the reloaded record arrives
// through setScene().
QCoro::Task<void> SceneCard::_setStatus(QString status) {
  QPointer<SceneCard> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid sceneId = m_scene.id;
  const Uuid draftId = m_draftId;
  std::exception_ptr failure;
  try {
    auto call = ref->read(serverClientProvider)->projects.updateSceneSynopsis(sceneId, std::nullopt, status);
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    ref->invalidate(draftChaptersAndScenesProvider(draftId));
  } else if (self) {
    // The chip goes on showing the stored status.
    SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Could not set status: "), failure));
  }
}

}  // namespace corkboard

CorkboardView::CorkboardView(state::Ref& ref, Uuid draftId, OpenScene openScene, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_draftId(draftId), m_openScene(std::move(openScene)) {
  const Theme& theme = themeOf(m_ref);
  using namespace corkboard_view;
  setObjectName(QStringLiteral("corkboardView"));
  // A plain QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  // QColor::name() drops the alpha, so 0xFFEDEEF8 becomes "#edeef8", the form the style sheet
  // takes.
  setStyleSheet(QStringLiteral("#corkboardView { background: %1; }").arg(QColor::fromRgba(kBoardBackground).name()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_stack = new QStackedWidget(this);
  layout->addWidget(m_stack);

  m_loading = new QWidget(m_stack);
  auto* loadingLayout = new QVBoxLayout(m_loading);
  loadingLayout->addStretch(1);
  loadingLayout->addWidget(new BusyRing(theme.interfaceBlue, 32, 3.0, m_loading), 0, Qt::AlignCenter);
  loadingLayout->addStretch(1);
  m_stack->addWidget(m_loading);

  m_message = new QLabel(m_stack);
  m_message->setObjectName(QStringLiteral("corkboardMessage"));
  m_message->setTextFormat(Qt::PlainText);  // errors come from outside
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setWordWrap(true);
  m_message->setMargin(24);
  m_stack->addWidget(m_message);

  m_scroll = new QScrollArea(m_stack);
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  m_scroll->viewport()->setAutoFillBackground(false);
  m_stack->addWidget(m_scroll);

  // Made after the stack's pages, which its callback uses, and before the render() below, which
  // calls m_watcher->watch().
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

CorkboardView::~CorkboardView() = default;

// Runs at construction and whenever the watched provider changes. An error is checked first, so it
// is shown even if an earlier value is still held. Changing to the ring or a message leaves the
// board in its hidden page, so its cards and any typed text are still there when the chapters
// return.
void CorkboardView::render() {
  const Theme& theme = themeOf(m_ref);
  using namespace corkboard_view;
  const auto& value = m_watcher->watch(draftChaptersAndScenesProvider(m_draftId));
  if (value.hasError()) {
    m_message->setText(userFailureText(QStringLiteral("Could not load outline: "), value.error));
    m_message->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(QColor::fromRgba(kErrorInk).name()));
    m_stack->setCurrentWidget(m_message);
  } else if (!value.hasValue()) {
    m_stack->setCurrentWidget(m_loading);
  } else if (value.value->empty()) {
    m_message->setText(QStringLiteral("No chapters yet. Add chapters and scenes to see them here."));
    m_message->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(rgba(theme.softInk, 0.7)));
    m_stack->setCurrentWidget(m_message);
  } else {
    showBoard(*value.value);
    m_stack->setCurrentWidget(m_scroll);
  }
}

// Builds a complete new content widget, moves the surviving cards into it, and only then swaps it
// for the old one. That order matters: a card still inside the old content when it is deleted
// would go with it.
void CorkboardView::showBoard(const std::vector<Chapter>& chapters) {
  using namespace corkboard_view;
  const int scrolled = m_scroll->verticalScrollBar()->value();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("corkboardContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(kSectionGap);
  // Collects the cards of this pass. m_cards stays untouched during the loop, since it is still
  // being searched for cards to reuse.
  std::map<Uuid, QPointer<corkboard::SceneCard>> kept;
  // These point into the old content, which is deleted below, so they are dropped before the new
  // sections are added.
  m_sections.clear();
  for (const Chapter& chapter : chapters) {
    QWidget* section = buildSection(chapter, content);
    m_sections.push_back(section);
    column->addWidget(section);
    // buildSection() makes "chapterCards" only for a chapter with scenes; a chapter without any
    // has its note instead and nothing to fill.
    auto* flow = section->findChild<QWidget*>(QStringLiteral("chapterCards"));
    if (!flow) continue;
    for (const Scene& scene : corkboard::scenesInOrder(chapter)) {
      QPointer<corkboard::SceneCard> card;
      // Found by scene id across the whole board, so a scene moved to another chapter takes its
      // card, and an open edit, along. The QPointer check covers a card that was destroyed in the
      // meantime.
      if (auto it = m_cards.find(scene.id); it != m_cards.end() && it->second) {
        card = it->second;
        card->setScene(scene);
        card->setParent(flow);
      } else {
        card = new corkboard::SceneCard(m_ref, m_draftId, scene, m_openScene, flow);
      }
      flow->layout()->addWidget(card);
      // setParent() hides a widget, so a reused card has to be shown again explicitly.
      card->setVisible(true);
      kept[scene.id] = card;
    }
  }
  column->addStretch(1);
  // Cards of scenes that are gone go with the old board.
  m_cards = std::move(kept);
  // takeWidget() hands the old content back to us, so deleting it is our job; setWidget() alone
  // would have deleted it too, but at a moment of its choosing. On the first pass it is null, and
  // deleting null does nothing.
  QWidget* old = m_scroll->takeWidget();
  m_scroll->setWidget(content);
  // After setWidget(), which turns the automatic background fill on; left on, it would cover the
  // board's own colour.
  content->setAutoFillBackground(false);
  delete old;
  m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Builds the heading and either the note or an empty card container; showBoard() puts the cards in
// afterwards. The object names set here are the contract with showBoard(), sectionHeadings() and
// sectionScenes(), which find the parts by them.
QWidget* CorkboardView::buildSection(const Chapter& chapter, QWidget* parent) {
  const Theme& theme = themeOf(m_ref);
  using namespace corkboard_view;
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("chapterSection"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(10);
  auto* title = new QLabel(chapter.title, section);
  title->setObjectName(QStringLiteral("chapterTitle"));
  title->setTextFormat(Qt::PlainText);
  QFont bold = title->font();
  bold.setBold(true);
  bold = scaledFont(bold, 1.15);
  title->setFont(bold);
  heading->addWidget(title);
  const std::vector<Scene> scenes = corkboard::scenesInOrder(chapter);
  auto* count = new QLabel(corkboard::countLine(scenes), section);
  count->setObjectName(QStringLiteral("chapterCount"));
  count->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(rgba(theme.softInk, 1.0)));
  heading->addWidget(count);
  heading->addStretch(1);
  column->addLayout(heading);
  if (scenes.empty()) {
    auto* none = new QLabel(QStringLiteral("No scenes in this chapter."), section);
    none->setObjectName(QStringLiteral("chapterNoScenes"));
    QFont italic = none->font();
    italic.setItalic(true);
    none->setFont(italic);
    none->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(theme.softInk, 0.7)));
    column->addWidget(none);
  } else {
    auto* cards = new QWidget(section);
    cards->setObjectName(QStringLiteral("chapterCards"));
    // The layout installs itself on `cards`, which is why it isn't kept; others reach it through
    // cards->layout().
    new FlowLayout(cards, kCardGap);
    column->addWidget(cards);
  }
  return section;
}

CorkboardView::Showing CorkboardView::showing() const {
  if (m_stack->currentWidget() == m_loading) return Showing::loading;
  if (m_stack->currentWidget() == m_message) return Showing::message;
  return Showing::board;
}

QString CorkboardView::messageText() const { return m_message->text(); }

// Reads the labels actually on the board, not the provider's data. A missing label counts as empty
// text, so the '|' is there in any case.
QStringList CorkboardView::sectionHeadings() const {
  QStringList headings;
  for (QWidget* section : m_sections) {
    auto* title = section->findChild<QLabel*>(QStringLiteral("chapterTitle"));
    auto* count = section->findChild<QLabel*>(QStringLiteral("chapterCount"));
    headings << (title ? title->text() : QString()) + QLatin1Char('|') + (count ? count->text() : QString());
  }
  return headings;
}

// A chapter without scenes adds an empty list, so the entries line up with those of
// sectionHeadings().
std::vector<std::vector<Uuid>> CorkboardView::sectionScenes() const {
  std::vector<std::vector<Uuid>> out;
  for (QWidget* section : m_sections) {
    std::vector<Uuid> ids;
    if (auto* cards = section->findChild<QWidget*>(QStringLiteral("chapterCards"))) {
      for (int i = 0; i < cards->layout()->count(); ++i)
        if (auto* card = qobject_cast<corkboard::SceneCard*>(cards->layout()->itemAt(i)->widget()))
          ids.push_back(card->scene().id);
    }
    out.push_back(std::move(ids));
  }
  return out;
}

// Null both for an unknown id and for a card that has been destroyed, as the map holds QPointers.
corkboard::SceneCard* CorkboardView::cardFor(const Uuid& sceneId) const {
  const auto it = m_cards.find(sceneId);
  return it == m_cards.end() ? nullptr : it->second.data();
}

}  // namespace qv
