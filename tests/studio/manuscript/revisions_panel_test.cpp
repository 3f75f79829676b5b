// The Snapshots panel beside a scene editor, over the local server.

#include "platform/richtext/delta_json.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/components/snack_bar_host.h"
#include "studio/manuscript/revisions_panel.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <nlohmann/json.hpp>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

// Builds a revision in memory; nothing is stored until seed() or the panel sends it. The word
// count is taken as given and need not fit the content, and std::nullopt (no content) stays
// distinct from an empty string.
SceneRevision snapshot(const char* title, std::int64_t words, std::optional<QString> content,
                       const Uuid& sceneId = kSceneId) {
  SceneRevision r{};
  r.sceneId = sceneId;
  r.title = QString::fromUtf8(title);
  r.wordCount = words;
  r.content = std::move(content);
  // Fixed so that the cards' date text can be compared. The list test expects "12:00 AM", which is
  // this instant read as UTC.
  r.createdAt = Timestamp::fromMillis(1'767'225'600'000);  // 2026-01-01 00:00 UTC
  return r;
}

// The panel over the local server, which keeps the scene's snapshots. Faults only: a failed list and a
// failed snapshot.
struct PanelFixture : EditorFixture {
  DocumentEditor* editor = nullptr;
  // Owns the panel, and is destroyed before the EditorFixture base that the panel's ref() comes
  // from.
  std::unique_ptr<QWidget> window;
  RevisionsPanel* panel = nullptr;

  PanelFixture() {
    // Routed before show(), so that the panel's own list and save calls reach the same store that
    // seed() and stored() use directly.
    for (const char* method : {"getRevisionsForScene", "createRevision"})
      backing().route(QStringLiteral("sceneRevisions"), QString::fromLatin1(method), {});
  }
  qvtest::LocalBacking& backing() { return qvtest::LocalBacking::of(server); }
  // Snapshots made through the server's own call, in order.
  void seed(const std::vector<SceneRevision>& revisions) {
    for (const SceneRevision& r : revisions) {
      Json args = Json::object();
      // The same "revision" key that the panel's request carries, as the snapshot-taking test
      // reads it.
      args["revision"] = toJson(r);
      EXPECT_TRUE(backing().call(QStringLiteral("sceneRevisions"), QStringLiteral("createRevision"), args))
          << r.title.toStdString();
    }
  }
  // The scene's snapshots as the server holds them.
  std::vector<SceneRevision> stored() {
    Json args = Json::object();
    args["sceneId"] = kSceneId.toString().toStdString();
    std::vector<SceneRevision> out;
    // A call without an answer leaves the result empty, so it looks the same as a scene without
    // snapshots.
    if (const auto answer = backing().call(QStringLiteral("sceneRevisions"), QStringLiteral("getRevisionsForScene"), args))
      for (const Json& json : *answer) out.push_back(fromJson<SceneRevision>(json));
    return out;
  }
  // Call it after seeding or setting up faults. The editor opens on kSceneId whatever is passed;
  // with std::nullopt the panel has an editor but no scene of its own.
  void show(std::optional<Uuid> sceneId = kSceneId) {
    editor = &openScene();
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    panel = new RevisionsPanel(ref(), sceneId, std::make_shared<DirectEditorRef>(&editor->state()), window.get());
    panel->resize(400, 600);
    window->show();
  }
  OverlayDialog* dialog() { return DialogHost::of(window.get())->topDialog(); }
  // Searches below the given widget for an exact label and returns the first match, or null.
  // Passing the top dialog keeps equally named buttons elsewhere in the window out of the search.
  QPushButton* button(QWidget* in, const QString& text) {
    for (QPushButton* b : in->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // Reads the scene open in the editor, not the panel's scene, so a restore of another scene's
  // snapshot can be shown to have left it alone.
  QString editorText() {
    QString text;
    for (const DeltaOp& op : editor->state().controllerFor(kSceneId)->delta().ops()) text += op.text;
    return text;
  }
};

TEST(RevisionsPanel, ListsSnapshotsWithTheirCountDateAndWords) {
  struct Case {
    std::vector<SceneRevision> stored;
    const char* count;
    QStringList body;
  };
  // Each body entry is one card with its parts joined by " / ". The words part is dropped when the
  // count is 0, and the header has a singular form ("1 snapshot") while the card has none ("1
  // words").
  const std::vector<Case> cases = {
      {{}, "0 snapshots", {"No snapshots yet.", "Take a snapshot to save the current state of this scene."}},
      {{snapshot("Draft one", 1, "x")}, "1 snapshot", {"Draft one / Jan 1, 2026 \u00B7 12:00 AM / 1 words"}},
      {{snapshot("Empty", 0, std::nullopt), snapshot("Full", 1200, "x")},
       "2 snapshots",
       {"Empty / Jan 1, 2026 \u00B7 12:00 AM", "Full / Jan 1, 2026 \u00B7 12:00 AM / 1200 words"}},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each row, so that snapshots seeded for one do not add to the count of
    // the next.
    PanelFixture f;
    f.seed(c.stored);
    f.show();
    ASSERT_TRUE(pumpUntil([&] { return f.panel->countLabel()->text() == c.count; }))
        << f.panel->countLabel()->text().toStdString();
    EXPECT_EQ(f.panel->bodyTexts(), c.body);
  }

  PanelFixture failing;
  failing.server.handle("sceneRevisions", "getRevisionsForScene",
                        [](const FakeServer::Call&) { return Reply::statusOnly(500); });
  failing.show();
  // value(0) gives an empty string while the body is still empty, so the wait can poll before the
  // error arrives.
  ASSERT_TRUE(pumpUntil([&] { return failing.panel->bodyTexts().value(0).startsWith("Error loading snapshots: "); }));
  EXPECT_TRUE(failing.panel->countLabel()->text().isEmpty());
  EXPECT_TRUE(failing.panel->takeSnapshotButton()->isVisibleTo(failing.panel));

  PanelFixture none;
  none.show(std::nullopt);
  const auto labels = none.panel->findChildren<QLabel*>();
  // A single label in the whole panel means that the header with its count is left out as well,
  // not just the list.
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "Select a scene to manage snapshots.");
}

TEST(RevisionsPanel, TheFilledButtonsDrawTheirIconsInWhite) {
  const RevisionCard card(snapshot("Draft one", 1, "x"));
  PanelFixture f;
  f.show();
  for (QPushButton* button : {card.restoreButton(), card.deleteButton(), f.panel->takeSnapshotButton()}) {
    SCOPED_TRACE(button->toolTip().isEmpty() ? button->text().toStdString() : button->toolTip().toStdString());
    const QImage icon = button->icon().pixmap(18).toImage();
    // Starts at 0, so an icon that draws nothing fails too. Pixels with an alpha of 200 or less
    // are skipped, which leaves the soft edges of the strokes out of the measure.
    int lightest = 0;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x)
        if (qAlpha(icon.pixel(x, y)) > 200) lightest = std::max(lightest, qGray(icon.pixel(x, y)));
    EXPECT_GT(lightest, 230) << "the icon's ink is too dark for the accent it stands on";
  }
}

