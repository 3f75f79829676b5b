/*
 * Holds one section of the project tree as owned Item nodes and serves them to Qt views as a
 * one-column model. New content enters through reset, which rebuilds everything, or update, which
 * edits rows in place by key and falls back to reset when kept rows changed order. Both end by
 * rebuilding m_byKey, the map of raw item pointers behind key lookups and redraws. Selection,
 * dragging and drop hover are kept as an id and two keys beside the tree; their setters signal the
 * affected rows, and data() turns that state into colours and fonts.
 */
#include "studio/project/project_tree_item_model.h"

#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/cover_image_url.h"
#include "studio/project/project_tree_style.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>

namespace qv {

namespace project_tree_item_model {
namespace {

// Decides whether an update must redraw a row. A payload field that starts to affect what data()
// returns has to be compared here too, or the row keeps its old look.
bool sameLook(const WSNode& a, const WSNode& b) {
  return a.kind == b.kind && a.label() == b.label() && a.isEmpty == b.isEmpty && a.isFolder == b.isFolder &&
         a.worldNodeType == b.worldNodeType && a.pageType == b.pageType && a.thumbnailPath == b.thumbnailPath &&
         a.coverPath == b.coverPath && a.id == b.id;
}

// The kind's icon on a rounded square of its colour at 5 %.
QIcon badge(const Theme& theme, const WSNode& node) {
  const auto icon = treeRowIcon(theme, node);
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = icon.color;
  fill.setAlphaF(0.05f);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0, 0, 24, 24), 6, 6);
  // Scaled to 16 pixels and drawn at 4, the icon leaves an equal margin of 4 on each side of the
  // 24-pixel square.
  p.drawPixmap(4, 4, materialIconPixmap(icon.name, icon.color, 15, icon.style).scaled(16, 16, Qt::KeepAspectRatio));
  return QIcon(pixmap);
}

// A picture cropped to fill `size` with rounded corners, on a 24-pixel-high slot.
QIcon picture(const QImage& image, QSize size, qreal radius) {
  // Scales until both sides cover the slot, then cuts the overhang evenly: a 100 x 100 image for a
  // 20 x 26 slot becomes 26 x 26 and loses 3 pixels left and right.
  const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QImage cropped = scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                                     size.width(), size.height());
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
  p.setClipPath(clip);
  p.drawImage(0, 0, cropped);
  return QIcon(pixmap);
}

}  // namespace
}  // namespace project_tree_item_model

// Shared by data() and the loader's refresh, so the rows redrawn for a URL are the same ones that
// ask for it.
std::optional<QString> ProjectTreeItemModel::imageUrlFor(const WSNode& node) {
  if (treeNodeIsPlanningItem(node.kind) && node.thumbnailPath && !node.thumbnailPath->isEmpty()) return node.thumbnailPath;
  if (node.kind == WSKind::book) return coverImageUrl(node.coverPath);
  return std::nullopt;
}

void ProjectTreeItemModel::setImageLoader(AvatarImageLoader* loader) {
  // Cuts the old loader's signals first, so it no longer redraws rows here; with a null loader,
  // data() shows badges only.
  if (m_loader) disconnect(m_loader, nullptr, this, nullptr);
  m_loader = loader;
  if (!loader) return;
  // A picture that arrives (or fails) redraws the rows that show it.
  const auto refresh = [this](const QString& url) {
    for (Item* item : std::as_const(m_byKey))
      if (imageUrlFor(item->payload) == url) {
        const QModelIndex index = indexOf(item);
        emit dataChanged(index, index, {Qt::DecorationRole});
      }
  };
  connect(loader, &AvatarImageLoader::imageReady, this, refresh);
  connect(loader, &AvatarImageLoader::imageFailed, this, refresh);
}

// Searches the parent's children instead of storing a number, so inserts and removals need no
// renumbering; the cost grows with the number of siblings.
int ProjectTreeItemModel::Item::row() const {
  if (!parent) return 0;
  const auto& siblings = parent->children;
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return int(i);
  return 0;
}

ProjectTreeItemModel::ProjectTreeItemModel(std::shared_ptr<state::Ref> ref, QObject* parent)
    : QAbstractItemModel(parent), m_ref(std::move(ref)) {
  m_root.key = QStringLiteral("/");
}

ProjectTreeItemModel::~ProjectTreeItemModel() = default;

