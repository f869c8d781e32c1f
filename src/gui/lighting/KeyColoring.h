// Per-key colouring in the lighting view: the brush and base colours, the
// two tools, the profile's four colour sets with their names, and the RGB
// boxes. A click on a key paints it on the keyboard, then in the set's file.
//
// The colour set files are read and written on the device worker, which
// keeps its own copy of them. Each change goes to the copy shown here at
// once and to the worker's, which saves it, in the order the changes were
// made; colorSetsWritten follows each save.
#pragma once

#include "core/lighting/ColorSetFile.h"
#include "core/lighting/KeyColors.h"
#include "core/lighting/Lighting.h"

#include <QObject>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QString;
class QWidget;

namespace t740 {

class ColorButton;
class DeviceJobs;
class KeyboardView;
class PanelControls;
class PictureButton;

class KeyColoring : public QObject {
    Q_OBJECT
public:
    using Write = std::function<void(std::vector<BlockField>)>;

    KeyColoring(PanelControls& controls, std::filesystem::path storeFolder, KeyboardView& view,
                DeviceJobs& jobs, LightingState& state, Write write, QObject* parent);
    ~KeyColoring() override;

    void OnLanguage(int index);
    void SetShown(bool shown);

    // Reads the three profiles' files again, on the worker; `then` runs once
    // the copies shown here hold what they read.
    void ReadFiles(std::function<void()> then);
    // The same, after the template was copied over the current profile's
    // file (a template that cannot be read leaves the file as it is).
    void RestoreTemplate(std::filesystem::path templateFile, std::function<void()> then);

    // The set names of the current profile's file.
    void FillSetList();
    // The present set of the current profile's file: its settings and key
    // colours.
    void ReadPresentSet();
    // ReadPresentSet, the state's set following it, and the empty begin/end
    // pair that goes to the keyboard when a set is loaded.
    void LoadColorSet();
    void SendLoadPair();
    // After a connection: a key follows the base colour when its colour is
    // the keyboard's base colour.
    void RecomputeFollowsBase();

    void ShowSetControls();
    void ShowKeyColors();
    void ShowBaseColor();

    // Chooses a colour set: the keyboard's block and the file take it.
    void SelectSet(int set);
    // A click on a key button: paints it with the set's tool.
    void Paint(int buttonId);

signals:
    void colorSetsWritten();
    void writeFailed(DeviceResult result);

private:
    class WorkerFiles;
    using Change = std::function<void(ColorSetFile&)>;

    int Profile() const { return state_.currentProfile; }
    // The current profile's copy; empty (the defaults) until first read.
    ColorSetFile& File();
    // Applies a change to the current profile's copy and the worker's.
    void ChangeFile(Change change);
    void SaveSettings();
    void Reload(std::filesystem::path templateFile, std::function<void()> then);

    void OnBrushColor();
    void OnBaseColor();
    void OnTool(int tool);
    void OnSetRenamed(const QString& name);
    void OnRgbEdited(int box);

    std::filesystem::path storeFolder_;
    KeyboardView& view_;
    DeviceJobs& jobs_;
    LightingState& state_;
    Write write_;
    ColorSetState sets_;
    KeyColorTable keyColors_;
    std::array<std::optional<ColorSetFile>, 3> shown_; // per profile
    std::shared_ptr<WorkerFiles> files_;               // only jobs touch it

    std::vector<QWidget*> group_; // every control here, shown together
    QLabel *brushLabel_ = nullptr, *baseLabel_ = nullptr, *toolLabel_ = nullptr;
    ColorButton *brush_ = nullptr, *base_ = nullptr;
    std::array<PictureButton*, 2> tools_{};
    QComboBox* setList_ = nullptr;
    std::array<QLineEdit*, 3> rgb_{};
};

} // namespace t740
