/*
 * Stands in for real audio hardware so the device panel can be driven without a sound card. A
 * FakeDriver describes one driver type: its name, its devices, their outputs, rates and buffer
 * sizes, and an optional device that fails to open. FakeDeviceManager makes one FakeDeviceType per
 * driver, in the order given, and opens the default device of the first with two outputs. Each
 * FakeDeviceType creates FakeDevices by name, and every FakeDevice keeps its own copy of its
 * driver's description. An open device just remembers the channels, rate and buffer size it was
 * given, so tests can read back what the panel asked for.
 */
#pragma once

// A device manager whose driver types and devices the test describes: the device panel
// is driven on them without a sound card.

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace tovalin::test
{
struct FakeDriver
{
    juce::String typeName = "Fake";
    juce::StringArray devices{"Card"};
    juce::StringArray outputs{"Out 1", "Out 2", "Out 3", "Out 4"};
    juce::Array<double> rates{44100.0, 48000.0};
    juce::Array<int> bufferSizes{128, 256, 512};
    // Makes an open device report a sample rate of zero, though the rate given to open is still
    // kept.
    bool reportsRateZero = false;
    /** This device fails to open, with this error. */
    juce::String brokenDevice, openError;
};

class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& name, const FakeDriver& d) : juce::AudioIODevice (name, d.typeName), driver (d) {}

    juce::StringArray getOutputChannelNames() override { return driver.outputs; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return driver.rates; }
    juce::Array<int> getAvailableBufferSizes() override { return driver.bufferSizes; }
    // 256 whatever buffer sizes the driver lists.
    int getDefaultBufferSize() override { return 256; }
    // A failing open returns the error and leaves the previous state alone; otherwise a buffer
    // size of zero or less falls back to 256.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int bufferSize) override
    {
        if (getName() == driver.brokenDevice)
            return driver.openError;
        activeOutputs = outputs;
        currentRate = rate;
        currentBufferSize = bufferSize > 0 ? bufferSize : 256;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is told the device is starting, and isPlaying is true from here until stop.
    void start (juce::AudioIODeviceCallback* c) override
    {
        callback = c;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }
    void stop() override
    {
        if (callback != nullptr)
            callback->audioDeviceStopped();
        callback = nullptr;
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentBufferSize; }
    double getCurrentSampleRate() override { return driver.reportsRateZero ? 0.0 : currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    // The device's own copy, so later edits to the test's FakeDriver do not reach it.
    const FakeDriver driver;
    juce::BigInteger activeOutputs;
    double currentRate = 44100.0;
    int currentBufferSize = 256;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (const FakeDriver& d) : juce::AudioIODeviceType (d.typeName), driver (d) {}
    void scanForDevices() override {}
    // One list for both sides, as types without separate inputs and outputs have.
    juce::StringArray getDeviceNames (bool) const override { return driver.devices; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // Only output lookups find an index; inputs and a null device give -1, and a name not in the
    // list gives -1 from indexOf.
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? driver.devices.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    // The output name wins when both are given; a name the driver does not list makes no device.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        return driver.devices.contains (name) ? new FakeDevice (name, driver) : nullptr;
    }

private:
    const FakeDriver driver;
};

/** A manager offering the given drivers, in order, opened on the first one's default
    device with two outputs. */
class FakeDeviceManager : public juce::AudioDeviceManager
{
public:
    // drivers is filled before initialise runs, which needs it because initialise asks for the
    // device types: no inputs, two outputs, no saved state, and the default device chosen.
    explicit FakeDeviceManager (std::vector<FakeDriver> d) : drivers (std::move (d))
    {
        initialise (0, 2, nullptr, true, {}, nullptr);
    }
    // Closes the device while this object's drivers still exist.
    ~FakeDeviceManager() override { closeAudioDevice(); }

protected:
    // One type per driver, in the drivers' order, which is the order of the type chooser's
    // entries; the array owns them.
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        for (const auto& d : drivers)
            types.add (new FakeDeviceType (d));
    }

private:
    const std::vector<FakeDriver> drivers;
};
} // namespace tovalin::test
