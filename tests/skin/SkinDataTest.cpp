// The skin the build generates: every name the windows use is in it, every
// picture loads, every control lies inside its dialog without overlapping
// another, and each button's pictures sit under the button.
#include "core/lighting/ColorSetFile.h"
#include "core/model/KeyButtons.h"
#include "core/util/IniFile.h"
#include "gui/skin/PictureFile.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QImage>
#include <QRect>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <unistd.h>

using namespace t740;
using namespace t740::skin;
namespace fs = std::filesystem;

namespace {

// The generated skin directory, fixed when the test is compiled.
const fs::path kSkins = T740_SKIN_DIR;

QRect ToQRect(const SkinRect& r) {
    return QRect(r.x, r.y, r.w, r.h);
}

QImage Load(std::string_view name) {
    return QImage(QString::fromStdString((kSkins / name).string()));
}

// For one dialog: the skin file, the button keys that must each be placed inside the dialog, and
// the full-size sheet pictures. For every dialog except the composite one, sheets must start with
// the normal sheet and then the hover sheet, because HoverPairOf takes the first two.
struct DialogSkin {
    std::string_view file;
    std::vector<std::string> imageButtons;
    std::vector<std::string> placedControls;
    std::vector<std::string_view> sheets;
};

template <typename List> void Append(std::vector<std::string>& out, const List& list) {
    for (std::string_view k : list) out.emplace_back(k);
}

std::vector<DialogSkin> Dialogs() {
    // The main window gets one key button per row of the key table, plus G1 to G9. Hidden lighting
    // controls must be placed too.
    DialogSkin main{kMainSkin, {}, {}, {std::begin(kMainSheets), std::end(kMainSheets)}};
    for (const KeyButton& b : KeyButtonTable)
        main.imageButtons.push_back(KeyButtonKey(KeyRowOfCode(b.key)));
    for (int g = 1; g <= 9; ++g) main.imageButtons.push_back(GButtonKey(g));
    Append(main.imageButtons, kMainImageButtons);
    Append(main.placedControls, kMainPlacedControls);
    Append(main.placedControls, kLightingControls);
    Append(main.placedControls, kHiddenLightingControls);

    DialogSkin profile{
        kProfileSkin, {}, {}, {std::begin(kProfileSheets), std::end(kProfileSheets)}};
    Append(profile.imageButtons, kProfileImageButtons);
    Append(profile.placedControls, kProfilePlacedControls);

    DialogSkin composite{kCompositeSkin, {}, {}, {}};
    Append(composite.imageButtons, kCompositeKeyButtons);
    Append(composite.imageButtons, kCompositeMacroButtons);
    Append(composite.placedControls, kCompositePlacedControls);
    // Each composite set adds its normal, hover, pressed and disabled pictures, and every one must
    // match the background size.
    for (const PictureSet* set : kCompositeSets)
        composite.sheets.insert(composite.sheets.end(),
                                {set->normal, set->hover, set->pressed, set->disabled});

    DialogSkin update{kUpdateSkin, {}, {}, {std::begin(kUpdateSheets), std::end(kUpdateSheets)}};
    Append(update.imageButtons, kUpdateImageButtons);
    Append(update.placedControls, kUpdatePlacedControls);
    return {main, profile, composite, update};
}

IniFile SkinOf(const DialogSkin& d) {
    return IniFile::Load(kSkins / d.file);
}

QImage BackgroundOf(const IniFile& skin) {
    // A missing screen value becomes an empty name, which loads as a null image and fails the
    // caller's check.
    return Load(ReadScreenValue(skin, kScreenMain).value_or(""));
}

// The editor shows one page of controls at a time, all on its page picture.
std::string PageOf(std::string_view key) {
    static const std::map<std::string_view, std::string> pages = {
        {"TISHI_SINGLE_STATIC", "key"},       {"FUNC_KEY_INPUT", "key"},
        {"FUNC_KEY_RADIO_KB", "key"},         {"FUNC_KEY_RADIO_KB_STATIC", "key"},
        {"FUNC_KEY_RADIO_MOU", "key"},        {"FUNC_KEY_RADIO_MOU_STATIC", "key"},
        {"FUNC_MOUSE_SELECT", "key"},         {"MEDIA_SETTING_TISHI", "media"},
        {"FUNC_MEDIA_SELECT", "media"},       {"FUNCTION_KEY_SETTING_TISHI", "function"},
        {"FUNC_FUNCTION_SELECT", "function"}, {"MARCO_NAME_SETTING", "macro"},
        {"FUNC_MACRO_LIST", "macro"},         {"FUNC_MACRO_ADD", "macro"},
        {"FUNC_MACRO_DELETE", "macro"},       {"FUNC_MACRO_CYCLES", "macro"},
        {"FUNC_MACRO_LIST2", "macro"},        {"FUNC_MACRO_RECORD", "macro"},
        {"FUNC_MACRO_DELETE2", "macro"},      {"FUNC_MACRO_CLEAR", "macro"},
        {"FUNC_MACRO_UP_TOP", "macro"},       {"FUNC_MACRO_UP", "macro"},
        {"FUNC_MACRO_DOWN", "macro"},         {"FUNC_MACRO_DOWN_BOTTOM", "macro"},
        {"FUNC_MACRO_RECORD_DELAY", "macro"}, {"FUNC_MACRO_RECORD_DELAY2", "macro"}};
    const auto it = pages.find(key);
    // Controls not in the table have no page, and return an empty string.
    return it == pages.end() ? "" : it->second;
}

// Two controls may overlap if both are direction controls, if either is the mask, or if both have
// pages and the pages differ. For example, FUNC_KEY_INPUT (key) and FUNC_MACRO_ADD (macro) may
// overlap, but two macro controls, or a paged and an unpaged control, may not.
bool MayOverlap(const std::string& a, const std::string& b) {
    // The direction controls move between their alternative places.
    if (a.rfind("CONTROL_BLFX", 0) == 0 && b.rfind("CONTROL_BLFX", 0) == 0) return true;
    if (a == "CONTROL_MASK" || b == "CONTROL_MASK") return true;
    const std::string pa = PageOf(a), pb = PageOf(b);
    return !pa.empty() && !pb.empty() && pa != pb;
}

TEST(SkinData, EveryGeneratedFileIsReadableByOtherUsers) {
    // Another user starting the program from this tree reads them.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(kSkins)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const fs::perms p = entry.status().permissions();
        EXPECT_NE(p & fs::perms::others_read, fs::perms::none) << entry.path();
        EXPECT_NE(p & fs::perms::group_read, fs::perms::none) << entry.path();
    }
    // More than 20 files guards against a near-empty directory passing the loop trivially.
    EXPECT_GT(files, 20u);
}

