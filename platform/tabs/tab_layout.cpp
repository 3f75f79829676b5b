/*
 * Keeps a tree of items, tab groups, rows and columns, edits it, and turns it into a compact text
 * and back. Parents own their children and each child points back up, so edits go through
 * takeFromParent and adopt, which keep both directions in step. A move detaches the item, which
 * may collapse or drop the containers it leaves, then inserts it at a target that still exists.
 * The text depends on the parent-first order of areas(): toText numbers areas by it, and parse
 * refuses a child numbered before its parent.
 */
#include "platform/tabs/tab_layout.h"

#include "platform/text/number_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qv::tabs {

namespace tab_layout_detail {
namespace {

// Deeper nesting than this never comes from a drag; refusing it keeps a damaged text from
// exhausting the stack when the areas are later walked or destroyed.
constexpr int kMaxDepth = 200;

bool isNumberText(const QString& text) {
  static const QRegularExpression number(
      QRegularExpression::anchoredPattern(QStringLiteral("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?")));
  return number.match(text).hasMatch();
}

// These letters are part of the text format: parse compares against the same four, so a change
// here must be made there too.
QChar letterOf(AreaKind kind) {
  switch (kind) {
    case AreaKind::item: return u'I';
    case AreaKind::tabGroup: return u'T';
    case AreaKind::row: return u'R';
    case AreaKind::column: return u'C';
  }
  return u'I';
}

// Walks a layout text from left to right; every step throws on the first deviation.
class Reader {
 public:
  // Keeps a reference, not a copy, so the text must outlive the reader.
  explicit Reader(const QString& text) : m_text(text) {}

  [[noreturn]] void fail(const QString& what) const {
    throw LayoutTextError(QStringLiteral("Unreadable tab layout (%1 at %2)").arg(what).arg(m_pos), m_text);
  }
  bool atEnd() const { return m_pos >= m_text.size(); }
  qsizetype remaining() const { return m_text.size() - m_pos; }
  QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
  // At the end peek() gives a null character, which a text could also contain; the atEnd() test
  // tells the two apart.
  void expect(QChar c) {
    if (peek() != c || atEnd()) fail(QStringLiteral("expected '%1'").arg(c));
    ++m_pos;
  }
  void expectText(const QString& prefix) {
    if (!QStringView(m_text).mid(m_pos).startsWith(prefix)) fail(QStringLiteral("expected '%1'").arg(prefix));
    m_pos += prefix.size();
  }
  // A decimal count or area number; never more than the text could hold.
  qsizetype number() {
    const qsizetype start = m_pos;
    qsizetype value = 0;
    // QChar::isDigit also accepts digits of other scripts, for which subtracting '0' would give
    // nonsense, hence the ASCII bound.
    while (!atEnd() && peek().isDigit() && peek().unicode() < 128) {
      value = value * 10 + (peek().unicode() - '0');
      // Checked after every digit, so the value cannot overflow, and parse can size its vectors by
      // the count without a short text asking for huge ones. In a text of 30 characters, "99"
      // fails at its second digit.
      if (value > m_text.size()) fail(QStringLiteral("number past the text"));
      ++m_pos;
    }
    if (m_pos == start) fail(QStringLiteral("expected a number"));
    return value;
  }
  // The length comes from the text itself, so an id may contain ';', ',' or ')' without being
  // mistaken for structure.
  QString take(qsizetype length) {
    if (length > remaining()) fail(QStringLiteral("length past the text"));
    QString part = m_text.mid(m_pos, length);
    m_pos += length;
    return part;
  }
  // Stops in front of the stop character; the caller still has to consume it with expect.
  QString until(QChar stop) {
    const qsizetype end = m_text.indexOf(stop, m_pos);
    if (end < 0) fail(QStringLiteral("expected '%1'").arg(stop));
    QString part = m_text.mid(m_pos, end - m_pos);
    m_pos = end;
    return part;
  }

 private:
  const QString& m_text;
  qsizetype m_pos = 0;
};

// One area as read, with its children as area numbers instead of pointers, so the links can be
// checked before any TabArea exists.
struct Entry {
  AreaKind kind = AreaKind::item;
  std::optional<QString> id;
  std::optional<double> weight;
  bool maximized = false;
  std::vector<qsizetype> children;
};

}  // namespace
}  // namespace tab_layout_detail

