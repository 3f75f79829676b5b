/*
 * Holds the editable comic book (the document, its spreads and the selection) and turns each
 * editing command into a change of that state. A typical edit checkpoints the old spreads for
 * undo, changes them in place, then commits, which marks the book dirty, redraws and raises the
 * revision the autosave works from. Saves write a copied snapshot and compare revisions
 * afterwards, so edits made meanwhile stay due. Commands that ask a question or call the server
 * are coroutines holding a QPointer to the state; after a wait they test it and look records up
 * again by id.
 */
#include "studio/comic_book/comic_book_studio_state.h"

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "export/fixed_layout/comic_book_editing.h"
#include "export/fixed_layout/comic_panel_templates.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/core/not_available.h"
#include "platform/json/json.h"
#include "studio/providers/comic_book_actions.h"
#include "studio/components/editor_session/editor_session_deps.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace qv {

namespace comic_book_studio_state {
namespace {

// The sort is stable, so spreads sharing a sort order keep the order they came in.
ComicSpreads sortedByOrder(ComicSpreads spreads) {
  std::stable_sort(spreads.begin(), spreads.end(),
                   [](const ComicBookSpread& a, const ComicBookSpread& b) { return a.sortOrder < b.sortOrder; });
  return spreads;
}

// Creates the list in place when it is absent, so the returned reference belongs to the record and
// whatever is pushed into it is stored there.
template <class T>
std::vector<T>& listOf(std::optional<std::vector<T>>& list) {
  if (!list) list = std::vector<T>{};
  return *list;
}

// The read-only form leaves the record as it is: an absent list reads as one shared empty vector,
// static so that the returned reference outlives the call.
template <class T>
const std::vector<T>& listOf(const std::optional<std::vector<T>>& list) {
  static const std::vector<T> none;
  return list ? *list : none;
}

// Makes sort orders match positions, counting from 0 without gaps; call it after inserting,
// removing or moving items.
template <class T>
void renumber(std::vector<T>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) items[i].sortOrder = std::int64_t(i);
}

// Works on its own copy, so callers can reorder the result and still leave the stored list
// untouched until they have made their checkpoint.
template <class T>
std::vector<T> bySortOrder(std::vector<T> items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.sortOrder < b.sortOrder; });
  return items;
}

// Two pages face each other; any other count is laid out freely.
QString layoutFor(std::size_t pages) { return pages == 2 ? QStringLiteral("facing") : QStringLiteral("custom"); }

// Absent text and text that is no valid id both give no id, which for an element's panel means it
// sits directly on the page.
std::optional<Uuid> uuidOf(const std::optional<QString>& text) {
  Uuid id;
  if (text && Uuid::tryParse(*text, id)) return id;
  return std::nullopt;
}

QString text(const Json& json) { return QString::fromUtf8(dumpJson(json)); }

// The rotation is stored as one more key beside those of the frame, in the same JSON object.
QString panelGeometry(const NormalizedRect& frame, double rotationDegrees) {
  Json geometry = frame.toJson();
  geometry["rotationDegrees"] = rotationDegrees;
  return text(geometry);
}

const QString kSaveFailed = QStringLiteral("Changes are still local. Save failed: ");

// The document takes the stored version of `from`: its time and its revision, nothing else.
void takeVersion(ComicBookDocument& document, const ComicBookDocument& from) {
  document.updatedAt = from.updatedAt;
  document.revision = from.revision;
}

}  // namespace
}  // namespace comic_book_studio_state

using namespace comic_book_studio_state;

// Spreads are copied before sorting so that each page has its panel and element lists, then the
// autosave is wired up and the first page of the first spread is selected. The member order
// matters little to callers, but the callbacks below reach the state through a QPointer, as they
// can run after it is destroyed.
ComicBookStudioState::ComicBookStudioState(state::SharedRef ref, Clock& clock, ComicBookDocument document,
                                           ComicSpreads spreads, ComicBookStudioQuestions questions, QObject* parent)
    : QObject(parent),
      m_ref(std::move(ref)),
      m_clock(clock),
      m_questions(std::move(questions)),
      m_link(std::make_shared<SaveLink>()),
      _document(std::move(document)),
      _spreads(sortedByOrder(_copySpreads(spreads))) {
  QPointer<ComicBookStudioState> self(this);
  Autosave::Deps deps;
  deps.clock = &m_clock;
  // The ref and the save link are captured by value next to the QPointer: a write still running
  // when the studio closes can finish and report without touching the destroyed state.
  deps.write = [self, ref = m_ref, link = m_link](ComicSaveSnapshot snapshot) {
    return _saveSnapshot(self, ref, link, std::move(snapshot));
  };
  deps.autoSaveEnabled = [] { return true; };
  deps.delay = kSaveDelay;
  // Failures are told in the banner (_saveSnapshot), not by the session.
  _autosave = Autosave::create(std::move(deps),
                               {.saveErrorPrefix = kSaveFailed,
                                .savedMessage = {},
                                .taskName = QStringLiteral("saving the comic book"),
                                .followUp = Autosave::FollowUp::afterDelay},
                               [self] { return self->snapshot(self->_document); });
  // An empty book starts with no selection, and a first spread without pages selects the spread
  // alone.
  if (!_spreads.empty()) {
    _selectedSpreadId = _spreads.front().id;
    const auto& pages = listOf(_spreads.front().pages);
    if (!pages.empty()) _selectedPageId = pages.front().id;
  }
}

// Paused with unsaved edits means an unresolved conflict, so the author is told before the state
// goes. The final snapshot is built here, while document and spreads still exist, and handed to
// the autosave, which can outlive this object.
ComicBookStudioState::~ComicBookStudioState() {
  if (_autosave->paused() && _autosave->unsaved()) notify(kClosedInConflictText);
  _autosave->editorGone(snapshot(_document));
}

void ComicBookStudioState::flushPendingSaves() { _autosave->flush(); }

// Besides copying, this fills in absent page, panel and element lists with empty ones. Undo steps
// and save snapshots are made through it, so later edits to the live spreads do not reach them.
ComicSpreads ComicBookStudioState::_copySpreads(const ComicSpreads& spreads) {
  ComicSpreads copy;
  copy.reserve(spreads.size());
  for (const ComicBookSpread& spread : spreads) {
    ComicBookSpread s = spread;
    auto& pages = listOf(s.pages);
    for (ComicBookPage& page : pages) {
      listOf(page.panels);
      listOf(page.elements);
    }
    copy.push_back(std::move(s));
  }
  return copy;
}

