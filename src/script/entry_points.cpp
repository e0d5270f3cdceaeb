// Calls into scriplets: the timeline's entry points and the named scene functions other scripts and
// resource functions call.
#include <cstdio>

#include "data/printable_text.h"
#include "script/api_table.h"
#include "script/script_host.h"
#include "script/watchdog.h"

namespace script {

namespace {

// The directory part of a scene name ("fx\\tunnel" -> "fx\\"), against which the data store resolves
// the relative file names its script asks for.
std::string scriptDirOf(const std::string& sceneName) {
    size_t slash = sceneName.rfind('\\');
    return slash == std::string::npos ? std::string() : sceneName.substr(0, slash + 1);
}

// Scenes from an include are named "<include>.demo_<scene>"; while one runs, its scripts name sibling
// scenes without that prefix.
constexpr std::string_view kIncludeMarker = ".demo_";

bool takesTime(EntryKind kind) {
    return kind == EntryKind::PreRender || kind == EntryKind::Render || kind == EntryKind::PostRender;
}

}  // namespace

void ScriptHost::execute(ScriptModule& m, asIScriptContext* context, Watchdog& watchdog,
                         asIScriptFunction* function) {
    watchdog.arm();
    int result = context->Execute();
    if (watchdog.fired()) {
        reportTimeout(m.name, function->GetDeclaration(), scriptTimeoutSeconds);
    } else if (result == asEXECUTION_EXCEPTION) {
        // A script error ends only this call; say it once per place so a failing render does not flood
        // the output every frame.
        int column = 0;
        int row = context->GetExceptionLineNumber(&column);
        int line =
            row > 0 && row <= static_cast<int>(m.sourceLineOfRow.size()) ? m.sourceLineOfRow[row - 1] : row;
        asIScriptFunction* where = context->GetExceptionFunction();
        std::string place = where ? where->GetDeclaration() : function->GetDeclaration();
        std::string text = context->GetExceptionString() ? context->GetExceptionString() : "";
        // The engine's words for a full script stack; for scripts it means recursion without end.
        if (text == "Stack overflow")
            text = "deep recursion: script functions called each other more than " +
                   std::to_string(kMaxScriptCallDepth) + " deep (or filled the " +
                   std::to_string(kMaxScriptStackBytes >> 20) + " MB script stack)";
        // A memory refusal names what scripts hold at the moment; it is still the same problem.
        const std::string kind =
            text.rfind("script memory:", 0) == 0 ? text.substr(0, text.find(" of ")) : text;
        reportOnce(m, place + "|" + std::to_string(line) + "|" + kind,
                   "SCRIPT: [" + m.name + "] exception in " + place + ", line " + std::to_string(line) +
                       ": " + text);
    }
    // What the stopped call's variables hold (a string grown to the memory limit) goes now, not when the
    // context runs next.
    if (result != asEXECUTION_FINISHED) context->Unprepare();
}

void ScriptHost::reportOnce(ScriptModule& m, const std::string& key, const std::string& message) {
    if (!m.reported.insert(key).second) return;
    std::printf("%s\n", data::printableName(message).c_str());
    std::fflush(stdout);
}

void ScriptHost::callEntry(const std::string& sceneName, EntryKind kind) {
    ScriptModule* m = findModule(sceneName);
    if (!m) return;  // placeholders, sequence scenes and scenes whose scriplet failed have no module
    size_t slash = sceneName.rfind('\\');
    if (slash != std::string::npos) scriptDir.assign(sceneName, 0, slash + 1);
    if (m->externsDirty) transferExterns(*m, Direction::In);

    asIScriptFunction* function = m->entryPoints[static_cast<int>(kind)];
    if (!function) {
        if (kind == EntryKind::InitGlobals) transferExterns(*m, Direction::Out);
        scriptDir.clear();
        return;
    }
    if (m->context->Prepare(function) < 0) {
        // The scene's context is busy: this scene's own code is running further up the stack.
        scriptDir.clear();
        return;
    }
    if (takesTime(kind)) m->context->SetArgFloat(0, time);
    activeContext = m->context;
    size_t include = sceneName.rfind(kIncludeMarker);
    if (include != std::string::npos) {
        includeScope.assign(sceneName, 0, include + kIncludeMarker.size());
    } else {
        includeScope.clear();
    }

    execute(*m, m->context, *m->watchdog, function);

    activeContext = nullptr;
    traceScope.clear();
    traceLine = -1;
    includeScope.clear();
    assertFailed = false;
    if (kind == EntryKind::InitGlobals || kind == EntryKind::Render) transferExterns(*m, Direction::Out);
    scriptDir.clear();
}

// What a named call passes: how many arguments the function must take and how to set them.
struct ScriptHost::NamedCall {
    const char* what;  // for messages
    asUINT parameters;
    float f = 0.0f;
    int i0 = 0, i1 = 0;
    void* object = nullptr;
    const char* objectType = nullptr;
};

void ScriptHost::runNamed(ScriptModule& m, const std::string& functionName, const NamedCall& call) {
    // Absent or ambiguous (overloaded) names give no function: nothing to call.
    asIScriptFunction* function = m.module->GetFunctionByName(functionName.c_str());
    if (!function) return;
    if (function->GetParamCount() > call.parameters) {
        // Parameters nobody sets would reach the function as nulls and zeros.
        reportOnce(m, "parameters|" + functionName,
                   "SCRIPT: [" + m.name + "] " + call.what + ": " + function->GetDeclaration() +
                       " takes more than " + std::to_string(call.parameters) + " argument(s); not called");
        return;
    }
    if (call.object) {
        // The object goes in by address: a function declared with another type there would read foreign
        // memory as its own, so such a call is refused.
        int typeId = 0;
        asDWORD flags = 0;
        bool fits =
            function->GetParamCount() == call.parameters && function->GetParam(2, &typeId, &flags) >= 0;
        asITypeInfo* type = fits ? m.engine->GetTypeInfoById(typeId) : nullptr;
        if (!type || std::string(type->GetName()) != call.objectType) {
            reportOnce(m, "signature|" + functionName,
                       "SCRIPT: [" + m.name + "] " + call.what + ": " + functionName +
                           " does not take (int,int," + call.objectType + "); not called");
            return;
        }
    }
    if (namedCallDepth_ >= kMaxNamedCallDepth) {
        reportOnce(m, "depth|" + functionName,
                   "SCRIPT: [" + m.name + "] " + functionName + ": scene functions nested deeper than " +
                       std::to_string(kMaxNamedCallDepth) + " calls; not called");
        return;
    }
    asIScriptContext* context = m.engine->RequestContext();
    if (!context) return;
    if (context->Prepare(function) >= 0) {
        if (call.parameters == 1 || call.parameters == 2) context->SetArgFloat(0, call.f);
        if (call.parameters == 2) context->SetArgDWord(1, static_cast<asDWORD>(call.i1));
        if (call.parameters == 3) {
            context->SetArgDWord(0, static_cast<asDWORD>(call.i0));
            context->SetArgDWord(1, static_cast<asDWORD>(call.i1));
            int typeId = 0;
            asDWORD flags = 0;
            function->GetParam(2, &typeId, &flags);
            if (flags & asTM_INOUTREF) {
                context->SetArgAddress(2, call.object);
            } else {
                context->SetArgObject(2, call.object);
            }
        }
        // The callee resolves its own files against its own directory; the caller's comes back after.
        std::string savedDir = scriptDir;
        std::string savedScope = traceScope;
        int savedLine = traceLine;
        scriptDir = scriptDirOf(m.name);
        Watchdog watchdog(context, scriptTimeoutSeconds);
        ++namedCallDepth_;
        execute(m, context, watchdog, function);
        --namedCallDepth_;
        scriptDir = savedDir;
        traceScope = savedScope;
        traceLine = savedLine;
    }
    m.engine->ReturnContext(context);
}

void ScriptHost::execScriptNoArg(const std::string& sceneName, const std::string& functionName) {
    std::string name = sceneName;
    if (!includeScope.empty() && name.compare(0, includeScope.size(), includeScope) != 0)
        name = includeScope + name;
    ScriptModule* m = findModule(name);
    if (!m) {
        std::printf("execScriptNoArg not found: %s\n", data::printableName(sceneName).c_str());
        return;
    }
    runNamed(*m, functionName, {"execScriptNoArg", 0});
}

void ScriptHost::execScript1Float(const std::string& sceneName, const std::string& functionName, float a) {
    if (ScriptModule* m = findModule(sceneName)) runNamed(*m, functionName, {"execScript1Float", 1, a});
}

void ScriptHost::execScript1Float1Int(const std::string& sceneName, const std::string& functionName, float a,
                                      int b) {
    if (ScriptModule* m = findModule(sceneName))
        runNamed(*m, functionName, {"execScript1Float1Int", 2, a, 0, b});
}

void ScriptHost::execScript2Int1Object(const std::string& sceneName, const std::string& functionName, int a,
                                       int b, void* object, const char* objectType) {
    ScriptModule* m = findModule(sceneName);
    if (!m || !object) return;
    runNamed(*m, functionName, {"execScript2Int1Object", 3, 0.0f, a, b, object, objectType});
}

void ScriptHost::publishExterns(const std::vector<std::string>& activeScenes) {
    std::map<std::string, const ExternVariable*> published;
    std::map<std::string, std::vector<ExternVariable*>> importers;
    for (const std::string& scene : activeScenes) {
        ScriptModule* m = findModule(scene);
        if (!m) continue;
        for (ExternVariable& v : m->externs) {
            if (v.isGlobal) published[v.name] = &v;
            if (v.isImport) {
                importers[v.name].push_back(&v);
                m->externsDirty = true;
                ++m->externRevision;
            }
        }
    }
    for (const auto& [name, source] : published) {
        auto it = importers.find(name);
        if (it == importers.end()) continue;
        for (ExternVariable* target : it->second) {
            target->value = source->value;
            target->valueSet = true;
        }
    }
}

}  // namespace script
