#pragma once

// The answers a comic or picture-book studio gives its output flows in the same way, whichever kind its
// state is: the print cover's artwork stored as a new illustration of the project, the signed-in author's
// pen name, and a handle that follows the book's changes. `State` has ref(), document() (with projectId),
// a static storeIllustration(ref, bytes, fileName, projectId) and a changed() signal.

#include "client/protocol/definitions/author_profile.h"
#include "studio/fixed_layout_export/fixed_layout_output_flow.h"
#include "studio/providers/app_context_author.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace qv::fixed_layout_flow {

template <class State>
FixedLayoutOutputStudio::ArtworkUpload artworkUploadOf(const QPointer<State>& state) {
  if (!state) return {};
  return [ref = state->ref(), projectId = state->document().projectId](QByteArray bytes, QString fileName) {
    return State::storeIllustration(ref, std::move(bytes), std::move(fileName), projectId);
  };
}

template <class State>
std::optional<QString> authorNameOf(const QPointer<State>& state) {
  if (!state) return std::nullopt;
  const std::optional<AuthorProfile> author = appContextAuthor(*state->ref());
  return author ? author->penName : std::nullopt;
}

template <class State>
std::shared_ptr<void> followChangesOf(const QPointer<State>& state, std::function<void()> changed) {
  if (!state) return nullptr;
  const QMetaObject::Connection link = QObject::connect(state.data(), &State::changed, state.data(), std::move(changed));
  return std::shared_ptr<void>(nullptr, [link](void*) { QObject::disconnect(link); });
}

}  // namespace qv::fixed_layout_flow
