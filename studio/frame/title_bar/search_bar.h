#pragma once

#include <QWidget>

#include <memory>

class QLineEdit;
class QListWidget;
class QToolButton;
class QVariantAnimation;

namespace qv {

class SearchBarController;
struct SearchResult;
namespace state {
class Ref;
}

// The title bar's search: a magnifier that opens into a field, with the hits in a panel under it.
class SearchBar : public QWidget {
  Q_OBJECT
 public:
  explicit SearchBar(state::Ref& ref, QWidget* parent = nullptr);
  ~SearchBar() override;

  SearchBarController& controller() const { return *m_controller; }
  QLineEdit* field() const { return m_field; }
  // The hits' panel, once the first reply has been shown (none before).
  QListWidget* resultsPanel() const { return m_panel; }
  // The spinner that stands in for the magnifier while a search is pending.
  QWidget* busyMark() const { return m_busy; }
  void _open();
  void _collapse();
  void _onResultSelected(const SearchResult& hit);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  void renderPanel();
  void ensurePanel();

  std::shared_ptr<state::Ref> m_ref;
  std::unique_ptr<SearchBarController> m_controller;
  QToolButton* m_icon;
  QWidget* m_busyBox;
  QWidget* m_busy;
  QLineEdit* m_field;
  QListWidget* m_panel = nullptr;
  QVariantAnimation* m_expand;
};

}  // namespace qv
