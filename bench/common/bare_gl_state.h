#pragma once
// The bare-OpenGL floors share their context with a device that runs in the batches between theirs. The
// device leaves its own bindings and switches behind (samplers, stencil, clip planes, polygon offset,
// ...), which would change the floor's work; before each of its batches a floor puts the context back to
// OpenGL's defaults and then sets what it needs, as on a fresh context. The device in turn is told to
// forget its shadow of the context (Device::invalidateGlState) before each of its batches.

#include <epoxy/gl.h>

namespace bench {

inline void restoreGlDefaults() {
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    for (GLint unit = 0; unit < units; ++unit) glBindSampler(GLuint(unit), 0);
    for (GLenum capability :
         {GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL,
          GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_PROGRAM_POINT_SIZE})
        glDisable(capability);
    GLint clipDistances = 0;
    glGetIntegerv(GL_MAX_CLIP_DISTANCES, &clipDistances);
    for (GLint plane = 0; plane < clipDistances; ++plane) glDisable(GLenum(GL_CLIP_DISTANCE0 + plane));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDepthRange(0.0, 1.0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(~0u);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace bench
