#include "export/import/scrivener_parser.h"

#include "export/import/import_ops.h"
#include "export/import/rtf_to_quill.h"
#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "platform/richtext/document_text.h"
#include "platform/text/utf8_text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <functional>

namespace qv {

namespace scrivener_parser_detail {
namespace {

// Reads a file of the project by its path relative to the project folder ("/" separated); none when
// there is no such file.
using _FileReader = std::function<std::optional<QByteArray>(const QString& relativePath)>;

// Where a binder item's text and synopsis lie: "Files/Data/<id>/content.rtf" and "synopsis.txt" in
// the current layout, "Files/Docs/<id>.rtf" and "<id>_synopsis.txt" in the older one.
QString dataPath(const QString& id, const QString& fileName) {
  return QStringLiteral("Files/Data/") + id + u'/' + fileName;
}
QString docsPath(const QString& id, const QString& suffix) { return QStringLiteral("Files/Docs/") + id + suffix; }

// An id that could lead out of the project's folders names no file.
bool isSafeId(const QString& id) {
  return !id.isEmpty() && !id.contains(u'/') && !id.contains(u'\\') && !id.contains(u"..") && !id.contains(u':');
}

// The project file as a light tree: element names, the two attributes the binder uses, and the text
// and child elements of each element in document order.
struct _Node {
  QString name;
  QString type;
  QString uuid;
  struct Item {
    int child = -1;
    QString text;
  };
  std::vector<Item> items;
};

std::optional<std::vector<_Node>> readTree(const QString& text) {
  std::vector<_Node> nodes;
  std::vector<int> open;
  QXmlStreamReader xml(text);
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement: {
        _Node node;
        node.name = xml.qualifiedName().toString();
        node.type = xml.attributes().value(QLatin1StringView("Type")).toString();
        node.uuid = xml.attributes().value(QLatin1StringView("UUID")).toString();
        // Projects of the older layout number their items with "ID".
        if (node.uuid.isEmpty()) node.uuid = xml.attributes().value(QLatin1StringView("ID")).toString();
        const int index = int(nodes.size());
        if (!open.empty()) nodes[size_t(open.back())].items.push_back({index, {}});
        nodes.push_back(std::move(node));
        open.push_back(index);
        break;
      }
      case QXmlStreamReader::EndElement:
        if (!open.empty()) open.pop_back();
        break;
      case QXmlStreamReader::Characters:
        if (!open.empty()) nodes[size_t(open.back())].items.push_back({-1, xml.text().toString()});
        break;
      default: break;
    }
  }
  if (xml.hasError() || nodes.empty()) return std::nullopt;
  return nodes;
}

class _Binder {
 public:
  _Binder(const std::vector<_Node>& nodes, _FileReader reader) : m_nodes(nodes), m_reader(std::move(reader)) {}

  std::optional<ScrivenerProject> read(const QString& title) {
    int binder = -1;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
      if (m_nodes[i].name == u"Binder") {
        binder = int(i);
        break;
      }
    }
    if (binder < 0) return std::nullopt;
    ScrivenerProject project;
    project.title = title;
    const auto finish = [&] {
      project.findings = m_findings;
      return project;
    };
    int draft = -1;
    QSet<QString> frontMatterTitles;
    for (const int item : childElements(binder)) {
      const QString& kind = m_nodes[size_t(item)].type;
      if (kind == u"DraftFolder") {
        if (draft < 0) draft = item;
      } else if (kind == u"ResearchFolder") {
        appendAll(project.research, folderScenes(item, 1));
      } else if (kind == u"Folder") {
        if (titleOf(item).value_or(QString()).toLower() != u"front matter") {
          // Other folders beside the manuscript (characters, places, notes) are kept with the research.
          appendAll(project.research, folderScenes(item, 1));
          continue;
        }
        for (ScrivenerScene& scene : folderScenes(item, 1)) {
          const QString key = scene.title.toLower();
          if (frontMatterTitles.contains(key)) continue;
          frontMatterTitles.insert(key);
          project.frontMatter.push_back(std::move(scene));
        }
      } else if (kind == u"Text") {
        project.research.push_back(loadScene(item));
        appendAll(project.research, collectScenes(item, 1));
      } else if (kind == u"TrashFolder") {
        m_findings.add(ImportLoss::trashedText, textsBeneath(item, 1));
      }
    }
    if (draft < 0) return std::nullopt;
    // Texts that stand in the draft beside its folders form chapters where they stand, so the
    // manuscript keeps its order; the draft folder's own text opens it.
    std::vector<ScrivenerScene> loose;
    if (std::optional<ScrivenerScene> own = folderText(draft)) loose.push_back(std::move(*own));
    const auto flushLoose = [&] {
      if (loose.empty()) return;
      project.chapters.push_back({QStringLiteral("Chapter %1").arg(project.chapters.size() + 1), std::move(loose)});
      loose.clear();
    };
    if (const int children = firstChild(draft, u"Children"); children >= 0) {
      for (const int item : childElements(children)) {
        const QString& kind = m_nodes[size_t(item)].type;
        if (kind == u"Folder") {
          std::vector<ScrivenerScene> scenes = folderScenes(item, 2);
          if (scenes.empty()) continue;
          flushLoose();
          project.chapters.push_back({itemTitle(item), std::move(scenes)});
        } else if (kind == u"Text") {
          loose.push_back(loadScene(item));
          appendAll(loose, collectScenes(item, 2));
        } else if (kind != u"TrashFolder") {
          m_findings.add(ImportLoss::binderItem);
          appendAll(loose, collectScenes(item, 2));
        }
      }
    }
    flushLoose();
    if (project.chapters.empty() && project.frontMatter.empty() && project.research.empty()) return std::nullopt;
    return finish();
  }

