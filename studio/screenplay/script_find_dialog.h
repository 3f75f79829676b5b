#pragma once

#include "export/screenplay/script_document.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace qv {

struct Theme;

// "Find in script": elements whose text contains the query, in script order. Closes with the id of
// the chosen element, or without a result.
class ScriptFindDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  ScriptFindDialog(const Theme& theme, std::vector<ScriptBlock> blocks, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return m_search; }
  QListWidget* resultList() const { return m_results; }
  QLabel* emptyLabel() const { return m_empty; }

  // Indexes of the elements whose lower-case text contains the trimmed, lower-case query; a blank
  // query matches every element.
  static std::vector<std::size_t> matches(const std::vector<ScriptBlock>& blocks, const QString& query);

 private:
  void _refresh();

  std::vector<ScriptBlock> m_blocks;
  QLineEdit* m_search = nullptr;
  QListWidget* m_results = nullptr;
  QLabel* m_empty = nullptr;
};

}  // namespace qv
