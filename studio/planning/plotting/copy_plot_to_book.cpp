/*
 * Lets the user pick where a plot is copied to, and performs the copy. The dialog keeps its
 * choices in members and rebuilds its whole body from them after a choice, a step change or new
 * data for the step on view. Books are watched from the start, drafts only once a book is
 * confirmed with Next. The answer travels through a shared optional that the dialog fills before
 * it closes and the awaiting coroutine reads afterwards. The copy is a separate coroutine that
 * uses no dialog state and reports errors in its outcome instead of throwing.
 */
#include "studio/planning/plotting/copy_plot_to_book.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/components/busy_ring.h"
#include "studio/components/editor_right_toolbar/rail_animation.h"
#include "studio/components/snack_bar_host.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::plotting {

namespace {

// Finds a dialog button by its exact text among those carrying the actionKind property. The
// constructor uses the results without a null check, so the labels there must match the ones given
// to the base class.
QPushButton* actionOf(QWidget* dialog, const QString& label) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->property("actionKind").isValid() && b->text() == label) return b;
  return nullptr;
}

void setDialogTitle(QuorvantaDialog* dialog, const QString& title) {
  if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("quorvantaDialogTitle"))) label->setText(title);
}

// The area takes ownership of the rows' widget and fits it to its own width, so long lists scroll
// vertically within maxHeight and never sideways.
QScrollArea* scrollingList(QWidget* rowsHolder, int maxHeight) {
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setWidget(rowsHolder);
  area->setMaximumHeight(maxHeight);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return area;
}

QWidget* centredSpinner(const Theme& theme) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 32, 0, 32);
  layout->addWidget(new BusyRing(theme.accent, 28, 3.0, holder), 0, Qt::AlignCenter);
  return holder;
}

}  // namespace

// The chosen state is fixed at construction: colours, border and check mark are set once, and a
// changed choice is shown by building new rows.
SelectableRow::SelectableRow(const Theme& theme, bool selected, const QString& icon, const QString& title,
                             const std::optional<QString>& subtitle, QWidget* parent)
    : QPushButton(parent), m_selected(selected), m_title(title), m_subtitle(subtitle) {
  setObjectName(QStringLiteral("selectableRow"));
  setProperty("selected", selected);
  setCursor(Qt::PointingHandCursor);
  const QColor accent = theme.accent;
  const QColor ink = theme.ink;
  // The rule is bound to the object name, so the labels inside the button don't inherit its border
  // and background. A chosen row gets a 2px border, others 1px, and focus gives either 2px in the
  // full accent.
  setStyleSheet(QStringLiteral("QPushButton#selectableRow { text-align: left; border-radius: 10px; background: %1;"
                               " border: %2px solid %3; }"
                               "QPushButton#selectableRow:focus { border: 2px solid %4; }")
                    .arg(selected ? cssColor(accent, 0.08) : QStringLiteral("transparent"))
                    .arg(selected ? 2 : 1)
                    .arg(selected ? cssColor(accent, 0.6) : cssColor(ink, 0.1), cssColor(accent)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  auto* iconLabel = new QLabel(this);
  iconLabel->setPixmap(materialIconPixmap(icon, selected ? accent : theme.softInk, 20));
  row->addWidget(iconLabel);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = new QLabel(title, this);
  // Titles are free text, and plain format keeps a title with angle brackets from being read as
  // markup.
  titleLabel->setTextFormat(Qt::PlainText);
  titleLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;")
                                .arg(cssColor(selected ? accent : ink), selected ? QStringLiteral("700") : QStringLiteral("500")));
  texts->addWidget(titleLabel);
  if (subtitle) {
    auto* second = new QLabel(*subtitle, this);
    second->setTextFormat(Qt::PlainText);
    second->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(cssColor(theme.softInk)));
    texts->addWidget(second);
  }
  row->addLayout(texts, 1);
  if (selected) {
    auto* check = new QLabel(this);
    check->setObjectName(QStringLiteral("selectableRowCheck"));
    check->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), accent, 20));
    row->addWidget(check);
  }
  // A push button takes its size hint from its own text and icon, which are empty here, not from a
  // layout inside it. Without this minimum a row with two lines could be squeezed.
  setMinimumHeight(row->sizeHint().height());
}