TEST(SkinData, EveryKeyTheWindowsUseIsPlacedInsideItsDialog) {
    for (const DialogSkin& d : Dialogs()) {
        const IniFile skin = SkinOf(d);
        ASSERT_TRUE(skin.Loaded()) << d.file;
        const QImage background = BackgroundOf(skin);
        ASSERT_FALSE(background.isNull()) << d.file;
        std::vector<std::string> keys = d.imageButtons;
        keys.insert(keys.end(), d.placedControls.begin(), d.placedControls.end());
        for (const std::string& key : keys) {
            // A missing key would be read as a default rectangle, so its presence is asserted
            // first.
            ASSERT_TRUE(skin.Get(kButtonSection, key).has_value()) << d.file << " " << key;
            const QRect r = ToQRect(ReadSkinRect(skin, kButtonSection, key));
            EXPECT_TRUE(background.rect().contains(r) && !r.isEmpty()) << d.file << " " << key;
        }
    }
}

// Checks every pair of keys in the button section, not just the listed ones, so unlisted entries
// cannot overlap either.
TEST(SkinData, NoTwoControlsOverlapUnlessTheyTakeTurns) {
    for (const DialogSkin& d : Dialogs()) {
        const IniFile skin = SkinOf(d);
        const std::vector<std::string> keys = skin.Keys(kButtonSection);
        for (std::size_t i = 0; i < keys.size(); ++i)
            for (std::size_t j = i + 1; j < keys.size(); ++j) {
                const QRect a = ToQRect(ReadSkinRect(skin, kButtonSection, keys[i]));
                const QRect b = ToQRect(ReadSkinRect(skin, kButtonSection, keys[j]));
                EXPECT_TRUE(!a.intersects(b) || MayOverlap(keys[i], keys[j]))
                    << d.file << ": " << keys[i] << " and " << keys[j];
            }
    }
}

