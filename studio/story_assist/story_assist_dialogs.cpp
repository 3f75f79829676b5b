/*
 * Shows a proposed page layout for review and asks for story text to build a new one. The review
 * keeps a proposal, a set of selected page numbers and a busy flag; handlers change these and then
 * call render, which rebuilds the summary and the page cards from them. Accepting awaits the
 * caller's insert action, stores the pages in a shared holder and closes the dialog, after which
 * the awaiting function returns them. A rerun opens the source dialog, passes its text to the
 * caller's action and swaps in the new proposal.
 */
#include "studio/story_assist/story_assist_dialogs.h"

#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/text/font_size.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace story_assist_dialogs {
namespace {

// fromRgb ignores the alpha byte, so a six-digit value gives an opaque colour.
const QColor kErrorColor = QColor::fromRgb(0xB3261E);
const QColor kKindColor = QColor::fromRgb(0x1D4ED8);  // a blue that reads on the light card

QLabel* label(const QString& text, QWidget* parent, bool wrap = true) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);  // script lines are the author's text, never markup
  l->setWordWrap(wrap);
  return l;
}

// The border takes the colour at half strength and the text takes it in full, so one argument sets
// the whole look.
QLabel* chip(const QString& text, QWidget* parent, const QColor& color) {
  QLabel* c = label(text, parent, false);
  c->setStyleSheet(QStringLiteral("border: 1px solid %1; color: %2; border-radius: 10px; padding: 2px 8px;")
                       .arg(cssColor(color, 0.5), cssColor(color)));
  return c;
}

// The icon in `color`, else in the theme's muted ink.
QToolButton* iconButton(const Theme& theme, const QString& icon, const QString& tip, const QString& key, QWidget* parent,
                        const std::optional<QColor>& color = std::nullopt) {
  auto* b = new QToolButton(parent);
  b->setObjectName(key);
  b->setIcon(materialIcon(icon, color.value_or(theme.softInk), 20));
  b->setToolTip(tip);
  // The button shows only an icon, so the tip doubles as the name a screen reader announces.
  b->setAccessibleName(tip);
  b->setAutoRaise(true);
  // A QToolButton takes focus by Tab alone by default; this adds focus by click.
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

// Joins the string inserts of a Delta and skips the rest. For example, inserts of "The ", an image
// object and a bold "fox" give "The fox". Absent, empty or non-array input gives an empty string,
// and a failure halfway drops the text gathered so far.
QString plainTextOfDelta(const std::optional<QString>& delta) {
  if (!delta || delta->isEmpty()) return {};
  QString out;
  try {
    const Json ops = parseJson(delta->toUtf8());
    if (!ops.is_array()) return {};
    for (const Json& op : ops)
      if (op.is_object() && op.contains("insert") && op["insert"].is_string())
        out += jsonToQString(op["insert"].get<std::string>());
  } catch (const std::exception&) {
    return {};  // not a Delta: nothing to show
  }
  return out;
}

// Only exactly 1 takes the singular: 1 gives "1 page", while 0 gives "0 pages". The words are read
// as Latin-1.
QString singularOr(int n, const char* one, const char* many) {
  return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

const QString kSourceDialogName = QStringLiteral("storyAssistSourceDialog");

}  // namespace
}  // namespace story_assist_dialogs

using namespace story_assist_dialogs;

// The source dialog ---------------------------------------------------------------------------------

