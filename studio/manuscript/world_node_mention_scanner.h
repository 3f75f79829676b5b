#pragma once

// The world-node side of one manuscript editor: after a pause in typing it marks every mention of the
// project's world nodes in a scene and reports them to the server; it follows the link visibility
// setting and the Control key, and shows the hover card of the mention under the pointer.

#include "platform/core/uuid.h"
#include "studio/manuscript/world_node_hover_card.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class DocumentEditorState;
class RichTextEditor;
class TimerHandle;
class WorldNodeSources;
struct WorldNode;
struct WorldNodeMentionMatch;
namespace state {
class Ref;
}

class WorldNodeMentionScanner : public QObject {
  Q_OBJECT

 public:
  // The scanner of an editor, made on first use as the editor state's child.
  static WorldNodeMentionScanner& of(DocumentEditorState& state);
  ~WorldNodeMentionScanner() override;

  // Cancels the scene's pending scan and, unless links are off, starts a new 800 ms wait.
  void scheduleScan(const Uuid& sceneId);
  bool hasPendingScan(const Uuid& sceneId) const;
  // Marks the scene's mentions now, in one go, and reports them.
  void applyAnnotations(const Uuid& sceneId);
  // Marks the scene's mentions a few paragraphs at a time, each step a zero timer of its own that
  // holds the window for about `stepBudget` plus what one change of the text costs (in a long text,
  // more than the rest), and reports them at the end (`scanFinished`). A change of
  // the text between steps starts the pass again on the new text. What it marks and reports is what
  // `applyAnnotations` would. A long text still being laid out is marked once its layout is done:
  // marking is a change, and a change would lay the rest out at once.
  void startScan(const Uuid& sceneId);
  bool isScanning(const Uuid& sceneId) const;
  void setStepBudget(std::chrono::microseconds budget) { m_stepBudget = budget; }

  // A report of some scene is on its way to the server.
  bool isReporting() const;

  bool linksVisible() const;
  bool controlPressed() const { return m_controlPressed; }

  // Pointer hooks on a scene's editor (idempotent).
  void attachEditor(const Uuid& sceneId);
  void handleHover(const Uuid& sceneId, QPoint globalPosition);
  void showCard(const QString& value, QRect globalAnchor, QWidget* overlay);
  void hideCard();
  void scheduleCardHide();
  WorldNodeHoverCard* hoverCard() const { return m_card.data(); }
  QString hoverCardValue() const { return m_cardValue; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // A pass `startScan` began has marked the whole scene and sent its report.
  void scanFinished(const qv::Uuid& sceneId);

 private:
  explicit WorldNodeMentionScanner(DocumentEditorState& state);
  struct Report;
  struct SceneReports;
  struct Pass;
  struct Candidates;
  std::optional<Candidates> _candidates(const Uuid& sceneId) const;
  void _step(const Uuid& sceneId, std::uint64_t passNumber);
  std::optional<Uuid> _projectId() const;
  std::vector<WorldNode> _resolve(const QStringList& ids) const;
  void _syncMentions(const Uuid& sceneId, const Uuid& projectId, const std::vector<WorldNodeMentionMatch>& matches);
  void _send(const Uuid& sceneId, std::shared_ptr<Report> report);
  void _reportEnded(const Uuid& sceneId);
  void _onVisibilityChanged();
  void _onWorldChanged();
  void _restyle();
  void _openNode(const Uuid& id);

  DocumentEditorState& m_state;
  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<WorldNodeSources> m_sources;
  std::map<Uuid, std::unique_ptr<TimerHandle>> m_scans;
  bool m_annotating = false;
  std::map<Uuid, QStringList> m_syncedMentionIds;
  std::map<Uuid, std::shared_ptr<SceneReports>> m_reports;
  std::map<Uuid, std::unique_ptr<Pass>> m_passes;
  std::uint64_t m_passNumber = 0;
  std::chrono::microseconds m_stepBudget{6000};
  bool m_controlPressed = false;
  std::map<QObject*, Uuid> m_viewports;
  QPointer<WorldNodeHoverCard> m_card;
  QString m_cardValue;
  std::unique_ptr<HoverDismissalController> m_dismissal;
};

}  // namespace qv
