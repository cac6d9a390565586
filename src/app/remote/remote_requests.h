#pragma once

#include <QString>
#include <cstdint>

namespace tarnel {

class Application;

// A hand-over arrived (mode 0..3, decoded text): kept for the main loop. 1 taken, 2 when another one still
// waits (this one is lost), 0 for an empty text.
std::uint32_t ReceiveHandOver(Application& app, std::uint32_t mode, const QString& text);

// The main loop's turn for a kept hand-over: an internet address, a playlist file other than the loaded
// one, a folder (appended for enqueue), or "test". Dropped while busy.
void ProcessReceived(Application& app);

// A numbered remote command and its reply; codes nobody answers reply 0.
std::uint32_t OnRemoteCommand(Application& app, std::int32_t code, std::uint32_t lParam);

// The window-text query: the current song's text cut to size / 2 characters. Below 2 characters the
// "Test message received" box is shown and nothing is returned.
QString RemoteWindowText(Application& app, std::uint32_t size);

// The packed status of the song queries: text length, player state, playing, paused, repeat mode, volume.
std::uint32_t PackedStatus(const Application& app, int textLength);

} // namespace tarnel
