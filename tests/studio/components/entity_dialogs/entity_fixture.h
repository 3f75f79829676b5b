#pragma once

// The entity dialogs in a shown window over the server double's manuscript: open a dialog through its
// show(), work its fields, and read what it closed with.

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/entity/entity_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/await_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>

namespace qvtest {

// A dialog's answer once its show() has completed.
template <class T>
struct Pending {
  std::shared_ptr<std::optional<T>> slot = std::make_shared<std::optional<T>>();
  bool done() const { return slot->has_value(); }
  const T& value() const { return **slot; }
};

template <class T>
QCoro::Task<void> keepAnswer(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> slot) {
  slot->emplace(co_await std::move(task));
}

template <class T>
Pending<T> start(QCoro::Task<T> task) {
  Pending<T> pending;
  keepAnswer(std::move(task), pending.slot);
  return pending;
}

template <>
struct Pending<void> {
  std::shared_ptr<bool> finished = std::make_shared<bool>(false);
  bool done() const { return *finished; }
};

inline QCoro::Task<void> keepDone(QCoro::Task<void> task, std::shared_ptr<bool> finished) {
  co_await std::move(task);
  *finished = true;
}

inline Pending<void> start(QCoro::Task<void> task) {
  Pending<void> pending;
  keepDone(std::move(task), pending.finished);
  return pending;
}

struct EntityDialogFixture : qv::test::ManuscriptFixture {
  QWidget window;

  EntityDialogFixture() {
    window.resize(1000, 760);
    window.show();
  }

  qv::OverlayDialog* top() { return qv::DialogHost::of(&window)->topDialog(); }

  template <class D>
  D* dialog() {
    D* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<D*>(top())) != nullptr; });
    return found;
  }

  static void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    edit->del();
    edit->insert(text);
  }
  static void enter(QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }

  QString snack() { return qv::SnackBarHost::of(&window)->currentText(); }
  bool snackShows(const QString& text) {
    return pumpUntil([&] { return qv::SnackBarHost::of(&window)->isShowingMessage() && snack() == text; });
  }

  int callsOf(const char* endpoint, const char* method) {
    return int(server.callsOf(QString::fromLatin1(endpoint), QString::fromLatin1(method)).size());
  }
  // The body of the last call of a method, as JSON.
  qv::Json lastCall(const char* endpoint, const char* method) {
    const auto calls = server.callsOf(QString::fromLatin1(endpoint), QString::fromLatin1(method));
    return calls.isEmpty() ? qv::Json() : qv::parseJson(calls.last().raw);
  }
};

// The first object of the server's tree with this field value at any depth (null when none).
inline qv::Json findNode(const qv::Json& node, const char* key, const std::string& value) {
  if (node.is_object()) {
    if (node.contains(key) && node[key].is_string() && node[key].get<std::string>() == value) return node;
    for (const auto& [k, v] : node.items())
      if (qv::Json hit = findNode(v, key, value); !hit.is_null()) return hit;
  } else if (node.is_array()) {
    for (const qv::Json& e : node)
      if (qv::Json hit = findNode(e, key, value); !hit.is_null()) return hit;
  }
  return qv::Json();
}

}  // namespace qvtest
