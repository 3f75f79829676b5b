/*
 * Drives a dialog that collects a scene description per page, asks the server for pictures and
 * lets the author approve or reject them. State sits in the dialog's members, mostly keyed by the
 * page id as text; actions change it and then call render(), which pushes it down to the rows, the
 * labels and the shared references. A generated picture becomes a page's candidate, and approval
 * moves it to the approved list, which closing through Done hands to the caller of show(). The
 * work runs in coroutines that hold a guarded pointer to the dialog and check it again after
 * awaiting, because the dialog may close while the server is still answering.
 */
#include "studio/illustrations/batch_illustration_dialog.h"

#include "client/protocol/client.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/illustrations/illustration_candidate_views.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "studio/illustrations/image_generation_status.h"
#include "studio/providers/action_support.h"
#include "studio/providers/illustration_actions.h"
#include "studio/providers/illustration_providers.h"
#include "studio/providers/server_client_provider.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

namespace qv {

// The shared references ----------------------------------------------------------------------------

SharedReferencesSelector::SharedReferencesSelector(state::ProviderWatcher& watcher, Uuid projectId,
                                                   std::vector<IllustrationAsset> referenceAssets, Selection selection,
                                                   IllustrationImages* images, std::function<void()> onToggled,
                                                   QWidget* parent)
    : QWidget(parent),
      m_watcher(watcher),
      m_projectId(projectId),
      m_referenceAssets(std::move(referenceAssets)),
      m_selection(selection),
      m_onToggled(std::move(onToggled)) {
  setObjectName(QStringLiteral("sharedReferencesSelector"));
  // Assets past the limit are cut from the end of the list, so they get no chip and can't be
  // picked here.
  if (m_referenceAssets.size() > kMaxReferenceImages) m_referenceAssets.resize(kMaxReferenceImages);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // A sheet's or a bible's id decides which list a chip of the one row toggles.
  m_guides = new ReferenceChipRow(m_watcher.ref().shared_from_this(), images, [this](const Uuid& id) {
    // The sheets are read at the moment of the click, so the choice of list follows what is loaded
    // then and not what was loaded when the row was built.
    const auto& sheets = m_watcher.ref().read(characterSheetsProvider(m_projectId));
    const bool sheet = sheets.value && std::any_of(sheets.value->begin(), sheets.value->end(),
                                                   [&](const CharacterSheet& s) { return s.id == id; });
    // The selection holds pointers to the owner's id lists, so the toggle changes those lists
    // directly and there is nothing to copy back.
    toggleInOrder(sheet ? *m_selection.sheets : *m_selection.bibles, id);
    // The chips get their selected flag in render(), so the owner has to be told to redraw after
    // the ids have changed.
    if (m_onToggled) m_onToggled();
  }, this);
  column->addWidget(m_guides);
  m_images = new ReferenceChipRow(m_watcher.ref().shared_from_this(), images, [this](const Uuid& id) {
    toggleInOrder(*m_selection.references, id);
    if (m_onToggled) m_onToggled();
  }, this);
  column->addWidget(m_images);
}

// Uses watch() where the click handler uses read(): the lists shown here have to be followed, so
// that a sheet or bible arriving later brings a new render through the owner's watcher.
void SharedReferencesSelector::render() {
  const auto& sheets = m_watcher.watch(characterSheetsProvider(m_projectId));
  const auto& bibles = m_watcher.watch(styleBiblesProvider(m_projectId));
  std::vector<ReferenceChip> guides;
  // A list not loaded yet counts as empty.
  if (sheets.value)
    for (const CharacterSheet& s : *sheets.value) guides.push_back({s.id, s.name, containsId(*m_selection.sheets, s.id), {}});
  if (bibles.value)
    for (const StyleBible& b : *bibles.value) guides.push_back({b.id, b.name, containsId(*m_selection.bibles, b.id), {}});
  m_guides->setChips(guides);
  // A row without chips is hidden as a whole, so it takes no space in the column.
  m_guides->setVisible(!guides.empty());
  std::vector<ReferenceChip> pictures;
  for (const IllustrationAsset& a : m_referenceAssets)
    pictures.push_back({a.id, a.originalFileName, containsId(*m_selection.references, a.id), a.storagePath});
  m_images->setChips(pictures);
  m_images->setVisible(!pictures.empty());
}

// The dialog --------------------------------------------------------------------------------------

BatchIllustrationDialog::BatchIllustrationDialog(state::SharedRef ref, Uuid projectId,
                                                 std::vector<BatchIllustrationPage> pages,
                                                 std::vector<IllustrationAsset> referenceAssets,
                                                 IllustrationImages* images, QWidget* parent)
    : QuorvantaDialog(*ref, QStringLiteral("Generate all page illustrations"), new QWidget(),
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Done"), [] {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Generate all"), [] {})},
                      640, parent),
      m_ref(std::move(ref)),
      m_calls(std::make_unique<CallGroup>()),
      m_projectId(projectId),
      m_pages(std::move(pages)) {
  setObjectName(QStringLiteral("batchIllustrationDialog"));
  // Gives every page an empty description up front. canGenerateAll() looks descriptions up with
  // at(), which throws for a missing key.
  for (const BatchIllustrationPage& page : m_pages) m_descriptions[page.pageId.toString()] = QString();
  // The two buttons are created inside the call to the base constructor, so they are found again
  // by their text. The texts must match those given there, and the search has to come before the
  // page rows add widgets of their own.
  for (auto* button : findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Done")) m_done = button;
    if (button->text() == QStringLiteral("Generate all")) m_generateAll = button;
  }
  // The real handlers are connected here because they use members that don't exist yet while the
  // base class is being constructed.
  connect(m_done, &QPushButton::clicked, this, [this] { _close(); });
  connect(m_generateAll, &QPushButton::clicked, this,
          [this] { startUserAction(this, QStringLiteral("generating the illustrations"), _generateAll()); });

  // Has to exist before the selector below, which keeps a reference to it and registers its
  // providers through it.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { render(); });
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* hint = new QLabel(QStringLiteral("Describe each scene, then generate and approve art per page."), content());
  hint->setWordWrap(true);
  column->addWidget(hint);
  m_unavailableNote = new QLabel(content());
  m_unavailableNote->setObjectName(QStringLiteral("imageUnavailableNote"));
  m_unavailableNote->setTextFormat(Qt::PlainText);
  m_unavailableNote->setWordWrap(true);
  m_unavailableNote->setStyleSheet(QStringLiteral("color: #B3261E;"));
  m_unavailableNote->hide();
  column->addWidget(m_unavailableNote);
  m_costLabel = new QLabel(content());
  m_costLabel->setObjectName(QStringLiteral("batchCost"));
  column->addWidget(m_costLabel);
  m_errorLabel = new QLabel(content());
  m_errorLabel->setObjectName(QStringLiteral("batchError"));
  m_errorLabel->setTextFormat(Qt::PlainText);
  m_errorLabel->setWordWrap(true);
  m_errorLabel->setStyleSheet(QStringLiteral("color: #B3261E;"));
  column->addWidget(m_errorLabel);
  // Passes the addresses of the dialog's own id lists. generatePageRun() sends the same lists, so
  // a toggle counts for the next page generated, even in the middle of a batch.
  m_selector = new SharedReferencesSelector(*m_watcher, m_projectId, std::move(referenceAssets),
                                            {&m_sheetIds, &m_bibleIds, &m_referenceIds}, images,
                                            [this] { render(); }, content());
  column->addWidget(m_selector);
  for (const BatchIllustrationPage& page : m_pages) {
    PageRow::Callbacks callbacks;
    const QString key = page.pageId.toString();
    // An edit only redraws, so that "Generate all" follows the texts.
    callbacks.onChanged = [this, key](const QString& text) {
      m_descriptions[key] = text;
      render();
    };
    // The page is captured by value, as the callback outlives the loop variable.
    callbacks.onGenerate = [this, page] {
      startUserAction(this, QStringLiteral("generating the illustration"), _generatePage(page));
    };
    callbacks.onApprove = [this, page] {
      startUserAction(this, QStringLiteral("approving the illustration"), _approve(page));
    };
    callbacks.onReject = [this, page] {
      startUserAction(this, QStringLiteral("rejecting the illustration"), _reject(page));
    };
    auto* row = new PageRow(m_ref, page, images, std::move(callbacks), content());
    column->addWidget(row);
    m_rows.push_back(row);
  }
  column->addStretch(1);
  // The first render comes after all labels, the selector and the rows are built, since it
  // dereferences them.
  render();
  // Runs in the background: until the answer arrives m_unavailable is empty and does not hold
  // "Generate all" back.
  startBackground(QStringLiteral("checking whether illustrations can be made"), checkAvailable(this, m_ref));
}

