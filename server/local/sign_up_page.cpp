/*
 * Serves account creation in a browser as plain HTML: a GET shows the e-mail form, and a posted
 * form is dispatched on its hidden step field to one registration call. Nothing is kept in memory
 * between steps; the e-mail address, the request id and then the registration token come back from
 * the browser in hidden inputs. A call that succeeds leads to the next step's page, while a
 * refused one shows the same form again with an error line, so the author can retry from there.
 * Replies leave through the done callback, at once for input refused here, otherwise from inside
 * the call's answer.
 */
#include "server/local/sign_up_page.h"

#include "client/protocol/auth/password_requirements.h"
#include "client/protocol/auth/sign_in_records.h"
#include "client/protocol/client.h"
#include "export/xml_text.h"
#include "platform/json/json.h"

#include <QUrlQuery>

namespace qv::server {

namespace {

// Inlined into the page because isFor() claims no address for a separate stylesheet. It is read as
// Latin-1, so keep it to plain ASCII.
constexpr const char* kStyle =
    "body{margin:0;background:#f5f5fb;color:#1f2030;font:16px/1.5 'Noto Sans',Arial,sans-serif}"
    "main{max-width:26rem;margin:4rem auto;padding:2rem;background:#fff;border-radius:12px;"
    "box-shadow:0 2px 12px rgba(30,30,80,.08)}"
    "h1{font-size:1.5rem;margin:0 0 1rem}label{display:block;margin:.75rem 0 .25rem;font-weight:600}"
    "input{width:100%;box-sizing:border-box;padding:.6rem;border:1px solid #c9cadb;border-radius:8px;font:inherit}"
    "input:focus{outline:3px solid #6366f1;outline-offset:1px}"
    "button{margin-top:1.25rem;padding:.6rem 1.2rem;border:0;border-radius:8px;background:#6366f1;color:#fff;"
    "font:inherit;font-weight:600;cursor:pointer}button:focus{outline:3px solid #312e81;outline-offset:2px}"
    ".error{color:#b42318;background:#fef3f2;padding:.6rem;border-radius:8px}.note{color:#555872}";

// page() inserts its body as it stands, so text from the form or from a reply has to pass through
// here first.
QString escaped(const QString& text) { return escapeXmlText(text, XmlApostrophe::escaped); }

// The parts are joined with + and not with arg(), so a "%1" typed by the author inside the body is
// not taken for a place marker.
HttpReply page(const QString& body, int status = 200) {
  const QString html = QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                                      "<title>Create your account</title><style>") +
                       QLatin1String(kStyle) + QStringLiteral("</style></head><body><main><h1>Create your account</h1>") +
                       body + QStringLiteral("</main></body></html>");
  return {status, html.toUtf8(), "text/html; charset=utf-8"};
}

// Empty text gives no paragraph at all, which lets the step functions call this whether or not
// there is an error.
QString errorLine(const QString& text) {
  return text.isEmpty() ? QString() : QStringLiteral("<p class=\"error\" role=\"alert\">") + escaped(text) + QStringLiteral("</p>");
}

// Both values go into a single arg() call, which fills the markers in one pass; with two chained
// calls a "%2" inside the first value would be replaced as well. The name is not escaped, so pass
// literals only.
QString hidden(const char* name, const QString& value) {
  return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">").arg(QLatin1String(name), escaped(value));
}

// The hidden step value has to match the text answer() compares with. The address is filled in
// again so that a refused one can be corrected.
QString emailStep(const QString& email, const QString& error) {
  return errorLine(error) +
         QStringLiteral("<form method=\"post\" action=\"/signup\">") + hidden("step", QStringLiteral("email")) +
         QStringLiteral("<label for=\"email\">E-mail address</label><input id=\"email\" name=\"email\" type=\"email\" "
                        "autocomplete=\"email\" required autofocus value=\"") +
         escaped(email) + QStringLiteral("\"><button type=\"submit\">Send the code</button></form>");
}

// The request id is the answer to startRegistration and goes back as accountRequestId. The code
// field starts empty, also after an error.
QString codeStep(const QString& email, const QString& requestId, const QString& error) {
  return errorLine(error) +
         QStringLiteral("<p class=\"note\">A verification code for %1 is shown in the window where this server runs "
                        "(it sends no e-mail).</p>")
             .arg(escaped(email)) +
         QStringLiteral("<form method=\"post\" action=\"/signup\">") + hidden("step", QStringLiteral("code")) +
         hidden("email", email) + hidden("request", requestId) +
         QStringLiteral("<label for=\"code\">Verification code</label><input id=\"code\" name=\"code\" "
                        "inputmode=\"numeric\" autocomplete=\"one-time-code\" required autofocus>"
                        "<button type=\"submit\">Check the code</button></form>");
}

// The rules are listed for reading only: answer() itself compares just the two entries. Neither
// password is written back into the page, so both are typed again after an error.
QString passwordStep(const QString& email, const QString& token, const QString& error) {
  QString rules = QStringLiteral("<ul class=\"note\">");
  for (const PasswordRequirement& rule : defaultPasswordRequirements()) rules += QStringLiteral("<li>") + escaped(rule.label) + QStringLiteral("</li>");
  rules += QStringLiteral("</ul>");
  return errorLine(error) + rules + QStringLiteral("<form method=\"post\" action=\"/signup\">") + hidden("step", QStringLiteral("password")) +
         hidden("email", email) + hidden("token", token) +
         QStringLiteral("<label for=\"password\">Password</label><input id=\"password\" name=\"password\" "
                        "type=\"password\" autocomplete=\"new-password\" required autofocus>"
                        "<label for=\"again\">Password again</label><input id=\"again\" name=\"again\" "
                        "type=\"password\" autocomplete=\"new-password\" required>"
                        "<button type=\"submit\">Create the account</button></form>");
}

