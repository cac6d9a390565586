// The bottom panel as the user meets it: pictures on the buttons, title and time of the song heard, the
// position bar, the analyzer; and the artwork renderer behind them.
#include "app/application.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "support/fake_layer.h"
#include "support/fakes.h"
#include "ui/art/artwork.h"
#include "ui/main_window/bottom_panel.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/picture_button.h"
#include "ui/main_window/song_display.h"
#include "ui/main_window/spectrum_panel.h"
#include "ui/main_window/title_notice.h"
#include "ui/ui_shell.h"
#include "window_run.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// The real window on the scripted layer, which offers the analyzer.
struct PanelRun : WindowRun {
    // The layer hook runs before start-up, so the analyzer is offered from the first moment of the
    // run.
    explicit PanelRun(QStringList args = {})
        : WindowRun(std::move(args), [](test::FakeLayer& l) { l.queries[4] = 1; }) {}
    BottomPanel& panel() { return window().bottomPanel(); }
    // A song of 5:07 that has played 1:02, as the player knows it.
    void playSong(const QString& title, int length = 307000, int position = 62000) {
        // The player's fields are set directly, with no engine behind them; songTitleChanged makes
        // the interface read them again.
        Player& p = app->player;
        p.currentKind = kKindStream;
        p.currentLength = length;
        p.position = position;
        p.displayedTitle = title;
        p.playing = true;
        ui->songTitleChanged();
    }
};

// A full left click at a local point, with the global position derived from the widget, for
// widgets that act on press and release.
void Click(QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// How many pixels of `image` differ clearly from `ground`.
int PixelsUnlike(const QImage& image, QColor ground) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The channel differences are added and compared with 60: against white, (230,230,230)
            // differs by 75 and counts, while (240,240,240) differs by 45 and does not.
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                    std::abs(c.blue() - ground.blue()) >
                60)
                ++n;
        }
    return n;
}

TEST(Artwork, EveryPictureTheWindowUsesExistsAndTakesTheSchemesTextColour) {
    // Variants of one picture are numbered 20 apart, so six transport pictures, three repeat modes
    // and seven formats are each checked by number.
    std::vector<int> numbers = {art::kNextSong, art::kTray, art::kTrayFading};
    for (int i = 0; i < 6; ++i)
        numbers.push_back(art::kTransport + 20 * i);
    for (int i = 0; i < 3; ++i)
        numbers.push_back(art::kRepeatModes + 20 * i);
    for (int k = 0; k <= 6; ++k)
        numbers.push_back(art::kFormat + 20 * k);
    for (int n : numbers)
        EXPECT_FALSE(LoadArtwork(n).isEmpty()) << n;
    EXPECT_TRUE(LoadArtwork(90).isEmpty()); // neither 90 nor any of its variants 91..95

    // The play picture in red on white: red pixels, and none of the key colour left.
    const QImage red = RenderArtwork(art::kTransport + 20, QSize(16, 14), 1.0, Qt::white, {"#ff0000", {}});
    ASSERT_EQ(red.size(), QSize(16, 14));
    int reds = 0;
    for (int y = 0; y < red.height(); ++y)
        for (int x = 0; x < red.width(); ++x) {
            const QColor c = red.pixelColor(x, y);
            // Strongly blue and red with little green is taken as the key colour, which the render
            // must have replaced everywhere.
            EXPECT_FALSE(c.blue() > 200 && c.red() > 200 && c.green() < 100)
                << "magenta left at " << x << "," << y;
            if (c.red() > 200 && c.green() < 60)
                ++reds;
        }
    // More than 20 clearly red pixels show that the picture took the given text colour.
    EXPECT_GT(reds, 20);
    // At twice the scale the picture has four times the pixels.
    EXPECT_EQ(RenderArtwork(art::kTransport, QSize(16, 14), 2.0, Qt::white, {"#000000", {}}).size(),
              QSize(32, 28));
}

TEST(Artwork, IconsHaveCoverageAlphaAndEveryStateHasOne) {
    // States 0 to 12 each give an icon, thirteen in all.
    for (int s = 0; s <= 12; ++s)
        EXPECT_FALSE(StateIcon(s, 1.0).isNull()) << s;
    // Converted to ARGB32 so that qAlpha reads the alpha of each pixel directly.
    const QImage icon = StateIcon(1, 1.0).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "transparent outside the badge";
    EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
    bool partial = false;
    // Row 1 crosses the badge's rounded edge; any pixel there that is neither fully clear nor
    // fully opaque shows anti-aliasing.
    for (int x = 0; x < 32 && !partial; ++x)
        partial = qAlpha(icon.pixel(x, 1)) > 0 && qAlpha(icon.pixel(x, 1)) < 255;
    EXPECT_TRUE(partial) << "anti-aliased edge";
    EXPECT_FALSE(TrayPicture(true, 1.0).isNull());
}

