/*
 * Builds the picture-book tab in two layers. PictureBookStudio watches the document, the spreads
 * and the illustrations, shows a loading view or a message until all three have a value, then
 * creates one LoadedPictureBookStudio and from there on feeds it new data. The loaded studio's
 * widgets call its editing state, and the state's changed signal leads to render, which pushes the
 * state back into the widgets. The state asks its questions through callbacks that open dialogs.
 * Coroutines that go on to change the studio test it again after the wait, since the tab can close
 * while a dialog is open.
 */
#include "studio/picture_book/picture_book_studio.h"

#include "export/fixed_layout/plain_delta.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/canvas_editor/sideways_toolbar.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/layout_dialogs.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/editor_right_toolbar/editor_right_toolbar.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "studio/creative_progress/creative_goals_panel.h"
#include "studio/fixed_layout/fixed_layout_publication_metadata_dialog.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/illustrations/batch_illustration_dialog.h"
#include "studio/illustrations/illustration_asset_browser.h"
#include "studio/illustrations/illustration_generation_dialog.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/illustrations/visual_references_panel.h"
#include "studio/picture_book/picture_book_canvas.h"
#include "studio/picture_book/picture_book_outputs.h"
#include "studio/picture_book/picture_book_selection_inspector.h"
#include "studio/picture_book/picture_book_settings_dialog.h"
#include "studio/picture_book/picture_book_story_assist.h"
#include "studio/picture_book/spread_thumbnail_rail.h"
#include "studio/providers/picture_book_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/http_get_service.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace picture_book_studio {
namespace {

// A vanished anchor answers false, so a closed tab counts as "do not delete". The theme is taken
// by value because the coroutine can outlast the reference its caller had.
QCoro::Task<bool> confirmElementDelete(Theme theme, QPointer<QWidget> anchor) {
  if (!anchor) co_return false;
  co_return co_await ConfirmDeleteDialog::run(theme, anchor, QStringLiteral("Delete page element?"),
                                              QStringLiteral("This element will be removed from the page."));
}

// hasElements only picks the wording: a filled page warns that its contents go with it, an empty
// one gets the plain sentence.
QCoro::Task<bool> confirmPageDelete(Theme theme, QPointer<QWidget> anchor, bool hasElements) {
  if (!anchor) co_return false;
  co_return co_await ConfirmDeleteDialog::run(theme, anchor, QStringLiteral("Delete this page?"),
                                              hasElements
                                                  ? QStringLiteral("Every illustration and text block on it will be removed.")
                                                  : QStringLiteral("This page will be removed from the storybook."),
                                              QStringLiteral("Delete page"));
}

QCoro::Task<std::optional<std::pair<QString, QByteArray>>> pickImage(QPointer<QWidget> anchor,
                                                                      std::shared_ptr<FilePicker> picker) {
  if (!anchor || !picker) co_return std::nullopt;
  const QStringList kinds = QStringList() << QStringLiteral("png") << QStringLiteral("jpg") << QStringLiteral("jpeg")
                                          << QStringLiteral("webp") << QStringLiteral("gif");
  const std::optional<PickedFileContent> file =
      co_await picker->openFile(anchor, QStringLiteral("Upload illustration"), kinds);
  // A cancelled choice and a picked file without bytes both come back as none, so the caller has
  // one case to handle.
  if (!file || !file->bytes) co_return std::nullopt;
  co_return std::pair<QString, QByteArray>(file->name, *file->bytes);
}

QCoro::Task<bool> confirmAssetDelete(Theme theme, QPointer<QWidget> anchor, IllustrationAsset asset) {
  if (!anchor) co_return false;
  co_return co_await ConfirmDeleteDialog::run(theme, anchor, QStringLiteral("Delete illustration?"),
                                              asset.originalFileName + QStringLiteral(" will be removed from this project."));
}

QCoro::Task<std::optional<QString>> resolveAssetInUse(Theme theme, QPointer<QWidget> anchor, IllustrationAsset asset, int placements,
                                                      bool canReplace) {
  co_return co_await askIllustrationInUse(theme, anchor, illustrationPlacementsText(placements, asset.originalFileName),
                                          canReplace,
                                          {.remove = QStringLiteral("Remove placements"),
                                           .replace = QStringLiteral("Replace placements"),
                                           .hideReplaceWhenImpossible = true});
}

// The dialog answers with an id, which is looked up in the same list it was offered. That list is
// this coroutine's own copy, so it stays the same through the wait. An id not found in it counts
// as no choice.
QCoro::Task<std::optional<IllustrationAsset>> chooseReplacement(Theme theme, QPointer<QWidget> anchor,
                                                                std::vector<IllustrationAsset> candidates) {
  const std::optional<Uuid> chosen = co_await chooseReplacementIllustration(theme, anchor, candidates, true);
  if (!chosen) co_return std::nullopt;
  for (const IllustrationAsset& asset : candidates)
    if (asset.id == *chosen) co_return asset;
  co_return std::nullopt;
}

// Not a coroutine like its neighbours: it passes on the task of the layout dialog, whose answer
// reaches the studio state unchanged.
QCoro::Task<std::optional<QString>> askConflict(const Theme& theme, QPointer<QWidget> anchor) {
  return askLayoutConflict(theme, anchor,
                           QStringLiteral("Another editor saved this picture book. Reload their version, or keep your "
                                          "local layout and overwrite it."),
                           QStringLiteral("pictureBookConflictDialog"));
}

QCoro::Task<void> editDocumentSettings(QPointer<LoadedPictureBookStudio> studio) {
  if (!studio) co_return;
  const std::optional<PictureBookDocument> changed =
      co_await PictureBookSettingsDialog::show(studio, themeOf(studio->state().ref()), studio->state().document());
  // A dialog answered after the studio closed changes nothing. The document may have moved on while
  // the dialog was open (a print cover applied): only what the dialog edits is taken from it.
  if (changed && studio) studio->state().applyBookSettings(*changed);
}

// The document's six publication values go to the dialog; what it applies replaces them all, a
// value cleared there becoming none.
QCoro::Task<void> editPublicationSettings(QPointer<LoadedPictureBookStudio> studio, QPointer<AvatarImageLoader> loader) {
  if (!studio) co_return;
  const PictureBookDocument& document = studio->state().document();
  // The values are copied out before the wait, so the dialog has its own set and the reference to
  // the document is not used after the book may have changed.
  const FixedLayoutPublicationMetadata current{.creator = document.creator,
                                               .language = document.language,
                                               .publisher = document.publisher,
                                               .isbn = document.isbn,
                                               .publicationDate = document.publicationDate,
                                               .coverAssetId = document.coverAssetId};
  const std::optional<FixedLayoutPublicationMetadata> changed =
      co_await FixedLayoutPublicationMetadataDialog::show(studio, themeOf(studio->state().ref()), current, studio->state().assets(), loader);
  // None means the dialog was left without applying, a null studio that the tab closed meanwhile.
  // In both cases the document keeps its values.
  if (!changed || !studio) co_return;
  studio->state()._applyPublicationSettings(changed->creator, changed->language, changed->publisher, changed->isbn,
                                            changed->publicationDate, changed->coverAssetId);
}

QString errorText(const std::exception_ptr& error) { return describeException(error); }

// One illustration generated and approved in the dialog goes on the selected page; "Illustrate this
// page" opens the dialog at the book's aspect, "Generate with AI" at square.
QCoro::Task<void> generateIllustration(QPointer<LoadedPictureBookStudio> studio, state::SharedRef ref,
                                       QPointer<IllustrationImages> images, bool atBookAspect) {
  if (!studio) co_return;
  // Copied before the wait, so that the list invalidated afterwards is the one of the project the
  // dialog was opened for.
  const Uuid projectId = studio->state().document().projectId;
  const std::optional<IllustrationAsset> asset = co_await IllustrationGenerationDialog::show(
      studio, ref, projectId, studio->state().approvedAssets(),
      atBookAspect ? studio->state().aspectRatio() : QStringLiteral("square"), images.data());
  if (!asset || !studio) co_return;
  // Invalidating makes the watched illustration list load again, so that it can take in the new
  // picture. The insertion does not wait for that: it uses the asset the dialog returned.
  ref->invalidate(pictureBookAssetsProvider(projectId));
  studio->state()._insertIllustration(*asset);
}

QCoro::Task<void> generateAllPages(QPointer<LoadedPictureBookStudio> studio, state::SharedRef ref,
                                   QPointer<IllustrationImages> images) {
  if (!studio) co_return;
  // The pages are collected once, when the dialog opens, and moved into it. A book without pages
  // gets a message and no dialog.
  std::vector<BatchIllustrationPage> pages = studio->state().batchPages();
  if (pages.empty()) {
    SnackBarHost::showMessage(studio, QStringLiteral("Add pages before batch-generating illustrations."));
    co_return;
  }
  const Uuid projectId = studio->state().document().projectId;
  const std::optional<BatchIllustrationResult> placed = co_await BatchIllustrationDialog::show(
      studio, ref, projectId, std::move(pages), studio->state().approvedAssets(), images.data());
  // The order matters: the optional is tested before empty() looks inside it. An empty result,
  // where no picture was placed, ends here without a reload or a change to the book.
  if (!placed || placed->empty() || !studio) co_return;
  ref->invalidate(pictureBookAssetsProvider(projectId));
  // All placements go to the state in one call, not page by page.
  studio->state()._applyBatchIllustrations(*placed);
}

// Starts from the default services and replaces those the application provides. The clock is
// replaced only when there is one, so the default time source stays otherwise. The replacement
// asks the clock at each call and does not freeze the time at which the studio opened.
FixedLayoutOutputServices outputServices(state::Ref& ref) {
  FixedLayoutOutputServices services = defaultFixedLayoutOutputServices();
  services.http = ref.read(httpGetServiceProvider);
  services.files = ref.read(filePickerProvider);
  if (Clock* clock = ref.read(clockProvider)) services.now = [clock] { return clock->now(); };
  services.pictures = ref.read(avatarImageLoaderProvider);
  return services;
}

}  // namespace
}  // namespace picture_book_studio

