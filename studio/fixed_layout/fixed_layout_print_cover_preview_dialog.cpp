/*
 * Shows a rendered print cover as PDF pages across the whole window and asks one question: export
 * it or go back. The static show() creates the dialog over the anchor's window, waits for the
 * overlay to end and turns its answer into true, false or none. The constructor puts a bar of
 * buttons above the page view, and each button closes the dialog with its own bool. The export
 * button is built only when exporting is allowed.
 */
#include "studio/fixed_layout/fixed_layout_print_cover_preview_dialog.h"

#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/icon_tool_button.h"
#include "studio/components/pdf_pages_view.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

FixedLayoutPrintCoverPreviewDialog::FixedLayoutPrintCoverPreviewDialog(const Theme& theme, const QByteArray& bytes,
                                                                       QString fileName, bool allowExport, QWidget* parent)
    : OverlayDialog(parent), m_fileName(std::move(fileName)) {
  setObjectName(QStringLiteral("printCoverPreview"));
  // A QWidget subclass needs this attribute to paint a style sheet background; in the selector
  // below Qt spells the namespace's :: as --.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("qv--FixedLayoutPrintCoverPreviewDialog { background: %1; }")
                    .arg(QuorvantaTheme().pageBackground.name()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* barBox = new QWidget(this);
  barBox->setObjectName(QStringLiteral("printCoverPreviewBar"));
  auto* bar = new QHBoxLayout(barBox);
  bar->setContentsMargins(8, 6, 0, 6);
  bar->setSpacing(8);
  m_back = iconToolButton(theme, QStringLiteral("close"), QStringLiteral("Back to editor"), 22, barBox);
  m_back->setObjectName(QStringLiteral("printCoverPreviewBack"));
  connect(m_back, &QToolButton::clicked, this, [this] { closeWith(QVariant(false)); });
  bar->addWidget(m_back);
  m_title = new QLabel(QStringLiteral("Print cover preview"), barBox);
  m_title->setProperty("textRole", QStringLiteral("titleLarge"));
  bar->addWidget(m_title, 1);
  if (allowExport) {
    m_export = QuorvantaDialog::actionButton(QStringLiteral("Export print cover"), [this] { closeWith(QVariant(true)); });
    m_export->setObjectName(QStringLiteral("printCoverPreviewExport"));
    m_export->setIcon(materialIcon(QStringLiteral("download"), Qt::white, 18));
    bar->addWidget(m_export);
    // The bar's right margin is 0, so this makes the 16 px gap after the button; without export
    // the title runs to the edge.
    bar->addSpacing(16);
  }
  column->addWidget(barBox);

  m_pages = new PdfPagesView(this);
  // The member is passed because the fileName parameter was moved from in the initialiser list.
  m_pages->setPdf(bytes, m_fileName);
  column->addWidget(m_pages, 1);
}

void FixedLayoutPrintCoverPreviewDialog::fitTo(const QSize& window) { resize(window); }

QCoro::Task<std::optional<bool>> FixedLayoutPrintCoverPreviewDialog::show(QWidget* anchor, Theme theme, QByteArray bytes,
                                                                         QString fileName, bool allowExport) {
  if (!anchor) co_return std::nullopt;
  auto* dialog = new FixedLayoutPrintCoverPreviewDialog(theme, bytes, std::move(fileName), allowExport);
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  // Dismissal without an answer stays distinct from "Back to editor", which gives false.
  if (!answer) co_return std::nullopt;
  co_return answer->toBool();
}

}  // namespace qv
