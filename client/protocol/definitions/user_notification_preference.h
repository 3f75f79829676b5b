#pragma once

// The channel one author chose for one event group; a group without a record counts as `both`.

#include "client/protocol/definitions/notification_channel.h"
#include "client/protocol/definitions/notification_event_group.h"
#include "client/protocol/record.h"

namespace qv {

struct UserNotificationPreference {
  Uuid id = Uuid::mint();
  Uuid authorId;
  NotificationEventGroup eventGroup;
  NotificationChannel channel;
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::UserNotificationPreference, "UserNotificationPreference", QV_DEF(id), QV_REQ(authorId),
          QV_REQ(eventGroup), QV_REQ(channel), QV_OPT(createdAt), QV_OPT(updatedAt));
