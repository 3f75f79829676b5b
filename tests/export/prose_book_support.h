#pragma once

// Small books for the Word and e-book writers' tests, with invented names: records, rich-text contents
// built from (text, attributes) pieces, pictures in several formats, the entries of a written package,
// and running the command-line checkers over a folder of written files.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "client/protocol/definitions/scene.h"
#include "export/format/format_spec.h"
#include "platform/archive/zip_archive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::test {

using SceneTexts = std::unordered_map<Uuid, std::optional<QString>>;

inline Book proseBook(const QString& title = QStringLiteral("The Lantern Orchard")) {
  Book b{};
  b.id = Uuid::parse(QStringLiteral("0b6f1c2e-7d1a-4c55-9a3e-1f2d3c4b5a69"));
  b.title = title;
  return b;
}

inline Scene proseScene(std::int64_t sortOrder) {
  Scene s{};
  s.sortOrder = sortOrder;
  return s;
}

inline Chapter proseChapter(const QString& title, std::int64_t sortOrder, std::vector<Scene> scenes = {},
                            std::optional<Uuid> partId = std::nullopt) {
  Chapter c{};
  c.title = title;
  c.sortOrder = sortOrder;
  c.partId = partId;
  c.scenes = std::move(scenes);
  return c;
}

inline BookPart prosePart(const QString& title, std::optional<QString> subtitle = std::nullopt) {
  BookPart p{};
  p.title = title;
  p.subtitle = std::move(subtitle);
  return p;
}

inline FrontMatterPage matterPage(FrontMatterPageType type, std::optional<QString> title,
                                  std::optional<QString> content, std::int64_t sortOrder,
                                  BookMatterPlacement placement = BookMatterPlacement::front) {
  FrontMatterPage p{};
  p.pageType = type;
  p.title = std::move(title);
  p.content = std::move(content);
  p.sortOrder = sortOrder;
  p.placement = placement;
  return p;
}

// One operation of a rich-text content: its text and its attributes as a JSON object text ("" for none).
struct Op {
  QString text;
  QByteArray attributes = {};
};

