/*
 * Exports a screenplay as FDX, Fountain, Markdown, DOCX or PDF and passes the result to the
 * caller's save callback. render() recomputes all that is shown from the document, m_format,
 * m_override, m_exporting and m_error, so handlers change those fields and then call it. Fountain,
 * Markdown and DOCX are encoded here, while the other formats come from the ScreenplayExporter. A
 * failure keeps the dialog open with its message and a "Try again" button.
 */
#include "studio/import_export/screenplay_export_dialog.h"

#include "client/protocol/client.h"
#include "export/screenplay/docx_screenplay_codec.h"
#include "export/screenplay/fdx_codec.h"
#include "export/screenplay/fountain_codec.h"
#include "export/screenplay/markdown_screenplay_codec.h"
#include "export/screenplay/screenplay_paginator.h"
#include "export/screenplay/screenplay_title_page_data.h"
#include "export/screenplay/script_validation.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace qv {

namespace screenplay_export_dialog {
namespace {

// The second string is the key: it is stored as item data, compared in render() and _export(), and
// sent to the exporter. A label can change freely, a key only together with those comparisons.
const std::array<std::pair<const char*, const char*>, 5> kFormats{{{"Final Draft (FDX)", "fdx"},
                                                                   {"Fountain", "fountain"},
                                                                   {"Markdown", "markdown"},
                                                                   {"Word (DOCX)", "docx"},
                                                                   {"PDF", "pdf"}}};

QLabel* line(QWidget* parent, bool semiBold = false) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // script texts and server errors are shown as text
  label->setWordWrap(true);
  if (semiBold) label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  return label;
}

}  // namespace
}  // namespace screenplay_export_dialog

// Only the id and the format are sent; the blocks the dialog holds are not.
QCoro::Task<QString> EndpointScreenplayExporter::exportScript(Uuid documentId, QString format) {
  QCoro::Task<QString> exporting = m_client->screenplay.exportScript(documentId, std::move(format));
  co_return co_await std::move(exporting);
}

// Used for both the preflight and the local encoders, so the checks describe the same script that
// is encoded. Blocks keep their order, and a document without blocks gives an empty script.
ScriptDocument screenplayExportScript(const ScreenplayDocument& document) {
  std::vector<ScriptBlock> blocks;
  for (const ScreenplayBlock& block : document.blocks.value_or(std::vector<ScreenplayBlock>{})) {
    // Set before the try: when the lookup throws, the assignment never happens and `action` stays.
    ScriptElementType type = ScriptElementType::action;
    try {
      type = scriptElementTypeFromName(block.elementType);
    } catch (...) {
      // A type this version does not know reads as action, so the export still has its text.
    }
    blocks.emplace_back(block.id.toString(), type, block.text, decodeScreenplayMetadata(block.metadataJson));
  }
  return ScriptDocument(scriptFormatProfileFromText(document.profile), std::move(blocks));
}

ScreenplayExportDialog::ScreenplayExportDialog(const Theme& theme, std::shared_ptr<ScreenplayExporter> exporter,
                                               ScreenplayDocument document,
                                               SaveExport onSaveExport, QWidget* parent)
    : QDialog(parent),
      m_exporter(std::move(exporter)),
      m_document(std::move(document)),
      m_onSaveExport(std::move(onSaveExport)) {
  using namespace screenplay_export_dialog;
  setObjectName(QStringLiteral("screenplayExportDialog"));
  setWindowTitle(QStringLiteral("Export screenplay"));
  setModal(true);
  resize(460, 420);
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Created without a parent because scroll->setWidget() takes ownership of it below.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setSpacing(8);
  column->addWidget(dialogFieldLabel(theme, QStringLiteral("Format"), body));
  m_formatChoice = new QComboBox(body);
  m_formatChoice->setObjectName(QStringLiteral("screenplayExportFormat"));
  for (const auto& [label, value] : kFormats) m_formatChoice->addItem(QString::fromLatin1(label), QString::fromLatin1(value));
  // `activated` is emitted only for a choice made by the user. render() calls setCurrentIndex(),
  // and with currentIndexChanged that would lead back into setFormat().
  connect(m_formatChoice, &QComboBox::activated, this,
          [this](int index) { setFormat(index < 0 ? QStringLiteral("fdx") : m_formatChoice->itemData(index).toString()); });
  column->addWidget(m_formatChoice);
  m_preflight = line(body, true);
  m_titlePage = line(body);
  m_revision = line(body);
  m_checks = line(body, true);
  m_issues = line(body);
  m_warnings = line(body);
  for (QLabel* l : {m_preflight, m_titlePage, m_revision, m_checks, m_issues}) column->addWidget(l);
  column->addSpacing(6);
  column->addWidget(m_warnings);
  m_exportAnyway = new QPushButton(QStringLiteral("Export anyway"), body);
  m_exportAnyway->setProperty("buttonKind", QStringLiteral("text"));
  // Accepts the warnings of the current format only; setFormat() withdraws the consent.
  connect(m_exportAnyway, &QPushButton::clicked, this, [this] {
    m_override = true;
    render();
  });
  column->addWidget(m_exportAnyway, 0, Qt::AlignLeft);
  m_errorLine = line(body);
  m_errorLine->setStyleSheet(QStringLiteral("color: #B3261E;"));
  column->addWidget(m_errorLine);
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  auto* buttons = new QDialogButtonBox(this);
  m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  m_cancel->setProperty("buttonKind", QStringLiteral("text"));
  m_primary = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
  m_primary->setObjectName(QStringLiteral("screenplayExportPrimary"));
  // Accepting must not close the dialog by itself: Export only starts the work, and _export()
  // calls accept() once saving has finished.
  disconnect(buttons, nullptr, this, nullptr);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_primary, &QPushButton::clicked, this, &ScreenplayExportDialog::startExport);
  outer->addWidget(buttons);
  render();
}

