#pragma once

// A small input for a list of short tags: the tags as removable chips, then a narrow field for a new
// one. It owns no list: it shows the tags it is given and reports every new list (a copy) through
// its callback; the owner stores it and calls setTags. Used for world nodes and blog posts.

#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace qv {

class FlowLayout;

class WorldNodeTagEditor : public QWidget {
  Q_OBJECT
 public:
  using OnChanged = std::function<void(const QStringList& tags)>;

  WorldNodeTagEditor(QStringList tags, OnChanged onChanged, QWidget* parent = nullptr);

  const QStringList& tags() const { return m_tags; }
  void setTags(QStringList tags);
  QLineEdit* input() const { return m_input; }

  // Trimmed; an empty text does nothing and leaves the input as it is. An exact duplicate is not
  // reported; in both other cases the input is cleared.
  void _addTag(const QString& text);
  // Reports the list without the first tag equal to `tag`.
  void _removeTag(const QString& tag);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildChips();

  QStringList m_tags;
  OnChanged m_onChanged;
  FlowLayout* m_flow;
  QLineEdit* m_input;
  std::vector<QWidget*> m_chips;
};

}  // namespace qv
