#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/screenplay_document.h"
#endif

#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/import_export/fdx_import_review_state.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace qv {

class BusyRing;

// Shows what a Final Draft file will become before the server imports it: the number of script blocks
// and each paragraph whose style has no element kind, which the author maps before confirming. The
// dialog sends the file untouched together with the choices; it saves nothing itself.
class FdxImportDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  // Imports the file on the server with the author's choices (block id -> element kind name).
  using OnImport = std::function<QCoro::Task<ScreenplayDocument>(QString xml, std::map<QString, QString> resolutions)>;

  FdxImportDialog(const Theme& theme, OnImport onImport, QString xml, QWidget* parent = nullptr);

  // Opens the dialog over `anchor`'s window; a tap outside does not close it. Completes with the imported
  // screenplay, or nothing when the author cancels.
  static QCoro::Task<std::optional<ScreenplayDocument>> show(Theme theme, QWidget* anchor, OnImport onImport,
                                                             QString xml);

  const FdxImportReviewState& state() const { return m_state; }
  QPushButton* importButton() const { return m_import; }
  QPushButton* cancelButton() const { return m_cancel; }
  // The imported screenplay once the import succeeded.
  const std::optional<ScreenplayDocument>& imported() const { return *m_imported; }

  void fitTo(const QSize& window) override;

 private:
  struct Actions {
    QPushButton* cancel;
    QPushButton* import;
  };
  static Actions makeActions();
  FdxImportDialog(const Theme& theme, OnImport onImport, QString xml, Actions actions, QWidget* parent);
  void choose(std::size_t row, int index);
  void startImport();
  static QCoro::Task<void> _import(QPointer<FdxImportDialog> self, QCoro::Task<ScreenplayDocument> running,
                                   std::shared_ptr<std::optional<ScreenplayDocument>> slot);
  void render();

  OnImport m_onImport;
  QString m_xml;
  FdxImportReviewState m_state;
  std::shared_ptr<std::optional<ScreenplayDocument>> m_imported;
  std::vector<QComboBox*> m_choices;
  QLabel* m_importError = nullptr;
  QPushButton* m_cancel;
  QPushButton* m_import;
  BusyRing* m_importRing;
};

}  // namespace qv
