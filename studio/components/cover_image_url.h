#pragma once

// The cover addresses live with the picture loader, which allows their host.
#include "studio/components/avatar/cover_image_url.h"
