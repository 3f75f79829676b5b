/*
 * Builds the ready-made world templates and tells whether an id belongs to one of them.
 * builtInWorldTemplates() assembles the list through the two small helpers on its first call and
 * hands out that same list from then on. isBuiltInWorldTemplate() searches it, so a template added
 * to the list is recognised without a second change.
 */
#include "server/local/world_templates.h"

#include <algorithm>

namespace qv::server {

namespace {

// The texts are read as Latin-1, one character per byte, so a label with other characters needs a
// different conversion.
WorldNodeTemplateField field(const char* name, const char* label, const char* type) {
  return WorldNodeTemplateField{QString::fromLatin1(name), QString::fromLatin1(label), QString::fromLatin1(type)};
}

WorldNodeTemplate builtIn(const char* id, const char* name, WorldNodeType type,
                          std::vector<WorldNodeTemplateField> fields) {
  WorldNodeTemplate t;
  // The id must be a well-formed UUID: isBuiltInWorldTemplate() dereferences it without a check.
  t.id = Uuid::parse(QString::fromLatin1(id));
  t.name = QString::fromLatin1(name);
  t.type = type;
  t.fields = std::move(fields);
  return t;
}

}  // namespace

const std::vector<WorldNodeTemplate>& builtInWorldTemplates() {
  // A function-local static is built once, even when several threads call first, and the returned
  // reference stays valid until the program ends.
  static const std::vector<WorldNodeTemplate> all{
      builtIn("6a0c1e52-7d3b-4f0e-9a41-000000000001", "Character", WorldNodeType::character,
              {field("role", "Role", "text"), field("age", "Age", "number"),
               field("appearance", "Appearance", "multiline"), field("personality", "Personality", "multiline"),
               field("motivation", "Goals and motivation", "multiline"), field("backstory", "Backstory", "multiline")}),
      builtIn("6a0c1e52-7d3b-4f0e-9a41-000000000002", "Location", WorldNodeType::location,
              {field("region", "Region", "text"), field("climate", "Climate", "text"),
               field("population", "Population", "number"), field("description", "Description", "multiline"),
               field("history", "History", "multiline")}),
      builtIn("6a0c1e52-7d3b-4f0e-9a41-000000000003", "Species", WorldNodeType::species,
              {field("habitat", "Habitat", "text"), field("lifespan", "Lifespan", "number"),
               field("sapient", "Sapient", "checkbox"), field("traits", "Traits", "multiline")}),
      builtIn("6a0c1e52-7d3b-4f0e-9a41-000000000004", "Magic System", WorldNodeType::magic,
              {field("source", "Source", "text"), field("practitioners", "Practitioners", "text"),
               field("limits", "Costs and limits", "multiline")}),
      builtIn("6a0c1e52-7d3b-4f0e-9a41-000000000005", "Culture", WorldNodeType::culture,
              {field("values", "Values", "multiline"), field("customs", "Customs", "multiline"),
               field("language", "Language", "text")}),
  };
  return all;
}

bool isBuiltInWorldTemplate(const QString& id) {
  const auto& all = builtInWorldTemplates();
  // Compares text exactly, so the id has to be written the way toString() writes it.
  return std::any_of(all.begin(), all.end(), [&](const WorldNodeTemplate& t) { return t.id->toString() == id; });
}

}  // namespace qv::server
