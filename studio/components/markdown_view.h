#pragma once

#include <QTextBrowser>
#include <QTextDocument>

namespace qv {

class UrlOpener;

// A text document that never loads a resource (no file:, qrc: or data: pictures, nothing else):
// QTextDocument falls back to reading files and Qt resources itself when its owner returns nothing, so
// the refusal has to sit in the document. Markdown goes in as GitHub-flavoured text without raw HTML.
class ResourceFreeTextDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

  void setOutsideMarkdown(const QString& markdown);

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Shows Markdown from outside the studio (release notes): raw HTML is not interpreted, no resource
// is ever loaded (no file:, qrc: or data: pictures), and a link opens in the browser only when it is
// an http(s) address. In-page anchors scroll.
class MarkdownView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit MarkdownView(UrlOpener& opener, QWidget* parent = nullptr);

  void setMarkdownText(const QString& markdown);

  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void followLink(const QUrl& url);

  UrlOpener& m_opener;
};

}  // namespace qv
