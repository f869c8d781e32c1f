// The names through which the program finds its skin: the skin files, the
// keys of their "BUTTONINFO" sections and the picture files in the skin
// folder. The windows take every name from here, and the skin data test
// checks that the generated skin has each of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace t740::skin {

inline constexpr std::string_view kSkinFolder = "Skins";
inline constexpr std::string_view kScreenSection = "SCREEN";
inline constexpr std::string_view kButtonSection = "BUTTONINFO";
inline constexpr std::string_view kScreenMain = "Main";
inline constexpr std::string_view kScreenMask = "Mask";
inline constexpr std::string_view kScreenLink = "Link";

// One skin file per dialog, by dialog template number.
inline constexpr std::string_view kMainSkin = "Main.ini";           // 102
inline constexpr std::string_view kProfileSkin = "Profile.ini";     // 131
inline constexpr std::string_view kCompositeSkin = "Composite.ini"; // 134
inline constexpr std::string_view kUpdateSkin = "UpdateDlg.ini";    // 149

// The title of a dialog whose skin leaves it to the program.
inline constexpr std::string_view kDialogTitle = "DIALOG_TITLE";

// Main window. The key buttons use KeyButtonKey, the G buttons GButtonKey.
inline constexpr std::string_view kMainSheets[] = {
    "main_normal.jpg", "main_over.jpg",   "main_down.jpg",  "main_disable.jpg",
    "Arrow.jpg",       "main_color0.jpg", "main_color1.jpg"};
inline constexpr std::string_view kMainImageButtons[] = {
    "KEY_FN",           "LOCK_CAPS",      "LOCK_NUM",     "LOCK_SCROLL",    "LOCK_AB",
    "FLIP_0",           "FLIP_1",         "FLIP_2",       "FUNC_PROFILE1",  "FUNC_PROFILE2",
    "FUNC_PROFILE3",    "FUNC_REPORT1",   "FUNC_REPORT2", "FUNC_REPORT3",   "FUNC_REPORT4",
    "FUNC_DEFAULT",     "CONTROL2_APPLY", "CONTROL_MENU", "FUNC_MACRO",     "FUNC_PROFILES",
    "SOLVEN_LINK",      "SOLVEN_VER",     "CONTROL_OK",   "CONTROL_CANCEL", "CONTROL_HELP",
    "CONTROL_MINIMIZE", "CONTROL_CLOSE",  "FUNC_SWITCH"};
inline constexpr std::string_view kMainPlacedControls[] = {
    "COLOR_R",          "COLOR_G",         "COLOR_B",           "CONTROL_Network",
    "CONTROL_Facebook", "CONTROL_twitter", "CONTROL_UsbStatic", "CONTROL_JDTStatic"};
// The lighting controls; the direction keys also come with the suffixes "2"
// (modes 1-3) and "3" (mode 12).
inline constexpr std::string_view kLightingControls[] = {
    "CONTROL_DengStatic",    "CONTROL_DengStaPic",    "CONTROL_XGcombox",
    "CONTROL_LightStatic",   "CONTROL_LightSlider",   "CONTROL_SpeedStatic",
    "CONTROL_SpeedSlider",   "CONTROL_BLFXStatic",    "CONTROL_BLFXLStaPic",
    "CONTROL_BLFXRStaPic",   "CONTROL_BLFXStatic2",   "CONTROL_BLFXLStaPic2",
    "CONTROL_BLFXRStaPic2",  "CONTROL_BLFXStatic3",   "CONTROL_BLFXLStaPic3",
    "CONTROL_BLFXRStaPic3",  "CONTROL_FYYSStatic",    "CONTROL_FYYSButton",
    "CONTROL_FYSJSStatic",   "CONTROL_FYSJSStaPic",   "CONTROL_HXysStatic",
    "CONTROL_HXysButton",    "CONTROL_HXsjsStatic",   "CONTROL_HXsjsStaPic",
    "CONTROL_HONGPIC",       "CONTROL_HUANGPIC",      "CONTROL_LVPIC",
    "CONTROL_LANPIC",        "CONTROL_USERysStatic",  "CONTROL_USERysButton",
    "CONTROL_USERjsStatic",  "CONTROL_USERjsButton",  "CONTROL_USERgjStatic",
    "CONTROL_USERgjStaPic1", "CONTROL_USERgjStaPic2", "CONTROL_umCombo",
    "CONTROL_RGBStatic"};
