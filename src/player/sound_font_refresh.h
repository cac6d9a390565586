#pragma once

namespace tarnel {

class Application;

// Asks the layer to search its soundfonts again and rebuilds the menu; with none, the placeholder stays and
// is greyed.
void RefreshSoundFontMenu(Application& app);

} // namespace tarnel