// The counter is shared by all layouts and starts at 1, so areas made here get different serials
// even across layouts.
TabArea::TabArea(AreaKind kind) : m_kind(kind) {
  static quint64 next = 0;
  m_serial = ++next;
}

std::unique_ptr<TabArea> TabArea::item(std::optional<QString> id, QString name, ContentBuilder content,
                                       LeadingBuilder leading) {
  auto area = std::make_unique<TabArea>(AreaKind::item);
  area->id = std::move(id);
  area->name = std::move(name);
  area->content = std::move(content);
  area->leading = std::move(leading);
  return area;
}

// Takes over the children in the given order and points each one back at the new area; none of
// them may be null.
std::unique_ptr<TabArea> TabArea::container(AreaKind kind, std::vector<std::unique_ptr<TabArea>> children) {
  auto area = std::make_unique<TabArea>(kind);
  for (auto& child : children) {
    child->m_parent = area.get();
    area->m_children.push_back(std::move(child));
  }
  return area;
}

// Looks at direct children only and gives -1 for anything else.
int TabArea::indexOf(const TabArea* child) const {
  for (std::size_t i = 0; i < m_children.size(); ++i)
    if (m_children[i].get() == child) return int(i);
  return -1;
}

// A root is recognised by its null parent, which takeFromParent depends on, so a pointer left from
// an earlier place is cleared. A tree still held in m_root is destroyed.
void TabLayout::setRoot(std::unique_ptr<TabArea> root) {
  if (root) root->m_parent = nullptr;
  m_root = std::move(root);
}

// An item without an id never matches, not even when the id asked for is empty.
TabArea* TabLayout::findItem(const QString& id) const {
  for (TabArea* area : areas())
    if (area->isItem() && area->id == id) return area;
  return nullptr;
}

