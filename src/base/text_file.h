#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <future>
#include <memory>
#include <vector>

class QSaveFile;

namespace tarnel {

// ANSI is the 8-bit encoding of files without a byte order mark: read as UTF-8 when the bytes are valid
// UTF-8, otherwise as Windows-1252 (files made by Windows programs); written as UTF-8 without a mark.
enum class TextEncoding { Utf16Le, Utf8, Ansi };

// Files of 64 MiB or more are refused without being read.
inline constexpr qint64 kMaxTextFileSize = 67108863;

struct TextFileContent {
    bool ok = false;
    // The encoding found by the byte order mark, or the caller's default.
    TextEncoding encoding = TextEncoding::Ansi;
    // Split at CR LF, lone CR and lone LF; a trailing line break adds no empty line.
    std::vector<QString> lines;
};

TextFileContent ReadTextFile(const QString& path, TextEncoding defaultEncoding = TextEncoding::Ansi);
// The same rules applied to the bytes of a whole file.
TextFileContent ReadTextBytes(QByteArrayView bytes, TextEncoding defaultEncoding = TextEncoding::Ansi);
// The same without the size limit, for a reader that set its own (playlists).
TextFileContent DecodeTextBytes(QByteArrayView bytes, TextEncoding defaultEncoding);

// UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise.
QString DecodeAnsi(QByteArrayView bytes);
QString DecodeWindows1252(QByteArrayView bytes);

// Writes a text file beside the target and replaces the target only on commit(), so a failed write or a
// crash never destroys the previous file. After the first failed write nothing more is written and
// commit() fails. A writer destroyed without commit() leaves the target untouched.
class TextFileWriter {
public:
    // withBom is ignored for ANSI, which never has a byte order mark.
    TextFileWriter(const QString& path, TextEncoding encoding, bool withBom);
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    // Opened, nothing failed and not yet committed.
    bool isOk() const { return !failed_ && !finished_; }
    // Writes text unchanged; the caller supplies the line breaks.
    bool write(QStringView text);
    // Writes line followed by CR LF.
    bool writeLine(QStringView line);
    // Writes UTF-8 text in the file's encoding (as it is for UTF-8 and ANSI); the caller supplies the breaks.
    bool writeUtf8(QByteArrayView text);
    // Replaces the target with what was written. Only the first call can succeed.
    bool commit();
    QString errorString() const;

private:
    bool writeBytes(QByteArrayView bytes);
    void fail();

    std::unique_ptr<QSaveFile> file_;
    TextEncoding encoding_;
    bool failed_ = false;
    bool finished_ = false;
};

// A written file whose replacement of the target (which waits until the disk has the data: long on a busy
// disk) runs on a helper thread. wait() gives its outcome; destroying it waits too.
class BackgroundCommit {
public:
    explicit BackgroundCommit(std::unique_ptr<TextFileWriter> writer);
    ~BackgroundCommit();
    BackgroundCommit(const BackgroundCommit&) = delete;
    BackgroundCommit& operator=(const BackgroundCommit&) = delete;

    // True when the target was replaced; waits for the commit to end.
    bool wait();

private:
    std::unique_ptr<TextFileWriter> m_writer; // used by the helper thread until it ends
    std::future<bool> m_done;
    bool m_replaced = false;
};

// Appends line (the caller supplies the CR LF) in the encoding the file's byte order mark names: UTF-16LE,
// UTF-8, else ANSI written as UTF-8. A missing or empty file is started as UTF-16LE with a mark. A failed
// append is cut back so that no half line stays behind.
bool AppendLineToTextFile(const QString& path, QStringView line);

} // namespace tarnel