TEST(SkinData, ScreenPicturesLoadAndShapeARoundedWindow) {
    for (const DialogSkin& d : Dialogs()) {
        const IniFile skin = SkinOf(d);
        const QImage background = BackgroundOf(skin);
        const QImage mask = Load(ReadScreenValue(skin, kScreenMask).value_or(""));
        ASSERT_FALSE(mask.isNull()) << d.file;
        EXPECT_EQ(mask.size(), background.size()) << d.file;
        EXPECT_EQ(mask.depth(), 1) << d.file << ": a mask is read fastest as one bit a pixel";
        const QRect all = background.rect();
        for (QPoint corner : {all.topLeft(), all.topRight(), all.bottomLeft(), all.bottomRight()})
            EXPECT_EQ(mask.pixel(corner) & 0xFFFFFF, 0xFFFFFFu) << d.file;
        EXPECT_NE(mask.pixel(all.center()) & 0xFFFFFF, 0xFFFFFFu) << d.file;
        for (std::string_view sheet : d.sheets) {
            const QImage picture = Load(sheet);
            ASSERT_FALSE(picture.isNull()) << sheet;
            EXPECT_EQ(picture.size(), background.size()) << sheet;
        }
    }
    // The program has no web site: no placeholder address may ship as its link.
    EXPECT_EQ(IniFile::Load(kSkins / kMainSkin).Get(kScreenSection, kScreenLink), std::nullopt);
}

TEST(SkinData, LightingPicturesLoadAndFitTheirControls) {
    const IniFile skin = IniFile::Load(kSkins / kMainSkin);
    std::map<std::string, std::vector<std::string>> picturesOf = {
        {"CONTROL_DengStaPic", {"dengup.bmp", "dengdown.bmp"}},
        {"CONTROL_HONGPIC", {"hong.bmp", "hongok.bmp"}},
        {"CONTROL_HUANGPIC", {"huang.bmp", "huangok.bmp"}},
        {"CONTROL_LVPIC", {"lv.bmp", "lvok.bmp"}},
        {"CONTROL_LANPIC", {"lan.bmp", "lanok.bmp"}},
        {"CONTROL_USERgjStaPic1", {"user1up.bmp", "user1down.bmp"}},
        {"CONTROL_USERgjStaPic2", {"user2up.bmp", "user2down.bmp"}}};
    // Both of these controls show the same pair of pictures.
    for (const char* key : {"CONTROL_FYSJSStaPic", "CONTROL_HXsjsStaPic"})
        picturesOf[key] = {"sjsup.bmp", "sjsdown.bmp"};
    const std::vector<std::string> directions = {
        "leftup.bmp", "leftdown.bmp",   "rightup.bmp", "rightdown.bmp",
        "upup.bmp",   "updown.bmp",     "downup.bmp",  "downdown.bmp",
        "julong.bmp", "julongdown.bmp", "kuosan.bmp",  "kuosandown.bmp"};
    // The left and right direction controls each come in three placements, and all of them share
    // the twelve direction pictures.
    for (const char* suffix : {"", "2", "3"}) {
        picturesOf[std::string("CONTROL_BLFXLStaPic") + suffix] = directions;
        picturesOf[std::string("CONTROL_BLFXRStaPic") + suffix] = directions;
    }
    // The light slider uses slider pictures 0 to 5 and the speed slider uses 10 to 15, and each
    // must match its control's size.
    for (int p = 0; p <= 5; ++p) {
        picturesOf["CONTROL_LightSlider"].push_back(SliderPicture(p));
        picturesOf["CONTROL_SpeedSlider"].push_back(SliderPicture(10 + p));
    }
    for (int n = 1; n <= kProgressPictureCount; ++n)
        picturesOf["CONTROL_JDTStatic"].push_back(ProgressPicture(n));
    for (int n = 1; n <= kPresetColorCount; ++n)
        picturesOf["CONTROL_Color" + std::to_string(n)] = {PresetColorPicture(n)};

    std::set<std::string> checked;
    for (const auto& [key, pictures] : picturesOf) {
        const SkinRect r = ReadSkinRect(skin, kButtonSection, key);
        for (const std::string& name : pictures) {
            const QImage picture = Load(name);
            ASSERT_FALSE(picture.isNull()) << name;
            // Each picture must be exactly the size of its control's rectangle, because it is
            // drawn there unscaled.
            EXPECT_EQ(picture.size(), QSize(r.w, r.h)) << key << " " << name;
            checked.insert(name);
        }
    }
    // The rest load as well: the spare slider pictures and any named one
    // not tied to a control above.
    for (int n = 0; n < kSliderPictureCount; ++n)
        EXPECT_FALSE(Load(SliderPicture(n)).isNull()) << n;
    // Every named lighting picture must have been tied to a control above, so none is left
    // unchecked for size.
    for (std::string_view name : kLightingPictures)
        EXPECT_TRUE(checked.count(std::string(name))) << name;
}

