#pragma once

// The named arguments of one remote call or stream open, kept in declaration order and encoded one by
// one as they are added. add<T> is defined in call_arguments_codec.h (heavy; include it in .cpp files).

#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace qv {

class CallArguments {
 public:
  // Any value of the argument encoding: plain values, UUIDs, times, records, enumerations, optionals
  // (absent is sent as null), lists, sets and maps of those.
  template <class T>
  CallArguments& add(const char* name, const T& value);
  CallArguments& addJson(const char* name, const Json& value);
  CallArguments& addNull(const char* name);
  // A list of bytes goes out as an array of numbers. Uploads are megabytes, so the bytes are kept as
  // they are (shared, not copied, when given as a QByteArray) and written straight into the body.
  CallArguments& addByteList(const char* name, const QByteArray& bytes);
  CallArguments& addByteList(const char* name, QByteArrayView bytes);
  CallArguments& addByteList(const char* name, const std::optional<QByteArray>& bytes);

  // The JSON object text of the arguments, with "method" as the last key when a method is given.
  QByteArray encode(std::optional<QStringView> method = std::nullopt) const;
  bool isEmpty() const { return m_items.empty(); }

 private:
  struct Item {
    QByteArray key;    // quoted
    QByteArray value;  // encoded JSON, or the raw bytes of a byte list
    bool byteList = false;
  };
  CallArguments& addEncoded(const char* name, QByteArray encoded);
  std::vector<Item> m_items;
};

}  // namespace qv
