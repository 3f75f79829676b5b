#pragma once

namespace qv {

// The sub-pages of the Social section, in menu order.
enum class SocialSubSection { authors, discussions, moderation, myBlog };

}  // namespace qv
