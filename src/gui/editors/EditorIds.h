// The assignment editor's controls, by the numbers the rest of the program
// knows them by.
#pragma once

namespace t740::editor_ids {

inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kApply = 1015;
inline constexpr int kAddMacro = 1017;
inline constexpr int kDeleteMacro = 1018;
inline constexpr int kActionList = 1019;
inline constexpr int kRecord = 1020;
inline constexpr int kDeleteAction = 1021;
inline constexpr int kClearActions = 1022;
inline constexpr int kMoveTop = 1023;
inline constexpr int kMoveUp = 1024;
inline constexpr int kMoveDown = 1025;
inline constexpr int kMoveBottom = 1026;
inline constexpr int kRecordDelays = 1027;
inline constexpr int kPageKey = 1028;
inline constexpr int kPageMacro = 1029;
inline constexpr int kPageMedia = 1030;
inline constexpr int kPageFunction = 1031;
inline constexpr int kClear = 1032;
inline constexpr int kPagePicture = 1033;
inline constexpr int kCycles = 1125;
inline constexpr int kMacroCombo = 1126;
inline constexpr int kKeyBox = 1127;
inline constexpr int kMediaCombo = 1128;
inline constexpr int kFunctionCombo = 1129;
inline constexpr int kCyclesLabel = 1130;
inline constexpr int kTitle = 1131;
inline constexpr int kKeyPicker = 1132;
inline constexpr int kRecordDelaysLabel = 1133;
inline constexpr int kKeyboardKeyLabel = 1134;
inline constexpr int kMouseLabel = 1135;
inline constexpr int kKeyboardKeyCheck = 1185;
inline constexpr int kMouseCheck = 1186;
inline constexpr int kMouseCombo = 1187;
inline constexpr int kHeading = 1199;
inline constexpr int kMacroNameLabel = 1200;
inline constexpr int kKeyPrompt = 1201;
inline constexpr int kMediaPrompt = 1202;
inline constexpr int kFunctionPrompt = 1203;
// Beyond the original dialog: the current macro as text, through the clipboard.
inline constexpr int kCopyMacro = 1210;
inline constexpr int kPasteMacro = 1211;

// The G button that stands for the macro-edit command: G9, macro page only.
inline constexpr int kMacroOnlyButton = 1143;

} // namespace t740::editor_ids
