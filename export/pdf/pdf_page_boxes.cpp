#include "export/pdf/pdf_page_boxes.h"

#include "platform/core/errors.h"
#include "platform/core/shared_library.h"
#include "shared_library_names.h"

#include <qpdf/qpdf-c.h>

namespace qv {

namespace pdf_page_boxes_detail {
namespace {

// qpdf's C functions, looked up when the first PDF's boxes are set (print exports only).
struct LibQpdf {
  SharedLibrary library{QV_QPDF_SONAME};
#define QV_QPDF_FUNCTION(name) const decltype(&::name) name = library.function<decltype(&::name)>(#name)
  QV_QPDF_FUNCTION(qpdf_init);
  QV_QPDF_FUNCTION(qpdf_cleanup);
  QV_QPDF_FUNCTION(qpdf_silence_errors);
  QV_QPDF_FUNCTION(qpdf_set_suppress_warnings);
  QV_QPDF_FUNCTION(qpdf_has_error);
  QV_QPDF_FUNCTION(qpdf_get_error);
  QV_QPDF_FUNCTION(qpdf_get_error_full_text);
  QV_QPDF_FUNCTION(qpdf_read_memory);
  QV_QPDF_FUNCTION(qpdf_get_num_pages);
  QV_QPDF_FUNCTION(qpdf_get_page_n);
  QV_QPDF_FUNCTION(qpdf_oh_has_key);
  QV_QPDF_FUNCTION(qpdf_oh_get_key);
  QV_QPDF_FUNCTION(qpdf_oh_replace_key);
  QV_QPDF_FUNCTION(qpdf_oh_is_dictionary);
  QV_QPDF_FUNCTION(qpdf_oh_is_indirect);
  QV_QPDF_FUNCTION(qpdf_oh_new_array);
  QV_QPDF_FUNCTION(qpdf_oh_append_item);
  QV_QPDF_FUNCTION(qpdf_oh_get_array_n_items);
  QV_QPDF_FUNCTION(qpdf_oh_get_array_item);
  QV_QPDF_FUNCTION(qpdf_oh_new_real_from_double);
  QV_QPDF_FUNCTION(qpdf_init_write_memory);
  QV_QPDF_FUNCTION(qpdf_set_deterministic_ID);
  QV_QPDF_FUNCTION(qpdf_write);
  QV_QPDF_FUNCTION(qpdf_get_buffer_length);
  QV_QPDF_FUNCTION(qpdf_get_buffer);
#undef QV_QPDF_FUNCTION
};

// Opened once; a failed open throws and is tried again by the next PDF.
const LibQpdf& libqpdf() {
  static const LibQpdf loaded;
  return loaded;
}

// One document read by qpdf: every object handle it gave out goes with it.
class Document {
 public:
  Document() : m_lib(libqpdf()), m_data(m_lib.qpdf_init()) {
    // Failures are read after each step below, not written to the standard error.
    m_lib.qpdf_silence_errors(m_data);
    m_lib.qpdf_set_suppress_warnings(m_data, QPDF_TRUE);
  }
  ~Document() { m_lib.qpdf_cleanup(&m_data); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const LibQpdf& lib() const { return m_lib; }
  qpdf_data data() const { return m_data; }

  // Throws the failure of the step just taken, if it failed.
  void check() const {
    if (!m_lib.qpdf_has_error(m_data)) return;
    const char* text = m_lib.qpdf_get_error_full_text(m_data, m_lib.qpdf_get_error(m_data));
    throw Error(QStringLiteral("The PDF's print boxes could not be set: %1").arg(QString::fromUtf8(text ? text : "")));
  }

  // A new direct array holding the items of `array` (the items themselves are shared).
  qpdf_oh shallowCopy(qpdf_oh array) const {
    const qpdf_oh copy = m_lib.qpdf_oh_new_array(m_data);
    const int count = m_lib.qpdf_oh_get_array_n_items(m_data, array);
    for (int i = 0; i < count; ++i) m_lib.qpdf_oh_append_item(m_data, copy, m_lib.qpdf_oh_get_array_item(m_data, array, i));
    return copy;
  }

  // The page's media box, which may be inherited from a node of the page tree above it. One inherited,
  // or held as an indirect object, is first copied onto the page, so that the page owns what it is given.
  qpdf_oh mediaBox(qpdf_oh page) const {
    qpdf_oh node = page;
    bool inherited = false;
    while (!m_lib.qpdf_oh_has_key(m_data, node, "/MediaBox")) {
      const qpdf_oh parent = m_lib.qpdf_oh_get_key(m_data, node, "/Parent");
      if (!m_lib.qpdf_oh_is_dictionary(m_data, parent)) {
        throw Error(QStringLiteral("The PDF's print boxes could not be set: a page has no media box"));
      }
      node = parent;
      inherited = true;
    }
    qpdf_oh box = m_lib.qpdf_oh_get_key(m_data, node, "/MediaBox");
    if (inherited || m_lib.qpdf_oh_is_indirect(m_data, box)) {
      box = shallowCopy(box);
      m_lib.qpdf_oh_replace_key(m_data, page, "/MediaBox", box);
    }
    return box;
  }

 private:
  const LibQpdf& m_lib;
  qpdf_data m_data;
};

}  // namespace
}  // namespace pdf_page_boxes_detail

QByteArray withPdfPrintBoxes(const QByteArray& pdf, const QRectF& trimBox) {
  using namespace pdf_page_boxes_detail;
  const Document document;
  const LibQpdf& lib = document.lib();
  const qpdf_data data = document.data();
  lib.qpdf_read_memory(data, "export.pdf", pdf.constData(), static_cast<unsigned long long>(pdf.size()), nullptr);
  document.check();
  const qpdf_oh trim = lib.qpdf_oh_new_array(data);
  for (const double side : {trimBox.left(), trimBox.top(), trimBox.right(), trimBox.bottom()}) {
    lib.qpdf_oh_append_item(data, trim, lib.qpdf_oh_new_real_from_double(data, side, 0));
  }
  const int pages = lib.qpdf_get_num_pages(data);
  document.check();
  for (int i = 0; i < pages; ++i) {
    const qpdf_oh page = lib.qpdf_get_page_n(data, static_cast<size_t>(i));
    lib.qpdf_oh_replace_key(data, page, "/TrimBox", trim);
    lib.qpdf_oh_replace_key(data, page, "/BleedBox", document.shallowCopy(document.mediaBox(page)));
    document.check();
  }
  lib.qpdf_init_write_memory(data);
  lib.qpdf_set_deterministic_ID(data, QPDF_TRUE);
  lib.qpdf_write(data);
  document.check();
  return QByteArray(reinterpret_cast<const char*>(lib.qpdf_get_buffer(data)), qsizetype(lib.qpdf_get_buffer_length(data)));
}

}  // namespace qv
