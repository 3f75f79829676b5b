/*
 * Connects the progress views to a document's stored snapshot. Two host widgets each watch
 * creativeProgressProvider for one target and build the real view when a value arrives; edited
 * targets go back through targetsSaver to CreativeProgressActions. The goals host keeps its panel
 * and feeds it new snapshots, while the card host replaces its card. The factories turn a document
 * kind into a type first and return a plain widget or a note when the kind is unknown.
 */
#include "studio/creative_progress/creative_goals_panel.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "platform/state/ref.h"
#include "studio/creative_progress/creative_progress_views.h"
#include "studio/providers/creative_progress_provider.h"
#include "studio/providers/theme_provider.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

namespace {

// Decides whether the card host may keep its card. A change in a field that is not compared here
// does not rebuild the card, so a field newly shown on it has to be added.
bool sameSnapshot(const CreativeProgressSnapshot& a, const CreativeProgressSnapshot& b) {
  return a.documentType == b.documentType && a.documentId == b.documentId && a.wordCount == b.wordCount &&
         a.wordTarget == b.wordTarget && a.unitCount == b.unitCount && a.unitTarget == b.unitTarget && a.unitKind == b.unitKind;
}

// The parameters are taken by value so that they live in the coroutine's frame; the shared ref
// stays alive until the update has finished.
QCoro::Task<void> saveTargets(state::SharedRef ref, CreativeProgressTarget target, CreativeTargetValues values) {
  co_await CreativeProgressActions::updateTargets(ref, target, values.wordTarget, values.unitTarget, values.unitKind);
}

// The callback holds the ref weakly, so a view that stores it does not keep the ref alive. The
// returned lambda is no coroutine itself: it copies what it captured into saveTargets, so the
// callback may be destroyed while the save is still running.
CreativeTargetsChanged targetsSaver(const std::shared_ptr<state::Ref>& ref, CreativeProgressTarget target) {
  std::weak_ptr<state::Ref> weak = ref;
  return [weak, target](CreativeTargetValues values) -> QCoro::Task<void> {
    const auto live = weak.lock();
    // With the ref gone there is nowhere to save, and the caller gets a task that ends without an
    // error.
    if (!live) return []() -> QCoro::Task<void> { co_return; }();
    return saveTargets(live, target, values);
  };
}

// Watches the document's snapshot and shows the panel once there is one.
class CreativeGoalsPanelHost : public QWidget {
 public:
  CreativeGoalsPanelHost(state::Ref& ref, CreativeProgressTarget target, QString label, QWidget* parent)
      : QWidget(parent), m_ref(ref.shared_from_this()), m_target(target), m_label(std::move(label)) {
    setObjectName(QStringLiteral("creativeGoalsHost"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_note = new QLabel(QStringLiteral("Loading goals…"), this);
    m_note->setObjectName(QStringLiteral("creativeGoalsNote"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_column->addWidget(m_note);
    // render() uses both the note and the watcher, so they have to exist before its first call.
    m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
    render();
  }

 private:
  void render() {
    const auto& snapshot = m_watcher->watch(creativeProgressProvider(m_target));
    if (!snapshot.value) {
      m_note->setText(snapshot.hasError() ? userFailureText(QStringLiteral("Could not load goals: "), snapshot.error)
                                          : QStringLiteral("Loading goals…"));
      m_note->show();
      return;
    }
    m_note->hide();
    // The panel is built once and then only updated, which keeps its own watcher of the daily
    // goal.
    if (m_panel) {
      m_panel->setSnapshot(*snapshot.value);
      return;
    }
    m_panel = new CreativeGoalsPanel(*m_ref, *snapshot.value, m_label, targetsSaver(m_ref, m_target), this);
    m_column->addWidget(m_panel);
  }

  std::shared_ptr<state::Ref> m_ref;
  CreativeProgressTarget m_target;
  QString m_label;
  QVBoxLayout* m_column;
  QLabel* m_note;
  CreativeGoalsPanel* m_panel = nullptr;
  state::ProviderWatcher* m_watcher;
};

// Stays hidden until the first snapshot and then holds one card, built again whenever the compared
// fields change.
class CreativeProgressCardHost : public QWidget {
 public:
  CreativeProgressCardHost(state::Ref& ref, CreativeProgressTarget target, QWidget* parent)
      : QWidget(parent), m_ref(ref.shared_from_this()), m_target(target) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    hide();
    m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
    render();
  }

 private:
  void render() {
    const auto& snapshot = m_watcher->watch(creativeProgressProvider(m_target));
    if (!snapshot.value) return;  // a reload keeps the card it shows
    // Without this test a reload with equal numbers would delete the card, which is also the
    // anchor of an edit in progress.
    if (m_shown && sameSnapshot(*m_shown, *snapshot.value)) return;
    m_shown = *snapshot.value;
    delete m_card;
    m_card = new CreativeProgressCard(themeOf(m_ref), *snapshot.value, targetsSaver(m_ref, m_target), this);
    m_column->addWidget(m_card);
    show();
  }

  std::shared_ptr<state::Ref> m_ref;
  CreativeProgressTarget m_target;
  QVBoxLayout* m_column;
  QWidget* m_card = nullptr;
  std::optional<CreativeProgressSnapshot> m_shown;
  state::ProviderWatcher* m_watcher;
};

}  // namespace

QWidget* makeCreativeProgressCardHost(state::Ref& ref, const QString& documentKind, const Uuid& documentId,
                                      const QString& objectName, QWidget* parent) {
  const std::optional<CreativeDocumentType> type = creativeDocumentTypeNamed(documentKind);
  QWidget* host = type ? static_cast<QWidget*>(new CreativeProgressCardHost(ref, CreativeProgressTarget{*type, documentId}, parent))
                       : new QWidget(parent);
  host->setObjectName(objectName);
  // Only the plain widget is hidden here: the card host hides itself and may already have shown
  // its card in its constructor.
  if (!type) host->hide();
  return host;
}

// The provider's value is a function, not a widget, so one value serves any number of documents
// and parents.
const state::Provider<CreativeGoalsPanelBuilder> creativeGoalsPanelProvider(
    [](state::Ref&) -> CreativeGoalsPanelBuilder {
      return [](state::Ref& ref, const CreativeGoalsPanelInputs& inputs, QWidget* parent) -> QWidget* {
        const std::optional<CreativeDocumentType> type = creativeDocumentTypeNamed(inputs.documentKind);
        if (!type) {
          auto* note = new QLabel(QStringLiteral("Goals are not available for this document."), parent);
          note->setObjectName(QStringLiteral("creativeGoalsNote"));
          note->setAlignment(Qt::AlignCenter);
          return note;
        }
        auto* host = new CreativeGoalsPanelHost(ref, CreativeProgressTarget{*type, inputs.documentId}, inputs.documentLabel, parent);
        if (!inputs.identityKey.isEmpty()) host->setProperty("identityKey", inputs.identityKey);
        return host;
      };
    },
    {.name = QStringLiteral("creativeGoalsPanelProvider")});

QWidget* makeCreativeGoalsPanel(state::Ref& ref, const CreativeGoalsPanelInputs& inputs, QWidget* parent) {
  return ref.read(creativeGoalsPanelProvider)(ref, inputs, parent);
}

}  // namespace qv
