/*
 * Cuts a list of insert operations into lines at their newlines, since one operation may hold
 * several lines and one line may span several operations. The constructor parses everything at
 * once; each next() then resumes from the saved state, gathering runs until a newline or the end
 * of the list hands them out.
 */
#include "export/delta_lines.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

namespace qv {

struct DeltaLineWalker::State {
  // Stays an empty list when the content is refused, so the first next() already returns none.
  Json operations = Json::array();
  std::size_t nextOperation = 0;
  // The text of the operation being split, where splitting goes on, and its attributes.
  QString text;
  qsizetype position = 0;
  Attributes attributes;
  // Runs read since the last newline; they may come from several operations.
  std::vector<DeltaRun> pending;
};

namespace delta_lines {
namespace {

Attributes attributesOf(const Json& op) {
  auto it = op.find("attributes");
  if (it == op.end() || it->is_null()) return {};
  if (!it->is_object()) throw TypeError(QStringLiteral("The attributes of a rich-text operation are not a map"));
  return Attributes(*it);
}

}  // namespace
}  // namespace delta_lines

bool deltaFlag(const Attributes& attributes, std::string_view key) {
  const Json* value = attributes.find(key);
  return value && value->is_boolean() && value->get<bool>();
}

std::optional<QString> deltaText(const Attributes& attributes, std::string_view key) {
  const Json* value = attributes.find(key);
  // Empty text counts as none, so an empty "link" or "footnote" marks nothing.
  if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
  return jsonToQString(value->get_ref<const std::string&>());
}

DeltaScript deltaScript(const Attributes& attributes) {
  const std::optional<QString> script = deltaText(attributes, "script");
  if (script == QLatin1String("super")) return DeltaScript::super;
  if (script == QLatin1String("sub")) return DeltaScript::sub;
  return DeltaScript::none;
}

std::optional<QString> deltaFootnote(const DeltaRun& run) { return deltaText(run.attributes, "footnote"); }

QString footnoteAnchor(const DeltaRun& run) { return run.text == QLatin1String("*") ? QString() : run.text; }

DeltaLineWalker::DeltaLineWalker(const std::optional<QString>& deltaJson) : m_state(std::make_unique<State>()) {
  if (!deltaJson || deltaJson->trimmed().isEmpty()) return;
  Json doc;
  try {
    doc = parseJson(deltaJson->toUtf8());
  } catch (const Error&) {
    return;
  }
  if (doc.is_array()) m_state->operations = std::move(doc);
}

// Defined here because destroying the unique_ptr needs State to be complete.
DeltaLineWalker::DeltaLineWalker(DeltaLineWalker&&) noexcept = default;
DeltaLineWalker& DeltaLineWalker::operator=(DeltaLineWalker&&) noexcept = default;
DeltaLineWalker::~DeltaLineWalker() = default;

std::optional<DeltaLine> DeltaLineWalker::next() {
  State& s = *m_state;
  for (;;) {
    if (s.position < s.text.size()) {
      const qsizetype newline = s.text.indexOf(QLatin1Char('\n'), s.position);
      if (newline >= 0) {
        // A newline right at the position adds no run. "ab\ncd" gives a line with "ab", then
        // leaves "cd" pending for the next newline.
        if (newline > s.position) s.pending.push_back({s.text.mid(s.position, newline - s.position), s.attributes});
        s.position = newline + 1;
        // The attributes are copied, not moved, as later newlines of the same operation need them
        // too.
        DeltaLine line{std::move(s.pending), s.attributes};
        // A moved-from vector has no promised content, so it is emptied explicitly.
        s.pending.clear();
        return line;
      }
      s.pending.push_back({s.text.mid(s.position), s.attributes});
      s.position = s.text.size();
    }
    if (s.nextOperation >= s.operations.size()) {
      if (s.pending.empty()) return std::nullopt;
      DeltaLine last{std::move(s.pending), {}};
      s.pending.clear();
      return last;
    }
    const Json& op = s.operations[s.nextOperation++];
    if (!op.is_object()) continue;
    auto insert = op.find("insert");
    if (insert == op.end() || !insert->is_string()) continue;
    try {
      s.attributes = delta_lines::attributesOf(op);
    } catch (...) {
      // Skipping to the end and dropping the pending runs makes a further call return none.
      s.nextOperation = s.operations.size();
      s.pending.clear();
      throw;
    }
    s.text = jsonToQString(insert->get_ref<const std::string&>());
    s.position = 0;
  }
}

}  // namespace qv
