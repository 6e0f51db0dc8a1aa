// The list of skill links made by `symbol_link`, kept so that purge can find and undo them.
#pragma once

#include <string>

#include "base/error.h"

namespace vx::selfmanage {

// The record below `home`: home/.config/vx/links.json, a JSON object whose "links" list holds one
// {"link": …, "settings": …, "sharedSettings": …} object per link made, absolute paths: the link,
// the settings file its hooks were registered in ("settings", empty when none) and the project's
// shared settings.json vx took its hooks out of ("sharedSettings", left out when there is none;
// older records lack it). The removal script reads it.
std::string linkRecordPath(const std::string& home);

// Adds the link `symlinkPath` (made absolute) with its settings files `settingsPath` and
// `sharedSettingsPath` to the record at `recordPath`, replacing an earlier record of the same link. A record
// that is missing or not in the form above starts empty. Fails when the link's path cannot be made absolute
// or the file cannot be written.
Status recordLink(const std::string& recordPath, const std::string& symlinkPath,
                  const std::string& settingsPath, const std::string& sharedSettingsPath);

}  // namespace vx::selfmanage
