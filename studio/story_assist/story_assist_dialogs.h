#pragma once

// Story Assist's two dialogs: the one the author pastes a script or manuscript into, and the
// full-window review of a proposal, where pages are selected and accepted or the source re-run.

#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/services/story_assist/layout_proposal.h"
#include "studio/services/story_assist/story_assist_provider.h"
#include "studio/services/story_assist/story_beat_parser.h"

#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

namespace state {
class Ref;
}

using StoryAssistAcceptAction = std::function<QCoro::Task<void>(std::vector<ProposalPage>)>;
using StoryAssistRerunAction = std::function<QCoro::Task<StoryAssistRerunResult>(QString)>;

// "Paste a comic script" or "Paste a manuscript": the text exactly as typed, or none for Cancel.
QCoro::Task<std::optional<QString>> showStoryAssistSourceDialog(QWidget* anchor, bool isComic);

// The review over `anchor`'s window: the pages accepted (after `onAccept` inserted them), or none
// when it was closed without accepting.
QCoro::Task<std::optional<std::vector<ProposalPage>>> showStoryAssistDialog(QWidget* anchor,
                                                                             std::shared_ptr<state::Ref> ref,
                                                                             StoryAssistAcceptAction onAccept,
                                                                             StoryAssistRerunAction onRerun,
                                                                             LayoutProposal proposal,
                                                                             StorySourceModel source);

class StoryAssistSourceDialog : public OverlayDialog {
  Q_OBJECT
 public:
  explicit StoryAssistSourceDialog(bool isComic, QWidget* parent = nullptr);
  QPlainTextEdit* field() const { return m_field; }
  void fitTo(const QSize& window) override;

 private:
  QWidget* m_card = nullptr;
  QPlainTextEdit* m_field = nullptr;
};

class StoryAssistReviewDialog : public OverlayDialog {
  Q_OBJECT
 public:
  StoryAssistReviewDialog(std::shared_ptr<state::Ref> ref, StoryAssistAcceptAction onAccept,
                          StoryAssistRerunAction onRerun, LayoutProposal proposal, StorySourceModel source,
                          QWidget* parent = nullptr);

  // "12 pages", "1 art placeholder", "2 warnings" (none without warnings).
  static QString pageCountText(int pages);
  static QString placeholderText(int count);
  static QString warningText(int count);
  // The label of one element row.
  static QString elementLabel(const ProposalElement& element);
  // "page 2 · panel 1" with only the present parts.
  static QString sourcePosition(const ProposalSourceRef& ref);

  const LayoutProposal& proposal() const { return m_proposal; }
  const StorySourceModel& source() const { return m_source; }
  const QSet<int>& selected() const { return m_selected; }
  bool isRerunning() const { return m_rerunning; }
  // The selected pages in proposal order.
  std::vector<ProposalPage> selectedPages() const;
  std::shared_ptr<std::vector<ProposalPage>> acceptedHolder() const { return m_accepted; }

  void setSelected(int pageNumber, bool on);
  void rejectAll();
  void acceptSelected();
  void acceptAll();
  void rerun();

  void fitTo(const QSize& window) override;

 private:
  static QCoro::Task<void> _commit(QPointer<StoryAssistReviewDialog> self, std::vector<ProposalPage> pages);
  static QCoro::Task<void> _rerun(QPointer<StoryAssistReviewDialog> self);
  void render();
  void renderBody();
  void showSource(const ProposalSourceRef& ref);

  std::shared_ptr<state::Ref> m_ref;
  StoryAssistAcceptAction m_onAccept;
  StoryAssistRerunAction m_onRerun;
  LayoutProposal m_proposal;
  StorySourceModel m_source;
  QSet<int> m_selected;
  bool m_rerunning = false;
  std::shared_ptr<std::vector<ProposalPage>> m_accepted = std::make_shared<std::vector<ProposalPage>>();

  QToolButton* m_rerunButton = nullptr;
  QWidget* m_summary = nullptr;
  QWidget* m_body = nullptr;
  QPushButton* m_rejectAll = nullptr;
  QPushButton* m_acceptSelected = nullptr;
  QPushButton* m_acceptAll = nullptr;
};

}  // namespace qv
