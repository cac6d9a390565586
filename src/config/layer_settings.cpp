/*
 * Builds default settings from what the sound-system layer reports, and brings the user's settings
 * into line with it. The used file types are cut down to the types the layer plays, and some
 * switches are forced. EngineSettingsFacts fills the facts from the engine's own type list, and
 * DefaultSettings and NormaliseUsedFileTypes then read them.
 */
#include "config/layer_settings.h"

namespace tarnel {

namespace {

QStringList SplitTypes(const QString& list) {
    QString text = list;
    text.replace(u',', u'|').replace(u';', u'|');
    // ",", ";" and "|" all separate; empty pieces are dropped and everything is lower-cased.
    return text.toLower().split(u'|', Qt::SkipEmptyParts);
}

QString JoinTypes(const QStringList& types) {
    if (types.isEmpty())
        return {};
    // Bars go at both ends, e.g. "|mp3|ogg|", so every type is enclosed in bars; an empty list
    // gives an empty text.
    return u'|' + types.join(u'|') + u'|';
}

} // namespace

const QStringList& EngineFileTypes() {
    static const QStringList types{
        QStringLiteral("mp3"),  QStringLiteral("ogg"), QStringLiteral("oga"),  QStringLiteral("opus"),
        QStringLiteral("flac"), QStringLiteral("wav"), QStringLiteral("aiff"), QStringLiteral("m4a"),
        QStringLiteral("mp4"),  QStringLiteral("aac"), QStringLiteral("wma"),  QStringLiteral("ape"),
        QStringLiteral("wv"),   QStringLiteral("mpc"),
    };
    return types;
}

LayerSettingsFacts EngineSettingsFacts() {
    LayerSettingsFacts facts;
    facts.defaultFileTypes = EngineFileTypes().join(u',');
    facts.playableTypes = EngineFileTypes();
    return facts;
}

Settings DefaultSettings(const LayerSettingsFacts& layer) {
    Settings s;
    s.UsedFileTypes = layer.defaultFileTypes;
    s.Keys = DefaultKeyBindings();
    return s;
}

QString NormaliseUsedFileTypes(const QString& usedFileTypes, const LayerSettingsFacts& layer) {
    QString text = usedFileTypes;
    QStringList kept;
    // The user's list is split at "," and "|" only, and a duplicate keeps its first place; e.g.
    // "MP3,Ogg,xyz,mp3" gives mp3, then ogg.
    for (const QString& type : text.replace(u',', u'|').toLower().split(u'|', Qt::SkipEmptyParts))
        if (layer.playableTypes.contains(type) && !kept.contains(type))
            kept.append(type);
    if (kept.isEmpty())
        kept = SplitTypes(layer.defaultFileTypes);
    return JoinTypes(kept);
}

void ApplyLayerForcedSettings(Settings& s, const LayerSettingsFacts& layer) {
    // cddaQuery 0 also clears jitter correction, but the jitter query runs after it and can set it
    // again, so the order of these steps decides the result.
    if (layer.cddaQuery == 0)
        s.CDDA = s.CDDAJitterCorrection = false;
    else if (layer.cddaQuery == 1)
        s.CDDA = true;
    if (layer.cddaJitterQuery == 0 || layer.cddaJitterQuery == 1)
        s.CDDAJitterCorrection = layer.cddaJitterQuery == 1;
    if (layer.accurateStreamsQuery == 0 || layer.accurateStreamsQuery == 1)
        s.CheckAccurateStreams = layer.accurateStreamsQuery == 1;
    // Here the meaning is inverted: query value 0 turns blocking on and 1 turns it off.
    if (layer.blockWhileLoadingQuery == 0 || layer.blockWhileLoadingQuery == 1)
        s.BlockIDEWhileLoading = layer.blockWhileLoadingQuery == 0;
}

} // namespace tarnel
