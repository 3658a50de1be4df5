#pragma once

// The decoded soundtrack with its waveform and spectrogram summaries for the timeline's audio view.

#include "document/project_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kavro_engine {

struct AudioVisualization {
    uint32_t sampleRate = 0;
    // The whole file mixed down to mono, 32-bit float, at the file's own rate.
    std::vector<float> samples;
    // Per waveform column, the smallest and largest sample of the column.
    std::vector<float> waveformMin;
    std::vector<float> waveformMax;
    // kAudioSpectrogramBands values per column, column after column, each 0..1.
    std::vector<float> spectrogram;
    uint64_t spectrogramColumns = 0;
    // Why the last analysis refused the file, before decoding it or past the load budget (empty
    // otherwise).
    std::string failure;

    // Decodes the file, a sound of `project` (audioFileRefusal), and builds both summaries; false,
    // leaving the state empty, when the file is refused, cannot be decoded or yields no samples.
    bool analyse(const std::filesystem::path& file, const ProjectFolder& project);
    void reset();
    // Both builders read `samples` (at least one) and `sampleRate`.
    void buildWaveform();
    void buildSpectrogram();

    double durationSeconds() const;
    // Value of the spectrogram column nearest to the time; 0 without data or for a band past the last.
    float spectrumValueAt(double seconds, uint64_t band) const;
    // Lowest minimum and highest maximum of the waveform columns between the two times (in either
    // order, clamped to the sound); 0 and 0 without data.
    void waveformRange(double t0, double t1, float& minimum, float& maximum) const;
};

} // namespace kavro_engine
