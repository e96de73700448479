#pragma once
// The free FST headers (Debian package fst-dev) stand in for the VST 2.4 SDK.
//
// Two of FST's structures are shorter than the SDK's, and JUCE's code relies on the
// SDK's sizes; each is renamed aside and the SDK's layout declared under the usual
// name, with the same fields at the same offsets, so the binary interface does not
// change:
// - FST declares the speaker arrangement with a flexible array of speakers (8 bytes);
//   JUCE's VST host sizes the arrangements it builds as the SDK's structure, which has
//   room for 8 speakers, and would write past its allocation (a heap overflow in every
//   host built on JUCE with these headers).
// - FST's pin properties end with the 8-byte short label; the SDK's carry 48 reserved
//   bytes after it. JUCE's VST wrapper writes a short label of 8 characters and its
//   terminating zero, as every plug-in built on JUCE does, which the SDK's structure
//   has room for: in a host that allocated FST's 80 bytes, that zero landed past them.
#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#define VstPinProperties FstShortPinProperties
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement
#undef VstPinProperties

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
static_assert (__builtin_offsetof (VstSpeakerArrangement, speakers)
                   == __builtin_offsetof (FstFlexibleSpeakerArrangement, speakers),
               "the speakers sit where hosts and plug-ins expect them");

struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
};
static_assert (__builtin_offsetof (VstPinProperties, flags) == __builtin_offsetof (FstShortPinProperties, flags)
                   && __builtin_offsetof (VstPinProperties, arrangementType)
                          == __builtin_offsetof (FstShortPinProperties, arrangementType)
                   && __builtin_offsetof (VstPinProperties, shortLabel)
                          == __builtin_offsetof (FstShortPinProperties, shortLabel),
               "the pin's fields sit where hosts and plug-ins expect them");
static_assert (sizeof (VstPinProperties) == 128, "the SDK's size, reserved bytes included");
