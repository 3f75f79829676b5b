/*
 * Builds the default widgets of the comic studio and ties them to one ComicBookStudioState. Edits
 * go one way: a widget's callback runs a command of the state. What is shown comes back the other
 * way: the state's changed signal runs a `follow` lambda that reads the state afresh and hands it
 * to the widget, and that lambda also runs once by hand to fill the widget at the start. The
 * publishing flows see the state through StudioForExport, whose weak pointers turn null when the
 * studio closes during a flow. Story Assist gets no state, just a request and an accept callback.
 */
#include "studio/comic_book/comic_studio_parts.h"

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "export/fixed_layout/publication_metadata.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "studio/comic_book/canvas/comic_canvas.h"
#include "studio/comic_book/canvas/comic_inspector.h"
#include "studio/comic_book/canvas/comic_panel_inspector.h"
#include "studio/comic_book/canvas/lettering_tools.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/file_pick.h"
#include "studio/fixed_layout/fixed_layout_print_cover_preview_dialog.h"
#include "studio/fixed_layout/fixed_layout_publication_metadata_dialog.h"
#include "studio/fixed_layout_export/comic_export_flows.h"
#include "studio/fixed_layout_export/comic_export_menus.h"
#include "studio/fixed_layout_export/fixed_layout_studio_answers.h"
#include "studio/illustrations/illustration_asset_browser.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/providers/app_context_author.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/http_get_service.h"
#include "studio/services/story_assist/story_assist_accept.h"
#include "studio/story_assist/story_assist_flow.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QToolButton>

