// The server double as a program of its own, so the real studio can be driven against it. Prints
// the API URL and the demo account's sign-in, then serves until it is stopped.

#include "tests/support/demo_server.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qvtest::DemoServer demo;
  QTextStream out(stdout);
  out << "apiUrl " << demo.apiUrl().toString() << '\n'
      << "port " << demo.server().port() << '\n'
      << "demo " << qvtest::DemoServer::kDemoEmail << ' ' << qvtest::DemoServer::kDemoPassword << '\n';
  out.flush();
  QObject::connect(&demo, &qvtest::DemoServer::served, &demo, [&out](const QString& what) {
    out << "served " << what << '\n';
    out.flush();
  });
  return app.exec();
}
