// The first release's include path, kept so that fixtures written against it still build.
#pragma once

#include "dravix/fixtures/PrimitiveFixture.h"