TEST(Artwork, StateIconsAreDrawnOncePerStateAndPixelRatio) {
    StateIcons icons;
    // An equal cache key on the second request shows that the cached icon was returned rather than
    // drawn again.
    const qint64 playing = icons.icon(1, 1.0).cacheKey();
    EXPECT_EQ(icons.icon(1, 1.0).cacheKey(), playing) << "drawn once";
    const QImage paused = icons.icon(2, 1.0).pixmap(32, 32).toImage();
    EXPECT_NE(paused, icons.icon(1, 1.0).pixmap(32, 32).toImage()) << "each state its own picture";
    // The cached picture matches the one drawn afresh by StateIcon, so caching does not change how
    // it looks.
    EXPECT_EQ(paused, StateIcon(2, 1.0).pixmap(32, 32).toImage());
    // Another pixel ratio draws them again, at its size.
    const QIcon sharp = icons.icon(1, 2.0);
    EXPECT_NE(sharp.cacheKey(), playing);
    // At pixel ratio 2, a 32×32 request gives 64×64 device pixels.
    EXPECT_EQ(sharp.pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
}

TEST(BottomPanel, ButtonsShowPicturesAndSinkWhilePressed) {
    PanelRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    for (int i = 0; i < 6; ++i) {
        PictureButton* b = run.panel().transportButton(i);
        ASSERT_NE(b, nullptr);
        const QImage picture = b->pixmap().toImage();
        ASSERT_FALSE(picture.isNull()) << i;
        // More than 10 pixels clearly unlike the button face means the picture was actually drawn
        // onto the button.
        const QColor face = run.window().palette().color(QPalette::Button);
        EXPECT_GT(PixelsUnlike(picture, face), 10) << "button " << i << " shows a picture";
    }
    // Pressed: the highlight with a sunken frame.
    PictureButton* play = run.panel().transportButton(1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), play->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(play, &press);
    EXPECT_TRUE(play->pressed());
    const QImage down = play->pixmap().toImage();
    // While pressed, the top-left pixel takes the palette's Dark colour, the outer edge of the
    // sunken frame.
    EXPECT_EQ(down.pixelColor(0, 0).rgb(), run.window().palette().color(QPalette::Dark).rgb());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), play->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(play, &release);
    EXPECT_FALSE(play->pressed());
}

TEST(BottomPanel, ShowsTitleAndTimeOfTheSongHeard) {
    PanelRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    run.playSong("Artist - Song");
    SongDisplay& display = run.panel().songDisplay();
    // Remaining time by default: 307000 − 62000 = 245000 ms, that is 4:05, with a leading space.
    EXPECT_EQ(display.time(), " 4:05");
    EXPECT_EQ(display.title(), "Artist - Song");
    const QFontMetrics metrics(display.font());
    // The time field must have room for " 8:88 ", so the title beside it does not move as the
    // seconds change.
    EXPECT_GE(display.timeFieldWidth(), metrics.horizontalAdvance(" 8:88 "));
    run.app->settings.ElapsedTime = true;
    run.ui->songTimeChanged();
    // With elapsed time on, the same song shows 62000 ms, that is 1:02.
    EXPECT_EQ(display.time(), " 1:02");
    // The filled part is the played share of the bar's width, rounded: a bar 307 pixels wide would
    // fill 62.
    EXPECT_EQ(run.panel().positionBar().filledWidth(),
              qRound(62000.0 * run.panel().positionBar().width() / 307000));
    // Stopped: the display empties and the bar with it.
    run.app->player.currentKind = kKindNone;
    run.ui->songInfoCleared();
    EXPECT_EQ(display.time(), "");
    EXPECT_EQ(run.panel().positionBar().filledWidth(), 0);
}

