/*
 * Opens a library at run time and looks up its functions, turning a failure of either step into an
 * Error with a readable message.
 */
#include "platform/core/shared_library.h"

#include "platform/core/errors.h"

#include <dlfcn.h>

namespace qv {

SharedLibrary::SharedLibrary(const char* soname) : m_name(QString::fromUtf8(soname)) {
  // RTLD_NOW binds undefined functions here, so an unresolved one fails in the constructor and not
  // in a later call.
  m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char* why = dlerror();
    throw Error(QStringLiteral("A library the studio needs is missing from this computer (%1): %2")
                    .arg(m_name, QString::fromUtf8(why ? why : "not found")));
  }
}

void* SharedLibrary::symbol(const char* name) const {
  dlerror();
  void* found = dlsym(m_handle, name);
  if (!found) {
    throw Error(QStringLiteral("The library %1 on this computer lacks %2, which the studio needs")
                    .arg(m_name, QString::fromUtf8(name)));
  }
  return found;
}

}  // namespace qv
