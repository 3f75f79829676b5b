#pragma once

// Table-driven checks of what an endpoint method puts on the wire, byte for byte, with the server double
// as the recorder of each request. Its answer to every call is the same 200 "null" and nothing is read
// from it; what a method makes of an answer is checked against the local server (the *Answers tests).

#include "client/protocol/client.h"
#include "platform/core/errors.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

// Ids for literal request bodies.
#define QV_ID1 "6f1c2a4e-8b3d-4c5e-9f70-112233445566"
#define QV_ID2 "0a2b4c6d-1e3f-4a5b-8c7d-9e0f1a2b3c4d"
#define QV_ID3 "c0ffee00-1234-4abc-9def-0123456789ab"

namespace qvtest {

inline qv::Uuid id1() { return qv::Uuid::parse(QStringView(u"" QV_ID1)); }
inline qv::Uuid id2() { return qv::Uuid::parse(QStringView(u"" QV_ID2)); }
inline qv::Uuid id3() { return qv::Uuid::parse(QStringView(u"" QV_ID3)); }

// Drops a call's result, so one table holds methods of every result type.
template <class T>
QCoro::Task<> sent(QCoro::Task<T> task) {
  co_await std::move(task);
}

struct WireCase {
  const char* endpoint;
  const char* method;
  std::function<QCoro::Task<>(qv::Client&)> send;
  QByteArray body;
};

// Makes each call (the double answers 200 "null", which a method with a non-null result may refuse to
// decode: only the request matters here) and compares the request with the case.
inline void expectRequests(std::initializer_list<WireCase> cases) {
  FakeServer server;
  // Only the request matters here: every call gets the same 200 "null".
  server.handleTheRest([](const FakeServer::Call&) { return FakeServer::Reply::json("null"); });
  qv::Client client(server.apiUrl().toString());
  for (const WireCase& c : cases) {
    SCOPED_TRACE(std::string(c.endpoint) + "." + c.method);
    const auto before = server.calls().size();
    try {
      await(c.send(client));
    } catch (const qv::Error&) {
    }
    ASSERT_EQ(server.calls().size(), before + 1);
    const auto call = server.calls().last();
    EXPECT_EQ(call.endpoint, QString::fromLatin1(c.endpoint));
    EXPECT_EQ(call.raw.toStdString(), c.body.toStdString());
  }
}

}  // namespace qvtest
