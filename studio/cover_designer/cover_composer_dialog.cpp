/*
 * Builds the window in which a book cover is edited and hands the outcome back to its caller. The
 * controller holds the design: widgets here send edits to it, and its changed() signal leads
 * through onControllerChanged() to refresh(), which writes the model back into the widgets. Typed
 * text goes in without a checkpoint until the field is left, so it makes one undo step. Each
 * change also restarts a timer whose print check fills the findings list. The coroutines hold a
 * QPointer to the dialog, which may be destroyed while they wait. apply() and removeCover() store
 * their result before closing, and run() returns it.
 */
#include "studio/cover_designer/cover_composer_dialog.h"

#include "export/cover/cover_templates.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/text/number_text.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/components/icon_tool_button.h"
#include "studio/cover_designer/cover_composer_canvas.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/cover_designer/cover_element_inspector.h"
#include "studio/cover_designer/cover_layers_panel.h"
#include "studio/cover_designer/cover_number_text.h"
#include "studio/cover_designer/cover_template_gallery.h"
#include "studio/cover_designer/cover_number_fields.h"
#include "studio/theme/material_icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace cover_composer_dialog {
namespace {

constexpr int kRailWidth = 420;
constexpr int kGap = 18;
// The greatest height of the canvas when it sits below the rail; layoutBody() goes under it in a
// low window.
constexpr int kStackedCanvasHeight = 330;
// From this width the canvas and the rail stand side by side. At exactly 650 the canvas still gets
// 650 - 18 - 420 = 212 px.
constexpr int kRowFromWidth = 650;
// Put into the composition when custom paper is chosen without a caliper, and shown by refresh()
// in the same case, so the field and the model start from one value.
constexpr double kDefaultCaliper = 0.162144;

std::optional<double> parsedNumber(const QString& text) { return parseDecimalNumber(text); }

// "Enter a number." or "Must be positive." for a measurement; empty when it is fine.
QString measurementCheck(const QString& text, bool zeroAllowed) {
  // Serves both as a field's check and as the gate in its change handler, so text that would show
  // an error is not sent to the model. With zeroAllowed "0" passes and "-1" does not; without it
  // both are refused.
  const std::optional<double> value = parsedNumber(text);
  if (!value) return QStringLiteral("Enter a number.");
  if (zeroAllowed ? *value < 0 : *value <= 0) return QStringLiteral("Must be positive.");
  return {};
}

// Uses the same validator as the background field's own check, so what is sent while typing and
// what passes on Apply cannot differ.
bool isColorText(const QString& text) { return coverInspectorColorValidator(text).isEmpty(); }

// Gives the count for text holding a whole number of at least 1, with spaces around it ignored: "
// 120 " gives 120. "0", "12.5", empty text and a number too large for 64 bits give none.
std::optional<std::int64_t> wholeCount(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 1) return std::nullopt;
  return value;
}

// The end part of the object names that refresh() gives the surface fields. fromUtf8 reads the
// bare pointer up to a zero byte, so enumName must return zero-terminated text.
QString surfaceKey(CoverSurface surface) { return QString::fromUtf8(enumName(surface).data()); }

// The heading text of the surface. exportSurfacePng() also lowers it for the suggested file name,
// so FRONT becomes front-cover.png.
QString surfaceTitle(CoverSurface surface) {
  switch (surface) {
    case CoverSurface::front: return QStringLiteral("FRONT");
    case CoverSurface::back: return QStringLiteral("BACK");
    case CoverSurface::spine: return QStringLiteral("SPINE");
  }
  return {};
}

// Crop values are fractions of the picture, and the rectangle must lie within it: x 0.25 with
// width 0.75 ends at 1 and fits, while x 0.5 with width 0.6 ends at 1.1 and does not. A width or
// height of 0 is refused.
bool cropFits(const PrintCoverCrop& c) {
  return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.width) && std::isfinite(c.height) && c.x >= 0 &&
         c.y >= 0 && c.width > 0 && c.height > 0 && c.x + c.width <= 1 && c.y + c.height <= 1;
}

}  // namespace
}  // namespace cover_composer_dialog

QString coverFieldNumber(double value) {
  // The bound keeps the cast to a 64-bit integer in range. Larger, infinite and NaN values go
  // through the text formatting below.
  if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15) {
    return QString::number(static_cast<qlonglong>(value));
  }
  // Four decimals mean there is a point in the text of a finite value, and the trimming loop stops
  // at it, so zeros of the whole part are not cut: 0.00001 becomes 0.0000, then 0. and finally 0.
  QString text = QString::number(value, 'f', 4);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

// There are 72 points to an inch, and the inches are rounded to three decimals: 432 by 648 pt
// reads 6 × 9 in, and 419.53 pt reads 5.827 in.
QString coverTrimLabel(double trimWidthPt, double trimHeightPt) {
  return QStringLiteral("Trim %1 × %2 in (%3 × %4 pt)")
      .arg(coverFieldNumber(std::round(trimWidthPt / 72 * 1000) / 1000),
           coverFieldNumber(std::round(trimHeightPt / 72 * 1000) / 1000), coverFieldNumber(trimWidthPt),
           coverFieldNumber(trimHeightPt));
}

// No status gives empty text, which refresh() takes as the sign to hide the whole pagination row.
QString coverPaginationLabel(const std::optional<CoverPaginationStatus>& status) {
  if (!status) return {};
  const QString pages = QString::number(status->pageCount);
  switch (status->kind) {
    case CoverPaginationStatusKind::calculating: return QStringLiteral("Calculating interior pages…");
    case CoverPaginationStatusKind::cached: return pages + QStringLiteral(" pages · cached");
    case CoverPaginationStatusKind::automatic: return pages + QStringLiteral(" pages · automatic");
    case CoverPaginationStatusKind::manual:
      // The automatic count is added only when it is known: 120 pages set by hand over a counted
      // 118 reads "120 pages · manual (automatic: 118)".
      return pages + QStringLiteral(" pages · manual") +
             (status->automaticPageCount
                  ? QStringLiteral(" (automatic: %1)").arg(*status->automaticPageCount)
                  : QString());
    case CoverPaginationStatusKind::mismatch:
      return pages + QStringLiteral(" pages · manual (automatic: %1)").arg(status->automaticPageCount.value_or(0));
  }
  return {};
}

// A text field with the text its check gives when the form is validated.
struct CoverComposerDialog::Field {
  // The caption, the input and the error together. Showing, hiding and placing a field is done on
  // this box, and validateFields() goes by its visibility.
  QWidget* box = nullptr;
  QLineEdit* edit = nullptr;
  QLabel* error = nullptr;
  // Returns the problem to show, or empty text when the input is fine. A field without a check
  // passes.
  std::function<QString(const QString&)> check;
  QString modelText;  // the model's value as last shown