std::vector<TabArea*> TabLayout::areas() const {
  std::vector<TabArea*> out;
  if (!m_root) return out;
  std::vector<TabArea*> stack{m_root.get()};
  while (!stack.empty()) {
    TabArea* area = stack.back();
    stack.pop_back();
    out.push_back(area);
    // Children are pushed last to first so that the first is popped next. A row of a group (a, b)
    // and an item c comes out as row, group, a, b, c: each parent before its children.
    for (auto it = area->m_children.rbegin(); it != area->m_children.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

std::vector<TabArea*> TabLayout::items() const {
  std::vector<TabArea*> out;
  for (TabArea* area : areas())
    if (area->isItem()) out.push_back(area);
  return out;
}

// The index is clamped, so a negative one inserts at the front and one past the end appends. The
// parent's selectedIndex is not adjusted here.
void TabLayout::adopt(TabArea* parent, std::unique_ptr<TabArea> child, int index) {
  index = std::clamp(index, 0, int(parent->m_children.size()));
  child->m_parent = parent;
  parent->m_children.insert(parent->m_children.begin() + index, std::move(child));
}

// Hands ownership to the caller, so the raw pointer stays valid as long as the result is kept.
// Taking the root leaves the layout empty. The parent's selectedIndex is not adjusted, which is
// why detach does that first.
std::unique_ptr<TabArea> TabLayout::takeFromParent(TabArea* area) {
  TabArea* parent = area->m_parent;
  if (!parent) {
    Q_ASSERT(area == m_root.get());
    area->m_parent = nullptr;
    return std::move(m_root);
  }
  const int index = parent->indexOf(area);
  std::unique_ptr<TabArea> taken = std::move(parent->m_children[index]);
  parent->m_children.erase(parent->m_children.begin() + index);
  taken->m_parent = nullptr;
  return taken;
}

// Puts the replacement at the same position, so the parent's selectedIndex still points at the
// right place. The position must be read before the removal, since indexOf no longer finds the old
// area afterwards. Without `taken` the old area is destroyed on return.
void TabLayout::replaceArea(TabArea* old, std::unique_ptr<TabArea> replacement, std::unique_ptr<TabArea>* taken) {
  TabArea* parent = old->m_parent;
  const int index = parent ? parent->indexOf(old) : 0;
  std::unique_ptr<TabArea> removed = takeFromParent(old);
  if (parent) adopt(parent, std::move(replacement), index);
  else setRoot(std::move(replacement));
  if (taken) *taken = std::move(removed);
}

// An item cannot hold children, so an item as target is first wrapped in a new tab group that
// takes over its place and its weight. Selecting the new item and notifying listeners are left to
// the caller.
TabArea* TabLayout::addItem(TabArea* target, std::unique_ptr<TabArea> item, int index) {
  Q_ASSERT(item && item->isItem() && target);
  TabArea* added = item.get();
  if (target->kind() == AreaKind::item) {
    std::unique_ptr<TabArea> lone;
    auto group = std::make_unique<TabArea>(AreaKind::tabGroup);
    TabArea* groupPtr = group.get();
    group->weight = target->weight;
    target->weight.reset();
    replaceArea(target, std::move(group), &lone);
    adopt(groupPtr, std::move(lone), 0);
    // The new group holds one tab at this point, so the only choice is before it or after it.
    adopt(groupPtr, std::move(item), index <= 0 ? 0 : 1);
  } else {
    adopt(target, std::move(item), index);
  }
  return added;
}

TabArea* TabLayout::addItemAtRoot(std::unique_ptr<TabArea> item) {
  if (!m_root) {
    TabArea* added = item.get();
    setRoot(std::move(item));
    return added;
  }
  // One past the end makes both cases of addItem append: a container clamps it to its size, and a
  // lone item, which has no children, gets index 1 and so the place after it.
  return addItem(m_root.get(), std::move(item), int(m_root->m_children.size()) + 1);
}

TabArea* TabLayout::splitWith(TabArea* target, std::unique_ptr<TabArea> item, SplitEdge edge) {
  Q_ASSERT(item && target);
  // A tab is never split inside its group; the whole group gets the new neighbour.
  if (target->m_parent && target->m_parent->kind() == AreaKind::tabGroup) target = target->m_parent;
  const AreaKind kind = (edge == SplitEdge::left || edge == SplitEdge::right) ? AreaKind::row : AreaKind::column;
  const bool before = edge == SplitEdge::left || edge == SplitEdge::top;
  TabArea* added = item.get();
  TabArea* parent = target->m_parent;
  if (parent && parent->kind() == kind) {
    // The parent already runs in the wanted direction, so no further level is nested. The target's
    // share is halved between the two and the siblings keep theirs: 0.6 becomes 0.3 and 0.3, and
    // an unset weight counts as 1.0.
    const double share = target->weight.value_or(1.0) / 2;
    target->weight = share;
    item->weight = share;
    adopt(parent, std::move(item), parent->indexOf(target) + (before ? 0 : 1));
    return added;
  }
  auto split = std::make_unique<TabArea>(kind);
  TabArea* splitPtr = split.get();
  // The new row or column stands in the target's place with the target's weight; inside it the two
  // start with equal halves.
  split->weight = target->weight;
  std::unique_ptr<TabArea> old;
  replaceArea(target, std::move(split), &old);
  old->weight = 0.5;
  item->weight = 0.5;
  adopt(splitPtr, std::move(old), 0);
  adopt(splitPtr, std::move(item), before ? 0 : 1);
  return added;
}

// Takes the item out and tidies the containers above it. `survivor` receives the area that remains
// where the item was, for callers whose target may have been destroyed on the way; it is null when
// the layout ends up empty.
std::unique_ptr<TabArea> TabLayout::detach(TabArea* item, TabArea** survivor) {
  if (survivor) *survivor = nullptr;
  TabArea* parent = item->m_parent;
  if (parent && parent->kind() == AreaKind::tabGroup) {
    const int index = parent->indexOf(item);
    // Done before the removal, while the indexes still count the item. With three tabs and index 2
    // selected, removing any of them selects index 1; with index 1 selected, removing tab 1 keeps
    // index 1, which is then the following tab.
    if (index < parent->selectedIndex || parent->selectedIndex >= int(parent->m_children.size()) - 1)
      parent->selectedIndex = std::max(0, parent->selectedIndex - 1);
  }
  std::unique_ptr<TabArea> taken = takeFromParent(item);
  while (parent) {
    // A tab group with a single tab left is replaced by that tab, which inherits its weight and
    // its maximised state. A row or column with one child left stays.
    if (parent->kind() == AreaKind::tabGroup && parent->m_children.size() == 1) {
      std::unique_ptr<TabArea> only = std::move(parent->m_children.front());
      parent->m_children.clear();
      TabArea* onlyPtr = only.get();
      only->weight = parent->weight;
      only->maximized = only->maximized || parent->maximized;
      // Destroys the group, so `parent` must not be used after this.
      replaceArea(parent, std::move(only), nullptr);
      if (survivor) *survivor = onlyPtr;
      break;
    }
    if (!parent->m_children.empty()) {
      if (survivor) *survivor = parent;
      break;
    }
    // Read before the next step, which destroys the emptied parent.
    TabArea* grand = parent->m_parent;
    takeFromParent(parent);  // an emptied group, row or column goes
    parent = grand;
  }
  return taken;
}

// The caller receives the removed item and destroys it by dropping the result.
std::unique_ptr<TabArea> TabLayout::removeItem(TabArea* item) {
  Q_ASSERT(item && item->isItem());
  auto taken = detach(item, nullptr);
  notifyListeners();
  return taken;
}

namespace tab_layout_detail {
namespace {
bool contains(const std::vector<TabArea*>& areas, const TabArea* area) {
  return std::find(areas.begin(), areas.end(), area) != areas.end();
}
}  // namespace
}  // namespace tab_layout_detail

// Within one group `index` is a gap counted while the item is still in place, so gaps behind it
// shift down by one. Moving tab 0 to gap 2 of three tabs passes 1 to reorderInGroup and lands it
// between the other two.
void TabLayout::moveItem(TabArea* item, TabArea* target, int index) {
  if (item == target) return;
  if (target == item->m_parent && target->kind() == AreaKind::tabGroup) {
    const int from = target->indexOf(item);
    reorderInGroup(target, from, std::clamp(index > from ? index - 1 : index, 0, int(target->m_children.size()) - 1));
    return;
  }
  TabArea* survivor = nullptr;
  auto taken = detach(item, &survivor);
  // detach may have destroyed the target, for instance a group that collapsed to its last tab. The
  // pointer is only compared with the areas still present, never followed, before the survivor
  // takes its place.
  if (!tab_layout_detail::contains(areas(), target)) target = survivor;
  TabArea* moved = target ? addItem(target, std::move(taken), index) : addItemAtRoot(std::move(taken));
  select(moved);
}

void TabLayout::moveItemToSplit(TabArea* item, TabArea* target, SplitEdge edge) {
  if (item == target) return;
  // Splitting a group with its own only tab would leave nothing on the other side, so nothing
  // happens.
  if (target->kind() == AreaKind::tabGroup && target == item->m_parent && target->m_children.size() == 1) return;
  TabArea* survivor = nullptr;
  auto taken = detach(item, &survivor);
  if (!tab_layout_detail::contains(areas(), target)) target = survivor;
  if (target) splitWith(target, std::move(taken), edge);
  else addItemAtRoot(std::move(taken));
  notifyListeners();
}

// `to` is the index the tab has after the move. Indexes out of range, or equal ones, change
// nothing and notify nobody.
void TabLayout::reorderInGroup(TabArea* group, int from, int to) {
  auto& children = group->m_children;
  if (from < 0 || to < 0 || from >= int(children.size()) || to >= int(children.size()) || from == to) return;
  // The selection follows the tab, not the position: moving the unique_ptr leaves the area's
  // address unchanged, so its new index can be looked up afterwards.
  TabArea* selected = children[std::clamp(group->selectedIndex, 0, int(children.size()) - 1)].get();
  auto moving = std::move(children[from]);
  children.erase(children.begin() + from);
  children.insert(children.begin() + to, std::move(moving));
  group->selectedIndex = group->indexOf(selected);
  notifyListeners();
}

// Does nothing, and does not notify, for an item that is not in a tab group.
void TabLayout::select(TabArea* item) {
  if (!item || !item->m_parent || item->m_parent->kind() != AreaKind::tabGroup) return;
  item->m_parent->selectedIndex = item->m_parent->indexOf(item);
  notifyListeners();
}

void TabLayout::setMaximized(TabArea* area, bool maximized) {
  // Clearing every flag first leaves at most one area maximised; a null area just ends the
  // maximised state.
  for (TabArea* each : areas()) each->maximized = false;
  if (area) area->maximized = maximized;
  notifyListeners();
}

// Rows and columns are passed over even if flagged, and of several flagged areas the first in
// areas() order wins.
TabArea* TabLayout::maximizedArea() const {
  for (TabArea* area : areas())
    if (area->maximized && (area->isItem() || area->kind() == AreaKind::tabGroup)) return area;
  return nullptr;
}

int TabLayout::addListener(std::function<void()> listener) {
  m_listeners.emplace_back(m_nextListener, std::move(listener));
  return m_nextListener++;
}

void TabLayout::removeListener(int handle) {
  std::erase_if(m_listeners, [handle](const auto& entry) { return entry.first == handle; });
}

void TabLayout::notifyListeners() {
  // Because of the copy, a listener removed during a round is still called in that round, and one
  // added during it waits for the next.
  const auto listeners = m_listeners;  // a listener may remove itself
  for (const auto& [handle, listener] : listeners) listener();
}

// A tab group with items a and b and no weights gives
// "V1:3:1(T;0;;;F;2,3),2(I;1;a;;F),3(I;1;b;;F)"; an empty layout gives "V1:0:". The fields are
// kind, id length, id, weight, maximised flag (items and groups only) and child numbers. The
// selected tab, names and contents are not written.
QString TabLayout::toText() const {
  const std::vector<TabArea*> all = areas();
  QHash<const TabArea*, int> numbers;
  for (std::size_t i = 0; i < all.size(); ++i) numbers.insert(all[i], int(i) + 1);
  QString out = QStringLiteral("V1:%1:").arg(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const TabArea* area = all[i];
    if (i > 0) out += u',';
    const QString id = area->id.value_or(QString());
    out += QString::number(i + 1) + u'(' + tab_layout_detail::letterOf(area->kind()) + u';' +
           QString::number(id.size()) + u';' + id + u';' +
           (area->weight ? formatDouble(*area->weight) : QString()) ;
    if (area->isItem() || area->kind() == AreaKind::tabGroup) out += area->maximized ? u";T" : u";F";
    if (!area->isItem()) {
      out += u';';
      for (std::size_t c = 0; c < area->children().size(); ++c) {
        if (c > 0) out += u',';
        out += QString::number(numbers.value(area->children()[c].get()));
      }
    }
    out += u')';
  }
  return out;
}

// Works in two passes: the text is read into entries and fully checked, then areas are built. Any
// deviation throws LayoutTextError; null means a valid but empty layout.
std::unique_ptr<TabArea> TabLayout::parse(const QString& text, const ItemBuilder& buildItem) {
  using tab_layout_detail::Entry;
  tab_layout_detail::Reader reader(text);
  reader.expectText(QStringLiteral("V1:"));
  const qsizetype count = reader.number();
  reader.expect(u':');
  if (count == 0) {
    if (!reader.atEnd()) reader.fail(QStringLiteral("text after the last area"));
    return nullptr;
  }
  // Index 0 is unused so that entries carry their area numbers.
  std::vector<Entry> entries(std::size_t(count) + 1);
  std::vector<char> claimed(std::size_t(count) + 1, 0);
  std::vector<int> depth(std::size_t(count) + 1, 0);
  QSet<QString> itemIds;
  for (qsizetype n = 1; n <= count; ++n) {
    if (n > 1) reader.expect(u',');
    if (reader.number() != n) reader.fail(QStringLiteral("area out of order"));
    reader.expect(u'(');
    Entry& entry = entries[std::size_t(n)];
    const QChar letter = reader.peek();
    if (letter == u'I') entry.kind = AreaKind::item;
    else if (letter == u'T') entry.kind = AreaKind::tabGroup;
    else if (letter == u'R') entry.kind = AreaKind::row;
    else if (letter == u'C') entry.kind = AreaKind::column;
    else reader.fail(QStringLiteral("unknown area kind"));
    reader.expect(letter);
    reader.expect(u';');
    const qsizetype idLength = reader.number();
    reader.expect(u';');
    const QString id = reader.take(idLength);
    // The text does not tell an empty id from none, so both come back as no id.
    if (!id.isEmpty()) entry.id = id;
    reader.expect(u';');
    const QString weight = reader.until(u';');
    if (!weight.isEmpty()) {
      if (!tab_layout_detail::isNumberText(weight)) reader.fail(QStringLiteral("weight is no number"));
      entry.weight = weight.toDouble();
    }
    reader.expect(u';');
    if (entry.kind == AreaKind::item || entry.kind == AreaKind::tabGroup) {
      const QChar flag = reader.peek();
      if (flag != u'T' && flag != u'F') reader.fail(QStringLiteral("maximised flag"));
      reader.expect(flag);
      entry.maximized = flag == u'T';
    }
    if (entry.kind == AreaKind::item) {
      if (entry.id) {
        if (itemIds.contains(*entry.id)) reader.fail(QStringLiteral("item id used twice"));
        itemIds.insert(*entry.id);
      }
    } else {
      // For a row or column the separator before the children was already consumed after the
      // weight; a group has its flag in between and needs one more.
      if (entry.kind == AreaKind::tabGroup) reader.expect(u';');
      for (;;) {
        // At least one child is required, since number() fails where no digit follows.
        const qsizetype child = reader.number();
        // Children come after their parent; that and a single claim per area make a tree.
        if (child <= n || child > count) reader.fail(QStringLiteral("child not after its parent"));
        if (claimed[std::size_t(child)]) reader.fail(QStringLiteral("area claimed twice"));
        claimed[std::size_t(child)] = 1;
        // The depth of area n is final by now, because its parent has a lower number and was read
        // earlier.
        depth[std::size_t(child)] = depth[std::size_t(n)] + 1;
        if (depth[std::size_t(child)] > tab_layout_detail::kMaxDepth) reader.fail(QStringLiteral("nested too deep"));
        entry.children.push_back(child);
        if (reader.peek() != u',') break;
        reader.expect(u',');
      }
    }
    reader.expect(u')');
  }
  if (!reader.atEnd()) reader.fail(QStringLiteral("text after the last area"));
  // Area 1 cannot be claimed, as children have higher numbers than their parent. With every other
  // area claimed, it is the single root.
  for (qsizetype n = 2; n <= count; ++n)
    if (!claimed[std::size_t(n)]) reader.fail(QStringLiteral("area %1 belongs nowhere").arg(n));
  // Has to wait until all entries are read: a child comes after its group, so its kind is unknown
  // while the group is being read.
  for (qsizetype n = 1; n <= count; ++n)
    if (entries[std::size_t(n)].kind == AreaKind::tabGroup)
      for (qsizetype child : entries[std::size_t(n)].children)
        if (entries[std::size_t(child)].kind != AreaKind::item) reader.fail(QStringLiteral("tab group holds no item"));

  // Children always have higher numbers, so building from the last area up finds each child made.
  std::vector<std::unique_ptr<TabArea>> built(std::size_t(count) + 1);
  for (qsizetype n = count; n >= 1; --n) {
    Entry& entry = entries[std::size_t(n)];
    std::unique_ptr<TabArea> area;
    if (entry.kind == AreaKind::item) {
      // Items are requested from the highest number down, not in display order. The builder must
      // set the id on the item itself; only weight and maximised state are assigned below,
      // replacing what it set.
      area = buildItem(entry.id, entry.weight, entry.maximized);
      if (!area || !area->isItem()) reader.fail(QStringLiteral("no item for an id"));
    } else {
      std::vector<std::unique_ptr<TabArea>> children;
      for (qsizetype child : entry.children) children.push_back(std::move(built[std::size_t(child)]));
      area = TabArea::container(entry.kind, std::move(children));
    }
    area->weight = entry.weight;
    area->maximized = entry.maximized;
    built[std::size_t(n)] = std::move(area);
  }
  return std::move(built[1]);
}

}  // namespace qv::tabs
