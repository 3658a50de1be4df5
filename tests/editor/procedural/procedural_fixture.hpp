/*
 * Lets tests drive procedural generation from request to collected result while deciding for
 * themselves when a job may finish. A test writes a definition or preset whose mode picks the
 * outcome, asks the runtime for work, and then polls until the results have reached the editor
 * state. The fixture and the generator callback share one gate: a job in hold mode blocks on it
 * until the test releases it or the job is cancelled. Teardown opens that gate before it shuts the
 * tracker down, so a held job cannot keep the worker busy.
 */
#pragma once

// A headless runtime with a scripted generator on the real job queue. The generator reads its
// behaviour from the definition's "mode" parameter: "succeed" (default), "fail", "throw", "empty"
// (a result without geometry) or "hold" (waits for the gate, or for its cancellation, then succeeds).
// Every mode first reports one progress step.

#include "editor/core/runtime_fixture.hpp"
#include "editor/procedural/procedural_generation_tracker.hpp"
#include "procedural/test_generators.hpp"
#include "support/log_lines.hpp"

#include "procedural/procedural_asset_serializer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace kavro_engine::test {

inline constexpr const char* kScriptedGenerator = "scripted";
// Above 1, so that a definition written with version 1 counts as older than the registered
// generator.
inline constexpr uint32_t kScriptedVersion = 2;

// Shared by the test thread and the worker, with mutex guarding both released and waiting. It
// opens one way: nothing sets released back to false, so a job that comes later passes straight
// through.
struct GeneratorGate {
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    int waiting = 0; // held jobs that have started

    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }

    // Returns false when the job was cancelled while it waited.
    bool hold(const ProceduralGenerationContext& context)
    {
        std::unique_lock lock(mutex);
        // Counted before the first check and not taken back afterwards, so waiting is the number
        // of holds begun, not the number blocked right now.
        ++waiting;
        wake.notify_all();
        while (!released) {
            if (context.isCancelled()) return false;
            // Cancelling a job does not signal this condition variable, so the wait is cut into 2
            // ms slices and isCancelled is asked after each one.
            wake.wait_for(lock, std::chrono::milliseconds(2));
        }
        // Asked once more because release and cancellation can come together; the cancellation
        // then wins.
        return !context.isCancelled();
    }

    // Blocks the test until that many holds have begun in total. After 30 seconds it returns all
    // the same, so a job that did not start shows up in the test's next checks and not as a hang.
    void waitUntilHolding(int count)
    {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(30), [&] { return waiting >= count; });
    }
};

inline std::shared_ptr<TestGenerator> scriptedGenerator(std::shared_ptr<GeneratorGate> gate)
{
    // Captures the gate pointer by value, so the gate lives at least as long as the generator that
    // may be blocked on it.
    auto body = [gate](const ProceduralAssetDefinition& definition, ProceduralGenerationContext& context) {
        context.reportProgress({0.5f, false, "Growing", "half way"});
        const std::string mode = definition.parameters.value("mode", "succeed");
        ProceduralGenerationResult result;
        if (mode == "fail") {
            result.error = "bad parameters";
            return result;
        }
        if (mode == "throw") throw std::runtime_error("generator exploded");
        if (mode == "empty") return result;
        // Only "hold" touches the gate. An unknown mode matches none of the branches and ends as a
        // success.
        if (mode == "hold" && !gate->hold(context)) {
            result.cancelled = true;
            return result;
        }
        result = oneTriangleResult();
        result.warnings = {mode};
        return result;
    };
    return std::make_shared<TestGenerator>(kScriptedGenerator, body, kScriptedVersion);
}

struct ProceduralFixture : RuntimeFixture {
    // Must stay declared before generator, whose initializer copies this pointer; members are
    // initialized in declaration order.
    std::shared_ptr<GeneratorGate> gate = std::make_shared<GeneratorGate>();
    std::shared_ptr<TestGenerator> generator = scriptedGenerator(gate);

    ProceduralFixture()
    {
        runtime->generatorRegistry.registerGenerator(generator);
        // Keeps preview pictures on the CPU path; a test of the GPU queue turns this on itself.
        runtime->ui.useVulkanAssetPreview = false;
    }

    ~ProceduralFixture()
    {
        gate->release();
        runtime->generationTracker->shutdown();
    }

    ProceduralAssetDefinition definition(const std::string& mode, uint32_t version = kScriptedVersion) const
    {
        ProceduralAssetDefinition result;
        result.generatorId = kScriptedGenerator;
        result.generatorVersion = version;
        // Not empty, so a test can see when a request has cleared it.
        result.cache.generationKey = "key-1";
        result.parameters = {{"mode", mode}};
        return result;
    }

    // A procedural asset whose definition file is written into the project.
    AssetRecord& addAsset(const std::string& id, const ProceduralAssetDefinition& written)
    {
        const std::filesystem::path source = std::filesystem::path("assets") / "procedural" / (id + ".kavro-proc.json");
        ProceduralAssetSerializer::save(written, folder.path() / source);
        // generatorId stays unset here; queueing the asset fills it in from the definition.
        AssetRecord asset;
        asset.id = id;
        asset.name = "Asset " + id;
        asset.type = AssetKind::Procedural;
        asset.source = source;
        project().assets.push_back(asset);
        // Refers to the stored element, so changes made by a request show in it. Fetch it again
        // after adding another asset, since growing the list may move its elements.
        return project().assets.back();
    }

    AssetRecord& addAsset(const std::string& id, const std::string& mode) { return addAsset(id, definition(mode)); }

    std::filesystem::path writePreset(const std::string& name, const std::string& mode,
                                      const std::string& generatorId = kScriptedGenerator,
                                      const std::string& displayName = "Preset")
    {
        ProceduralPresetDefinition preset;
        preset.id = generatorId + ":" + name;
        preset.generatorId = generatorId;
        preset.displayName = displayName;
        preset.seed = 7;
        preset.revision = 3;
        preset.parameters = {{"mode", mode}};
        // With the defaults, the name "oak" gives presets/scripted/oak.kavro-preset.json and the
        // id "scripted:oak".
        const std::filesystem::path file = folder.path() / "presets" / generatorId / (name + ".kavro-preset.json");
        ProceduralAssetSerializer::savePreset(preset, file);
        return file;
    }

    // Collects results until the condition holds (a safety limit only; no test relies on timing).
    void pollUntil(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            runtime->pollProceduralResults();
            if (done()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // FAIL leaves this function only; the calling test carries on with its own checks.
        FAIL() << "the condition did not hold in time";
    }

    bool idle() { return runtime->generationTracker->idle(); }

    // A held job has to be released or cancelled first, or this runs into the time limit.
    void pollUntilIdle()
    {
        pollUntil([this] { return idle(); });
    }

    // Compares whole lines, with the level prefix such as "[info] ", so part of a message does not
    // match.
    bool logged(const std::string& line) const
    {
        const std::vector<std::string> lines = shownLines(runtime->document.logLines);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::string stage(const std::string& assetId)
    {
        const auto state = runtime->proceduralGenerationState(assetId);
        return state ? state->stage : std::string("<none>");
    }
};

} // namespace kavro_engine::test
