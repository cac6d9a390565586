#pragma once

#include <QString>
#include <vector>

namespace tarnel {

class Application;

// Plays the stream a station string describes (address, CR, caption, CR, homepage) as the current stream.
// With keepOnFailure a failed connect leaves playback as it was: a song that played goes on, a stopped
// player stays stopped. Refused while internet radio is unavailable, the player is busy or a reading runs.
// True when the stream plays.
bool ConnectStation(Application& app, const QString& station, bool keepOnFailure = true);

// Opens a homepage in the desktop's browser (http, https and ftp only; "http://" when it names no scheme);
// when no browser can be started the address goes to the clipboard. Nothing unless web links are allowed.
void OpenHomepage(Application& app, const QString& homepage);

// Adds a favourite at its sorted place; with select the view selects the new line. Returns its index, -1
// when the list is full or the address is empty.
int AddFavourite(Application& app, const QString& caption, const QString& url, const QString& homepage,
                 bool select);
// Replaces favourite `index`: the edited station moves to its sorted place and stays selected.
void EditFavourite(Application& app, int index, const QString& caption, const QString& url,
                   const QString& homepage);
void RemoveFavourites(Application& app, std::vector<int> indexes);
// The favourite as a station string: address, CR, caption, CR, homepage.
QString FavouriteStationString(const Application& app, int index);

// The radio's actions: open the view, connect to the current stream again, open its homepage.
void ShowRadioView(Application& app);
void ReconnectCurrentStream(Application& app);
void OpenCurrentHomepage(Application& app);

// After the start-up and each playlist load: with an empty playlist, no auto-refresh folders, favourites
// and `AutoSwitchIRadioView` on (not in kiosk mode), the radio view opens. True when it did.
bool CheckAutoSwitchRadioView(Application& app);

// Once a second while a stream plays: a new title the station announces becomes the current title and is
// written to the play log.
void CheckStreamTitle(Application& app);

// Plugs the radio into the player (a stream that fell silent is connected again) and into the playlist
// loads (the view follows the favourites read, and may open).
void ConnectRadio(Application& app);

} // namespace tarnel
