#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace qv {

// One open release-update stream. Destroying it cancels the subscription and closes the outgoing
// channel.
class ReleaseUpdateConnection {
 public:
  virtual ~ReleaseUpdateConnection() = default;
  // Sends a text on the outgoing channel (the keep-alive "ping").
  virtual void send(const QString& text) = 0;
};

// The server's release-update method stream. Every pushed message counts as a notice; its content is
// not read. After onError or onDone the connection reports nothing more.
class ReleaseUpdateStream {
 public:
  struct Handlers {
    std::function<void()> onMessage;
    std::function<void(const QString& error)> onError;
    std::function<void()> onDone;
  };
  virtual ~ReleaseUpdateStream() = default;
  virtual std::unique_ptr<ReleaseUpdateConnection> connect(Handlers handlers) = 0;
};

}  // namespace qv
