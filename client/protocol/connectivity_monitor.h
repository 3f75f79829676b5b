#pragma once

#include <QObject>

namespace qv {

// The platform's view of whether the network is reachable. The client listens, but a change neither
// cancels calls nor closes streams: offline handling belongs to the data layer.
class ConnectivityMonitor : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool isConnected() const = 0;

 signals:
  void connectedChanged(bool connected);
};

}  // namespace qv
