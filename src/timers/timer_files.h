#pragma once

// Timer settings files: import, export, the requesters and the start-up switch.

#include <QString>

namespace tarnel {

class Application;

// Loads a timer file into the list. `quiet` (a timer event) keeps an IR/Messaging timer without asking;
// during a running timer a quiet import waits until the timer has finished, any other is refused.
void ImportTimerFile(Application& app, const QString& path, bool quiet);
// Writes the list; an empty path asks for one. `quiet` (a timer event) asks nothing and leaves the
// IR/Messaging timer out.
void ExportTimerFile(Application& app, const QString& path, bool quiet);
// Load timers: the open requester, then the import.
void ChooseAndImportTimerFile(Application& app);
// The quick timer-file menu: the listed file at `position` of the documents folder.
void ImportListedTimerFile(Application& app, int position);
// --loadtimer at start-up (not with --notimer): the named file or the default timer file.
void LoadTimerAtStartup(Application& app);

} // namespace tarnel
