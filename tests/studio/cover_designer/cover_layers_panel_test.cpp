// The layers panel: rows by surface with the top of each stack first, the selected row's buttons and
// what they do, and the question before a layer is deleted.

#include "studio/cover_designer/cover_layers_panel.h"

#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "tests/export/cover/cover_composition_support.h"
#include "tests/support/await_task.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test::cover_layers_test {
namespace {

// Drives a layers panel and its controller inside a shown window and checks that the two stay in
// step. Each test builds its own Panel, which puts a composition into a controller and hands that
// to the widget. Clicks go in through the drawn buttons, and results are read back from the
// widgets or from the controller's selection and elements. Layers go by small numbers that become
// fixed ids, so 2 gives the id ending in 000000000002. Where a result may need a turn of the event
// loop, pumpUntil waits for it before it is read.
QString layerId(int n) { return QStringLiteral("f0f1f2f3-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

// Front: "Lower" (0), "Upper" (1); back: artwork of a known asset; spine: artwork of an unknown one.
CoverComposition layered() {
  CoverComposition c;
  // The number after the surface is the place in that surface's stack, and the higher one lies on
  // top, so "Upper" at 1 is listed before "Lower" at 0.
  c.elements = {textElement(layerId(1), CoverSurface::front, 0, QStringLiteral("Lower")),
                textElement(layerId(2), CoverSurface::front, 1, QStringLiteral("Upper")),
                imageElement(layerId(3), CoverSurface::back, 0, kFrontArt),
                imageElement(layerId(4), CoverSurface::spine, 0, kBackArt)};
  return c;
}

struct Panel {
  QWidget window;
  CoverComposerController controller;
  // Owned by the window as its Qt parent, so the tests do not delete it.
  CoverLayersPanel* panel;

  // The last controller argument supplies the ids of new elements. It gives layer 99 each time, so
  // a copy can be found by a known id, and a test can make just one without a clash.
  explicit Panel(CoverComposition c = layered()) : controller(c, false, [] { return layerId(99); }) {
    IllustrationAsset known{};
    known.id = Uuid::parse(kFrontArt);
    known.originalFileName = QStringLiteral("meadow-fox.png");
    panel = new CoverLayersPanel(Theme::classic(), &controller, {known}, &window);
    window.resize(420, 700);
    window.show();
  }
  // The rows as drawn now, top to bottom, by their accessible names.
  QStringList rows() const {
    QStringList out;
    // The order of this list is that of the panel's child objects, not of their positions on the
    // screen.
    for (QPushButton* line : panel->findChildren<QPushButton*>(QStringLiteral("cover-layer-line"))) {
      if (line->isVisibleTo(panel)) out << line->accessibleName();
    }
    return out;
  }
  // The row drawn now (rows replaced by a change go once the event loop turns).
  QWidget* row(int n) const {
    // The id is part of the object name, so the old and the new row of one layer share a name
    // until the old one is deleted. The visibility check picks the one in use.
    for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("cover-layer-") + layerId(n))) {
      if (row->isVisibleTo(panel)) return row;
    }
    return nullptr;
  }
  QPushButton* line(int n) const {
    QWidget* r = row(n);
    return r ? r->findChild<QPushButton*>(QStringLiteral("cover-layer-line")) : nullptr;
  }
  // Finds a button by its tooltip, so "Lock layer" turning into "Unlock layer" is seen as one
  // button gone and another present. Null means that no visible button has the text.
  QToolButton* button(const QString& tip) const {
    for (QToolButton* b : panel->findChildren<QToolButton*>()) {
      if (b->toolTip() == tip && b->isVisibleTo(panel)) return b;
    }
    return nullptr;
  }
};

TEST(CoverLayersPanel, ListsEachSurfaceTopFirstOrSaysItIsEmpty) {
  Panel p;
  EXPECT_EQ(p.rows(), (QStringList{QStringLiteral("Upper front layer"), QStringLiteral("Lower front layer"),
                                   QStringLiteral("meadow-fox.png back layer"), QStringLiteral("Artwork spine layer")}));

  Panel empty(blankComposition());
  QStringList lines;
  for (const char* surface : {"front", "back", "spine"}) {
    auto* none = empty.panel->findChild<QLabel*>(QStringLiteral("cover-layers-empty-") + QLatin1String(surface));
    ASSERT_TRUE(none) << surface;
    lines << none->text();
  }
  EXPECT_EQ(lines, (QStringList{QStringLiteral("No front layers"), QStringLiteral("No back layers"),
                                QStringLiteral("No spine layers")}));
}

TEST(CoverLayersPanel, TheSelectedRowsButtonsMoveLockAndDuplicate) {
  struct Case {
    int layer;
    bool backward, forward;
  };
  // Layer 1 lies at the bottom of the front with one above it, so it can only go forward. Layer 2
  // is on top and can only go backward. Layer 3 is alone on the back and can go neither way.
  for (const Case c : {Case{1, false, true}, Case{2, true, false}, Case{3, false, false}}) {
    SCOPED_TRACE(c.layer);
    Panel p;
    EXPECT_FALSE(p.button(QStringLiteral("Move layer forward"))) << "buttons only on the selected row";
    p.line(c.layer)->click();
    EXPECT_EQ(p.controller.selectedElementId(), layerId(c.layer));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return p.button(QStringLiteral("Move layer forward")) != nullptr; }));
    EXPECT_EQ(p.button(QStringLiteral("Move layer backward"))->isEnabled(), c.backward);
    EXPECT_EQ(p.button(QStringLiteral("Move layer forward"))->isEnabled(), c.forward);
  }

  Panel p;
  p.line(1)->click();
  p.button(QStringLiteral("Move layer forward"))->click();
  // Only the two front rows are compared. The selection must follow the moved layer by its id, not
  // stay at the place in the list.
  EXPECT_EQ(p.rows().mid(0, 2), (QStringList{QStringLiteral("Lower front layer"), QStringLiteral("Upper front layer")}));
  EXPECT_EQ(p.controller.selectedElementId(), layerId(1));

  p.button(QStringLiteral("Lock layer"))->click();
  // Read from the controller and not from the button, to show that the click changed the
  // composition itself.
  EXPECT_TRUE(coverElementBase(*p.controller.element(layerId(1))).locked);
  ASSERT_TRUE(p.button(QStringLiteral("Unlock layer")));
  EXPECT_TRUE(p.row(1)->findChild<QLabel*>(QStringLiteral("cover-layer-lock-mark")));
  EXPECT_FALSE(p.row(2)->findChild<QLabel*>(QStringLiteral("cover-layer-lock-mark")));

  p.button(QStringLiteral("Duplicate layer"))->click();
  // The copy takes over the selection, and four rows become five. The source is locked by now, so
  // this also shows that a locked layer can be duplicated.
  EXPECT_EQ(p.controller.selectedElementId(), layerId(99));
  EXPECT_EQ(p.rows().size(), 5);
}

