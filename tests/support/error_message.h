#pragma once

#include <QString>

#include <exception>

namespace qvtest {

// The message of the E that `fn` throws; otherwise a text saying what happened instead, so an
// expectation on the message also fails when the wrong exception (or none) is thrown.
template <class E, class Fn>
QString messageOf(Fn&& fn) {
  try {
    fn();
  } catch (const E& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QStringLiteral("wrong exception: ") + QString::fromUtf8(e.what());
  }
  return QStringLiteral("no exception");
}

}  // namespace qvtest
