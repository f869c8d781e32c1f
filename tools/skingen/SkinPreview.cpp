// skinpreview SKINS OUT [--screen]: builds each skinned dialog from the skin
// in SKINS the way the program does (background, mask, image buttons on their
// sheets) with stand-ins for the other controls, and saves pictures of it in
// every look to OUT. With --screen it shows the main window and saves the
// whole screen, to see the window's shape on a real display.
#include "gui/skin/ColorButton.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"
#include "gui/skin/SkinnedDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <map>

using namespace t740;
namespace fs = std::filesystem;

namespace {

// Normal to Highlighted match the four saved looks in main; Showcase is set only for the lighting
// view and is what Lighting tests.
enum class Look { Normal, Hover, Pressed, Highlighted, Showcase };

// Caption colours passed to SetCaptionStyle in this order after the font; every captioned button
// gets the same five.
constexpr Color kCaption[5] = {0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F, 0xFF6400};

// Set on the whole application before any dialog is made, so every widget the preview adds that is
// not an image button takes these dark colours and fonts.
const char* kStyle = R"(
QLabel { color: #e4e4e4; background: transparent; font: 9pt "DejaVu Sans"; }
QComboBox, QLineEdit { color: #e8eaed; background: #0e1013; border: 1px solid #343a42;
  border-radius: 3px; padding: 1px 6px; font: 9pt "DejaVu Sans"; }
QComboBox::drop-down { border: none; width: 16px; }
QTreeWidget { color: #e8eaed; background: transparent; border: none; font: 9pt "DejaVu Sans";
  alternate-background-color: #14171b; }
QHeaderView::section { color: #8a9099; background: #1a1d22; border: none;
  border-right: 1px solid #2a2e35; padding: 3px 6px; font: bold 8pt "DejaVu Sans"; }
QCheckBox { background: transparent; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #4a5058; background: #0e1013; }
QCheckBox::indicator:checked { background: #ff8200; border-color: #ff8200; }
)";

// The program's own texts would come from the language file; these stand in.
const std::map<std::string, QString> kTexts = {
    {"FUNC_PROFILE1", "PROFILE 1"},
    {"FUNC_PROFILE2", "PROFILE 2"},
    {"FUNC_PROFILE3", "PROFILE 3"},
    {"FUNC_MACRO", "MACRO"},
    {"FUNC_DEFAULT", "DEFAULT"},
    {"CONTROL_OK", "OK"},
    {"CONTROL_CANCEL", "CANCEL"},
    {"CONTROL2_APPLY", "APPLY"},
    {"CONTROL_KEY", "Single key"},
    {"CONTROL_MACRO", "Macro"},
    {"CONTROL_MEDIA", "Multimedia"},
    {"CONTROL_FUNCTION", "Function"},
    {"FUNC_MACRO_ADD", "Add"},
    {"FUNC_MACRO_DELETE", "Delete"},
    {"FUNC_MACRO_RECORD", "Record"},
    {"FUNC_MACRO_DELETE2", "Delete"},
    {"FUNC_MACRO_CLEAR", "Clear"},
    {"FUNC_MACRO_UP_TOP", "Top"},
    {"FUNC_MACRO_UP", "Up"},
    {"FUNC_MACRO_DOWN", "Down"},
    {"FUNC_MACRO_DOWN_BOTTOM", "Bottom"},
    {"FUNC_MACRO_COPY", "Copy"},
    {"FUNC_MACRO_PASTE", "Paste"},
    {"CONTROL_UsbStatic", "USB RATE"},
    {"CONTROL_DengStatic", "LIGHTING"},
    {"CONTROL_LightStatic", "Brightness"},
    {"CONTROL_SpeedStatic", "Speed"},
    {"CONTROL_BLFXStatic", "Direction"},
    {"CONTROL_HXysStatic", "Color"},
    {"CONTROL_HXsjsStatic", "Multi"},
    {"CONTROL_USERysStatic", "Brush"},
    {"CONTROL_USERjsStatic", "Base"},
    {"CONTROL_USERgjStatic", "Tool"},
    {"CONTROL_RGBStatic", "RGB"},
    {"KEY_SETTING", "Choose what the key does."},
    {"TISHI_SINGLE_STATIC", "Press the key the button should send:"},
    {"FUNC_KEY_RADIO_KB_STATIC", "Keyboard key"},
    {"FUNC_KEY_RADIO_MOU_STATIC", "Mouse function"},
    {"FUNC_MACRO_CYCLES_PROMPT", "Cycles"},
    {"MARCO_NAME_SETTING", "Macro"},
    {"FUNC_MACRO_RECORD_DELAY2", "Record delays"},
    {"CONTROL_UPStatic", "  /opt/updater.exe"}};

// Fixed pictures for some lighting controls, loaded from the skin folder by Picture. By
// Pictures.cpp's numbering, 4.bmp is slider family 0 at position 4, 12.bmp is family 1 at position
// 2, and jdt4.bmp is progress frame 3.
const std::map<std::string, const char*> kPictures = {
    {"CONTROL_DengStaPic", "dengdown.bmp"},     {"CONTROL_LightSlider", "4.bmp"},
    {"CONTROL_SpeedSlider", "12.bmp"},          {"CONTROL_BLFXLStaPic", "leftdown.bmp"},
    {"CONTROL_BLFXRStaPic", "rightup.bmp"},     {"CONTROL_HXsjsStaPic", "sjsdown.bmp"},
    {"CONTROL_USERgjStaPic1", "user1down.bmp"}, {"CONTROL_USERgjStaPic2", "user2up.bmp"},
    {"CONTROL_JDTStatic", "jdt4.bmp"}};

// name prefixes the saved file names. id picks the dialog's rules in SheetsFor, IsImageButton,
// AddControl and AddButton. skinFile is joined to the skins folder to find the skin file.
struct DialogSpec {
    const char* name;
    int id;
    std::string_view skinFile;
};

class PreviewDialog : public SkinnedDialog {
public:
    // page is the editor page whose controls are built: key, macro or media in the saves, and
    // empty for the main window, where AddControl never filters by page.
    PreviewDialog(const DialogSpec& spec, const fs::path& skins, Look look, std::string page)
        : SkinnedDialog(nullptr, skins / spec.skinFile, skins), spec_(spec), look_(look),
          page_(std::move(page)) {}

    // Every image button AddButton made, hidden ones included, in the order the skin lists them.
    // They are children of the dialog, which deletes them; ApplyLook and Showcase change their
    // state through these pointers.
    std::vector<ImageButton*> buttons;

protected:
    // The base set-up runs first; then each key of the skin's button section becomes a control, in
    // the order Keys returns them.
    void SetUpControls() override {
        SkinnedDialog::SetUpControls();
        for (const std::string& key : Skin().Keys(skin::kButtonSection)) AddControl(key);
    }

private:
    // The five files are passed in the order SheetSet takes them. The composite case below shows
    // that order: normal, hover, pressed and disabled come from a picture set, and normal is
    // reused for the last.
    SheetSet Sheets(std::string_view n, std::string_view o, std::string_view d, std::string_view x,
                    std::string_view h) {
        return {Sheet(n), Sheet(o), Sheet(d), Sheet(x), Sheet(h)};
    }
    // Many buttons share a sheet, so each file is loaded once per dialog and kept in sheets_. Only
    // an empty reference triggers a load, so a file whose load gives an empty reference is tried
    // again on the next request.
    SheetRef Sheet(std::string_view file) {
        auto& s = sheets_[std::string(file)];
        if (!s) s = LoadSheet(file);
        return s;
    }
    // 102 is the id that main gives the main window's DialogSpec.
    bool IsMain() const { return spec_.id == 102; }
    bool Lighting() const { return look_ == Look::Showcase; }

    // Compares key against each entry of a list of string-like values and returns at the first
    // equal one.
    template <typename List> static bool In(const List& list, const std::string& key) {
        for (std::string_view k : list)
            if (k == key) return true;
        return false;
    }

    SheetSet SheetsFor(const std::string& key) {
        using namespace skin;
        switch (spec_.id) {
        case 102:
            // Apply takes its disabled picture from main_disable.jpg, where Skin.cpp draws Apply
            // as disabled; its highlighted picture falls back to the normal sheet.
            if (key == "CONTROL2_APPLY")
                return Sheets("main_normal.jpg", "main_over.jpg", "main_down.jpg",
                              "main_disable.jpg", "main_normal.jpg");
            // LOCK_ keys look the same when normal, hovered, pressed and disabled; only the
            // highlighted look changes, and it comes from main_over.jpg.
            if (key.rfind("LOCK_", 0) == 0)
                return Sheets("main_normal.jpg", "main_normal.jpg", "main_normal.jpg",
                              "main_normal.jpg", "main_over.jpg");
            // Other main buttons take their highlighted look from main_disable.jpg, whose controls
            // Skin.cpp draws highlighted, and show the normal sheet when disabled.
            return Sheets("main_normal.jpg", "main_over.jpg", "main_down.jpg", "main_normal.jpg",
                          "main_disable.jpg");
        case 131:
            // Profile_down.jpg also serves as the disabled sheet, and the highlighted look is the
            // normal one.
            return Sheets("Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg",
                          "Profile_down.jpg", "Profile_normal.jpg");
        case 149:
            // With only two sheets, pressing shows the hover sheet and the disabled and
            // highlighted looks show the normal one.
            return Sheets("update_normal.jpg", "update_over.jpg", "update_over.jpg",
                          "update_normal.jpg", "update_normal.jpg");
        default: {
            // Editor buttons use the key set unless they are macro buttons. CONTROL_MASK follows
            // the page being built, macro or media; any other page, function included, gets the
            // key set.
            const PictureSet* set = &kKeySet;
            if (In(kCompositeMacroButtons, key)) set = &kMacroSet;
            if (key == "CONTROL_MASK")
                set = page_ == "macro" ? &kMacroSet : page_ == "media" ? &kMediaSet : &kKeySet;
            return Sheets(set->normal, set->hover, set->pressed, set->disabled, set->normal);
        }
        }
    }

    // On the main window every KEY_ or FUNC_G key is an image button without being listed; the
    // other dialogs rely on their lists alone.
    bool IsImageButton(const std::string& key) const {
        using namespace skin;
        switch (spec_.id) {
        case 102:
            return key.rfind("KEY_", 0) == 0 || key.rfind("FUNC_G", 0) == 0 ||
                   In(kMainImageButtons, key);
        case 131:
            return In(kProfileImageButtons, key);
        case 149:
            return In(kUpdateImageButtons, key);
        default:
            return In(kCompositeKeyButtons, key) || In(kCompositeMacroButtons, key);
        }
    }

    // Which page of the editor a control belongs to ("" = every page).
    static std::string PageOf(const std::string& key) {
        if (key.rfind("CONTROL_", 0) == 0) return "";
        // CONTROL_ keys have already gone to every page. FUNC_MACRO_CYCLES_PROMPT is kept out here
        // and matches none of the later tests, so it also lands on every page, while
        // FUNC_MACRO_CYCLES goes to macro.
        if (key.rfind("FUNC_MACRO", 0) == 0 && key != "FUNC_MACRO_CYCLES_PROMPT") return "macro";
        if (key == "MARCO_NAME_SETTING") return "macro";
        // Because this test comes after the macro rules, it never claims a FUNC_MACRO key.
        if (key.find("MEDIA") != std::string::npos) return "media";
        if (key.find("FUNCTION_KEY_SETTING") != std::string::npos || key == "FUNC_FUNCTION_SELECT")
            return "function";
        if (key.rfind("FUNC_KEY", 0) == 0 || key == "TISHI_SINGLE_STATIC" ||
            key == "FUNC_MOUSE_SELECT")
            return "key";
        return "";
    }

    // Filters in this order. On the editor (id 134), controls of another page are dropped. Image
    // buttons go to AddButton. The main window keeps only what LightingControlShown allows. Any
    // other key gets a plain widget placed from the skin.
    void AddControl(const std::string& key) {
        if (spec_.id == 134) {
            const std::string page = PageOf(key);
            if (!page.empty() && page != page_) return;
        }
        if (IsImageButton(key)) return AddButton(key);
        if (IsMain() && !LightingControlShown(key)) return;
        if (key == "CONTROL_UPCombox") return; // always hidden
        QWidget* w = MakeStandIn(key);
        // MakeStandIn returns null for keys it builds nothing for, and those keys are skipped.
        if (!w) return;
        PlaceControl(*w, Skin(), skin::kButtonSection, key);
        // A widget left at most 1 unit wide after placing is deleted at once, so nothing of that
        // control appears in the picture.
        if (w->width() <= 1) delete w;
    }

    // The lighting view with the wave effect: its controls and no others.
    bool LightingControlShown(const std::string& key) const {
        static const char* always[] = {"CONTROL_DengStatic", "CONTROL_DengStaPic",
                                       "CONTROL_UsbStatic"};
        for (const char* k : always)
            if (key == k) return true;
        if (!Lighting()) return false;
        static const char* wave[] = {"CONTROL_JDTStatic",
                                     "CONTROL_XGcombox",
                                     "CONTROL_LightStatic",
                                     "CONTROL_LightSlider",
                                     "CONTROL_SpeedStatic",
                                     "CONTROL_SpeedSlider",
                                     "CONTROL_BLFXStatic",
                                     "CONTROL_BLFXLStaPic",
                                     "CONTROL_BLFXRStaPic",
                                     "CONTROL_HXysStatic",
                                     "CONTROL_HXysButton",
                                     "CONTROL_HXsjsStatic",
                                     "CONTROL_HXsjsStaPic",
                                     "CONTROL_USERysStatic",
                                     "CONTROL_USERysButton",
                                     "CONTROL_USERjsStatic",
                                     "CONTROL_USERjsButton",
                                     "CONTROL_USERgjStatic",
                                     "CONTROL_USERgjStaPic1",
                                     "CONTROL_USERgjStaPic2",
                                     "CONTROL_umCombo",
                                     "CONTROL_RGBStatic",
                                     "COLOR_R",
                                     "COLOR_G",
                                     "COLOR_B",
                                     "CONTROL_HONGPIC",
                                     "CONTROL_HUANGPIC",
                                     "CONTROL_LVPIC",
                                     "CONTROL_LANPIC"};
        for (const char* k : wave)
            if (key == k) return true;
        return false;
    }

    // The tests run in order and the first match wins. A key with a text in kTexts therefore
    // becomes a label before the checkbox test can catch it, as FUNC_KEY_RADIO_KB_STATIC does.
    QWidget* MakeStandIn(const std::string& key) {
        const QString k = QString::fromStdString(key);
        // The switch picture follows the look: on in Showcase, off otherwise.
        if (key == "CONTROL_DengStaPic") return Picture(Lighting() ? "dengdown.bmp" : "dengup.bmp");
        if (auto p = kPictures.find(key); p != kPictures.end()) return Picture(p->second);
        // The four colour choices end in PIC. HONG shows its chosen ok picture and the others
        // their plain one; a PIC key naming none of the first three falls to lan.bmp.
        if (k.endsWith("PIC")) {
            const char* plain[] = {"hongok.bmp", "huang.bmp", "lv.bmp", "lan.bmp"};
            const int i = k.contains("HONG")    ? 0
                          : k.contains("HUANG") ? 1
                          : k.contains("LV")    ? 2
                                                : 3;
            return Picture(plain[i]);
        }
        // CONTROL_ keys ending in Button become colour buttons; the one containing USERjs is set
        // to 0xFF7800 and all others to 0x0000FF.
        if (k.endsWith("Button") && k.startsWith("CONTROL_")) {
            auto* b = new ColorButton(this);
            b->SetColor(key.find("USERjs") != std::string::npos ? 0xFF7800 : 0x0000FF);
            return b;
        }
        if (auto t = kTexts.find(key); t != kTexts.end()) {
            if (key == "CONTROL_UPStatic") return new QLabel(t->second, this);
            auto* l = new QLabel(t->second, this);
            // KEY_SETTING is drawn in the dim text grey; every other label keeps the style sheet's
            // colour.
            if (key == "KEY_SETTING") l->setStyleSheet("color: #8a9099;");
            return l;
        }
        // FUNC_KEY_RADIO_MOU is left unchecked and every other match is checked, so the keyboard
        // choice reads as selected.
        if (k.contains("RADIO") || key == "FUNC_MACRO_RECORD_DELAY") {
            auto* c = new QCheckBox(this);
            c->setChecked(key != "FUNC_KEY_RADIO_MOU");
            return c;
        }
        // Checked before the combo test: FUNC_MACRO_LIST2 becomes a table, while FUNC_MACRO_LIST,
        // matched exactly below, becomes a drop-down.
        if (k == "PROGRAM_LIST" || k == "FUNC_MACRO_LIST2") return List(key);
        if (k.contains("combox") || k.contains("Combo") || k.contains("SELECT") ||
            k == "FUNC_MACRO_LIST") {
            auto* c = new QComboBox(this);
            // The single item is picked by the first substring found. CONTROL_XGcombox gets Wave
            // and CONTROL_umCombo gets Spectrum; a key matching none gets Macro 1.
            c->addItem(k.contains("XG")      ? "Wave"
                       : k.contains("um")    ? "Spectrum"
                       : k.contains("MEDIA") ? "Play / Pause"
                       : k.contains("MOUSE") ? "Left button"
                                             : "Macro 1");
            return c;
        }
        if (k == "FUNC_KEY_INPUT") {
            auto* e = new QLineEdit("Left Ctrl", this);
            // The key field shows as large plain text with no frame or fill.
            e->setStyleSheet("font: 18pt \"DejaVu Sans\"; background: transparent; border: none;");
            return e;
        }
        if (k.startsWith("COLOR_") || k == "FUNC_MACRO_CYCLES") {
            // COLOR_R reads 255, the other COLOR_ fields read 120, and the cycle count reads 1 on
            // a frameless transparent field.
            auto* e = new QLineEdit(k == "COLOR_R"             ? "255"
                                    : k == "FUNC_MACRO_CYCLES" ? "1"
                                                               : "120",
                                    this);
            if (k == "FUNC_MACRO_CYCLES")
                e->setStyleSheet("background: transparent; border: none;");
            return e;
        }
        return nullptr;
    }

    // The label is sized to the loaded pixmap before AddControl places it.
    QWidget* Picture(const char* file) {
        auto* l = new QLabel(this);
        l->setPixmap(QPixmap(QString::fromStdString((SkinFolder() / file).string())));
        l->adjustSize();
        return l;
    }

    // The program list gets three rows, with a tick only in the first. The macro list gets four
    // rows, two down-arrow steps then two up-arrow steps, with a 0 delay on the last.
    QWidget* List(const std::string& key) {
        auto* t = new QTreeWidget(this);
        t->setRootIsDecorated(false);
        t->setAlternatingRowColors(true);
        if (key == "PROGRAM_LIST") {
            t->setHeaderLabels({"Active", "Name", "Path"});
            for (int i = 0; i < 3; ++i)
                new QTreeWidgetItem(t, {i == 0 ? QString::fromUtf8("\u2714") : "", "$Profile0",
                                        "/home/gamer/.local/share/T740LMX/"});
            t->setColumnWidth(0, 60);
            t->setColumnWidth(1, 120);
        } else {
            t->setHeaderLabels({"Key", "Action", "Delay"});
            const char* keys[] = {"Left Ctrl", "C", "C", "Left Ctrl"};
            for (int i = 0; i < 4; ++i)
                new QTreeWidgetItem(
                    t,
                    {keys[i], i < 2 ? QString::fromUtf8("\u2193") : QString::fromUtf8("  \u2191"),
                     i == 3 ? "0" : "50"});
            for (int i = 0; i < 3; ++i) t->setColumnWidth(i, 90);
        }
        return t;
    }

    // SheetsFor chooses the sheets per key. Captions and their style are set only on the main
    // window or the editor, and only for keys that have a text.
    void AddButton(const std::string& key) {
        auto* b = new ImageButton(this);
        PlaceImageButton(*b, Skin(), skin::kButtonSection, key, SheetsFor(key));
        // The profile manager and the update dialog have their words on
        // their sheets.
        const bool captioned = spec_.id == 102 || spec_.id == 134;
        if (auto t = kTexts.find(key); captioned && t != kTexts.end()) {
            b->setText(t->second);
            const bool tab =
                key == "CONTROL_KEY" || key == "CONTROL_MEDIA" || key == "CONTROL_FUNCTION";
            // Main window buttons and the editor's three tab buttons get size 10; other editor
            // buttons get 9.
            const int size = IsMain() ? 10 : tab ? 10 : 9;
            b->SetCaptionStyle(true, size, "Arial Unicode MS", kCaption[0], kCaption[1],
                               kCaption[2], kCaption[3], kCaption[4],
                               ImageButton::kDefaultCaptionFlags);
        }
        // These keys are set disabled, so they show their disabled sheet in every save.
        if (key.rfind("LOCK_", 0) == 0 || key == "CONTROL_MASK" || key == "CONTROL_TITLE" ||
            key == "SOLVEN_VER")
            b->setEnabled(false);
        // FUNC_SWITCH is placed and then hidden, but it still joins buttons, so the looks are
        // applied to it too.
        if (key == "FUNC_SWITCH") b->hide();
        buttons.push_back(b);
    }

    DialogSpec spec_;
    Look look_;
    std::string page_;
    // Sheet cache keyed by file name, filled on demand by Sheet.
    std::map<std::string, SheetRef> sheets_;
};

// Acts only on image buttons; Normal and Showcase leave them untouched. Hover sends each button an
// enter event directly, so no real pointer is involved.
void ApplyLook(PreviewDialog& d, Look look) {
    for (ImageButton* b : d.buttons) {
        switch (look) {
        case Look::Hover: {
            // The local, scene and global positions are all (2,2), just inside the button's
            // corner.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(b, &enter);
            break;
        }
        case Look::Pressed:
            b->setDown(true);
            break;
        case Look::Highlighted:
            b->SetHighlighted(true);
            break;
        default:
            break;
        }
    }
}

// A window as it shows on the desk: its shape over a plain backdrop.
QImage Shot(PreviewDialog& d) {
    // grab renders the dialog as it stands, including any states just applied.
    const QPixmap window = d.grab();
    // The canvas is 48 larger each way and the window is drawn 24 in from the corner, so an
    // 800x600 window gives an 848x648 picture with a 24-pixel grey border.
    QImage out(window.size() + QSize(48, 48), QImage::Format_RGB32);
    out.fill(QColor(0x6b, 0x72, 0x7c));
    QPainter p(&out);
    p.translate(24, 24);
    // The clip is set after the translation, so the window region lines up with the pixmap at
    // (24,24) and only the window's shape covers the grey.
    p.setClipRegion(d.WindowRegion());
    p.drawPixmap(0, 0, window);
    return out;
}

// The main window's lighting view with a few keys assigned, one under the
// mouse, and the current profile and report rate chosen.
void Showcase(PreviewDialog& d) {
    for (ImageButton* b : d.buttons) {
        const QPoint at = b->PictureOffset();
        // A button counts as assigned when its picture offset has y from 321 to 419 and x leaves
        // remainder 1 when divided by 5, which scatters highlights over those rows. An offset of
        // (351, 340) qualifies; (352, 340) does not.
        const bool assigned = at.y() > 320 && at.y() < 420 && (at.x() % 5 == 1);
        if (assigned) b->SetHighlighted(true);
    }
    // Returns the first button in list order whose geometry contains the point, or null, in which
    // case that step is skipped.
    const auto find = [&](QPoint origin) -> ImageButton* {
        for (ImageButton* b : d.buttons)
            if (b->geometry().contains(origin)) return b;
        return nullptr;
    };
    if (ImageButton* b = find(QPoint(80, 76))) b->SetHighlighted(true);   // profile 1
    if (ImageButton* b = find(QPoint(1020, 76))) b->SetHighlighted(true); // 1000 Hz
    if (ImageButton* b = find(QPoint(420, 385))) {                        // hovered key
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(b, &enter);
    }
    if (ImageButton* b = find(QPoint(340, 462))) b->setDown(true); // a key pressed
}

} // namespace

int main(int argc, char** argv) {
    // screen is on only with exactly four arguments whose last is --screen.
    const bool screen = argc == 4 && std::string(argv[3]) == "--screen";
    // Fewer than two paths, or a third argument other than --screen, prints the usage and exits
    // with 2. Arguments beyond a fourth pass this test and are ignored.
    if (argc < 3 || (argc == 4 && !screen)) {
        std::fprintf(stderr, "usage: skinpreview SKINS OUT [--screen]\n");
        return 2;
    }
    // The platform must be set before QApplication is built. Without --screen no display is
    // needed; with it the real display is kept so the window's shape can be grabbed.
    if (!screen) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setStyleSheet(kStyle);
    const fs::path skins = argv[1];
    const QString out = QString::fromLocal8Bit(argv[2]);
    // The result of making the folder is not checked; if it can't be written, the saves fail and
    // the final count shows it.
    QDir().mkpath(out);

    const DialogSpec main{"main", 102, skin::kMainSkin};
    if (screen) {
        PreviewDialog d(main, skins, Look::Showcase, "");
        d.move(40, 40);
        d.show();
        Showcase(d);
        // The timer gives the window 800 ms to appear and paint before the whole primary screen is
        // grabbed. It then quits, and exec returns the loop's result.
        QTimer::singleShot(800, [&] {
            QApplication::primaryScreen()->grabWindow(0).save(out + "/main_on_screen.png");
            app.quit();
        });
        return app.exec();
    }

    // composite must stay third, because the page loop below takes dialogs[2].
    const DialogSpec dialogs[] = {main,
                                  {"profile", 131, skin::kProfileSkin},
                                  {"composite", 134, skin::kCompositeSkin},
                                  {"update", 149, skin::kUpdateSkin}};
    const std::pair<Look, const char*> looks[] = {{Look::Normal, "normal"},
                                                  {Look::Hover, "hover"},
                                                  {Look::Pressed, "pressed"},
                                                  {Look::Highlighted, "highlighted"}};
    // Counts only pictures that saved; the program exits 0 whatever the count.
    int written = 0;
    const auto save = [&](PreviewDialog& d, const QString& name) {
        if (Shot(d).save(out + "/" + name + ".png")) ++written;
    };
    for (const DialogSpec& spec : dialogs) {
        for (const auto& [look, lookName] : looks) {
            // A fresh dialog is made for each look, so no state carries over; four dialogs by four
            // looks give sixteen pictures named like main_hover.
            PreviewDialog d(spec, skins, look, "key");
            d.Initialise();
            ApplyLook(d, look);
            save(d, QString("%1_%2").arg(spec.name, lookName));
        }
    }
    // Only the normal look is saved for the macro and media pages; the key page already appears in
    // every look above.
    for (const char* page : {"macro", "media"}) {
        PreviewDialog d(dialogs[2], skins, Look::Normal, page);
        d.Initialise();
        save(d, QString("composite_page_%1").arg(page));
    }
    // The offscreen form of the lighting view, saved beside the sixteen look pictures.
    PreviewDialog showcase(main, skins, Look::Showcase, "");
    showcase.Initialise();
    Showcase(showcase);
    save(showcase, "main_lighting_showcase");
    std::printf("%d pictures in %s\n", written, argv[2]);
    return 0;
}
