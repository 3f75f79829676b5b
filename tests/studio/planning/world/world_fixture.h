#pragma once

// World nodes and templates of the manuscript fixture's project, a recorder of event texts and debug
// lines, and readers of what the disk cache holds.

#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_template.h"
#include "client/protocol/definitions/world_node_template_field.h"
#include "client/protocol/definitions/world_node_type.h"
#include "platform/json/json.h"
#include "studio/events/app_event_bus.h"
#include "studio/local/cache_store.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qv::test {

inline WorldNode worldNode(const QString& name, WorldNodeType type = WorldNodeType::character) {
  WorldNode node{};
  node.projectId = kProjectId;
  node.name = name;
  node.type = type;
  node.sortOrder = 0;
  node.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return node;
}

inline WorldNodeTemplateField templateField(const QString& name, const QString& label,
                                            const QString& fieldType = QStringLiteral("text")) {
  WorldNodeTemplateField field{};
  field.name = name;
  field.label = label;
  field.fieldType = fieldType;
  return field;
}

inline WorldNodeTemplate nodeTemplate(const QString& name, WorldNodeType type, std::vector<WorldNodeTemplateField> fields = {},
                                      bool own = true) {
  WorldNodeTemplate t{};
  t.id = Uuid::mint();
  if (own) t.projectId = kProjectId;
  t.name = name;
  t.type = type;
  t.fields = std::move(fields);
  return t;
}

template <class T>
QByteArray jsonList(const std::vector<T>& items) {
  Json list = Json::array();
  for (const T& item : items) list.push_back(toJson(item));
  return dumpJson(list);
}

// Every event text and every debug line ("log " + line), in order, while it lives.
struct EventLog {
  QStringList lines;
  AppEventSubscription events = appEventBus().subscribe([this](const AppEventPtr& e) { lines << e->text(); });
  QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (current()) current()->lines << "log " + text;
  });
  static EventLog*& current() {
    static EventLog* log = nullptr;
    return log;
  }
  EventLog() { current() = this; }
  ~EventLog() {
    events.cancel();
    qInstallMessageHandler(previous);
    current() = nullptr;
  }
};

inline std::vector<WorldNode> cachedNodes(ManuscriptFixture& f) {
  const auto text = await(f.cache.get(CK::worldNodes(kProjectId)));
  std::vector<WorldNode> nodes;
  if (!text) return nodes;
  for (const Json& json : parseJson(text->toUtf8())) nodes.push_back(fromJson<WorldNode>(json));
  return nodes;
}

// Awaits a load that retries on the fake clock, moving the clock on while it waits.
template <class T>
T awaitAdvancing(ManuscriptFixture& f, QCoro::Task<T> task) {
  // The outcome lands in slots the settling coroutine shares, which outlive this frame if the load does.
  auto out = std::make_shared<std::optional<T>>();
  auto error = std::make_shared<std::exception_ptr>();
  auto settle = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> o,
                   std::shared_ptr<std::exception_ptr> e) -> QCoro::Task<void> {
    try {
      o->emplace(co_await std::move(t));
    } catch (...) {
      *e = std::current_exception();
    }
  }(std::move(task), out, error);
  const bool done = pumpUntil([&] {
    f.clock.advance(std::chrono::milliseconds(100));
    return out->has_value() || *error;
  });
  if (!done) throw std::runtime_error("the load did not finish");
  if (*error) std::rethrow_exception(*error);
  return std::move(**out);
}

// The project's world nodes, in place of those the local server behind the double held: each made by
// the server's own create call, in order; the server answers the studio's loads of them.
inline void serveNodes(ManuscriptFixture& f, const std::vector<WorldNode>& nodes) {
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  backing.ensureProject(kProjectId.toString());
  backing.removeKind(QStringLiteral("WorldNode"));
  for (const WorldNode& node : nodes) {
    Json args = Json::object();
    args["node"] = toJson(node);
    EXPECT_TRUE(backing.call(QStringLiteral("world"), QStringLiteral("createNode"), args)) << node.name.toStdString();
  }
  backing.route(QStringLiteral("world"), QStringLiteral("getAllNodes"), {});
}

// The project's own templates, in place of those the local server behind the double held, each saved by
// the server's own call; the server answers the studio's template calls, its built-in templates first.
inline void serveTemplates(ManuscriptFixture& f, const std::vector<WorldNodeTemplate>& own) {
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  backing.ensureProject(kProjectId.toString());
  backing.removeKind(QStringLiteral("WorldNodeTemplate"));
  for (const WorldNodeTemplate& t : own) {
    Json args = Json::object();
    args["template"] = toJson(t);
    EXPECT_TRUE(backing.call(QStringLiteral("world"), QStringLiteral("saveTemplate"), args)) << t.name.toStdString();
  }
  for (const char* method : {"getTemplates", "saveTemplate", "deleteTemplate"})
    backing.route(QStringLiteral("world"), QString::fromLatin1(method), {});
}

// The templates the local server lists for the project, built-in ones first.
inline std::vector<WorldNodeTemplate> storedTemplates(ManuscriptFixture& f) {
  Json args = Json::object();
  args["projectId"] = kProjectId.toString().toStdString();
  std::vector<WorldNodeTemplate> out;
  if (const auto answer = qvtest::LocalBacking::of(f.server).call(QStringLiteral("world"), QStringLiteral("getTemplates"), args))
    for (const Json& json : *answer) out.push_back(fromJson<WorldNodeTemplate>(json));
  return out;
}

}  // namespace qv::test
