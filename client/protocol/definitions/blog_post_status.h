#pragma once

// The publication state of a blog post.

#include "client/protocol/record.h"

namespace qv {

enum class BlogPostStatus { draft, published };

}  // namespace qv

QV_ENUM(qv::BlogPostStatus, "BlogPostStatus", "draft", "published");