// Mean of the per-channel differences over a rectangle of two pictures.
double MeanDifference(const QImage& a, QPoint atA, const QImage& b, QPoint atB, QSize size) {
    double sum = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = a.pixel(atA + QPoint(x, y)), q = b.pixel(atB + QPoint(x, y));
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // The sum runs over three channels per pixel, so the mean lies between 0 and 255. For example,
    // a single pixel differing by 12 in red alone gives 4.
    return sum / (3.0 * size.width() * size.height());
}

// The normal and hover sheets a button is read against.
std::pair<std::string_view, std::string_view> HoverPairOf(const DialogSkin& d,
                                                          const std::string& key) {
    // In the composite dialog, macro buttons are read against the macro set and every other button
    // against the key set.
    if (d.file == kCompositeSkin) {
        for (std::string_view k : kCompositeMacroButtons)
            if (k == key) return {kMacroSet.normal, kMacroSet.hover};
        return {kKeySet.normal, kKeySet.hover};
    }
    return {d.sheets[0], d.sheets[1]};
}

TEST(SkinData, EachButtonsPicturesSitUnderIt) {
    // Pictures, not buttons: they look the same in every state.
    const std::set<std::string> still = {"CONTROL_MASK", "CONTROL_TITLE", "SOLVEN_VER", "FLIP_0"};
    for (const DialogSkin& d : Dialogs()) {
        const IniFile skin = SkinOf(d);
        const QImage background = BackgroundOf(skin);
        std::map<std::pair<std::string_view, std::string_view>, QRegion> buttonsBySheets;
        QRegion buttons;
        for (const std::string& key : d.imageButtons) {
            const QRect r = ToQRect(ReadSkinRect(skin, kButtonSection, key));
            // A rectangle at (1, 1) means the button has no place in the layout, so it has nothing
            // to compare.
            if (r.topLeft() == QPoint(1, 1)) continue; // no place: the right Windows key
            // A sheet's copy of a button lies one pixel up and left of the button's rectangle,
            // while the background is read at the rectangle itself.
            const QPoint sheetAt = r.topLeft() - QPoint(1, 1);
            buttons += QRect(sheetAt, r.size());
            const auto pair = HoverPairOf(d, key);
            const QImage normal = Load(pair.first), hover = Load(pair.second);
            // The hover picture is there, and looks different.
            if (!still.count(key)) {
                // A mean difference above 4 means the hover picture really changes the button, not
                // just its noise.
                EXPECT_GT(MeanDifference(normal, sheetAt, hover, sheetAt, r.size()), 4.0)
                    << d.file << " " << key;
            }
            // Buttons that are always on show look the same drawn as not. (Two
            // JPEG encodings differ by up to 4 here; a picture one pixel off
            // differs by 7 or more.)
            if (d.file == kMainSkin && (key.rfind("KEY_", 0) == 0 || key.rfind("FUNC_G", 0) == 0)) {
                // Key and G buttons on the main window must match the background at their places
                // to within JPEG noise, so a misplaced picture shows up.
                EXPECT_LT(MeanDifference(background, r.topLeft(), normal, sheetAt, r.size()), 5.5)
                    << key;
            }
            buttonsBySheets[pair] += QRect(sheetAt, r.size());
        }
        // Away from the buttons the sheets agree: nothing drawn out of place.
        for (const auto& [pair, unused] : buttonsBySheets) {
            const QImage normal = Load(pair.first), hover = Load(pair.second);
            int astray = 0;
            // Every second pixel in each direction is sampled, and each pair of sheets excludes
            // the union of all buttons' rectangles in the dialog.
            for (int y = 0; y < normal.height(); y += 2)
                for (int x = 0; x < normal.width(); x += 2) {
                    if (buttons.contains(QPoint(x, y))) continue;
                    const QRgb p = normal.pixel(x, y), q = hover.pixel(x, y);
                    // A summed channel difference above 90 counts as a real drawing difference
                    // rather than encoding noise.
                    if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                            std::abs(qBlue(p) - qBlue(q)) >
                        90)
                        ++astray;
                }
            EXPECT_EQ(astray, 0) << pair.first;
        }
    }
}

