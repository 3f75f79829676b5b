#pragma once

#include "export/screenplay/script_block.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace qv {

namespace state {
class Ref;
}

// The notes kept on one script element (synopsis, timing, location, characters, production notes).
// Every edit hands the caller the element's complete new metadata map; keys other than the five are
// carried over unchanged.
class ScriptInspector : public QWidget {
  Q_OBJECT
 public:
  struct Field {
    const char* key;
    const char* label;
  };
  static const std::vector<Field>& fields();

  ScriptInspector(std::shared_ptr<state::Ref> ref, ScriptBlock block, std::function<void(const Json&)> onChanged,
                  QWidget* parent = nullptr);

  // Shows another element (fresh fields) or a newer copy of the same one (a field follows a stored
  // value that changed, unless it already shows it).
  void setBlock(const ScriptBlock& block);

  // The field of `key`, named "<blockId>_<key>".
  QPlainTextEdit* fieldFor(const QString& key) const;

  // The metadata after the field of `key` was edited to `text`: the trimmed text, or the key removed
  // when nothing is left.
  static Json editedMetadata(const Json& metadata, const QString& key, const QString& text);
  // What a field shows for a stored value: a text as it is, any other value as its JSON text.
  static QString shownValue(const Json& metadata, const QString& key);

 private:
  void _buildFields();

  std::shared_ptr<state::Ref> m_ref;
  ScriptBlock m_block;
  std::function<void(const Json&)> m_onChanged;
  QLabel* m_typeName = nullptr;
  QVBoxLayout* m_column = nullptr;
  QWidget* m_fieldBox = nullptr;
  std::vector<QPlainTextEdit*> m_fields;
  std::vector<QString> m_values;
  bool m_applying = false;
};

}  // namespace qv
