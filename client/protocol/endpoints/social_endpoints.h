#pragma once

// Endpoints of blogs, discussions and social features.

#include "client/protocol/endpoint.h"

namespace qv {

class EndpointBlog : public Endpoint {
 public:
  explicit EndpointBlog(Client& caller) : Endpoint(caller, QStringLiteral("blog")) {}
};

class EndpointDiscussion : public Endpoint {
 public:
  explicit EndpointDiscussion(Client& caller) : Endpoint(caller, QStringLiteral("discussion")) {}
};

class EndpointMarketingProfile : public Endpoint {
 public:
  explicit EndpointMarketingProfile(Client& caller) : Endpoint(caller, QStringLiteral("marketingProfile")) {}
};

class EndpointSocial : public Endpoint {
 public:
  explicit EndpointSocial(Client& caller) : Endpoint(caller, QStringLiteral("social")) {}
};

}  // namespace qv