// Messages are dropped silently when no notify hook was given.
void ComicBookStudioState::notify(const QString& message) const {
  if (m_questions.notify) m_questions.notify(message);
}

void ComicBookStudioState::setAssets(std::vector<IllustrationAsset> assets) {
  m_assets = std::move(assets);
  redraw();
}

// The upload error has no field of its own: it is recognised by the prefix uploadRun puts on the
// status. Both texts must stay identical, and any later status replaces the error.
std::optional<QString> ComicBookStudioState::uploadError() const {
  if (_status && _status->startsWith(QStringLiteral("Illustration upload failed:"))) return _status;
  return std::nullopt;
}

// Derived objects --------------------------------------------------------------------------------------

const ComicBookSpread* ComicBookStudioState::_spread() const {
  // A selected id that matches no spread, for instance after an undo, falls back to the first
  // spread; null is returned only for an empty book.
  if (_spreads.empty()) return nullptr;
  if (_selectedSpreadId)
    for (const ComicBookSpread& spread : _spreads)
      if (spread.id == *_selectedSpreadId) return &spread;
  return &_spreads.front();
}

// Searches the current spread only. A page id that is missing or belongs to another spread gives
// this spread's first page, and a spread without pages gives null.
const ComicBookPage* ComicBookStudioState::_page() const {
  const ComicBookSpread* spread = _spread();
  if (!spread) return nullptr;
  const auto& pages = listOf(spread->pages);
  if (pages.empty()) return nullptr;
  if (_selectedPageId)
    for (const ComicBookPage& page : pages)
      if (page.id == *_selectedPageId) return &page;
  return &pages.front();
}

const ComicPanel* ComicBookStudioState::_panel() const {
  const ComicBookPage* page = _page();
  if (!page || !_selectedPanelId) return nullptr;
  for (const ComicPanel& panel : listOf(page->panels))
    if (panel.id == *_selectedPanelId) return &panel;
  return nullptr;
}

// Follows the same rule as the panel lookup: an id not found on the current page means that no
// element is selected.
const ComicElement* ComicBookStudioState::_element() const {
  const ComicBookPage* page = _page();
  if (!page || !_selectedElementId) return nullptr;
  for (const ComicElement& element : listOf(page->elements))
    if (element.id == *_selectedElementId) return &element;
  return nullptr;
}

// The cast is sound because _spreads is a non-const member and this method is non-const. The
// pointer leads into a vector, so it must be fetched again after anything that adds, removes or
// replaces spreads or pages.
ComicBookSpread* ComicBookStudioState::spreadMut() { return const_cast<ComicBookSpread*>(_spread()); }
ComicBookPage* ComicBookStudioState::pageMut() { return const_cast<ComicBookPage*>(_page()); }

// The page the selected page id names, in whichever spread; none when it names none.
const ComicBookPage* ComicBookStudioState::selectedPageRecord() const {
  // No first page stands in here, unlike in _page(), so the two can differ when the selected id is
  // stale.
  if (!_selectedPageId) return nullptr;
  for (const ComicBookSpread& spread : _spreads)
    for (const ComicBookPage& page : listOf(spread.pages))
      if (page.id == *_selectedPageId) return &page;
  return nullptr;
}