  // Writes the problem under the field, or clears an older one, and tells whether the text passed.
  // It does not touch the model.
  bool validate() {
    const QString problem = check ? check(edit->text()) : QString();
    error->setText(problem);
    error->setVisible(!problem.isEmpty());
    return problem.isEmpty();
  }
  // Shows the model's value when it changed (an undo, another control), unless the author is typing
  // in the field; text the model refused stays as typed.
  void show(const QString& text) {
    // The comparison is with the value last shown, not with the text in the field. If the model
    // holds 9 and the author has typed 9.0 or a refused minus sign, a refresh brings 9 again,
    // returns here and leaves the typing alone.
    if (text == modelText) return;
    modelText = text;
    if (!edit->hasFocus()) edit->setText(text);
  }
};

// Leaves 300 px of the screen for what surrounds the content and keeps the height between 260 and
// 720: a screen of 900 gives 600, one of 1080 gives 720 and one of 500 gives 260.
QSize CoverComposerDialog::contentSize(int screenHeight) { return {1260, std::clamp(screenHeight - 300, 260, 720)}; }

// The base class is initialised before the members, so its arguments still read `input` whole, and
// only then is it moved into m_input; the body must use m_input. The buttons are made before the
// dialog itself exists, so actionsFor() may store the pointer but not call through it.
CoverComposerDialog::CoverComposerDialog(CoverComposerDialogInput input, std::function<QString()> newId,
                                         QWidget* parent)
    : QuorvantaDialog(input.theme, QStringLiteral("Cover Designer"), new QWidget,
                      actionsFor(this, input.initialComposition.has_value()), 1320, parent),
      m_input(std::move(input)),
      m_result(std::make_shared<std::optional<CoverComposerEditResult>>()) {
  // Start-up: the stored cover or a new one, a blank one replaced by the Classic template on request.
  CoverComposition start = m_input.initialComposition.value_or(CoverComposition{});
  // When the caller does not say whether the cover is new, it counts as new exactly when no
  // composition was given.
  const bool fromTemplate = m_input.isNewCover.value_or(!m_input.initialComposition);
  bool untouched = false;
  // Both conditions are needed: a stored cover is left as it is even when blank, and a new one
  // that already shows something is not overwritten.
  if (fromTemplate && CoverTemplates::isVisuallyBlank(start)) {
    CoverTemplateInput templateInput;
    templateInput.title = m_input.title.value_or(QString());
    templateInput.creator = m_input.creator;
    templateInput.newId = newId;
    templateInput.base = start;
    start = CoverTemplates::byKey(CoverTemplateKey::classic).buildComposition(templateInput);
    untouched = true;
  }
  // Kept for templates applied later. The copy has to be taken before the next statement moves
  // newId into the controller.
  m_newId = newId;
  m_controller = new CoverComposerController(start, untouched, std::move(newId), this);
  // Opens the dialog at the problem the caller wants solved. The changed() signal is not connected
  // yet, so the surface is set here by hand instead of by onControllerChanged().
  if (m_input.initialIssue) {
    if (m_input.initialIssue->surface) m_activeSurface = *m_input.initialIssue->surface;
    m_controller->selectElement(m_input.initialIssue->elementId);
  }
  // The starting point for onControllerChanged(), so that the first later edit is not mistaken for
  // a new selection.
  m_lastSelected = m_controller->selectedElementId();
  // The canvas, the inspector and the layers panel take the controller in their constructors, so
  // it must exist by now; refresh() in turn needs the widgets made here.
  build();
  // The findings follow the design once it rests for a moment, not every step of a drag.
  m_checkTimer = new QTimer(this);
  m_checkTimer->setSingleShot(true);
  m_checkTimer->setInterval(350);
  connect(m_checkTimer, &QTimer::timeout, this, [this] { startUserAction(this, QStringLiteral("checking the cover"), runCheck()); });
  connect(m_controller, &CoverComposerController::changed, this, [this] {
    onControllerChanged();
    scheduleCheck();
  });
  refresh();
  scheduleCheck();
  // Subscribed after the widgets and the timer exist, since setBookSize() uses both and a callback
  // might come at once. The callback holds a QPointer, so a size that arrives after the dialog is
  // gone does nothing.
  if (m_input.followBookSize) {
    m_bookSizeWatch = m_input.followBookSize([self = QPointer<CoverComposerDialog>(this)](double w, double h, std::int64_t n) {
      if (self) self->setBookSize(w, h, n);
    });
  }
  // A selection made above came before changed() was connected, so the scroll to the inspector has
  // to be asked for here.
  if (m_lastSelected) scheduleInspectorFocus();
}

// Each request raises the generation and restarts the timer, so a drag that reports a step every
// 16 ms is checked once, 350 ms after its last step. The new generation also makes the result of a
// check still under way stale. Without a preflight function there is nothing to do.
void CoverComposerDialog::scheduleCheck() {
  if (!m_input.preflight) return;
  ++m_checkGeneration;
  m_checkPending = true;
  m_checkTimer->start();
}

QCoro::Task<void> CoverComposerDialog::runCheck() {
  const QPointer<CoverComposerDialog> self(this);
  if (!m_input.preflight) co_return;
  // Remembers which state is being checked. If generation 4 is under way and an edit makes it 5,
  // the result for 4 is dropped below and the timer started for 5 brings its own.
  const std::uint64_t mine = m_checkGeneration;
  m_checkPending = false;
  m_checkRunning = true;
  std::vector<CoverCompositionIssue> found;
  bool failed = false;
  try {
    QCoro::Task<std::vector<CoverCompositionIssue>> checking =
        m_input.preflight(m_controller->composition(), m_input.trimWidthPt, m_input.trimHeightPt, m_input.pageCount);
    found = co_await std::move(checking);
  } catch (const std::exception&) {
    failed = true;  // the findings stay those of the last check that ended
  }
  // The dialog may have been destroyed during the wait. Up to here the code after the wait touches
  // only locals, and members may be used only past this test.
  if (!self) co_return;
  m_checkRunning = false;
  // A newer change is checked on its own; this result would be stale.
  if (mine != m_checkGeneration || failed) co_return;
  m_findings = std::move(found);
  showFindings();
}

