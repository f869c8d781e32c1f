// Every language's labels and button captions fit the place the generated
// skin gives their control, measured in pixels rather than characters: a
// French word that fits sixteen columns can still be wider than a 36-pixel
// label.
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "core/util/IniFile.h"
#include "core/util/Paths.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <gtest/gtest.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

// The desktop's sans font, and the sizes the main window draws with: its
// labels at 8 points, its button captions at 10. Fonts that have no CJK
// glyphs measure them as boxes, so a CJK character counts as one em.
int TextWidth(const QString& text, int pointSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QChar c : text) {
        const bool wide = c.unicode() >= 0x2E80;
        width += wide ? metrics.height() * 4 / 5 + 1 : metrics.horizontalAdvance(c);
    }
    return width;
}

struct Place {
    const char* skinKey;
    const char* textKey;
    bool light; // LIGHT section, else TEXT
    int pointSize;
};

// Where each text of the main window is drawn.
constexpr Place kPlaces[] = {
    {"CONTROL_UsbStatic", "Usb", true, 8},           {"CONTROL_DengStatic", "Deng", true, 8},
    {"CONTROL_LightStatic", "Light", true, 8},       {"CONTROL_SpeedStatic", "Speed", true, 8},
    {"CONTROL_BLFXStatic", "FX", true, 8},           {"CONTROL_FYYSStatic", "Color", true, 8},
    {"CONTROL_HXysStatic", "Color", true, 8},        {"CONTROL_USERysStatic", "Color", true, 8},
    {"CONTROL_USERjsStatic", "JColor", true, 8},     {"CONTROL_FYSJSStatic", "DC", true, 8},
    {"CONTROL_HXsjsStatic", "DC", true, 8},          {"CONTROL_USERgjStatic", "Tool", true, 8},
    {"FUNC_PROFILE1", "PROFILE_1", false, 10},       {"FUNC_PROFILE2", "PROFILE_2", false, 10},
    {"FUNC_PROFILE3", "PROFILE_3", false, 10},       {"FUNC_MACRO", "PROFILE_MACRO", false, 10},
    {"FUNC_DEFAULT", "PROFILE_DEFAULT", false, 10},  {"CONTROL_OK", "PROFILE_OK", false, 10},
    {"CONTROL_CANCEL", "PROFILE_CANCLE", false, 10}, {"CONTROL2_APPLY", "PROFILE_APPLY", false, 10},
};

TEST(LabelFit, EveryLanguageFitsItsControl) {
    const ProgramPaths paths = ProgramPaths::In(T740_DATA_DIR);
    SetProgramFolder(paths.folder);
    const IniFile skin = IniFile::Load(paths.mainSkin);
    ASSERT_FALSE(skin.Sections().empty()) << paths.mainSkin;
    for (int language = 0; language < 4; ++language) {
        for (const Place& p : kPlaces) {
            const SkinRect r = ReadSkinRect(skin, skin::kButtonSection, p.skinKey);
            ASSERT_GT(r.w, 1) << p.skinKey << " is not in the skin";
            const std::string text =
                p.light ? LookupLightText(p.textKey, language) : LookupText(p.textKey, language);
            const int width = TextWidth(QString::fromStdString(text), p.pointSize);
            // Two pixels of room either side.
            EXPECT_LE(width, r.w - 4) << "language " << language << ": " << p.textKey << " = \""
                                      << text << "\" in " << p.skinKey << " (" << r.w << " px)";
        }
    }
    SetProgramFolder({});
}

} // namespace