StoryAssistSourceDialog::StoryAssistSourceDialog(bool isComic, QWidget* parent) : OverlayDialog(parent) {
  setObjectName(kSourceDialogName);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_card = new QFrame(this);
  m_card->setObjectName(QStringLiteral("storyAssistSourceCard"));
  // The object-name selector keeps the background and radius on the card; a rule without a
  // selector would also apply to the widgets inside it.
  m_card->setStyleSheet(QStringLiteral("#storyAssistSourceCard { background: white; border-radius: 12px; }"));
  outer->addWidget(m_card, 0, Qt::AlignCenter);
  auto* column = new QVBoxLayout(m_card);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(12);
  QLabel* title = label(isComic ? QStringLiteral("Paste a comic script") : QStringLiteral("Paste a manuscript"), m_card);
  QFont bold = title->font();
  bold.setBold(true);
  bold = scaledFont(bold, 1.25);
  title->setFont(bold);
  column->addWidget(title);
  m_field = new QPlainTextEdit(m_card);
  m_field->setObjectName(QStringLiteral("storyAssistSourceField"));
  m_field->setPlaceholderText(isComic ? QStringLiteral("[PAGE 1]\n[PANEL 1]\nHero: Dialogue line\n// An illustration note\n\n[PAGE 2]\n...")
                                      : QStringLiteral("Once upon a time there was a fox.\n\nThe fox found a lantern\u2026"));
  // Tab moves on to the buttons instead of typing a tab character, so the dialog can be worked
  // from the keyboard.
  m_field->setTabChangesFocus(true);
  m_field->setFixedWidth(480);
  const int line = m_field->fontMetrics().lineSpacing();
  // Heights follow the font: with a line spacing of 20 the field is between 176 and 336 pixels
  // high, and longer text scrolls inside it.
  m_field->setMinimumHeight(line * 8 + 16);
  m_field->setMaximumHeight(line * 16 + 16);
  column->addWidget(m_field);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  QPushButton* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [this] { closeWithoutResult(); }, false);
  cancel->setObjectName(QStringLiteral("storyAssistSourceCancel"));
  // The text is passed on as typed, even when blank; _rerun is where blank text is turned away.
  QPushButton* generate =
      QuorvantaDialog::actionButton(QStringLiteral("Generate layout"), [this] { closeWith(m_field->toPlainText()); });
  generate->setObjectName(QStringLiteral("storyAssistGenerate"));
  actions->addWidget(cancel);
  actions->addWidget(generate);
  column->addLayout(actions);
  // The dialog is not on screen while its constructor runs, so focus is requested on the next pass
  // of the event loop. The field is both the timer's context and a watched pointer, so a dialog
  // destroyed before then is not touched.
  QTimer::singleShot(0, m_field, [field = QPointer<QPlainTextEdit>(m_field)] {
    if (field) field->setFocus(Qt::OtherFocusReason);
  });
}

void StoryAssistSourceDialog::fitTo(const QSize& window) {
  // Leaves 48 pixels of the window's width free but never caps the card below 320: a window 1000
  // wide allows 952, and one 300 wide still allows 320.
  m_card->setMaximumWidth(std::max(320, window.width() - 48));
  adjustSize();
}

// An empty optional means cancelled, or no anchor to show on. An empty string means the author
// pressed the generate button with nothing in the field, so callers have to test for both.
QCoro::Task<std::optional<QString>> showStoryAssistSourceDialog(QWidget* anchor, bool isComic) {
  if (!anchor) co_return std::nullopt;
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, new StoryAssistSourceDialog(isComic));
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// The review ----------------------------------------------------------------------------------------

QString StoryAssistReviewDialog::pageCountText(int pages) { return singularOr(pages, "page", "pages"); }
QString StoryAssistReviewDialog::placeholderText(int count) {
  return singularOr(count, "art placeholder", "art placeholders");
}
QString StoryAssistReviewDialog::warningText(int count) { return singularOr(count, "warning", "warnings"); }

// The row text depends on the kind. A balloon with speaker "Mia" and text "Run!" reads "Mia:
// Run!", and without a speaker just "Run!". Missing payload entries read as empty strings, so no
// key has to be present.
QString StoryAssistReviewDialog::elementLabel(const ProposalElement& e) {
  const QString note = e.payload.value(QStringLiteral("note")).toString();
  if (e.kind == QStringLiteral("text")) return plainTextOfDelta(e.delta);
  if (e.kind == QStringLiteral("image"))
    return note.isEmpty() ? QStringLiteral("Artwork placeholder") : QStringLiteral("Art placeholder \u2014 ") + note;
  if (e.kind == QStringLiteral("balloon")) {
    const QString speaker = e.payload.value(QStringLiteral("speaker")).toString();
    return speaker.isEmpty() ? e.text.value_or(QString()) : speaker + QStringLiteral(": ") + e.text.value_or(QString());
  }
  if (e.kind == QStringLiteral("caption") || e.kind == QStringLiteral("sfx")) return e.text.value_or(QString());
  // Kinds not named above end here, so an unknown element still gets a readable row. renderBody
  // pairs this with its default icon.
  return note.isEmpty() ? QStringLiteral("Artwork placeholder") : QStringLiteral("Artwork placeholder \u2014 ") + note;
}

