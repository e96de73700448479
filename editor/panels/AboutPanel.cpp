/*
 * Builds a fixed-size about panel at 600 by 220. The constructor styles three labels and a
 * hyperlink button, places them at absolute positions and makes them visible. paint then fills the
 * background, draws a title band and draws a cached image behind those children.
 */
#include "AboutPanel.h"

#include "editor/look/BasicLookAndFeel.h"
#include "processor/TovalinPlugin.h"

#include <TovalinImages.h>

namespace tovalin
{
namespace
{
    // Gives every label the same read-only style, with height as the font height. The text is
    // black on a transparent background, so whatever paint draws behind the label shows through.
    void setUpLabel (juce::Label& label, const juce::String& text, float height, juce::Justification justification)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (height));
        label.setJustificationType (justification);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label.setEditable (false);
    }
} // namespace

AboutPanel::AboutPanel()
    : picture (juce::ImageCache::getFromMemory (TovalinImages::aboutpicture_png, TovalinImages::aboutpicture_pngSize)),
      link ("www.marvesk.com", juce::URL ("https://marvesk.com"))
{
    // CharPointer_UTF8 reads the literal as UTF-8 bytes, so the escaped byte pair becomes one
    // character rather than two.
    setUpLabel (maker, juce::CharPointer_UTF8 ("Tovalin acoustic guitar \xc2\xa9 2008-2025 Marvesk"), 13.0f,
                juce::Justification::centredLeft);
    setUpLabel (version, TovalinPlugin::shortVersion, 15.0f, juce::Justification::centred);
    setUpLabel (trademark, "ASIO is a trademark of Steinberg Media Technologies GmbH.", 11.0f,
                juce::Justification::centredLeft);
    link.setFont (juce::Font (13.0f), false, juce::Justification::centred);
    link.setColour (juce::HyperlinkButton::textColourId, BasicLookAndFeel::Colours::buttonTop);

    // Absolute positions inside the 600 by 220 size set below. The maker, link and trademark
    // labels share the column at x = 168, right of where the picture is drawn.
    maker.setBounds (168, 24, 392, 56);
    version.setBounds (37, 157, 96, 24);
    link.setBounds (168, 60, 150, 24);
    trademark.setBounds (168, 169, 392, 24);
    for (juce::Component* c : {(juce::Component*) &maker, (juce::Component*) &version, (juce::Component*) &link,
                               (juce::Component*) &trademark})
        addAndMakeVisible (c);
    setSize (600, 220);
}

void AboutPanel::paint (juce::Graphics& g)
{
    // Filled first because the labels are transparent and paint nothing of their own.
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    BasicLookAndFeel::drawTitleBand (g, getWidth(), "About Tovalin");
    g.drawImageAt (picture, 35, 50);
}

} // namespace tovalin
