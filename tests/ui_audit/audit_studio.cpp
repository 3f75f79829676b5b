/*
 * Runs a whole studio window against an in-process server, so that an audit can open its screens
 * and dialogs with real data behind them. start() creates an account, fills it with sample work
 * through a separate client, then opens the window with the sign-in which that client stored. The
 * seeded records stay in m_data. The server counts its calls in m_calls, and settle() reads that
 * count to tell when the studio has gone quiet and can be measured. Dialogs go through show() and
 * closeDialog(), one at a time, and both need the window that start() creates.
 */
#include "tests/ui_audit/audit_studio.h"

#include "client/protocol/auth/sign_in_endpoints.h"
#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_plot_chapter_request.h"
#include "client/protocol/definitions/new_plot_request.h"
#include "client/protocol/definitions/new_plot_scene_request.h"
#include "client/protocol/definitions/new_project_request.h"
#include "platform/async/clock.h"
#include "server/local/store.h"
#include "studio/app/app_bootstrap.h"
#include "studio/app/app_fonts.h"
#include "studio/app/my_app.h"
#include "studio/app/studio_window.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/editor_right_toolbar/rail_animation.h"
#include "studio/frame/navigation/rail_buttons.h"
#include "studio/local/cache_store.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "studio/theme/assets_directory.h"
#include "tests/support/memory_secure_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QFile>

