#pragma once

#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

namespace state {
class Ref;
}  // namespace state

// The help button beside a section's title: opens the help dialog of its topic in the theme `ref` serves.
class HelpIconButton : public QToolButton {
  Q_OBJECT
 public:
  // `aiEnabled` reads the author's AI switch when the button is pressed.
  HelpIconButton(std::shared_ptr<state::Ref> ref, QString topicId, std::function<bool()> aiEnabled,
                 std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

  const QString& topicId() const { return m_topicId; }

 signals:
  // Raised before the dialog opens; tests and tours listen here.
  void helpRequested(const QString& topicId);

 private:
  std::shared_ptr<state::Ref> m_ref;
  QString m_topicId;
  std::function<bool()> m_aiEnabled;
};

}  // namespace qv