BatchIllustrationDialog::~BatchIllustrationDialog() = default;

// Works on its own copies of the guarded pointer and the ref, which live in the coroutine's frame,
// so it can finish its await after the dialog has gone.
QCoro::Task<void> BatchIllustrationDialog::checkAvailable(QPointer<BatchIllustrationDialog> self, state::SharedRef ref) {
  // The dialog names no platform: its pictures come from the server's own image model.
  QCoro::Task<std::optional<QString>> asked = imageGenerationRefusal(actions::clientOf(*ref), std::nullopt);
  std::optional<QString> refusal = co_await std::move(asked);
  if (!open(self)) co_return;
  // No value means pictures can be made; a text is shown as the note and disables "Generate all".
  self->m_unavailable = std::move(refusal);
  self->render();
}

PageRow* BatchIllustrationDialog::row(const Uuid& pageId) const {
  for (PageRow* r : m_rows)
    if (r->page().pageId == pageId) return r;
  return nullptr;
}

std::optional<IllustrationAsset> BatchIllustrationDialog::candidateOf(const Uuid& pageId) const {
  const auto it = m_candidates.find(pageId.toString());
  if (it == m_candidates.end()) return std::nullopt;
  return it->second;
}

// A page is pending while it has no candidate, approval or rejection. An error alone does not
// settle it, so a failed page is tried again by the next "Generate all". Of five pages with one
// candidate, one approval and one rejection, two are pending.
bool BatchIllustrationDialog::pending(const QString& key) const {
  const bool approved = std::any_of(m_approved.begin(), m_approved.end(),
                                    [&](const auto& entry) { return entry.first.toString() == key; });
  return !m_candidates.contains(key) && !approved && !m_rejected.contains(key);
}