// The buttons are made before this object's members exist, so they start with empty handlers and
// are connected in the body. All four live as long as the dialog, and renderButtons shows the pair
// that fits the step.
CopyPlotToBookDialog::CopyPlotToBookDialog(state::Ref& ref, Uuid projectId,
                                           std::shared_ptr<std::optional<Draft>> result, QWidget* parent)
    : QuorvantaDialog(ref, QStringLiteral("Copy to Book"), new QWidget,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Back"), [] {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Next"), [] {}, true),
                                            QuorvantaDialog::actionButton(QStringLiteral("Copy"), [] {}, true)},
                      480, parent),
      m_ref(ref.shared_from_this()),
      m_projectId(projectId),
      m_result(std::move(result)) {
  setObjectName(QStringLiteral("copyPlotToBookDialog"));
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  m_cancel = actionOf(this, QStringLiteral("Cancel"));
  m_back = actionOf(this, QStringLiteral("Back"));
  m_next = actionOf(this, QStringLiteral("Next"));
  m_copy = actionOf(this, QStringLiteral("Copy"));
  m_copySpinner = new BusyRing(Qt::white, 16, 2.0, m_copy);
  m_copySpinner->hide();
  connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_back, &QPushButton::clicked, this, &CopyPlotToBookDialog::goBack);
  connect(m_next, &QPushButton::clicked, this, &CopyPlotToBookDialog::goNext);
  connect(m_copy, &QPushButton::clicked, this, &CopyPlotToBookDialog::confirm);
  // This comes after the buttons are looked up, because a book update calls render, which ends by
  // using all four. In step 1 the update is only stored, and goBack draws it.
  m_booksWatch = m_ref->listen(
      projectBooksProvider(std::optional<Uuid>(m_projectId)),
      [this](const auto*, const state::AsyncValue<std::vector<Book>>& next) {
        m_books = next;
        if (m_step == 0) render();
      },
      true);
  render();
}

CopyPlotToBookDialog::~CopyPlotToBookDialog() = default;

// A name of spaces alone doesn't count. The same test enables the Copy button and guards confirm,
// which Enter in the name field reaches without the button.
bool CopyPlotToBookDialog::canConfirm() const {
  if (m_createNew) return !m_draftName.trimmed().isEmpty();
  return m_selectedDraft.has_value();
}

std::vector<SelectableRow*> CopyPlotToBookDialog::rows() const { return m_rows; }

QString CopyPlotToBookDialog::bodyMessage() const { return m_message ? m_message->text() : QString(); }

void CopyPlotToBookDialog::watchDrafts() {
  // The former book's drafts are dropped first, so they can't be listed under the new book while
  // its own are loading.
  m_drafts = {};
  if (!m_selectedBook) {
    m_draftsWatch = {};
    return;
  }
  m_draftsWatch = m_ref->listen(
      bookDraftsProvider(std::optional<Uuid>(m_selectedBook->id)),
      [this](const auto*, const state::AsyncValue<std::vector<Draft>>& next) {
        m_drafts = next;
        if (m_step == 1) render();
      },
      true);
}

void CopyPlotToBookDialog::chooseBook(const Book& book) {
  // Another book's drafts are not this book's: a draft chosen for the old book no longer counts.
  if (!m_selectedBook || m_selectedBook->id != book.id) {
    m_selectedDraft.reset();
    m_createNew = false;
  }
  m_selectedBook = book;
  render();
}

void CopyPlotToBookDialog::chooseDraft(const Draft& draft) {
  // A chosen draft and the wish for a new one exclude each other, so each of the two choosers
  // clears the other's state.
  m_createNew = false;
  m_selectedDraft = draft;
  render();
}

