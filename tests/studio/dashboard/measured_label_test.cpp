// The dashboard's labels measure their text fewer times than a QLabel, and must give every size a QLabel
// set up the same way gives, wrapping or not, at every width a layout may ask about.

#include "studio/dashboard/measured_label.h"

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qv {
namespace {

// The list rises from -1 and 0, which leave no room for text, to the widest a widget may be. Both
// labels are asked about one width after another, so a height wrongly kept from the previous width
// can show at the next.
const std::vector<int> kWidths = {-1, 0, 1, 12, 40, 73, 120, 199, 260, 400, 543, 2000, QWIDGETSIZE_MAX};

// Every size the two labels give, side by side.
void expectSameSizes(const QLabel& plain, const MeasuredLabel& measured, const std::string& what) {
  EXPECT_EQ(measured.sizeHint(), plain.sizeHint()) << what;
  EXPECT_EQ(measured.minimumSizeHint(), plain.minimumSizeHint()) << what;
  EXPECT_EQ(measured.hasHeightForWidth(), plain.hasHeightForWidth()) << what;
  for (const int width : kWidths) EXPECT_EQ(measured.heightForWidth(width), plain.heightForWidth(width)) << what << " at " << width;
}

TEST(MeasuredLabel, GivesTheSizesOfAQLabelSetUpTheSameWay) {
  // The line break, the tab and the unbroken word take the layout off its plain one-line path.
  // That word offers no place to wrap, so at 12 or 40 pixels it is wider than the room it gets.
  const std::vector<QString> texts = {
      QString(),
      QStringLiteral("0"),
      QStringLiteral("Projects"),
      QStringLiteral("YOUR LIBRARY"),
      QStringLiteral("Welcome back, Mira Holloway. Here's a snapshot of your writing."),
      QStringLiteral("Lantern keeper\nof the northern harbour"),
      QStringLiteral("tab\tstops"),
      QStringLiteral("Averyveryverylongsinglewordwithoutanybreaks and then some"),
      QString::fromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd9\x83"),
  };
  // One function sets up both labels because apply takes a QLabel&. QLabel's setters are not
  // virtual, so a MeasuredLabel is changed here through QLabel's own versions and cannot count on
  // seeing the call itself.
  struct Setup {
    const char* name;
    std::function<void(QLabel&)> apply;
  };
  const std::vector<Setup> setups = {
      {"as built", [](QLabel&) {}},
      {"wrapping", [](QLabel& l) { l.setWordWrap(true); }},
      {"right, wrapping", [](QLabel& l) { l.setWordWrap(true); l.setAlignment(Qt::AlignRight | Qt::AlignBottom); }},
      {"centred", [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
      {"margin and indent", [](QLabel& l) { l.setMargin(3); l.setIndent(7); l.setAlignment(Qt::AlignLeft | Qt::AlignTop); }},
      {"framed", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); l.setLineWidth(2); }},
      {"framed, wrapping", [](QLabel& l) { l.setFrameStyle(QFrame::Panel | QFrame::Sunken); l.setWordWrap(true); }},
      {"contents margins", [](QLabel& l) { l.setContentsMargins(5, 2, 9, 4); }},
      {"least width, wrapping", [](QLabel& l) { l.setMinimumWidth(90); l.setWordWrap(true); }},
      {"narrow maximum, wrapping", [](QLabel& l) { l.setMaximumWidth(150); l.setWordWrap(true); }},
      {"sheet font", [](QLabel& l) { l.setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; color: #445566;")); }},
      {"sheet font, wrapping",
       [](QLabel& l) {
         l.setStyleSheet(QStringLiteral("font-size: 20px; font-style: italic;"));
         l.setWordWrap(true);
       }},
      {"spaced font",
       [](QLabel& l) {
         // A label's font is changed by copying it, editing the copy and handing it back. The
         // spacing adds 1.4 pixels per letter, about 11 for the eight letters of "Projects", so a
         // measurement that ignored it would come out too narrow.
         QFont f = l.font();
         f.setPixelSize(11);
         f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
         l.setFont(f);
       }},
  };
  QWidget parent;
  for (const Setup& setup : setups) {
    for (const QString& text : texts) {
      const std::string what = std::string(setup.name) + ": " + text.toStdString();
      auto* plain = new QLabel(&parent);
      // Left at its default, Qt::AutoText, a QLabel decides for each string whether it is rich
      // text, which is laid out by other code.
      plain->setTextFormat(Qt::PlainText);
      plain->setText(text);
      auto* measured = new MeasuredLabel(text, &parent);
      setup.apply(*plain);
      setup.apply(*measured);
      expectSameSizes(*plain, *measured, what);
      // Deleting a child takes it out of its parent, so the shared parent starts each round empty
      // and does not delete the labels again.
      delete plain;
      delete measured;
    }
  }
}

TEST(MeasuredLabel, FollowsItsTextFontAndSheetAfterItWasMeasured) {
  QWidget parent;
  QLabel plain(&parent);
  plain.setTextFormat(Qt::PlainText);
  MeasuredLabel measured(QString(), &parent);
  // The changes pile up on the same two labels. The sheet's 9 pixels therefore have to win over
  // the 24 set just before, and the margin is added to a label that still wraps.
  const std::vector<std::pair<const char*, std::function<void(QLabel&)>>> changes = {
      {"short text", [](QLabel& l) { l.setText(QStringLiteral("Drafts")); }},
      {"wraps", [](QLabel& l) { l.setWordWrap(true); }},
      {"longer text", [](QLabel& l) { l.setText(QStringLiteral("Nothing due today, nor tomorrow, nor the day after that")); }},
      {"bigger font",
       [](QLabel& l) {
         QFont f = l.font();
         f.setPixelSize(24);
         l.setFont(f);
       }},
      {"sheet", [](QLabel& l) { l.setStyleSheet(QStringLiteral("font-size: 9px;")); }},
      {"margin", [](QLabel& l) { l.setMargin(6); }},
      {"stops wrapping", [](QLabel& l) { l.setWordWrap(false); }},
  };
  for (const auto& [name, change] : changes) {
    // Asked before and after each change: nothing measured earlier may stick.
    expectSameSizes(plain, measured, std::string("before ") + name);
    // The sizes asked for just above give the measured label something to remember, which makes
    // the comparison after the change a test of whether it forgets.
    change(plain);
    change(measured);
    expectSameSizes(plain, measured, std::string("after ") + name);
  }
}

TEST(TextLook, SetsWhatTheSameStyleSheetSets) {
  // Each look beside the sheet it stands for: the same font, the same ink, the same pixels, under a
  // parent with a font of its own (the dashboard builds its labels afresh rather than restyle them).
  struct Case {
    TextLook look;
    QString sheet;
  };
  // A zero, an empty family or an invalid colour stands for a property the sheet does not name.
  // {{}, 0, 700, false, {}} goes with "font-weight: 700;" alone, so size and ink must come through
  // untouched.
  const std::vector<Case> cases = {
      {{QStringLiteral("Plus Jakarta Sans"), 24, 700, false, QColor(0x1E, 0x1F, 0x2B)},
       QStringLiteral("font-family: \"Plus Jakarta Sans\"; font-weight: 700; font-size: 24px; color: #1e1f2b;")},
      {{{}, 12, 0, false, QColor(0x6B, 0x6E, 0x85)}, QStringLiteral("font-size: 12px; color: #6b6e85;")},
      {{{}, 0, 700, false, {}}, QStringLiteral("font-weight: 700;")},
      {{{}, 0, 700, false, QColor(0x63, 0x66, 0xF1)}, QStringLiteral("color: #6366f1; font-weight: 700;")},
      {{{}, 0, 0, true, QColor(0x6B, 0x6E, 0x85)}, QStringLiteral("font-style: italic; color: #6b6e85;")},
      {{{}, 0, 0, false, QColor(0x6B, 0x6E, 0x85)}, QStringLiteral("color: #6b6e85;")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet.toStdString());
    QWidget parent;
    QFont parentFont = parent.font();
    parentFont.setPixelSize(15);
    // Neither the sheets nor the looks mention letter spacing, so both labels must inherit this
    // 0.5. A look that built its font from scratch would lose it, and the 15 pixels as well where
    // no size is given.
    parentFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    parent.setFont(parentFont);
    auto* column = new QVBoxLayout(&parent);
    auto* sheeted = new QLabel(QStringLiteral("Lantern 0,128 Harbour"), &parent);
    sheeted->setStyleSheet(c.sheet);
    auto* looked = new QLabel(QStringLiteral("Lantern 0,128 Harbour"), &parent);
    applyTextLook(*looked, c.look);
    column->addWidget(sheeted);
    column->addWidget(looked);
    // A style sheet reaches font() and palette() when the widget is polished, which otherwise
    // waits until it is shown. These labels never are.
    sheeted->ensurePolished();
    looked->ensurePolished();
    EXPECT_EQ(looked->font(), sheeted->font()) << looked->font().key().toStdString() << " / " << sheeted->font().key().toStdString();
    EXPECT_EQ(looked->palette().color(QPalette::WindowText), sheeted->palette().color(QPalette::WindowText));
    EXPECT_EQ(looked->sizeHint(), sheeted->sizeHint());
    // Both get the sheeted label's size, so the images can differ only in what is drawn.
    looked->resize(sheeted->sizeHint());
    sheeted->resize(sheeted->sizeHint());
    const QImage drawn = looked->grab().toImage();
    EXPECT_EQ(drawn, sheeted->grab().toImage());
    // Two null images compare equal, so the comparison above proves nothing without this.
    EXPECT_FALSE(drawn.isNull());
  }
}

}  // namespace
}  // namespace qv