 private:
  static void appendAll(std::vector<ScrivenerScene>& into, std::vector<ScrivenerScene> scenes) {
    for (ScrivenerScene& scene : scenes) into.push_back(std::move(scene));
  }

  std::vector<int> childElements(int node) const {
    std::vector<int> out;
    for (const _Node::Item& item : m_nodes[size_t(node)].items)
      if (item.child >= 0) out.push_back(item.child);
    return out;
  }

  int firstChild(int node, QStringView name) const {
    for (const _Node::Item& item : m_nodes[size_t(node)].items)
      if (item.child >= 0 && m_nodes[size_t(item.child)].name == name) return item.child;
    return -1;
  }

  // All text beneath the element, in document order (walked without recursion).
  QString innerText(int node) const {
    QString text;
    std::vector<std::pair<int, size_t>> stack{{node, 0}};
    while (!stack.empty()) {
      auto& [current, next] = stack.back();
      const std::vector<_Node::Item>& items = m_nodes[size_t(current)].items;
      if (next >= items.size()) {
        stack.pop_back();
        continue;
      }
      const _Node::Item& item = items[next++];
      if (item.child >= 0) {
        stack.emplace_back(item.child, 0);
      } else {
        text += item.text;
      }
    }
    return text;
  }

  // The trimmed text of the first "Title" child; none without one.
  std::optional<QString> titleOf(int node) const {
    const int title = firstChild(node, u"Title");
    if (title < 0) return std::nullopt;
    return trimForCounts(innerText(title)).toString();
  }

  QString itemTitle(int node) const { return titleOf(node).value_or(QStringLiteral("Untitled")); }

  // The texts beneath an item, depth first, a text before its own children; folders contribute their
  // own text and their texts; other kinds contribute only the texts beneath them. `depth` is the item's own
  // nesting level in the binder; deeper than kMaxBinderDepth nothing is read.
  std::vector<ScrivenerScene> collectScenes(int node, int depth) {
    std::vector<ScrivenerScene> scenes;
    if (depth >= ScrivenerParser::kMaxBinderDepth) return scenes;
    const int children = firstChild(node, u"Children");
    if (children < 0) return scenes;
    for (const int item : childElements(children)) {
      const QString& kind = m_nodes[size_t(item)].type;
      if (kind == u"Text") {
        scenes.push_back(loadScene(item));
        appendAll(scenes, collectScenes(item, depth + 1));
      } else if (kind == u"Folder") {
        appendAll(scenes, folderScenes(item, depth + 1));
      } else if (kind != u"TrashFolder") {
        // A picture, a PDF or a web page is no text, but the texts filed beneath it are.
        m_findings.add(ImportLoss::binderItem);
        appendAll(scenes, collectScenes(item, depth + 1));
      }
    }
    return scenes;
  }

  // The texts beneath an item, at any depth.
  int textsBeneath(int node, int depth) const {
    if (depth >= ScrivenerParser::kMaxBinderDepth) return 0;
    const int children = firstChild(node, u"Children");
    if (children < 0) return 0;
    int count = 0;
    for (const int item : childElements(children))
      count += (m_nodes[size_t(item)].type == u"Text" ? 1 : 0) + textsBeneath(item, depth + 1);
    return count;
  }

  // A folder's own text, when it has one with any words, then the texts beneath it.
  std::vector<ScrivenerScene> folderScenes(int node, int depth) {
    std::vector<ScrivenerScene> scenes;
    if (depth >= ScrivenerParser::kMaxBinderDepth) return scenes;
    if (std::optional<ScrivenerScene> own = folderText(node)) scenes.push_back(std::move(*own));
    appendAll(scenes, collectScenes(node, depth));
    return scenes;
  }

