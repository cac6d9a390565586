#pragma once

namespace tarnel {

class Application;

// Removes folder rows that head no songs, nested ones included. Silent: the view is left alone (its rows
// are built afterwards).
void CompactEmptyNodes(Application& app, bool silent);

} // namespace tarnel
