/*
 * Holds the working copy of one picture book, its settings and its spreads with their pages and
 * elements, together with the selection, undo history and save status. A layout edit checkpoints
 * the spread list, changes it, sets the selection, emits changed and ends in _markDirty, which
 * raises the revision and tells the save session. The session takes a snapshot and hands it to
 * saveRun, which writes it and clears the dirty flag if the revision has not moved. Work that
 * waits for a question or the server runs in coroutines holding a QPointer, because the studio may
 * close meanwhile. A version conflict pauses saving until resolveRun reloads the book or
 * overwrites the server's copy.
 */
#include "studio/picture_book/picture_book_studio_state.h"

#include "export/fixed_layout/picture_book_element_data.h"

#include "export/fixed_layout/picture_book_editing.h"
#include "export/fixed_layout/picture_book_preflight.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/state/ref.h"
#include "studio/frame/workspace_tabs/picture_book_page_selection.h"
#include "studio/providers/picture_book_actions.h"
#include "studio/providers/picture_book_providers.h"
#include "studio/components/editor_session/editor_session_deps.h"

#include <algorithm>

namespace qv {

namespace picture_book_studio_state {
namespace {

// The stable sort keeps spreads with equal sortOrder in the order they arrived, so a book with
// duplicate numbers does not shuffle between loads.
PictureBookSpreads sortedByOrder(PictureBookSpreads spreads) {
  std::stable_sort(spreads.begin(), spreads.end(),
                   [](const PictureBookSpread& a, const PictureBookSpread& b) { return a.sortOrder < b.sortOrder; });
  return spreads;
}

// A spread without a page list yields a shared empty one, so callers can loop without a check. The
// reference otherwise points into the spread and lasts only as long as its list is left alone.
const std::vector<PictureBookPage>& pagesOf(const PictureBookSpread& spread) {
  static const std::vector<PictureBookPage> none;
  return spread.pages ? *spread.pages : none;
}

// Creates the list when the page has none, so calling this can itself change the page; read-only
// code tests page.elements instead.
std::vector<PictureBookPageElement>& elementsOf(PictureBookPage& page) {
  if (!page.elements) page.elements = std::vector<PictureBookPageElement>{};
  return *page.elements;
}

// Zero or one page gives "single", two give "facing" and three or more "custom". deletePageRun
// replaces the result for zero pages.
QString layoutFor(std::size_t pages) {
  if (pages <= 1) return QStringLiteral("single");
  return pages == 2 ? QStringLiteral("facing") : QStringLiteral("custom");
}

// The co_return is never reached, but it makes this a coroutine, so the error is kept in the
// returned task instead of being thrown at the caller. The destructor relies on that, since an
// exception leaving it would end the program.
QCoro::Task<void> failWith(QString message) {
  throw Error(std::move(message));
  co_return;
}

// Shared by the destructor and saveRun, so both name the same task when a closed book's edits
// could not be saved.
const QString kSavingClosed = QStringLiteral("saving the closed picture book");

}  // namespace
}  // namespace picture_book_studio_state

using namespace picture_book_studio_state;

// Spreads are sorted on entry, and the other methods rely on list order when they fall back to the
// first spread. The session is built before the first selection, and the page selection signal is
// connected last.
PictureBookStudioState::PictureBookStudioState(state::SharedRef ref, Clock& clock, PictureBookDocument document,
                                               PictureBookSpreads spreads, PictureBookPageSelection* pageSelection,
                                               PictureBookStudioQuestions questions, QObject* parent)
    : QObject(parent),
      m_ref(std::move(ref)),
      m_clock(clock),
      m_pageSelection(pageSelection),
      m_questions(std::move(questions)),
      _document(std::move(document)),
      _spreads(sortedByOrder(std::move(spreads))) {
  // Becomes null once this object is destroyed. The session's callbacks use it because a write can
  // still be running after the studio has closed.
  const QPointer<PictureBookStudioState> self(this);
  SaveSession::Deps deps;
  deps.clock = &m_clock;
  // The ref and the link are captured by value, so a write started here can finish and record its
  // result without the studio.
  deps.write = [self, ref = m_ref, link = m_link](PictureBookSaveSnapshot snapshot) {
    return saveRun(self, ref, link, std::move(snapshot));
  };
  deps.autoSaveEnabled = [] { return true; };
  deps.delay = kSaveDelay;
  // "Saving…" comes and goes with the session's saves.
  deps.changed = [self] {
    if (self) emit self->changed();
  };
  // Failures are told in the status line (saveRun), not by the session.
  _session = SaveSession::create(std::move(deps),
                                 {.saveErrorPrefix = {},
                                  .savedMessage = {},
                                  .taskName = QStringLiteral("saving the picture book"),
                                  .followUp = SaveSession::FollowUp::afterDelay},
                                 [self] { return self->snapshot(); });
  // The page the tree asked for is read before the first spread's page is published over it.
  const std::optional<Uuid> requested = m_pageSelection ? m_pageSelection->value() : std::nullopt;
  // Nobody can be listening to changed yet, so no signal is sent, but the page is still published
  // to the tree.
  if (!_spreads.empty()) _selectSpread(_spreads.front(), false);
  // A requested page that is not in this book is ignored and the first spread's page stays
  // selected. _selectPageById does not publish, hence the separate call.
  if (requested && _findPage(*requested)) {
    _selectPageById(*requested, false);
    publishPage();
  }
  // Connected after the first selection is published, so the constructor's own publishing does not
  // come back as a request.
  if (m_pageSelection)
    connect(m_pageSelection, &PictureBookPageSelection::changed, this, [this] { applyRequestedPageSelection(); });
}

// Edits held back by an open conflict cannot be written, so their loss is reported as a failed
// user action.
PictureBookStudioState::~PictureBookStudioState() {
  if (_dirty && conflict())
    startUserAction(nullptr, kSavingClosed,
                    failWith(QStringLiteral("the book changed elsewhere, so the local edits were not saved")));
  // The last snapshot is taken while the members still exist; the session outlives this object if
  // it has a write to finish.
  _session->editorGone(snapshot());
}

// An explicit message wins over the derived texts. A failed save therefore stays visible, even
// though the book is also dirty, until an edit or a successful save clears it.
QString PictureBookStudioState::statusLine() const {
  if (_status) return *_status;
  if (saving()) return QStringLiteral("Saving…");
  if (_dirty) return QStringLiteral("Unsaved changes");
  return QStringLiteral("Saved");
}

// Selection -------------------------------------------------------------------------------------------

const PictureBookSpread* PictureBookStudioState::_selectedSpread() const {
  // A missing or outdated id falls back to the first spread, so the result is null only for a book
  // without spreads. The pointer leads into _spreads and must not be kept across a change to that
  // list.
  if (_spreads.empty()) return nullptr;
  if (_selectedSpreadId)
    for (const PictureBookSpread& spread : _spreads)
      if (spread.id == *_selectedSpreadId) return &spread;
  return &_spreads.front();
}

// Looks only inside the selected spread and falls back to its first page, so null means there is
// no spread or the spread has no pages.
const PictureBookPage* PictureBookStudioState::_selectedPage() const {
  const PictureBookSpread* spread = _selectedSpread();
  if (!spread) return nullptr;
  const auto& pages = pagesOf(*spread);
  if (_selectedPageId)
    for (const PictureBookPage& page : pages)
      if (page.id == *_selectedPageId) return &page;
  return pages.empty() ? nullptr : &pages.front();
}

// Unlike the spread and the page, an element has no fallback: an id that is not on the selected
// page simply means nothing is selected.
const PictureBookPageElement* PictureBookStudioState::_selectedElement() const {
  const PictureBookPage* page = _selectedPage();
  if (!page || !_selectedElementId || !page->elements) return nullptr;
  for (const PictureBookPageElement& element : *page->elements)
    if (element.id == *_selectedElementId) return &element;
  return nullptr;
}

// Casting const away is allowed because the page lives in this object's own non-const _spreads.
// Call it again after replacing the list, as the old pointer would dangle.
PictureBookPage* PictureBookStudioState::selectedPageMut() { return const_cast<PictureBookPage*>(_selectedPage()); }

// Searches the whole book, not just the selected spread, and returns null for a page that has been
// deleted.
const PictureBookPage* PictureBookStudioState::_findPage(const Uuid& pageId) const {
  for (const PictureBookSpread& spread : _spreads)
    for (const PictureBookPage& page : pagesOf(spread))
      if (page.id == pageId) return &page;
  return nullptr;
}

// Chooses the spread's first page and drops the element selection, which belonged to the former
// page. The page is published even when notify is false.
void PictureBookStudioState::_selectSpread(const PictureBookSpread& spread, bool notify) {
  _selectedSpreadId = spread.id;
  const auto& pages = pagesOf(spread);
  _selectedPageId = pages.empty() ? std::nullopt : std::optional<Uuid>(pages.front().id);
  _selectedElementId.reset();
  if (notify) emit changed();
  publishPage();
}

// Also moves the spread selection to the one holding the page, since _selectedPage looks only
// there. An unknown id changes nothing, and the page is not published, as the call usually answers
// a request from the shared selection.
void PictureBookStudioState::_selectPageById(const Uuid& pageId, bool notify) {
  for (const PictureBookSpread& spread : _spreads)
    for (const PictureBookPage& page : pagesOf(spread))
      if (page.id == pageId) {
        _selectedSpreadId = spread.id;
        _selectedPageId = pageId;
        _selectedElementId.reset();
        if (notify) emit changed();
        return;
      }
}

// The id is not checked here; _selectedElement ignores one that is not on the page. Selecting is
// not an edit, so the book does not become dirty.
void PictureBookStudioState::selectElement(std::optional<Uuid> elementId) {
  _selectedElementId = elementId;
  emit changed();
}

void PictureBookStudioState::_selectPreflightIssue(const PictureBookPreflightIssue& issue) {
  // Counted as the checks count: spreads and pages in their sort order.
  const PictureBookSpreads spreads = picture_book_output::inReadingOrder(std::optional<PictureBookSpreads>(_spreads));
  // An index outside the book leaves the selection untouched.
  if (issue.spreadIndex < 0 || issue.spreadIndex >= int(spreads.size())) return;
  const PictureBookSpread& spread = spreads[std::size_t(issue.spreadIndex)];
  // pageIndex counts through the whole book, not within the spread. With spreads of two and three
  // pages, index 3 is the second page of the second spread.
  std::vector<Uuid> book;
  for (const PictureBookSpread& each : spreads)
    for (const PictureBookPage& page : picture_book_output::inReadingOrder(each.pages)) book.push_back(page.id);
  std::optional<Uuid> page;
  // An issue whose page index lies outside the book, such as a negative one, leads to the first
  // page listed in its spread, or to no page if it has none.
  if (issue.pageIndex >= 0 && issue.pageIndex < int(book.size())) {
    page = book[std::size_t(issue.pageIndex)];
  } else if (spread.pages && !spread.pages->empty()) {
    page = spread.pages->front().id;
  }
  // Set directly rather than through _selectSpread, which would choose the first page and clear
  // the element.
  _selectedSpreadId = spread.id;
  _selectedPageId = page;
  _selectedElementId = issue.elementId;
  emit changed();
  publishPage();
}

void PictureBookStudioState::setExporting(bool exporting) {
  // Setting the same value again sends no signal, so listeners are not redrawn for nothing.
  if (_exporting == exporting) return;
  _exporting = exporting;
  emit changed();
}

// Passing no text gives the line back to the saving, unsaved and saved texts of statusLine.
void PictureBookStudioState::setStatus(std::optional<QString> status) {
  _status = std::move(status);
  emit changed();
}

// An empty selection is published too, so the tree does not keep pointing at a page that is no
// longer selected here.
void PictureBookStudioState::publishPage() {
  if (m_pageSelection) m_pageSelection->set(_selectedPageId);
}

void PictureBookStudioState::applyRequestedPageSelection() {
  const std::optional<Uuid> requested = m_pageSelection ? m_pageSelection->value() : std::nullopt;
  // A page published by this studio comes back equal to _selectedPageId and stops here, which
  // prevents a loop between the two selections.
  if (requested && requested != _selectedPageId) _selectPageById(*requested);
}

// Turns the fallbacks of _selectedSpread and _selectedPage into stored ids after the list was
// replaced. The order matters: the page is looked up in the repaired spread, and the element on
// the repaired page.
void PictureBookStudioState::_repairSelection() {
  const PictureBookSpread* spread = _selectedSpread();
  _selectedSpreadId = spread ? std::optional<Uuid>(spread->id) : std::nullopt;
  const PictureBookPage* page = _selectedPage();
  _selectedPageId = page ? std::optional<Uuid>(page->id) : std::nullopt;
  if (!_selectedElement()) _selectedElementId.reset();
}

// Unsaved local edits win over a reload. If the server's copy really differs, the next save
// reports the conflict instead.
void PictureBookStudioState::takeReload(PictureBookDocument document, PictureBookSpreads spreads) {
  if (_dirty) return;
  // The reload that follows this studio's own save carries the version that save returned.
  if (document.updatedAt == _document.updatedAt) return;
  // Read before the history is cleared, because the message below is meant only for users who lose
  // undo steps.
  const bool hadHistory = _history.canUndo() || _history.canRedo();
  _document = std::move(document);
  _spreads = sortedByOrder(std::move(spreads));
  // The old steps hold whole spread lists of the former version, and undoing into one would put
  // that layout over the newer one.
  _history.clear();
  _repairSelection();
  emit changed();
  if (hadHistory && m_questions.notify)
    m_questions.notify(QStringLiteral("This book was updated elsewhere; the newer version is shown."));
}

// Editing ---------------------------------------------------------------------------------------------

void PictureBookStudioState::_changeElement(const PictureBookPageElement& element, bool checkpoint) {
  // Replaces the element with the same id on the selected page. With checkpoint false the change
  // adds no undo step of its own, so undo goes back to the state before the last checkpoint.
  PictureBookPage* page = selectedPageMut();
  if (!page) return;
  if (checkpoint) _history.checkpoint(_spreads);
  page = selectedPageMut();  // the same page: the checkpoint copied, it did not move the list
  for (PictureBookPageElement& e : elementsOf(*page))
    if (e.id == element.id) e = element;
  _selectedElementId = element.id;
  emit changed();
  _markDirty();
}

// Replaces the whole text with one unformatted run but keeps the payload's other keys, such as
// style, color and alignment. Elements that are not text are left alone.
void PictureBookStudioState::_updateText(const QString& text, bool checkpoint) {
  const PictureBookPageElement* selected = _selectedElement();
  if (!selected || selected->type != QStringLiteral("text")) return;
  Json payload = parseJson(selected->payloadJson.toUtf8());
  if (!payload.is_object()) throw FormatError(QStringLiteral("payload must be a JSON object."));
  // A delta document ends with a line break, so "Hi" becomes [{"insert":"Hi\n"}]. It is stored as
  // a string inside the payload, which is why JSON is dumped twice.
  const Json delta = Json::array({Json{{"insert", (text + QLatin1Char('\n')).toStdString()}}});
  payload["delta"] = QString::fromUtf8(dumpJson(delta)).toStdString();
  // Edits a copy, because selected points into the live list and the checkpoint must still see the
  // old text.
  PictureBookPageElement changed = *selected;
  changed.payloadJson = QString::fromUtf8(dumpJson(payload));
  _changeElement(changed, checkpoint);
}

QCoro::Task<void> PictureBookStudioState::_deleteSelectedElement() {
  return deleteRun(this, m_questions.confirmElementDelete);
}

// The confirm function is taken by value so that it survives the studio closing while the question
// is open. Without one, the answer counts as no.
QCoro::Task<void> PictureBookStudioState::deleteRun(QPointer<PictureBookStudioState> self,
                                                    std::function<QCoro::Task<bool>()> confirm) {
  if (!self->_selectedPage() || !self->_selectedElement()) co_return;
  // Copied before the wait, since the selection and the list may both change while the user
  // decides.
  const Uuid elementId = *self->_selectedElementId;
  const bool confirmed = confirm ? co_await confirm() : false;
  if (!confirmed || !self) co_return;
  if (!self->_selectedPage()) co_return;
  // Taken only after the answer, so a refused deletion leaves no empty undo step.
  self->_history.checkpoint(self->_spreads);
  auto& elements = elementsOf(*self->selectedPageMut());
  // The others keep their layer numbers: gaps are not closed.
  std::erase_if(elements, [&](const PictureBookPageElement& e) { return e.id == elementId; });
  self->_selectedElementId.reset();
  emit self->changed();
  self->_markDirty();
}

// Works on a sorted copy and renumbers it from zero. Layers A, B, C numbered 0, 2, 5 with A moved
// by +1 become B 0, A 1, C 2.
void PictureBookStudioState::_moveLayer(int delta) {
  const PictureBookPage* page = _selectedPage();
  const PictureBookPageElement* selected = _selectedElement();
  if (!page || !selected) return;
  // The list must exist here, because a selected element was found in it.
  std::vector<PictureBookPageElement> ordered = *page->elements;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
  const auto at = std::find_if(ordered.begin(), ordered.end(), [&](const auto& e) { return e.id == selected->id; });
  const int from = int(at - ordered.begin());
  // A move past either end stops at the end, and one that leads nowhere returns before the
  // checkpoint, so it costs no undo step.
  const int to = std::clamp(from + delta, 0, int(ordered.size()) - 1);
  if (to == from) return;
  PictureBookPageElement moving = ordered[std::size_t(from)];
  ordered.erase(ordered.begin() + from);
  // After the erase, inserting at the target index puts the element at exactly that final position
  // in both directions.
  ordered.insert(ordered.begin() + to, std::move(moving));
  for (std::size_t i = 0; i < ordered.size(); ++i) ordered[i].sortOrder = std::int64_t(i);
  _history.checkpoint(_spreads);
  selectedPageMut()->elements = std::move(ordered);
  emit changed();
  _markDirty();
}

// A count below one still makes one page, because a new spread must have a page to select.
void PictureBookStudioState::_addSpread(int pages) {
  const Timestamp now = m_clock.now();
  PictureBookSpread spread{};
  spread.documentId = _document.id;
  // Appends at the end: with three spreads numbered 0 to 2, the new one gets 3.
  spread.sortOrder = std::int64_t(_spreads.size());
  spread.layout = layoutFor(std::size_t(std::max(pages, 1)));
  spread.createdAt = now;
  std::vector<PictureBookPage> made;
  for (int i = 0; i < std::max(pages, 1); ++i) {
    PictureBookPage page{};
    page.spreadId = spread.id;
    page.sortOrder = i;
    page.backgroundColor = _document.defaultBackground;
    page.createdAt = now;
    page.elements = std::vector<PictureBookPageElement>{};
    made.push_back(std::move(page));
  }
  // Read now, because the list of pages is moved into the spread on the next line.
  const Uuid firstPage = made.front().id;
  spread.pages = std::move(made);
  _history.checkpoint(_spreads);
  _selectedSpreadId = spread.id;
  _selectedPageId = firstPage;
  _selectedElementId.reset();
  _spreads.push_back(std::move(spread));
  emit changed();
  _markDirty();
}

void PictureBookStudioState::_acceptStoryAssist(PictureBookSpreads newSpreads) {
  if (newSpreads.empty()) return;
  // One checkpoint covers the whole insertion, so a single undo removes all accepted spreads.
  _history.checkpoint(_spreads);
  const std::size_t accepted = newSpreads.size();
  for (PictureBookSpread& spread : newSpreads) {
    // The incoming spreads are adopted into this book and numbered on from its end. In a book of
    // four, two accepted spreads get 4 and 5.
    spread.documentId = _document.id;
    spread.sortOrder = std::int64_t(_spreads.size());
    _spreads.push_back(std::move(spread));
  }
  const PictureBookSpread& last = _spreads.back();
  _selectedSpreadId = last.id;
  const auto& pages = last.pages ? *last.pages : std::vector<PictureBookPage>{};
  _selectedPageId = pages.empty() ? std::nullopt : std::optional<Uuid>(pages.front().id);
  _selectedElementId.reset();
  emit changed();
  _markDirty();
  notify(QStringLiteral("Inserted %1 page%2.").arg(accepted).arg(accepted == 1 ? "" : "s"));
}

void PictureBookStudioState::_addPage() {
  const PictureBookSpread* selected = _selectedSpread();
  if (!selected) return;
  // Copied so that the loop below can find the spread by id and change it, as the selected pointer
  // is const.
  const Uuid spreadId = selected->id;
  _history.checkpoint(_spreads);
  for (PictureBookSpread& spread : _spreads) {
    if (spread.id != spreadId) continue;
    if (!spread.pages) spread.pages = std::vector<PictureBookPage>{};
    PictureBookPage page{};
    page.spreadId = spread.id;
    page.sortOrder = std::int64_t(spread.pages->size());
    page.backgroundColor = _document.defaultBackground;
    page.createdAt = m_clock.now();
    page.elements = std::vector<PictureBookPageElement>{};
    // The id is stored before the page is moved into the list.
    _selectedPageId = page.id;
    spread.pages->push_back(std::move(page));
    // The layout follows the new count, so a second page turns "single" into "facing".
    spread.layout = layoutFor(spread.pages->size());
  }
  _selectedElementId.reset();
  emit changed();
  _markDirty();
}

void PictureBookStudioState::_addText() {
  PictureBookPage* page = selectedPageMut();
  if (!page) return;
  // Starts at -1 so the first element of an empty page gets layer 0. With layers 0 and 4 the new
  // text gets 5 and lies on top, whatever the list order.
  std::int64_t top = -1;
  for (const PictureBookPageElement& e : elementsOf(*page)) top = std::max(top, e.sortOrder);
  const Json delta = Json::array({Json{{"insert", (kPictureBookTextPlaceholder + u'\n').toStdString()}}});
  const Json payload = {{"delta", QString::fromUtf8(dumpJson(delta)).toStdString()},
                        {"style", Json{{"fontSize", 24}}},
                        {"color", "#000000"},
                        {"alignment", "center"}};
  PictureBookPageElement text{};
  text.pageId = page->id;
  text.type = QStringLiteral("text");
  text.sortOrder = top + 1;
  text.geometryJson = QStringLiteral(R"({"x":0.15,"y":0.7,"width":0.7,"height":0.15,"rotationDegrees":0.0})");
  text.payloadJson = QString::fromUtf8(dumpJson(payload));
  text.createdAt = m_clock.now();
  _history.checkpoint(_spreads);
  page = selectedPageMut();
  // Stores the page's id explicitly, since it may have been found through the first-page fallback.
  _selectedPageId = page->id;
  _selectedElementId = text.id;
  elementsOf(*page).push_back(std::move(text));
  emit changed();
  _markDirty();
}

QCoro::Task<void> PictureBookStudioState::_deleteSelectedPage() {
  return deletePageRun(this, m_questions.confirmPageDelete);
}

// Both ids are copied before the question, and the confirm function learns whether the page holds
// elements so that it can word the question accordingly.
QCoro::Task<void> PictureBookStudioState::deletePageRun(QPointer<PictureBookStudioState> self,
                                                        std::function<QCoro::Task<bool>(bool)> confirm) {
  if (!self->_selectedSpread() || !self->_selectedPage()) co_return;
  const Uuid spreadId = self->_selectedSpread()->id;
  const Uuid pageId = self->_selectedPage()->id;
  const bool hasElements = self->_selectedPage()->elements && !self->_selectedPage()->elements->empty();
  const bool confirmed = confirm ? co_await confirm(hasElements) : false;
  // The page may have gone during the wait, for example through undo or a reload; then nothing is
  // checkpointed or changed.
  if (!confirmed || !self || !self->_findPage(pageId)) co_return;
  std::optional<Uuid> next;
  self->_history.checkpoint(self->_spreads);
  for (PictureBookSpread& spread : self->_spreads) {
    if (spread.id != spreadId || !spread.pages) continue;
    // Sorted first so that the position and the new numbers follow the reading order rather than
    // the list order.
    std::stable_sort(spread.pages->begin(), spread.pages->end(),
                     [](const PictureBookPage& a, const PictureBookPage& b) { return a.sortOrder < b.sortOrder; });
    const auto at = std::find_if(spread.pages->begin(), spread.pages->end(),
                                 [&](const PictureBookPage& p) { return p.id == pageId; });
    if (at == spread.pages->end()) continue;
    const std::size_t position = std::size_t(at - spread.pages->begin());
    spread.pages->erase(at);
    // Pages are renumbered without gaps, because _addPage uses the page count as the next number.
    for (std::size_t i = 0; i < spread.pages->size(); ++i) (*spread.pages)[i].sortOrder = std::int64_t(i);
    // A spread left without pages stays in the book, and the canvas asks for a page.
    spread.layout = layoutFor(spread.pages->size());
    if (spread.pages->empty()) spread.layout = QStringLiteral("custom");
    // Selects the page that moved into the gap, or the new last one. Deleting position 2 of three
    // pages gives min(2, 1), so position 1 is selected.
    if (!spread.pages->empty()) next = (*spread.pages)[std::min(position, spread.pages->size() - 1)].id;
  }
  self->_selectedSpreadId = spreadId;
  self->_selectedPageId = next;
  self->_selectedElementId.reset();
  emit self->changed();
  self->_markDirty();
}

void PictureBookStudioState::_undo() {
  // The current list is handed over so that redo can return to it. Steps hold spreads only, so
  // document settings are not undone.
  std::optional<PictureBookSpreads> previous = _history.undo(_spreads);
  if (!previous) return;
  _spreads = std::move(*previous);
  // The restored list may lack the selected spread, page or element, so the selection is repaired
  // before listeners read it.
  _repairSelection();
  emit changed();
  _markDirty();
}

void PictureBookStudioState::_redo() {
  // Mirrors _undo. Moving through the history counts as an edit, so the restored layout is saved
  // as well.
  std::optional<PictureBookSpreads> next = _history.redo(_spreads);
  if (!next) return;
  _spreads = std::move(*next);
  _repairSelection();
  emit changed();
  _markDirty();
}

// Illustrations ---------------------------------------------------------------------------------------

void PictureBookStudioState::notify(const QString& text) const {
  if (m_questions.notify) m_questions.notify(text);
}

void PictureBookStudioState::_insertIllustration(const IllustrationAsset& asset) {
  PictureBookPage* page = selectedPageMut();
  if (!page) {
    notify(QStringLiteral("Add a spread and choose a page before inserting art."));
    return;
  }
  // Minted here rather than inside the insertion, so the new element can be selected afterwards.
  const Uuid elementId = Uuid::mint();
  _history.checkpoint(_spreads);
  page = selectedPageMut();
  page->elements = PictureBookEditing::insertIllustration(asset.id, m_clock.now(), elementId,
                                                          page->elements.value_or(std::vector<PictureBookPageElement>{}),
                                                          page->id);
  _selectedPageId = page->id;
  _selectedElementId = elementId;
  emit changed();
  _markDirty();
}

QCoro::Task<void> PictureBookStudioState::_uploadIllustration() { return uploadRun(this, m_ref, m_questions); }

// Takes copies of the ref and the questions, because members could not be reached once the studio
// has closed.
QCoro::Task<void> PictureBookStudioState::uploadRun(QPointer<PictureBookStudioState> self, state::SharedRef ref,
                                                    PictureBookStudioQuestions questions) {
  if (!questions.pickImage) co_return;
  const std::optional<std::pair<QString, QByteArray>> file = co_await questions.pickImage();
  // An empty file is treated like a cancelled choice and shows no message.
  if (!self || !file || file->second.isEmpty()) co_return;
  self->_uploading = true;
  self->_status.reset();
  emit self->changed();
  try {
    // The task is created while the studio is known to exist, so its project id is read before the
    // wait begins.
    QCoro::Task<IllustrationAsset> uploading =
        storeIllustration(ref, file->second, file->first, self->_document.projectId);
    const IllustrationAsset asset = co_await std::move(uploading);
    // If the studio closes during the upload, the stored illustration is simply not placed.
    if (self) {
      self->m_assets.push_back(asset);
      self->_insertIllustration(asset);
    }
  } catch (...) {
    if (self) self->_status = userFailureText(QStringLiteral("Upload failed: "), std::current_exception());
  }
  if (!self) co_return;
  // Reached after success and failure alike, so the uploading state cannot stay on.
  self->_uploading = false;
  emit self->changed();
}

QCoro::Task<IllustrationAsset> PictureBookStudioState::storeIllustration(state::SharedRef ref, QByteArray bytes,
                                                                        QString fileName, Uuid projectId) {
  // Checked before the upload starts, so an oversized file never reaches the server. uploadRun
  // shows the error after its own prefix.
  if (bytes.size() > kUploadLimit)
    throw Error(QStringLiteral("the image is larger than %1 MB.").arg(kUploadLimit / (1024 * 1024)));
  QCoro::Task<IllustrationAsset> uploading =
      PictureBookActions::uploadIllustration(std::move(ref), std::move(bytes), std::move(fileName), projectId);
  co_return co_await std::move(uploading);
}

QCoro::Task<void> PictureBookStudioState::_editAssetAltText(IllustrationAsset asset) {
  return altTextRun(this, m_ref, m_questions, std::move(asset));
}

QCoro::Task<void> PictureBookStudioState::altTextRun(QPointer<PictureBookStudioState> self, state::SharedRef ref,
                                                     PictureBookStudioQuestions questions, IllustrationAsset asset) {
  if (!questions.askAltText) co_return;
  const std::optional<QString> text = co_await questions.askAltText(asset);
  // Cancelling gives no value and ends here, while an empty text is a real answer and is sent as
  // given.
  if (!text || !self) co_return;
  try {
    co_await PictureBookActions::updateAssetAltText(ref, asset, *text);
  } catch (...) {
    if (!self) co_return;
    self->_status = userFailureText(QStringLiteral("Could not save alt text: "), std::current_exception());
    emit self->changed();
  }
}

QCoro::Task<void> PictureBookStudioState::_deleteAsset(IllustrationAsset asset) {
  return deleteAssetRun(this, m_ref, m_questions, std::move(asset));
}

QCoro::Task<void> PictureBookStudioState::deleteAssetRun(QPointer<PictureBookStudioState> self, state::SharedRef ref,
                                                         PictureBookStudioQuestions questions, IllustrationAsset asset) {
  // Counted over the working layout, unsaved edits included.
  const int placements = PictureBookEditing::countAssetReferences(self->_spreads, asset.id);
  // An illustration the book does not use needs only a confirmation, and the layout stays
  // untouched.
  if (placements == 0) {
    const bool confirmed = questions.confirmAssetDelete ? co_await questions.confirmAssetDelete(asset) : false;
    if (!confirmed) co_return;
  } else {
    std::vector<IllustrationAsset> candidates;
    for (const IllustrationAsset& other : self->m_assets)
      if (other.id != asset.id) candidates.push_back(other);
    // The last argument tells the dialog whether another illustration exists that could take its
    // place.
    const std::optional<QString> resolution =
        questions.resolveAssetInUse ? co_await questions.resolveAssetInUse(asset, placements, !candidates.empty())
                                    : std::nullopt;
    if (!resolution || !self) co_return;
    // Stays empty for an answer other than "replace", and replaceAssetReferences then gets no
    // substitute.
    std::optional<Uuid> replacement;
    if (*resolution == QStringLiteral("replace")) {
      if (candidates.empty() || !questions.chooseReplacement) co_return;
      const std::optional<IllustrationAsset> chosen = co_await questions.chooseReplacement(candidates);
      if (!chosen || !self) co_return;
      replacement = chosen->id;
    }
    self->_history.checkpoint(self->_spreads);
    self->_spreads = PictureBookEditing::replaceAssetReferences(self->_spreads, asset.id, replacement);
    self->_repairSelection();
    emit self->changed();
    self->_markDirty();
    // _save does not throw on failure, so the dirty flag is the sign to read afterwards: it is
    // still set if the save failed, was refused or was overtaken by a new edit, and then the asset
    // is kept.
    co_await self->_save();
    // The asset goes only once the book no longer shows it on the server.
    if (!self || self->_dirty) co_return;
  }
  if (!self) co_return;
  try {
    co_await PictureBookActions::deleteAsset(ref, asset);
    if (!self) co_return;
    // Dropped from the library only after the server has deleted it, so a failure leaves it
    // listed.
    std::erase_if(self->m_assets, [&](const IllustrationAsset& a) { return a.id == asset.id; });
    self->notify(QStringLiteral("Illustration deleted."));
  } catch (...) {
    if (!self) co_return;
    self->_status = userFailureText(QStringLiteral("Could not delete illustration: "), std::current_exception());
    emit self->changed();
  }
}

void PictureBookStudioState::_applyBatchIllustrations(const std::vector<std::pair<Uuid, IllustrationAsset>>& placed) {
  const Timestamp now = m_clock.now();
  int count = 0;
  // One checkpoint for the whole batch lets a single undo take back every placed illustration.
  _history.checkpoint(_spreads);
  for (const auto& [pageId, asset] : placed) {
    PictureBookPage* page = const_cast<PictureBookPage*>(_findPage(pageId));
    if (!page) continue;  // deleted while the batch ran
    page->elements = PictureBookEditing::insertIllustration(
        asset.id, now, Uuid::mint(), page->elements.value_or(std::vector<PictureBookPageElement>{}), page->id);
    ++count;
  }
  // The selected page stays as it is; its last listed element becomes the selection, or none if
  // the page is empty or gone.
  if (_selectedPageId) {
    const PictureBookPage* page = _findPage(*_selectedPageId);
    _selectedElementId = page && page->elements && !page->elements->empty()
                             ? std::optional<Uuid>(page->elements->back().id)
                             : std::nullopt;
  }
  emit changed();
  _markDirty();
  if (count > 0)
    notify(QString::number(count) + (count == 1 ? QStringLiteral(" illustration") : QStringLiteral(" illustrations")) +
           QStringLiteral(" placed."));
}

// Compares the trim size only, so 612 by 792 points is portrait and equal sides are square.
QString PictureBookStudioState::aspectRatio() const {
  if (_document.trimWidthPt > _document.trimHeightPt) return QStringLiteral("landscape");
  if (_document.trimWidthPt < _document.trimHeightPt) return QStringLiteral("portrait");
  return QStringLiteral("square");
}

// Numbers the pages from 1 through the whole book in list order: with two pages in the first
// spread, the second spread starts at 3.
std::vector<BatchIllustrationPage> PictureBookStudioState::batchPages() const {
  std::vector<BatchIllustrationPage> pages;
  for (const PictureBookSpread& spread : _spreads)
    for (const PictureBookPage& page : pagesOf(spread))
      pages.push_back({page.id, int(pages.size()) + 1, aspectRatio()});
  return pages;
}

std::vector<IllustrationAsset> PictureBookStudioState::approvedAssets() const {
  std::vector<IllustrationAsset> approved;
  for (const IllustrationAsset& asset : m_assets)
    if (asset.status == QStringLiteral("approved")) approved.push_back(asset);
  return approved;
}

// Settings -------------------------------------------------------------------------------------------

void PictureBookStudioState::applyDocumentSettings(PictureBookDocument document) {
  // The document's version is the one the server last returned, whatever the dialog held.
  document.updatedAt = _document.updatedAt;
  // Replaces all settings at once and keeps only the version from the old document, as the next
  // save sends that version along.
  _document = std::move(document);
  emit changed();
  _markDirty();
}

// Copies just the fields of this dialog, so publication data and the stored version are not
// overwritten. Settings take no checkpoint and cannot be undone.
void PictureBookStudioState::applyBookSettings(const PictureBookDocument& settings) {
  _document.title = settings.title;
  _document.trimWidthPt = settings.trimWidthPt;
  _document.trimHeightPt = settings.trimHeightPt;
  _document.bleedPt = settings.bleedPt;
  _document.safeMarginPt = settings.safeMarginPt;
  _document.defaultBackground = settings.defaultBackground;
  emit changed();
  _markDirty();
}

// The values are written as a full set: an empty optional clears what the book held before.
void PictureBookStudioState::_applyPublicationSettings(std::optional<QString> creator, QString language,
                                                       std::optional<QString> publisher, std::optional<QString> isbn,
                                                       std::optional<Timestamp> publicationDate,
                                                       std::optional<Uuid> coverAssetId) {
  _document.creator = std::move(creator);
  _document.language = std::move(language);
  _document.publisher = std::move(publisher);
  _document.isbn = std::move(isbn);
  _document.publicationDate = publicationDate;
  _document.coverAssetId = coverAssetId;
  emit changed();
  _markDirty();
}

// The canvas view ------------------------------------------------------------------------------------

void PictureBookStudioState::setCanvasView(const CanvasView& view) {
  // An unchanged view sends no signal. View changes have their own signal and do not make the book
  // dirty.
  if (view == _canvasTransformation) return;
  _canvasTransformation = view;
  emit viewChanged();
}

// The factor multiplies the current scale and the product is limited to 0.25 to 4. At scale 3 a
// factor of 2 gives 6, which becomes 4; the translation stays.
void PictureBookStudioState::_zoomCanvas(double factor) {
  const double scale = _canvasTransformation.scale;
  const double target = std::clamp(factor * scale, 0.25, 4.0);
  setCanvasView(CanvasView{target, _canvasTransformation.translation});
}

void PictureBookStudioState::toggleGuides() {
  _guidesShown = !_guidesShown;
  emit changed();
}

// Saving ----------------------------------------------------------------------------------------------

void PictureBookStudioState::_markDirty() {
  _dirty = true;
  // Lets saveRun notice edits made during a write: a snapshot taken at revision 7 does not clear
  // the dirty flag once the count is 8.
  ++_revision;
  // An edit clears old messages, but the conflict notice must stay until the conflict is resolved.
  if (!conflict()) _status.reset();
  emit changed();
  // While a conflict is open, edits are kept and counted, but nothing is saved.
  _session->markChanged();
}

// Carries the revision at which it was taken, so the finished write can be compared with the state
// of that later moment.
PictureBookSaveSnapshot PictureBookStudioState::snapshot() const {
  return PictureBookSaveSnapshot{_document, _copySpreads(_spreads), _revision};
}

void PictureBookStudioState::flushPendingSaves() { _session->flush(); }

QCoro::Task<void> PictureBookStudioState::_save() {
  // Nothing is saved while a conflict is being resolved, because the version to send is about to
  // change.
  if (!_dirty || _resolving) co_return;
  // This reference keeps the session alive if the studio closes during the wait.
  const std::shared_ptr<SaveSession> session = _session;
  try {
    co_await session->saveAndWait(false);
  } catch (...) {
    // saveRun has told the failure in the status line.
  }
}

QCoro::Task<void> PictureBookStudioState::saveRun(QPointer<PictureBookStudioState> self, state::SharedRef ref,
                                                  std::shared_ptr<SaveLink> link, PictureBookSaveSnapshot snapshot) {
  link->claim(snapshot.document.updatedAt);
  std::exception_ptr failure;
  try {
    // Read before the document is moved into the call below.
    const std::optional<Timestamp> sentAt = snapshot.document.updatedAt;
    const PictureBookDocument saved =
        co_await PictureBookActions::saveLayout(ref, std::move(snapshot.document), std::move(snapshot.spreads));
    // Recorded before the check for a closed studio, so the link learns the new version even if
    // nobody is left to show it.
    link->stored(sentAt, saved.updatedAt);
    if (!self) co_return;
    // Only the version is taken from the answer. Copying the whole document would undo settings
    // edited while the write ran.
    self->_document.updatedAt = saved.updatedAt;
    // Edits that came in while it ran keep the book dirty; the save they have due follows.
    if (self->_revision == snapshot.revision) self->_dirty = false;
    self->_status.reset();
    emit self->changed();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  // With the studio closed there is no status line, so the failure is reported separately and not
  // passed on.
  if (!self) {
    tellClosedEditorFailure(kSavingClosed, failure);
    co_return;
  }
  const QString error = describeException(failure);
  if (editor_session::isChangedElsewhere(error)) {
    // Further automatic saves would be refused for the same reason, so they stop until the user
    // has chosen.
    self->_session->pauseSaving();
    self->_status = QStringLiteral("This book changed elsewhere. Resolve before saving.");
  } else {
    self->_status = QStringLiteral("Changes are still local. Save failed: ") + error;
  }
  emit self->changed();
  // Passed on after the status is set, so the session also knows the write failed; _save catches
  // it there.
  std::rethrow_exception(failure);
}

QCoro::Task<void> PictureBookStudioState::_resolveConflict() {
  return resolveRun(this, m_ref, _document.id, m_questions.resolveConflict);
}

QCoro::Task<void> PictureBookStudioState::resolveRun(QPointer<PictureBookStudioState> self, state::SharedRef ref,
                                                     Uuid documentId,
                                                     std::function<QCoro::Task<std::optional<QString>>()> ask) {
  // Blocks _save for as long as the latest version is being fetched and the question is open.
  self->_resolving = true;
  emit self->changed();
  std::optional<PictureBookSnapshot> latest;
  std::optional<QString> answer;
  try {
    // Fetched before asking, so that either answer can be carried out at once with the server's
    // current version.
    latest = co_await PictureBookActions::fetchLatest(ref, documentId);
    if (self && ask) answer = co_await ask();
  } catch (...) {
    if (self) self->_status = userFailureText(QStringLiteral("Conflict refresh failed: "), std::current_exception());
  }
  if (!self) co_return;
  bool overwrite = false;
  // Reloading drops the pending changes and the history before the server's copy moves in, so no
  // later save or undo can bring the discarded edits back.
  if (latest && answer == QStringLiteral("reload")) {
    self->_session->dropChanges();
    self->_history.clear();
    self->_document = std::move(latest->document);
    self->_spreads = sortedByOrder(std::move(latest->spreads));
    self->_dirty = false;
    self->_status.reset();
    self->_selectedSpreadId.reset();
    self->_selectedPageId.reset();
    if (!self->_spreads.empty()) {
      self->_selectedSpreadId = self->_spreads.front().id;
      const auto& pages = pagesOf(self->_spreads.front());
      if (!pages.empty()) self->_selectedPageId = pages.front().id;
    }
    self->_selectedElementId.reset();
  } else if (latest && answer) {
    // Another answer keeps the local book but takes over the server's version, so the next save
    // counts as based on the newest copy and replaces it.
    self->_document.updatedAt = latest->document.updatedAt;
    self->_session->resumeSaving();
    self->_status.reset();
    overwrite = true;
  }
  // Cleared before the save below, which would otherwise return at once. Without an answer or
  // after a failed fetch, the conflict and the local edits remain.
  self->_resolving = false;
  emit self->changed();
  if (overwrite) co_await self->_save();
}

}  // namespace qv
