/*
 * Captures sample pairs on the audio thread and turns them into a transfer function on worker
 * threads. Each block, channel 0 of the sidechain (X) and of the main input (Y) go into
 * captureRing, with X reading as zeros when there is no sidechain; the audio passes through
 * unchanged. Refits and latency detection take their copy of the capture on the calling thread,
 * run on one worker thread each, and post their result to the message thread. A shared alive flag
 * drops results that arrive after the processor is gone. The table is saved and restored as a
 * preset through the preset manager; host state holds only the parameters.
 */
#include "plugin/PluginAudioProcessor.h"

#include "editor/PluginProcessorEditor.h"
#include "persistence/PlatformFolders.h"
#include "persistence/TransferFunctionPreset.h"
#include "persistence/UserSettings.h"
#include "persistence/ValueTreeStreamCheck.h"
#include "plugin/PluginParameters.h"

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

// All three buses start as stereo and enabled; isBusesLayoutSupported decides which other layouts
// hosts may choose.
juce::AudioProcessor::BusesProperties PluginAudioProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

PluginAudioProcessor::PluginAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      parameters (*this, &undoManager, "PARAMETERS", createParameterLayout()),
      aliveFlag (std::make_shared<std::atomic<bool>> (true))
{
    // The first two callbacks route preset export and restore to this processor. The two after
    // return an empty string and ignore their argument.
    presetManager = std::make_unique<PresetManager> (
        [this] (juce::MemoryBlock& block, const juce::File&) { exportTransferFunctionPreset (block); },
        [this] (const void* data, int size, const juce::File&) { restoreTransferFunction (data, size); },
        [] { return juce::String(); },
        [] (const juce::String&) {},
        "tfunc",
        PlatformFolders::factoryPresetFolder(),
        PlatformFolders::userPresetFolder());
}

PluginAudioProcessor::~PluginAudioProcessor()
{
    // The flag is cleared before the joins, so a completion already posted to the message thread
    // finds it false and does not touch this object.
    aliveFlag->store (false);
    for (auto* t : { &refitThread, &latencyThread })
        if (t->joinable())
            t->join();
}

int PluginAudioProcessor::currentCaptureLength() const
{
    return captureLengthSamples (readChoiceIndex (parameters, ParameterIds::captureLength));
}

bool PluginAudioProcessor::hasFullCapture() const
{
    // totalWritten is zeroed by every prepareToPlay, so after a restart this stays false until a
    // whole capture length has arrived again.
    return captureRing.getTotalWritten() >= currentCaptureLength();
}

void PluginAudioProcessor::snapshotCaptureAndRefit()
{
    // The whole ring is copied, newest pair last, so any capture length can later be cut from the
    // end of captureX and captureY.
    captureX.resize (CaptureRing::capacity);
    captureY.resize (CaptureRing::capacity);
    captureRing.readLatest (captureX.data(), captureY.data(), CaptureRing::capacity);
    refitTransferFunction();
}

void PluginAudioProcessor::refitTransferFunction()
{
    if (captureX.empty())
        return;

    // Only one refit runs at a time. A request made during one is remembered and replayed by
    // completeRefit with the parameters current at that moment.
    if (refitInProgress.load())
    {
        refitPending = true;
        return;
    }

    // The parameters are read here, so the worker never touches the parameter tree.
    FreezeRequest request;
    request.length = currentCaptureLength();
    request.latencyX = readFloat (parameters, ParameterIds::latencyX);
    request.latencyY = readFloat (parameters, ParameterIds::latencyY);
    request.smoothing = readSmoothing (parameters);
    request.algorithm = captureAlgorithmOf (readChoiceIndex (parameters, ParameterIds::captureAlgorithm));
    // The previous worker has already posted its result when refitInProgress is false. Joining it
    // is required before assigning a new std::thread, which would otherwise terminate the program.
    if (refitThread.joinable())
        refitThread.join();

    refitInProgress.store (true);
    refitPending = false;

    try
    {
        // The worker aligns its own copy of the frozen capture: the message
        // thread only copies it.
        refitThread = std::thread ([this, alive = aliveFlag, x = captureX, y = captureY, request]
                                   {
                                       auto frozen = fitFreeze (x, y, request);
                                       auto verdict = judgeFreeze (frozen, request.algorithm);
                                       // The result moves to the message thread, so completeRefit
                                       // and the table write never run on the worker.
                                       juce::MessageManager::callAsync ([this, alive, r = std::move (frozen.fit), v = std::move (verdict)]() mutable
                                                                        {
                                                                            if (alive->load())
                                                                                completeRefit (std::move (r), std::move (v));
                                                                        });
                                   });
    }
    catch (const std::system_error&)
    {
        // No thread, no refit: the previous table stays and a later request may try again.
        refitInProgress.store (false);
    }
}