std::vector<BatchIllustrationPage> BatchIllustrationDialog::_pendingPages() const {
  std::vector<BatchIllustrationPage> out;
  for (const BatchIllustrationPage& page : m_pages)
    if (pending(page.pageId.toString())) out.push_back(page);
  return out;
}

// Needs at least one pending page whose description is more than blanks. If page A has a
// candidate, page B holds two spaces and page C is empty, the answer is false; typing a word for C
// makes it true.
bool BatchIllustrationDialog::canGenerateAll() const {
  if (m_running || m_unavailable) return false;
  for (const BatchIllustrationPage& page : _pendingPages())
    if (!m_descriptions.at(page.pageId.toString()).trimmed().isEmpty()) return true;
  return false;
}

// Redraws everything from the members and keeps no state of its own, so callers change the members
// first and call this afterwards.
void BatchIllustrationDialog::render() {
  const QString cost = estimatedCostText(m_cost);
  m_costLabel->setText(cost);
  m_costLabel->setVisible(!cost.isEmpty());
  m_errorLabel->setText(m_error.value_or(QString()));
  m_errorLabel->setVisible(m_error.has_value());
  m_unavailableNote->setText(m_unavailable.value_or(QString()));
  m_unavailableNote->setVisible(m_unavailable.has_value());
  m_selector->render();
  for (PageRow* row : m_rows) {
    const QString key = row->page().pageId.toString();
    PageRow::State state;
    state.busy = m_generating.contains(key);
    if (const auto it = m_candidates.find(key); it != m_candidates.end()) state.candidate = it->second;
    // A page approved earlier and then generated again has both a placed picture and a candidate.
    for (const auto& [pageId, asset] : m_approved)
      if (pageId.toString() == key) state.placed = asset;
    state.rejected = m_rejected.contains(key);
    if (const auto it = m_errors.find(key); it != m_errors.end()) state.error = it->second;
    row->setState(state);
  }
  // Matches the check in _close(): the dialog can't be finished through Done during a batch.
  m_done->setEnabled(!m_running);
  setGeneratingLook(m_generateAll, m_running, QStringLiteral("Generate all"), canGenerateAll());
}

// The member forms below just pass on to the run functions, turning `this` into a guarded pointer
// and copying m_ref, so that the coroutines don't depend on the dialog staying alive.
QCoro::Task<void> BatchIllustrationDialog::_generateAll() { return generateAllRun(this, m_ref); }
QCoro::Task<void> BatchIllustrationDialog::_generatePage(BatchIllustrationPage page) {
  return generatePageRun(this, m_ref, std::move(page));
}
QCoro::Task<void> BatchIllustrationDialog::_approve(BatchIllustrationPage page) {
  return approveRun(this, m_ref, std::move(page));
}
QCoro::Task<void> BatchIllustrationDialog::_reject(BatchIllustrationPage page) {
  return rejectRun(this, m_ref, std::move(page));
}

// Hands over the approved pictures; candidates still undecided are left out. m_result is set
// before closeWith() because show() reads result() in its handler of the finished signal.
void BatchIllustrationDialog::_close() {
  if (m_running) return;
  m_result = m_approved;
  closeWith(QVariant(true));
}

