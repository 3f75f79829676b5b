#pragma once

// Records what a method stream hands out: its text values, its last error message and how often it ended.

#include "client/protocol/streams/method_stream.h"
#include "platform/core/errors.h"

#include <QObject>
#include <QStringList>

#include <any>
#include <exception>

namespace qvtest {

struct StreamWatch {
  QStringList values;
  QString error;
  int ends = 0;
  void follow(qv::MethodStream& s) {
    QObject::connect(&s, &qv::MethodStream::received, [this](const std::any& v) {
      if (const auto* text = std::any_cast<QString>(&v)) values << *text;
    });
    QObject::connect(&s, &qv::MethodStream::failed, [this](const std::exception_ptr& e) {
      try {
        std::rethrow_exception(e);
      } catch (const qv::Error& err) {
        error = err.message();
      } catch (...) {
        error = "?";
      }
    });
    QObject::connect(&s, &qv::MethodStream::ended, [this] { ++ends; });
  }
};

}  // namespace qvtest
