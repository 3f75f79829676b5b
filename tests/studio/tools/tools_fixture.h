#pragma once

// The tool screens over a project and tool preferences the local server keeps behind the double, with a
// loopback fake of the author's own model server, a recording clipboard and the application events the
// screens fire. The double injects faults only: failed, late and refused calls and replies the local
// server never sends; the tools' own answers come from the local server (tools_over_local_server.h).

#include "studio/events/app_event_bus.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/services/text_clipboard.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/studio/services/fake_local_model.h"
#include "tests/support/server_double/local_backing.h"
#include "tests/support/static_api_keys.h"

#include <QLabel>

#include <memory>
#include <optional>
#include <vector>

namespace qvtest {

class RecordingClipboard : public qv::TextClipboard {
 public:
  QStringList copied;
  QCoro::Task<void> setText(QString text) override {
    copied << text;
    co_return;
  }
};

struct ToolScreenFixture : EntityDialogFixture {
  FakeLocalModel local;
  std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
  std::vector<qv::UserApiKeyStatus> statuses;
  std::vector<qv::AppEventPtr> events;
  qv::AppEventSubscription subscription;

  ToolScreenFixture() {
    extraOverrides.push_back(qv::apiKeysProvider.overrideWith(
        [this] { return std::make_unique<StaticApiKeysNotifier>([this] { return statuses; }); }));
    extraOverrides.push_back(qv::textClipboardProvider.overrideWith(
        [this](qv::state::Ref&) { return std::static_pointer_cast<qv::TextClipboard>(clipboard); }));
    restart();
    LocalBacking::of(server).route(QStringLiteral("userApiKeys"), QStringLiteral("getToolPreferences"), {});
    subscription = qv::appEventBus().subscribe([this](const qv::AppEventPtr& e) { events.push_back(e); });
  }
  ~ToolScreenFixture() { subscription.cancel(); }

  static qv::UserApiKeyStatus activeStatus(qv::AiPlatform platform) {
    qv::UserApiKeyStatus s{};
    s.platform = platform;
    s.isConfigured = true;
    s.isEnabled = true;
    s.isValid = true;
    return s;
  }
  // The tools run on an Ollama server that the Quorvanta server cannot reach.
  void useLocalModel() {
    qv::UserApiKeyStatus s = activeStatus(qv::AiPlatform::ollama);
    s.baseUrl = local.baseUrl() + "/v1";
    s.model = QStringLiteral("tiny");
    s.serverReachable = false;
    setStatuses({s});
  }
  void setStatuses(std::vector<qv::UserApiKeyStatus> list) {
    statuses = std::move(list);
    c().invalidate(qv::apiKeysProvider);
    await(ref().future(qv::apiKeysProvider));
  }
  // Not hidden on purpose, itself or a parent below `root` (a widget just added to a shown layout
  // appears once the event loop runs).
  static bool shownTo(QWidget* w, QWidget* root) {
    for (; w && w != root; w = w->parentWidget())
      if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    return true;
  }
  // Every label text shown under `root`, in creation order.
  static QStringList texts(QWidget* root) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>())
      if (!l->text().isEmpty() && shownTo(l, root)) out << l->text();
    return out;
  }
  static bool shows(QWidget* root, const QString& text) { return texts(root).contains(text); }
};

}  // namespace qvtest
