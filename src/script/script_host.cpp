/*
 * Compiles each scriplet into a module with its own engine, context and watchdog, and keeps it
 * under its name in the host's module map. Compilation runs in order: preprocess, build on a
 * large-stack thread, then run global initialisers under the watchdog. The collecting message
 * callback is then replaced by one that prints. Extern variables declared or set before a module
 * exists wait in pendingExterns and are merged when it compiles. After that, changes go to the
 * module's externs with a revision count and a dirty mark.
 */
#include "script/script_host.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>

#include "data/printable_text.h"
#include "engine/engine.h"
#include "script/api_table.h"
#include "script/nesting_limit.h"
#include "script/parse_error_log.h"
#include "script/preprocessor.h"
#include "script/watchdog.h"

namespace script {

namespace {

// compile fills entryPoints in this order, so an index here is an index there. A function the
// scriplet does not define leaves its slot null.
constexpr const char* kEntryDecls[9] = {
    "void initGlobals()",     "void init()", "void begin()", "void preRender(float)", "void render(float)",
    "void postRender(float)", "void end()",  "void died()",  "void trigger(float)"};

// Engine messages after the build (misuse of the engine's API) name the scene they come from.
void printEngineMessage(const asSMessageInfo* message, void* moduleName) {
    // Every text passes through printableName before printing. A missing section prints as empty.
    std::printf("SCRIPT: [%s] %s (%d, %d) : %s\n",
                data::printableName(*static_cast<std::string*>(moduleName)).c_str(),
                data::printableName(message->section ? message->section : "").c_str(), message->row,
                message->col, data::printableName(message->message).c_str());
}

// The context is released before its engine shuts down. Either pointer may be null, as in a module
// whose compile stopped before the context was created.
void discard(asIScriptEngine* engine, asIScriptContext* context) {
    if (context) context->Release();
    if (engine) engine->ShutDownAndRelease();
}

// Global variable initialisers are script code too, so they run in our context under the watchdog
// rather than inside Build where nothing could stop them. When one stops, `why` says where and why.
bool initialiseGlobals(ScriptModule& m, double timeoutSeconds, const PreprocessResult& processed,
                       const std::string& fileName, std::string& why);

// The compiler recurses for every level of nesting. The scriplet's nesting is measured beforehand
// (nesting_limit.h); the build itself runs on a stack many times what that limit needs, so that no
// nesting the measure lets through can reach the end of the stack.
constexpr size_t kBuildStackBytes = size_t(256) << 20;

// Carries the module into the build thread and the result back out. The result stays asERROR if
// the thread never runs the build.
struct Build {
    asIScriptModule* module;
    int result = asERROR;
};

void* runBuild(void* argument) {
    auto* build = static_cast<Build*>(argument);
    build->result = build->module->Build();
    // Frees the engine's per-thread data for this thread before it exits.
    asThreadCleanup();
    return nullptr;
}

int buildOnLargeStack(asIScriptModule& module) {
    Build build{&module};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kBuildStackBytes);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, runBuild, &build) == 0;
    pthread_attr_destroy(&attributes);
    // Without a thread of its own (no memory for the stack), the build runs here, within the limit.
    if (!started) return module.Build();
    // The join must come before returning, because the thread writes into build, which lives in
    // this frame.
    pthread_join(thread, nullptr);
    return build.result;
}

}  // namespace

// The watchdog was created with this module's context, so it is destroyed before discard releases
// that context and the engine.
ScriptModule::~ScriptModule() {
    watchdog.reset();
    discard(engine, context);
}

ScriptHost::ScriptHost() {
    // The most recently constructed host becomes the one current() and runningScriptDir() see.
    engine.scriptHost = this;
}

ScriptHost::~ScriptHost() {
    modules.clear();
    // Modules are destroyed first. The global pointer is cleared only if no later host has taken
    // it.
    if (engine.scriptHost == this) engine.scriptHost = nullptr;
}

ScriptHost* ScriptHost::current() {
    return engine.scriptHost;
}

const std::string& runningScriptDir() {
    static const std::string none;
    // With no host, an empty directory is returned.
    return engine.scriptHost ? engine.scriptHost->scriptDir : none;
}

ScriptModule* ScriptHost::findModule(const std::string& moduleName) {
    auto it = modules.find(moduleName);
    return it == modules.end() ? nullptr : it->second.get();
}

