/*
 * Turns the scene of the current editor into Markdown and HTML strings and lets two buttons copy
 * them. The constructor lays out the widgets and then calls build(), as setEditorRef() does later;
 * build() fills both strings and the preview. A click hands the stored string to the static
 * coroutine _copy(), which sets the clipboard and reports in a snack bar.
 */
#include "studio/manuscript/blog_export_panel.h"

#include "export/delta_convert.h"
#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/components/snack_bar_host.h"
#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/text_clipboard.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

QString blogPreviewText(const QString& markdown) {
  if (markdown.isEmpty()) return QStringLiteral("(empty)");
  // A trailing newline adds one empty element: 24 lines that end in a newline split into 25 and
  // lose just that newline in the preview.
  const QStringList lines = markdown.split(QLatin1Char('\n'));
  if (lines.size() <= BlogExportPanel::kPreviewLines) return markdown;
  return lines.mid(0, BlogExportPanel::kPreviewLines).join(QLatin1Char('\n'));
}

BlogExportPanel::BlogExportPanel(state::Ref& ref, std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_editorRef(std::move(editorRef)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("blogExportPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  QLabel* intro = plainLabel(
      QStringLiteral("Copy this scene as Markdown or HTML, then paste into Substack, Medium, WordPress, or Ghost."),
      nullptr);
  intro->setWordWrap(true);
  column->addWidget(intro);
  m_copyMarkdown = new QPushButton(materialIcon(QStringLiteral("notes"), theme.ink, 18, IconStyle::round),
                                   QStringLiteral("Copy as Markdown"));
  m_copyMarkdown->setObjectName(QStringLiteral("copyMarkdown"));
  connect(m_copyMarkdown, &QPushButton::clicked, this, [this] {
    // The string is copied into the coroutine's own parameter, so a build() during the wait can't
    // change what is being copied.
    startUserAction(this, QStringLiteral("copying the scene"), _copy(this, QStringLiteral("Markdown"), m_markdown));
  });
  column->addWidget(m_copyMarkdown);
  m_copyHtml = new QPushButton(materialIcon(QStringLiteral("code"), theme.ink, 18, IconStyle::round),
                               QStringLiteral("Copy as HTML"));
  m_copyHtml->setObjectName(QStringLiteral("copyHtml"));
  connect(m_copyHtml, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("copying the scene"), _copy(this, QStringLiteral("HTML"), m_html));
  });
  column->addWidget(m_copyHtml);
  column->addWidget(new SectionLabel(theme, QStringLiteral("Preview (Markdown)")));
  m_preview = plainLabel(QString(), nullptr, QStringLiteral("blogPreview"));
  m_preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_preview->setWordWrap(true);
  m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(m_preview);
  column->addWidget(scroll, 1);
  // Has to come after the preview label is made, because build() writes to it.
  build();
}

void BlogExportPanel::setEditorRef(std::shared_ptr<const DocumentEditorRef> editorRef) {
  m_editorRef = std::move(editorRef);
  build();
}

void BlogExportPanel::build() {
  DocumentEditorState* state = m_editorRef ? m_editorRef->currentState() : nullptr;
  // With no reference or no live editor the converters are still called, with nullopt.
  const std::optional<QString> json = state ? state->getSceneContentJson() : std::nullopt;
  try {
    m_markdown = DeltaConvert::toMarkdown(json);
    m_html = DeltaConvert::toHtml(json);
  } catch (const std::exception&) {
    // Content the converters cannot read leaves nothing to copy.
    m_markdown.clear();
    // Both are cleared because toHtml() may throw after toMarkdown() has succeeded, which would
    // leave new Markdown beside old HTML.
    m_html.clear();
  }
  m_preview->setText(blogPreviewText(m_markdown));
}

QCoro::Task<void> BlogExportPanel::_copy(QPointer<BlogExportPanel> self, QString kind, QString text) {
  if (!self) co_return;
  // Trimming serves this test alone; the text goes to the clipboard with its white space intact.
  if (text.trimmed().isEmpty()) {
    SnackBarHost::showMessage(self, QStringLiteral("Nothing to copy in this scene yet."), std::chrono::seconds(4));
    co_return;
  }
  // The local shared pointer keeps the clipboard object alive through the wait, even if the panel
  // goes away meanwhile.
  std::shared_ptr<TextClipboard> clipboard = self->m_ref->read(textClipboardProvider);
  co_await clipboard->setText(text);
  // The panel may have been deleted during the wait, so the pointer is tested again.
  if (self) SnackBarHost::showMessage(self, kind + QStringLiteral(" copied to clipboard."), std::chrono::seconds(1));
}

}  // namespace qv