using namespace picture_book_studio;

// The loaded studio --------------------------------------------------------------------------------

LoadedPictureBookStudio::LoadedPictureBookStudio(state::Ref& ref, PictureBookDocument document,
                                                 PictureBookSpreads spreads, std::vector<IllustrationAsset> assets,
                                                 QString tabId, WorkspaceEditorRegistry* editors, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_tabId(std::move(tabId)), m_editors(editors) {
  // The order of this constructor counts. The state comes first, since the toolbar, canvas,
  // browser and inspector callbacks capture it; the image store comes before the rail, the canvas
  // and the browser that are given it; the first render comes last, since it touches all of them.
  setObjectName(QStringLiteral("loadedPictureBookStudio"));
  const Theme& theme = themeOf(m_ref);
  const auto opener = ref.read(workspaceTabOpenerProvider);
  // The page selection is looked up through the tab opener by document id, so it does not belong
  // to this widget. Without an opener the state gets null.
  PictureBookPageSelection* selection = opener ? opener->pictureBookPageSelection(document.id) : nullptr;
  PictureBookStudioQuestions questions;
  // The question callbacks hold the studio weakly and the ref by shared ownership, so an answer
  // arriving after the tab closed finds a null anchor and not a dangling pointer. Each dialog
  // reads the theme when it is asked for, so a theme changed since the studio opened is the one
  // used.
  const QPointer<QWidget> anchor(this);
  questions.confirmElementDelete = [anchor, shared = m_ref] { return confirmElementDelete(themeOf(shared), anchor); };
  questions.confirmPageDelete = [anchor, shared = m_ref](bool hasElements) {
    return confirmPageDelete(themeOf(shared), anchor, hasElements);
  };
  questions.resolveConflict = [anchor, shared = m_ref] { return askConflict(themeOf(shared), anchor); };
  questions.pickImage = [anchor, picker = ref.read(filePickerProvider)] { return pickImage(anchor, picker); };
  questions.confirmAssetDelete = [anchor, shared = m_ref](IllustrationAsset asset) {
    return confirmAssetDelete(themeOf(shared), anchor, std::move(asset));
  };
  questions.askAltText = [anchor, shared = m_ref](IllustrationAsset asset) {
    return askIllustrationAltText(themeOf(shared), anchor, std::move(asset));
  };
  questions.resolveAssetInUse = [anchor, shared = m_ref](IllustrationAsset asset, int placements, bool canReplace) {
    return resolveAssetInUse(themeOf(shared), anchor, std::move(asset), placements, canReplace);
  };
  questions.chooseReplacement = [anchor, shared = m_ref](std::vector<IllustrationAsset> candidates) {
    return chooseReplacement(themeOf(shared), anchor, std::move(candidates));
  };
  // With the studio gone there is no place to show the text, and it is dropped.
  questions.notify = [anchor](const QString& text) {
    if (anchor) SnackBarHost::showMessage(anchor, text);
  };
  // The document and the spreads are moved away here. The selection lookup above therefore has to
  // come earlier, and the code below asks m_state for the document's ids.
  m_state = new PictureBookStudioState(ref, *ref.read(clockProvider), std::move(document), std::move(spreads),
                                       selection, std::move(questions), this);
  // The illustrations go in through the same setter that the loader uses later for each new list.
  m_state->setAssets(std::move(assets));
  // Registered under the tab's id; the destructor takes the same pair out again. The registry may
  // be null, in which case both steps are skipped.
  if (m_editors) m_editors->registerDirtyAware(m_tabId, m_state);

  // The row puts the editing column on the left, where it takes the spare width, and the tool
  // panels on the right over the full height. The column stacks the toolbar over the rail and
  // canvas.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  row->addLayout(column, 1);

  auto* toolbar = new QWidget(this);
  toolbar->setObjectName(QStringLiteral("pictureBookToolbar"));
  auto* bar = new QHBoxLayout(toolbar);
  bar->setContentsMargins(12, 6, 12, 6);
  auto* titleBlock = new QVBoxLayout();
  m_title = new QLabel(toolbar);
  // Plain text shows a title as typed, even if it contains something that Qt would otherwise take
  // for rich text.
  m_title->setTextFormat(Qt::PlainText);
  QFont titleFont = m_title->font();
  titleFont.setWeight(QFont::DemiBold);
  m_title->setFont(titleFont);
  m_status = new QLabel(toolbar);
  m_status->setObjectName(QStringLiteral("pictureBookStatus"));
  m_status->setTextFormat(Qt::PlainText);
  m_title->setMinimumWidth(180);
  m_status->setMinimumWidth(180);
  titleBlock->addWidget(m_title);
  titleBlock->addWidget(m_status);
  bar->addLayout(titleBlock);
  bar->addStretch(1);
  auto divider = [&] {
    auto* line = new QFrame(toolbar);
    line->setFrameShape(QFrame::VLine);
    bar->addWidget(line);
  };
  // The callbacks below capture this pointer for the life of the studio. That works because
  // m_state is set once: a reload goes into the same object through takeReload and does not
  // replace it.
  PictureBookStudioState* s = m_state;
  // One image store serves the rail, the canvas, the browser and the generation dialogs.
  m_images = new IllustrationImages(ref.read(httpGetServiceProvider), this);
  addTool(toolbar, QStringLiteral("undo"), QStringLiteral("Undo"), [s] { s->_undo(); });
  addTool(toolbar, QStringLiteral("redo"), QStringLiteral("Redo"), [s] { s->_redo(); });
  divider();
  addTool(toolbar, QStringLiteral("text_fields"), QStringLiteral("Add text"), [s] { s->_addText(); });
  addTool(toolbar, QStringLiteral("auto_awesome"), QStringLiteral("Story assist"),
          [this, shared = state::SharedRef(ref)] { startPictureBookStoryAssist(shared, this, m_state); });
  divider();
  const std::pair<const char*, const char*> zooms[] = {{"zoom_out", "Zoom out"}, {"fit_screen", "Reset zoom"}, {"zoom_in", "Zoom in"}};
  // The factors run in step with the names above. 0 is not a zoom but the mark for "reset". The
  // other two cancel out, 0.8 × 1.25 = 1, so one step out and one step in belong together.
  const double factors[] = {0.8, 0, 1.25};
  for (std::size_t i = 0; i < 3; ++i) {
    const double factor = factors[i];
    addTool(toolbar, QString::fromLatin1(zooms[i].first), QString::fromLatin1(zooms[i].second), [s, factor] {
      if (factor == 0)
        s->_resetCanvasZoom();
      else
        s->_zoomCanvas(factor);
    });
  }
  // This label is only the starting one: render swaps the text and the icon with the guides, and
  // finds the button under either text.
  addTool(toolbar, QStringLiteral("grid_on"), QStringLiteral("Hide safe-area guides"), [s] { s->toggleGuides(); });
  divider();
  addTool(toolbar, QStringLiteral("settings"), QStringLiteral("Book settings"), [this] {
    startUserAction(this, QStringLiteral("changing the book settings"), editDocumentSettings(this));
  });
  addTool(toolbar, QStringLiteral("menu_book"), QStringLiteral("Publication settings"),
          [this, loader = QPointer<AvatarImageLoader>(ref.read(avatarImageLoaderProvider))] {
            startUserAction(this, QStringLiteral("changing the publication settings"),
                            editPublicationSettings(this, loader));
          });
  // One object handles the audit, the print cover and the two output menus further down. The
  // callbacks reach it through the member when they run.
  m_outputs = new PictureBookOutputs(m_state, this, outputServices(ref), this);
  addTool(toolbar, QStringLiteral("accessibility_new"), QStringLiteral("Accessibility audit"), [this] {
    startUserAction(this, QStringLiteral("checking the alternative texts"), m_outputs->_showAccessibilityAudit());
  });
  addTool(toolbar, QStringLiteral("auto_stories"), QStringLiteral("Print cover"), [this] {
    startUserAction(this, QStringLiteral("editing the print cover"), m_outputs->_editPrintCover());
  });
  divider();
  addTool(toolbar, QStringLiteral("note_add"), QStringLiteral("Add page to this spread"), [s] { s->_addPage(); });
  addTool(toolbar, QStringLiteral("delete_outline"), QStringLiteral("Delete selected page"), [s] {
    startUserAction(s, QStringLiteral("deleting the page"), s->_deleteSelectedPage());
  });
  // No action is given, so addTool connects no click; the button opens its menu at once instead.
  // The three entries differ only in the number of pages passed on.
  QToolButton* spreadMenu = addTool(toolbar, QStringLiteral("library_add"), QStringLiteral("Add spread"), {});
  auto* menu = new QMenu(spreadMenu);
  menu->addAction(QStringLiteral("One-page spread"), s, [s] { s->_addSpread(1); });
  menu->addAction(QStringLiteral("Facing pages"), s, [s] { s->_addSpread(2); });
  menu->addAction(QStringLiteral("Three-page spread"), s, [s] { s->_addSpread(3); });
  spreadMenu->setMenu(menu);
  spreadMenu->setPopupMode(QToolButton::InstantPopup);
  divider();
  // The two menus share a base class, and the casts give the list that one type. They are wired
  // alike except for allowExport, which is true for the export menu alone and tells the outputs
  // which of the two was used.
  for (PictureBookOutputMenu* menu :
       {static_cast<PictureBookOutputMenu*>(new PictureBookPreviewMenu(theme, toolbar)),
        static_cast<PictureBookOutputMenu*>(new PictureBookExportMenu(theme, toolbar))}) {
    const bool allowExport = qobject_cast<PictureBookExportMenu*>(menu) != nullptr;
    connect(menu, &PictureBookOutputMenu::chosen, this,
            [this, allowExport](PictureBookOutputFormat format) { m_outputs->start(format, allowExport); });
    bar->addWidget(menu);
    // These buttons do not come from addTool, so they are added by hand; render walks this list to
    // mark the menus busy during an export.
    m_buttons.push_back(menu);
  }
  divider();
  // What the button does is decided at the click, not here: with a conflict open it leads to the
  // conflict question, otherwise it saves. render takes its label and enabled state from the same
  // studio state.
  m_save = QuorvantaDialog::actionButton(QStringLiteral("Save"), [s] {
    if (s->conflict())
      startUserAction(s, QStringLiteral("resolving the conflict"), s->_resolveConflict());
    else
      startUserAction(s, QStringLiteral("saving the picture book"), s->_save());
  });
  m_save->setParent(toolbar);
  m_save->setObjectName(QStringLiteral("pictureBookSave"));
  SidewaysToolbar::keepWhole(m_save);
  bar->addWidget(m_save);
  column->addWidget(new SidewaysToolbar(toolbar, this));

  auto* body = new QHBoxLayout();
  body->setSpacing(0);
  SpreadThumbnailRail::Callbacks railing;
  railing.onSelectSpread = [s](const PictureBookSpread& spread) { s->_selectSpread(spread); };
  // The rail's add action makes a one-page spread, as the button of the empty view does. The other
  // sizes are in the toolbar menu.
  railing.onAddSpread = [s] { s->_addSpread(1); };
  m_rail = new SpreadThumbnailRail(m_ref, m_images, std::move(railing), this);
  m_rail->setFixedWidth(224);
  body->addWidget(m_rail);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  body->addWidget(line);

  m_canvasArea = new QWidget(this);
  auto* canvas = new QVBoxLayout(m_canvasArea);
  PictureBookCanvas::Callbacks callbacks;
  // The flag must reach the state unchanged, here and from the inspector: the first change of a
  // gesture takes the undo step, so altering the flag would give a drag too many steps or none.
  callbacks.onChanged = [s](const PictureBookPageElement& element, bool startsGesture) {
    s->_changeElement(element, startsGesture);
  };
  callbacks.onSelectPage = [s](const Uuid& pageId) { s->_selectPageById(pageId); };
  callbacks.onSelectElement = [s](std::optional<Uuid> elementId) { s->selectElement(elementId); };
  // The view is read from the state and written back to it, so the zoom buttons in the toolbar and
  // the gestures on the canvas work on the same values.
  callbacks.view = [s] { return s->canvasView(); };
  callbacks.setView = [s](const CanvasView& view) { s->setCanvasView(view); };
  m_canvas = new PictureBookCanvas(m_ref, m_images, std::move(callbacks), m_canvasArea);
  canvas->setContentsMargins(0, 0, 0, 0);
  canvas->addWidget(m_canvas, 1);
  // A change of view only repaints the canvas; it does not go through render. The empty qOverload
  // picks the version of update without arguments.
  connect(m_state, &PictureBookStudioState::viewChanged, m_canvas, qOverload<>(&QWidget::update));
  // The empty view shares the layout with the canvas, and render shows exactly one of the two.
  m_empty = new QWidget(m_canvasArea);
  m_empty->setObjectName(QStringLiteral("pictureBookEmpty"));
  auto* empty = new QVBoxLayout(m_empty);
  empty->addStretch(1);
  auto* emptyText = new QLabel(QStringLiteral("This book has no pages yet."), m_empty);
  emptyText->setAlignment(Qt::AlignCenter);
  empty->addWidget(emptyText);
  auto* first = QuorvantaDialog::actionButton(QStringLiteral("Add the first spread"), [s] { s->_addSpread(1); });
  first->setParent(m_empty);
  first->setObjectName(QStringLiteral("pictureBookAddFirstSpread"));
  empty->addWidget(first, 0, Qt::AlignHCenter);
  empty->addStretch(1);
  canvas->addWidget(m_empty, 1);
  body->addWidget(m_canvasArea, 1);
  column->addLayout(body, 1);

  PictureBookSelectionInspector::Callbacks inspecting;
  inspecting.onChanged = [s](const PictureBookPageElement& element, bool startsGesture) {
    s->_changeElement(element, startsGesture);
  };
  inspecting.onTextChanged = [s](const QString& text, bool startsGesture) { s->_updateText(text, startsGesture); };
  // The sign is the direction: +1 moves the element one layer forward, -1 one layer back.
  inspecting.onForward = [s] { s->_moveLayer(1); };
  inspecting.onBackward = [s] { s->_moveLayer(-1); };
  inspecting.onRemove = [s] { startUserAction(s, QStringLiteral("removing the element"), s->_deleteSelectedElement()); };
  m_inspector = new PictureBookSelectionInspector(m_ref, std::move(inspecting), this);
  IllustrationAssetBrowser::Callbacks browsing;
  browsing.onUpload = [s] { startUserAction(s, QStringLiteral("uploading the illustration"), s->_uploadIllustration()); };
  browsing.onInsert = [s](const IllustrationAsset& asset) { s->_insertIllustration(asset); };
  browsing.onDelete = [s](const IllustrationAsset& asset) {
    startUserAction(s, QStringLiteral("deleting the illustration"), s->_deleteAsset(asset));
  };
  browsing.onEditAltText = [s](const IllustrationAsset& asset) {
    startUserAction(s, QStringLiteral("saving the alt text"), s->_editAssetAltText(asset));
  };
  // The callbacks below outlast this constructor, so they keep a shared ref and not the reference
  // passed in.
  const state::SharedRef shared(ref);
  // Generating needs a dialog over the studio, so these three callbacks go through the coroutines
  // above; uploading, inserting, deleting and the alt text go straight to the state.
  browsing.onGenerate = [this, shared] {
    startUserAction(this, QStringLiteral("generating the illustration"), generateIllustration(this, shared, m_images, false));
  };
  browsing.onIllustrateThisPage = [this, shared] {
    startUserAction(this, QStringLiteral("generating the illustration"), generateIllustration(this, shared, m_images, true));
  };
  browsing.onGenerateAllPages = [this, shared] {
    startUserAction(this, QStringLiteral("generating the illustrations"), generateAllPages(this, shared, m_images));
  };
  m_browser = new IllustrationAssetBrowser(shared, m_images, std::move(browsing), this);
  // The goals and the references panels are made here and reached only through the toolbar, while
  // the browser and the inspector are also members because render fills them.
  m_tools = new EditorRightToolbar(
      ref,
      {{QStringLiteral("goals"), QStringLiteral("Goals & Insights"), QStringLiteral("insights"),
        QPointer<QWidget>(makeCreativeGoalsPanel(
            ref, {QStringLiteral("pictureBook"), m_state->document().id, QStringLiteral("Storybook"), QStringLiteral("picture-book-creative-progress")},
            this))},
       {QStringLiteral("illustrations"), QStringLiteral("Illustrations"), QStringLiteral("image"), QPointer<QWidget>(m_browser)},
       {QStringLiteral("selection"), QStringLiteral("Selection"), QStringLiteral("tune"), QPointer<QWidget>(m_inspector)},
       {QStringLiteral("references"), QStringLiteral("References"), QStringLiteral("bookmark"),
        QPointer<QWidget>(new VisualReferencesPanel(shared, m_state->document().projectId, this))}},
      this);
  row->addWidget(m_tools);

  // Connected only now that the widgets exist, since render dereferences them. A change signalled
  // earlier, while the state was being filled, would have been missed, and the direct call below
  // makes up for it.
  connect(m_state, &PictureBookStudioState::changed, this, [this] { render(); });
  render();
}

// Runs before the base class deletes the child objects, so m_state still exists when it is
// unregistered.
LoadedPictureBookStudio::~LoadedPictureBookStudio() {
  if (m_editors) m_editors->unregisterDirtyAware(m_tabId, m_state);
}

// The tooltip is also the key under which toolButton finds the button, so a text changed here has
// to change in render as well; otherwise its null check skips the button and the enabled state no
// longer follows. The row must have a QHBoxLayout, as the cast does not check it. An empty action
// leaves the click unconnected.
QToolButton* LoadedPictureBookStudio::addTool(QWidget* row, const QString& icon, const QString& tooltip,
                                              std::function<void()> run) {
  auto* button = new QToolButton(row);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setIcon(materialIcon(icon, themeOf(m_ref).inkBlack, 18));
  button->setFixedSize(34, 34);
  button->setAutoRaise(true);
  if (run) connect(button, &QToolButton::clicked, button, std::move(run));
  static_cast<QHBoxLayout*>(row->layout())->addWidget(button);
  m_buttons.push_back(button);
  return button;
}

// The first button whose tooltip or accessible name matches wins; null when there is none, which
// is why render tests each answer.
QToolButton* LoadedPictureBookStudio::toolButton(const QString& tooltip) const {
  for (QToolButton* b : m_buttons)
    if (b->toolTip() == tooltip || b->accessibleName() == tooltip) return b;
  return nullptr;
}

void LoadedPictureBookStudio::takeReload(PictureBookDocument document, PictureBookSpreads spreads) {
  m_state->takeReload(std::move(document), std::move(spreads));
}

// Writes the whole state into the widgets and reads nothing back, so it can run after any change
// and as often as needed. Typing survives this because the inspector keeps its texts and controls
// when it gets the same element again.
void LoadedPictureBookStudio::render() {
  const Theme& theme = themeOf(m_ref);
  const PictureBookStudioState& s = *m_state;
  m_title->setText(s.document().title);
  m_status->setText(s.statusLine());
  // The line turns red as soon as the state has a status to report, and is grey otherwise.
  m_status->setStyleSheet(s.status() ? QStringLiteral("color: #B3261E; font-size: 12px;")
                                     : QStringLiteral("color: #5C5F6E; font-size: 12px;"));
  m_save->setText(s.saveButtonLabel());
  m_save->setEnabled(s.saveButtonEnabled());
  const bool hasSpread = s._selectedSpread() != nullptr;
  const bool hasPage = s._selectedPage() != nullptr;
  if (auto* b = toolButton(QStringLiteral("Undo"))) b->setEnabled(s.history().canUndo());
  if (auto* b = toolButton(QStringLiteral("Redo"))) b->setEnabled(s.history().canRedo());
  if (auto* b = toolButton(QStringLiteral("Add text"))) b->setEnabled(hasPage);
  if (auto* b = toolButton(QStringLiteral("Delete selected page"))) b->setEnabled(hasPage);
  if (auto* b = toolButton(QStringLiteral("Add page to this spread"))) b->setEnabled(hasSpread);
  // The list mixes plain tools and output menus; the cast picks out the menus, which alone know a
  // busy state.
  for (QToolButton* b : m_buttons)
    if (auto* menu = qobject_cast<PictureBookOutputMenu*>(b)) menu->setBusy(s.exporting());
  const bool guides = s.guidesShown();
  // The button's name depends on the last render, so both names are tried. With the guides just
  // hidden, the first pass finds "Hide safe-area guides" and renames it; the second then finds the
  // same button as "Show guides" and sets the same values again. With the guides just shown, only
  // the second pass finds it.
  for (const char* label : {"Hide safe-area guides", "Show guides"})
    if (auto* b = toolButton(QString::fromLatin1(label))) {
      b->setToolTip(guides ? QStringLiteral("Hide safe-area guides") : QStringLiteral("Show guides"));
      b->setAccessibleName(b->toolTip());
      b->setIcon(materialIcon(guides ? QStringLiteral("grid_on") : QStringLiteral("grid_off"), theme.inkBlack, 18));
    }

  // Indexed by the id's text, so that the rail and the canvas can find an element's illustration
  // without searching the list.
  QHash<QString, IllustrationAsset> assets;
  for (const IllustrationAsset& asset : s.assets()) assets.insert(asset.id.toString(), asset);
  // Both pointers lead into the state, where the next edit can move or remove what they point to.
  // The widgets are therefore given copies or ids below, not the pointers.
  const PictureBookSpread* spread = s._selectedSpread();
  const PictureBookPage* page = s._selectedPage();
  m_rail->setContent(s.spreads(), spread ? std::optional<Uuid>(spread->id) : std::nullopt, assets);
  m_browser->setContent(s.assets(), s.uploading(), s.status());
  // The map is moved into the canvas, so the rail, which needs it too, has to be served before
  // this line.
  m_canvas->setContent(s.document(), spread ? std::optional<PictureBookSpread>(*spread) : std::nullopt,
                       std::move(assets), page ? std::optional<Uuid>(page->id) : std::nullopt,
                       s.selectedElementId(), guides);
  const PictureBookPageElement* selected = s._selectedElement();
  m_inspector->setElement(selected ? std::optional<PictureBookPageElement>(*selected) : std::nullopt);
  m_canvas->setVisible(hasSpread);
  m_empty->setVisible(!hasSpread);
}

// The loader ---------------------------------------------------------------------------------------

PictureBookStudio::PictureBookStudio(state::Ref& ref, Uuid documentId, QString tabId, WorkspaceEditorRegistry* editors,
                                     QWidget* parent)
    : QWidget(parent), m_ref(&ref), m_documentId(documentId), m_tabId(std::move(tabId)), m_editors(editors) {
  setObjectName(QStringLiteral("pictureBookStudio"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The watcher has to exist before the first refresh, which registers its providers through it.
  // That first call is made by hand, because nothing is watched until refresh has run once.
  m_watcher = std::make_unique<state::ProviderWatcher>(ref, this, [this] { refresh(); });
  refresh();
}

PictureBookStudio::~PictureBookStudio() = default;

QString PictureBookStudio::message() const { return m_message; }

// The old part is deleted from the event loop and not on the spot, so the exchange can happen
// while one of its own handlers is still running.
void PictureBookStudio::showPart(QWidget* next) {
  if (m_current == next) return;
  if (m_current) m_current->deleteLater();
  m_current = next;
  layout()->addWidget(next);
  next->show();
}

// Runs at the start and again whenever something watched changes. Before the studio exists it
// works through document, spreads and illustrations in turn and stops at the first one without a
// value; afterwards it only passes on news. The document and the spreads are watched before the
// first return, so both load side by side.
void PictureBookStudio::refresh() {
  const auto& document = m_watcher->watch(pictureBookDocumentProvider(m_documentId));
  const auto& spreads = m_watcher->watch(pictureBookSpreadsProvider(m_documentId));
  if (m_loaded) {
    const auto& assets = m_watcher->watch(pictureBookAssetsProvider(m_loaded->state().document().projectId));
    // Without data, as after a failed reload, the illustrations already shown stay.
    if (assets.hasData()) m_loaded->state().setAssets(*assets.value);
    // A reload keeps the studio on screen; a newly loaded spread list goes to it once it arrives.
    if (spreads.isLoading()) m_spreadsReloading = true;
    // The flag carries the reload from one call to the next: a call that sees the spreads loading
    // sets it, and a later one that sees them arrive clears it and hands them over once. Without
    // it, a refresh caused by a new illustration list would hand over the same spreads again. A
    // document that turns out to be gone is not handed over, and the flag stays set.
    if (m_spreadsReloading && spreads.hasData() && document.hasData() && *document.value) {
      m_spreadsReloading = false;
      m_loaded->takeReload(**document.value, *spreads.value);
    }
    // Once the studio is open, the error and "no longer exists" messages below are out of reach,
    // so a failed reload cannot take the editor and its unsaved work off the screen.
    return;
  }
  // The text is kept for message() as well as shown, so both tell the same.
  auto fail = [this](const QString& text) {
    m_message = text;
    showPart(new WorkspaceTabMessage(themeOf(m_ref), text, this));
  };
  // Two different gaps are told apart: no value here means still loading or failed, while a value
  // that is itself empty, tested below, means that the book does not exist.
  if (!document.hasValue()) {
    if (document.hasError()) return fail(QStringLiteral("Could not load the book: ") + errorText(document.error));
    m_message.clear();
    return showPart(new WorkspaceTabLoading(themeOf(m_ref), this));
  }
  if (!*document.value) return fail(QStringLiteral("This picture book no longer exists."));
  if (!spreads.hasValue()) {
    if (spreads.hasError()) return fail(QStringLiteral("Could not load the pages: ") + errorText(spreads.error));
    return showPart(new WorkspaceTabLoading(themeOf(m_ref), this));
  }
  // The illustrations belong to the project, whose id is known only from the document, so they
  // cannot be watched any earlier than this.
  const auto& assets = m_watcher->watch(pictureBookAssetsProvider((*document.value)->projectId));
  if (!assets.hasValue()) {
    if (assets.hasError()) return fail(QStringLiteral("Could not load illustrations: ") + errorText(assets.error));
    return showPart(new WorkspaceTabLoading(themeOf(m_ref), this));
  }
  m_message.clear();
  // The studio gets its own copies of the loaded values, which it edits from here on. m_loaded is
  // set nowhere else and not cleared, so later refreshes take the branch at the top.
  m_loaded = new LoadedPictureBookStudio(*m_ref, **document.value, *spreads.value, *assets.value, m_tabId, m_editors, this);
  showPart(m_loaded);
}

void addPictureBookTabContent(WorkspaceTabContentBuilders& builders) {
  // The tab opens with the loader and not with the studio itself, as only the document's id is
  // known at this point. The context must bring a ref, which is dereferenced; the registry may be
  // null.
  builders.set(WorkspaceTabKind::pictureBook, [](const WorkspaceTabContentContext& context, QWidget* parent) {
    return WorkspaceTabContent{new PictureBookStudio(*context.ref, context.targetId, context.tabId, context.editors, parent),
                               {}};
  });
}

}  // namespace qv
