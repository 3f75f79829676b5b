#include "studio/planning/research_board/board_image_source.h"

#include "platform/core/errors.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace qv {
namespace {

// A failed image upload tells the author what went wrong in the studio's words, never a C++ type.
TEST(BoardImageSource, AFailedUploadReadsAsAnAuthorsMessage) {
  const struct {
    const char* name;
    std::exception_ptr failure;
    QString message;
  } cases[] = {
      {"the server's explanation", std::make_exception_ptr(Error(QStringLiteral("The upload was refused"))),
       QStringLiteral("Error adding the image: The upload was refused")},
      {"a programming fault", std::make_exception_ptr(std::bad_alloc()),
       QStringLiteral("Error adding the image: the image was not added, please try again")},
      {"a library's own text", std::make_exception_ptr(std::out_of_range("basic_string::substr")),
       QStringLiteral("Error adding the image: the image was not added, please try again")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(boardImageFailureMessage(c.failure), c.message);
  }
}

// Without a server connection the upload fails with a message instead of reaching a null client.
TEST(BoardImageSource, UploadWithoutAConnectionFailsWithAMessage) {
  std::exception_ptr failure;
  try {
    qvtest::await(uploadBoardImage(nullptr, QStringLiteral("board"), PickedImage{QByteArray("png"), QStringLiteral("a.png")}));
  } catch (...) {
    failure = std::current_exception();
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(boardImageFailureMessage(failure),
            QStringLiteral("Error adding the image: the studio is not connected to the server"));
}

}  // namespace
}  // namespace qv
