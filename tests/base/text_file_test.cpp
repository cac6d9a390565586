/*
 * Checks the text reader and the committing writer against exact bytes on disk. TextFileWriter
 * writes in one of three encodings and touches the target only on commit. A commit keeps the
 * target's permission bits; a failure leaves the old file and no stray entries. ReadTextBytes and
 * ReadTextFile pick the encoding from a byte order mark or the given default, stop at the first
 * zero byte and split on CR, LF or CRLF. AppendLineToTextFile extends a file in the encoding it
 * already has, and test::FileSizeLimit scopes make writes fail.
 */
#include "base/text_file.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tarnel {
namespace {

using Lines = std::vector<QString>;

// Returns a marker text on failure, so an unreadable file never equals expected content, even
// empty content.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Emits the low byte first for each UTF-16 code unit, whatever the host byte order; a character
// outside the BMP arrives as two surrogate units.
QByteArray Utf16Le(QStringView text) {
    QByteArray bytes;
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// Mixes a two-byte and a three-byte UTF-8 character with one outside the BMP, which needs a
// surrogate pair in UTF-16.
const QString kMixed = QStringLiteral("M\u00e4rz \u20ac5 \U0001D11E");

TEST(TextFileTest, WriterProducesExactBytesForEachEncoding) {
    struct Case {
        TextEncoding encoding;
        bool bom;
        QByteArray expected;
    };
    const QByteArray utf8 = kMixed.toUtf8() + "\r\n";
    // Ansi output is plain UTF-8 and ignores the bom flag; a byte order mark appears only for
    // Utf16Le and Utf8 with bom set.
    const Case cases[] = {
        {TextEncoding::Utf16Le, true, "\xFF\xFE" + Utf16Le(kMixed + "\r\n")},
        {TextEncoding::Utf16Le, false, Utf16Le(kMixed + "\r\n")},
        {TextEncoding::Utf8, true, "\xEF\xBB\xBF" + utf8},
        {TextEncoding::Utf8, false, utf8},
        {TextEncoding::Ansi, true, utf8},
        {TextEncoding::Ansi, false, utf8},
    };
    // Guards the source encoding: ä must be the UTF-8 pair C3 A4, or every expected byte string
    // would be wrong.
    ASSERT_EQ(utf8.left(3), QByteArray("M\xC3\xA4"));
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "encoding " << int(c.encoding) << " bom " << c.bom);
        TextFileWriter writer(path, c.encoding, c.bom);
        EXPECT_TRUE(writer.writeLine(kMixed));
        EXPECT_TRUE(writer.commit());
        EXPECT_EQ(ReadAll(path).toHex(' '), c.expected.toHex(' '));
    }
}

