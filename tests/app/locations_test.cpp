/*
 * Checks how DetermineBasePath chooses where the program keeps its files, how
 * DetermineDocumentsFolder picks the documents folder, and the path helpers both rely on. The
 * fixture builds a LocationEnvironment inside a temporary folder, with its config home and two
 * programs folders there. It runs DetermineBasePath on a given program path and arguments and
 * collects every log line the callback receives. Each test then reads the returned Locations and
 * the log.
 */
#include "app/locations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarnel {
namespace {

struct BasePathRun {
    Locations loc;
    QStringList log;
};

class BasePathTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    // Creates the folder under the temporary root, with any parents, and returns its path; calling
    // it again for an existing folder just returns the same path, which the tests use to rebuild
    // expected values.
    QString dir(const QString& rel) {
        const QString p = tmp.path() + QLatin1Char('/') + rel;
        QDir().mkpath(p);
        return p;
    }
    void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The programs folders end in a slash, and documentsDir stays empty so only the documents test
    // sets one; the callback captures r by reference and appends each log line to it during the
    // call.
    BasePathRun run(const QString& exe, QStringList args = {}, QString host = QStringLiteral("box")) {
        LocationEnvironment env;
        env.programPath = exe;
        env.hostName = host;
        env.configHome = tmp.path() + QLatin1String("/config");
        env.documentsDir = {};
        env.programsFolders = {tmp.path() + QLatin1String("/usr/"), tmp.path() + QLatin1String("/opt/")};
        BasePathRun r;
        r.loc = DetermineBasePath(CommandLine(args), env, [&r](const QString& l) { r.log.append(l); });
        return r;
    }

    QTemporaryDir tmp;
};

TEST_F(BasePathTest, AnywhereKeepsFilesBesideTheProgram) {
    // A program outside both programs folders: the base is its path without the extension, here
    // stick/player/tarnel, and the log names the pattern of files kept there.
    const QString exe = dir("stick/player") + QLatin1String("/tarnel.bin");
    const auto r = run(exe);
    EXPECT_EQ(r.loc.basePath, dir("stick/player") + QLatin1String("/tarnel"));
    EXPECT_EQ(r.loc.programBase, r.loc.basePath);
    EXPECT_EQ(r.log, QStringList({"AppBase: Is anywhere", "  " + r.loc.basePath + ".*"}));
    EXPECT_FALSE(r.loc.explicitBase);
}

TEST_F(BasePathTest, ProgramsFolderUsesThePerUserFolderCreatedPrivate) {
    const QString exe = dir("opt/tarnel") + QLatin1String("/tarnel");
    const auto r = run(exe);
    // A program under opt lies inside a programs folder, so the base moves into the per-user
    // folder below configHome; the stat checks mask the mode to its permission bits and expect
    // owner-only access on both created levels.
    const QString perUser = tmp.path() + QLatin1String("/config/vornak/Tarnel");
    EXPECT_EQ(r.loc.basePath, perUser + QLatin1String("/Tarnel"));
    EXPECT_EQ(r.log.first(), "AppBase: Is within programs dir");
    ASSERT_TRUE(QFileInfo(perUser).isDir());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(perUser).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(tmp.path() + QLatin1String("/config/vornak")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(BasePathTest, ProgramsFolderWithIniBesideTheProgramKeepsIt) {
    const QString exe = dir("usr/lib/tarnel") + QLatin1String("/tarnel");
    // An empty tarnel.ini beside the program is enough to keep the program path itself as the
    // base, and no per-user folder is created.
    touch(exe + QLatin1String(".ini"));
    const auto r = run(exe);
    EXPECT_EQ(r.loc.basePath, exe);
    EXPECT_EQ(r.log.first(), "AppBase: Ini found!");
    EXPECT_FALSE(QFileInfo(tmp.path() + QLatin1String("/config/vornak")).exists());
}

TEST_F(BasePathTest, PortableUsesTheLowerCaseShortHostName) {
    const QString exe = dir("opt/tarnel") + QLatin1String("/tarnel");
    const auto r = run(exe, {"--portable"}, QStringLiteral("OFFICE-PC.example.org"));
    EXPECT_EQ(r.loc.basePath, dir("opt/tarnel") + QLatin1String("/office-pc"));
    EXPECT_EQ(r.log, QStringList({"  " + r.loc.basePath + ".*"}));
}

TEST_F(BasePathTest, ExplicitBaseOnlyIntoAnExistingFolder) {
    const QString exe = dir("stick") + QLatin1String("/tarnel");
    const QString target = dir("my settings");
    auto r = run(exe, {"--base=" + target + "/party.ini", "--play"});
    EXPECT_EQ(r.loc.basePath, target + QLatin1String("/party"));
    EXPECT_TRUE(r.loc.explicitBase);

    // The folder named by this --base does not exist, so the base falls back to the program path
    // and is not marked explicit.
    r = run(exe, {"--base=" + tmp.path() + "/missing/party.ini"});
    EXPECT_EQ(r.loc.basePath, exe);
    EXPECT_FALSE(r.loc.explicitBase);

    // A dot in a folder name is not an extension.
    const QString dotted = dir("v1.2");
    r = run(exe, {"--base=" + dotted + "/noext"});
    EXPECT_EQ(r.loc.basePath, dotted + QLatin1String("/noext"));
}

TEST_F(BasePathTest, DocumentsFolderPrefersItsTarnelSubfolder) {
    const QString exe = dir("stick") + QLatin1String("/tarnel");
    LocationEnvironment env;
    env.documentsDir = dir("Docs");
    Locations loc = run(exe).loc;
    DetermineDocumentsFolder(loc, env);
    EXPECT_EQ(loc.documentsFolder, env.documentsDir);
    EXPECT_EQ(loc.scanFolder(), env.documentsDir + QLatin1Char('/'));

    dir("Docs/Tarnel");
    DetermineDocumentsFolder(loc, env);
    EXPECT_EQ(loc.documentsFolder, env.documentsDir + QLatin1String("/Tarnel"));

    // A documents folder that does not exist falls back to the base directory.
    env.documentsDir = tmp.path() + QLatin1String("/NoSuchDocs");
    DetermineDocumentsFolder(loc, env);
    EXPECT_EQ(loc.documentsFolder, loc.baseDir);

    // An explicit base also keeps the base directory, even though Docs exists again.
    loc.explicitBase = true;
    env.documentsDir = dir("Docs");
    DetermineDocumentsFolder(loc, env);
    EXPECT_EQ(loc.documentsFolder, loc.baseDir);
}

TEST(Paths, NormaliseAndSplit) {
    // Dot-dot segments, doubled and trailing slashes are folded away, and a 5000-character path
    // yields an empty string.
    EXPECT_EQ(NormalisePath("/a/b/../c//d/"), "/a/c/d");
    EXPECT_TRUE(NormalisePath(QString(5000, QLatin1Char('x'))).isEmpty());
    EXPECT_EQ(StripExtension("/a.b/c"), "/a.b/c");
    EXPECT_EQ(StripExtension("/a/c.tar.gz"), "/a/c.tar");
    EXPECT_EQ(DirectoryOf("/x"), "/");
    EXPECT_EQ(PortableHostName("OFFICE-PC.example.org"), "office-pc");
}

} // namespace
} // namespace tarnel
