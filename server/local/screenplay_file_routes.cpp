// Screenplay files the server reads and writes: a Final Draft file imported as a new screenplay, and the
// exports of a stored one (Final Draft and PDF for the studio; Fountain, Markdown and Word as well). The
// studio's own codecs do the work, so a file reads and writes the same on either side.

#include "server/local/routes.h"

#include "server/local/access.h"
#include "server/local/record_io.h"

#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "export/pdf/pdf_font.h"
#include "export/screenplay/docx_screenplay_codec.h"
#include "export/screenplay/fdx_codec.h"
#include "export/screenplay/fountain_codec.h"
#include "export/screenplay/markdown_screenplay_codec.h"
#include "export/screenplay/screenplay_paginator.h"
#include "export/screenplay/screenplay_pdf_writer.h"
#include "export/screenplay/stored_screenplay.h"
#include "platform/core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMutex>
#include <QSet>

namespace qv::server {

namespace screenplay_file_routes {
namespace {

const QString kScriptKind = QStringLiteral("ScreenplayDocument");

// Far above a feature film in Final Draft (well under a megabyte, a few thousand paragraphs), and small
// enough that one call cannot fill the database.
constexpr qsizetype kMostFdxBytes = 8 * 1024 * 1024;
constexpr std::size_t kMostBlocks = 50'000;

ScriptDocument scriptOf(const ScreenplayDocument& document) {
  try {
    return scriptFromScreenplayDocument(document);
  } catch (const ArgumentError&) {
    throw CallError::badRequest(QStringLiteral("This screenplay holds an element the export does not know"));
  }
}

// The title a Final Draft file gives itself: its title page's title, its lines joined into one line of
// plain words.
QString titleOf(const FdxImportReview& review) {
  if (review.titlePage.title) {
    QString line = review.titlePage.title->split(u'\n').join(u' ').simplified();
    line.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    line.truncate(text_caps::kTitle);
    if (!line.isEmpty()) return line;
  }
  return QStringLiteral("Imported script");
}

// The element kinds the author chose for the paragraphs the file left open, by block id.
QHash<QString, ScriptElementType> resolutionsOf(const CallContext& ctx, std::size_t most) {
  const Json& sent = ctx.value("resolutions");
  QHash<QString, ScriptElementType> out;
  if (sent.is_null()) return out;
  if (!sent.is_object()) throw CallError::badRequest(QStringLiteral("resolutions must be a map of texts"));
  if (sent.size() > most) throw CallError::badRequest(QStringLiteral("There are more resolutions than paragraphs"));
  for (auto it = sent.begin(); it != sent.end(); ++it) {
    if (!it->is_string()) throw CallError::badRequest(QStringLiteral("resolutions must be a map of texts"));
    const QString name = jsonToQString(it->get_ref<const std::string&>());
    try {
      out.insert(QString::fromStdString(it.key()), scriptElementTypeFromName(name));
    } catch (const ArgumentError&) {
      throw CallError::badRequest(QStringLiteral("\"%1\" is not a script element").arg(name.left(40)));
    }
  }
  return out;
}

// The blocks of the review with the author's choices applied: a resolved paragraph takes the chosen
// kind and is no longer of an unknown style.
ScriptDocument resolved(const FdxImportReview& review, const QHash<QString, ScriptElementType>& choices) {
  std::vector<ScriptBlock> blocks;
  blocks.reserve(review.document.blocks().size());
  bool stagePlay = review.document.profile() == ScriptFormatProfile::stage;
  for (const ScriptBlock& block : review.document.blocks()) {
    const auto style = block.metadata().find("fdxStyle");
    const auto choice = choices.constFind(block.id());
    if (style == block.metadata().end() || choice == choices.constEnd()) {
      blocks.push_back(block);
      continue;
    }
    Json metadata = block.metadata();
    metadata.erase("fdxStyle");
    blocks.push_back(block.copyWith({.type = *choice, .metadata = &metadata}));
    if (*choice == ScriptElementType::act || *choice == ScriptElementType::stageDirection ||
        *choice == ScriptElementType::songLyric)
      stagePlay = true;
  }
  return ScriptDocument(stagePlay ? ScriptFormatProfile::stage : ScriptFormatProfile::screen, std::move(blocks));
}

// The folder of the application's font assets: the one given, else the first beside the working
// folder or the program that holds the script face.
QString fontsFolder(const QString& given) {
  if (!given.isEmpty()) return given;
  QStringList candidates{QDir::currentPath() + QStringLiteral("/assets/fonts")};
  const QString app = QCoreApplication::applicationDirPath();
  for (const char* up : {"/assets/fonts", "/../assets/fonts", "/../share/quorvanta/fonts", "/../../assets/fonts",
                         "/../../../assets/fonts"})
    candidates << app + QLatin1String(up);
  for (const QString& folder : candidates) {
    if (QFileInfo::exists(folder + u'/' + ScreenplayPdfWriter::fontFileName())) return QDir(folder).absolutePath();
  }
  return candidates.front();
}

// The script face, read once for the whole process.
std::shared_ptr<const PdfFont> scriptFace(const QString& folder) {
  static QMutex lock;
  static std::shared_ptr<const PdfFont> face;
  QMutexLocker locked(&lock);
  if (face) return face;
  // Fonts are shaped through Qt's font database, which only a GUI application has.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw CallError::unavailable(QStringLiteral("Writing PDF files"));
  const QString name = ScreenplayPdfWriter::fontFileName();
  QFile file(folder + u'/' + name);
  if (!file.open(QIODevice::ReadOnly)) {
    throw CallError::badRequest(
        QStringLiteral("The server cannot write PDF files: the script font \"%1\" is missing from %2").arg(name, folder));
  }
  try {
    face = std::make_shared<const PdfFont>(name, file.readAll());
  } catch (const Error&) {
    throw CallError::badRequest(QStringLiteral("The server cannot write PDF files: the script font \"%1\" is damaged").arg(name));
  }
  return face;
}

}  // namespace
}  // namespace screenplay_file_routes

void installScreenplayFileRoutes(Router& r, const QString& fontsPath) {
  using namespace screenplay_file_routes;
  const QString S = QStringLiteral("screenplay");
  r.on(S, QStringLiteral("importFdx"), [](CallContext& ctx) {
    const QString projectId = ctx.uuid("projectId");
    Access::requireProject(ctx, projectId, Need::write);
    const Json& xml = ctx.value("xml");
    if (!xml.is_string()) throw CallError::badRequest(QStringLiteral("xml must be a text"));
    const std::string& bytes = xml.get_ref<const std::string&>();
    if (qsizetype(bytes.size()) > kMostFdxBytes) {
      throw CallError::badRequest(
          QStringLiteral("A Final Draft file can be at most %1 MB").arg(kMostFdxBytes / (1024 * 1024)));
    }
    const FdxImportReview review = [&] {
      try {
        return FdxCodec::decodeWithReview(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
      } catch (const FormatError& e) {
        throw CallError::badRequest(QStringLiteral("This Final Draft file cannot be read: %1").arg(e.message()));
      }
    }();
    if (review.document.blocks().size() > kMostBlocks) {
      throw CallError::badRequest(
          QStringLiteral("A Final Draft file can hold at most %1 paragraphs").arg(QLocale(QLocale::English).toString(qint64(kMostBlocks))));
    }
    const ScriptDocument script = resolved(review, resolutionsOf(ctx, review.document.blocks().size()));

    ScreenplayDocument document;
    document.projectId = Uuid::parse(projectId);
    document.title = titleOf(review);
    document.profile = scriptFormatProfileName(script.profile());
    // The file's whole title page, which names the screenplay when the file gives it a title.
    ScreenplayTitlePageData page = review.titlePage;
    if (!page.title || page.title->trimmed().isEmpty()) page.title = document.title;
    document.titlePageJson = page.toJsonText();
    document.createdAt = serverNow();
    document.pageCount = qint64(ScreenplayPaginator::paginate(script).size());
    document = screenplayDocumentWithScript(std::move(document), script, [](const QString&) { return std::nullopt; },
                                            document.createdAt);
    const StoredRecord row = storedOf(document, projectId, projectId, ctx.me().profileId, document.createdAt.millis());
    ctx.store.put(row);
    ctx.changed(projectId, QStringLiteral("screenplayDocument"), document.id.toString());
    // The stored text is the record's wire form: answered as it is rather than encoded twice.
    return ctx.answerEncoded(row.body.toUtf8());
  });

  const QString fonts = fontsFolder(fontsPath);
  r.reads(S, QStringLiteral("exportScript"), [fonts](CallContext& ctx) -> Json {
    const StoredRecord row = Access::requireRecord(ctx, kScriptKind, ctx.uuid("documentId"), Need::read);
    const QString format = ctx.text("format");
    static const QSet<QString> known{QStringLiteral("fdx"), QStringLiteral("pdf"), QStringLiteral("fountain"),
                                     QStringLiteral("markdown"), QStringLiteral("docx")};
    if (!known.contains(format)) {
      throw CallError::badRequest(QStringLiteral("A screenplay cannot be exported as \"%1\"").arg(format.left(20)));
    }
    const ScreenplayDocument document = decode<ScreenplayDocument>(row);
    const ScriptDocument script = scriptOf(document);
    if (!scriptHasText(script))
      throw CallError::badRequest(QStringLiteral("This screenplay has no text yet, so there is nothing to export."));
    const ScreenplayTitlePageData page = ScreenplayTitlePageData::fromJson(document.titlePageJson);
    QString out;
    if (format == u"fdx") {
      out = FdxCodec::encode(script, document.title, page);
    } else if (format == u"fountain") {
      out = FountainCodec::encode(script, document.title, page);
    } else if (format == u"markdown") {
      out = MarkdownScreenplayCodec::encode(script);
    } else if (format == u"docx") {
      out = QString::fromLatin1(DocxScreenplayCodec::encode(script, document.title).toBase64());
    } else {
      try {
        out = QString::fromLatin1(ScreenplayPdfWriter::write(script, document.title, page, scriptFace(fonts)).toBase64());
      } catch (const CallError&) {
        throw;
      } catch (const Error& e) {
        throw CallError::badRequest(QStringLiteral("The PDF file could not be written: %1").arg(e.message()));
      }
    }
    return Json(out.toStdString());  // a JSON string: escaped once, as the reply is written
  });
}

}  // namespace qv::server