// Stored geometry and payloads are parsed anew on each call. A page that cannot be parsed reads as
// no data, and pageDataError() supplies the reason.
std::optional<ComicPageData> ComicBookStudioState::_pageData() const {
  const ComicBookPage* page = selectedPageRecord();
  if (!page) return std::nullopt;
  try {
    return comic_layout::_pageFromStorage(*page);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Repeats the parse of _pageData() just for its exception text; empty means that the page parses
// or that no page is selected.
QString ComicBookStudioState::pageDataError() const {
  const ComicBookPage* page = selectedPageRecord();
  if (!page) return {};
  try {
    comic_layout::_pageFromStorage(*page);
  } catch (...) {
    return describeException(std::current_exception());
  }
  return {};
}

// Parsed panels carry their ids as text, hence the comparison with the selected id's string form.
std::optional<ComicPanelData> ComicBookStudioState::_panelData() const {
  const auto page = _pageData();
  if (!page || !_selectedPanelId) return std::nullopt;
  const QString id = _selectedPanelId->toString();
  for (const ComicPanelData& panel : page->panels)
    if (panel.id == id) return panel;
  return std::nullopt;
}

// Selection --------------------------------------------------------------------------------------------

void ComicBookStudioState::chooseSpread(const ComicBookSpread& spread) {
  // Panel and element ids belong to a page, so choosing another spread or page drops them.
  // Selecting redraws without raising the revision, because the selection is not saved.
  _selectedSpreadId = spread.id;
  const auto& pages = listOf(spread.pages);
  _selectedPageId = pages.empty() ? std::nullopt : std::optional<Uuid>(pages.front().id);
  _selectedPanelId.reset();
  _selectedElementId.reset();
  redraw();
}

void ComicBookStudioState::choosePage(const Uuid& pageId) {
  _selectedPageId = pageId;
  _selectedPanelId.reset();
  _selectedElementId.reset();
  redraw();
}

// The element goes because it may belong to a different panel than the one now chosen.
void ComicBookStudioState::choosePanel(const Uuid& panelId) {
  _selectedPanelId = panelId;
  _selectedElementId.reset();
  redraw();
}

// The panel selection follows the element's owner, so choosing an element that sits directly on
// the page clears the selected panel.
void ComicBookStudioState::chooseElement(const ComicElement& element) {
  _selectedPanelId = element.panelId;
  _selectedElementId = element.id;
  redraw();
}

void ComicBookStudioState::toggleDrawingPanel() {
  _drawingPanel = !_drawingPanel;
  redraw();
}

void ComicBookStudioState::toggleGuides() {
  _showGuides = !_showGuides;
  redraw();
}

void ComicBookStudioState::setExporting(bool exporting) {
  _exporting = exporting;
  redraw();
}

void ComicBookStudioState::setStatus(std::optional<QString> status) {
  _status = std::move(status);
  redraw();
}

// Hooks and layout commands ------------------------------------------------------------------------------

void ComicBookStudioState::replaceDocument(ComicBookDocument document) {
  // Document changes make no checkpoint: the history holds spreads alone, and undo leaves settings
  // of the document as they are.
  _document = std::move(document);
  _changed();
}

// Call this before the spreads change, since it stores them as they are now, and after the checks
// that could abandon the command, so that a command without effect leaves no undo step.
void ComicBookStudioState::_checkpoint() { _history.checkpoint(_copySpreads(_spreads)); }

// Differs from commit() in clearing the status, so the banner text goes with the edit.
void ComicBookStudioState::_changed() {
  _dirty = true;
  _status.reset();
  redraw();
  _scheduleAutosave();
}

// Last step of an edit to the spreads. The status is left alone, so a conflict or failed save
// stays on the banner while the author goes on working.
void ComicBookStudioState::commit() {
  _dirty = true;
  redraw();
  _scheduleAutosave();
}

// The new spread goes to the end with one empty page in the document's default background, and
// that page becomes the selection.
void ComicBookStudioState::_addSpread() {
  _checkpoint();
  const Timestamp now = m_clock.now();
  ComicBookSpread spread{};
  spread.documentId = _document.id;
  // The count before the push is the next free position: with three spreads at 0, 1 and 2 the new
  // one gets 3.
  spread.sortOrder = std::int64_t(_spreads.size());
  spread.layout = QStringLiteral("single");
  spread.createdAt = now;
  ComicBookPage page{};
  page.spreadId = spread.id;
  page.sortOrder = 0;
  page.backgroundColor = _document.defaultBackground;
  page.createdAt = now;
  page.panels = std::vector<ComicPanel>{};
  page.elements = std::vector<ComicElement>{};
  spread.pages = std::vector<ComicBookPage>{page};
  _spreads.push_back(spread);
  _selectedSpreadId = spread.id;
  _selectedPageId = page.id;
  _selectedPanelId.reset();
  _selectedElementId.reset();
  commit();
}

// Appends to a copy of the page list and assigns it back once complete. The layout follows the new
// count: a second page makes the spread "facing", a third makes it "custom".
void ComicBookStudioState::_addPage() {
  ComicBookSpread* spread = spreadMut();
  if (!spread) return;
  _checkpoint();
  spread = spreadMut();
  auto pages = listOf(spread->pages);
  ComicBookPage page{};
  page.spreadId = spread->id;
  page.sortOrder = std::int64_t(pages.size());
  page.backgroundColor = _document.defaultBackground;
  page.createdAt = m_clock.now();
  page.panels = std::vector<ComicPanel>{};
  page.elements = std::vector<ComicElement>{};
  pages.push_back(page);
  spread->layout = layoutFor(pages.size());
  spread->pages = std::move(pages);
  _selectedPageId = page.id;
  _selectedPanelId.reset();
  _selectedElementId.reset();
  commit();
}

// Only removal has to wait for an answer. The other actions are finished before the already
// completed task is returned, so they take effect even if the caller does not await it.
QCoro::Task<void> ComicBookStudioState::_handlePageAction(ComicPageAction action) {
  switch (action) {
    case ComicPageAction::duplicate: _duplicateSelectedPage(); break;
    case ComicPageAction::moveEarlier: _moveSelectedPage(-1); break;
    case ComicPageAction::moveLater: _moveSelectedPage(1); break;
    case ComicPageAction::remove: return _deleteSelectedPage();
  }
  return []() -> QCoro::Task<void> { co_return; }();
}

// The copy lands right behind its original: duplicating page 1 of 0, 1, 2 inserts it at 2, and
// renumbering moves the old page 2 to 3.
void ComicBookStudioState::_duplicateSelectedPage() {
  ComicBookSpread* spread = spreadMut();
  const ComicBookPage* current = _page();
  if (!spread || !current) return;
  const Uuid pageId = current->id;
  auto pages = bySortOrder(listOf(spread->pages));
  const auto at = std::find_if(pages.begin(), pages.end(), [&](const ComicBookPage& p) { return p.id == pageId; });
  if (at == pages.end()) return;
  const auto i = at - pages.begin();
  // The copy is made before the checkpoint, so an exception here leaves neither an undo step nor a
  // changed page list.
  const ComicBookPage copy = ComicBookEditing::duplicatePage(*at, i + 1, spread->id, m_clock);
  _checkpoint();
  pages.insert(pages.begin() + i + 1, copy);
  renumber(pages);
  spread = spreadMut();
  spread->layout = layoutFor(pages.size());
  spread->pages = std::move(pages);
  _selectedPageId = copy.id;
  _selectedPanelId.reset();
  _selectedElementId.reset();
  commit();
}

void ComicBookStudioState::_moveSelectedPage(int delta) {
  ComicBookSpread* spread = spreadMut();
  const ComicBookPage* current = _page();
  if (!spread || !current) return;
  const Uuid pageId = current->id;
  auto pages = bySortOrder(listOf(spread->pages));
  const auto at = std::find_if(pages.begin(), pages.end(), [&](const ComicBookPage& p) { return p.id == pageId; });
  if (at == pages.end()) return;
  const long i = long(at - pages.begin());
  // Clamping turns a move past either end into no move: the first page with delta -1 gives j = 0 =
  // i, and the next line returns before an undo step is made.
  const long j = std::clamp(i + delta, 0L, long(pages.size()) - 1);
  if (j == i) return;
  _checkpoint();
  ComicBookPage moved = pages[std::size_t(i)];
  pages.erase(pages.begin() + i);
  // The index j counts positions after the removal. Moving A from 0 to 2 in A, B, C leaves B, C,
  // and inserting at 2 gives B, C, A.
  pages.insert(pages.begin() + j, std::move(moved));
  renumber(pages);
  spreadMut()->pages = std::move(pages);
  commit();
}

// Gives true only if the author agreed and the state still exists, so callers can use self right
// after it. Without a confirmation hook the answer is no, and nothing is removed.
QCoro::Task<bool> ComicBookStudioState::confirmRun(QPointer<ComicBookStudioState> self, QString title,
                                                   QString message) {
  if (!self || !self->m_questions.confirmRemoval) co_return false;
  // The hook is copied into the coroutine, because the state that owns it may be destroyed while
  // the question is open.
  const auto ask = self->m_questions.confirmRemoval;
  const bool confirmed = co_await ask(std::move(title), std::move(message));
  co_return confirmed && self;
}

QCoro::Task<void> ComicBookStudioState::_deleteSelectedPage() {
  if (!_spread() || !_page()) return []() -> QCoro::Task<void> { co_return; }();
  // The lambda captures nothing and takes its values as parameters: those are copied into the
  // coroutine frame, whereas captures would die with the temporary lambda at the first wait. The
  // ids fix what the question was about, even if the selection changes meanwhile.
  return [](QPointer<ComicBookStudioState> self, Uuid spreadId, Uuid pageId) -> QCoro::Task<void> {
    if (!co_await confirmRun(self, QStringLiteral("Delete selected page?"),
                             QStringLiteral("Its panels, artwork placements, and lettering will be removed.")))
      co_return;
    // Looked up again by id, as a pointer taken before the question could be dangling after edits
    // made while it was open.
    auto spread = std::find_if(self->_spreads.begin(), self->_spreads.end(),
                               [&](const ComicBookSpread& s) { return s.id == spreadId; });
    if (spread == self->_spreads.end()) co_return;
    self->_checkpoint();
    std::vector<ComicBookPage> pages;
    for (const ComicBookPage& page : listOf(spread->pages))
      if (page.id != pageId) pages.push_back(page);
    renumber(pages);
    spread->layout = layoutFor(pages.size());
    // Set before the list is moved into the spread; afterwards pages would no longer hold a front
    // page to read.
    self->_selectedPageId = pages.empty() ? std::nullopt : std::optional<Uuid>(pages.front().id);
    spread->pages = std::move(pages);
    self->_selectedPanelId.reset();
    self->_selectedElementId.reset();
    self->commit();
  }(QPointer<ComicBookStudioState>(this), _spread()->id, _page()->id);
}

// Asks about the spread current at the time of the call, then filters it out by id and selects the
// first page of the first remaining spread.
QCoro::Task<void> ComicBookStudioState::_deleteSelectedSpread() {
  if (!_spread()) return []() -> QCoro::Task<void> { co_return; }();
  return [](QPointer<ComicBookStudioState> self, Uuid spreadId) -> QCoro::Task<void> {
    if (!co_await confirmRun(self, QStringLiteral("Delete selected spread?"),
                             QStringLiteral("Every page and placed element in this spread will be removed.")))
      co_return;
    ComicSpreads spreads;
    for (const ComicBookSpread& spread : self->_spreads)
      if (spread.id != spreadId) spreads.push_back(spread);
    // Equal counts mean that the spread went away while the question was open, so no undo step or
    // save is caused.
    if (spreads.size() == self->_spreads.size()) co_return;
    self->_checkpoint();
    renumber(spreads);
    self->_spreads = std::move(spreads);
    self->_selectedSpreadId.reset();
    self->_selectedPageId.reset();
    if (!self->_spreads.empty()) {
      self->_selectedSpreadId = self->_spreads.front().id;
      const auto& pages = listOf(self->_spreads.front().pages);
      if (!pages.empty()) self->_selectedPageId = pages.front().id;
    }
    self->_selectedPanelId.reset();
    self->_selectedElementId.reset();
    self->commit();
  }(QPointer<ComicBookStudioState>(this), _spread()->id);
}

// Takes the list exactly as given: the stored order and the sortOrder values are both the
// caller's, as nothing is sorted or renumbered here.
void ComicBookStudioState::_reorderSpreads(ComicSpreads spreads) {
  _checkpoint();
  _spreads = std::move(spreads);
  commit();
}

// Replaces the panels of the current page with those of the template while keeping the elements
// the old panels held. Everything that can fail on stored data runs before the checkpoint, so a
// page that cannot be parsed is left unchanged.
void ComicBookStudioState::_applyTemplate(ComicPanelTemplate panelTemplate) {
  ComicBookPage* page = pageMut();
  if (!page) return;
  // Any reading direction other than "rightToLeft" is treated as left to right.
  const ReadingDirection direction = _document.readingDirection == QStringLiteral("rightToLeft")
                                         ? ReadingDirection::rightToLeft
                                         : ReadingDirection::leftToRight;
  const std::vector<ComicPanelData> made = ComicPanelTemplates::create(panelTemplate, direction);
  // What the old panels of this page held moves onto the page where it stands. The page is the one
  // being changed, also when the selected page id has gone stale and the first page stands in.
  std::vector<ComicElement> elements = listOf(page->elements);
  // Each round passes on the result of the one before, so after the loop the elements of every old
  // panel have been detached in turn.
  try {
    for (const ComicPanelData& old : comic_layout::_pageFromStorage(*page).panels)
      elements = ComicBookEditing::detachPanelElements(elements, old.frame, Uuid::parse(old.id));
  } catch (...) {
    setStatus(userFailureText(QStringLiteral("Could not apply the template: "), std::current_exception()));
    return;
  }
  _checkpoint();
  page = pageMut();
  const Timestamp now = m_clock.now();
  std::vector<ComicPanel> panels;
  for (const ComicPanelData& data : made) {
    ComicPanel panel{};
    panel.id = Uuid::parse(data.id);
    panel.pageId = page->id;
    panel.sortOrder = data.sortOrder;
    panel.readingOrder = data.readingOrder;
    panel.geometryJson = panelGeometry(data.frame, data.rotationDegrees);
    panel.styleJson = data.style.toText();
    panel.createdAt = now;
    panels.push_back(std::move(panel));
  }
  // The first new panel is selected, since the old panel ids no longer exist on this page.
  _selectedPanelId = panels.empty() ? std::nullopt : std::optional<Uuid>(panels.front().id);
  page->panels = std::move(panels);
  page->elements = std::move(elements);
  commit();
}

// The page is found by id across all spreads rather than through the selection, because the
// drawing names its own page. If that page is gone, nothing happens and drawing mode stays on.
void ComicBookStudioState::_createPanel(const Uuid& pageId, ComicPanel panel) {
  ComicBookPage* target = nullptr;
  for (ComicBookSpread& spread : _spreads)
    for (ComicBookPage& page : listOf(spread.pages))
      if (page.id == pageId) target = &page;
  if (!target) return;
  _checkpoint();
  // The id is read here because the next line moves the panel away.
  _selectedPanelId = panel.id;
  listOf(target->panels).push_back(std::move(panel));
  // Drawing mode ends after one panel and must be turned on again for the next.
  _drawingPanel = false;
  commit();
}

void ComicBookStudioState::_updatePanel(const ComicPanel& panel) {
  ComicBookPage* page = pageMut();
  if (!page) return;
  for (ComicPanel& p : listOf(page->panels))
    if (p.id == panel.id) p = panel;
  redraw();
}

// Data for a panel other than the selected one is dropped. Copying the current record first keeps
// its id, page and order numbers, so just geometry and style are replaced.
void ComicBookStudioState::_updatePanelData(const ComicPanelData& data) {
  const ComicPanel* current = _panel();
  if (!current || current->id.toString() != data.id.toLower()) return;
  ComicPanel panel = *current;
  panel.geometryJson = panelGeometry(data.frame, data.rotationDegrees);
  panel.styleJson = data.style.toText();
  _updatePanel(panel);
}

// Returns without asking if the page cannot be parsed or does not hold this panel, as the elements
// could not then be detached from its frame.
QCoro::Task<void> ComicBookStudioState::_deletePanel(ComicPanel panel) {
  const auto data = _pageData();
  if (!_page() || !data) return []() -> QCoro::Task<void> { co_return; }();
  const QString id = panel.id.toString();
  if (std::none_of(data->panels.begin(), data->panels.end(), [&](const ComicPanelData& p) { return p.id == id; }))
    return []() -> QCoro::Task<void> { co_return; }();
  return [](QPointer<ComicBookStudioState> self, Uuid panelId) -> QCoro::Task<void> {
    if (!co_await confirmRun(self, QStringLiteral("Delete panel?"),
                             QStringLiteral("Artwork and lettering in this panel will be detached.")))
      co_return;
    // Page and panel are read afresh after the answer: the detaching needs the panel's frame as it
    // is now, not as it was when the question opened.
    ComicBookPage* page = self->pageMut();
    const auto pageData = self->_pageData();
    if (!page || !pageData) co_return;
    const auto found = std::find_if(pageData->panels.begin(), pageData->panels.end(),
                                    [&](const ComicPanelData& p) { return p.id == panelId.toString(); });
    if (found == pageData->panels.end()) co_return;
    std::vector<ComicElement> elements;
    // Detaching comes before the checkpoint, so a failure shows in the banner while panels,
    // elements and history stay as they were.
    try {
      elements = ComicBookEditing::detachPanelElements(listOf(page->elements), found->frame, panelId);
    } catch (...) {
      self->setStatus(userFailureText(QStringLiteral("Could not delete the panel: "), std::current_exception()));
      co_return;
    }
    self->_checkpoint();
    page = self->pageMut();
    std::vector<ComicPanel> panels;
    for (const ComicPanel& p : listOf(page->panels))
      if (p.id != panelId) panels.push_back(p);
    panels = bySortOrder(std::move(panels));
    // Both numbers are rewritten from the panel's rank by sort order: sort orders 0, 2 and 3 left
    // after a deletion become 0, 1 and 2.
    for (std::size_t i = 0; i < panels.size(); ++i) panels[i].sortOrder = panels[i].readingOrder = std::int64_t(i);
    page->panels = std::move(panels);
    page->elements = std::move(elements);
    self->_selectedPanelId.reset();
    self->_selectedElementId.reset();
    self->commit();
  }(QPointer<ComicBookStudioState>(this), panel.id);
}

// Adds an element to the selected panel, or to the page if no panel is selected, and selects it.
// Artwork without an asset is refused, since its payload needs the asset id.
void ComicBookStudioState::_insertElement(ComicElementType type, const std::optional<IllustrationAsset>& asset,
                                          const std::optional<QString>& scriptText) {
  if (!_page() || (type == ComicElementType::artwork && !asset)) return;
  // A stale panel id names no panel of this page: the element then sits on the page.
  const std::optional<Uuid> panelId = _panel() ? std::optional<Uuid>(_panel()->id) : std::nullopt;
  _checkpoint();
  // Taken after the checkpoint and used until the push below; nothing in between changes the page
  // lists, so the references stay valid.
  ComicBookPage* page = pageMut();
  auto& elements = listOf(page->elements);
  const ComicElementOrders orders = ComicBookEditing::nextElementOrders(elements);
  Json payload;
  if (type == ComicElementType::artwork) {
    payload = Json::object();
    payload["assetId"] = asset->id.toStdString();
    Json crop = Json::object();
    crop["x"] = 0;
    crop["y"] = 0;
    crop["width"] = 1;
    crop["height"] = 1;
    payload["crop"] = crop;
  } else {
    QString words;
    switch (type) {
      case ComicElementType::balloon: words = QStringLiteral("Dialogue"); break;
      case ComicElementType::caption: words = QStringLiteral("Meanwhile\u2026"); break;
      case ComicElementType::soundEffect: words = QStringLiteral("BOOM"); break;
      default: words = QStringLiteral("Title"); break;
    }
    std::optional<QString> scriptLineId;
    // Given script text replaces the sample words and gets a newly minted line id; an element
    // inserted with sample words carries none.
    if (scriptText) {
      words = *scriptText;
      scriptLineId = Uuid::mint().toString();
    }
    payload = comicScriptLinePayload(type, words, scriptLineId);
  }
  ComicElement element{};
  element.pageId = page->id;
  element.panelId = panelId;
  element.type = comicElementTypeText(type);
  element.sortOrder = orders.sortOrder;
  element.readingOrder = orders.readingOrder;
  // Starting place in normalized units: x 0.15 plus width 0.7 ends at 0.85, leaving 0.15 free on
  // each side, and y runs from 0.12 to 0.40.
  element.geometryJson = QStringLiteral(R"({"x":0.15,"y":0.12,"width":0.7,"height":0.28,"rotationDegrees":0})");
  element.payloadJson = text(payload);
  element.createdAt = m_clock.now();
  // Must come before the move in the next line, which empties the local element.
  _selectedElementId = element.id;
  elements.push_back(std::move(element));
  commit();
}

// Makes no checkpoint itself, so repeated reports from one gesture do not each add an undo step; a
// caller that wants one makes it first, as _changeElementOwner does.
void ComicBookStudioState::_updateElement(const ComicElementData& data) {
  ComicBookPage* page = pageMut();
  if (!page) return;
  // The element the data names, never simply the selected one: a late report of a gesture on one
  // element must not land on another.
  Uuid id;
  if (!Uuid::tryParse(data.id, id)) return;
  for (ComicElement& element : listOf(page->elements)) {
    if (element.id != id) continue;
    // Owner text that is missing or no valid id puts the element on the page itself.
    element.panelId = uuidOf(data.panelId);
    element.sortOrder = data.sortOrder;
    element.readingOrder = data.readingOrder;
    element.geometryJson = data.geometryText();
    element.payloadJson = data.payloadText();
    _dirty = true;
    redraw();
    _scheduleAutosave();
    return;
  }
}

// Fixes the element id before asking, so a selection changed during the question does not redirect
// the deletion.
QCoro::Task<void> ComicBookStudioState::_removeElement() {
  if (!_page() || !_selectedElementId) return []() -> QCoro::Task<void> { co_return; }();
  return [](QPointer<ComicBookStudioState> self, Uuid elementId) -> QCoro::Task<void> {
    if (!co_await confirmRun(self, QStringLiteral("Delete comic element?"),
                             QStringLiteral("This element will be removed from the page.")))
      co_return;
    ComicBookPage* page = self->pageMut();
    if (!page) co_return;
    std::vector<ComicElement> kept;
    for (const ComicElement& e : listOf(page->elements))
      if (e.id != elementId) kept.push_back(e);
    // Nothing was filtered out, so the element is already gone or on another page, and no undo
    // step is made.
    if (kept.size() == listOf(page->elements).size()) co_return;
    self->_checkpoint();
    self->pageMut()->elements = std::move(kept);
    self->_selectedElementId.reset();
    self->commit();
  }(QPointer<ComicBookStudioState>(this), *_selectedElementId);
}

// Moves the selected element to another panel, or to the page when no owner is given. The record
// is parsed before the checkpoint, so unreadable data leaves the history alone.
void ComicBookStudioState::_changeElementOwner(const std::optional<QString>& ownerId) {
  const auto pageData = _pageData();
  const ComicElement* element = _element();
  if (!pageData || !element) return;
  ComicElementData data;
  try {
    data = ComicElementData::fromRecord(*element);
  } catch (...) {
    setStatus(userFailureText(QStringLiteral("Could not move the element: "), std::current_exception()));
    return;
  }
  // Null stands for the page on either side. The pointers lead into pageData, which lives to the
  // end of this method.
  const ComicPanelData* from = nullptr;
  const ComicPanelData* to = nullptr;
  for (const ComicPanelData& panel : pageData->panels) {
    if (data.panelId && panel.id == data.panelId->toLower()) from = &panel;
    if (ownerId && panel.id == ownerId->toLower()) to = &panel;
  }
  _checkpoint();
  _updateElement(ComicBookEditing::reparentElementOwner(data, from, to));
  // The panel selection follows the element to its new owner; an element moved to the page leaves
  // no panel selected.
  _selectedPanelId = uuidOf(ownerId);
  redraw();
}

// Layers are positions in the list sorted by sortOrder. As with pages, a step beyond the top or
// bottom is clamped to the same place and returns before a checkpoint.
void ComicBookStudioState::_moveSelectedElementLayer(int delta) {
  const ComicBookPage* page = _page();
  const ComicElement* element = _element();
  if (!page || !element) return;
  const Uuid id = element->id;
  const auto sorted = bySortOrder(listOf(page->elements));
  const auto at = std::find_if(sorted.begin(), sorted.end(), [&](const ComicElement& e) { return e.id == id; });
  if (at == sorted.end()) return;
  const long i = long(at - sorted.begin());
  const long j = std::clamp(i + delta, 0L, long(sorted.size()) - 1);
  if (j == i) return;
  _checkpoint();
  pageMut()->elements = ComicBookEditing::moveElementLayer(sorted, id, j);
  commit();
}

void ComicBookStudioState::_updateReadingOrder(const ComicPageData& pageData) {
  const ComicBookPage* page = _page();
  if (!page) return;
  // The new order is worked out on a copy before the checkpoint. Of the result, just panels and
  // elements are taken over, so the page's other fields remain.
  const ComicBookPage result = ComicBookEditing::applyReadingOrder(*page, pageData);
  _checkpoint();
  ComicBookPage* target = pageMut();
  target->panels = result.panels;
  target->elements = result.elements;
  commit();
}

// Saving, undo and conflicts ---------------------------------------------------------------------------

ComicSaveSnapshot ComicBookStudioState::snapshot(const ComicBookDocument& document) const {
  // Pairs the content with the revision it was taken at; _saveSnapshot compares that number later
  // to see whether edits came in during the save.
  return ComicSaveSnapshot{document, _revision, _copySpreads(_spreads)};
}

// Every call raises the revision, even while a save is running: that is how the save learns that
// its snapshot is out of date.
void ComicBookStudioState::_scheduleAutosave() {
  ++_revision;
  _autosave->markChanged();
}

// Writes one snapshot and brings the result back to the state if it still exists. It is static and
// holds its own ref and link, so it can run to the end after the studio closes. Failures are
// rethrown once reported, so that the autosave learns of them too.
QCoro::Task<void> ComicBookStudioState::_saveSnapshot(QPointer<ComicBookStudioState> self, state::SharedRef ref,
                                                      std::shared_ptr<SaveLink> link, ComicSaveSnapshot snapshot) {
  std::pair version(snapshot.document.updatedAt, snapshot.document.revision);
  link->claim(version);
  // The link may have altered the version while claiming it, so it is written back and the save is
  // sent with the version the link settled on.
  std::tie(snapshot.document.updatedAt, snapshot.document.revision) = version;
  std::exception_ptr failure;
  try {
    QCoro::Task<ComicBookDocument> saving = ComicBookActions::saveLayout(ref, snapshot.document, snapshot.spreads);
    const ComicBookDocument saved = co_await std::move(saving);
    // Recorded before the test of self, so the link knows the newly stored version even when the
    // studio has closed.
    link->stored(version, std::pair(saved.updatedAt, saved.revision));
    if (!self) co_return;
    self->_status.reset();
    // Example: a snapshot taken at revision 7 is stored while an edit raises the state to 8. The
    // numbers differ, so the book stays dirty and keeps its local document; at 7 the stored
    // document would replace it.
    if (self->_revision == snapshot.revision) {
      self->_document = saved;
      self->_dirty = false;
    } else {
      // Edits came in during the save, perhaps to the document itself (its publication settings or
      // print cover): they stay, and the save they have due carries the version this one stored.
      takeVersion(self->_document, saved);
    }
    self->redraw();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    // The edits of a closed studio are lost unless the author hears of it.
    tellClosedEditorFailure(QStringLiteral("saving the closed comic book"), failure);
    std::rethrow_exception(failure);
  }
  const QString error = describeException(failure);
  // A change made elsewhere would make repeated saves fail the same way, so saving pauses until
  // _resolveConflict; other failures keep the autosave running.
  if (editor_session::isChangedElsewhere(error)) {
    self->_autosave->pauseSaving();
    self->_status = kConflictText;
  } else {
    self->_status = kSaveFailed + error;
  }
  self->redraw();
  std::rethrow_exception(failure);
}

QCoro::Task<void> ComicBookStudioState::_save() { return saveRun(QPointer<ComicBookStudioState>(this)); }

// Does nothing when a save or conflict resolution is under way or when there is nothing to save.
// Callers that need the result must look at _dirty afterwards, as deleteAssetRun does, because
// failures end up in the status and are not thrown.
QCoro::Task<void> ComicBookStudioState::saveRun(QPointer<ComicBookStudioState> self) {
  if (!self || self->_saving || !self->_dirty) co_return;
  self->_saving = true;
  self->redraw();
  // A shared pointer of its own keeps the autosave alive through the wait, even if the state that
  // owns it is destroyed.
  const std::shared_ptr<Autosave> autosave = self->_autosave;
  std::exception_ptr failure;
  try {
    co_await autosave->saveAndWait(false);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  self->_saving = false;
  if (failure) self->_status = autosave->paused() ? kConflictText : userFailureText(kSaveFailed, failure);
  self->redraw();
}

QCoro::Task<void> ComicBookStudioState::_resolveConflict() {
  return resolveRun(QPointer<ComicBookStudioState>(this), m_ref);
}

// Fetches the stored book first and asks afterwards, so the choice is made with the latest version
// at hand. While it runs, _saving blocks both saveRun and a second resolution.
QCoro::Task<void> ComicBookStudioState::resolveRun(QPointer<ComicBookStudioState> self, state::SharedRef ref) {
  if (!self || self->_saving) co_return;
  self->_saving = true;
  self->redraw();
  try {
    QCoro::Task<ComicBookSnapshot> fetching = ComicBookActions::fetchLatest(ref, self->_document.id);
    const ComicBookSnapshot latest = co_await std::move(fetching);
    if (!self) co_return;
    std::optional<QString> answer;
    // Without a hook, or when the question is closed without an answer, nothing changes: the
    // autosave stays paused and the local edits remain.
    if (const auto ask = self->m_questions.resolveConflict) answer = co_await ask();
    if (self && answer) {
      if (*answer == QStringLiteral("reload")) {
        // Pending changes are dropped before the stored book is taken over, so the discarded edits
        // are not saved over it. The history goes as well, since an undo would bring back spreads
        // from before the reload.
        self->_autosave->dropChanges();
        self->_history.clear();
        self->_document = latest.document;
        self->_spreads = sortedByOrder(_copySpreads(latest.spreads));
        self->_dirty = false;
        self->_status.reset();
        self->_selectedSpreadId.reset();
        self->_selectedPageId.reset();
        if (!self->_spreads.empty()) {
          self->_selectedSpreadId = self->_spreads.front().id;
          const auto& pages = listOf(self->_spreads.front().pages);
          if (!pages.empty()) self->_selectedPageId = pages.front().id;
        }
        self->_selectedPanelId.reset();
        self->_selectedElementId.reset();
      } else {
        // Any answer other than "reload" keeps the local edits. Only the time and revision of the
        // stored book are adopted, so the next save counts as based on the latest version and
        // replaces its content.
        takeVersion(self->_document, latest.document);
        const std::shared_ptr<Autosave> autosave = self->_autosave;
        // Saving has to be resumed before the wait below, because the conflict had paused it.
        autosave->resumeSaving();
        std::exception_ptr failure;
        try {
          co_await autosave->saveAndWait(false);
        } catch (...) {
          failure = std::current_exception();
        }
        if (!self) co_return;
        if (failure)
          self->_status = userFailureText(kSaveFailed, failure);
        else
          self->_status.reset();
      }
    }
  } catch (...) {
    // Reached when the fetch or the question fails; the save above handles its own failure, which
    // therefore gets a different text.
    if (self) self->_status = userFailureText(QStringLiteral("Conflict refresh failed: "), std::current_exception());
  }
  if (!self) co_return;
  self->_saving = false;
  self->redraw();
}

// The current spreads are handed to the history so that a redo can bring them back. The step is
// committed like an edit and so gets saved; with nothing to undo, the method returns without a
// change.
void ComicBookStudioState::_undo() {
  auto previous = _history.undo(_copySpreads(_spreads));
  if (!previous) return;
  _spreads = std::move(*previous);
  _selectedPanelId.reset();
  commit();
}

// Mirror of _undo(): the current spreads go back to the history, and the restored ones are
// committed as a new change.
void ComicBookStudioState::_redo() {
  auto next = _history.redo(_copySpreads(_spreads));
  if (!next) return;
  _spreads = std::move(*next);
  _selectedPanelId.reset();
  commit();
}

// Illustrations and Story Assist --------------------------------------------------------------------------

QCoro::Task<void> ComicBookStudioState::_uploadIllustration() {
  return uploadRun(QPointer<ComicBookStudioState>(this), m_ref);
}

// Asks for an image, uploads it and places it on the page that is current when the upload ends,
// which may differ from the one shown at the start. A cancelled choice or an empty file ends it
// quietly.
QCoro::Task<void> ComicBookStudioState::uploadRun(QPointer<ComicBookStudioState> self, state::SharedRef ref) {
  if (!self || !self->m_questions.pickImage) co_return;
  const auto pick = self->m_questions.pickImage;
  const auto picked = co_await pick();
  if (!self || !picked || picked->second.isEmpty()) co_return;
  self->_uploading = true;
  // Clears an earlier upload failure, which uploadError() would otherwise go on reporting during
  // the new attempt.
  self->_status.reset();
  self->redraw();
  try {
    QCoro::Task<IllustrationAsset> uploading =
        storeIllustration(ref, picked->second, picked->first, self->_document.projectId);
    const IllustrationAsset asset = co_await std::move(uploading);
    // If the studio has closed or no page is left, the uploaded illustration is stored but not
    // placed.
    if (self && self->_page()) self->_insertElement(ComicElementType::artwork, asset);
  } catch (...) {
    if (self)
      self->_status = userFailureText(QStringLiteral("Illustration upload failed: "), std::current_exception());
  }
  if (!self) co_return;
  // Reached after success and failure alike, so the busy state does not stick.
  self->_uploading = false;
  self->redraw();
}

QCoro::Task<IllustrationAsset> ComicBookStudioState::storeIllustration(state::SharedRef ref, QByteArray bytes,
                                                                      QString fileName, Uuid projectId) {
  // Checked before anything is sent; a file of exactly the limit passes. As this is a coroutine,
  // the error reaches the caller when it awaits the task.
  if (bytes.size() > kUploadLimit) throw Error(QStringLiteral("“%1” is larger than 40 MB.").arg(fileName));
  QCoro::Task<IllustrationAsset> uploading =
      ComicBookActions::uploadIllustration(std::move(ref), std::move(bytes), std::move(fileName), projectId);
  co_return co_await std::move(uploading);
}

QCoro::Task<void> ComicBookStudioState::_editIllustrationAltText(IllustrationAsset asset) {
  return altTextRun(QPointer<ComicBookStudioState>(this), m_ref, std::move(asset));
}

// No answer means cancelled; an empty text is an answer and is sent, which lets the author clear
// the alt text.
QCoro::Task<void> ComicBookStudioState::altTextRun(QPointer<ComicBookStudioState> self, state::SharedRef ref,
                                                   IllustrationAsset asset) {
  if (!self || !self->m_questions.askAltText) co_return;
  const auto ask = self->m_questions.askAltText;
  const std::optional<QString> answer = co_await ask(asset);
  if (!self || !answer) co_return;
  try {
    QCoro::Task<IllustrationAsset> updating = ComicBookActions::updateAssetAltText(ref, asset, *answer);
    co_await std::move(updating);
  } catch (...) {
    if (self) self->setStatus(userFailureText(QStringLiteral("Could not save alt text: "), std::current_exception()));
  }
}

QCoro::Task<void> ComicBookStudioState::_deleteIllustration(IllustrationAsset asset,
                                                            std::vector<IllustrationAsset> assets) {
  return deleteAssetRun(QPointer<ComicBookStudioState>(this), m_ref, std::move(asset), std::move(assets));
}

// An unused illustration is deleted after a plain confirmation. One in use is first replaced or
// removed throughout the spreads, and that layout is saved before the file is deleted, so the
// stored comic does not refer to a missing asset.
QCoro::Task<void> ComicBookStudioState::deleteAssetRun(QPointer<ComicBookStudioState> self, state::SharedRef ref,
                                                       IllustrationAsset asset, std::vector<IllustrationAsset> assets) {
  if (!self) co_return;
  int count = 0;
  try {
    count = ComicBookEditing::countAssetReferences(self->_spreads, asset.id);
  } catch (...) {
    self->setStatus(userFailureText(QStringLiteral("Could not delete the illustration: "), std::current_exception()));
    co_return;
  }
  if (count == 0) {
    if (!co_await confirmRun(self, QStringLiteral("Delete illustration?"),
                             asset.originalFileName + QStringLiteral(" will be removed from this project.")))
      co_return;
  } else {
    const auto resolve = self->m_questions.resolveAssetInUse;
    if (!resolve) co_return;
    // The second argument tells whether a replacement can be offered: the list includes the
    // illustration itself, so it takes at least two entries.
    const std::optional<QString> answer = co_await resolve(count, assets.size() >= 2);
    if (!self || !answer) co_return;
    // Stays empty for any answer other than "replace", and the references are then processed
    // without a substitute.
    std::optional<Uuid> replacement;
    if (*answer == QStringLiteral("replace")) {
      std::vector<IllustrationAsset> others;
      for (const IllustrationAsset& other : assets)
        if (other.id != asset.id) others.push_back(other);
      const auto choose = self->m_questions.chooseReplacement;
      if (!choose || others.empty()) co_return;
      replacement = co_await choose(std::move(others));
      if (!self || !replacement) co_return;
    }
    ComicSpreads spreads;
    // Works on a separate result, so an exception leaves the spreads and the history as they were.
    try {
      spreads = ComicBookEditing::replaceAssetReferences(self->_spreads, asset.id, replacement);
    } catch (...) {
      self->setStatus(userFailureText(QStringLiteral("Could not delete the illustration: "), std::current_exception()));
      co_return;
    }
    self->_checkpoint();
    self->_spreads = std::move(spreads);
    self->_selectedElementId.reset();
    self->commit();
    // saveRun returns at once if another save is already running. The book is then still dirty,
    // and the check below ends the deletion.
    co_await saveRun(self);
    // Unless the comic no longer shows it on the server, the illustration stays; the layout change
    // is saved later as usual.
    if (!self || self->_dirty) co_return;
  }
  try {
    QCoro::Task<void> deleting = ComicBookActions::deleteAsset(ref, asset);
    co_await std::move(deleting);
  } catch (...) {
    if (self)
      self->setStatus(userFailureText(QStringLiteral("The illustration is still used by another book: "), std::current_exception()));
  }
}

ComicStoryAssistRequest ComicBookStudioState::storyAssistRequest() const {
  ComicStoryAssistRequest request;
  request.trimWidthPt = _document.trimWidthPt;
  request.trimHeightPt = _document.trimHeightPt;
  // A missing or negative margin becomes 36 pt, which is half an inch at 72 pt to the inch.
  request.safeMarginPt = _document.safeMarginPt > 0 ? _document.safeMarginPt : 36.0;
  request.title = _document.title;
  request.readingDirection = _document.readingDirection;
  request.defaultBackground = _document.defaultBackground;
  return request;
}

QCoro::Task<void> ComicBookStudioState::_openStoryAssist() { return storyAssistRun(QPointer<ComicBookStudioState>(this)); }

// Story Assist being unavailable is told as a passing notice, while other failures go to the
// status banner.
QCoro::Task<void> ComicBookStudioState::storyAssistRun(QPointer<ComicBookStudioState> self) {
  if (!self) co_return;
  const auto assist = self->m_questions.storyAssist;
  try {
    if (!assist) throw NotAvailableError::ofSingular(QStringLiteral("Story Assist"));
    // Built before the wait: a temporary in the awaited expression would be destroyed twice when the
    // wait throws.
    std::function<void(ComicSpreads)> accept = [self](ComicSpreads spreads) {
      // The callback may be called after the studio has closed, in which case the spreads are
      // dropped.
      if (self) self->_acceptStoryAssist(std::move(spreads));
    };
    QCoro::Task<void> running = assist(self->storyAssistRequest(), std::move(accept));
    co_await std::move(running);
  } catch (const NotAvailableError& missing) {
    if (self) self->notify(QString::fromUtf8(missing.what()));
  } catch (...) {
    if (self) self->setStatus(userFailureText(QStringLiteral("Story assist failed: "), std::current_exception()));
  }
}

// Appends the accepted spreads behind the existing ones. One checkpoint covers the whole batch, so
// a single undo takes all of them out again; an empty list changes nothing.
void ComicBookStudioState::_acceptStoryAssist(ComicSpreads newSpreads) {
  if (newSpreads.empty()) return;
  _checkpoint();
  // Counted up front for the message below, separate from the loop that moves the spreads out.
  const std::size_t accepted = newSpreads.size();
  for (ComicBookSpread& spread : newSpreads) {
    spread.documentId = _document.id;
    // The count grows with each push, so with three spreads present two new ones get 3 and 4.
    spread.sortOrder = std::int64_t(_spreads.size());
    _spreads.push_back(std::move(spread));
  }
  // The reference is taken after the last push, since growing the vector would have made an
  // earlier one invalid.
  const ComicBookSpread& last = _spreads.back();
  _selectedSpreadId = last.id;
  const auto& pages = listOf(last.pages);
  _selectedPageId = pages.empty() ? std::nullopt : std::optional<Uuid>(pages.front().id);
  _selectedPanelId.reset();
  _selectedElementId.reset();
  commit();
  notify(QStringLiteral("Inserted %1 page%2.").arg(accepted).arg(accepted == 1 ? "" : "s"));
}

}  // namespace qv
