#pragma once

// The cover art generator: genre, mood, art style, palette and format for a cover image (and a
// matching back cover) made by the server's image model; past generations from the server's history
// to restore or delete; a result set as a book's front or back cover or saved as a PNG file.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/cover_art_generator_history.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/overlay_dialog.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QFrame;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class CallGroup;
struct Theme;
namespace state {
class ProviderWatcher;
}

// The sheet from the bottom edge that asks which book a cover goes on: closes with the book's id.
class CoverBookChooserSheet : public OverlayDialog {
  Q_OBJECT
 public:
  CoverBookChooserSheet(const Theme& theme, const std::vector<Book>& books, bool back, QWidget* parent = nullptr);
  void fitTo(const QSize& window) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QFrame* m_sheet = nullptr;
};

class CoverArtGeneratorScreen : public QWidget {
  Q_OBJECT
 public:
  static const QStringList& genres();
  static const QStringList& moods();
  static const QStringList& artStyles();
  static const QStringList& colorPalettes();
  static const QStringList& imageSizes();
  // Width to height: "Landscape" 1.5, "Portrait" 2/3, anything else 1.
  static double aspectRatio(const QString& imageSize);
  // "cover_art_" + the genre in lower case with blanks as "_" + ".png".
  static QString downloadName(const QString& genre);
  // "MMM d, yyyy · h:mm AM" in local time; "" without a time.
  static QString historyDate(const std::optional<Timestamp>& at);
  // The Base64 image as PNG bytes: decoded strictly, other formats re-encoded. Throws Error
  // ("The generated image could not be read.") for text that is not an image.
  static QByteArray pngBytes(const QString& base64);

  CoverArtGeneratorScreen(state::SharedRef ref, std::function<void()> onBack, QWidget* parent = nullptr);
  ~CoverArtGeneratorScreen() override;

  // State as the author sees it.
  QString genre() const { return m_genre; }
  QString mood() const { return m_mood; }
  QString artStyle() const { return m_artStyle; }
  QString colorPalette() const { return m_colorPalette; }
  QString imageSize() const { return m_imageSize; }
  QString mainSubject() const { return m_mainSubject; }
  std::optional<Uuid> selectedBookId() const { return m_selectedBookId; }
  bool generateBackCover() const { return m_generateBackCover; }
  bool isGenerating() const { return m_generating; }
  std::optional<QString> error() const { return m_error; }
  // Why the server cannot make covers now (asked when the screen opens and when the platform changes);
  // none while it can, or has not said otherwise. Generating waits until it can.
  std::optional<QString> unavailable() const { return m_unavailable; }
  QLabel* unavailableNote() const { return m_unavailableNote; }
  std::optional<QString> frontImageBase64() const { return m_frontImage; }
  std::optional<QString> frontPrompt() const { return m_frontPrompt; }
  std::optional<QString> backImageBase64() const { return m_backImage; }
  std::optional<QString> backPrompt() const { return m_backPrompt; }
  bool settingFrontCover() const { return m_settingFront; }
  bool settingBackCover() const { return m_settingBack; }
  bool showsHistory() const { return m_showHistory; }
  bool showsControls() const { return m_showControls; }
  bool isHistoryLoading() const { return m_historyLoading; }
  const std::vector<CoverArtGeneratorHistory>& history() const { return m_history; }
  // The current project's books, empty while they load.
  std::vector<Book> books() const;
  QWidget* body() const { return m_body; }
  QWidget* controls() const { return m_controls; }
  QPushButton* generateButton() const { return m_generate; }
  // Shown under the loading view while a generation runs, else null.
  QPushButton* cancelButton() const { return m_cancelGeneration; }
  QPlainTextEdit* subjectField() const { return m_subject; }
  QComboBox* bookBox() const { return m_bookBox; }

