// Every key the program looks up in the language files, in one place.
//
// To show a new text:
//   1. add its key below, in the group of the window that shows it, with how
//      it is used (the data test holds captions and names to a length that
//      fits their buttons and lists, and checks format texts' conversions);
//   2. add the text to all four files in data/lang (Lang0409.ini English,
//      Lang0804.ini Simplified Chinese, Lang0404.ini Traditional Chinese,
//      Lang040C.ini French);
//   3. name the key in code through TextKey("KEY") (LightKey for the LIGHT
//      section): a key missing from this list does not compile.
// The language files test checks that every key listed here has a non-empty
// text in every file, and that the files hold no key that is not listed.
#pragma once

#include <cstdint>
#include <string_view>

namespace t740 {

enum class TextUse : uint8_t {
    Text,         // message, prompt, heading, tooltip, menu item: gets the room it needs
    Caption,      // on a button, or a label beside a control: a few words
    Name,         // an entry of a list or column: a key, function or mode name
    NumberFormat, // FormatText with one number
    TextFormat,   // FormatText with one text
    SettingName,  // used as a value name in the settings: must be a valid INI key
};

struct TextKeyInfo {
    std::string_view key;
    TextUse use;
};

// Section "TEXT".
inline constexpr TextKeyInfo kTextKeys[] = {
    // Main window, tray icon and about box.
    {"MAIN_CAPTION", TextUse::Text},
    {"MAIN_NO_DEVICE_PROMPT", TextUse::Text},
    {"MAIN_NO_KEYBOARD_NOTICE", TextUse::Text}, // on the window, when there is no tray
    {"MAIN_DEFAULT_MATRIX_PROMPT", TextUse::Text},
    {"KEYBOARD_TRAY_DESC", TextUse::Text},
    {"MENU_11", TextUse::Text},
    {"MENU_22", TextUse::Text},
    {"MENU_33", TextUse::Text},
    {"LANG_ABOUT_TITLE", TextUse::Caption},
    {"GUANYU_JIESHAO", TextUse::Text},
    {"GUANYU_BANQUAN", TextUse::Text},
    {"LANG_ABOUT_OK", TextUse::Caption},

    // Main window commands.
    {"PROFILE_1", TextUse::Caption},
    {"PROFILE_2", TextUse::Caption},
    {"PROFILE_3", TextUse::Caption},
    {"PROFILE_MACRO", TextUse::Caption},
    {"PROFILE_DEFAULT", TextUse::Caption},
    {"PROFILE_OK", TextUse::Caption},
    {"PROFILE_CANCLE", TextUse::Caption},
    {"PROFILE_APPLY", TextUse::Caption},
    {"MAIN_MINIMIZE_PROMPT", TextUse::Text},
    {"MAIN_MENU_PROMPT", TextUse::Text},
    {"MAIN_CLOSE_PROMPT", TextUse::Text},
    {"MAIN_PROMPT_DEFAULT", TextUse::Text},
    {"MAIN_APPLY_FAILED", TextUse::Text},
    {"PROFILE_SWITCH_KEPT", TextUse::Text},
    {"MAIN_START_CHANGES", TextUse::Text},
    {"MAIN_STORE_DIFFERS", TextUse::Text},
    {"MAIN_CHANGES_WRITE", TextUse::Text},
    {"MAIN_CHANGES_SHOW_KEYBOARD", TextUse::Text},
    {"MAIN_RESTORE_PENDING", TextUse::Text},
    {"MACRO_MEMORY_USE", TextUse::TextFormat},
    {"MAIN_REPLUG_CHANGES", TextUse::Text},
    {"MAIN_MACROS_UNREADABLE", TextUse::Text},
    {"MENU_1", TextUse::Text},
    {"MENU_2", TextUse::Text},
    {"MENU_3", TextUse::Text},
    {"MENU_4", TextUse::Text},
    {"MENU_LANGUAGE", TextUse::Text},
    {"MENU_LANGUAGE_SYSTEM", TextUse::Text},
    {"MAIN_EXIT_PROMPT", TextUse::Text},
    {"MAIN_EXIT_APPLY", TextUse::Text}, // message box buttons take the room they need
    {"MAIN_EXIT_DISCARD", TextUse::Text},
    {"MAIN_EXIT_STAY", TextUse::Text},
    {"MAIN_NO_OPENER", TextUse::TextFormat},
    {"MAIN_SUPPORT", TextUse::Caption},
    {"MAIN_HELP_PROMPT", TextUse::Text},
    {"MAIN_HELP_LINK", TextUse::Text},
    {"MAIN_RESTORE_TITLE", TextUse::Text},
    {"MAIN_BACKUP_TITLE", TextUse::Text},
    {"FILE_WRITE_FAILED", TextUse::TextFormat},

    // Profiles: menu, switching, import, profile manager.
    {"DEFAULT_PROFILE_NAME", TextUse::Text},
    {"PROFILE_TIP", TextUse::Text},
    {"PROFILE_SELECT_PROMPT", TextUse::Text},
    {"PROFILE_SEELCT_PROMPT2", TextUse::Text},
    {"PROFILE_SWITCH_FAILED", TextUse::Text},
    {"MAIN_LIGHTING_FAILED", TextUse::Text},
    // The lighting switch's two words, beside its knob.
    {"LIGHTING_ON", TextUse::Caption},
    {"LIGHTING_OFF", TextUse::Caption},
    {"MAIN_STORE_CHANGED", TextUse::Text},
    {"PROFILE_FORMAT_ERROR", TextUse::TextFormat},
    {"MAIN_PROMPT_INPORT", TextUse::Text},
    {"PROFILE_NEW", TextUse::Name}, // a file name, without folder or extension
    {"PROFILE_COLUMN_ACTIVE", TextUse::Caption},
    {"PROFILE_COLUMN_NAME", TextUse::Caption},
    {"PROFILE_COLUMN_PATH", TextUse::Caption},
    {"PROFILE_LOAD_TITLE", TextUse::Text},
    {"PROFILE_NEW_TITLE", TextUse::Text},
    {"PROFILE_FILES", TextUse::Text},
    {"PROFILE_ALL_FILES", TextUse::Text},
    // A file kept in the list: the word in its Active column, and why.
    {"PROFILE_FILE_ROW", TextUse::Name},
    {"PROFILE_FILE_ROW_TIP", TextUse::Text},
    // The words the program draws on the skin's pictures: title and buttons.
    {"PROFILE_MANAGER_TITLE", TextUse::Text},
    {"PROFILE_ADD", TextUse::Caption},
    {"PROFILE_LOAD", TextUse::Caption},
    {"PROFILE_DELETE", TextUse::Caption},

    // Firmware version check and update dialog.
    {"UPDATE_VERSION_LOW", TextUse::Text},
    {"UPDATE_VERSION_TITLE", TextUse::Text},
    {"UPDATE_OPEN_TITLE", TextUse::Text},
    {"UPDATE_SELECT_FILE", TextUse::Text},
    {"UPDATE_BOOT_FAILED", TextUse::Text},
    {"UPDATE_RUN_FAILED", TextUse::Text},
    {"UPDATE_BACKUP_OK", TextUse::Text},
    {"UPDATE_BACKUP_FAILED", TextUse::Text},
    {"UPDATE_OPEN", TextUse::Caption},
    {"UPDATE_BACKUP", TextUse::Caption},
    {"UPDATE_START", TextUse::Caption},
    {"UPDATE_KEEP_PLUGGED", TextUse::Text},
    {"UPDATE_NOT_FOUND", TextUse::TextFormat},

    // Upload of the macros.
    {"EXTRA_MACRO_TOO_LONG", TextUse::NumberFormat},
    {"EXTRA_PROFILE_SPACE_TIGHT", TextUse::Text},
    {"MACRO_NEW_PREFIX", TextUse::Name}, // followed by a number

    // Key button tooltips: name, then SET, then one of the others, then ")".
    {"KEY_PROMPT_SET", TextUse::Text},
    {"KEY_PROMPT_SINGLE", TextUse::Text},
    {"KEY_PROMPT_MACRO", TextUse::Text},
    {"KEY_PROMPT_MEDIA", TextUse::Text},
    {"KEY_PROMPT_FUNCTION", TextUse::Text},

    // Assignment editor.
    {"MACRO_OK", TextUse::Caption},
    {"MACRO_CANCLE", TextUse::Caption},
    {"SINGLE_KEY", TextUse::Caption},
    {"MACRO_SETTING", TextUse::Caption},
    {"MULTI_MEDIA", TextUse::Caption},
    {"FUNCTION_KEY", TextUse::Caption},
    {"COMPOSITE_PROMPT_CLEAR", TextUse::Text},
    {"COMPOSITE_PROMPT_OSK", TextUse::Text},
    {"KEY_SETTING_TISHI", TextUse::Text},
    {"KEY_DESKTOP_SHORTCUTS", TextUse::Text}, // where the desktop keeps its shortcuts
    {"MACRO_EDIT_TISHI", TextUse::Text},
    {"SINGLE_STATIC", TextUse::Text},
    {"IDS_MACRO_KB_KEY", TextUse::Caption},
    {"IDS_MACRO_MOU_KEY", TextUse::Caption},
    {"MEDIA_EDIT_TISHI", TextUse::Text},
    {"FUNCTION_TISHI", TextUse::Text},
    {"MACRO_NAME_SETTING", TextUse::Caption},
    {"MACRO_CYCLES", TextUse::Caption},
    {"MACRO_ERR_MAX", TextUse::NumberFormat},
    {"MACRO_DELETE_CONFIRM_OF_KEYS", TextUse::Text},
    {"APPLY_PROMPT", TextUse::Text},
    {"MACRO_APPLY", TextUse::Caption},
    {"MACRO_ADD", TextUse::Caption},
    {"MACRO_DELETE", TextUse::Caption},
    {"KEY_PICKER_TITLE", TextUse::Text},
    {"KEY_PICKER_FILTER", TextUse::Text},
    {"KEY_EDITOR_TITLE", TextUse::Text},
    {"MACRO_EDITOR_TITLE", TextUse::Text},

    // Macro action list and recorder.
    {"MACRO_KEYS_TISHI", TextUse::Name},
    {"MACRO_ACTION_TISHI", TextUse::Name},
    {"MACRO_DELAY_MS", TextUse::Name},
    {"A_RECORD", TextUse::Caption},
    {"MACRO_ACTION_RECORD", TextUse::Caption},
    {"MACRO_ACTION_STOP_RECORD", TextUse::Caption},
    {"A_DELETE", TextUse::Caption},
    {"A_CLEAR", TextUse::Caption},
    {"A_TOP", TextUse::Caption},
    {"A_UP", TextUse::Caption},
    {"A_DOWN", TextUse::Caption},
    {"A_BOTTOM", TextUse::Caption},
    {"RECORD_DELAY", TextUse::Caption},
    {"MACRO_ACTION_RECORD_DELAY", TextUse::SettingName},
    {"MACRO_ACTION_CLEAR_CONFIRM", TextUse::Text},
    {"MACRO_ACTION_ERR_DELAY_MAX", TextUse::NumberFormat},
    // The current macro as text, through the clipboard.
    {"MACRO_COPY", TextUse::Caption},
    {"MACRO_PASTE", TextUse::Caption},
    {"MACRO_PASTE_ERROR", TextUse::TextFormat},

    // Key names: a key without a text of its own, then the key table.
    {"UNKNOWN_KEY", TextUse::NumberFormat},
    {"IDS_KEYBOARD_ESC", TextUse::Name},
    {"IDS_KEYBOARD_1", TextUse::Name},
    {"IDS_KEYBOARD_2", TextUse::Name},
    {"IDS_KEYBOARD_3", TextUse::Name},
    {"IDS_KEYBOARD_4", TextUse::Name},
    {"IDS_KEYBOARD_5", TextUse::Name},
    {"IDS_KEYBOARD_6", TextUse::Name},
    {"IDS_KEYBOARD_7", TextUse::Name},
    {"IDS_KEYBOARD_8", TextUse::Name},
    {"IDS_KEYBOARD_9", TextUse::Name},
    {"IDS_KEYBOARD_0", TextUse::Name},
    {"IDS_KEYBOARD_MINUS", TextUse::Name},
    {"IDS_KEYBOARD_EQU", TextUse::Name},
    {"IDS_KEYBOARD_BS", TextUse::Name},
    {"IDS_KEYBOARD_TAB", TextUse::Name},
    {"IDS_KEYBOARD_Q", TextUse::Name},
    {"IDS_KEYBOARD_W", TextUse::Name},
    {"IDS_KEYBOARD_E", TextUse::Name},
    {"IDS_KEYBOARD_R", TextUse::Name},
    {"IDS_KEYBOARD_T", TextUse::Name},
    {"IDS_KEYBOARD_Y", TextUse::Name},
    {"IDS_KEYBOARD_U", TextUse::Name},
    {"IDS_KEYBOARD_I", TextUse::Name},
    {"IDS_KEYBOARD_O", TextUse::Name},
    {"IDS_KEYBOARD_P", TextUse::Name},
    {"IDS_KEYBOARD_SB1", TextUse::Name},
    {"IDS_KEYBOARD_SB2", TextUse::Name},
    {"IDS_KEYBOARD_ENTER", TextUse::Name},
    {"IDS_KEYBOARD_LCTRL", TextUse::Name},
    {"IDS_KEYBOARD_A", TextUse::Name},
    {"IDS_KEYBOARD_S", TextUse::Name},
    {"IDS_KEYBOARD_D", TextUse::Name},
    {"IDS_KEYBOARD_F", TextUse::Name},
    {"IDS_KEYBOARD_G", TextUse::Name},
    {"IDS_KEYBOARD_H", TextUse::Name},
    {"IDS_KEYBOARD_J", TextUse::Name},
    {"IDS_KEYBOARD_K", TextUse::Name},
    {"IDS_KEYBOARD_L", TextUse::Name},
    {"IDS_KEYBOARD_SEM", TextUse::Name},
    {"IDS_KEYBOARD_QUOT", TextUse::Name},
    {"IDS_KEYBOARD_AID1", TextUse::Name},
    {"IDS_KEYBOARD_LSHIFT", TextUse::Name},
    {"IDS_KEYBOARD_AV", TextUse::Name},
    {"IDS_KEYBOARD_Z", TextUse::Name},
    {"IDS_KEYBOARD_X", TextUse::Name},
    {"IDS_KEYBOARD_C", TextUse::Name},
    {"IDS_KEYBOARD_V", TextUse::Name},
    {"IDS_KEYBOARD_B", TextUse::Name},
    {"IDS_KEYBOARD_N", TextUse::Name},
    {"IDS_KEYBOARD_M", TextUse::Name},
    {"IDS_KEYBOARD_COMMA", TextUse::Name},
    {"IDS_KEYBOARD_PER", TextUse::Name},
    {"IDS_KEYBOARD_VIR", TextUse::Name},
    {"IDS_KEYBOARD_RSHIFT", TextUse::Name},
    {"IDS_KEYBOARD_S_AST", TextUse::Name},
    {"IDS_KEYBOARD_LALT", TextUse::Name},
    {"IDS_KEYBOARD_SPACE", TextUse::Name},
    {"IDS_KEYBOARD_CAPS", TextUse::Name},
    {"IDS_KEYBOARD_F1", TextUse::Name},
    {"IDS_KEYBOARD_F2", TextUse::Name},
    {"IDS_KEYBOARD_F3", TextUse::Name},
    {"IDS_KEYBOARD_F4", TextUse::Name},
    {"IDS_KEYBOARD_F5", TextUse::Name},
    {"IDS_KEYBOARD_F6", TextUse::Name},
    {"IDS_KEYBOARD_F7", TextUse::Name},
    {"IDS_KEYBOARD_F8", TextUse::Name},
    {"IDS_KEYBOARD_F9", TextUse::Name},
    {"IDS_KEYBOARD_F10", TextUse::Name},
    {"IDS_KEYBOARD_PAUSE", TextUse::Name},
    {"IDS_KEYBOARD_SCROLL", TextUse::Name},
    {"IDS_KEYBOARD_S_7", TextUse::Name},
    {"IDS_KEYBOARD_S_8", TextUse::Name},
    {"IDS_KEYBOARD_S_9", TextUse::Name},
    {"IDS_KEYBOARD_S_MINUS", TextUse::Name},
    {"IDS_KEYBOARD_S_4", TextUse::Name},
    {"IDS_KEYBOARD_S_5", TextUse::Name},
    {"IDS_KEYBOARD_S_6", TextUse::Name},
    {"IDS_KEYBOARD_S_PLUS", TextUse::Name},
    {"IDS_KEYBOARD_S_1", TextUse::Name},
    {"IDS_KEYBOARD_S_2", TextUse::Name},
    {"IDS_KEYBOARD_S_3", TextUse::Name},
    {"IDS_KEYBOARD_S_0", TextUse::Name},
    {"IDS_KEYBOARD_S_DEL", TextUse::Name},
    {"IDS_KEYBOARD_SYSREQ", TextUse::Name},
    {"IDS_KEYBOARD_F11", TextUse::Name},
    {"IDS_KEYBOARD_F12", TextUse::Name},
    {"IDS_KEYBOARD_ROMA", TextUse::Name},
    {"IDS_KEYBOARD_KL", TextUse::Name},
    {"IDS_KEYBOARD_KR", TextUse::Name},
    {"IDS_KEYBOARD_K56", TextUse::Name},
    {"IDS_KEYBOARD_CHG", TextUse::Name},
    {"IDS_KEYBOARD_N_CHG", TextUse::Name},
    {"IDS_KEYBOARD_K14", TextUse::Name},
    {"IDS_KEYBOARD_K107", TextUse::Name},
    {"IDS_KEYBOARD_S_ENTER", TextUse::Name},
    {"IDS_KEYBOARD_RCTRL", TextUse::Name},
    {"IDS_KEYBOARD_S_VIR", TextUse::Name},
    {"IDS_KEYBOARD_PRINT", TextUse::Name},
    {"IDS_KEYBOARD_RALT", TextUse::Name},
    {"IDS_KEYBOARD_NUM", TextUse::Name},
    {"IDS_KEYBOARD_BREAK", TextUse::Name},
    {"IDS_KEYBOARD_HOME", TextUse::Name},
    {"IDS_KEYBOARD_UP", TextUse::Name},
    {"IDS_KEYBOARD_PAGE_UP", TextUse::Name},
    {"IDS_KEYBOARD_LEFT", TextUse::Name},
    {"IDS_KEYBOARD_RIGHT", TextUse::Name},
    {"IDS_KEYBOARD_END", TextUse::Name},
    {"IDS_KEYBOARD_DOWN", TextUse::Name},
    {"IDS_KEYBOARD_PAGE_DOWN", TextUse::Name},
    {"IDS_KEYBOARD_INSERT", TextUse::Name},
    {"IDS_KEYBOARD_DELETE", TextUse::Name},
    {"IDS_KEYBOARD_LWIN", TextUse::Name},
    {"IDS_KEYBOARD_RWIN", TextUse::Name},
    {"IDS_KEYBOARD_APP", TextUse::Name},
    {"IDS_KEYBOARD_POWER", TextUse::Name},
    {"IDS_KEYBOARD_SLEEP", TextUse::Name},
    {"IDS_KEYBOARD_WAKE", TextUse::Name},
    {"IDS_KEYBOARD_ROLL_UP", TextUse::Name},
    {"IDS_KEYBOARD_ROLL_DOWN", TextUse::Name},
    {"IDS_KEYBOARD_MOU_PANLEFT", TextUse::Name},
    {"IDS_KEYBOARD_MOU_PANRIGHT", TextUse::Name},
    {"IDS_KEYBOARD_MOU_DBCLICK", TextUse::Name},
    {"IDS_KEYBOARD_MOU_LEFT", TextUse::Name},
    {"IDS_KEYBOARD_MOU_RIGHT", TextUse::Name},
    {"IDS_KEYBOARD_MOU_MIDDLE", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_ZOOMOUT", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_ZOOMIN", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_COPY", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_CUT", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_PASTE", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_MINI", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_MAXI", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_WORD", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_EXCEL", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_POWERPOINT", TextUse::Name},
    {"IDS_KEYBOARD_FUNC_CALENDAR", TextUse::Name},

    // Multimedia functions, in the order of the editor's list.
    {"MEDIA_PALYER_1", TextUse::Name},
    {"MEDIA_PALY_PAUSE_2", TextUse::Name},
    {"MEDIA_STOP_PALY_3", TextUse::Name},
    {"MEDIA_PREV_TRACK_4", TextUse::Name},
    {"MEDIA_Next_TRACK_5", TextUse::Name},
    {"MEDIA_V_LOW_6", TextUse::Name},
    {"MEDIA_V_ADD_7", TextUse::Name},
    {"MEDIA_MUTE_8", TextUse::Name},
    {"MEDIA_WWW_HOME_9", TextUse::Name},
    {"MEDIA_WWW_REFRESH_10", TextUse::Name},
    {"MEDIA_WWW_STOP_11", TextUse::Name},
    {"MEDIA_WWW_BACK_12", TextUse::Name},
    {"MEDIA_WWW_FORWARD_13", TextUse::Name},
    {"MEDIA_WWW_FAVORITE_14", TextUse::Name},
    {"MEDIA_WWW_SEARCH_15", TextUse::Name},
    {"MEDIA_MY_PC_16", TextUse::Name},
    {"MEDIA_CALC_17", TextUse::Name},
    {"MEDIA_MAIL_18", TextUse::Name},

    // The keyboard's own functions, by function index 0-10.
    {"FUNC_KEY_DESC1", TextUse::Name},
    {"FUNC_KEY_DESC2", TextUse::Name},
    {"FUNC_KEY_DESC3", TextUse::Name},
    {"FUNC_KEY_DESC4", TextUse::Name},
    {"FUNC_KEY_DESC5", TextUse::Name},
    {"FUNC_KEY_DESC6", TextUse::Name},
    {"FUNC_KEY_DESC7", TextUse::Name},
    {"FUNC_KEY_DESC8", TextUse::Name},
    {"FUNC_KEY_DESC9", TextUse::Name},
    {"FUNC_KEY_DESC10", TextUse::Name},
    {"FUNC_KEY_DESC11", TextUse::Name},

    // Names and descriptions that screen readers say, where a control shows
    // no text of its own.
    {"ACC_KEY_ASSIGNED", TextUse::TextFormat}, // after the key's name: what it does now
    {"ACC_KEY_UNASSIGNED", TextUse::Text},     // after the key's name
    {"ACC_VERSION", TextUse::TextFormat},      // the program's version
    {"ACC_INDICATOR", TextUse::TextFormat},    // a lock key's name
    {"ACC_LAYER", TextUse::TextFormat},        // A or B
    {"ACC_FLIP", TextUse::Text},
    {"ACC_FLIP_SHOWN", TextUse::TextFormat},  // F1-F4 or D1-D4
    {"ACC_REPORT_RATE", TextUse::TextFormat}, // a rate in Hz
    {"ACC_LIGHTING_VIEW", TextUse::Text},
    {"ACC_LIGHTING_VIEW_DESC", TextUse::Text},
    {"ACC_EFFECT", TextUse::Text},
    {"ACC_DIRECTION", TextUse::TextFormat}, // one of the six ways below
    {"ACC_DIR_LEFT", TextUse::Name},
    {"ACC_DIR_RIGHT", TextUse::Name},
    {"ACC_DIR_UP", TextUse::Name},
    {"ACC_DIR_DOWN", TextUse::Name},
    {"ACC_DIR_OUT", TextUse::Name},
    {"ACC_DIR_IN", TextUse::Name},
    {"ACC_PRESET_COLOR", TextUse::TextFormat}, // one of the colour names below
    {"ACC_RED", TextUse::Name},
    {"ACC_YELLOW", TextUse::Name},
    {"ACC_GREEN", TextUse::Name},
    {"ACC_BLUE", TextUse::Name},
    {"ACC_MULTICOLOR", TextUse::Text},
    {"ACC_EFFECT_COLOR", TextUse::Text},
    {"ACC_BRUSH_COLOR", TextUse::Text},
    {"ACC_BASE_COLOR", TextUse::Text},
    {"ACC_TOOL_BRUSH", TextUse::Text},
    {"ACC_TOOL_BASE", TextUse::Text},
    {"ACC_COLOR_SET", TextUse::Text},
    {"ACC_SELECTED", TextUse::Text}, // the description of the chosen one of a group
    {"ACC_NEW_KEY", TextUse::Text},
    {"ACC_MACRO_ACTIONS", TextUse::Text},
    {"ACC_MACRO_DELETE", TextUse::Text},  // the button that deletes the whole macro
    {"ACC_ACTION_DELETE", TextUse::Text}, // the one that deletes the chosen actions
    {"ACC_PROFILE_LIST", TextUse::Text},

    // Per-application profiles: their window, the tray and the main window's status.
    {"APP_PROFILES_MENU", TextUse::Text},
    {"APP_PROFILES_TITLE", TextUse::Text},
    {"APP_PROFILES_PROFILE", TextUse::NumberFormat},
    {"APP_PROFILES_WAITING_EDITOR", TextUse::Text},
    {"APP_PROFILES_WAITING_MANAGER", TextUse::Text},
    {"APP_PROFILES_WAITING_CHANGES", TextUse::Text},
    {"APP_PROFILES_OFF", TextUse::Text},
    {"APP_PROFILES_ACTIVE", TextUse::Text},
    {"APP_PROFILES_UNAVAILABLE", TextUse::Text},
    {"APP_PROFILES_FILE_ERROR", TextUse::TextFormat},
    {"APP_PROFILES_COL_APP", TextUse::Name},
    {"APP_PROFILES_COL_TITLE", TextUse::Name},
    {"APP_PROFILES_COL_PROFILE", TextUse::Name},
    {"APP_PROFILES_ANY_TITLE", TextUse::Name},
    {"APP_PROFILES_ADD", TextUse::Caption},
    {"APP_PROFILES_EDIT", TextUse::Caption},
    {"APP_PROFILES_REMOVE", TextUse::Caption},
    {"APP_PROFILES_UP", TextUse::Caption},
    {"APP_PROFILES_DOWN", TextUse::Caption},
    {"APP_PROFILES_PICK", TextUse::Caption},
    {"APP_PROFILES_CLOSE", TextUse::Caption},
    {"APP_PROFILES_OK", TextUse::Caption},
    {"APP_PROFILES_CANCEL", TextUse::Caption},
    {"APP_PROFILES_NO_MATCH", TextUse::Text},
    {"APP_PROFILES_STAY", TextUse::Name},
    {"APP_PROFILES_GO_TO", TextUse::NumberFormat},
    {"APP_PROFILES_APP_LABEL", TextUse::Text},
    {"APP_PROFILES_TITLE_LABEL", TextUse::Text},
    {"APP_PROFILES_PATTERN_HINT", TextUse::Text},
    {"APP_PROFILES_RULE_TITLE", TextUse::Text},
    {"APP_PROFILES_PICK_TITLE", TextUse::Text},
    {"APP_PROFILES_PICK_NONE", TextUse::Text},
    {"APP_PROFILES_SAVE_FAILED", TextUse::TextFormat},
    {"APP_PROFILES_GNOME_HELP", TextUse::Text},
    // The SDK server: its menu entry (tray and button menu) and its messages.
    {"SDK_SERVER_MENU", TextUse::Text},
    {"SDK_SERVER_BEYOND_LOOPBACK", TextUse::NumberFormat},
    {"SDK_SERVER_FAILED", TextUse::TextFormat},
};

// Section "LIGHT": the labels of the lighting controls.
inline constexpr std::string_view kLightKeys[] = {"Usb",   "Deng",   "Light", "FX",  "Speed",
                                                  "Color", "JColor", "DC",    "Tool"};

// Section "MODE": the lighting modes that have a name, keyed by number.
inline constexpr int kModeNumbers[] = {1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                       11, 12, 13, 14, 15, 16, 17, 18, 20};

// The key of a text, checked at compile time against the list above.
consteval std::string_view TextKey(std::string_view key) {
    for (const auto& k : kTextKeys)
        if (k.key == key) return key;
    throw "not a listed text key: add it to kTextKeys and to the language files";
}

consteval std::string_view LightKey(std::string_view key) {
    for (const auto& k : kLightKeys)
        if (k == key) return key;
    throw "not a listed LIGHT key: add it to kLightKeys and to the language files";
}

// Keys the language files spell otherwise than their meaning: the code names
// them by what they say.
inline constexpr std::string_view kMainCancelKey = TextKey("PROFILE_CANCLE");
inline constexpr std::string_view kEditorCancelKey = TextKey("MACRO_CANCLE");
inline constexpr std::string_view kEditorOpenOnSwitchKey = TextKey("PROFILE_SEELCT_PROMPT2");

// For tables that hold keys (the key table, the function names): check their
// entries where the table is written, with static_assert(IsTextKey(...)).
constexpr bool IsTextKey(std::string_view key) {
    for (const auto& k : kTextKeys)
        if (k.key == key) return true;
    return false;
}

} // namespace t740