TEST(RevisionsPanel, TakingASnapshotSavesTheTrimmedNameWithTheSceneAndItsWordsButABlankNameSavesNothing) {
  PanelFixture f;
  f.show();
  ASSERT_TRUE(pumpUntil([&] { return f.panel->countLabel()->text() == "0 snapshots"; }));
  // The blank name goes first and its dialog closes just the same. Had it been saved, the count of
  // createRevision calls below would be 2.
  for (const char* name : {"   ", " Before the rewrite "}) {
    SCOPED_TRACE(name);
    f.panel->takeSnapshotButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return f.dialog() != nullptr; }));
    auto* field = f.dialog()->findChild<QLineEdit*>("snapshotName");
    ASSERT_NE(field, nullptr);
    field->setText(QString::fromUtf8(name));
    f.button(f.dialog(), "Save")->click();
    ASSERT_TRUE(pumpUntil([&] { return f.dialog() == nullptr; }));
  }
  ASSERT_TRUE(pumpUntil([&] { return !f.server.callsOf("sceneRevisions", "createRevision").isEmpty(); }));
  ASSERT_TRUE(pumpUntil([&] { return !f.panel->isSaving(); }));
  const auto calls = f.server.callsOf("sceneRevisions", "createRevision");
  ASSERT_EQ(calls.size(), 1);  // the blank name saved nothing
  const Json sent = parseJson(calls[0].raw)["revision"];
  EXPECT_EQ(sent["title"], "Before the rewrite");
  // The scene's text is "One two three".
  EXPECT_EQ(sent["wordCount"], 3);
  EXPECT_EQ(sent["sceneId"], kSceneId.toString().toStdString());
  EXPECT_EQ(jsonToQString(sent["content"].get<std::string>()), *f.editor->state().getSceneContentJson());
  // The list is fetched again after the save, and shows what the server stored.
  EXPECT_TRUE(pumpUntil([&] { return f.server.callsOf("sceneRevisions", "getRevisionsForScene").size() >= 2; }));
  ASSERT_TRUE(pumpUntil([&] { return f.panel->countLabel()->text() == "1 snapshot"; }));
  const std::vector<SceneRevision> kept = f.stored();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].title, "Before the rewrite");
  EXPECT_EQ(kept[0].wordCount, 3);
  EXPECT_EQ(kept[0].content, f.editor->state().getSceneContentJson());

  // A failed save says so and gives the button back.
  f.server.expect("sceneRevisions", "createRevision", Reply::statusOnly(500));
  // This save is answered with status 500 instead of reaching the store, so the number of stored
  // snapshots must stay at 1.
  f.panel->takeSnapshotButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.dialog() != nullptr; }));
  f.dialog()->findChild<QLineEdit*>("snapshotName")->setText("Again");
  f.button(f.dialog(), "Save")->click();
  ASSERT_TRUE(pumpUntil([&] {
    return SnackBarHost::of(f.window.get())->currentText().startsWith("Error saving snapshot: ") && !f.panel->isSaving();
  }));
  EXPECT_TRUE(f.panel->takeSnapshotButton()->isVisibleTo(f.panel));
  EXPECT_EQ(f.stored().size(), 1u) << "the failed save stored nothing";
}

