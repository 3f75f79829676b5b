#pragma once

// The page at "/signup" where a new author makes an account on this server, in a browser, in three
// steps over the server's own registration calls: the e-mail address, the verification code (printed in
// the server's window, as this server sends no e-mail), then the password. It runs no script: each step
// is a form posted back to the same address, and what the previous step answered travels in the form.

#include "server/local/http_front.h"

#include <functional>

namespace qv::server {

class SignUpPage {
 public:
  // One call through the server's routes ("emailIdp" and its JSON body), answered once it is done.
  using Call = std::function<void(const QString& endpoint, const QByteArray& body, std::function<void(HttpReply)> answer)>;

  static bool isFor(const HttpRequest& request);
  // The page for a GET, or the next step's page for a posted form.
  static void answer(const HttpRequest& request, const Call& call, std::function<void(HttpReply)> done);
};

}  // namespace qv::server
