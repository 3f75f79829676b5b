#pragma once

#include <QTextBrowser>

namespace qv {

class UrlOpener;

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
