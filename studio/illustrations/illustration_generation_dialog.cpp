/*
 * Lets the user describe a scene, generate candidate illustrations for a project, and approve,
 * vary or reject them. What shows follows from the members: render() redraws the whole dialog from
 * them, with the form while there are no candidates and the grid once there are. Each action takes
 * the busy flag in begin(), awaits its call in settle(), which applies the answer or keeps the
 * error, and then renders again. These steps are static coroutines holding a guarded pointer,
 * because the dialog can go away while a call is pending. show() wraps it all and gives the
 * approved illustration or nothing.
 */
#include "studio/illustrations/illustration_generation_dialog.h"

#include "client/protocol/client.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/illustrations/illustration_candidate_views.h"
#include "studio/illustrations/image_generation_status.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "studio/providers/action_support.h"
#include "studio/providers/illustration_actions.h"
#include "studio/providers/illustration_providers.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <type_traits>

namespace qv {

namespace illustration_generation_dialog {
namespace {

const char* kErrorStyle = "color: #B3261E;";

QLabel* caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("color: #5C5F6E; font-size: 12px; font-weight: 600;"));
  return label;
}

// Serves record types that have `id` and `name`, keeping the order of the records rather than that
// of the selection. A selected id with no record left gets no chip, though it stays in `selected`.
template <class Record>
std::vector<ReferenceChip> chipsOf(const std::vector<Record>& records, const std::vector<Uuid>& selected) {
  std::vector<ReferenceChip> chips;
  for (const Record& r : records) chips.push_back({r.id, r.name, containsId(selected, r.id), {}});
  return chips;
}

}  // namespace
}  // namespace illustration_generation_dialog

using namespace illustration_generation_dialog;

