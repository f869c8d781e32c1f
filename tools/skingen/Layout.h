// The layout table: every control of the four skinned dialogs, with its
// rectangle and how it is drawn. The skin files and every picture are made
// from this table alone, so a control's picture always sits under it.
#pragma once

#include <QRect>
#include <QString>
#include <string>
#include <vector>

namespace skingen {

enum class Look {
    Placed,        // a control that draws itself (label, list, combo, edit, picture)
    Well,          // the same, on an inset well drawn into the background
    KeyCap,        // a key of the keyboard
    GKey,          // a G key: its caption comes from the program
    LockLed,       // lock indicator
    FlipIndicator, // shows which of the two layouts of the top row is on
    FlipButton,    // toggles it
    Pill,          // command button; the program draws its caption
    PillText,      // command button with its words drawn here (numbers only)
    Tab,           // page button of the assignment editor
    Icon,          // round icon button
    WindowButton,  // help, minimise, close
    VersionLabel,
    PagePanel, // the assignment editor's page picture
    Title,     // the assignment editor's title picture
};

enum class Icon {
    None,
    Help,
    Minimize,
    Close,
    Menu,
    Profiles,
    Link,
    Clear,
    Keyboard,
    Add,
    Load,
    Delete,
    Globe,
    Chat,
    Share,
    Left,
    Right,
    Ok,
    Cancel,
    Apply,
    Update,
    Backup,
    Record,
    Top,
    Up,
    Down,
    Bottom,
    Switch
};

struct Control {
    std::string key;
    QRect rect;
    Look look = Look::Placed;
    QString text;   // legend or words
    QString second; // second legend
    Icon icon = Icon::None;
    // The assignment editor shows one page of controls at a time; controls
    // of different pages share the page area.
    std::string page;
    // Alternative places of one control group (the direction controls).
    int stack = 0;
    bool hidden = false;   // never shown: the background stays bare under it
    bool backdrop = false; // drawn under the controls of the pages
    bool Image() const { return look != Look::Placed && look != Look::Well; }
};

struct Dialog {
    std::string name;     // file prefix of its pictures, "Main"
    std::string skinFile; // "Main.ini"
    QSize size;
    bool titled = false; // the bar before a title the program writes
    std::string link;    // "Link" of "SCREEN", main window only
    std::vector<Control> controls;

    const Control& Find(const std::string& key) const;
};

Dialog MainDialog(const QString& version);
Dialog ProfileDialog();
Dialog CompositeDialog();
Dialog UpdateDialog();

// Sizes of the lighting pictures, which decide the size of their controls.
inline constexpr QSize kSwitchSize{56, 28};
inline constexpr QSize kDirectionSize{30, 26};
inline constexpr QSize kChoiceSize{26, 26};
inline constexpr QSize kMulticolorSize{32, 24};
inline constexpr QSize kToolSize{30, 26};
inline constexpr QSize kSliderSize{138, 22};
inline constexpr QSize kProgressSize{150, 10};
inline constexpr QSize kPresetSize{14, 14};

// The keyboard's key pitch and the place of Esc in the main window.
inline constexpr int kKeyPitch = 38;
QRect KeyRect(double column, double row, double width, double height);

// Where controls may overlap: pages of the editor, a page picture under its
// page, the alternative places of one group.
bool MayOverlap(const Control& a, const Control& b);

} // namespace skingen
