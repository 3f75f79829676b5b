/*
 * Computes what the proposal values cannot default: their hashes, the safe area, the JSON of a
 * source reference and the placeholder count. Hashes build from the inside out, each level folding
 * in those of its frames, elements, panels or pages. They may leave out or flatten what equality
 * compares, so equal values hash alike but equal hashes do not prove equal values.
 */
#include "studio/services/story_assist/layout_proposal.h"

#include <nlohmann/json.hpp>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qv {

namespace layout_proposal {
namespace {

// Depends on order: the running seed is shifted and mixed with each value, so the same elements in
// another sequence normally give another hash.
std::size_t combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

double fraction(double part, double whole) {
  const double f = part / whole;
  // A zero page side gives infinity or NaN, which would spread through the frames; it becomes 0,
  // that is, no margin.
  return std::isfinite(f) ? f : 0.0;
}

// The map iterates in key order, so equal maps hash alike; values hash by their text form.
std::size_t payloadHash(const QVariantMap& payload) {
  // Different payloads can collide where their values share a text form, for example the number 1
  // and the string "1".
  std::size_t h = 0;
  for (auto it = payload.begin(); it != payload.end(); ++it)
    h = combine(h, qHashMulti(0, it.key(), it.value().toString()));
  return h;
}

template <class T>
std::size_t listHash(std::size_t seed, const std::vector<T>& list) {
  for (const T& item : list) seed = combine(seed, item.hash());
  return seed;
}

}  // namespace
}  // namespace layout_proposal

using namespace layout_proposal;

std::size_t PageSizeMetrics::hash() const { return qHashMulti(0, widthPt, heightPt, safeMarginPt); }

NormalizedRect PageSizeMetrics::safeArea() const {
  // A 36 pt margin on a 612 by 792 pt page gives x = 0.059 and y = 0.045, leaving 0.882 by 0.909.
  // A 400 pt margin would give x = 0.654, so the cap of 0.49 keeps the width positive.
  const double x = std::clamp(fraction(safeMarginPt, widthPt), 0.0, 0.49);
  const double y = std::clamp(fraction(safeMarginPt, heightPt), 0.0, 0.49);
  return NormalizedRect{x, y, std::clamp(1 - 2 * x, 0.0, 1.0), std::clamp(1 - 2 * y, 0.0, 1.0)};
}

std::size_t ProposalSourceRef::hash() const {
  // Presence is hashed beside the value, so a missing page and page 0 feed different input.
  return qHashMulti(0, beatKind, body, page.has_value(), page.value_or(0), panel.has_value(), panel.value_or(0));
}

Json ProposalSourceRef::toJson() const {
  Json j = Json::object();
  j["beatKind"] = beatKind.toStdString();
  j["body"] = body.toStdString();
  if (page) j["page"] = *page;
  if (panel) j["panel"] = *panel;
  return j;
}

std::size_t ProposalElement::hash() const {
  std::size_t h = qHashMulti(0, id, kind);
  h = combine(h, frame.hash());
  h = combine(h, sourceRef ? sourceRef->hash() : 0);
  h = combine(h, qHashMulti(0, delta.value_or(QString()), delta.has_value(), text.value_or(QString()), text.has_value(),
                            isPlaceholder, assetId.value_or(QString()), assetId.has_value()));
  return combine(h, payloadHash(payload));
}

std::size_t ProposalPanel::hash() const { return listHash(combine(qHashMulti(0, id, index), frame.hash()), elements); }

std::size_t ProposalPage::hash() const {
  return listHash(listHash(qHashMulti(0, pageNumber, bookKind), elements), panels);
}

std::size_t LayoutProposal::hash() const {
  return combine(listHash(qHashMulti(0, revision, sourceDigest), pages), qHash(warnings));
}

// Goes by the element's kind alone, in panels and directly on pages: three panels with one artwork
// each plus two page images count as 5.
int LayoutProposal::artPlaceholderCount() const {
  int count = 0;
  const auto isArt = [](const ProposalElement& e) { return e.kind == QStringLiteral("artwork") || e.kind == QStringLiteral("image"); };
  for (const ProposalPage& page : pages) {
    for (const ProposalPanel& panel : page.panels) count += int(std::count_if(panel.elements.begin(), panel.elements.end(), isArt));
    count += int(std::count_if(page.elements.begin(), page.elements.end(), isArt));
  }
  return count;
}

}  // namespace qv
