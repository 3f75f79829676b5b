#pragma once

// 32-bit FNV-1a over bytes: the same in every process and on every machine, unlike qHash, so it can
// pick stable colours or build stable ids from text. Callers choose the bytes (UTF-8 of a text, say).

#include <QByteArrayView>

#include <cstdint>

namespace qv {

inline constexpr std::uint32_t kFnv1aOffsetBasis = 0x811C9DC5u;

// For each byte: hash = (hash XOR byte) x 16777619, modulo 2^32, starting from `seed`.
std::uint32_t fnv1a32(QByteArrayView bytes, std::uint32_t seed = kFnv1aOffsetBasis);

}  // namespace qv
