/*
 * Shows Markdown that comes from outside the program. The text goes from the view to its document,
 * which blocks pictures and then parses it; a clicked link comes back through followLink, which
 * scrolls, passes the address on or drops it.
 */
#include "studio/components/markdown_view.h"

#include "studio/services/url_opener.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QUrl>

namespace qv {

ResourceFreeTextDocument::ResourceFreeTextDocument(QObject* parent)
    : QTextDocument(parent), m_pictures(new NoPictureHandler(this)) {
  blockPictures();
}

void ResourceFreeTextDocument::blockPictures() {
  documentLayout()->registerHandler(QTextFormat::ImageObject, m_pictures);
}

void ResourceFreeTextDocument::setOutsideMarkdown(const QString& markdown) {
  blockPictures();
  setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                       QTextDocument::MarkdownNoHTML));
}

MarkdownView::MarkdownView(UrlOpener& opener, QWidget* parent)
    : QTextBrowser(parent), m_opener(opener) {
  // Has to be in place before setMarkdownText, whose static_cast relies on this type.
  setDocument(new ResourceFreeTextDocument(this));
  // The browser still emits anchorClicked, so followLink alone decides what a click does.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &MarkdownView::followLink);
}

void MarkdownView::setMarkdownText(const QString& markdown) {
  static_cast<ResourceFreeTextDocument*>(document())->setOutsideMarkdown(markdown);
}

QVariant MarkdownView::loadResource(int, const QUrl&) { return {}; }

void MarkdownView::followLink(const QUrl& url) {
  // "#notes" scrolls; "a.md#notes" has a path and goes on to the web check.
  if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    scrollToAnchor(url.fragment());
    return;
  }
  if (isWebUrl(url)) m_opener.openUrl(url);
}

}  // namespace qv
