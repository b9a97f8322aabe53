/*
 * Writes a transfer-function table as a Preset ValueTree and reads one back. Writing stores the
 * table as little-endian 32-bit floats, zlib-compressed, in a baseLayer child. Reading checks the
 * tree type, version and layout, then inflates with a size cap and a checksum check, decodes
 * floats or doubles, and rejects non-finite values. A payload of any length is then linearly
 * resampled to grid::size entries. parsePresetBytes validates raw bytes with the stream checker
 * before the toolkit parses them.
 */
#include "persistence/TransferFunctionPreset.h"

#include "dsp/FitResult.h"
#include "persistence/ValueTreeStreamCheck.h"

#include <cmath>

#include <zlib.h>

namespace
{
// Every stored table is written, and every read table resampled, to this length.
constexpr int tableSize = grid::size;

// Far above any real table (16384 doubles are 128 KiB): a hostile zlib stream
// can inflate without end, so decoding stops here instead of exhausting memory.
constexpr size_t maximumPayloadBytes = 64 * 1024 * 1024;

juce::MemoryBlock compress (const juce::MemoryBlock& raw)
{
    juce::MemoryBlock compressed;
    {
        juce::MemoryOutputStream out (compressed, false);
        // The arguments are level 9 and a window of 15 bits, which is the window inflateInit
        // assumes, so inflate below can decode these blocks.
        juce::GZIPCompressorOutputStream zlib (out, 9, 15);
        zlib.write (raw.getData(), raw.getSize());
        zlib.flush();
    }
    return compressed;
}

// The zlib stream must end where zlib says it does, its checksum good: a
// stream that breaks off or fails its check is damaged, whatever part of it
// decoded (a byte changed in the middle still inflates to plausible numbers).
juce::String inflate (const juce::MemoryBlock& block, juce::MemoryBlock& payload)
{
    // The zero-initialized stream gives zlib null allocators and no input, as inflateInit expects.
    z_stream stream {};
    if (inflateInit (&stream) != Z_OK)
        return "the decompressor could not start";
    stream.next_in = static_cast<Bytef*> (const_cast<void*> (block.getData()));
    stream.avail_in = (uInt) block.getSize();
    juce::MemoryOutputStream out (payload, false);
    unsigned char buffer[8192];
    auto status = Z_OK;
    // Each pass refills the 8 KiB buffer and appends what it produced, until zlib reports the end
    // of the stream or an error.
    while (status == Z_OK)
    {
        stream.next_out = buffer;
        stream.avail_out = sizeof (buffer);
        status = ::inflate (&stream, Z_NO_FLUSH);
        const auto produced = sizeof (buffer) - stream.avail_out;
        // The cap is tested before the write, so the payload never grows past 64 MiB.
        if (out.getDataSize() + produced > maximumPayloadBytes)
        {
            inflateEnd (&stream);
            return "Base layer payload too large";
        }
        out.write (buffer, produced);
        // Z_BUF_ERROR with no input left means zlib could make no progress: the stream stops
        // before its end.
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the input ended before the stream did
    }
    const juce::String message = stream.msg != nullptr ? stream.msg : "";
    inflateEnd (&stream);
    out.flush();
    // Z_STREAM_END is returned only after zlib has verified the stream's trailing checksum.
    if (status == Z_STREAM_END)
        return {};
    if (status == Z_BUF_ERROR || status == Z_OK)
        return "Base layer is damaged: its compressed data is cut short";
    return "Base layer is damaged: its compressed data does not decode" + (message.isEmpty() ? juce::String() : " (" + message + ")");
}

// The floor of size / width sets the count. For example, 10 bytes read as single precision give 2
// values and ignore the last 2 bytes.
std::vector<double> decode (const juce::MemoryBlock& payload, bool singlePrecision)
{
    const auto width = singlePrecision ? 4u : 8u;
    const auto n = payload.getSize() / width;
    std::vector<double> values (n);
    const auto* bytes = static_cast<const char*> (payload.getData());
    for (size_t i = 0; i < n; ++i)
    {
        if (singlePrecision)
            values[i] = (double) juce::ByteOrder::swapIfBigEndian (juce::readUnaligned<float> (bytes + i * width));
        else
            values[i] = juce::ByteOrder::swapIfBigEndian (juce::readUnaligned<double> (bytes + i * width));
    }
    return values;
}

// Maps the first value to entry 0 and the last to the final entry, interpolating linearly in
// between. The caller never passes an empty vector, since readTransferFunctionPreset rejects empty
// payloads first.
std::vector<double> resampleToTable (const std::vector<double>& values)
{
    const auto n = values.size();
    if (n == (size_t) tableSize)
        return values;
    if (n == 1)
        return std::vector<double> ((size_t) tableSize, values[0]);

    std::vector<double> table ((size_t) tableSize);
    for (int j = 0; j < tableSize; ++j)
    {
        const auto x = j * (double) (n - 1) / (double) (tableSize - 1);
        const auto i = (size_t) x;
        // With n = 3, an x of 1.5 gives i = 1 and f = 0.5, which averages values[1] and values[2].
        // At the last entry, f is 0, and the min keeps i + 1 inside the vector.
        const auto f = x - (double) i;
        table[(size_t) j] = (1.0 - f) * values[i] + f * values[std::min (i + 1, n - 1)];
    }
    return table;
}

// Sets only the error message on an otherwise default result.
PresetReadResult failure (const juce::String& message)
{
    PresetReadResult r;
    r.error = message;
    return r;
}
} // namespace

