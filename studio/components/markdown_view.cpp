#include "studio/components/markdown_view.h"

#include "studio/services/url_opener.h"

#include <QTextDocument>
#include <QUrl>

namespace qv {

namespace {

// QTextDocument falls back to reading files and Qt resources itself when its owner returns nothing,
// so the refusal has to sit in the document too.
class ResourceFreeDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

MarkdownView::MarkdownView(UrlOpener& opener, QWidget* parent)
    : QTextBrowser(parent), m_opener(opener) {
  setDocument(new ResourceFreeDocument(this));
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &MarkdownView::followLink);
}

void MarkdownView::setMarkdownText(const QString& markdown) {
  document()->setMarkdown(markdown, QTextDocument::MarkdownFeatures(
                                        QTextDocument::MarkdownDialectGitHub |
                                        QTextDocument::MarkdownNoHTML));
}

QVariant MarkdownView::loadResource(int, const QUrl&) { return {}; }

void MarkdownView::followLink(const QUrl& url) {
  if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    scrollToAnchor(url.fragment());
    return;
  }
  if (isWebUrl(url)) m_opener.openUrl(url);
}

}  // namespace qv
