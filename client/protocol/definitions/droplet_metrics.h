/*
 * Keeps a machine's identity, size and status as required fields and its load and usage readings
 * as separate optionals, so a machine can be described even when some readings are missing.
 */
#pragma once

// Health of one server machine at the hosting provider. The studio never builds or reads it.

#include "client/protocol/record.h"

namespace qv {

struct DropletMetrics {
  std::int64_t id;
  QString name;
  QString region;
  QString sizeSlug;
  QString status;
  std::optional<QString> publicIp{};
  std::int64_t memoryMb;
  std::int64_t vcpus;
  std::int64_t diskGb;
  std::optional<Timestamp> createdAt{};
  // An empty reading means unknown, which is not the same as 0.0.
  std::optional<double> cpuPercent{};
  std::optional<double> memoryUsedPercent{};
  std::optional<double> diskUsedPercent{};
  std::optional<double> load1{};
  std::optional<double> load5{};
  std::optional<double> load15{};
  std::optional<QString> metricsError{};
};

}  // namespace qv

// Members held in std::optional are marked QV_OPT, the rest QV_REQ.
QV_RECORD(qv::DropletMetrics, "DropletMetrics", QV_REQ(id), QV_REQ(name), QV_REQ(region), QV_REQ(sizeSlug),
          QV_REQ(status), QV_OPT(publicIp), QV_REQ(memoryMb), QV_REQ(vcpus), QV_REQ(diskGb),
          QV_OPT(createdAt), QV_OPT(cpuPercent), QV_OPT(memoryUsedPercent), QV_OPT(diskUsedPercent),
          QV_OPT(load1), QV_OPT(load5), QV_OPT(load15), QV_OPT(metricsError));
