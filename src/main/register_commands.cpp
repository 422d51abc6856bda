// Every command group that the program offers, registered once into the one table.
#include "main/register_commands.h"

#include "commands/account/account.h"
#include "commands/backup/backup.h"
#include "commands/debug/debug.h"
#include "commands/dng/dng.h"
#include "commands/exiftool/exiftool.h"
#include "commands/files/files.h"
#include "commands/gldata/gldata.h"
#include "commands/metadata/metadata.h"
#include "commands/plugin_installer/plugin_installer.h"
#include "commands/presets/presets.h"
#include "commands/previews/previews.h"
#include "commands/rename/rename.h"
#include "commands/sync/sync.h"
#include "commands/updates/updates.h"
#include "commands/usage/usage.h"

namespace gl {

// Hands the same table by reference to each group's own function in turn, and each adds its
// commands to it. The BackendHost constructor calls this before the host's extra commands, so the
// table is filled before invoke looks up a name in it. A new group needs its include and a call
// here; without the call, invoke answers its names with the command-not-found text. The calls
// stand in alphabetical order.
void register_all_commands(CommandTable& table) {
  account::register_account_commands(table);
  backup::register_backup_commands(table);
  debug::register_debug_commands(table);
  dng::register_dng_commands(table);
  exiftool::register_exiftool_commands(table);
  files::register_files_commands(table);
  gldata::register_gldata_commands(table);
  metadata::register_metadata_commands(table);
  plugin_installer::register_plugin_installer_commands(table);
  presets::register_presets_commands(table);
  previews::register_previews_commands(table);
  rename::register_rename_commands(table);
  sync::register_sync_commands(table);
  updates::register_updates_commands(table);
  usage::register_usage_commands(table);
}

}  // namespace gl
