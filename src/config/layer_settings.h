#pragma once

#include "config/settings.h"

#include <QString>
#include <QStringList>

namespace tarnel {

// What the sound-system layer decides about the settings: the default list of used file types, the types
// it can play, and the settings it forces on or off. The layer binding fills this after loading the layer;
// until then EngineSettingsFacts() describes the engine's own types and forces nothing.
struct LayerSettingsFacts {
    QString defaultFileTypes;  // layer text 25: extensions separated by "," or ";"
    QStringList playableTypes; // lower-case extensions the layer plays
    // Layer queries 0, 1, 3 and 18; any value other than 0 and 1 leaves the setting to the user.
    int cddaQuery = -1;
    int cddaJitterQuery = -1;
    int accurateStreamsQuery = -1;
    int blockWhileLoadingQuery = -1;
};

// The one list of file types the engine plays.
const QStringList& EngineFileTypes();
LayerSettingsFacts EngineSettingsFacts();

// Every setting at its default, the used file types from the layer and the default key bindings.
Settings DefaultSettings(const LayerSettingsFacts& layer);

// "MP3,Ogg,xyz" -> "|mp3|ogg|": lower-cased, only types the layer plays; when none remains, the layer's
// default list.
QString NormaliseUsedFileTypes(const QString& usedFileTypes, const LayerSettingsFacts& layer);

// The values the layer forces, whatever the file or the user chose.
void ApplyLayerForcedSettings(Settings& settings, const LayerSettingsFacts& layer);

} // namespace tarnel