bool PluginAudioProcessor::canDetectLatency (bool frozenCapture) const
{
    const auto length = (size_t) currentCaptureLength();
    // A frozen capture must hold at least the current length, since the copy takes its newest
    // length pairs from the end.
    return ! latencyDetectionInProgress.load() && hasFullCapture() && (! frozenCapture || captureX.size() >= length);
}

bool PluginAudioProcessor::detectLatency (bool frozenCapture, std::function<void (const LatencySuggestion&)> done)
{
    if (! canDetectLatency (frozenCapture))
        return false;
    const auto length = (size_t) currentCaptureLength();

    std::vector<double> x (length), y (length);
    if (frozenCapture)
    {
        // The newest pairs sit at the end of the frozen buffers, so the last length entries are
        // taken.
        std::copy (captureX.end() - (std::ptrdiff_t) length, captureX.end(), x.begin());
        std::copy (captureY.end() - (std::ptrdiff_t) length, captureY.end(), y.begin());
    }
    else
    {
        captureRing.readLatest (x.data(), y.data(), (int) length);
    }

    // Same reason as in refitTransferFunction: the old thread must be joined before the
    // std::thread is reassigned.
    if (latencyThread.joinable())
        latencyThread.join();
    // The flag is set before the thread starts, so a second request in the meantime is refused by
    // canDetectLatency.
    latencyDetectionInProgress.store (true);
    try
    {
        latencyThread = std::thread ([this, alive = aliveFlag, x = std::move (x), y = std::move (y), done = std::move (done)]
                                     {
                                         // The leading :: calls the free detection function, not
                                         // this member of the same name.
                                         auto found = ::detectLatency (x, y);
                                         juce::MessageManager::callAsync ([this, alive, found = std::move (found), done]
                                                                          {
                                                                              if (! alive->load())
                                                                                  return;
                                                                              // The flag is cleared on the message thread, just
                                                                              // before the callback receives the suggestion.
                                                                              latencyDetectionInProgress.store (false);
                                                                              if (done)
                                                                                  done (found);
                                                                          });
                                     });
    }
    catch (const std::system_error&)
    {
        latencyDetectionInProgress.store (false);
        // Returning false tells the caller that done will never be called.
        return false;
    }
    return true;
}

