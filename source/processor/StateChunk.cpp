/*
 * Checks a block of bytes against JUCE's value tree stream format before JUCE parses it, then
 * rebuilds the parsed tree from entries it recognises. The reading function runs the checker first
 * and opens a stream only when the check passes; the rebuilding step works on the resulting tree
 * and makes a new one instead of editing it. The checker is a recursive walk over one cursor, a
 * pointer and a count of bytes left, which move together. The last function is separate and brings
 * one tree's properties over to another.
 */
#include "StateChunk.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

namespace StateChunk
{
namespace
{
const juce::Identifier editorSpecId { "uiStateLastEditorSpec" };
const juce::Identifier parameterValueId { "value" };

// Values as the framework writes them; texts, arrays and binary data are not parameter values.
bool isPlainNumber (const juce::var& value)
{
    // A bool counts as a number here (true becomes 1.0). NaN and infinity fail, so the clamp in
    // sanitise never sees them.
    return (value.isInt() || value.isInt64() || value.isDouble() || value.isBool()) && std::isfinite ((double) value);
}

// A missing property reads as a void var, which is neither number nor text, so it fails here too.
bool isPlainValue (const juce::var& value) { return isPlainNumber (value) || value.isString(); }


// The variant markers of juce::var's stream format.
enum Marker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
    markerUndefined = 9
};

// Borrows the bytes and makes one forward pass. After a false result the cursor may stand in the
// middle of an item, so a checker is not reused.
class FormatChecker
{
public:
    FormatChecker (const void* data, size_t size) : position (static_cast<const std::uint8_t*> (data)), remaining (size) {}

    bool tree (int depth)
    {
        // The root has depth 0, so a tree at depth 16 still passes and one at 17 is refused. This
        // bounds the recursion whatever the data claims.
        if (depth > maximumNesting)
            return false;

        size_t typeLength = 0;

        // JUCE writes an invalid tree as an empty type name, so that is refused for the root and
        // for children.
        if (! text (typeLength) || typeLength == 0)
            return false;

        int numProperties = 0;

        if (! count (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            size_t nameLength = 0;

            // Values start at their tree's depth, so nested arrays and nested trees draw on the
            // same limit.
            if (! text (nameLength) || nameLength == 0 || ! value (depth))
                return false;
        }

        int numChildren = 0;

        if (! count (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    bool byte (std::uint8_t& result)
    {
        if (remaining == 0)
            return false;

        result = *position;
        skip (1);
        return true;
    }

    // Does no check itself: callers must know that numBytes is at most remaining, or the unsigned
    // count would wrap round to a huge value.
    void skip (size_t numBytes)
    {
        position += numBytes;
        remaining -= numBytes;
    }

    // OutputStream::writeCompressedInt: a size byte (bit 7 the sign, bits 0-6 the number of bytes,
    // at most 4), then the magnitude in little-endian order.
    bool compressedInt (int& result)
    {
        std::uint8_t sizeByte = 0;

        if (! byte (sizeByte))
            return false;

        const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);

        // At most four bytes keeps the largest shift below at 24 bits.
        if (numBytes > 4 || numBytes > remaining)
            return false;

        std::uint32_t magnitude = 0;

        // For example, a size byte of 2 followed by 0x2C 0x01 gives 0x2C + 0x100 = 300.
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (position[i]) << (8 * i);

        skip (numBytes);

        // Refused before the cast, so the magnitude fits an int and negating it cannot overflow.
        if (magnitude > 0x7fffffffu)
            return false;

        result = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    // A number of items, each of which takes at least one byte.
    bool count (int& result) { return compressedInt (result) && result >= 0 && static_cast<size_t> (result) <= remaining; }

    // A null-terminated UTF-8 text.
    bool text (size_t& length)
    {
        // The search stops at the end of the data, so a text without its terminator fails.
        const auto* end = static_cast<const std::uint8_t*> (std::memchr (position, 0, remaining));

        if (end == nullptr)
            return false;

        length = static_cast<size_t> (end - position);

        if (! utf8 (position, length))
            return false;

        skip (length + 1);
        return true;
    }

    // An empty text is valid; callers that need a name test the length themselves.
    static bool utf8 (const std::uint8_t* data, size_t length)
    {
        return length == 0
            || juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), static_cast<int> (length));
    }

    // var::writeToStream: the number of bytes that follow (marker and payload), the marker, the payload.
    bool value (int depth)
    {
        int numBytes = 0;

        if (! compressedInt (numBytes) || numBytes < 0 || static_cast<size_t> (numBytes) > remaining)
            return false;

        // A void var is written as a bare zero length, with no marker.
        if (numBytes == 0)
            return true;

        // Taken before the marker is read, because numBytes includes it. For an int with 20 bytes
        // left, numBytes is 5, so 15 must remain after the marker and its four bytes.
        const auto expectedRemaining = remaining - static_cast<size_t> (numBytes);
        std::uint8_t marker = 0;
        // Cannot fail: numBytes is at least 1 and within remaining.
        byte (marker);
        const auto payload = static_cast<size_t> (numBytes - 1);

        switch (marker)
        {
            case markerInt:
                if (payload != 4)
                    return false;
                skip (4);
                break;

            case markerInt64:
            case markerDouble:
                if (payload != 8)
                    return false;
                skip (8);
                break;

            case markerBoolTrue:
            case markerBoolFalse:
            case markerUndefined:
                if (payload != 0)
                    return false;
                break;

            case markerString:
            {
                // The text with its terminating null.
                if (payload == 0 || position[payload - 1] != 0 || ! utf8 (position, payload - 1))
                    return false;
                skip (payload);
                break;
            }

            case markerBinary:
                skip (payload);
                break;

            case markerArray:
            {
                // Tested before the elements are read, so even an empty array is refused at depth
                // 16.
                if (depth + 1 > maximumNesting)
                    return false;

                int numElements = 0;

                // This bounds the elements by all the bytes left, not by this array's payload; the
                // comparison at the end catches elements that run past or fall short of it.
                if (! count (numElements))
                    return false;

                for (int i = 0; i < numElements; ++i)
                    if (! value (depth + 1))
                        return false;
                break;
            }

            default:
                return false;
        }

        return remaining == expectedRemaining;
    }

    const std::uint8_t* position;
    size_t remaining;
};
} // namespace

bool isWellFormed (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0)
        return false;