namespace qv {

namespace comic_studio_parts {
namespace {

// No selection stays nullopt, so the canvas can tell it from an id.
std::optional<QString> idText(const std::optional<Uuid>& id) {
  return id ? std::optional<QString>(id->toString()) : std::nullopt;
}

// The one picture loader of an open comic: the canvas and the Art panel draw from the same
// downloads. It lives as long as the studio's state.
IllustrationImages* imagesOf(ComicBookStudioState* state, const std::shared_ptr<HttpGetService>& http) {
  // Whichever of the canvas and the Art panel is built first creates the loader as a child of the
  // state. The later call finds it here by its type, and its own `http` goes unused.
  if (auto* images = state->findChild<IllustrationImages*>(QString(), Qt::FindDirectChildrenOnly)) return images;
  return new IllustrationImages(http, state);
}

// Finds the illustration by id, or null when the list does not hold it. The given id is lowered
// and the stored one is not, so the match relies on Uuid::toString writing lower case. The result
// points into the state's list and is good until that list changes, so callers read or copy it at
// once.
const IllustrationAsset* assetById(const ComicBookStudioState& state, const QString& id) {
  for (const IllustrationAsset& asset : state.assets())
    if (asset.id.toString() == id.toLower()) return &asset;
  return nullptr;
}

// A fresh snapshot for each change of the state. Without a selected spread, `spread` keeps its
// default value.
ComicCanvasState canvasStateOf(const ComicBookStudioState& s) {
  ComicCanvasState out;
  out.document = s.document();
  if (const ComicBookSpread* spread = s._spread()) out.spread = *spread;
  out.selectedPageId = idText(s.selectedPageId());
  out.selectedPanelId = idText(s.selectedPanelId());
  out.selectedElementId = idText(s.selectedElementId());
  out.showGuides = s.showGuides();
  out.drawPanelMode = s.drawingPanel();
  for (const IllustrationAsset& asset : s.assets()) out.assetsById.insert(asset.id.toString(), asset);
  return out;
}

// The callbacks hold `s` as a raw pointer, so the state has to outlive the canvas.
QWidget* makeCanvas(ComicBookStudioState* s, QWidget* parent, std::shared_ptr<HttpGetService> http, Clock* clock) {
  ComicCanvasCallbacks calls;
  calls.selectPage = [s](const ComicBookPage& page) { s->choosePage(page.id); };
  calls.selectPanel = [s](const ComicPanel& panel) { s->choosePanel(panel.id); };
  calls.panelUpdated = [s](const ComicPanel& panel) { s->_updatePanel(panel); };
  calls.createPanel = [s](const ComicBookPage& page, const ComicPanel& panel) { s->_createPanel(page.id, panel); };
  calls.checkpoint = [s] { s->_checkpoint(); };
  calls.changed = [s] { s->_changed(); };
  calls.selectElement = [s](const ComicElement& element) { s->chooseElement(element); };
  calls.elementUpdated = [s](const ComicElementData& data) { s->_updateElement(data); };
  calls.removeElement = [s](const ComicElement& element) {
    // _removeElement takes no element and works on the selection, so the element the canvas names
    // has to be selected first. Choosing is skipped when it already is the selection.
    if (s->selectedElementId() != element.id) s->chooseElement(element);
    startUserAction(s, QStringLiteral("deleting the element"), s->_removeElement());
  };
  auto* canvas = new ComicCanvas(std::move(calls), parent);
  // Without a clock the canvas stays as it was constructed.
  if (clock) canvas->setClock(clock);
  const QPointer<IllustrationImages> images = imagesOf(s, http);
  // The asset is looked up again at each request, so a changed list or storage path takes effect
  // without a new source. An asset id that is not in the list gives nullopt; a listed one gives
  // its image along with whether loading it failed.
  canvas->setArtworkSource([s, images](const QString& assetId, QSize wanted) -> std::optional<ComicArtworkImage> {
    const IllustrationAsset* asset = assetById(*s, assetId);
    if (!asset || !images) return std::nullopt;
    return ComicArtworkImage{images->image(asset->storagePath, wanted), images->failed(asset->storagePath)};
  });
  QObject::connect(images, &IllustrationImages::changed, canvas, &ComicCanvas::artworkChanged);
  // A new or changed illustration list makes the canvas ask for its pictures again: artwork drawn
  // before the list arrived was drawn as missing.
  auto follow = [s, canvas, shownAssets = std::make_shared<QString>()] {
    // The text identifies the list by ids and storage paths, in order. A change of something else,
    // such as an alt text, leaves it equal and causes no new request for pictures. `shownAssets`
    // is a shared pointer because connect stores a copy of the lambda: the direct call below and
    // the connected copy must compare against the same text.
    QString assets;
    for (const IllustrationAsset& asset : s->assets()) assets += asset.id.toString() + asset.storagePath + u'\n';
    // The state goes in before artworkChanged, so the canvas already has the new assets when it
    // asks for their pictures.
    canvas->setState(canvasStateOf(*s));
    if (assets != *shownAssets) {
      *shownAssets = assets;
      canvas->artworkChanged();
    }
  };
  // The canvas is the context of the connection, which ends with it, so `follow` does not run on a
  // deleted canvas.
  QObject::connect(s, &ComicBookStudioState::changed, canvas, follow);
  follow();
  return canvas;
}

// Both ways between the state and the panel inspector: edits arrive as whole ComicPanelData
// values, and each change of the state is shown again.
QWidget* makePanelInspector(ComicBookStudioState* s, QWidget* parent) {
  ComicPanelInspectorCallbacks calls;
  calls.panelDataChanged = [s](const ComicPanelData& data) { s->_updatePanelData(data); };
  calls.remove = [s] {
    // The panel is read at the click, not when the inspector was built, so the one deleted is the
    // one selected now. With none selected the click does nothing.
    if (const ComicPanel* panel = s->_panel())
      startUserAction(s, QStringLiteral("deleting the panel"), s->_deletePanel(*panel));
  };
  calls.checkpoint = [s] { s->_checkpoint(); };
  calls.changed = [s] { s->_changed(); };
  auto* inspector = new ComicPanelInspector(std::move(calls), parent);
  auto follow = [s, inspector] {
    // With no panel data the inspector keeps the last panel it showed.
    if (const auto data = s->_panelData()) inspector->setPanel(*data);
  };
  QObject::connect(s, &ComicBookStudioState::changed, inspector, follow);
  // The connection covers later changes alone; without this call the inspector would stay unfilled
  // until the next one.
  follow();
  return inspector;
}

QWidget* makeElementInspector(ComicBookStudioState* s, QWidget* parent) {
  ComicInspectorCallbacks calls;
  calls.elementUpdated = [s](const ComicElementData& data) { s->_updateElement(data); };
  // No element has to be chosen first, unlike in the canvas's removeElement: the inspector shows
  // the selected element.
  calls.remove = [s] { startUserAction(s, QStringLiteral("deleting the element"), s->_removeElement()); };
  calls.ownerChanged = [s](const std::optional<QString>& owner) { s->_changeElementOwner(owner); };
  // The argument is a step in the layer order: -1 goes one back, 1 one forward.
  calls.sendBackward = [s] { s->_moveSelectedElementLayer(-1); };
  calls.bringForward = [s] { s->_moveSelectedElementLayer(1); };
  auto* inspector = new ComicInspector(std::move(calls), parent);
  auto follow = [s, inspector] {
    const ComicElement* element = s->_element();
    if (!element) return;
    ComicElementData data;
    // This runs as a slot, and an exception must not pass from a slot into Qt's signal delivery,
    // so a failed conversion ends here.
    try {
      data = ComicElementData::fromRecord(*element);
    } catch (...) {
      return;  // an element that cannot be read keeps the inspector as it was
    }
    const auto page = s->_pageData();
    // The page's panels go along with the element; when the page data is not available the list is
    // empty and the element is still shown.
    inspector->setElement(data, page ? page->panels : std::vector<ComicPanelData>{});
  };
  QObject::connect(s, &ComicBookStudioState::changed, inspector, follow);
  follow();
  return inspector;
}

// The tools only send: they have no `follow`, because nothing they are given here comes from the
// state.
QWidget* makeLetteringTools(ComicBookStudioState* s, QWidget* parent) {
  LetteringToolsCallbacks calls;
  calls.insert = [s](ComicElementType type, const std::optional<QString>& assetId,
                     const std::optional<QString>& scriptText) {
    // An id that is not in the list leaves `asset` empty, and the element is inserted without one.
    // The asset is copied out of the state's list because inserting changes the state.
    std::optional<IllustrationAsset> asset;
    if (assetId)
      if (const IllustrationAsset* found = assetById(*s, *assetId)) asset = *found;
    s->_insertElement(type, asset, scriptText);
  };
  calls.placeScriptLine = [s](ComicElementType type, const QString& text) { s->_insertElement(type, std::nullopt, text); };
  auto* tools = new LetteringTools(std::move(calls), parent);
  return tools;
}

// Uploading, deleting and editing the alt text are tasks run through startUserAction, while
// inserting is a direct command of the state. The browser shares its picture loader with the
// canvas.
QWidget* makeArtPanel(ComicBookStudioState* s, QWidget* parent, std::shared_ptr<HttpGetService> http) {
  IllustrationAssetBrowser::Callbacks calls;
  calls.onUpload = [s] { startUserAction(s, QStringLiteral("uploading the illustration"), s->_uploadIllustration()); };
  calls.onInsert = [s](const IllustrationAsset& asset) { s->_insertElement(ComicElementType::artwork, asset); };
  calls.onDelete = [s](const IllustrationAsset& asset) {
    startUserAction(s, QStringLiteral("deleting the illustration"), s->_deleteIllustration(asset, s->assets()));
  };
  calls.onEditAltText = [s](const IllustrationAsset& asset) {
    startUserAction(s, QStringLiteral("saving the alt text"), s->_editIllustrationAltText(asset));
  };
  auto* browser = new IllustrationAssetBrowser(s->ref(), imagesOf(s, http), std::move(calls), parent);
  // The upload's progress and error are passed with the assets each time, so the browser needs no
  // record of its own of a running upload.
  auto follow = [s, browser] { browser->setContent(s->assets(), s->uploading(), s->uploadError()); };
  QObject::connect(s, &ComicBookStudioState::changed, browser, follow);
  follow();
  return browser;
}

// The open studio as the publishing flows see it; once the state or the top bar is gone it is closed.
class StudioForExport : public ComicExportStudio {
 public:
  StudioForExport(ComicBookStudioState* state, QWidget* anchor, QPointer<AvatarImageLoader> pictures,
                  std::shared_ptr<FilePicker> files)
      : m_state(state), m_anchor(anchor), m_pictures(std::move(pictures)), m_files(std::move(files)) {}
  // A flow can be suspended while the studio closes, so it can ask this after each wait. The other
  // methods check the state for themselves as well, and then do nothing or return a default.
  bool isOpen() const override { return m_state && m_anchor; }
  QWidget* anchor() const override { return m_anchor; }
  bool isDirty() const override { return m_state && m_state->dirty(); }
  QCoro::Task<void> save() override {
    // A closed studio still has to return a task that can be awaited; this one finishes at once
    // without saving. The lambda has no captures, so its coroutine does not depend on the
    // temporary closure.
    if (!m_state) return []() -> QCoro::Task<void> { co_return; }();
    return m_state->_save();
  }
  void setExporting(bool exporting) override {
    if (m_state) m_state->setExporting(exporting);
  }
  void setStatus(std::optional<QString> status) override {
    if (m_state) m_state->setStatus(std::move(status));
  }
  ComicBookDocument document() const override { return m_state ? m_state->document() : ComicBookDocument{}; }
  std::vector<ComicBookSpread> spreads() const override { return m_state ? m_state->spreads() : ComicSpreads{}; }
  void changeDocument(ComicBookDocument document) override {
    if (m_state) m_state->replaceDocument(std::move(document));
  }
  AvatarImageLoader* pictureLoader() const override { return m_pictures; }
  // The theme is read through the state's ref, so a closed studio needs a fixed one.
  Theme theme() const override { return m_state ? themeOf(m_state->ref()) : Theme::classic(); }
  // The art panel's upload: the picture joins the project's illustrations on the server.
  ArtworkUpload artworkUpload() const override { return fixed_layout_flow::artworkUploadOf(m_state); }
  std::shared_ptr<FilePicker> artworkPicker() const override { return m_files; }
  std::optional<QString> authorName() const override { return fixed_layout_flow::authorNameOf(m_state); }
  std::shared_ptr<void> followChanges(std::function<void()> changed) override {
    return fixed_layout_flow::followChangesOf(m_state, std::move(changed));
  }

