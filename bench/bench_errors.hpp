#pragma once

// A case whose set-up or loop throws (a buffer the device refuses to allocate, a window the display
// cannot give) ends as that case's error, with the exception's message, and the program goes on with
// the next case instead of ending.

#include <benchmark/benchmark.h>

#include <exception>

template <typename Body> void reportCaseErrors(benchmark::State& state, Body&& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}
