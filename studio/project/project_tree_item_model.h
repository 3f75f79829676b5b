#pragma once

// One section of the project tree as a Qt item model. A rebuild either updates the rows in place
// (rows removed, rows inserted, payloads replaced) so that the view keeps its open nodes, or resets
// the model, which leaves every node closed.

#include "studio/project/project_tree_model.h"

#include <QAbstractItemModel>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace state {
class Ref;
}
class AvatarImageLoader;

class ProjectTreeItemModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  static constexpr int KeyRole = Qt::UserRole + 1;

  // The badges take their colours from the theme `ref` serves when they are drawn (without a ref, the
  // classic theme).
  explicit ProjectTreeItemModel(std::shared_ptr<state::Ref> ref, QObject* parent = nullptr);
  ~ProjectTreeItemModel() override;

  void reset(const ProjectTreeNode& root);
  // Keeps the rows whose keys stay. Returns false, after a reset, when kept rows changed order.
  bool update(const ProjectTreeNode& root);

  QModelIndex indexForKey(const QString& key) const;
  const WSNode* payload(const QModelIndex& index) const;
  QString key(const QModelIndex& index) const;
  // The row drawn as selected: the one whose node id equals `id`.
  void setSelectedId(std::optional<Uuid> id);
  std::optional<Uuid> selectedId() const { return m_selectedId; }
  void setPrimaryColor(const QColor& color) { m_primary = color; }
  // Where thumbnails and covers come from; without one every row shows its kind's badge.
  void setImageLoader(AvatarImageLoader* loader);
  // The picture address of a row: a planning item's thumbnail, a book's cover; none for the rest.
  static std::optional<QString> imageUrlFor(const WSNode& node);
  // The row being dragged (drawn faded) and the drop target an acceptable drag hovers over.
  void setDraggingKey(const QString& key);
  void setDropHoverKey(const QString& key);
  const QString& dropHoverKey() const { return m_dropHoverKey; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Item {
    QString key;
    WSNode payload;
    Item* parent = nullptr;
    std::vector<std::unique_ptr<Item>> children;
    int row() const;
  };
  static std::unique_ptr<Item> build(const ProjectTreeNode& node, Item* parent);
  bool updateChildren(Item* item, const ProjectTreeNode& node);
  QModelIndex indexOf(const Item* item) const;
  Item* itemOf(const QModelIndex& index) const;
  void indexKeys(Item* item);
  void changedRowsWithId(const std::optional<Uuid>& id);

  std::shared_ptr<state::Ref> m_ref;
  Item m_root;
  QHash<QString, Item*> m_byKey;
  std::optional<Uuid> m_selectedId;
  QColor m_primary;
  QString m_draggingKey;
  AvatarImageLoader* m_loader = nullptr;
  QString m_dropHoverKey;
};

}  // namespace qv
