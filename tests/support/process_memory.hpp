#pragma once

// The test program's own memory use, for tests that check a reader never holds a huge input.

namespace kavro_engine::test {

// The most memory the process has held resident so far, in kilobytes.
long peakResidentKilobytes();

} // namespace kavro_engine::test