TEST(SkinData, ColourSetTemplateHoldsFourCompleteSets) {
    const IniFile raw = IniFile::Load(kSkins / kColorSetTemplate);
    ASSERT_TRUE(raw.Loaded());
    const ColorSetFile sets(kSkins / kColorSetTemplate);
    // The template starts with set 0 as the one in use.
    EXPECT_EQ(sets.PresentSet(), 0);
    // Every key with a light: the key buttons, G1-G5 and Fn.
    std::vector<int> positions = {kFnPosition};
    for (const KeyButton& b : KeyButtonTable)
        if (b.position != kNoPosition) positions.push_back(b.position);
    for (const GButton& g : GButtonTable)
        if (g.position != kNoPosition) positions.push_back(g.position);
    // Fn, plus every key button and G button that has a light position, must come to 109
    // positions.
    ASSERT_EQ(positions.size(), 109u);
    std::set<std::string> names;
    for (int set = 0; set < kColorSetCount; ++set) {
        names.insert(sets.SetName(set));
        const ColorSetSettings settings = sets.Settings(set);
        for (int position : positions) {
            // Present, not just read as the default.
            ASSERT_TRUE(raw.Get("Mode" + std::to_string(set), std::to_string(position)))
                << set << " " << position;
            // A key that follows the base colour shows it.
            const KeyColorEntry entry = sets.KeyEntry(set, position);
            // Only entries that follow the base colour are checked against it. Other entries keep
            // their own colour.
            if (entry.followsBase) {
                EXPECT_EQ(entry.color, settings.baseColor) << set << " " << position;
            }
        }
    }
    // Four different names, and none of them the bare "0".
    EXPECT_EQ(names.size(), 4u); // four names of their own
    EXPECT_FALSE(names.count("0"));
}

TEST(SkinData, IconsAreSquareWithATransparentCorner) {
    for (int resource : kIconResources) {
        const QImage icon = Load(IconPicture(resource));
        ASSERT_FALSE(icon.isNull()) << resource;
        EXPECT_EQ(icon.width(), icon.height()) << resource;
        EXPECT_GE(icon.width(), 64) << resource;
        // The corner must be fully transparent and the centre fully opaque, so the icon can have a
        // shaped outline.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << resource;
        EXPECT_EQ(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)), 255) << resource;
    }
}

// The skin's PNG and BMP pictures, which Qt reads itself, load no image
// plugin: each plugin asked stays loaded with its libraries for the
// program's life. True when they were read and none came with them.
bool SkinPicturesReadWithoutAPlugin() {
    bool read = true;
    // Reads through the program's own ReadPicture and PictureSize, not plain QImage, so their path
    // is what gets checked.
    for (const char* name : {"icon128.png", "0.bmp", "0@2x.bmp"})
        read = read && !ReadPicture(kSkins / name).isNull() && PictureSize(kSkins / name).isValid();
    // On Linux, /proc/self/maps lists every file mapped into the process, including any image
    // format plugin Qt has loaded.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
    return read && mapped.find("/imageformats/") == std::string::npos;
}

// In a process of its own, as other tests here load plugins.
TEST(SkinPictures, PngAndBmpPicturesLoadNoImagePlugin) {
    // The threadsafe style starts the child afresh, so plugins loaded earlier in this process are
    // not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _exit: the application object outlives the test.
    EXPECT_EXIT(_exit(SkinPicturesReadWithoutAPlugin() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
