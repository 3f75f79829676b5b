/*
 * Lists the spelling issues of the scene open in the editor as cards, under a switch for the
 * editor's underlines. The panel follows a chain from the editor ref to the editor's state and on
 * to its active checker, and moves its connections whenever a link changes. Checker changes are
 * gathered into one rebuild per turn of the event loop, which reuses the cards by position. Each
 * card fetches its own suggestions and only emits requests; the panel carries them out through the
 * checker or the spell check service.
 */
#include "studio/manuscript/spellcheck_panel.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/flow_layout.h"
#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/spell_underlines_notifier.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/scene_spell_checker.h"
#include "studio/services/spell_check_providers.h"
#include "studio/services/spell_check_service.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace spellcheck_panel {
namespace {

const QColor kGreen = QColor::fromRgba(0xFF5C8A64);
const QColor kRed = QColor::fromRgba(0xFFE05252);

QPushButton* smallButton(const Theme& theme, const QString& label) {
  auto* button = new QPushButton(label);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                       " padding: 1px 8px; font-size: small; }")
                            .arg(cssColor(theme.mist), cssColor(QColor(Qt::white), 0.05),
                                 cssColor(QColor(Qt::white), 0.10)));
  return button;
}

// The row above the list: a tap anywhere on it flips the switch.
class UnderlinesRow : public QWidget {
 public:
  explicit UnderlinesRow(std::function<void()> onTap) : m_onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // QWidget ignores a press by default, and the widget that accepts the press is the one that gets
  // the release. Without this the row would not see the release below.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && m_onTap) m_onTap();
  }

 private:
  std::function<void()> m_onTap;
};

}  // namespace
}  // namespace spellcheck_panel

// ---- panel ----

SpellcheckPanel::SpellcheckPanel(state::Ref& ref, std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_editorRef(std::move(editorRef)) {
  setObjectName(QStringLiteral("spellcheckPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 12, 12, 12);
  outer->setSpacing(8);

  // Shared by the row and the box, which each capture a copy because this local is gone when they
  // are clicked.
  auto setEnabled = [this](bool value) {
    try {
      m_ref->notifier(spellUnderlinesProvider).setEnabled(value);
    } catch (...) {
      // The switch is set; only storing it failed, and the next change stores it again.
    }
  };
  // Flips the stored setting, read at the moment of the tap, and not the box's own state. The box
  // follows through the watcher.
  m_row = new spellcheck_panel::UnderlinesRow([this, setEnabled] { setEnabled(!m_ref->read(spellUnderlinesProvider)); });
  m_row->setObjectName(QStringLiteral("spellUnderlinesRow"));
  auto* row = new QHBoxLayout(m_row);
  row->setContentsMargins(0, 0, 0, 0);
  m_box = new QCheckBox;
  m_box->setObjectName(QStringLiteral("spellUnderlinesBox"));
  // clicked is emitted for the user's clicks but not for setChecked, so the watcher can update the
  // box without the value being written back.
  connect(m_box, &QCheckBox::clicked, this, [setEnabled](bool checked) { setEnabled(checked); });
  row->addWidget(m_box);
  row->addWidget(plainLabel(QStringLiteral("Show underlines in editor"), nullptr), 1);
  outer->addWidget(m_row);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(QColor(Qt::white), 0.08)));
  outer->addWidget(divider);

  auto* body = new QWidget;
  m_body = new QVBoxLayout(body);
  m_body->setContentsMargins(0, 0, 0, 0);
  m_clean = new QLabel;
  m_clean->setObjectName(QStringLiteral("spellcheckClean"));
  static_cast<QLabel*>(m_clean)->setPixmap(
      materialIcon(QStringLiteral("spellcheck"), spellcheck_panel::kGreen, 36, IconStyle::round).pixmap(36, 36));
  static_cast<QLabel*>(m_clean)->setAlignment(Qt::AlignCenter);
  // This stretch and the one after the message centre the tick and the text while the list is
  // hidden.
  m_body->addStretch(1);
  m_body->addWidget(m_clean);
  m_message = plainLabel(QString(), nullptr, QStringLiteral("spellcheckMessage"));
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setWordWrap(true);
  m_body->addWidget(m_message);
  m_body->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  m_listHost = new QWidget;
  m_list = new QVBoxLayout(m_listHost);
  m_list->setContentsMargins(0, 0, 0, 0);
  m_list->setSpacing(8);
  // Takes up the spare height below the cards. Cards are inserted at their own index, which keeps
  // this stretch last.
  m_list->addStretch(1);
  scroll->setWidget(m_listHost);
  m_scroll = scroll;
  // With the list visible, its weight of 100 against the two stretches of 1 gives it about 98% of
  // the spare height.
  m_body->addWidget(scroll, 100);
  outer->addWidget(body, 1);

  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] {
    m_box->setChecked(m_watcher->watch(spellUnderlinesProvider));
  });
  // Read through the watcher and not through m_ref, so that later changes of the setting reach the
  // callback above.
  m_box->setChecked(m_watcher->watch(spellUnderlinesProvider));
  // No checker is attached at this point, so the panel starts with the message that asks for an
  // open scene.
  rebuild();
  // Attaches once the panel has been shown for a frame.
  QTimer::singleShot(0, this, [this] { _attachNotifier(); });
}

