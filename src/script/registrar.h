#pragma once
// Every script declaration goes through a Registrar. It registers on one engine and, when asked, keeps
// the engine's own rendering of each accepted declaration in registration order: that list is the
// scriplet API reference (`demoplayer --dump-api`), so the reference can never drift from what scripts
// actually get. A declaration the engine refuses is a programming error; it is kept in `failures()` so
// tests catch it instead of a scriplet failing to compile months later.

#include <angelscript.h>

#include <string>
#include <vector>

namespace script {

class Registrar {
public:
    Registrar(asIScriptEngine* engine, bool keepDeclarations);

    asIScriptEngine* engine() const { return engine_; }

    // A value type of the given C++ size; `flags` adds the asOBJ_APP_* description of the C++ type.
    void valueType(const char* name, int size, asDWORD flags);
    void typeDef(const char* name, const char* aliasOf);
    void stringFactory(const char* type, asIStringFactory* factory);
    void behaviour(const char* type, asEBehaviours behaviour, const char* decl, const asSFuncPtr& function,
                   asDWORD callConv);
    void method(const char* type, const char* decl, const asSFuncPtr& function, asDWORD callConv);
    void property(const char* type, const char* decl, int byteOffset);
    void function(const char* decl, const asSFuncPtr& function, asDWORD callConv = asCALL_CDECL);

    const std::vector<std::string>& declarations() const { return declarations_; }
    const std::vector<std::string>& failures() const { return failures_; }

private:
    // Records the outcome of one registration call; `result` is a function id when `isFunction`.
    void note(int result, bool isFunction, const std::string& what);

    asIScriptEngine* engine_;
    bool keep_;
    std::vector<std::string> declarations_;
    std::vector<std::string> failures_;
};

}  // namespace script
