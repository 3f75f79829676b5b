#pragma once

// The world building tool: the world nodes the server finds mentioned in the scene, as cards, one
// of them highlighted when the editor asks the rail to show it.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/world_node.h"
#endif
#include "platform/core/uuid.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace qv {

class Clock;
class LookTransition;
struct Theme;
class TimerHandle;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The text a card shows for a node's notes: rich-text Delta JSON read as its plain text, anything
// else (and JSON that is not a list of operations) as stored.
QString worldNodeNotesText(const QString& notes);
// "Label: value" pairs of the template's fields that have a value, in the template's order.
QList<QPair<QString, QString>> worldNodeFieldLines(const WorldNode& node);

// A card of the list, in the theme `ref` serves. With a clock, a change between the plain and the
// highlighted look takes 250 ms.
class WorldNodeCard : public QFrame {
 public:
  WorldNodeCard(std::shared_ptr<state::Ref> ref, const WorldNode& node, bool highlighted, QWidget* parent = nullptr,
                Clock* clock = nullptr);
  ~WorldNodeCard() override;
  void setHighlighted(bool highlighted);
  bool highlighted() const { return m_highlighted; }
  // How far the look is from plain (0) to highlighted (1).
  double highlightShare() const;
  QString notesText() const;
  QStringList tagTexts() const;
  QStringList fieldLines() const;

 private:
  std::shared_ptr<state::Ref> m_ref;
  bool m_highlighted = false;
  std::unique_ptr<LookTransition> m_look;
};

class WorldNodesPanel : public QWidget {
 public:
  WorldNodesPanel(state::Ref& ref, std::optional<Uuid> sceneId, std::optional<Uuid> focusWorldNodeId,
                  QWidget* parent = nullptr);
  ~WorldNodesPanel() override;
  void setInputs(std::optional<Uuid> sceneId, std::optional<Uuid> focusWorldNodeId);

  QString message() const;
  WorldNodeCard* cardFor(const Uuid& nodeId) const;
  QStringList cardNames() const;
  QScrollArea* list() const { return m_scroll; }
  bool isScrolling() const { return m_scrollTimer != nullptr; }

 private:
  void render();
  void scrollToFocus();

  std::shared_ptr<state::Ref> m_ref;
  std::optional<Uuid> m_sceneId;
  std::optional<Uuid> m_focusWorldNodeId;
  state::ProviderWatcher* m_watcher = nullptr;
  QVBoxLayout* m_column;
  QWidget* m_message = nullptr;
  QScrollArea* m_scroll;
  QVBoxLayout* m_cards;
  std::map<Uuid, QPointer<WorldNodeCard>> m_cardKeys;
  std::unique_ptr<TimerHandle> m_scrollTimer;
};

}  // namespace qv
