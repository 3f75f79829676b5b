#pragma once

// "VISUAL REFERENCES": the picture-book studio's panel of the project's character sheets and style
// bibles, one of the two lists at a time behind a two-segment switch. Each list starts with its add
// card, shows one card per record with edit and delete, and a hint when it is empty; a list that has
// loaded stays on screen while it reloads.

#include "platform/core/uuid.h"
#include "platform/state/shared_ref.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {

class BusyRing;
namespace state {
class ProviderWatcher;
}

// A card holding a plus icon and the label, both in the primary colour; a click or Enter runs the action.
QWidget* makeAddTile(state::SharedRef ref, const QString& label, std::function<void()> action, QWidget* parent);

// What the two lists share: the first-load ring, the error text, and the scrolling list of the add
// card, the record cards and, for an empty list, the hint.
class ReferenceListTab : public QWidget {
 public:
  ~ReferenceListTab() override;
  BusyRing* ring() const { return m_ring; }
  QLabel* errorLabel() const { return m_error; }
  // The record cards in list order.
  std::vector<QWidget*> cards() const { return m_cards; }
  QWidget* addTile() const { return m_addTile; }
  QLabel* placeholder() const { return m_placeholder; }
  static QToolButton* cardButton(QWidget* card, const QString& tooltip);
  // The card's title and subtitle lines.
  static QStringList cardLines(QWidget* card);

 protected:
  ReferenceListTab(state::SharedRef ref, Uuid projectId, QString addLabel, QString placeholder, QWidget* parent);
  virtual void render() = 0;
  void showRing();
  void showError(const QString& text);
  // `lines`: title first; `edit` and `remove` the tooltips of the card's two buttons.
  struct Card {
    QStringList lines;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
  };
  void showList(const std::vector<Card>& cards, const QString& editTip, const QString& deleteTip);
  virtual void add() = 0;

  state::SharedRef m_ref;
  Uuid m_projectId;
  std::unique_ptr<state::ProviderWatcher> m_watcher;

 private:
  QString m_placeholderText;
  QStackedWidget* m_stack;
  BusyRing* m_ring;
  QLabel* m_error;
  QWidget* m_list;
  QVBoxLayout* m_listColumn;
  QWidget* m_addTile;
  QLabel* m_placeholder = nullptr;
  std::vector<QWidget*> m_cards;
};

class CharacterSheetsTab : public ReferenceListTab {
 public:
  CharacterSheetsTab(state::SharedRef ref, Uuid projectId, QWidget* parent = nullptr);

 protected:
  void render() override;
  void add() override;
};

class StyleBiblesTab : public ReferenceListTab {
 public:
  StyleBiblesTab(state::SharedRef ref, Uuid projectId, QWidget* parent = nullptr);

 protected:
  void render() override;
  void add() override;
};

class VisualReferencesPanel : public QWidget {
  Q_OBJECT
 public:
  VisualReferencesPanel(state::SharedRef ref, Uuid projectId, QWidget* parent = nullptr);

  // 0 "Character sheets", 1 "Style bibles".
  void choose(int segment);
  int segment() const { return m_segment; }
  QToolButton* segmentButton(int segment) const { return segment == 0 ? m_sheetsButton : m_biblesButton; }
  ReferenceListTab* currentTab() const;

 private:
  state::SharedRef m_ref;
  Uuid m_projectId;
  int m_segment = 0;
  QToolButton* m_sheetsButton;
  QToolButton* m_biblesButton;
  QStackedWidget* m_tabs;
  QPointer<ReferenceListTab> m_sheets;
  QPointer<ReferenceListTab> m_bibles;
};

}  // namespace qv
