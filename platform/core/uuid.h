#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace qv {

// A UUID held as its 16 bytes; its text is always lower case.
class Uuid {
 public:
  // The nil UUID. Records that need a fresh id use mint().
  constexpr Uuid() = default;

  // A random version-4 UUID from the system's secure random source.
  static Uuid mint();
  // Strict read: lower-cases the text, then checks the RFC 4122 form (nil and all-ones pass).
  // Throws FormatError with the text as its source.
  static Uuid parse(QStringView text);
  static Uuid parse(std::string_view text);
  // Like parse, but returns false instead of throwing.
  static bool tryParse(QStringView text, Uuid& out);

  QString toString() const;
  std::string toStdString() const;
  bool isNil() const;
  const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

  auto operator<=>(const Uuid&) const = default;
  bool operator==(const Uuid&) const = default;

 private:
  std::array<std::uint8_t, 16> m_bytes{};
};

}  // namespace qv

template <>
struct std::hash<qv::Uuid> {
  std::size_t operator()(const qv::Uuid& u) const noexcept;
};
