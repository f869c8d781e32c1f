/*
 * Creates the main window's command buttons and the report-rate label from the skin's button
 * section, then keeps their words and enabled states current. The constructor places every button
 * through Place and gives each a set of five sheets. Retranslate fills in tooltips, captions and
 * screen-reader names for a language and remembers that language. ShowProfile and ShowStates
 * change which buttons are highlighted and enabled. ShowProfile reads its "selected" text in the
 * language of the last Retranslate call, or language 0 before any call. The window reaches the
 * buttons through the public pointers, which are null until the constructor has run.
 */
#include "gui/main/CommandButtons.h"

#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"
#include "gui/skin/SkinWords.h"

#include <QLabel>
#include <string>

namespace t740 {

namespace {

// The caption style of the buttons that carry a text of the language file.
constexpr Color kCaptionColors[5] = {0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F, 0xFF6400};
// Point size passed to SetCaptionStyle for every button in Retranslate's caption list.
constexpr int kCaptionSize = 10;

} // namespace

CommandButtons::CommandButtons(QWidget& window, const IniFile& skin, const Sheets& sheets)
    : QObject(&window), window_(window), skin_(skin) {
    const SheetRef &normal = sheets.normal, &hover = sheets.hover, &pressed = sheets.pressed,
                   &highlighted = sheets.highlighted;
    // The chooser and plain sets differ only in their fifth sheet, which chooser takes from
    // `highlighted`; chooser goes to the buttons that can be lit, such as the profiles that
    // ShowProfile highlights.
    const SheetSet chooser{normal, hover, pressed, normal, highlighted};
    const SheetSet plain{normal, hover, pressed, normal, normal};
    // Skin keys are numbered from 1: profiles[0] is FUNC_PROFILE1, and reportRates[0] to [3] are
    // FUNC_REPORT1 to FUNC_REPORT4.
    for (size_t n = 0; n < profiles.size(); ++n)
        profiles[n] = Place("FUNC_PROFILE" + std::to_string(n + 1), chooser);
    for (size_t i = 0; i < reportRates.size(); ++i)
        reportRates[i] = Place("FUNC_REPORT" + std::to_string(i + 1), chooser);
    defaults = Place("FUNC_DEFAULT", chooser);
    apply = Place("CONTROL2_APPLY", {normal, hover, pressed, highlighted, normal});
    menu = Place("CONTROL_MENU", plain);
    macro = Place("FUNC_MACRO", plain);
    profileManager = Place("FUNC_PROFILES", plain);
    link = Place("SOLVEN_LINK", {normal, hover, highlighted, normal, normal});
    version = Place("SOLVEN_VER", {normal, normal, normal, normal, normal});
    // The version button draws the normal sheet in every slot and takes no clicks. Retranslate
    // still gives it a screen-reader name.
    version->setEnabled(false);
    ok = Place("CONTROL_OK", plain);
    cancel = Place("CONTROL_CANCEL", plain);
    help = Place("CONTROL_HELP", plain);
    minimize = Place("CONTROL_MINIMIZE", plain);
    close = Place("CONTROL_CLOSE", plain);
    lightingSwitch = Place("FUNC_SWITCH", chooser);
    // Placed and then hidden; nothing in this class shows it again.
    lightingSwitch->hide();

    // A plain label, not an ImageButton. It is positioned from the same button section, under the
    // key that is also its object name.
    reportLabel_ = new QLabel(&window_);
    reportLabel_->setObjectName(QStringLiteral("CONTROL_UsbStatic"));
    reportLabel_->setStyleSheet("color: #e4e4e4; background: transparent; font-size: 8pt;");
    reportLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceControl(*reportLabel_, skin_, skin::kButtonSection, "CONTROL_UsbStatic");
}

// Every button is a child of the window, so Qt deletes it with the window. With Tab focus only, a
// mouse click does not give the button focus.
ImageButton* CommandButtons::Place(std::string_view key, const SheetSet& sheets) {
    auto* b = new ImageButton(&window_);
    b->setObjectName(SkinKeyName(key));
    b->setFocusPolicy(Qt::TabFocus);
    PlaceImageButton(*b, skin_, skin::kButtonSection, key, sheets);
    return b;
}

void CommandButtons::Retranslate(int language) {
    // Kept for ShowProfile, which takes no language argument.
    language_ = language;
    const auto text = [language](std::string_view key) {
        return QString::fromStdString(LookupText(key, language));
    };
    // These four buttons show a picture only, so the same text serves as both tooltip and
    // screen-reader name.
    const std::pair<ImageButton*, std::string_view> tooltips[] = {
        {minimize, TextKey("MAIN_MINIMIZE_PROMPT")},
        {menu, TextKey("MAIN_MENU_PROMPT")},
        {close, TextKey("MAIN_CLOSE_PROMPT")},
        {help, TextKey("MAIN_HELP_PROMPT")}};
    for (const auto& [button, key] : tooltips) {
        button->SetTooltip(text(key), true);
        SetAccessibleText(*button, text(key)); // the picture shows no word
    }
    // The skin's picture leaves the link's word to the program.
    SetSkinCaption(*link, text(TextKey("MAIN_SUPPORT")), true);
    SetAccessibleText(*version, QString::fromStdString(FormatText(
                                    LookupText(TextKey("ACC_VERSION"), language), T740_VERSION)));
    SetAccessibleText(*lightingSwitch, text(TextKey("ACC_LIGHTING_VIEW")));
    // Indexed like reportRates, so reportRates[i] is named with kRates[i]. The loop relies on both
    // arrays holding four entries.
    static constexpr const char* kRates[] = {"125 Hz", "250 Hz", "500 Hz", "1000 Hz"};
    for (size_t i = 0; i < reportRates.size(); ++i)
        SetAccessibleText(*reportRates[i],
                          QString::fromStdString(FormatText(
                              LookupText(TextKey("ACC_REPORT_RATE"), language), kRates[i])));
    // The label's text comes from the light-text table, not from the main text table the buttons
    // use.
    reportLabel_->setText(QString::fromStdString(LookupLightText(LightKey("Usb"), language)));
    // Buttons whose caption is drawn over their picture. Cancel's key is a shared constant rather
    // than a TextKey call.
    const std::pair<ImageButton*, std::string_view> captions[] = {
        {profiles[0], TextKey("PROFILE_1")},
        {profiles[1], TextKey("PROFILE_2")},
        {profiles[2], TextKey("PROFILE_3")},
        {macro, TextKey("PROFILE_MACRO")},
        {defaults, TextKey("PROFILE_DEFAULT")},
        {ok, TextKey("PROFILE_OK")},
        {cancel, kMainCancelKey},
        {apply, TextKey("PROFILE_APPLY")}};
    // Every caption gets the same font and size, and the five colours of kCaptionColors in order.
    for (const auto& [button, key] : captions) {
        button->setText(text(key));
        button->SetCaptionStyle(true, kCaptionSize, QStringLiteral("Arial Unicode MS"),
                                kCaptionColors[0], kCaptionColors[1], kCaptionColors[2],
                                kCaptionColors[3], kCaptionColors[4],
                                ImageButton::kDefaultCaptionFlags);
    }
}

void CommandButtons::ShowProfile(int profile, const QString& managerCaption,
                                 const QString& managerTooltip) {
    // Read in the language of the last Retranslate call.
    const QString selected = QString::fromStdString(LookupText(TextKey("ACC_SELECTED"), language_));
    // A profile outside 0 to 2, such as -1, lights no button and marks none as selected.
    for (size_t n = 0; n < profiles.size(); ++n) {
        profiles[n]->SetHighlighted(int(n) == profile);
        // The name is the caption.
        SetAccessibleText(*profiles[n], QString(), int(n) == profile ? selected : QString());
    }
    // The button shows its picture only; the caption is kept as its text.
    profileManager->setText(managerCaption);
    profileManager->SetTooltip(managerTooltip, true);
    // Named for what it opens: its caption is the current profile's name,
    // which the profile's own button already bears.
    SetAccessibleText(*profileManager,
                      QString::fromStdString(LookupText(TextKey("PROFILE_MANAGER_TITLE"), language_)),
                      managerTooltip);
}

void CommandButtons::ShowStates(bool idle, bool canApply) {
    // While a job that changes the whole keyboard runs, nothing starts another.
    apply->setEnabled(idle && canApply);
    // Profiles, Default, OK and the menu follow `idle` alone. The report rates, Cancel and the
    // other buttons keep whatever enabled state they had.
    for (ImageButton* b : {profiles[0], profiles[1], profiles[2], defaults, ok, menu})
        b->setEnabled(idle);
}

} // namespace t740