// Page 2 and panel 3 give "page 2 · panel 3", and a panel alone gives "panel 3". With neither set
// the result is empty, which is why renderBody offers no source button in that case.
QString StoryAssistReviewDialog::sourcePosition(const ProposalSourceRef& ref) {
  QStringList parts;
  if (ref.page) parts << QStringLiteral("page %1").arg(*ref.page);
  if (ref.panel) parts << QStringLiteral("panel %1").arg(*ref.panel);
  return parts.join(QStringLiteral(" \u00B7 "));
}

StoryAssistReviewDialog::StoryAssistReviewDialog(std::shared_ptr<state::Ref> ref, StoryAssistAcceptAction onAccept,
                                                 StoryAssistRerunAction onRerun, LayoutProposal proposal,
                                                 StorySourceModel source, QWidget* parent)
    : OverlayDialog(parent),
      m_ref(std::move(ref)),
      m_onAccept(std::move(onAccept)),
      m_onRerun(std::move(onRerun)),
      m_proposal(std::move(proposal)),
      m_source(std::move(source)) {
  // The constructor's ref parameter was moved into the member above, so from here on only m_ref
  // may be used.
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("storyAssistReview"));
  // A plain QWidget subclass paints a style sheet's background only with this attribute set.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#storyAssistReview { background: white; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* top = new QWidget(this);
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(16, 8, 8, 8);
  QLabel* title = label(QStringLiteral("Story assist review"), top, false);
  QFont bold = title->font();
  bold.setBold(true);
  bold = scaledFont(bold, 1.25);
  title->setFont(bold);
  topRow->addWidget(title, 1);
  m_rerunButton = iconButton(theme, QStringLiteral("refresh"), QStringLiteral("Re-run with updated source"),
                             QStringLiteral("story-assist-rerun"), top);
  connect(m_rerunButton, &QToolButton::clicked, this, [this] { rerun(); });
  topRow->addWidget(m_rerunButton);
  QToolButton* close = iconButton(theme, QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("story-assist-close"), top);
  connect(close, &QToolButton::clicked, this, [this] { closeWithoutResult(); });
  topRow->addWidget(close);
  column->addWidget(top);

  m_summary = new QWidget(this);
  m_summary->setObjectName(QStringLiteral("storyAssistSummary"));
  // render casts this layout to QHBoxLayout, and renderBody casts the body's to QVBoxLayout. Both
  // must be installed before the first render and keep their types.
  new QHBoxLayout(m_summary);
  m_summary->layout()->setContentsMargins(16, 4, 16, 8);
  column->addWidget(m_summary);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the width of the viewport, which lets the labels wrap instead of forcing a
  // horizontal scroll.
  scroll->setWidgetResizable(true);
  m_body = new QWidget;
  m_body->setObjectName(QStringLiteral("storyAssistBody"));
  new QVBoxLayout(m_body);
  m_body->layout()->setContentsMargins(16, 8, 16, 8);
  // The scroll area takes ownership of the body, so it needs no parent when created.
  scroll->setWidget(m_body);
  column->addWidget(scroll, 1);

  auto* bottom = new QWidget(this);
  auto* bottomRow = new QHBoxLayout(bottom);
  bottomRow->setContentsMargins(16, 8, 16, 12);
  m_rejectAll = QuorvantaDialog::actionButton(QStringLiteral("Reject all"), [this] { rejectAll(); }, false);
  m_rejectAll->setObjectName(QStringLiteral("reject-all"));
  bottomRow->addWidget(m_rejectAll);
  bottomRow->addStretch(1);
  m_acceptSelected = QuorvantaDialog::actionButton(QStringLiteral("Accept selected (0)"), [this] { acceptSelected(); }, false);
  m_acceptSelected->setObjectName(QStringLiteral("accept-selected"));
  bottomRow->addWidget(m_acceptSelected);
  m_acceptAll = QuorvantaDialog::actionButton(QStringLiteral("Accept all"), [this] { acceptAll(); });
  m_acceptAll->setObjectName(QStringLiteral("accept-all"));
  bottomRow->addWidget(m_acceptAll);
  column->addWidget(bottom);
  // Must stay last: render touches the buttons and containers created above.
  render();
}