TEST(TextFileTest, RoundTripInAllEncodingsAndLineBreaks) {
    const Lines lines = {kMixed, "", "plain", "/music/\u00c4rzte/01 \u201cSong\u201d.flac"};
    const struct {
        TextEncoding encoding;
        bool bom;
        TextEncoding detected; // read back with the ANSI default
    } encodings[] = {
        {TextEncoding::Utf16Le, true, TextEncoding::Utf16Le},
        {TextEncoding::Utf8, true, TextEncoding::Utf8},
        {TextEncoding::Ansi, false, TextEncoding::Ansi},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("list.m3u8");
    for (const auto& e : encodings) {
        // Every line, the empty one too, ends in the break. The reader must neither add a line for
        // the final break nor lose the empty line, whatever the break style.
        for (const QString& lineBreak :
             {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n")}) {
            SCOPED_TRACE(testing::Message() << "encoding " << int(e.encoding) << " break "
                                            << lineBreak.toUtf8().toHex().constData());
            TextFileWriter writer(path, e.encoding, e.bom);
            for (const QString& line : lines)
                ASSERT_TRUE(writer.write(line + lineBreak));
            ASSERT_TRUE(writer.commit());
            const TextFileContent read = ReadTextFile(path);
            ASSERT_TRUE(read.ok);
            EXPECT_EQ(read.encoding, e.detected);
            EXPECT_EQ(read.lines, lines);
        }
    }
}

TEST(TextFileTest, ReaderDecodesAndSplitsBytes) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding defaultEncoding;
        bool ok;
        TextEncoding encoding;
        Lines lines;
    };
    const auto ansi = TextEncoding::Ansi;
    const auto utf8 = TextEncoding::Utf8;
    const auto utf16 = TextEncoding::Utf16Le;
    // LF followed by CR counts as two breaks, while CR LF counts as one. With an Ansi default, the
    // text is read as UTF-8 if every byte before the first zero forms valid UTF-8. Otherwise every
    // byte is read as Windows-1252, where 81, 8D, 8F, 90 and 9D keep their own code points.
    const Case cases[] = {
        {"empty file", "", ansi, true, ansi, {}},
        {"no final break", "a", ansi, true, ansi, {"a"}},
        {"trailing break adds no line", "a\r\n", ansi, true, ansi, {"a"}},
        {"blank line kept", "a\r\n\r\nb\n", ansi, true, ansi, {"a", "", "b"}},
        {"all break styles", "a\rb\nc\r\nd\n\re", ansi, true, ansi, {"a", "b", "c", "d", "", "e"}},
        {"lone break", "\n", ansi, true, ansi, {""}},
        {"zero ends the text", QByteArray("a\r\nb\0c\r\nd", 9), ansi, true, ansi, {"a", "b"}},
        {"zero first", QByteArray("\0a", 2), ansi, true, ansi, {}},
        {"utf-8 bom only", "\xEF\xBB\xBF", ansi, true, utf8, {}},
        {"utf-8 bom", "\xEF\xBB\xBF\xC3\xA4\r\n", ansi, true, utf8, {"\u00e4"}},
        {"utf-8 bom beats utf-16 default on odd size", "\xEF\xBB\xBFx", utf16, true, utf8, {"x"}},
        {"utf-8 default keeps bad bytes as U+FFFD", "a\xE4", utf8, true, utf8, {"a\ufffd"}},
        {"utf-16 bom", "\xFF\xFE" + Utf16Le(u"a\u20ac\r\nb"), ansi, true, utf16, {"a\u20ac", "b"}},
        {"utf-16 bom only", "\xFF\xFE", ansi, true, utf16, {}},
        {"utf-16 zero ends the text",
         "\xFF\xFE" + Utf16Le(QStringView(u"a\0b", 3)),
         ansi,
         true,
         utf16,
         {"a"}},
        {"utf-16 default without bom", Utf16Le(u"x\ny"), utf16, true, utf16, {"x", "y"}},
        {"utf-16 default refuses odd size", "abc", utf16, false, utf16, {}},
        {"FF FE with odd size is not utf-16",
         "\xFF\xFE"
         "a",
         ansi,
         true,
         ansi,
         {"\u00ff\u00fe"
          "a"}},
        {"ansi: valid utf-8 read as utf-8",
         "\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E",
         ansi,
         true,
         ansi,
         {"\u00e4\u20ac\U0001D11E"}},
        {"ansi: windows-1252",
         "\x80 \xE4 \x9F \x81\x8D\x8F\x90\x9D",
         ansi,
         true,
         ansi,
         {"\u20ac \u00e4 \u0178 \u0081\u008d\u008f\u0090\u009d"}},
        {"ansi: one bad byte makes the whole file 1252",
         "\xC3\xA4\n\xE4",
         ansi,
         true,
         ansi,
         {"\u00c3\u00a4", "\u00e4"}},
        {"ansi: overlong form is not utf-8", "\xC0\xAF", ansi, true, ansi, {"\u00c0\u00af"}},
        {"ansi: encoded surrogate is not utf-8", "\xED\xA0\x80", ansi, true, ansi, {"\u00ed\u00a0\u20ac"}},
        {"ansi: truncated sequence is not utf-8", "ab\xC3", ansi, true, ansi, {"ab\u00c3"}},
        {"ansi: bad bytes after a zero do not count",
         QByteArray("\xC3\xA4\0\xE4", 4),
         ansi,
         true,
         ansi,
         {"\u00e4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFileContent read = ReadTextBytes(c.bytes, c.defaultEncoding);
        EXPECT_EQ(read.ok, c.ok);
        // A refused read carries no meaningful encoding or lines, so only ok is compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(read.encoding, c.encoding);
        EXPECT_EQ(read.lines, c.lines);
    }
}

TEST(TextFileTest, ReaderRefusesFilesOf64MiBOrMore) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.m3u");
    WriteAll(path, "first\r\nsecond\r\n");
    QFile file(path);
    ASSERT_TRUE(file.resize(kMaxTextFileSize)); // sparse: the rest reads as zeros, which end the text
    const TextFileContent largest = ReadTextFile(path);
    EXPECT_TRUE(largest.ok);
    EXPECT_EQ(largest.lines, (Lines{"first", "second"}));

    // One byte past kMaxTextFileSize is refused, and so are a missing path and a directory.
    ASSERT_TRUE(file.resize(kMaxTextFileSize + 1));
    EXPECT_FALSE(ReadTextFile(path).ok);
    EXPECT_FALSE(ReadTextFile(dir.filePath("missing.m3u")).ok);
    EXPECT_FALSE(ReadTextFile(dir.path()).ok);
}

TEST(TextFileTest, FailedWriteLeavesOldFileIntact) {
    // Each way the data can fail to reach the disk: one write past the limit, or small writes whose
    // buffered bytes only fail when commit flushes them.
    const QByteArray old = "old content\r\n";
    // 100000 UTF-16 characters are 200000 bytes, far past the 4096-byte limit, so the single write
    // must already fail.
    const QString big(100000, u'x');
    for (const bool oneBigWrite : {true, false}) {
        SCOPED_TRACE(oneBigWrite ? "one big write" : "many small writes");
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.ini");
        WriteAll(path, old);
        bool wroteAll = true;
        bool laterWrite = true;
        bool committed = true;
        {
            // The test relies on writes past 4096 bytes failing inside this scope; the limit ends
            // before the results are checked.
            test::FileSizeLimit limit(4096);
            TextFileWriter writer(path, TextEncoding::Utf16Le, true);
            if (oneBigWrite) {
                wroteAll = writer.write(big);
            } else {
                // About 4.4 kB: over the limit but inside the write buffer, so only commit meets the error.
                for (int i = 0; i < 200; ++i)
                    wroteAll = writer.writeLine(u"Key=Value") && wroteAll;
            }
            // After a failed write the writer stays failed, so later writes report false too; in
            // the buffered case these results are not checked.
            laterWrite = writer.writeLine(u"more");
            committed = writer.commit();
        }
        if (oneBigWrite) {
            EXPECT_FALSE(wroteAll);
            EXPECT_FALSE(laterWrite);
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(ReadAll(path), old);
        // The listing includes hidden entries, so a leftover temporary file from the writer would
        // show up here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});
    }
}

TEST(TextFileTest, WriterThatCannotOpenChangesNothing) {
    QTemporaryDir dir;
    const QString inMissingFolder = dir.filePath("no/such/folder/x.ini");
    {
        TextFileWriter writer(inMissingFolder, TextEncoding::Utf8, true);
        EXPECT_FALSE(writer.isOk());
        // A writer that could not open refuses every write and the commit, and creates nothing.
        EXPECT_FALSE(writer.writeLine(u"a"));
        EXPECT_FALSE(writer.commit());
    }
    EXPECT_FALSE(QFile::exists(inMissingFolder));

    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    {
        // With a directory as target, commit must fail and the directory must stay a directory.
        TextFileWriter writer(folder, TextEncoding::Utf8, true);
        writer.writeLine(u"a");
        EXPECT_FALSE(writer.commit());
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(TextFileTest, WriterWithoutCommitDiscardsAndCommitKeepsMode) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preset.tps");
    WriteAll(path, "old");
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);
    {
        TextFileWriter writer(path, TextEncoding::Utf16Le, true);
        // Destroying the writer without commit keeps the old content and leaves no extra file.
        ASSERT_TRUE(writer.writeLine(u"abandoned"));
    }
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"preset.tps"});

    {
        TextFileWriter writer(path, TextEncoding::Ansi, false);
        ASSERT_TRUE(writer.writeLine(u"new"));
        ASSERT_TRUE(writer.commit());
        // A writer commits once; a second commit and any later write return false.
        EXPECT_FALSE(writer.commit());
        EXPECT_FALSE(writer.writeLine(u"after commit"));
    }
    EXPECT_EQ(ReadAll(path), "new\r\n");
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    // Replacing an existing file keeps its permission bits, here 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = umask(0);
    umask(mask);
    const QString fresh = dir.filePath("fresh.tpt");
    {
        TextFileWriter writer(fresh, TextEncoding::Utf16Le, true);
        ASSERT_TRUE(writer.commit());
    }
    ASSERT_EQ(stat(QFile::encodeName(fresh).constData(), &info), 0);
    // A new file gets 0666 with the process umask bits cleared.
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
}

