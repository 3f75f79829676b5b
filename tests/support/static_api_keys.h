#pragma once

// An AI key list that a test sets itself: the list the function gives at each build, no server call.

#include "studio/providers/api_keys_provider.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace qvtest {

class StaticApiKeysNotifier : public qv::ApiKeysNotifier {
 public:
  explicit StaticApiKeysNotifier(std::function<std::vector<qv::UserApiKeyStatus>()> list) : m_list(std::move(list)) {}
  QCoro::Task<std::vector<qv::UserApiKeyStatus>> build(qv::state::SharedRef) override { return ready(m_list()); }

 private:
  static QCoro::Task<std::vector<qv::UserApiKeyStatus>> ready(std::vector<qv::UserApiKeyStatus> list) { co_return list; }
  std::function<std::vector<qv::UserApiKeyStatus>()> m_list;
};

}  // namespace qvtest
