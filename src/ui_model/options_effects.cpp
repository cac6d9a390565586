/*
 * Unpacks the RegisterFolders bit field into registration modes: bit 0 folder open, bit 1 folder
 * enqueue, bit 2 playlists, bit 3 default program.
 */
#include "ui_model/options_effects.h"

namespace tarnel {

RegistrationModes RegistrationModesFromBits(int registerFolders) {
    RegistrationModes m;
    m.folderOpen = registerFolders & 1;
    m.folderEnqueue = (registerFolders >> 1) & 1;
    m.playlists = (registerFolders >> 2) & 1;
    m.defaultProgram = ((registerFolders >> 3) & 1) != 0;
    return m;
}

} // namespace tarnel
