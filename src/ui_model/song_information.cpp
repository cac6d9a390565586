/*
 * Builds the song information shown for a loaded song: the tag line, the format description with
 * its placeholders filled, the format picture and a quality colour. Non-sampled formats return
 * early with only a picture and a description. Sampled files and streams also get the tag line
 * and, when the engine's format fields hold, the bitrate, frequency and channel details.
 */
#include "ui_model/song_information.h"

#include "ui_model/spectrum_bands.h"

namespace tarnel {

namespace {

QString OrUnknown(const StringTable& strings, const QString& text) {
    // An empty tag field shows the string table's unknown text instead of a blank.
    return text.isEmpty() ? strings.text(1186) : text;
}

QString Channels(const StringTable& strings, int channels) {
    if (channels == 1)
        return strings.text(1990);
    if (channels == 2)
        return strings.text(1991);
    // Any other channel count fills the generic text's "$" placeholder, so 6 channels put "6"
    // there.
    return Fill(strings.text(1992), {{u"$", QString::number(channels)}});
}

} // namespace

SongInformation DescribeSong(const StringTable& strings, SongFormat format, const QString& extension,
                             const SongFacts& f, bool webLinks) {
    SongInformation info;
    // The extension with its first letter in upper case.
    const QString type = extension.isEmpty() ? extension : extension.left(1).toUpper() + extension.mid(1);
    switch (format) {
    case SongFormat::None:
        info.description = strings.text(1900);
        return info;
    case SongFormat::Midi:
        info.picture = 5;
        info.description = Fill(strings.text(1903), {{u"$T", type}});
        return info;
    case SongFormat::Tracker:
        info.picture = 3;
        info.description = Fill(strings.text(1902), {{u"$T", type}});
        return info;
    case SongFormat::ExclusiveTracker:
        info.picture = 2;
        info.description = Fill(strings.text(1903), {{u"$T", type}});
        return info;
    case SongFormat::CdAudio:
        info.picture = 4;
        info.description = Fill(strings.text(1904), {{u"$T", type}});
        return info;
    case SongFormat::Sampled:
    case SongFormat::Stream:
        break;
    }
    // Untagged songs keep an empty info line. Year and track show only when positive, so a year of
    // 0 leaves $Y empty.
    if (f.tagged)
        info.infoLine =
            Fill(strings.text(1185), {{u"$A", OrUnknown(strings, f.artist)},
                                      {u"$T", OrUnknown(strings, f.title)},
                                      {u"$L", OrUnknown(strings, f.album)},
                                      {u"$Y", f.year > 0 ? QString::number(f.year) : QString()},
                                      {u"$N", f.track > 0 ? QString::number(f.track) : QString()}});
    if (format == SongFormat::Stream) {
        // The station and its address stand where a file names its type.
        const int text = f.valid ? (webLinks ? 1931 : 1934) : (webLinks ? 1930 : 1933);
        const QString station = f.station.isEmpty() ? strings.text(1936) : f.station;
        const QString address = f.stationAddress.isEmpty() ? strings.text(1937) : f.stationAddress;
        // Integer division truncates, so 44100 Hz shows as 44 and 128000 bit/s as 128.
        info.description = Fill(strings.text(text), {{u"$T", station},
                                                     {u"$U", address},
                                                     {u"$B", QString::number(f.bitrate / 1000)},
                                                     {u"$F", QString::number(f.frequency / 1000)},
                                                     {u"$C", Channels(strings, f.channels)}});
        // A stream without valid format fields gets picture 5 and keeps colour 0, the text colour.
        info.picture = f.valid ? 6 : 5;
        if (f.valid)
            info.colour = QualityColour(f.frequency, f.bitrate, f.channels, f.bonus, f.factor);
        return info;
    }
    // Only sampled files reach this point. The colour is computed only from valid fields;
    // otherwise only the type is named and picture 5 is shown.
    if (f.valid) {
        info.description = Fill(strings.text(1921), {{u"$T", type},
                                                     {u"$B", QString::number(f.bitrate / 1000)},
                                                     {u"$F", QString::number(f.frequency / 1000)},
                                                     {u"$C", Channels(strings, f.channels)}});
        info.picture = 1;
        info.colour = QualityColour(f.frequency, f.bitrate, f.channels, f.bonus, f.factor);
    } else {
        info.description = Fill(strings.text(1920), {{u"$T", type}});
        info.picture = 5;
    }
    return info;
}

} // namespace tarnel
