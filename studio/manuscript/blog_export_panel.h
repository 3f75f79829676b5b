#pragma once

// The Copy for Blog writing panel: the focused scene as Markdown and as HTML, ready to paste into a
// blogging service, with a preview of the Markdown. The texts are converted when the panel is built
// and again whenever the rail hands it new inputs; edits in between reach it at that next build.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QPushButton;

namespace qv {

class DocumentEditorRef;
namespace state {
class Ref;
}

// The first 24 lines of the Markdown, or "(empty)".
QString blogPreviewText(const QString& markdown);

class BlogExportPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPreviewLines = 24;

  BlogExportPanel(state::Ref& ref, std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent = nullptr);

  // Converts the focused scene again (the rail rebuilt the panel).
  void setEditorRef(std::shared_ptr<const DocumentEditorRef> editorRef);

  const QString& markdown() const { return m_markdown; }
  const QString& html() const { return m_html; }
  QLabel* preview() const { return m_preview; }
  QPushButton* markdownButton() const { return m_copyMarkdown; }
  QPushButton* htmlButton() const { return m_copyHtml; }

 private:
  void build();
  static QCoro::Task<void> _copy(QPointer<BlogExportPanel> self, QString kind, QString text);

  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  QString m_markdown;
  QString m_html;
  QLabel* m_preview = nullptr;
  QPushButton* m_copyMarkdown = nullptr;
  QPushButton* m_copyHtml = nullptr;
};

}  // namespace qv