 private:
  // Weak pointers, since a flow holding this object must not keep the studio open. The file picker
  // is no part of the widget tree and is kept alive by sharing it.
  QPointer<ComicBookStudioState> m_state;
  QPointer<QWidget> m_anchor;
  QPointer<AvatarImageLoader> m_pictures;
  std::shared_ptr<FilePicker> m_files;
};

// The values are matched by position, so their order must follow the order in which
// FixedLayoutPublicationMetadata takes them.
FixedLayoutPublicationMetadata metadataOf(const ComicBookDocument& d) {
  return {d.creator, d.language, d.publisher, d.isbn, d.publicationDate, d.coverAssetId};
}

// The publication settings dialog over the document's six fields: the document with what was
// applied, none when cancelled.
QCoro::Task<std::optional<ComicBookDocument>> editedSettings(QWidget* anchor, Theme theme, ComicBookDocument document,
                                                             std::vector<IllustrationAsset> assets,
                                                             QPointer<AvatarImageLoader> loader) {
  // The parameters are taken by value because they must live in the coroutine while the dialog is
  // open; references could dangle by then.
  const FixedLayoutPublicationMetadata current = metadataOf(document);
  QCoro::Task<std::optional<FixedLayoutPublicationMetadata>> showing =
      FixedLayoutPublicationMetadataDialog::show(anchor, theme, current, std::move(assets), loader.data());
  const std::optional<FixedLayoutPublicationMetadata> edited = co_await std::move(showing);
  if (!edited) co_return std::nullopt;
  co_return withPublicationFields(std::move(document), *edited);
}

// Starts from the default services and replaces those that the app's providers supply.
ComicExportServices studioServices(state::SharedRef ref) {
  ComicExportServices services = defaultComicExportServices();
  services.http = ref->read(httpGetServiceProvider);
  services.files = ref->read(filePickerProvider);
  // With no clock the default `now` stays in place.
  if (Clock* clock = ref->read(clockProvider)) services.now = [clock] { return clock->now(); };
  services.pictures = ref->read(avatarImageLoaderProvider);
  services.previewPrintCover = [](QWidget* anchor, Theme theme, QByteArray pdf, QString fileName,
                                  bool allowExport) -> QCoro::Task<bool> {
    QCoro::Task<std::optional<bool>> showing =
        FixedLayoutPrintCoverPreviewDialog::show(anchor, theme, std::move(pdf), std::move(fileName), allowExport);
    const std::optional<bool> answer = co_await std::move(showing);
    // Closing the preview without an answer counts as false, the same as declining.
    co_return answer.value_or(false);
  };
  // The loader is held weakly, as a dialog may be opened long after the services were made. `ref`
  // is kept so that the theme is read when the dialog opens.
  services.editPublicationSettings = [loader = QPointer<AvatarImageLoader>(ref->read(avatarImageLoaderProvider)), ref](
                                         QWidget* anchor, ComicBookDocument document,
                                         std::vector<IllustrationAsset> assets) {
    return editedSettings(anchor, themeOf(ref), std::move(document), std::move(assets), loader);
  };
  return services;
}

QToolButton* barButton(const Theme& theme, const QString& icon, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tooltip);
  // The button shows an icon without text, so the tooltip's words also serve as its name for
  // screen readers.
  button->setAccessibleName(tooltip);
  button->setIcon(materialIcon(icon, theme.inkBlack, 18));
  button->setFixedSize(34, 34);
  button->setAutoRaise(true);
  return button;
}

// The result's order is the order in the top bar, left to right. The click handlers hold the
// adapter and the services by value, so both last as long as the buttons, and they read the assets
// at the click.
std::vector<QWidget*> makePublishingControls(state::SharedRef ref, ComicBookStudioState* s, QWidget* parent) {
  const ComicExportServices services = studioServices(ref);
  // `parent` becomes the anchor, so the adapter counts as closed once that widget is gone, even if
  // the state lives on.
  const auto studio = std::make_shared<StudioForExport>(s, parent, services.pictures, services.files);
  QToolButton* settings = barButton(themeOf(ref), QStringLiteral("menu_book"), QStringLiteral("Publication settings"), parent);
  QObject::connect(settings, &QToolButton::clicked, settings, [s, studio, services] {
    startUserAction(s, QStringLiteral("changing the publication settings"),
                    editComicPublicationSettings(studio, s->assets(), services));
  });
  QToolButton* cover = barButton(themeOf(ref), QStringLiteral("auto_stories"), QStringLiteral("Print cover"), parent);
  QObject::connect(cover, &QToolButton::clicked, cover, [s, studio] {
    startUserAction(s, QStringLiteral("editing the print cover"), editComicPrintCover(studio, s->assets()));
  });
  auto* preview = new ComicBookPreviewMenu(themeOf(ref), parent);
  auto* exporter = new ComicBookExportMenu(themeOf(ref), parent);
  // Both menus share this: `allowExport` is false from the preview menu and true from the export
  // menu, and it also picks the name of the action.
  auto start = [s, studio, services](ComicBookExportFormat format, bool allowExport) {
    const QString doing = allowExport ? QStringLiteral("exporting the comic book") : QStringLiteral("previewing the comic book");
    switch (format) {
      case ComicBookExportFormat::pdf:
        startUserAction(s, doing, exportComicPdf(studio, s->assets(), services, allowExport));
        break;
      case ComicBookExportFormat::epub:
        startUserAction(s, doing, exportComicEpub(studio, s->assets(), services, allowExport));
        break;
      case ComicBookExportFormat::printCoverPdf:
        startUserAction(s, doing, exportComicPrintCover(studio, s->assets(), services, allowExport));
        break;
    }
  };
  QObject::connect(preview, &ComicBookOutputMenu::chosen, preview,
                   [start](ComicBookExportFormat format) { start(format, false); });
  QObject::connect(exporter, &ComicBookOutputMenu::chosen, exporter,
                   [start](ComicBookExportFormat format) { start(format, true); });
  auto follow = [s, preview, exporter] {
    preview->setBusy(s->exporting());
    exporter->setBusy(s->exporting());
  };
  // One connection, tied to the preview menu, updates both menus, so the export menu has to live
  // at least as long as the preview menu.
  QObject::connect(s, &ComicBookStudioState::changed, preview, follow);
  follow();
  return {settings, cover, preview, exporter};
}

// The accepted pages as new spreads of this comic, handed to the studio's insertion.
QCoro::Task<void> insertStoryAssistPages(state::SharedRef ref, ComicBookDocument document,
                                         std::function<void(ComicSpreads)> accept, std::vector<ProposalPage> pages) {
  // With nothing accepted the callback is not called, so no empty insertion reaches the studio.
  if (pages.empty()) co_return;
  accept(StoryAssistAccept::comicSpreads(document, pages, ref->read(clockProvider)->now()));
}

QCoro::Task<void> runComicStoryAssist(state::SharedRef ref, QPointer<QWidget> anchor, ComicStoryAssistRequest request,
                                      std::function<void(ComicSpreads)> accept) {
  // The request carries no document, so a bare one is made with the background for the new pages;
  // its other fields keep their defaults.
  ComicBookDocument document{};
  document.defaultBackground = request.defaultBackground;
  StoryAssistRequest run{QStringLiteral("comic"),
                         storyAssistPageSize(request.trimWidthPt, request.trimHeightPt, request.safeMarginPt),
                         request.title, request.readingDirection};
  // The lambda is not a coroutine itself. It copies its captures into the parameters of
  // insertStoryAssistPages, which therefore does not depend on the closure's lifetime. `ref` is
  // copied here before it is moved away below.
  StoryAssistAcceptAction onAccept = [ref, document, accept](std::vector<ProposalPage> pages) {
    return insertStoryAssistPages(ref, document, accept, std::move(pages));
  };
  return runStoryAssist(std::move(ref), std::move(anchor), std::move(run), std::move(onAccept));
}

}  // namespace
}  // namespace comic_studio_parts