// The base class is initialised first, so `*ref` is read before `ref` is moved into m_ref; the
// body has to use m_ref. The two action buttons get empty handlers here, and their real work is
// connected in the body.
IllustrationGenerationDialog::IllustrationGenerationDialog(state::SharedRef ref, Uuid projectId,
                                                           std::vector<IllustrationAsset> referenceAssets,
                                                           QString initialAspectRatio, IllustrationImages* images,
                                                           QWidget* parent)
    : QuorvantaDialog(*ref, QStringLiteral("Generate illustration"), new QWidget(),
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Close"), [] {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Generate"), [] {})},
                      560, parent),
      m_ref(std::move(ref)),
      m_calls(std::make_unique<CallGroup>()),
      m_projectId(projectId),
      m_referenceAssets(std::move(referenceAssets)),
      m_aspectRatio(std::move(initialAspectRatio)) {
  setObjectName(QStringLiteral("illustrationGenerationDialog"));
  // The buttons are recognised by their label alone, so these texts must match those given to
  // actionButton() above, or the connections below have no button to attach to.
  for (auto* button : findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Close")) m_closeButton = button;
    if (button->text() == QStringLiteral("Generate")) m_generateButton = button;
  }
  connect(m_closeButton, &QPushButton::clicked, this, [this] { closeWithoutResult(); });
  connect(m_generateButton, &QPushButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("generating the illustration"), _generate()); });

  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* hint = new QLabel(QStringLiteral("Describe the scene, then review and approve a candidate."), content());
  hint->setWordWrap(true);
  column->addWidget(hint);
  m_unavailableNote = new QLabel(content());
  m_unavailableNote->setObjectName(QStringLiteral("imageUnavailableNote"));
  m_unavailableNote->setTextFormat(Qt::PlainText);
  m_unavailableNote->setWordWrap(true);
  m_unavailableNote->setStyleSheet(QString::fromLatin1(kErrorStyle));
  m_unavailableNote->hide();
  column->addWidget(m_unavailableNote);
  m_costLabel = new QLabel(content());
  m_costLabel->setObjectName(QStringLiteral("illustrationCost"));
  column->addWidget(m_costLabel);
  // This label sits above the stacked pages, so it can show while the grid is up. m_formError is
  // inside the form and disappears with it.
  m_gridError = new QLabel(content());
  m_gridError->setObjectName(QStringLiteral("illustrationGridError"));
  m_gridError->setTextFormat(Qt::PlainText);
  m_gridError->setWordWrap(true);
  m_gridError->setStyleSheet(QString::fromLatin1(kErrorStyle));
  column->addWidget(m_gridError);

  m_body = new QStackedWidget(content());
  column->addWidget(m_body, 1);

  // The setup form.
  auto* form = new QWidget(m_body);
  auto* fields = new QVBoxLayout(form);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->setSpacing(8);
  auto* promptCaption = caption(QStringLiteral("Scene prompt"), form);
  fields->addWidget(promptCaption);
  m_prompt = new QPlainTextEdit(form);
  m_prompt->setObjectName(QStringLiteral("illustrationPrompt"));
  m_prompt->setAccessibleName(QStringLiteral("Scene prompt"));
  m_prompt->setPlaceholderText(QStringLiteral("A bear cub splashing in a sunlit pond"));
  m_prompt->setTabChangesFocus(true);
  styleTextArea(themeOf(m_ref), m_prompt, 3);
  promptCaption->setBuddy(m_prompt);
  fields->addWidget(m_prompt);
  m_formError = new QLabel(form);
  m_formError->setObjectName(QStringLiteral("illustrationFormError"));
  m_formError->setTextFormat(Qt::PlainText);
  m_formError->setWordWrap(true);
  m_formError->setStyleSheet(QString::fromLatin1(kErrorStyle));
  fields->addWidget(m_formError);
  auto* choices = new QGridLayout();
  choices->setHorizontalSpacing(12);
  choices->addWidget(caption(QStringLiteral("Aspect"), form), 0, 0);
  choices->addWidget(caption(QStringLiteral("Candidates"), form), 0, 1);
  m_aspect = new QComboBox(form);
  m_aspect->setAccessibleName(QStringLiteral("Aspect"));
  m_aspect->addItem(QStringLiteral("Square"), QStringLiteral("square"));
  m_aspect->addItem(QStringLiteral("Portrait"), QStringLiteral("portrait"));
  m_aspect->addItem(QStringLiteral("Landscape"), QStringLiteral("landscape"));
  // findData() gives -1 for a ratio that is not in the list, and the bound turns that into the
  // first entry. For example, "landscape" selects index 2.
  m_aspect->setCurrentIndex(std::max(0, m_aspect->findData(m_aspectRatio)));
  // Only a choice made by the user sends activated(), so the setCurrentIndex() call above does not
  // come through here.
  connect(m_aspect, &QComboBox::activated, this, [this](int index) {
    const QString value = m_aspect->itemData(index).toString();
    if (!value.isEmpty()) m_aspectRatio = value;
  });
  m_countBox = new QComboBox(form);
  m_countBox->setAccessibleName(QStringLiteral("Candidates"));
  for (int n = 1; n <= 4; ++n) m_countBox->addItem(QString::number(n), n);
  connect(m_countBox, &QComboBox::activated, this, [this](int index) {
    const int value = m_countBox->itemData(index).toInt();
    // toInt() gives 0 for an entry without a number, so the check keeps m_count at 1 or more.
    if (value >= 1) m_count = value;
  });
  choices->addWidget(m_aspect, 1, 0);
  choices->addWidget(m_countBox, 1, 1);
  fields->addLayout(choices);
  // The order of these titles is a contract with render(), which pairs m_sections with its lists
  // by index. A new section needs an entry at the same place in both.
  for (const char* title : {"Character sheets", "Style bibles", "Reference images"}) {
    auto* box = new QWidget(form);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 4, 0, 0);
    boxColumn->addWidget(caption(QString::fromLatin1(title), box));
    // Points at the member vector that holds this section's selection. The chip callback keeps the
    // pointer, which stays valid because the vectors live as long as the dialog.
    std::vector<Uuid>* set = QString::fromLatin1(title) == QStringLiteral("Character sheets") ? &m_sheetIds
                             : QString::fromLatin1(title) == QStringLiteral("Style bibles")   ? &m_bibleIds
                                                                                              : &m_referenceIds;
    auto* chips = new ReferenceChipRow(m_ref, images, [this, set](const Uuid& id) {
      toggleInOrder(*set, id);
      render();
    }, box);
    boxColumn->addWidget(chips);
    fields->addWidget(box);
    m_sections.push_back({QString::fromLatin1(title), box, chips});
  }
  fields->addStretch(1);
  // Added first, so the form is page 0 and the grid page 1, the numbers render() and showsForm()
  // rely on.
  m_body->addWidget(form);

  CandidateGrid::Callbacks grid;
  // The callback receives a reference, but _approve() takes its asset by value, as do the other
  // two actions, so a pending call does not depend on the tile that started it.
  grid.onApprove = [this](const IllustrationAsset& a) {
    startUserAction(this, QStringLiteral("approving the illustration"), _approve(a));
  };
  grid.onVariant = [this](const IllustrationAsset& a) {
    startUserAction(this, QStringLiteral("making a variant"), _variant(a));
  };
  grid.onReject = [this](const IllustrationAsset& a) {
    startUserAction(this, QStringLiteral("rejecting the illustration"), _reject(a));
  };
  // Starting over empties the candidates, so the form shows again.
  grid.onStartOver = [this] {
    m_candidates.clear();
    render();
  };
  m_grid = new CandidateGrid(m_ref, images, std::move(grid), m_body);
  m_grid->setMinimumHeight(380);
  m_body->addWidget(m_grid);

  // render() uses the watcher and the widgets, so both must exist before the first call. After
  // that, a change in a watched provider renders again.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { render(); });
  render();
  // Runs beside the dialog without taking the busy flag, so the user can type and choose while the
  // answer is pending.
  startBackground(QStringLiteral("checking whether illustrations can be made"), checkAvailable(this, m_ref));
  // The constructor runs before show() puts the dialog on screen, so focus is set from the event
  // loop instead. The guarded pointer covers a dialog closed before then.
  QTimer::singleShot(0, m_prompt, [prompt = QPointer<QPlainTextEdit>(m_prompt)] {
    if (prompt) prompt->setFocus(Qt::OtherFocusReason);
  });
}