// Rebuilds the list from m_findings. runCheck() calls it after a check that ended without failing,
// so until the first result the panel makes no claim that the cover is free of problems.
void CoverComposerDialog::showFindings() {
  // takeAt() hands over the layout item but not its widget, so both are disposed of here.
  // deleteLater() lets a row finish handling a signal of its own before it goes.
  while (QLayoutItem* item = m_findingsList->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  if (m_findings.empty()) {
    auto* clear = new QLabel(QStringLiteral("No problems found for print."));
    clear->setObjectName(QStringLiteral("cover-findings-clear"));
    m_findingsList->addWidget(clear);
    return;
  }
  const QColor ink = palette().color(QPalette::WindowText);
  for (const CoverCompositionIssue& issue : m_findings) {
    const bool error = issue.severity == PrintCoverIssueSeverity::error;
    auto* row = new QPushButton(issue.message);
    row->setObjectName(QStringLiteral("cover-finding"));
    row->setProperty("severity", error ? QStringLiteral("error") : QStringLiteral("warning"));
    row->setFlat(true);
    row->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 2px;"));
    row->setIcon(materialIcon(error ? QStringLiteral("error") : QStringLiteral("warning"),
                              error ? QColor(0xB3, 0x26, 0x1E) : ink, 16));
    row->setToolTip(error ? QStringLiteral("A printer would refuse this cover.") : QStringLiteral("Worth a look before printing."));
    // A finding about one layer or surface opens it.
    connect(row, &QPushButton::clicked, this, [this, surface = issue.surface, element = issue.elementId] {
      // The layer may have been removed since the check, so it is looked up again; if it is gone,
      // the click falls back to the surface. Selecting a layer reaches refresh() through
      // changed(), but setting m_activeSurface does not, hence the direct call in the other
      // branch.
      if (element && m_controller->element(*element)) {
        m_controller->selectElement(*element);
      } else if (surface) {
        m_activeSurface = *surface;
        refresh();
      }
    });
    m_findingsList->addWidget(row);
  }
}

// Renders the active surface, asks where to save it and writes the file. A failure is kept as text
// and shown at the end, so a failed rendering skips the file dialog but still passes through the
// clean-up.
QCoro::Task<void> CoverComposerDialog::exportSurfacePng() {
  const QPointer<CoverComposerDialog> self(this);
  // m_exporting stays set while the picture is made, the path is picked and the file is written,
  // so a second call in that time does nothing.
  if (!m_input.renderSurfacePng || m_exporting) co_return;
  // Fixed before the first wait: the author may switch surfaces meanwhile, and the picture and its
  // suggested name must belong together.
  const CoverSurface surface = m_activeSurface;
  const QString name = cover_composer_dialog::surfaceTitle(surface);
  m_exporting = true;
  m_message.reset();
  refresh();
  std::optional<QByteArray> png;
  QString failure;
  try {
    QCoro::Task<QByteArray> rendering = m_input.renderSurfacePng(m_controller->composition(), surface);
    png = co_await std::move(rendering);
  } catch (...) {
    failure = userFailureText(QStringLiteral("The picture could not be made: "), std::current_exception());
  }
  if (!self) co_return;
  QString path;
  if (png) {
    const QString suggested = name.toLower() + QStringLiteral("-cover.png");
    if (m_input.pickSavePath) {
      QCoro::Task<QString> picking = m_input.pickSavePath(this, suggested);
      path = co_await std::move(picking);
    } else {
      FilePicker files;
      QCoro::Task<QString> picking = files.saveFile(this, QStringLiteral("Save cover picture"), suggested, QStringLiteral("png"));
      path = co_await std::move(picking);
    }
    if (!self) co_return;
    // An empty path means that no place was chosen, which ends the export without a message.
    if (!path.isEmpty()) {
      try {
        writeWholeFile(path, *png);
      } catch (...) {
        failure = userFailureText(QStringLiteral("The picture could not be saved: "), std::current_exception());
        path.clear();
      }
    }
  }
  // Cleared before refresh(), which enables the export button from this flag.
  m_exporting = false;
  if (!failure.isEmpty()) m_message = failure;
  refresh();
}

// Takes over a new book format or page count while the dialog is open. These values live in
// m_input and not in the composition, so the change makes no undo step. The print check is asked
// for again because it is given all three values.
void CoverComposerDialog::setBookSize(double trimWidthPt, double trimHeightPt, std::int64_t pageCount) {
  if (trimWidthPt == m_input.trimWidthPt && trimHeightPt == m_input.trimHeightPt && pageCount == m_input.pageCount)
    return;
  m_input.trimWidthPt = trimWidthPt;
  m_input.trimHeightPt = trimHeightPt;
  m_input.pageCount = pageCount;
  m_canvas->setBookSize(trimWidthPt, trimHeightPt, pageCount);
  refresh();
  scheduleCheck();
}

// Adds a picture to the choices, ignoring one whose id is already there. New assets go at the end
// because the artwork menu and the surface box refer to them by position, and earlier positions
// must not shift.
void CoverComposerDialog::addAsset(const IllustrationAsset& asset) {
  for (const IllustrationAsset& known : m_input.assets) {
    if (known.id == asset.id) return;
  }
  m_input.assets.push_back(asset);
  m_canvas->setAssets(m_input.assets);
  m_inspector->setAssets(m_input.assets);
  m_layers->setAssets(m_input.assets);
  fillArtworkMenu();
  // Refilling leaves the box on its first entry, so refresh() must come after it to show the
  // surface's artwork again.
  fillSurfaceArt();
  refresh();
}

QStringList CoverComposerDialog::artworkFileTypes() {
  return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
          QStringLiteral("webp")};
}

// Asks for a picture, stores it through the caller's upload function and places it on the cover.
// Until a file has been picked nothing in the dialog has changed, so cancelling needs no clean-up.
QCoro::Task<void> CoverComposerDialog::uploadArtwork() {
  const QPointer<CoverComposerDialog> self(this);
  if (!m_input.uploadArtwork || m_uploading) co_return;
  std::optional<std::pair<QByteArray, QString>> picked;
  if (m_input.pickArtwork) {
    QCoro::Task<std::optional<std::pair<QByteArray, QString>>> picking = m_input.pickArtwork(this);
    picked = co_await std::move(picking);
  } else {
    FilePicker files;
    QCoro::Task<std::optional<PickedFileContent>> picking =
        files.openFile(this, QStringLiteral("Upload picture"), artworkFileTypes());
    const std::optional<PickedFileContent> file = co_await std::move(picking);
    // A file whose bytes are not there is treated like a cancelled choice.
    if (file && file->bytes) picked = std::make_pair(*file->bytes, file->name);
  }
  if (!self || !picked) co_return;
  m_uploading = true;
  m_message.reset();
  refresh();
  std::optional<IllustrationAsset> stored;
  QString failure;
  try {
    QCoro::Task<IllustrationAsset> uploading = m_input.uploadArtwork(picked->first, picked->second);
    stored = co_await std::move(uploading);
  } catch (...) {
    failure = userFailureText(QStringLiteral("The picture could not be uploaded: "), std::current_exception());
  }
  if (!self) co_return;
  m_uploading = false;
  if (!stored) {
    m_message = failure;
    refresh();
    co_return;
  }
  // The asset is made known first, because addImage() changes the cover and the canvas and panels
  // then have to show a layer that refers to it.
  addAsset(*stored);
  // The surface is read after the upload, so the picture lands on the one active now. addImage()
  // refuses the spine with an exception; there the picture is only added to the choices.
  if (m_activeSurface != CoverSurface::spine) m_controller->addImage(m_activeSurface, *stored);
}

void CoverComposerDialog::scheduleInspectorFocus() {
  // After the next frame, once the rail has laid the inspector out.
  QTimer::singleShot(0, this, [self = QPointer<CoverComposerDialog>(this)] {
    // Things may have changed before the timer fires: the dialog closed, the selection cleared or
    // the gallery opened. isVisibleTo() also sees a hidden panel between the inspector and the
    // rail.
    if (!self || self->isFinished() || !self->m_inspector->isVisibleTo(self->m_rail)) return;
    const int top = self->m_inspector->mapTo(self->m_rail->widget(), QPoint(0, 0)).y();
    // Leaves a twentieth of the visible height above the inspector: with a viewport of 600 px and
    // the inspector at 400, the rail scrolls to 370. The scroll bar limits values outside its
    // range.
    self->m_rail->verticalScrollBar()->setValue(top - int(std::lround(0.05 * self->m_rail->viewport()->height())));
  });
}