// The review fills the whole window, whereas the source dialog shrinks to fit its card.
void StoryAssistReviewDialog::fitTo(const QSize& window) { resize(window); }

// Walks the proposal rather than the set, so pages come out in proposal order: ticking 5 and then
// 2 still yields 2 before 5 if the proposal lists them so. A selected number with no page behind
// it adds nothing.
std::vector<ProposalPage> StoryAssistReviewDialog::selectedPages() const {
  std::vector<ProposalPage> pages;
  for (const ProposalPage& page : m_proposal.pages)
    if (m_selected.contains(page.pageNumber)) pages.push_back(page);
  return pages;
}

// The checkbox and both page buttons end here. Repeating a choice leaves the set as it was. The
// render replaces the very widget whose signal is being handled, so callers must not touch that
// widget afterwards.
void StoryAssistReviewDialog::setSelected(int pageNumber, bool on) {
  if (on) m_selected.insert(pageNumber);
  else m_selected.remove(pageNumber);
  render();
}

// Only clears the selection. The proposal stays and the dialog remains open, so the pages can
// still be ticked or accepted.
void StoryAssistReviewDialog::rejectAll() {
  m_selected.clear();
  render();
}

void StoryAssistReviewDialog::acceptSelected() {
  startUserAction(this, QStringLiteral("inserting the pages"), _commit(this, selectedPages()));
}

// Passes every page of the proposal, whatever is ticked.
void StoryAssistReviewDialog::acceptAll() {
  startUserAction(this, QStringLiteral("inserting the pages"), _commit(this, m_proposal.pages));
}

// Takes a watched pointer and its own copy of the pages, because the dialog can be destroyed or
// its proposal replaced while the insert is awaited. An empty list returns at once and leaves the
// dialog open. If the insert action throws, the lines after it are skipped, so the review stays
// open with its selection intact.
QCoro::Task<void> StoryAssistReviewDialog::_commit(QPointer<StoryAssistReviewDialog> self, std::vector<ProposalPage> pages) {
  if (!self || pages.empty()) co_return;
  // The copy lives in the coroutine, so the callable outlasts the dialog if that goes away during
  // the insert. Without an action the pages are simply returned as the answer.
  StoryAssistAcceptAction accept = self->m_onAccept;
  if (accept) {
    QCoro::Task<void> inserting = accept(pages);
    co_await std::move(inserting);
  }
  // Test again after the await. The holder is filled before closing because showStoryAssistDialog
  // reads it as soon as the answer arrives.
  if (!self) co_return;
  *self->m_accepted = std::move(pages);
  self->closeWith(true);
}

void StoryAssistReviewDialog::rerun() {
  if (m_rerunning) return;
  startUserAction(this, QStringLiteral("re-running Story Assist"), _rerun(this));
}

