/*
 * Keeps the palette, accent colour, display scale and the author's colour schemes as watched
 * state, the first three backed by local preferences. A choice sets the state first, then writes
 * the preferences; palette and accent colour then go to the author's profile, with errors
 * swallowed. Values coming from the profile take the local steps without the server call. A
 * successful scheme load hands its palettes to the palette notifier, which can settle an id
 * requested before its colours were known.
 */
#include "studio/providers/appearance_notifiers.h"

#include "platform/json/json.h"
#include "platform/prefs/preferences.h"
#include "studio/providers/app_session.h"
#include "client/protocol/client.h"
#include "studio/providers/preferences_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace keys = appearance_keys;

namespace {

Preferences& prefsOf(state::Ref& ref) { return *ref.read(preferencesProvider); }

// The author whose profile receives appearance choices, and the client to reach the server with.
struct ProfileTarget {
  Client* client = nullptr;
  Uuid authorId;
};
// Gives nothing without a session, a profile in use or a client, and callers then skip the server.
// The id is copied, so a coroutine keeps addressing the same author if the profile in use changes
// while it waits.
std::optional<ProfileTarget> profileTarget(state::Ref& ref) {
  const auto& session = ref.read(appSessionProvider);
  if (!session || !session->appContext.profile || !session->client) return std::nullopt;
  return ProfileTarget{session->client.get(), session->appContext.profile->id};
}

}  // namespace

const state::NotifierProvider<ThemePaletteNotifier> themePaletteProvider(
    [] { return std::make_unique<ThemePaletteNotifier>(); }, {.name = QStringLiteral("themePaletteProvider")});
const state::NotifierProvider<CustomColorSchemesNotifier> customColorSchemesProvider(
    [] { return std::make_unique<CustomColorSchemesNotifier>(); },
    {.name = QStringLiteral("customColorSchemesProvider")});
const state::NotifierProvider<AccentColorNotifier> accentColorProvider(
    [] { return std::make_unique<AccentColorNotifier>(); }, {.name = QStringLiteral("accentColorProvider")});
const state::NotifierProvider<UiScaleNotifier> uiScaleProvider(
    [] { return std::make_unique<UiScaleNotifier>(); }, {.name = QStringLiteral("uiScaleProvider")});

// --- palette ---

std::optional<QuorvantaPalette> ThemePaletteNotifier::cachedCustom(Preferences& prefs, const QString& id) const {
  const auto text = prefs.getString(QLatin1String(keys::kPaletteCustomJson));
  if (!text) return std::nullopt;
  try {
    QuorvantaPalette palette = paletteFromJson(parseJson(text->toUtf8()));
    // The cache holds a single palette, which may belong to another id: after choosing custom
    // palette A, a sync to an unknown B stores B's id but leaves A's colours here.
    if (palette.id == id) return palette;
  } catch (const std::exception&) {
    // An unreadable cached palette is no cached palette.
  }
  return std::nullopt;
}

QuorvantaPalette ThemePaletteNotifier::build(state::Ref& ref) {
  Preferences& prefs = prefsOf(ref);
  const auto id = prefs.getString(QLatin1String(keys::kPaletteId));
  if (!id) return QuorvantaPalette::classic();
  if (QuorvantaPalette::isBuiltInId(*id)) return QuorvantaPalette::byId(*id);
  // Without usable cached colours the classic palette shows, while the stored id stays in the
  // preferences.
  return cachedCustom(prefs, *id).value_or(QuorvantaPalette::classic());
}

