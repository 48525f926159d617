#pragma once

// Files of the command-line tools. A failed write must never pass for a written file: every byte that
// goes out is checked, a file is written under a temporary name of its run's own and replaces the file of
// its name (an earlier run's result) only once it is complete, and what a failed run leaves behind is
// removed. Errors are thrown as ToolError with a sentence that names the file and the reason.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace ToolFiles
{
struct ToolError : std::runtime_error
{
    explicit ToolError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};

// A file stream without a buffer of its own, so that every write reaches the system at once and its
// failure (a full disk, a file size limit) is seen by the write that caused it. The first failure is
// kept in a record that outlives the stream (an audio writer deletes its stream).
class CheckedFileOutputStream : public juce::FileOutputStream
{
public:
    struct Record
    {
        bool failed = false;
        juce::String reason;
    };

    CheckedFileOutputStream (const juce::File& file, std::shared_ptr<Record> recordToUse)
        : juce::FileOutputStream (file, 0), record (std::move (recordToUse))
    {
    }

    ~CheckedFileOutputStream() override
    {
        flush();
        check (getStatus().wasOk());
    }

    bool write (const void* data, size_t numBytes) override { return check (juce::FileOutputStream::write (data, numBytes)); }
    bool setPosition (juce::int64 position) override { return check (juce::FileOutputStream::setPosition (position)); }

private:
    bool check (bool ok)
    {
        if (! ok && ! record->failed)
        {
            record->failed = true;
            record->reason = getStatus().failed() ? getStatus().getErrorMessage() : juce::String ("only part of the data could be written (is the disk full?)");
        }

        return ok;
    }

    std::shared_ptr<Record> record;
};

// Creates FOLDER and its parents. Another run may create one of them at the same moment: its mkdir
// then fails with "exists", which is success here. Each failed attempt leaves at least one more level
// made, so there are at most as many attempts as levels.
inline bool createFolder (const juce::File& folder)
{
    int levels = 1;

    for (auto parent = folder.getParentDirectory(); parent != parent.getParentDirectory(); parent = parent.getParentDirectory())
        ++levels;

    for (int attempt = 0; attempt < levels; ++attempt)
        if (folder.createDirectory().wasOk() || folder.isDirectory())
            return true;

    return false;
}

// The temporary name of a file this run writes: NAME.PID-RANDOM.part beside it, so that two runs into
// one folder never write into each other's files.
inline juce::File temporarySibling (const juce::File& file)
{
    static const auto runTag = juce::String ((int) getpid()) + "-"
                               + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16);
    return file.getSiblingFile (file.getFileName() + "." + runTag + ".part");
}

