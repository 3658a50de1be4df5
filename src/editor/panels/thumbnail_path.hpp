#pragma once

// Where an asset's preview thumbnails lie in the project's cache: the preview service's thumbnailPath.

#include "editor/authoring/asset_preview_service.hpp"
