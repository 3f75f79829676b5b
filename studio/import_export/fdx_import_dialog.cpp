/*
 * Lets the author map unknown styles in a Final Draft file and then runs the import. The review
 * state decides what is allowed: changes go to it first, and render() then copies it back into the
 * widgets. The import itself is a callback's task, awaited by a static coroutine that holds the
 * dialog weakly. A successful document goes into a shared slot before the dialog closes with true,
 * and show() reads the slot once the dialog has answered.
 */
#include "studio/import_export/fdx_import_dialog.h"

#include "platform/async/user_action.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace fdx_import_dialog {
namespace {

constexpr int kWidth = 560;
constexpr int kMaxHeight = 620;
const QString kErrorStyle = QStringLiteral("color: #B3261E;");

QLabel* textLine(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);  // file contents and server errors are shown as text
  label->setWordWrap(true);
  return label;
}

// The paragraph's text in at most two lines, cut with an ellipsis.
QLabel* previewLine(const QString& text, QWidget* parent) {
  auto* label = textLine(QString(), parent);
  const QFontMetrics metrics(label->font());
  // With kWidth at 560 this gives 300 pixels, leaving 260 of the width for the chip, the choice
  // and the spacing.
  const int lineWidth = kWidth - 260;
  QString flat = text;
  flat.replace(u'\n', u' ');
  // Two lines of 300 make 600, less four average characters because word wrap leaves line ends
  // unfilled: at 7 pixels a character the limit is 572.
  label->setText(metrics.elidedText(flat, Qt::ElideRight, lineWidth * 2 - metrics.averageCharWidth() * 4));
  label->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
  label->setToolTip(text);
  return label;
}

QLabel* styleChip(const QString& style, QWidget* parent) {
  auto* chip = new QLabel(style, parent);
  chip->setTextFormat(Qt::PlainText);
  chip->setObjectName(QStringLiteral("fdxStyleChip"));
  chip->setStyleSheet(QStringLiteral("QLabel#fdxStyleChip { background: %1; border-radius: 10px; padding: 2px 10px; }")
                          .arg(parent->palette().color(QPalette::AlternateBase).name()));
  return chip;
}

}  // namespace
}  // namespace fdx_import_dialog

FdxImportDialog::Actions FdxImportDialog::makeActions() {
  // Both start enabled with no handler of their own; the dialog wires and enables them.
  return {QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
          QuorvantaDialog::actionButton(QStringLiteral("Import"), [] {}, true)};
}

// The buttons are made before the main constructor runs because it needs the same pointers twice,
// in the base class's button list and in its own members.
FdxImportDialog::FdxImportDialog(const Theme& theme, OnImport onImport, QString xml, QWidget* parent)
    : FdxImportDialog(theme, std::move(onImport), std::move(xml), makeActions(), parent) {}

// Members are initialised in the order they are declared, so m_xml must stay declared before
// m_state, which reads it. Parsing therefore happens before the body runs, and the body already
// knows whether to show an error or rows.
FdxImportDialog::FdxImportDialog(const Theme& theme, OnImport onImport, QString xml, Actions actions, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Import FDX"), new QWidget, std::vector<QWidget*>{actions.cancel, actions.import},
                      fdx_import_dialog::kWidth, parent),
      m_onImport(std::move(onImport)),
      m_xml(std::move(xml)),
      m_state(m_xml),
      m_imported(std::make_shared<std::optional<ScreenplayDocument>>()),
      m_cancel(actions.cancel),
      m_import(actions.import) {
  using namespace fdx_import_dialog;
  setObjectName(QStringLiteral("fdxImportDialog"));
  setDismissible(false);
  setTitleIcon(materialIconPixmap(QStringLiteral("file_download"), palette().color(QPalette::WindowText), 22,
                                  IconStyle::outlined, devicePixelRatioF()));

  m_cancel->disconnect();
  m_import->disconnect();
  m_import->setObjectName(QStringLiteral("fdx-import-confirm"));
  connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_import, &QPushButton::clicked, this, &FdxImportDialog::startImport);
  // Keeps the button at least as large as it is with its text, since render() empties the text
  // while the ring shows.
  m_import->setMinimumSize(m_import->sizeHint());
  m_importRing = new BusyRing(QColor(Qt::white), 18, 2, m_import);
  auto* ringLayout = new QHBoxLayout(m_import);
  ringLayout->setContentsMargins(0, 0, 0, 0);
  ringLayout->addWidget(m_importRing, 0, Qt::AlignCenter);
  m_importRing->hide();

  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  if (m_state.parseError()) {
    auto* error = textLine(*m_state.parseError(), content());
    error->setObjectName(QStringLiteral("fdxParseError"));
    error->setStyleSheet(kErrorStyle);
    column->addWidget(error);
  } else {
    auto* summary = textLine(m_state.summary(), content());
    summary->setObjectName(QStringLiteral("fdxSummary"));
    column->addWidget(summary);
    if (m_state.unresolved().empty()) {
      column->addWidget(textLine(
          QStringLiteral("This file maps cleanly to script elements. Review the preview and confirm to import."),
          content()));
    } else {
      column->addWidget(textLine(QStringLiteral("Resolve each unknown Final Draft style before saving:"), content()));
      // The row number ties a combo box to its paragraph: m_choices is filled in the same order as
      // unresolved(), and choose() and render() rely on that.
      for (std::size_t row = 0; row < m_state.unresolved().size(); ++row) {
        const FdxUnresolvedParagraph& paragraph = m_state.unresolved()[row];
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(styleChip(paragraph.style, content()), 0, Qt::AlignTop);
        line->addWidget(previewLine(paragraph.text, content()), 1);
        auto* choice = new QComboBox(content());
        choice->setObjectName(QStringLiteral("fdx-resolve-%1").arg(row));
        choice->setPlaceholderText(QStringLiteral("Resolve…"));
        choice->setAccessibleName(QStringLiteral("Element for %1").arg(paragraph.style));
        for (ScriptElementType type : kAllScriptElementTypes) {
          choice->addItem(fdxResolveLabel(type), scriptElementTypeName(type));
        }
        choice->setCurrentIndex(-1);
        // activated is emitted for the user's picks only, so render() can set the index without
        // calling choose() again.
        connect(choice, &QComboBox::activated, this, [this, row](int index) { choose(row, index); });
        line->addWidget(choice, 0, Qt::AlignTop);
        column->addLayout(line);
        m_choices.push_back(choice);
      }
    }
  }
  m_importError = textLine(QString(), content());
  m_importError->setObjectName(QStringLiteral("fdxImportError"));
  m_importError->setStyleSheet(kErrorStyle);
  column->addWidget(m_importError);
  render();
}

