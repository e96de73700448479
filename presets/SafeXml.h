#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace tovalin
{
/** Whether bytes are well-formed UTF-8. JUCE's decoder trusts a multi-byte sequence's
    lead byte and reads on past the end of text that stops inside one, so nothing from
    a file or a host reaches it without this check. */
bool isWellFormedUtf8 (const void* data, size_t size) noexcept;

/** An XML document from bytes (a UTF-8 byte order mark allowed), or null when they
    are not well-formed UTF-8, hold a processing instruction anywhere but at the
    start (JUCE's parser can loop for ever on one), declare a document type (JUCE's
    parser expands its internal entities: a few bytes can grow without bound), or are
    not XML. */
std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t size);

/** An XML document from a file, or null when it cannot be read or parsed. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);

/** The XML of a plug-in state chunk (the format of AudioProcessor::copyXmlToBinary),
    or null for a chunk that is not one. */
std::unique_ptr<juce::XmlElement> xmlFromStateChunk (const void* data, int size);

/** A number read from text that came from outside (a file, a chunk, a host): empty
    when the text is not a number (no digits where one starts, or "nan"), else its
    value, which may be infinite ("inf", or beyond a double's range). Text after the
    number is ignored, as JUCE's readers do. */
std::optional<double> numberFromText (const juce::String& text);

/** An int read from outside text: empty when it is not a number; infinite and huge
    values clamped to lowest..highest, fractions rounded toward zero. */
std::optional<int> intFromText (const juce::String& text, int lowest, int highest);

} // namespace tovalin
