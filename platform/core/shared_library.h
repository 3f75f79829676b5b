#pragma once

// A shared library opened the first time one of its functions is needed rather than with the program.
// The archive and PDF libraries serve imports and exports only, and each brings its own dependencies
// (crypto, TLS, compression); linked into the program they were loaded and relocated on every start,
// before main() and on the path to the first window.

#include <QString>

namespace qv {

class SharedLibrary {
 public:
  // Opens the library by the name it is loaded by (its SONAME, such as "libzip.so.4"); it stays loaded
  // for the rest of the run, as a linked one would. Throws Error when it cannot be opened.
  explicit SharedLibrary(const char* soname);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The library's function `name` as the type its header declares, used as `decltype(&::name)`.
  // Throws Error when the library has no such function.
  template <class Function>
  Function function(const char* name) const {
    return reinterpret_cast<Function>(symbol(name));
  }

 private:
  void* symbol(const char* name) const;

  QString m_name;
  void* m_handle = nullptr;
};

}  // namespace qv
