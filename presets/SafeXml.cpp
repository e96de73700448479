/*
 * Checks outside data before JUCE parses it. Bytes must be strict UTF-8 and free of a document
 * type or a later processing instruction before juce::parseXML sees them. A number is read only
 * when the text really starts like one. Files and plug-in state chunks both pass through
 * parseXmlBytes, and intFromText builds on numberFromText to clamp into a range.
 */
#include "SafeXml.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace tovalin
{
bool isWellFormedUtf8 (const void* data, size_t size) noexcept
{
    const auto* p = static_cast<const unsigned char*> (data);
    size_t i = 0;
    while (i < size)
    {
        const unsigned char c = p[i];
        int continuation = 0;
        unsigned int lowest = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        // Lead bytes C0 and C1 could only start over-long forms of ASCII, and bytes above F4 would
        // start code points beyond Unicode, so the ranges leave them out. lowest is the smallest
        // code point each length may encode.
        if (c >= 0xC2 && c <= 0xDF)
        {
            continuation = 1;
            lowest = 0x80;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            continuation = 2;
            lowest = 0x800;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            continuation = 3;
            lowest = 0x10000;
        }
        else
            return false; // a stray continuation byte, or a lead byte no text uses
        // A sequence needs continuation + 1 bytes counted from i, so that many or fewer remaining
        // bytes are too few.
        if (size - i <= (size_t) continuation)
            return false; // the text stops inside the sequence
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3
        // continuations. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        unsigned int code = c & (0x3F >> continuation);
        for (int k = 1; k <= continuation; ++k)
        {
            const unsigned char b = p[i + (size_t) k];
            if ((b & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (b & 0x3F);
        }
        // For example, E0 80 80 decodes to 0, below 0x800, so it is over-long; ED A0 80 decodes to
        // 0xD800, a surrogate.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false; // over-long, beyond Unicode, or a surrogate
        i += (size_t) continuation + 1;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t size)
{
    const auto* p = static_cast<const char*> (data);
    if (size >= 3 && (unsigned char) p[0] == 0xEF && (unsigned char) p[1] == 0xBB && (unsigned char) p[2] == 0xBF)
    {
        p += 3;
        size -= 3;
    }
    // The upper bound keeps the later cast to int for String::fromUTF8 exact.
    if (size == 0 || size > (size_t) std::numeric_limits<int>::max() || ! isWellFormedUtf8 (p, size))
        return nullptr;
    // JUCE's parser loops for ever on a processing instruction followed by text inside
    // an element; our documents hold none but the declaration that opens them.
    for (size_t i = 1; i + 1 < size; ++i)
        if (p[i] == '<' && p[i + 1] == '?')
            return nullptr;
    // None of our documents declares a document type; one that does may define
    // entities that the parser expands (a billion laughs).
    static constexpr char doctype[] = "<!DOCTYPE";
    constexpr size_t doctypeLength = sizeof (doctype) - 1;
    // Case is ignored by upper-casing each input byte against the upper-case pattern, so
    // "<!doctype" is refused too.
    for (size_t i = 0; i + doctypeLength <= size; ++i)
    {
        size_t k = 0;
        while (k < doctypeLength && std::toupper ((unsigned char) p[i + k]) == doctype[k])
            ++k;
        if (k == doctypeLength)
            return nullptr;
    }
    return juce::parseXML (juce::String::fromUTF8 (p, (int) size));
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return nullptr;
    return parseXmlBytes (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> xmlFromStateChunk (const void* data, int size)
{
    constexpr juce::uint32 magic = 0x21324356;
    // The chunk opens with an 8-byte header, the magic value then the stated XML length, both
    // little-endian. A chunk of 8 bytes or fewer has no body.
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;
    const int length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;
    // The stated length is capped by the bytes present: size 20 with a stated length of 100 parses
    // 12 bytes.
    return parseXmlBytes (juce::addBytesToPointer (data, 8), (size_t) juce::jmin (size - 8, length));
}

std::optional<double> numberFromText (const juce::String& text)
{
    const juce::String t = text.trimStart();
    int i = 0;
    // One sign is allowed. After it the text needs a digit, a point followed by a digit ("-.5"),
    // or "inf" in any case.
    if (t[i] == '-' || t[i] == '+')
        ++i;
    const bool digits =
        juce::CharacterFunctions::isDigit (t[i]) || (t[i] == '.' && juce::CharacterFunctions::isDigit (t[i + 1]));
    const bool infinity = t.substring (i, i + 3).equalsIgnoreCase ("inf");
    if (! digits && ! infinity)
        return std::nullopt;
    const double v = t.getDoubleValue();
    // A NaN result is refused even when the text passed the start check.
    if (std::isnan (v))
        return std::nullopt;
    return v;
}

std::optional<int> intFromText (const juce::String& text, int lowest, int highest)
{
    const auto v = numberFromText (text);
    if (! v)
        return std::nullopt;
    // The <= and >= comparisons run before the cast, so only values strictly inside the range,
    // never infinities, reach it. With 0..10, 1e300 gives 10, 3.9 gives 3 and -3.9 gives 0.
    if (*v <= (double) lowest)
        return lowest;
    if (*v >= (double) highest)
        return highest;
    return (int) *v;
}

} // namespace tovalin
