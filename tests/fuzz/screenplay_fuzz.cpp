// Mutated Fountain and Final Draft texts for the screenplay readers. Every input goes to both: the
// Fountain reader never fails, and what its writer makes of a script reads back with the same blocks;
// the Final Draft reader either reads a file or refuses it with a readable error.

#include "export/screenplay/fdx_codec.h"
#include "export/screenplay/fountain_codec.h"
#include "export/screenplay/script_text.h"
#include "platform/core/errors.h"
#include "tests/fuzz/fuzz_driver.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cstdio>
#include <optional>
#include <random>

namespace {

using qv::ScriptDocument;
using qv::ScriptElementType;

// Marks of each format, put into the inputs besides the driver's own mutations.
const char* const kFountainMarks[] = {
    "/*", "*/", "[[", "]]", "\n", "\n\n", "  \n", "\r\n", "\r", "!", "@", "~", ">", "<", "> X <", "#", "#12#", "=",
    "===", "***", "^", ".", "..", "(", ")", ":", "INT. ", "EXT ", "I/E", " TO:", "FADE OUT.", "Title: ", "Notes: x\n",
    "    ", "\t", "/* @quorvanta:7 */\n", "/* @quorvanta:1 */\n", "MARA (on the radio)\n", "\u00e9", "\u2029"};
// Put right after a ">"; all but the last few keep a well-formed file well formed.
const char* const kFinalDraftMarks[] = {
    "<Paragraph Type=\"Character\"><Text>VESNA ^</Text></Paragraph>",
    "<Paragraph Type=\"Dialogue\" Number=\"3\"><Text>Now</Text><Text>!</Text></Paragraph>",
    "<Paragraph Type=\"Lyric\" Number=\"3\" Alignment=\"Center\"><Text>la</Text></Paragraph>",
    "<Paragraph><Text>plain</Text></Paragraph>", "<Paragraph/>", "<Text>x</Text>", "<DualDialogue/>",
    "<Paragraph><DualDialogue><Paragraph Type=\"Character\"><Text>A</Text></Paragraph></DualDialogue></Paragraph>",
    "<Paragraph Type=\"Act\"><Text>ACT I</Text></Paragraph>", "<![CDATA[ a ]]>", "&amp;", "&#x1F3AC;", "&lt;", " ",
    "\n", "<Paragraph>", "</Paragraph>", "<Text>", "</DualDialogue>", "&#0;"};

// Fails with the whole input kept in a file (the report shows only its start), for reading it again.
[[noreturn]] void fail(const char* what, const QByteArray& input) {
  QFile kept(QDir::temp().filePath(QStringLiteral("qv-fuzz-screenplay-fault.txt")));
  if (kept.open(QIODevice::WriteOnly)) {
    kept.write(input);
    kept.close();
    std::fprintf(stderr, "whole input in %s\n", qPrintable(kept.fileName()));
  }
  qvfuzz::fuzzFail(what, input);
}

std::vector<std::string> describe(const ScriptDocument& document) {
  std::vector<std::string> out;
  for (const qv::ScriptBlock& block : document.blocks()) {
    out.push_back((block.id() + u'|' + qv::scriptElementTypeName(block.type())).toStdString());
  }
  return out;
}

bool hasUniqueIds(const ScriptDocument& document) {
  QSet<QString> ids;
  for (const qv::ScriptBlock& block : document.blocks()) {
    if (ids.contains(block.id())) return false;
    ids.insert(block.id());
  }
  return true;
}

// Marks the format has no way to write as text: a script holding them cannot be expected to read back.
bool holdsUnwritableMarks(const ScriptDocument& document) {
  for (const qv::ScriptBlock& block : document.blocks()) {
    const QString& text = block.text();
    if (text.contains(u"/*") || text.contains(u"*/") || text.contains(u"[[") || text.contains(u"]]")) return true;
  }
  return false;
}

// What the writer makes of a script the reader made reads back with the same blocks: the same ids in
// the same order with the same types. Lyrics come back as the element their text reads as, and an
// element without text may vanish, as the format has no form for them.
void checkRoundTrip(const ScriptDocument& read, const QByteArray& input) {
  const QString written = qv::FountainCodec::encode(read, QStringLiteral("Fuzz"));
  if (!written.endsWith(u'\n') || written.endsWith(QStringLiteral("\n\n"))) {
    fail("the Fountain writer does not end in exactly one line feed", input);
  }
  const ScriptDocument again = qv::FountainCodec::decode(written);
  if (!hasUniqueIds(again)) fail("a written script reads back with an id twice", input);
  if (holdsUnwritableMarks(read)) return;
  QHash<QString, ScriptElementType> back;
  for (const qv::ScriptBlock& block : again.blocks()) back.insert(block.id(), block.type());
  std::size_t found = 0;
  for (const qv::ScriptBlock& block : read.blocks()) {
    const auto at = back.constFind(block.id());
    if (at == back.constEnd()) {
      if (!qv::scriptTrimmed(block.text()).isEmpty()) {
        fail(("a written block does not read back: " + block.id() + u'|' +
                          qv::scriptElementTypeName(block.type()) + u'|' + block.text())
                             .toUtf8()
                             .constData(),
                         input);
      }
      continue;
    }
    ++found;
    // A lyric is written as plain text, which comes back as whatever element its text reads as.
    if (block.type() != ScriptElementType::songLyric && *at != block.type()) {
      fail(("a written block reads back as another type: " + block.id() + u'|' +
                        qv::scriptElementTypeName(block.type()) + u'|' + block.text() + QStringLiteral(" -> ") +
                        qv::scriptElementTypeName(*at))
                           .toUtf8()
                           .constData(),
                       input);
    }
  }
  // Blocks the reader did not have are only the further lines of a text split on reading.
  if (describe(again).size() < found) fail("a written script reads back with fewer blocks", input);
}

void fountain(const QString& text, const QByteArray& input) {
  const ScriptDocument read = qv::FountainCodec::decode(text);
  if (read.profile() != qv::ScriptFormatProfile::screen) fail("a Fountain script is not a screenplay", input);
  if (!hasUniqueIds(read)) fail("a Fountain script reads with an id twice", input);
  checkRoundTrip(read, input);
}

void finalDraft(const QString& text, const QByteArray& input) {
  std::optional<qv::FdxImportReview> read;
  try {
    read = qv::FdxCodec::decodeWithReview(text);
  } catch (const qv::Error&) {
    throw;  // refused with a readable error, which the driver counts
  } catch (const std::exception&) {
    fail("reading a Final Draft file failed with an unexpected error", input);
  }
  const qv::FdxImportReview& review = *read;
  QSet<QString> ids;
  for (const qv::ScriptBlock& block : review.document.blocks()) ids.insert(block.id());
  for (const qv::FdxUnresolvedParagraph& paragraph : review.unresolved) {
    if (!ids.contains(paragraph.blockId)) fail("an unresolved paragraph names no block", input);
  }
  const qv::FdxExportResult preflight = qv::FdxCodec::encodeWithWarnings(review.document, QStringLiteral("Fuzz"));
  if (preflight.warnings.size() > review.document.blocks().size()) {
    fail("the export preflight warns more than once for a block", input);
  }
  // A file read for review can be written as Fountain and read again.
  const ScriptDocument again =
      qv::FountainCodec::decode(qv::FountainCodec::encode(review.document, QStringLiteral("Fuzz")));
  if (!hasUniqueIds(again)) fail("a Final Draft file written as Fountain reads with an id twice", input);
}

}  // namespace

