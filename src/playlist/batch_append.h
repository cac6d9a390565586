#pragma once

namespace tarnel {

class Application;

// Appends the first `n` paths of the add buffer as songs grouped under folder rows: one top row for the
// folder they share (if any), then a row per folder part, each folder's songs right after its row. With
// `sort` the paths are sorted (names case-insensitively) and exact duplicates dropped, so every folder
// gets one row; without, the order is kept and a folder that comes back later gets another row. Stops
// silently when the playlist is full, never leaving an empty folder row at the end. With `buildRows` the
// view gets the new rows. The add buffer is empty afterwards. Returns the number of rows added.
int BatchAppend(Application& app, bool buildRows, int n, bool sort);

} // namespace tarnel
