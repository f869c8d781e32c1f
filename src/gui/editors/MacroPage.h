// The editor's macro page: the macro list (add, rename by typing, delete),
// the recorder, the current macro's actions (delays edited in place, rows
// moved, deleted, cleared) and Copy and Paste of a macro as text. It edits
// copies of the working model's macros; the dialog's Apply writes them.
#pragma once

#include "core/app/ActionList.h"
#include "core/app/MacroRecorder.h"
#include "core/model/Macro.h"
#include "core/util/Settings.h"
#include "gui/skin/PictureSheet.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace t740 {

struct AssignmentChoice;
class ActionListView;
class IniFile;
class ImageButton;
class MacroActionEdits;
class MacroMemoryGauge;

class MacroPage : public QObject {
    Q_OBJECT
public:
    using MessageSink = std::function<void(const QString&)>;
    using QuestionSink = std::function<bool(const QString&)>;

    // The controls go on `dialog`, each named after its skin key; messages
    // and questions go to the dialog's sinks.
    MacroPage(QWidget& dialog, SettingsKey profiles, MessageSink tell, QuestionSink ask);
    ~MacroPage() override;

    void Place(const IniFile& skin, const SheetSet& sheets);
    void SetLanguage(int language);

    // The keyboard's macro memory, in bytes, which the page shows the
    // macros' use of while they are edited.
    void SetCapacity(size_t bytes);
    // A new opening: the working model's macros, none of them current,
    // nothing recorded.
    void Load();
    // Shows or hides the page. On the first page of an opening it shows the
    // record's macro (`storedId`), else the first; on the first visit later
    // the first macro, when the record has none.
    void Show(bool shown, bool initial, uint16_t storedId);
    // The opening ended: the copies go.
    void Close();

    bool Recording() const { return recorder_.Recording(); }
    // A key event while recording, at the event's own time.
    void RecordKey(KeyCode key, bool press, bool autoRepeat, uint32_t time);
    void StopRecording();

    // Apply's steps: an edit under way and a recording end; the current
    // macro keeps what the page shows; the choice gets the macro and its
    // cycles; the list is written; its macros are no longer new.
    void FinishEdits();
    void StoreCurrent();
    void Choose(AssignmentChoice& choice) const;
    const MacroList& Macros() const { return macros_; }
    void MarkApplied();

signals:
    void modified();
    // Recording started or stopped: the keyboard capture follows.
    void recordingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HasCurrent() const;
    void ShowMemoryUse();
    MacroRecord NewMacro(const QString& name) const;
    void SetCurrentQuietly(int index);
    void SelectMacro(int index);
    void AddMacro();
    void RenameMacro(const QString& name);
    void DeleteMacro();
    void CyclesEdited(const QString& text);
    // The count as it will be kept: 1 for an empty field, at most 255.
    void SettleCycles();
    void ShowMacro(bool enableOnly);
    void StoreMacro(int index);
    void ToggleRecording();
    void SetRecordingLook(bool recording, std::string_view caption);
    void ToggleRecordDelays();
    void CopyMacro();
    void PasteMacro();
    void Tell(const std::string& text) const;

    SettingsKey profiles_;
    MessageSink tell_;
    QuestionSink ask_;
    int language_ = 0;

    MacroList macros_;
    int currentMacro_ = -1;
    int newNameCounter_ = 0;
    bool firstVisit_ = true;
    bool quiet_ = false; // the list is set, not chosen by the user
    ActionList actions_;
    MacroRecorder recorder_;
    int recordDelays_ = 0;
    std::optional<uint32_t> recordClickTime_;

    ImageButton* add_;
    ImageButton* delete_;
    ImageButton* record_;
    ImageButton* deleteAction_;
    ImageButton* clearActions_;
    ImageButton* moveTop_;
    ImageButton* moveUp_;
    ImageButton* moveDown_;
    ImageButton* moveBottom_;
    ImageButton* copy_;
    ImageButton* paste_;
    QLabel* nameLabel_;
    QLabel* cyclesLabel_;
    QLabel* recordDelaysLabel_;
    QCheckBox* recordDelaysCheck_;
    QComboBox* macroCombo_;
    QLineEdit* cycles_;
    ActionListView* actionView_;
    std::unique_ptr<MacroMemoryGauge> gauge_;
    std::unique_ptr<MacroActionEdits> edits_;
};

} // namespace t740
