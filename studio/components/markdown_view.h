#pragma once

#include <QTextBrowser>
#include <QTextDocument>
#include <QTextObjectInterface>

namespace qv {

class UrlOpener;

// Lays out and draws every picture of outside text as nothing. Qt's own picture handler reads the
// named path from the disk (QImage::load) when no resource answers, so Markdown naming a local file
// would show that file; this handler takes its place.
class NoPictureHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  using QObject::QObject;
  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return {}; }
  void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}
};

// A text document that never loads a resource (no file:, qrc: or data: pictures, nothing else):
// QTextDocument falls back to reading files and Qt resources itself when its owner returns nothing, so
// the refusal has to sit in the document, and in its layout's picture handler. Markdown goes in as
// GitHub-flavoured text without raw HTML.
class ResourceFreeTextDocument : public QTextDocument {
 public:
  explicit ResourceFreeTextDocument(QObject* parent = nullptr);

  void setOutsideMarkdown(const QString& markdown);

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }

 private:
  // Put in the current layout (a view may give the document another one).
  void blockPictures();

  NoPictureHandler* m_pictures;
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