void PluginAudioProcessor::applyLatency (const LatencySuggestion& found)
{
    if (! found.apply)
        return;
    // Each parameter is set inside a begin/end gesture as one change; convertTo0to1 maps the plain
    // latency value to the parameter's normalized range.
    for (const auto& [id, value] : { std::pair { ParameterIds::latencyX, found.latencyX }, std::pair { ParameterIds::latencyY, found.latencyY } })
    {
        auto* parameter = parameters.getParameter (id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        parameter->endChangeGesture();
    }
}

void PluginAudioProcessor::completeRefit (FitResult result, CaptureVerdict verdict)
{
    // The flag is cleared even when the fit is invalid, so later requests are not blocked.
    refitInProgress.store (false);

    // An invalid fit leaves the raw bins, the verdict and the published table as they were.
    if (result.valid)
    {
        rawBins = std::move (result.bins);
        hasFit = true;
        fitVerdict = std::move (verdict);
        writeSmoothedBinsToTransferFunction (result.smoothedBins);
    }

    if (refitPending)
    {
        refitPending = false;
        // The replay reads the parameters and captureX as they are now, not as they were when the
        // request was made.
        refitTransferFunction();
    }
}

void PluginAudioProcessor::writeSmoothedBinsToTransferFunction (const std::vector<double>& bins)
{
    // Writes only the entries that exist in all three: the smoothed bins, the table and the grid.
    const auto count = juce::jmin ((int) bins.size(), (int) transferFunction.getSize(), grid::size);
    for (int i = 0; i < count; ++i)
        transferFunction.store (i, bins[(size_t) i]);

    notifyTransferFunctionChanged();
}

// Always posted, so the callback runs on the message thread after the whole
// table is written, never from inside the write.
void PluginAudioProcessor::notifyTransferFunctionChanged()
{
    if (onTransferFunctionChanged)
        juce::MessageManager::callAsync ([callback = onTransferFunctionChanged]
                                         {
                                             if (callback)
                                                 callback();
                                         });
}

void PluginAudioProcessor::exportTransferFunctionPreset (juce::MemoryBlock& dest)
{
    // dest is emptied first, so it stays empty if writing fails.
    dest.reset();
    // Entries the transfer function lacks are written as zeros, so the writer always gets exactly
    // grid::size values.
    std::vector<double> table (grid::size, 0.0);
    for (int i = 0; i < juce::jmin (grid::size, (int) transferFunction.getSize()); ++i)
        table[(size_t) i] = transferFunction.load (i);

    auto result = writeTransferFunctionPreset (table, loadArtistName());
    if (result.ok)
        dest = std::move (result.data);
}

void PluginAudioProcessor::restoreTransferFunction (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return;

    const auto tree = parsePresetBytes (data, (size_t) size);
    // Any invalid input returns silently and leaves the current table untouched.
    if (! tree.isValid() || ! tree.hasType ("Preset"))
        return;
    const auto version = presetFormatVersion (tree);
    if (version < 3 || version > 5)
        return;

    const auto result = readTransferFunctionPreset (tree);
    if (! result.ok)
        return;

    // The resampled table is copied entry by entry up to the shorter length, then listeners are
    // told once.
    for (int i = 0; i < juce::jmin ((int) result.table.size(), (int) transferFunction.getSize()); ++i)
        transferFunction.store (i, result.table[(size_t) i]);
    notifyTransferFunctionChanged();
}

const juce::String PluginAudioProcessor::getName() const { return "Sonderlith"; }

void PluginAudioProcessor::prepareToPlay (double, int maximumExpectedSamplesPerBlock)
{
    // At least the two channels the float path converts, whatever the layout.
    const auto channels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels());
    // No reallocation is forced here; the float processBlock resizes again per block with the same
    // flags.
    conversionBuffer.setSize (channels, juce::jmax (0, maximumExpectedSamplesPerBlock), false, false, true);
    // Pairs from before this preparation are discarded, and the total restarts at zero.
    captureRing.reset();
}

void PluginAudioProcessor::releaseResources() {}

void PluginAudioProcessor::appendUnpairedSamples (const double* y, int n) noexcept
{
    // X reads as silence without a sidechain; pushed in blocks like the
    // sidechain path, so the ring holds the same pairs at the same cost.
    static constexpr std::array<double, 512> noSidechain {};
    for (int done = 0; done < n;)
    {
        const auto run = juce::jmin (n - done, (int) noSidechain.size());
        captureRing.pushPairs (noSidechain.data(), y + done, run);
        done += run;
    }
}

void PluginAudioProcessor::capture (const double* side, const double* main, int numSamples) noexcept
{
    // With no main channel, nothing is captured.
    if (side != nullptr && main != nullptr)
        captureRing.pushPairs (side, main, numSamples);
    else if (main != nullptr)
        appendUnpairedSamples (main, numSamples);

    // Published every block, so readers see whether the last block had both channels.
    sidechainConnected.store (side != nullptr && main != nullptr, std::memory_order_release);
}

