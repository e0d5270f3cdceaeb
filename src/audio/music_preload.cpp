/*
 * Finds music names in script source and decodes those streams ahead of startMusic. musicNamedIn
 * strips comments and collects the literal of each startMusic call. preloadMusic reads the bytes
 * through the data store and decodes them on an async thread, keyed in audioState.preloads by the
 * store's cache key. takePreloadedMusic later waits on that future, and checkMusic tries both
 * decoders at once to report why a name fails.
 */
#include "audio/music_preload.h"

#include <future>
#include <regex>

#include "audio/audio_state.h"
#include "data/database.h"
#include "engine/engine.h"
#include "platform/sound/source_module.h"

namespace audio {

namespace {

// A demo has one music, perhaps a few; more names than this are decoded when they are started.
constexpr size_t kMaxPreloads = 4;

// The source without its comments; string literals are kept whole (a "//" inside one is text).
std::string withoutComments(const std::string& source) {
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size();) {
        const char c = source[i];
        if (c == '"' || c == '\'') {
            const size_t start = i++;
            while (i < source.size() && source[i] != c && source[i] != '\n') i += source[i] == '\\' ? 2 : 1;
            // An unterminated literal ends at its newline, which is copied; min keeps the index in
            // range when the source ends inside a literal or on a backslash.
            i = std::min(i + 1, source.size());
            out.append(source, start, i - start);
        } else if (source.compare(i, 2, "//") == 0) {
            while (i < source.size() && source[i] != '\n') ++i;
        } else if (source.compare(i, 2, "/*") == 0) {
            const size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? source.size() : end + 2;
            // A block comment becomes a space so the tokens on either side do not join; an
            // unclosed one swallows the rest of the source.
            out += ' ';
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The file's bytes through the data store, as startMusic reads them.
bool readMusic(const std::string& name, const std::string& scriptDir, std::vector<char>& bytes,
               std::string& error) {
    if (!engine.database) {
        error = name + " (no data store)";
        return false;
    }
    data::ZorDataHandler_Raw raw;
    data::ZorSmartPointerTyped<char> handle;
    if (!engine.database->loadResource(name, raw, handle, data::ZorDatabase::uniqueInstance, error,
                                       scriptDir) ||
        !handle.get())
        return false;
    bytes.assign(handle.get(), handle.get() + raw.size);
    return true;
}

// A string literal's text with the script language's escapes undone: the literal "music\\tune.ogg"
// names music\tune.ogg.
std::string unescaped(const std::string& literal) {
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\' || i + 1 == literal.size()) {
            out += literal[i];
            continue;
        }
        const char c = literal[++i];
        // Only n, t, r and 0 become control characters; any other escaped character stands for
        // itself, so \" gives ".
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
    }
    return out;
}

}  // namespace

std::vector<std::string> musicNamedIn(const std::string& source) {
    // Only a call whose sole argument is one literal matches: group 2 holds double-quoted text,
    // group 3 single-quoted; a name built from variables is not found.
    static const std::regex call(
        R"re(\bstartMusic\s*\(\s*("((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)')\s*\))re");
    std::vector<std::string> names;
    const std::string text = withoutComments(source);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        const std::string name = unescaped((*it)[2].matched ? (*it)[2].str() : (*it)[3].str());
        // Empty names and repeats are dropped, keeping the order of first appearance.
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

void preloadMusic(const std::string& name, const std::string& scriptDir) {
    if (!engine.database) return;
    const std::string key = engine.database->cacheKey(name, scriptDir);
    auto& preloads = audioState.preloads;
    // An existing key, whether pending, done or failed, is not read again, and no more than four
    // entries are held.
    if (preloads.count(key) || preloads.size() >= kMaxPreloads) return;
    // The bytes are read here, on the store's thread; only the decoding runs beside the loader.
    auto bytes = std::make_shared<std::vector<char>>();
    std::string error;
    if (!readMusic(name, scriptDir, *bytes, error)) {
        std::promise<PreloadedMusic> failed;
        failed.set_value({nullptr, error});
        // A read failure is stored as an already-ready future, so takePreloadedMusic can hand back
        // the store's reason.
        preloads[key] = failed.get_future().share();
        return;
    }
    // The lambda holds a shared pointer to the bytes, so they outlive this call; the decoder's
    // reason is dropped and a failed decode leaves the sound null.
    preloads[key] = std::async(std::launch::async, [bytes] {
                        std::string ignored;
                        return PreloadedMusic{sound::decodeStream(bytes->data(), bytes->size(), ignored), {}};
                    }).share();
}

bool takePreloadedMusic(const std::string& key, std::shared_ptr<const sound::DecodedSound>& sound,
                        std::string& error) {
    auto it = audioState.preloads.find(key);
    if (it == audioState.preloads.end()) return false;
    // Blocks until decoding ends; the entry stays in the map, so starting the same name again gets
    // the same sound.
    const PreloadedMusic& music = it->second.get();
    sound = music.sound;
    error = music.error;
    return true;
}

bool checkMusic(const std::string& name, const std::string& scriptDir, std::string& why) {
    std::vector<char> bytes;
    std::string error;
    if (!readMusic(name, scriptDir, bytes, error)) {
        why = error;
        return false;
    }
    std::string asStream, asModule;
    if (sound::decodeStream(bytes.data(), bytes.size(), asStream)) return true;
    if (sound::ModuleSource::open(bytes.data(), bytes.size(), sound::ModuleOptions{true, false}, asModule))
        return true;
    why = "not a stream: " + asStream + "; not a module: " + asModule;
    return false;
}

}  // namespace audio
