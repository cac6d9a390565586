#include "sound/library_load_order.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

const std::string kLayerDir = TARNEL_TEST_LAYER_DIR;
const std::string kAbsentLayer = kLayerDir + "/tarnel-test-layer-absent-dependency.so";

// The file of the loaded library that holds `symbol`.
std::string LoadedFileOf(const void* symbol) {
    Dl_info info{};
    return dladdr(symbol, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

std::string FileOf(const std::string& entry, const std::vector<std::string>& folders) {
    if (entry.find('/') != std::string::npos)
        return entry;
    for (const std::string& folder : folders)
        if (QFile::exists(QString::fromStdString(folder + '/' + entry)))
            return folder + '/' + entry;
    return {};
}

TEST(LibraryLoadOrderTest, ReadsTheNeededLibrariesAndRefusesWhatIsNoLibrary) {
    const std::optional<ElfDependencies> layer = ReadElfDependencies(kAbsentLayer);
    ASSERT_TRUE(layer);
    EXPECT_NE(std::find(layer->needed.begin(), layer->needed.end(), "libtarnel-test-absent.so"),
              layer->needed.end());
    EXPECT_TRUE(layer->searchPath.empty()); // built without a search path of its own

    QTemporaryDir dir;
    const std::string text = dir.filePath(QStringLiteral("text.so")).toStdString();
    const std::string cut = dir.filePath(QStringLiteral("cut.so")).toStdString();
    {
        QFile f(QString::fromStdString(text));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library\n");
    }
    QFile original(QString::fromStdString(kAbsentLayer));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    {
        QFile f(QString::fromStdString(cut));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original.read(200)); // the header, half the program headers
    }
    EXPECT_FALSE(ReadElfDependencies(text));
    EXPECT_FALSE(ReadElfDependencies(cut));
    EXPECT_FALSE(ReadElfDependencies(kLayerDir + "/no-such-library.so"));
}

TEST(LibraryLoadOrderTest, PutsEveryLibraryAfterWhatItNeeds) {
    // Qt's core library: it needs the C++ library, which needs the C library.
    const std::string core = LoadedFileOf(reinterpret_cast<const void*>(&qVersion));
    ASSERT_FALSE(core.empty());
    const std::vector<std::string> folders = SystemLibraryFolders();
    const std::vector<std::string> order =
        LibraryLoadOrder(core, folders, [](const std::string&) { return false; });
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), core);
    const auto at = [&order](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    EXPECT_LT(at("libc.so.6"), at("libstdc++.so.6"));
    EXPECT_LT(at("libstdc++.so.6"), ptrdiff_t(order.size()) - 1);
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string file = FileOf(order[i], folders);
        ASSERT_FALSE(file.empty()) << order[i];
        const std::optional<ElfDependencies> deps = ReadElfDependencies(file);
        ASSERT_TRUE(deps) << file;
        for (const std::string& needed : deps->needed) {
            if (at(needed) < ptrdiff_t(order.size())) {
                EXPECT_LT(at(needed), ptrdiff_t(i)) << needed << " is placed after " << order[i];
            }
        }
        EXPECT_EQ(std::count(order.begin(), order.end(), order[i]), 1) << order[i];
    }
}

TEST(LibraryLoadOrderTest, LeavesOutWhatIsLoadedAndWhatIsNotFound) {
    const auto nothingLoaded = [](const std::string&) { return false; };
    // The dependency lives where no search looks: the layer alone, so that opening it reports the dependency.
    EXPECT_EQ(LibraryLoadOrder(kAbsentLayer, {kLayerDir}, nothingLoaded), std::vector{kAbsentLayer});
    // Found in a system folder: named, for the loader to find it as it always does.
    const std::vector<std::string> withAbsent =
        LibraryLoadOrder(kAbsentLayer, {kLayerDir + "/absent"}, nothingLoaded);
    EXPECT_EQ(withAbsent, (std::vector<std::string>{"libtarnel-test-absent.so", kAbsentLayer}));
    // Loaded already: left out.
    EXPECT_EQ(LibraryLoadOrder(kAbsentLayer, {kLayerDir + "/absent"},
                               [](const std::string& name) { return name == "libtarnel-test-absent.so"; }),
              std::vector{kAbsentLayer});
}

TEST(LibraryLoadOrderTest, ALibrarysOwnSearchPathGivesTheFileUnlessTheEnvironmentsComesFirst) {
    const auto nothingLoaded = [](const std::string&) { return false; };
    const std::string layer = kLayerDir + "/tarnel-test-layer-runpath-dependency.so";
    const std::string dependency = kLayerDir + "/absent/libtarnel-test-absent.so";
    const std::optional<ElfDependencies> deps = ReadElfDependencies(layer);
    ASSERT_TRUE(deps);
    EXPECT_EQ(deps->searchPath, std::vector{kLayerDir + "/absent"});
    EXPECT_FALSE(deps->searchedBeforeEnvironment); // DT_RUNPATH
    // Found through the layer's own search path: given as its file, as the loader takes it from there.
    EXPECT_EQ(LibraryLoadOrder(layer, {}, nothingLoaded), (std::vector{dependency, layer}));

    // A copy in LD_LIBRARY_PATH, which the loader searches before a DT_RUNPATH: named, for the loader to
    // find.
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QString::fromStdString(dependency), dir.filePath("libtarnel-test-absent.so")));
    const char* before = std::getenv("LD_LIBRARY_PATH");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("LD_LIBRARY_PATH", dir.path().toLocal8Bit().constData(), 1);
    const std::vector<std::string> order = LibraryLoadOrder(layer, {dir.path().toStdString()}, nothingLoaded);
    if (saved)
        ::setenv("LD_LIBRARY_PATH", saved->c_str(), 1);
    else
        ::unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(order, (std::vector<std::string>{"libtarnel-test-absent.so", layer}));
}

} // namespace
} // namespace tarnel
