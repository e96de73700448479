#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tovalin
{
/** The channels the device panel offers: outputs only, at most one stereo pair. */
struct DeviceChannelConfiguration
{
    int minimumOutputChannels = 0, maximumOutputChannels = 2;
    int minimumInputChannels = 0, maximumInputChannels = 0;
    bool useStereoPairs = true;
};

/** A list of named rows, each with a tick box that switches what the row names on and
    off: a click on the tick box or a double click (or the return key) switches, a
    click elsewhere selects. An empty list shows its message. Message thread. */
class TickListBox : public juce::ListBox, protected juce::ListBoxModel
{
public:
    explicit TickListBox (const juce::String& emptyMessage);

    /** Reads the rows again and repaints. */
    void refresh();
    /** Row height times the rows (at least 2, at most what fits in maxHeight), plus the outline. */
    int getBestHeight (int maxHeight) const;
    const juce::StringArray& getRowNames() const noexcept { return rows; }
    virtual bool isRowOn (int row) const = 0;
    /** Switches the row's channel pair or input. */
    virtual void flipRow (int row) = 0;

    void paintOverChildren (juce::Graphics&) override;

protected:
    virtual juce::StringArray readRowNames() const = 0;
    int getTickEnd() const noexcept { return getRowHeight() + 5; }

private:
    int getNumRows() override { return rows.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    const juce::String emptyMessage;
    juce::StringArray rows;
};

} // namespace tovalin
