#pragma once
// The render target the bare-OpenGL floors draw into: a framebuffer with a colour and a depth
// renderbuffer, as the device makes for its back buffer. Made bound, with the viewport covering it;
// `bind()` does so again after other code has drawn elsewhere on the context.

#include <epoxy/gl.h>

namespace bench {

class BareFramebuffer {
public:
    BareFramebuffer(int width, int height, GLenum depthFormat, GLenum depthAttachment)
        : width_(width), height_(height) {
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(2, renderbuffers_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER, renderbuffers_[1]);
        glViewport(0, 0, width, height);
    }
    void bind() const {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, width_, height_);
    }
    ~BareFramebuffer() {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(2, renderbuffers_);
    }
    BareFramebuffer(const BareFramebuffer&) = delete;
    BareFramebuffer& operator=(const BareFramebuffer&) = delete;

private:
    int width_, height_;
    GLuint framebuffer_ = 0;
    GLuint renderbuffers_[2] = {};
};

}  // namespace bench
