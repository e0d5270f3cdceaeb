/*
 * Exposes the blur to scripts as the handle type postProcess. A free function builds one through
 * createBlur, and a method taking two textures and an intensity forwards to executePostProcess,
 * with the postProcess object itself arriving as the last argument.
 */
#include "render/post/post_process_api.h"

#include "render/post/post_process.h"
#include "script/resource_handle.h"

namespace render {
namespace {

using script::ResourceHandle;

// Without a device createBlur returns an empty handle, so the script gets an unassigned value
// rather than one holding an empty blur.
ResourceHandle createBlurValue(int width, int height, double strength) {
    ResourceHandle value;
    const PostProcessHandle blur = createBlur(width, height, strength);
    if (!blur.empty()) value.assign(blur);
    return value;
}

void executePostProcessValue(ResourceHandle& first, ResourceHandle& second, float k, ResourceHandle* self) {
    executePostProcess(self->copyAs<PostProcessHandle>(), first.copyAs<TextureHandle>(),
                       second.copyAs<TextureHandle>(), k);
}

}  // namespace

void registerPostProcessApi(script::Registrar& r) {
    script::registerHandleType(r, "postProcess");
    r.function("postProcess createBlur(int,int,double)", asFUNCTION(createBlurValue));
    // asCALL_CDECL_OBJLAST passes the script object as the final parameter, which is why
    // executePostProcessValue takes self after k.
    r.method("postProcess", "void executePostProcess(texture &inout,texture &inout,float)",
             asFUNCTION(executePostProcessValue), asCALL_CDECL_OBJLAST);
}

}  // namespace render
