// The sample issue's soundtrack, a four-channel tracker module (ProTracker
// "M.K." layout) composed and sampled here from nothing but arithmetic: a looped
// lead wave, a looped bass wave and a short noise burst over four chords,
// about 31 seconds, then the piece ends (the reader loops it).
#pragma once

#include <string>

std::string sample_soundtrack_module();
