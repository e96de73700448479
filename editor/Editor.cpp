/*
 * Builds the instrument's window from fixed pixel positions over a painted background, and ties
 * each slider, light and string button to a processor parameter by its id. Edits go one way: the
 * room chooser and the guitar chooser turn their text into a parameter value through the parameter
 * table and send it with setParameterNotifyingHost. State comes back the other way: the
 * processor's change broadcast runs refreshFromProcessor, which pulls every control's state. The
 * preset library's broadcast refreshes the preset label, and the fretboard's broadcast refreshes
 * the chord label. The destructor removes the listeners that the end of the constructor registers,
 * and it first clears the processor's pointer to the level meter.
 */
#include "Editor.h"

#include "dialogs/PresetMenuWindows.h"
#include "look/HouseLooks.h"
#include "mappings/ActionsEditor.h"
#include "panels/AboutPanel.h"
#include "panels/BadSamplingRatePanel.h"
#include "panels/LabelPanel.h"
#include "panels/WelcomePanel.h"
#include "processor/TovalinPlugin.h"
#include "settings/MyPreferencesPanel.h"

#include <TovalinImages.h>

namespace tovalin
{
namespace
{
    using P = ParameterIds;

    // Goes through JUCE's image cache, so the same embedded data gives back the cached image
    // instead of being decoded again.
    juce::Image png (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

    // Body of the panel shown at construction when the processor reports that the required
    // instructions are missing.
    const char* const minimumRequirementsText =
        "Your computer does not meet the minimum required configuration to run Tovalin, which requires at least "
        "SSE2 instructions (Power PC macs are not supported). We apologize for the inconvenience.";

    // Gives the read-only labels one look: a plain font of the given height, black text, no
    // editing by the user, and a tooltip.
    void setUpLabel (juce::Label& label, float fontHeight, juce::Justification justification, const char* tooltip)
    {
        label.setFont (juce::Font (fontHeight));
        label.setJustificationType (justification);
        label.setEditable (false);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setTooltip (tooltip);
    }
} // namespace

// The initializers run in the class's member order. hasSse2 is read once, so it stays fixed for
// the editor's life. The guitar chooser starts from the GuitarType parameter's text.
Editor::Editor (TovalinPlugin& p, bool withKeyboard, MyPreferencesPanel::PageFactory audioPage)
    : juce::AudioProcessorEditor (p), processor (p), audioPageFactory (std::move (audioPage)),
      hasSse2 (p.hasRequiredInstructions()),
      background (png (TovalinImages::background_png, TovalinImages::background_pngSize)),
      guitarChooser (p.getParameterTable().get (ParameterIds::GuitarType).getText()), fretboard (p.getFingering()),
      velocityCurve (p.getVelocityMapper()), learnOverlay (p.getActionMapper())
{
    GeneralLookAndFeel::installAsDefault();
    // paint fills every pixel, so JUCE does not need to paint what lies behind the editor.
    setOpaque (true);

    // Children in stacking order. The guitar chooser, the fretboard and the velocity
    // curve go first, under the level meter.
    guitarChooser.setTooltip ("Choose the guitar");
    fretboard.setTooltip ("Frets played");
    velocityCurve.setTooltip ("Velocity curve: click to add a point, drag a point to move it, double click a point "
                              "to delete it");
    // Each add puts a child above those added before it, so the order of these calls is the
    // z-order. The casts give the initializer list a single element type.
    for (juce::Component* view :
         {(juce::Component*) &guitarChooser, (juce::Component*) &fretboard, (juce::Component*) &velocityCurve})
        addAndMakeVisible (view);
    levelMeter.setTooltip ("Output level meter");
    addAndMakeVisible (levelMeter);
    // addChildComponent leaves the overlay hidden, and resized stretches it over the whole window.
    addChildComponent (learnOverlay);

    setUpLabel (presetName, 14.0f, juce::Justification::centredLeft,
                "Current preset. The star \"(*)\" means that it differs from the saved one");
    addAndMakeVisible (presetName);
    // An alpha threshold of 0 makes the whole button rectangle clickable. The 0.1 used for the
    // about, settings and mappings buttons ignores clicks on nearly transparent pixels of their
    // images.
    setUpImageButton (presetsButton, TovalinImages::presetslist_png, TovalinImages::presetslist_pngSize,
                      "Show the presets list", 0.0f);
    setUpImageButton (saveButton, TovalinImages::save_png, TovalinImages::save_pngSize,
                      "Save current settings as a preset", 0.0f);
    setUpImageButton (deleteButton, TovalinImages::delete_png, TovalinImages::delete_pngSize,
                      "Delete a preset from the list", 0.0f);
    setUpImageButton (aboutButton, TovalinImages::aboutbutton_png, TovalinImages::aboutbutton_pngSize,
                      "About Tovalin...", 0.1f);

    using S = juce::Slider;
    // Each slider's rectangle is stored at the same index in sliderBounds, and resized applies it.
    // Leaving out the last argument makes the slider mappable through the learn overlay.
    addSlider (P::Volume, S::LinearVertical, {606, 110, 75, 32}, "Output Level");
    addSlider (P::Color, S::RotaryHorizontalVerticalDrag, {287, 224, 59, 41},
               "Change the string's material damping behavior to turn the sound from brilliant to dull");
    addSlider (P::Inharmonicity, S::LinearHorizontal, {342, 223, 54, 16},
               "Change hardness of the string's material to slightly shift the harmonics progression and change "
               "the timbre.");
    addSlider (P::Impedance, S::RotaryHorizontalVerticalDrag, {245, 149, 59, 41},
               "Change how fast energy is transfered from the string to the guitar's body to affect global sound "
               "duration");

    roomChooser.setEditableText (false);
    roomChooser.setJustificationType (juce::Justification::centredLeft);
    roomChooser.setTextWhenNoChoicesAvailable ("(no choices)");
    roomChooser.setTooltip ("Change the room and guitar's radiation modeling");
    // If RoomType is not a StepParam, the chooser stays empty and shows "(no choices)".
    if (auto* rooms = dynamic_cast<const StepParam*> (&processor.getParameterTable().get (P::RoomType)))
    {
        roomChooser.clear (juce::dontSendNotification);
        // Item ids start at 1 because a ComboBox reserves 0 for "nothing selected": step 0 gets id
        // 1, step 1 gets id 2, and so on.
        for (int i = 0; i < rooms->steps.size(); ++i)
            roomChooser.addItem (rooms->steps[i], i + 1);
    }
    // Edits made by the user arrive in comboBoxChanged.
    roomChooser.addListener (this);
    addAndMakeVisible (roomChooser);

    // The false argument gives this slider a null learn overlay, so Mix is left out of MIDI learn.
    addSlider (P::Mix, S::LinearHorizontal, {313, 174, 81, 26}, "Control how far the listener is from the guitarist",
               false);
    addSlider (P::Twang, S::LinearHorizontal, {342, 251, 54, 16},
               "Control the non-linear behaviour of the string. At high level, pitch is increased during the "
               "transients");
    // addSlider returns the stored slider, so calls can be chained; a transparent track leaves
    // only the thumb over the background.
    addSlider (P::AttackPlace, S::LinearVertical, {430, 175, 32, 80},
               "Change the plucking position. The further you are from the bridge, the smoother the sound is. "
               "Drastically affect the timbre.")
        .setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
    addSlider (P::StrummingSpeed, S::LinearVertical, {511, 174, 40, 73}, "Change chords strumming velocity");
    addSlider (P::ExcitationType, S::LinearVertical, {472, 174, 40, 73},
               "Change the guitarist's plucking technique from finger to pick");
    addSlider (P::VibratoMaxFrequency, S::LinearHorizontal, {160, 186, 60, 12},
               "Change the global amount of vibrato. Affects both maximum amplitude and frequency");
    addSlider (P::PalmMuteAmount, S::LinearHorizontal, {160, 216, 60, 12},
               "Change how much the guitarist damps the string during palm muting");
    addSlider (P::HarmonicsAmount, S::LinearHorizontal, {160, 246, 60, 12},
               "Change how far the guitarist's finger is from the string when he plays artificial harmonics");

    bendLight = std::make_unique<MidiAutomatableTwoWayLED> (processor, P::PitchBend, &learnOverlay);
    bendLight->setTooltip ("Bend activity indicator\nGreen: On,\nRed: Off,\nRight click to map the bend to a MIDI "
                           "action");
    vibratoLight = std::make_unique<MidiAutomatableThreeWayLED> (processor, P::VibratoFrequency, &learnOverlay);
    vibratoLight->setTooltip ("Vibrato activity indicator\nGreen: On,\nBlue: Forced,\nRed: Off,\nRight click to map "
                              "the vibrato to a MIDI action");
    // The lambda builds a named three-way light and its tooltip. For example, ("palm", TogglePalm,
    // "Palm mute") ends with "Right click to map the palm toggle to a switch key".
    auto toggleLight = [this] (const char* name, int id, const juce::String& what)
    {
        auto light = std::make_unique<MidiAutomatableThreeWayLED> (processor, name, id, &learnOverlay);
        light->setTooltip (what + " toggle indicator\nGreen: On,\nBlue: Forced,\nRed: Off,\nRight click to map the " +
                           juce::String (name) + " toggle to a switch key");
        return light;
    };
    palmLight = toggleLight ("palm", P::TogglePalm, "Palm mute");
    harmonicsLight = toggleLight ("harmonics", P::ToggleHarmonics, "Harmonics");
    legatoLight = toggleLight ("legato", P::ToggleLegato, "Legato");
    sustainLight = toggleLight ("sustain", P::ToggleSustain, "Sustain");
    // The lights get their bounds once, here; resized does not move them.
    bendLight->setBounds (144, 146, 16, 16);
    vibratoLight->setBounds (144, 166, 16, 16);
    palmLight->setBounds (144, 196, 16, 16);
    harmonicsLight->setBounds (144, 226, 16, 16);
    legatoLight->setBounds (144, 256, 16, 16);
    sustainLight->setBounds (181, 256, 16, 16);
    for (juce::Component* light : {(juce::Component*) bendLight.get(), (juce::Component*) vibratoLight.get(),
                                   (juce::Component*) palmLight.get(), (juce::Component*) harmonicsLight.get(),
                                   (juce::Component*) legatoLight.get(), (juce::Component*) sustainLight.get()})
        addAndMakeVisible (light);

    // The steel and nylon buttons both drive StringType. findControl reports only the steel button
    // for that parameter.
    steel = std::make_unique<MidiAutomatableDrawableButton> (
        processor, P::StringType, "Steel", png (TovalinImages::steeloff_png, TovalinImages::steeloff_pngSize),
        png (TovalinImages::steelon_png, TovalinImages::steelon_pngSize));
    nylon = std::make_unique<MidiAutomatableDrawableButton> (
        processor, P::StringType, "Nylon", png (TovalinImages::nylonoff_png, TovalinImages::nylonoff_pngSize),
        png (TovalinImages::nylonon_png, TovalinImages::nylonon_pngSize));
    steel->setTooltip ("Use steel strings");
    nylon->setTooltip ("Use nylon strings");
    for (auto* button : {steel.get(), nylon.get()})
    {
        // Sharing radio group 3 means clicking one of the two buttons turns the other off.
        button->setRadioGroupId (3);
        addAndMakeVisible (*button);
    }

    setUpImageButton (settingsButton, TovalinImages::settings_png, TovalinImages::settings_pngSize,
                      "Edit software's settings", 0.1f);
    setUpImageButton (mappingsButton, TovalinImages::midimappings_png, TovalinImages::midimappings_pngSize,
                      "Edit MIDI mappings", 0.1f);

    setUpLabel (chordName, 15.0f, juce::Justification::centredRight, "Chord currently played");
    addAndMakeVisible (chordName);
    chordsLight =
        std::make_unique<MidiAutomatableTwoWayLED> (processor, "chords detection", P::ToggleChords, &learnOverlay);
    chordsLight->setTooltip ("Chords detection status\nGreen: On,\nRed: Off,\nRight click to map the chords "
                             "detection toggle to a switch key");
    addAndMakeVisible (*chordsLight);

    // It is added after every control above, so it covers them when shown. The keyboard is added
    // after it.
    addChildComponent (panelOverlay);

    if (withKeyboard)
    {
        // The keyboard shares the processor's keyboard state, so on-screen keys and incoming notes
        // go through the same object.
        keyboard = std::make_unique<juce::MidiKeyboardComponent> (processor.getKeyboardState(),
                                                                  juce::MidiKeyboardComponent::horizontalKeyboard);
        keyboard->setKeyWidth (24.5f);
        // Notes 44 to 93 contain 29 white keys, which at 24.5 px take 710.5 of the 721 px width.
        // Middle C is labelled in octave 4.
        keyboard->setAvailableRange (44, 93);
        keyboard->setOctaveForMiddleC (4);
        addAndMakeVisible (*keyboard);
    }

    // 292 px, or 292 + 70 = 362 with the keyboard. setSize triggers resized.
    setSize (width, withKeyboard ? height + keyboardHeight : height);

    if (processor.getSettings().showWelcomePanel == 1)
        panelOverlay.showPanel (std::make_unique<WelcomePanel>(), false, true);
    // When both panels apply, this call comes second and replaces the welcome panel, because
    // showPanel replaces whatever panel is shown.
    if (! hasSse2)
        panelOverlay.showPanel (std::make_unique<LabelPanel> ("Minimum requirements", minimumRequirementsText), false,
                                false);

    // These four registrations are undone, in reverse order, in the destructor.
    processor.addChangeListener (this);
    guitarChooser.addChangeListener (this);
    fretboard.addChangeListener (this);
    processor.getPresetLibrary().addChangeListener (this);
    processor.setOutputListener (&levelMeter);
    // Syncs every control and the rate panel once, before any broadcast arrives.
    refreshFromProcessor();
    // Its broadcast fills the preset name.
    processor.getPresetLibrary().reload();
    // Fills the label right away, without waiting for the library's broadcast.
    showPresetName();
}

Editor::~Editor()
{
    // Cleared first so that the processor stops reporting output levels to a meter that is about
    // to be destroyed.
    processor.setOutputListener (nullptr);
    processor.getPresetLibrary().removeChangeListener (this);
    fretboard.removeChangeListener (this);
    guitarChooser.removeChangeListener (this);
    processor.removeChangeListener (this);
}

// Returns a reference into a vector of unique_ptr. The slider's address stays valid when the
// vector grows, because only the pointers move.
MidiAutomatableSlider& Editor::addSlider (int id, juce::Slider::SliderStyle style, juce::Rectangle<int> bounds,
                                          const char* tooltip, bool mappable)
{
    auto slider = std::make_unique<MidiAutomatableSlider> (processor, id, mappable ? &learnOverlay : nullptr);
    slider->setSliderStyle (style);
    slider->setTooltip (tooltip);
    addAndMakeVisible (*slider);
    // sliders and sliderBounds grow together, so index i pairs a slider with its rectangle in
    // resized.
    sliders.push_back (std::move (slider));
    sliderBounds.push_back (bounds);
    return *sliders.back();
}

void Editor::setUpImageButton (juce::ImageButton& button, const void* data, int size, const char* tooltip,
                               float alphaThreshold)
{
    const auto image = png (data, size);
    // The same picture when pressed: only the normal and over images are ours.
    button.setImages (true, false, true, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {}, alphaThreshold);
    button.setTooltip (tooltip);
    // Clicks arrive in buttonClicked, which tells the buttons apart by address.
    button.addListener (this);
    addAndMakeVisible (button);
}

void Editor::paint (juce::Graphics& g)
{
    // The fill covers the whole editor, including the keyboard strip below the 292 px background.
    g.fillAll (juce::Colour (0xffe7be3e));
    g.setColour (juce::Colours::black);
    // Stretches the whole source image over the 721 x 292 area, whatever the image's own size.
    g.drawImage (background, 0, 0, width, height, 0, 0, background.getWidth(), background.getHeight());
}

// Almost every position is a fixed pixel value. The two overlays take the full local bounds, which
// include the keyboard strip.
void Editor::resized()
{
    guitarChooser.setBounds (guitarChooserBounds());
    fretboard.setBounds (fretboardBounds());
    velocityCurve.setBounds (velocityCurveBounds());
    levelMeter.setBounds (609, 104, 70, 10);
    presetName.setBounds (234, 14, 100, 28);
    presetsButton.setCentrePosition (356, 37);
    saveButton.setCentrePosition (376, 20);
    deleteButton.setCentrePosition (376, 38);
    aboutButton.setCentrePosition (640, 60);
    settingsButton.setTopLeftPosition (144, 94);
    mappingsButton.setTopLeftPosition (144, 115);
    chordName.setBounds (442, 14, 110, 24);
    chordsLight->setBounds (448, 32, 16, 16);
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->setBounds (sliderBounds[i]);
    roomChooser.setBounds (318, 150, 72, 16);
    steel->setBounds (243, 230, 43, 18);
    nylon->setBounds (243, 251, 43, 18);
    if (keyboard != nullptr)
        keyboard->setBounds (0, height, width, keyboardHeight);
    learnOverlay.setBounds (getLocalBounds());
    panelOverlay.setBounds (getLocalBounds());
}

// Only the room chooser registered this editor. Its text is turned back into a parameter value by
// the parameter's own valueForText.
void Editor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &roomChooser)
        return;
    const auto& room = processor.getParameterTable().get (P::RoomType);
    processor.setParameterNotifyingHost (P::RoomType, room.valueForText (roomChooser.getText()));
}