void CopyPlotToBookDialog::chooseNewDraft() {
  m_createNew = true;
  m_selectedDraft.reset();
  render();
}

void CopyPlotToBookDialog::goNext() {
  if (!m_selectedBook || m_step != 0) return;
  // The step is set before the watch starts, since the draft listener draws only in step 1.
  m_step = 1;
  watchDrafts();
  render();
}

void CopyPlotToBookDialog::goBack() {
  // Going back is refused while a draft is being created, because that request was made for the
  // book now selected.
  if (m_busy || m_step != 1) return;
  m_step = 0;
  render();
}

void CopyPlotToBookDialog::confirm() {
  // Enter can arrive again while a request is running, and the busy check keeps it from creating a
  // second draft.
  if (!canConfirm() || m_busy || isFinished()) return;
  if (!m_createNew) {
    *m_result = m_selectedDraft;
    closeWith(true);
    return;
  }
  m_busy = true;
  if (m_name) m_name->setEnabled(false);
  // Only the buttons are redrawn, so the name field stays in place with its text while the request
  // runs.
  renderButtons();
  NewDraftRequest request{};
  request.name = m_draftName.trimmed();
  request.bookId = m_selectedBook->id;
  request.skipInitialContent = true;
  // The task isn't awaited here: it starts at once and runs on by itself. That is why it gets a
  // guarded pointer and its own share of the ref instead of relying on this object.
  _createDraft(QPointer<CopyPlotToBookDialog>(this), m_ref, std::move(request));
}

QCoro::Task<void> CopyPlotToBookDialog::_createDraft(QPointer<CopyPlotToBookDialog> self,
                                                     std::shared_ptr<state::Ref> ref, NewDraftRequest request) {
  try {
    Draft draft = co_await ProjectActions::createDraft(state::SharedRef(ref), std::move(request));
    // The dialog may have been closed or destroyed during the wait, so it is checked before any
    // member is touched, here and in the failure path.
    if (!self || self->isFinished()) co_return;
    *self->m_result = std::move(draft);
    self->closeWith(true);
  } catch (...) {
    const QString error = describeException(std::current_exception());
    if (!self || self->isFinished()) co_return;
    // After a failure the dialog stays open with the name as typed, ready for another try.
    self->m_busy = false;
    if (self->m_name) self->m_name->setEnabled(true);
    self->renderButtons();
    SnackBarHost::showMessage(self, QStringLiteral("Error creating draft: ") + error, SnackBarHost::kDefaultDuration,
                              QStringLiteral("error"));
  }
}

