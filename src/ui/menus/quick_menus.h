#pragma once

namespace tarnel {

class Application;
class MenuSet;
struct SoundFontMenu;

// Fills the quick-playlist, preset and timer menus with the files of the documents folder.
void RefreshQuickMenus(Application& app, MenuSet& menus);
// Shows the player's MIDI-instrument list in the menus, the instrument in use marked.
void ShowSoundFontMenu(const SoundFontMenu& list, MenuSet& menus);
// The Refresh drive content menus: one item per detected drive, named by its label or its kind.
void RefreshDriveMenus(Application& app, MenuSet& menus);

} // namespace tarnel