  std::optional<ScrivenerScene> folderText(int node) {
    const QString& id = m_nodes[size_t(node)].uuid;
    if (!isSafeId(id)) return std::nullopt;
    std::optional<QByteArray> rtf = m_reader(dataPath(id, QStringLiteral("content.rtf")));
    if (!rtf) rtf = m_reader(docsPath(id, QStringLiteral(".rtf")));
    if (!rtf || rtf->isEmpty()) return std::nullopt;
    ImportFindings before = m_findings;
    ScrivenerScene scene = loadScene(node);
    if (trimForCounts(importOpsText(scene.content).text).isEmpty()) {
      m_findings = std::move(before);  // a text with no words is no text that went missing
      return std::nullopt;
    }
    return scene;
  }

  // The notes linked to a text ("content.comments"): the footnotes among them, by id, as plain text.
  RtfLinkedNotes linkedNotes(const QString& id) {
    RtfLinkedNotes linked;
    const std::optional<QByteArray> bytes = m_reader(dataPath(id, QStringLiteral("content.comments")));
    if (!bytes || bytes->isEmpty()) return linked;
    QXmlStreamReader xml(QString::fromUtf8(*bytes));
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Comment") continue;
      const QString noteId = xml.attributes().value(QLatin1StringView("ID")).toString();
      const QString footnote = xml.attributes().value(QLatin1StringView("Footnote")).toString().toLower();
      const QString body = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      if (footnote != u"yes" && footnote != u"true" && footnote != u"1") continue;
      const QString text = plainTextOf(RtfToQuill::convert(body.toUtf8()));
      if (!noteId.isEmpty() && !text.isEmpty()) linked.footnotes.insert(noteId, text);
    }
    return linked;
  }

  // The text of converted content, trimmed, its lines kept.
  static QString plainTextOf(const QString& content) {
    return trimForCounts(importOpsText(content).joined).toString();
  }

  ScrivenerScene loadScene(int node) {
    const QString& id = m_nodes[size_t(node)].uuid;
    ScrivenerScene scene;
    scene.title = itemTitle(node);
    scene.content = writeImportOps({{QStringLiteral("\n")}});
    if (!isSafeId(id)) return scene;
    std::optional<QByteArray> rtf = m_reader(dataPath(id, QStringLiteral("content.rtf")));
    if (!rtf) rtf = m_reader(docsPath(id, QStringLiteral(".rtf")));
    if (rtf && !rtf->isEmpty()) {
      RtfImport text = RtfToQuill::read(*rtf, linkedNotes(id));
      scene.content = std::move(text.content);
      m_findings.merge(text.findings);
    }
    std::optional<QByteArray> notes = m_reader(dataPath(id, QStringLiteral("notes.rtf")));
    if (!notes) notes = m_reader(docsPath(id, QStringLiteral("_notes.rtf")));
    if (notes && !notes->isEmpty()) {
      const QString text = plainTextOf(RtfToQuill::convert(*notes));
      if (!text.isEmpty()) scene.notes = text;
    }
    std::optional<QByteArray> synopsis = m_reader(dataPath(id, QStringLiteral("synopsis.txt")));
    if (!synopsis) synopsis = m_reader(docsPath(id, QStringLiteral("_synopsis.txt")));
    if (synopsis && !synopsis->isEmpty()) {
      const QString text = trimForCounts(QString::fromUtf8(*synopsis)).toString();
      if (!text.isEmpty()) scene.synopsis = text;
    }
    return scene;
  }

  const std::vector<_Node>& m_nodes;
  _FileReader m_reader;
  ImportFindings m_findings;
};

std::optional<ScrivenerProject> _parseXml(const QString& text, _FileReader reader, const QString& title) {
  const std::optional<std::vector<_Node>> nodes = readTree(text);
  if (!nodes) return std::nullopt;
  return _Binder(*nodes, std::move(reader)).read(title);
}

int segmentCount(const QString& name) { return int(name.count(u'/')) + 1; }

// Whether a path inside the project names a snapshot: an earlier version of a text, kept as a file of
// its own in the text's folder under "Snapshots/" ("Snapshots/<id>.snapshots/<time>.rtf").
bool isSnapshot(QStringView relativePath) {
  if (!relativePath.startsWith(u"Snapshots/") || !relativePath.endsWith(u".rtf", Qt::CaseInsensitive)) return false;
  const QStringView folder = relativePath.left(relativePath.lastIndexOf(u'/'));
  return folder.endsWith(u".snapshots", Qt::CaseInsensitive);
}

// The project with its snapshots named among what could not come in.
std::optional<ScrivenerProject> withSnapshots(std::optional<ScrivenerProject> project, int snapshots) {
  if (project) project->findings.add(ImportLoss::snapshot, snapshots);
  return project;
}