void CopyPlotToBookDialog::render() {
  const Theme& theme = themeOf(m_ref);
  // Focus must be read before the old body is hidden, as hiding takes it away.
  const bool hadFocusInName = m_name && m_name->hasFocus();
  QLayout* layout = content()->layout();
  // Each body remembers the step it was built for. On the first render there is no old body, so
  // the dialog opens without a fade.
  const bool stepChanged = m_body && m_body->property("step").toInt() != m_step;
  if (m_body) {
    layout->removeWidget(m_body);
    m_body->hide();
    // Deletion is deferred because render often runs inside the click handler of a row in this
    // very body; deleting it directly would destroy the sender during its own signal.
    m_body->deleteLater();
  }
  // These pointers lead into the old body and must be cleared before the new one is built.
  m_rows.clear();
  m_message = nullptr;
  m_name = nullptr;
  m_body = new QWidget(content());
  m_body->setProperty("step", m_step);
  auto* column = new QVBoxLayout(m_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  setDialogTitle(this, m_step == 0 ? QStringLiteral("Copy to Book") : QStringLiteral("Select Draft"));

  auto message = [&](const QString& text) {
    m_message = new QLabel(text, m_body);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
  };
  auto rowsHolder = [&](int maxHeight) {
    auto* holder = new QWidget;
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    column->addWidget(scrollingList(holder, maxHeight));
    return rows;
  };

  if (m_step == 0) {
    // The order of the tests matters: an error wins over an old value, and a reload shows the
    // spinner even if earlier books are still held.
    if (m_books.hasError()) {
      message(userFailureText(QStringLiteral("Could not load books: "), m_books.error));
    } else if (!m_books.hasValue() || m_books.isLoading()) {
      column->addWidget(centredSpinner(theme));
    } else if (m_books.value->empty()) {
      message(QStringLiteral("No books found in this project."));
    } else {
      auto* intro = new QLabel(QStringLiteral("Choose a book to copy the plot layout into:"), m_body);
      column->addWidget(intro);
      QVBoxLayout* rows = rowsHolder(280);
      for (const Book& book : *m_books.value) {
        // An empty subtitle is treated like a missing one, so the row gets no blank second line.
        std::optional<QString> second;
        if (book.subtitle && !book.subtitle->isEmpty()) second = book.subtitle;
        auto* row = new SelectableRow(theme, m_selectedBook && m_selectedBook->id == book.id, QStringLiteral("menu_book"),
                                      book.title, second);
        // The book is captured by value, so the handler doesn't depend on m_books, which an update
        // may replace.
        connect(row, &QPushButton::clicked, this, [this, book] { chooseBook(book); });
        rows->addWidget(row);
        m_rows.push_back(row);
      }
    }
  } else {
    auto* chip = new QLabel(m_body);
    chip->setTextFormat(Qt::PlainText);
    chip->setText(QStringLiteral("\U0001F4D6 ") + (m_selectedBook ? m_selectedBook->title : QString()));
    chip->setObjectName(QStringLiteral("copyBookChip"));
    chip->setStyleSheet(QStringLiteral("padding: 4px 8px; border-radius: 6px; background: %1;")
                            .arg(cssColor(theme.accent, 0.1)));
    column->addWidget(chip, 0, Qt::AlignLeft);
    column->addWidget(new QLabel(QStringLiteral("Choose a draft to copy chapters and scenes into:"), m_body));
    QVBoxLayout* rows = rowsHolder(220);
    // This row is added before the load state is looked at, so a new draft can be chosen while the
    // list is still loading or has failed to load.
    auto* fresh = new SelectableRow(theme, m_createNew, QStringLiteral("add"), QStringLiteral("New Draft…"), std::nullopt);
    connect(fresh, &QPushButton::clicked, this, &CopyPlotToBookDialog::chooseNewDraft);
    rows->addWidget(fresh);
    m_rows.push_back(fresh);
    if (m_drafts.hasError()) {
      message(userFailureText(QStringLiteral("Could not load drafts: "), m_drafts.error));
    } else if (!m_drafts.hasValue() || m_drafts.isLoading()) {
      column->addWidget(centredSpinner(theme));
    } else {
      for (const Draft& draft : *m_drafts.value) {
        // Version 3 of the active draft reads "v3 · Active", any other draft just "v3".
        QString second = QStringLiteral("v") + QString::number(draft.version);
        if (draft.isActive) second += QStringLiteral(" · Active");
        auto* row = new SelectableRow(theme, !m_createNew && m_selectedDraft && m_selectedDraft->id == draft.id,
                                      QStringLiteral("history_edu"), draft.name, second);
        connect(row, &QPushButton::clicked, this, [this, draft] { chooseDraft(draft); });
        rows->addWidget(row);
        m_rows.push_back(row);
      }
    }
    if (m_createNew) {
      m_name = new QLineEdit(m_body);
      m_name->setObjectName(QStringLiteral("copyDraftName"));
      QuorvantaDialog::inputDecoration(*m_ref, m_name, QStringLiteral("Draft name"), QStringLiteral("e.g. Second Draft"),
                                       materialIcon(QStringLiteral("edit"), theme.softInk, 18));
      // The text is restored before textChanged is connected, so this doesn't count as typing.
      m_name->setText(m_draftName);
      // A draft update can rebuild the body during a request, and the new field must then start
      // disabled too.
      m_name->setEnabled(!m_busy);
      connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_draftName = text;
        // A full render here would replace the field at every keystroke.
        renderButtons();
      });
      connect(m_name, &QLineEdit::returnPressed, this, &CopyPlotToBookDialog::confirm);
      column->addWidget(m_name);
      // Focus is set once control is back in the event loop, when the new body is in the layout.
      // With the field as context, the call is dropped if the field is deleted first.
      QTimer::singleShot(0, m_name, [name = QPointer<QLineEdit>(m_name)] {
        if (name) name->setFocus();
      });
      if (hadFocusInName) m_name->setFocus();
    }
  }
  layout->addWidget(m_body);
  if (stepChanged) {
    fadeIn(m_body, m_ref->read(clockProvider), std::chrono::milliseconds(180));
  }
  renderButtons();
}

