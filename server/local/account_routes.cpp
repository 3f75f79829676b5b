// Sign-in, token renewal, sign-out and the author's own profile and settings.

#include "server/local/routes.h"

#include "server/local/record_io.h"
#include "server/local/stream_hub.h"
#include "client/protocol/definitions/author_profile.h"

#include <QSqlQuery>

namespace qv::server {

namespace {

const QString kAuthorProfile = QStringLiteral("AuthorProfile");

// The caller's own profile, changed by `edit` and stored. The profile a call names must be the caller's.
template <class Fn>
Json editProfile(CallContext& ctx, const char* idKey, Fn edit) {
  // A null key is for calls that carry no profile id; they act on the caller's own profile.
  const QString id = idKey ? ctx.uuid(idKey) : ctx.me().profileId;
  // Another author's id gets the same answer as one that does not exist.
  if (id != ctx.me().profileId) throw CallError::notFound();
  const auto row = ctx.store.record(kAuthorProfile, id);
  if (!row) throw CallError::notFound();
  // The edit works on a decoded copy. Nothing is stored until rewrite, so an edit that throws
  // leaves the record as it was.
  AuthorProfile profile = decode<AuthorProfile>(*row);
  edit(profile);
  // Set after the edit, so the stored time is the server's whatever the edit did.
  profile.updatedAt = serverNow();
  rewrite(ctx.store, *row, profile);
  return Json();
}

// A text argument for planning, or empty: the call itself reports a missing or mistyped one.
QString planText(const Json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? jsonToQString(it->get<std::string>()) : QString();
}

}  // namespace

// Registers each call under its endpoint and method name. The handlers registered with a trailing
// true do without ctx.me(); the others work on the caller's profile. Calls that take a password
// also have a `hashes` entry, which plans from the raw arguments and must read them under the same
// names as the handler.
void installAccountRoutes(Router& router) {
  const QString E = QStringLiteral("emailIdp");
  router.on(E, QStringLiteral("login"), [](CallContext& ctx) {
    return ctx.accounts.login(ctx.text("email"), ctx.text("password"), ctx.peer);
  }, true);
  // Registration takes three calls: the email here, then a request id with the verification code,
  // and last a registration token with the chosen password.
  router.on(E, QStringLiteral("startRegistration"), [](CallContext& ctx) {
    return Json(ctx.accounts.startRegistration(ctx.text("email"), ctx.peer).toStdString());
  }, true);
  router.on(E, QStringLiteral("verifyRegistrationCode"), [](CallContext& ctx) {
    return Json(ctx.accounts.verifyRegistrationCode(ctx.uuid("accountRequestId"), ctx.text("verificationCode"), ctx.peer)
                    .toStdString());
  }, true);
  router.on(E, QStringLiteral("finishRegistration"), [](CallContext& ctx) {
    return ctx.accounts.finishRegistration(ctx.text("registrationToken"), ctx.text("password"));
  }, true);
  // Resetting a password follows the same three steps as registering, with its own request id and
  // token.
  router.on(E, QStringLiteral("startPasswordReset"), [](CallContext& ctx) {
    return Json(ctx.accounts.startPasswordReset(ctx.text("email"), ctx.peer).toStdString());
  }, true);
  router.on(E, QStringLiteral("verifyPasswordResetCode"), [](CallContext& ctx) {
    return Json(ctx.accounts
                    .verifyPasswordResetCode(ctx.uuid("passwordResetRequestId"), ctx.text("verificationCode"), ctx.peer)
                    .toStdString());
  }, true);
  router.on(E, QStringLiteral("finishPasswordReset"), [](CallContext& ctx) {
    // The account's open streams close with its sessions, as on signing out.
    for (const QString& session : ctx.accounts.finishPasswordReset(ctx.text("finishPasswordResetToken"), ctx.text("newPassword"))) {
      // The reset has already gone through by now: it is called once, before the first round, and
      // the loop runs over the sessions it returned.
      ctx.hub.sessionEnded(session);
    }
    return Json();
  }, true);
  // Works from the raw arguments without a CallContext, so planText is used here: a missing email
  // becomes empty text instead of an error, and the login handler then reports it.
  router.hashes(E, QStringLiteral("login"), [](const Accounts& accounts, const Json& args, const QByteArray&, const QString& peer) {
    return accounts.planLogin(planText(args, "email"), planText(args, "password"), peer);
  });
  router.hashes(E, QStringLiteral("finishRegistration"), [](const Accounts& accounts, const Json& args, const QByteArray&, const QString&) {
    return accounts.planRegistration(planText(args, "registrationToken"), planText(args, "password"));
  });
  router.hashes(E, QStringLiteral("finishPasswordReset"), [](const Accounts& accounts, const Json& args, const QByteArray&, const QString&) {
    return accounts.planPasswordReset(planText(args, "finishPasswordResetToken"), planText(args, "newPassword"));
  });
  router.on(QStringLiteral("jwtRefresh"), QStringLiteral("refreshAccessToken"), [](CallContext& ctx) {
    return ctx.accounts.refresh(ctx.text("refreshToken"));
  }, true);

  const QString S = QStringLiteral("authCore.status");
  // Without a session the answer is false, not an error.
  router.reads(S, QStringLiteral("isSignedIn"), [](CallContext& ctx) { return Json(ctx.caller.has_value()); }, true);
  router.on(S, QStringLiteral("signOutDevice"), [](CallContext& ctx) {
    // Signing out without a session does nothing and still succeeds. With one, the session is
    // ended in the accounts before the hub is told.
    if (ctx.caller) ctx.accounts.signOut(ctx.caller->sessionId);
    if (ctx.caller) ctx.hub.sessionEnded(ctx.caller->sessionId);
    return Json();
  }, true);

  const QString A = QStringLiteral("author");
  router.reads(A, QStringLiteral("getAuthorProfile"), [](CallContext& ctx) {
    const QString authUserId = ctx.uuid("authUserId");
    const auto own = ctx.store.record(kAuthorProfile, ctx.me().profileId);
    // The session may name a profile that is no longer stored; that counts as not being signed in.
    if (!own) throw CallError::unauthorized();
    // The call names the sign-in account, not the profile id, so the comparison is with
    // authUserId.
    if (authUserId == ctx.me().authUserId) return withOwnProfileLists(ctx.store, own->json());
    // Support staff may look at another author's profile, as that author sees it; others learn nothing
    // about it.
    if (!decode<AuthorProfile>(*own).isSupportStaff) return Json();
    for (const StoredRecord& row : ctx.store.withField(kAuthorProfile, QStringLiteral("authUserId"), authUserId)) {
      // Returns in the first round: the first profile found for the account is the answer.
      return withOwnProfileLists(ctx.store, row.json());
    }
    return Json();
  });
  router.on(A, QStringLiteral("updateProfile"), [](CallContext& ctx) {
    // Trimmed before the test, so a pen name of spaces alone is refused and the stored one has no
    // outer spaces.
    const QString penName = ctx.text("penName").trimmed();
    if (penName.isEmpty()) throw CallError::badRequest(QStringLiteral("A pen name is needed"));
    const auto avatarUrl = ctx.optText("avatarUrl");
    const auto bio = ctx.optText("bio");
    const auto websiteUrl = ctx.optText("websiteUrl");
    const bool isPublic = ctx.boolean("isPublic");
    // All five fields are replaced together. A picture, bio or website left without a value clears
    // the stored one, so a caller has to send the values it wants to keep.
    return editProfile(ctx, "authorId", [&](AuthorProfile& p) {
      p.penName = penName;
      p.avatarUrl = avatarUrl;
      p.bio = bio;
      p.websiteUrl = websiteUrl;
      p.isPublic = isPublic;
    });
  });
  router.on(A, QStringLiteral("setMyPassword"), [](CallContext& ctx) {
    const QString newPassword = ctx.text("newPassword");
    const std::optional<QString> current = ctx.optText("currentPassword");
    // A session alone does not change the password: it takes the current one, except in the change
    // forced right after a sign-in with a printed one-time password, which that sign-in has just proven.
    const auto own = ctx.store.record(kAuthorProfile, ctx.me().profileId);
    if (!own) throw CallError::unauthorized();
    // The flag is read from the stored profile and not from the call, so a caller cannot claim the
    // forced change for itself.
    if (!current && !decode<AuthorProfile>(*own).mustChangePassword) {
      throw CallError::badRequest(QStringLiteral("Enter your current password to choose a new one."));
    }
    // The current password may be absent only in the forced change, since the test above has
    // turned away the other cases.
    ctx.accounts.changePassword(ctx.me(), current, newPassword, ctx.peer);
    // The flag is cleared only after the change has gone through; if changePassword throws, the
    // author still has to choose a new password.
    return editProfile(ctx, nullptr, [](AuthorProfile& p) { p.mustChangePassword = false; });
  });
  router.hashes(A, QStringLiteral("setMyPassword"),
                [](const Accounts& accounts, const Json& args, const QByteArray& authorization, const QString& peer) {
                  // planText would not do for the current password: it turns a missing one into
                  // empty text, while planChange is told the difference between none given and an
                  // empty one.
                  const auto current = args.find("currentPassword");
                  return accounts.planChange(authorization,
                                             current != args.end() && current->is_string()
                                                 ? std::optional(jsonToQString(current->get<std::string>()))
                                                 : std::nullopt,
                                             planText(args, "newPassword"), peer);
                });
  router.on(A, QStringLiteral("setSetupStep"), [](CallContext& ctx) {
    const qint64 step = ctx.integer("step");
    // Capturing by reference works here and in the settings below because editProfile runs the
    // edit before it returns.
    return editProfile(ctx, "authorId", [&](AuthorProfile& p) { p.setupStep = step; });
  });
  router.on(A, QStringLiteral("setAiEnabled"), [](CallContext& ctx) {
    const bool enabled = ctx.boolean("enabled");
    return editProfile(ctx, "authorId", [&](AuthorProfile& p) { p.aiEnabled = enabled; });
  });
  router.on(A, QStringLiteral("updateDailyWordGoal"), [](CallContext& ctx) {
    const qint64 goal = ctx.integer("newGoal");
    // Zero is accepted as a goal; only negative numbers are refused, before the profile is
    // touched.
    if (goal < 0) throw CallError::badRequest(QStringLiteral("A word goal cannot be negative"));
    return editProfile(ctx, "authorId", [&](AuthorProfile& p) { p.dailyWordGoal = goal; });
  });
  router.on(A, QStringLiteral("setAutoSaveDelay"), [](CallContext& ctx) {
    // Values out of range are moved to the nearest limit instead of being refused: 0 is stored as
    // 1 and 300 as 60.
    const qint64 seconds = std::clamp<qint64>(ctx.integer("delaySeconds"), 1, 60);
    return editProfile(ctx, "authorId", [&](AuthorProfile& p) { p.autoSaveDelaySeconds = seconds; });
  });
  router.on(A, QStringLiteral("setThemePalette"), [](CallContext& ctx) {
    const QString palette = ctx.text("paletteId");
    return editProfile(ctx, "authorId", [&](AuthorProfile& p) { p.themePalette = palette; });
  });
  router.on(A, QStringLiteral("setAccentColor"), [](CallContext& ctx) {
    const qint64 color = ctx.integer("colorValue");
    return editProfile(ctx, "authorId", [&](AuthorProfile& p) { p.accentColor = color; });
  });
  router.on(QStringLiteral("quest"), QStringLiteral("setQuestsEnabled"), [](CallContext& ctx) {
    const bool enabled = ctx.boolean("enabled");
    // This call carries no author id, hence the null key: it changes the caller's own profile.
    return editProfile(ctx, nullptr, [&](AuthorProfile& p) { p.questsEnabled = enabled; });
  });
}

}  // namespace qv::server
