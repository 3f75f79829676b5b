#pragma once

// The cover addresses moved down to the shared components, where the book views use them.
#include "studio/components/cover_image_url.h"
