#include "client/protocol/greeting.h"

#include "client/protocol/record_codec.h"

QV_INSTANTIATE_RECORD(qv::Greeting);
