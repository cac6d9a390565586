/*
 * Reads a comma-separated list of short option codes and writes each one it knows into the
 * settings. For the repeat mode, the end-of-song mode and the volume it also calls the matching
 * optional callback. Codes are lower-cased, so "RND" works, but they are not trimmed: in "rnd,
 * fd1" the second code is " fd1" and is skipped. Codes run in order, so "sng,all" ends in
 * repeat-all.
 */
#include "app/option_codes.h"

#include <QStringList>

namespace tarnel {

namespace {

// The usual leading-number parse: optional blanks and sign, then digits; anything after them is ignored.
int LeadingNumber(QStringView text) {
    // Worked example: "  -12abc" gives -12. Empty or digit-free text gives 0, the same as a real
    // "0".
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    while (i < text.size() && text[i].isDigit() && value < 1'000'000'000)
        value = value * 10 + text[i++].digitValue();
    return static_cast<int>(negative ? -value : value);
}

// The effects struct defaults to empty callbacks, and calling an empty std::function throws, so
// each callback is tested first.
void Notify(const std::function<void()>& f) {
    if (f)
        f();
}

} // namespace

int VolumeFromPercent(int percent) {
    // Worked examples: 50 % gives 12750, so 127 with rest 50; 127 is odd, so the result is 128. 30
    // % gives 7650, so 76 with rest 50; 76 is even and stays. 75 % gives 19125, so 191 with rest
    // 25, which stays 191.
    const int scaled = percent * 255; // = 100 × volume
    int volume = scaled / 100;
    const int rest = scaled % 100;
    if (rest > 50 || (rest == 50 && volume % 2 != 0))
        ++volume;
    return volume;
}

void ApplyOptionCodes(const QString& codes, Settings& s, bool kiosk, const OptionCodeEffects& effects) {
    const QStringList list = codes.toLower().split(u',', Qt::SkipEmptyParts);
    for (const QString& code : list) {
        // The mode is stored before the callback runs, so the callback sees the new value. A
        // repeated code fires its callback again.
        auto setRepeat = [&](int mode) {
            s.RepeatMode = mode;
            Notify(effects.repeatModeChanged);
        };
        auto setEndMode = [&](int mode) {
            s.EndSongMode = mode;
            Notify(effects.endSongModeChanged);
        };
        if (code == u"sng")
            setRepeat(0);
        else if (code == u"all")
            setRepeat(1);
        else if (code == u"rnd")
            setRepeat(2);
        else if (code == u"ap0" || code == u"ap1") {
            // In kiosk mode "ap0" and "ap1" are accepted but have no effect.
            if (!kiosk)
                s.AutoPlay = code == u"ap1";
        } else if (code == u"fd0" || code == u"fd1")
            s.Fading = code == u"fd1";
        else if (code == u"nop")
            setEndMode(0);
        else if (code == u"crf")
            setEndMode(1);
        else if (code == u"mdm")
            setEndMode(2);
        else if (code == u"stp")
            setEndMode(3);
        else if (code == u"pds")
            s.PlaylistDoubleClick = 0;
        else if (code == u"pde")
            s.PlaylistDoubleClick = 1;
        else if (code == u"pdn")
            s.PlaylistDoubleClick = 2;
        else if (code == u"rp0" || code == u"rp1")
            s.RemovePlayedSongs = code == u"rp1";
        else if (code == u"rs0" || code == u"rs1")
            s.RemoveSkippedSongs = code == u"rs1";
        else if (code == u"rm0" || code == u"rm1")
            s.RemoveMissingSongs = code == u"rm1";
        else if (code.startsWith(u"vol")) {
            const int percent = LeadingNumber(QStringView(code).mid(3));
            // An out-of-range value such as "vol150" changes nothing and sends no notification.
            if (percent >= 0 && percent <= 100) {
                s.Volume = VolumeFromPercent(percent);
                Notify(effects.volumeChanged);
            }
        } else if (code.startsWith(u"drl")) {
            const QStringView rest = QStringView(code).mid(3);
            const int n = LeadingNumber(rest);
            // "drl40%" sets alignment 2 with a left width of 40; only 20..80 is accepted. "drl0"
            // sets alignment 0. "drl3" sets alignment 1 with a top height of 3; only 1..8 is
            // accepted. A bare "drl" or "drlx" parses to 0 but has no leading digit, so nothing
            // changes.
            if (rest.endsWith(u'%')) {
                if (n >= 20 && n <= 80) {
                    s.DirectoryListAlignment = 2;
                    s.DirectoryListLeftWidth = n;
                }
            } else if (n == 0 && !rest.isEmpty() && rest[0].isDigit()) {
                s.DirectoryListAlignment = 0;
            } else if (n >= 1 && n <= 8) {
                s.DirectoryListAlignment = 1;
                s.DirectoryListTopHeight = n;
            }
        }
    }
}

} // namespace tarnel