TEST(BottomPanel, TheSecondsRepaintOnlyWhatChangedAndLookAsAFullPaint) {
    PanelRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    run.window().resize(600, 400);
    run.window().Relayout();
    run.window().show();
    // The title is long enough to be cut, so partial repaints of the time must not disturb the cut
    // title beside it.
    run.playSong("Artist - A title long enough to be cut at the end of the display, and more", 307000, 0);
    QApplication::processEvents();
    SongDisplay& display = run.panel().songDisplay();
    PositionBar& bar = run.panel().positionBar();
    QScreen* screen = run.window().screen();
    ASSERT_NE(screen, nullptr);
    // What the window shows (its backing store) against a paint of the whole panel from scratch.
    const auto compare = [&](const char* when) {
        QApplication::processEvents();
        const QImage shown =
            screen->grabWindow(run.window().winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = run.window().grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), fresh.size()) << when;
        for (QWidget* w : {static_cast<QWidget*>(&display), static_cast<QWidget*>(&bar)}) {
            const QRect area(w->mapTo(&run.window(), QPoint(0, 0)), w->size());
            EXPECT_EQ(shown.copy(area), fresh.copy(area)) << when << ", " << w->objectName().toStdString();
        }
    };
    compare("the song started");
    Player& p = run.app->player;
    run.app->settings.ElapsedTime = true;
    // Seconds that move the bar by less than a pixel and by more, up to a time text of another width.
    for (const int position : {1000, 2000, 3000, 9000, 10000, 59000, 60000, 61000, 125000, 306000}) {
        p.position = position;
        run.ui->songTimeChanged();
        compare(("at " + std::to_string(position) + " ms").c_str());
    }
    // A longer song widens the time field: the title moves right.
    p.currentLength = 3723000;
    p.position = 3600000;
    run.ui->songTimeChanged();
    compare("a song of over an hour");
    p.position = 0;
    p.currentLength = 307000;
    p.displayedTitle = "Short";
    run.ui->songTitleChanged();
    compare("a new title");
}

TEST(BottomPanel, PositionBarSeeksWhereItIsClicked) {
    PanelRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    run.window().resize(600, 400);
    run.window().Relayout();
    // A real song on the scripted layer, so the seek reaches the engine.
    Player& p = run.app->player;
    // Handle 7 is bound to slot 0 and given a length in the scripted layer, so a seek lands on
    // that layer song's position.
    const std::int32_t handle = 7;
    run.layer.songs[handle].length = 200000;
    p.slot(0).handle = handle;
    p.currentSlot = 0;
    run.playSong("Song", 200000, 0);
    PositionBar& bar = run.panel().positionBar();
    ASSERT_GT(bar.width(), 100);
    Click(&bar, QPoint(bar.width() / 4, 2));
    // The tolerance is one pixel's worth of time plus 1 ms: on a bar 400 pixels wide, 200000 / 400
    // + 1 = 501 ms.
    EXPECT_NEAR(run.layer.songs[handle].position, 50000, 200000 / bar.width() + 1);
    Click(&bar, QPoint(bar.width() * 3 / 4, 2));
    EXPECT_NEAR(run.layer.songs[handle].position, 150000, 200000 / bar.width() + 1);
}

TEST(BottomPanel, AnalyzerRunsOnlyWhileOnAndDrawsTheLevels) {
    PanelRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    SpectrumPanel& spectrum = run.panel().spectrum();
    EXPECT_FALSE(spectrum.running());
    EXPECT_FALSE(spectrum.isVisible());
    // The spectrum command switches it on: the engine analyses, the panel shows.
    run.app->shell.spectrumAtStart = true;
    // Applying the spectrum setting starts the analysis in the layer and shows the panel.
    run.window().applySpectrum();
    EXPECT_TRUE(spectrum.running());
    EXPECT_TRUE(spectrum.isVisible());
    EXPECT_GE(run.layer.calls("SetSpectrum"), 1);
    std::array<float, kSpectrumBands> given{};
    given[0] = 0.5f;
    given[31] = 0.05f;
    // The levels come from the test instead of the layer, so step draws exactly these numbers.
    spectrum.readLevels = [&](std::span<float> levels) {
        std::copy(given.begin(), given.end(), levels.begin());
        return true;
    };
    spectrum.step();
    // The same level does not give the same height in every band: 0.5 in band 0 gives half, while
    // 0.05 in band 31 already gives the full height.
    EXPECT_EQ(spectrum.bars().height[0], SpectrumPanel::kBarsHeight / 2);
    EXPECT_EQ(spectrum.bars().height[31], SpectrumPanel::kBarsHeight);
    const QImage drawn = spectrum.grab().toImage();
    EXPECT_GT(PixelsUnlike(drawn, run.window().palette().color(QPalette::Base)), 30);
    // Minimised: no analysis.
    run.window().showMinimized();
    QCoreApplication::processEvents();
    // While minimised, applying the setting stops the analysis.
    run.window().applySpectrum();
    EXPECT_FALSE(spectrum.running());
    // Restoring the window starts the analysis again without another call to applySpectrum.
    run.window().showNormal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(spectrum.running());
}

TEST(BottomPanel, NoSpectrumNeverStartsTheAnalyzer) {
    // The command-line switch wins over the setting: the layer is never asked to analyse.
    PanelRun run({"--nospectrum"});
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    run.app->shell.spectrumAtStart = true;
    run.window().applySpectrum();
    EXPECT_FALSE(run.panel().spectrum().running());
    EXPECT_EQ(run.layer.calls("SetSpectrum"), 0);
}

