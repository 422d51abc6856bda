// Reading companion data documents through the strict record reader.
#include "models/gldata.h"

namespace gl::models {

Result<GlDataFile> read_gldata(std::string_view text) { return json::from_text<GlDataFile>(text); }

}  // namespace gl::models