TEST(TextFileTest, AppendKeepsTheFilesEncoding) {
    struct Case {
        const char* name;
        bool exists;
        QByteArray before;
        QByteArray after;
    };
    const QString line = QStringLiteral("\u00e4\u20ac\r\n");
    const QByteArray utf8 = line.toUtf8();
    // A missing or empty file starts as UTF-16LE with a mark. Otherwise the existing bytes decide:
    // a UTF-16 file gets no second mark, and a file without any mark is extended in UTF-8.
    const Case cases[] = {
        {"missing file starts as utf-16", false, "", "\xFF\xFE" + Utf16Le(line)},
        {"empty file starts as utf-16", true, "", "\xFF\xFE" + Utf16Le(line)},
        {"utf-16 file", true, "\xFF\xFE" + Utf16Le(u"x\r\n"), "\xFF\xFE" + Utf16Le(u"x\r\n") + Utf16Le(line)},
        {"utf-8 file", true, "\xEF\xBB\xBFx\r\n", "\xEF\xBB\xBFx\r\n" + utf8},
        {"file without bom", true, "x\r\n", "x\r\n" + utf8},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name) + ".log");
        if (c.exists)
            WriteAll(path, c.before);
        EXPECT_TRUE(AppendLineToTextFile(path, line));
        EXPECT_EQ(ReadAll(path).toHex(' '), c.after.toHex(' '));
        EXPECT_EQ(ReadTextFile(path).lines.back(), "\u00e4\u20ac");
    }
    // A directory cannot be appended to.
    EXPECT_FALSE(AppendLineToTextFile(dir.path(), line));
}

TEST(TextFileTest, FailedAppendLeavesNoHalfLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("play.log");
    const QByteArray before = "\xFF\xFE" + Utf16Le(u"first\r\n");
    WriteAll(path, before);
    bool appended = true;
    {
        // The file holds 16 bytes: 2 for the mark and 14 for first\r\n. The limit therefore leaves
        // room for 6 more bytes, but the line needs 62, so the append must fail without leaving
        // the 6 that would fit.
        test::FileSizeLimit limit(before.size() + 6);
        appended = AppendLineToTextFile(path, u"a line too long for the limit\r\n");
    }
    EXPECT_FALSE(appended);
    EXPECT_EQ(ReadAll(path), before);
}

} // namespace
} // namespace tarnel
