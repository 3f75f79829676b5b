#pragma once

// The rich-text field of forms and pages outside the manuscript (task descriptions, notes). The
// application installs the spell-checked field; without it the plain editor serves.

#include "platform/state/provider.h"

#include <functional>

class QWidget;

namespace qv {

class RichTextEditor;

using RichTextFieldFactory = std::function<RichTextEditor*(state::Ref& ref, QWidget* parent)>;
extern const state::Provider<RichTextFieldFactory> richTextFieldFactoryProvider;

RichTextEditor* makeRichTextField(state::Ref& ref, QWidget* parent);

}  // namespace qv