SpellcheckPanel::~SpellcheckPanel() {
  // Both handlers capture the panel. Cutting the connections here keeps them from running while
  // the members are being destroyed, as the base class would drop them only afterwards.
  QObject::disconnect(m_sourceConnection);
  QObject::disconnect(m_checkerConnection);
}

// The panel goes on listening to the former source until the timer fires. The timer is bound to
// the panel, so nothing runs if the panel is gone by then.
void SpellcheckPanel::setEditorRef(std::shared_ptr<const DocumentEditorRef> editorRef) {
  m_editorRef = std::move(editorRef);
  QTimer::singleShot(0, this, [this] { _attachNotifier(); });
}

// Resolves the ref anew on each call. The connection moves only when the state object differs, so
// repeated calls do not add handlers.
void SpellcheckPanel::_attachNotifier() {
  DocumentEditorState* source = m_editorRef ? m_editorRef->currentState() : nullptr;
  if (source != m_checkerSource) {
    QObject::disconnect(m_sourceConnection);
    m_checkerSource = source;
    if (source)
      m_sourceConnection =
          connect(source, &DocumentEditorState::activeSpellCheckerChanged, this, [this] { _onCheckerChanged(); });
  }
  // The signal reports later changes only, so the checker that is active now has to be picked up
  // by hand.
  _onCheckerChanged();
}

// No source means no checker. The same checker as before ends here, without a rebuild; any other
// result, null included, moves the connection and redraws the list.
void SpellcheckPanel::_onCheckerChanged() {
  SceneSpellChecker* checker = m_checkerSource ? m_checkerSource->activeSpellChecker() : nullptr;
  if (checker == m_checker) return;
  QObject::disconnect(m_checkerConnection);
  m_checker = checker;
  if (checker) m_checkerConnection = connect(checker, &SceneSpellChecker::changed, this, [this] { _afterFrame(); });
  _afterFrame();
}

// Joins bursts: three change signals before the timer fires lead to one rebuild.
void SpellcheckPanel::_afterFrame() {
  if (m_rebuildQueued) return;
  m_rebuildQueued = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so a change that arrives during it queues another one and is not
    // lost.
    m_rebuildQueued = false;
    rebuild();
  });
}