// Defined here because Field is complete only in this file, and destroying the owned fields needs
// the complete type.
CoverComposerDialog::~CoverComposerDialog() = default;

// Shows the dialog over the anchor and waits until it is closed. Cancelling leaves the result
// unset, so the caller gets none; otherwise it gets the composition to apply or the order to
// remove the cover.
QCoro::Task<std::optional<CoverComposerEditResult>> CoverComposerDialog::run(QWidget* anchor,
                                                                           CoverComposerDialogInput input) {
  auto* dialog = new CoverComposerDialog(std::move(input), [] { return Uuid::mint().toString(); });
  dialog->setDismissible(false);
  // Copied before the wait, so the result can be read afterwards even if the dialog has been
  // destroyed by then.
  const std::shared_ptr<std::optional<CoverComposerEditResult>> result = dialog->m_result;
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, dialog);
  co_await std::move(shown);
  co_return *result;
}

// Builds a captioned field and connects it to the model. `changed` gets the text as it is typed,
// whether or not it passes the check, so it must do its own filtering. With a null `into` the
// caller places the box itself. m_fields owns the field, and the returned pointer stays valid as
// that list grows.
CoverComposerDialog::Field* CoverComposerDialog::addField(QVBoxLayout* into, const QString& label, const QString& key,
                                                         std::function<QString(const QString&)> check,
                                                         std::function<void(const QString&)> changed) {
  auto field = std::make_unique<Field>();
  field->box = new QWidget;
  auto* column = new QVBoxLayout(field->box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* caption = new QLabel(label);
  field->edit = new QLineEdit;
  field->edit->setObjectName(key);
  QuorvantaDialog::inputDecoration(theme(), field->edit, label);
  field->error = new QLabel;
  field->error->setProperty("textRole", QStringLiteral("error"));
  field->error->hide();
  field->check = std::move(check);
  column->addWidget(caption);
  column->addWidget(field->edit);
  column->addWidget(field->error);
  // textEdited reports typing and not setText(), and the flag also keeps out anything that arrives
  // while refresh() is writing the widgets.
  connect(field->edit, &QLineEdit::textEdited, this, [this, changed = std::move(changed)](const QString& text) {
    if (!m_refreshing) changed(text);
  });
  // Return or leaving the field ends the gesture, so a run of typed characters is undone in one
  // step.
  connect(field->edit, &QLineEdit::editingFinished, this, [this] { m_controller->commitGesture(); });
  if (into) into->addWidget(field->box);
  m_fields.push_back(std::move(field));
  return m_fields.back().get();
}

// Replaces the active surface's settings in a copy of the composition and hands that to the
// controller. Typing passes checkpoint false and is committed when the field is left; a choice
// from a list passes true and is an undo step at once.
void CoverComposerDialog::updateSurface(const CoverSurfaceSpec& spec, bool checkpoint) {
  CoverComposition next = m_controller->composition();
  switch (m_activeSurface) {
    case CoverSurface::front: next.front = spec; break;
    case CoverSurface::back: next.back = spec; break;
    case CoverSurface::spine: next.spine = spec; break;
  }
  try {
    m_controller->updateComposition(next, checkpoint);
  } catch (const ArgumentError&) {
    // A value the composition refuses never reaches it; the field keeps its text.
  }
}

void CoverComposerDialog::build() {
  using namespace cover_composer_dialog;
  m_body = content();
  // Resize events can arrive from here on, before the panes exist; layoutBody() returns early
  // until the rail is there.
  m_body->installEventFilter(this);

  m_canvasPane = new QWidget(m_body);
  m_canvasPane->setObjectName(QStringLiteral("cover-composer-canvas-pane"));
  auto* paneLayout = new QVBoxLayout(m_canvasPane);
  paneLayout->setContentsMargins(18, 18, 18, 18);
  m_canvas = new CoverComposerCanvas(m_controller, m_input.trimWidthPt, m_input.trimHeightPt, m_input.pageCount,
                                     m_input.readingDirection, m_input.assets);
  m_canvas->setImageLoader(m_input.imageLoader);
  paneLayout->addWidget(m_canvas);

  m_rail = new QScrollArea(m_body);
  m_rail->setObjectName(QStringLiteral("cover-composer-inspector-rail"));
  m_rail->setWidgetResizable(true);
  // A scroll bar that is always there keeps the panels' width the same when sections appear or
  // disappear.
  m_rail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* railBody = new QWidget;
  auto* railColumn = new QVBoxLayout(railBody);
  railColumn->setContentsMargins(0, 0, 0, 0);
  // The gallery and the edit panels share the rail's column, and refresh() shows one of them at a
  // time.
  m_gallery = new CoverTemplateGallery(
      m_input.theme, m_input.assets, [this](const CoverTemplateSelection& selection) { applyTemplateSelection(selection); },
      [this] { showTemplates(false); });
  m_gallery->hide();
  railColumn->addWidget(m_gallery);
  m_editPanels = new QWidget;
  railColumn->addWidget(m_editPanels);
  auto* rail = new QVBoxLayout(m_editPanels);
  rail->setSpacing(0);
  m_rail->setWidget(railBody);

  rail->addWidget(buildAddToolbar());
  rail->addSpacing(kGap);

  // The pagination line after its mark: a small spinner while the interior is counted, else a book.
  m_paginationRow = new QWidget;
  auto* paginationRow = new QHBoxLayout(m_paginationRow);
  paginationRow->setContentsMargins(0, 0, 0, 0);
  paginationRow->setSpacing(8);
  const QColor ink = palette().color(QPalette::WindowText);
  m_paginationBusy = new BusyRing(ink, 14, 2);
  m_paginationBusy->setObjectName(QStringLiteral("cover-pagination-spinner"));
  m_paginationIcon = new QLabel;
  m_paginationIcon->setObjectName(QStringLiteral("cover-pagination-icon"));
  m_paginationIcon->setPixmap(materialIconPixmap(QStringLiteral("menu_book"), ink, 16, IconStyle::outlined,
                                                 devicePixelRatioF()));
  m_paginationBanner = new QLabel;
  m_paginationBanner->setObjectName(QStringLiteral("cover-pagination-banner"));
  m_paginationBanner->setWordWrap(true);
  paginationRow->addWidget(m_paginationBusy);
  paginationRow->addWidget(m_paginationIcon);
  paginationRow->addWidget(m_paginationBanner, 1);
  m_messageBanner = new QLabel;
  m_messageBanner->setObjectName(QStringLiteral("cover-message-banner"));
  m_messageBanner->setWordWrap(true);
  rail->addWidget(m_paginationRow);
  rail->addSpacing(10);
  rail->addWidget(m_messageBanner);
  rail->addSpacing(kGap);
  // What a printer would say of the cover as it stands, before it is applied.
  m_findingsPanel = new QWidget;
  m_findingsPanel->setObjectName(QStringLiteral("cover-findings"));
  auto* findings = new QVBoxLayout(m_findingsPanel);
  findings->setContentsMargins(0, 0, 0, 0);
  findings->setSpacing(2);
  findings->addWidget(coverSectionHeading(QStringLiteral("PRINT CHECK")));
  m_findingsList = new QVBoxLayout;
  m_findingsList->setSpacing(0);
  findings->addLayout(m_findingsList);
  m_findingsPanel->setVisible(static_cast<bool>(m_input.preflight));
  rail->addWidget(m_findingsPanel);
  rail->addSpacing(kGap);
  m_inspector = new CoverElementInspector(m_input.theme, m_controller, m_input.assets);
  rail->addWidget(m_inspector);
  rail->addSpacing(kGap);
  m_layers = new CoverLayersPanel(m_input.theme, m_controller, m_input.assets);
  rail->addWidget(m_layers);
  rail->addSpacing(kGap);

  // Paper and guides.
  auto* document = new QWidget;
  document->setObjectName(QStringLiteral("cover-document-controls"));
  auto* form = new QVBoxLayout(document);
  form->setContentsMargins(0, 0, 0, 0);
  form->addWidget(coverSectionHeading(QStringLiteral("PAPER & GUIDES")));
  // The trim follows the book's format; the designer shows which one it is drawing.
  m_trimLabel = new QLabel;
  m_trimLabel->setObjectName(QStringLiteral("cover-trim-size"));
  form->addWidget(m_trimLabel);
  m_paper = new QComboBox;
  keepWheelForScrolling(m_paper);
  m_paper->setObjectName(QStringLiteral("cover-paper-preset"));
  m_paper->setAccessibleName(QStringLiteral("Paper"));
  // The items must follow the enum's values from 0 up, because the handler below casts the index
  // to a preset and refresh() casts the preset to an index.
  for (const PrintCoverPaperPreset preset : enumValues<PrintCoverPaperPreset>()) {
    m_paper->addItem(printCoverPaperLabel(preset));
  }
  form->addWidget(new QLabel(QStringLiteral("Paper")));
  form->addWidget(m_paper);
  // activated reports the user's choice and not setCurrentIndex(), so refresh() can set the box
  // without causing another edit.
  connect(m_paper, &QComboBox::activated, this, [this](int index) {
    const auto preset = static_cast<PrintCoverPaperPreset>(index);
    CoverComposition next = m_controller->composition();
    next.paperPreset = preset;
    // Custom paper gets a caliper at once if it has none. One entered earlier is kept through a
    // change to another paper and back.
    if (preset == PrintCoverPaperPreset::custom && !next.customCaliperPtPerPage) {
      next.customCaliperPtPerPage = kDefaultCaliper;
    }
    m_controller->updateComposition(next, true);
  });
  // Makes the change handler of a measurement field: text that fails the check is dropped, the
  // rest is set in a copy of the composition and sent as a gesture step. zeroAllowed must be the
  // same as in the field's own check, or the field would accept what the handler drops. A value
  // the composition refuses leaves the model as it was.
  const auto measurement = [this](std::function<void(CoverComposition&, double)> set, bool zeroAllowed) {
    return [this, set = std::move(set), zeroAllowed](const QString& text) {
      if (!measurementCheck(text, zeroAllowed).isEmpty()) return;
      CoverComposition next = m_controller->composition();
      set(next, *parsedNumber(text));
      try {
        m_controller->updateComposition(next, false);
      } catch (const ArgumentError&) {
      }
    };
  };
  m_caliper = addField(form, QStringLiteral("Caliper (pt per page)"), QStringLiteral("cover-custom-caliper"),
                       [](const QString& t) { return measurementCheck(t, false); },
                       measurement([](CoverComposition& c, double v) { c.customCaliperPtPerPage = v; }, false));
  auto* bleedRow = new QHBoxLayout;
  m_bleed = addField(nullptr, QStringLiteral("Bleed (pt)"), QStringLiteral("cover-bleed"),
                     [](const QString& t) { return measurementCheck(t, true); },
                     measurement([](CoverComposition& c, double v) { c.bleedPt = v; }, true));
  m_bleed->edit->setAccessibleDescription(QStringLiteral("Cover bleed"));
  m_safeMargin = addField(nullptr, QStringLiteral("Safe margin (pt)"), QStringLiteral("cover-safe-margin"),
                          [](const QString& t) { return measurementCheck(t, true); },
                          measurement([](CoverComposition& c, double v) { c.safeMarginPt = v; }, true));
  bleedRow->addWidget(m_bleed->box);
  bleedRow->addWidget(m_safeMargin->box);
  form->addLayout(bleedRow);
  m_barcode = new QCheckBox(QStringLiteral("Show barcode guide"));
  m_barcode->setObjectName(QStringLiteral("cover-barcode-guide"));
  form->addWidget(m_barcode);
  // clicked reports the user's press and not setChecked(), so the update from refresh() does not
  // come back as an edit.
  connect(m_barcode, &QCheckBox::clicked, this, [this](bool on) {
    CoverComposition next = m_controller->composition();
    next.showBarcodeGuide = on;
    m_controller->updateComposition(next, true);
  });

  // The active surface.
  form->addSpacing(kGap);
  m_surfaceHeading = coverSectionHeading(QString());
  form->addWidget(m_surfaceHeading);
  // The button exists only when the caller can render a surface, so other code must test
  // m_exportPng before using it.
  if (m_input.renderSurfacePng) {
    m_exportPng = actionButton(QStringLiteral("Export as PNG…"), [this] {
      startUserAction(this, QStringLiteral("exporting the picture"), exportSurfacePng());
    }, false);
    m_exportPng->setObjectName(QStringLiteral("cover-export-png"));
    m_exportPng->setToolTip(QStringLiteral("This surface as a 300 dpi picture"));
    form->addWidget(m_exportPng);
  }
  // One field serves the three surfaces: the handler writes to whichever is active, and refresh()
  // sets the text and the object name when that changes.
  m_background = addField(form, QStringLiteral("Background color"), QString(),
                          coverInspectorColorValidator,
                          [this](const QString& text) {
                            if (!isColorText(text)) return;
                            CoverSurfaceSpec spec = m_controller->composition().surfaceSpec(m_activeSurface);
                            spec.background = text;
                            updateSurface(spec, false);
                          });
  m_surfaceArt = new QComboBox;
  keepWheelForScrolling(m_surfaceArt);
  m_surfaceArt->setAccessibleName(QStringLiteral("Surface artwork"));
  fillSurfaceArt();
  form->addWidget(m_surfaceArt);
  connect(m_surfaceArt, &QComboBox::activated, this, [this](int index) {
    CoverSurfaceSpec spec = m_controller->composition().surfaceSpec(m_activeSurface);
    // Entry 0 is "None", so an asset stands one place further down than in the list: entry 3 is
    // assets[2].
    spec.assetId = index <= 0 ? std::nullopt : std::optional<QString>(m_input.assets[index - 1].id.toString());
    updateSurface(spec, true);
  });
  m_cropRow = new QWidget;
  auto* cropLayout = new QHBoxLayout(m_cropRow);
  cropLayout->setContentsMargins(0, 0, 0, 0);
  // The order x, y, width, height must match the list in refresh(), which pairs values with the
  // fields in m_crop by position.
  const std::pair<const char*, double PrintCoverCrop::*> components[] = {
      {"X", &PrintCoverCrop::x}, {"Y", &PrintCoverCrop::y}, {"W", &PrintCoverCrop::width}, {"H", &PrintCoverCrop::height}};
  for (const auto& [label, member] : components) {
    Field* field = addField(
        nullptr, QString::fromLatin1(label), QString(),
        [](const QString& t) { return coverCropCheck(t); },
        [this, member = member](const QString& text) {
          const std::optional<double> v = parsedNumber(text);
          if (!v) return;
          CoverSurfaceSpec spec = m_controller->composition().surfaceSpec(m_activeSurface);
          spec.crop.*member = *v;
          if (cropFits(spec.crop)) updateSurface(spec, false);  // otherwise dropped; the text stays
        });
    cropLayout->addWidget(field->box);
    m_crop.push_back(field);
  }
  form->addWidget(m_cropRow);

  // The spine's page count, for prose books.
  m_pagination = new QWidget;
  auto* pagination = new QVBoxLayout(m_pagination);
  pagination->setContentsMargins(0, kGap, 0, 0);
  pagination->addWidget(coverSectionHeading(QStringLiteral("PAGINATION")));
  pagination->addWidget(new QLabel(QStringLiteral("Spine page count")));
  m_paginationMode = new QComboBox;
  keepWheelForScrolling(m_paginationMode);
  m_paginationMode->setObjectName(QStringLiteral("cover-pagination-mode"));
  m_paginationMode->setAccessibleName(QStringLiteral("Spine page count"));
  m_paginationMode->addItems({QStringLiteral("Automatic from interior"), QStringLiteral("Manual override")});
  pagination->addWidget(m_paginationMode);
  connect(m_paginationMode, &QComboBox::activated, this, [this](int index) {
    const CoverComposition& c = m_controller->composition();
    const ProseCoverPagination old = c.prosePagination.value_or(ProseCoverPagination{});
    ProseCoverPagination next = old;
    if (index == 1) {
      next.mode = CoverPageCountMode::manual;
      // The first switch to manual starts from the present page count, but at least 1, since the
      // field refuses 0. Choosing manual again keeps the number already set.
      next.manualPageCount = old.manualPageCount.value_or(std::max<std::int64_t>(m_input.pageCount, 1));
    } else {
      next.mode = CoverPageCountMode::automatic;
      // The manual number is dropped, so a later return to manual starts from the page count of
      // that moment.
      next.manualPageCount.reset();
    }
    CoverComposition composition = c;
    composition.prosePagination = next;
    m_controller->updateComposition(composition, true);
  });
  m_manualCount = addField(pagination, QStringLiteral("Manual page count"), QStringLiteral("cover-manual-page-count"),
                           [](const QString& t) { return wholeCount(t) ? QString() : QStringLiteral("Enter a page count."); },
                           [this](const QString& text) {
                             const std::optional<std::int64_t> count = wholeCount(text);
                             const CoverComposition& c = m_controller->composition();
                             if (!count || !c.prosePagination) return;
                             CoverComposition next = c;
                             next.prosePagination->manualPageCount = *count;
                             m_controller->updateComposition(next, false);
                           });
  form->addWidget(m_pagination);
  rail->addWidget(document);
  rail->addStretch(1);

  // The keys over the whole dialog.
  const auto keys = [this](const QList<QKeySequence>& sequences, std::function<void()> act) {
    for (const QKeySequence& sequence : sequences) {
      auto* shortcut = new QShortcut(sequence, m_body);
      // The keys work while the focus is in the body or a widget inside it.
      shortcut->setContext(Qt::WidgetWithChildrenShortcut);
      shortcut->setAutoRepeat(true);
      connect(shortcut, &QShortcut::activated, this, act);
    }
  };
  // On macOS Qt maps CTRL to the Command key and META to the Control key, so each action is bound
  // to both.
  keys({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::META | Qt::Key_Z)}, [this] { m_controller->undo(); });
  keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_Z),
        QKeySequence(Qt::CTRL | Qt::Key_Y)},
       [this] { m_controller->redo(); });
  // A text field with the focus takes Delete and Backspace for its own text before these see them.
  keys({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)}, [this] { m_controller->removeSelected(); });

  // Without a screen to ask, the assumed height of 1020 gives the full content height of 720.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize box = contentSize(screen ? screen->availableGeometry().height() : 1020);
  m_body->setMinimumHeight(box.height());
  m_body->resize(box);
  layoutBody();
}