void CopyPlotToBookDialog::renderButtons() {
  m_cancel->setVisible(m_step == 0);
  m_next->setVisible(m_step == 0);
  m_back->setVisible(m_step == 1);
  m_copy->setVisible(m_step == 1);
  m_next->setEnabled(m_selectedBook.has_value());
  m_back->setEnabled(!m_busy);
  m_copy->setEnabled(canConfirm() && !m_busy);
  m_copySpinner->setVisible(m_busy);
  // The ring lies on the button without a layout, so it is centred by hand; 16 is its size. On a
  // button of 120 by 36 it lands at 52, 10.
  if (m_busy) m_copySpinner->move((m_copy->width() - 16) / 2, (m_copy->height() - 16) / 2);
}

QCoro::Task<std::optional<Draft>> CopyPlotToBookDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId) {
  if (!anchor) co_return std::nullopt;
  // Dialog and coroutine share the result, so it can still be read here when the dialog is already
  // gone. The answer itself only tells whether a choice was made.
  auto result = std::make_shared<std::optional<Draft>>();
  auto shown = showOverlayDialog(anchor, new CopyPlotToBookDialog(*ref, projectId, result));
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return *result;
}

// The lists and the draft are taken by value and so live in the coroutine across its waits. The
// client is a reference and must outlive the task.
QCoro::Task<CopyOutcome> copyPlotChapters(std::shared_ptr<state::Ref> ref, Client& client,
                                          std::vector<PlotChapter> plotChapters, Draft draft,
                                          std::vector<Chapter> replacing) {
  CopyOutcome outcome;
  try {
    for (const PlotChapter& plotChapter : plotChapters) {
      NewChapterRequest chapterRequest{};
      chapterRequest.draftId = draft.id;
      chapterRequest.title = plotChapter.title;
      chapterRequest.skipInitialScene = true;
      const Chapter created = co_await client.projects.createChapter(chapterRequest);
      // Counted before its scenes are made: if a scene of the second chapter fails, the outcome
      // says 2 chapters and carries the error.
      ++outcome.chaptersCreated;
      std::vector<PlotScene> scenes = plotChapter.scenes.value_or(std::vector<PlotScene>{});
      // The sort is stable, so scenes with equal sortOrder keep their given order: A2, B1, C1
      // becomes B1, C1, A2.
      std::stable_sort(scenes.begin(), scenes.end(),
                       [](const PlotScene& a, const PlotScene& b) { return a.sortOrder < b.sortOrder; });
      for (const PlotScene& scene : scenes) {
        NewSceneRequest sceneRequest{};
        sceneRequest.chapterId = created.id;
        sceneRequest.name = scene.title;
        sceneRequest.notes = scene.notes;
        co_await client.projects.createScene(sceneRequest);
      }
    }
    // A failed delete also ends in the error, with the count already complete, and the old
    // chapters after it are left in place.
    for (const Chapter& old : replacing) co_await ProjectActions::deleteChapter(state::SharedRef(ref), old.id, old.title);
  } catch (...) {
    outcome.error = describeException(std::current_exception());
  }
  co_return outcome;
}

}  // namespace qv::plotting
