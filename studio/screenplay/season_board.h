#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/screenplay_episode.h"
#endif

#include <QColor>
#include <QFrame>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace qv {

namespace state {
class Ref;
}
struct Theme;
class EpisodeCard;

// The episodes of the season the open script belongs to, one card each, the open episode
// highlighted. Tapping a card (the open one too) goes to the host, which opens that episode's script.
class SeasonBoard : public QWidget {
  Q_OBJECT
 public:
  using OpenCallback = std::function<void(const ScreenplayEpisode& episode)>;

  SeasonBoard(std::shared_ptr<state::Ref> ref, std::vector<ScreenplayEpisode> episodes,
              std::optional<Uuid> currentEpisodeId, OpenCallback onOpen, QWidget* parent = nullptr);

  void setEpisodes(std::vector<ScreenplayEpisode> episodes, std::optional<Uuid> currentEpisodeId);

  // The colour of a status chip: "locked" green, "rewriting" amber, anything else (matched exactly)
  // grey.
  static QColor statusColor(const QString& status);

  // "No episodes yet." for an empty list, else hidden.
  QLabel* emptyLabel() const { return m_empty; }
  // In list order; each named "season-board-<code>".
  QList<EpisodeCard*> cards() const;

 private:
  void rebuild();

  std::shared_ptr<state::Ref> m_ref;
  std::vector<ScreenplayEpisode> m_episodes;
  std::optional<Uuid> m_current;
  OpenCallback m_onOpen;
  QLabel* m_empty = nullptr;
  QWidget* m_scroll = nullptr;
  QVBoxLayout* m_list = nullptr;
};

class EpisodeCard : public QFrame {
  Q_OBJECT
 public:
  EpisodeCard(const Theme& theme, ScreenplayEpisode episode, bool current, SeasonBoard::OpenCallback onOpen,
              QWidget* parent = nullptr);

  const ScreenplayEpisode& episode() const { return m_episode; }
  bool isCurrent() const { return m_current; }
  QLabel* statusChip() const { return m_chip; }
  // The texts shown, top to bottom and left to right: code, title, "<n> pp", then the logline, the
  // status, the story notes and the production notes where shown.
  QStringList texts() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ScreenplayEpisode m_episode;
  bool m_current;
  SeasonBoard::OpenCallback m_onOpen;
  QLabel* m_chip = nullptr;
  QList<QLabel*> m_texts;
};

}  // namespace qv