// Children keep a raw pointer to their parent. It stays valid when the child lists grow or shift,
// because each item is held by unique_ptr and does not move itself.
std::unique_ptr<ProjectTreeItemModel::Item> ProjectTreeItemModel::build(const ProjectTreeNode& node, Item* parent) {
  auto item = std::make_unique<Item>();
  item->key = node.key;
  item->payload = node.payload.value_or(WSNode{});
  item->parent = parent;
  item->children.reserve(node.children.size());
  for (const auto& child : node.children) item->children.push_back(build(child, item.get()));
  return item;
}

void ProjectTreeItemModel::indexKeys(Item* item) {
  for (auto& child : item->children) {
    m_byKey.insert(child->key, child.get());
    indexKeys(child.get());
  }
}

// Invalidates every index handed out before, so views lose state tied to them, such as expanded
// rows.
void ProjectTreeItemModel::reset(const ProjectTreeNode& root) {
  beginResetModel();
  m_root.children.clear();
  for (const auto& child : root.children) m_root.children.push_back(build(child, &m_root));
  m_byKey.clear();
  indexKeys(&m_root);
  endResetModel();
}

// Returns true when the rows were edited in place. False means the model has already been reset to
// the new content, so the caller need not do that but must fetch its indexes again.
bool ProjectTreeItemModel::update(const ProjectTreeNode& root) {
  const bool kept = updateChildren(&m_root, root);
  // Drops the pointers to items the walk erased and adds the items it built.
  m_byKey.clear();
  indexKeys(&m_root);
  if (!kept) reset(root);
  return kept;
}

// Matches one level of children by key in three passes, removing, inserting, then refreshing and
// descending. It returns false at the first reordering and may leave the tree half updated, which
// update() repairs with a reset.
bool ProjectTreeItemModel::updateChildren(Item* item, const ProjectTreeNode& node) {
  QSet<QString> wanted;
  for (const auto& child : node.children) wanted.insert(child.key);
  const QModelIndex parentIndex = indexOf(item);
  // Runs backwards so that an erase does not shift the rows still to be checked.
  for (int i = int(item->children.size()) - 1; i >= 0; --i) {
    if (wanted.contains(item->children[std::size_t(i)]->key)) continue;
    beginRemoveRows(parentIndex, i, i);
    item->children.erase(item->children.begin() + i);
    endRemoveRows();
  }
  // The kept rows must already stand in the new order; new rows go in at their places.
  std::size_t kept = 0;
  for (std::size_t j = 0; j < node.children.size(); ++j) {
    const auto& next = node.children[j];
    if (j < item->children.size() && item->children[j]->key == next.key) {
      ++kept;
      continue;
    }
    // From A, B to A, X, B, the key X is not found, so it is inserted at 1 and B then matches at
    // 2. From A, B to B, A, the key B is found further down, which is a move, and the walk gives
    // up.
    bool existsLater = false;
    for (std::size_t k = j; k < item->children.size(); ++k)
      if (item->children[k]->key == next.key) existsLater = true;
    if (existsLater) return false;
    beginInsertRows(parentIndex, int(j), int(j));
    item->children.insert(item->children.begin() + std::ptrdiff_t(j), build(next, item));
    endInsertRows();
  }
  for (std::size_t j = 0; j < node.children.size(); ++j) {
    Item* child = item->children[j].get();
    const auto& next = node.children[j];
    // Compared before the payload is overwritten. The copy below happens even when the look is
    // equal, so fields that are not drawn stay current; a node without a payload keeps the old
    // one.
    const bool changed = next.payload && !project_tree_item_model::sameLook(child->payload, *next.payload);
    if (next.payload) child->payload = *next.payload;
    if (changed) {
      const QModelIndex index = createIndex(int(j), 0, child);
      emit dataChanged(index, index);
    }
    if (!updateChildren(child, next)) return false;
  }
  (void)kept;
  return true;
}

QModelIndex ProjectTreeItemModel::indexForKey(const QString& key) const {
  Item* item = m_byKey.value(key);
  return item ? indexOf(item) : QModelIndex();
}

// The hidden root maps to the invalid index, which is how Qt denotes the parent of top-level rows;
// itemOf does the reverse.
QModelIndex ProjectTreeItemModel::indexOf(const Item* item) const {
  if (!item || item == &m_root) return {};
  return createIndex(item->row(), 0, const_cast<Item*>(item));
}

ProjectTreeItemModel::Item* ProjectTreeItemModel::itemOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Item*>(index.internalPointer()) : const_cast<Item*>(&m_root);
}

const WSNode* ProjectTreeItemModel::payload(const QModelIndex& index) const {
  return index.isValid() ? &itemOf(index)->payload : nullptr;
}

