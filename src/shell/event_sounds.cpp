/*
 * Reads, silences and puts back the desktop's event-sound switch in up to two stores: the
 * GSettings key through GIO and Xfconf's xsettings property over the session D-Bus.
 * CollectEventSounds captures each present store as a record of backend, key and "true" or
 * "false"; Silenced sets every value to "false", and WriteEventSounds applies a scheme record by
 * record. The backup file holds a scheme as UTF-16LE lines under one section, so a later run can
 * restore what a crashed run left silenced.
 */
#include "shell/event_sounds.h"

#include "base/text_file.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
// Qt's `signals` keyword is a field name in GIO's headers.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <memory>

namespace tarnel {

namespace {

constexpr const char* kSchema = "org.gnome.desktop.sound";
constexpr const char* kKey = "event-sounds";
// Backend and key strings are what WriteEventSounds and the backup lines match on; a record with
// any other pair makes WriteEventSounds fail.
const QString kGSettings = QStringLiteral("gsettings");
const QString kXfconf = QStringLiteral("xfconf");
const QString kGSettingsKey = QStringLiteral("org.gnome.desktop.sound event-sounds");
const QString kXfconfKey = QStringLiteral("xsettings /Net/EnableEventSounds");
const QString kSection = QStringLiteral("[TarnelBackup]");
constexpr int kCallTimeoutMs = 2000;

struct GObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* s) const { g_settings_schema_unref(s); }
};

// The settings object of the sound schema; null when the schema or its key is not installed (creating
// settings for a missing schema would end the process).
std::unique_ptr<GSettings, GObjectUnref> SoundSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr)
        return nullptr;
    std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
        g_settings_schema_source_lookup(source, kSchema, TRUE));
    if (!schema || !g_settings_schema_has_key(schema.get(), kKey))
        return nullptr;
    // The schema is released on return; the GSettings object keeps its own reference to it.
    return std::unique_ptr<GSettings, GObjectUnref>(g_settings_new_full(schema.get(), nullptr, nullptr));
}

QDBusMessage XfconfCall(const char* method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.xfce.Xfconf"),
                                          QStringLiteral("/org/xfce/Xfconf"),
                                          QStringLiteral("org.xfce.Xfconf"), QLatin1String(method));
}

// Asks the bus daemon about the name instead of calling Xfconf, so a session without Xfconf, a
// missing session bus or a failed call all count as absent.
bool XfconfPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QStringLiteral("org.xfce.Xfconf");
    const QDBusMessage reply = bus.call(ask, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().toBool();
}

std::optional<bool> XfconfValue() {
    QDBusMessage call = XfconfCall("GetProperty");
    call << QStringLiteral("xsettings") << QStringLiteral("/Net/EnableEventSounds");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // The property arrives wrapped in a D-Bus variant, which is unwrapped before toBool.
    return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

bool SetXfconfValue(bool on) {
    QDBusMessage call = XfconfCall("SetProperty");
    call << QStringLiteral("xsettings") << QStringLiteral("/Net/EnableEventSounds")
         << QVariant::fromValue(QDBusVariant(on));
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs).type() ==
           QDBusMessage::ReplyMessage;
}

} // namespace

// A present Xfconf whose value cannot be read fails the whole collection, so a scheme never leaves
// out a store that is running; with neither store there is nothing to back up and nullopt is
// returned.
std::optional<EventSoundScheme> CollectEventSounds() {
    EventSoundScheme scheme;
    if (const auto settings = SoundSettings()) {
        const bool on = g_settings_get_boolean(settings.get(), kKey);
        scheme.push_back({kGSettings, kGSettingsKey, on ? QStringLiteral("true") : QStringLiteral("false")});
    }
    if (XfconfPresent()) {
        const std::optional<bool> on = XfconfValue();
        if (!on)
            return std::nullopt;
        scheme.push_back({kXfconf, kXfconfKey, *on ? QStringLiteral("true") : QStringLiteral("false")});
    }
    if (scheme.empty())
        return std::nullopt;
    return scheme;
}

// Stops at the first failing record, leaving earlier records written; an unknown backend and key
// pair counts as a failure. g_settings_sync flushes the write before the function returns.
bool WriteEventSounds(const EventSoundScheme& scheme) {
    for (const EventSoundRecord& r : scheme) {
        const bool on = r.value == QLatin1String("true");
        if (r.backend == kGSettings && r.key == kGSettingsKey) {
            const auto settings = SoundSettings();
            if (!settings || !g_settings_set_boolean(settings.get(), kKey, on))
                return false;
            g_settings_sync();
        } else if (r.backend == kXfconf && r.key == kXfconfKey) {
            if (!SetXfconfValue(on))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

EventSoundScheme Silenced(const EventSoundScheme& scheme) {
    EventSoundScheme off = scheme;
    for (EventSoundRecord& r : off)
        r.value = QStringLiteral("false");
    return off;
}

// A section line, a Name line, then one "backend key=value" line per record, e.g. "gsettings
// org.gnome.desktop.sound event-sounds=true"; the result is what commit reports.
bool WriteEventSoundBackup(const QString& path, const EventSoundScheme& scheme, const QString& displayName) {
    TextFileWriter writer(path, TextEncoding::Utf16Le, true);
    writer.writeLine(kSection);
    writer.writeLine(QStringLiteral("Name=") + displayName);
    for (const EventSoundRecord& r : scheme)
        writer.writeLine(r.backend + u' ' + r.key + u'=' + r.value);
    return writer.commit();
}

// Backend is the text before the first blank, key lies between it and the last '=', value follows
// that '=' trimmed; "xfconf xsettings /Net/EnableEventSounds=false" gives xfconf, "xsettings
// /Net/EnableEventSounds", false. The Name line is skipped because any blank in it comes after its
// '='.
std::optional<EventSoundScheme> ReadEventSoundBackup(const QString& path) {
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const TextFileContent content = ReadTextFile(path, TextEncoding::Utf16Le);
    if (!content.ok)
        return std::nullopt;
    EventSoundScheme scheme;
    bool inSection = false;
    for (const QString& line : content.lines) {
        if (line.startsWith(u'[')) {
            inSection = line.trimmed() == kSection;
            continue;
        }
        const qsizetype eq = line.lastIndexOf(u'=');
        const qsizetype blank = line.indexOf(u' ');
        if (!inSection || eq < 0 || blank < 0 || blank > eq)
            continue;
        scheme.push_back({line.left(blank), line.mid(blank + 1, eq - blank - 1), line.mid(eq + 1).trimmed()});
    }
    // A missing file, an unreadable one or one without records all give nullopt.
    if (scheme.empty())
        return std::nullopt;
    return scheme;
}

} // namespace tarnel
