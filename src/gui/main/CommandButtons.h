// The main window's own buttons beside the keyboard picture: the three
// profiles, the report rates, Default, Apply, the menu, Macros, the profile
// manager, the link, OK, Cancel, help, minimise and close, with the report
// rate label. Each is named after its skin key; the window connects each to
// its own slot and tells the buttons what to show.
#pragma once

#include "core/util/IniFile.h"
#include "gui/skin/PictureSheet.h"

#include <QObject>
#include <array>
#include <string_view>

class QLabel;
class QWidget;

namespace t740 {

class ImageButton;

class CommandButtons : public QObject {
    Q_OBJECT
public:
    // The sheets the main window draws its buttons from.
    struct Sheets {
        SheetRef normal, hover, pressed, highlighted;
    };

    // Places every button from the main skin as a child of `window`.
    CommandButtons(QWidget& window, const IniFile& skin, const Sheets& sheets);

    // Captions, tooltips and the report rate label in the language.
    void Retranslate(int language);
    // The profile the keyboard uses lights its button; the profile manager
    // button names the profile file.
    void ShowProfile(int profile, const QString& managerCaption, const QString& managerTooltip);
    // `idle`: no job writes the keyboard as a whole and it is connected.
    void ShowStates(bool idle, bool canApply);

    std::array<ImageButton*, 3> profiles{};
    std::array<ImageButton*, 4> reportRates{};
    ImageButton* defaults = nullptr;
    ImageButton* apply = nullptr;
    ImageButton* menu = nullptr;
    ImageButton* macro = nullptr;
    ImageButton* profileManager = nullptr;
    ImageButton* link = nullptr;
    ImageButton* version = nullptr;
    ImageButton* ok = nullptr;
    ImageButton* cancel = nullptr;
    ImageButton* help = nullptr;
    ImageButton* minimize = nullptr;
    ImageButton* close = nullptr;
    ImageButton* lightingSwitch = nullptr; // placed, never shown

private:
    ImageButton* Place(std::string_view key, const SheetSet& sheets);

    QWidget& window_;
    const IniFile& skin_;
    QLabel* reportLabel_ = nullptr;
    int language_ = 0;
};

} // namespace t740