// Each preset menu first reloads the library, so the menu is built from its fresh state. The
// settings panel opened here gets an empty page name, unlike showAudioSetup's "Audio".
void Editor::buttonClicked (juce::Button* button)
{
    auto& presets = processor.getPresetLibrary();
    if (button == &presetsButton)
    {
        presets.reload();
        presetMenus::showPresetMenu (presets, *button);
    }
    else if (button == &saveButton)
    {
        presets.reload();
        presetMenus::showSaveMenu (presets, *button);
    }
    else if (button == &deleteButton)
    {
        presets.reload();
        presetMenus::showRemoveMenu (presets, *button);
    }
    else if (button == &aboutButton)
        panelOverlay.showPanel (std::make_unique<AboutPanel>(), true, true);
    else if (button == &settingsButton)
        panelOverlay.showPanel (std::make_unique<MyPreferencesPanel> (processor, juce::String(), audioPageFactory),
                                true, true);
    else if (button == &mappingsButton)
        panelOverlay.showPanel (std::make_unique<ActionsEditor> (processor), true, true);
}

// Four sources are registered, so the final branch handles the processor's own broadcast.
void Editor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor.getPresetLibrary())
        showPresetName();
    else if (source == &guitarChooser)
    {
        const auto& guitar = processor.getParameterTable().get (P::GuitarType);
        // The chooser's selected name becomes the GuitarType value, and the host is notified.
        processor.setParameterNotifyingHost (P::GuitarType, guitar.valueForText (guitarChooser.getSelectedName()));
    }
    else if (source == &fretboard)
        chordName.setText (fretboard.getChordName(), juce::dontSendNotification);
    else
        refreshFromProcessor();
}

