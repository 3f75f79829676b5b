/*
 * Turns an argument into JSON by a branch chosen at compile time from its static type. Optionals,
 * lists, sets and maps recurse into encode for what they hold, so they nest freely; types with no
 * branch here end in codec::writeValue. CallArguments::add starts the recursion and hands the
 * finished value to addJson.
 */
#pragma once

// The argument encoding behind CallArguments::add. Heavy (record codec): include only in .cpp files
// that build call arguments.

#include "client/protocol/call_arguments.h"
#include "client/protocol/record_codec.h"

#include <QUrl>

#include <chrono>
#include <map>
#include <set>

namespace qv {
namespace argcodec {

template <class T>
struct IsStdMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsStdMap<std::map<K, V, C, A>> : std::true_type {};

// Declared ahead because encodeElements calls it before its definition, and argument-dependent
// lookup would not search argcodec for element types of other namespaces.
template <class T>
void encode(Json& out, const T& value);

template <class Range>
void encodeElements(Json& out, const Range& range) {
  // Set before the loop, so an empty range is sent as [].
  out = Json::array();
  for (const auto& element : range) {
    Json item;
    encode(item, element);
    out.push_back(std::move(item));
  }
}

template <class T>
void encode(Json& out, const T& value) {
  if constexpr (std::is_same_v<T, std::nullopt_t>) {
    out = nullptr;
  } else if constexpr (std::is_same_v<T, Json>) {
    out = value;
  } else if constexpr (std::is_same_v<T, QUrl>) {
    out = value.toString(QUrl::FullyEncoded).toStdString();
  } else if constexpr (std::is_same_v<T, std::chrono::milliseconds>) {
    // Only this exact duration type matches; 1500 ms goes out as the number 1500.
    out = std::int64_t(value.count());
  } else if constexpr (codec::IsOptional<T>::value) {
    if (value) {
      encode(out, *value);
    } else {
      out = nullptr;
    }
  } else if constexpr (codec::IsSet<T>::value) {
    encodeElements(out, value);
  } else if constexpr (codec::IsVector<T>::value) {
    encodeElements(out, value);
  } else if constexpr (IsStdMap<T>::value) {
    using K = typename T::key_type;
    // The key type alone decides the shape, even for an empty map: {} here, [] below. A 1500 ms
    // key with an absent optional gives [{"k":1500,"v":null}].
    if constexpr (std::is_same_v<K, QString>) {
      out = Json::object();
      for (const auto& [k, v] : value) {
        Json item;
        encode(item, v);
        out[k.toStdString()] = std::move(item);
      }
    } else {
      // Maps with keys other than texts travel as a list of {"k", "v"} entries.
      out = Json::array();
      for (const auto& [k, v] : value) {
        Json key, item;
        encode(key, k);
        encode(item, v);
        Json entry = Json::object();
        entry["k"] = std::move(key);
        entry["v"] = std::move(item);
        out.push_back(std::move(entry));
      }
    }
  } else {
    codec::writeValue(out, value);
  }
}

}  // namespace argcodec

template <class T>
CallArguments& CallArguments::add(const char* name, const T& value) {
  Json out;
  argcodec::encode(out, value);
  return addJson(name, out);
}

}  // namespace qv