// A 32-bit float WAV file that appears under its name only when all of it was written: it is written
// under a temporary name of this run's own beside it (temporarySibling), closed and checked by finish()
// and renamed over the file of its name by commit(), in one step, so an earlier file of the name stays
// as it was until then. Destroyed without commit(), the temporary file is removed.
class WavOutputFile
{
public:
    WavOutputFile (const juce::File& fileToWrite, double sampleRate, int numChannelsToWrite)
        : file (fileToWrite), partial (temporarySibling (fileToWrite)), numChannels (numChannelsToWrite)
    {
        if (file.isDirectory())
            throw ToolError ("cannot write " + file.getFullPathName() + ": a folder has that name");

        // A stream opened on an existing file would append to it.
        partial.deleteFile();
        auto stream = std::make_unique<CheckedFileOutputStream> (partial, record);

        if (! stream->openedOk())
            throw ToolError ("cannot create " + partial.getFullPathName() + ": " + stream->getStatus().getErrorMessage());

        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));

        if (writer == nullptr)
        {
            stream.reset();
            partial.deleteFile();
            throw ToolError ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz to " + file.getFullPathName());
        }

        stream.release(); // the writer owns it now
        throwIfFailed();
    }

    ~WavOutputFile()
    {
        if (! committed)
        {
            writer.reset();
            partial.deleteFile();
        }
    }

    WavOutputFile (const WavOutputFile&) = delete;
    WavOutputFile& operator= (const WavOutputFile&) = delete;

    void write (const float* const* channels, int numFrames)
    {
        if (numFrames <= 0)
            return;

        if (writer == nullptr || ! writer->writeFromFloatArrays (channels, numChannels, numFrames))
            throwIfFailed ("the audio could not be written");

        framesWritten += numFrames;
    }

    // Writes the header, closes the temporary file and checks that all of it is there.
    void finish()
    {
        if (finished)
            return;

        writer.reset();
        throwIfFailed();

        // At least 44 bytes of header and 4 bytes per sample.
        const auto expectedSize = 44 + framesWritten * numChannels * 4;

        if (partial.getSize() < expectedSize)
            fail ("it holds " + juce::String (partial.getSize()) + " bytes instead of " + juce::String (expectedSize));

        finished = true;
    }

    // Finishes the file and gives it its name, replacing a file of that name in one step.
    void commit()
    {
        finish();

        // rename() replaces the target atomically; juce::File::moveFileTo deletes it first.
        if (std::rename (partial.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
            fail ("it could not be renamed from " + partial.getFileName() + " (" + juce::String (std::strerror (errno)) + ")");

        committed = true;
    }

    const juce::File& getFile() const noexcept { return file; }

private:
    void throwIfFailed (const juce::String& fallback = {})
    {
        if (record->failed)
            fail (record->reason);

        if (fallback.isNotEmpty())
            fail (fallback);
    }

    [[noreturn]] void fail (const juce::String& reason)
    {
        writer.reset();
        partial.deleteFile();
        throw ToolError ("cannot write " + file.getFullPathName() + ": " + reason);
    }

    juce::File file, partial;
    int numChannels;
    std::shared_ptr<CheckedFileOutputStream::Record> record = std::make_shared<CheckedFileOutputStream::Record>();
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::int64 framesWritten = 0;
    bool finished = false;
    bool committed = false;
};

// An input stream that notices when the file holds less than a read asked for: an audio reader fills
// what is missing with silence and says nothing. It remembers where reading last started, so the
// position of the sample data is known after the first frame was read.
class CheckedInputStream : public juce::InputStream
{
public:
    explicit CheckedInputStream (std::unique_ptr<juce::InputStream> source) : inner (std::move (source)) {}

    juce::int64 getTotalLength() override { return inner->getTotalLength(); }
    bool isExhausted() override { return inner->isExhausted(); }
    juce::int64 getPosition() override { return inner->getPosition(); }

    bool setPosition (juce::int64 position) override
    {
        lastPositionSet = position;
        return inner->setPosition (position);
    }

    int read (void* destination, int numBytes) override
    {
        const auto numRead = inner->read (destination, numBytes);

        if (numRead < numBytes)
            shortRead = true;

        return numRead;
    }

    bool hadShortRead() const noexcept { return shortRead; }
    void clearShortRead() noexcept { shortRead = false; }
    juce::int64 getLastPositionSet() const noexcept { return lastPositionSet; }

private:
    std::unique_ptr<juce::InputStream> inner;
    bool shortRead = false;
    juce::int64 lastPositionSet = -1;
};

// An audio file opened for reading, with the frames its header promises checked against what the
// file holds.
struct CheckedReader
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    CheckedInputStream* stream = nullptr; // owned by the reader
    juce::int64 framesPresent = 0;        // frames the file really holds (at most the reader's length)
};

inline CheckedReader openChecked (juce::AudioFormatManager& formats, const juce::File& file)
{
    CheckedReader result;
    auto input = file.createInputStream();

    if (input == nullptr)
        return result;

    auto stream = std::make_unique<CheckedInputStream> (std::move (input));
    result.stream = stream.get();

    result.reader.reset (formats.createReaderFor (std::move (stream)));

    if (result.reader == nullptr)
        return result;

    auto& reader = *result.reader;
    result.framesPresent = reader.lengthInSamples;

    if (reader.lengthInSamples <= 0)
        return result;

    juce::AudioBuffer<float> frame ((int) juce::jmax (1u, reader.numChannels), 1);
    result.stream->clearShortRead();
    reader.read (&frame, 0, 1, reader.lengthInSamples - 1, true, reader.numChannels > 1);

    if (! result.stream->hadShortRead())
        return result;

    // The data starts where the reader went for frame 0; what follows it is all there is.
    reader.read (&frame, 0, 1, 0, true, reader.numChannels > 1);
    const auto dataStart = result.stream->getLastPositionSet();
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample / 8;

    if (dataStart >= 0 && bytesPerFrame > 0)
        result.framesPresent = juce::jlimit ((juce::int64) 0, reader.lengthInSamples,
                                             (result.stream->getTotalLength() - dataStart) / bytesPerFrame);
    else
        result.framesPresent = 0;

    result.stream->clearShortRead();
    return result;
}

