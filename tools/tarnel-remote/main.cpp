/*
 * Turns one command line into a single request to the running player over its socket in the user's
 * runtime folder, prints the reply and exits with a status from 0 to 2. open, enqueue and url send
 * a hand-over carrying the text as UTF-16. cmd sends a numbered command. text asks for the window
 * text, which comes back in the reply payload. song and history first create a QueryBlock, send
 * its number as arg2 of a Command, and after the reply read what the player wrote into that block.
 * The block lives until main returns, and its destructor then removes the name.
 */
#include "app/remote/remote_client.h"
#include "app/remote/trm1.h"
#include "build_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Command-line client of the player's remote-control socket.

namespace {

using namespace tarnel::remote;

// A missing reply also exits with kExitNoPlayer, the same status as an absent player.
constexpr int kExitReplied = 0;
constexpr int kExitRefused = 1;
constexpr int kExitNoPlayer = 2;
constexpr int kTimeoutMs = 5000;
constexpr off_t kSongBlockSize = 131072;     // the longest text the player sends, with its fields
constexpr off_t kHistoryBlockSize = 8 << 20; // 1024 songs with long paths, four bytes a character

const char* const kHelpEnglish =
    "Usage: tarnel-remote COMMAND [ARGUMENTS]\n"
    "Controls the Tarnel music player that runs for this user.\n"
    "\n"
    "  open PATH             replace the playlist with a playlist file or folder\n"
    "  enqueue PATH          append a playlist file or folder\n"
    "  url URL               play an internet radio address\n"
    "  cmd CODE [LPARAM]     send a numbered remote command and print its reply\n"
    "  song [800|801|804|805]\n"
    "                        print the current song (800 full path, 801 file name) or the song\n"
    "                        fading out (804 title, 805 second text) with its kind, position and length\n"
    "  history 810..817      print the previously played songs\n"
    "  text [SIZE]           print the window text (SIZE below 2 shows a test message in the player)\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 the player replied, 1 refused or bad request, 2 no player runs.\n";

const char* const kHelpGerman =
    "Aufruf: tarnel-remote BEFEHL [ARGUMENTE]\n"
    "Steuert den Tarnel-Musikplayer, der für diesen Benutzer läuft.\n"
    "\n"
    "  open PFAD             Wiedergabeliste durch eine Listendatei oder einen Ordner ersetzen\n"
    "  enqueue PFAD          Listendatei oder Ordner anhängen\n"
    "  url URL               eine Internetradio-Adresse abspielen\n"
    "  cmd CODE [LPARAM]     einen nummerierten Fernsteuerbefehl senden und die Antwort ausgeben\n"
    "  song [800|801|804|805]\n"
    "                        den aktuellen Titel (800 voller Pfad, 801 Dateiname) oder den\n"
    "                        ausblendenden Titel (804 Titel, 805 zweiter Text) mit Art, Position und Länge\n"
    "                        ausgeben\n"
    "  history 810..817      die zuvor gespielten Titel ausgeben\n"
    "  text [GRÖSSE]         den Fenstertext ausgeben (GRÖSSE unter 2 zeigt eine Testnachricht im Player)\n"
    "  --help, --version\n"
    "\n"
    "Rückgabewert: 0 der Player hat geantwortet, 1 abgelehnt oder fehlerhafte Anfrage, 2 kein Player "
    "läuft.\n";

// Only the first preferred UI language counts, so "en" followed by "de" gives English. An empty
// list also gives English.
bool German() {
    const QStringList languages = QLocale::system().uiLanguages();
    return !languages.isEmpty() && languages.front().startsWith(QLatin1String("de"));
}

// Returns the given status so callers can write "return Usage(...)". --help prints to stdout with
// status 0, and a bad command prints to stderr with status 1.
int Usage(FILE* out, int status) {
    std::fputs(German() ? kHelpGerman : kHelpEnglish, out);
    return status;
}

// Base 0 accepts hex and leading-zero octal as well as decimal, so "0x320" yields 800. value is
// written even when the function returns false.
bool ParseNumber(const QString& text, qint64 low, qint64 high, qint64& value) {
    bool ok = false;
    value = text.toLongLong(&ok, 0);
    return ok && value >= low && value <= high;
}

// The client's shared-memory block, removed when done.
class QueryBlock {
public:
    // Tries the names /tarnel_<pid>, /tarnel_<pid+1> and onward, up to 100 numbers. O_EXCL makes
    // it skip any name that already exists instead of sharing it. Any other open error leaves the
    // block invalid and unnamed. If ftruncate fails, the name is still kept, so the destructor
    // still unlinks it, but valid() becomes false.
    explicit QueryBlock(off_t size) : m_size(size) {
        for (std::uint32_t n = std::uint32_t(::getpid()), tries = 0; tries < 100; ++n, ++tries) {
            const std::string name = "/tarnel_" + std::to_string(n);
            const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST)
                continue; // taken, perhaps by someone else: the next number
            if (fd < 0)
                return;
            m_fd.reset(fd);
            m_name = name;
            m_number = n;
            if (::ftruncate(fd, size) != 0)
                m_fd.reset();
            return;
        }
    }
    ~QueryBlock() {
        if (!m_name.empty())
            ::shm_unlink(m_name.c_str());
    }
    // A copy would unlink the same name a second time.
    QueryBlock(const QueryBlock&) = delete;
    QueryBlock& operator=(const QueryBlock&) = delete;