// Generates the pending pages one after another, in the order of the page list. m_running keeps a
// second batch from starting and locks Done until the end.
QCoro::Task<void> BatchIllustrationDialog::generateAllRun(QPointer<BatchIllustrationDialog> self,
                                                          state::SharedRef ref) {
  if (!open(self) || self->m_running) co_return;
  self->m_running = true;
  self->m_error.reset();
  self->render();
  // The list is fixed at the start and includes pages without a description, so a page whose text
  // is typed while earlier ones are generated is still reached.
  const std::vector<BatchIllustrationPage> pages = self->_pendingPages();
  try {
    for (const BatchIllustrationPage& page : pages) {
      if (!open(self)) co_return;
      const QString key = page.pageId.toString();
      // The description is read when the page's turn comes; a page that got a candidate, an
      // approval or a rejection meanwhile is left as it is.
      if (self->m_descriptions[key].trimmed().isEmpty() || !self->pending(key)) continue;
      // A failed request is caught inside generatePageRun() and stored with its page, so the loop
      // goes on. If the second of three described pages fails, the first and third can still get
      // candidates.
      co_await generatePageRun(self, ref, page);
    }
  } catch (...) {
    if (!open(self)) co_return;
    self->m_error = describeException(std::current_exception());
  }
  if (!open(self)) co_return;
  // Reached after a failure too; otherwise Done would stay disabled and _close() would keep
  // returning early.
  self->m_running = false;
  self->render();
}

QCoro::Task<void> BatchIllustrationDialog::generatePageRun(QPointer<BatchIllustrationDialog> self, state::SharedRef ref,
                                                           BatchIllustrationPage page) {
  if (!open(self)) co_return;
  const QString key = page.pageId.toString();
  // The page's own button and "Generate all" can both ask for the same page; the later request
  // ends here while the first is under way.
  if (self->m_generating.contains(key)) co_return;
  const QString prompt = self->m_descriptions[key].trimmed();
  if (prompt.isEmpty()) {
    // Reached from the page's own button, as a batch skips blank descriptions before calling.
    self->m_errors[key] = QStringLiteral("Describe the scene first.");
    self->render();
    co_return;
  }
  self->m_generating.insert(key);
  self->m_errors.erase(key);
  self->render();
  try {
    // The lambda limits the call scope to the start of the request. A QCoro task begins running
    // when it is called, so generate() runs up to its first suspension inside the scope, and the
    // scope has ended before the await below.
    QCoro::Task<IllustrationGenerationResult> generated = [&] {
      Client::CallScope scope(*ref->read(serverClientProvider), *self->m_calls);
      return IllustrationGenerationActions::generate(ref, self->m_projectId, prompt, page.aspectRatio, 1,
                                                     self->m_sheetIds, self->m_bibleIds, self->m_referenceIds);
    }();
    IllustrationGenerationResult result = co_await std::move(generated);
    if (!open(self)) co_return;
    // A result without an asset keeps an earlier candidate.
    if (!result.assets.empty()) self->m_candidates[key] = result.assets.front();
    self->m_cost = result.totalCostEstimateUsd;
    // An answer lifts an earlier rejection, so the row stops showing the page as rejected.
    self->m_rejected.erase(key);
  } catch (...) {
    if (!open(self)) co_return;
    self->m_errors[key] = describeException(std::current_exception());
  }
  if (!open(self)) co_return;
  // Clears the busy mark after success and failure alike; left in place, it would block further
  // requests for this page.
  self->m_generating.erase(key);
  self->render();
}

// Returns a copy and leaves the candidate in the map, so that it is still there to try again if
// the server call fails. Also clears the page's old error. A value means the dialog was open just
// now, which lets the callers use self without another check until they await.
std::optional<IllustrationAsset> BatchIllustrationDialog::takeCandidate(const QPointer<BatchIllustrationDialog>& self,
                                                                       const QString& key) {
  if (!open(self)) return std::nullopt;
  const auto it = self->m_candidates.find(key);
  if (it == self->m_candidates.end()) return std::nullopt;
  self->m_errors.erase(key);
  self->render();
  return it->second;
}

