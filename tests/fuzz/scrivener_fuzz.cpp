// Mutated Scrivener projects for the Scrivener import reader. An input is the project file followed
// by texts separated by lines "====": the k-th text is the content.rtf of the item whose UUID is k
// (from 1); a text that starts with "<Comments" is the linked notes of the text before it, one that
// starts with "NOTES " its document notes. They go into an archive stored without compression, so the
// mutations reach the files.

#include "export/import/scrivener_parser.h"
#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "tests/fuzz/fuzz_driver.h"
#include "tests/fuzz/import_fuzz_checks.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  return qvfuzz::runFuzz("scrivener", options, seeds, [&](const QByteArray& input) {
    qv::ZipWriter zip;
    qsizetype start = 0;
    int k = 0;
    for (;;) {
      const qsizetype split = input.indexOf("\n====\n", start);
      const QByteArray part = input.mid(start, split < 0 ? -1 : split - start);
      if (k == 0) {
        zip.add(QStringLiteral("Novel.scriv/Novel.scrivx"), part, qv::ZipWriter::Compression::stored);
      } else if (k > 1 && part.startsWith("<Comments")) {
        zip.add(QStringLiteral("Novel.scriv/Files/Data/%1/content.comments").arg(k - 1), part, qv::ZipWriter::Compression::stored);
        --k;
      } else if (k > 1 && part.startsWith("NOTES ")) {
        zip.add(QStringLiteral("Novel.scriv/Files/Data/%1/notes.rtf").arg(k - 1), part.mid(6), qv::ZipWriter::Compression::stored);
        --k;
      } else {
        zip.add(QStringLiteral("Novel.scriv/Files/Data/%1/content.rtf").arg(k), part, qv::ZipWriter::Compression::stored);
      }
      ++k;
      if (split < 0) break;
      start = split + 6;
    }
    std::optional<qv::ScrivenerProject> project;
    try {
      project = qv::ScrivenerParser::parse(zip.finish(), std::nullopt);
    } catch (const qv::Error&) {
      return;
    } catch (const std::exception&) {
      qvfuzz::fuzzFail("reading a project failed with an unexpected error", input);
    }
    if (!project) return;
    qvfuzz::checkFindings(project->findings, input);
    if (project->chapters.empty() && project->frontMatter.empty() && project->research.empty())
      qvfuzz::fuzzFail("an empty project was not refused", input);
    for (const qv::ScrivenerChapter& chapter : project->chapters) {
      if (chapter.scenes.empty()) qvfuzz::fuzzFail("a chapter without scenes", input);
      for (const qv::ScrivenerScene& scene : chapter.scenes) {
        qvfuzz::checkImportContent(scene.content, input);
        if (scene.synopsis && scene.synopsis->trimmed().isEmpty()) qvfuzz::fuzzFail("a blank synopsis", input);
        if (scene.notes && scene.notes->trimmed().isEmpty()) qvfuzz::fuzzFail("blank document notes", input);
      }
    }
  });
}
