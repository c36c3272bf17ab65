#include "tests/native/native_raster/raster_fixture.h"
