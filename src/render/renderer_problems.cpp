// Problems the renderer works around, each kept once per cause.

#include "render/renderer_problems.hpp"

#include <utility>

namespace kavro_engine {

bool noteRendererProblem(RendererProblems& problems, std::string text)
{
    if (!problems.reported.insert(text).second) return false;
    problems.fresh.push_back(std::move(text));
    return true;
}

std::vector<std::string> takeRendererProblems(RendererProblems& problems)
{
    return std::exchange(problems.fresh, {});
}

} // namespace kavro_engine
