// Reading and writing keyframed tracks, the bulk of a long project's file: one track of many keys.

#include "document/json_document.hpp"
#include "document/track_records.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace {

using kavro_engine::Keyframe;
using kavro_engine::TimelineTrack;

// Times turning one keyframed track into JSON document text and back. makeTrack gives both
// benchmarks the same keys for the same count, and each builds its input before the timed loop so
// that this work is not measured. The key count comes from the registered argument, and results
// are reported as keys per second.
TimelineTrack makeTrack(int64_t keyCount)
{
    TimelineTrack track;
    track.id = "track-bench";
    track.objectId = "object-bench";
    track.property = kavro_engine::AnimatedProperty::Position;
    for (int64_t i = 0; i < keyCount; ++i) {
        Keyframe key;
        key.timeTick = i * 100;
        const auto f = static_cast<float>(i);
        key.value = {f * 0.01f, f * 0.02f, f * 0.03f, 0.0f};
        key.outInterpolation = kavro_engine::KeyframeInterpolation::Cubic;
        key.outTangent = {0.5f, -0.5f, 0.25f, 0.0f};
        track.keyframes.push_back(key);
    }
    return track;
}

void BM_WriteTrackDocument(benchmark::State& state)
{
    const TimelineTrack track = makeTrack(state.range(0));
    for (auto _ : state) {
        std::string text = kavro_engine::writeJsonDocument(nlohmann::json(track));
        benchmark::DoNotOptimize(text);
    }
    // An item is one key, not one document: 50 iterations at 1000 keys count as 50000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadTrackDocument(benchmark::State& state)
{
    const std::string text = kavro_engine::writeJsonDocument(nlohmann::json(makeTrack(state.range(0))));
    for (auto _ : state) {
        TimelineTrack track;
        // Parsing sits inside the loop, so the time covers both the text parse and the conversion
        // into a fresh track.
        from_json(nlohmann::json::parse(text), track);
        benchmark::DoNotOptimize(track);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_WriteTrackDocument)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ReadTrackDocument)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();