// Channel 0 of the main input and of the sidechain (when the host delivers one
// with channels), or null.
std::pair<int, int> PluginAudioProcessor::capturedChannels() const noexcept
{
    const auto mainChannels = getChannelCountOfBus (true, 0);
    const auto main = mainChannels > 0 ? getChannelIndexInProcessBlockBuffer (true, 0, 0) : -1;
    auto side = -1;
    // A sidechain is used only together with a main channel; otherwise nothing is paired.
    if (getBusCount (true) > 1 && getChannelCountOfBus (true, 1) > 0 && main >= 0)
        side = getChannelIndexInProcessBlockBuffer (true, 1, 0);
    return { side, main };
}

void PluginAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto [side, main] = capturedChannels();
    // An index outside the buffer, including -1, becomes null, which capture treats as a missing
    // channel.
    auto channel = [&] (int index) { return index >= 0 && index < buffer.getNumChannels() ? buffer.getReadPointer (index) : nullptr; };
    capture (channel (side), channel (main), buffer.getNumSamples());
}

// The audio itself is never written, so only the two captured channels need
// converting; every other channel passes through untouched, bit for bit.
void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto samples = buffer.getNumSamples();
    // Keeps at least two channels and matches the block length; because avoidReallocating is true,
    // memory sized by prepareToPlay is reused.
    conversionBuffer.setSize (juce::jmax (2, conversionBuffer.getNumChannels()), samples, false, false, true);

    const auto [side, main] = capturedChannels();
    auto converted = [&] (int index, int slot) -> const double*
    {
        if (index < 0 || index >= buffer.getNumChannels())
            return nullptr;
        const auto* in = buffer.getReadPointer (index);
        auto* out = conversionBuffer.getWritePointer (slot);
        for (int i = 0; i < samples; ++i)
            out[i] = (double) in[i];
        return out;
    };
    const auto* mainSamples = converted (main, 0);
    capture (converted (side, 1), mainSamples, samples);
}

// Hosts may then call the double processBlock, which reads the buffer without any conversion.
bool PluginAudioProcessor::supportsDoublePrecisionProcessing() const { return true; }
double PluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginAudioProcessor::acceptsMidi() const { return false; }
bool PluginAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* PluginAudioProcessor::createEditor() { return new PluginProcessorEditor (*this); }
bool PluginAudioProcessor::hasEditor() const { return true; }

// A single fixed program; selecting or renaming programs does nothing.
int PluginAudioProcessor::getNumPrograms() { return 1; }
int PluginAudioProcessor::getCurrentProgram() { return 0; }
void PluginAudioProcessor::setCurrentProgram (int) {}

// VST3 hosts and the conformance suite reject a program without a name.
const juce::String PluginAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : ""; }
void PluginAudioProcessor::changeProgramName (int, const juce::String&) {}

void PluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Only the parameter tree is stored; the transfer function table travels as a preset instead.
    const auto state = parameters.copyState();
    juce::MemoryOutputStream stream (destData, true);
    state.writeToStream (stream);
}

void PluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The bytes are walked with the stream checker before the toolkit parses them.
    if (data == nullptr || sizeInBytes <= 0 || ! isWellFormedValueTreeStream (data, (size_t) sizeInBytes))
        return;

    const auto tree = juce::ValueTree::readFromData (data, (size_t) sizeInBytes);
    // The parameters are replaced only when the tree parses and its values pass
    // stateValuesAreSane; otherwise the current state stays.
    if (tree.isValid() && stateValuesAreSane (tree))
        parameters.replaceState (tree);
}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    if (! isMonoOrStereo (mainOut))
        return false;

    // The main input must have the same channel set as the main output, so both are mono or both
    // are stereo.
    if (layouts.getMainInputChannelSet() != mainOut)
        return false;

    // A sidechain with channels must be mono or stereo; an absent or empty sidechain is accepted.
    if (layouts.inputBuses.size() >= 2 && layouts.inputBuses[1].size() >= 1)
        return isMonoOrStereo (layouts.inputBuses[1]);

    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginAudioProcessor();
}
