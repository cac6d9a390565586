/*
 * Tests LoadLayer and its companions against small shared libraries built for the tests in
 * TARNEL_TEST_LAYER_DIR. Before each call, the fixture's load puts the candidate libraries and
 * probe paths into app.sound.candidates. Outcomes seen are Bound, Incompatible, CannotLoad and
 * Missing. StillLoaded asks the dynamic loader whether a refused library was unloaded.
 */
#include "app/application.h"
#include "sound/sound_operations.h"
#include "support/fake_layer.h"
#include "support/fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

QString TestLayer(const char* name) {
    return QStringLiteral(TARNEL_TEST_LAYER_DIR "/") + QLatin1String(name) + QLatin1String(".so");
}

// RTLD_NOLOAD returns a handle only for a library that is already loaded, without loading it. That
// handle holds a reference, so it is closed again.
bool StillLoaded(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

class LayerBindingTest : public ::testing::Test {
protected:
    void SetUp() override { app.strings.load(Language::English); }
    QStringList log() const { return test::LogTexts(fake.debugLines); }
    LayerOutcome load(QStringList libraries, QStringList probes = {}) {
        // With no probes given, the libraries themselves serve as the probes.
        app.sound.candidates = {libraries, probes.isEmpty() ? libraries : probes};
        return LoadLayer(app);
    }
    test::FakeShell fake;
    Application app{fake.clock, fake.pump, fake.ports(), fake.sink()};
};

TEST_F(LayerBindingTest, BindsWhatTheLibraryHasAndReleasesItBeforeFreeingIt) {
    const QString a = TestLayer("tarnel-test-layer-a");
    ASSERT_EQ(load({a}), LayerOutcome::Bound);
    const Layer& layer = app.sound.layer;
    // Layer A's library has Version, CanUseItem and DllRelease, so those bindings are set.
    EXPECT_TRUE(layer.fn().Version && layer.fn().CanUseItem && layer.fn().DllRelease);
    // Exports the library lacks stay empty; calling through the binding does nothing.
    EXPECT_FALSE(layer.fn().SetSpectrum);
    EXPECT_FALSE(layer.fn().Init);
    layer.setSpectrum(true);
    // Calling init through the missing export returns false, and layer A answers 1 for code 7.
    EXPECT_FALSE(layer.init(0, app.sound.host(), false, false));
    EXPECT_EQ(layer.query(7), 1);
    EXPECT_EQ(layer.text(0), "Layer A");

    EvaluateLayer(app); // registers the debug callback
    UnloadLayer(app);
    // The released line can appear only if DllRelease ran while the library and its debug callback
    // were still loaded.
    EXPECT_TRUE(log().contains("voSSLay: released")) << fake.debugLines.join('\n').toStdString();
    EXPECT_FALSE(app.sound.layer.bound());
    EXPECT_FALSE(app.sound.layer.fn().CanUseItem);

    // Loaded again after a release, the layer is bound anew.
    ASSERT_EQ(load({a}), LayerOutcome::Bound);
    EXPECT_EQ(app.sound.layer.text(0), "Layer A");
}

TEST_F(LayerBindingTest, TheProgramsOwnLayerComesFirstAndARefusedOneIsFreed) {
    const QString a = TestLayer("tarnel-test-layer-a"), b = TestLayer("tarnel-test-layer-b");
    const QString zero = TestLayer("tarnel-test-layer-version-zero");
    ASSERT_EQ(load({a, b}), LayerOutcome::Bound);
    EXPECT_EQ(app.sound.layer.text(0), "Layer A");
    UnloadLayer(app);

    // The version-zero layer is refused and unloaded before b is tried, so b binds.
    ASSERT_EQ(load({zero, b}), LayerOutcome::Bound);
    EXPECT_EQ(app.sound.layer.text(0), "Layer B");
    EXPECT_FALSE(StillLoaded(zero));
    UnloadLayer(app);

    // With only the refusing layer the outcome is Incompatible, and nothing stays loaded.
    EXPECT_EQ(load({zero}), LayerOutcome::Incompatible);
    EXPECT_FALSE(app.sound.layer.bound());
    EXPECT_FALSE(StillLoaded(zero));
}

TEST_F(LayerBindingTest, TellsAMissingDependencyFromAMissingLayer) {
    QTemporaryDir tmp;
    const QString absentDependency = TestLayer("tarnel-test-layer-absent-dependency");
    EXPECT_EQ(load({absentDependency}), LayerOutcome::CannotLoad);
    // The loader's own words name the library that is missing.
    EXPECT_TRUE(fake.debugLines.join('\n').contains("tarnel-test-absent"))
        << fake.debugLines.join('\n').toStdString();

    // Neither candidate exists anywhere: Missing. In the next call the layer file is absent, but
    // the probe libc.so.6 is found, so the outcome is CannotLoad rather than Missing.
    EXPECT_EQ(load({tmp.path() + "/tarnel.lay", "libvossly32-not-there.so"}), LayerOutcome::Missing);
    // A probe finds a file that exists only through the loader's search folders.
    EXPECT_EQ(load({tmp.path() + "/tarnel.lay"}, {tmp.path() + "/tarnel.lay", "libc.so.6"}),
              LayerOutcome::CannotLoad);
}

TEST_F(LayerBindingTest, TheDefaultCandidatesAreTheProgramBaseThenTheSystemName) {
    // The candidates derive from the program path: first its base with .lay, then the system name.
    // The probes add one more name.
    const LayerCandidates c = DefaultLayerCandidates("/opt/tarnel/tarnel");
    EXPECT_EQ(c.libraries, QStringList({"/opt/tarnel/tarnel.lay", "libvossly32.so"}));
    EXPECT_EQ(c.probes, QStringList({"/opt/tarnel/tarnel.lay", "libvossly32.so", "libvosslay.so"}));
}

TEST_F(LayerBindingTest, StartUpShowsTheLoadErrorWithTheLayersFileNameAndRetries) {
    test::ScriptedSoundDialogs dialogs;
    app.sound.dialogs = &dialogs;
    app.sound.candidates = {{"/nowhere/tarnel.lay"}, {"/nowhere/tarnel.lay"}};
    dialogs.answers = {{kSoundRetryOk}, {kSoundQuit}};
    // Retry on the first dialog leads to a second attempt and a second dialog, and Quit ends with
    // StartLayer false. Each attempt logs Layer missing.
    EXPECT_FALSE(StartLayer(app));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].dialog, 2000);
    EXPECT_EQ(dialogs.shown[0].message,
              "Sound system layer (tarnel.lay) cannot load.\nIts probably missing or damaged.");
    EXPECT_EQ(log().count("  Error: Layer missing"), 2);
}

} // namespace
} // namespace tarnel