QCoro::Task<void> ThemePaletteNotifier::setPalette(QuorvantaPalette palette) {
  // An explicit choice cancels a pending request; otherwise a later registerCustomPalettes would
  // replace what the author just picked.
  m_requested.reset();
  setState(palette);
  Preferences& prefs = prefsOf(ref());
  prefs.setString(QLatin1String(keys::kPaletteId), palette.id);
  if (QuorvantaPalette::isBuiltInId(palette.id)) {
    prefs.remove(QLatin1String(keys::kPaletteCustomJson));
  } else {
    // Registered at once, so a syncFromProfile naming this id finds the colours before the schemes
    // are loaded again.
    m_registry.insert(palette.id, palette);
    prefs.setString(QLatin1String(keys::kPaletteCustomJson), QString::fromUtf8(dumpJson(paletteToJson(palette))));
  }
  if (const auto target = profileTarget(ref())) {
    try {
      co_await target->client->author.setThemePalette(target->authorId, palette.id);
    } catch (...) {
      // Best effort: the next profile load brings the server's choice back.
    }
  }
}

// Replaces the registry, then brings the state in line with it. A pending request goes first: if
// its id is missing from the new list, it keeps waiting and the palette in use is left alone.
// Without a request, a custom palette in use is set again only when the list holds it with
// different content; one absent from the list stays in use.
void ThemePaletteNotifier::registerCustomPalettes(std::vector<QuorvantaPalette> palettes) {
  m_registry.clear();
  for (auto& p : palettes) m_registry.insert(p.id, p);
  if (m_requested) {
    const auto it = m_registry.constFind(*m_requested);
    if (it == m_registry.constEnd()) return;
    m_requested.reset();
    setState(*it);
    return;
  }
  const QuorvantaPalette& inUse = state();
  if (QuorvantaPalette::isBuiltInId(inUse.id)) return;
  const auto it = m_registry.constFind(inUse.id);
  if (it != m_registry.constEnd() && !(*it == inUse)) setState(*it);
}

QCoro::Task<void> ThemePaletteNotifier::syncFromProfile(std::optional<QString> paletteId) {
  Preferences& prefs = prefsOf(ref());
  if (paletteId && !QuorvantaPalette::isBuiltInId(*paletteId)) {
    // The id is stored even when its colours are unknown, so the next start looks for this palette
    // too. The registry is tried before the cached copy because it holds the latest loaded
    // schemes.
    prefs.setString(QLatin1String(keys::kPaletteId), *paletteId);
    const auto it = m_registry.constFind(*paletteId);
    m_requested.reset();
    if (it != m_registry.constEnd()) {
      setState(*it);
    } else if (auto cached = cachedCustom(prefs, *paletteId)) {
      setState(*cached);
    } else {
      m_requested = *paletteId;  // this machine has not seen its colours yet: the scheme list brings them
    }
    co_return;
  }
  // Reached for a built-in id or for none. The id stored below is that of the palette byId
  // returned, and the cached custom colours stay, unlike in setPalette.
  m_requested.reset();
  const QuorvantaPalette& builtIn = QuorvantaPalette::byId(paletteId);
  setState(builtIn);
  prefs.setString(QLatin1String(keys::kPaletteId), builtIn.id);
}

// --- accent colour ---

Argb AccentColorNotifier::build(state::Ref& ref) {
  // Written as the unsigned decimal text so the file holds the ARGB value itself; a signed value
  // from elsewhere reads through its low 32 bits.
  if (const auto text = prefsOf(ref).getString(QLatin1String(keys::kAccentColor))) {
    bool ok = false;
    const qlonglong value = text->toLongLong(&ok);
    // For example, a stored -10262799 becomes 0xFF6366F1, the same colour as 4284704497. Text that
    // does not parse as a number falls through to the default.
    if (ok) return Argb(quint64(value) & 0xFFFFFFFFu);
  }
  return kDefaultAccentColor;
}

QCoro::Task<void> AccentColorNotifier::setColor(Argb color) {
  setState(color);
  prefsOf(ref()).setString(QLatin1String(keys::kAccentColor), QString::number(color));
  if (const auto target = profileTarget(ref())) {
    try {
      co_await target->client->author.setAccentColor(target->authorId, std::int64_t(color));
    } catch (...) {
      // Best effort, as for the palette.
    }
  }
}

