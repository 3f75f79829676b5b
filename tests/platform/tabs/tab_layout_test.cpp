/*
 * Checks how a TabLayout edits its tree of areas and how it writes and reads that tree as text.
 * The editing tests change a layout through its own calls and compare it with the short picture
 * that shape draws. The text tests compare toText with exact strings, or pass text to
 * TabLayout::parse with a callback that makes the items; parse returns a root, which setRoot puts
 * into a layout. Text that does not describe one proper tree must end in a LayoutTextError.
 */
#include "platform/tabs/tab_layout.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using qv::tabs::AreaKind;
using qv::tabs::LayoutTextError;
using qv::tabs::SplitEdge;
using qv::tabs::TabArea;
using qv::tabs::TabLayout;

std::unique_ptr<TabArea> item(const QString& id) { return TabArea::item(id, id); }

// Ids in the order the layout lists its items, with "-" for an item that has none.
QStringList order(const TabLayout& layout) {
  QStringList ids;
  for (TabArea* area : layout.items()) ids << area->id.value_or(QStringLiteral("-"));
  return ids;
}

// A compact picture of the tree: kinds with their children, items by id.
QString shape(const TabArea* area) {
  if (!area) return QStringLiteral("none");
  if (area->isItem()) return area->id.value_or(QStringLiteral("-"));
  // R[T[a b] c], for example, is a row holding a tab group of a and b, with c beside it.
  QString out = area->kind() == AreaKind::tabGroup ? QStringLiteral("T[")
                : area->kind() == AreaKind::row    ? QStringLiteral("R[")
                                                   : QStringLiteral("C[");
  for (std::size_t i = 0; i < area->children().size(); ++i) {
    if (i) out += u' ';
    out += shape(area->children()[i].get());
  }
  return out + u']';
}

// Leaves out the weight and the flag it is given. Texts still come back whole in the round trip,
// because parse sets both on the item it receives.
std::unique_ptr<TabArea> rebuildItem(std::optional<QString> id, std::optional<double>, bool) {
  return TabArea::item(id, id.value_or(QString()));
}

