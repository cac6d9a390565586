/*
 * Tests TrashFile against a temporary home trash: a file moves there with a .trashinfo file
 * holding its percent-encoded path, a missing path fails with an error text, and a file system
 * without trash reports NotSupported and keeps the file. The home folder is set once for the whole
 * suite because GIO reads it only once per process.
 */
#include "shell/file_trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace tarnel {
namespace {

// GIO reads XDG_DATA_HOME once per process: every test here shares one temporary home trash.
class FileTrash : public ::testing::Test {
protected:
    // XDG_DATA_HOME is set before any test, so the first GIO call in the process already sees the
    // temporary home.
    static void SetUpTestSuite() {
        s_home = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", s_home->path().toUtf8());
    }
    static void TearDownTestSuite() {
        delete s_home;
        s_home = nullptr;
    }
    static QTemporaryDir* s_home;
};
QTemporaryDir* FileTrash::s_home = nullptr;

TEST_F(FileTrash, GoesToTheHomeTrashWithAnEscapedInfoFile) {
    QTemporaryDir work;
    const QString path = work.path() + QStringLiteral("/song 6 ä%.mp3");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QString error;
    ASSERT_EQ(TrashFile(path, error), TrashResult::Trashed) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    const QString trash = s_home->path() + QStringLiteral("/Trash");
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/files/song 6 ä%.mp3")));
    QFile info(trash + QStringLiteral("/info/song 6 ä%.mp3.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // The space becomes %20, ä becomes its UTF-8 bytes %C3%A4, and % itself becomes %25.
    EXPECT_TRUE(info.readAll().contains("song%206%20%C3%A4%25.mp3"));
}

TEST_F(FileTrash, AFileThatCannotGoStays) {
    QString error;
    EXPECT_EQ(TrashFile(QStringLiteral("/nonexistent-folder/x.mp3"), error), TrashResult::Failed);
    EXPECT_FALSE(error.isEmpty());

    QTemporaryDir mountPoint;
    // A fresh tmpfs has no trash folder; mounting it needs root, so the case is skipped otherwise.
    if (::mount("tarnel-test", mountPoint.path().toUtf8().constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): the no-trash case is not tested";
    const QString path = mountPoint.path() + QStringLiteral("/song.mp3");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // error is reused from the failed call above, and the file must still exist after
    // NotSupported.
    EXPECT_EQ(TrashFile(path, error), TrashResult::NotSupported) << error.toStdString();
    EXPECT_TRUE(QFile::exists(path)) << "never deleted outright";
    ::umount(mountPoint.path().toUtf8().constData());
}

} // namespace
} // namespace tarnel
