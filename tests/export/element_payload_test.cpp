// Page-element payloads read tolerantly, without their provenance record.

#include "export/element_payload.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Only a sourceRef at the top level is dropped; one inside a nested object stays. Lists, numbers,
// texts, null, broken JSON and empty input all give an empty object, so a caller can look up keys
// without checking the kind first.
TEST(ElementPayload, DecodesObjectsInOrderWithoutSourceRefAndAnythingElseAsEmpty) {
  const struct {
    const char* name;
    const char* payload;
    const char* decoded;  // written back compactly
  } cases[] = {
      {"an image element, nested crop untouched",
       R"({"assetId":"a1","crop":{"x":0.1,"y":0,"width":0.75,"height":1.0},"note":"moon","sourceRef":{"tool":"assist"}})",
       R"({"assetId":"a1","crop":{"x":0.1,"y":0,"width":0.75,"height":1.0},"note":"moon"})"},
      {"key order kept", R"({"z":1,"a":{"sourceRef":"inner stays"},"m":[1,2]})",
       R"({"z":1,"a":{"sourceRef":"inner stays"},"m":[1,2]})"},
      {"only sourceRef", R"({"sourceRef":"chat-7"})", "{}"},
      {"empty object", "{}", "{}"},
      {"a list", R"([{"assetId":"a1"}])", "{}"},
      {"a number", "42", "{}"},
      {"a text", R"("caption")", "{}"},
      {"null", "null", "{}"},
      {"not JSON", "{assetId:", "{}"},
      {"empty text", "", "{}"},
  };
  for (const auto& c : cases) {
    const Json decoded = decodeElementPayload(QString::fromUtf8(c.payload));
    EXPECT_TRUE(decoded.is_object()) << c.name;
    // The written text is compared, not the parsed values, so a changed key order or a number
    // written differently, such as 1 for 1.0, fails too.
    EXPECT_EQ(dumpJson(decoded), QByteArray(c.decoded)) << c.name;
  }
}

}  // namespace
}  // namespace qv::test
