/*
 * Ties seven palette command keys to the import and export dialogs. Nothing opens during
 * registration: a stored function runs later with its own context, takes the anchor and shared ref
 * from it, and returns what the dialog's show call returns.
 */
#include "studio/import_export/import_export_palette_commands.h"

#include "client/protocol/definitions/project.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/import_export/docx_import_dialog.h"
#include "studio/import_export/export_dialogs.h"
#include "studio/import_export/markdown_import_dialog.h"
#include "studio/import_export/project_export_dialog.h"
#include "studio/import_export/scrivener_import_dialog.h"

namespace qv {

void registerImportExportPaletteCommands() {
  using C = PaletteCommandContext;
  registerPaletteCommandRun("importMarkdown", [](C c) { return MarkdownImportDialog::show(c.anchor, c.ref); });
  registerPaletteCommandRun("importDocx", [](C c) { return DocxImportDialog::show(c.anchor, c.ref); });
  registerPaletteCommandRun("importScrivener", [](C c) { return ScrivenerImportDialog::show(c.anchor, c.ref); });
  const std::pair<const char*, ExportKind> exports[] = {
      {"exportEpub", ExportKind::epub}, {"exportPdf", ExportKind::pdf}, {"exportDocx", ExportKind::docx}};
  // The kind is captured by value, since the table and the loop's bindings are gone by the time a
  // command runs.
  for (const auto& [key, kind] : exports)
    registerPaletteCommandRun(key, [kind](C c) { return showExportDialog(c.anchor, c.ref, kind); });
  // The context's project goes along as a copy, or as nullopt when the context has none.
  registerPaletteCommandRun("exportProject", [](C c) {
    return ProjectExportDialog::show(c.anchor, c.ref, c.project ? std::optional<Project>(*c.project) : std::nullopt);
  });
}

}  // namespace qv
