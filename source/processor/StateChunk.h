#pragma once

#include "EditorSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

// Reading the instance state chunk safely. The host hands back whatever bytes its project holds, and
// juce::ValueTree::readFromStream trusts them: counts and lengths in the data drive its allocations and
// its recursion. So the bytes are first checked against the stream format, with every count and length
// bounded by the bytes that are actually there and the nesting limited, and only then read.
namespace StateChunk
{
inline constexpr int maximumNesting = 16;

// The chunk's property and child names.
inline const juce::Identifier stateVersionId { "stateVersion" };
inline const juce::Identifier chunkVersionId { "chunkVersion" };
inline const juce::Identifier invertedOutputMutedId { "isInvertedOutputMuted" };
inline const juce::Identifier uiStateId { "uiState" };
inline const juce::Identifier parameterTreeId { "PARAM" };
inline const juce::Identifier parameterIdId { "id" };

// Whether the bytes start with one complete value tree as juce::ValueTree::writeToStream writes it
// (bytes after it are ignored, as the reader does), nested at most maximumNesting deep, with valid
// UTF-8 in every name and text.
bool isWellFormed (const void* data, size_t sizeInBytes);

// The tree the bytes hold, or an invalid tree when they are not well-formed.
juce::ValueTree read (const void* data, size_t sizeInBytes);

// What a loaded chunk holds, reduced to what this build understands: the given version texts, the
// mute as a bool, one value per parameter the tree knows (clamped to its range; one that is not a
// finite number keeps the parameter's current value) and the editor's properties with a sane size.
juce::ValueTree sanitise (const juce::ValueTree& loaded, juce::AudioProcessorValueTreeState& parameters,
                          const juce::String& stateVersion, int chunkVersion);
} // namespace StateChunk

// Gives destination exactly the properties of source (none when source is invalid), keeping the
// destination object, its children and its listeners. Nothing happens when both are the same object or
// the destination is invalid. No undo manager; listeners hear of every property that changes.
void replaceTreeContents (const juce::ValueTree& source, juce::ValueTree& destination);
