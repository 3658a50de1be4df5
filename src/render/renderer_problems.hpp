#pragma once

// Problems the renderer works around (a layer left out of a frame, a thumbnail not drawn) without
// stopping: each is noted with its cause, and the editor logs every cause once, however many
// frames meet it again.

#include <string>
#include <unordered_set>
#include <vector>

namespace kavro_engine {

struct RendererProblems {
    std::unordered_set<std::string> reported; // every text noted so far
    std::vector<std::string> fresh;           // noted since the last take, oldest first
};

// Notes the text unless the same text was noted before; true when it is new.
bool noteRendererProblem(RendererProblems& problems, std::string text);
// The texts noted for the first time since the previous call; empties the list.
std::vector<std::string> takeRendererProblems(RendererProblems& problems);

} // namespace kavro_engine
