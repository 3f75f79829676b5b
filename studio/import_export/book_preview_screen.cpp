/*
 * Shows a draft as typeset PDF pages in an overlay that fills the window. The constructor lays out
 * the title bar, a status row and an empty page view, then starts the coroutine _typeset, which
 * loads chapters, front matter, scene texts and the scene break ornament one after another,
 * generates the PDF and hands its bytes to the page view. The screen can close at any await, so
 * _typeset checks after each one that it is still open before going on.
 */
#include "studio/import_export/book_preview_screen.h"

#include "client/protocol/client.h"
#include "export/format/theme_choices.h"
#include "export/pdf/pdf_generator.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "studio/components/busy_ring.h"
#include "studio/components/icon_tool_button.h"
#include "studio/import_export/book_export_dialog.h"
#include "studio/import_export/pdf_preview_pages.h"
#include "studio/providers/book_formats_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/http_get_service.h"
#include "studio/services/root_bundle_font_loader.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

BookPreviewScreen::BookPreviewScreen(state::SharedRef ref, Book book, Draft draft, QWidget* parent)
    : OverlayDialog(parent), m_book(std::move(book)), m_draft(std::move(draft)) {
  const Theme& theme = themeOf(ref);
  setObjectName(QStringLiteral("bookPreview"));
  // Lets a QWidget subclass paint the background from its style sheet. In the selector, Qt writes
  // the namespace separator as "--", so renaming the class or namespace means changing that string
  // too.
  setAttribute(Qt::WA_StyledBackground, true);
  // The light page of the studio's dialogs, full window.
  setStyleSheet(QStringLiteral("qv--BookPreviewScreen { background: %1; }").arg(QuorvantaTheme().pageBackground.name()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 12);
  column->setSpacing(8);
  auto* bar = new QHBoxLayout;
  m_back = iconToolButton(theme, QStringLiteral("arrow_back"), QStringLiteral("Back"), 22, this);
  m_back->setObjectName(QStringLiteral("bookPreviewBack"));
  connect(m_back, &QToolButton::clicked, this, &OverlayDialog::closeWithoutResult);
  bar->addWidget(m_back);
  // Uses the members, because the parameters were moved from in the initializer list.
  auto* title = new QLabel(m_book.title + QStringLiteral("  ·  ") + m_draft.name, this);
  // Titles come from the user; markup characters in them are shown as typed.
  title->setTextFormat(Qt::PlainText);
  title->setProperty("textRole", QStringLiteral("titleLarge"));
  bar->addWidget(title, 1);
  column->addLayout(bar);

  auto* statusRow = new QHBoxLayout;
  m_ring = new BusyRing(theme.accent, 18, 2, this);
  statusRow->addWidget(m_ring);
  m_status = new QLabel(QStringLiteral("Typesetting the draft…"), this);
  m_status->setWordWrap(true);
  statusRow->addWidget(m_status, 1);
  column->addLayout(statusRow);
  m_pages = new PdfPagesView(this);  // empty until the draft is typeset
  column->addWidget(m_pages, 1);
  // Must stay last: the coroutine runs at once up to its first suspension, and may touch the ring,
  // the status label and the page view before the constructor returns.
  _typeset(this, std::move(ref), m_book, m_draft);
}

void BookPreviewScreen::fitTo(const QSize& window) { resize(window); }

// Book and draft are taken by value, so they stay valid in the coroutine when the screen is
// destroyed during an await.
QCoro::Task<void> BookPreviewScreen::_typeset(QPointer<BookPreviewScreen> self, state::SharedRef ref, Book book, Draft draft) {
  const auto open = [self] { return self && !self->isFinished(); };
  const auto say = [self](const QString& text) {
    if (self && !self->isFinished()) self->m_status->setText(text);
  };
  try {
    Client* client = ref->read(serverClientProvider);
    QCoro::Task<std::vector<Chapter>> loadingChapters = client->projects.getChaptersAndScenesForDraft(draft.id);
    const std::vector<Chapter> chapters = co_await std::move(loadingChapters);
    if (!open()) co_return;
    QCoro::Task<std::vector<FrontMatterPage>> loadingPages = client->frontMatter.getPagesForBook(book.id);
    std::vector<FrontMatterPage> pages = co_await std::move(loadingPages);
    if (!open()) co_return;
    // Stable, so pages with equal sortOrder keep the order they were received in: orders 2, 1, 1
    // become the two 1s as received, then the 2.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const FrontMatterPage& a, const FrontMatterPage& b) { return a.sortOrder < b.sortOrder; });
    std::erase_if(pages, [](const FrontMatterPage& page) { return !page.isEnabled; });
    // Texts by scene id, requested one at a time. A scene without content still gets an entry,
    // holding nullopt.
    PdfGenerator::SceneDeltas contents;
    for (const Chapter& chapter : chapters) {
      if (!chapter.scenes) continue;
      for (const Scene& scene : *chapter.scenes) {
        QCoro::Task<std::optional<QString>> reading = client->projects.getSceneContent(scene.id);
        contents[scene.id] = co_await std::move(reading);
        // Checked for each scene, so closing the screen ends the loading after the request under
        // way.
        if (!open()) co_return;
      }
    }
    const std::vector<BookFormat> formats = ref->read(bookFormatsProvider);
    const FormatSpec format = resolveThemeSpec(defaultThemeKey(book, formats), formats);
    QCoro::Task<std::optional<QByteArray>> fetching = sceneBreakOrnament(ref->read(httpGetServiceProvider), format);
    // May be empty, and is passed to the generator as it is.
    const std::optional<QByteArray> ornament = co_await std::move(fetching);
    if (!open()) co_return;
    const std::optional<AuthorProfile> author = appContextAuthor(*ref);
    const std::optional<QString> authorName = author ? std::optional<QString>(author->penName) : std::nullopt;
    // A draft without parts passes an empty list. `pages` holds only the enabled pages, already
    // sorted.
    QCoro::Task<ProsePdfResult> writing = PdfGenerator::generateResult(
        RootBundleFontLoader::shared(), authorName, book, chapters, format, pages, false,
        draft.parts ? *draft.parts : std::vector<BookPart>{}, ornament, contents);
    const ProsePdfResult result = co_await std::move(writing);
    if (!open()) co_return;
    self->m_typesetting = false;
    self->m_ring->hide();
    self->m_status->hide();
    self->m_pages->setPdf(result.bytes, book.title + QStringLiteral(".pdf"));
  } catch (...) {
    // A failure in any step above ends here. If the screen is still open, the ring goes and the
    // status label stays to carry the message; the page view remains empty.
    if (!open()) co_return;
    self->m_typesetting = false;
    self->m_ring->hide();
    say(userFailureText(QStringLiteral("The preview could not be made: "), std::current_exception()));
  }
}

QCoro::Task<void> BookPreviewScreen::show(QWidget* anchor, state::SharedRef ref, Book book, Draft draft) {
  // Without an anchor there is nothing to show the overlay over, so the task completes at once.
  if (!anchor) co_return;
  QCoro::Task<std::optional<QVariant>> shown =
      showOverlayDialog(anchor, new BookPreviewScreen(std::move(ref), std::move(book), std::move(draft)));
  // The value the overlay closes with is dropped; the preview has no result.
  co_await std::move(shown);
}

}  // namespace qv