inline QString delta(const std::vector<Op>& ops) {
  QJsonArray array;
  for (const Op& op : ops) {
    QJsonObject o{{QStringLiteral("insert"), op.text}};
    if (!op.attributes.isEmpty()) o[QStringLiteral("attributes")] = QJsonDocument::fromJson(op.attributes).object();
    array.append(o);
  }
  return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

inline QByteArray pictureBytes(int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Every entry of a package by name, and the names in the package's order.
struct Package {
  std::vector<QString> names;
  std::map<QString, QByteArray> entries;

  QString text(const QString& name) const {
    const auto it = entries.find(name);
    return it == entries.end() ? QString() : QString::fromUtf8(it->second);
  }
  bool has(const QString& name) const { return entries.count(name) > 0; }
};

inline Package openPackage(const QByteArray& bytes) {
  Package package;
  ZipReader reader(bytes);
  package.names = reader.entryNames();
  for (std::int64_t i = 0; i < std::int64_t(package.names.size()); ++i)
    package.entries[package.names[std::size_t(i)]] = reader.read(i, 64 << 20);
  return package;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct ProcessResult {
  int exitCode = -1;
  QString output;
};

inline ProcessResult runProcess(const QString& program, const QStringList& arguments, int timeoutMs = 240000,
                                const QString& workingDirectory = {}) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
  process.start(program, arguments);
  process.waitForFinished(timeoutMs);
  ProcessResult result;
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.output = QString::fromUtf8(process.readAll());
  return result;
}

}  // namespace qv::test

namespace qv::test {

// A whole book as both writers take it, in the variants the command-line checkers read.
struct ProseBookInput {
  std::optional<QString> author = QStringLiteral("Mara Vell");
  Book book = proseBook();
  std::vector<Chapter> chapters;
  FormatSpec format;
  std::vector<FrontMatterPage> pages;
  std::vector<BookPart> parts;
  std::optional<QByteArray> ornament;
  QByteArray cover = pictureBytes(60, 90, "PNG");
  SceneTexts texts;

  // A chapter whose scenes hold the given contents in this order. They are stored last first: the
  // writers sort scenes by their sort order.
  void addChapter(const QString& title, const std::vector<QString>& sceneTexts,
                  std::optional<Uuid> partId = std::nullopt) {
    std::vector<Scene> scenes;
    for (std::size_t i = 0; i < sceneTexts.size(); ++i) {
      scenes.insert(scenes.begin(), proseScene(std::int64_t(i)));
      texts[scenes.front().id] = sceneTexts[i];
    }
    chapters.push_back(proseChapter(title, std::int64_t(chapters.size()), std::move(scenes), partId));
  }
};

// Writes the XML parts of a package (by their name's ending) below `folder` and adds their paths to
// `paths`, for one run of xmllint over several packages.
inline bool writeXmlParts(const Package& package, const QString& folder, QStringList& paths) {
  for (const auto& [name, bytes] : package.entries) {
    static const QStringList endings = {".xml", ".rels", ".xhtml", ".opf"};
    if (std::none_of(endings.begin(), endings.end(), [&name](const QString& e) { return name.endsWith(e); })) continue;
    const QString path = folder + QLatin1Char('/') + name;
    if (!writeFile(path, bytes)) return false;
    paths << path;
  }
  return true;
}

inline QString sampleParagraphs(int count, const QString& seed) {
  std::vector<Op> ops;
  for (int i = 0; i < count; ++i) {
    ops.push_back({seed + QStringLiteral(" walked the harbour road as the lamps came on, "), {}});
    ops.push_back({QStringLiteral("counting"), R"({"italic":true})"});
    ops.push_back({QStringLiteral(" the boats & the gulls.\n"), {}});
  }
  return delta(ops);
}

// "plain": two chapters of two scenes. "rich": parts A, B, A, footnotes over two scenes, drop cap and
// opening small capitals, a PNG ornament, a hyphenated ISBN, an empty chapter title, headings, every
// matter type. "long": a hundred chapters, a JPEG ornament and a WebP cover.
inline ProseBookInput sampleBook(const QString& variant) {
  ProseBookInput in;
  if (variant == QLatin1String("plain")) {
    in.addChapter(QStringLiteral("The Harbour"), {sampleParagraphs(3, "Ilse"), sampleParagraphs(2, "Tomas")});
    in.addChapter(QStringLiteral("The Hill"), {sampleParagraphs(2, "Ilse"), sampleParagraphs(2, "Wren")});
    return in;
  }
  if (variant == QLatin1String("rich")) {
    in.book.subtitle = QStringLiteral("A Novel in Three Tides");
    in.book.isbn = QStringLiteral("978-0-306-40615-7");
    in.book.description = QStringLiteral("A ferry, a lighthouse & two sisters.");
    in.book.genre = QStringLiteral("Literary");
    in.book.yearPublished = 2027;
    in.format = FormatSpec{.dropCapEnabled = true, .firstLineSmallCapsWords = 3,
                           .sceneBreakStyle = SceneBreakStyle::custom, .trimSize = TrimSize::s6x9};
    in.ornament = pictureBytes(300, 100, "PNG");
    const BookPart a = prosePart(QStringLiteral("Ebb"), QStringLiteral("Before the storm"));
    const BookPart b = prosePart(QStringLiteral("Flood"));
    in.parts = {a, b};
    const QString noted =
        delta({{QStringLiteral("Once upon a time there was a ferry")},
               {QStringLiteral("."), R"({"footnote":"The ferry ran twice a day."})"},
               {QStringLiteral("\n")},
               {QStringLiteral("A heading")},
               {QStringLiteral("\n"), R"({"header":2})"},
               {QStringLiteral("Centred"), R"({"bold":true})"},
               {QStringLiteral("\n"), R"({"align":"center"})"},
               {QStringLiteral("Struck and underlined"), R"({"strike":true,"underline":true})"},
               {QStringLiteral("\n\n")}});
    const QString second = delta({{QStringLiteral("The light"), {}},
                                  {QStringLiteral(" turned."), R"({"footnote":"Every nine seconds."})"},
                                  {QStringLiteral("\n")}});
    in.addChapter(QStringLiteral("Low Water"), {noted, second}, a.id);
    in.addChapter(QString(), {sampleParagraphs(2, "Wren")}, b.id);
    in.addChapter(QStringLiteral("High Water"), {sampleParagraphs(1, "Ilse"), sampleParagraphs(1, "Tomas")}, a.id);
    std::int64_t order = 0;
    for (std::size_t t = 0; t < 15; ++t) {
      const auto type = FrontMatterPageType(t);
      const bool back = type == FrontMatterPageType::epilogue || type == FrontMatterPageType::afterword ||
                        type == FrontMatterPageType::aboutAuthor;
      in.pages.push_back(matterPage(type, t % 2 ? std::optional<QString>(QStringLiteral("Page %1").arg(t)) : std::nullopt,
                                    delta({{QStringLiteral("Matter text"), R"({"footnote":"Dropped in e-books."})"},
                                           {QStringLiteral("\n")}}),
                                    order++, back ? BookMatterPlacement::back : BookMatterPlacement::front));
    }
    return in;
  }
  in.cover = pictureBytes(60, 90, "WEBP");
  in.format.sceneBreakStyle = SceneBreakStyle::custom;
  in.ornament = pictureBytes(200, 100, "JPEG");
  for (int i = 0; i < 100; ++i)
    in.addChapter(QStringLiteral("Chapter %1").arg(i + 1), {sampleParagraphs(1, "Ilse"), sampleParagraphs(1, "Wren")});
  return in;
}

}  // namespace qv::test
