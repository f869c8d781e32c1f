// The desktop program on Wayland, under a headless weston of its own
// (under_weston.sh) whose seat the test types on: keys travel compositor ->
// wl_keyboard -> Qt as they do on a desktop. The window maps and takes the
// focus, another start brings it back after a minimise, and a key press
// reaches the editor's key capture.
#include "ChildProcess.h"
#include "EditorWidgets.h"
#include "RecordingFrontEnd.h"
#include "WaitUntil.h"
#include "WindowHarness.h"
#include "core/app/AppContext.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyNames.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/desktop/SingleInstance.h"
#include "gui/editors/KeyEditor.h"
#include "gui/editors/ShortcutsInhibitor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

using guitest::WaitUntil;

// Presses and releases a key on the compositor's test seat.
void Press(int evdev) {
    const char* fifo = std::getenv("T740_WESTON_KEYS");
    ASSERT_NE(fifo, nullptr) << "runs under under_weston.sh";
    FILE* f = std::fopen(fifo, "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%d\n", evdev);
    std::fclose(f);
}

// Counts the key presses Qt delivers to one window.
class KeyCounter : public QObject {
public:
    explicit KeyCounter(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~KeyCounter() override { qApp->removeEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && target == window_.windowHandle()) ++presses;
        return false;
    }

private:
    QWidget& window_;
};

class Wayland : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName().toStdString(), "wayland");
        Prepare("wayland", "socket=off");
    }
    void TearDown() override {
        lock.reset();
        Finish();
    }
    std::unique_ptr<InstanceLock> lock;
};

TEST_F(Wayland, TheWindowMapsAndAnotherStartBringsItBackAfterAMinimise) {
    T740_SKIP_CHILDREN_UNDER_TSAN();
    ASSERT_TRUE(Launch());
    lock = std::make_unique<InstanceLock>(folder / "run");
    ASSERT_EQ(lock->TryClaim(), InstanceLock::Claim::Ours);
    app->ServeInstances(*lock);
    ASSERT_TRUE(Settled(1));
    // Mapped, and given the focus by the compositor: its keys reach it.
    ASSERT_TRUE(WaitUntil([this] { return window->isActiveWindow(); }));
    KeyCounter keys(*window);
    Press(KEY_F);
    ASSERT_TRUE(WaitUntil([&] { return keys.presses > 0; }));

    window->showMinimized();
    ASSERT_TRUE(WaitUntil([this] { return !window->isActiveWindow(); }));
    keys.presses = 0;
    Press(KEY_F);
    QTest::qWait(300);
    ASSERT_EQ(keys.presses, 0) << "minimised, it no longer has the keyboard";

    // The second start, as a launcher starts it.
    auto second = test::StartChild({"--simulate"}, {"XDG_ACTIVATION_TOKEN=launcher-token-1"});
    const test::ChildResult r = test::Finish(*second);
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.errors.find("asked to open"), std::string::npos) << r.errors;
    EXPECT_TRUE(WaitUntil([this] { return window->isActiveWindow(); }))
        << "the window did not come back";
    Press(KEY_F);
    EXPECT_TRUE(WaitUntil([&] { return keys.presses > 0; }));
    EXPECT_FALSE(std::getenv("XDG_ACTIVATION_TOKEN")) << "the token was used once, then let go";
}

TEST(WaylandEditor, AKeyPressReachesTheKeyCapture) {
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "wayland");
    const fs::path folder =
        fs::temp_directory_path() / ("t740-wleditor-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    fake::RecordingFrontEnd frontEnd;
    LanguageTexts texts{0};
    AppContext context;
    context.frontEnd = &frontEnd;
    context.texts = &texts;
    context.currentProfile = 0;
    {
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
    }
    KeyEditor editor(context, SettingsKey::AppSection("PROFILES"), ProgramPaths::In(T740_DATA_DIR));
    editor.Prepare({0x01E, 1046, false, {}});
    editor.show();
    ASSERT_TRUE(WaitUntil([&] { return editor.isActiveWindow(); }));

    Press(KEY_B);
    auto* box = guitest::EditorWidget<QLineEdit>(editor, "FUNC_KEY_INPUT");
    ASSERT_NE(box, nullptr);
    const QString b = QString::fromStdU16String(KeyName(texts, 0x030));
    EXPECT_TRUE(WaitUntil([&] { return box->text() == b; })) << box->text().toStdString();

    // Weston 10 offers no keyboard-shortcuts-inhibit: the desktop keeps
    // shortcuts such as Super+Tab, and the editor says so.
    EXPECT_FALSE(ShortcutsInhibitor::Offered());
    auto* notice = editor.findChild<QLabel*>("DesktopShortcutsNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text().toStdString(), LookupText(TextKey("KEY_DESKTOP_SHORTCUTS"), 0));
    editor.hide();
    fs::remove_all(folder);
}

} // namespace