PresetWriteResult writeTransferFunctionPreset (const std::vector<double>& table, const juce::String& artistName)
{
    PresetWriteResult result;
    // The writer does not resample: only a table of exactly tableSize entries is stored.
    if (table.size() != (size_t) tableSize)
    {
        result.error = "Base layer size mismatch: expected " + juce::String (tableSize) + ", got " + juce::String ((juce::int64) table.size());
        return result;
    }

    juce::ValueTree root ("Preset");
    // Version 5 is the newest that readTransferFunctionPreset accepts (3 to 5).
    root.setProperty ("formatVersion", 5, nullptr);

    juce::ValueTree metadata ("metadata");
    // Name, tags and description are written empty; only the artist comes from the caller.
    metadata.setProperty ("name", juce::String(), nullptr);
    metadata.setProperty ("artist", artistName, nullptr);
    metadata.setProperty ("tags", juce::String(), nullptr);
    metadata.setProperty ("description", juce::String(), nullptr);
    root.appendChild (metadata, nullptr);

    juce::ValueTree transferFunction ("transferFunction");
    transferFunction.setProperty ("tableSize", tableSize, nullptr);

    juce::MemoryBlock raw (tableSize * sizeof (float));
    auto* bytes = static_cast<char*> (raw.getData());
    for (int i = 0; i < tableSize; ++i)
        juce::writeUnaligned<float> (bytes + i * 4, juce::ByteOrder::swapIfBigEndian ((float) table[(size_t) i]));

    juce::ValueTree baseLayer ("baseLayer");
    baseLayer.setProperty ("compression", "zlib", nullptr);
    // The block is stored as a binary var under dataF32, so the reader always takes its
    // single-precision path for presets written here.
    baseLayer.setProperty ("dataF32", juce::var (compress (raw)), nullptr);
    transferFunction.appendChild (baseLayer, nullptr);
    root.appendChild (transferFunction, nullptr);

    juce::MemoryOutputStream out (result.data, false);
    // This is the toolkit's binary ValueTree layout, which isWellFormedValueTreeStream checks when
    // the bytes are read back.
    root.writeToStream (out);
    out.flush();
    result.ok = true;
    return result;
}

int presetFormatVersion (const juce::ValueTree& tree)
{
    // As the toolkit converts it, but a double outside the int range (or NaN)
    // from a hostile file counts as no version instead of undefined behaviour.
    const auto& version = tree.getProperty ("formatVersion");
    if (version.isDouble())
    {
        const auto d = (double) version;
        // Truncates toward zero, so a stored 5.9 counts as version 5.
        return std::isfinite (d) && std::abs (d) < 1.0e9 ? (int) d : 0;
    }
    if (version.isInt64())
        return (int) juce::jlimit ((juce::int64) -1000000000, (juce::int64) 1000000000, (juce::int64) version);
    // Any other type goes through var's own int conversion. A missing property gives 0, which
    // every caller rejects as below 3.
    return (int) version;
}

PresetReadResult readTransferFunctionPreset (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return failure ("Invalid ValueTree");
    if (! tree.hasType ("Preset"))
        return failure ("ValueTree is not a Preset type");

    const auto version = presetFormatVersion (tree);
    if (version < 3 || version > 5)
        return failure ("Unsupported format version: " + juce::String (version) + " (expected 3, 4, or 5)");

    const auto transferFunction = tree.getChildWithName ("transferFunction");
    if (! transferFunction.isValid())
        return failure ("Missing transferFunction element");

    const auto baseLayer = transferFunction.getChildWithName ("baseLayer");
    if (! baseLayer.isValid() || ! (baseLayer.hasProperty ("dataF32") || baseLayer.hasProperty ("data")))
        return failure ("Missing or invalid baseLayer element");

    // When both properties exist, dataF32 wins and data is ignored.
    const auto singlePrecision = baseLayer.hasProperty ("dataF32");
    // A baseLayer without a compression property is read as uncompressed.
    const auto compression = baseLayer.hasProperty ("compression") ? baseLayer.getProperty ("compression").toString() : juce::String ("none");

    // getBinaryData gives null when the property is not a binary block, for example a string
    // stored under that name.
    const auto* block = baseLayer.getProperty (singlePrecision ? "dataF32" : "data").getBinaryData();
    if (block == nullptr)
        return failure ("Failed to extract binary data from baseLayer");

    // Uncompressed data is decoded where it lies (copying an empty block is
    // undefined behaviour inside the toolkit).
    juce::MemoryBlock inflated;
    // payload points either at the original block or at the inflated copy, so uncompressed data is
    // never copied.
    const juce::MemoryBlock* payload = block;
    if (compression == "zlib")
    {
        if (const auto damage = inflate (*block, inflated); damage.isNotEmpty())
            return failure (damage);
        payload = &inflated;
    }
    else if (compression != "none")
        return failure ("Unsupported compression type: " + compression);

    const auto values = decode (*payload, singlePrecision);
    if (values.empty())
        return failure ("Empty base layer payload");

    // A table is a curve of finite numbers; NaN or infinity can only come from a
    // damaged or hostile file and must never reach a published table.
    for (auto v : values)
        if (! std::isfinite (v))
            return failure ("Non-finite value in base layer payload");

    PresetReadResult result;
    // Payloads of any length are accepted and resampled, so older tables of another size still
    // load.
    result.table = resampleToTable (values);
    result.ok = true;
    return result;
}

juce::ValueTree parsePresetBytes (const void* data, size_t size)
{
    // The bytes are walked with the stream checker first, so the toolkit's reader only sees input
    // that passes its structure, count and UTF-8 checks. On failure, an invalid tree is returned.
    if (! isWellFormedValueTreeStream (data, size))
        return {};
    juce::MemoryInputStream in (data, size, false);
    return juce::ValueTree::readFromStream (in);
}
