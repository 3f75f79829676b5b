#pragma once

#include "platform/richtext/rich_text_editor.h"

#include <QPointer>

#include <memory>

namespace qv {

class QuillSpellChecker;
namespace state {
class Ref;
}

// The studio's rich-text field: the rich-text editor with spelling underlines. A caller that owns a
// checker for this field (the manuscript editor keeps one per scene) hands it over before the field
// is first shown and disposes it itself; otherwise the field makes its own checker when first shown
// and disposes it with itself. The own checker always underlines: the author's switch applies only
// where a checker's owner passes it on.
class SpellCheckedQuillEditor : public RichTextEditor {
  Q_OBJECT

 public:
  explicit SpellCheckedQuillEditor(state::Ref& ref, QWidget* parent = nullptr);
  ~SpellCheckedQuillEditor() override;

  // A checker made on this field; ignored once the field has made its own.
  void setSpellChecker(QuillSpellChecker* checker);
  // The given checker, else the own one (from the first show on), else none.
  QuillSpellChecker* spellChecker() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::shared_ptr<state::Ref> m_ref;
  QPointer<QuillSpellChecker> m_given;
  std::unique_ptr<QuillSpellChecker> m_own;
};

}  // namespace qv
