#pragma once

// Endpoints of visual books, screenplays and the AI tools.

#include "client/protocol/endpoint.h"

namespace qv {

class EndpointComicBook : public Endpoint {
 public:
  explicit EndpointComicBook(Client& caller) : Endpoint(caller, QStringLiteral("comicBook")) {}
};

class EndpointAiChat : public Endpoint {
 public:
  explicit EndpointAiChat(Client& caller) : Endpoint(caller, QStringLiteral("aiChat")) {}
};

class EndpointAiEditor : public Endpoint {
 public:
  explicit EndpointAiEditor(Client& caller) : Endpoint(caller, QStringLiteral("aiEditor")) {}
};

class EndpointAiGenerate : public Endpoint {
 public:
  explicit EndpointAiGenerate(Client& caller) : Endpoint(caller, QStringLiteral("aiGenerate")) {}
};

class EndpointCoverArtGenerator : public Endpoint {
 public:
  explicit EndpointCoverArtGenerator(Client& caller) : Endpoint(caller, QStringLiteral("coverArtGenerator")) {}
};

class EndpointFileUpload : public Endpoint {
 public:
  explicit EndpointFileUpload(Client& caller) : Endpoint(caller, QStringLiteral("fileUpload")) {}
};

class EndpointIllustration : public Endpoint {
 public:
  explicit EndpointIllustration(Client& caller) : Endpoint(caller, QStringLiteral("illustration")) {}
};

class EndpointManuscriptAnalysis : public Endpoint {
 public:
  explicit EndpointManuscriptAnalysis(Client& caller) : Endpoint(caller, QStringLiteral("manuscriptAnalysis")) {}
};

class EndpointNameGenerator : public Endpoint {
 public:
  explicit EndpointNameGenerator(Client& caller) : Endpoint(caller, QStringLiteral("nameGenerator")) {}
};

class EndpointPictureBook : public Endpoint {
 public:
  explicit EndpointPictureBook(Client& caller) : Endpoint(caller, QStringLiteral("pictureBook")) {}
};

class EndpointScreenplay : public Endpoint {
 public:
  explicit EndpointScreenplay(Client& caller) : Endpoint(caller, QStringLiteral("screenplay")) {}
};

class EndpointStoryAssist : public Endpoint {
 public:
  explicit EndpointStoryAssist(Client& caller) : Endpoint(caller, QStringLiteral("storyAssist")) {}
};

}  // namespace qv
