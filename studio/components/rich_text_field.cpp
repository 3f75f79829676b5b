/*
 * Creates rich-text editors through a factory read from a provider, so an override changes the
 * editor for callers of makeRichTextField.
 */
#include "studio/components/rich_text_field.h"

#include "platform/richtext/rich_text_editor.h"
#include "platform/state/ref.h"

namespace qv {

const state::Provider<RichTextFieldFactory> richTextFieldFactoryProvider(
    [](state::Ref&) -> RichTextFieldFactory {
      return [](state::Ref&, QWidget* parent) { return new RichTextEditor(parent); };
    },
    {.name = QStringLiteral("richTextFieldFactoryProvider")});

RichTextEditor* makeRichTextField(state::Ref& ref, QWidget* parent) {
  const RichTextFieldFactory factory = ref.read(richTextFieldFactoryProvider);
  // Calling an empty std::function would throw, so an override holding none gets the plain editor.
  return factory ? factory(ref, parent) : new RichTextEditor(parent);
}

}  // namespace qv