// Placed and always hidden.
inline constexpr std::string_view kHiddenLightingControls[] = {
    "CONTROL_JTysStatic",  "CONTROL_JTysButton",   "CONTROL_FYCFStatic",   "CONTROL_FYdjcfStatic",
    "CONTROL_FYggcfStatc", "CONTROL_FYdjcfStaPic", "CONTROL_FYggcfStaPic", "CONTROL_TSysStatic",
    "CONTROL_TSysButton",  "CONTROL_TSsjsStatic",  "CONTROL_TSsjsStaPic",  "CONTROL_CDysStatic",
    "CONTROL_CDysButton",  "CONTROL_CDsjsStatic",  "CONTROL_CDsjsStaPic",  "CONTROL_Color1",
    "CONTROL_Color2",      "CONTROL_Color3",       "CONTROL_Color4",       "CONTROL_Color5",
    "CONTROL_Color6",      "CONTROL_Color7",       "CONTROL_Color8"};

// Lighting pictures, besides the numbered ones (SliderPicture, ProgressPicture,
// PresetColorPicture).
inline constexpr std::string_view kLightingPictures[] = {
    "dengup.bmp",  "dengdown.bmp",   "leftup.bmp",  "leftdown.bmp", "rightup.bmp", "rightdown.bmp",
    "upup.bmp",    "updown.bmp",     "downup.bmp",  "downdown.bmp", "julong.bmp",  "julongdown.bmp",
    "kuosan.bmp",  "kuosandown.bmp", "hong.bmp",    "hongok.bmp",   "huang.bmp",   "huangok.bmp",
    "lv.bmp",      "lvok.bmp",       "lan.bmp",     "lanok.bmp",    "sjsup.bmp",   "sjsdown.bmp",
    "user1up.bmp", "user1down.bmp",  "user2up.bmp", "user2down.bmp"};
inline constexpr int kSliderPictureCount = 26;   // "0.bmp" ... "25.bmp"
inline constexpr int kProgressPictureCount = 10; // "jdt1.bmp" ... "jdt10.bmp"
inline constexpr int kPresetColorCount = 8;      // "Color1.bmp" ... "Color8.bmp"
// Copied over a profile's colour set file when its lighting is restored.
inline constexpr std::string_view kColorSetTemplate = "UserDengColor_3.userd";

// Profile manager.
inline constexpr std::string_view kProfileSheets[] = {"Profile_normal.jpg", "Profile_over.jpg",
                                                      "Profile_down.jpg"};
inline constexpr std::string_view kProfileImageButtons[] = {
    "CONTROL_OK", "CONTROL_CANCEL", "FUNC_ADD", "FUNC_LOAD", "FUNC_DELETE", "CONTROL2_APPLY"};
inline constexpr std::string_view kProfilePlacedControls[] = {"PROGRAM_LIST", "DIALOG_TITLE"};

// Assignment editor: five picture sets in the order normal, hover, pressed,
// disabled.
struct PictureSet {
    std::string_view normal, hover, pressed, disabled;
};
inline constexpr PictureSet kKeySet{"key_normal.jpg", "key_over.jpg", "key_down.jpg",
                                    "key_normal.jpg"};
inline constexpr PictureSet kMacroSet{"macro_normal.jpg", "macro_over.jpg", "macro_down.jpg",
                                      "macro_disable.jpg"};
inline constexpr PictureSet kMacro2Set{"macro2_normal.jpg", "macro2_over.jpg", "macro2_down.jpg",
                                       "macro2_disable.jpg"};
