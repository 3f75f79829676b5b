// quorvanta-local-server: the studio's server on this computer. Keeps its data in one SQLite file in the
// user's data folder unless told otherwise, listens on 127.0.0.1:8080, and prints the codes of sign-up and
// password reset (it sends no e-mail). Every call is one transaction, so stopping it with a signal at any
// moment loses nothing that was answered.

#include "server/local/accounts.h"
#include "server/local/backup_folders.h"
#include "server/local/local_server.h"
#include "server/local/store.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

// Turns the command line into one LocalServerOptions, checks it piece by piece, and only then
// builds the server and enters the event loop. A refused option value returns 2 before the server
// is constructed; a server that cannot start or listen returns 1.
int main(int argc, char** argv) {
  // A GUI application without a display: the PDF exports shape their text through Qt's font database,
  // which only a GUI application has. The server never opens a window.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt reads QT_QPA_PLATFORM while this object is constructed, so the variable has to be set
  // first.
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quorvanta-local-server"));
  QTextStream out(stdout);
  QTextStream err(stderr);

  // An option with a value name takes a value; one without, such as --memory, is a switch tested
  // with isSet(). For an option given twice, value() returns the last value and values() returns
  // them all.
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The Quorvanta server for this computer."));
  parser.addHelpOption();
  const QCommandLineOption dataOption(
      QStringLiteral("data"),
      QStringLiteral("The database file, or a PostgreSQL database as postgresql://user@host:port/name (the password "
                     "in PGPASSWORD) for a team sharing one server."),
      QStringLiteral("file or url"));
  const QCommandLineOption uploadsOption(QStringLiteral("uploads"),
                                         QStringLiteral("The folder for uploaded pictures (default: beside the file)."),
                                         QStringLiteral("folder"));
  const QCommandLineOption backupsOption(
      QStringLiteral("backups"),
      QStringLiteral("The folder the backup schedules write their ZIP archives to, a folder of each author's in it "
                     "(default: \"backups\" beside the database file)."),
      QStringLiteral("folder"));
  const QCommandLineOption memoryOption(QStringLiteral("memory"), QStringLiteral("Keep everything in memory only."));
  // 8080 is registered as the default, so value() returns it when --port is missing and the
  // parsing below needs no separate case.
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The port to listen on (default 8080)."),
                                      QStringLiteral("port"), QStringLiteral("8080"));
  const QCommandLineOption listenOption(
      QStringLiteral("listen"),
      QStringLiteral("The address to listen on (default 127.0.0.1). Any other address lets the network in: its "
                     "traffic, passwords included, travels unencrypted unless --tls-cert and --tls-key are given."),
      QStringLiteral("address"), QStringLiteral("127.0.0.1"));
  const QCommandLineOption firstAuthorOption(
      QStringLiteral("first-author"),
      QStringLiteral("When the server has no account yet, make one for this e-mail address and print its one-time "
                     "password (the studio asks for a new one at the first sign-in)."),
      QStringLiteral("email"));
  const QCommandLineOption aiOption(
      QStringLiteral("ai-endpoint"),
      QStringLiteral("A language-model server with an OpenAI-compatible chat interface (for example "
                     "http://127.0.0.1:11434/v1) for the AI writing tools; its key, if it needs one, in QV_AI_API_KEY."),
      QStringLiteral("url"));
  const QCommandLineOption contextOption(
      QStringLiteral("ai-context"),
      QStringLiteral("How many tokens the models' context holds (default 8192): a whole book is analysed in parts "
                     "that fit it."),
      QStringLiteral("tokens"));
  const QCommandLineOption platformUrlOption(
      QStringLiteral("ai-platform-url"),
      QStringLiteral("Where the server reaches a hosted AI platform whose key an author saves, as the platform's name, "
                     "\"=\" and its OpenAI-compatible address (openAi, anthropic, googleGemini; an empty address stops "
                     "the server from using that platform's keys; may be given more than once)."),
      QStringLiteral("platform=url"));
  const QCommandLineOption platformModelOption(
      QStringLiteral("ai-platform-model"),
      QStringLiteral("The model the server asks on a hosted AI platform, as the platform's name, \"=\" and the model "
                     "(may be given more than once)."),
      QStringLiteral("platform=model"));
  // Read only together with --ai-endpoint; given alone it changes nothing. --image-model depends
  // on --image-endpoint in the same way.
  const QCommandLineOption modelOption(QStringLiteral("ai-model"), QStringLiteral("The model to ask."),
                                       QStringLiteral("name"));
  const QCommandLineOption imageOption(
      QStringLiteral("image-endpoint"),
      QStringLiteral("An image model server with an OpenAI-compatible images interface (for example "
                     "http://127.0.0.1:8188/v1) for cover art and illustrations; its key, if it needs one, in "
                     "QV_IMAGE_API_KEY."),
      QStringLiteral("url"));
  const QCommandLineOption imageModelOption(QStringLiteral("image-model"), QStringLiteral("The image model to ask."),
                                            QStringLiteral("name"));
  const QCommandLineOption modelNetworkOption(
      QStringLiteral("allow-model-network"),
      QStringLiteral("A network (such as 192.168.1.0/24) on which the authors' own local model connections may reach a "
                     "model server when the server listens beyond this computer; otherwise they reach this computer "
                     "only (may be given more than once)."),
      QStringLiteral("address/prefix"));
  const QCommandLineOption certOption(QStringLiteral("tls-cert"), QStringLiteral("A PEM certificate (chain) for HTTPS."),
                                      QStringLiteral("file"));
  const QCommandLineOption keyOption(QStringLiteral("tls-key"), QStringLiteral("The PEM private key of that certificate."),
                                     QStringLiteral("file"));
  const QCommandLineOption questsOption(
      QStringLiteral("quests"),
      QStringLiteral("A JSON list of quests that replaces the server's quest catalogue (each with name, cadence, "
                     "goalType, goalAmount and pointsReward); authors keep their progress on quests of the same id "
                     "or, without ids, of the same name."),
      QStringLiteral("file"));
  const QCommandLineOption moderatorOption(
      QStringLiteral("moderator"),
      QStringLiteral("The e-mail address of an author who moderates the discussion board besides the first author "
                     "(may be given more than once)."),
      QStringLiteral("email"));
  const QCommandLineOption administratorOption(
      QStringLiteral("administrator"),
      QStringLiteral("The e-mail address of an author who administers the server (and moderates) besides the first "
                     "author (may be given more than once)."),
      QStringLiteral("email"));
  const QCommandLineOption logOption(QStringLiteral("log-calls"),
                                     QStringLiteral("Print each call's endpoint, method and answer status."));
  const QCommandLineOption privateFetchOption(
      QStringLiteral("allow-private-fetch"),
      QStringLiteral("Let link cards read pages on this computer and its private networks (never needed to read the "
                     "web; only for pages served on this network)."));
  const QCommandLineOption fontsOption(
      QStringLiteral("fonts"),
      QStringLiteral("The folder of the studio's font files, for PDF exports (default: assets/fonts beside the program)."),
      QStringLiteral("folder"));
  // The parser knows only the options in this list. One declared above but left out here would be
  // refused as unknown, so a new option has to be added in both places.
  parser.addOptions({fontsOption, dataOption, uploadsOption, backupsOption, memoryOption, portOption, listenOption, firstAuthorOption,
                     aiOption, modelOption, contextOption, platformUrlOption, platformModelOption, imageOption,
                     imageModelOption, modelNetworkOption, logOption, certOption, keyOption, questsOption, moderatorOption,
                     administratorOption, privateFetchOption});
  parser.process(app);

  qv::server::LocalServerOptions options;
  // --memory wins over --data: the path stays empty, and the start-up message below reports an
  // empty path as "memory".
  if (!parser.isSet(memoryOption)) {
    // GenericDataLocation carries no application name, so the quorvanta folder is added by hand.
    options.databasePath = parser.isSet(dataOption)
                               ? parser.value(dataOption)
                               : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                     QStringLiteral("/quorvanta/local-server.sqlite");
  }
  if (parser.isSet(uploadsOption)) options.uploadsPath = parser.value(uploadsOption);
  // A given folder is used as it is and a PostgreSQL database gets a folder under the user's data;
  // with a database file or --memory the field keeps its default.
  if (parser.isSet(backupsOption)) {
    options.backups.folder = parser.value(backupsOption);
  } else if (options.databasePath.startsWith(QStringLiteral("postgresql://"))) {
    // No file to keep them beside: the user's data folder, where a file database would be.
    options.backups.folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorvanta/backups");
  }
  bool portOk = false;
  options.port = quint16(parser.value(portOption).toUInt(&portOk));
  if (!portOk) {
    err << "The port must be a number\n";
    return 2;
  }
  if (!options.address.setAddress(parser.value(listenOption))) {
    err << "Not an address: " << parser.value(listenOption) << '\n';
    return 2;
  }
  if (parser.isSet(aiOption)) {
    options.ai.endpoint = QUrl(parser.value(aiOption));
    options.ai.model = parser.value(modelOption);
    // Taken from the environment, the key does not appear among the program's arguments, which
    // other users of the computer may be able to list. An unset variable gives an empty key.
    options.ai.apiKey = qEnvironmentVariable("QV_AI_API_KEY");
  }
  if (parser.isSet(imageOption)) {
    options.images.endpoint = QUrl(parser.value(imageOption));
    options.images.model = parser.value(imageModelOption);
    options.images.apiKey = qEnvironmentVariable("QV_IMAGE_API_KEY");
  }
  // Without the option the struct's own default stays. With it, 2048 is accepted, while 2047 and a
  // text such as "8k" are refused.
  if (parser.isSet(contextOption)) {
    bool contextOk = false;
    options.ai.contextTokens = parser.value(contextOption).toInt(&contextOk);
    if (!contextOk || options.ai.contextTokens < 2048) {
      err << "The models' context must be a number of tokens, at least 2048\n";
      return 2;
    }
  }
  // Loaded first because the two platform options can only alter or remove entries of this list,
  // not add any.
  options.ai.hostedPlatforms = qv::server::AiOptions::knownHostedPlatforms();
  // Addresses are handled in the first pass and models in the second, whatever their order on the
  // command line. A model for a platform just removed is therefore refused: --ai-platform-url
  // openAi= with --ai-platform-model openAi=x returns 2.
  for (const bool models : {false, true}) {
    for (const QString& given : parser.values(models ? platformModelOption : platformUrlOption)) {
      // The first "=" splits the text, so the value may contain more of them. Without one, at is
      // -1 and left(-1) yields the whole text, so a bare "openAi" would be found in the list; the
      // test for at < 0 is what refuses it.
      const qsizetype at = given.indexOf(u'=');
      const auto platform = options.ai.hostedPlatforms.find(given.left(at).trimmed());
      if (at < 0 || platform == options.ai.hostedPlatforms.end()) {
        err << "Not a hosted AI platform and its " << (models ? "model" : "address") << ": " << given
            << " (write it as openAi, anthropic or googleGemini, \"=\" and the value)\n";
        return 2;
      }
      const QString value = given.mid(at + 1).trimmed();
      if (models) {
        platform->second.model = value;
      } else if (value.isEmpty()) {
        options.ai.hostedPlatforms.erase(platform);
      } else {
        // StrictMode refuses malformed text instead of repairing it. The host is tested separately
        // because a text such as "https:/v1" has a scheme and a path but no host.
        const QUrl url(value, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty()) {
          err << "Not an http:// or https:// address: " << value << '\n';
          return 2;
        }
        platform->second.baseUrl = url;
      }
    }
  }
  options.linkPreviews.allowPrivateAddresses = parser.isSet(privateFetchOption);
  if (parser.isSet(fontsOption)) options.fontsPath = parser.value(fontsOption);
  // Reached from the network, the server would call any address an author saves as a model server.
  options.ai.authorsModelsOnLoopbackOnly = !options.address.isLoopback();
  for (const QString& network : parser.values(modelNetworkOption)) {
    const auto subnet = QHostAddress::parseSubnet(network);
    if (subnet.first.isNull()) {
      err << "Not a network: " << network << " (write it as an address and a prefix length, such as 192.168.1.0/24)\n";
      return 2;
    }
    options.ai.allowedModelNetworks.push_back(subnet);
  }
  if (parser.isSet(questsOption)) options.quests.cataloguePath = parser.value(questsOption);
  for (const QString& email : parser.values(moderatorOption)) options.accounts.moderators.push_back(email);
  for (const QString& email : parser.values(administratorOption)) options.accounts.administrators.push_back(email);
  if (parser.isSet(logOption)) {
    // Holds a reference to out, which is declared before the server and so outlives it. Each line
    // is flushed because the stream buffers and would otherwise show calls late.
    options.callLog = [&out](const QString& call, int status) {
      out << "call " << call << ' ' << status << '\n';
      out.flush();
    };
  }
  // True when exactly one of the two is given; both or neither pass.
  if (parser.isSet(certOption) != parser.isSet(keyOption)) {
    err << "HTTPS needs both --tls-cert and --tls-key\n";
    return 2;
  }
  options.tlsCertificatePath = parser.value(certOption);
  options.tlsKeyPath = parser.value(keyOption);
  // Unlike the checks above, this one does not end the program: listening on the network without a
  // certificate is allowed.
  if (!options.address.isLoopback() && options.tlsCertificatePath.isEmpty()) {
    err << "Listening on " << options.address.toString()
        << ": the network can reach this server, and its traffic, passwords included, travels unencrypted "
           "(--tls-cert and --tls-key make it HTTPS).\n";
  }

  try {
    qv::server::LocalServer server(options);
    // Set before listen(), so no call can produce a code while there is nowhere to print it.
    server.accounts().setCodeSink([&out](const QString& email, const QString& code) {
      out << "Verification code for " << email << ": " << code << '\n';
      out.flush();
    });
    // Once an account exists the option is ignored, so it can stay in a start script without
    // making another author at each start.
    if (parser.isSet(firstAuthorOption) && !server.accounts().any()) {
      const QString password = qv::server::Accounts::oneTimePassword();
      // No call is being handled yet, so the transaction is opened and committed by hand. If
      // create() throws, neither the commit nor the line with the password is reached.
      server.store().begin();
      server.accounts().create(parser.value(firstAuthorOption), password, true);
      server.store().commit();
      out << "First author: " << parser.value(firstAuthorOption) << "  one-time password: " << password << '\n';
    }
    // A failure to listen comes back as false with a text in errorString(), so it is handled apart
    // from the catch below.
    if (!server.listen()) {
      err << "Could not listen on " << options.address.toString() << ':' << options.port << ": "
          << server.errorString() << '\n';
      return 1;
    }
    out << "Serving " << server.apiUrl().toString() << " from "
        << (options.databasePath.isEmpty() ? QStringLiteral("memory") : QDir::toNativeSeparators(options.databasePath))
        << '\n';
    out << "Backups go to " << QDir::toNativeSeparators(server.backups().folders().root()) << '\n';
    // exec() returns only when the application quits; until then the lines above could sit in the
    // stream's buffer.
    out.flush();
    return app.exec();
  } catch (const std::exception& e) {
    err << "The server could not start: " << e.what() << '\n';
    return 1;
  }
}
