#pragma once

// Where an asset's preview thumbnails lie in the project's cache: the preview service's thumbnailPath.

#include "editor/previews/asset_preview_service.hpp"
