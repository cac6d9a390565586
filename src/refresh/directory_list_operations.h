#pragma once

namespace tarnel {

class Application;

// Builds the entries again from the playlist rows (after every change of the rows), moves the list where the
// automatic mode wants it, and puts the selection on the caret's folder.
void BuildDirectoryList(Application& app);
// The list and the caption follow the playlist caret. Without `force` nothing happens while the caret stays
// in the current folder's rows. Nothing while a reading runs.
void FollowCaretFolder(Application& app, bool force, bool keepListSelection);
// The playlist was emptied.
void ClearDirectoryList(Application& app);
// A reading starts (the list is disabled, its caption empty) or ends (the list follows the caret again).
void DirectoryListReading(Application& app, bool on);

// The position commands: 0 drop-down, 1 on top, 2 on the left, 3 automatic.
void SetDirectoryListAlignment(Application& app, int alignment);
// Drop-down -> left -> top -> drop-down; leaves the automatic mode.
void ToggleDirectoryList(Application& app);
// Enlarge / Shrink the docked list by one step.
void ResizeDirectoryList(Application& app, bool enlarge);
// Greys Enlarge and Shrink at the current position's limits and checks the alignment in the menus.
void UpdateDirectoryListCommands(Application& app);
// A splitter drag ended with the value the drag computed (TopHeightForDrag, LeftWidthForDrag).
void EndTopSplitterDrag(Application& app, int value);
void EndLeftSplitterDrag(Application& app, int value);

// Moves the playlist to the folder of the list's selected entry.
void JumpToDirectory(Application& app);
// Go to directory list: opens or closes the drop-down, and the focus goes into the list.
void GoToDirectoryList(Application& app);

} // namespace tarnel