TEST(TabLayout, AddingOntoALoneItemMakesAGroupInTheAskedOrder) {
  struct Case { int index; const char* shape; };
  // An index past the end, such as 5, adds at the end; 0 puts the new item before the one already
  // there.
  const Case cases[] = {{1, "T[a b]"}, {5, "T[a b]"}, {0, "T[b a]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    TabLayout layout;
    layout.addItemAtRoot(item("a"));
    layout.addItem(layout.root(), item("b"), c.index);
    EXPECT_EQ(shape(layout.root()), QString::fromLatin1(c.shape));
  }
}

TEST(TabLayout, RemovingCollapsesGroupsAndDropsEmptiedSplits) {
  TabLayout layout;
  layout.addItemAtRoot(item("a"));
  layout.addItem(layout.root(), item("b"), 1);
  // b sits in a tab group, so the split goes around the whole group: the new row holds T[a b] and
  // c.
  layout.splitWith(layout.findItem("b"), item("c"), SplitEdge::right);
  layout.splitWith(layout.findItem("c"), item("d"), SplitEdge::bottom);
  ASSERT_EQ(shape(layout.root()), "R[T[a b] C[c d]]");
  EXPECT_EQ(order(layout), QStringList({"a", "b", "c", "d"}));

  // A tab group left with one item is replaced by that item.
  layout.removeItem(layout.findItem("a"));
  EXPECT_EQ(shape(layout.root()), "R[b C[c d]]");
  // A split is treated differently: C[d] stays with a single child and goes when that child is
  // removed too.
  layout.removeItem(layout.findItem("c"));
  EXPECT_EQ(shape(layout.root()), "R[b C[d]]");
  layout.removeItem(layout.findItem("d"));
  EXPECT_EQ(shape(layout.root()), "R[b]");
  layout.removeItem(layout.findItem("b"));
  EXPECT_EQ(layout.root(), nullptr);
}

TEST(TabLayout, MovingKeepsTheSameItemObject) {
  TabLayout layout;
  layout.addItemAtRoot(item("a"));
  layout.addItem(layout.root(), item("b"), 1);
  TabArea* b = layout.findItem("b");
  // Splitting the group it sits in: the group collapses to "a" and "b" lands beside it.
  layout.moveItemToSplit(b, layout.root(), SplitEdge::right);
  EXPECT_EQ(shape(layout.root()), "R[a b]");
  EXPECT_EQ(layout.findItem("b"), b);
  // a is a lone item, so the move makes a group of the two in its place, and index 0 puts b first.
  // The row stays although the group is now its one child.
  layout.moveItem(b, layout.findItem("a"), 0);
  EXPECT_EQ(shape(layout.root()), "R[T[b a]]");
  EXPECT_EQ(layout.findItem("b"), b);
  // Index 0 is b, so the moved item is the one shown.
  EXPECT_EQ(layout.root()->children()[0]->selectedIndex, 0);
}

TEST(TabLayout, SelectionFollowsRemovalsAndReorders) {
  TabLayout layout;
  layout.addItemAtRoot(item("a"));
  for (const char* id : {"b", "c", "d"}) layout.addItemAtRoot(item(id));
  TabArea* group = layout.root();
  layout.select(layout.findItem("c"));
  EXPECT_EQ(group->selectedIndex, 2);
  // Takes c from place 2 to place 0; the selection stays with c, so its index moves too.
  layout.reorderInGroup(group, 2, 0);
  EXPECT_EQ(order(layout), QStringList({"c", "a", "b", "d"}));
  EXPECT_EQ(group->selectedIndex, 0);
  layout.select(layout.findItem("d"));
  layout.removeItem(layout.findItem("d"));  // the last and shown one: its neighbour shows
  EXPECT_EQ(group->selectedIndex, 2);
  // b is shown and slides from place 2 to 1, so the index has to drop by one to keep showing it.
  layout.removeItem(layout.findItem("c"));  // before the shown one
  EXPECT_EQ(group->selectedIndex, 1);
}

TEST(TabLayout, ListenersHearChangesUntilRemoved) {
  TabLayout layout;
  int heard = 0;
  const int handle = layout.addListener([&] { ++heard; });
  layout.addItemAtRoot(item("a"));
  layout.addItemAtRoot(item("b"));
  layout.select(layout.findItem("a"));
  layout.removeItem(layout.findItem("b"));
  EXPECT_EQ(heard, 2);
  layout.removeListener(handle);
  // Called directly, so a listener that was still registered would certainly be counted.
  layout.notifyListeners();
  EXPECT_EQ(heard, 2);
}

// It has 36 characters, so an id of "scene:" plus this is 42 long and one of "chapter:" plus this
// is 44, the lengths written in the texts below.
const QString kUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// After the version and the number of areas, each area is written as its number and, in
// parentheses, kind, id length, id and weight. An item ends with its maximised flag, a group has
// the flag and then its children, and a row or column has its children without a flag. The
// children are given by area number.
TEST(LayoutText, WritesTheVersionOneForm) {
  TabLayout one;
  one.addItemAtRoot(item("scene:" + kUuid));
  EXPECT_EQ(one.toText(), "V1:1:1(I;42;scene:" + kUuid + ";;F)");

  TabLayout group;
  group.addItemAtRoot(item("scene:" + kUuid));
  group.addItemAtRoot(item("chapter:" + kUuid));
  EXPECT_EQ(group.toText(), "V1:3:1(T;0;;;F;2,3),2(I;42;scene:" + kUuid + ";;F),3(I;44;chapter:" + kUuid + ";;F)");

  TabLayout split;
  split.addItemAtRoot(item("a"));
  // Both halves of the split get the weight 0.5; items that were not split have an empty weight.
  split.splitWith(split.findItem("a"), item("b"), SplitEdge::right);
  split.setMaximized(split.findItem("b"), true);
  EXPECT_EQ(split.toText(), "V1:3:1(R;0;;;2,3),2(I;1;a;0.5;F),3(I;1;b;0.5;T)");

  EXPECT_EQ(TabLayout().toText(), "V1:0:");
}

TEST(LayoutText, RoundTripsIdsWeightsAndFlags) {
  // Two of the ids contain the form's own separators. The length before an id says where it ends:
  // 5 characters for "a;b,c" and 3 for ")),". Weights such as 1.0 and 1e+21 must come back exactly
  // as written.
  const QStringList texts = {
      "V1:1:1(I;42;scene:" + kUuid + ";;F)",
      "V1:3:1(T;0;;;T;2,3),2(I;5;a;b,c;;F),3(I;3;)),;;F)",
      "V1:5:1(C;0;;1.0;2,3),2(I;1;x;0.25;T),3(R;0;;0.75;4,5),4(I;1;y;1e+21;F),5(I;0;;1.5e-7;F)",
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    TabLayout layout;
    layout.setRoot(TabLayout::parse(text, rebuildItem));
    EXPECT_EQ(layout.toText(), text);
  }
  TabLayout odd;
  // Equal text does not show where the ids were cut, so they are checked by themselves.
  odd.setRoot(TabLayout::parse("V1:3:1(T;0;;;F;2,3),2(I;5;a;b,c;;F),3(I;3;)),;;F)", rebuildItem));
  EXPECT_EQ(order(odd), QStringList({"a;b,c", ")),"}));
  // Zero areas is a valid text for an empty layout and gives a null root, whereas an empty string
  // is refused.
  EXPECT_EQ(TabLayout::parse("V1:0:", rebuildItem), nullptr);
}

// Beyond the syntax, the child numbers must form one tree: every area except the root is claimed
// exactly once, no id appears on two items, and a group does not hold a row.
TEST(LayoutText, RefusesEveryDeviation) {
  const char* const texts[] = {
      "",                                          // nothing
      "V2:1:1(I;1;a;;F)",                          // another version
      "V1:1:1(I;1;a;;F)x",                         // a trailing character
      "V1:2:1(T;0;;;F;2),,2(I;1;a;;F)",            // a doubled ","
      "V1:2:1(T;0;;;F;2)2(I;1;a;;F)",              // no "," between areas
      "V1:1:2(I;1;a;;F)",                          // numbered out of place
      "V1:1:1(X;1;a;;F)",                          // unknown kind
      "V1:1:1(I;9;a;;F)",                          // id length past the text
      "V1:99999999999:1(I;1;a;;F)",                // a count past the text
      "V1:2:1(I;1;a;;F)",                          // fewer areas than counted
      "V1:1:1(I;1;a;abc;F)",                       // weight is no number
      "V1:1:1(I;1;a;;Y)",                          // maximised flag
      "V1:1:1(T;0;;;F;)",                          // empty children
      "V1:2:1(T;0;;;F;3),2(I;1;a;;F)",             // a child that does not exist
      "V1:2:1(R;0;;;2),2(C;0;;;1)",                // a cycle back to the root
      "V1:2:1(R;0;;;1,2),2(I;1;a;;F)",             // an area its own child
      "V1:3:1(R;0;;;3,2),2(R;0;;;3),3(I;1;a;;F)",  // claimed twice
      "V1:3:1(R;0;;;2,2),2(I;1;a;;F),3(I;1;b;;F)", // claimed twice in one list
      "V1:3:1(R;0;;;2),2(I;1;a;;F),3(I;1;b;;F)",   // never claimed
      "V1:3:1(R;0;;;2,3),2(I;1;a;;F),3(I;1;a;;F)", // one id, two items
      "V1:3:1(T;0;;;F;2),2(R;0;;;3),3(I;1;a;;F)",  // a group holding a row
      "V1:1:1(R;0;;;F)",                           // a row written like a group
      "V1:1:1(I;1;a;;F;2)",                        // an item with children
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_THROW(TabLayout::parse(QString::fromLatin1(text), rebuildItem), LayoutTextError);
  }
}

TEST(LayoutText, RefusesNestingDeeperThanADragCanMake) {
  const int depth = 5000;
  QString text = QStringLiteral("V1:%1:").arg(depth + 1);
  // Writes a chain in which area n has n + 1 as its only child, rows and columns in turn:
  // 1(R;0;;;2),2(C;0;;;3), and so on. The count, the numbers and the closing item all agree, so
  // the depth is what gets refused.
  for (int n = 1; n <= depth; ++n) text += QStringLiteral("%1(%2;0;;;%3),").arg(n).arg(QChar(n % 2 ? u'R' : u'C')).arg(n + 1);
  text += QStringLiteral("%1(I;1;a;;F)").arg(depth + 1);
  EXPECT_THROW(TabLayout::parse(text, rebuildItem), LayoutTextError);
}

TEST(LayoutText, AppliesWeightAndFlagToBuiltItems) {
  std::vector<std::tuple<std::optional<QString>, std::optional<double>, bool>> asked;
  auto root = TabLayout::parse("V1:3:1(R;0;;;2,3),2(I;0;;0.5;T),3(I;1;b;;F)",
                               [&](std::optional<QString> id, std::optional<double> weight, bool maximized) {
                                 asked.emplace_back(id, weight, maximized);
                                 return TabArea::item(id, QStringLiteral("x"));
                               });
  // Three areas but two calls: the callback is asked for items, and the row is made without it.
  ASSERT_EQ(asked.size(), 2u);
  // An id of length 0 reaches the callback as no id, not as an empty string.
  EXPECT_EQ(asked[1], std::make_tuple(std::optional<QString>(), std::optional<double>(0.5), true));
  // The callback built the item without a weight or flag, so these values were put on it by parse.
  EXPECT_EQ(root->children()[0]->weight, 0.5);
  EXPECT_TRUE(root->children()[0]->maximized);
}

}  // namespace