void FdxImportDialog::choose(std::size_t row, int index) {
  // Items were added in the order of kAllScriptElementTypes, so the index picks the kind straight
  // from that array.
  if (index < 0 || index >= static_cast<int>(kAllScriptElementTypes.size())) return;
  m_state.resolve(row, kAllScriptElementTypes[static_cast<std::size_t>(index)]);
  // Rows sharing a block id share the choice, so a pick in one row must be shown in the others
  // too.
  render();
}

void FdxImportDialog::startImport() {
  if (!m_state.canImport()) return;
  // Marking the import as running comes before render() and the callback, so the buttons are
  // disabled and canImport() refuses a second start.
  std::map<QString, QString> resolutions = m_state.beginImport();
  render();
  QCoro::Task<ScreenplayDocument> running = m_onImport(m_xml, std::move(resolutions));
  _import(this, std::move(running), m_imported);
}

// Static, with only a weak pointer to the dialog and a share of the slot, so it can outlive the
// dialog; on resuming it touches no member until the pointer is checked.
QCoro::Task<void> FdxImportDialog::_import(QPointer<FdxImportDialog> self, QCoro::Task<ScreenplayDocument> running,
                                           std::shared_ptr<std::optional<ScreenplayDocument>> slot) {
  std::optional<ScreenplayDocument> document;
  std::exception_ptr failure;
  try {
    document = co_await std::move(running);
  } catch (...) {
    failure = std::current_exception();
  }
  // Only a dialog still on screen hears how it went.
  if (!self || self->isFinished()) co_return;
  if (failure) {
    // The choices are kept and the importing state ends, so the author can press Import again
    // without mapping the styles anew.
    self->m_state.importFailed(describeException(failure));
    self->render();
    co_return;
  }
  *slot = std::move(document);
  self->m_state.importEnded();
  self->render();
  self->closeWith(QVariant(true));
}

void FdxImportDialog::render() {
  for (std::size_t row = 0; row < m_choices.size(); ++row) {
    const std::optional<ScriptElementType> chosen = m_state.resolutionFor(row);
    int index = -1;
    if (chosen) {
      for (std::size_t i = 0; i < kAllScriptElementTypes.size(); ++i) {
        if (kAllScriptElementTypes[i] == *chosen) index = static_cast<int>(i);
      }
    }
    if (m_choices[row]->currentIndex() != index) m_choices[row]->setCurrentIndex(index);
    m_choices[row]->setEnabled(!m_state.importing());
  }
  const bool importing = m_state.importing();
  m_cancel->setEnabled(!importing);
  closeButton()->setEnabled(!importing);
  m_import->setEnabled(m_state.canImport());
  m_import->setText(importing ? QString() : QStringLiteral("Import"));
  m_import->setProperty("loading", importing);
  m_importRing->setVisible(importing);
  m_importError->setText(m_state.importError().value_or(QString()));
  m_importError->setVisible(m_state.importError().has_value());
}

// Caps the height passed on at 620 + 80 = 700: a window 900 high counts as 700, one 600 high stays
// 600. The width is unchanged.
void FdxImportDialog::fitTo(const QSize& window) {
  QuorvantaDialog::fitTo(QSize(window.width(), qMin(window.height(), fdx_import_dialog::kMaxHeight + 80)));
}

QCoro::Task<std::optional<ScreenplayDocument>> FdxImportDialog::show(Theme theme, QWidget* anchor, OnImport onImport,
                                                                     QString xml) {
  if (!anchor) co_return std::nullopt;
  auto* dialog = new FdxImportDialog(theme, std::move(onImport), std::move(xml));
  // Taken before the wait because the dialog may already be deleted when the answer arrives; the
  // shared slot survives it.
  const auto slot = dialog->m_imported;
  const std::optional<QVariant> answer = co_await showOverlayDialog(anchor, dialog);
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *slot;
}

}  // namespace qv