bool ScriptHost::compile(const std::string& moduleName, const std::string& source, std::string& error,
                         const std::string& fileName) {
    // The new module enters the map only on success. On any false return it is destroyed, and a
    // module already compiled under this name stays in place.
    auto m = std::make_unique<ScriptModule>();
    m->name = moduleName;
    m->engine = createScriptEngine();

    PreprocessResult processed;
    // On failure, preprocess has already appended its reason to error. The engine created above is
    // freed with m.
    if (!preprocess(source, moduleName, {assertsEnabled, traceEnabled}, processed, error)) return false;
    m->externs = processed.externs;
    m->sourceLineOfRow = processed.sourceLineOfRow;

    // The collector lives only for the build; from then on the engine's messages go to the output, and
    // the engine never keeps a pointer to it past this function. Messages name the scriplet's file and
    // its own lines.
    LogParseError log(processed, fileName.empty() ? moduleName : fileName);
    m->engine->SetMessageCallback(asMETHOD(LogParseError, add), &log, asCALL_THISCALL);
    m->module = m->engine->GetModule("scriplet", asGM_ALWAYS_CREATE);
    // If the section is refused, added stays false. The build is then skipped and compile returns
    // false at the first check below.
    bool added = m->module->AddScriptSection("section", processed.text.data(), processed.text.size()) >= 0;
    NestingProblem tooDeep;
    const bool nestingFits = withinNestingLimits(processed.text, tooDeep);
    // Too deep a nesting is logged at its own row and column like a compile error, and the build
    // does not run.
    if (!nestingFits) log.addError(tooDeep.row, tooDeep.column, tooDeep.what + "; not compiled");
    // Short-circuiting means the build runs only when the section was added and the nesting fits.
    const bool built = added && nestingFits && buildOnLargeStack(*m->module) >= 0;
    // The context and watchdog are created even after a failed build. Initialisation, which needs
    // them, runs only when built is true.
    m->context = m->engine->CreateContext();
    m->watchdog = std::make_unique<Watchdog>(m->context, scriptTimeoutSeconds);
    std::string initialisation;
    const bool initialised =
        built && initialiseGlobals(*m, scriptTimeoutSeconds, processed, log.file(), initialisation);
    // This comes before every return from here on, so no failure path leaves the engine calling
    // into the local log.
    m->engine->SetMessageCallback(asFUNCTION(printEngineMessage), &m->name, asCALL_CDECL);
    if (!added) return false;
    if (!built) {
        error += "Syntax error in script\n" + log.text();
        return false;
    }
    if (!initialised) {
        error += initialisation;
        return false;
    }
    // Of the entry points, only render(float) is required.
    if (!m->module->GetFunctionByDecl("void render(float)")) {
        error += "No render() function";
        return false;
    }
    for (int i = 0; i < 9; ++i) m->entryPoints[i] = m->module->GetFunctionByDecl(kEntryDecls[i]);
    m->vector3TypeId = m->engine->GetTypeIdByDecl("vector3");
    m->colorTypeId = m->engine->GetTypeIdByDecl("color");
    m->stringTypeId = m->engine->GetTypeIdByDecl("string");

    // error is the caller's buffer: when it already holds text, the pending externs stay pending.
    if (error.empty()) {
        auto pending = pendingExterns.find(moduleName);
        if (pending != pendingExterns.end()) {
            // A pending value of a declared extern replaces the script's value. An unknown name is
            // kept as a host-only extern. Example: pending {speed} with declared {speed, size}
            // sets speed's value, and both end up valueSet.
            for (ExternVariable& value : pending->second) {
                auto declared = std::find_if(m->externs.begin(), m->externs.end(),
                                             [&](const ExternVariable& v) { return v.name == value.name; });
                if (declared != m->externs.end()) {
                    declared->value = value.value;
                } else {
                    value.hostOnly = true;
                    m->externs.push_back(value);
                }
            }
            pendingExterns.erase(pending);
            for (ExternVariable& v : m->externs) v.valueSet = true;
        }
    }
    // Marked dirty so the recorded values are written into the new module before a read-back can
    // replace them.
    m->externsDirty = true;
    modules[moduleName] = std::move(m);
    // Counts every successful compile, including a recompile of an existing name.
    ++moduleGeneration;
    // Runs only once the module is in the map, so the entry call finds it by name.
    callEntry(moduleName, EntryKind::InitGlobals);
    return true;
}

namespace {

// Linear search that returns the first record with the name.
ExternVariable* findExtern(std::vector<ExternVariable>& list, const std::string& name) {
    for (ExternVariable& v : list) {
        if (v.name == name) return &v;
    }
    return nullptr;
}

const ExternVariable* findExtern(const std::vector<ExternVariable>& list, const std::string& name) {
    // The non-const overload modifies nothing, so casting const away to share it is sound here.
    return findExtern(const_cast<std::vector<ExternVariable>&>(list), name);
}

// Type defaults to float. The valueSet and hostOnly flags keep their default values.
ExternVariable floatRecord(const std::string& name, const std::string& value) {
    ExternVariable v;
    v.name = name;
    v.type = "float";
    v.value = value;
    return v;
}

}  // namespace