// Asks for new text, runs the caller's action on it and shows the result. The pointer is tested
// after each await, since the author may close the review at either point.
QCoro::Task<void> StoryAssistReviewDialog::_rerun(QPointer<StoryAssistReviewDialog> self) {
  if (!self || self->m_rerunning) co_return;
  QCoro::Task<std::optional<QString>> asking =
      showStoryAssistSourceDialog(self, self->m_source.bookKind == QStringLiteral("comic"));
  const std::optional<QString> text = co_await std::move(asking);
  // Cancelling, or text of nothing but whitespace, leaves the proposal and the selection
  // untouched.
  if (!self || !text || text->trimmed().isEmpty()) co_return;
  // The flag is set before render so that the refresh button turns into a disabled hourglass while
  // the action runs.
  self->m_rerunning = true;
  self->render();
  StoryAssistRerunAction onRerun = self->m_onRerun;
  StoryAssistRerunResult result;
  try {
    QCoro::Task<StoryAssistRerunResult> running = onRerun(*text);
    result = co_await std::move(running);
  } catch (...) {
    if (self) {
      // Reset before rethrowing, or the refresh button would stay disabled after a failure.
      self->m_rerunning = false;
      self->render();
    }
    throw;  // reported as a failed action; the review keeps its proposal
  }
  if (!self) co_return;
  self->m_rerunning = false;
  // A result marked as replaced but carrying no proposal counts as unchanged. The old pages and
  // ticks stay, and render is still needed to enable the refresh button again.
  if (result.status != StoryAssistRerunStatus::replaced || !result.proposal) {
    self->render();
    SnackBarHost::showMessage(self, result.message.value_or(QStringLiteral("Source unchanged \u2014 layout is up to date.")));
    co_return;
  }
  // The book kind in the stored source picks the sample text of the next source dialog, so it has
  // to follow the new source.
  if (result.source) self->m_source = *result.source;
  self->m_proposal = *result.proposal;
  // The selection holds page numbers, not pages. If it were kept, a tick on old page 3 would
  // silently select the new page 3, which the author has not yet seen.
  self->m_selected.clear();
  self->render();
  const int count = int(self->m_proposal.pages.size());
  SnackBarHost::showMessage(self, QStringLiteral("Regenerated from the updated source (%1). Review and accept.")
                                      .arg(singularOr(count, "page", "pages")));
}

