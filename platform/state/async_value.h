#pragma once

#include <exception>
#include <optional>
#include <utility>

namespace qv::state {

// The value of an asynchronous provider. Reloads and failures keep the last data, so a view can go
// on showing it while it shows the spinner or the error.
template <class T>
struct AsyncValue {
  enum class Phase { Loading, Data, Error };
  Phase phase = Phase::Loading;
  std::optional<T> value;
  std::exception_ptr error;

  static AsyncValue loading(std::optional<T> previous = std::nullopt) {
    return AsyncValue{Phase::Loading, std::move(previous), nullptr};
  }
  static AsyncValue data(T v) { return AsyncValue{Phase::Data, std::move(v), nullptr}; }
  static AsyncValue failure(std::exception_ptr e, std::optional<T> previous = std::nullopt) {
    return AsyncValue{Phase::Error, std::move(previous), std::move(e)};
  }

  bool isLoading() const { return phase == Phase::Loading; }
  bool hasData() const { return phase == Phase::Data; }
  bool hasError() const { return phase == Phase::Error; }
  bool hasValue() const { return value.has_value(); }
  const T* valueOrNull() const { return value ? &*value : nullptr; }
};

}  // namespace qv::state
