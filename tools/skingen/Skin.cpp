#include "Skin.h"

#include "ColorSets.h"
#include "Icons.h"
#include "Paint.h"
#include "Pictures.h"
#include "core/util/AtomicFile.h"

#include <functional>

namespace skingen {

namespace {

constexpr int kJpegQuality = 95;
// Every picture but the shapes is drawn for plain screens and for scaled
// ones, which take the 2x set for any scale above 1.
constexpr int kScales[] = {1, 2};

using StateOf = std::function<State(const Control&)>;

struct SheetSpec {
    std::string file;
    StateOf state;
    Page page = Page::Key;
};

StateOf All(State s) {
    return [s](const Control&) { return s; };
}

std::string Prefix(const Dialog& d) {
    return d.name == "Main" ? "main" : d.name;
}

QImage Base(const Dialog& d, int scale) {
    QImage image(d.size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    QPainter p(&image);
    DrawDialogBase(p, d);
    return image;
}

const char* PageName(Page page) {
    switch (page) {
    case Page::Macro:
    case Page::Macro2:
        return "macro";
    case Page::Media:
        return "media";
    case Page::Function:
        return "function";
    default:
        return "key";
    }
}

// A sheet draws the image buttons read against its picture set, and on the
// page picture the wells of that page. The background draws only what is
// always on show, so a hidden control or another page leaves it bare; the
// editor's page buttons are not always on show (the macro-only editor hides
// three of them).
QImage Render(const Dialog& d, const QImage& base, const StateOf& state, Page page,
              bool background) {
    QImage image = base;
    QPainter p(&image);
    for (const Control& c : d.controls) {
        if (!c.Image()) continue;
        if (background && (c.hidden || !c.page.empty() || c.look == Look::Tab)) continue;
        if (!c.page.empty() && c.page != PageName(page)) continue;
        DrawControl(p, c, state(c), page);
        if (!c.backdrop) continue;
        for (const Control& w : d.controls)
            if (w.look == Look::Well && w.page == PageName(page)) DrawWell(p, w);
    }
    return image;
}

// A sheet holds each button's picture one pixel up and left of the button.
QImage Shifted(const QImage& image) {
    QImage sheet(image.size(), QImage::Format_RGB32);
    sheet.setDevicePixelRatio(image.devicePixelRatio());
    sheet.fill(image.pixel(image.width() - 1, image.height() / 2));
    QPainter p(&sheet);
    p.drawImage(-1, -1, image);
    return sheet;
}

bool Save(const QImage& image, const std::filesystem::path& file, std::string& error) {
    const QString name = QString::fromStdString(file.string());
    const bool jpeg = file.extension() == ".jpg";
    const char* format = jpeg ? "JPG" : file.extension() == ".png" ? "PNG" : "BMP";
    if (image.save(name, format, jpeg ? kJpegQuality : -1)) return true;
    error = "cannot write " + file.string();
    return false;
}

// A picture at `scale`, beside its 1x one under the name scaled screens look
// for: name@2x.jpg.
std::filesystem::path AtScale(const std::filesystem::path& file, int scale) {
    if (scale == 1) return file;
    std::filesystem::path scaled = file;
    scaled.replace_filename(file.stem().string() + "@" + std::to_string(scale) + "x" +
                            file.extension().string());
    return scaled;
}

bool WriteDialog(const Dialog& d, const std::vector<SheetSpec>& sheets,
                 const std::filesystem::path& folder, std::string& error) {
    if (const auto faults = CheckLayout(d); !faults.empty()) {
        error = faults.front();
        return false;
    }
    const std::string background = Prefix(d) + "_bg.jpg", mask = Prefix(d) + "_mask.bmp";
    // The shape stays at 1x: the window's outline is in its own units.
    if (!Save(DialogMask(d.size), folder / mask, error)) return false;
    for (const int scale : kScales) {
        const QImage base = Base(d, scale);
        if (!Save(Render(d, base, All(State::Normal), Page::Key, true),
                  AtScale(folder / background, scale), error))
            return false;
        for (const SheetSpec& s : sheets)
            if (!Save(Shifted(Render(d, base, s.state, s.page, false)),
                      AtScale(folder / s.file, scale), error))
                return false;
    }
    // Data of the program, readable by every user of the build tree.
    if (!t740::WriteFileAtomically(folder / d.skinFile, SkinFileText(d, background, mask), &error,
                                   0644))
        return false;
    return true;
}

std::vector<SheetSpec> MainSheets() {
    const auto keysOnly = [](State keys) {
        return [keys](const Control& c) {
            return c.look == Look::KeyCap || c.look == Look::GKey ? keys : State::Normal;
        };
    };
    return {
        {"main_normal.jpg", All(State::Normal)},
        {"main_over.jpg", All(State::Hover)},
        {"main_down.jpg", All(State::Pressed)},
        // The highlighted sheet; Apply takes its disabled picture from it.
        {"main_disable.jpg",
         [](const Control& c) {
             return c.key == "CONTROL2_APPLY" ? State::Disabled : State::Highlighted;
         }},
        // The second normal sheet: the flip indicator showing the other layout.
        {"Arrow.jpg",
         [](const Control& c) { return c.key == "FLIP_0" ? State::FlipOn : State::Normal; }},
        // Sheets for the lighting view: keys unlit and lit from below.
        {"main_color0.jpg", keysOnly(State::LitDim)},
        {"main_color1.jpg", keysOnly(State::LitBright)},
    };
}

std::vector<SheetSpec> CompositeSheets() {
    std::vector<SheetSpec> out;
    const std::pair<const char*, Page> sets[] = {{"key", Page::Key},
                                                 {"macro", Page::Macro},
                                                 {"macro2", Page::Macro2},
                                                 {"media", Page::Media},
                                                 {"function", Page::Function}};
    for (const auto& [name, page] : sets) {
        const std::string n = name;
        out.push_back({n + "_normal.jpg", All(State::Normal), page});
        out.push_back({n + "_over.jpg", All(State::Hover), page});
        out.push_back({n + "_down.jpg", All(State::Pressed), page});
        if (page == Page::Macro || page == Page::Macro2)
            out.push_back({n + "_disable.jpg", All(State::Disabled), page});
    }
    return out;
}

} // namespace

std::vector<std::string> CheckLayout(const Dialog& d) {
    std::vector<std::string> faults;
    const QRect inside(QPoint(0, 0), d.size);
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const Control& a = d.controls[i];
        if (!inside.contains(a.rect)) faults.push_back(d.name + ": " + a.key + " lies outside");
        for (std::size_t j = i + 1; j < d.controls.size(); ++j) {
            const Control& b = d.controls[j];
            if (a.key == b.key) faults.push_back(d.name + ": " + a.key + " twice");
            if (a.rect.intersects(b.rect) && !MayOverlap(a, b))
                faults.push_back(d.name + ": " + a.key + " overlaps " + b.key);
        }
    }
    return faults;
}

std::string SkinFileText(const Dialog& d, const std::string& background, const std::string& mask) {
    std::string out = "; Made at build time by skingen from its layout table; edit the table.\n"
                      "[SCREEN]\nMain=" +
                      background + "\nMask=" + mask + "\n";
    if (!d.link.empty()) out += "Link=" + d.link + "\n";
    out += "\n[BUTTONINFO]\n";
    for (const Control& c : d.controls) {
        const QRect& r = c.rect;
        out += c.key + "=" + std::to_string(r.x()) + "," + std::to_string(r.y()) + "," +
               std::to_string(r.width()) + "," + std::to_string(r.height()) + "\n";
    }
    return out;
}

bool WriteSkin(const std::filesystem::path& folder, const QString& version, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder.string() + ": " + ec.message();
        return false;
    }
    const std::vector<SheetSpec> profile = {{"Profile_normal.jpg", All(State::Normal)},
                                            {"Profile_over.jpg", All(State::Hover)},
                                            // Also the disabled picture, which Apply
                                            // shows for long: there it looks disabled.
                                            {"Profile_down.jpg", [](const Control& c) {
                                                 return c.key == "CONTROL2_APPLY" ? State::Disabled
                                                                                  : State::Pressed;
                                             }}};
    const std::vector<SheetSpec> update = {{"update_normal.jpg", All(State::Normal)},
                                           {"update_over.jpg", All(State::Hover)}};
    if (!WriteDialog(MainDialog(version), MainSheets(), folder, error) ||
        !WriteDialog(ProfileDialog(), profile, folder, error) ||
        !WriteDialog(CompositeDialog(), CompositeSheets(), folder, error) ||
        !WriteDialog(UpdateDialog(), update, folder, error))
        return false;
    for (const int scale : kScales)
        for (const auto& [name, image] : LightingPictures(scale))
            if (!Save(image, AtScale(folder / name, scale), error)) return false;
    for (const auto& [name, image] : AppIcons())
        if (!Save(image, folder / name, error)) return false;
    if (WriteColorSetTemplate(folder / "UserDengColor_3.userd")) return true;
    error = "cannot write the colour set template";
    return false;
}

} // namespace skingen
