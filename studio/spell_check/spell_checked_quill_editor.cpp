/*
 * Gives a rich-text field one spell checker, handed over by a caller or made on first show.
 */
#include "studio/spell_check/spell_checked_quill_editor.h"

#include "platform/state/ref.h"
#include "platform/state/clock_provider.h"
#include "studio/services/spell_check_providers.h"
#include "studio/spell_check/quill_spell_checker.h"

namespace qv {

SpellCheckedQuillEditor::SpellCheckedQuillEditor(state::Ref& ref, QWidget* parent)
    : RichTextEditor(parent), m_ref(ref.shared_from_this()) {}

SpellCheckedQuillEditor::~SpellCheckedQuillEditor() {
  // Before the editor part goes: the own checker still holds on to it.
  m_own.reset();
}

void SpellCheckedQuillEditor::setSpellChecker(QuillSpellChecker* checker) {
  // Taking a second checker here would leave two drawing on one field.
  if (m_own) return;
  Q_ASSERT(!checker || checker->controller() == this);
  m_given = checker;
}

QuillSpellChecker* SpellCheckedQuillEditor::spellChecker() const {
  // The QPointer clears itself when the given checker is destroyed, and the lookup then falls
  // through.
  if (m_given) return m_given;
  return m_own.get();
}

void SpellCheckedQuillEditor::showEvent(QShowEvent* event) {
  RichTextEditor::showEvent(event);
  // Show events recur after each hide, so this test prevents duplicates.
  if (m_given || m_own) return;
  m_own = std::make_unique<QuillSpellChecker>(*this, m_ref->read(spellCheckServiceProvider), *m_ref->read(clockProvider));
}

}  // namespace qv
