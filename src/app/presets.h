#pragma once

// Presets: the user's settings and key bindings saved to a file and applied again at any time.

#include <QString>

namespace tarnel {

class Application;

// Writes a preset of the current settings (UTF-16LE with a byte order mark, CR LF). A failed write keeps
// the previous file and logs "Error saving preset".
bool SavePreset(Application& app, const QString& path);

// Reads a preset (or a settings file) and applies each value as the menus and the options would: marks,
// volume, tracker panning, play modes, key bindings with the global keys, the title and the tray. A file
// that cannot be read still runs the final refreshes.
void LoadPreset(Application& app, const QString& path);

// Presets may be loaded and saved by the user: not with --nopresets, nor in secure or kiosk mode.
bool PresetsAllowed(const Application& app);

// Save preset and Load preset: the requesters, starting in the folder of the last preset chosen.
void SavePresetDialog(Application& app);
void LoadPresetDialog(Application& app);

// The quick preset menu: the listed file at `position` of the documents folder.
void LoadListedPreset(Application& app, int position);

} // namespace tarnel
