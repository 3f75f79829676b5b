#include "platform/core/shared_library.h"

#include "platform/core/errors.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

// A library opened on first use hands out its functions by name, and says in words what is missing
// when the library or a function is not there, rather than leaving a null pointer to call.
TEST(SharedLibraryTest, OpensByNameAndTellsWhatIsMissing) {
  const SharedLibrary c("libc.so.6");
  const auto length = c.function<decltype(&::strlen)>("strlen");
  EXPECT_EQ(length("quill"), 5u);

  try {
    (void)c.function<decltype(&::strlen)>("no_such_function_in_any_library");
    FAIL() << "a missing function was handed out";
  } catch (const Error& error) {
    EXPECT_TRUE(error.message().contains(QStringLiteral("no_such_function_in_any_library"))) << error.what();
  }

  try {
    const SharedLibrary missing("libno-such-library-for-the-studio.so.7");
    FAIL() << "a missing library was opened";
  } catch (const Error& error) {
    EXPECT_TRUE(error.message().contains(QStringLiteral("libno-such-library-for-the-studio.so.7"))) << error.what();
  }
}

}  // namespace
}  // namespace qv