// There are three states: no checker shows a message, a checker without issues shows the tick and
// a message, and issues show the list. The message is empty only in the last state, which is why
// it also decides whether the list is visible.
void SpellcheckPanel::rebuild() {
  SceneSpellChecker* checker = m_checker;
  const std::vector<SpellingIssue> issues = checker ? checker->issues() : std::vector<SpellingIssue>{};
  QString message;
  if (!checker) {
    message = QStringLiteral("Open a scene to check spelling.");
  } else if (issues.empty()) {
    message = QStringLiteral("No spelling errors found.");
  }
  m_message->setText(message);
  m_message->setVisible(!message.isEmpty());
  m_clean->setVisible(checker && issues.empty());
  m_scroll->setVisible(message.isEmpty());

  // Cards are matched to issues by position: a card keeps its suggestions while its word stays.
  while (m_cards.size() > issues.size()) {
    // Surplus cards leave from the end: with five cards and three issues, the last two go.
    m_cards.back()->deleteLater();
    m_cards.pop_back();
  }
  for (std::size_t i = 0; i < issues.size(); ++i) {
    // After the trimming above there are at most as many cards as issues, so i either names an
    // existing card or is exactly the next one to make.
    if (i == m_cards.size()) {
      auto* card = new SpellErrorCard(*m_ref);
      connect(card, &SpellErrorCard::fixRequested, this, &SpellcheckPanel::_fix);
      connect(card, &SpellErrorCard::ignoreRequested, this, &SpellcheckPanel::_ignore);
      connect(card, &SpellErrorCard::learnRequested, this, &SpellcheckPanel::_learn);
      // The layout index equals the index in m_cards, so both keep the order of the issues.
      m_list->insertWidget(int(i), card);
      m_cards.push_back(card);
    }
    // Issues exist only with a checker, so the pointer is set here. If "teh" and "recieve" are
    // listed and the first is fixed, card 0 is given "recieve" and fetches again, while card 1 has
    // been removed.
    m_cards[i]->setIssue(checker->wordFor(issues[i]).value_or(QString()), issues[i]);
  }
}

// isHidden reflects the setVisible call in rebuild. isVisible would also be false whenever the
// panel itself is not on screen.
QString SpellcheckPanel::bodyMessage() const { return m_message->isHidden() ? QString() : m_message->text(); }

void SpellcheckPanel::_fix(const SpellingIssue& issue, const QString& word, const QString& replacement) {
  // The checker replaces the range only while it still holds the card's word; otherwise it checks
  // again, and the list that follows shows where the word is now.
  if (m_checker) m_checker->applyCorrection(issue, replacement, word);
}

void SpellcheckPanel::_ignore(const QString& word) {
  startUserAction(this, QStringLiteral("ignoring a word"), _remember(this, word, false));
}

void SpellcheckPanel::_learn(const QString& word) {
  startUserAction(this, QStringLiteral("learning a word"), _remember(this, word, true));
}

// The word is taken by value and the panel through a QPointer, because both must hold across the
// wait, during which the panel may be deleted.
QCoro::Task<void> SpellcheckPanel::_remember(QPointer<SpellcheckPanel> self, QString word, bool learn) {
  if (!self) co_return;
  std::shared_ptr<SpellCheckService> service = self->m_ref->read(spellCheckServiceProvider);
  if (!service) co_return;
  if (learn) {
    co_await service->learnWord(word);
  } else {
    co_await service->ignoreWord(word);
  }
  // Tested again after the wait. The checker attached now is the one that rechecks, even if the
  // user has moved to another scene meanwhile, so that its issues take the remembered word into
  // account.
  if (self && self->m_checker) self->m_checker->forceRecheck();
}

// ---- card ----

SpellErrorCard::SpellErrorCard(state::Ref& ref, QWidget* parent) : QFrame(parent), m_ref(ref.shared_from_this()) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("spellErrorCard"));
  _cardDecoration(themeOf(m_ref), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  auto* top = new QHBoxLayout;
  m_wordLabel = plainLabel(QString(), nullptr, QStringLiteral("spellErrorWord"));
  m_wordLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(cssColor(spellcheck_panel::kRed)));
  top->addWidget(m_wordLabel, 1);
  m_ignore = spellcheck_panel::smallButton(theme, QStringLiteral("Ignore"));
  m_learn = spellcheck_panel::smallButton(theme, QStringLiteral("Learn"));
  // The word is read at the click, since a card is reused for other words after it is built.
  connect(m_ignore, &QPushButton::clicked, this, [this] { emit ignoreRequested(m_word); });
  connect(m_learn, &QPushButton::clicked, this, [this] { emit learnRequested(m_word); });
  top->addWidget(m_ignore);
  top->addWidget(m_learn);
  column->addLayout(top);
  m_none = plainLabel(QStringLiteral("No suggestions"), nullptr, QStringLiteral("spellNoSuggestions"));
  m_none->setStyleSheet(QStringLiteral("color: %1; font-size: small;").arg(cssColor(theme.mist, 0.6)));
  column->addWidget(m_none);
  m_chips = new QWidget;
  // The layout installs itself on the widget passed as its parent; showSuggestions and the readers
  // below get it back through m_chips->layout().
  new FlowLayout(m_chips, 6);
  column->addWidget(m_chips);
  m_chips->hide();
}

