#pragma once

// What a table's display and sounds will show and play, for the author to look at and listen
// to before the package ships: each animation as a PNG sheet of its frames (and each font as
// one of its glyphs), each sound as a 16-bit WAV file with a picture of its loudness and
// spectrum over time, and one line of figures each (length,
// peak, clipped samples, the jump where a loop wraps).

#include <ostream>
#include <string>

namespace tablebuilder {

// Writes the files into `outFolder` (made when missing) and the lines to `report`; throws
// BuildError as the build does.
void writePreview(const std::string& sourceFolder, const std::string& outFolder, std::ostream& report);

} // namespace tablebuilder
