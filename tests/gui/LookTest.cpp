// The program's own widgets beside the skin: the skin's dark colours on the
// lists, the key picker and the file dialogs; the words the skin leaves to
// the program, in the user's language; a mode list the wheel changes only
// once the user chose it.
#include "WindowHarness.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/editors/KeyPicker.h"
#include "gui/lighting/PictureButton.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>

using namespace t740;

namespace {

// Returns the text for a key in the given language, taken from the same tables the window reads.
// The tests compare against this, so they never carry a copy of the words.
QString Text(std::string_view key, int language) {
    return QString::fromStdString(LookupText(key, language));
}

// Every test here starts from a launched harness with one keyboard settled and the window opened
// and shown. Settled(1) comes before Open because the window's contents are filled from the
// keyboard.
class Look : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        // Prepare must run before Launch. "socket=off" is the simulator setting every test in this
        // fixture uses.
        Prepare("look", "socket=off");
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(Settled(1));
        window->Open();
        // Open may not show the window at once, so the test polls for it instead of checking right
        // away.
        ASSERT_TRUE(guitest::WaitUntil([this] { return window->isVisible(); }));
    }
    void TearDown() override { Finish(); }

    // Looks the mode list up by its skin name on each call. It returns null if no such combo box
    // exists, which is why tests assert on it first.
    QComboBox* ModeList() { return Find<QComboBox>("CONTROL_XGcombox"); }
};

// Dark ground and light words, as on the skin.
void ExpectDark(const QWidget& w, QPalette::ColorRole ground, QPalette::ColorRole text,
                const char* what) {
    // QColor lightness runs from 0 to 255. Pure black (0) with white text (255) passes both
    // checks; Qt's usual light window colour fails the first one.
    const QPalette p = w.palette();
    EXPECT_LT(p.color(ground).lightness(), 64) << what;
    EXPECT_GT(p.color(text).lightness(), 180) << what;
}

TEST_F(Look, TheProgramsOwnWidgetsWearTheSkinsDarkColours) {
    ASSERT_TRUE(ModeList());
    ExpectDark(*ModeList()->view(), QPalette::Base, QPalette::Text, "mode list");
    QComboBox* sets = Find<QComboBox>("CONTROL_umCombo");
    ASSERT_TRUE(sets);
    ExpectDark(*sets->view(), QPalette::Base, QPalette::Text, "colour-set list");

    // The picker is built on the stack with the window as parent and never shown. This checks the
    // colours it has from construction alone.
    KeyPicker picker(0, window);
    auto* keys = picker.findChild<QListWidget*>("keys");
    ASSERT_TRUE(keys);
    ExpectDark(*keys, QPalette::Base, QPalette::Text, "key picker");
    ExpectDark(picker, QPalette::Window, QPalette::WindowText, "key picker");

    // Qt's own file dialog, where the desktop gives none.
    QFileDialog files(window);
    // The option makes this Qt's widget dialog, whose palette can be read. The checks below then
    // apply to both its window colours and its list colours.
    files.setOption(QFileDialog::DontUseNativeDialog);
    ExpectDark(files, QPalette::Window, QPalette::WindowText, "file dialog");
    ExpectDark(files, QPalette::Base, QPalette::Text, "file dialog");
}

TEST_F(Look, OnlyAFocusedModeListTakesTheWheel) {
    QComboBox* modes = ModeList();
    ASSERT_TRUE(modes);
    // The modes come with the keyboard's lighting, read on the worker.
    ASSERT_TRUE(guitest::WaitUntil([modes] { return modes->count() > 1; }));
    modes->setEnabled(true);
    modes->show();
    // Starting at index 0 and turning down leaves room to move. Any index other than `before`
    // after the second wheel shows the step was taken.
    modes->setCurrentIndex(0);
    const int before = modes->currentIndex();
    const auto wheel = [modes] {
        const QPointF at(modes->width() / 2.0, modes->height() / 2.0);
        // angleDelta (0, -120) is one standard wheel notch downward in Qt; the pixel delta is
        // empty. sendEvent delivers the event synchronously, so currentIndex can be read right
        // after the call.
        QWheelEvent event(at, modes->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(modes, &event);
    };
    window->activateWindow();
    window->setFocus();
    // This guards the premise: the first wheel must reach a list that does not have the focus.
    ASSERT_FALSE(modes->hasFocus());
    wheel();
    EXPECT_EQ(modes->currentIndex(), before) << "a wheel on its way over the window";
    // WheelFocus includes the wheel bit. If the policy had every bit of WheelFocus, a wheel over
    // the list would focus it, and the list would then take the next wheel.
    EXPECT_NE(modes->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus)
        << "the wheel does not give it the focus";

    modes->setFocus();
    // Giving the focus can complete later than the call, so the test waits before turning the
    // wheel.
    ASSERT_TRUE(guitest::WaitUntil([modes] { return modes->hasFocus(); }));
    wheel();
    EXPECT_NE(modes->currentIndex(), before) << "the list the user chose";
}

TEST_F(Look, TheWordsTheSkinLeavesOutFollowTheLanguage) {
    // The order 0, 3, 1 makes each pass a real change of language, not only the language the
    // window started with.
    for (int language : {0, 3, 1}) {
        window->OnLanguage(language);
        ImageButton* link = Button("SOLVEN_LINK");
        ASSERT_TRUE(link);
        EXPECT_TRUE(link->CaptionDrawn());
        // The link's caption is the support text in upper case.
        EXPECT_EQ(link->text(), Text(TextKey("MAIN_SUPPORT"), language).toUpper());
        EXPECT_EQ(Button("CONTROL_HELP")->Tooltip(), Text(TextKey("MAIN_HELP_PROMPT"), language));
        EXPECT_TRUE(Button("CONTROL_HELP")->TooltipActive());
        auto* lighting = Find<PictureButton>("CONTROL_DengStaPic");
        ASSERT_TRUE(lighting);
        // Which word the lighting button shows depends on its current picture. The "dengdown.bmp"
        // picture counts as on, any other as off.
        const bool on = lighting->Picture() == "dengdown.bmp";
        EXPECT_EQ(lighting->ShownWords(),
                  Text(on ? TextKey("LIGHTING_ON") : TextKey("LIGHTING_OFF"), language).toUpper());
    }
}

TEST_F(Look, TheAboutBoxNamesTheHelpPageInsteadOfShowingItsPath) {
    for (int language : {0, 3}) {
        window->OnLanguage(language);
        window->About();
        AboutDialog* about = AboutBox();
        ASSERT_TRUE(about);
        auto* link = about->findChild<QLabel*>("link");
        ASSERT_TRUE(link);
        // Parsing the label's HTML gives the words a user sees, without the markup around them.
        QTextDocument shown;
        shown.setHtml(link->text());
        EXPECT_EQ(shown.toPlainText(), Text(TextKey("MAIN_HELP_LINK"), language));
        // A '/' in the shown words would mean a file path was shown instead of the page's name.
        EXPECT_FALSE(shown.toPlainText().contains(QLatin1Char('/')));
        // It still leads to the help page.
        EXPECT_TRUE(link->text().contains(QStringLiteral("index.html")));
        // The box is closed before the next pass switches the language and asks for About again.
        about->close();
    }
}

} // namespace
