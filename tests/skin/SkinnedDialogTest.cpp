/*
 * Tests SkinnedDialog against pictures that the fixture writes into a fresh temporary folder, with
 * a skin.ini whose SCREEN section each test passes to Dialog. One group covers the window region,
 * which comes from the background's pure-white pixels or from a Mask picture, including one-bit
 * masks read through their colour tables. Another covers sizing to the background and how showing,
 * hiding and closing decode and release the background and the sheets handed out by ShownSheet.
 * The rest check that Enter and Escape leave the dialog open, that dragging its body moves it, and
 * that an unloadable picture ends the process with exit code 0 and a one-line message.
 */
#include "gui/skin/SkinnedDialog.h"

#include "core/util/AtomicFile.h"
#include "gui/skin/ImageButton.h"

#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

class SkinnedDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // A 40 x 30 background: its top-left 3 x 3 corner pure white, its
        // bottom-right pixel almost white.
        QImage background(40, 30, QImage::Format_RGB32);
        background.fill(qRgb(20, 20, 20));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) background.setPixel(x, y, qRgb(255, 255, 255));
        // Off from white in red only, so the region tests show that only exact white is cut away.
        background.setPixel(39, 29, qRgb(254, 255, 255));
        ASSERT_TRUE(background.save(Path("bg.png")));
        // white.bmp has every pixel white, so as a mask it leaves no region at all.
        QImage white(40, 30, QImage::Format_RGB32);
        white.fill(Qt::white);
        ASSERT_TRUE(white.save(Path("white.bmp")));
        // half.bmp is white on its left half and black on its right, so as a mask it keeps only x
        // 20 to 39.
        QImage half = white;
        for (int y = 0; y < 30; ++y)
            for (int x = 20; x < 40; ++x) half.setPixel(x, y, qRgb(0, 0, 0));
        ASSERT_TRUE(half.save(Path("half.bmp")));
        // other.png is a 50 x 20 background of another size, used to see the dialog resize.
        QImage other(50, 20, QImage::Format_RGB32);
        other.fill(qRgb(40, 40, 40));
        ASSERT_TRUE(other.save(Path("other.png")));
        // garbage.jpg is plain text under an image name, which no decoder can read.
        ASSERT_TRUE(WriteFileAtomically(Folder() / "garbage.jpg", "not a picture at all"));
        QFile png(Path("bg.png"));
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        const QByteArray bytes = png.readAll();
        // broken.png is bg.png with its last 16 bytes cut off, so its header and size are intact
        // but its pixel data is not.
        ASSERT_TRUE(WriteFileAtomically(Folder() / "broken.png",
                                        bytes.left(bytes.size() - 16).toStdString()));
    }

    // Converts the QTemporaryDir path for the std::filesystem helpers.
    fs::path Folder() const { return dir_.path().toStdString(); }
    QString Path(const char* name) const { return dir_.filePath(name); }

    // A dialog on a skin file with the given "SCREEN" section.
    std::unique_ptr<SkinnedDialog> Dialog(const std::string& screen) {
        const fs::path file = Folder() / "skin.ini";
        // Each call overwrites skin.ini, so a dialog made later, or one that reads the file again,
        // sees the newest SCREEN section.
        EXPECT_TRUE(WriteFileAtomically(file, "[SCREEN]\n" + screen));
        return std::make_unique<SkinnedDialog>(nullptr, file, Folder());
    }

    // Removed with its contents when the fixture is destroyed, so each test starts from a clean
    // folder.
    QTemporaryDir dir_;
};

TEST_F(SkinnedDialogTest, WithoutMaskTheBackgroundShapesTheWindow) {
    // An absent Mask key and an empty one must both fall back to the background.
    for (const char* screen : {"Main=bg.png\n", "Main=bg.png\nMask=\n"}) {
        auto dialog = Dialog(screen);
        dialog->Initialise();
        const QRegion& region = dialog->WindowRegion();
        // (0,0) to (2,2) is the pure-white corner and is cut; (3,0) and (0,3) lie just outside it.
        EXPECT_FALSE(region.contains(QPoint(0, 0))) << screen;
        EXPECT_FALSE(region.contains(QPoint(2, 2))) << screen;
        EXPECT_TRUE(region.contains(QPoint(3, 0))) << screen;
        EXPECT_TRUE(region.contains(QPoint(0, 3))) << screen;
        EXPECT_TRUE(region.contains(QPoint(39, 29))) << screen; // not pure white
        EXPECT_EQ(region.boundingRect(), QRect(0, 0, 40, 30)) << screen;
        EXPECT_EQ(dialog->mask(), region) << screen;
    }
}

