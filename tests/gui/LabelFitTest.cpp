// Every language's words fit the place their window gives them: each label,
// check box and drawn caption of every window, measured with the widget's
// own font once the window is laid out in that language. A French sentence
// that runs into the field beside it fails here.
#include "WindowHarness.h"
#include "core/text/Language.h"
#include "core/text/TextTables.h"
#include "core/util/Settings.h"
#include "gui/dialogs/FirmwareUpdateDialog.h"
#include "gui/dialogs/ProfileManagerDialog.h"
#include "gui/editors/KeyEditor.h"
#include "gui/editors/KeyPicker.h"
#include "gui/main/MainCommands.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <iostream>
#include <set>

using namespace t740;

namespace {

// Row and button handed to the key editor's Prepare, once for the key pages and once with the
// macro flag set.
constexpr KeyRow kRowA = 0x01E;
constexpr int kButtonA = 1046;
// Indexed by the language number in output and failure text, so the order follows the indices 0 to
// 3 the test walks.
constexpr const char* kLanguageNames[] = {"English", "Simplified Chinese", "Traditional Chinese",
                                          "French"};

struct Fit {
    int checked = 0; // controls, each once
    // Every comparison made. A control shared by pages is counted again each time, and a drawn
    // caption counts twice, for width and for height.
    int checks = 0;
    std::set<const QWidget*> seen; // the editor's pages share some controls
    std::vector<std::string> clipped;

    // A control clips when it needs more pixels than it has; an exact fit passes. Each clipping is
    // kept as one readable line, and the lines are reported only after all of a language's windows
    // are checked.
    void Check(const QWidget& w, const QString& text, int need, int room, const char* where) {
        ++checks;
        if (seen.insert(&w).second) ++checked;
        if (need > room)
            clipped.push_back(std::string(where) + " " + w.objectName().toStdString() + " \"" +
                              text.toStdString() + "\": " + std::to_string(need) + " px in " +
                              std::to_string(room));
    }
};

// The words of every control of `window` that shows some, visible or kept
// for another mode, against the room its place leaves them.
void CheckWindow(QWidget& window, const char* where, Fit& fit) {
    // Checks made before this window, so the closing expectation proves that this window added at
    // least one.
    const int before = fit.checks;
    window.ensurePolished();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Widgets inside another top-level window, such as a dialog parented here, are skipped. So
        // are widgets 0 or 1 pixel wide, which leave nothing to measure.
        if (w->window() != &window || w->width() <= 1) continue;
        w->ensurePolished();
        // Caught before the plain-button branch, so an ImageButton is measured against the
        // rectangle its caption is drawn in, using the caption's font. It is skipped when it draws
        // no caption or has no text.
        if (auto* b = qobject_cast<ImageButton*>(w)) {
            if (!b->CaptionDrawn() || b->text().isEmpty()) continue;
            const QFontMetrics m(b->CaptionFont());
            fit.Check(*b, b->text(), m.horizontalAdvance(b->text()), b->CaptionRect().width(),
                      where);
            fit.Check(*b, b->text(), m.height(), b->CaptionRect().height(), where);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty()) continue;
            // A wrapping label keeps its width, so it fits when the height it needs at that width
            // is no more than its height. Other labels must fit their preferred width on one line.
            if (l->wordWrap())
                fit.Check(*l, l->text(), l->heightForWidth(l->width()), l->height(), where);
            else
                fit.Check(*l, l->text(), l->sizeHint().width(), l->width(), where);
        } else if (auto* c = qobject_cast<QAbstractButton*>(w)) {
            if (c->text().isEmpty()) continue;
            fit.Check(*c, c->text(), c->sizeHint().width(), c->width(), where);
        }
    }
    EXPECT_GT(fit.checks, before) << where << " has words to check";
}

class LabelFit : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        Prepare("label-fit", "socket=off");
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(Settled(1));
        window->Open();
        ASSERT_TRUE(guitest::WaitUntil([this] { return window->isVisible(); }));
    }
    void TearDown() override { Finish(); }

    // As the language menu chooses one: stored, then every window told.
    void ChooseLanguage(int index) {
        // Stored in the program's settings, then read back to confirm the stored value maps to
        // this index before the window is told.
        ASSERT_TRUE(
            SettingsKey::ProgramKey().WriteDword(kLanguageValueName, LanguageTable[size_t(index)]));
        ASSERT_EQ(CurrentLanguageIndex(), index);
        window->OnLanguage(index);
    }
};

TEST_F(LabelFit, EveryLanguagesWordsFitEveryWindow) {
    for (int language = 0; language < 4; ++language) {
        ChooseLanguage(language);
        // An assertion inside the helper returns only from the helper; this check stops the loop
        // as well.
        if (HasFatalFailure()) return;
        Fit fit;
        CheckWindow(*window, "main window", fit);

        window->OpenProfileManager();
        ProfileManagerDialog* manager = Find<MainCommands>()->ProfileManager();
        ASSERT_TRUE(manager && manager->isVisible());
        CheckWindow(*manager, "profile manager", fit);
        manager->Cancel();

        // Built anew for each language on the stack, so it is laid out in the chosen language and
        // destroyed before the next one.
        FirmwareUpdateDialog update(paths, window);
        update.show();
        CheckWindow(update, "firmware update", fit);
        update.CancelUpdate();

        KeyEditor editor(Context(), SettingsKey::AppSection("PROFILES"), paths, window);
        // The editor is created after the window was told of the language, so it is given the
        // language itself.
        editor.OnLanguage(language);
        editor.Prepare({kRowA, kButtonA, false, {}});
        editor.show();
        for (const char* page :
             {"CONTROL_KEY", "CONTROL_MACRO", "CONTROL_MEDIA", "CONTROL_FUNCTION"}) {
            // Each page click changes what the editor shows, so every page is measured in turn.
            // Controls shared by pages are checked on each page but counted once in checked.
            QTest::mouseClick(editor.findChild<ImageButton*>(page), Qt::LeftButton);
            CheckWindow(editor, page, fit);
        }
        static_cast<QDialog&>(editor).reject();
        editor.Prepare({kRowA, kButtonA, true, {}});
        editor.show();
        CheckWindow(editor, "macro editor", fit);
        static_cast<QDialog&>(editor).reject();

        KeyPicker picker(language, window);
        picker.show();
        CheckWindow(picker, "key picker", fit);

        window->About();
        AboutDialog* about = AboutBox();
        ASSERT_TRUE(about);
        CheckWindow(*about, "about box", fit);
        about->close();
        // Lets the about box's close take effect before the next language starts.
        QCoreApplication::processEvents();

        std::cout << "label fit: " << kLanguageNames[language] << ": " << fit.checked
                  << " labels checked\n";
        for (const std::string& c : fit.clipped)
            ADD_FAILURE() << kLanguageNames[language] << ": " << c;
    }
}

} // namespace
