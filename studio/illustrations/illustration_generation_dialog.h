#pragma once

// "Generate illustration": the author describes a scene, picks the aspect, how many candidates and
// optional references (character sheets, style bibles, approved illustrations), generates, then
// approves, varies or rejects the candidates. Approving one closes the dialog with that asset.
// Every server call goes through IllustrationGenerationActions; a failure becomes the error line,
// shown on the form and, while candidates are shown, above them. A result that arrives after the
// dialog closed is dropped.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace qv {

class CandidateGrid;
class CallGroup;
class IllustrationImages;
class ReferenceChipRow;
namespace state {
class ProviderWatcher;
}

class IllustrationGenerationDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  IllustrationGenerationDialog(state::SharedRef ref, Uuid projectId, std::vector<IllustrationAsset> referenceAssets,
                               QString initialAspectRatio, IllustrationImages* images, QWidget* parent = nullptr);
  ~IllustrationGenerationDialog() override;

  // Opens over `anchor`'s window; the approved asset, or none when closed otherwise.
  static QCoro::Task<std::optional<IllustrationAsset>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                            std::vector<IllustrationAsset> referenceAssets,
                                                            QString initialAspectRatio, IllustrationImages* images);

  QCoro::Task<void> _generate();
  QCoro::Task<void> _variant(IllustrationAsset asset);
  QCoro::Task<void> _approve(IllustrationAsset asset);
  QCoro::Task<void> _reject(IllustrationAsset asset);

  bool busy() const { return m_busy; }
  // Why the server cannot make pictures, asked when the dialog opens; none while it can or has not said.
  const std::optional<QString>& unavailable() const { return m_unavailable; }
  QLabel* unavailableNote() const { return m_unavailableNote; }
  const std::optional<QString>& error() const { return m_error; }
  const std::vector<IllustrationAsset>& candidates() const { return m_candidates; }
  const std::optional<IllustrationAsset>& result() const { return m_result; }
  QString aspectRatio() const { return m_aspectRatio; }
  int count() const { return m_count; }

  QPlainTextEdit* promptField() const { return m_prompt; }
  QComboBox* aspectBox() const { return m_aspect; }
  QComboBox* countBox() const { return m_countBox; }
  QLabel* costLabel() const { return m_costLabel; }
  QLabel* formErrorLabel() const { return m_formError; }
  QLabel* gridErrorLabel() const { return m_gridError; }
  CandidateGrid* grid() const { return m_grid; }
  QPushButton* generateButton() const { return m_generateButton; }
  QPushButton* closeActionButton() const { return m_closeButton; }
  // "Character sheets", "Style bibles" or "Reference images": the section's chips, or null while
  // the section is not shown.
  ReferenceChipRow* section(const QString& title) const;
  bool showsForm() const;

 private:
  static QCoro::Task<void> generateRun(QPointer<IllustrationGenerationDialog> self, state::SharedRef ref);
  static QCoro::Task<void> variantRun(QPointer<IllustrationGenerationDialog> self, state::SharedRef ref,
                                      IllustrationAsset asset);
  static QCoro::Task<void> approveRun(QPointer<IllustrationGenerationDialog> self, state::SharedRef ref,
                                      IllustrationAsset asset);
  static QCoro::Task<void> rejectRun(QPointer<IllustrationGenerationDialog> self, state::SharedRef ref,
                                     IllustrationAsset asset);
  static QCoro::Task<void> checkAvailable(QPointer<IllustrationGenerationDialog> self, state::SharedRef ref);
  static bool open(const QPointer<IllustrationGenerationDialog>& self) { return self && !self->isFinished(); }
  // Marks the dialog busy for one server call and clears the error; false when it is closed or busy.
  static bool begin(const QPointer<IllustrationGenerationDialog>& self);
  // Awaits the call about `subject`; while the dialog is open its answer goes to `apply` (a plain
  // function: a closure kept in a coroutine frame is not copied safely by every compiler this builds
  // with), a failure becomes the error line; then the dialog is no longer busy.
  template <class T, class Apply>
  static QCoro::Task<void> settle(QPointer<IllustrationGenerationDialog> self, Uuid subject, QCoro::Task<T> call,
                                  Apply* apply);
  void render();

  state::SharedRef m_ref;
  // The dialog's picture calls: dropped with it, so a closed dialog leaves no model working for it.
  std::unique_ptr<CallGroup> m_calls;
  Uuid m_projectId;
  std::vector<IllustrationAsset> m_referenceAssets;
  QString m_aspectRatio;
  int m_count = 1;
  bool m_busy = false;
  std::optional<QString> m_error;
  std::optional<QString> m_unavailable;
  std::vector<IllustrationAsset> m_candidates;
  std::optional<double> m_cost;
  std::vector<Uuid> m_sheetIds, m_bibleIds, m_referenceIds;
  std::optional<IllustrationAsset> m_result;

  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QLabel* m_costLabel = nullptr;
  QLabel* m_unavailableNote = nullptr;
  QLabel* m_gridError = nullptr;
  QStackedWidget* m_body = nullptr;
  QPlainTextEdit* m_prompt = nullptr;
  QLabel* m_formError = nullptr;
  QComboBox* m_aspect = nullptr;
  QComboBox* m_countBox = nullptr;
  struct Section {
    QString title;
    QWidget* box;
    ReferenceChipRow* chips;
  };
  std::vector<Section> m_sections;
  CandidateGrid* m_grid = nullptr;
  QPushButton* m_closeButton = nullptr;
  QPushButton* m_generateButton = nullptr;
};

}  // namespace qv