namespace qvtest::audit {
namespace {

// The call log keeps the raw pointer, so the counter must stay alive for as long as the server can
// log a call.
qv::server::LocalServerOptions inMemory(int* calls) {
  qv::server::LocalServerOptions options;
  // Port 0 lets the system pick a free port, so the address is known only once listen() has
  // succeeded.
  options.port = 0;
  options.accounts.passwordIterations = 1000;
  options.callLog = [calls](const QString& call, int) {
    ++*calls;
    if (qEnvironmentVariableIsSet("QV_AUDIT_CALLS")) fprintf(stderr, "call %s\n", qPrintable(call));
  };
  return options;
}

// The one account the audit signs in with: start() creates it, seedSharedBooks() sends its
// invitations to this address, and asTheAuthor() logs in with it again.
const QString kEmail = QStringLiteral("wren.halloway@quorvanta.test");
const QString kPassword = QStringLiteral("Quiet#Harbour7");

qv::QtClock& clock() {
  // Lives as long as the process: a coroutine may outlast the studio and still reach the clock.
  static qv::QtClock c;
  return c;
}

}  // namespace

AuditStudio::AuditStudio() : m_server(inMemory(&m_calls)) {}

// The dialog is shown over the window's root view and needs event-loop turns to finish, so it is
// closed while the window still exists.
AuditStudio::~AuditStudio() {
  closeDialog();
  m_window.reset();
}

QWidget* AuditStudio::window() const { return m_window.get(); }
// Valid only once the bootstrap has built its root view. start() checks both pointers before it
// calls this; other callers rely on start() having succeeded.
qv::MyApp* AuditStudio::app() const { return m_window->bootstrap()->rootView(); }
qv::state::Ref& AuditStudio::ref() { return m_window->container()->ref(); }
qv::state::Container& AuditStudio::container() { return *m_window->container(); }

// Returns false if the server can't listen, the config file can't be opened, the signed-in home
// page isn't visible within 20 seconds, or settle() fails. The order matters: the account must
// exist before the login, and the data is seeded before the window opens, so the studio's first
// load already finds it.
bool AuditStudio::start(QSize size) {
  if (!m_server.listen()) return false;
  m_server.store().begin();
  m_server.accounts().create(kEmail, kPassword, false);
  m_server.store().commit();

  {
    // Signs in once beside the studio and keeps the stored sign-in for it, as after an earlier run.
    MemorySecureStore keys;
    qv::Client client(m_server.apiUrl().toString(), &clock());
    qv::SignInManager signIn(keys, clock());
    signIn.attach(client);
    const qv::SignInResult result = await(client.emailIdp.login(kEmail, kPassword));
    await(signIn.storeSignIn(result));
    seed(client, result.authUserId);
    // Only the stored values outlive this block. The client and its sign-in manager are gone
    // before the studio starts with a copy of them.
    m_signIn = keys.values;
  }

  qv::loadAppFonts(qv::assetsDirectory());
  const QString config = m_files.filePath(QStringLiteral("config.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The studio finds the server through this file, so it is written after listen() has settled the
  // port and before the window reads configPath.
  file.write(QStringLiteral(R"({"apiUrl": "%1", "webUrl": null})").arg(m_server.apiUrl().toString()).toUtf8());
  file.close();

  qv::StudioWindow::Options options;
  options.configPath = config;
  const QString cacheDir = m_files.filePath(QStringLiteral("cache"));
  QDir().mkpath(cacheDir);
  // The path is captured by copy because the window keeps this function in its options, beyond the
  // life of the local variable.
  options.openCache = [cacheDir]() -> QCoro::Task<qv::CacheStore> { co_return qv::CacheStore(cacheDir); };
  options.preferences = &m_prefs;
  options.clock = &clock();
  options.bootstrap.clock = &clock();
  // Each call hands over a new store filled from m_signIn, so whatever the studio writes to its
  // store doesn't change the saved sign-in.
  options.bootstrap.makeSecureStore = [this] {
    auto store = std::make_unique<MemorySecureStore>();
    store->values = m_signIn;
    return store;
  };
  m_window = std::make_unique<qv::StudioWindow>(std::move(options));
  m_window->resize(size);
  m_window->show();
  const bool shown = pumpUntil(
      [&] {
        // The bootstrap and its root view appear only after some event-loop turns, and app()
        // dereferences the bootstrap, so both are tested first.
        if (!m_window->bootstrap() || !m_window->bootstrap()->rootView()) return false;
        auto* page = app()->homePage();
        return page->signInScreen()->isSignedIn() && page->signInScreen()->child()->isVisible();
      },
      std::chrono::seconds(20));
  return shown && settle();
}

// Creates one sample of each kind of work and keeps what the server returns in m_data, so the
// records carry the server's ids. Each await finishes before the next step because later requests
// use earlier ids: a scene needs its chapter, a chapter its plot, and a plot the project.
void AuditStudio::seed(qv::Client& client, qv::Uuid authUserId) {
  const auto profile = await(client.author.getAuthorProfile(authUserId));
  qv::NewProjectRequest request;
  request.authorProfile = *profile;
  request.name = QStringLiteral("Lanterns over Brackwater");
  const qv::Project created = await(client.projects.createProject(request));
  qv::NewBookRequest book;
  book.project = created;
  book.title = QStringLiteral("The Ferrywoman's Ledger");
  await(client.projects.createBook(book));
  await(client.projects.setAuthorCurrentProject(*profile, created.id));
  // The project is read back once it is current, rather than taken from createProject(), because
  // the book was added afterwards. The front() calls below rely on the reply holding at least one
  // book, draft, chapter and scene.
  m_data.project = *await(client.projects.getAuthorCurrentProject(profile->id));
  m_data.book = m_data.project.books->front();
  m_data.draft = m_data.book.drafts->front();
  m_data.chapter = m_data.draft.chapters->front();
  m_data.scene = m_data.chapter.scenes->front();

  const qv::Blog blog = await(client.blog.createBlog(profile->id, QStringLiteral("Notes from the Ferry"), std::nullopt));
  m_data.blogPost = await(client.blog.createPost(blog.id, {}));

  const qv::Timestamp now = clock().now();
  const qv::Uuid projectId = m_data.project.id;
  qv::NewPlotRequest plot;
  plot.projectId = projectId;
  plot.name = QStringLiteral("Main Plot");
  m_data.plot = await(client.plot.createPlotFromRequest(plot));
  qv::NewPlotChapterRequest chapter{};
  chapter.plotId = m_data.plot.id;
  chapter.title = QStringLiteral("The Drowned Bell");
  chapter.actLabel = QStringLiteral("Act I");
  const qv::PlotChapter plotChapter = await(client.plot.createPlotChapterFromRequest(chapter));
  for (const char* title : {"Ottilie finds the ledger", "A lantern on the wrong shore"}) {
    qv::NewPlotSceneRequest scene{};
    scene.plotChapterId = plotChapter.id;
    scene.title = QString::fromUtf8(title);
    scene.summary = QStringLiteral("The ferry runs late and the tide will not wait for anyone aboard.");
    scene.povCharacter = QStringLiteral("Ottilie Marsh");
    await(client.plot.createPlotSceneFromRequest(scene));
  }
  qv::MindMap map{};
  map.projectId = projectId;
  map.name = QStringLiteral("Harbour Factions");
  map.createdAt = now;
  m_data.mindMap = await(client.mindMap.createMindMap(map));
  qv::Note note{};
  note.projectId = projectId;
  note.name = QStringLiteral("Tide Tables");
  note.createdAt = now;
  m_data.note = await(client.note.createNote(note));
  qv::Timeline timeline{};
  timeline.projectId = projectId;
  timeline.name = QStringLiteral("The Flood Year");
  timeline.createdAt = now;
  m_data.timeline = await(client.timeline.createTimeline(timeline));
  qv::ResearchBoard board{};
  board.projectId = projectId;
  board.name = QStringLiteral("Ferry Routes");
  board.createdAt = now;
  m_data.researchBoard = await(client.researchBoard.createResearchBoard(board));
  qv::WorldNode character{};
  character.projectId = projectId;
  character.name = QStringLiteral("Ottilie Marsh");
  character.type = qv::WorldNodeType::character;
  character.createdAt = now;
  m_data.character = await(client.world.createNode(character));
  m_data.screenplay = await(client.screenplay.createDocument(projectId, QStringLiteral("Low Tide"), now));
  const qv::ScreenplaySeason season =
      await(client.screenplay.createSeason(projectId, QStringLiteral("Season One"), 0, now));
  // Both episodes belong to the same season, at positions 0 and 1. Only the first is kept in
  // m_data; the second is there to give the season a list.
  m_data.episode = await(
      client.screenplay.createEpisodeDocument(season.id, QStringLiteral("S1E1"), QStringLiteral("The Drowned Bell"), 0, now));
  await(client.screenplay.createEpisodeDocument(season.id, QStringLiteral("S1E2"), QStringLiteral("Slack Water"), 1, now));

  // A comic of one spread: a page with two panels, a balloon and a caption.
  qv::ComicBookDocument comic{};
  // Ids for the comic's parts are minted here, so pages can point to their spread and panels to
  // their page before anything is saved. One saveDocumentLayout() call then stores the whole tree.
  comic.id = qv::Uuid::mint();
  comic.projectId = projectId;
  comic.title = QStringLiteral("The Bell Divers");
  comic.trimWidthPt = 477;
  comic.trimHeightPt = 738;
  comic.safeMarginPt = 18;
  comic.defaultBackground = QStringLiteral("#FFFFFF");
  comic.createdAt = now;
  comic = await(client.comicBook.createDocument(comic));
  qv::ComicBookSpread spread{};
  spread.id = qv::Uuid::mint();
  spread.documentId = comic.id;
  spread.layout = QStringLiteral("single");
  spread.createdAt = now;
  qv::ComicBookPage page{};
  page.id = qv::Uuid::mint();
  page.spreadId = spread.id;
  page.backgroundColor = QStringLiteral("#FFFFFF");
  page.createdAt = now;
  std::vector<qv::ComicPanel> panels;
  for (int i = 0; i < 2; ++i) {
    qv::ComicPanel panel{};
    panel.id = qv::Uuid::mint();
    panel.pageId = page.id;
    panel.sortOrder = i;
    panel.readingOrder = i;
    // Positions are fractions of the page. The first panel covers 0.05 to 0.47 from the top and
    // the second 0.53 to 0.95, which leaves a gap of 0.06 between them and equal margins of 0.05
    // at top and bottom.
    panel.geometryJson = QStringLiteral(R"({"x":0.05,"y":%1,"width":0.9,"height":0.42,"rotationDegrees":0})")
                             .arg(i == 0 ? 0.05 : 0.53);
    panel.styleJson = QStringLiteral("{}");
    panel.createdAt = now;
    panels.push_back(panel);
  }
  std::vector<qv::ComicElement> elements;
  for (const auto& [type, payload] : {std::pair{"balloon", R"({"text":"Who rang the bell?","shape":"speech"})"},
                                      std::pair{"caption", R"({"text":"Low tide, after midnight"})"}}) {
    qv::ComicElement element{};
    element.id = qv::Uuid::mint();
    element.pageId = page.id;
    // An empty list marks the first pass, so the element must be pushed only after its fields are
    // set. The balloon gets panel 0, order 0 and the upper position; the caption gets no panel,
    // order 1 and the strip from 0.9 to 0.96 down the page.
    element.panelId = elements.empty() ? std::optional<qv::Uuid>(panels[0].id) : std::nullopt;
    element.type = QString::fromLatin1(type);
    element.sortOrder = qint64(elements.size());
    element.readingOrder = qint64(elements.size());
    element.geometryJson = elements.empty()
                               ? QStringLiteral(R"({"x":0.1,"y":0.1,"width":0.4,"height":0.3,"rotationDegrees":0})")
                               : QStringLiteral(R"({"x":0.1,"y":0.9,"width":0.5,"height":0.06,"rotationDegrees":0})");
    element.payloadJson = QString::fromLatin1(payload);
    element.createdAt = now;
    elements.push_back(element);
  }
  // Panels and elements are copied into the page, and the page into the spread, so each must be
  // complete before it is copied.
  page.panels = panels;
  page.elements = elements;
  spread.pages = std::vector<qv::ComicBookPage>{page};
  m_data.comic = await(client.comicBook.saveDocumentLayout(comic, {spread}));
  seedSharedBooks(client, *profile);
  // An author past the setup wizard, with the AI features on, so every AI screen is there to audit.
  await(client.author.setSetupStep(profile->id, 4));
  await(client.author.setAiEnabled(profile->id, true));
}

// Creates a second author who owns two books and invites the audited author to both. The
// invitations are sent through the owner's client, while accepting and listing them go through the
// audited author's client, so the audit has one accepted share and one pending.
void AuditStudio::seedSharedBooks(qv::Client& client, const qv::AuthorProfile& audited) {
  const QString email = QStringLiteral("ottilie.fenn@quorvanta.test");
  m_server.store().begin();
  m_server.accounts().create(email, kPassword, false);
  m_server.store().commit();
  MemorySecureStore keys;
  qv::Client other(m_server.apiUrl().toString(), &clock());
  qv::SignInManager signIn(keys, clock());
  signIn.attach(other);
  const qv::SignInResult result = await(other.emailIdp.login(email, kPassword));
  await(signIn.storeSignIn(result));
  const auto owner = await(other.author.getAuthorProfile(result.authUserId));
  await(other.author.updateProfile(owner->id, QStringLiteral("Ottilie Fenn"), std::nullopt, std::nullopt, std::nullopt, false));
  qv::NewProjectRequest request;
  request.authorProfile = *owner;
  request.name = QStringLiteral("Tidewater Letters");
  const qv::Project project = await(other.projects.createProject(request));
  std::vector<qv::BookCollaborator> shares;
  // The order decides the outcome: the first share, as editor, is accepted below, and the second,
  // as co-author, stays pending.
  for (const auto& [title, role] : {std::pair{"The Lamplighter's Ledger", qv::BookCollaboratorRole::editor},
                                    std::pair{"Songs for a Drowned Bell", qv::BookCollaboratorRole::coAuthor}}) {
    qv::NewBookRequest book;
    book.project = project;
    book.title = QString::fromUtf8(title);
    const qv::Book made = await(other.projects.createBook(book));
    shares.push_back(await(other.collaborator.inviteCollaborator(made.id, kEmail, role)));
  }
  await(client.collaborator.acceptInvite(shares.front().id));
  // As the audited author's list shows them: with their books and the books' author.
  for (const qv::BookCollaborator& share : await(client.collaborator.getSharedWithMe(audited.id))) {
    (share.id == shares.front().id ? m_data.acceptedShare : m_data.pendingShare) = share;
  }
}

// Makes a change on the server as the audited author, through a client of its own, then brings the
// running studio up to date. The client lives only until the callback returns, so the callback
// must await its calls and keep no reference to the client.
void AuditStudio::asTheAuthor(const std::function<void(qv::Client&, const qv::AuthorProfile&)>& change) {
  {
    MemorySecureStore keys;
    qv::Client client(m_server.apiUrl().toString(), &clock());
    qv::SignInManager signIn(keys, clock());
    signIn.attach(client);
    const qv::SignInResult result = await(client.emailIdp.login(kEmail, kPassword));
    await(signIn.storeSignIn(result));
    change(client, *await(client.author.getAuthorProfile(result.authUserId)));
  }
  // The studio didn't make the change itself, so the providers holding the profile, the initial
  // load and the project list are invalidated to be read again. settle() then waits for the new
  // answers to arrive.
  ref().invalidate(qv::authorProfileProvider);
  ref().invalidate(qv::initialLoadProvider);
  ref().invalidate(qv::projectListProvider);
  settle();
}

// Waits only until the window reports the new size. Layouts, calls and slides set off by the
// resize are left to settle().
void AuditStudio::resize(QSize size) {
  m_window->resize(size);
  pumpUntil([&] { return m_window->size() == size; });
}

// Waits in two stages: up to 20 seconds for server calls to stop, then up to 5 seconds for
// animations to end. Returns true only if both happened in time.
bool AuditStudio::settle() {
  int seen = -1;
  int still = 0;
  // Layouts the last answers asked for are done before the frame is measured.
  const auto flush = [] {
    // Handling one layout request can post another for a nested widget, so the requests are
    // delivered in several rounds.
    for (int round = 0; round < 3; ++round) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
    }
  };
  // Runs on leaving the function, after the last wait, so layouts requested while a slide was
  // ending are also done before the caller measures.
  const auto flushLayouts = qScopeGuard(flush);
  // Quiet means no call reached the server for twenty turns and none of the studio's is still on its
  // way: on a busy machine a call may be sent but not yet served when the count last moved.
  const QObject* client = container().read(qv::serverClientProvider);
  const auto inFlight = [client] {
    if (!client) return false;
    // A finished reply stays a child of the client until its deferred deletion runs. Without this
    // step, answered calls would still look as if they were on their way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !client->findChildren<QNetworkReply*>().isEmpty();
  };
  const bool answered = pumpUntil(
      [&] {
        // A new call or a pending reply restarts the count. With 7 calls logged, the first turn
        // stores 7 in place of -1, and twenty more quiet turns bring still to 20; an eighth call
        // on the way sets it back to 0.
        if (m_calls == seen && !inFlight()) {
          ++still;
        } else {
          seen = m_calls;
          still = 0;
        }
        return still >= 20;
      },
      std::chrono::seconds(20));
  // A tool rail still sliding open, a navigation item still gliding to its new selection, or a panel still
  // fading in, is measured once it has come to rest, not in a frame caught midway (a half-faded panel reads
  // as faint text).
  const auto sliding = [this] {
    for (QObject* object : window()->findChildren<QObject*>()) {
      if (const auto* rail = dynamic_cast<const qv::RailWidthAnimator*>(object); rail && rail->isRunning()) return true;
      if (const auto* item = qobject_cast<const qv::RailItemButton*>(object); item && item->isAnimating()) return true;
      if (const auto* widget = qobject_cast<const QWidget*>(object); widget && qv::isFadingIn(widget)) return true;
    }
    return false;
  };
  // A layout may itself start a slide (a studio closing its tool panel as it narrows): lay out first,
  // then wait for every slide to end.
  flush();
  // The slide wait stands first in the condition, so it runs even when the calls didn't go quiet
  // in time.
  return pumpUntil([&] { return !sliding(); }, std::chrono::seconds(5)) && answered;
}

// Any earlier dialog is closed before m_dialog is replaced, because closeDialog() works through
// that pointer. The task is kept so that closeDialog() can wait for it. The wait here also ends if
// the dialog is destroyed before it becomes visible.
qv::OverlayDialog* AuditStudio::show(qv::OverlayDialog* dialog) {
  closeDialog();
  m_dialog = dialog;
  m_dialogTask.emplace(qv::showOverlayDialog(app(), dialog));
  pumpUntil([&] { return !m_dialog || m_dialog->isVisible(); });
  return dialog;
}

// Ends the dialog in three steps: close it if it hasn't finished, let its task run to completion,
// then wait until the object is deleted and m_dialog turns null. With no dialog open there is
// nothing to wait for, so show() and the destructor can call it freely.
void AuditStudio::closeDialog() {
  if (m_dialog && !m_dialog->isFinished()) m_dialog->closeWithoutResult();
  if (m_dialogTask) {
    // The task completes through event-loop turns after the dialog closes, so it is given those
    // turns before it is dropped.
    pumpUntil([&] { return m_dialogTask->isReady(); });
    m_dialogTask.reset();
  }
  // Closed dialogs go with deleteLater, which a bare event-loop turn outside exec() does not run.
  pumpUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return m_dialog.isNull();
  });
}

}  // namespace qvtest::audit