TEST_F(SkinnedDialogTest, MaskPictureShapesTheWindow) {
    auto dialog = Dialog("Main=bg.png\nMask=half.bmp\n");
    dialog->Initialise();
    // Only the black right half of half.bmp remains, while the window keeps the background's 40 x
    // 30 size.
    EXPECT_EQ(dialog->WindowRegion(), QRegion(20, 0, 20, 30));
    EXPECT_EQ(dialog->size(), QSize(40, 30));
}

// A two-colour mask is read bit by bit, as its colours say: the region is
// the one of the same mask in full colour.
TEST_F(SkinnedDialogTest, AOneBitMaskShapesAsItsColoursSay) {
    const QRgb nearWhite = qRgb(254, 255, 255), clearWhite = qRgba(255, 255, 255, 0);
    const std::pair<QRgb, QRgb> tables[] = {{qRgb(0, 0, 0), qRgb(255, 255, 255)},
                                            {qRgb(255, 255, 255), qRgb(0, 0, 0)},
                                            {nearWhite, qRgb(255, 255, 255)},
                                            {clearWhite, qRgb(9, 9, 9)},
                                            {qRgb(255, 255, 255), qRgb(255, 255, 255)}};
    for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
        // 37 pixels make rows of four full bytes plus five bits, so the padding bits at the end of
        // each row must be ignored.
        QImage mask(37, 13, format); // rows end inside a byte
        // A fixed seed gives the same random-looking bit pattern on every run.
        unsigned seed = 7;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) {
                seed = seed * 1103515245 + 12345;
                mask.setPixel(x, y, (seed >> 16) & 1);
            }
        for (const auto& [zero, one] : tables) {
            // The tables cover black and white both ways, near-white against white, a transparent
            // white as bit 0, and white for both bits.
            mask.setColorTable({zero, one});
            // The reference is the same mask converted to full colour, where the colour table's
            // meaning is already applied.
            const QRegion expected =
                SkinnedDialog::RegionFromMask(mask.convertToFormat(QImage::Format_RGB32));
            EXPECT_EQ(SkinnedDialog::RegionFromMask(mask), expected)
                << format << " " << std::hex << zero << " " << one;
        }
    }
}

TEST_F(SkinnedDialogTest, AllWhiteMaskShowsNothing) {
    auto dialog = Dialog("Main=bg.png\nMask=white.bmp\n");
    dialog->Initialise();
    EXPECT_TRUE(dialog->WindowRegion().isEmpty());
    // The window keeps a shape, and none of it lies on the window.
    EXPECT_FALSE(dialog->mask().isEmpty());
    EXPECT_TRUE(dialog->mask().intersected(dialog->rect()).isEmpty());
}

TEST_F(SkinnedDialogTest, SizesItselfToTheBackgroundKeepingItsPlace) {
    auto dialog = Dialog("Main=other.png\n");
    // Moved before Initialise, so the test can check that resizing keeps the top-left corner.
    dialog->move(100, 50);
    dialog->Initialise();
    EXPECT_EQ(dialog->geometry(), QRect(100, 50, 50, 20));
}

TEST_F(SkinnedDialogTest, EachOpeningReadsTheSkinAndClosingLetsItGo) {
    auto dialog = Dialog("Main=bg.png\n");
    // Showing alone triggers initialisation; Initialise is never called directly here.
    dialog->show();
    EXPECT_TRUE(dialog->IsInitialised());
    EXPECT_EQ(dialog->size(), QSize(40, 30));
    // Closing through accept drops the decoded background and mask along with the initialised
    // state.
    dialog->accept();
    EXPECT_FALSE(dialog->IsInitialised());
    EXPECT_TRUE(dialog->Background().isNull());
    EXPECT_TRUE(dialog->MaskPicture().isNull());

    // New content behind the same path: the next show reads it and takes other.png's 50 x 20.
    ASSERT_TRUE(WriteFileAtomically(Folder() / "skin.ini", "[SCREEN]\nMain=other.png\n"));
    dialog->show();
    EXPECT_EQ(dialog->size(), QSize(50, 20));
    dialog->reject();
}