QString ProjectTreeItemModel::key(const QModelIndex& index) const { return index.isValid() ? itemOf(index)->key : QString(); }

// Goes through all items because several rows may carry the same id.
void ProjectTreeItemModel::changedRowsWithId(const std::optional<Uuid>& id) {
  if (!id) return;
  for (Item* item : std::as_const(m_byKey)) {
    if (item->payload.id != id) continue;
    const QModelIndex index = indexOf(item);
    emit dataChanged(index, index);
  }
}

void ProjectTreeItemModel::setSelectedId(std::optional<Uuid> id) {
  if (id == m_selectedId) return;
  const auto previous = m_selectedId;
  // Set before the signals, so a view that reads data() in response sees the new selection on both
  // rows.
  m_selectedId = id;
  changedRowsWithId(previous);
  changedRowsWithId(m_selectedId);
}

void ProjectTreeItemModel::setDraggingKey(const QString& key) {
  if (key == m_draggingKey) return;
  // The old row is looked up before its key is overwritten, so it can be redrawn without the fade.
  // An empty key ends the drag.
  const QModelIndex before = indexForKey(m_draggingKey);
  m_draggingKey = key;
  if (before.isValid()) emit dataChanged(before, before);
  if (const QModelIndex now = indexForKey(key); now.isValid()) emit dataChanged(now, now);
}

void ProjectTreeItemModel::setDropHoverKey(const QString& key) {
  if (key == m_dropHoverKey) return;
  const QModelIndex before = indexForKey(m_dropHoverKey);
  m_dropHoverKey = key;
  if (before.isValid()) emit dataChanged(before, before);
  if (const QModelIndex now = indexForKey(key); now.isValid()) emit dataChanged(now, now);
}

QModelIndex ProjectTreeItemModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  Item* item = itemOf(parent);
  if (row >= int(item->children.size())) return {};
  return createIndex(row, 0, item->children[std::size_t(row)].get());
}

QModelIndex ProjectTreeItemModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return indexOf(itemOf(child)->parent);
}

int ProjectTreeItemModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return int(itemOf(parent)->children.size());
}

int ProjectTreeItemModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ProjectTreeItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Item* item = itemOf(index);
  const WSNode& node = item->payload;
  // Requires an id, since otherwise rows without one would count as selected while nothing is.
  const bool selected = node.id && node.id == m_selectedId;
  switch (role) {
    case Qt::DisplayRole: return node.label();
    case Qt::ToolTipRole: return node.label();
    case KeyRole: return item->key;
    case Qt::DecorationRole: {
      // Without a loader, a URL or a loaded image, control falls through to the badge.
      if (const auto url = imageUrlFor(node); url && m_loader) {
        const QImage image = m_loader->image(*url);
        if (!image.isNull())
          return node.kind == WSKind::book ? project_tree_item_model::picture(image, QSize(20, 26), 3)
                                           : project_tree_item_model::picture(image, QSize(24, 24), 4);
      }
      return project_tree_item_model::badge(m_ref ? themeOf(m_ref) : Theme::classic(), node);
    }
    case Qt::ForegroundRole: {
      QColor color = selected && m_primary.isValid() ? m_primary : QColor::fromRgb(0xF2EBDD);
      if (!m_draggingKey.isEmpty() && item->key == m_draggingKey) color.setAlphaF(0.4f);
      return color;
    }
    case Qt::BackgroundRole: {
      if (m_dropHoverKey.isEmpty() || item->key != m_dropHoverKey || !m_primary.isValid()) return {};
      QColor hover = m_primary;
      hover.setAlphaF(0.18f);
      return hover;
    }
    case Qt::FontRole: {
      QFont font;
      font.setPixelSize(13);
      font.setBold(selected);
      return font;
    }
    default: return {};
  }
}

Qt::ItemFlags ProjectTreeItemModel::flags(const QModelIndex& index) const {
  // The invalid index stands for the area outside the rows.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  // Rows are not flagged selectable, so the highlight comes from m_selectedId and not from Qt's
  // selection.
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  const WSNode& node = itemOf(index)->payload;
  if (node.id && (node.kind == WSKind::planningFolder || treeNodeIsPlanningItem(node.kind))) f |= Qt::ItemIsDragEnabled;
  // Only says that a row can be a target at all; whether it accepts a given dragged row is decided
  // by treeCanDropOn.
  if (node.kind == WSKind::planningFolder || node.kind == WSKind::planningCat) f |= Qt::ItemIsDropEnabled;
  return f;
}

}  // namespace qv
