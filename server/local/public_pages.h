#pragma once

// The pages the server shows to anyone, signed in or not: each public blog at "/blog/<slug>", its
// published posts newest first. Nothing else of an author's is reachable this way: drafts, private blogs
// and unknown slugs are all "not found", alike.

#include "server/local/http_front.h"

#include <QByteArray>
#include <optional>

namespace qv::server {

class Store;

// The reply for a GET of `path` (without its query) when it is a public page's address; nothing when it
// is not one, so other GET routes can answer it.
std::optional<HttpReply> publicPage(const Store& store, const QByteArray& path);

}  // namespace qv::server