QWidget* CoverComposerDialog::buildAddToolbar() {
  auto* toolbar = new QWidget;
  toolbar->setObjectName(QStringLiteral("cover-add-toolbar"));
  auto* column = new QVBoxLayout(toolbar);
  column->setContentsMargins(0, 0, 0, 0);
  auto* first = new QHBoxLayout;
  first->addWidget(new QLabel(QStringLiteral("Add to")));
  m_addSurface = new QComboBox;
  keepWheelForScrolling(m_addSurface);
  m_addSurface->setObjectName(QStringLiteral("cover-add-surface"));
  m_addSurface->setAccessibleName(QStringLiteral("Add to"));
  // In the order of CoverSurface, because the handler and refresh() cast between the index and the
  // surface.
  m_addSurface->addItems({QStringLiteral("Front"), QStringLiteral("Back"), QStringLiteral("Spine")});
  connect(m_addSurface, &QComboBox::activated, this, [this](int index) {
    m_activeSurface = static_cast<CoverSurface>(index);
    refresh();
  });
  first->addWidget(m_addSurface, 1);
  QToolButton* templates = iconToolButton(m_input.theme, QStringLiteral("dashboard"), QStringLiteral("Templates"), 20, toolbar);
  templates->setObjectName(QStringLiteral("cover-open-templates-button"));
  connect(templates, &QToolButton::clicked, this, [this] {
    // Clearing the selection first lets a click on any layer, even the one selected before, count
    // as a new selection, which closes the gallery in onControllerChanged().
    m_controller->selectElement(std::nullopt);
    showTemplates(true);
  });
  m_undo = iconToolButton(m_input.theme, QStringLiteral("undo"), QStringLiteral("Undo"), 20, toolbar);
  m_undo->setObjectName(QStringLiteral("cover-undo-button"));
  connect(m_undo, &QToolButton::clicked, this, [this] { m_controller->undo(); });
  m_redo = iconToolButton(m_input.theme, QStringLiteral("redo"), QStringLiteral("Redo"), 20, toolbar);
  m_redo->setObjectName(QStringLiteral("cover-redo-button"));
  connect(m_redo, &QToolButton::clicked, this, [this] { m_controller->redo(); });
  first->addWidget(templates);
  first->addWidget(m_undo);
  first->addWidget(m_redo);
  column->addLayout(first);

  auto* second = new QHBoxLayout;
  QPushButton* addText = actionButton(QStringLiteral("Add text"), [this] { m_controller->addText(m_activeSurface); }, false);
  addText->setObjectName(QStringLiteral("cover-add-text"));
  m_addArtwork = actionButton(QStringLiteral("Add artwork"), {}, false);
  m_addArtwork->setObjectName(QStringLiteral("cover-add-artwork"));
  m_addArtwork->setMenu(new QMenu(m_addArtwork));
  fillArtworkMenu();
  second->addWidget(addText, 1);
  second->addWidget(m_addArtwork, 1);
  column->addLayout(second);
  return toolbar;
}

