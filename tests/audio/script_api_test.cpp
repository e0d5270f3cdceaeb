// The music functions as scriplets see them: registered in the "music" step with their declarations,
// callable with the reference arguments the declarations give.

#include <gtest/gtest.h>

#include <string>

#include "audio/audio_state.h"
#include "audio/music.h"
#include "script/api_table.h"

namespace {

class AudioScriptApi : public ::testing::Test {
protected:
    // Runs once for the whole suite, before the first test builds an engine, so each engine made
    // in run() is created after the music functions are installed.
    static void SetUpTestSuite() { audio::installScriptApi(); }
    // Releases the engine left by the last run() and resets the audio state, so flags a scriplet
    // set in one test are not seen by the next.
    void TearDown() override {
        if (engine_) engine_->ShutDownAndRelease();
        audio::resetAudio();
    }
    // Builds `source` and runs its `void main()`; returns the engine's execution result.
    int run(const std::string& source) {
        std::vector<std::string> failures;
        engine_ = script::createScriptEngine(&failures);
        // The streamed message is only evaluated when the expectation fails, so front() is reached
        // only when failures holds at least one entry.
        EXPECT_TRUE(failures.empty()) << failures.front();
        asIScriptModule* module = engine_->GetModule("test", asGM_ALWAYS_CREATE);
        module->AddScriptSection("test", source.c_str());
        // A build failure returns a value kept apart from the engine's execution results, so a
        // script that does not compile can never compare equal to asEXECUTION_FINISHED.
        if (module->Build() < 0) return -1000;
        asIScriptContext* ctx = engine_->CreateContext();
        ctx->Prepare(module->GetFunctionByDecl("void main()"));
        int r = ctx->Execute();
        ctx->Release();
        return r;
    }
    asIScriptEngine* engine_ = nullptr;
};

TEST_F(AudioScriptApi, EveryDeclarationIsRegistered) {
    // An empty main is built only so that engine_ exists; the test then looks every music
    // declaration up on that engine.
    run("void main() {}");
    // Each declaration must match its registered spelling exactly, including the &in and &out
    // modes; any difference makes the lookup return null.
    for (const char* decl :
         {"void startMusic(string &in)", "void stopMusic()", "void seekMusic(float)",
          "void musicSetFlagNoSeek(bool)", "void musicSetFlagLoop(bool)", "void musicSyncChannel(int)",
          "int musicChannelGetinfo(int &in,float &out,float &out,float &out)",
          "float musicGetSpectrumInfo(int &in,int &in)", "int playSound(string &in)",
          "void stopSound(int,float)", "void modulateSound(int,float)"})
        EXPECT_NE(engine_->GetGlobalFunctionByDecl(decl), nullptr) << decl;
}

TEST_F(AudioScriptApi, ScripletsCallThemWithTheirArguments) {
    const char* source = R"(
        float band = -1;
        int got = -1;
        float age = -1, note = -1, volume = -1;
        void main() {
            musicSetFlagLoop(false);
            musicSetFlagNoSeek(true);
            int b = 0, n = 0;
            band = musicGetSpectrumInfo(b, n);
            int instrument = 3;
            got = musicChannelGetinfo(instrument, age, note, volume);
            seekMusic(1.5);
            stopMusic();
        })";
    // Calling the reference-taking functions proves that the declarations accept the argument
    // kinds a scriplet passes: plain int locals for &in and float globals for &out.
    ASSERT_EQ(run(source), asEXECUTION_FINISHED);
    EXPECT_TRUE(audio::audioState.loopFlag);
    EXPECT_TRUE(audio::audioState.noSeekFlag);
    // Without a create flag, GetModule returns the module that run() built, so the script's
    // globals can be read back after execution.
    asIScriptModule* m = engine_->GetModule("test");
    // Each global starts at -1 in the script, so a zero here shows that the call wrote it, whether
    // through its return value or through an &out argument such as age.
    EXPECT_EQ(*static_cast<float*>(m->GetAddressOfGlobalVar(m->GetGlobalVarIndexByName("band"))), 0.0f);
    EXPECT_EQ(*static_cast<int*>(m->GetAddressOfGlobalVar(m->GetGlobalVarIndexByName("got"))), 0);
    EXPECT_EQ(*static_cast<float*>(m->GetAddressOfGlobalVar(m->GetGlobalVarIndexByName("age"))), 0.0f);
}

}  // namespace