// Hidden for a moment, a window lets its background, its shown sheets and
// its native window go; showing it again decodes what the first paint needs,
// the pointer's sheets when the pointer comes, and draws the same.
TEST_F(SkinnedDialogTest, AHiddenWindowLetsItsPicturesGoAndShowsTheSameAgain) {
    auto dialog = Dialog("Main=bg.png\n");
    dialog->Initialise();
    using Need = SkinnedDialog::SheetNeed;
    // FirstPaint sheets are decoded as soon as they are asked for; Pointer and Drawn ones stay
    // undecoded until needed.
    const SheetRef first = dialog->ShownSheet("other.png", Need::FirstPaint);
    const SheetRef pointer = dialog->ShownSheet("half.bmp", Need::Pointer);
    const SheetRef drawn = dialog->ShownSheet("other.png", Need::Drawn);
    EXPECT_TRUE(first->Held());
    EXPECT_FALSE(pointer->Held());
    EXPECT_FALSE(drawn->Held());
    auto* button = new ImageButton(dialog.get());
    button->setGeometry(5, 5, 20, 10);
    button->SetSheets(5, 5, first, pointer, pointer, drawn, first);
    dialog->show();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    const QImage shown = dialog->grab().toImage();
    // The cacheKey identifies this decoded image, so a different key after showing again proves it
    // was decoded anew.
    const qint64 background = dialog->Background().cacheKey();

    dialog->hide();
    // Release comes after a delay, so the test polls for up to five seconds instead of checking at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->Held(); }, 5000));
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_WState_Created)) << "the native window goes too";
    dialog->show();
    EXPECT_TRUE(first->Held());
    EXPECT_FALSE(pointer->Held());
    // The pointer entering the dialog is what makes the Pointer sheets held.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(dialog.get(), &enter);
    EXPECT_TRUE(pointer->Held());
    EXPECT_FALSE(drawn->Held());
    // Wherever the platform's pointer is, the button is drawn unhovered.
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(dialog->grab().toImage(), shown);
    EXPECT_NE(dialog->Background().cacheKey(), background) << "decoded again";
    // Disabling the button and grabbing it is what first requires the Drawn sheet.
    button->setEnabled(false);
    button->grab();
    EXPECT_TRUE(drawn->Held());
    dialog->reject();
}

TEST_F(SkinnedDialogTest, ShownAgainAtOnceOrOverItsOwnDialogItKeepsWhatItHas) {
    auto dialog = Dialog("Main=bg.png\n");
    const SheetRef sheet = dialog->ShownSheet("other.png", SkinnedDialog::SheetNeed::FirstPaint);
    dialog->show();
    const qint64 background = dialog->Background().cacheKey();
    dialog->hide();
    dialog->show();
    // Waiting past the release delay, with a 200 ms margin, shows that the quick hide and show
    // cancelled the release rather than merely outrunning it.
    QTest::qWait(SkinnedDialog::kReleaseDelayMs + 200);
    EXPECT_TRUE(sheet->Held());
    EXPECT_EQ(dialog->Background().cacheKey(), background);

    // A dialog of its own still shows: the pictures go, the window stays.
    QDialog own(dialog.get());
    own.show();
    dialog->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->Held(); }, 5000));
    // WA_WState_Created still set means the native window was kept for the visible child dialog.
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_WState_Created));
    own.hide();
}

TEST_F(SkinnedDialogTest, EnterAndEscapeDoNotCloseIt) {
    auto dialog = Dialog("Main=bg.png\n");
    dialog->show();
    // Escape, Return and keypad Enter are the keys a plain QDialog would use to reject or to
    // accept through its default button.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    QTest::keyClick(dialog.get(), Qt::Key_Enter);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
}

TEST_F(SkinnedDialogTest, DraggingTheBodyMovesTheWindow) {
    auto dialog = Dialog("Main=bg.png\n");
    dialog->move(100, 100);
    dialog->show();
    // Press at global (110,110) and move to (140,130): 30 right and 20 down, so the window goes
    // from (100,100) to (130,120).
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(110, 110), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), QPointF(140, 130), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 30), QPointF(140, 130),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &release);
    EXPECT_EQ(dialog->pos(), QPoint(130, 120));
    dialog->reject();
}

using SkinnedDialogDeathTest = SkinnedDialogTest;

// EXPECT_EXIT runs each Initialise in a child process, so the exit ends only that child, not the
// test runner.
TEST_F(SkinnedDialogDeathTest, APictureThatCannotBeLoadedEndsTheProgramWithCodeZero) {
    const char* screens[] = {
        "Main=missing.png\n",              // cannot be opened
        "Main=garbage.jpg\n",              // cannot be decoded
        "Main=broken.png\n",               // its size reads, its pixels do not
        "Main=\nMask=bg.png\n",            // empty counts as absent: no background
        "Main=bg.png\nMask=missing.bmp\n", // the mask is needed as much
    };
    for (const char* screen : screens) {
        // A new dialog for each row, since Dialog rewrites skin.ini with that row's SCREEN
        // section; the pattern is anchored at the end, so the message must be the last output.
        auto dialog = Dialog(screen);
        // Our one line ends the output (Qt may have warned about its
        // environment before it).
        EXPECT_EXIT(dialog->Initialise(), ::testing::ExitedWithCode(0),
                    "t740lmx: cannot load skin picture [^\n]*\n$")
            << screen;
    }
}

} // namespace
