#pragma once

#include <QString>

namespace tarnel {

class Application;
class MainWindow;

// "m:ss" for a time in milliseconds; hours shown as "h:mm:ss".
QString SongTimeText(int ms);
// The plain line under the transport buttons: the song that is heard and where it stands.
void ShowSongLine(const Application& app, MainWindow& window);

} // namespace tarnel
