// The publication settings of comic and picture books: what the fields start with, the checks that
// show only after Apply, the settings Apply hands back and the digital cover's choice and card.

#include "studio/fixed_layout/fixed_layout_publication_metadata_dialog.h"

#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/dialogs/entity/entity_dialog.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"
#include "tests/support/picture_host.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test::publication_settings_test {
namespace {

// Builds a library picture with a fixed recorded size of 1800 × 2700, which the proof card is
// later expected to print. Alt text stays absent unless given, which is a different state from the
// blank text used in library().
IllustrationAsset asset(const char* id, const char* name, std::optional<QString> alt = std::nullopt,
                        QString path = QStringLiteral("covers/none.png")) {
  IllustrationAsset a{};
  a.id = Uuid::parse(std::string_view(id));
  a.originalFileName = QString::fromUtf8(name);
  a.pixelWidth = 1800;
  a.pixelHeight = 2700;
  a.altText = std::move(alt);
  a.storagePath = std::move(path);
  return a;
}

const char* kLighthouse = "5a1c0000-0000-4000-8000-000000000001";
const char* kOrchard = "5a1c0000-0000-4000-8000-000000000002";
// A well-formed id that no asset of library() bears, used for a cover that has since left the
// library.
const char* kRemoved = "5a1c0000-0000-4000-8000-0000000000ff";

// One picture has real alt text and the other only three spaces, so both wordings of the card can
// be tested. The order matters: entry 0 of the choice is "No digital cover", which puts the
// lighthouse at index 1 and the orchard at index 2.
std::vector<IllustrationAsset> library() {
  return {asset(kLighthouse, "lighthouse-at-dusk.png", QStringLiteral("A lighthouse against a violet sky")),
          asset(kOrchard, "orchard-in-rain.png", QStringLiteral("   "))};
}

// Opens the dialog inside its own window and drives it as an author would, by typing into fields
// and picking a cover.
struct Settings {
  QWidget window;
  // The window is the dialog's parent and owns it. The guarded pointer turns null if the dialog is
  // deleted, so a plain truth check tells whether it still exists.
  QPointer<FixedLayoutPublicationMetadataDialog> dialog;

