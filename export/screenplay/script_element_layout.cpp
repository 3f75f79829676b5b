/*
 * Gives a layout its readable text, with the indent rounded to one decimal, and a hash over the
 * same three fields that its equality compares.
 */
#include "export/screenplay/script_element_layout.h"

#include <functional>

namespace qv {

QString ScriptElementLayout::toString() const {
  return QStringLiteral("ScriptElementLayout(%1in, %2, upper: %3)")
      .arg(QString::number(indent, 'f', 1), qv::toString(align),
           uppercase ? QStringLiteral("true") : QStringLiteral("false"));
}

std::size_t ScriptElementLayout::hash() const {
  std::size_t h = std::hash<double>{}(indent);
  h = h * 31 + std::size_t(align);
  return h * 31 + std::size_t(uppercase);
}

}  // namespace qv
