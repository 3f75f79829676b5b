#pragma once

#include "platform/core/uuid.h"
#include "platform/state/provider_core.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace qv::state {

// The text that tells two members of one family apart. Only keys of one argument type are ever
// compared, so the forms need not be distinct across types.
inline QString familyKey(const QString& v) { return v; }
inline QString familyKey(const Uuid& v) { return v.toString(); }
inline QString familyKey(std::int64_t v) { return QString::number(v); }
inline QString familyKey(int v) { return QString::number(v); }
inline QString familyKey(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
template <class T>
QString familyKey(const std::optional<T>& v) {
  return v ? QStringLiteral("+") + familyKey(*v) : QStringLiteral("-");
}
template <class A, class B>
QString familyKey(const std::pair<A, B>& v) {
  const QString first = familyKey(v.first);
  return QString::number(first.size()) + QLatin1Char(':') + first + familyKey(v.second);
}

// Providers keyed by an argument: `family(arg)` is the member for that argument, and invalidating
// the family drops every member. The build takes the argument last: `T build(Ref&, Arg)` (a
// notifier family's factory takes only the argument).
template <class Kind, class Arg>
class Family {
 public:
  static constexpr bool isFamily = true;

  template <class F>
  explicit Family(F build, ProviderOptions options = {})
      : m_bind([build](const Arg& arg) { return Kind::bindArg(build, arg); }),
        m_options(std::move(options)) {}

  Kind operator()(const Arg& arg) const {
    return Kind::member(this, familyKey(arg), m_options, m_bind(arg));
  }
  const void* identity() const { return this; }

 private:
  std::function<typename Kind::Builder(const Arg&)> m_bind;
  ProviderOptions m_options;
};

}  // namespace qv::state
