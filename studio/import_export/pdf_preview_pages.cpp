/*
 * Shows the finished print PDFs in a full-window overlay and asks whether to save them. Tabs
 * switch a stack between the interior and the cover, with the same index for both. The dialog
 * writes no file itself: its buttons close it with true or false, and show() passes that answer to
 * the caller.
 */
#include "studio/import_export/pdf_preview_pages.h"

#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/icon_tool_button.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

ProsePrintPreviewDialog::ProsePrintPreviewDialog(const Theme& theme, const PrintFiles& files, ProsePrintTarget target,
                                                 QWidget* parent)
    : OverlayDialog(parent) {
  setObjectName(QStringLiteral("prosePrintPreview"));
  // A plain widget subclass needs this attribute to paint the background given by its style sheet.
  setAttribute(Qt::WA_StyledBackground, true);
  // The light page of the studio's dialogs, full window.
  setStyleSheet(QStringLiteral("qv--ProsePrintPreviewDialog { background: %1; }").arg(QuorvantaTheme().pageBackground.name()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 12);
  column->setSpacing(8);

  auto* bar = new QHBoxLayout;
  m_back = iconToolButton(theme, QStringLiteral("close"), QStringLiteral("Back to export settings"), 22, this);
  m_back->setObjectName(QStringLiteral("printPreviewBack"));
  connect(m_back, &QToolButton::clicked, this, [this] { closeWith(QVariant(false)); });
  bar->addWidget(m_back);
  auto* title = new QLabel(QStringLiteral("Print export preview"), this);
  title->setProperty("textRole", QStringLiteral("titleLarge"));
  bar->addWidget(title, 1);
  // The target changes just the button's wording here; either label closes the dialog with true.
  const bool package = target == ProsePrintTarget::completePackage;
  m_save = QuorvantaDialog::actionButton(package ? QStringLiteral("Save package") : QStringLiteral("Save PDF"),
                                         [this] { closeWith(QVariant(true)); }, true);
  m_save->setObjectName(QStringLiteral("printPreviewSave"));
  m_save->setIcon(materialIcon(QStringLiteral("download"), Qt::white, 18));
  bar->addWidget(m_save);
  column->addLayout(bar);

  // Tab 0 belongs to the interior and tab 1 to the cover. The pages must enter the stack in the
  // same order, because the tab index is passed to it unchanged.
  m_tabs = new QTabBar(this);
  m_tabs->addTab(QStringLiteral("Interior PDF"));
  m_tabs->addTab(QStringLiteral("Cover PDF"));
  column->addWidget(m_tabs);
  m_stack = new QStackedWidget(this);
  m_interior = new PdfPagesView(m_stack);
  m_interior->setPdf(files.interiorPdf, QStringLiteral("interior.pdf"));
  m_cover = new PdfPagesView(m_stack);
  // An interior made without a print cover has no cover to show.
  if (!files.coverPdf.isEmpty()) m_cover->setPdf(files.coverPdf, QStringLiteral("cover.pdf"));
  // The tab is hidden and not removed, so the indexes of tabs and pages still match when there is
  // no cover.
  m_tabs->setTabVisible(1, !files.coverPdf.isEmpty());
  m_stack->addWidget(m_interior);
  m_stack->addWidget(m_cover);
  column->addWidget(m_stack, 1);
  connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
  m_tabs->setCurrentIndex(target == ProsePrintTarget::coverPdf ? 1 : 0);
  // Set directly as well, because currentChanged is silent when the index stays the same: for an
  // interior target the tab bar is already at 0.
  m_stack->setCurrentIndex(m_tabs->currentIndex());
}

// Takes the full window size, with no margin around the dialog.
void ProsePrintPreviewDialog::fitTo(const QSize& window) { resize(window); }

// Theme and files are taken by value, so the coroutine holds its own copies while it is suspended
// and the caller's may go away.
QCoro::Task<bool> ProsePrintPreviewDialog::show(Theme theme, QWidget* anchor, PrintFiles files,
                                                ProsePrintTarget target) {
  if (!anchor) co_return false;
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, new ProsePrintPreviewDialog(theme, files, target));
  const std::optional<QVariant> answer = co_await std::move(shown);
  // Closing without an answer leaves the optional empty and counts as false, so only the save
  // button's true leads to saving.
  co_return answer && answer->toBool();
}

}  // namespace qv