TEST(TitleNotice, AppearsAlongEachEdgeWithTheTitle) {
    PanelRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    run.playSong("Artist - Song");
    // Setting 1 shows the notice only while minimised, so with the window shown it stays hidden or
    // is never created.
    run.app->settings.TitlesWhenMinimized = 1;
    run.window().show();
    run.ui->showTitleNotice();
    EXPECT_TRUE(run.ui->titleNotice() == nullptr || !run.ui->titleNotice()->isVisible())
        << "only while the window is minimised";
    // Setting 2 shows the notice with the window not minimised, which lets the loop check each
    // edge.
    run.app->settings.TitlesWhenMinimized = 2;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Edges 0 to 3 are turned into NoticeEdge values; each one sets the notice's size along its
    // edge and the side it is checked against.
    for (int edge = 0; edge < 4; ++edge) {
        run.app->settings.TitlesPosition = edge;
        run.ui->showTitleNotice();
        TitleNotice* notice = run.ui->titleNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(), "Artist - Song");
        const QRect g = notice->geometry();
        const int t = notice->thickness();
        EXPECT_GE(t, TitleNotice::kMinThickness);
        // At the edge, or stepped 4 × its thickness aside when the pointer is near.
        const auto atOrAside = [t](int at, int edgeAt, int sign) {
            return at == edgeAt || at == edgeAt + sign * 4 * t;
        };
        switch (NoticeEdge(edge)) {
        case NoticeEdge::Top:
            EXPECT_EQ(g.width(), area.width());
            EXPECT_TRUE(atOrAside(g.top(), area.top(), 1)) << g.top();
            break;
        case NoticeEdge::Bottom:
            EXPECT_EQ(g.width(), area.width());
            EXPECT_TRUE(atOrAside(g.bottom(), area.bottom(), -1)) << g.bottom();
            break;
        case NoticeEdge::Left:
            EXPECT_EQ(g.height(), area.height());
            EXPECT_TRUE(atOrAside(g.left(), area.left(), 1)) << g.left();
            break;
        case NoticeEdge::Right:
            EXPECT_EQ(g.height(), area.height());
            EXPECT_TRUE(atOrAside(g.right(), area.right(), -1)) << g.right();
            break;
        }
        const QImage shot = notice->grab().toImage();
        // More than 50 pixels unlike the tooltip background show that a picture and text were
        // painted.
        EXPECT_GT(PixelsUnlike(shot, notice->palette().color(QPalette::ToolTipBase)), 50)
            << "picture and text";
    }
}

// The whole window playing a song, light and dark, kept under the test's artefact folder to be looked at.
TEST(BottomPanel, WindowScreenshotsLightAndDark) {
    PanelRun run;
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    run.window().resize(560, 380);
    run.app->shell.spectrumAtStart = true;
    run.window().applySpectrum();
    run.playSong("Nightfall Ensemble - Harbour Lights");
    std::array<float, kSpectrumBands> levels{};
    for (int i = 0; i < kSpectrumBands; ++i)
        levels[static_cast<std::size_t>(i)] =
            0.6f / static_cast<float>(i + 1) * (1.0f + 0.3f * ((i * 7) % 5));
    run.panel().spectrum().readLevels = [&](std::span<float> out) {
        std::copy(levels.begin(), levels.end(), out.begin());
        return true;
    };
    // The folder lies beside the binary folder given at build time and is created if it does not
    // exist.
    const QString folder = QStringLiteral(TARNEL_BIN_DIR "/../test-artefacts");
    QDir().mkpath(folder);
    const QPalette light = QApplication::palette();
    // Colours not set here keep a default QPalette's values.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Button, QColor(0x35, 0x37, 0x3b));
    dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xe6));
    dark.setColor(QPalette::Light, QColor(0x4a, 0x4d, 0x52));
    dark.setColor(QPalette::Dark, QColor(0x18, 0x19, 0x1b));
    dark.setColor(QPalette::Mid, QColor(0x45, 0x47, 0x4b));
    for (const auto& [name, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        // Events are processed after the palette changes, so widgets have taken the new colours
        // before the spectrum step and the grab.
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        run.panel().spectrum().step();
        const QImage shot = run.window().grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_GT(run.panel().spectrum().bars().height[3], 0) << "bars drawn";
        EXPECT_TRUE(shot.save(folder + "/window-" + name + ".png")) << name;
        // The buttons follow the scheme: on dark, the play picture is light.
        const QImage play = run.panel().transportButton(1)->pixmap().toImage();
        EXPECT_GT(PixelsUnlike(play, palette.color(QPalette::Button)), 10) << name;
    }
    // The palette belongs to the application shared by every test in the program, so the light one
    // is put back for the tests that follow.
    QApplication::setPalette(light);
}

} // namespace
} // namespace tarnel