// The issue is replaced every time, as the range may move while the word stays the same.
// Suggestions are fetched again only for a different word. m_fetched covers the first call, where
// an empty word would otherwise equal the initial m_word and end here.
void SpellErrorCard::setIssue(const QString& word, const SpellingIssue& issue) {
  m_issue = issue;
  if (m_fetched && word == m_word) return;
  m_word = word;
  m_wordLabel->setText(word);
  m_fetched = true;
  // Removes the chips of the former word at once, so that none of them can be clicked for the new
  // one while its suggestions are on their way.
  showSuggestions({});
  startBackground(QStringLiteral("finding spelling suggestions"), _fetch(this, word, ++m_generation));
}

// Each call carries the number setIssue gave it, by which a late answer is recognised.
QCoro::Task<void> SpellErrorCard::_fetch(QPointer<SpellErrorCard> self, QString word, std::uint64_t generation) {
  if (!self) co_return;
  std::shared_ptr<SpellCheckService> service = self->m_ref->read(spellCheckServiceProvider);
  if (!service) co_return;
  const QStringList list = co_await service->suggestions(word);
  // If the card moves from request 4 to request 5 during the wait, the answer to 4 no longer
  // matches and is dropped, whichever of the two arrives first.
  if (!self || self->m_generation != generation) co_return;
  self->showSuggestions(list);
}

void SpellErrorCard::showSuggestions(const QStringList& list) {
  QLayout* flow = m_chips->layout();
  // takeAt only detaches the item, so the item and its chip are deleted separately. The detached
  // chips are no longer found by suggestions or chip, even before their deletion is carried out.
  while (QLayoutItem* item = flow->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const QString& suggestion : list) {
    auto* chip = new QPushButton(suggestion);
    chip->setObjectName(QStringLiteral("spellSuggestion"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                       " padding: 2px 10px; }")
                            .arg(cssColor(spellcheck_panel::kGreen), cssColor(spellcheck_panel::kGreen, 0.12),
                                 cssColor(spellcheck_panel::kGreen, 0.5)));
    // The suggestion belongs to the chip, but the issue and word are read at the click, so the fix
    // uses the latest range given to the card.
    connect(chip, &QPushButton::clicked, this, [this, suggestion] { emit fixRequested(m_issue, m_word, suggestion); });
    flow->addWidget(chip);
  }
  // Exactly one of the two is shown, depending on whether the list is empty.
  m_none->setVisible(list.isEmpty());
  m_chips->setVisible(!list.isEmpty());
}

QStringList SpellErrorCard::suggestions() const {
  QStringList out;
  QLayout* flow = m_chips->layout();
  for (int i = 0; i < flow->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(flow->itemAt(i)->widget())) out << b->text();
  return out;
}

// Asks whether the label was hidden explicitly, so the answer holds even while the card is not on
// screen.
bool SpellErrorCard::showsNoSuggestions() const { return !m_none->isHidden(); }

// Gives the first chip whose text equals the suggestion exactly, case included, or nullptr when
// there is none.
QPushButton* SpellErrorCard::chip(const QString& suggestion) const {
  QLayout* flow = m_chips->layout();
  for (int i = 0; i < flow->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(flow->itemAt(i)->widget()); b && b->text() == suggestion) return b;
  return nullptr;
}

}  // namespace qv
