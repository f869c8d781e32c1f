// The main window's controls and commands, by the numbers the rest of the
// program knows them by.
#pragma once

namespace t740::ids {

// Commands.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kOpen = 32771;
inline constexpr int kAbout = 32773;
inline constexpr int kExit = 32774;
inline constexpr int kExitAlso = 32779;
inline constexpr int kFirmwareUpdate = 32780;

// Buttons of the main window.
inline constexpr int kProfiles = 1005;
inline constexpr int kApply = 1006;
inline constexpr int kMacro = 1007;
inline constexpr int kLink = 1121;
inline constexpr int kHelp = 1122;
inline constexpr int kMinimize = 1123;
inline constexpr int kClose = 1124;
inline constexpr int kLockCaps = 1125;
inline constexpr int kLockNum = 1126;
inline constexpr int kLockScroll = 1127;
inline constexpr int kLockLayer = 1128;
inline constexpr int kFlipIndicator = 1129;
inline constexpr int kFlip1 = 1130;
inline constexpr int kFlip2 = 1131;
inline constexpr int kVersion = 1134;
inline constexpr int kProfile1 = 1135; // 1136, 1137
inline constexpr int kDefault = 1138;
inline constexpr int kMenu = 1139;
inline constexpr int kSwitch = 1144;
inline constexpr int kReport1 = 1147; // then 1168, 1169, 1170
inline constexpr int kReportStatic = 1204;
inline constexpr int kProgress = 1177;

// The keys F1-F4 and the buttons D1-D6 that take their place when flipped.
inline constexpr int kF1 = 1010; // to 1013
inline constexpr int kD1 = 1016; // to 1021
inline constexpr int kDCount = 6;

} // namespace t740::ids
