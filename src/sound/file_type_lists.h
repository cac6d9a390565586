#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

// The layer's extension lists in searchable form: "mp3,ogg;wav" -> "|mp3|ogg|wav|", so that a search for
// "|" + extension + "|" finds whole entries only.
QString SearchableTypeList(const QString& layerText);
// "|mp3|ogg|" -> {"mp3", "ogg"}.
QStringList TypesOf(const QString& searchableList);

// What the layer plays, by kind (layer texts 16, 17 and 18; 18 the exclusive tracker list).
struct FileTypeLists {
    QString streams;
    QString trackers;
    QString exclusiveTrackers;
    QString playable; // all of them, sorted, plus "cda" with CD audio
};

FileTypeLists BuildFileTypeLists(const QString& streams, const QString& trackers, const QString& exclusive,
                                 bool cdAudio);

} // namespace tarnel
