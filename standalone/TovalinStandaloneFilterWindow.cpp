#include "TovalinStandaloneFilterWindow.h"

#include "SettingsAudioPanel.h"
#include "TovalinStandalone.h"

#include "editor/Editor.h"
#include "editor/EditorFactory.h"
#include "presets/SafeXml.h"
#include "presets/Settings.h"
#include "processor/TovalinPlugin.h"

juce::AudioProcessor* createPluginFilter()
{
    tovalin::useEditor (
        true,
        [] (tovalin::TovalinPlugin&) -> std::unique_ptr<juce::Component>
        { return std::make_unique<tovalin::SettingsAudioPanel> (tovalin::TovalinStandalone::findDeviceManager()); });
    return new tovalin::TovalinPlugin();
}

namespace tovalin
{
namespace
{
    constexpr int unplaced = -100;
}

juce::File TovalinStandaloneFilterWindow::settingsFile()
{
    bool exists = false;
    return Settings::preferenceFile ("standalone.tvc", exists);
}

void TovalinStandaloneFilterWindow::readProperties (const juce::File& file, juce::PropertySet& into)
{
    if (! file.existsAsFile())
        return;
    // The file is the user's, so it is read as untrusted text is.
    if (const auto xml = parseXmlFile (file))
        into.restoreFromXml (*xml);
}

TovalinStandaloneFilterWindow::TovalinStandaloneFilterWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colours::black,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false)
{
    // The desktop's own title bar, with the buttons asked for above. The window goes on
    // the desktop once it has its size and place: no empty window flashes up first.
    setUsingNativeTitleBar (true);
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    try
    {
        processor.reset (createPluginFilter());
        auto* plugin = dynamic_cast<TovalinPlugin*> (processor.get());
        if (plugin != nullptr)
            readProperties (settingsFile(), properties);

        processor->setPlayConfigDetails (2, 2, 44100.0, 256);
        deviceManager = std::make_unique<AudioFilterStreamingDeviceManager>();
        deviceManager->setProcessor (processor.get());

        const juce::String setupText = properties.getValue ("audioSetup");
        const auto savedSetup = parseXmlBytes (setupText.toRawUTF8(), setupText.getNumBytesAsUTF8());
        deviceManager->initialise (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels(),
                                   savedSetup.get(), true, {}, nullptr);
        // Before the window shows: see followJackMidi.
        deviceManager->followJackMidi();

        juce::MemoryBlock state;
        if (state.fromBase64Encoding (properties.getValue ("filterState")) && state.getSize() > 0)
            processor->setStateInformation (state.getData(), (int) state.getSize());

        setContentOwned (processor->createEditorIfNeeded(), true);

        // A place that is no number (or none) centres the window.
        const int x = intFromText (properties.getValue ("windowX"), -100000, 100000).value_or (unplaced);
        const int y = intFromText (properties.getValue ("windowY"), -100000, 100000).value_or (unplaced);
        if (x == unplaced || y == unplaced)
            centreWithSize (getWidth(), getHeight());
        else
            setTopLeftPosition (x, y);
        setResizable (false, false);
    }
    catch (...)
    {
        // The rest is skipped; without a device manager the application quits.
    }
    addToDesktop();
}

TovalinStandaloneFilterWindow::~TovalinStandaloneFilterWindow()
{
    // An open panel goes first: the "Audio" tab works on the device manager, which goes
    // before the editor.
    if (auto* editor = dynamic_cast<Editor*> (getContentComponent()))
        editor->closePanel();

    properties.setValue ("windowX", getX());
    properties.setValue ("windowY", getY());

    if (deviceManager != nullptr)
    {
        properties.setValue ("audioSetup", deviceManager->getSetupToKeep());
        deviceManager.reset();
    }

    if (processor != nullptr)
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        properties.setValue ("filterState", state.toBase64Encoding());
    }

    if (const auto xml = properties.createXml ("Settings");
        xml != nullptr && dynamic_cast<TovalinPlugin*> (processor.get()))
    {
        juce::XmlElement::TextFormat format;
        format.customEncoding = "UTF-8";
        xml->writeTo (settingsFile(), format);
    }

    // The editor detaches itself from the processor as it goes.
    clearContentComponent();
    processor.reset();
}

void TovalinStandaloneFilterWindow::closeButtonPressed()
{
    if (auto* editor = dynamic_cast<Editor*> (getContentComponent()))
        editor->closePanel();
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

} // namespace tovalin
