#pragma once

#include "export/screenplay/script_document.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::screenplay_codec_test {

using T = ScriptElementType;

// One block as the tests spell it out.
struct Block {
  const char* id;
  T type;
  const char* text;
};

inline std::string describe(const QString& id, ScriptElementType type, const QString& text) {
  return (id + u'|' + scriptElementTypeName(type) + u'|' + text).toStdString();
}

// "id|type|text" per block, so a failing comparison shows the whole script.
inline std::vector<std::string> describe(const ScriptDocument& document) {
  std::vector<std::string> out;
  for (const ScriptBlock& block : document.blocks()) out.push_back(describe(block.id(), block.type(), block.text()));
  return out;
}

inline std::vector<std::string> describe(const std::vector<Block>& blocks) {
  std::vector<std::string> out;
  for (const Block& b : blocks) out.push_back(describe(QString::fromUtf8(b.id), b.type, QString::fromUtf8(b.text)));
  return out;
}

inline ScriptDocument scriptOf(const std::vector<Block>& blocks,
                               ScriptFormatProfile profile = ScriptFormatProfile::screen) {
  std::vector<ScriptBlock> out;
  for (const Block& b : blocks) out.emplace_back(QString::fromUtf8(b.id), b.type, QString::fromUtf8(b.text));
  return ScriptDocument(profile, std::move(out));
}

// The fixtures sit beside the tests, in the checkout named by QV_SOURCE_DIR or else the one the test runs in;
// found at run time so the tests compile the same in every checkout.
inline std::filesystem::path fixturesDir() {
  const std::filesystem::path relative = "tests/export/screenplay/fixtures";
  if (const char* root = std::getenv("QV_SOURCE_DIR"); root && *root) return std::filesystem::path(root) / relative;
  for (auto dir = std::filesystem::current_path(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / relative)) return dir / relative;
    if (dir == dir.parent_path()) break;
  }
  return relative;
}

// The fixture's bytes; fails the test when the file is missing.
inline QByteArray readFixtureBytes(const char* name) {
  QFile file(QString::fromStdString((fixturesDir() / name).string()));
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "missing fixture " << file.fileName().toStdString();
    return {};
  }
  return file.readAll();
}

// The fixture's text.
inline QString readFixture(const char* name) { return QString::fromUtf8(readFixtureBytes(name)); }

}  // namespace qv::screenplay_codec_test