void ScriptHost::declareExtern(const std::string& name, const std::string& type,
                               const std::string& moduleName, const std::string& defaultValue) {
    if (ScriptModule* m = findModule(moduleName)) {
        // The revision advances even when only the value of an existing extern changes.
        ++m->externRevision;
        // An extern that already exists keeps its type and takes defaultValue as its current
        // value.
        if (ExternVariable* v = findExtern(m->externs, name)) {
            v->value = defaultValue;
            return;
        }
        ExternVariable v = floatRecord(name, defaultValue);
        v.type = type;
        v.isVector3 = type == "vector3";
        v.hostOnly = true;
        m->externs.push_back(std::move(v));
        return;
    }
    // With no compiled module, the record waits in pendingExterns for compile to merge it.
    auto& pending = pendingExterns[moduleName];
    if (ExternVariable* v = findExtern(pending, name)) {
        v->value = defaultValue;
        v->valueSet = true;
        v->hostOnly = true;
        return;
    }
    pending.push_back(floatRecord(name, defaultValue));
}

void ScriptHost::setExtern(const std::string& name, const std::string& value, const std::string& moduleName) {
    if (ScriptModule* m = findModule(moduleName)) {
        if (ExternVariable* v = findExtern(m->externs, name)) {
            v->value = value;
            v->valueSet = true;
            m->externsDirty = true;
            // The dirty mark and revision let the next sync push this value into the script
            // instead of reading the old one back.
            ++m->externRevision;
        } else {
            // Also new to the script: without the dirty mark the next read-back would overwrite the
            // setting with the script's old value before it was ever written in.
            m->externs.push_back(floatRecord(name, value));
            m->externsDirty = true;
            ++m->externRevision;
        }
        return;
    }
    auto& pending = pendingExterns[moduleName];
    if (ExternVariable* v = findExtern(pending, name)) {
        v->value = value;
        v->valueSet = true;
    } else {
        pending.push_back(floatRecord(name, value));
    }
}

bool ScriptHost::getExternText(const std::string& moduleName, const std::string& name,
                               std::string& value) const {
    // A compiled module takes precedence. Pending records are consulted only when no module has
    // that name.
    const ExternVariable* v = nullptr;
    auto m = modules.find(moduleName);
    if (m != modules.end()) {
        v = findExtern(m->second->externs, name);
    } else if (auto p = pendingExterns.find(moduleName); p != pendingExterns.end()) {
        v = findExtern(p->second, name);
    }
    if (!v) return false;
    value = v->value;
    return true;
}

bool ScriptHost::getExternFloat(const std::string& name, const std::string& moduleName, float& value) const {
    std::string text;
    if (!getExternText(moduleName, name, text)) return false;
    // If the text does not parse as a float, value keeps what it held, yet the call still reports
    // true.
    std::sscanf(text.c_str(), "%f", &value);
    return true;
}

namespace {

bool initialiseGlobals(ScriptModule& m, double timeoutSeconds, const PreprocessResult& processed,
                       const std::string& fileName, std::string& why) {
    // Armed just before the initialisers run, so the timeout covers only this script code.
    m.watchdog->arm();
    const int result = m.module->ResetGlobalVars(m.context);
    // A timeout is reported whenever the watchdog fired, apart from the failure text built below.
    if (m.watchdog->fired()) reportTimeout(m.name, "global variable initialisation", timeoutSeconds);
    if (result >= 0) return true;
    why = "Global variables could not be initialised\n" + fileName;
    if (m.context->GetState() == asEXECUTION_EXCEPTION) {
        int column = 0;
        const int row = m.context->GetExceptionLineNumber(&column);
        const SourcePosition at = sourcePosition(processed, row, column);
        const char* text = m.context->GetExceptionString();
        why += " (" + std::to_string(at.line) + ", " + std::to_string(at.column) +
               ") : " + (text ? text : "") + "\n" + shownLine(at.text, at.column);
    } else {
        char seconds[32];
        // %g prints 5 as "5" and 0.5 as "0.5".
        std::snprintf(seconds, sizeof seconds, "%g", timeoutSeconds);
        why += m.watchdog->fired() ? std::string(": stopped after ") + seconds + " s (--script-timeout)\n"
                                   : std::string(": the initialisation did not finish\n");
    }
    // Returns the context to the unprepared state after the failed run.
    m.context->Unprepare();
    return false;
}

}  // namespace

}  // namespace script