QByteArray readCappedFile(const QString& path, std::int64_t cap) {
  QFile file(path);
  if (file.size() > cap) {
    throw FormatError(QStringLiteral("%1 is larger than %2 MB.")
                          .arg(QFileInfo(path).fileName())
                          .arg(cap / (1024 * 1024)));
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw FormatError(QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
  }
  QByteArray bytes = file.read(cap + 1);
  if (bytes.size() > cap) {
    throw FormatError(QStringLiteral("%1 is larger than %2 MB.")
                          .arg(QFileInfo(path).fileName())
                          .arg(cap / (1024 * 1024)));
  }
  return bytes;
}

}  // namespace
}  // namespace scrivener_parser_detail

QString ScrivenerParser::titleFromPath(const QString& path) {
  QString name = path;
  for (const QLatin1StringView ending :
       {QLatin1StringView(".scrivx"), QLatin1StringView(".scriv"), QLatin1StringView(".zip")}) {
    if (name.endsWith(ending, Qt::CaseInsensitive)) {
      name.chop(ending.size());
      break;
    }
  }
  const QString title = trimForCounts(name).toString();
  return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

std::optional<ScrivenerProject> ScrivenerParser::parse(const QByteArray& bytes, const std::optional<QString>& title) {
  using namespace scrivener_parser_detail;
  const auto zip = std::make_shared<ZipReader>(bytes);
  // Entries are read only when the binder asks for them, each through a cap.
  auto files = std::make_shared<QHash<QString, std::int64_t>>();
  QString projectName;
  std::int64_t projectIndex = -1;
  int fewest = 0;
  const std::vector<QString> names = zip->entryNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const QString& name = names[i];
    if (name.endsWith(u'/')) continue;
    files->insert(name, std::int64_t(i));
    if (!name.toLower().endsWith(u".scrivx")) continue;
    if (projectIndex < 0 || segmentCount(name) < fewest) {
      projectName = name;
      projectIndex = std::int64_t(i);
      fewest = segmentCount(name);
    }
  }
  if (projectIndex < 0) return std::nullopt;
  const qsizetype slash = projectName.lastIndexOf(u'/');
  const QString prefix = slash < 0 ? QString() : projectName.left(slash + 1);
  const QString text = QString::fromUtf8(zip->read(projectIndex, kMaxProjectFileBytes));
  _FileReader reader = [zip, files, prefix](const QString& relativePath) -> std::optional<QByteArray> {
    const auto entry = files->constFind(prefix + relativePath);
    if (entry == files->cend()) return std::nullopt;
    return zip->read(*entry, kMaxContentFileBytes);
  };
  int snapshots = 0;
  for (auto it = files->cbegin(); it != files->cend(); ++it)
    if (it.key().startsWith(prefix) && isSnapshot(QStringView(it.key()).mid(prefix.size()))) ++snapshots;
  return withSnapshots(_parseXml(text, std::move(reader), title ? *title : titleFromPath(projectName)), snapshots);
}

std::optional<ScrivenerProject> ScrivenerParser::parseDirectory(const QString& path) {
  using namespace scrivener_parser_detail;
  if (!QFileInfo(path).isDir()) return std::nullopt;
  // Symbolic links are neither listed nor followed: the project is what lies inside the folder.
  QDirIterator entries(path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  // The project file nearest the top: a copy further down (in a backup or the data folder) is stale.
  QString projectFile;
  int fewest = 0;
  const QDir folder(path);
  while (entries.hasNext()) {
    const QString file = entries.next();
    if (!file.toLower().endsWith(u".scrivx")) continue;
    const int segments = segmentCount(folder.relativeFilePath(file));
    if (projectFile.isEmpty() || segments < fewest) {
      projectFile = file;
      fewest = segments;
    }
  }
  if (projectFile.isEmpty()) return std::nullopt;
  const QString text = decodeUtf8Strictly(readCappedFile(projectFile, kMaxProjectFileBytes));
  const QString root = QFileInfo(path).canonicalFilePath() + u'/';
  // The texts lie beside the project file, also when the chosen folder holds the ".scriv" folder.
  const QString projectFolder = QFileInfo(projectFile).absolutePath();
  _FileReader reader = [projectFolder, root](const QString& relativePath) -> std::optional<QByteArray> {
    // Ids are checked before they name a file; a link leading out of the chosen folder reads nothing.
    const QString file = QDir::toNativeSeparators(projectFolder + u'/' + relativePath);
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile() || info.isSymLink()) return std::nullopt;
    if (!info.canonicalFilePath().startsWith(root)) return std::nullopt;
    return readCappedFile(file, kMaxContentFileBytes);
  };
  int snapshots = 0;
  const QDir project(projectFolder);
  QDirIterator kept(projectFolder + QStringLiteral("/Snapshots"), QDir::Files | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
  while (kept.hasNext())
    if (isSnapshot(project.relativeFilePath(kept.next()))) ++snapshots;
  return withSnapshots(_parseXml(text, std::move(reader), titleFromPath(path.section(u'/', -1))), snapshots);
}

}  // namespace qv
