/*
 * Carries the name, type and author of a new project.
 */
#pragma once

// NewProjectRequest: asks for a new project.

#include "client/protocol/definitions/project_type.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;

struct NewProjectRequest {
  Nested<AuthorProfile> authorProfile;
  QString name;
  // Starts as fiction when the caller sets nothing, hence QV_DEF below where the other two fields
  // have QV_REQ.
  ProjectType type = ProjectType::fiction;
};

}  // namespace qv

QV_RECORD(qv::NewProjectRequest, "NewProjectRequest", QV_REQ(authorProfile), QV_REQ(name), QV_DEF(type));
