#pragma once

// cairo's functions as the PDF writers call them, looked up by name the first time a PDF is drawn.
// cairo and what it links (pixman, the X render and shared-memory libraries) serve the PDF exports
// only; linked into the program they were loaded and relocated on every start. The headers still give
// the types; only the calls go through this table. Included by the PDF canvas and font files only.

#include "platform/core/shared_library.h"
#include "shared_library_names.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

namespace qv {

struct CairoFunctions {
  SharedLibrary library{QV_CAIRO_SONAME};
#define QV_CAIRO_FUNCTION(name) const decltype(&::name) name = library.function<decltype(&::name)>(#name)
  // Contexts, state and paths.
  QV_CAIRO_FUNCTION(cairo_create);
  QV_CAIRO_FUNCTION(cairo_destroy);
  QV_CAIRO_FUNCTION(cairo_status);
  QV_CAIRO_FUNCTION(cairo_status_to_string);
  QV_CAIRO_FUNCTION(cairo_save);
  QV_CAIRO_FUNCTION(cairo_restore);
  QV_CAIRO_FUNCTION(cairo_identity_matrix);
  QV_CAIRO_FUNCTION(cairo_translate);
  QV_CAIRO_FUNCTION(cairo_rotate);
  QV_CAIRO_FUNCTION(cairo_scale);
  QV_CAIRO_FUNCTION(cairo_new_path);
  QV_CAIRO_FUNCTION(cairo_move_to);
  QV_CAIRO_FUNCTION(cairo_line_to);
  QV_CAIRO_FUNCTION(cairo_curve_to);
  QV_CAIRO_FUNCTION(cairo_rectangle);
  QV_CAIRO_FUNCTION(cairo_set_fill_rule);
  QV_CAIRO_FUNCTION(cairo_clip);
  QV_CAIRO_FUNCTION(cairo_reset_clip);
  QV_CAIRO_FUNCTION(cairo_fill);
  QV_CAIRO_FUNCTION(cairo_stroke);
  QV_CAIRO_FUNCTION(cairo_set_line_width);
  QV_CAIRO_FUNCTION(cairo_set_line_join);
  QV_CAIRO_FUNCTION(cairo_set_line_cap);
  QV_CAIRO_FUNCTION(cairo_set_dash);
  QV_CAIRO_FUNCTION(cairo_set_source_rgb);
  QV_CAIRO_FUNCTION(cairo_set_source_rgba);
  QV_CAIRO_FUNCTION(cairo_set_source_surface);
  QV_CAIRO_FUNCTION(cairo_get_source);
  QV_CAIRO_FUNCTION(cairo_pattern_set_filter);
  QV_CAIRO_FUNCTION(cairo_push_group);
  QV_CAIRO_FUNCTION(cairo_pop_group_to_source);
  QV_CAIRO_FUNCTION(cairo_paint_with_alpha);
  QV_CAIRO_FUNCTION(cairo_show_page);
  // Surfaces: the PDF being written and the pictures drawn on it.
  QV_CAIRO_FUNCTION(cairo_pdf_surface_create_for_stream);
  QV_CAIRO_FUNCTION(cairo_pdf_surface_set_metadata);
  QV_CAIRO_FUNCTION(cairo_pdf_surface_set_size);
  QV_CAIRO_FUNCTION(cairo_image_surface_create_for_data);
  QV_CAIRO_FUNCTION(cairo_surface_status);
  QV_CAIRO_FUNCTION(cairo_surface_finish);
  QV_CAIRO_FUNCTION(cairo_surface_destroy);
  QV_CAIRO_FUNCTION(cairo_surface_set_user_data);
  QV_CAIRO_FUNCTION(cairo_surface_set_mime_data);
  // Text.
  QV_CAIRO_FUNCTION(cairo_font_options_create);
  QV_CAIRO_FUNCTION(cairo_font_options_destroy);
  QV_CAIRO_FUNCTION(cairo_font_options_set_hint_metrics);
  QV_CAIRO_FUNCTION(cairo_font_options_set_hint_style);
  QV_CAIRO_FUNCTION(cairo_set_font_options);
  QV_CAIRO_FUNCTION(cairo_set_font_face);
  QV_CAIRO_FUNCTION(cairo_set_font_size);
  QV_CAIRO_FUNCTION(cairo_show_glyphs);
  QV_CAIRO_FUNCTION(cairo_show_text_glyphs);
  QV_CAIRO_FUNCTION(cairo_ft_font_face_create_for_ft_face);
  QV_CAIRO_FUNCTION(cairo_font_face_status);
  QV_CAIRO_FUNCTION(cairo_font_face_set_user_data);
  QV_CAIRO_FUNCTION(cairo_font_face_destroy);
#undef QV_CAIRO_FUNCTION
};

// The table, opened on the first call and kept for the rest of the run. Throws Error, in words an
// author can act on, when cairo is missing or lacks a function; the next call tries again.
const CairoFunctions& cairoFunctions();

}  // namespace qv