// Rebuilds the menu from the known assets. It runs once while the toolbar is built and again when
// an asset is added.
void CoverComposerDialog::fillArtworkMenu() {
  QMenu* menu = m_addArtwork->menu();
  menu->clear();
  for (std::size_t i = 0; i < m_input.assets.size(); ++i) {
    menu->addAction(m_input.assets[i].originalFileName, this, [this, i] {
      // The action holds a position and not the asset, so the position is tested against the list
      // as it is now. The spine is left out because addImage() throws for it.
      if (m_activeSurface != CoverSurface::spine && i < m_input.assets.size())
        m_controller->addImage(m_activeSurface, m_input.assets[i]);
    });
  }
  if (m_input.uploadArtwork) {
    if (!m_input.assets.empty()) menu->addSeparator();
    QAction* upload = menu->addAction(QStringLiteral("Upload picture…"), this, [this] {
      startUserAction(this, QStringLiteral("uploading the picture"), uploadArtwork());
    });
    upload->setObjectName(QStringLiteral("cover-upload-artwork"));
  }
}

void CoverComposerDialog::fillSurfaceArt() {
  const QSignalBlocker quiet(m_surfaceArt);
  m_surfaceArt->clear();
  m_surfaceArt->addItem(QStringLiteral("None"));
  for (const IllustrationAsset& asset : m_input.assets) {
    // Names are cut at 300 px so that a long file name does not force the 420 px rail wider.
    m_surfaceArt->addItem(m_surfaceArt->fontMetrics().elidedText(asset.originalFileName, Qt::ElideRight, 300));
  }
}