QCoro::Task<void> AccentColorNotifier::syncFromProfile(Argb color) {
  setState(color);
  prefsOf(ref()).setString(QLatin1String(keys::kAccentColor), QString::number(color));
  co_return;
}

// --- colour schemes ---

QCoro::Task<void> CustomColorSchemesNotifier::load() {
  const auto target = profileTarget(ref());
  if (!target) co_return;
  // Taken before the wait and tested after it: once this notifier is gone, neither its state nor
  // its ref may be touched.
  const auto alive = lifetime();
  std::vector<CustomColorScheme> schemes;
  try {
    schemes = co_await target->client->colorScheme.listMySchemes(target->authorId);
  } catch (...) {
    co_return;  // the list on screen stays; the next profile load tries again
  }
  if (alive.expired()) co_return;
  // Built before the schemes are moved into the state, since the move leaves the local list
  // unusable.
  std::vector<QuorvantaPalette> palettes;
  palettes.reserve(schemes.size());
  for (const auto& scheme : schemes) palettes.push_back(paletteFromCustom(scheme));
  setState(std::move(schemes));
  ref().notifier(themePaletteProvider).registerCustomPalettes(std::move(palettes));
}

QCoro::Task<std::optional<CustomColorScheme>> CustomColorSchemesNotifier::save(QuorvantaPalette palette,
                                                                              std::optional<Uuid> existingId,
                                                                              bool isPublic, QString name) {
  const auto target = profileTarget(ref());
  if (!target) co_return std::nullopt;
  const CustomColorScheme record = customFromPalette(palette, target->authorId, existingId, isPublic, name);
  const auto alive = lifetime();
  // Unlike in load, a server failure reaches the caller, and no local state has changed by then.
  CustomColorScheme saved = co_await target->client->colorScheme.saveScheme(target->authorId, record);
  std::optional<CustomColorScheme> result = saved;
  if (alive.expired()) co_return result;
  co_await load();
  if (alive.expired()) co_return result;
  auto& palettes = ref().notifier(themePaletteProvider);
  // The load may already have refreshed the state, but registerCustomPalettes writes no
  // preferences. Going through setPalette also renews the cached colours, so the next start shows
  // the edited ones, and it works even if the reload failed.
  if (palettes.state().id == saved.id.toString()) {
    QuorvantaPalette fresh = paletteFromCustom(saved);
    co_await palettes.setPalette(fresh);
  }
  co_return result;
}

QCoro::Task<void> CustomColorSchemesNotifier::deleteScheme(Uuid schemeId) {
  const auto target = profileTarget(ref());
  if (!target) co_return;
  const auto alive = lifetime();
  // A failed delete throws from here, so the list and registry stay as they were.
  co_await target->client->colorScheme.deleteScheme(target->authorId, schemeId);
  if (!alive.expired()) co_await load();
}

QCoro::Task<std::optional<CustomColorScheme>> CustomColorSchemesNotifier::saveCopy(Uuid sourceSchemeId) {
  const auto target = profileTarget(ref());
  if (!target) co_return std::nullopt;
  const auto alive = lifetime();
  CustomColorScheme copy = co_await target->client->colorScheme.saveCopy(target->authorId, sourceSchemeId);
  // The load swallows server errors, so a failed refresh does not hide the copy that was made.
  if (!alive.expired()) co_await load();
  std::optional<CustomColorScheme> result = std::move(copy);
  co_return result;
}

// --- display scale ---

UiScale UiScaleNotifier::build(state::Ref& ref) {
  const auto id = prefsOf(ref).getString(QLatin1String(keys::kUiScale));
  return id ? uiScaleById(*id) : UiScale::normal;
}

QCoro::Task<void> UiScaleNotifier::setScale(UiScale scale) {
  setState(scale);
  // Stored as the id that build maps back through uiScaleById.
  prefsOf(ref()).setString(QLatin1String(keys::kUiScale), uiScaleId(scale));
  co_return;
}

}  // namespace qv