  explicit Settings(FixedLayoutPublicationMetadata metadata, std::vector<IllustrationAsset> assets = library(),
                    AvatarImageLoader* loader = nullptr) {
    dialog = new FixedLayoutPublicationMetadataDialog(Theme::classic(), std::move(metadata), std::move(assets), loader, &window);
    window.resize(900, 900);
    dialog->resize(900, 900);
    window.show();
  }
  // Looks a field up by its object name. An unknown key gives null, and the callers use the result
  // unchecked, so the key must match exactly.
  QLineEdit* edit(const char* key) const { return dialog->findChild<QLineEdit*>(QString::fromLatin1(key)); }
  // Replaces the whole content: everything is selected first, so the first key overwrites it. An
  // empty text sends no keys at all, so Delete is pressed to remove the selection instead.
  void type(const char* key, const QString& text) const {
    QLineEdit* e = edit(key);
    e->selectAll();
    QTest::keyClicks(e, text);
    if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
  }
  void choose(int index) const {
    dialog->coverChoice()->setCurrentIndex(index);
    // Qt emits activated only when a user picks an entry, not when the index is set from code, so
    // the signal is sent by hand to stand for the pick.
    emit dialog->coverChoice()->activated(index);
  }
  // Every message shown under a field, by the field's key.
  std::map<QString, QString> messages() const {
    std::map<QString, QString> out;
    for (EntityTextField* f : {dialog->creatorField(), dialog->languageField(), dialog->publisherField(),
                               dialog->isbnField(), dialog->dateField()}) {
      // isVisibleTo asks whether the label would show if the dialog did, so the answer does not
      // hang on the state of the window around it. Fields without a message are left out of the
      // map.
      if (f->errorLabel()->isVisibleTo(dialog)) out[f->edit()->objectName()] = f->errorLabel()->text();
    }
    return out;
  }
};

TEST(PublicationSettings, FieldsStartFromTheGivenSettings) {
  FixedLayoutPublicationMetadata m;
  m.creator = QStringLiteral("Ilse Varga");
  m.language = QStringLiteral("de-AT");
  m.isbn = QStringLiteral("9780306406157");
  m.publicationDate = Timestamp::parseIso("2025-06-30T22:30:00-04:00");  // 1 July in UTC
  m.coverAssetId = Uuid::parse(std::string_view(kOrchard));
  Settings s(m);
  EXPECT_EQ(s.dialog->findChild<QLabel*>(QStringLiteral("quorvantaDialogTitle"))->text(), "Publication settings");
  EXPECT_EQ(s.edit("publication-creator")->text(), "Ilse Varga");
  EXPECT_EQ(s.edit("publication-language")->text(), "de-AT");
  EXPECT_EQ(s.edit("publication-publisher")->text(), "");
  EXPECT_EQ(s.edit("publication-isbn")->text(), "9780306406157");
  // 22:30 at four hours behind UTC is 02:30 on the next day, so the field must show 1 July. Taking
  // the day from the text as written would give 2025-06-30.
  EXPECT_EQ(s.edit("publication-date")->text(), "2025-07-01");
  EXPECT_EQ(s.edit("publication-creator")->placeholderText(), "Author or credited creator");
  EXPECT_EQ(s.edit("publication-date")->placeholderText(), "YYYY-MM-DD");

  QComboBox* cover = s.dialog->coverChoice();
  // The "No digital cover" entry plus the two library pictures.
  ASSERT_EQ(cover->count(), 3);
  EXPECT_EQ(cover->itemText(0), "No digital cover");
  EXPECT_EQ(cover->itemText(1), "lighthouse-at-dusk.png");
  EXPECT_EQ(cover->currentIndex(), 2);
  ASSERT_TRUE(s.dialog->coverProof());
  EXPECT_EQ(s.dialog->coverProof()->fileName()->text(), "orchard-in-rain.png");
  EXPECT_EQ(s.dialog->coverProof()->pixelSize()->text(), "1800 × 2700 px");
  EXPECT_EQ(s.dialog->coverProof()->altText()->text(), "Alt text missing") << "blank alt text is missing";
  EXPECT_EQ(s.dialog->coverProof()->thumbnail()->size(), QSize(54, 74));
  // Searches all labels for the note and compares only its opening sentence, so whatever follows
  // that sentence is free to differ.
  const bool noteFound = [&] {
    for (QLabel* l : s.dialog->findChildren<QLabel*>()) {
      if (l->text().startsWith(QString::fromUtf8("Choose from this project\u2019s illustration library."))) return true;
    }
    return false;
  }();
  EXPECT_TRUE(noteFound);
}

TEST(PublicationSettings, MessagesShowOnlyAfterApplyAndKeepTheDialogOpen) {
  Settings s(FixedLayoutPublicationMetadata{});
  // Each of the three entries has one fault: an underscore where a language tag needs a hyphen, a
  // check digit of 8 where 978-0-306-40615 calls for 7, and 29 February in a year that is not a
  // leap year.
  s.type("publication-language", QStringLiteral("en_US"));
  s.type("publication-isbn", QStringLiteral("978-0-306-40615-8"));
  s.type("publication-date", QStringLiteral("2023-02-29"));
  EXPECT_TRUE(s.messages().empty()) << "nothing is checked while typing";

  s.dialog->applyButton()->click();
  const std::map<QString, QString> expected{
      {QStringLiteral("publication-language"), QStringLiteral("Enter a valid BCP 47 language tag.")},
      {QStringLiteral("publication-isbn"), QStringLiteral("Enter a valid ISBN-10 or ISBN-13.")},
      {QStringLiteral("publication-date"), QStringLiteral("Enter a real calendar date.")},
  };
  // The whole map is compared, so a message under the empty creator or publisher field would fail
  // the test too.
  EXPECT_EQ(s.messages(), expected);
  ASSERT_TRUE(s.dialog);
  EXPECT_FALSE(s.dialog->isFinished());
  EXPECT_FALSE(s.dialog->result());

  // The next attempt refreshes them: the fixed fields lose theirs, a new fault shows its own.
  s.type("publication-language", QString());
  // A valid ISBN-10 written with a small x. The x counts as 10, which brings the weighted sum to
  // 199 + 10 = 209, or 19 × 11, so the field must lose its message.
  s.type("publication-isbn", QStringLiteral("0-8044-2957-x"));
  // This is a real day in the wrong form, so the message differs from the one for 2023-02-29,
  // which has the right form but names no real day.
  s.type("publication-date", QStringLiteral("2024-2-9"));
  s.dialog->applyButton()->click();
  const std::map<QString, QString> next{
      {QStringLiteral("publication-language"), QStringLiteral("Enter a valid BCP 47 language tag.")},
      {QStringLiteral("publication-date"), QStringLiteral("Use YYYY-MM-DD.")},
  };
  // The emptied language keeps its message: this field may not be blank, while creator and
  // publisher may.
  EXPECT_EQ(s.messages(), next);
}

TEST(PublicationSettings, ApplyHandsBackTrimmedAndNormalisedSettings) {
  FixedLayoutPublicationMetadata start;
  start.coverAssetId = Uuid::parse(std::string_view(kRemoved));  // an asset no longer in the library
  Settings s(start);
  // The choice must be -1 and not 0, since index 0 would tell the author that the book has no
  // cover although an id is still stored.
  EXPECT_EQ(s.dialog->coverChoice()->currentIndex(), -1) << "an unknown cover shows an empty choice";
  EXPECT_EQ(s.dialog->coverChoice()->currentText(), "");
  EXPECT_FALSE(s.dialog->coverProof());

  // A creator of spaces only must come back as absent, not as an empty text.
  s.type("publication-creator", QStringLiteral("   "));
  s.type("publication-language", QStringLiteral("  zh-Hant-TW "));
  s.type("publication-publisher", QStringLiteral("  Tidewater Press "));
  // Spaces and hyphens are both mixed in, at the ends and between the digits; the result holds
  // just the thirteen digits.
  s.type("publication-isbn", QStringLiteral(" 978 0-306 40615-7 "));
  s.type("publication-date", QStringLiteral("2024-02-29"));
  // The flag is shared with the slot by copy, so it stays valid for whichever of the test and the
  // connection lasts longer.
  const std::shared_ptr<bool> closed = std::make_shared<bool>(false);
  QObject::connect(s.dialog, &OverlayDialog::finished, [closed](const std::optional<QVariant>&) { *closed = true; });
  s.dialog->applyButton()->click();
  ASSERT_TRUE(*closed);
  ASSERT_TRUE(s.dialog->result());
  FixedLayoutPublicationMetadata expected;
  expected.creator = std::nullopt;
  expected.language = QStringLiteral("zh-Hant-TW");
  expected.publisher = QStringLiteral("Tidewater Press");
  expected.isbn = QStringLiteral("9780306406157");
  // A date typed without a time becomes midnight UTC of that day, which matches the way the field
  // shows the UTC day of a stored time.
  expected.publicationDate = Timestamp::parseIso("2024-02-29T00:00:00Z");
  expected.coverAssetId = Uuid::parse(std::string_view(kRemoved));  // kept: nothing else was chosen
  // Comparing the whole record also catches a change to a setting that was not typed into.
  EXPECT_EQ(*s.dialog->result(), expected);
}

TEST(PublicationSettings, TheCoverChoiceDrivesTheProofCard) {
  Settings s(FixedLayoutPublicationMetadata{});
  EXPECT_EQ(s.dialog->coverChoice()->currentIndex(), 0);
  EXPECT_FALSE(s.dialog->coverProof());

  s.choose(1);
  ASSERT_TRUE(s.dialog->coverProof());
  EXPECT_EQ(s.dialog->coverProof()->fileName()->text(), "lighthouse-at-dusk.png");
  EXPECT_EQ(s.dialog->coverProof()->altText()->text(), "Alt text ready");
  EXPECT_TRUE(s.dialog->coverProof()->picture().isNull()) << "without a loader the icon shows";
  EXPECT_EQ(s.dialog->chosenCover(), Uuid::parse(std::string_view(kLighthouse)));

  // Going back to the first entry must remove the card and also clear the id that is handed back,
  // not just hide the picture.
  s.choose(0);
  EXPECT_FALSE(s.dialog->coverProof());
  s.dialog->applyButton()->click();
  ASSERT_TRUE(s.dialog->result());
  EXPECT_FALSE(s.dialog->result()->coverAssetId);
}

TEST(PublicationSettings, TheThumbnailShowsThePictureOnceLoaded) {
  // The host serves a plain green picture from this machine, and the loader is allowed to ask only
  // that address.
  qvtest::PictureHost host(qvtest::pngBytes(Qt::darkGreen));
  AvatarImageLoader loader;
  loader.setAllowedHosts({QStringLiteral("127.0.0.1")});
  FixedLayoutPublicationMetadata m;
  m.coverAssetId = Uuid::parse(std::string_view(kLighthouse));
  // The loader is declared before the dialog that points to it, so it is destroyed after it.
  Settings s(m, {asset(kLighthouse, "lighthouse-at-dusk.png", std::nullopt, host.url("lighthouse.png"))}, &loader);
  ASSERT_TRUE(s.dialog->coverProof());
  // The picture arrives through the event loop, so the test has to keep the loop running until the
  // card has it.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return !s.dialog->coverProof()->picture().isNull(); }));
  const QImage drawn = s.dialog->coverProof()->thumbnail()->grab().toImage();
  // Only the centre is sampled, so a border or rounded corner of the thumbnail cannot affect the
  // colour.
  EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(Qt::darkGreen));

  // A picture on a host the loader does not allow is never fetched: the icon stays.
  Settings elsewhere(m, {asset(kLighthouse, "lighthouse-at-dusk.png", std::nullopt,
                               QStringLiteral("http://pictures.invalid/lighthouse.png"))}, &loader);
  EXPECT_TRUE(elsewhere.dialog->coverProof()->picture().isNull());
  // The single request is the one made for the first dialog; the second added none.
  EXPECT_EQ(host.requests, 1);
}

}  // namespace
}  // namespace qv::test::publication_settings_test
