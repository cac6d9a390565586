/*
 * Reads text files into lines and writes them back, choosing UTF-16LE, UTF-8 or ANSI from a
 * leading byte order mark or the caller's default. ReadTextFile gathers the bytes under the size
 * limit, ReadTextBytes checks the limit, DecodeTextBytes picks the encoding, and Decode turns the
 * body into one string that SplitLines breaks up. TextFileWriter streams encoded text into a
 * QSaveFile, and only commit() puts that file in place of the target. BackgroundCommit owns a
 * writer and runs its commit on a helper thread. AppendLineToTextFile reuses the mark test and
 * Encode for a single append.
 */
#include "base/text_file.h"

#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace tarnel {

namespace {

// 0x80..0x9F of Windows-1252; the five bytes Windows leaves undefined map to the C1 control of the same
// value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kUtf16LeBom[] = "\xFF\xFE";

// The unit count rounds down, so an odd trailing byte is dropped; qFromLittleEndian converts each
// pair whatever the host byte order is.
QString DecodeUtf16Le(QByteArrayView bytes) {
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.data(), units, text.data());
    return text;
}

// A zero character ends the text early, whatever follows it.
QByteArrayView CutAtZeroByte(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return bytes; // an empty view may have no data pointer, which memchr must not see
    const void* zero = std::memchr(bytes.data(), 0, static_cast<size_t>(bytes.size()));
    return zero ? bytes.first(static_cast<const char*>(zero) - bytes.data()) : bytes;
}

QString Decode(QByteArrayView body, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16Le: {
        QString text = DecodeUtf16Le(body);
        // For UTF-16 the zero is searched among 16-bit units, not bytes, since every ASCII
        // character has a zero high byte.
        const qsizetype zero = text.indexOf(QChar(u'\0'));
        if (zero >= 0)
            text.truncate(zero);
        return text;
    }
    case TextEncoding::Utf8:
        return QString::fromUtf8(CutAtZeroByte(body));
    case TextEncoding::Ansi:
        return DecodeAnsi(CutAtZeroByte(body));
    }
    return {};
}

// Example: "a\r\nb\rc\n" gives "a", "b", "c"; "a\n\n" gives "a" and "", because only text after
// the final break would add a line.
std::vector<QString> SplitLines(QStringView text) {
    std::vector<QString> lines;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.emplace_back(text.sliced(start, i - start).toString());
        // CR LF counts as one break; skipping the LF here keeps it from closing an extra empty
        // line.
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.emplace_back(text.sliced(start).toString());
    return lines;
}

QByteArray Encode(QStringView text, TextEncoding encoding) {
    // ANSI is never written as 8-bit: it and UTF-8 both produce UTF-8. For UTF-16 each unit
    // becomes two little-endian bytes, so "Ab" takes 4 bytes.
    if (encoding != TextEncoding::Utf16Le)
        return text.toUtf8();
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

bool StartsWith(QByteArrayView bytes, const char* mark) {
    return bytes.startsWith(QByteArrayView(mark));
}

} // namespace

QString DecodeWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    // Each byte becomes exactly one UTF-16 unit, so the string is sized once up front; bytes
    // outside 0x80..0x9F keep their own value, e.g. 0xE9 gives U+00E9.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? kWindows1252High[b - 0x80] : char16_t(b);
    }
    return text;
}

QString DecodeAnsi(QByteArrayView bytes) {
    // Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence).
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : DecodeWindows1252(bytes);
}

TextFileContent ReadTextBytes(QByteArrayView bytes, TextEncoding defaultEncoding) {
    // The size is checked before any decoding, so an oversized input costs nothing more.
    if (bytes.size() > kMaxTextFileSize)
        return {};
    return DecodeTextBytes(bytes, defaultEncoding);
}

TextFileContent DecodeTextBytes(QByteArrayView bytes, TextEncoding defaultEncoding) {
    TextFileContent result;
    QByteArrayView body = bytes;
    TextEncoding encoding = defaultEncoding;
    // An odd size cannot be UTF-16, whatever the first two bytes say.
    if (StartsWith(bytes, kUtf16LeBom) && bytes.size() % 2 == 0) {
        encoding = TextEncoding::Utf16Le;
        body = bytes.sliced(2);
    } else if (StartsWith(bytes, kUtf8Bom)) {
        encoding = TextEncoding::Utf8;
        body = bytes.sliced(3);
    } else if (defaultEncoding == TextEncoding::Utf16Le && bytes.size() % 2 != 0) {
        return result;
    }
    // The encoding reported is the one actually used, so a caller can write the file back the same
    // way.
    result.ok = true;
    result.encoding = encoding;
    result.lines = SplitLines(Decode(body, encoding));
    return result;
}

TextFileContent ReadTextFile(const QString& path, TextEncoding defaultEncoding) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes;
    if (file.isSequential()) {
        // A pipe has no size to check beforehand: read one byte beyond the limit to notice an oversized one.
        while (bytes.size() <= kMaxTextFileSize) {
            const QByteArray chunk =
                file.read(std::min<qint64>(1 << 20, kMaxTextFileSize + 1 - bytes.size()));
            if (chunk.isEmpty())
                break;
            bytes += chunk;
        }
    } else {
        const qint64 size = file.size();
        if (size > kMaxTextFileSize)
            return {};
        // For a regular file the size is known, so an oversized one is refused before any byte is
        // read.
        bytes = file.read(size);
    }
    // A read error after partial data gives not-ok instead of decoding a truncated file.
    if (file.error() != QFileDevice::NoError)
        return {};
    return ReadTextBytes(bytes, defaultEncoding);
}

