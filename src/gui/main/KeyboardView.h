// The keyboard picture of the main window: a skinned image button per key,
// the nine G buttons, Fn, the lock and layer indicators, the flip buttons and
// D1-D6. In the key view a click on a key opens the key editor for it; in
// the lighting view it paints the key. Key, G and Fn buttons are known by
// the button numbers of the core's key tables; every button is named after
// its skin key. For the keyboard the picture is one Tab stop: the arrow keys
// move between its keys, Space and Enter click the one with the focus.
#pragma once

#include "core/lighting/KeyColors.h"
#include "core/model/KeyButtons.h"
#include "core/util/IniFile.h"
#include "core/util/Settings.h"
#include "gui/main/KeyPrompts.h"
#include "gui/skin/ImageButton.h"

#include <QObject>
#include <array>
#include <functional>
#include <map>
#include <vector>

namespace t740 {

class KeyboardView : public QObject {
    Q_OBJECT
public:
    // The main window's sheets the view draws from.
    struct Sheets {
        SheetRef normal, hover, pressed, highlighted;
        SheetRef secondNormal; // the flip indicator's other picture
    };
    // What the assignment editor is handed.
    struct EditorRequest {
        int layer = 0;
        KeyRow row = 0;
        int buttonId = 0;
        bool macroOnly = false;
    };
    using Editor = std::function<void(const EditorRequest&)>;
    using Painter = std::function<void(int buttonId)>;

    // The buttons are made as children of `window`.
    KeyboardView(QWidget& window, SettingsKey profiles);

    // Places and skins every button of the view from the main skin.
    void LayoutKeyButtons(const IniFile& skin, const Sheets& sheets);

    // The click handler of every button of the view.
    void OnKeyButton(int buttonId);
    // 0, or -1 when the button stands for no key.
    int OpenAssignmentEditor(int buttonId);
    // The row the editor gets for a button, or -1 for a button of no key.
    int KeyRowOfButton(int buttonId) const;

    void ClearKeyButtons();
    void ShowKeyColors(const KeyColorTable& table, int profile);
    void ApplyPrompts(const KeyPrompts& prompts);
    // The names of the indicators and the flip buttons.
    void OnLanguage(int index);
    // Only the G buttons, for a layer change.
    void ApplyGPrompts(const KeyPrompts& prompts);
    void ApplyFlip();
    bool Flipped() const;

    // The layer indicator and the G buttons' captions follow the layer.
    void SetLayer(GLayer layer);
    GLayer Layer() const { return layer_; }

    void SetLightingView(bool on) { lightingViewOn_ = on; }
    bool LightingView() const { return lightingViewOn_; }
    // Until these are set, the clicks they stand for do nothing.
    void SetEditor(Editor editor) { editor_ = std::move(editor); }
    void SetPainter(Painter painter) { painter_ = std::move(painter); }

    // A key, G or Fn button by its number in the key tables; null for others.
    ImageButton* Button(int number) const;
    const std::array<ImageButton*, kGButtonCount>& GButtons() const { return g_; }
    const std::array<ImageButton*, kKeyButtonCount>& KeyButtons() const { return keys_; }

    // Every button of the view in the order Tab meets them; of the keys only
    // the one that had the focus last takes it from Tab.
    std::vector<QWidget*> TabOrder() const;
    ImageButton* FocusKey() const { return focusKey_; }
    // The key an arrow press moves to from `from`: the nearest in that
    // direction, in the same row or column first; null at the edge.
    ImageButton* Neighbour(const ImageButton& from, Qt::Key arrow) const;

    // D1-D6 take the place of F1-F4 while flipped.
    static constexpr int kDButtonCount = 6;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowDisabledFace(ImageButton& button);
    ImageButton* Make(const QString& name);
    void SetFocusKey(ImageButton* key);
    bool IsKey(const QObject* object) const;
    void NameIndicators();
    SheetSet KeySheets() const;

    QWidget& window_;
    SettingsKey profiles_;
    Sheets sheets_;
    std::map<int, ImageButton*> buttons_; // by key table number
    std::array<ImageButton*, kGButtonCount> g_{};
    std::array<ImageButton*, kKeyButtonCount> keys_{};
    std::array<ImageButton*, 4> fKeys_{}; // F1-F4, which Flip names D1-D4
    std::array<ImageButton*, kDButtonCount> dButtons_{};
    std::array<ImageButton*, 4> locks_{}; // Caps, Num, Scroll, the layer
    ImageButton* flipIndicator_ = nullptr;
    std::array<ImageButton*, 2> flipButtons_{};
    ImageButton* fn_ = nullptr;
    ImageButton* focusKey_ = nullptr;
    int language_ = 0;
    GLayer layer_ = GLayer::A;
    bool lightingViewOn_ = false;
    Editor editor_;
    Painter painter_;
};

} // namespace t740
