#pragma once
// The script host: compiles one scriplet per scene into its own script engine, keeps the scenes' extern
// variables, calls their entry points for the timeline and their named functions for other scripts.
//
// Index:
//   ScriptModule           one compiled scriplet
//   ScriptHost             compile, extern values, entry points, named calls, published externs
//   (script_host.cpp)      compilation and extern values
//   (entry_points.cpp)     callEntry, execScript*, publishExterns, the watchdog around every call
//   (extern_transfer.cpp)  moving extern text in and out of script globals

#include <angelscript.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/extern_variable.h"

namespace script {

class Watchdog;

// Entry points by kind, as the timeline names them. The numbers double as the index of each function
// in ScriptModule::entryPoints (where "void trigger(float)" follows at index 8).
enum class EntryKind : int {
    InitGlobals = 0,  // void initGlobals()
    Init = 1,         // void init()
    Begin = 2,        // void begin()
    PreRender = 3,    // void preRender(float time)
    Render = 4,       // void render(float time), required
    PostRender = 5,   // void postRender(float time)
    End = 6,          // void end()
    Died = 7,         // void died()
};

struct ScriptModule {
    ScriptModule() = default;
    ScriptModule(const ScriptModule&) = delete;
    ScriptModule& operator=(const ScriptModule&) = delete;
    ~ScriptModule();

    static constexpr int kTrigger = 8;

    asIScriptEngine* engine = nullptr;    // owned
    asIScriptContext* context = nullptr;  // owned; runs the entry points
    asIScriptModule* module = nullptr;    // "scriplet" inside `engine`
    std::string name;
    std::array<asIScriptFunction*, 9> entryPoints{};  // null when the scriplet lacks the function
    std::vector<ExternVariable> externs;
    bool externsDirty = true;  // extern text must be written into the script before the next call
    // Goes up whenever an extern's text or the list changes, so readers can keep what they derived from
    // the values (the timeline's scene transforms) until then.
    uint64_t externRevision = 0;
    // Type ids of the engine's transferable extern types, looked up once at compilation.
    int vector3TypeId = 0, colorTypeId = 0, stringTypeId = 0;

    std::unique_ptr<Watchdog> watchdog;  // stays attached to `context`
    std::vector<int> sourceLineOfRow;    // processed row -> file line, for messages
    std::set<std::string> reported;      // problems already printed once
};

class ScriptHost {
public:
    // Registers itself as the process-wide host (`Engine::scriptHost`).
    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // The host registered script functions reach; null when none exists.
    static ScriptHost* current();

    // ---- compilation and extern values (script_host.cpp) ----

    // Compiles `source` as the module of scene `moduleName`. On failure returns false; a reason is
    // appended to `error` except when the processed text cannot even be handed to the compiler. Compile
    // messages name `fileName` (the scriplet; the module name when empty) and its own line numbers.
    bool compile(const std::string& moduleName, const std::string& source, std::string& error,
                 const std::string& fileName = {});
    void declareExtern(const std::string& name, const std::string& type, const std::string& moduleName,
                       const std::string& defaultValue);
    void setExtern(const std::string& name, const std::string& value, const std::string& moduleName);
    // Looks in the compiled module, or in the pending values of a scene that has none.
    bool getExternText(const std::string& moduleName, const std::string& name, std::string& value) const;
    bool getExternFloat(const std::string& name, const std::string& moduleName, float& value) const;
    ScriptModule* findModule(const std::string& moduleName);

    enum class Direction { In, Out };
    // "In" writes the text of every changed extern into the script; "Out" reads every extern back.
    void transferExterns(ScriptModule& module, Direction direction);

    // ---- calls (entry_points.cpp) ----

    void callEntry(const std::string& sceneName, EntryKind kind);
    void execScriptNoArg(const std::string& sceneName, const std::string& functionName);
    void execScript1Float(const std::string& sceneName, const std::string& functionName, float a);
    void execScript1Float1Int(const std::string& sceneName, const std::string& functionName, float a, int b);
    // `object` is a value of the script type `objectType`, passed as the third argument.
    void execScript2Int1Object(const std::string& sceneName, const std::string& functionName, int a, int b,
                               void* object, const char* objectType = "vectorN");
    // Once per frame: hands the values of "extern global" variables of the listed scenes to the "import
    // extern" variables of the same name.
    void publishExterns(const std::vector<std::string>& activeScenes);

    // ---- state ----

    std::unordered_map<std::string, std::unique_ptr<ScriptModule>> modules;
    // Goes up whenever a module is stored, so callers may keep module pointers until then.
    uint64_t moduleGeneration = 0;
    std::map<std::string, std::vector<ExternVariable>> pendingExterns;
    float time = 0.0f;  // the demo time in seconds: written by the frame loop, read by the timeline
    // The folder (up to and including its last '\') of the scriplet whose function is running; empty
    // outside script calls. Loads a script asks for name their files relative to it, so script-facing
    // loaders pass it to the data store.
    std::string scriptDir;
    bool paused = false;
    asIScriptContext* activeContext = nullptr;  // the entry point being executed
    std::string includeScope;                   // "<include>.demo_" while an included scene runs
    bool assertFailed = false;
    bool traceEnabled = false;
    bool assertsEnabled = true;
    // The trace values scripts write when tracing is on.
    std::string traceScope;
    int traceLine = -1;
    // A call running longer than this is stopped (the --script-timeout option); 0 turns the watchdog off.
    double scriptTimeoutSeconds = 10.0;

    // Scene functions calling scene functions nest native calls; a script that recurses without end
    // would overflow the stack, so calls beyond this depth are refused.
    static constexpr int kMaxNamedCallDepth = 64;

private:
    struct NamedCall;
    int namedCallDepth_ = 0;
    void runNamed(ScriptModule& module, const std::string& functionName, const NamedCall& call);
    // Executes a prepared context under its watchdog and reports what stopped it early.
    void execute(ScriptModule& module, asIScriptContext* context, Watchdog& watchdog,
                 asIScriptFunction* function);
    void reportOnce(ScriptModule& module, const std::string& key, const std::string& message);
};

// The folder of the scriplet whose function is running (ScriptHost::scriptDir), or empty when no host
// exists.
const std::string& runningScriptDir();

}  // namespace script