// If the temporary file cannot be opened, fail() marks the writer failed, so every later call
// returns false. The mark goes through writeBytes, so a failed mark write also fails the writer;
// ANSI gets no mark whatever withBom says.
TextFileWriter::TextFileWriter(const QString& path, TextEncoding encoding, bool withBom)
    : file_(std::make_unique<QSaveFile>(path)), encoding_(encoding) {
    if (!file_->open(QIODevice::WriteOnly)) {
        fail();
        return;
    }
    if (withBom && encoding == TextEncoding::Utf16Le)
        writeBytes(kUtf16LeBom);
    else if (withBom && encoding == TextEncoding::Utf8)
        writeBytes(kUtf8Bom);
}

// QSaveFile throws its temporary file away when it is destroyed uncommitted.
TextFileWriter::~TextFileWriter() = default;

// Setting failed_ makes isOk() false for good, and cancelWriting has QSaveFile discard its data,
// so the target keeps its old content.
void TextFileWriter::fail() {
    failed_ = true;
    file_->cancelWriting();
}

bool TextFileWriter::writeBytes(QByteArrayView bytes) {
    if (!isOk())
        return false;
    // An empty write succeeds without touching the file.
    if (bytes.isEmpty())
        return true;
    // A short write counts as failed: QSaveFile does not always flag it itself.
    if (file_->write(bytes.data(), bytes.size()) != bytes.size() || file_->error() != QFileDevice::NoError) {
        fail();
        return false;
    }
    return true;
}

bool TextFileWriter::write(QStringView text) {
    if (!isOk())
        return false;
    // On a little-endian host the string's UTF-16 units already have the file's byte order, so
    // they are written as they lie in memory without a converted copy; otherwise Encode swaps
    // them.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        if (encoding_ == TextEncoding::Utf16Le) {
            return writeBytes(
                QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(2)));
        }
    }
    return writeBytes(Encode(text, encoding_));
}

bool TextFileWriter::writeLine(QStringView line) {
    // The CR LF is written only when the line was, since && stops at the first failure.
    return write(line) && write(u"\r\n");
}

bool TextFileWriter::writeUtf8(QByteArrayView text) {
    // A UTF-16 file needs the bytes decoded and encoded again; UTF-8 and ANSI files take them
    // unchanged.
    if (encoding_ == TextEncoding::Utf16Le)
        return write(QString::fromUtf8(text));
    return writeBytes(text);
}

bool TextFileWriter::commit() {
    if (!isOk())
        return false;
    // Buffered data can still fail to reach the disk here; that must not replace the target.
    if (!file_->flush() || file_->error() != QFileDevice::NoError) {
        fail();
        return false;
    }
    // finished_ is set before committing, so isOk() turns false and a second commit() returns
    // false whatever the first one's outcome.
    finished_ = true;
    if (!file_->commit()) {
        failed_ = true;
        return false;
    }
    return true;
}

// Reports the QSaveFile's last error, also after a failed commit.
QString TextFileWriter::errorString() const {
    return file_->errorString();
}

// The task captures a raw pointer. m_writer is declared before m_done, so it is already set when
// the task starts, and the writer stays owned here for the thread's whole run.
BackgroundCommit::BackgroundCommit(std::unique_ptr<TextFileWriter> writer)
    : m_writer(std::move(writer)),
      m_done(std::async(std::launch::async, [file = m_writer.get()] { return file->commit(); })) {}

// Waiting here keeps the helper thread from using the writer while the members are being
// destroyed.
BackgroundCommit::~BackgroundCommit() {
    if (m_done.valid())
        m_done.wait();
}

bool BackgroundCommit::wait() {
    // get() can be called only once, after which the future is invalid; later calls return the
    // stored m_replaced.
    if (m_done.valid())
        m_replaced = m_done.get();
    return m_replaced;
}

bool AppendLineToTextFile(const QString& path, QStringView line) {
    TextEncoding encoding = TextEncoding::Utf16Le;
    QFile file(path);
    // A missing file keeps UTF-16LE.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const qint64 size = file.size();
        const QByteArray head = file.read(3);
        file.close();
        // An empty file also stays UTF-16LE, so it gets the mark like a new one; a file with a
        // UTF-8 mark falls to the else branch.
        if (size > 0) {
            // Only the first two of the three bytes read matter here; as in DecodeTextBytes, an
            // odd size rules out UTF-16.
            if (StartsWith(head, kUtf16LeBom) && size % 2 == 0)
                encoding = TextEncoding::Utf16Le;
            else
                encoding = TextEncoding::Utf8; // also ANSI, which is written as UTF-8
        }
    }
    // Unbuffered makes write() reach the file at once, so its return value tells how much was
    // appended, and resize can cut the file back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // This size, read after opening for append, decides whether the mark is needed and where a
    // failed append is cut back to.
    const qint64 oldSize = file.size();
    QByteArray bytes;
    if (oldSize == 0 && encoding == TextEncoding::Utf16Le)
        bytes = kUtf16LeBom;
    bytes += Encode(line, encoding);
    if (file.write(bytes) != bytes.size()) {
        file.resize(oldSize);
        return false;
    }
    return true;
}

} // namespace tarnel
