#pragma once

// Endpoints of projects, manuscripts and their revisions.

#include "client/protocol/endpoint.h"

namespace qv {

class EndpointCoverComposition : public Endpoint {
 public:
  explicit EndpointCoverComposition(Client& caller) : Endpoint(caller, QStringLiteral("coverComposition")) {}
};

class EndpointBookFormat : public Endpoint {
 public:
  explicit EndpointBookFormat(Client& caller) : Endpoint(caller, QStringLiteral("bookFormat")) {}
};

class EndpointBookPart : public Endpoint {
 public:
  explicit EndpointBookPart(Client& caller) : Endpoint(caller, QStringLiteral("bookPart")) {}
};

class EndpointSceneRevisions : public Endpoint {
 public:
  explicit EndpointSceneRevisions(Client& caller) : Endpoint(caller, QStringLiteral("sceneRevisions")) {}
};

class EndpointSearch : public Endpoint {
 public:
  explicit EndpointSearch(Client& caller) : Endpoint(caller, QStringLiteral("search")) {}
};

class EndpointComment : public Endpoint {
 public:
  explicit EndpointComment(Client& caller) : Endpoint(caller, QStringLiteral("comment")) {}
};

class EndpointCreativeProgress : public Endpoint {
 public:
  explicit EndpointCreativeProgress(Client& caller) : Endpoint(caller, QStringLiteral("creativeProgress")) {}
};

class EndpointCreativeReview : public Endpoint {
 public:
  explicit EndpointCreativeReview(Client& caller) : Endpoint(caller, QStringLiteral("creativeReview")) {}
};

class EndpointFrontMatter : public Endpoint {
 public:
  explicit EndpointFrontMatter(Client& caller) : Endpoint(caller, QStringLiteral("frontMatter")) {}
};

class EndpointProjects : public Endpoint {
 public:
  explicit EndpointProjects(Client& caller) : Endpoint(caller, QStringLiteral("projects")) {}
};

class EndpointSceneTags : public Endpoint {
 public:
  explicit EndpointSceneTags(Client& caller) : Endpoint(caller, QStringLiteral("sceneTags")) {}
};

}  // namespace qv
