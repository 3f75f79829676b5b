/*
 * Generates, from one macro, a pair of inline functions per palette colour, so that a colour can
 * be handled through plain function pointers. Both functions take the palette by const reference;
 * an edit yields a new palette and leaves the given one as it was.
 */
#pragma once

// A getter and a copy-with setter for each palette colour, named after the colour. The colour scheme
// editor lists the editable colours through these pairs.

#include "studio/settings/appearance/quorvanta_palette.h"

namespace qv {

// The first argument forms the function names, the second must be the exact struct member. A
// setter copies id and name too, so the result keeps the identity of the palette it came from.
#define QV_PALETTE_SLOT(Name, member)                                                                  \
  inline Argb _get##Name(const QuorvantaPalette& p) { return p.member; }                              \
  inline QuorvantaPalette _set##Name(const QuorvantaPalette& p, Argb color) {                         \
    QuorvantaPalette copy = p;                                                                         \
    copy.member = color;                                                                               \
    return copy;                                                                                       \
  }

QV_PALETTE_SLOT(InkBlack, inkBlack)
QV_PALETTE_SLOT(DeepInk, deepInk)
QV_PALETTE_SLOT(Surface1, surface1)
QV_PALETTE_SLOT(Surface2, surface2)
QV_PALETTE_SLOT(Surface3, surface3)
QV_PALETTE_SLOT(EditorBackground, editorBackground)
QV_PALETTE_SLOT(EditorAlt, editorAlt)
QV_PALETTE_SLOT(Midnight, midnight)
QV_PALETTE_SLOT(InterfaceBlue, interfaceBlue)
QV_PALETTE_SLOT(InterfaceSecondary, interfaceSecondary)
QV_PALETTE_SLOT(Gunmetal, gunmetal)
QV_PALETTE_SLOT(Storm, storm)
QV_PALETTE_SLOT(DeepSlate, deepSlate)
QV_PALETTE_SLOT(Ink, ink)
QV_PALETTE_SLOT(Mist, mist)
QV_PALETTE_SLOT(SoftInk, softInk)
QV_PALETTE_SLOT(Info, info)

#undef QV_PALETTE_SLOT

}  // namespace qv
