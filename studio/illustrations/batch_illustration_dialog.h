#pragma once

// "Generate all page illustrations": one card per page of the book with its own scene description,
// references shared by every page, "Generate all" for the pages still waiting (one request at a
// time, in book order), and per page approve, regenerate and reject. "Done" gives the approved
// assets by page, in the order they were approved. A failure stays on its page and the run goes on;
// results that arrive after the dialog closed are dropped and start nothing more.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/illustrations/batch_illustration_page.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;

namespace qv {

class CallGroup;
class IllustrationImages;
class PageRow;
class ReferenceChipRow;
namespace state {
class ProviderWatcher;
}

// Shown above the pages: every character sheet and style bible in one row of chips, then the first
// kMaxReferenceImages approved illustrations with their thumbnails.
class SharedReferencesSelector : public QWidget {
 public:
  static constexpr std::size_t kMaxReferenceImages = 12;

  struct Selection {
    std::vector<Uuid>* sheets;
    std::vector<Uuid>* bibles;
    std::vector<Uuid>* references;
  };
  SharedReferencesSelector(state::ProviderWatcher& watcher, Uuid projectId,
                           std::vector<IllustrationAsset> referenceAssets, Selection selection,
                           IllustrationImages* images, std::function<void()> onToggled, QWidget* parent = nullptr);
  void render();

  ReferenceChipRow* guideChips() const { return m_guides; }
  ReferenceChipRow* imageChips() const { return m_images; }

 private:
  state::ProviderWatcher& m_watcher;
  Uuid m_projectId;
  std::vector<IllustrationAsset> m_referenceAssets;
  Selection m_selection;
  std::function<void()> m_onToggled;
  ReferenceChipRow* m_guides;
  ReferenceChipRow* m_images;
};

using BatchIllustrationResult = std::vector<std::pair<Uuid, IllustrationAsset>>;

class BatchIllustrationDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  BatchIllustrationDialog(state::SharedRef ref, Uuid projectId, std::vector<BatchIllustrationPage> pages,
                          std::vector<IllustrationAsset> referenceAssets, IllustrationImages* images,
                          QWidget* parent = nullptr);
  ~BatchIllustrationDialog() override;

  // Opens over `anchor`'s window; the approvals by page in approval order after "Done", or none when
  // the dialog was dismissed.
  static QCoro::Task<std::optional<BatchIllustrationResult>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                                  std::vector<BatchIllustrationPage> pages,
                                                                  std::vector<IllustrationAsset> referenceAssets,
                                                                  IllustrationImages* images);

  QCoro::Task<void> _generateAll();
  QCoro::Task<void> _generatePage(BatchIllustrationPage page);
  QCoro::Task<void> _approve(BatchIllustrationPage page);
  QCoro::Task<void> _reject(BatchIllustrationPage page);
  void _close();

  // The pages with no candidate, no approval and no rejection, in book order.
  std::vector<BatchIllustrationPage> _pendingPages() const;
  bool canGenerateAll() const;
  bool running() const { return m_running; }
  // Why the server cannot make pictures, asked when the dialog opens; none while it can or has not said.
  const std::optional<QString>& unavailable() const { return m_unavailable; }
  QLabel* unavailableNote() const { return m_unavailableNote; }
  const std::optional<double>& estimatedCost() const { return m_cost; }
  const std::optional<BatchIllustrationResult>& result() const { return m_result; }
  std::optional<IllustrationAsset> candidateOf(const Uuid& pageId) const;
  bool rejected(const Uuid& pageId) const { return m_rejected.contains(pageId.toString()); }

  PageRow* row(const Uuid& pageId) const;
  QLabel* costLabel() const { return m_costLabel; }
  QLabel* errorLabel() const { return m_errorLabel; }
  SharedReferencesSelector* selector() const { return m_selector; }
  QPushButton* generateAllButton() const { return m_generateAll; }
  QPushButton* doneButton() const { return m_done; }

 private:
  static QCoro::Task<void> generateAllRun(QPointer<BatchIllustrationDialog> self, state::SharedRef ref);
  static QCoro::Task<void> generatePageRun(QPointer<BatchIllustrationDialog> self, state::SharedRef ref,
                                           BatchIllustrationPage page);
  static QCoro::Task<void> approveRun(QPointer<BatchIllustrationDialog> self, state::SharedRef ref,
                                      BatchIllustrationPage page);
  static QCoro::Task<void> rejectRun(QPointer<BatchIllustrationDialog> self, state::SharedRef ref,
                                     BatchIllustrationPage page);
  static QCoro::Task<void> checkAvailable(QPointer<BatchIllustrationDialog> self, state::SharedRef ref);
  static bool open(const QPointer<BatchIllustrationDialog>& self) { return self && !self->isFinished(); }
  // The page's candidate, its error cleared, before it is approved or rejected; none without one.
  static std::optional<IllustrationAsset> takeCandidate(const QPointer<BatchIllustrationDialog>& self,
                                                        const QString& key);
  // Awaits the call about the page's candidate; while the dialog is open its answer goes to `apply`
  // (a plain function: a closure kept in a coroutine frame is not copied safely by every compiler
  // this builds with), and a failure becomes the page's error.
  template <class T, class Apply>
  static QCoro::Task<void> settlePage(QPointer<BatchIllustrationDialog> self, QString key, Uuid candidate,
                                      QCoro::Task<T> call, Apply* apply);
  // Drops the page's candidate when it is still `candidate` (a newer one stays).
  void dropCandidate(const QString& key, const Uuid& candidate);
  bool pending(const QString& key) const;
  void render();

  state::SharedRef m_ref;
  // The dialog's picture calls: dropped with it, so a closed dialog leaves no model working for it.
  std::unique_ptr<CallGroup> m_calls;
  Uuid m_projectId;
  std::vector<BatchIllustrationPage> m_pages;
  // By page id text.
  std::map<QString, QString> m_descriptions;
  std::map<QString, IllustrationAsset> m_candidates;
  BatchIllustrationResult m_approved;
  std::set<QString> m_generating;
  std::set<QString> m_rejected;
  std::map<QString, QString> m_errors;
  std::optional<QString> m_unavailable;
  QLabel* m_unavailableNote = nullptr;
  std::vector<Uuid> m_sheetIds, m_bibleIds, m_referenceIds;
  bool m_running = false;
  std::optional<QString> m_error;
  std::optional<double> m_cost;
  std::optional<BatchIllustrationResult> m_result;

  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QLabel* m_costLabel = nullptr;
  QLabel* m_errorLabel = nullptr;
  SharedReferencesSelector* m_selector = nullptr;
  std::vector<PageRow*> m_rows;
  QPushButton* m_done = nullptr;
  QPushButton* m_generateAll = nullptr;
};

}  // namespace qv