// The shared ending of approving and rejecting: awaits the call, then applies its answer or stores
// the error, and redraws. `apply` is a plain function pointer, so it can't capture and gets the
// dialog, key and candidate id as arguments. The lambdas passed in need their leading + because a
// lambda isn't converted while Apply is deduced.
template <class T, class Apply>
QCoro::Task<void> BatchIllustrationDialog::settlePage(QPointer<BatchIllustrationDialog> self, QString key,
                                                      Uuid candidate, QCoro::Task<T> call, Apply* apply) {
  try {
    // A task of void has no answer to pass on, so `apply` takes one argument less in this branch.
    if constexpr (std::is_void_v<T>) {
      co_await std::move(call);
      if (!open(self)) co_return;
      apply(*self, key, candidate);
    } else {
      T answer = co_await std::move(call);
      if (!open(self)) co_return;
      apply(*self, key, candidate, std::move(answer));
    }
  } catch (...) {
    if (!open(self)) co_return;
    // `apply` has not run when the call itself fails, so the candidate stays and the author can
    // decide again.
    self->m_errors[key] = describeException(std::current_exception());
  }
  if (!open(self)) co_return;
  self->render();
}

// Compares the id because a new generation may have replaced the candidate while the server was
// answering. If A is being approved and B arrives meanwhile, B stays for its own decision.
void BatchIllustrationDialog::dropCandidate(const QString& key, const Uuid& candidate) {
  if (const auto it = m_candidates.find(key); it != m_candidates.end() && it->second.id == candidate)
    m_candidates.erase(it);
}

QCoro::Task<void> BatchIllustrationDialog::approveRun(QPointer<BatchIllustrationDialog> self, state::SharedRef ref,
                                                      BatchIllustrationPage page) {
  const QString key = page.pageId.toString();
  // Fixes which picture is being approved before the call starts; without a candidate, or with the
  // dialog closed, nothing is sent.
  const std::optional<IllustrationAsset> candidate = takeCandidate(self, key);
  if (!candidate) co_return;
  const Uuid candidateId = candidate->id;
  co_await settlePage(self, key, candidateId,
                      IllustrationGenerationActions::approveAsset(ref, candidateId, self->m_projectId),
                      +[](BatchIllustrationDialog& d, const QString& page, const Uuid& approvedId, IllustrationAsset approved) {
                        // Approved again (a newer candidate): the page keeps its place in the order of approval.
                        const Uuid pageId = Uuid::parse(page);
                        auto entry = std::find_if(d.m_approved.begin(), d.m_approved.end(),
                                                  [&](const auto& e) { return e.first == pageId; });
                        if (entry != d.m_approved.end())
                          entry->second = std::move(approved);
                        else
                          d.m_approved.emplace_back(pageId, std::move(approved));
                        // Done after the server has confirmed, so the picture remains a candidate
                        // until it is in the approved list.
                        d.dropCandidate(page, approvedId);
                      });
}

QCoro::Task<void> BatchIllustrationDialog::rejectRun(QPointer<BatchIllustrationDialog> self, state::SharedRef ref,
                                                     BatchIllustrationPage page) {
  const QString key = page.pageId.toString();
  const std::optional<IllustrationAsset> candidate = takeCandidate(self, key);
  if (!candidate) co_return;
  const Uuid candidateId = candidate->id;
  co_await settlePage(self, key, candidateId,
                      IllustrationGenerationActions::rejectAsset(ref, candidateId, self->m_projectId),
                      +[](BatchIllustrationDialog& d, const QString& page, const Uuid& rejectedId) {
                        d.dropCandidate(page, rejectedId);
                        // The mark keeps the page out of "Generate all" until the author generates
                        // it again from its own row.
                        d.m_rejected.insert(page);
                      });
}

// Completes when the dialog closes. Closing through Done gives a result, which is empty if nothing
// was approved; closing without a value gives nullopt.
QCoro::Task<std::optional<BatchIllustrationResult>> BatchIllustrationDialog::show(
    QWidget* anchor, state::SharedRef ref, Uuid projectId, std::vector<BatchIllustrationPage> pages,
    std::vector<IllustrationAsset> referenceAssets, IllustrationImages* images) {
  auto* dialog = new BatchIllustrationDialog(std::move(ref), projectId, std::move(pages), std::move(referenceAssets),
                                             images);
  const QPointer<BatchIllustrationDialog> guard(dialog);
  // Shared between this coroutine and the signal handler, so the result is kept outside the dialog
  // and can be returned without touching it after it has closed.
  auto outcome = std::make_shared<std::optional<BatchIllustrationResult>>();
  connect(dialog, &OverlayDialog::finished, dialog, [guard, outcome](std::optional<QVariant> result) {
    if (result && guard) *outcome = guard->result();
  });
  co_await showOverlayDialog(anchor, dialog);
  co_return *outcome;
}

}  // namespace qv
