// What a password field lets in: everything an author can see on the keys, nothing that cannot be seen.

#include "studio/screens/sign_in/password_field.h"
#include "tests/support/qstring_print.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace qv;

TEST(PasswordField, KeepsEveryPrintableCharacterTypedAndRefusesControlCharacters) {
  struct Case {
    QString text;
    bool kept;
  };
  const Case cases[] = {
      {QStringLiteral("river-stone_bank"), true},
      {QStringLiteral("three quiet words"), true},
      {QStringLiteral("Fj\u00F6rd~[tide]+=;'`/\\"), true},
      {QStringLiteral("ink\u20AC\u00A3 and \u6C34"), true},
      {QStringLiteral("moth\U0001F319light"), true},  // beyond one UTF-16 unit
      {QStringLiteral("bell\u0007ring"), false},
      {QStringLiteral("zero\u200Bwidth"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    PasswordField field;
    // insert() goes through the validator the way typing and pasting do.
    field.insert(c.text);
    EXPECT_EQ(field.text(), c.kept ? c.text : QString());
  }
  PasswordField typed;
  QTest::keyClicks(&typed, QStringLiteral("a-b_c d"));
  EXPECT_EQ(typed.text(), QStringLiteral("a-b_c d"));
}
