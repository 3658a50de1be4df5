// The application run of a build without window, renderer and editor: there is none.

#include "app/application_run.hpp"

#include "app/app_constants.hpp"

#include <stdexcept>
#include <string>

namespace kavro_engine {

int runApplication(const Project&, ProjectRun&)
{
    throw std::runtime_error(std::string(kInteractiveAppUnavailableError));
}

bool applicationDisplayOpens()
{
    return true;
}

} // namespace kavro_engine