// What the author reads for a failed step: the studio's own words for the server's answer.
QString failureText(const HttpReply& reply) {
  // The failure comes as an exception pointer, and throwing it is the way to reach the
  // std::exception that signInFailureText() takes. The pointer must not be null.
  try {
    std::rethrow_exception(Client::failureFor(reply.status, reply.body));
  } catch (const std::exception& e) {
    return signInFailureText(e);
  }
}

// The posted form's fields, '+' read as a space as browsers send it.
QUrlQuery formOf(const QByteArray& body) {
  // This has to happen before percent-decoding, since a real plus arrives as %2B: "a%2Bb+c" ends
  // as "a+b c".
  QByteArray text = body;
  text.replace('+', ' ');
  return QUrlQuery(QString::fromUtf8(text));
}

// A missing field gives an empty string, the same as a blank one. Trimming helps with pasted
// codes: "%20123456%20" becomes "123456".
QString field(const QUrlQuery& form, const char* name) {
  return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded).trimmed();
}

// The arguments sit beside "method" in one flat object, each as a JSON string; building it through
// Json takes care of quotes in what the author typed.
QByteArray callBody(const char* method, std::initializer_list<std::pair<const char*, QString>> args) {
  Json body = Json::object();
  body["method"] = method;
  for (const auto& [key, value] : args) body[key] = value.toStdString();
  return dumpJson(body);
}

}  // namespace

// The query is cut off first, so "/signup?x=1" matches while "/signup/x" does not.
bool SignUpPage::isFor(const HttpRequest& request) {
  const QByteArray path = request.path.split('?').front();
  return path == "/signup" || path == "/signup/";
}

// Any method other than GET is read as a form. The callbacks capture their values by copy, because
// the answer may come after this function has returned.
void SignUpPage::answer(const HttpRequest& request, const Call& call, std::function<void(HttpReply)> done) {
  if (request.method == "GET") return done(page(emailStep(QString(), QString())));
  const QUrlQuery form = formOf(request.body);
  const QString step = field(form, "step");
  const QString email = field(form, "email");
  if (step == u"email") {
    // Only a rough check before the call; the refused text is shown again in the field.
    if (email.isEmpty() || !email.contains(u'@')) return done(page(emailStep(email, QStringLiteral("Please enter your e-mail address.")), 400));
    return call(QStringLiteral("emailIdp"), callBody("startRegistration", {{"email", email}}), [email, done](HttpReply reply) {
      if (reply.status != 200) return done(page(emailStep(email, failureText(reply)), 400));
      QString request;
      try {
        // The reply has to be a bare JSON string. Malformed JSON and a value of another type both
        // throw, and both end in the 500 page below.
        request = jsonToQString(parseJson(reply.body).get<std::string>());
      } catch (const std::exception&) {
        return done(page(emailStep(email, QStringLiteral("The server's reply could not be read. Please try again later.")), 500));
      }
      done(page(codeStep(email, request, QString())));
    });
  }
  if (step == u"code") {
    const QString request = field(form, "request");
    return call(QStringLiteral("emailIdp"),
                callBody("verifyRegistrationCode", {{"accountRequestId", request}, {"verificationCode", field(form, "code")}}),
                [email, request, done](HttpReply reply) {
                  // The same request id goes back into the form, so another code can be tried
                  // without asking for a new one.
                  if (reply.status != 200) return done(page(codeStep(email, request, failureText(reply)), 400));
                  QString token;
                  try {
                    token = jsonToQString(parseJson(reply.body).get<std::string>());
                  } catch (const std::exception&) {
                    return done(page(codeStep(email, request, QStringLiteral("The server's reply could not be read.")), 500));
                  }
                  // From here the token stands in for the request id, which the password form no
                  // longer carries.
                  done(page(passwordStep(email, token, QString())));
                });
  }
  if (step == u"password") {
    const QString token = field(form, "token");
    // Read without field(), because spaces at either end belong to the password and must not be
    // trimmed.
    const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    if (password != form.queryItemValue(QStringLiteral("again"), QUrl::FullyDecoded))
      return done(page(passwordStep(email, token, QStringLiteral("The two passwords are not the same.")), 400));
    return call(QStringLiteral("emailIdp"), callBody("finishRegistration", {{"registrationToken", token}, {"password", password}}),
                [email, token, done](HttpReply reply) {
                  if (reply.status != 200) return done(page(passwordStep(email, token, failureText(reply)), 400));
                  done(page(QStringLiteral("<p>Your account is ready. Go back to the studio and sign in as <strong>") +
                            escaped(email) + QStringLiteral("</strong>.</p>")));
                });
  }
  // Reached when the step field is missing or unknown; an address that was posted is kept.
  done(page(emailStep(email, QStringLiteral("Please start again from your e-mail address.")), 400));
}

}  // namespace qv::server
