#include "app/usage_text.h"

#include "build_info.h"

namespace tarnel {

QString VersionText() {
    return QStringLiteral("tarnel ") + QString::fromUtf8(build_info::kVersion);
}

QString UsageText(Language language) {
    if (language == Language::German) {
        return QStringLiteral(
            "Aufruf: tarnel [SCHALTER...] [WIEDERGABELISTE | ORDNER | DATEI]\n"
            "\n"
            "Tarnel spielt Musikdateien, Tracker- und MIDI-Module, Audio-CDs und Internetradio.\n"
            "Ohne Argumente liest Tarnel die Befehlsdatei tarnel.cmd neben dem Programm (ein Argument je "
            "Zeile).\n"
            "\n"
            "  --play                 Wiedergabe nach dem Start beginnen\n"
            "  --base=PFAD            Einstellungen, Protokolle und Standardliste unter PFAD.* ablegen\n"
            "  --portable             Einstellungen je Rechner neben dem Programm ablegen\n"
            "  --multiinst            keine Übergabe an ein bereits laufendes Tarnel\n"
            "  --enqueue              an die laufende Wiedergabeliste anhängen statt sie zu ersetzen\n"
            "  --set:CODES            Optionen setzen, z. B. --set:rnd,vol50\n"
            "  --kiosk[:CODES]        Kioskmodus (gesperrte Bedienung), --secure: sicherer Modus\n"
            "  --keeplogs             ein Wiedergabeprotokoll je Tag\n"
            "  --noloadlist           beim Start keine Wiedergabeliste laden\n"
            "  --nosavesettings       Einstellungen nie speichern\n"
            "  --verbose              jede Diagnosezeile auf der Standardfehlerausgabe zeigen (auch mit\n"
            "                         TARNEL_VERBOSE=1); sonst nur Fehler und Warnungen\n"
            "  --                     Ende der Schalter; alles Weitere sind Argumente\n"
            "  --help                 diese Hilfe zeigen\n"
            "  --version              die Version zeigen\n"
            "\n"
            "Schalter sind unabhängig von Groß- und Kleinschreibung. Alle Schalter beschreibt README.md.\n");
    }
    return QStringLiteral(
        "Usage: tarnel [SWITCH...] [PLAYLIST | FOLDER | FILE]\n"
        "\n"
        "Tarnel plays music files, tracker and MIDI modules, audio CDs and internet radio.\n"
        "Without arguments Tarnel reads the command file tarnel.cmd beside the program (one argument per "
        "line).\n"
        "\n"
        "  --play                 start playback after start-up\n"
        "  --base=PATH            keep settings, logs and the default playlist as PATH.*\n"
        "  --portable             keep settings per computer beside the program\n"
        "  --multiinst            do not hand over to a running Tarnel\n"
        "  --enqueue              append to the running playlist instead of replacing it\n"
        "  --set:CODES            set options, e.g. --set:rnd,vol50\n"
        "  --kiosk[:CODES]        kiosk mode (locked-down controls); --secure: secure mode\n"
        "  --keeplogs             one play log per day\n"
        "  --noloadlist           load no playlist at start-up\n"
        "  --nosavesettings       never write the settings file\n"
        "  --verbose              print every diagnostic line on standard error (also with\n"
        "                         TARNEL_VERBOSE=1); otherwise only errors and warnings\n"
        "  --                     end of switches; everything after it is an argument\n"
        "  --help                 show this help\n"
        "  --version              show the version\n"
        "\n"
        "Switches are case-insensitive. README.md lists every switch.\n");
}

} // namespace tarnel