int main(int argc, char** argv) {
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  std::mt19937 marks(options.seed);
  const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(marks); };
  return qvfuzz::runFuzz("screenplay", options, seeds, [&](const QByteArray& mutated) {
    QByteArray input = mutated;
    const bool finalDraftFile = input.contains("<FinalDraft");
    // The driver's cuts and flips leave few Final Draft files well formed; every other one starts again
    // from a seed and gets only these marks, so the reading of whole files is exercised too.
    if (finalDraftFile && below(2) == 0) {
      std::vector<const QByteArray*> files;
      for (const QByteArray& seed : seeds)
        if (seed.contains("<FinalDraft")) files.push_back(&seed);
      if (!files.empty()) input = *files[below(files.size())];
    }
    for (std::size_t n = below(5); n > 0; --n) {
      if (finalDraftFile) {
        const qsizetype after = input.indexOf('>', qsizetype(below(std::size_t(input.size()) + 1)));
        if (after >= 0) input.insert(after + 1, kFinalDraftMarks[below(std::size(kFinalDraftMarks))]);
      } else {
        input.insert(qsizetype(below(std::size_t(input.size()) + 1)), kFountainMarks[below(std::size(kFountainMarks))]);
      }
    }
    const QString text = QString::fromUtf8(input);
    fountain(text, input);
    finalDraft(text, input);
  });
}
