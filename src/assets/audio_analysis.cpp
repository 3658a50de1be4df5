// Decoding a sound to mono samples and summarising it as a waveform and a spectrogram.

#include "assets/audio_analysis.hpp"

#include "assets/assets_constants.hpp"
#include "assets/audio_file_check.hpp"
#include "assets/audio_file_open.hpp"
#include "document/load_budget.hpp"
#include "document/utf8_path.hpp"
#include "mesh/mesh_constants.hpp"

#include <miniaudio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <optional>
#include <string>
#include <system_error>

namespace kavro_engine {

namespace {

// Frames read from the decoder per call while analysing a sound.
constexpr uint64_t kAudioDecodeChunkFrames = 4096;
// Spectrogram: one FFT frame per column, centred on the column's sample.
constexpr size_t kAudioFftSize = 256;
constexpr uint64_t kAudioSamplesPerSpectrogramColumn = 128;
constexpr uint64_t kAudioSpectrogramMaxColumns = 4096;
// Magnitudes are divided by the FFT size and scaled by 24 before log1p.
constexpr float kAudioSpectrumLevelScale = 24.0f / 256.0f;
// A spectrogram whose value range is at most this is flat and becomes all zeros.
constexpr float kAudioSpectrumNormalisationFloor = 0.0001f;

// Window, twiddle factors and bit-reversal order of the spectrogram FFT, built once.
struct FftTables {
    std::array<float, kAudioFftSize> window{};
    // exp(-2 pi i k / size) for k below size / 2.
    std::array<float, kAudioFftSize / 2> twiddleRe{};
    std::array<float, kAudioFftSize / 2> twiddleIm{};
    std::array<uint16_t, kAudioFftSize> bitReversed{};
};

const FftTables& fftTables()
{
    static const FftTables tables = [] {
        FftTables built;
        const double size = static_cast<double>(kAudioFftSize);
        for (size_t k = 0; k < kAudioFftSize; ++k) {
            // Hann window over the whole frame: the denominator is the frame length minus one.
            built.window[k] = static_cast<float>(
                (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / (size - 1.0))) / 2.0);
        }
        for (size_t k = 0; k < kAudioFftSize / 2; ++k) {
            const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / size;
            built.twiddleRe[k] = static_cast<float>(std::cos(angle));
            built.twiddleIm[k] = static_cast<float>(std::sin(angle));
        }
        size_t bits = 0;
        while ((size_t{1} << bits) < kAudioFftSize)
            ++bits;
        for (size_t k = 0; k < kAudioFftSize; ++k) {
            size_t reversed = 0;
            for (size_t bit = 0; bit < bits; ++bit)
                if (k & (size_t{1} << bit)) reversed |= size_t{1} << (bits - 1 - bit);
            built.bitReversed[k] = static_cast<uint16_t>(reversed);
        }
        return built;
    }();
    return tables;
}

static_assert((kAudioFftSize & (kAudioFftSize - 1)) == 0, "the FFT is radix-2");
static_assert(kAudioSpectrogramBands <= kAudioFftSize / 2, "bands are bins below the Nyquist bin");

// In-place iterative radix-2 Cooley-Tukey FFT of kAudioFftSize complex points.
void fftInPlace(std::array<float, kAudioFftSize>& re, std::array<float, kAudioFftSize>& im, const FftTables& tables)
{
    for (size_t k = 0; k < kAudioFftSize; ++k) {
        const size_t j = tables.bitReversed[k];
        if (j > k) {
            std::swap(re[k], re[j]);
            std::swap(im[k], im[j]);
        }
    }
    for (size_t length = 2; length <= kAudioFftSize; length <<= 1) {
        const size_t half = length / 2;
        const size_t step = kAudioFftSize / length;
        for (size_t start = 0; start < kAudioFftSize; start += length) {
            for (size_t k = 0; k < half; ++k) {
                const float wr = tables.twiddleRe[k * step];
                const float wi = tables.twiddleIm[k * step];
                const size_t a = start + k;
                const size_t b = a + half;
                const float tr = re[b] * wr - im[b] * wi;
                const float ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

// The decoder's length when it is known without decoding the stream, 0 otherwise. An MP3's comes
// from a scan of its frame headers, which decodes nothing: a frame the decoder then makes no samples
// of (its bit reservoir lies before the stream) makes it longer than the sound, never shorter.
uint64_t declaredFrameCount(ma_decoder& decoder)
{
    ma_uint64 frames = 0;
    if (ma_decoder_get_length_in_pcm_frames(&decoder, &frames) != MA_SUCCESS) return 0;
    return frames;
}

// A WAV's length comes from its sample chunk, which a recording cut short or written as a stream
// leaves larger than the file: its samples are read to the file's end, so a length beyond what its
// bytes can hold (compressed WAV encodings hold at most two samples per byte) measures nothing.
bool lengthMeasuresTheSound(uint64_t frames, const std::filesystem::path& file, const ProjectFolder& project)
{
    if (!readWavFormat(file, project)) return true;
    std::error_code error;
    const uintmax_t fileBytes = std::filesystem::file_size(file, error);
    return !error && frames <= fileBytes * 2;
}

// miniaudio's allocations while a sound is analysed count against the load under way; a block past
// its budget is refused (null), which the decoder reports as a failure.
void* budgetMalloc(size_t size, void*)
{
    return countedBoundedMalloc(size);
}

void* budgetRealloc(void* block, size_t size, void*)
{
    if (!loadBudgetAdmits(size)) return nullptr;
    return countedLibraryRealloc(block, size);
}

void budgetFree(void* block, void*)
{
    countedLibraryFree(block);
}

// The decoder, uninitialised however its reading ends.
struct OpenDecoder {
    ma_decoder decoder;
    bool open = false;
    OpenDecoder() = default;
    OpenDecoder(const OpenDecoder&) = delete;
    OpenDecoder& operator=(const OpenDecoder&) = delete;
    ~OpenDecoder()
    {
        if (open) ma_decoder_uninit(&decoder);
    }
};

enum class DecodeOutcome { Decoded, Undecodable, PastBudget };

// The frames the decoder has left, counted by decoding them into a scratch chunk: at most `most` + 1,
// so that a count past `most` says the sound is longer without decoding all of it.
uint64_t countFramesLeft(ma_decoder& decoder, uint64_t most)
{
    std::array<float, kAudioDecodeChunkFrames> scratch;
    uint64_t counted = 0;
    while (counted <= most) {
        ma_uint64 framesRead = 0;
        const ma_result result = ma_decoder_read_pcm_frames(&decoder, scratch.data(), scratch.size(), &framesRead);
        counted += std::min<ma_uint64>(framesRead, scratch.size());
        if (result != MA_SUCCESS || framesRead < scratch.size()) break;
    }
    return counted;
}

// Decodes `file` to mono into `decoded` (emptied first), at most `maxFrames` frames: a sound whose
// declared length or whose count of frames passes that is refused before the frames past it are made.
// The list is made as long as the sound, not grown by doubling: a sound whose samples fit the bound
// must not be refused because a list twice as long, or the old list and its grown copy together, do
// not. It takes the declared length and one frame more (the short read that ends the sound); a sound
// that runs past that, or never said its length, has the rest of its frames counted once, after which
// the list is made anew at exactly the sound's length and the decoding starts again.
DecodeOutcome decodeMono(const std::filesystem::path& file, const ProjectFolder& project, uint64_t maxFrames,
                         std::vector<float>& decoded, uint32_t& sampleRate)
{
    // One output channel: the decoder mixes the file down to mono. Rate 0 keeps the file's own.
    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 1, 0);
    config.allocationCallbacks = {nullptr, budgetMalloc, budgetRealloc, budgetFree};
    OpenDecoder opened;
    if (initAudioDecoder(file, config, opened.decoder) != MA_SUCCESS) return DecodeOutcome::Undecodable;
    opened.open = true;
    ma_decoder& decoder = opened.decoder;
    sampleRate = decoder.outputSampleRate;

    const uint64_t declared = declaredFrameCount(decoder);
    const bool measured = declared != 0 && lengthMeasuresTheSound(declared, file, project);
    if (measured && declared > maxFrames) return DecodeOutcome::PastBudget;
    // A length that measures nothing reserves one chunk: short sounds need no count.
    const uint64_t wanted = std::min<uint64_t>(measured ? declared + 1 : kAudioDecodeChunkFrames, maxFrames);
    if (decoded.capacity() > 2 * wanted) decoded = std::vector<float>();
    decoded.reserve(static_cast<size_t>(wanted));
    bool counted = false;
    for (;;) {
        const size_t offset = decoded.size();
        const uint64_t room = maxFrames - offset;
        if (room == 0) {
            // The list holds all the budget allows: one frame more and the sound is past it.
            float extra = 0.0f;
            ma_uint64 framesRead = 0;
            ma_decoder_read_pcm_frames(&decoder, &extra, 1, &framesRead);
            return framesRead == 0 ? DecodeOutcome::Decoded : DecodeOutcome::PastBudget;
        }
        if (offset == decoded.capacity() && !counted) {
            counted = true;
            const uint64_t left = countFramesLeft(decoder, room);
            if (left > room) return DecodeOutcome::PastBudget;
            // Decoding starts again from the first frame: a decoder that does not know the stream's
            // length cannot seek to a frame inside it (FLAC's stops at its length, 0).
            if (ma_decoder_seek_to_pcm_frame(&decoder, 0) != MA_SUCCESS) return DecodeOutcome::Undecodable;
            decoded = std::vector<float>();
            decoded.reserve(static_cast<size_t>(std::min(offset + left + 1, maxFrames)));
            continue;
        }
        if (offset == decoded.capacity()) {
            // A stream that decodes more frames than it counted grows geometrically, never past the bound.
            const uint64_t grown =
                std::max<uint64_t>(offset + kAudioDecodeChunkFrames, 2 * static_cast<uint64_t>(offset));
            decoded.reserve(static_cast<size_t>(std::min(grown, maxFrames)));
        }
        const uint64_t asked = std::min({kAudioDecodeChunkFrames, room, uint64_t{decoded.capacity() - offset}});
        // Decode straight into the tail of the list; within the reserved capacity this allocates nothing.
        decoded.resize(offset + static_cast<size_t>(asked));
        ma_uint64 framesRead = 0;
        const ma_result result = ma_decoder_read_pcm_frames(&decoder, decoded.data() + offset, asked, &framesRead);
        decoded.resize(offset + static_cast<size_t>(std::min<ma_uint64>(framesRead, asked)));
        if (result != MA_SUCCESS || framesRead < asked) return DecodeOutcome::Decoded;
    }
}

// NaN times count as 0 so that the float-to-index conversions below stay defined (infinities are
// clamped like any other time).
double nanAsZero(double value)
{
    return std::isnan(value) ? 0.0 : value;
}

} // namespace

bool AudioVisualization::analyse(const std::filesystem::path& file, const ProjectFolder& project)
{
    // Keep the sample list's memory across analyses: re-analysing a soundtrack of similar length
    // then decodes into pages that are already mapped instead of faulting in some 100 MB afresh.
    std::vector<float> decoded = std::move(samples);
    decoded.clear();
    reset();
    try {
        failure = audioFileRefusal(file, project);
    } catch (const std::bad_alloc&) {
        failure.clear();
        return false;
    }
    if (!failure.empty()) return false;

    // The decoded samples are counted before they are made, and everything else the decoding takes
    // counts against the load budget; a sound past it is refused by the budget's name, like a sound
    // that does not decode, and plays on without its summaries.
    DecodeOutcome outcome = DecodeOutcome::Undecodable;
    uint64_t bindingBudget = 0;
    std::optional<uint64_t> refusedAt = loadBudgetRefusedAt(kLoadMemoryBudget, [&](const LoadBudgetScope& budget) {
        bindingBudget = budget.budgetBytes();
        try {
            outcome = decodeMono(file, project, bindingBudget / sizeof(float), decoded, sampleRate);
            if (outcome == DecodeOutcome::Decoded && !decoded.empty()) {
                samples = std::move(decoded);
                buildWaveform();
                buildSpectrogram();
            }
        } catch (const std::bad_alloc&) {
            // The budget's refusal, or a heap out of room: either way the sound has no summaries.
            outcome = DecodeOutcome::Undecodable;
        }
    });
    if (!refusedAt && outcome == DecodeOutcome::PastBudget) refusedAt = bindingBudget;
    if (refusedAt) {
        reset();
        try {
            failure = loadBudgetRefusal(*refusedAt, pathToUtf8(file));
        } catch (const std::bad_alloc&) {
            failure.clear();
        }
        return false;
    }
    if (outcome != DecodeOutcome::Decoded || sampleRate == 0 || samples.empty()) {
        reset();
        return false;
    }
    return true;
}

void AudioVisualization::reset()
{
    sampleRate = 0;
    spectrogramColumns = 0;
    // Release the memory too: a removed soundtrack should not keep its samples allocated.
    samples = std::vector<float>();
    waveformMin = std::vector<float>();
    waveformMax = std::vector<float>();
    spectrogram = std::vector<float>();
}

void AudioVisualization::buildWaveform()
{
    const uint64_t n = samples.size();
    const uint64_t columns = std::min(n, kAudioWaveformMaxColumns);
    waveformMin.resize(columns);
    waveformMax.resize(columns);
    for (uint64_t i = 0; i < columns; ++i) {
        const uint64_t start = i * n / columns;
        const uint64_t end = std::max(start + 1, (i + 1) * n / columns);
        // Plain compare-and-select keeps the loop vectorisable.
        float lowest = samples[start];
        float highest = samples[start];
        for (uint64_t k = start + 1; k < end; ++k) {
            const float sample = samples[k];
            lowest = sample < lowest ? sample : lowest;
            highest = sample > highest ? sample : highest;
        }
        waveformMin[i] = lowest;
        waveformMax[i] = highest;
    }
}

void AudioVisualization::buildSpectrogram()
{
    const FftTables& tables = fftTables();
    const uint64_t n = samples.size();
    const uint64_t columns =
        std::clamp<uint64_t>(n / kAudioSamplesPerSpectrogramColumn, 1, kAudioSpectrogramMaxColumns);
    spectrogramColumns = columns;
    spectrogram.resize(columns * kAudioSpectrogramBands);

    constexpr int64_t halfFrame = static_cast<int64_t>(kAudioFftSize / 2);
    const int64_t sampleCount = static_cast<int64_t>(n);
    float smallest = std::numeric_limits<float>::max();
    float largest = std::numeric_limits<float>::lowest();
    std::array<float, kAudioFftSize> re{};
    std::array<float, kAudioFftSize> im{};

    for (uint64_t column = 0; column < columns; ++column) {
        const uint64_t centre = columns >= 2 ? (n - 1) * column / (columns - 1) : 0;
        // The frame runs from centre - 128 to centre + 127; positions outside the sound are silent.
        const int64_t first = static_cast<int64_t>(centre) - halfFrame;
        for (size_t k = 0; k < kAudioFftSize; ++k) {
            const int64_t position = first + static_cast<int64_t>(k);
            const bool inside = position >= 0 && position < sampleCount;
            re[k] = inside ? samples[static_cast<size_t>(position)] * tables.window[k] : 0.0f;
            im[k] = 0.0f;
        }
        fftInPlace(re, im, tables);

        float* bands = spectrogram.data() + column * kAudioSpectrogramBands;
        for (size_t bin = 0; bin < kAudioSpectrogramBands; ++bin) {
            const float magnitude = std::sqrt(re[bin] * re[bin] + im[bin] * im[bin]);
            const float level = std::log1p(magnitude * kAudioSpectrumLevelScale);
            bands[bin] = level;
            smallest = std::min(smallest, level);
            largest = std::max(largest, level);
        }
    }

    const float range = largest - smallest;
    if (range <= kAudioSpectrumNormalisationFloor) {
        std::fill(spectrogram.begin(), spectrogram.end(), 0.0f);
        return;
    }
    for (float& value : spectrogram)
        value = std::clamp((value - smallest) / range, 0.0f, 1.0f);
}

double AudioVisualization::durationSeconds() const
{
    if (samples.empty() || sampleRate == 0) return 0.0;
    return static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
}

float AudioVisualization::spectrumValueAt(double seconds, uint64_t band) const
{
    if (samples.empty() || sampleRate == 0 || spectrogramColumns == 0 || band >= kAudioSpectrogramBands) return 0.0f;
    const double position = std::clamp(nanAsZero(seconds) / durationSeconds(), 0.0, 1.0);
    const uint64_t lastColumn = spectrogramColumns - 1;
    // Round to the nearest column.
    const uint64_t nearest = static_cast<uint64_t>(static_cast<double>(lastColumn) * position + 0.5);
    const uint64_t column = std::min(nearest, lastColumn);
    return spectrogram[column * kAudioSpectrogramBands + band];
}

void AudioVisualization::waveformRange(double t0, double t1, float& minimum, float& maximum) const
{
    minimum = 0.0f;
    maximum = 0.0f;
    if (samples.empty() || sampleRate == 0 || waveformMin.empty()) return;
    t0 = nanAsZero(t0);
    t1 = nanAsZero(t1);
    if (t1 < t0) std::swap(t0, t1);

    const double duration = durationSeconds();
    const uint64_t columns = waveformMin.size();
    const auto columnAt = [&](double seconds) {
        const double fraction = std::clamp(seconds, 0.0, duration) / duration;
        return std::min(static_cast<uint64_t>(fraction * static_cast<double>(columns)), columns - 1);
    };
    const uint64_t firstColumn = columnAt(t0);
    const uint64_t lastColumn = columnAt(t1);

    minimum = std::numeric_limits<float>::max();
    maximum = std::numeric_limits<float>::lowest();
    for (uint64_t column = firstColumn; column <= lastColumn; ++column) {
        minimum = std::min(minimum, waveformMin[column]);
        maximum = std::max(maximum, waveformMax[column]);
    }
}

} // namespace kavro_engine