TEST(RevisionsPanel, RestoreReplacesTheSceneOnlyForItsOwnSceneAndOnlyWithContent) {
  struct Case {
    const char* name;
    SceneRevision revision;
    // Whether confirmRestore() opens its question at all. Missing or empty content ends before it,
    // while a snapshot of another scene is refused after the user has confirmed.
    bool asks;
    const char* textAfter;
  };
  const std::vector<Case> cases = {
      {"own scene", snapshot("Old", 2, storedText("Old words")), true, "Old words\n"},
      {"another scene", snapshot("Elsewhere", 1, storedText("Other"), kSecondSceneId), true, "One two three\n"},
      {"empty content", snapshot("Blank", 0, QString()), false, "One two three\n"},
      {"no content", snapshot("None", 0, std::nullopt), false, "One two three\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelFixture f;
    f.show();
    f.panel->confirmRestore(c.revision);
    if (c.asks) {
      ASSERT_TRUE(pumpUntil([&] { return f.dialog() != nullptr; }));
      f.button(f.dialog(), "Restore")->click();
      ASSERT_TRUE(pumpUntil([&] { return f.dialog() == nullptr; }));
    } else {
      // The absence of a dialog cannot be waited for, so pending events are run first to give a
      // late one the chance to appear.
      qvtest::flushEvents();
      EXPECT_EQ(f.dialog(), nullptr);
    }
    // Wrapped in QByteArray because comparing two const char* would compare addresses, not text.
    if (c.asks && QByteArray(c.name) == "own scene") {
      EXPECT_TRUE(pumpUntil([&] { return f.editorText() == c.textAfter; })) << f.editorText().toStdString();
    } else {
      // A refusal says why when it asked first.
      if (c.asks) {
        EXPECT_TRUE(pumpUntil([&] { return SnackBarHost::of(f.window.get())->currentText().contains("another scene"); }));
      }
      // Runs whatever is still queued, so that a replacement arriving late would be seen by the
      // check of the text.
      qvtest::flushEvents();
      EXPECT_EQ(f.editorText().toStdString(), c.textAfter);
    }
  }
}

TEST(RevisionsPanel, TheComparisonShowsBothSidesAndRestoresFromItsFooter) {
  PanelFixture f;
  f.show();
  // Differs from the editor's "One two three" in one word, so each side of the comparison has
  // exactly one marked run.
  f.panel->openDiff(snapshot("Old", 3, storedText("One four three")));
  ASSERT_TRUE(pumpUntil([&] { return f.dialog() != nullptr; }));
  auto* diff = qobject_cast<RevisionDiffDialog*>(f.dialog());
  ASSERT_NE(diff, nullptr);
  const Attributes red = Attributes().with("color", Json("#EF5350")).with("background", Json("#33EF5350"));
  const Attributes green = Attributes().with("color", Json("#4CAF50")).with("background", Json("#334CAF50"));
  // The snapshot is the old side on the left, with its lost word in red; the current text is on
  // the right, with its new word in green.
  EXPECT_EQ(diff->leftEditor()->delta(), Delta().insert("One ").insert("four", red).insert(" three\n"));
  EXPECT_EQ(diff->rightEditor()->delta(), Delta().insert("One ").insert("two", green).insert(" three\n"));
  EXPECT_TRUE(diff->leftEditor()->isReadOnly());
  ASSERT_TRUE(diff->restoreButton()->isEnabled());
  diff->restoreButton()->click();
  // Restoring from the footer still asks first: the wait ends when another dialog than the
  // comparison is on top, and that one holds the "Restore" button clicked next.
  ASSERT_TRUE(pumpUntil([&] { return f.dialog() != diff; }));
  f.button(f.dialog(), "Restore")->click();
  ASSERT_TRUE(pumpUntil([&] { return f.dialog() == nullptr; }));  // both dialogs closed
  EXPECT_TRUE(pumpUntil([&] { return f.editorText() == "One four three\n"; }));

  // Without content there is nothing to restore.
  f.panel->openDiff(snapshot("None", 0, std::nullopt));
  // A snapshot without content can still be compared, unlike in confirmRestore(), where it opens
  // no dialog; here the button is disabled instead.
  ASSERT_TRUE(pumpUntil([&] { return f.dialog() != nullptr; }));
  EXPECT_FALSE(qobject_cast<RevisionDiffDialog*>(f.dialog())->restoreButton()->isEnabled());
}

}  // namespace
}  // namespace qv::test
