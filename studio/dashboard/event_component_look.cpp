/*
 * Gives each kind of activity one fixed label, icon and colour, so the views that show it agree.
 * The look is built afresh and returned by value on each call, while the list of kinds is a single
 * shared array. A new kind needs both a case in the switch and an entry in the array, as neither
 * is derived from the other.
 */
#include "studio/dashboard/event_component_look.h"

namespace qv {

EventComponentLook eventComponentLook(EventComponent component) {
  // Colours are 0xAARRGGBB and fromRgba() keeps the top byte as alpha, so a colour written without
  // its FF would be fully transparent. 0xFF7C5CBF is opaque with red 7C, green 5C, blue BF.
  const auto look = [](const char* label, const char* icon, IconStyle style, QRgb color) {
    return EventComponentLook{QString::fromLatin1(label), QString::fromLatin1(icon), style, QColor::fromRgba(color)};
  };
  switch (component) {
    case EventComponent::project: return look("Project", "folder", IconStyle::outlined, 0xFF7C5CBF);
    case EventComponent::book: return look("Book", "book", IconStyle::outlined, 0xFF3B7DD8);
    case EventComponent::draft: return look("Draft", "description", IconStyle::outlined, 0xFF0097A7);
    case EventComponent::chapter: return look("Chapter", "format_list_bulleted", IconStyle::round, 0xFFE67E22);
    case EventComponent::scene: return look("Scene", "text_snippet", IconStyle::outlined, 0xFF27AE60);
    case EventComponent::mindMap: return look("Mind Map", "account_tree", IconStyle::outlined, 0xFF8E44AD);
    case EventComponent::worldNode: return look("World", "public", IconStyle::outlined, 0xFF16A085);
    case EventComponent::collaboration: return look("Collaboration", "people", IconStyle::outlined, 0xFF2980B9);
    case EventComponent::timelineEvent: return look("Timeline", "timeline", IconStyle::filled, 0xFFD35400);
    case EventComponent::researchBoard: return look("Research", "science", IconStyle::outlined, 0xFF1ABC9C);
    case EventComponent::task: return look("Task", "check_circle", IconStyle::outlined, 0xFF27AE60);
    case EventComponent::plot: return look("Plot", "auto_stories", IconStyle::outlined, 0xFFE91E63);
    case EventComponent::backup: return look("Backup", "backup", IconStyle::outlined, 0xFF0097A7);
    case EventComponent::server: return look("Server", "cloud", IconStyle::outlined, 0xFF607D8B);
  }
  // Reached only by a value that matches no case, such as a number cast to the enumeration; it
  // then looks like a server event.
  return look("Server", "cloud", IconStyle::outlined, 0xFF607D8B);
}

const std::array<EventComponent, 14>& allEventComponents() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::array<EventComponent, 14> all = {
      EventComponent::project,       EventComponent::book,          EventComponent::draft,
      EventComponent::chapter,       EventComponent::scene,         EventComponent::mindMap,
      EventComponent::worldNode,     EventComponent::collaboration, EventComponent::timelineEvent,
      EventComponent::researchBoard, EventComponent::task,          EventComponent::plot,
      EventComponent::backup,        EventComponent::server};
  return all;
}

}  // namespace qv