TEST(CoverLayersPanel, DeletingAsksFirst) {
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    Panel p;
    // Selecting through the controller instead of a click shows that the panel also follows a
    // selection made elsewhere.
    p.controller.selectElement(layerId(2));
    p.button(QStringLiteral("Delete layer"))->click();
    ConfirmDeleteDialog* question = nullptr;
    // The condition assigns and tests in one go: the cast gives null until a dialog of this type
    // is on top, so the wait ends with question set.
    ASSERT_TRUE(qvtest::pumpUntil(
        [&] { return (question = qobject_cast<ConfirmDeleteDialog*>(DialogHost::of(&p.window)->topDialog())); }));
    EXPECT_TRUE(question->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively) != nullptr);
    QStringList texts;
    for (QLabel* label : question->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Delete cover layer?"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("This layer will be removed from the cover.")));
    (confirm ? question->confirmButton() : question->cancelButton())->click();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !DialogHost::of(&p.window)->topDialog(); }));
    // With confirm false the layer must still be there (true != false); with confirm true it must
    // be gone (false != true).
    ASSERT_TRUE(qvtest::pumpUntil([&] { return p.controller.element(layerId(2)).has_value() != confirm; }));
    // Deleting the selected layer leaves nothing selected, while cancelling keeps a selection.
    EXPECT_EQ(p.controller.selectedElementId().has_value(), !confirm);
  }
}

}  // namespace
}  // namespace qv::test::cover_layers_test
