#pragma once

// "Export screenplay": the format, a preflight (estimated length, title page, revision, script checks
// and, for Final Draft, what the file cannot carry), then the payload handed to the workspace's save
// routine. Fountain, Markdown and Word files are made here; Final Draft and PDF by the server.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/screenplay_document.h"
#endif

#include "export/screenplay/script_document.h"
#include "platform/state/shared_ref.h"
#include "studio/theme/theme.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {

class Client;

// Performs the exports the server makes ("fdx", "pdf"): the payload text.
class ScreenplayExporter {
 public:
  virtual ~ScreenplayExporter() = default;
  virtual QCoro::Task<QString> exportScript(Uuid documentId, QString format) = 0;
};

class EndpointScreenplayExporter final : public ScreenplayExporter {
 public:
  explicit EndpointScreenplayExporter(Client* client) : m_client(client) {}
  QCoro::Task<QString> exportScript(Uuid documentId, QString format) override;

 private:
  Client* m_client;
};

// The script the preflight and the codecs read: the stored blocks in list order with empty metadata; a
// block whose element type names no known type is read as action.
ScriptDocument screenplayExportScript(const ScreenplayDocument& document);

class ScreenplayExportDialog : public QDialog {
  Q_OBJECT
 public:
  // Saves the payload (text, or Base64 for "docx" and "pdf") with the format as its extension.
  using SaveExport = std::function<QCoro::Task<void>(QString payload, QString format)>;

  ScreenplayExportDialog(const Theme& theme, std::shared_ptr<ScreenplayExporter> exporter, ScreenplayDocument document,
                         SaveExport onSaveExport, QWidget* parent = nullptr);

  // Opens the dialog over `anchor`'s window and completes when it closes.
  static QCoro::Task<void> show(QWidget* anchor, Theme theme, std::shared_ptr<ScreenplayExporter> exporter,
                                ScreenplayDocument document, SaveExport onSaveExport);

  const QString& format() const { return m_format; }
  void setFormat(const QString& format);
  bool exporting() const { return m_exporting; }
  const std::optional<QString>& error() const { return m_error; }

  QComboBox* formatChoice() const { return m_formatChoice; }
  QLabel* preflightLine() const { return m_preflight; }
  QLabel* titlePageLine() const { return m_titlePage; }
  QLabel* revisionLine() const { return m_revision; }
  QLabel* checksLine() const { return m_checks; }
  QLabel* issuesText() const { return m_issues; }
  QLabel* warningsText() const { return m_warnings; }
  QPushButton* exportAnywayButton() const { return m_exportAnyway; }
  QLabel* errorLine() const { return m_errorLine; }
  QPushButton* primaryButton() const { return m_primary; }
  QPushButton* cancelButton() const { return m_cancel; }

  void startExport();

 private:
  void render();
  static QCoro::Task<void> _export(QPointer<ScreenplayExportDialog> self);

  std::shared_ptr<ScreenplayExporter> m_exporter;
  ScreenplayDocument m_document;
  SaveExport m_onSaveExport;
  QString m_format = QStringLiteral("fdx");
  bool m_override = false;
  bool m_exporting = false;
  std::optional<QString> m_error;

  QComboBox* m_formatChoice;
  QLabel* m_preflight;
  QLabel* m_titlePage;
  QLabel* m_revision;
  QLabel* m_checks;
  QLabel* m_issues;
  QLabel* m_warnings;
  QPushButton* m_exportAnyway;
  QLabel* m_errorLine;
  QPushButton* m_cancel;
  QPushButton* m_primary;
};

// The dialog for the screenplay workspace's export entry, with the server's exporter.
QCoro::Task<void> openScreenplayExport(QWidget* anchor, state::SharedRef ref, ScreenplayDocument document,
                                       ScreenplayExportDialog::SaveExport saveExport);

}  // namespace qv
