#pragma once

// The Read Aloud writing panel: reads the focused scene aloud from its beginning through the studio's
// speech service, with play or pause, stop, a status line and the speed slider. Closing the panel
// ends the reading.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QSlider;
class QToolButton;

namespace qv {

class DocumentEditorRef;
class TtsService;
enum class TtsState;
namespace state {
class Ref;
}

// The speed factor shown for a rate: rate / 0.5 with one decimal and "×" (0.5 reads "1.0×").
QString speedFactorText(double rate);

class ReadAloudPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kMinRate = 0.2;
  static constexpr double kMaxRate = 1.0;

  ReadAloudPanel(state::Ref& ref, std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent = nullptr);
  ~ReadAloudPanel() override;

  void setEditorRef(std::shared_ptr<const DocumentEditorRef> editorRef) { m_editorRef = std::move(editorRef); }

  QToolButton* playButton() const { return m_play; }
  QToolButton* stopButton() const { return m_stop; }
  QLabel* statusLabel() const { return m_status; }
  QLabel* speedLabel() const { return m_speed; }
  QSlider* slider() const { return m_slider; }
  double rate() const { return m_rate; }

  void playPause();
  // The slider moved (the factor follows at once) and was let go (the service keeps the rate).
  void slide(double rate);
  void release();

 private:
  void render();
  static QCoro::Task<void> _play(QPointer<ReadAloudPanel> self);

  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  std::shared_ptr<TtsService> m_service;
  double m_rate = 0.5;
  QToolButton* m_play = nullptr;
  QToolButton* m_stop = nullptr;
  QLabel* m_status = nullptr;
  QLabel* m_speed = nullptr;
  QSlider* m_slider = nullptr;
};

}  // namespace qv