void Editor::showPresetName()
{
    auto& presets = processor.getPresetLibrary();
    // For example, a modified preset named "Clean" is shown as "Clean (*)".
    presetName.setText (presets.getCurrentName() + (presets.isModified() ? " (*)" : ""), juce::dontSendNotification);
}

// The panel cases are as follows. With a supported rate, an open unsupported-rate panel is closed.
// With an unsupported rate and SSE2 present, the unsupported-rate panel replaces any panel except
// the settings panel; if one is already open, it is replaced by a new one with the current rate.
// Without SSE2, the requirements panel is left in place.
void Editor::refreshFromProcessor()
{
    const bool rateSupported = processor.isRateSupported();
    if (rateSupported && dynamic_cast<BadSamplingRatePanel*> (panelOverlay.getPanel()) != nullptr)
        panelOverlay.closePanel();
    // The settings panel stays while the user looks for a supported rate in it.
    else if (! rateSupported && hasSse2 && dynamic_cast<MyPreferencesPanel*> (panelOverlay.getPanel()) == nullptr)
    {
        // With no audio page factory, openSetup stays empty and the panel gets no working setup
        // action.
        std::function<void()> openSetup;
        if (audioPageFactory) // a program that opens its own audio device
            openSetup = [safe = juce::Component::SafePointer<Editor> (this)]
            {
                // The SafePointer becomes null if the editor is deleted, so a late press does
                // nothing.
                if (safe != nullptr)
                    safe->showAudioSetup();
            };
        panelOverlay.showPanel (
            std::make_unique<BadSamplingRatePanel> (processor.getHostSampleRate(), std::move (openSetup)), false,
            false);
    }

    // The meter gets the host rate on every refresh, because the rate can change between
    // broadcasts.
    levelMeter.setSampleRate (processor.getHostSampleRate());
    for (auto& slider : sliders)
        slider->updateFromParameter();
    bendLight->updateFromParameter();
    chordsLight->updateFromParameter();
    for (auto* light :
         {vibratoLight.get(), palmLight.get(), harmonicsLight.get(), legatoLight.get(), sustainLight.get()})
        light->updateFromParameter();
    steel->updateFromParameter();
    nylon->updateFromParameter();
    // dontSendNotification keeps comboBoxChanged from firing, so a refresh does not write the
    // parameter back to the host.
    roomChooser.setText (processor.getParameterTable().get (P::RoomType).getText(), juce::dontSendNotification);
    guitarChooser.selectByName (processor.getParameterTable().get (P::GuitarType).getText());
}