    return FormatChecker (data, sizeInBytes).tree (0);
}

juce::ValueTree read (const void* data, size_t sizeInBytes)
{
    if (! isWellFormed (data, sizeInBytes))
        return {};

    // The false means the stream reads the caller's bytes in place, so they must stay valid during
    // the call.
    juce::MemoryInputStream stream (data, sizeInBytes, false);
    return juce::ValueTree::readFromStream (stream);
}
juce::ValueTree sanitise (const juce::ValueTree& loaded, juce::AudioProcessorValueTreeState& parameters,
                          const juce::String& stateVersion, int chunkVersion)
{
    // What the chunk holds, reduced to what this build understands: this build's version texts, the
    // mute as a bool, one value per known parameter (clamped to its range; one that is not a finite
    // number keeps the parameter's current value) and the editor's properties with a sane size.
    juce::ValueTree state (loaded.getType());
    state.setProperty (stateVersionId, stateVersion, nullptr);
    state.setProperty (chunkVersionId, chunkVersion, nullptr);

    const auto& muted = loaded.getProperty (invertedOutputMutedId);

    // Text goes through var's own bool conversion: "true" gives true, "0" gives false. Without a
    // usable value the property is left out.
    if (isPlainValue (muted))
        state.setProperty (invertedOutputMutedId, static_cast<bool> (muted), nullptr);

    std::set<juce::String> parametersSeen;
    auto uiSeen = false;

    for (const auto& child : loaded)
    {
        if (child.hasType (parameterTreeId))
        {
            const auto& id = child.getProperty (parameterIdId);

            if (! id.isString())
                continue;

            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (id.toString()));

            // The insert both tests and records the id, so the first entry for a parameter wins.
            // Unknown ids never enter the set.
            if (parameter == nullptr || ! parametersSeen.insert (id.toString()).second)
                continue;

            const auto& range = parameter->getNormalisableRange();
            const auto& stored = child.getProperty (parameterValueId);
            // With a range of 0 to 1, a stored 3.5 becomes 1, while the text "0.5" is not a number
            // and gives the current value. getValue is normalised, hence the conversion to the
            // parameter's own units.
            const auto value = isPlainNumber (stored)
                                 ? juce::jlimit (range.start, range.end, static_cast<float> (static_cast<double> (stored)))
                                 : parameter->convertFrom0to1 (parameter->getValue());

            juce::ValueTree parameterTree (parameterTreeId);
            parameterTree.setProperty (parameterIdId, id, nullptr);
            parameterTree.setProperty (parameterValueId, value, nullptr);
            state.appendChild (parameterTree, nullptr);
        }
        else if (child.hasType (uiStateId) && ! uiSeen)
        {
            // Later children of this type are ignored, so the result holds at most one.
            uiSeen = true;
            juce::ValueTree ui (uiStateId);

            for (int i = 0; i < child.getNumProperties(); ++i)
            {
                const auto name = child.getPropertyName (i);
                const auto& value = child.getProperty (name);

                // The editor spec must be text and is parsed, limited and written back rather than
                // copied as it came.
                if (name == editorSpecId)
                {
                    if (value.isString())
                        ui.setProperty (name, EditorSpec::toVar (limitEditorSpec (EditorSpec::fromVar (value))), nullptr);
                }
                else if (isPlainValue (value))
                {
                    ui.setProperty (name, value, nullptr);
                }
            }

            state.appendChild (ui, nullptr);
        }
    }

    return state;
}
} // namespace StateChunk

void replaceTreeContents (const juce::ValueTree& source, juce::ValueTree& destination)
{
    // Equality here means the same underlying object, not equal contents.
    if (! destination.isValid() || source == destination)
        return;

    // copyPropertiesFrom also removes properties that source lacks, so nothing old stays behind.
    if (source.isValid())
        destination.copyPropertiesFrom (source, nullptr);
    else
        destination.removeAllProperties (nullptr);
}