// Destroying the unique_ptr members needs their complete types, which this file includes.
IllustrationGenerationDialog::~IllustrationGenerationDialog() = default;

// Gives null for an unknown title, for a section hidden because its list is empty, and for all
// sections while the grid page is up, since the stacked widget hides the form. isVisibleTo() asks
// about visibility relative to the dialog, so the answer does not depend on the dialog being on
// screen.
ReferenceChipRow* IllustrationGenerationDialog::section(const QString& title) const {
  for (const Section& s : m_sections)
    if (s.title == title) return s.box->isVisibleTo(const_cast<IllustrationGenerationDialog*>(this)) ? s.chips : nullptr;
  return nullptr;
}

bool IllustrationGenerationDialog::showsForm() const { return m_body->currentIndex() == 0; }

// Safe to repeat, as it only copies members into widgets. Code that changes a member shown here
// has to call it afterwards.
void IllustrationGenerationDialog::render() {
  const QString cost = estimatedCostText(m_cost);
  m_costLabel->setText(cost);
  m_costLabel->setVisible(!cost.isEmpty());
  // The candidates alone decide the page. During a first generation the list is still empty, so
  // the form stays up with its button in the generating look; during a variant the list is kept,
  // so the grid stays and shows its ring.
  const bool review = !m_candidates.empty();
  m_body->setCurrentIndex(review ? 1 : 0);
  m_formError->setText(m_error.value_or(QString()));
  m_formError->setVisible(m_error.has_value());
  // While the candidates are shown their own errors appear above them, not only once the form returns.
  m_gridError->setText(m_error.value_or(QString()));
  m_gridError->setVisible(review && m_error.has_value());
  // Passes a copy of the list. When only m_busy has changed, the grid finds the same candidates
  // and keeps its tiles.
  m_grid->setContent(m_candidates, m_busy);

  // A list shows once it has loaded and holds something; a loaded list stays while it reloads.
  const auto& sheets = m_watcher->watch(characterSheetsProvider(m_projectId));
  const auto& bibles = m_watcher->watch(styleBiblesProvider(m_projectId));
  const std::vector<CharacterSheet> noSheets;
  const std::vector<StyleBible> noBibles;
  const std::vector<CharacterSheet>& sheetList = sheets.value ? *sheets.value : noSheets;
  const std::vector<StyleBible>& bibleList = bibles.value ? *bibles.value : noBibles;
  // Built by hand because an illustration is labelled by its file name, where chipsOf() reads
  // `name`.
  std::vector<ReferenceChip> references;
  for (const IllustrationAsset& a : m_referenceAssets)
    references.push_back({a.id, a.originalFileName, containsId(m_referenceIds, a.id), {}});
  const std::vector<ReferenceChip> lists[] = {chipsOf(sheetList, m_sheetIds), chipsOf(bibleList, m_bibleIds),
                                              references};
  for (std::size_t i = 0; i < m_sections.size(); ++i) {
    // Hides the whole box, caption included. With two character sheets and no style bibles, the
    // first box shows and the second does not.
    m_sections[i].box->setVisible(!lists[i].empty());
    m_sections[i].chips->setChips(lists[i]);
  }

  m_unavailableNote->setText(m_unavailable.value_or(QString()));
  m_unavailableNote->setVisible(m_unavailable.has_value() && !review);
  // Close is disabled for as long as a call holds the busy flag, so each path that sets the flag
  // must also clear it.
  m_closeButton->setEnabled(!m_busy);
  m_generateButton->setVisible(!review);
  setGeneratingLook(m_generateButton, m_busy, QStringLiteral("Generate"), !m_unavailable);
}