void CoverComposerDialog::showTemplates(bool shown) {
  if (m_showTemplates == shown) return;
  m_showTemplates = shown;
  refresh();
}

// Takes the selection by value, so the coroutine has its own copy while the question is open. The
// question is skipped for an untouched starter design, as there is no work of the author to lose.
QCoro::Task<void> CoverComposerDialog::applyTemplateSelection(CoverTemplateSelection selection) {
  const QPointer<CoverComposerDialog> self(this);
  if (!m_controller->isUntouchedStarter()) {
    QCoro::Task<bool> asking = ConfirmDeleteDialog::ask(theme(),
        this, QStringLiteral("Replace cover design?"),
        QStringLiteral("This will replace all visual elements and surface colors on your cover. You can undo this "
                       "change."),
        QStringLiteral("Replace"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self || self->isFinished()) co_return;
  }
  CoverTemplateInput input;
  input.title = m_input.title.value_or(QString());
  input.creator = m_input.creator;
  input.artworkAssetId = selection.artworkAssetId;
  input.newId = m_newId;
  // Read after the question was answered, so the template builds on the composition as it stands
  // at that moment.
  input.base = m_controller->composition();
  try {
    m_controller->applyTemplate(selection.coverTemplate.buildComposition(input));
  } catch (const ArgumentError& error) {
    m_message = error.message();
    refresh();
    co_return;
  }
  m_message.reset();
  // applyTemplate() leaves nothing selected, so onControllerChanged() does not close the gallery;
  // it has to be closed here.
  m_showTemplates = false;
  refresh();
}

// The buttons from left to right: Remove, only when the dialog was opened with a composition, then
// a stretching space that pushes Cancel and Apply to the right edge.
std::vector<QWidget*> CoverComposerDialog::actionsFor(CoverComposerDialog* self, bool removable) {
  // The buttons only keep the pointer; they are pressed once the dialog is built.
  std::vector<QWidget*> actions;
  if (removable) {
    QPushButton* remove = actionButton(QStringLiteral("Remove cover"), [self] { self->removeCover(); }, false);
    remove->setObjectName(QStringLiteral("cover-remove-button"));
    actions.push_back(remove);
  }
  auto* space = new QWidget;
  space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  actions.push_back(space);
  actions.push_back(actionButton(QStringLiteral("Cancel"), [self] { self->closeWithoutResult(); }, false));
  auto* gap = new QWidget;
  gap->setFixedWidth(10);
  actions.push_back(gap);
  QPushButton* apply = actionButton(QStringLiteral("Apply cover"), [self] { self->apply(); });
  apply->setObjectName(QStringLiteral("cover-apply-button"));
  actions.push_back(apply);
  return actions;
}

void CoverComposerDialog::layoutBody() {
  using namespace cover_composer_dialog;
  // The canvas pane is created before the rail, so once the rail exists both can be placed.
  if (!m_body || !m_rail) return;
  const int w = m_body->width();
  const int h = m_body->height();
  if (w >= kRowFromWidth) {
    // At the usual width of 1260 the canvas gets 1260 - 18 - 420 = 822 px and the rail starts at
    // 840.
    m_canvasPane->setGeometry(0, 0, std::max(0, w - kGap - kRailWidth), h);
    m_rail->setGeometry(w - kRailWidth, 0, kRailWidth, h);
  } else {
    // The rail keeps at least 200 px; in a low window the board gives up height rather than run past
    // the dialog's foot.
    const int canvasHeight = std::clamp(h - 16 - 200, 0, kStackedCanvasHeight);
    // With a height of 720 the canvas takes its full 330 and the rail 374. With 400 the canvas
    // shrinks to 184 and the rail has 200. With 200 the canvas is gone and the rail takes the
    // remaining 184.
    const int railHeight = std::max(0, h - 16 - canvasHeight);
    m_rail->setGeometry(0, 0, w, railHeight);
    m_canvasPane->setGeometry(0, railHeight + 16, w, canvasHeight);
  }
}

// The panes are placed by hand and not by a layout, so they must follow each resize of the body.
// The event is still passed on to the base class.
bool CoverComposerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_body && event->type() == QEvent::Resize) layoutBody();
  return QuorvantaDialog::eventFilter(watched, event);
}

void CoverComposerDialog::onControllerChanged() {
  const std::optional<QString>& selected = m_controller->selectedElementId();
  // Only a different selection switches the surface, closes the gallery and scrolls the rail.
  // Without this test each step of a drag would pull the rail back to the inspector.
  if (selected != m_lastSelected) {
    m_lastSelected = selected;
    if (const std::optional<CoverElement> element = m_controller->selectedElement()) {
      m_showTemplates = false;
      m_activeSurface = coverElementBase(*element).surface;
      scheduleInspectorFocus();
    }
  }
  refresh();
}

