/*
 * Shows a team's members in a column, ordered by presence, and rebuilds that column when the
 * watched data changes. The constructor builds the fixed heading and an empty list, then calls
 * render(), which is also the callback given to the watcher. render() reads the member profiles
 * and the presence state, reduces them to a list of strings and compares it with the list from the
 * last build. Only a difference, or a list with nothing in it yet, leads to new rows.
 */
#include "studio/collaboration_panels/team_members_panel.h"

#include "studio/components/color_dot.h"

#include "platform/state/provider_watcher.h"
#include "studio/collaboration_panels/team_chat_format.h"
#include "studio/components/busy_ring.h"
#include "studio/providers/presence_provider.h"
#include "studio/providers/team_provider.h"
#include "studio/providers/theme_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qv {

namespace {

// A one-line pen name that ends in an ellipsis when the column is narrow.
class ElidedName : public QLabel {
 public:
  // m_name keeps the full name because setText() later replaces the label's text with a shortened
  // one.
  ElidedName(QString name, QWidget* parent) : QLabel(parent), m_name(std::move(name)) {
    setTextFormat(Qt::PlainText);
    setText(m_name);
    setMinimumWidth(0);
  }
  // QLabel would ask for the width of its text, which keeps the layout from making it narrower; a
  // width of 0 lets the row shrink and the name be elided.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  // The cut is made from m_name and not from text(), so letters come back when the column grows
  // wider.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(m_name, Qt::ElideRight, width()));
  }

 private:
  QString m_name;
};

}  // namespace

TeamMembersPanel::TeamMembersPanel(state::Ref& ref, Uuid teamId, QWidget* parent)
    : QWidget(parent),
      m_watcher(new state::ProviderWatcher(ref, this, [this] { render(); })),
      m_teamId(std::move(teamId)),
      m_colors(CollaborationColors::of(themeOf(ref))) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  auto* heading = new QLabel(QStringLiteral("MEMBERS"), this);
  heading->setObjectName(QStringLiteral("membersHeading"));
  QFont font = heading->font();
  font.setPixelSize(11);
  font.setBold(true);
  heading->setFont(font);
  QPalette palette = heading->palette();
  palette.setColor(QPalette::WindowText, m_colors.softInk);
  heading->setPalette(palette);
  column->addWidget(heading);
  m_list = new QVBoxLayout();
  m_list->setSpacing(6);
  column->addLayout(m_list);
  column->addStretch(1);
  // Has to come last, since render() fills m_list.
  render();
}

TeamMembersPanel::~TeamMembersPanel() = default;

void TeamMembersPanel::render() {
  const std::vector<AuthorProfile> profiles = m_watcher->watch(teamMemberProfilesProvider(m_teamId)).profiles;
  const PresenceState& presence = m_watcher->watch(presenceProvider);
  const std::vector<AuthorProfile> sorted = sortedByPresence(profiles, presence.presences);

  QStringList shown;
  for (const AuthorProfile& profile : sorted)
    shown << profile.id.toString() + QLatin1Char('=') + presenceStatusOf(presence.presences, profile.id) +
                 QLatin1Char('=') + profile.penName.value_or(QString());
  // Order counts in this comparison, so a new sort order also rebuilds. The count check lets the
  // first call through: with no profiles both lists are empty and equal, yet the busy ring still
  // has to be added.
  if (shown == m_shown && m_list->count() > 0) return;
  m_shown = shown;

  // takeAt() hands over the layout item but not its widget, so both are deleted here.
  while (QLayoutItem* item = m_list->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The profiles load with the team lists; until then an empty list reads as still loading.
  if (sorted.empty()) {
    m_list->addWidget(new BusyRing(m_colors.softInk, 16, 2.0, this), 0, Qt::AlignLeft);
    return;
  }
  for (const AuthorProfile& profile : sorted) {
    const QString status = presenceStatusOf(presence.presences, profile.id);
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("memberRow"));
    row->setProperty("status", status);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ColorDot(presenceDotColor(status, m_colors.softInk), 6, row), 0, Qt::AlignVCenter);
    const QString name = profile.penName && !profile.penName->isEmpty() ? *profile.penName : QStringLiteral("?");
    auto* label = new ElidedName(name, row);
    label->setObjectName(QStringLiteral("memberName"));
    QColor ink = m_colors.ink;
    if (status == u"offline") ink.setAlphaF(0.5);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink);
    label->setPalette(palette);
    layout->addWidget(label, 1);
    m_list->addWidget(row);
  }
}

}  // namespace qv
