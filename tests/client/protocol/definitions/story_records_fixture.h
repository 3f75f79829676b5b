#pragma once

// Shared checks for the record sets of manuscripts, planning and visual books: every record of an area
// against its sample JSON (one with only the required keys, one with every key set).

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/team.h"
#include "tests/support/error_message.h"
#include "client/protocol/record_codec.h"
#include "tests/client/protocol/protocol_test_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {
using namespace qv;

// The id the hand-written record texts use.
inline constexpr const char* kId = "6f1c2a4e-8b3d-4c5e-9f70-112233445566";

inline std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

template <class T>
Json roundTrip(const Json& in) {
  return toJson(fromJson<T>(in));
}

// The sample files sit beside the tests, in the checkout named by QV_SOURCE_DIR (ctest sets it) or else
// the one the test runs in. Found at run time, so this file compiles the same in every checkout.
inline std::filesystem::path samplesDir() {
  const std::filesystem::path relative = "tests/client/protocol/definitions";
  if (const char* root = std::getenv("QV_SOURCE_DIR"); root && *root) return std::filesystem::path(root) / relative;
  for (auto dir = std::filesystem::current_path(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / relative)) return dir / relative;
    if (dir == dir.parent_path()) break;
  }
  return relative;
}

inline Json loadSamples(const char* fileName) {
  const auto path = samplesDir() / fileName;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

// Account records write defaults of their own; bring nested ones into their written form first, so a
// sample can be compared byte for byte.
inline void canonicaliseAccountRecords(Json& json) {
  if (json.is_array()) {
    for (auto& item : json) canonicaliseAccountRecords(item);
  } else if (json.is_object()) {
    const auto name = json.value("__className__", std::string());
    if (name == "AuthorProfile") {
      json = roundTrip<AuthorProfile>(json);
      return;
    }
    if (name == "Team") {
      json = roundTrip<Team>(json);
      return;
    }
    for (auto& [k, v] : json.items()) canonicaliseAccountRecords(v);
  }
}

// The kind of failure a call ends in, by exception type ("none" when it succeeds).
template <class Fn>
std::string failureOf(Fn&& fn) {
  try {
    fn();
  } catch (const TypeError&) {
    return "TypeError";
  } catch (const ArgumentError&) {
    return "ArgumentError";
  } catch (const FormatError&) {
    return "FormatError";
  } catch (const RangeError&) {
    return "RangeError";
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "none";
}

// Every record's full sample reads and writes back byte for byte (field names, kinds and order).
template <class T>
void checkFullSample(const Json& samples) {
  if constexpr (Record<T>) {
    const std::string name(RecordTraits<T>::className);
    SCOPED_TRACE(name);
    ASSERT_TRUE(samples["full"].contains(name));
    Json in = samples["full"][name];
    canonicaliseAccountRecords(in);
    EXPECT_EQ(roundTrip<T>(in).dump(), in.dump());
    // Also by class name through the registry, as replies are decoded.
    EXPECT_TRUE(Protocol::instance().knowsClassName(name));
    EXPECT_EQ(toJson(Protocol::instance().deserialize<T>(in)).dump(), in.dump());
  } else {
    EXPECT_TRUE(Protocol::instance().knowsClassName(EnumTraits<T>::name));
  }
}

// The minimal sample holds exactly the required keys: each one is needed, and everything else the
// record writes is a default that a missing key and a null give alike.
template <class T>
void checkMinimalSample(const Json& samples) {
  if constexpr (Record<T>) {
    const std::string name(RecordTraits<T>::className);
    SCOPED_TRACE(name);
    ASSERT_TRUE(samples["minimal"].contains(name));
    Json in = samples["minimal"][name];
    canonicaliseAccountRecords(in);
    const Json out = roundTrip<T>(in);
    EXPECT_EQ(out["__className__"], name);

    const Json& full = samples["full"][name];
    std::vector<std::string> fullOrder;
    for (const auto& k : keysOf(out)) {
      if (full.contains(k)) fullOrder.push_back(k);
    }
    EXPECT_EQ(fullOrder, keysOf(out)) << "keys follow the field order";

    for (const auto& [key, value] : in.items()) {
      SCOPED_TRACE(key);
      if (value.is_object()) {
        for (const auto& [inner, innerValue] : value.items()) EXPECT_EQ(out[key][inner].dump(), innerValue.dump());
      } else {
        EXPECT_EQ(out[key].dump(), value.dump());
      }
      Json missing = in;
      missing.erase(key);
      EXPECT_EQ(failureOf([&] { fromJson<T>(missing); }), "TypeError");
      Json null = in;
      null[key] = nullptr;
      EXPECT_EQ(failureOf([&] { fromJson<T>(null); }), "TypeError");
    }

    for (const auto& key : keysOf(out)) {
      if (key == "__className__" || in.contains(key)) continue;
      SCOPED_TRACE(key);
      Json null = in;
      null[key] = nullptr;
      const Json again = roundTrip<T>(null);
      if (key == "id") {
        // A fresh id on every read: the write queue copies a record by dropping its id.
        EXPECT_NE(again["id"], out["id"]);
        EXPECT_EQ(again["id"].get<std::string>()[14], '4');
      } else {
        EXPECT_EQ(again[key].dump(), out[key].dump());
      }
    }
  }
}

template <class... T>
void checkAllSamples(TypeList<T...>, const Json& samples) {
  (checkFullSample<T>(samples), ...);
  (checkMinimalSample<T>(samples), ...);
  const std::size_t records = (std::size_t(Record<T>) + ...);
  EXPECT_EQ(samples["full"].size(), records);
  EXPECT_EQ(samples["minimal"].size(), records);
}

}  // namespace qvtest
