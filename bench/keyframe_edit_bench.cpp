// Deleting all selected keys of one track and pasting a clipboard into an empty track, at 1,000 and
// 10,000 keys: the cores that deleteSelectedKeyframes and pasteKeyframes run. Target: the cost per
// key at 10,000 at most 3x that at 1,000 (both stay linear in the key count).

#include "editor/core/keyframe_edits.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace kavro_engine;

std::vector<Keyframe> evenKeys(int64_t count)
{
    std::vector<Keyframe> keys;
    for (int64_t i = 0; i < count; ++i) keys.push_back(makeEditorKeyframe(i * 100, {static_cast<float>(i), 0, 0, 0}));
    return keys;
}

void BM_DeleteSelectedKeyframes(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::vector<TimelineTrack> source(1);
    source[0].id = "track";
    source[0].keyframes = evenKeys(count);
    std::vector<SelectedKeyframe> selected;
    for (const Keyframe& key : source[0].keyframes) selected.push_back({"track", key.timeTick});
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TimelineTrack> tracks = source;
        state.ResumeTiming();
        removeSelectedKeyframes(tracks, selected);
        benchmark::DoNotOptimize(tracks);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_PasteKeyframes(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const std::vector<Keyframe> clipboard = evenKeys(count);
    for (auto _ : state) {
        std::vector<Keyframe> track;
        for (const Keyframe& entry : clipboard) writeWholeKeyframe(track, 3000 + entry.timeTick, entry);
        benchmark::DoNotOptimize(track);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_DeleteSelectedKeyframes)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PasteKeyframes)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();