inline constexpr PictureSet kMediaSet{"media_normal.jpg", "media_over.jpg", "media_down.jpg",
                                      "media_normal.jpg"};
inline constexpr PictureSet kFunctionSet{"function_normal.jpg", "function_over.jpg",
                                         "function_down.jpg", "function_normal.jpg"};
inline constexpr const PictureSet* kCompositeSets[] = {&kKeySet, &kMacroSet, &kMacro2Set,
                                                       &kMediaSet, &kFunctionSet};
// Read against the key set (the macro2 set in macro-only mode).
inline constexpr std::string_view kCompositeKeyButtons[] = {
    "CONTROL_OK", "CONTROL_CANCEL", "CONTROL_KEY", "CONTROL_MACRO", "CONTROL_MEDIA",
    "CONTROL_FUNCTION", "CONTROL_CLEAR", "CONTROL_OSK", "CONTROL_MASK", "CONTROL_TITLE",
    // Apply: a place for the editor's own Apply button, drawn like OK.
    "CONTROL2_APPLY"};
// Read against the macro set.
inline constexpr std::string_view kCompositeMacroButtons[] = {
    "FUNC_MACRO_ADD", "FUNC_MACRO_DELETE", "FUNC_MACRO_RECORD", "FUNC_MACRO_DELETE2",
    "FUNC_MACRO_CLEAR", "FUNC_MACRO_UP_TOP", "FUNC_MACRO_UP", "FUNC_MACRO_DOWN",
    "FUNC_MACRO_DOWN_BOTTOM",
    // Copy and Paste of the current macro as text.
    "FUNC_MACRO_COPY", "FUNC_MACRO_PASTE"};
inline constexpr std::string_view kCompositePlacedControls[] = {
    "KEY_SETTING", "TISHI_SINGLE_STATIC", "FUNC_KEY_INPUT", "FUNC_KEY_RADIO_KB",
    "FUNC_KEY_RADIO_KB_STATIC", "FUNC_KEY_RADIO_MOU", "FUNC_KEY_RADIO_MOU_STATIC",
    "MEDIA_SETTING_TISHI", "FUNC_MEDIA_SELECT", "FUNCTION_KEY_SETTING_TISHI",
    "FUNC_FUNCTION_SELECT", "MARCO_NAME_SETTING", "FUNC_MACRO_LIST", "FUNC_MACRO_CYCLES",
    "FUNC_MACRO_CYCLES_PROMPT", "FUNC_MACRO_LIST2", "FUNC_MACRO_RECORD_DELAY",
    "FUNC_MACRO_RECORD_DELAY2",
    // The mouse function list, which sits under the mouse check box.
    "FUNC_MOUSE_SELECT"};

// Firmware update dialog.
inline constexpr std::string_view kUpdateSheets[] = {"update_normal.jpg", "update_over.jpg"};
inline constexpr std::string_view kUpdateImageButtons[] = {
    "CONTROL_UPButton", "CONTROL_CUPButton", "CONTROL_OPENButton", "CONTROL_BACKUPButton"};
inline constexpr std::string_view kUpdatePlacedControls[] = {"CONTROL_UPStatic", "CONTROL_UPCombox",
                                                             "DIALOG_TITLE", "UPDATE_NOTE"};

// "KEY_%03X" with the key's row (KEY_01E for A, KEY_0D2 for Insert).
std::string KeyButtonKey(std::uint16_t keyRow);
// "FUNC_G%d", n = 1..9.
std::string GButtonKey(int n);
// "%d.bmp": brightness position p is picture p, speed position p picture 10 + p.
std::string SliderPicture(int n);
// "jdt%d.bmp", n = 1..10.
std::string ProgressPicture(int n);
// "Color%d.bmp", n = 1..8.
std::string PresetColorPicture(int n);
// "icon%d.png": the program's icon and its tray icons by resource number
// (128 and 141 the keyboard, 142 the play symbol).
std::string IconPicture(int resource);
inline constexpr int kIconResources[] = {128, 141, 142};

} // namespace t740::skin