// Why the audio readers refused a file, as far as its header tells: the kinds of WAV file they do not
// read are named. withAiff: the tool reads AIFF files too.
inline juce::String describeUnreadable (const juce::File& file, bool withAiff)
{
    const juce::String readable = juce::String ("only ") + (withAiff ? "WAV and AIFF files" : "WAV files")
                                  + " of 8 to 32-bit integer or 32-bit floating-point samples are read";
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return "it cannot be opened (" + in.getStatus().getErrorMessage() + ")";

    char riff[4] {}, wave[4] {};
    const auto riffFound = in.read (riff, 4) == 4 && (std::memcmp (riff, "RIFF", 4) == 0 || std::memcmp (riff, "RF64", 4) == 0);
    in.skipNextBytes (4);

    if (! riffFound || in.read (wave, 4) != 4 || std::memcmp (wave, "WAVE", 4) != 0)
    {
        if (std::memcmp (riff, "FORM", 4) == 0)
            return "it is an AIFF file" + juce::String (withAiff ? " of a kind the reader does not take" : "") + "; " + readable;

        return withAiff ? "it is not a WAV or AIFF file" : "it is not a WAV file";
    }

    // The format chunk: its tag (1 integer, 3 floating point, 0xFFFE extensible with the tag in its
    // sub-format), channels and bits per sample.
    while (! in.isExhausted())
    {
        char id[4] {};

        if (in.read (id, 4) != 4)
            break;

        const auto size = (juce::uint32) in.readInt();

        if (std::memcmp (id, "fmt ", 4) != 0)
        {
            if (! in.setPosition (in.getPosition() + size + (size & 1)))
                break;

            continue;
        }

        auto tag = (int) (juce::uint16) in.readShort();
        const auto channels = (int) (juce::uint16) in.readShort();
        in.skipNextBytes (4 + 4 + 2);
        const auto bits = (int) (juce::uint16) in.readShort();

        if (tag == 0xFFFE && size >= 40)
        {
            in.skipNextBytes (2 + 2 + 4);
            tag = (int) (juce::uint16) in.readShort();
        }

        if (channels == 0)
            return "its header gives it no channels";

        if (tag == 3)
            return "it is a WAV file of " + juce::String (bits) + "-bit floating-point samples; " + readable;

        if (tag == 1)
            return "it is a WAV file of " + juce::String (bits) + "-bit integer samples; " + readable;

        return "it is a WAV file in the encoding 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4)
               + " (compressed or not audio samples); " + readable;
    }

    return "it is a WAV file without a usable format chunk";
}

// The loudest sample the tools take: 1000, 60 dB above full scale. Beyond it no mix is meant, and far
// beyond it (about 1e17) the separation's spectra lose the signal and the stems come out silent.
inline constexpr float maximumInputLevel = 1000.0f;

// Reads the first `length` frames of the first numChannels channels and refuses, with the frame, a
// sample that is not a finite number or lies beyond maximumInputLevel.
inline void checkLevels (juce::AudioFormatReader& reader, juce::int64 length, int numChannels, const juce::File& file)
{
    constexpr int blockSize = 65536;
    juce::AudioBuffer<float> block (juce::jmax (1, numChannels), blockSize);

    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        const auto count = (int) juce::jmin ((juce::int64) blockSize, length - start);

        if (! reader.read (&block, 0, count, start, true, numChannels > 1))
            throw ToolError ("cannot read " + file.getFullPathName() + " at frame " + juce::String (start));

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* samples = block.getReadPointer (c);

            for (int i = 0; i < count; ++i)
            {
                const auto value = samples[i];

                if (! std::isfinite (value))
                    throw ToolError (file.getFullPathName() + " holds a sample that is not a finite number (" + juce::String (value)
                                     + ") at frame " + juce::String (start + i) + " of channel " + juce::String (c + 1));

                if (std::abs (value) > maximumInputLevel)
                    throw ToolError (file.getFullPathName() + " reaches " + juce::String (value) + " at frame " + juce::String (start + i)
                                     + " of channel " + juce::String (c + 1) + ", "
                                     + juce::String (juce::Decibels::gainToDecibels (std::abs (value)), 1)
                                     + " dB above full scale; samples up to 1000 (60 dB above) are taken");
            }
        }
    }
}
} // namespace ToolFiles