// Writes the whole state into the widgets. It must not change the composition itself, since
// changed() would lead straight back here. Code that alters a member shown in the dialog, such as
// m_activeSurface or m_message, has to call it, because the controller does not report those.
void CoverComposerDialog::refresh() {
  using namespace cover_composer_dialog;
  m_refreshing = true;
  const CoverComposition& c = m_controller->composition();
  m_gallery->setVisible(m_showTemplates);
  m_editPanels->setVisible(!m_showTemplates);
  m_inspector->setVisible(m_controller->selectedElementId().has_value());
  const bool onSpine = m_activeSurface == CoverSurface::spine;
  m_addSurface->setCurrentIndex(static_cast<int>(m_activeSurface));
  m_undo->setEnabled(m_controller->canUndo());
  m_redo->setEnabled(m_controller->canRedo());
  // Artwork needs a surface other than the spine, no upload under way, and either a known picture
  // or a way to upload one.
  m_addArtwork->setEnabled(!onSpine && !m_uploading && (!m_input.assets.empty() || m_input.uploadArtwork));
  m_trimLabel->setText(coverTrimLabel(m_input.trimWidthPt, m_input.trimHeightPt));
  if (m_exportPng) m_exportPng->setEnabled(!m_exporting);
  m_addArtwork->setToolTip(onSpine ? QStringLiteral("Artwork cannot be placed on the spine") : QStringLiteral("Add artwork"));
  const QString pagination = coverPaginationLabel(m_input.paginationStatus);
  m_paginationBanner->setText(pagination);
  m_paginationRow->setVisible(!pagination.isEmpty());
  const bool calculating =
      m_input.paginationStatus && m_input.paginationStatus->kind == CoverPaginationStatusKind::calculating;
  m_paginationBusy->setVisible(calculating);
  m_paginationIcon->setVisible(!calculating);
  m_messageBanner->setText(m_message.value_or(QString()));
  m_messageBanner->setVisible(m_message.has_value());

  m_paper->setCurrentIndex(static_cast<int>(c.paperPreset));
  const bool custom = c.paperPreset == PrintCoverPaperPreset::custom;
  // Hiding the box also takes the caliper out of validateFields(), so old text in it cannot block
  // Apply when another paper is chosen.
  m_caliper->box->setVisible(custom);
  m_caliper->show(coverFieldNumber(c.customCaliperPtPerPage.value_or(kDefaultCaliper)));
  m_bleed->show(coverFieldNumber(c.bleedPt));
  m_safeMargin->show(coverFieldNumber(c.safeMarginPt));
  m_barcode->setChecked(c.showBarcodeGuide);

  const QString surface = surfaceKey(m_activeSurface);
  const CoverSurfaceSpec& spec = c.surfaceSpec(m_activeSurface);
  m_surfaceHeading->setText(surfaceTitle(m_activeSurface) + QStringLiteral(" SURFACE"));
  m_background->edit->setObjectName(QStringLiteral("cover-surface-background-") + surface);
  m_background->show(spec.background);
  const bool spine = m_activeSurface == CoverSurface::spine;
  m_surfaceArt->setObjectName(QStringLiteral("cover-surface-art-") + surface);
  m_surfaceArt->setVisible(!spine);
  // Stays 0 without artwork and also when the stored id matches none of the known assets; the box
  // then reads "None", but the composition keeps its id.
  int artIndex = 0;
  for (std::size_t i = 0; i < m_input.assets.size(); ++i) {
    if (spec.assetId && m_input.assets[i].id.toString() == *spec.assetId) artIndex = int(i) + 1;
  }
  m_surfaceArt->setCurrentIndex(artIndex);
  m_cropRow->setVisible(!spine && spec.assetId.has_value());
  const std::pair<const char*, double> crops[] = {
      {"x", spec.crop.x}, {"y", spec.crop.y}, {"width", spec.crop.width}, {"height", spec.crop.height}};
  for (std::size_t i = 0; i < m_crop.size(); ++i) {
    m_crop[i]->edit->setObjectName(QStringLiteral("cover-surface-crop-%1-%2").arg(surface, QLatin1String(crops[i].first)));
    m_crop[i]->show(coverFieldNumber(crops[i].second));
  }

  m_pagination->setVisible(c.prosePagination.has_value() || m_input.paginationStatus.has_value());
  const bool manual = c.prosePagination && c.prosePagination->mode == CoverPageCountMode::manual;
  m_paginationMode->setCurrentIndex(manual ? 1 : 0);
  m_manualCount->box->setVisible(manual);
  if (manual) {
    // Without a stored number the field shows the interior's page count.
    m_manualCount->show(QString::number(c.prosePagination->manualPageCount.value_or(m_input.pageCount)));
  }
  m_refreshing = false;
}

// Checks the fields that are showing and marks those with a problem. Hidden ones are skipped,
// since the author could neither see nor correct them.
bool CoverComposerDialog::validateFields() {
  bool ok = true;
  for (const auto& field : m_fields) {
    // validate() stands before ok on purpose: the other way round, the first failure would stop
    // the later fields from being checked and from showing their errors.
    if (field->box->isVisibleTo(m_body)) ok = field->validate() && ok;
  }
  return ok;
}

// Closes the dialog with the composition once the inspector, the fields and the composition itself
// pass, in that order. A failure at any of these leaves the dialog open and the result unset.
void CoverComposerDialog::apply() {
  // Typing or a drag that is still pending becomes an undo step first, so it can be undone by
  // itself if a check below keeps the dialog open.
  m_controller->commitGesture();
  if (m_inspector->isVisibleTo(m_body) && !m_inspector->validateAndFocus()) return;
  if (!validateFields()) {
    m_bleed->edit->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Layer edits enter the model unchecked, so this is where the whole cover is validated. The
  // result must be stored before closeWith(), because run() reads it once the dialog has closed.
  try {
    *m_result = ApplyCoverComposerEditResult{m_controller->composition().validated()};
  } catch (const ArgumentError& error) {
    m_message = error.message();
    refresh();
    return;
  }
  closeWith(QVariant(true));
}

// Asks first, then closes with an order to remove the cover. The composition in the controller is
// not touched; acting on the order is left to the caller of run().
QCoro::Task<void> CoverComposerDialog::removeCover() {
  const QPointer<CoverComposerDialog> self(this);
  QCoro::Task<bool> asking = ConfirmDeleteDialog::run(theme(),
      this, QStringLiteral("Remove this print cover?"),
      QStringLiteral("The saved composition will be removed. Existing generated cover images remain available until "
                     "you save a replacement."),
      QStringLiteral("Remove"));
  const bool yes = co_await std::move(asking);
  // While the question was open the dialog may have been destroyed or closed in another way, and a
  // finished dialog must not have its result replaced.
  if (!yes || !self || self->isFinished()) co_return;
  *self->m_result = RemoveCoverComposerEditResult{};
  self->closeWith(QVariant(true));
}

}  // namespace qv