void Editor::showAudioSetup()
{
    // Replaces (and deletes) the panel shown, the unsupported-rate panel whose button
    // called this: nothing of it may be touched after.
    panelOverlay.showPanel (std::make_unique<MyPreferencesPanel> (processor, "Audio", audioPageFactory), false, true);
}

void Editor::closePanel() { panelOverlay.closePanel(); }

// Sliders are searched first by parameter index, so for example Volume returns the first slider
// created. Parameters with neither a slider nor a case below, such as GuitarType, give nullptr.
juce::Component* Editor::findControl (int id) const
{
    for (auto& slider : sliders)
        if (slider->getParameterIndex() == id)
            return slider.get();
    switch (id)
    {
        case P::PitchBend:
            return bendLight.get();
        case P::ToggleChords:
            return chordsLight.get();
        case P::VibratoFrequency:
            return vibratoLight.get();
        case P::TogglePalm:
            return palmLight.get();
        case P::ToggleHarmonics:
            return harmonicsLight.get();
        case P::ToggleLegato:
            return legatoLight.get();
        case P::ToggleSustain:
            return sustainLight.get();
        case P::StringType:
            return steel.get();
        case P::RoomType:
            // The method is const, so roomChooser is const here and must be cast to return a
            // mutable pointer.
            return const_cast<juce::ComboBox*> (&roomChooser);
        default:
            return nullptr;
    }
}

} // namespace tovalin
