/*
 * Pins how palettes are looked up, compared and stored as JSON. A lookup by id gives a palette in
 * every case here, falling back to the classic one, while reading JSON is strict and throws
 * FormatError on a damaged field. Writing and reading back must return an equal palette for all
 * the built-in ones.
 */
#include "studio/settings/appearance/quorvanta_palette.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Ids match by exact case, and a scheme's UUID is not a built-in id, so both fall back.
TEST(QuorvantaPalette, ByIdFallsBackToClassicForAnythingButAnExactBuiltInId) {
  struct Case { std::optional<QString> id; const char* expected; };
  const Case cases[] = {{std::nullopt, "classic"}, {QStringLiteral("Classic"), "classic"},
                        {QStringLiteral("6f1c2a4e-8b3d-4c5e-9f70-112233445566"), "classic"},
                        {QStringLiteral("plumDusk"), "plumDusk"}, {QStringLiteral(""), "classic"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.value_or(QStringLiteral("<none>")).toStdString());
    EXPECT_EQ(QuorvantaPalette::byId(c.id).id, QLatin1String(c.expected));
  }
  EXPECT_TRUE(QuorvantaPalette::isBuiltInId(QStringLiteral("classic")));
  EXPECT_FALSE(QuorvantaPalette::isBuiltInId(QStringLiteral("Classic")));
  EXPECT_FALSE(QuorvantaPalette::isBuiltInId(QString()));
}

TEST(QuorvantaPalette, SameColorsIgnoresIdAndNameButNotAlpha) {
  QuorvantaPalette a = QuorvantaPalette::classic();
  QuorvantaPalette b = a;
  b.id = QStringLiteral("other");
  b.name = QStringLiteral("Other");
  EXPECT_TRUE(a.sameColorsAs(b));
  // The classic value is 0x22262A3C, so the alpha goes from 0x22 to 0x23.
  b.gunmetal = 0x23262A3C;  // only the alpha differs
  EXPECT_FALSE(a.sameColorsAs(b));
}

// The text is compared as written, so key order and number form are part of the contract. Opaque
// colours lie above the signed 32-bit range: 0xFF0A0B12 is written as 4278848274, not as a
// negative number.
TEST(PaletteJson, WritesIdNameAndSeventeenUnsignedIntegersInRecordOrder) {
  const QByteArray text = dumpJson(paletteToJson(QuorvantaPalette::classic()));
  EXPECT_TRUE(text.startsWith(R"({"id":"classic","name":"Classic","inkBlack":4278848274,"deepInk":)"));
  EXPECT_TRUE(text.endsWith(R"("info":4282090230,"gunmetal":572926524})"));
  for (const auto& p : QuorvantaPalette::builtIns()) {
    const QuorvantaPalette back = paletteFromJson(paletteToJson(p));
    EXPECT_EQ(back, p);
  }
}

TEST(PaletteJson, RejectsMissingNullTextAndFractionalColours) {
  const Json good = paletteToJson(QuorvantaPalette::classic());
  struct Case { const char* name; std::function<void(Json&)> damage; };
  const Case cases[] = {
      {"no gunmetal", [](Json& j) { j.erase("gunmetal"); }},
      {"surface1 as text", [](Json& j) { j["surface1"] = "0xFF13141F"; }},
      {"null colour", [](Json& j) { j["mist"] = nullptr; }},
      {"fractional colour", [](Json& j) { j["ink"] = 1.5; }},
      {"id not a text", [](Json& j) { j["id"] = 3; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row, so that the damage does not add up.
    Json broken = good;
    c.damage(broken);
    EXPECT_THROW(paletteFromJson(broken), FormatError);
  }
  Json extra = good;
  extra["unknown"] = "kept out";
  // -16119022 + 4294967296 = 4278848274, which is 0xFF0A0B12. The unknown key beside it is
  // ignored, not rejected.
  extra["inkBlack"] = std::int64_t(-16119022);  // a signed form reads through its low 32 bits
  EXPECT_EQ(paletteFromJson(extra).inkBlack, 0xFF0A0B12u);
}

}  // namespace
}  // namespace qvtest