// `self` and `ref` are parameters of a static coroutine, so they live in its frame and not in the
// dialog. An empty answer means there is no refusal; a text becomes the note above the form.
QCoro::Task<void> IllustrationGenerationDialog::checkAvailable(QPointer<IllustrationGenerationDialog> self,
                                                              state::SharedRef ref) {
  // The dialog names no platform: its pictures come from the server's own image model.
  QCoro::Task<std::optional<QString>> asked = imageGenerationRefusal(actions::clientOf(*ref), std::nullopt);
  std::optional<QString> refusal = co_await std::move(asked);
  // The dialog may have closed during the wait, so this check has to come before `self` is used.
  if (!open(self)) co_return;
  self->m_unavailable = std::move(refusal);
  self->render();
}

// The four members are not coroutines themselves: they pass the dialog on as a guarded pointer
// with a copy of m_ref, so no coroutine frame holds a bare `this` across a wait.
QCoro::Task<void> IllustrationGenerationDialog::_generate() { return generateRun(this, m_ref); }
QCoro::Task<void> IllustrationGenerationDialog::_variant(IllustrationAsset asset) {
  return variantRun(this, m_ref, std::move(asset));
}
QCoro::Task<void> IllustrationGenerationDialog::_approve(IllustrationAsset asset) {
  return approveRun(this, m_ref, std::move(asset));
}
QCoro::Task<void> IllustrationGenerationDialog::_reject(IllustrationAsset asset) {
  return rejectRun(this, m_ref, std::move(asset));
}

// Claims the dialog for one call, clears the last error and shows the busy look. It returns false
// when the dialog is gone or another call holds it, and the caller must then stop. After true, the
// caller must go on to settle(), which releases the flag; without that Close would stay disabled.
bool IllustrationGenerationDialog::begin(const QPointer<IllustrationGenerationDialog>& self) {
  if (!open(self) || self->m_busy) return false;
  self->m_busy = true;
  self->m_error.reset();
  self->render();
  return true;
}

// The second half of each action begun with begin(). `apply` is a plain function pointer, so it
// cannot capture the dialog; it gets the dialog and `subject` as arguments once the dialog is
// known to be open. An exception from the call or from `apply` becomes the error text, and a
// failed call leaves the candidates as they were.
template <class T, class Apply>
QCoro::Task<void> IllustrationGenerationDialog::settle(QPointer<IllustrationGenerationDialog> self, Uuid subject,
                                                       QCoro::Task<T> call, Apply* apply) {
  try {
    // A call without an answer needs its own branch, since there is no void variable to hold or
    // pass on.
    if constexpr (std::is_void_v<T>) {
      co_await std::move(call);
      if (!open(self)) co_return;
      apply(*self, subject);
    } else {
      T answer = co_await std::move(call);
      if (!open(self)) co_return;
      apply(*self, subject, std::move(answer));
    }
  } catch (...) {
    // With the dialog gone there is nowhere to show the error, so it is dropped.
    if (!open(self)) co_return;
    self->m_error = describeException(std::current_exception());
  }
  // Checked again because `apply` may itself have closed the dialog, as approving does.
  if (!open(self)) co_return;
  self->m_busy = false;
  self->render();
}

// Checks the prompt before taking the busy flag, so an empty one only puts an error in the form.
// The text is trimmed first: three spaces count as empty.
QCoro::Task<void> IllustrationGenerationDialog::generateRun(QPointer<IllustrationGenerationDialog> self,
                                                            state::SharedRef ref) {
  if (!open(self) || self->m_busy) co_return;
  const QString prompt = self->m_prompt->toPlainText().trimmed();
  if (prompt.isEmpty()) {
    self->m_error = QStringLiteral("Describe the scene first.");
    self->render();
    co_return;
  }
  // Comes before begin(), whose render() then already shows the form. If the call fails, the form
  // is up with the error and the prompt is still in its field.
  self->m_candidates.clear();
  if (!begin(self)) co_return;
  // The lambda runs at once and ends the scope on return, so the scope covers starting the call
  // and does not stretch over the co_await below.
  QCoro::Task<IllustrationGenerationResult> generated = [&] {
    Client::CallScope scope(*ref->read(serverClientProvider), *self->m_calls);
    return IllustrationGenerationActions::generate(ref, self->m_projectId, prompt, self->m_aspectRatio, self->m_count,
                                                   self->m_sheetIds, self->m_bibleIds, self->m_referenceIds);
  }();
  // The project id only fills the `subject` parameter, which this function ignores. Candidates and
  // cost are set together, and the render() at the end of settle() then moves to the grid if any
  // came back.
  co_await settle(self, self->m_projectId, std::move(generated),
                  +[](IllustrationGenerationDialog& d, const Uuid&, IllustrationGenerationResult result) {
                    d.m_candidates = std::move(result.assets);
                    d.m_cost = result.totalCostEstimateUsd;
                  });
}