// Ignored during an export. Otherwise it clears the consent to warnings and the last error, since
// both belonged to the previous format. An empty format means "fdx".
void ScreenplayExportDialog::setFormat(const QString& format) {
  if (m_exporting) return;
  m_format = format.isEmpty() ? QStringLiteral("fdx") : format;
  m_override = false;
  m_error.reset();
  render();
}

// Paginates and validates the script afresh on each call. The constructor calls it last, because
// it touches nearly every widget.
void ScreenplayExportDialog::render() {
  const ScriptDocument script = screenplayExportScript(m_document);
  const int pages = int(ScreenplayPaginator::paginate(script).size());
  m_preflight->setText(QStringLiteral("Preflight · %1 · Estimated length: %2 %3")
                           .arg(m_format.toUpper())
                           .arg(pages)
                           .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
  const ScreenplayTitlePageData titlePage = ScreenplayTitlePageData::fromJson(m_document.titlePageJson);
  // Judged by what ScreenplayTitlePageData writes back, not by whether titlePageJson holds any
  // text.
  m_titlePage->setText(titlePage.toJson().empty() ? QStringLiteral("Title page not configured")
                                                  : QStringLiteral("Title page configured"));
  // A label made only of spaces is trimmed to nothing, and the line is hidden.
  const QString revision = titlePage.revisionLabel.value_or(QString()).trimmed();
  m_revision->setText(QStringLiteral("Revision: ") + revision);
  m_revision->setVisible(!revision.isEmpty());
  const std::vector<ScriptValidationIssue> issues = validateScriptDocument(script);
  // These checks only inform the author. Unlike the FDX warnings below, they do not hold back the
  // Export button.
  if (issues.empty()) {
    m_checks->setText(QStringLiteral("Script checks passed"));
    m_checks->setStyleSheet(QStringLiteral("font-weight: 600; color: #388E3C;"));
  } else {
    m_checks->setText(countOf(int(issues.size()), QStringLiteral("script check")) + QStringLiteral(" to review"));
    m_checks->setStyleSheet(QStringLiteral("font-weight: 600; color: #EF6C00;"));
  }
  QStringList messages;
  for (const ScriptValidationIssue& issue : issues) messages << issue.message;
  m_issues->setText(messages.join(u'\n'));
  m_issues->setVisible(!messages.isEmpty());

  QStringList warnings;
  // Encodes the script just to collect its warnings and discards the output; the exported FDX
  // comes from the exporter. Other formats leave the list empty.
  if (m_format == u"fdx")
    for (const FdxExportWarning& w : FdxCodec::encodeWithWarnings(script, m_document.title).warnings) warnings << w.message;
  m_warnings->setText(warnings.join(u'\n'));
  m_warnings->setVisible(!warnings.isEmpty());
  m_exportAnyway->setVisible(!warnings.isEmpty());

  m_errorLine->setText(m_error ? QStringLiteral("Export failed: ") + *m_error : QString());
  m_errorLine->setVisible(m_error.has_value());
  m_formatChoice->setEnabled(!m_exporting);
  // Brings the box in line when m_format was set from code. An index that already matches is left
  // alone.
  for (int i = 0; i < m_formatChoice->count(); ++i)
    if (m_formatChoice->itemData(i).toString() == m_format && m_formatChoice->currentIndex() != i) m_formatChoice->setCurrentIndex(i);
  m_cancel->setEnabled(!m_exporting);
  // The warnings need no second look here: an error can only follow an export that had already
  // passed the check below, and changing the format clears it.
  if (m_error) {
    m_primary->setText(QStringLiteral("Try again"));
    m_primary->setEnabled(!m_exporting);
  } else {
    m_primary->setText(m_exporting ? QStringLiteral("Exporting…") : QStringLiteral("Export"));
    // FDX with two warnings stays disabled until "Export anyway" sets m_override; Fountain has no
    // warnings and is enabled at once.
    m_primary->setEnabled(!m_exporting && (warnings.isEmpty() || m_override));
  }
}

// Testing the button applies render()'s rule to calls that do not come from a click. The controls
// are locked before _export() starts, because that runs on this thread until its first wait.
void ScreenplayExportDialog::startExport() {
  if (m_exporting || !m_primary->isEnabled()) return;
  m_exporting = true;
  m_error.reset();
  render();
  _export(this);
}

// Copies the format, script and title up front, since the dialog may be gone after a wait.
// Failures from encoding, from the exporter and from the save callback all end in the one catch
// block.
QCoro::Task<void> ScreenplayExportDialog::_export(QPointer<ScreenplayExportDialog> self) {
  const QString format = self->m_format;
  const ScriptDocument script = screenplayExportScript(self->m_document);
  const QString title = self->m_document.title;
  try {
    QString payload;
    if (format == u"fountain") {
      payload = FountainCodec::encode(script, title, ScreenplayTitlePageData::fromJson(self->m_document.titlePageJson));
    } else if (format == u"markdown") {
      payload = MarkdownScreenplayCodec::encode(script);
    } else if (format == u"docx") {
      // The save callback takes text, so the binary file travels as base64, 4 characters for every
      // 3 bytes: 30,000 bytes become 40,000 characters. The receiver has to decode this format.
      payload = QString::fromLatin1(DocxScreenplayCodec::encode(script, title).toBase64());
    } else {
      // Takes every format not named above, which from the list means "fdx" and "pdf".
      QCoro::Task<QString> exporting = self->m_exporter->exportScript(self->m_document.id, format);
      payload = co_await std::move(exporting);
    }
    // The dialog may have been destroyed during the exporter's wait, and the save callback is one
    // of its members.
    if (!self) co_return;
    QCoro::Task<void> saving = self->m_onSaveExport(payload, format);
    co_await std::move(saving);
    // A dialog closed while saving was under way already has its result, so it is not accepted
    // again.
    if (self && self->isVisible()) self->accept();
  } catch (...) {
    if (self && self->isVisible()) self->m_error = describeException(std::current_exception());
  }
  if (!self) co_return;
  // Also runs after success, when accept() has hidden the dialog; only one that is still visible
  // is drawn again.
  self->m_exporting = false;
  if (self->isVisible()) self->render();
}

// open() returns at once, so the wait is on finished(), which both accepting and cancelling emit.
// The dialog deletes itself on closing, hence the QPointer.
QCoro::Task<void> ScreenplayExportDialog::show(QWidget* anchor, Theme theme, std::shared_ptr<ScreenplayExporter> exporter,
                                               ScreenplayDocument document, SaveExport onSaveExport) {
  if (!anchor) co_return;
  QPointer<ScreenplayExportDialog> dialog =
      new ScreenplayExportDialog(theme, std::move(exporter), std::move(document), std::move(onSaveExport), anchor->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  co_await qCoro(dialog.data(), &QDialog::finished);
}

// Reads the client and the theme from `ref` before the dialog opens and passes them on; `ref`
// itself is not kept.
QCoro::Task<void> openScreenplayExport(QWidget* anchor, state::SharedRef ref, ScreenplayDocument document,
                                       ScreenplayExportDialog::SaveExport saveExport) {
  auto exporter = std::make_shared<EndpointScreenplayExporter>(ref->read(serverClientProvider));
  return ScreenplayExportDialog::show(anchor, themeOf(ref), std::move(exporter), std::move(document), std::move(saveExport));
}

}  // namespace qv