    bool valid() const { return m_fd.valid(); }
    std::uint32_t number() const { return m_number; }
    // The first `bytes` bytes; empty when the block cannot hold them.
    std::vector<unsigned char> read(std::size_t bytes) const {
        std::vector<unsigned char> data(bytes);
        // Asks for no more than the size set by ftruncate, and treats a short pread as a failure.
        if (off_t(bytes) > m_size || ::pread(m_fd.get(), data.data(), bytes, 0) != ssize_t(bytes))
            return {};
        return data;
    }

private:
    tarnel::UniqueFd m_fd;
    std::string m_name;
    std::uint32_t m_number = 0;
    off_t m_size = 0;
};

void Print(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// units counts 16-bit characters, so bytes must hold at least 2 * units. The characters are read
// in host byte order.
QString Utf16(const std::vector<unsigned char>& bytes, std::size_t units) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), qsizetype(units));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // --version and --help take effect wherever they appear, ahead of any verb.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return Usage(stderr, kExitRefused);
    if (args.contains(QStringLiteral("--version"))) {
        std::printf("tarnel-remote %s\n", tarnel::build_info::kVersion);
        return kExitReplied;
    }
    if (args.contains(QStringLiteral("--help")))
        return Usage(stdout, kExitReplied);

    const QString verb = args.front();
    RequestHeader request;
    QByteArray payload;
    qint64 code = 0;
    qint64 value = 0;
    std::unique_ptr<QueryBlock> block;
    if ((verb == u"open" || verb == u"enqueue" || verb == u"url") && args.size() == 2) {
        QString text = args.at(1);
        // Only a relative path that exists is made absolute, so a name that doesn't exist is
        // passed through unchanged.
        if (verb != u"url" && QFileInfo(text).isRelative() && QFileInfo::exists(text))
            text = QFileInfo(text).absoluteFilePath(); // the player has another working folder
        request.op = std::uint16_t(Op::HandOver);
        // The player tells the three verbs apart by arg: 1 for open, 2 for enqueue, 3 for url.
        request.arg = verb == u"open" ? 1 : verb == u"enqueue" ? 2 : 3;
        // Two bytes for each UTF-16 unit, with no terminator.
        payload = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    } else if (verb == u"cmd" && (args.size() == 2 || args.size() == 3) &&
               ParseNumber(args.at(1), INT32_MIN, INT32_MAX, code) &&
               (args.size() == 2 || ParseNumber(args.at(2), INT32_MIN, UINT32_MAX, value))) {
        request.op = std::uint16_t(Op::Command);
        // The code keeps its 32-bit pattern. LPARAM accepts both signed and unsigned forms, so
        // "-1" and "4294967295" both give arg2 0xFFFFFFFF, and a missing LPARAM leaves 0.
        request.arg = std::uint32_t(std::int32_t(code));
        request.arg2 = std::uint32_t(value);
    } else if (verb == u"song" && args.size() <= 2 &&
               (args.size() == 1 ||
                (ParseNumber(args.at(1), 800, 805, code) && code != 802 && code != 803))) {
        // song with no argument means 800. The codes 802 and 803 are rejected by the parse above.
        code = args.size() == 1 ? 800 : code;
        block = std::make_unique<QueryBlock>(kSongBlockSize);
    } else if (verb == u"history" && args.size() == 2 && ParseNumber(args.at(1), 810, 817, code)) {
        block = std::make_unique<QueryBlock>(kHistoryBlockSize);
    } else if (verb == u"text" && args.size() <= 2 &&
               (args.size() == 1 || ParseNumber(args.at(1), 0, UINT32_MAX, value))) {
        request.op = std::uint16_t(Op::GetText);
        // Uses a size of 1024 when none is given.
        request.arg = args.size() == 1 ? 1024 : std::uint32_t(value);
    } else {
        return Usage(stderr, kExitRefused);
    }
    if (block) {
        if (!block->valid()) {
            std::fputs("tarnel-remote: cannot create the shared-memory block\n", stderr);
            return kExitRefused;
        }
        request.op = std::uint16_t(Op::Command);
        request.arg = std::uint32_t(code);
        // The block number tells the player which /tarnel_<n> to write into.
        request.arg2 = block->number();
    }

    const QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    RemoteClient client;
    // An empty runtime location counts as no player running.
    if (directory.isEmpty() ||
        client.connectTo(SocketPathIn(QDir(directory).path().toStdString())) != ConnectResult::Connected) {
        std::fputs(German() ? "tarnel-remote: kein Tarnel läuft\n" : "tarnel-remote: no Tarnel is running\n",
                   stderr);
        return kExitNoPlayer;
    }
    Reply reply;
    const std::vector<unsigned char> bytes(payload.begin(), payload.end());
    if (client.call(request, bytes, reply, kTimeoutMs) != CallResult::Replied) {
        std::fputs("tarnel-remote: no reply\n", stderr);
        return kExitNoPlayer;
    }
    // A nonzero status ends with exit 1, whatever was requested.
    if (reply.header.status != 0) {
        std::fputs("tarnel-remote: bad request\n", stderr);
        return kExitRefused;
    }
    const std::uint32_t result = reply.header.result;
    switch (static_cast<Op>(request.op)) {
    case Op::HandOver:
        std::printf("%u\n", result);
        // A hand-over succeeds only when the result is 1. Any other value is printed and exits
        // with 1.
        return result == 1 ? kExitReplied : kExitRefused;
    case Op::GetText:
        // Halving the size drops any odd trailing byte.
        Print(Utf16(reply.payload, reply.payload.size() / 2));
        return kExitReplied;
    default:
        break;
    }
    if (!block) {
        std::printf("%d\n", std::int32_t(result));
        return kExitReplied;
    }
    // For the block queries, a result of 0 means the player wrote nothing into the block.
    if (result == 0) {
        std::fputs("tarnel-remote: nothing written\n", stderr);
        return kExitRefused;
    }
    // For history, result is the text length in UTF-16 units. The read takes one unit more than is
    // printed, so a result of 5 reads 12 bytes and prints 5 characters, with CRLF turned into
    // newlines.
    if (code >= 810) {
        const std::size_t l = result;
        const std::vector<unsigned char> data = block->read(2 * (l + 1));
        if (data.empty())
            return kExitRefused;
        Print(Utf16(data, l).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        return kExitReplied;
    }
    // For song, the low 16 bits give the text length l, and the text starts at byte 0. The kind
    // byte sits at 2l+2 and the two 32-bit values at 2l+4 and 2l+8, for 2l+12 bytes in all. With l
    // = 10, the read takes 32 bytes, kind is byte 22, position is bytes 24 to 27 and length is
    // bytes 28 to 31.
    const std::size_t l = result & 0xFFFF;
    const std::vector<unsigned char> data = block->read(2 * l + 12);
    if (data.empty())
        return kExitRefused;
    Print(QLatin1String("text=") + Utf16(data, l));
    // The remaining fields are packed into result: bits 16 to 23 hold state, bit 24 playing, bit
    // 25 paused, bits 26 and 27 repeat, and the top four bits volume scaled by 32. A top nibble of
    // 4 prints volume=128.
    std::printf("kind=%u\nposition=%u\nlength=%u\nstate=%u\nplaying=%u\npaused=%u\nrepeat=%u\nvolume=%u\n",
                unsigned(data[2 * l + 2]), GetU32(data.data() + 2 * l + 4), GetU32(data.data() + 2 * l + 8),
                (result >> 16) & 0xFF, (result >> 24) & 1, (result >> 25) & 1, (result >> 26) & 3,
                (result >> 28) * 32);
    return kExitReplied;
}
