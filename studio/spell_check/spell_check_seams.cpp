/*
 * Builds a spell checker for a scene's editor that follows the underline switch, and gives the
 * writing tools a count of issues and a change signal.
 */
#include "studio/spell_check/spell_check_seams.h"

#include "platform/state/clock_provider.h"
#include "platform/state/ref.h"
#include "studio/providers/spell_underlines_notifier.h"
#include "studio/services/spell_check_providers.h"
#include "studio/spell_check/quill_spell_checker.h"
#include "studio/writing_panels/writing_tool_sources.h"

namespace qv {

std::shared_ptr<SceneSpellChecker> makeSceneSpellChecker(state::Ref& ref, RichTextEditor& editor) {
  auto checker = std::make_shared<QuillSpellChecker>(editor, ref.read(spellCheckServiceProvider), *ref.read(clockProvider));
  // The listener gets a bare pointer: a shared one would let it keep its own checker alive until
  // dispose closes the subscription.
  QuillSpellChecker* raw = checker.get();
  auto subscription = std::make_shared<state::Subscription>(ref.root()->listen(
      spellUnderlinesProvider, [raw](const bool*, const bool& enabled) { raw->setUnderlinesEnabled(enabled); }));
  // The subscription ends with dispose, so the switch stops reaching the bare pointer from then
  // on.
  checker->onDispose([subscription] { subscription->close(); });
  return checker;
}

bool spellUnderlinesSwitch(state::Ref& ref) { return ref.read(spellUnderlinesProvider); }

void contributeSpellCheckSources(WritingToolSources& sources) {
  sources.spellIssueCount = [](SceneSpellChecker& checker) { return int(checker.issues().size()); };
  sources.onSpellIssuesChanged = [](SceneSpellChecker& checker, QObject* context, std::function<void()> onChange) {
    return QObject::connect(&checker, &SceneSpellChecker::changed, context, std::move(onChange));
  };
}

}  // namespace qv
