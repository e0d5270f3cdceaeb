#include "render/post/post_process_api.h"

#include "render/post/post_process.h"
#include "script/resource_handle.h"

namespace render {
namespace {

using script::ResourceHandle;

template <class Handle>
Handle typed(const ResourceHandle& value) {
    const Handle* handle = value.as<Handle>();
    return handle ? *handle : Handle{};
}

ResourceHandle createBlurValue(int width, int height, double strength) {
    ResourceHandle value;
    const PostProcessHandle blur = createBlur(width, height, strength);
    if (!blur.empty()) value.assign(blur);
    return value;
}

void executePostProcessValue(ResourceHandle& first, ResourceHandle& second, float k, ResourceHandle* self) {
    executePostProcess(typed<PostProcessHandle>(*self), typed<TextureHandle>(first),
                       typed<TextureHandle>(second), k);
}

}  // namespace

void registerPostProcessApi(script::Registrar& r) {
    script::registerHandleType(r, "postProcess");
    r.function("postProcess createBlur(int,int,double)", asFUNCTION(createBlurValue));
    r.method("postProcess", "void executePostProcess(texture &inout,texture &inout,float)",
             asFUNCTION(executePostProcessValue), asCALL_CDECL_OBJLAST);
}

}  // namespace render
