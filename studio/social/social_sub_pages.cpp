/*
 * Supplies the factories for the two pages built outside the section, handing each one a way to
 * make avatars so that it need not know the avatar widget itself.
 */
#include "studio/social/social_section.h"

#include "platform/state/shared_ref.h"
#include "studio/social/discussions_tab.h"
#include "studio/social/moderation_tab.h"
#include "studio/social/social_shared.h"

namespace qv {

SocialSubPages defaultSocialSubPages() {
  // Both pages show authors with the section's own avatars (initials over the picture once it loads).
  const auto avatarOf = [](state::Ref& ref) -> DiscussionAvatarMaker {
    // Holds its own SharedRef, since the maker is called after this function has returned.
    return [r = state::SharedRef(ref)](const std::optional<QString>& name, const std::optional<QString>& url,
                                       QWidget* parent) { return sharedAvatarCircle(*r, name, url, parent); };
  };
  SocialSubPages pages;
  // Copies avatarOf, a local that is gone when the section builds the page.
  pages.discussions = [avatarOf](state::Ref& ref, QWidget* parent) {
    return makeDiscussionsTab(state::SharedRef(ref), avatarOf(ref), parent);
  };
  pages.moderation = [avatarOf](state::Ref& ref, QWidget* parent) {
    return makeModerationTab(state::SharedRef(ref), avatarOf(ref), parent);
  };
  return pages;
}

}  // namespace qv