using namespace comic_studio_parts;

// The network service and the clock are read once, here, and captured by the canvas and Art panel
// pieces, whose signature has no ref. The publishing controls and Story Assist receive a ref on
// each call and read their services from it.
ComicStudioParts defaultComicStudioParts(state::Ref& ref) {
  const std::shared_ptr<HttpGetService> http = ref.read(httpGetServiceProvider);
  Clock* clock = ref.read(clockProvider);
  ComicStudioParts parts;
  parts.canvas = [http, clock](ComicBookStudioState* state, QWidget* parent) {
    return makeCanvas(state, parent, http, clock);
  };
  parts.panelInspector = makePanelInspector;
  parts.elementInspector = makeElementInspector;
  parts.letteringTools = makeLetteringTools;
  parts.artPanel = [http](ComicBookStudioState* state, QWidget* parent) { return makeArtPanel(state, parent, http); };
  parts.publishingControls = makePublishingControls;
  parts.storyAssist = runComicStoryAssist;
  return parts;
}

// The set is shared as const, so a replacement supplies a whole set and can start from
// defaultComicStudioParts.
const state::Provider<std::shared_ptr<const ComicStudioParts>> comicStudioPartsProvider(
    [](state::Ref& ref) { return std::make_shared<const ComicStudioParts>(defaultComicStudioParts(ref)); },
    {.name = QStringLiteral("comicStudioPartsProvider")});

}  // namespace qv