QCoro::Task<void> IllustrationGenerationDialog::variantRun(QPointer<IllustrationGenerationDialog> self,
                                                           state::SharedRef ref, IllustrationAsset asset) {
  if (!begin(self)) co_return;
  // The whole list is replaced; the cost line stays as it was.
  QCoro::Task<IllustrationGenerationResult> varied = [&] {
    Client::CallScope scope(*ref->read(serverClientProvider), *self->m_calls);
    return IllustrationGenerationActions::variant(ref, asset.id, self->m_projectId);
  }();
  // With four candidates shown and one in the answer, only that one remains. Until the answer
  // comes the old list is kept, so after a failure the four tiles return with the error above
  // them.
  co_await settle(self, asset.id, std::move(varied),
                  +[](IllustrationGenerationDialog& d, const Uuid&, IllustrationGenerationResult result) {
                    d.m_candidates = std::move(result.assets);
                  });
}

// Approving and rejecting also hold the dialog busy, so a second click cannot approve another
// candidate while the first approval is on its way.
QCoro::Task<void> IllustrationGenerationDialog::approveRun(QPointer<IllustrationGenerationDialog> self,
                                                           state::SharedRef ref, IllustrationAsset asset) {
  if (!begin(self)) co_return;
  co_await settle(self, asset.id, IllustrationGenerationActions::approveAsset(ref, asset.id, self->m_projectId),
                  +[](IllustrationGenerationDialog& d, const Uuid&, IllustrationAsset approved) {
                    // Set before closing, because the handler in show() reads result() when the
                    // dialog reports that it has finished.
                    d.m_result = std::move(approved);
                    d.closeWith(QVariant(true));
                  });
}

QCoro::Task<void> IllustrationGenerationDialog::rejectRun(QPointer<IllustrationGenerationDialog> self,
                                                          state::SharedRef ref, IllustrationAsset asset) {
  if (!begin(self)) co_return;
  co_await settle(self, asset.id, IllustrationGenerationActions::rejectAsset(ref, asset.id, self->m_projectId),
                  +[](IllustrationGenerationDialog& d, const Uuid& rejected) {
                    // The id arrives as `subject`, since the function cannot capture it. Rejecting
                    // one of two candidates leaves the other in the grid; rejecting the last
                    // empties the list, and the next render() goes back to the form.
                    std::erase_if(d.m_candidates, [&](const IllustrationAsset& c) { return c.id == rejected; });
                  });
}

// Gives the approved illustration, or nothing when the dialog ends without a result.
QCoro::Task<std::optional<IllustrationAsset>> IllustrationGenerationDialog::show(
    QWidget* anchor, state::SharedRef ref, Uuid projectId, std::vector<IllustrationAsset> referenceAssets,
    QString initialAspectRatio, IllustrationImages* images) {
  auto* dialog = new IllustrationGenerationDialog(std::move(ref), projectId, std::move(referenceAssets),
                                                  std::move(initialAspectRatio), images);
  const QPointer<IllustrationGenerationDialog> guard(dialog);
  // Shared between this coroutine and the handler, so the answer can be read after the wait even
  // if the dialog no longer exists by then.
  auto outcome = std::make_shared<std::optional<IllustrationAsset>>();
  // Connected before the dialog is shown, so the end cannot be missed. An empty `result` leaves
  // the outcome empty, which is how closing without approval is told apart.
  connect(dialog, &OverlayDialog::finished, dialog, [guard, outcome](std::optional<QVariant> result) {
    if (result && guard) *outcome = guard->result();
  });
  co_await showOverlayDialog(anchor, dialog);
  co_return *outcome;
}

}  // namespace qv