  // What the controls do.
  void setGenre(const QString& genre);
  void setMood(const QString& mood);
  void setArtStyle(const QString& style);
  void setColorPalette(const QString& palette);
  void setImageSize(const QString& size);
  void setSubject(const QString& subject);
  void selectBook(std::optional<Uuid> bookId);
  void setGenerateBackCover(bool on);
  void generate();
  // Drops the generation under way: a front cover not yet made is not shown, nor reported as failed;
  // a back cover not yet made is left out.
  void cancelGeneration();
  void openHistory();
  void closeHistory();
  void showControlsView();
  void showResultView();
  void restore(const CoverArtGeneratorHistory& entry);
  void deleteEntry(const CoverArtGeneratorHistory& entry);
  // Applies the front or back image to `book`, or asks which book when none is given.
  void setCover(std::optional<Book> book, bool back);
  void download();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  static QCoro::Task<void> _generate(QPointer<CoverArtGeneratorScreen> self);
  static QCoro::Task<void> _loadHistory(QPointer<CoverArtGeneratorScreen> self);
  static QCoro::Task<void> _checkAvailable(QPointer<CoverArtGeneratorScreen> self, std::optional<AiPlatform> platform);
  void checkAvailable();
  static QCoro::Task<void> _deleteHistory(QPointer<CoverArtGeneratorScreen> self, CoverArtGeneratorHistory entry);
  static QCoro::Task<void> _handleSetCover(QPointer<CoverArtGeneratorScreen> self, std::vector<Book> books,
                                           std::optional<Book> book, bool back);
  static QCoro::Task<void> _setAsBookCover(QPointer<CoverArtGeneratorScreen> self, Book book, bool back);
  static QCoro::Task<void> _download(QPointer<CoverArtGeneratorScreen> self);
  void loadHistory();
  void buildControls();
  void render();
  void renderControls();
  void renderOutput(QVBoxLayout* column);
  void renderImage(QVBoxLayout* column);
  void renderHistory(QVBoxLayout* column);
  QWidget* promptPanel(bool& open, const QString& title, const QString& prompt);
  QPushButton* applyButton(const QString& text, bool back, bool busy, std::optional<Book> book);
  std::optional<Book> selectedBook() const;
  bool narrow() const;
  void checkSelection();

  state::SharedRef m_ref;
  std::function<void()> m_onBack;
  // The screen's picture calls: dropped with it, so a closed screen leaves no model working for it.
  std::unique_ptr<CallGroup> m_calls;

  QString m_genre = QStringLiteral("Fantasy");
  QString m_mood = QStringLiteral("Epic");
  QString m_artStyle = QStringLiteral("Illustrated");
  QString m_colorPalette = QStringLiteral("Dark & Moody");
  QString m_imageSize = QStringLiteral("Portrait");
  QString m_mainSubject;
  std::optional<Uuid> m_selectedBookId;
  bool m_generateBackCover = false;
  bool m_generating = false;
  std::optional<QString> m_error;
  std::optional<QString> m_unavailable;
  // The platform of the last question whether covers can be made; unset before the first.
  std::optional<std::optional<AiPlatform>> m_checkedPlatform;
  std::optional<QString> m_frontImage, m_frontPrompt, m_backImage, m_backPrompt;
  bool m_frontPromptExpanded = false, m_backPromptExpanded = false;
  bool m_settingFront = false, m_settingBack = false;
  bool m_showHistory = false;
  bool m_showControls = true;
  std::vector<CoverArtGeneratorHistory> m_history;
  bool m_historyLoading = false;

  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QWidget* m_controls = nullptr;
  QWidget* m_divider = nullptr;
  QWidget* m_body = nullptr;
  std::vector<std::pair<QString, std::vector<QPushButton*>>> m_chipGroups;
  QComboBox* m_genreBox = nullptr;
  QPlainTextEdit* m_subject = nullptr;
  QWidget* m_bookBlock = nullptr;
  QComboBox* m_bookBox = nullptr;
  QCheckBox* m_backCheck = nullptr;
  QPushButton* m_generate = nullptr;
  QPushButton* m_cancelGeneration = nullptr;
  QLabel* m_unavailableNote = nullptr;
  QPushButton* m_viewResult = nullptr;
  bool m_wasNarrow = false;
  bool m_selectionCheckQueued = false;
};

}  // namespace qv
