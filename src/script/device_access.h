#pragma once
// The device values the script math types depend on.

namespace script {

// Width / height of the area projections are built for: the default aspect of matrix4.perspective().
float viewportAspect();

}  // namespace script
