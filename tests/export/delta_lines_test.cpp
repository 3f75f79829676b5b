// Stored rich text walked line by line: runs with their operation's attributes, block attributes from
// the newline's operation, and a stop at the first bad operation.

#include "export/delta_lines.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// A line as text: each run followed by its attributes in braces when it has any, then " / " and the
// line's attributes when it has any: "A {\"bold\":true}word / {\"header\":1}".
QString described(const DeltaLine& line) {
  const auto attributes = [](const Attributes& a) {
    return a.isEmpty() ? QString() : QString::fromUtf8(dumpJson(a.json()));
  };
  QString out;
  for (const DeltaRun& run : line.runs) out += attributes(run.attributes) + run.text;
  const QString block = attributes(line.attributes);
  return block.isEmpty() ? out : out + QStringLiteral(" / ") + block;
}

QStringList walk(const QString& content) {
  QStringList lines;
  DeltaLineWalker walker(content);
  while (const auto line = walker.next()) lines << described(*line);
  return lines;
}

TEST(DeltaLineWalker, SplitsOperationsIntoLinesOfRuns) {
  const struct {
    const char* name;
    const char* content;
    QStringList lines;
  } cases[] = {
      {"a last line without newline", R"([{"insert":"one\ntwo"}])", {"one", "two"}},
      {"block attributes come from the newline's operation",
       R"([{"insert":"Title"},{"insert":"\n","attributes":{"header":1}},{"insert":"body\n"}])",
       {"Title / {\"header\":1}", "body"}},
      {"runs keep their own attributes",
       R"([{"insert":"a "},{"insert":"bold","attributes":{"bold":true}},{"insert":" end\n"}])",
       {"a {\"bold\":true}bold end"}},
      {"each newline of an operation ends a line with its attributes",
       R"([{"insert":"x\n\ny\n","attributes":{"italic":true}}])",
       {"{\"italic\":true}x / {\"italic\":true}", " / {\"italic\":true}", "{\"italic\":true}y / {\"italic\":true}"}},
      {"an embed between texts is skipped",
       R"([{"insert":"left"},{"insert":{"image":"map.png"}},{"insert":"right\n"}])", {"leftright"}},
      {"non-objects and inserts without text are skipped", R"([3,"text",null,{"retain":4},{"insert":"kept\n"}])",
       {"kept"}},
      {"empty lines have no runs", R"([{"insert":"\n\n"}])", {"", ""}},
      {"not a list", R"({"insert":"x\n"})", {}},
      {"not JSON", "plain words", {}},
      {"blank", "  ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(QString::fromUtf8(c.content)), c.lines) << c.name;
  EXPECT_FALSE(DeltaLineWalker(std::nullopt).next());
}

TEST(DeltaLineWalker, StopsAtTheFirstOperationWhoseAttributesAreNoMap) {
  for (const char* attributes : {R"(["bold"])", R"("bold")", "7"}) {
    SCOPED_TRACE(attributes);
    const QString content = QStringLiteral(R"([{"insert":"kept\npending"},{"insert":"x","attributes":%1},)"
                                           R"({"insert":"after\n"}])")
                                .arg(QString::fromUtf8(attributes));
    DeltaLineWalker walker(content);
    const auto first = walker.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(described(*first), QStringLiteral("kept"));
    EXPECT_THROW(walker.next(), TypeError);
    // The pending run and everything after the bad operation are gone.
    EXPECT_FALSE(walker.next());
  }
  // Null attributes are no attributes.
  EXPECT_EQ(walk(QStringLiteral(R"([{"insert":"x\n","attributes":null}])")), QStringList{"x"});
}

}  // namespace
}  // namespace qv::test
