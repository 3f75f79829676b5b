#pragma once

// Short Markdown texts (board notes, multi-line world-node fields) shown rendered and, once tapped,
// as a plain editor under a small formatting bar. The components never save: every change goes to
// the host as the whole new text.

#include "studio/components/markdown_view.h"

#include <QColor>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;
class QToolButton;

namespace qv {

// The rendered side: GitHub-flavoured Markdown without raw HTML, its checkboxes tappable.
class MarkdownRenderView : public QWidget {
  Q_OBJECT
 public:
  explicit MarkdownRenderView(QWidget* parent = nullptr);

  void setMarkdown(const QString& text);
  void setStyle(QColor textColor, double fontSize);
  QTextDocument* document() const { return m_document; }
  // Taps: a checkbox flips its task, a web link opens, anything else asks to edit.
  std::function<void(QString)> onChanged;
  std::function<void()> onTap;
  std::function<void(QUrl)> onOpenLink;
  // Where the k-th checkbox is drawn (document order); empty past the last.
  QRectF checkboxRect(int k) const;
  void tapAt(const QPointF& point);

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<QRectF> checkboxRects() const;

  ResourceFreeTextDocument* m_document;
  QString m_text;
  QColor m_color = Qt::black;
  double m_fontSize = 14;
};

class MarkdownNoteBody : public QWidget {
  Q_OBJECT
 public:
  struct Style {
    QColor textColor = Qt::black;
    double fontSize = 14;
    double renderFontSize = 14;
    QString placeholder;
    int minLines = 1;
  };
  explicit MarkdownNoteBody(Style style, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return m_text; }
  void setEditing(bool editing);
  bool isEditing() const { return m_editing; }

  QPlainTextEdit* editor() const { return m_editor; }
  MarkdownRenderView* renderView() const { return m_render; }
  QLabel* placeholderLabel() const { return m_placeholder; }
  QWidget* formatBar() const { return m_bar; }
  QToolButton* formatButton(const QString& name) const;

  std::function<void()> onTap;
  std::function<void(QString)> onChanged;
  std::function<void(QUrl)> onOpenLink;

  // The bar's commands on the editor's selection.
  void wrapSelection(const QString& before, const QString& after);
  void prefixLine(const QString& prefix);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyEdit(const QString& text, int cursor);
  void showCurrent();

  Style m_style;
  QString m_text;
  bool m_editing = false;
  bool m_applying = false;
  QStackedLayout* m_stack = nullptr;
  QWidget* m_editPage = nullptr;
  QWidget* m_bar = nullptr;
  QPlainTextEdit* m_editor = nullptr;
  MarkdownRenderView* m_render = nullptr;
  QLabel* m_placeholder = nullptr;
};

// A form field around a note body: rendered until tapped, back to rendered when it loses focus.
// Later changes of the starting text are not followed; give each record its own field.
class MarkdownTextField : public QWidget {
  Q_OBJECT
 public:
  MarkdownTextField(const QString& label, const QString& initialValue, QColor textColor, const QString& placeholder,
                    QWidget* parent = nullptr, double fontSize = 12, int minLines = 6);

  MarkdownNoteBody* body() const { return m_body; }
  const QString& markdown() const { return m_markdown; }
  bool isEditing() const { return m_body->isEditing(); }
  // Least height of the box: lines × font size × 1.6.
  double minimumBoxHeight() const { return m_minimumBoxHeight; }

  std::function<void(QString)> onChanged;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void startEditing();

  MarkdownNoteBody* m_body = nullptr;
  QString m_markdown;
  double m_minimumBoxHeight = 0;
};

}  // namespace qv
