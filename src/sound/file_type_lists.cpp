/*
 * Turns the layer's comma-, semicolon- or bar-separated extension texts into "|a|b|" strings, and
 * merges them into one sorted playable list without duplicates.
 */
#include "sound/file_type_lists.h"

namespace tarnel {

QStringList TypesOf(const QString& searchableList) {
    return searchableList.split(u'|', Qt::SkipEmptyParts);
}

QString SearchableTypeList(const QString& layerText) {
    QString text = layerText.trimmed();
    // " MP3, ogg ;;Wav " becomes "MP3| ogg ||Wav", then "|mp3|ogg|wav|". Blank entries vanish, and
    // a text with none gives an empty string, not "||".
    text.replace(u',', u'|').replace(u';', u'|');
    QStringList types;
    for (const QString& t : text.split(u'|', Qt::SkipEmptyParts))
        if (!t.trimmed().isEmpty())
            types.append(t.trimmed().toLower());
    return types.isEmpty() ? QString() : u'|' + types.join(u'|') + u'|';
}

FileTypeLists BuildFileTypeLists(const QString& streams, const QString& trackers, const QString& exclusive,
                                 bool cdAudio) {
    FileTypeLists lists;
    lists.streams = SearchableTypeList(streams);
    lists.trackers = SearchableTypeList(trackers);
    lists.exclusiveTrackers = SearchableTypeList(exclusive);
    QStringList all = TypesOf(lists.streams) + TypesOf(lists.trackers) + TypesOf(lists.exclusiveTrackers);
    if (cdAudio)
        all.append(QStringLiteral("cda"));
    // Entries are already lower case, so an extension listed under two kinds appears once.
    all.removeDuplicates();
    all.sort();
    lists.playable = all.isEmpty() ? QString() : u'|' + all.join(u'|') + u'|';
    return lists;
}

} // namespace tarnel
