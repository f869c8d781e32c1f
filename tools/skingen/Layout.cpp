/*
 * Builds the layout table of each skinned dialog as a Dialog holding a vector of Control records.
 * Each record names a skin key, a rectangle in window pixels and a Look that tells the painter
 * what picture to make. MainDialog fills its vector in a fixed order (title bar, profiles,
 * AddLightingControls, AddKeyboard, then the commands), while the other builders list their
 * controls directly; the helpers Placed, Well, Button and OnPage only set fields of a fresh
 * Control. AddKeyboard turns each PhysicalKey from Keys() into a control through SkinKeyOf and
 * KeyRect, which converts key units into pixels. MayOverlap states which rectangles may share
 * space, and Dialog::Find looks a control up by its key.
 */
#include "Layout.h"

#include "Keyboard.h"

#include <cmath>
#include <stdexcept>

namespace skingen {

namespace {

// Esc's cell, the top-left of the function row.
constexpr double kEscX = 150;
// Pixel y of row 0, the function row; KeyRect pushes every lower row down by a further half pitch.
constexpr double kFunctionRowY = 272;
// Where a dialog's title is written, after the bar that marks it.
const QRect kTitleRect(36, 14, 260, 32);
// The prompt over each page of the assignment editor.
const QRect kPromptRect(36, 118, 488, 36);

// Used wherever a picture's fixed size decides the control's size, so the rectangle and the
// picture cannot differ in size.
QRect At(int x, int y, QSize s) {
    return QRect(QPoint(x, y), s);
}

// Leaves look at Look::Placed, the struct default, so the program draws the control itself and no
// picture is made for it.
Control Placed(std::string key, QRect r, bool hidden = false) {
    Control c;
    c.key = std::move(key);
    c.rect = r;
    c.hidden = hidden;
    return c;
}

// A self-drawn control over a well that DrawDialogBase paints into the background; when an icon is
// given, PaintWell makes it a round well.
Control Well(std::string key, QRect r, Icon icon = Icon::None) {
    Control c = Placed(std::move(key), r);
    c.look = Look::Well;
    c.icon = icon;
    return c;
}

// hidden, page, stack and backdrop keep their defaults, so a button shows on every page unless the
// caller changes it afterwards.
Control Button(std::string key, QRect r, Look look, QString text = {}, Icon icon = Icon::None) {
    Control c;
    c.key = std::move(key);
    c.rect = r;
    c.look = look;
    c.text = std::move(text);
    c.icon = icon;
    return c;
}

// Takes the control by value and returns the changed copy, so it can wrap a helper call inline.
Control OnPage(Control c, std::string page) {
    c.page = std::move(page);
    return c;
}

// All rectangles are absolute pixels in the 1080 x 600 main window. Hidden controls still get a
// rectangle, and the background under them stays bare.
void AddLightingControls(std::vector<Control>& out) {
    // Left: the lighting switch, always visible, and the trigger group that
    // nothing shows.
    out.push_back(Placed("CONTROL_DengStatic", QRect(40, 110, 132, 18)));
    out.push_back(Placed("CONTROL_DengStaPic", At(40, 134, kSwitchSize)));
    out.push_back(Placed("CONTROL_FYCFStatic", QRect(40, 172, 132, 16), true));
    out.push_back(Placed("CONTROL_FYdjcfStatic", QRect(40, 194, 34, 18), true));
    out.push_back(Placed("CONTROL_FYdjcfStaPic", At(76, 192, kChoiceSize), true));
    out.push_back(Placed("CONTROL_FYggcfStatc", QRect(106, 194, 34, 18), true));
    out.push_back(Placed("CONTROL_FYggcfStaPic", At(142, 192, kChoiceSize), true));

    // Row 1: effect, brightness, speed, direction, and the preset colours
    // that nothing shows.
    out.push_back(Placed("CONTROL_XGcombox", QRect(204, 110, 176, 26)));
    out.push_back(Placed("CONTROL_LightStatic", QRect(396, 113, 70, 20)));
    out.push_back(Placed("CONTROL_LightSlider", At(468, 112, kSliderSize)));
    out.push_back(Placed("CONTROL_SpeedStatic", QRect(622, 113, 62, 20)));
    out.push_back(Placed("CONTROL_SpeedSlider", At(686, 112, kSliderSize)));
    // Every mode puts the direction controls in the same place.
    for (const char* suffix : {"", "2", "3"}) {
        // Turns the suffix into a std::string so the + below builds keys such as
        // CONTROL_BLFXStatic, CONTROL_BLFXStatic2 and CONTROL_BLFXStatic3.
        const std::string s = suffix;
        out.push_back(Placed("CONTROL_BLFXStatic" + s, QRect(840, 113, 70, 20)));
        out.push_back(Placed("CONTROL_BLFXLStaPic" + s, At(912, 110, kDirectionSize)));
        out.push_back(Placed("CONTROL_BLFXRStaPic" + s, At(946, 110, kDirectionSize)));
        // Marks the three controls just pushed (indices size-1 to size-3) as stack 1. All three
        // suffix groups share the same rectangles and the same stack, so MayOverlap lets each copy
        // lie on the others.
        for (int i = 1; i <= 3; ++i) out[out.size() - i].stack = 1;
    }
    // Eight hidden preset swatches form a 4 x 2 grid with a 15-pixel pitch and 14-pixel cells,
    // leaving 1-pixel gaps. For example, i = 5 falls at column 1, row 1, so at (999, 124).
    for (int i = 0; i < 8; ++i)
        out.push_back(Placed("CONTROL_Color" + std::to_string(i + 1),
                             At(984 + 15 * (i % 4), 109 + 15 * (i / 4), kPresetSize), true));

    // Row 2: the two effect colour groups, the colour choice, and the static
    // and second-effect groups that nothing shows.
    const auto colourGroup = [&](const std::string& label, const std::string& button,
                                 const std::string& dcLabel, const std::string& dcPicture, int x,
                                 int y, bool hidden) {
        // Offsets are relative to the group's origin. For x = 204, y = 150, the label starts at
        // 204, the button spans 260 to 319, the second label starts at 326 and the picture at 364.
        out.push_back(Placed(label, QRect(x, y + 3, 54, 20), hidden));
        out.push_back(Placed(button, QRect(x + 56, y + 1, 60, 24), hidden));
        out.push_back(Placed(dcLabel, QRect(x + 122, y + 3, 36, 20), hidden));
        out.push_back(Placed(dcPicture, At(x + 160, y + 1, kMulticolorSize), hidden));
    };
    colourGroup("CONTROL_FYYSStatic", "CONTROL_FYYSButton", "CONTROL_FYSJSStatic",
                "CONTROL_FYSJSStaPic", 204, 150, false);
    colourGroup("CONTROL_HXysStatic", "CONTROL_HXysButton", "CONTROL_HXsjsStatic",
                "CONTROL_HXsjsStaPic", 414, 150, false);
    // Four colour pictures 30 pixels apart, at x 626, 656, 686 and 716. Each is 26 pixels wide, so
    // 4 pixels separate them.
    const char* choices[] = {"CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC",
                             "CONTROL_LANPIC"};
    for (int i = 0; i < 4; ++i)
        out.push_back(Placed(choices[i], At(626 + 30 * i, 150, kChoiceSize)));
    out.push_back(Placed("CONTROL_JTysStatic", QRect(760, 153, 48, 20), true));
    out.push_back(Placed("CONTROL_JTysButton", QRect(810, 151, 56, 24), true));
    out.push_back(Placed("CONTROL_TSysStatic", QRect(880, 153, 40, 20), true));
    out.push_back(Placed("CONTROL_TSysButton", QRect(922, 151, 50, 24), true));
    out.push_back(Placed("CONTROL_TSsjsStatic", QRect(976, 153, 30, 20), true));
    out.push_back(Placed("CONTROL_TSsjsStaPic", At(1008, 151, kMulticolorSize), true));

    // Row 3: per-key colours and the RGB boxes, and the third effect group
    // that nothing shows.
    out.push_back(Placed("CONTROL_USERysStatic", QRect(204, 193, 54, 20)));
    out.push_back(Placed("CONTROL_USERysButton", QRect(260, 191, 60, 24)));
    out.push_back(Placed("CONTROL_USERjsStatic", QRect(330, 193, 60, 20)));
    out.push_back(Placed("CONTROL_USERjsButton", QRect(392, 191, 60, 24)));
    out.push_back(Placed("CONTROL_USERgjStatic", QRect(466, 193, 44, 20)));
    out.push_back(Placed("CONTROL_USERgjStaPic1", At(512, 190, kToolSize)));
    out.push_back(Placed("CONTROL_USERgjStaPic2", At(546, 190, kToolSize)));
    out.push_back(Placed("CONTROL_umCombo", QRect(592, 190, 136, 26)));
    out.push_back(Placed("CONTROL_RGBStatic", QRect(744, 193, 32, 20)));
    out.push_back(Placed("COLOR_R", QRect(778, 191, 40, 24)));
    out.push_back(Placed("COLOR_G", QRect(822, 191, 40, 24)));
    out.push_back(Placed("COLOR_B", QRect(866, 191, 40, 24)));
    out.push_back(Placed("CONTROL_CDysStatic", QRect(918, 193, 30, 20), true));
    out.push_back(Placed("CONTROL_CDysButton", QRect(950, 191, 40, 24), true));
    out.push_back(Placed("CONTROL_CDsjsStatic", QRect(994, 193, 16, 20), true));
    out.push_back(Placed("CONTROL_CDsjsStaPic", At(1012, 191, kMulticolorSize), true));
}

// One control per PhysicalKey, in Keys() order, each keyed by SkinKeyOf. Placed keys get their
// rectangle from KeyRect; unplaced ones get a hidden 1 x 1 rectangle.
void AddKeyboard(std::vector<Control>& out) {
    for (const PhysicalKey& k : Keys()) {
        Control c;
        c.key = SkinKeyOf(k);
        if (!k.placed) {
            // Not on this keyboard: the button stays disabled, 1 x 1 at (1, 1).
            c.rect = QRect(1, 1, 1, 1);
            c.look = Look::Placed;
            c.hidden = true;
            out.push_back(c);
            continue;
        }
        c.rect = KeyRect(k.column, k.row, k.width, k.height);
        // Fn is a placed key of kind Fn, so it gets the KeyCap look. Only G keys use GKey, whose
        // picture leaves room for the program's caption.
        c.look = k.kind == KeyKind::GKey ? Look::GKey : Look::KeyCap;
        // F1-F4 read D1-D4 while flipped: the program draws their legends.
        const bool flips = k.button >= 1010 && k.button <= 1013;
        c.text = flips ? QString() : QString::fromUtf8(k.legend);
        // second stays empty for single-legend keys, which DrawLegends takes as the sign to draw
        // one centred legend.
        if (k.shifted) c.second = QString::fromUtf8(k.shifted);
        out.push_back(c);
    }
    // Lock indicators over the number pad, in the function row.
    const char* locks[][2] = {
        {"LOCK_NUM", "NUM"}, {"LOCK_CAPS", "CAPS"}, {"LOCK_SCROLL", "SCRL"}, {"LOCK_AB", "A/B"}};
    // Four indicators sit in columns 19 to 22 of row 0. KeyRect(19, 0, 1, 1) gives x 872 to 910
    // and y 272 to 310, so LOCK_NUM gets (873, 273, 36, 36).
    for (int i = 0; i < 4; ++i)
        out.push_back(Button(locks[i][0], KeyRect(19 + i, 0, 1, 1), Look::LockLed, locks[i][1]));
    // The flip switch sits over the G keys.
    const QRect cell = KeyRect(-2.5, 0, 2.25, 1);
    out.push_back(Button("FLIP_1", QRect(cell.left(), cell.top() + 6, 20, 24), Look::FlipButton, {},
                         Icon::Left));
    out.push_back(Button("FLIP_0", QRect(cell.left() + 22, cell.top() + 6, cell.width() - 44, 24),
                         Look::FlipIndicator));
    out.push_back(Button("FLIP_2", QRect(cell.right() - 19, cell.top() + 6, 20, 24),
                         Look::FlipButton, {}, Icon::Right));
}

} // namespace

// Each edge is rounded on its own from the unrounded position, so rounding errors never add up
// along a row. The 1-pixel inset on every side leaves a 2-pixel gap between neighbouring keys.
// Example, A at column 1.75, row 3: x0 = round(216.5) = 217, x1 = round(254.5) = 255, y0 = 272 +
// 3.5 * 38 = 405, y1 = 443, giving (218, 406, 36, 36).
QRect KeyRect(double column, double row, double width, double height) {
    // The function row stands half a key apart from the rest.
    const auto y = [](double r) { return kFunctionRowY + (r > 0 ? r + 0.5 : r) * kKeyPitch; };
    const int x0 = int(std::lround(kEscX + column * kKeyPitch));
    const int x1 = int(std::lround(kEscX + (column + width) * kKeyPitch));
    // y() pushes any row above 0, fractional rows too, down by half a pitch. Row 1 lands at 272 +
    // 1.5 * 38 = 329 and the G column's row 1.5 at 348, while row 0 stays at 272.
    const int y0 = int(std::lround(y(row)));
    const int y1 = int(std::lround(y(row) + height * kKeyPitch));
    return QRect(x0 + 1, y0 + 1, x1 - x0 - 2, y1 - y0 - 2);
}

// Linear scan that returns the first control with that key. A missing key throws runtime_error
// naming the key and the dialog rather than returning a default control.
const Control& Dialog::Find(const std::string& key) const {
    for (const Control& c : controls)
        if (c.key == key) return c;
    throw std::runtime_error("no control " + key + " in " + name);
}

// True when either control is a backdrop, when the two sit on different named pages, or when they
// share a non-zero stack. Example: FUNC_KEY_INPUT on "key" and FUNC_MACRO_LIST2 on "macro" may
// overlap, but the unpaged FUNC_MACRO_CYCLES_PROMPT and a macro-page control may not.
bool MayOverlap(const Control& a, const Control& b) {
    if (a.backdrop || b.backdrop) return true;
    if (!a.page.empty() && !b.page.empty() && a.page != b.page) return true;
    // stack 0 means no group, so two controls on the same page, or on no page, are never allowed
    // to overlap through this test.
    return a.stack != 0 && a.stack == b.stack;
}

// The version is shown with a leading v in a fixed 90 x 18 label.
Dialog MainDialog(const QString& version) {
    Dialog d;
    d.name = "Main";
    d.skinFile = "Main.ini";
    d.size = QSize(1080, 600);
    // No "Link": the program has no web site of its own, so the link opens the
    // help page that ships with it.
    auto& c = d.controls;

    // Title bar.
    c.push_back(Button("SOLVEN_VER", QRect(176, 24, 90, 18), Look::VersionLabel, "v" + version));
    c.push_back(Button("SOLVEN_LINK", QRect(760, 15, 100, 26), Look::Pill, {}, Icon::Link));
    // The web buttons have no address of the program's own: nothing is drawn
    // for them, and the program shows them only for a skin that gives one.
    c.push_back(Placed("CONTROL_Network", QRect(874, 15, 26, 26)));
    c.push_back(Placed("CONTROL_Facebook", QRect(902, 15, 26, 26)));
    c.push_back(Placed("CONTROL_twitter", QRect(930, 15, 26, 26)));
    c.push_back(Button("CONTROL_HELP", QRect(970, 14, 28, 28), Look::WindowButton, {}, Icon::Help));
    c.push_back(Button("CONTROL_MINIMIZE", QRect(1000, 14, 28, 28), Look::WindowButton, {},
                       Icon::Minimize));
    c.push_back(
        Button("CONTROL_CLOSE", QRect(1030, 14, 28, 28), Look::WindowButton, {}, Icon::Close));

    // Profiles and report rate.
    for (int i = 0; i < 3; ++i)
        c.push_back(Button("FUNC_PROFILE" + std::to_string(i + 1), QRect(24 + 118 * i, 60, 112, 32),
                           Look::Pill));
    c.push_back(Button("FUNC_PROFILES", QRect(378, 60, 32, 32), Look::Icon, {}, Icon::Profiles));
    c.push_back(Placed("CONTROL_UsbStatic", QRect(600, 66, 164, 20)));
    // Four rate buttons on a 72-pixel pitch from x 768. The first three are 68 wide with 4-pixel
    // gaps; the last is 72 wide, so it ends at 1056, the same right edge as CONTROL2_APPLY below.
    const char* rates[] = {"125", "250", "500", "1000"};
    for (int i = 0; i < 4; ++i)
        c.push_back(Button("FUNC_REPORT" + std::to_string(i + 1),
                           QRect(768 + 72 * i, 60, i == 3 ? 72 : 68, 32), Look::PillText,
                           QString(rates[i]) + " Hz"));

    // Only the order of the vector depends on this: lighting controls, then the keyboard, then the
    // commands.
    AddLightingControls(c);
    AddKeyboard(c);

    // Commands.
    c.push_back(Button("FUNC_MACRO", QRect(24, 550, 120, 34), Look::Pill));
    c.push_back(Button("FUNC_DEFAULT", QRect(150, 550, 120, 34), Look::Pill));
    c.push_back(Button("CONTROL_MENU", QRect(276, 550, 34, 34), Look::Icon, {}, Icon::Menu));
    // Button has no hidden parameter, so the switch is built first and hidden afterwards.
    Control hiddenSwitch =
        Button("FUNC_SWITCH", QRect(316, 550, 34, 34), Look::Icon, {}, Icon::Switch);
    hiddenSwitch.hidden = true;
    c.push_back(hiddenSwitch);
    c.push_back(Placed("CONTROL_JDTStatic", At(465, 562, kProgressSize)));
    c.push_back(Button("CONTROL_OK", QRect(716, 550, 108, 34), Look::Pill));
    c.push_back(Button("CONTROL_CANCEL", QRect(830, 550, 108, 34), Look::Pill));
    c.push_back(Button("CONTROL2_APPLY", QRect(944, 550, 112, 34), Look::Pill));
    return d;
}

// titled makes DrawDialogBase draw the bar before the title, and DIALOG_TITLE sits in kTitleRect
// just after that bar.
Dialog ProfileDialog() {
    Dialog d;
    d.name = "Profile";
    d.skinFile = "Profile.ini";
    d.size = QSize(600, 396);
    d.titled = true;
    auto& c = d.controls;
    // The words of the title and the buttons come from the program, in the
    // user's language: the pictures leave their place empty.
    c.push_back(Placed("DIALOG_TITLE", kTitleRect));
    c.push_back(Well("PROGRAM_LIST", QRect(24, 64, 432, 262)));
    c.push_back(Button("FUNC_ADD", QRect(472, 64, 104, 34), Look::Pill, {}, Icon::Add));
    c.push_back(Button("FUNC_LOAD", QRect(472, 106, 104, 34), Look::Pill, {}, Icon::Load));
    c.push_back(Button("FUNC_DELETE", QRect(472, 148, 104, 34), Look::Pill, {}, Icon::Delete));
    c.push_back(Button("CONTROL_OK", QRect(244, 344, 100, 34), Look::Pill, {}, Icon::Ok));
    c.push_back(Button("CONTROL_CANCEL", QRect(352, 344, 104, 34), Look::Pill, {}, Icon::Cancel));
    c.push_back(Button("CONTROL2_APPLY", QRect(472, 344, 104, 34), Look::Pill, {}, Icon::Apply));
    return d;
}

// Not titled: its title comes from the CONTROL_TITLE picture. CONTROL_MASK is the page picture
// that every page lies on, so it is marked backdrop to let page controls overlap it.
Dialog CompositeDialog() {
    Dialog d;
    d.name = "Composite";
    d.skinFile = "Composite.ini";
    d.size = QSize(560, 482);
    auto& c = d.controls;
    c.push_back(Button("CONTROL_TITLE", QRect(20, 10, 320, 32), Look::Title));
    c.push_back(Placed("KEY_SETTING", QRect(24, 50, 512, 20)));
    const char* tabs[] = {"CONTROL_KEY", "CONTROL_MACRO", "CONTROL_MEDIA", "CONTROL_FUNCTION"};
    // Four tabs, each 125 wide, on a 129-pixel pitch from x 24 to 536, leaving 4 pixels between
    // tabs.
    for (int i = 0; i < 4; ++i)
        c.push_back(Button(tabs[i], QRect(24 + 129 * i, 76, 125, 32), Look::Tab));
    Control panel = Button("CONTROL_MASK", QRect(20, 112, 520, 300), Look::PagePanel);
    panel.backdrop = true;
    c.push_back(panel);

    // Single key page.
    // The page prompts have two lines of room: a language's sentence may
    // need them.
    for (Control k : {Placed("TISHI_SINGLE_STATIC", kPromptRect),
                      Well("FUNC_KEY_INPUT", QRect(40, 156, 300, 44)),
                      Placed("FUNC_KEY_RADIO_KB", QRect(40, 218, 18, 18)),
                      Placed("FUNC_KEY_RADIO_KB_STATIC", QRect(64, 216, 220, 22)),
                      Placed("FUNC_KEY_RADIO_MOU", QRect(40, 252, 18, 18)),
                      Placed("FUNC_KEY_RADIO_MOU_STATIC", QRect(64, 250, 220, 22)),
                      Placed("FUNC_MOUSE_SELECT", QRect(64, 280, 220, 28))})
        c.push_back(OnPage(k, "key"));
    // The media and function pages each hold a prompt and one selector in the same rectangles,
    // told apart only by their page name.
    c.push_back(OnPage(Placed("MEDIA_SETTING_TISHI", kPromptRect), "media"));
    c.push_back(OnPage(Placed("FUNC_MEDIA_SELECT", QRect(40, 158, 300, 30)), "media"));
    c.push_back(OnPage(Placed("FUNCTION_KEY_SETTING_TISHI", kPromptRect), "function"));
    c.push_back(OnPage(Placed("FUNC_FUNCTION_SELECT", QRect(40, 158, 300, 30)), "function"));

    // Macro page.
    for (Control k :
         {Placed("MARCO_NAME_SETTING", QRect(36, 126, 124, 24)),
          Placed("FUNC_MACRO_LIST", QRect(162, 124, 164, 28)),
          Button("FUNC_MACRO_ADD", QRect(334, 124, 84, 28), Look::Pill),
          Button("FUNC_MACRO_DELETE", QRect(424, 124, 100, 28), Look::Pill),
          Well("FUNC_MACRO_LIST2", QRect(36, 162, 290, 204)),
          Button("FUNC_MACRO_RECORD", QRect(338, 162, 186, 32), Look::Pill, {}, Icon::Record),
          Button("FUNC_MACRO_DELETE2", QRect(338, 202, 90, 28), Look::Pill),
          Button("FUNC_MACRO_CLEAR", QRect(434, 202, 90, 28), Look::Pill),
          Button("FUNC_MACRO_UP_TOP", QRect(338, 236, 90, 28), Look::Pill),
          Button("FUNC_MACRO_UP", QRect(434, 236, 90, 28), Look::Pill),
          Button("FUNC_MACRO_DOWN", QRect(338, 270, 90, 28), Look::Pill),
          Button("FUNC_MACRO_DOWN_BOTTOM", QRect(434, 270, 90, 28), Look::Pill),
          Placed("FUNC_MACRO_RECORD_DELAY", QRect(338, 312, 18, 18)),
          Placed("FUNC_MACRO_RECORD_DELAY2", QRect(362, 310, 162, 22)),
          Button("FUNC_MACRO_COPY", QRect(338, 338, 90, 28), Look::Pill),
          Button("FUNC_MACRO_PASTE", QRect(434, 338, 90, 28), Look::Pill),
          Well("FUNC_MACRO_CYCLES", QRect(140, 376, 60, 26))})
        c.push_back(OnPage(k, "macro"));
    // The cycles label shows on every page.
    c.push_back(Placed("FUNC_MACRO_CYCLES_PROMPT", QRect(36, 378, 100, 22)));

    // These controls have no page, so they show under every page.
    c.push_back(Button("CONTROL_CLEAR", QRect(24, 432, 34, 34), Look::Icon, {}, Icon::Clear));
    c.push_back(Button("CONTROL_OSK", QRect(64, 432, 34, 34), Look::Icon, {}, Icon::Keyboard));
    c.push_back(Button("CONTROL_OK", QRect(224, 432, 100, 34), Look::Pill));
    c.push_back(Button("CONTROL_CANCEL", QRect(330, 432, 100, 34), Look::Pill));
    c.push_back(Button("CONTROL2_APPLY", QRect(436, 432, 100, 34), Look::Pill));
    return d;
}

// Titled like the profile dialog; its four buttons share one 36-pixel-high row at y 156.
Dialog UpdateDialog() {
    Dialog d;
    d.name = "UpdateDlg";
    d.skinFile = "UpdateDlg.ini";
    d.size = QSize(480, 212);
    d.titled = true;
    auto& c = d.controls;
    c.push_back(Placed("DIALOG_TITLE", kTitleRect));
    c.push_back(Well("CONTROL_UPStatic", QRect(24, 72, 432, 40)));
    c.push_back(Placed("UPDATE_NOTE", QRect(24, 120, 432, 20)));
    // Not used by the dialog; it stays hidden beside the title.
    c.push_back(Placed("CONTROL_UPCombox", QRect(300, 22, 156, 22), true));
    c.push_back(Button("CONTROL_OPENButton", QRect(24, 156, 100, 36), Look::Pill, {}, Icon::Load));
    c.push_back(
        Button("CONTROL_BACKUPButton", QRect(130, 156, 104, 36), Look::Pill, {}, Icon::Backup));
    c.push_back(Button("CONTROL_UPButton", QRect(250, 156, 100, 36), Look::Pill, {}, Icon::Update));
    c.push_back(
        Button("CONTROL_CUPButton", QRect(356, 156, 100, 36), Look::Pill, {}, Icon::Cancel));
    return d;
}

} // namespace skingen
