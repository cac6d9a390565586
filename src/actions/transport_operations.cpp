/*
 * Transport commands in the (Application&, slot) form, each a thin forward to the player's
 * transport functions. The slot matters only where a local and a global range share one handler,
 * and there it becomes an index.
 */
#include "actions/area_operations.h"
#include "app/application.h"
#include "config/action_table.h"
#include "player/transport.h"

namespace tarnel::operations {

void Previous(Application& app, int) {
    TransportPrevious(app);
}
void Next(Application& app, int) {
    TransportNext(app);
}
void Play(Application& app, int) {
    TransportPlay(app);
}
void PlayOrPause(Application& app, int) {
    TransportPlayOrPause(app);
}
void Pause(Application& app, int) {
    TransportPauseToggle(app);
}
void Stop(Application& app, int) {
    TransportStop(app);
}
void EndSong(Application& app, int) {
    TransportEndSong(app);
}
// Repeat single, all, random: slots 22..24 and 122..124.
void RepeatMode(Application& app, int slot) {
    // Local slots subtract 22 and global ones 122, so slot 23 and slot 123 both give repeat mode
    // 1.
    TransportSetRepeatMode(app, slot >= kFirstGlobalAction ? slot - 122 : slot - 22);
}
void ToggleRepeat(Application& app, int) {
    TransportToggleRepeatMode(app);
}
void IntroMode(Application& app, int) {
    TransportToggleIntroMode(app);
}
void SeekBack(Application& app, int) {
    TransportSeek(app, -1);
}
void SeekForward(Application& app, int) {
    TransportSeek(app, +1);
}
void VolumeUp(Application& app, int) {
    TransportVolumeUp(app);
}
void VolumeDown(Application& app, int) {
    TransportVolumeDown(app);
}
void Mute(Application& app, int) {
    TransportVolumeMute(app);
}
// 10 %..100 %: slots 68..77 and 133..142.
void VolumePercent(Application& app, int slot) {
    // Both ranges map to 1..10: slot 68 gives 1 and slot 142 gives 10.
    TransportVolumePercent(app, slot >= kFirstGlobalAction ? slot - 132 : slot - 67);
}
void PopupSoundFontMenu(Application& app, int) {
    TransportPopupSoundFontMenu(app);
}

void ShowTitleNotice(Application& app, int) {
    // The title notice is requested only while a loaded song is playing.
    if (app.player.songLoaded() && app.player.playing)
        app.ports.display.titleNoticeRequested();
}

} // namespace tarnel::operations