// Derives every changing part of the dialog from the proposal, the selection and the busy flag.
// Whoever changes one of these calls render afterwards; nothing else brings the display up to
// date.
void StoryAssistReviewDialog::render() {
  const Theme& theme = themeOf(m_ref);
  const bool hasPages = !m_proposal.pages.empty();
  m_rerunButton->setEnabled(!m_rerunning);
  m_rerunButton->setToolTip(m_rerunning ? QStringLiteral("Regenerating\u2026") : QStringLiteral("Re-run with updated source"));
  m_rerunButton->setIcon(materialIcon(m_rerunning ? QStringLiteral("hourglass_empty") : QStringLiteral("refresh"),
                                      theme.softInk, 20));
  m_rejectAll->setEnabled(hasPages);
  m_acceptAll->setEnabled(hasPages);
  m_acceptSelected->setText(QStringLiteral("Accept selected (%1)").arg(m_selected.size()));
  m_acceptSelected->setEnabled(!m_selected.isEmpty());

  auto* summary = static_cast<QHBoxLayout*>(m_summary->layout());
  // takeAt hands over the layout item but does not delete its widget, so the two are freed
  // separately. The trailing stretch is an item without a widget.
  while (QLayoutItem* item = summary->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  QLabel* pages = label(pageCountText(int(m_proposal.pages.size())), m_summary, false);
  pages->setObjectName(QStringLiteral("storyAssistPageCount"));
  summary->addWidget(pages);
  QLabel* art = chip(placeholderText(m_proposal.artPlaceholderCount()), m_summary, theme.softInk);
  art->setObjectName(QStringLiteral("storyAssistPlaceholderCount"));
  summary->addWidget(art);
  if (!m_proposal.warnings.isEmpty()) {
    QLabel* warnings = chip(warningText(int(m_proposal.warnings.size())), m_summary, kErrorColor);
    warnings->setObjectName(QStringLiteral("storyAssistWarnings"));
    warnings->setToolTip(m_proposal.warnings.join(QLatin1Char('\n')));
    summary->addWidget(warnings);
  }
  summary->addStretch(1);
  renderBody();
}

// Discards all the cards and builds them anew from the proposal. Nothing may be kept in the
// widgets themselves: the ticks survive only because they are read back from the selection.
void StoryAssistReviewDialog::renderBody() {
  const Theme& theme = themeOf(m_ref);
  auto* column = static_cast<QVBoxLayout*>(m_body->layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, so the old cards are hidden at once to keep them from
      // showing among the new ones.
      w->hide();
      w->deleteLater();  // the button that asked for this may be among them
    }
    delete item;
  }
  if (m_proposal.pages.empty()) {
    QLabel* empty = label(QStringLiteral("Nothing to review yet."), m_body);
    empty->setObjectName(QStringLiteral("storyAssistEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    column->addStretch(1);
    column->addWidget(empty);
    column->addStretch(1);
    return;
  }
  // Adds one element's icon, text and optional source button to a column, for panels and loose
  // page elements alike. The theme is captured by reference, so this lambda must not be stored
  // beyond this call.
  const auto elementRow = [this, &theme](const ProposalElement& e, QWidget* parent, QVBoxLayout* into) {
    auto* row = new QHBoxLayout;
    QString icon = QStringLiteral("broken_image");
    if (e.kind == QStringLiteral("text")) icon = QStringLiteral("notes");
    else if (e.kind == QStringLiteral("image")) icon = QStringLiteral("image");
    else if (e.kind == QStringLiteral("balloon")) icon = QStringLiteral("chat_bubble_outline");
    else if (e.kind == QStringLiteral("caption")) icon = QStringLiteral("crop_square");
    else if (e.kind == QStringLiteral("sfx")) icon = QStringLiteral("bolt");
    auto* glyph = new QLabel(parent);
    glyph->setPixmap(materialIconPixmap(icon, theme.softInk, 18));
    row->addWidget(glyph, 0, Qt::AlignTop);
    QLabel* text = label(elementLabel(e), parent);
    text->setObjectName(QStringLiteral("storyAssistElement"));
    const QFontMetrics metrics(text->font());
    // With a line spacing of 18 the label is at most 38 pixels high. Longer text is cut off there,
    // and the tooltip carries it in full.
    text->setMaximumHeight(metrics.lineSpacing() * 2 + 2);  // two lines at most
    text->setToolTip(text->text());
    row->addWidget(text, 1);
    if (e.sourceRef && (e.sourceRef->page || e.sourceRef->panel)) {
      auto* show = new QPushButton(QStringLiteral("Show source"), parent);
      show->setObjectName(QStringLiteral("source-trace-") + e.id);
      show->setFlat(true);
      // The click comes long after this loop, so the handler gets its own copy; a reference into
      // the proposal could dangle once a rerun replaces the pages.
      const ProposalSourceRef ref = *e.sourceRef;
      connect(show, &QPushButton::clicked, this, [this, ref] { showSource(ref); });
      row->addWidget(show, 0, Qt::AlignTop);
    }
    into->addLayout(row);
  };
  for (const ProposalPage& page : m_proposal.pages) {
    const int number = page.pageNumber;
    auto* card = new QFrame(m_body);
    card->setObjectName(QStringLiteral("story-page-%1").arg(number));
    // The selector has to match the object name set just above, such as "story-page-3", and keeps
    // the border off the widgets inside the card.
    card->setStyleSheet(QStringLiteral("#story-page-%1 { border: 1px solid %2; border-radius: 10px; }")
                            .arg(number)
                            .arg(cssColor(theme.ink, 0.12)));
    auto* cardColumn = new QVBoxLayout(card);
    auto* header = new QHBoxLayout;
    auto* check = new QCheckBox(card);
    check->setObjectName(QStringLiteral("select-page-%1").arg(number));
    // Set before the signal is connected. The other way round, restoring a ticked page would call
    // setSelected and start another render from inside this loop.
    check->setChecked(m_selected.contains(number));
    check->setAccessibleName(QStringLiteral("Select page %1").arg(number));
    connect(check, &QCheckBox::toggled, this, [this, number](bool on) { setSelected(number, on); });
    header->addWidget(check);
    QLabel* title = label(QStringLiteral("Page %1").arg(number), card, false);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    // Any book kind other than "comic" is labelled a picture book.
    header->addWidget(chip(page.bookKind == QStringLiteral("comic") ? QStringLiteral("comic") : QStringLiteral("picture book"),
                           card, kKindColor));
    if (!page.warnings.isEmpty()) {
      auto* warn = new QLabel(card);
      warn->setPixmap(materialIconPixmap(QStringLiteral("warning_amber"), kErrorColor, 18));
      warn->setToolTip(page.warnings.join(QLatin1Char('\n')));
      header->addWidget(warn);
    }
    header->addStretch(1);
    QToolButton* accept = iconButton(theme, QStringLiteral("check_circle"), QStringLiteral("Accept page"),
                                     QStringLiteral("accept-page-%1").arg(number), card, theme.info);
    // Only ticks the page; nothing is inserted until one of the accept buttons at the bottom is
    // pressed. The reject button likewise just unticks it.
    connect(accept, &QToolButton::clicked, this, [this, number] { setSelected(number, true); });
    header->addWidget(accept);
    QToolButton* reject = iconButton(theme, QStringLiteral("cancel"), QStringLiteral("Reject page"),
                                     QStringLiteral("reject-page-%1").arg(number), card);
    connect(reject, &QToolButton::clicked, this, [this, number] { setSelected(number, false); });
    header->addWidget(reject);
    cardColumn->addLayout(header);
    for (const ProposalPanel& panel : page.panels) {
      auto* panelCard = new QFrame(card);
      panelCard->setObjectName(QStringLiteral("storyAssistPanel"));
      panelCard->setStyleSheet(QStringLiteral("#storyAssistPanel { background: %1; border-radius: 8px; }")
                                   .arg(cssColor(theme.ink, 0.04)));
      auto* panelColumn = new QVBoxLayout(panelCard);
      // Panel indexes start at 0, so index 0 is shown as "Panel 1".
      panelColumn->addWidget(label(QStringLiteral("Panel %1").arg(panel.index + 1), panelCard, false));
      for (const ProposalElement& e : panel.elements) elementRow(e, panelCard, panelColumn);
      cardColumn->addWidget(panelCard);
    }
    // Elements that belong to the page itself are listed after all its panels.
    for (const ProposalElement& e : page.elements) elementRow(e, card, cardColumn);
    column->addWidget(card);
  }
  // Takes up the spare height so that a few cards stay at the top instead of spreading out.
  column->addStretch(1);
}

// Shows just the position, for example "… page 2 · panel 3 …", not the passage itself.
void StoryAssistReviewDialog::showSource(const ProposalSourceRef& ref) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  QLabel* position = label(QStringLiteral("\u2026 ") + sourcePosition(ref) + QStringLiteral(" \u2026"), content);
  position->setObjectName(QStringLiteral("storyAssistSourcePosition"));
  position->setMaximumHeight(position->fontMetrics().lineSpacing() * 8 + 2);
  column->addWidget(position);
  // The dialog does not exist yet when its button is made, so the button starts with an empty
  // action and is connected to the dialog once that has been created.
  QPushButton* close = QuorvantaDialog::actionButton(QStringLiteral("Close"), [] {}, false);
  auto* dialog = new QuorvantaDialog(themeOf(m_ref), QStringLiteral("Source reference"), content, std::vector<QWidget*>{close}, 360);
  dialog->setObjectName(QStringLiteral("storyAssistSourceReference"));
  connect(close, &QPushButton::clicked, dialog, &OverlayDialog::closeWithoutResult);
  startUserAction(this, QStringLiteral("showing the source"), showOverlayDialog(this, dialog));
}

// Returns nothing when there is no anchor or the review is closed without accepting; otherwise it
// returns the pages whose insertion finished.
QCoro::Task<std::optional<std::vector<ProposalPage>>> showStoryAssistDialog(QWidget* anchor,
                                                                             std::shared_ptr<state::Ref> ref,
                                                                             StoryAssistAcceptAction onAccept,
                                                                             StoryAssistRerunAction onRerun,
                                                                             LayoutProposal proposal,
                                                                             StorySourceModel source) {
  if (!anchor) co_return std::nullopt;
  auto* dialog = new StoryAssistReviewDialog(std::move(ref), std::move(onAccept), std::move(onRerun), std::move(proposal),
                                             std::move(source));
  // Taken before the dialog is shown, because the dialog may be gone by the time the answer
  // arrives. Sharing the holder keeps the accepted pages alive without it.
  const std::shared_ptr<std::vector<ProposalPage>> accepted = dialog->acceptedHolder();
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return *accepted;
}

}  // namespace qv
