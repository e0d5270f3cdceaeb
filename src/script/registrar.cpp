/*
 * Each registration method forwards to the engine's matching Register call and passes the returned
 * code to note, along with a text built from its own arguments. note records a negative code as a
 * failure whether or not declarations are kept. On success, with keeping on, it stores the
 * engine's own rendering for functions, methods and behaviours, and the built text for types,
 * typedefs, string factories and properties.
 */
#include "script/registrar.h"

namespace script {

Registrar::Registrar(asIScriptEngine* engine, bool keepDeclarations)
    : engine_(engine), keep_(keepDeclarations) {}

void Registrar::note(int result, bool isFunction, const std::string& what) {
    // Failures are recorded even when declarations are not kept, so a refused registration always
    // shows in failures().
    if (result < 0) {
        failures_.push_back(what + " (error " + std::to_string(result) + ")");
        return;
    }
    if (!keep_) return;
    if (isFunction) {
        // Here the result is a function id. The declaration is rendered with its object name,
        // namespace and parameter names, and falls back to the submitted text if the id finds no
        // function.
        asIScriptFunction* f = engine_->GetFunctionById(result);
        declarations_.push_back(f ? f->GetDeclaration(true, true, true) : what);
    } else {
        declarations_.push_back(what);
    }
}

void Registrar::valueType(const char* name, int size, asDWORD flags) {
    note(engine_->RegisterObjectType(name, size, asOBJ_VALUE | flags), false, std::string("type ") + name);
}

void Registrar::typeDef(const char* name, const char* aliasOf) {
    note(engine_->RegisterTypedef(name, aliasOf), false, std::string("typedef ") + aliasOf + " " + name);
}

void Registrar::stringFactory(const char* type, asIStringFactory* factory) {
    note(engine_->RegisterStringFactory(type, factory), false, std::string("string literals: ") + type);
}

void Registrar::behaviour(const char* type, asEBehaviours behaviour, const char* decl,
                          const asSFuncPtr& function, asDWORD callConv) {
    int r = engine_->RegisterObjectBehaviour(type, behaviour, decl, function, callConv);
    note(r, true, std::string(type) + " behaviour " + decl);
}

void Registrar::method(const char* type, const char* decl, const asSFuncPtr& function, asDWORD callConv) {
    note(engine_->RegisterObjectMethod(type, decl, function, callConv), true,
         std::string(type) + "::" + decl);
}

void Registrar::property(const char* type, const char* decl, int byteOffset) {
    int r = engine_->RegisterObjectProperty(type, decl, byteOffset);
    // Render as "float vector3::x", the way the engine renders members.
    std::string text = decl;
    // The last space separates the type from the name, so "const float x" becomes "const float
    // T::x". A declaration with no space is kept unchanged.
    size_t space = text.rfind(' ');
    if (space != std::string::npos) text.insert(space + 1, std::string(type) + "::");
    note(r, false, text);
}

void Registrar::function(const char* decl, const asSFuncPtr& function, asDWORD callConv) {
    note(engine_->RegisterGlobalFunction(decl, function, callConv), true, decl);
}

}  // namespace script
